// cpu_LoadFile: a file's kind told from its first bytes, and the load handed
// to its part; the symbol table of the last ELF file.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_access.h"
#include "monitor/load_formats.h"
#include "monitor/load_parts.h"
#include "util/diag.h"
#include "util/text.h"

namespace load {

// A load that invalid data stopped: no name and no end, the start kept.
cpu_LoadResult stoppedLoad(Int start) {
  u_Diag("cpu_LoadBinary: File has invalid binary data.");
  cpu_LoadResult result;
  result.Start = start;
  result.Entry = start;
  return result;
}

}  // namespace load

namespace {

using namespace load;

cpu_LoadResult loadFile(const std::string& path, const std::string& name, Int requested) {
  Bytes head;
  uint64_t size = 0;
  if (f_ReadHead(path, kHeadBytes, head, size) != 0) {
    // Reading it as text, as "r" always began, reports what is wrong.
    f_ReadTextPieces(path, [](std::string_view) { return false; });
  }
  if (head.empty()) {
    u_Diag("cpu_LoadBinary: File is empty.");
    return {};
  }
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  cpu_MonitorSymbols.clear();
  if (mayBeHexText(text)) {
    if (std::optional<cpu_LoadResult> loaded = loadHexTextFile(path, name, requested, endsLinesWithCrAlone(text)))
      return *loaded;
  }
  if (cpu_HasElfMagic(head)) return loadElfKind(path, name, requested, head, size);
  if (const RecordFormat format = recordFormatOf(text); format != RecordFormat::Neither)
    return loadRecordFile(path, name, requested, format);
  return loadBinaryFile(path, name, requested, size);
}

}  // namespace

cpu_MonitorSymbolTable cpu_MonitorSymbols;

bool cpu_MonitorSymbolTable::add(uint32_t address, std::string_view name) {
  if (entries_.size() >= MaxSymbols || name.size() + 1 > MaxNameBytes - names_.size()) return false;
  entries_.push_back({address, static_cast<uint32_t>(names_.size())});
  names_.append(name);
  names_.push_back('\0');
  return true;
}

void cpu_MonitorSymbolTable::seal() {
  // Names go in as they come, so of the names of an address the first added
  // has the lowest place.
  const auto byAddress = [](const Entry& a, const Entry& b) {
    return a.address != b.address ? a.address < b.address : a.name < b.name;
  };
  std::sort(entries_.begin(), entries_.end(), byAddress);
  const auto kept = std::unique(entries_.begin(), entries_.end(),
                                [](const Entry& a, const Entry& b) { return a.address == b.address; });
  if (kept != entries_.end()) {
    entries_.erase(kept, entries_.end());
    // The names kept move down over those dropped, in their order, so that
    // each moves only towards the front.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    size_t size = 0;
    for (Entry& entry : entries_) {
      const size_t length = std::strlen(names_.data() + entry.name) + 1;
      std::memmove(names_.data() + size, names_.data() + entry.name, length);
      entry.name = static_cast<uint32_t>(size);
      size += length;
    }
    names_.resize(size);
    std::sort(entries_.begin(), entries_.end(), byAddress);
  }
  names_.shrink_to_fit();
  entries_.shrink_to_fit();
}

std::string_view cpu_MonitorSymbolTable::find(Int address) const {
  if (address < 0 || address > static_cast<Int>(UINT32_MAX)) return {};
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), static_cast<uint32_t>(address),
                                   [](const Entry& entry, uint32_t value) { return entry.address < value; });
  if (at == entries_.end() || at->address != address) return {};
  return names_.data() + at->name;
}

void cpu_MonitorSymbolTable::clear() {
  std::vector<Entry>().swap(entries_);
  std::string().swap(names_);
}

cpu_LoadResult cpu_LoadFile(const std::string& path, Int requested, uint8_t) {
  const std::string name = u_FileName(path);
  if (name.empty()) {
    u_Diag("cpu_LoadBinary: FileName is an empty string.");
    return {};
  }
  try {
    return loadFile(path, name, requested);
  } catch (const std::bad_alloc&) {
    // What a hostile file asks for may be more than the system gives: the
    // load fails, the program goes on.
    cpu_MonitorSymbols.clear();
    u_Diag("cpu_LoadBinary: Not enough memory to load the file.");
    return {};
  }
}

