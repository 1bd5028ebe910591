#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "memory/mmu.h"
#include "monitor/load_formats.h"
#include "monitor/monitor.h"
#include "monitor/program.h"
#include "terminal/window.h"
#include "tests/support/capture.h"
#include "tests/support/monitor_fixture.h"
#include "tests/support/page_table.h"
#include "tests/support/scripted_selector.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_fixture.h"
#include "util/hex.h"

namespace {

// The program of tests/monitor/loaders/, as make.sh links it: code from
// 10000, the entry point _start 1E bytes in, and a segment whose memory goes
// six bytes past the end of the binary (two of alignment, four of bss).
constexpr Int kLinked = 0x10000;
constexpr Int kEntryOffset = 0x1E;
constexpr Int kBssBytes = 6;
// A typed start for the moved loads, far from every place the files name.
constexpr Int kMoved = 0x4000;

std::string fixture(const std::string& name) { return QUORVEL_SOURCE_DIR "/tests/monitor/loaders/" + name; }

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t be32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}
void setBe32(std::string& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>(value >> (24 - 8 * i));
}
void setBe16(std::string& bytes, size_t at, uint16_t value) {
  bytes.at(at) = static_cast<char>(value >> 8);
  bytes.at(at + 1) = static_cast<char>(value);
}

// Where the parts of an ELF file are: its program headers, the section
// header of its symbol table, and its symbols.
struct ElfLayout {
  size_t programHeader(size_t i) const { return be32(elf, 28) + 32 * i; }
  size_t symbolSection() const {
    for (size_t s = 0;; ++s) {
      const size_t at = be32(elf, 32) + 40 * s;
      if (be32(elf, at + 4) == 2) return at;
    }
  }
  // The first symbol of the value and type (1 object, 2 function).
  size_t symbol(uint32_t value, uint8_t type) const {
    const size_t table = be32(elf, symbolSection() + 16);
    for (size_t at = table;; at += 16) {
      if (be32(elf, at + 4) == value && (elf.at(at + 12) & 0xF) == type) return at;
    }
  }
  const std::string& elf;
};

// The kinds that carry the program, where each lands without a typed start,
// and what their diagnostic calls them.
struct Kind {
  const char* file;
  Int at;
  const char* name;  // "" for the raw binary, whose diagnostic names none
};
const Kind kKinds[] = {
    {"prog.s28", kLinked, "S-record"},        // S2/S8
    {"prog.s37", kLinked, "S-record"},        // S3/S7
    {"prog.s19", 0x1000, "S-record"},         // S1/S9
    {"prog.hex", kLinked, "Intel HEX"},       // 02/03
    {"prog.ihex", 0x110000, "Intel HEX"},     // 04/05
    {"prog.elf", kLinked, "ELF"},
};

class Loaders : public MonitorFixture {
 protected:
  // "r" or "4000r" with the file chosen; answers the screen.
  std::string load(const std::string& line, const std::string& path) {
    ScriptedSelector selector({path});
    return run(line);
  }
  std::string file(const std::string& name, const std::string& bytes) const { return folder_.file(name, bytes); }

  static void fill(Int address, Int count, char value) {
    for (Int i = 0; i < count; ++i) mmu_SetByte(address + i, static_cast<uint8_t>(value), 1);
  }
  static std::string readLine(Int start, Int end, const std::string& name) {
    return "\rRead " + u_HexLong(start) + "." + u_HexLong(end) + ": " + name;
  }

  const std::string binary_ = contents(fixture("prog.bin"));
  const Int size_ = static_cast<Int>(binary_.size());
  const std::string elf_ = contents(fixture("prog.elf"));

 private:
  TempFolder folder_;
};

// A listing with a line "name:" put before the line of each named address
// (six digits, as the listing shows them).
std::string withLabels(std::string listing, const std::vector<std::pair<std::string, std::string>>& labels) {
  for (const auto& [address, name] : labels) {
    const size_t at = listing.find("\r" + address + ": ");
    if (at != std::string::npos) listing.insert(at, "\r" + name + ":");
  }
  return listing;
}
// The first n lines of a listing (each begins with CR).
std::string firstLines(const std::string& listing, size_t n) {
  size_t at = 0;
  for (size_t i = 0; i < n && at != std::string::npos; ++i) at = listing.find('\r', at + 1);
  return listing.substr(0, at);
}

// ---------------------------------------------------------------- the kinds

TEST_F(Loaders, EveryKindLoadsTheBytesOfTheBinaryAndATypedStartMovesThemAlike) {
  ASSERT_GT(size_, kEntryOffset) << "run tests/monitor/loaders/make.sh";
  for (const Kind& kind : kKinds) {
    const bool elf = std::string_view(kind.name) == "ELF";
    for (const bool moved : {false, true}) {
      SCOPED_TRACE(std::string(kind.file) + (moved ? " moved" : ""));
      const Int at = moved ? kMoved : kind.at;
      const Int end = at + size_ - 1 + (elf ? kBssBytes : 0);
      const Int entry = at + kEntryOffset;
      // Zeros where the code goes, as in the gaps objcopy fills in the binary
      // between sections; FF beyond, where only the ELF file's bss goes.
      fill(at, size_, '\0');
      fill(at + size_, 8, '\xFF');
      if (moved) fill(kind.at, size_ + 8, '\xFF');
      EXPECT_EQ(load(moved ? "4000r" : "r", fixture(kind.file)), readLine(at, end, kind.file));
      EXPECT_EQ(lastDiag(), std::string("cpu_LoadBinary: ") + kind.name + ", Start = $" + u_HexMin(at) +
                                ", End = $" + u_HexMin(end) + ", Entry = $" + u_HexMin(entry));
      EXPECT_EQ(cpu_MonitorAdr, entry);
      EXPECT_EQ(peek(at, size_), binary_);
      // Only the ELF file knows the bss, and fills it with zeros; holes stay as they were.
      EXPECT_EQ(peek(at + size_, kBssBytes), std::string(kBssBytes, elf ? '\0' : '\xFF'));
      if (moved) {
        EXPECT_EQ(peek(kind.at, size_ + 8), std::string(binary_.size() + 8, '\xFF'));  // nothing in place
      }
    }
  }
  // The raw binary itself, for comparison: at 1000 or where typed, no entry of its own.
  EXPECT_EQ(load("10000r", fixture("prog.bin")), readLine(kLinked, kLinked + size_ - 1, "prog.bin"));
  EXPECT_EQ(cpu_MonitorAdr, kLinked);
}

TEST_F(Loaders, ElfNamesLabelTheListingAndOtherLoadsClearThem) {
  const std::string range = "10000.1003dl";  // the code of both functions
  load("10000r", fixture("prog.bin"));
  const std::string plain = run(range);
  const std::string plainTwenty = run("10000l");
  const std::vector<std::pair<std::string, std::string>> names = {{"010000", "sum"}, {"01001E", "_start"}};

  load("r", fixture("prog.elf"));
  EXPECT_EQ(run(range), withLabels(plain, names));
  // Labels count toward the twenty lines of a listing.
  EXPECT_EQ(run("10000l"), firstLines(withLabels(plainTwenty, names), 20));

  // A typed start moves the names with the code.
  load("4000r", fixture("prog.elf"));
  const std::string moved = run("4000.403dl");
  EXPECT_NE(moved.find("\rsum:\r004000: "), std::string::npos) << moved;
  EXPECT_NE(moved.find("\r_start:\r00401E: "), std::string::npos) << moved;
  EXPECT_EQ(run(range), plain);  // the names left 10000 with the code

  for (const char* other : {"prog.s28", "prog.hex", "prog.bin"}) {
    SCOPED_TRACE(other);
    load("r", fixture("prog.elf"));
    load("10000r", fixture(other));
    EXPECT_EQ(run(range), plain);
  }
}

TEST_F(Loaders, ALabelOnTheLastLineComesAgainAboveItsInstruction) {
  for (Int a = 0x1000; a < 0x1100; a += 2) {
    fill(a, 1, '\x4E');
    fill(a + 1, 1, '\x71');  // NOP
  }
  cpu_MonitorSymbols.add(0x1026, "here");  // after 19 NOPs: the label is the 20th line
  cpu_MonitorSymbols.seal();
  const std::string first = run("1000l");
  EXPECT_EQ(std::count(first.begin(), first.end(), '\r'), 20);
  EXPECT_EQ(first.substr(first.rfind('\r')), "\rhere:");
  EXPECT_EQ(cpu_MonitorAdr, 0x1026);
  EXPECT_EQ(run("l").substr(0, 19), "\rhere:\r001026: 4E71");
  // The listing decodes 24-bit addresses, and names what it decodes.
  EXPECT_EQ(run("1001026l").substr(0, 19), "\rhere:\r001026: 4E71");
}

// ---------------------------------------------------------------- damage

TEST_F(Loaders, ADamagedRecordStopsTheLoadWhereItIs) {
  // Record 3 of both files is their third data record: objcopy writes 16
  // bytes a record, so 32 bytes come before it.
  constexpr size_t kDamaged = 3;
  constexpr Int kKept = 32;
  struct Case {
    const char* file;
    const char* line;
    Int at;
  };
  const Case cases[] = {
      {"prog.s28", "r", kLinked},
      {"prog.hex", "r", kLinked},
      {"prog.s28", "4000r", kMoved},
      {"prog.hex", "4000r", kMoved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.line);
    std::string text = contents(fixture(c.file));
    size_t at = 0;
    for (size_t i = 0; i <= kDamaged; ++i) at = text.find('\n', at) + 1;
    const size_t checksum = text.rfind('\r', at - 1) - 1;  // the last digit of record 3
    text[checksum] = text[checksum] == '0' ? '1' : '0';
    fill(c.at, size_, '\xFF');
    EXPECT_EQ(load(c.line, file(c.file, text)), "\rRead " + u_HexLong(c.at) + ".FFFFFFFF: ");
    EXPECT_EQ(lastDiag(), "cpu_LoadBinary: File has invalid binary data.");
    EXPECT_EQ(cpu_MonitorAdr, c.at);
    EXPECT_EQ(peek(c.at, kKept), binary_.substr(0, kKept));
    EXPECT_EQ(peek(c.at + kKept, size_ - kKept), std::string(binary_.size() - kKept, '\xFF'));
  }
}

TEST_F(Loaders, RecordLinesAreCheckedWhole) {
  using K = cpu_LoadRecord::Kind;
  struct Case {
    const char* line;
    bool sRecord;  // else Intel HEX
    bool good;
    K kind = K::Skip;
    uint32_t address = 0;
    std::string data = "";
    bool last = false;
  };
  const Case cases[] = {
      {"S10520004E7517", true, true, K::Data, 0x2000, "\x4E\x75"},
      {"S10520004e7517", true, true, K::Data, 0x2000, "\x4E\x75"},
      {"S205123456ABB3", true, true, K::Data, 0x123456, "\xAB"},
      {"S315FFFFFFF8000102030405060708090A0B0C0D0E0F7D", true, true, K::Data, 0xFFFFFFF8,
       std::string("\0\1\2\3\4\5\6\7\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 16)},
      {"S00600004844521B", true, true, K::Skip},
      {"S5030003F9", true, true, K::Skip, 3},  // the count of data records
      {"S9032000DC", true, true, K::Entry, 0x2000, "", true},
      {"S804010000FA", true, true, K::Entry, 0x10000, "", true},
      {"S70512345678E6", true, true, K::Entry, 0x12345678, "", true},
      {"S10520004E7518", true, false},      // checksum
      {"S10520004E7597", true, false},      // checksum damaged in its top bit
      {"S10620004E7516", true, false},      // count one too high, the checksum made for it
      {"S10420004E7518", true, false},      // count one too low, the checksum made for it
      {"S10520004E751", true, false},       // a digit short
      {"S10520004E75 17", true, false},     // a blank inside
      {"s10520004E7517", true, true, K::Data, 0x2000, "\x4E\x75"},
      {"S4030003F9", true, false},          // S4 is not defined
      {"S1020000FD", true, false},          // no room for address and checksum
      {"S1", true, false},
      {"", true, false},
      {":022000004E751B", false, true, K::Data, 0x2000, "\x4E\x75"},
      {":00000001FF", false, true, K::End, 0, "", true},
      {":020000021234B6", false, true, K::Base, 0x12340},
      {":020000040001F9", false, true, K::Base, 0x10000},
      {":0400000312340005AE", false, true, K::Entry, 0x12345},
      {":040000050001001ED8", false, true, K::Entry, 0x1001E},
      {":022000004E751C", false, false},    // checksum
      {":022000004E759B", false, false},    // checksum damaged in its top bit
      {":032000004E751A", false, false},    // count one too high, the checksum made for it
      {":012000004E751C", false, false},    // count one too low, the checksum made for it
      {":03000002123400B5", false, false},  // a base of three bytes
      {":00000006FA", false, false},        // type 06
      {"022000004E751B", false, false},
      {":", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    cpu_LoadRecord record;
    EXPECT_EQ(c.sRecord ? cpu_ParseSRecord(c.line, record) : cpu_ParseIntelHex(c.line, record), c.good);
    if (!c.good) continue;
    EXPECT_EQ(record.RecordKind, c.kind);
    EXPECT_EQ(record.Address, c.address);
    EXPECT_EQ(std::string(record.Data.begin(), record.Data.begin() + static_cast<std::ptrdiff_t>(record.Size)),
              c.data);
    EXPECT_EQ(record.Last, c.last);
  }
}

TEST_F(Loaders, RecordFilesAreToldByTheirFirstLine) {
  const std::string invalid = "cpu_LoadBinary: File has invalid binary data.";
  struct Case {
    const char* what;
    std::string text;
    std::string shown;  // after "Read "
    std::string diag;
    Int at;              // where to look afterwards
    std::string memory;  // what is there, FF where nothing was written
  };
  const Case cases[] = {
      {"LF", "S10520004E7517\nS9032000DC\n", "00002000.00002001: t",
       "cpu_LoadBinary: S-record, Start = $2000, End = $2001, Entry = $2000", 0x2000, "\x4E\x75\xFF"},
      {"CR, no final line end", "S10520004E7517\rS9032000DC", "00002000.00002001: t",
       "cpu_LoadBinary: S-record, Start = $2000, End = $2001, Entry = $2000", 0x2000, "\x4E\x75\xFF"},
      {"blank lines and trailing blanks", "\r\n\r\nS10520004E7517 \t\r\n  \r\nS9032000DC\r\n",
       "00002000.00002001: t", "cpu_LoadBinary: S-record, Start = $2000, End = $2001, Entry = $2000", 0x2000,
       "\x4E\x75\xFF"},
      {"nothing after the end record is read", "S10520004E7517\nS9032000DC\ngarbage\n", "00002000.00002001: t",
       "cpu_LoadBinary: S-record, Start = $2000, End = $2001, Entry = $2000", 0x2000, "\x4E\x75\xFF"},
      {"Intel HEX without end record", ":022000004E751B", "00002000.00002001: t",
       "cpu_LoadBinary: Intel HEX, Start = $2000, End = $2001, Entry = $2000", 0x2000, "\x4E\x75\xFF"},
      {"addresses run on past 64K, not round their segment", ":02000002F0000C\n:02FFFF004E753D\n",
       "000FFFFF.00100000: t", "cpu_LoadBinary: Intel HEX, Start = $FFFFF, End = $100000, Entry = $FFFFF", 0xFFFFF,
       "\x4E\x75\xFF"},
      {"no data: the entry alone", "S9032000DC\n", "nothing: t",
       "cpu_LoadBinary: S-record, nothing written, Entry = $2000", 0x2000, "\xFF"},
      {"the other kind later stops", ":022000004E751B\nS9032000DC\n", "00002000.FFFFFFFF: ", invalid, 0x2000,
       "\x4E\x75\xFF"},
      {"a line longer than any record stops", "S10520004E7517\nS1" + std::string(600, '0') + "\n",
       "00002000.FFFFFFFF: ", invalid, 0x2000, "\x4E\x75\xFF"},
      {"not a record first: a binary", "S1 hello\n", "00001000.00001008: t",
       "cpu_LoadBinary: Start = $1000, End = $1008", 0x1000, "S1 hello\n\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill(c.at, static_cast<Int>(c.memory.size()), '\xFF');
    fill(0xF0000, 2, '\xFF');
    EXPECT_EQ(load("r", file("t", c.text)), "\rRead " + c.shown);
    EXPECT_EQ(lastDiag(), c.diag);
    EXPECT_EQ(peek(c.at, static_cast<Int>(c.memory.size())), c.memory);
    EXPECT_EQ(peek(0xF0000, 2), "\xFF\xFF");
  }
}

// An S2 record: three address bytes, the data, and the checksum that makes
// all bytes from the count on add up to FF.
std::string s2Record(uint32_t address, const std::string& data) {
  const std::string bytes = std::string(1, static_cast<char>(data.size() + 4)) +
                            static_cast<char>(address >> 16) + static_cast<char>(address >> 8) +
                            static_cast<char>(address) + data;
  unsigned sum = 0;
  std::string line = "S2";
  for (const char b : bytes) {
    sum += static_cast<uint8_t>(b);
    line += u_HexByte(static_cast<uint8_t>(b));
  }
  return line + u_HexByte(static_cast<uint8_t>(~sum)) + "\n";
}

TEST_F(Loaders, RecordFilesAreToldByTheShapeOfTheirFirstLineNotItsChecksum) {
  const std::string invalid = "cpu_LoadBinary: File has invalid binary data.";
  const std::string sLoaded = "cpu_LoadBinary: S-record, Start = $2000, End = $2001, Entry = $2000";
  const std::string hexLoaded = "cpu_LoadBinary: Intel HEX, Start = $2000, End = $2001, Entry = $2000";
  const std::string sRecords = "S10520004E7517\nS9032000DC\n";
  const std::string intelHex = ":022000004E751B\n:00000001FF\n";
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string text;
    std::string shown;  // after "Read "
    std::string diag;
    std::string memory;  // at 2000, FF where nothing was written
  };
  const Case cases[] = {
      {"the first S-record's checksum damaged", "S10520004E7518\nS9032000DC\n", "FFFFFFFF.FFFFFFFF: ", invalid,
       "\xFF\xFF"},
      {"the first Intel HEX record's checksum damaged", ":022000004E751C\n:00000001FF\n", "FFFFFFFF.FFFFFFFF: ",
       invalid, "\xFF\xFF"},
      {"the first S-record cut short", "S10520004E751\nS9032000DC\n", "FFFFFFFF.FFFFFFFF: ", invalid, "\xFF\xFF"},
      {"the first Intel HEX record of no known type", ":00000006FA\n:00000001FF\n", "FFFFFFFF.FFFFFFFF: ", invalid,
       "\xFF\xFF"},
      {"a byte-order mark before S-records", mark + sRecords, "00002000.00002001: t", sLoaded, "\x4E\x75"},
      {"a byte-order mark before Intel HEX", mark + intelHex, "00002000.00002001: t", hexLoaded, "\x4E\x75"},
      {"a byte-order mark before a damaged record", mark + "S10520004E7518\n", "FFFFFFFF.FFFFFFFF: ", invalid,
       "\xFF\xFF"},
      {"comments and blank lines before the first record",
       "; written by hand\r\n# rev 2\r\n* for the 68000\r\n \t\f\r\n\r\n" + sRecords, "00002000.00002001: t",
       sLoaded, "\x4E\x75"},
      {"a comment longer than any record", "# " + std::string(600, '-') + "\n" + sRecords, "00002000.00002001: t",
       sLoaded, "\x4E\x75"},
      {"indented records", "  :022000004E751B\n\t:00000001FF\n", "00002000.00002001: t", hexLoaded, "\x4E\x75"},
      {"lower case", "s10520004e7517\ns9032000dc\n", "00002000.00002001: t", sLoaded, "\x4E\x75"},
      {"lower case, the first record damaged", "s10520004e7518\n", "FFFFFFFF.FFFFFFFF: ", invalid, "\xFF\xFF"},
      {"a comment after the first record stops", "S10520004E7517\n; more\nS9032000DC\n", "00002000.FFFFFFFF: ",
       invalid, "\x4E\x75"},
      {"comments alone: a binary", "; nothing\n", "00001000.00001009: t", "cpu_LoadBinary: Start = $1000, End = $1009",
       "\xFF\xFF"},
      {"a colon without digits: a binary", ":\n:-)\n", "00001000.00001005: t",
       "cpu_LoadBinary: Start = $1000, End = $1005", "\xFF\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill(0x2000, 2, '\xFF');
    EXPECT_EQ(load("r", file("t", c.text)), "\rRead " + c.shown);
    EXPECT_EQ(lastDiag(), c.diag);
    EXPECT_EQ(peek(0x2000, 2), c.memory);
  }
}

TEST_F(Loaders, ElfFilesForOtherMachinesAreRefusedByWhatTheyAre) {
  struct Case {
    const char* what;
    uint8_t elfClass, order;  // 1: 32-bit, 2: 64-bit; 1: little-endian, 2: big-endian
    uint16_t machine;
    std::string diag;
  };
  const std::string invalid = "cpu_LoadBinary: File has invalid binary data.";
  const Case cases[] = {
      {"x86-64", 2, 1, 62, "cpu_LoadBinary: ELF file for x86-64, 64-bit little-endian: not a 68000 program."},
      {"i386", 1, 1, 3, "cpu_LoadBinary: ELF file for Intel 80386, 32-bit little-endian: not a 68000 program."},
      {"ARM, big-endian", 1, 2, 40, "cpu_LoadBinary: ELF file for ARM, 32-bit big-endian: not a 68000 program."},
      {"PowerPC64", 2, 2, 21, "cpu_LoadBinary: ELF file for PowerPC64, 64-bit big-endian: not a 68000 program."},
      {"68000, little-endian", 1, 1, 4,
       "cpu_LoadBinary: ELF file for 68000, 32-bit little-endian: not a 68000 program."},
      {"68000, 64-bit", 2, 2, 4, "cpu_LoadBinary: ELF file for 68000, 64-bit big-endian: not a 68000 program."},
      {"nothing known", 7, 9, 0x4321,
       "cpu_LoadBinary: ELF file for machine 17185, class 7, byte order 9: not a 68000 program."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string elf = elf_;
    elf[4] = static_cast<char>(c.elfClass);
    elf[5] = static_cast<char>(c.order);
    elf[c.order == 1 ? 18 : 19] = static_cast<char>(c.machine);
    elf[c.order == 1 ? 19 : 18] = static_cast<char>(c.machine >> 8);
    fill(kLinked, size_, '\xFF');
    fill(0x1000, size_, '\xFF');
    EXPECT_EQ(load("r", file("other.elf", elf)), "\rRead FFFFFFFF.FFFFFFFF: ");
    EXPECT_EQ(lastDiag(), c.diag);
    EXPECT_EQ(cpu_MonitorAdr, -1);
    EXPECT_EQ(peek(kLinked, size_), std::string(binary_.size(), '\xFF'));
    EXPECT_EQ(peek(0x1000, size_), std::string(binary_.size(), '\xFF'));
  }
  // The magic and too little after it to say what for: a damaged ELF file, not bytes.
  fill(0x1000, 16, '\xFF');
  EXPECT_EQ(load("r", file("short.elf", elf_.substr(0, 16))), "\rRead FFFFFFFF.FFFFFFFF: ");
  EXPECT_EQ(lastDiag(), invalid);
  EXPECT_EQ(peek(0x1000, 16), std::string(16, '\xFF'));
}

TEST_F(Loaders, ImageLoadsShowTheEndsTheyWroteOrThatTheyWroteNothing) {
  // The code's segment moved to another address (the entry point stays).
  const auto linkedAt = [this](uint32_t address) {
    std::string elf = elf_;
    setBe32(elf, ElfLayout{elf}.programHeader(0) + 8, address);
    return elf;
  };
  std::string noSegments = elf_;
  for (size_t i = 0; i < 2; ++i) setBe32(noSegments, ElfLayout{noSegments}.programHeader(i), 4);  // notes, not loads
  const Int code = size_ + kBssBytes;  // the bytes of the code's segment
  struct Case {
    const char* what;
    std::string file;
    Int requested;
    bool nothing;  // else start and end
    Int start, end;
    std::string diag;
  };
  const Case cases[] = {
      {"an ELF file without loadable segments", file("none.elf", noSegments), -1, true, kLinked + kEntryOffset, 0,
       "cpu_LoadBinary: ELF, nothing written, Entry = $1001E"},
      {"an ELF file linked where there is no memory", file("far.elf", linkedAt(0x80000000)), -1, true, 0x80000000, 0,
       "cpu_LoadBinary: ELF, nothing written, Entry = $1001E"},
      {"an ELF file moved where there is no memory", fixture("prog.elf"), 0x80000000, true, 0x80000000, 0,
       "cpu_LoadBinary: ELF, nothing written, Entry = $8000001E"},
      {"S-records with an entry and no data", file("entry.s28", "S80401234592\n"), -1, true, 0x12345, 0,
       "cpu_LoadBinary: S-record, nothing written, Entry = $12345"},
      {"S-records running into the device pages", file("dev.s28", s2Record(0xFEFFFE, "\1\2\3\4")), -1, false,
       0xFEFFFE, 0xFEFFFF, "cpu_LoadBinary: S-record, Start = $FEFFFE, End = $FEFFFF, Entry = $FEFFFE"},
      {"an ELF file running into the device pages", file("dev.elf", linkedAt(0xFF0000 - 0x20)), -1, false,
       0xFF0000 - 0x20, 0xFEFFFF, "cpu_LoadBinary: ELF, Start = $FEFFE0, End = $FEFFFF, Entry = $1001E"},
      {"an ELF file from below the device pages into them",
       file("up.elf", linkedAt(static_cast<uint32_t>(0xFF0000 - code + 1))), -1, false, 0xFF0000 - code + 1, 0xFEFFFF,
       "cpu_LoadBinary: ELF, Start = $" + u_HexMin(0xFF0000 - code + 1) + ", End = $FEFFFF, Entry = $1001E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    diag_.clear();
    const cpu_LoadResult result = cpu_LoadFile(c.file, c.requested, cpu_MonitorCpu);
    EXPECT_EQ(lastDiag(), c.diag);
    EXPECT_FALSE(result.Name.empty());
    EXPECT_EQ(result.NothingWritten, c.nothing);
    EXPECT_EQ(result.Start, c.start);
    EXPECT_EQ(result.End, c.nothing ? c.start - 1 : c.end);
  }
}

TEST_F(Loaders, NothingBeyondTheVirtualSpaceIsWrittenOrWrapped) {
  ScopedPageTable map;
  map.set(0xFFFFFF, (0xFE00u << 8) | 0xF0 | mmu_KindCpu);  // the top page of the space as memory
  const std::string sixteen("\0\1\2\3\4\5\6\7\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F", 16);
  struct Case {
    const char* what;
    const char* line;
    std::string path;
    Int written;  // bytes that land at the top
    std::string top;
    std::string shown;
  };
  const Case cases[] = {
      {"S3 record across the top", "r", file("s.s37", "S315FFFFFFF8000102030405060708090A0B0C0D0E0F7D\n"), 8,
       sixteen.substr(0, 8), "FFFFFFF8.FFFFFFFF: s.s37"},
      {"Intel HEX record across the top", "r", file("i.hex", ":02000004FFFFFC\n:10FFF800000102030405060708090A0B0C0D0E0F81\n"),
       8, sixteen.substr(0, 8), "FFFFFFF8.FFFFFFFF: i.hex"},
      {"ELF moved across the top", "fffffff0r", fixture("prog.elf"), 16, binary_.substr(0, 16),
       "FFFFFFF0.FFFFFFFF: prog.elf"},
      {"S-records moved across the top", "fffffff0r", fixture("prog.s28"), 16, binary_.substr(0, 16),
       "FFFFFFF0.FFFFFFFF: prog.s28"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fill(0xFFFFFFF0, 16, '\xFF');
    fill(0, 0x100, '\xFF');
    EXPECT_EQ(load(c.line, c.path), "\rRead " + c.shown);
    EXPECT_EQ(peek(0x100000000 - c.written, c.written), c.top);
    EXPECT_EQ(peek(0, 0x100), std::string(0x100, '\xFF'));
    EXPECT_EQ(diag_.text().find("Address not in"), std::string::npos);
  }
}

TEST_F(Loaders, DamagedElfFilesStayInsideTheirBuffers) {
  struct Case {
    const char* what;
    void (*damage)(std::string& elf);
    bool loads;         // else stopped before writing anything
    const char* label;  // the name shown before 010000, "" for none
    bool unreadableSymbols = false;
  };
  const Case cases[] = {
      {"as built", [](std::string&) {}, true, "sum"},
      {"header cut short", [](std::string& elf) { elf.resize(40); }, false, ""},
      {"segment cut short", [](std::string& elf) { elf.resize(be32(elf, ElfLayout{elf}.programHeader(0) + 4) + 8); },
       false, ""},
      {"segment larger than the file",
       [](std::string& elf) {
         setBe32(elf, ElfLayout{elf}.programHeader(0) + 16, 0xFFFFFF00);
         setBe32(elf, ElfLayout{elf}.programHeader(0) + 20, 0xFFFFFF00);
       },
       false, ""},
      {"file part larger than memory part",
       [](std::string& elf) { setBe32(elf, ElfLayout{elf}.programHeader(0) + 20, 1); }, false, ""},
      {"program headers beyond the file", [](std::string& elf) { setBe32(elf, 28, 0xFFFFFFF0); }, false, ""},
      {"a huge count of program headers", [](std::string& elf) { setBe16(elf, 44, 0xFFFF); }, false, ""},
      {"section headers beyond the file", [](std::string& elf) { setBe32(elf, 32, 0xFFFFFF00); }, true, "", true},
      {"symbol table beyond the file",
       [](std::string& elf) { setBe32(elf, ElfLayout{elf}.symbolSection() + 16, 0xFFFFFF00); }, true, "", true},
      {"symbol table larger than the file",
       [](std::string& elf) { setBe32(elf, ElfLayout{elf}.symbolSection() + 20, 0xFFFFFFF0); }, true, "", true},
      {"name beyond the strings",
       [](std::string& elf) { setBe32(elf, ElfLayout{elf}.symbol(kLinked, 2), 0x7FFFFFFF); }, true, ""},
      {"name with a control byte",
       [](std::string& elf) { elf[elf.find(std::string("sum\0", 4)) + 1] = '\x07'; }, true, "s?m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string elf = elf_;
    c.damage(elf);
    fill(kLinked, size_ + kBssBytes, '\xFF');
    const std::string shown = load("r", file("d.elf", elf));
    EXPECT_EQ(diag_.text().find("symbol table unreadable") != std::string::npos, c.unreadableSymbols);
    if (c.loads) {
      EXPECT_EQ(shown, readLine(kLinked, kLinked + size_ + kBssBytes - 1, "d.elf"));
      EXPECT_EQ(peek(kLinked, size_), binary_);
    } else {
      EXPECT_EQ(shown, "\rRead FFFFFFFF.FFFFFFFF: ");
      EXPECT_EQ(lastDiag(), "cpu_LoadBinary: File has invalid binary data.");
      EXPECT_EQ(peek(kLinked, size_), std::string(binary_.size(), '\xFF'));
    }
    const std::string listing = run("10000.10001l");
    EXPECT_EQ(listing.substr(0, listing.find("\r010000: ")), c.label[0] ? "\r" + std::string(c.label) + ":" : "");
  }
}

TEST_F(Loaders, ElfSegmentsOverlapAndFillToTheTopWithoutWrapping) {
  struct Case {
    const char* what;
    void (*change)(std::string& elf);
    Int check;  // where to compare
    std::string expected;
  };
  // The second program header (the stack's) becomes a load of the first eight
  // bytes of the code over 10030: the later segment wins.
  const auto overlap = [](std::string& elf) {
    const size_t second = ElfLayout{elf}.programHeader(1);
    setBe32(elf, second, 1);
    setBe32(elf, second + 4, be32(elf, ElfLayout{elf}.programHeader(0) + 4));
    setBe32(elf, second + 8, 0x10030);
    setBe32(elf, second + 16, 8);
    setBe32(elf, second + 20, 8);
  };
  // Memory as large as the space: zeros up to its top, nothing wrapped below 10000.
  const auto huge = [](std::string& elf) { setBe32(elf, ElfLayout{elf}.programHeader(0) + 20, 0xFFFFFFFF); };
  // A second segment that claims the whole space again: it stops the load
  // before its zeros, after the code was written.
  const auto twice = [](std::string& elf) {
    const size_t second = ElfLayout{elf}.programHeader(1);
    setBe32(elf, second, 1);
    setBe32(elf, second + 8, 0x20000);
    setBe32(elf, second + 16, 0);
    setBe32(elf, second + 20, 0xFFFFFFFF);
  };
  const Case cases[] = {
      {"overlap", overlap, 0x10030, binary_.substr(0, 8)},
      {"memory to the top", huge, kLinked + size_, std::string(64, '\0')},
      {"the space claimed twice", twice, 0x20000, std::string(64, '\xFF')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string elf = elf_;
    c.change(elf);
    fill(0, 0x100, '\xFF');
    fill(c.check, static_cast<Int>(c.expected.size()), '\xFF');
    load("r", file("o.elf", elf));
    EXPECT_EQ(peek(c.check, static_cast<Int>(c.expected.size())), c.expected);
    EXPECT_EQ(peek(kLinked, 0x30), binary_.substr(0, 0x30));
    EXPECT_EQ(peek(0, 0x100), std::string(0x100, '\xFF'));
  }
}

}  // namespace
