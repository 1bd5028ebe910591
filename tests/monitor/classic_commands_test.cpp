// The commands of the classic 68000 monitors: the one-line assembler "!",
// fill "Z", hunt "J", S-records out "U" and the second help page "#".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/run.h"
#include "tests/support/monitor_fixture.h"
#include "tests/support/page_table.h"
#include "tests/support/scripted_selector.h"
#include "tests/support/temp_folder.h"
#include "util/scoped.h"

namespace {

namespace fs = std::filesystem;

// A page-table entry that maps a page to CPU memory with every right.
constexpr uint32_t cpuPage(uint32_t physicalPage) { return physicalPage << 8 | 0xF0 | mmu_KindCpu; }

// Tests run monitor command lines through MonitorFixture's run, which returns what the monitor
// shows, and read memory back with peek. Output files go into the fixture's own temporary folder.
class ClassicCommands : public MonitorFixture {
 protected:
  // The bytes are written in supervisor mode; refused bytes are skipped without notice.
  static void poke(Int address, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
      mmu_SetByte(address + static_cast<Int>(i), static_cast<uint8_t>(bytes[i]), 1);
  }
  // Filling with 0xFF, the value of fresh memory, lets tests tell untouched bytes from written
  // ones.
  static void wipe(Int address, Int count) { mmu_FillBytes(address, count, 0xFF, 1); }
  // When the folder's path ends in a separator, parent_path drops only that separator, so the file
  // lands inside the folder.
  std::string path(const std::string& name) const { return (fs::path(folder_.path()).parent_path() / name).string(); }
  static std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  TempFolder folder_;
};

// --- "!" ---

TEST_F(ClassicCommands, TheAssemblerWritesShowsAndGoesOnAfterTheInstruction) {
  wipe(0x1000, 16);
  // MOVE.L D0,D1 assembles to the single word 2200, so the next address becomes 0x1002.
  EXPECT_EQ(run("1000!MOVE.L D0,D1"), "\r001000: 2200                      MOVE.L   D0,D1");
  EXPECT_EQ(cpu_MonitorAdr, 0x1002);
  // What people type: lower case, blanks, "$" before hex, a branch without
  // a size takes the shortest that reaches.
  EXPECT_EQ(run("!  nop"), "\r001002: 4E71                      NOP");
  // The branch from 0x1004 to 0x1000 has a displacement of 0x1000 - (0x1004 + 2) = -6. That fits
  // in a byte, so it becomes BRA.S with 60FA.
  EXPECT_EQ(run("!bra   $1000"), "\r001004: 60FA                      BRA.S    1000            {-6}");
  EXPECT_EQ(cpu_MonitorAdr, 0x1006);
  // The seventh byte is still FF, which shows that nothing was written past the three
  // instructions.
  EXPECT_EQ(peek(0x1000, 7), std::string("\x22\x00\x4E\x71\x60\xFA\xFF", 7));
  // A calculation gives the address as well.
  wipe(0x1010, 2);
  EXPECT_EQ(run("1000+10!nop"), "\r001010: 4E71                      NOP");
  EXPECT_EQ(cpu_MonitorAdr, 0x1012);
  // The listing's own line reads back: what "l" shows, "!" takes.
  const std::string listed = run("1004l").substr(1);
  // substr(1) drops the leading '\r'; the operand field runs from "BRA.S" to the end of that
  // listing line.
  const std::string field = listed.substr(listed.find("BRA.S"), listed.find('\r') - listed.find("BRA.S"));
  wipe(0x1004, 2);
  run("1004!" + field);
  EXPECT_EQ(peek(0x1004, 2), "\x60\xFA");
}

TEST_F(ClassicCommands, AnAssemblerErrorNamesTheColumnOfTheLineAndWritesNothing) {
  wipe(0x1000, 16);
  cpu_MonitorAdr = 0x2000;
  struct Case {
    std::string line;
    std::string column;  // where the fault is in the line as typed
  };
  // Columns count from 1 over the line as typed. In "1000!MOVE.L D0,Q1", Q is the 16th character,
  // and in "1000!FROB D0", FROB starts at column 6.
  const Case cases[] = {
      {"1000!MOVE.L D0,Q1", "Column 16:"},
      {"1000!  MOVE.L   D0,Q1", "Column 20:"},
      {"   1000!  MOVE.L   D0,Q1", "Column 23:"},
      {"1000!FROB D0", "Column 6:"},
  };
  for (const auto& c : cases) {
    const std::string shown = run(c.line);
    // rfind(prefix, 0) == 0 tests whether the text starts with the prefix; the error message ends
    // with a bell character.
    EXPECT_EQ(shown.rfind("\r*** " + c.column + " expected ", 0), 0u) << c.line << ": " << shown;
    EXPECT_EQ(shown.back(), '\x07') << c.line;
    EXPECT_EQ(peek(0x1000, 4), "\xFF\xFF\xFF\xFF") << c.line;
    EXPECT_EQ(cpu_MonitorAdr, 0x2000) << c.line;
  }
}

TEST_F(ClassicCommands, AnInstructionThatWouldNotFitWholeIsNotWrittenAtAll) {
  ScopedPageTable map;
  map.set(0x30, cpuPage(0x30));  // 3000-30FF writable
  map.set(0x31, 0);              // 3100-31FF unmapped
  wipe(0x30F0, 16);
  // MOVE.L with an immediate takes six bytes. At 30FE it would need 30FE..3103, so the first byte
  // the memory refuses, 3100, is reported and nothing is written. At 30FA it fits in 30FA..30FF.
  EXPECT_EQ(run("30fe!MOVE.L #12345678,D0"), "\r*** Memory takes no byte at 3100\x07");
  EXPECT_EQ(peek(0x30FE, 2), "\xFF\xFF");
  EXPECT_EQ(run("30fa!MOVE.L #12345678,D0"), "\r0030FA: 203C 1234 5678            MOVE.L   #12345678,D0");
}

TEST_F(ClassicCommands, TheAssemblerFollowsTheModelOfTheProcessor) {
  wipe(0x1000, 8);
  run("68000p");
  EXPECT_NE(run("1000!RTD #4").find("*** Column"), std::string::npos);
  EXPECT_EQ(peek(0x1000, 2), "\xFF\xFF");
  run("68010p");
  EXPECT_EQ(run("1000!RTD #4"), "\r001000: 4E74 0004                 RTD%     #4");
  // The model is set back to 68000 so that later tests assemble for it.
  run("68000p");
}

// --- "Z" ---

TEST_F(ClassicCommands, FillRepeatsTheValueInTheWidthOfItsDigits) {
  struct Case {
    const char* line;
    std::string bytes;  // 1000-1005 afterwards
  };
  // The number of digits sets the width of the pattern, rounded up to whole bytes: "123" becomes
  // 01 23. The pattern repeats until the inclusive end, even if it breaks off there: 1000..1004 is
  // five bytes, so "0012" ends with a single 00.
  const Case cases[] = {
      {"a5<1000.1005z", "\xA5\xA5\xA5\xA5\xA5\xA5"},
      {"0012<1000.1004z", std::string("\x00\x12\x00\x12\x00\xFF", 6)},
      {"123<1000.1003z", std::string("\x01\x23\x01\x23\xFF\xFF", 6)},
      {"00<1001.1001z", std::string("\xFF\x00\xFF\xFF\xFF\xFF", 6)},
      {"a5<1003.1000z", "\xFF\xFF\xFF\xFF\xFF\xFF"},  // an end before the start fills nothing
  };
  for (const auto& c : cases) {
    wipe(0x1000, 6);
    cpu_MonitorAdr = 0x4000;
    EXPECT_EQ(run(c.line), "") << c.line;
    EXPECT_EQ(peek(0x1000, 6), c.bytes) << c.line;
  }
  run("a5<1002.1005z");
  EXPECT_EQ(cpu_MonitorAdr, 0x1002);  // as move, verify and search leave it
  // 0..0x1000000 is 0x1000001 bytes, and this range is refused.
  EXPECT_EQ(run("0<0.1000000z"), "\r*** Range too large\x07");
}

// --- "J" ---

TEST_F(ClassicCommands, HuntListsWhereTheBytesBegin) {
  wipe(0x1000, 0x40);
  poke(0x1000, std::string("\x4E\x75\x4E\x71\x4E\x75", 6));
  poke(0x1010, "say  hello");
  // A match at 0x103E needs 0x103F too, so it is found with the end 103f but not with 103e.
  poke(0x103E, std::string("\x4E\x75", 2));  // ends one past the range below
  struct Case {
    const char* line;
    std::string shown;
  };
  const Case cases[] = {
      {"1000.103ej 4e 75", "\r00001000:\r00001004:"},
      {"1000.103ej4E75", "\r00001000:\r00001004:"},
      {"1000.103fj 4e75", "\r00001000:\r00001004:\r0000103E:"},
      {"1000.103ej 4e ?? 4e", "\r00001000:\r00001002:"},
      {"1000.103ej \"say  hello\"", "\r00001010:"},  // the blanks as typed
      {"1000.103ej \"say hello\"", ""},
      {"1000.103ej 61 79\"  h\"", "\r00001011:"},
      {"1000.1004j 4e 75 4e", "\r00001000:"},
      {"1000.1003j 4e 75 4e 71 4e", ""},  // the whole string lies in the range
      {"1000.103ej e75", ""},             // an odd run begins with a byte of one digit: 0E 75
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.line), c.shown) << c.line;
  // After a hunt, cpu_MonitorAdr is left at the start of the range.
  EXPECT_EQ(cpu_MonitorAdr, 0x1000);
}

TEST_F(ClassicCommands, AHuntPatternThatIsNoneIsRefused) {
  // 514 hex digits make 257 bytes, one more than the limit, while the 512 digits below make
  // exactly 256 bytes and are accepted.
  const std::string tooLong = "1000.1fffj " + std::string(2 * 257, 'a');
  const std::string shown[] = {run("1000.1fffj"), run("1000.1fffj 4e ?"), run("1000.1fffj \"open"),
                               run("1000.1fffj 4g"), run(tooLong)};
  for (const auto& s : shown) EXPECT_EQ(s.rfind("\r*** Hunt: expected ", 0), 0u) << s;
  EXPECT_NE(shown[4].find("at most 256 bytes"), std::string::npos);
  EXPECT_EQ(run("1000.1fffj " + std::string(2 * 256, 'f')).find("***"), std::string::npos);
}

TEST_F(ClassicCommands, AStoppedOutputEndsTheHunt) {
  size_t pieces = 0;
  // The sink counts each piece of output handed to it and answers false, which the hunt treats as
  // a stop.
  const u_Scoped<std::function<bool(const Bytes&)>> sink(cpu_MonitorOutputSink, [&pieces](const Bytes&) {
    ++pieces;
    return false;  // Ctrl-C
  });
  // A megabyte of FF makes "ff" match at every address. If the hunt stops at the first refused
  // piece, only a little more than one piece remains in the output.
  wipe(0x100000, 0x100000);
  run("100000.1fffffj ff");  // a find at every address
  EXPECT_EQ(pieces, 1u);
  EXPECT_LT(cpu_MonitorOutput.size(), cpu_MonitorOutputPiece + 64);
}

// --- "U" ---

TEST_F(ClassicCommands, SRecordsHoldTheRangeTheNameAndThePcAsEntry) {
  wipe(0x1000, 8);
  poke(0x1000, std::string("\x4E\x71\x4E\x75", 4));
  {
    ScriptedSelector selector({path("t")});
    EXPECT_EQ(run("1000.1003u"), "\rWrite 00001000.00001003: t");
  }
  // The S0 record carries the name "t" (74). The S1 record's checksum is the ones' complement of
  // the low byte of 07+10+00+4E+71+4E+75 = 0x199, which gives 66. S9 carries the entry 1000, with
  // checksum ~(03+10+00) = EC.
  EXPECT_EQ(readFile(path("t")), "S00400007487\nS10710004E714E7566\nS9031000EC\n");
  EXPECT_EQ(cpu_MonitorAdr, 0x1000);

  // The record type follows the highest address: data and entry.
  struct Case {
    const char* line;
    const char* pc;
    std::string types;
  };
  // The highest address among the data and the entry picks the record width: up to FFFF gives
  // S1/S9, up to FFFFFF gives S2/S8, and beyond that S3/S7. A pc of 10000 alone moves 16-bit data
  // to S2/S8.
  const Case cases[] = {
      {"fff0.ffffu", "'pc:1000", "019"},
      {"fff0.10000u", "'pc:1000", "028"},
      {"1000.1001u", "'pc:10000", "028"},
      {"fffff0.1000000u", "'pc:1000", "037"},
  };
  for (const auto& c : cases) {
    run(c.pc);
    ScriptedSelector selector({path("types")});
    run(c.line);
    std::istringstream lines(readFile(path("types")));
    std::string seen;
    for (std::string line; std::getline(lines, line);) {
      // Repeated record types are collapsed into one letter, so S0, S1, S1, S9 reads as "019".
      if (seen.empty() || seen.back() != line[1]) seen += line[1];
    }
    EXPECT_EQ(seen, c.types) << c.line;
  }
  run("'pc:1000");
}

TEST_F(ClassicCommands, SRecordsReadBackToTheSameBytes) {
  // 0x25A bytes from an odd address: records of 32 bytes and a short one,
  // and an unmapped page that leaves a hole.
  ScopedPageTable map;
  // Data covers 3001..325A, and page 31 (3100..31FF) is unmapped. The bytes at offsets 0xFF..0x1FE
  // therefore fall into the hole, and 0x25A - 0x1FF = 0x5B bytes follow it at 3200.
  map.set(0x31, 0);
  std::string bytes;
  for (int i = 0; i < 0x25A; ++i) bytes += static_cast<char>(i * 7 + 3);
  poke(0x3001, bytes);
  run("'pc:3001");
  {
    ScriptedSelector selector({path("back.srec")});
    run("3001.325au");
  }
  const std::string text = readFile(path("back.srec"));
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line[1] == '1') {
      // A data line holds "S1" and two hex digits for each byte of count (1), address (2), at most
      // 32 data bytes and checksum (1), which is at most 74 characters.
      EXPECT_LE(line.size(), 2 + 2 * (1 + 2 + 32 + 1)) << line;
    }
  }

  wipe(0x3000, 0x100);
  wipe(0x3200, 0x100);
  const cpu_LoadResult loaded = cpu_LoadFile(path("back.srec"), -1, cpu_MonitorCpu);
  EXPECT_EQ(loaded.Entry, 0x3001);
  EXPECT_EQ(peek(0x3001, 0xFF), bytes.substr(0, 0xFF));
  EXPECT_EQ(peek(0x3200, 0x5B), bytes.substr(0x1FF, 0x5B));
  // 0x3000, the byte just before the saved range, is still FF, so loading wrote nothing below the
  // start.
  EXPECT_EQ(peek(0x3000, 1), "\xFF");

  // binutils reads them too: the binary fills the hole with zeros.
  if (std::system("command -v m68k-linux-gnu-objcopy >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "binutils-m68k-linux-gnu is not installed";
  const std::string binary = path("back.bin");
  const std::string command =
      "m68k-linux-gnu-objcopy -I srec -O binary '" + path("back.srec") + "' '" + binary + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string converted = readFile(binary);
  // objcopy writes the bytes from the lowest to the highest address and fills the 0x100-byte hole
  // with zeros.
  EXPECT_EQ(converted, bytes.substr(0, 0xFF) + std::string(0x100, '\0') + bytes.substr(0x1FF, 0x5B));
  run("'pc:1000");
}

TEST_F(ClassicCommands, SRecordsRefuseWhatTheyCannotHold) {
  // Each of the three refused commands still takes one answer from the selector.
  ScriptedSelector selector({path("never"), path("never"), path("never")});
  EXPECT_EQ(run("ffffff00.100000000u"), "\r*** S-records reach only to FFFFFFFF\x07");
  EXPECT_EQ(run("2000.1000u"), "\r*** End address must be greater than start address\x07");
  EXPECT_EQ(run("0.1000000u"), "\r*** Range too large\x07");
  EXPECT_EQ(selector.asked(), 3u);  // each refused command takes its answer, as "w" does
  EXPECT_FALSE(fs::exists(path("never")));
}

// --- "#" ---

TEST_F(ClassicCommands, TheSecondHelpPageIsLatin1InEightyColumns) {
  const std::string help = run("#");
  // The page ends with the line "Diese Hilfe = #" and its '\r', which are the last 16 characters.
  EXPECT_EQ(help.substr(help.size() - 16), "Diese Hilfe = #\r");
  EXPECT_NE(help.find("h\xE4lt bei"), std::string::npos);  // Latin-1
  std::istringstream lines(help);
  // Lines are split at '\r'. Latin-1 uses one byte per character, so the byte length of a line
  // equals its width in columns.
  for (std::string line; std::getline(lines, line, '\r');) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
