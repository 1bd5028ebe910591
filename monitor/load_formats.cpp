#include "monitor/load_formats.h"

#include <algorithm>
#include <cstring>

#include "util/hex.h"

namespace {

using Kind = cpu_LoadRecord::Kind;

// The bytes of a record line's hex digits after its first `skip` characters;
// false when they are not whole pairs of hex digits. At most 260 bytes: the
// longest record (Intel HEX) has 255 data bytes and five more.
struct RecordBytes {
  std::array<uint8_t, 260> bytes{};
  size_t size = 0;
};
bool decodePairs(std::string_view line, size_t skip, RecordBytes& out) {
  if (line.size() < skip || (line.size() - skip) % 2 != 0 || (line.size() - skip) / 2 > out.bytes.size())
    return false;
  out.size = 0;
  for (size_t i = skip; i < line.size(); i += 2) {
    const Int high = u_HexValues[static_cast<uint8_t>(line[i])];
    const Int low = u_HexValues[static_cast<uint8_t>(line[i + 1])];
    if (high < 0 || low < 0) return false;
    out.bytes[out.size++] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

uint32_t bigEndian(const uint8_t* at, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = value << 8 | at[i];
  return value;
}

void setData(cpu_LoadRecord& record, const uint8_t* data, size_t size) {
  record.Size = size;
  std::memcpy(record.Data.data(), data, size);
}

// S-record types: how many address bytes each has and what it is.
struct SRecordType {
  size_t addressBytes;  // 0: no such type
  Kind kind;
};
constexpr SRecordType kSRecordTypes[10] = {
    {2, Kind::Skip},   // S0 header
    {2, Kind::Data},   // S1
    {3, Kind::Data},   // S2
    {4, Kind::Data},   // S3
    {0, Kind::Skip},   // S4 is not defined
    {2, Kind::Skip},   // S5 record count
    {3, Kind::Skip},   // S6 record count
    {4, Kind::Entry},  // S7 ends an S3 file
    {3, Kind::Entry},  // S8 ends an S2 file
    {2, Kind::Entry},  // S9 ends an S1 file
};

// Intel HEX record types 00-05: the data count each needs (-1: any).
constexpr int kIntelHexCount[6] = {-1, 0, 2, 4, 2, 4};

// ELF layout: offsets into the file header, a program header, a section
// header and a symbol.
constexpr size_t kElfHeaderSize = 52;
constexpr size_t kProgramHeaderSize = 32;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kSymbolSize = 16;
constexpr uint32_t kLoadSegment = 1;   // PT_LOAD
constexpr uint32_t kSymbolTable = 2;   // SHT_SYMTAB
constexpr uint8_t kObjectSymbol = 1;   // STT_OBJECT
constexpr uint8_t kFunctionSymbol = 2; // STT_FUNC
constexpr uint16_t kUndefinedSection = 0;
constexpr uint16_t kReservedSections = 0xFF00;  // SHN_LORESERVE: absolute, common, ...
// Tables larger than these are no 68000 program's: they are left unread
// rather than held in memory.
constexpr uint64_t kMaxHeaderTable = uint64_t{16} << 20;
constexpr uint64_t kMaxSymbolTable = uint64_t{64} << 20;
// What 32-bit addresses reach.
constexpr uint64_t kElfSpace = uint64_t{1} << 32;

// count bytes at offset of a file of fileSize bytes; false when they are not
// all inside it, or more than `limit`.
bool readSpan(uint64_t fileSize, const cpu_FileReader& read, uint64_t offset, uint64_t count, uint64_t limit,
              std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (offset > fileSize || count > fileSize - offset || count > limit) return false;
  bytes.resize(static_cast<size_t>(count));
  if (read(offset, bytes.size(), bytes.data()) == bytes.size()) return true;
  bytes.clear();  // the file ended sooner than it said
  return false;
}

// The name at `at` of a string table; "" when it does not end inside it.
std::string symbolName(const std::vector<uint8_t>& strings, uint32_t at) {
  if (at >= strings.size()) return "";
  const auto begin = strings.begin() + at;
  const auto end = std::find(begin, strings.end(), 0);
  if (end == strings.end()) return "";
  std::string name(begin, begin + std::min<std::ptrdiff_t>(end - begin, cpu_ElfNameLength));
  // Control bytes would act on the screen; bytes beyond ASCII would show as Latin-1.
  for (char& c : name) {
    const auto b = static_cast<uint8_t>(c);
    if (b <= ' ' || b > '~') c = '?';
  }
  return name;
}

void readSymbols(uint64_t fileSize, const cpu_FileReader& read, const uint8_t* header, cpu_ElfImage& image) {
  const uint32_t tableOffset = bigEndian(header + 32, 4);
  const uint16_t entrySize = static_cast<uint16_t>(bigEndian(header + 46, 2));
  const uint16_t count = static_cast<uint16_t>(bigEndian(header + 48, 2));
  if (count == 0) return;
  std::vector<uint8_t> sections;
  if (entrySize < kSectionHeaderSize ||
      !readSpan(fileSize, read, tableOffset, uint64_t{count} * entrySize, kMaxHeaderTable, sections)) {
    image.SymbolsUnreadable = true;
    return;
  }
  const auto sectionAt = [&](size_t index) { return sections.data() + index * entrySize; };
  // A file has one symbol table: only the first is read, so that a hostile
  // file cannot have one large table read once per section.
  size_t table = 0;
  while (table < count && bigEndian(sectionAt(table) + 4, 4) != kSymbolTable) ++table;
  if (table == count) return;
  const uint8_t* section = sectionAt(table);
  const uint32_t link = bigEndian(section + 24, 4);  // the section of the names
  const uint32_t stride = std::max<uint32_t>(bigEndian(section + 36, 4), kSymbolSize);
  std::vector<uint8_t> symbols;
  std::vector<uint8_t> names;
  if (link >= count ||
      !readSpan(fileSize, read, bigEndian(section + 16, 4), bigEndian(section + 20, 4), kMaxSymbolTable, symbols) ||
      !readSpan(fileSize, read, bigEndian(sectionAt(link) + 16, 4), bigEndian(sectionAt(link) + 20, 4),
                kMaxSymbolTable, names)) {
    image.SymbolsUnreadable = true;
    return;
  }
  for (size_t at = 0; at + kSymbolSize <= symbols.size(); at += stride) {
    const uint8_t* symbol = symbols.data() + at;
    const uint8_t type = symbol[12] & 0xF;
    const auto index = static_cast<uint16_t>(bigEndian(symbol + 14, 2));
    if (type != kObjectSymbol && type != kFunctionSymbol) continue;
    if (index == kUndefinedSection || index >= kReservedSections) continue;
    std::string name = symbolName(names, bigEndian(symbol, 4));
    if (!name.empty()) image.Symbols.push_back({bigEndian(symbol + 4, 4), std::move(name)});
  }
}

}  // namespace

bool cpu_ParseSRecord(std::string_view line, cpu_LoadRecord& record) {
  if (line.size() < 2 || line[0] != 'S' || line[1] < '0' || line[1] > '9') return false;
  const SRecordType type = kSRecordTypes[line[1] - '0'];
  RecordBytes r;
  if (type.addressBytes == 0 || !decodePairs(line, 2, r) || r.size < 1) return false;
  // The count covers address, data and checksum; the checksum makes the sum of
  // all bytes from the count on FF.
  const size_t count = r.bytes[0];
  if (count != r.size - 1 || count < type.addressBytes + 1) return false;
  unsigned sum = 0;
  for (size_t i = 0; i < r.size; ++i) sum += r.bytes[i];
  if ((sum & 0xFF) != 0xFF) return false;
  record = {};
  record.RecordKind = type.kind;
  record.Last = type.kind == Kind::Entry;
  record.Address = bigEndian(r.bytes.data() + 1, type.addressBytes);
  if (type.kind == Kind::Data) setData(record, r.bytes.data() + 1 + type.addressBytes, count - type.addressBytes - 1);
  return true;
}

bool cpu_ParseIntelHex(std::string_view line, cpu_LoadRecord& record) {
  if (line.empty() || line[0] != ':') return false;
  RecordBytes r;
  if (!decodePairs(line, 1, r) || r.size < 5) return false;
  // Count, two address bytes, type, data, checksum; all of them add up to 0.
  const size_t count = r.bytes[0];
  const uint8_t type = r.bytes[3];
  if (count != r.size - 5 || type > 5) return false;
  if (kIntelHexCount[type] >= 0 && count != static_cast<size_t>(kIntelHexCount[type])) return false;
  unsigned sum = 0;
  for (size_t i = 0; i < r.size; ++i) sum += r.bytes[i];
  if ((sum & 0xFF) != 0) return false;
  const uint8_t* data = r.bytes.data() + 4;
  record = {};
  switch (type) {
    case 0:
      record.RecordKind = Kind::Data;
      record.Address = bigEndian(r.bytes.data() + 1, 2);
      setData(record, data, count);
      break;
    case 1:
      record.RecordKind = Kind::End;
      record.Last = true;
      break;
    case 2:  // a segment: paragraphs of 16 bytes
      record.RecordKind = Kind::Base;
      record.Address = bigEndian(data, 2) << 4;
      break;
    case 3:  // CS:IP
      record.RecordKind = Kind::Entry;
      record.Address = (bigEndian(data, 2) << 4) + bigEndian(data + 2, 2);
      break;
    case 4:  // the upper 16 bits of the address
      record.RecordKind = Kind::Base;
      record.Address = bigEndian(data, 2) << 16;
      break;
    default:  // 5: a 32-bit entry
      record.RecordKind = Kind::Entry;
      record.Address = bigEndian(data, 4);
      break;
  }
  return true;
}

bool cpu_IsElf68k(std::span<const uint8_t> head) {
  constexpr uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
  constexpr uint8_t kClass32 = 1, kBigEndian = 2;
  constexpr uint32_t kMachine68k = 4;  // EM_68K
  return head.size() >= cpu_ElfIdentSize && std::equal(kMagic, kMagic + 4, head.begin()) && head[4] == kClass32 &&
         head[5] == kBigEndian && bigEndian(head.data() + 18, 2) == kMachine68k;
}

cpu_ElfImage cpu_ParseElf(uint64_t fileSize, const cpu_FileReader& read) {
  cpu_ElfImage image;
  uint8_t header[kElfHeaderSize];
  if (fileSize < kElfHeaderSize || read(0, kElfHeaderSize, header) != kElfHeaderSize) return image;
  image.Entry = bigEndian(header + 24, 4);
  const uint32_t tableOffset = bigEndian(header + 28, 4);
  const uint16_t entrySize = static_cast<uint16_t>(bigEndian(header + 42, 2));
  const uint16_t count = static_cast<uint16_t>(bigEndian(header + 44, 2));
  std::vector<uint8_t> programHeaders;
  if (count > 0 && (entrySize < kProgramHeaderSize || !readSpan(fileSize, read, tableOffset,
                                                                 uint64_t{count} * entrySize, kMaxHeaderTable,
                                                                 programHeaders)))
    return image;
  image.HeaderValid = true;
  // Together the segments may claim the 4 GiB that 32-bit addresses reach,
  // no more: a file that claims it again and again is no 68000 program and
  // would keep the loader filling zeros for hours.
  uint64_t claimed = 0;
  for (size_t p = 0; p < count; ++p) {
    const uint8_t* entry = programHeaders.data() + p * entrySize;
    if (bigEndian(entry, 4) != kLoadSegment) continue;
    // The virtual address, not the physical one: symbols and the entry point
    // are virtual addresses, and the monitor runs nothing that would copy a
    // segment from where it is stored to where it runs.
    const cpu_ElfSegment segment{bigEndian(entry + 8, 4), bigEndian(entry + 4, 4), bigEndian(entry + 16, 4),
                                 bigEndian(entry + 20, 4)};
    if (segment.MemorySize == 0 && segment.FileSize == 0) continue;
    claimed += segment.MemorySize;
    if (segment.FileSize > segment.MemorySize || segment.Offset > fileSize ||
        segment.FileSize > fileSize - segment.Offset || claimed > kElfSpace) {
      image.Stopped = true;
      break;
    }
    image.Segments.push_back(segment);
  }
  readSymbols(fileSize, read, header, image);
  return image;
}
