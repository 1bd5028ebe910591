#include "selector/catalog.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "files/places.h"
#include "input/keys.h"
#include "util/clock.h"
#include "util/diag.h"
#include "util/text.h"

std::vector<f_CatItem> f_Catalog;
Int f_CatStatus = 0;
Int f_CatCount = 0;
std::string f_CatPath;
std::string f_CatFilter;

namespace {

// st_mode's file format to the kind of an entry. A regular file has no fixed
// type: Linux keeps no type or creator code (code 0 reads "????"), so its type
// comes from the extension.
struct KindRow {
  mode_t format;
  const char* kind;
  Int number;
  const char* fileType;  // nullptr: from the extension
  const char* creator;
};
constexpr KindRow kKinds[] = {
    {S_IFREG, "NSFileTypeRegular", 1, nullptr, "????"},
    {S_IFDIR, "NSFileTypeDirectory", 2, "DIR ", "----"},
    {S_IFLNK, "NSFileTypeSymbolicLink", 3, "SYM ", "----"},
    {S_IFSOCK, "NSFileTypeSocket", 4, "SOC ", "----"},
    {S_IFCHR, "NSFileTypeCharacterSpecial", 5, "CHR ", "----"},
    {S_IFBLK, "NSFileTypeBlockSpecial", 6, "BLK ", "----"},
};
// FIFOs and anything a file system may add later.
constexpr KindRow kOtherKind = {0, "NSFileTypeUnknown", 0, "ILL ", "----"};

const KindRow& kindOf(mode_t mode) {
  for (const KindRow& row : kKinds)
    if ((mode & S_IFMT) == row.format) return row;
  return kOtherKind;
}

// Extensions (lower case, separated by blanks) and the type they give.
struct ExtensionRow {
  std::string_view extensions;
  const char* type;
};
constexpr ExtensionRow kExtensionTypes[] = {
    {"vol dsk hdv qxfs", "VOLU"},
    {"txt ppd xml htm html php css plist log conf cfg ini cshrc mac sub pas bak dta msg for ovr", "TEXT"},
    {"a65", "A65 "},
    {"rtf", "RTF "},
    {"pdf", "PDF "},
    {"png", "PNGf"},
    {"jpg jpeg", "JPEG"},
    {"tif tiff", "TIFF"},
    {"psd", "8BPS"},
    {"gif", "GIFf"},
    {"bmp", "BMP "},
    {"aif aiff aifc", "AIFC"},
    {"docx", "WXBN"},
    {"xlsx", "XLSX"},
    {"pptx", "PPTX"},
    {"ppsx", "PPSX"},
    {"doc", "W8BN"},
    {"xls", "XLS8"},
    {"ppt", "SLD8"},
    {"pps", "PPSS"},
    {"ttf otf", "sfnt"},
    {"zip", "ZIP "},
    {"dmg", "devi"},
    // What "r" loads: memory images as bytes, and images written as hex text
    // (its own hex-text files, S-records, Intel HEX).
    {"bin elf", "BIN "},
    {"obj s19 s28 s37 srec mot hex ihex", "OBJ "},
    {"fnt font", "FONT"},
    {"gr grph graphic", "GRPH"},
    {"fpbas", "FBAS"},
    {"bas", "BAS "},
    {"asm", "ASM "},
    {"calc", "CALC"},
    {"word", "WORD"},
    {"db datb database", "DATB"},
};
constexpr const char* kUnknownType = "????";

// The table above as one sorted list of single extensions, made on first use:
// every regular file of a listing looks its extension up.
using ExtensionIndex = std::vector<std::pair<std::string_view, const char*>>;
const ExtensionIndex& extensionIndex() {
  static const ExtensionIndex index = [] {
    ExtensionIndex made;
    for (const ExtensionRow& row : kExtensionTypes) {
      std::string_view rest = row.extensions;
      while (!rest.empty()) {
        const size_t blank = std::min(rest.find(' '), rest.size());
        made.emplace_back(rest.substr(0, blank), row.type);
        rest.remove_prefix(std::min(blank + 1, rest.size()));
      }
    }
    std::sort(made.begin(), made.end());
    return made;
  }();
  return index;
}

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ICU's lower case only where it can differ from ASCII's: most names are
// ASCII, and a listing lower-cases every one of them.
std::string lowerCase(std::string_view s) {
  if (!isAscii(s)) return u_LowerCase(std::string(s));
  std::string lower(s);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Whether lower-casing can change s.
bool hasUpperCase(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c & 0x80) != 0; });
}

// The filter's items, lower-cased once for all the entries of a load.
class TypeFilter {
 public:
  explicit TypeFilter(std::string_view filter) : all_(filter.empty()) {
    if (all_) return;
    const std::string lower = lowerCase(filter);
    std::string_view rest = lower;
    for (;;) {
      const size_t comma = rest.find(',');
      items_.emplace_back(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  bool matches(const std::string& fileType) const {
    if (all_) return true;
    const std::string type = lowerCase(fileType);
    return std::any_of(items_.begin(), items_.end(),
                       [&](const std::string& item) { return !item.empty() && type.find(item) != std::string::npos; });
  }

 private:
  bool all_;
  std::vector<std::string> items_;
};

std::string errorText(int code) { return std::error_code(code, std::generic_category()).message(); }

Int millisSince2001(const statx_timestamp& t) {
  return (static_cast<Int>(t.tv_sec) - u_UnixTo2001Seconds) * 1000 + t.tv_nsec / 1000000;
}

// "dd.MM.yyyy HH:mm:ss" in local time.
std::string dateText(Int unixSeconds) {
  const auto seconds = static_cast<time_t>(unixSeconds);
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return "";
  char text[40];
  return std::string(text, std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local));
}

// The record of name in folder path, from the attributes of `at` relative to
// dirFd (AT_FDCWD for a whole path; nullptr: the name itself, so that a
// listing can hand its name over instead of copying it). Failures keep the
// default fields, name included.
f_CatItem attributesAt(int dirFd, std::string name, std::string path, const char* at) {
  f_CatItem item;
  struct statx attributes;
  if (statx(dirFd, at != nullptr ? at : name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
            &attributes) != 0) {
    u_Diag("f_FileAttributes: Error #" + errorText(errno));
  } else {
    item.Name = std::move(name);
    item.Path = std::move(path);
    const KindRow& kind = kindOf(attributes.stx_mode);
    item.Kind = kind.kind;
    item.KindNum = kind.number;
    item.FileType = kind.fileType != nullptr ? kind.fileType : f_TypeFromExtension(item.Name);
    item.FileCreator = kind.creator;
    item.Size = static_cast<Int>(attributes.stx_size);
    // Not every file system keeps a birth time.
    const statx_timestamp& born = attributes.stx_mask & STATX_BTIME ? attributes.stx_btime : attributes.stx_mtime;
    const statx_timestamp& changed = attributes.stx_mtime;
    item.Created = millisSince2001(born);
    item.Modified = millisSince2001(changed);
    item.CreatedStr = dateText(born.tv_sec);
    item.ModifiedStr = born.tv_sec == changed.tv_sec ? item.CreatedStr : dateText(changed.tv_sec);
    item.ReadOnly = (attributes.stx_attributes_mask & attributes.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
  }
  item.Invisible = f_IsInvisibleName(item.Name);
  item.Alias = item.FileType == "fdrp" || item.FileType == "SYM ";
  return item;
}

struct DirectoryId {
  dev_t device;
  ino_t inode;
  auto operator<=>(const DirectoryId&) const = default;
};

struct CloseDirectory {
  void operator()(DIR* dir) const { closedir(dir); }
};
using Directory = std::unique_ptr<DIR, CloseDirectory>;

// One f_CatLoad with its subdirectories: the flags, the filter and the
// directories entered so far.
class CatalogLoad {
 public:
  CatalogLoad(bool recursive, bool showInvisible, bool showAliases, const std::string& filter)
      : recursive_(recursive),
        showInvisible_(showInvisible),
        showAliases_(showAliases),
        filter_(filter),
        filterText_(filter),
        volumes_(f_VolumesPath()) {}

  void load(const std::string& path) {
    struct stat directory;
    if (stat(path.c_str(), &directory) != 0 || !S_ISDIR(directory.st_mode)) {
      u_Diag("f_CatLoad: Path '" + path + "' does not exist.");
      f_CatStatus = -2;
      return;
    }
    // A link back up (or across) must not make the load endless.
    if (!entered_.insert({directory.st_dev, directory.st_ino}).second) return;

    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Directory listing(fd < 0 ? nullptr : fdopendir(fd));
    if (!listing) {
      const int error = errno;
      if (fd >= 0) close(fd);
      return failListing(error);
    }
    std::vector<SortName> names;
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(listing.get());
      if (entry == nullptr) {
        if (errno != 0) return failListing(errno);
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      names.push_back({std::string(name), hasUpperCase(name) ? lowerCase(name) : std::string()});
    }
    // Equal lower-case forms ("A", "a") in a fixed order, whatever the order of the listing.
    std::sort(names.begin(), names.end(), [](const SortName& a, const SortName& b) {
      return std::tie(a.key(), a.name) < std::tie(b.key(), b.name);
    });

    const std::string folder = path.ends_with('/') ? path : path + "/";
    const bool volumes = path == volumes_;
    const int dirFd = dirfd(listing.get());
    // Geometric growth: a recursive load reserves once per directory.
    if (const size_t needed = f_Catalog.size() + names.size(); needed > f_Catalog.capacity())
      f_Catalog.reserve(std::max(needed, 2 * f_Catalog.capacity()));
    for (SortName& entry : names) {
      if (faccessat(dirFd, entry.name.c_str(), R_OK, 0) != 0) continue;
      f_CatItem item = attributesAt(dirFd, std::move(entry.name), std::string(), nullptr);
      item.Path = folder;
      const std::string below =
          recursive_ && (item.KindNum == 2 || item.KindNum == 3) ? folder + item.Name + "/" : std::string();
      if (volumes) {
        const bool kept = item.KindNum == 2 || item.KindNum == 3;
        u_Diag("f_CatLoad: Volume \u201E" + item.Name + "\u201C of type \u201E" + item.FileType + "\u201C " +
               (kept ? "added to list" : "ignored"));
        if (kept) f_Catalog.push_back(std::move(item));
      } else if ((showInvisible_ || !item.Invisible) && (showAliases_ || !item.Alias) &&
                 filter_.matches(item.FileType)) {
        f_Catalog.push_back(std::move(item));
      }
      if (!below.empty()) load(below);
    }
    f_CatFilter = filterText_;
    f_CatPath = path;
    f_CatCount = static_cast<Int>(f_Catalog.size());
    f_CatStatus = 1;
  }

 private:
  // Most names are their own lower-case form: only the others keep one.
  struct SortName {
    std::string name;
    std::string lower;  // empty: the name itself
    const std::string& key() const { return lower.empty() ? name : lower; }
  };

  static void failListing(int error) {
    u_Diag("f_CatLoad: Error #" + errorText(error));
    f_CatStatus = -1;
  }

  bool recursive_, showInvisible_, showAliases_;
  TypeFilter filter_;
  std::string filterText_;
  std::string volumes_;
  std::set<DirectoryId> entered_;
};

// Byte length of the first `count` characters of a converted text (one code
// point each), or of the whole text.
size_t prefixBytes(std::string_view s, size_t count) {
  size_t at = 0;
  for (; at < s.size() && count > 0; --count) {
    ++at;
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

size_t characterCount(std::string_view s) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Padded with blanks or cut to width characters.
std::string leftColumn(std::string_view s, size_t width) {
  std::string column(s.substr(0, prefixBytes(s, width)));
  column.append(width - characterCount(column), ' ');
  return column;
}

// Blanks in front, or the last width characters.
std::string rightColumn(std::string_view s, size_t width) {
  const size_t length = characterCount(s);
  if (length >= width) return std::string(s.substr(prefixBytes(s, length - width)));
  return std::string(width - length, ' ') + std::string(s);
}

// Character codes of the terminal's font: a lock, and a volume or a folder drawn over four cells.
constexpr std::u32string_view kLockGlyph = U"\x80";
constexpr std::u32string_view kVolumeGlyphs = U"\x81\x83\x83\x84";
constexpr std::u32string_view kFolderGlyphs = U"\x82\x83\x83\x84";

std::string glyphText(std::u32string_view codes) {
  std::string text;
  for (const char32_t code : codes) u_AppendScalar(text, code);
  return text;
}

// The columns of a catalog line at one width; the last row stands for any other width.
struct LineLayout {
  Int width;
  size_t name;     // then the lock
  size_t typeGap;  // blanks before the type, one after it
  size_t size;     // right-aligned
  size_t dateGap;  // blanks before the date
  bool shortYear;  // dd.MM.yy instead of dd.MM.yyyy
};
constexpr LineLayout kLayouts[] = {
    {80, 49, 2, 8, 2, false},
    {40, 15, 1, 6, 1, true},
    {60, 32, 1, 7, 1, false},
};

const LineLayout& layoutOf(Int width) {
  for (const LineLayout& layout : kLayouts)
    if (layout.width == width) return layout;
  return kLayouts[std::size(kLayouts) - 1];
}

}  // namespace

f_CatItem f_FileAttributes(const std::string& path) {
  return attributesAt(AT_FDCWD, u_FileName(path), u_DirPath(path), path.c_str());
}

void f_CatLoad(const std::string& path, bool recursive, bool showInvisible, bool showAliases,
               const std::string& filter) {
  CatalogLoad(recursive, showInvisible, showAliases, filter).load(path);
}

std::string f_CatStr(const f_CatItem& item, Int width, bool plain) {
  std::string shown = item.Name;
  if (item.ExtHidden) {
    if (u_Length(f_Extension(item.Name)) < 7) {
      shown = f_NameWithoutExtension(item.Name);
    } else {
      u_Diag("f_CatStr: Extension too long to hide.");
    }
  }
  const std::string name = t_ConvertUniCode(shown).Text;

  std::string type = item.FileType;
  if (type == "DIR " || type == "SYM ") {
    const bool volume = item.Path == f_VolumesPath();
    if (!plain) {
      type = glyphText(volume ? kVolumeGlyphs : kFolderGlyphs);
    } else if (volume) {
      type = "VOL ";
    }
  }
  const std::string lock = !item.ReadOnly ? " " : plain ? "*" : glyphText(kLockGlyph);
  const std::string size = item.KindNum == 1 ? f_SizeText(item.Size) : "";

  const LineLayout& layout = layoutOf(width);
  const std::string_view modified = item.ModifiedStr;
  const std::string date = layout.shortYear ? std::string(modified.substr(0, prefixBytes(modified, 6))) +
                                                  std::string(modified.substr(prefixBytes(modified, 8), 2))
                                            : std::string(modified.substr(0, prefixBytes(modified, 10)));
  // Every column keeps its width, even for a record whose type or dates were never filled in.
  return leftColumn(name, layout.name) + lock + std::string(layout.typeGap, ' ') + leftColumn(type, 4) + ' ' +
         rightColumn(size, layout.size) + std::string(layout.dateGap, ' ') +
         leftColumn(date, layout.shortYear ? 8 : 10);
}

bool f_TypeMatches(const std::string& fileType, const std::string& filter) {
  return TypeFilter(filter).matches(fileType);
}

std::string f_TypeFromExtension(const std::string& name) {
  const std::string extension = lowerCase(f_Extension(name));
  const ExtensionIndex& index = extensionIndex();
  const auto row = std::lower_bound(index.begin(), index.end(), std::string_view(extension),
                                    [](const auto& entry, std::string_view key) { return entry.first < key; });
  return row != index.end() && row->first == extension ? row->second : kUnknownType;
}

std::string f_Extension(const std::string& name) {
  for (size_t at = name.size(); at-- > 0;) {
    if (name[at] == '/') return "";
    if (name[at] == '.') return name.substr(at + 1);
  }
  return "";
}

std::string f_NameWithoutExtension(const std::string& name) {
  for (size_t at = name.size(); at-- > 0;) {
    if (name[at] == '/') break;
    if (name[at] == '.') return name.substr(0, at);
  }
  return name;
}

bool f_IsInvisibleName(const std::string& name) {
  // Only ASCII letters lower-case to the letters of "thumbs.db", so only a name of its length can match.
  return name.starts_with('.') || name == "Icon\r" || name == "mach_kernel" || name == "Synchronize! Volume ID" ||
         (name.size() == 9 && lowerCase(name) == "thumbs.db");
}

std::string f_SizeText(Int size) {
  struct Unit {
    Int below;
    int shift;
    const char* name;
  };
  static constexpr Unit kUnits[] = {
      {Int{1} << 10, 0, " B "}, {Int{1} << 20, 10, " KB"}, {Int{1} << 30, 20, " MB"}, {Int{1} << 40, 30, " GB"}};
  for (const Unit& unit : kUnits)
    if (size < unit.below) return std::to_string(size >> unit.shift) + unit.name;
  return std::to_string(size >> 40) + " TB";
}

