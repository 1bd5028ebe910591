// A file name and the other fields of its catalog record into the catalog's
// line formatting; now and then the name is given to a real file and read
// back through a listing, as the file selector meets it.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "files/catalog_item.h"
#include "fuzz/harness.h"
#include "files/places.h"
#include "selector/catalog.h"

namespace {

// Input layout: one byte of flags, eight of size, then the name.
constexpr size_t kHeader = 9;
constexpr size_t kNameMax = 255;  // NAME_MAX of Linux file systems

enum Flag : uint8_t {
  kExtHidden = 1,
  kReadOnly = 2,
  kOnVolume = 4,
  kDated = 8,
  kRealFile = 16,
  kKindShift = 5,  // two bits: regular file, folder, link, other
};

constexpr Int kWidths[] = {80, 40, 60, 0};
constexpr size_t kLineLength[] = {77, 37, 57, 57};

size_t characters(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void checkLines(const f_CatItem& item) {
  for (size_t i = 0; i < std::size(kWidths); ++i) {
    fuzz_Require(characters(f_CatStr(item, kWidths[i], false)) == kLineLength[i], "a catalog line keeps its width");
    fuzz_Require(characters(f_CatStr(item, kWidths[i], true)) == kLineLength[i], "a plain catalog line keeps its width");
  }
}

// The name as a directory can hold it: no "/" or NUL, not "." or "..".
std::string fileNameOf(std::string name) {
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\0', '_');
  if (name.empty() || name == "." || name == "..") name += "_";
  return name;
}

}  // namespace

void fuzz_CatalogNames(const uint8_t* data, size_t size) {
  fuzz_Start();
  if (size < kHeader) return;
  const uint8_t flags = data[0];
  uint64_t size64 = 0;
  std::memcpy(&size64, data + 1, 8);
  const std::string name(reinterpret_cast<const char*>(data + kHeader), std::min(size - kHeader, kNameMax));

  f_CatItem item;
  item.Name = name;
  item.Path = flags & kOnVolume ? f_VolumesPath() : "/home/";
  static constexpr struct {
    Int number;
    const char* type;
  } kKinds[] = {{1, nullptr}, {2, "DIR "}, {3, "SYM "}, {0, "ILL "}};
  const auto& kind = kKinds[(flags >> kKindShift) & 3];
  item.KindNum = kind.number;
  item.FileType = kind.type != nullptr ? kind.type : f_TypeFromExtension(name);
  item.Size = static_cast<Int>(size64 >> 1);  // a file's size is never negative
  item.ExtHidden = flags & kExtHidden;
  item.ReadOnly = flags & kReadOnly;
  if (flags & kDated) item.ModifiedStr = item.CreatedStr = "31.12.2023 23:59:58";
  item.Invisible = f_IsInvisibleName(name);
  (void)f_TypeMatches(item.FileType, name);
  checkLines(item);

  if (flags & kRealFile) {
    const std::string folder = fuzz_ScratchFolder() + "catalog/";
    std::filesystem::create_directories(folder);
    const std::string file = fileNameOf(name);
    const std::string path = folder + file;
    fuzz_WriteScratchFile("catalog/" + file, data, size);
    f_Catalog.clear();
    f_CatLoad(folder, false, true, true, "");
    fuzz_Require(f_Catalog.size() == 1 && f_Catalog[0].Name == file, "a listing shows the one file by its name");
    checkLines(f_Catalog[0]);
    unlink(path.c_str());
  }
}
