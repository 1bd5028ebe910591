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

// The low byte of the sum of a record's bytes, its checksum among them: an
// S-record's come to FF, an Intel HEX record's to 0.
uint8_t byteSum(const RecordBytes& r) {
  unsigned sum = 0;
  for (size_t i = 0; i < r.size; ++i) sum += r.bytes[i];
  return static_cast<uint8_t>(sum);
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

// ELF layout (32-bit): the sizes of the file header, a program header, a
// section header and a symbol, then the offsets of the fields read in each.
constexpr size_t kElfHeaderSize = 52;
constexpr size_t kProgramHeaderSize = 32;
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kSymbolSize = 16;
// The file header.
constexpr size_t kHeaderMachine = 18;               // e_machine, 2 bytes
constexpr size_t kHeaderEntry = 24;                 // e_entry
constexpr size_t kHeaderProgramTable = 28;          // e_phoff
constexpr size_t kHeaderSectionTable = 32;          // e_shoff
constexpr size_t kHeaderProgramEntrySize = 42;      // e_phentsize, 2 bytes
constexpr size_t kHeaderProgramCount = 44;          // e_phnum, 2 bytes
constexpr size_t kHeaderSectionEntrySize = 46;      // e_shentsize, 2 bytes
constexpr size_t kHeaderSectionCount = 48;          // e_shnum, 2 bytes
// A program header.
constexpr size_t kSegmentType = 0;         // p_type
constexpr size_t kSegmentOffset = 4;       // p_offset
constexpr size_t kSegmentAddress = 8;      // p_vaddr
constexpr size_t kSegmentFileSize = 16;    // p_filesz
constexpr size_t kSegmentMemorySize = 20;  // p_memsz
// A section header.
constexpr size_t kSectionType = 4;        // sh_type
constexpr size_t kSectionOffset = 16;     // sh_offset
constexpr size_t kSectionSize = 20;       // sh_size
constexpr size_t kSectionLink = 24;       // sh_link
constexpr size_t kSectionEntrySize = 36;  // sh_entsize
// A symbol.
constexpr size_t kSymbolName = 0;     // st_name
constexpr size_t kSymbolValue = 4;    // st_value
constexpr size_t kSymbolInfo = 12;    // st_info: the type in its low four bits
constexpr size_t kSymbolSection = 14;  // st_shndx, 2 bytes
constexpr uint32_t kLoadSegment = 1;   // PT_LOAD
constexpr uint32_t kSymbolTable = 2;   // SHT_SYMTAB
constexpr uint8_t kObjectSymbol = 1;   // STT_OBJECT
constexpr uint8_t kFunctionSymbol = 2; // STT_FUNC
constexpr uint16_t kUndefinedSection = 0;
constexpr uint16_t kReservedSections = 0xFF00;  // SHN_LORESERVE: absolute, common, ...
// The identification: class, byte order, and the 68000's machine number.
constexpr uint8_t kClass32 = 1, kClass64 = 2;
constexpr uint8_t kLittleEndian = 1, kBigEndian = 2;
constexpr uint32_t kMachine68k = 4;  // EM_68K
// Tables larger than these are no 68000 program's: they are left unread.
// The header tables and the string table are held whole, the symbol table
// is read piece by piece.
constexpr uint64_t kMaxHeaderTable = uint64_t{16} << 20;
constexpr uint64_t kMaxSymbolTable = uint64_t{64} << 20;
constexpr uint64_t kMaxStringTable = uint64_t{16} << 20;
// How much of the symbol table one reading takes.
constexpr size_t kSymbolPiece = size_t{64} << 10;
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

// A string table, and how far its names reach: one past its last NUL.
// A name that begins there or later has no end inside the table; knowing
// that, a name is read no further than the characters it keeps, however
// many symbols point into one long unended stretch.
struct StringTable {
  std::vector<uint8_t> bytes;
  size_t ended = 0;
  void findEnd() {
    const auto last = std::find(bytes.rbegin(), bytes.rend(), 0);
    ended = static_cast<size_t>(bytes.rend() - last);
  }
};

// The name at `at` of a string table, cut to cpu_ElfNameLength characters,
// in `out`; empty when it does not end inside the table.
std::string_view symbolName(const StringTable& strings, uint32_t at, std::array<char, cpu_ElfNameLength>& out) {
  if (at >= strings.ended) return {};
  const uint8_t* begin = strings.bytes.data() + at;
  const uint8_t* limit = begin + std::min<size_t>(cpu_ElfNameLength, strings.ended - at);
  const size_t length = static_cast<size_t>(std::find(begin, limit, 0) - begin);
  for (size_t i = 0; i < length; ++i) {
    // Control bytes would act on the screen; bytes beyond ASCII would show as Latin-1.
    const uint8_t b = begin[i];
    out[i] = b <= ' ' || b > '~' ? '?' : static_cast<char>(b);
  }
  return {out.data(), length};
}

}  // namespace

bool cpu_ParseSRecord(std::string_view line, cpu_LoadRecord& record) {
  if (line.size() < 2 || (line[0] != 'S' && line[0] != 's') || line[1] < '0' || line[1] > '9') return false;
  const SRecordType type = kSRecordTypes[line[1] - '0'];
  RecordBytes r;
  if (type.addressBytes == 0 || !decodePairs(line, 2, r) || r.size < 1) return false;
  // The count covers address, data and checksum; the checksum makes the sum of
  // all bytes from the count on FF.
  const size_t count = r.bytes[0];
  if (count != r.size - 1 || count < type.addressBytes + 1) return false;
  if (byteSum(r) != 0xFF) return false;
  record = {};
  record.RecordKind = type.kind;
  record.Last = type.kind == Kind::Entry;
  record.Address = bigEndian(r.bytes.data() + 1, type.addressBytes);
  if (type.kind == Kind::Data) setData(record, r.bytes.data() + 1 + type.addressBytes, count - type.addressBytes - 1);
  return true;
}

std::string cpu_SRecordText(std::string_view name, uint32_t start, uint32_t count, uint32_t entry,
                            const std::function<int(uint32_t address)>& byteAt) {
  const uint64_t highest = std::max<uint64_t>(entry, count == 0 ? start : uint64_t{start} + count - 1);
  const size_t addressBytes = highest <= 0xFFFF ? 2 : highest <= 0xFFFFFF ? 3 : 4;
  const char dataType = static_cast<char>('1' + addressBytes - 2);
  const char endType = static_cast<char>('9' - (addressBytes - 2));
  std::string text;
  const auto record = [&text](char type, size_t addressSize, uint32_t address, const uint8_t* data, size_t size) {
    RecordBytes r;
    r.bytes[r.size++] = static_cast<uint8_t>(addressSize + size + 1);
    for (size_t i = addressSize; i-- > 0;) r.bytes[r.size++] = static_cast<uint8_t>(address >> (8 * i));
    for (size_t i = 0; i < size; ++i) r.bytes[r.size++] = data[i];
    r.bytes[r.size] = static_cast<uint8_t>(0xFF - byteSum(r));
    ++r.size;
    text += 'S';
    text += type;
    for (size_t i = 0; i < r.size; ++i) {
      char pair[2];
      u_HexInto(pair, r.bytes[i], 2);
      text.append(pair, 2);
    }
    text += '\n';
  };
  const std::string_view header = name.substr(0, cpu_SRecordNameMax);
  record('0', 2, 0, reinterpret_cast<const uint8_t*>(header.data()), header.size());
  std::array<uint8_t, cpu_SRecordData> data{};
  size_t held = 0;
  uint32_t heldStart = 0;
  const auto flush = [&] {
    if (held > 0) record(dataType, addressBytes, heldStart, data.data(), held);
    held = 0;
  };
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t address = start + i;
    const int b = byteAt(address);
    if (b < 0) {
      flush();
      continue;
    }
    if (held == 0) heldStart = address;
    data[held++] = static_cast<uint8_t>(b);
    if (held == data.size()) flush();
  }
  flush();
  record(endType, addressBytes, entry, nullptr, 0);
  return text;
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
  if (byteSum(r) != 0) return false;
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

bool cpu_HasElfMagic(std::span<const uint8_t> head) {
  constexpr uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
  return head.size() >= 4 && std::equal(kMagic, kMagic + 4, head.begin());
}

cpu_ElfIdent cpu_IdentifyElf(std::span<const uint8_t> head) {
  cpu_ElfIdent ident;
  if (!cpu_HasElfMagic(head) || head.size() < cpu_ElfIdentSize) return ident;
  ident.Complete = true;
  ident.Class = head[4];
  ident.ByteOrder = head[5];
  ident.Machine = ident.ByteOrder == kLittleEndian ? static_cast<uint16_t>(head[18] | head[19] << 8)
                                                   : static_cast<uint16_t>(bigEndian(head.data() + kHeaderMachine, 2));
  return ident;
}

bool cpu_ElfIdent::is68k() const {
  return Complete && Class == kClass32 && ByteOrder == kBigEndian && Machine == kMachine68k;
}

std::string cpu_ElfIdent::describe() const {
  // The machines a file of another toolchain is most likely made for.
  static constexpr std::pair<uint16_t, const char*> kMachines[] = {
      {2, "SPARC"},       {3, "Intel 80386"}, {4, "68000"},       {8, "MIPS"},     {20, "PowerPC"},
      {21, "PowerPC64"},  {22, "S/390"},      {40, "ARM"},        {42, "SuperH"},  {43, "SPARC V9"},
      {50, "IA-64"},      {62, "x86-64"},     {83, "AVR"},        {94, "Xtensa"},  {183, "AArch64"},
      {243, "RISC-V"},    {258, "LoongArch"},
  };
  std::string machine;
  for (const auto& [code, text] : kMachines) {
    if (code == Machine) machine = text;
  }
  if (machine.empty()) machine = "machine " + std::to_string(Machine);
  const std::string width = Class == kClass32   ? "32-bit"
                            : Class == kClass64 ? "64-bit"
                                                : "class " + std::to_string(Class);
  if (ByteOrder == kLittleEndian) return machine + ", " + width + " little-endian";
  if (ByteOrder == kBigEndian) return machine + ", " + width + " big-endian";
  return machine + ", " + width + ", byte order " + std::to_string(ByteOrder);
}

cpu_ElfImage cpu_ParseElf(uint64_t fileSize, const cpu_FileReader& read) {
  cpu_ElfImage image;
  uint8_t header[kElfHeaderSize];
  if (fileSize < kElfHeaderSize || read(0, kElfHeaderSize, header) != kElfHeaderSize) return image;
  image.Entry = bigEndian(header + kHeaderEntry, 4);
  const uint32_t tableOffset = bigEndian(header + kHeaderProgramTable, 4);
  const uint16_t entrySize = static_cast<uint16_t>(bigEndian(header + kHeaderProgramEntrySize, 2));
  const uint16_t count = static_cast<uint16_t>(bigEndian(header + kHeaderProgramCount, 2));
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
    if (bigEndian(entry + kSegmentType, 4) != kLoadSegment) continue;
    // The virtual address, not the physical one: symbols and the entry point
    // are virtual addresses, and the monitor runs nothing that would copy a
    // segment from where it is stored to where it runs.
    const cpu_ElfSegment segment{bigEndian(entry + kSegmentAddress, 4), bigEndian(entry + kSegmentOffset, 4),
                                 bigEndian(entry + kSegmentFileSize, 4),
                                 bigEndian(entry + kSegmentMemorySize, 4)};
    if (segment.MemorySize == 0 && segment.FileSize == 0) continue;
    claimed += segment.MemorySize;
    if (segment.FileSize > segment.MemorySize || segment.Offset > fileSize ||
        segment.FileSize > fileSize - segment.Offset || claimed > kElfSpace) {
      image.Stopped = true;
      break;
    }
    image.Segments.push_back(segment);
  }
  image.SectionOffset = bigEndian(header + kHeaderSectionTable, 4);
  image.SectionEntrySize = static_cast<uint16_t>(bigEndian(header + kHeaderSectionEntrySize, 2));
  image.SectionCount = static_cast<uint16_t>(bigEndian(header + kHeaderSectionCount, 2));
  return image;
}

cpu_ElfSymbolsRead cpu_ReadElfSymbols(const cpu_ElfImage& image, uint64_t fileSize, const cpu_FileReader& read,
                                      const cpu_ElfSymbolTake& take) {
  const uint16_t count = image.SectionCount;
  const uint16_t entrySize = image.SectionEntrySize;
  if (count == 0) return cpu_ElfSymbolsRead::Done;
  std::vector<uint8_t> sections;
  if (entrySize < kSectionHeaderSize ||
      !readSpan(fileSize, read, image.SectionOffset, uint64_t{count} * entrySize, kMaxHeaderTable, sections))
    return cpu_ElfSymbolsRead::Unreadable;
  const auto sectionAt = [&](size_t index) { return sections.data() + index * entrySize; };
  // A file has one symbol table: only the first is read, so that a hostile
  // file cannot have one large table read once per section.
  size_t table = 0;
  while (table < count && bigEndian(sectionAt(table) + kSectionType, 4) != kSymbolTable) ++table;
  if (table == count) return cpu_ElfSymbolsRead::Done;
  const uint8_t* section = sectionAt(table);
  const uint32_t link = bigEndian(section + kSectionLink, 4);  // the section of the names
  const uint64_t tableOffset = bigEndian(section + kSectionOffset, 4);
  const uint64_t tableSize = bigEndian(section + kSectionSize, 4);
  const uint64_t stride = std::max<uint64_t>(bigEndian(section + kSectionEntrySize, 4), kSymbolSize);
  StringTable names;
  if (link >= count || tableOffset > fileSize || tableSize > fileSize - tableOffset || tableSize > kMaxSymbolTable ||
      !readSpan(fileSize, read, bigEndian(sectionAt(link) + kSectionOffset, 4),
                bigEndian(sectionAt(link) + kSectionSize, 4),
                kMaxStringTable, names.bytes))
    return cpu_ElfSymbolsRead::Unreadable;
  names.findEnd();
  sections = {};

  // A piece holds whole symbols; where the stride is longer than a piece,
  // each symbol is read alone.
  const bool alone = stride >= kSymbolPiece;
  const uint64_t perPiece = alone ? 1 : kSymbolPiece / stride;
  std::vector<uint8_t> piece(static_cast<size_t>(alone ? kSymbolSize : perPiece * stride));
  std::array<char, cpu_ElfNameLength> name{};
  for (uint64_t first = 0; first + kSymbolSize <= tableSize; first += perPiece * stride) {
    const auto size = static_cast<size_t>(std::min<uint64_t>(piece.size(), tableSize - first));
    if (read(tableOffset + first, size, piece.data()) != size) return cpu_ElfSymbolsRead::Unreadable;
    for (uint64_t in = 0; in + kSymbolSize <= size; in += stride) {
      const uint8_t* symbol = piece.data() + in;
      const uint8_t type = symbol[kSymbolInfo] & 0xF;
      const auto index = static_cast<uint16_t>(bigEndian(symbol + kSymbolSection, 2));
      if (type != kObjectSymbol && type != kFunctionSymbol) continue;
      if (index == kUndefinedSection || index >= kReservedSections) continue;
      const std::string_view text = symbolName(names, bigEndian(symbol + kSymbolName, 4), name);
      if (!text.empty() && !take(bigEndian(symbol + kSymbolValue, 4), text)) return cpu_ElfSymbolsRead::Stopped;
    }
  }
  return cpu_ElfSymbolsRead::Done;
}
