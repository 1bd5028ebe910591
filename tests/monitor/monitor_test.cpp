/*
 * Tests the machine monitor's line interpreter. Each fixture test resets monitor memory and both
 * addresses, fills 0x1000..0x110F with 0xFF, and feeds one line at a time through cpu_Monitor. It
 * then compares the raw bytes left in cpu_MonitorOutput and the captured diagnostics. The helpers
 * poke and peek go straight through mmu_SetByte and mmu_GetByte. Free-standing tests call single
 * monitor functions directly: operator evaluation, the range bound and text conversion.
 * cpu_MonitorAdr carries over from one run to the next within a test, so the order of the run
 * calls is part of each expectation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/output.h"
#include "monitor/program.h"
#include "tests/support/capture.h"
#include "tests/support/page_table.h"

namespace {

constexpr Int kMin = INT64_MIN;
constexpr Int kMax = INT64_MAX;

class MonitorTest : public testing::Test {
 protected:
  void SetUp() override {
    DiagCapture quiet;
    // The current address and the store address both start at 0, so a bare value or an empty line
    // behaves the same in every test.
    cpu_MonitorPrepareMemory();
    cpu_MonitorAdr = 0;
    cpu_Monitor_SetAdr = 0;
    // 0x110 bytes of 0xFF give every unpoked byte in the tested area a known value, which is why
    // dumps show "FF".
    for (Int a = 0x1000; a < 0x1110; ++a) mmu_SetByte(a, 0xFF, 1);
  }

  // The raw output of one line; diagnostics are kept in diag_.
  std::string run(const std::string& line) {
    // Cleared first so that diag_.text() holds only what this one line produced.
    diag_.clear();
    cpu_Monitor(Bytes(line.begin(), line.end()));
    return std::string(cpu_MonitorOutput.begin(), cpu_MonitorOutput.end());
  }
  void poke(Int address, const std::string& bytes) {
    // Each character is cast through uint8_t so bytes from 0x80 up are stored unchanged.
    for (size_t i = 0; i < bytes.size(); ++i) mmu_SetByte(address + static_cast<Int>(i), static_cast<uint8_t>(bytes[i]), 1);
  }
  std::string peek(Int address, Int count) {
    std::string bytes;
    for (Int i = 0; i < count; ++i) bytes += static_cast<char>(mmu_GetByte(address + i, 1));
    return bytes;
  }

  DiagCapture diag_;
};

// One dump line as the monitor shows it, for n bytes of `chars` at a.
std::string dumpLine(const std::string& address, const std::string& hex, const std::string& chars) {
  std::string line = address + ": " + hex;
  // Padding to 61 columns puts the character column in one place for any byte count. For example,
  // one byte gives 12 address characters plus "FF " (15), then 46 spaces. Sixteen bytes give 60,
  // then one space.
  line.resize(61, ' ');
  return line + chars;
}

// Expects two's-complement wraparound, division that truncates toward zero (-7/2 is -3, 7%-2 is
// 1), 0 for x/0, x for x%0, and the left operand back for an unknown operator.
TEST(MonitorOperate, ArithmeticWrapsAndDivisionRulesHoldAtTheExtremes) {
  struct Case {
    Int left;
    char op;
    Int right;
    Int expected;
  };
  const Case cases[] = {
      {kMax, '+', 1, kMin},       {kMin, '-', 1, kMax},      {kMax, '*', 2, -2},
      {kMin, '/', -1, kMin},      {kMin, '%', -1, 0},        {-7, '/', 2, -3},
      {-7, '%', 2, -1},           {7, '%', -2, 1},           {16, '/', 0, 0},
      {16, '%', 0, 16},           {0xFF, '^', 0xF0, 0x0F},   {0x0F, '|', 0x10, 0x1F},
      {0x1F, '&', 0x13, 0x13},    {5, 0, 9, 5},              {5, '!', 9, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cpu_MonitorOperate(c.left, c.op, c.right), c.expected) << c.left << c.op << c.right;
}

// Operators have no precedence: "1+2*3" is (1+2)*3 = 9. Results show as "=" followed by upper-case
// hex without leading zeros, with negatives as 64-bit patterns. A dangling operator shows nothing.
TEST_F(MonitorTest, ExpressionsEvaluateLeftToRight) {
  struct Case {
    const char* line;
    const char* shown;
  };
  const Case cases[] = {
      {"1+2&3", "=3"},
      {"2*3+1", "=7"},
      {"1+2*3", "=9"},
      {"10/0", "=0"},
      {"10%0", "=10"},
      {"7%3", "=1"},
      {"0-7%3", "=FFFFFFFFFFFFFFFF"},
      {"1-2", "=FFFFFFFFFFFFFFFF"},
      {"7fffffffffffffff+1", "=8000000000000000"},
      {"ff^f0|1", "=F"},
      {"5+", ""},
      {"1000:1+1", "=2"},
      {"1000.2000+1", "=1001"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.line), c.shown) << c.line;
  // 0x1000 was filled with 0xFF in SetUp, so reading it back unchanged proves "1000:1+1" wrote no
  // byte.
  EXPECT_EQ(peek(0x1000, 1), "\xFF");  // the expression after ":" stored nothing
}

TEST_F(MonitorTest, CalculatorDiagnostics) {
  run("1000.2000+1");
  // The operator codes in these messages are the ASCII values of '+' (43) and '-' (45).
  EXPECT_EQ(diag_.text(),
            "cpu_Monitor_46: Set cpu_MonitorParam2 = $1000\n"
            "cpu_MonitorCalc: " + std::string(1, '\0') + " $1000 = 8192\n"
            "cpu_MonitorCalc: Operator 43 = $1000\n"
            "cpu_Monitor_20: Calc = $1000\n");
  run("3-1.5");
  EXPECT_EQ(diag_.text(),
            "cpu_MonitorCalc: Operator 45 = $3\n"
            "cpu_Monitor_46: Calc = $3\n"
            "cpu_Monitor_46: Set cpu_MonitorParam2 = $2\n"
            "cpu_Monitor_20: Dump endadr = $5\n");
}

TEST_F(MonitorTest, OperatorWithoutValueStartsFromTheCurrentAddress) {
  run("1000.100f");
  // "1000.100f" leaves the address at 0x1010, so "+10" computes 0x1010 + 0x10 = 0x1020.
  EXPECT_EQ(run("+10"), "=1020");
}

TEST_F(MonitorTest, ExpressionsFeedRanges) {
  poke(0x1010, "ABC");
  const std::string out = run("1000+10.1012");
  EXPECT_EQ(out, "\r" + dumpLine("0000001010", "41 42 43 ", "ABC"));
  // A space ends the expression: "1+2" shows =3, and the following 3 dumps the single byte at
  // address 3.
  EXPECT_EQ(run("1+2 3"), "=3\r" + dumpLine("0000000003", "FF ", "\xFF"));
}

// Sixteen f digits would set the sign bit, so that value is dropped and nothing shows. With
// seventeen digits only the last F remains, which dumps address 0xF.
TEST_F(MonitorTest, HexAccumulatorDropsTheValueThatSetsTheSignBit) {
  EXPECT_EQ(run("ffffffffffffffff"), "");
  EXPECT_EQ(run("fffffffffffffffff"), "\r" + dumpLine("000000000F", "FF ", "\xFF"));
  // The largest value: one line of failed reads, then the walk returns.
  const std::string top = run("7fffffffffffffff");
  EXPECT_EQ(top, "\r" + dumpLine("FFFFFFFFFF", "-- ", "\x7F"));
  // After the read at the largest address, the next address wraps to the smallest Int. The empty
  // lines that follow then walk on from address 0, sixteen bytes per row.
  EXPECT_EQ(cpu_MonitorAdr, kMin);
  EXPECT_EQ(run(""), "\r" + dumpLine("0000000000", "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF ",
                                     std::string(16, '\xFF')));
  EXPECT_EQ(run(""), "\r" + dumpLine("0000000010", "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF ",
                                     std::string(16, '\xFF')));
}

// Bytes 0x20 and up appear as themselves in the character column, while control bytes take several
// characters there.
TEST_F(MonitorTest, DumpLinesKeepTheirColumns) {
  poke(0x1000, std::string("\x00\x1F\x20\x7F\x80\xFF", 6));
  EXPECT_EQ(run("1000.1005"), "\r" + dumpLine("0000001000", "00 1F 20 7F 80 FF ",
                                              "\x11@\x11\x11_\x11 \x7F\x80\xFF"));
  const std::string two = run("1003.1012");
  // A row ends at the next 16-byte boundary: 0x1003..0x100F is 13 bytes, so the second row begins
  // after 1 + 61 + 13 characters.
  ASSERT_EQ(two.find('\r', 1), 1u + 61 + 13);
  EXPECT_EQ(two.substr(1, 12), "0000001003: ");
  EXPECT_EQ(two.substr(1 + 61 + 13 + 1, 12), "0000001010: ");
  EXPECT_EQ(cpu_MonitorAdr, 0x1013);
  EXPECT_EQ(run("1000"), "\r" + dumpLine("0000001000", "00 ", "\x11@\x11"));
  EXPECT_EQ(cpu_MonitorAdr, 0x1001);
}

// After "1003" the address is 0x1004. The empty line finishes that row with 0x1004..0x100F, which
// is 12 bytes, and the next empty line starts at row 0x1010.
TEST_F(MonitorTest, EmptyLinesContinueTheDumpRowByRow) {
  run("1003");
  const std::string rest = run("");
  EXPECT_EQ(rest.substr(0, 13), "\r0000001004: ");
  EXPECT_EQ(rest.size(), 1u + 61 + 12);
  EXPECT_EQ(run("").substr(0, 13), "\r0000001010: ");
  EXPECT_EQ(run("1000.fff"), "\r");  // an empty range shows only its new line
  EXPECT_EQ(cpu_MonitorAdr, 0x1000);
}

// A dump leaves the address after its end, also when the end lies before the
// start and nothing is shown. ("1000.fff" alone could not tell the two rules
// apart: there end + 1 is the start.)
TEST_F(MonitorTest, DumpLeavesTheAddressAfterItsEnd) {
  // "71f.70c" separates the two rules: the address ends at 0x70D (end + 1), not 0x71F. ".0" dumps
  // only address 0 and leaves 1.
  struct Case {
    const char* line;
    Int address;
  };
  const Case kCases[] = {
      {"1000.fff", 0x1000}, {"71f.70c", 0x70D}, {"6eb+34.70c", 0x70D}, {"1003.1012", 0x1013},
      {"2000.1fff", 0x2000}, {".0", 0x1},        {"fff0.ffff", 0x10000},
  };
  for (const Case& c : kCases) {
    run(c.line);
    EXPECT_EQ(cpu_MonitorAdr, c.address) << c.line;
  }
  // A listing without a value goes on from there.
  run("71f.70c");
  // The listing starts at the address the reversed dump left behind, 0x70D, shown with six hex
  // digits.
  EXPECT_EQ(run("l").substr(0, 8), "\r00070D:");
}

TEST_F(MonitorTest, FailedReadsShowTheirCodes) {
  // Reads beyond the 32-bit virtual range show "--" in the hex column and 0x7F in the character
  // column. The diagnostics name the first address that failed.
  EXPECT_EQ(run("ffffffff.100000000"), "\r" + dumpLine("00FFFFFFFF", "-- ", "\x7F") + "\r" +
                                           dumpLine("0100000000", "-- ", "\x7F"));
  EXPECT_EQ(diag_.text(),
            "cpu_Monitor_46: Set cpu_MonitorParam2 = $FFFFFFFF\n"
            "cpu_Monitor_20: Dump endadr = $100000000\n"
            "mmu_GetByte: Address not in virtual address range ($0000000100000000)\n");
  ScopedPageTable map;
  map.set(0x70, 0x31 | (0x70 << 8));  // user rights only: supervisor reads are denied
  // A page whose rights deny supervisor reads shows the code "PV" instead of a byte.
  EXPECT_EQ(run("7000"), "\r" + dumpLine("0000007000", "PV ", "\x7F"));
}

// A value is stored big-endian with as many bytes as its digits need, leading zeros included. For
// example, "005" has three digits, which take two bytes, giving 00 05. The 0xEE byte after each
// case shows that nothing more was written.
TEST_F(MonitorTest, StoreSplitsValuesIntoBytesKeepingLeadingZeros) {
  struct Case {
    const char* line;
    std::string bytes;
  };
  const Case cases[] = {
      {"1000:1 2 3", std::string("\x01\x02\x03", 3)},
      {"1000:123", std::string("\x01\x23", 2)},
      {"1000:005", std::string("\x00\x05", 2)},
      {"1000:0", std::string("\x00", 1)},
      {"1000:0012", std::string("\x00\x12", 2)},
      {"1000:8040 20", std::string("\x80\x40\x20", 3)},
      {"1000:7fffffffffffffff", std::string("\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)},
  };
  for (const auto& c : cases) {
    poke(0x1000, std::string(9, '\xEE'));
    EXPECT_EQ(run(c.line), "") << c.line;
    EXPECT_EQ(peek(0x1000, static_cast<Int>(c.bytes.size()) + 1), c.bytes + "\xEE") << c.line;
  }
  run("1000:11");
  // ":" without an address goes on at cpu_Monitor_SetAdr, which "1000:11" left at 0x1001.
  run(":22 33");  // goes on after the last stored byte
  EXPECT_EQ(peek(0x1000, 3), "\x11\x22\x33");
  EXPECT_EQ(diag_.text(), "cpu_Monitor_3A: Set cpu_Monitor_SetAdr = $1001\nmmu_topVM: FFFFFFFF\n");
}

TEST_F(MonitorTest, ColonAfterAnOperatorDropsTheExpression) {
  // The pending "1000+" expression is dropped and 20 becomes the store address, so no "=" result
  // is shown.
  run("1000+20:5");  // the right operand 20 becomes the store address
  EXPECT_EQ(cpu_MonitorOutput, Bytes{});
  EXPECT_EQ(peek(0x20, 1), "\x05");
  poke(0x20, "\xFF");
}

// Each of the two bytes 12 and 34 fails and sounds its own alert. The store address still advances
// past both bytes, to 0xFF0002.
TEST_F(MonitorTest, FailedStoresSoundTheAlertPerByte) {
  const long before = testBeepCount();
  run("ff0000:1234");
  EXPECT_EQ(testBeepCount() - before, 2);
  EXPECT_EQ(cpu_Monitor_SetAdr, 0xFF0002);
}

// The copy runs upward one byte at a time, so a destination that overlaps the source above it
// keeps re-reading bytes it has just written. After a move the current address is the source
// start.
TEST_F(MonitorTest, MoveCopiesUpwardByteByByte) {
  poke(0x1000, "ABCD");
  run("1080<1000.1003m");
  EXPECT_EQ(peek(0x1080, 4), "ABCD");
  EXPECT_EQ(cpu_MonitorAdr, 0x1000);
  run("1001<1000.1002m");  // destination inside the source repeats the first byte
  EXPECT_EQ(peek(0x1000, 4), "AAAA");
  poke(0x1000, "ABCD");
  run("1000<1001.1003m");  // shifts down
  EXPECT_EQ(peek(0x1000, 4), "BCDD");
  const long before = testBeepCount();
  run("ff0000<1000.1003m");  // device space cannot be written: one alert
  EXPECT_EQ(testBeepCount() - before, 1);
  run("1080<1003.1000m");  // end below start: nothing
  EXPECT_EQ(peek(0x1080, 4), "ABCD");
}

// "1000.1001m1002" dumps 0x1000..0x1002: without a destination, "m" keeps 0x1000 as the start, and
// 1002 becomes the new end.
TEST_F(MonitorTest, BlockCommandsWithoutDestinationOnlyReset) {
  poke(0x1000, "AB");
  // "m" without "<" leaves the range start for the rest of the line.
  EXPECT_EQ(run("1000.1001m1002"), "\r" + dumpLine("0000001000", "41 42 FF ", "AB\xFF"));
}

TEST_F(MonitorTest, VerifyListsDifferencesWithBothBytes) {
  poke(0x1000, "ABCD");
  poke(0x1080, "AXCY");
  // Each difference lists the address and the byte in the range, with the byte at the matching
  // destination address in parentheses (0x42 is at 0x1001).
  EXPECT_EQ(run("1000<1080.1083v"), "\r00001081: 58 (42)\r00001083: 59 (44)");
  run("107f");  // the current address becomes the default start
  // "107f" dumps one byte and leaves 0x1080, so the range 0x1080..0x1081 is compared with
  // 0xFFF..0x1000.
  EXPECT_EQ(run("fff<1081v"), "\r00001080: 41 (FF)\r00001081: 58 (41)");
}

// The byte at 0x1003 is 0xC1. It differs from 'A' (0x41) only in the top bit, so it matches only
// when all eight bits are compared.
TEST_F(MonitorTest, SearchListsEveryMatch) {
  poke(0x1000, "xAx\xC1" "A");
  EXPECT_EQ(run("41<1000.1004s"), "\r00001001:\r00001004:");
  EXPECT_EQ(run("141<1000.1004s"), "\r00001001:\r00001004:");  // only the low byte counts
  EXPECT_EQ(run("c1<1000.1004s"), "\r00001003:");  // all eight bits of it
  EXPECT_EQ(run("41<1004.1000s"), "");
}

// Only the low 32 bits of the current address are used: kMax lists the same as 0xFFFFFFFF, and
// 0x100001000 lists the same as 0x1000. The address left afterwards also matches.
TEST_F(MonitorTest, ListingWithoutAValueGoesOnFromTheLow32BitsOfTheAddress) {
  struct Case {
    Int left;     // by an earlier command
    Int listed;  // the same listing from here
  };
  const Case cases[] = {{kMax, 0xFFFFFFFF}, {kMax - 1, 0xFFFFFFFE}, {-2, 0xFFFFFFFE}, {0x100001000, 0x1000}};
  // The top addresses read the device space; a fixed byte there lets two
  // listings compare.
  const auto deviceRead = std::exchange(mmu_IoGet[0], [] { mmu_IoData = 0x4E; });
  for (const auto& c : cases) {
    cpu_MonitorAdr = c.listed;
    const std::string expected = run("l");
    const Int next = cpu_MonitorAdr;
    cpu_MonitorAdr = c.left;
    EXPECT_EQ(run("l"), expected) << c.left;
    EXPECT_EQ(cpu_MonitorAdr, next) << c.left;
  }
  mmu_IoGet[0] = deviceRead;
}

// Up to 0x1000000 addresses are allowed: 0..0xFFFFFF and -1..0xFFFFFE pass, while one more address
// is refused. kMin..kMax is refused, and an empty range (5..4) passes. A refusal appends 21 bytes:
// CR, the 19-character message and BEL.
TEST(MonitorRange, BoundIsSixteenMebiAddresses) {
  struct Case {
    Int start, end;
    bool refused;
  };
  const Case cases[] = {
      {0, 0xFFFFFF, false}, {0, 0x1000000, true}, {5, 4, false},
      {kMin, kMax, true},   {-1, 0xFFFFFE, false}, {kMax - 0xFFFFFF, kMax, false},
  };
  for (const auto& c : cases) {
    cpu_MonitorOutput.clear();
    EXPECT_EQ(cpu_MonitorRangeRefused(c.start, c.end), c.refused) << c.start << ".." << c.end;
    EXPECT_EQ(cpu_MonitorOutput.size(), c.refused ? 21u : 0u);
  }
}

// The refusal comes before any work is done for dump, move, search and verify, so the current
// address stays at 0.
TEST_F(MonitorTest, HugeRangesAreRefusedAtOnce) {
  const std::string refused = "\r*** Range too large\x07";
  for (const char* line : {"0.7fffffffffffffff", "0<0.7fffffffffffffffm", "ff<0.ffffffffffffs", "0<0.1000000v"}) {
    EXPECT_EQ(run(line), refused) << line;
    EXPECT_EQ(cpu_MonitorAdr, 0) << line;
  }
}

// The message shows the character and its hex code without leading zeros, with controls written as
// caret letters and byte 0xFF in UTF-8 form. After the error the rest of the line is still carried
// out.
TEST_F(MonitorTest, IllegalCharactersAreReportedAndTheWalkGoesOn) {
  struct Case {
    std::string line;
    std::string shown;
  };
  const Case cases[] = {
      {"$", "\r*** Error: Illegal character '$' (24) in line.\x07"},
      {"~", "\r*** Error: Illegal character '~' (7E) in line.\x07"},
      {"\t", "\r*** Error: Illegal character '^I' (9) in line.\x07"},
      {"1000;", "\r*** Error: Illegal character ';' (3B) in line.\x07"},
      {"\xFF", "\r*** Error: Illegal character '\xC3\xBF' (FF) in line.\x07"},
      {"$1000", "\r*** Error: Illegal character '$' (24) in line.\x07\r" + dumpLine("0000001000", "FF ", "\xFF")},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.line), c.shown) << c.line;
}

// Letters are upper-cased before dispatch. Byte 0xDF upper-cases to "SS", and its first S runs a
// search. Runs of spaces act like one space.
TEST_F(MonitorTest, CommandsDispatchOnTheirUpperCaseForm) {
  EXPECT_EQ(run("@"), "\x0C");
  EXPECT_EQ(run("i"), "\x0F");
  EXPECT_EQ(run("N"), "\x0E");
  EXPECT_EQ(run("1000q"), "\r" + dumpLine("0000001000", "FF ", "\xFF"));  // "q" does nothing
  poke(0x1000, "A");
  EXPECT_EQ(run(std::string("41<1000.1001\xDF")), "\r00001000:");  // sharp s upper-cases to "SS"
  EXPECT_EQ(run("   1000    2000  "), run("1000 2000"));
}

// CR becomes a newline, the other control bytes listed disappear, 0xE4 becomes UTF-8, and 0x7F
// passes through.
TEST(MonitorText, ControlBytesActOrVanish) {
  const Bytes output = {13, 'A', 7, 12, 14, 15, 17, 0xE4, 0x7F, 13};
  EXPECT_EQ(cpu_MonitorText(output), "\nA\u00e4\x7f\n");
}

// The help text keeps Latin-1 bytes, 0xFC here, and every CR-terminated line fits in 79
// characters.
TEST_F(MonitorTest, HelpIsLatin1WithSeventeenLines) {
  const std::string help = run("?");
  EXPECT_EQ(std::count(help.begin(), help.end(), '\r'), 17);
  EXPECT_EQ(help.find("f\xFCr 68000"), 16u);
  EXPECT_EQ(help.substr(help.size() - 20), "    Diese Hilfe = ?\r");
  size_t lineStart = 0;
  for (size_t end = help.find('\r'); end != std::string::npos; end = help.find('\r', lineStart)) {
    EXPECT_LE(end - lineStart, 79u);  // one row of the 80-column window each
    lineStart = end + 1;
  }
}

// Regions are listed from the highest address down, joined by CR with no CR after the last one.
TEST_F(MonitorTest, ReportShowsTheMapHighestFirst) {
  EXPECT_EQ(run("x"),
            "00FFFFFFFF            = Oberste virtuelle Speicheradresse (4 G)\r"
            "0000FF0000-000106FFFF = I/O Speicher (512 K)\r"
            "0000000000-0000FEFFFF = Freier cpu-Anwenderspeicher (15,93 M)");
}

}  // namespace
