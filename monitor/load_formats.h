#pragma once
// The files that 68000 cross toolchains write, decoded from their bytes:
// Motorola S-records, Intel HEX and 32-bit big-endian ELF; and S-records
// written. Nothing here touches memory or opens a file; the loader
// (monitor/loader.cpp) places what these answer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One line of an S-record or Intel HEX file.
struct cpu_LoadRecord {
  enum class Kind : uint8_t {
    Skip,   // header, record count: nothing to place
    Data,   // Bytes at Address (Intel HEX: an offset to the current base)
    Base,   // Intel HEX 02/04: Address is the base of the data records after it
    Entry,  // S7-S9, Intel HEX 03/05: Address is the entry point
    End,    // Intel HEX 01
  };
  Kind RecordKind = Kind::Skip;
  bool Last = false;  // the file's last record: S7-S9, Intel HEX 01
  uint32_t Address = 0;
  size_t Size = 0;  // bytes of Data
  std::array<uint8_t, 255> Data{};
};

// Both answer false for a line that is not one well-formed record: a count
// that does not match the digits, a wrong checksum, an unknown type, or
// anything but hex digits. The line comes without its line end; an
// S-record's "S" may be written in lower case, as its digits may.
bool cpu_ParseSRecord(std::string_view line, cpu_LoadRecord& record);
bool cpu_ParseIntelHex(std::string_view line, cpu_LoadRecord& record);

// S-records of the bytes from start on: an S0 header record with the name
// (at most cpu_SRecordNameMax bytes of it), data records of up to
// cpu_SRecordData bytes over each run of bytes that byteAt answers (a
// negative answer is a hole), and the end record with the entry. S1/S9,
// S2/S8 or S3/S7 by the highest address the records name, which must fit
// 32 bits. One record a line, each ended by LF.
constexpr size_t cpu_SRecordData = 32;
constexpr size_t cpu_SRecordNameMax = 64;
std::string cpu_SRecordText(std::string_view name, uint32_t start, uint32_t count, uint32_t entry,
                            const std::function<int(uint32_t address)>& byteAt);

// A loadable ELF segment: FileSize bytes from Offset of the file, then zeros
// up to MemorySize.
struct cpu_ElfSegment {
  uint32_t Address = 0;
  uint32_t Offset = 0;
  uint32_t FileSize = 0;
  uint32_t MemorySize = 0;
};
constexpr size_t cpu_ElfNameLength = 78;  // with its ":" the label line fits 80 columns

struct cpu_ElfImage {
  bool HeaderValid = false;  // the file header and the program header table lie in the file
  uint32_t Entry = 0;
  // Loadable segments in file order, up to the first that is damaged (its
  // file part outside the file or larger than its memory part, or its memory
  // part taking the segments together past 4 GiB).
  std::vector<cpu_ElfSegment> Segments;
  bool Stopped = false;  // a damaged segment ended Segments
  // The section header table, where cpu_ReadElfSymbols finds the symbols.
  uint32_t SectionOffset = 0;
  uint16_t SectionEntrySize = 0;
  uint16_t SectionCount = 0;
};

// Reads up to count bytes from offset of the file into out; answers how many.
using cpu_FileReader = std::function<size_t(uint64_t offset, size_t count, uint8_t* out)>;

// What the identification of a file that begins with the ELF magic says.
struct cpu_ElfIdent {
  bool Complete = false;   // the head held the identification and the machine
  uint8_t Class = 0;       // 1: 32-bit, 2: 64-bit
  uint8_t ByteOrder = 0;   // 1: little-endian, 2: big-endian
  uint16_t Machine = 0;    // in the file's byte order
  // A 32-bit big-endian file for the 68000 family: the only kind loaded.
  bool is68k() const;
  // "x86-64, 64-bit little-endian": the machine, the class and the byte order.
  std::string describe() const;
};
constexpr size_t cpu_ElfIdentSize = 20;  // head bytes the identification needs
bool cpu_HasElfMagic(std::span<const uint8_t> head);
cpu_ElfIdent cpu_IdentifyElf(std::span<const uint8_t> head);

// Reads the headers of a 68000 ELF file of fileSize bytes.
cpu_ElfImage cpu_ParseElf(uint64_t fileSize, const cpu_FileReader& read);

enum class cpu_ElfSymbolsRead {
  Done,        // every symbol was handed on (or there is no symbol table)
  Unreadable,  // a table lies outside the file or is larger than a 68000 program's
  Stopped,     // take answered false
};
// Hands the function and object symbols of defined sections to
// take(address, name), in table order, reading the symbol table piece by
// piece. The names are printable ASCII (other bytes become "?"), at most
// cpu_ElfNameLength characters; a symbol without a name is passed over.
using cpu_ElfSymbolTake = std::function<bool(uint32_t address, std::string_view name)>;
cpu_ElfSymbolsRead cpu_ReadElfSymbols(const cpu_ElfImage& image, uint64_t fileSize, const cpu_FileReader& read,
                                      const cpu_ElfSymbolTake& take);
