/*
 * Checks the disassembler against known instruction words: each case writes big-endian words into
 * emulated memory through mmu_SetByte, decodes them with cpu_Disassemble (text only) or
 * cpu_DisLine (address, hex words and text), and compares the text and the byte length. The
 * fixture prepares monitor memory and the global trap table before every test, because trap words
 * take their names from that table. Some tests install a ScopedPageTable so that a page is
 * unmapped or denied to the supervisor, and they check what unreadable words decode as. The last
 * tests drive the monitor's list command through cpu_Monitor and read back cpu_MonitorOutput and
 * cpu_MonitorAdr.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disassembler/disassembler.h"
#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/program.h"
#include "tests/support/capture.h"
#include "tests/support/page_table.h"

namespace {

// Entries that make a page unreadable: mapped to nothing (-1), or to memory the
// supervisor may not read (-2).
constexpr uint32_t kUnmapped = 0;
// Builds a page-table entry that holds the page number of address in bits 8 and up, with the flag
// byte 0x31 below it.
uint32_t withoutSupervisorRead(Int address) { return 0x31 | static_cast<uint32_t>(address >> mmu_PageBits) << 8; }

// Fixture shared by all listing tests; cpu_TrapName and cpu_TrapKind are global, so re-running
// cpu_InitTrapTable in SetUp undoes the clearing done by TrapNamesNeedTheTable before any later
// test.
class Listing : public testing::Test {
 protected:
  void SetUp() override {
    // Scoped to SetUp, so whatever it captures covers only the memory and trap-table preparation.
    DiagCapture quiet;
    cpu_MonitorPrepareMemory();
    cpu_InitTrapTable();
  }
  // Writes each word high byte first at even offsets: at 0x1000 the words {0x4E75, 0x6010} become
  // bytes 4E 75 60 10 at 0x1000 to 0x1003.
  static void place(Int at, const std::vector<uint16_t>& words) {
    for (size_t i = 0; i < words.size(); ++i) {
      const Int a = at + 2 * static_cast<Int>(i);
      mmu_SetByte(a, static_cast<uint8_t>(words[i] >> 8), 1);
      mmu_SetByte(a + 1, static_cast<uint8_t>(words[i]), 1);
    }
  }
  // Turns the decoder's Bytes into a std::string so EXPECT_EQ can compare it with a literal and
  // print it on failure.
  static std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }
};

// One decoding case: the words to place, the address they go to, the expected instruction text,
// and the expected length in bytes.
struct ListCase {
  std::vector<uint16_t> words;
  uint32_t at;
  const char* text;
  // Bytes the decoder consumed, two per word read: the five-word MOVE.L 10000,20000 gives 10.
  Int length;
};

// The instruction text (field and comment) of each word sequence.
const ListCase kCases[] = {
    // Listing line and branches
    {{0x4E75}, 0x001000, "RTS", 2},
    {{0x2200}, 0x000400, "MOVE.L   D0,D1", 2},
    {{0x6010}, 0x001000, "BRA.S    1012            {+10}", 2},
    {{0x66FE}, 0x001000, "BNE.S    1000            {-2}", 2},
    {{0x6100, 0x0100}, 0x002000, "BSR.W    2102            {+100}", 4},
    {{0x6108}, 0x001000, "BSR.S    100A            {+8}", 2},
    {{0x6700, 0x0000}, 0x001000, "BEQ.W    1002            {00}", 4},
    {{0x60FE}, 0x000000, "BRA.S    0               {-2}", 2},
    {{0x6080}, 0x000010, "BRA.S    FFFFFFFFFFFFFF92{-80}", 2},
    {{0x23F9, 0x0001, 0x0000, 0x0002, 0x0000}, 0x001000, "MOVE.L   10000,20000", 10},
    {{0xF000}, 0x001000, "???", 2},
    // Operands
    {{0x43D0}, 0x001000, "LEA      (A0).L,A1", 2},
    {{0x43E8, 0x0008}, 0x001000, "LEA      8(A0).W,A1", 4},
    {{0x302E, 0xFFFE}, 0x001000, "MOVE.W   FFFE(A6),D0", 4},
    {{0x4EFA, 0xFFFE}, 0x001000, "JMP      (FFFE,PC)       {1000}", 4},
    {{0x003C, 0x001F}, 0x001000, "ORI.B    #1F,CCR", 4},
    {{0x007C, 0x0700}, 0x001000, "ORI.W    #700,SR", 4},
    {{0x0A3C, 0x00FF}, 0x001000, "EORI.B   #FF,CCR", 4},
    {{0x00BC, 0x0000, 0x0001}, 0x001000, "ORI.L    #1,?EA?", 6},
    {{0x0C3C, 0x0001, 0x0002}, 0x001000, "CMPI.B   #1,#2", 6},
    {{0x0680, 0x1234, 0x5678}, 0x001000, "ADDI.L   #12345678,D0", 6},
    {{0x48E7, 0xC002}, 0x001000, "MOVEM.L  <A6,D10>,-(A7)", 4},
    {{0x4CDF, 0x4003}, 0x001000, "MOVEM.L  (A7)+,<D01,A6>", 4},
    {{0x4CD0, 0xFF00}, 0x001000, "MOVEM.L  (A0),<A01234567>", 4},
    {{0x48A0, 0x0000}, 0x001000, "MOVEM.W  <>,-(A0)", 4},
    {{0x1030, 0x1004}, 0x001000, "MOVE.B   4(A0,D1.W),D0", 4},
    {{0x1030, 0x1804}, 0x001000, "MOVE.B   4(A0,D1.L),D0", 4},
    {{0x1030, 0x10FC}, 0x001000, "MOVE.B   -4(A0,D1.W),D0", 4},
    {{0x1030, 0x9800}, 0x001000, "MOVE.B   0(A0,A1.L),D0", 4},
    {{0x1030, 0x9880}, 0x001000, "MOVE.B   -80(A0,A1.L),D0", 4},
    {{0x1030, 0x707F}, 0x001000, "MOVE.B   7F(A0,D7.W),D0", 4},
    {{0x103B, 0xF0FF}, 0x001000, "MOVE.B   -1(PC,A7.W),D0", 4},
    {{0x103B, 0x1004}, 0x001000, "MOVE.B   4(PC,D1.W),D0", 4},
    {{0x103C, 0x00AB}, 0x001000, "MOVE.B   #AB,D0", 4},
    {{0x303D}, 0x001000, "MOVE.W   ?EA?,D0", 2},
    {{0x4EB9, 0x0001, 0x0000}, 0x001000, "JSR      10000.L", 6},
    // Group 0000
    {{0x0003, 0x0012}, 0x001000, "ORI.B    #12,D3", 4},
    {{0x0C50, 0x0100}, 0x001000, "CMPI.W   #100,(A0)", 4},
    {{0x00C0, 0x1234}, 0x001000, "ORI.?    #1234,D0", 4},
    {{0x0800, 0x0003}, 0x001000, "BTST     #3,D0", 4},
    {{0x0350}, 0x001000, "BCHG     D1,(A0)", 2},
    {{0x0509, 0x0008}, 0x001000, "MOVEP.W  8(A1),D2", 4},
    {{0x05C9, 0x0008}, 0x001000, "MOVEP.L  D2,8(A1)", 4},
    {{0x0E50, 0x1000}, 0x001000, "MOVES%.W (A0),D1", 4},
    {{0x0E50, 0x1800}, 0x001000, "MOVES%.W D1,(A0)", 4},
    {{0x0E90, 0xA800}, 0x001000, "MOVES%.L A2,(A0)", 4},
    {{0x0E40, 0x1000}, 0x001000, "MOVES%.W ?EA?,D1", 4},
    {{0x0E79, 0x0001, 0x0000, 0x9000}, 0x001000, "MOVES%.W 9000,D0", 8},
    {{0x0E68, 0x1000, 0x0010}, 0x001000, "MOVES%.W 10(A0),D1", 6},
    {{0x0E68, 0x9800, 0x0010}, 0x001000, "MOVES%.W A1,10(A0)", 6},
    {{0x0E30, 0x7800, 0xF8FE}, 0x001000, "MOVES%.B D7,-2(A0,A7.L)", 6},
    // Moves and group 0100
    {{0x2248}, 0x001000, "MOVEA.L  A0,A1", 2},
    {{0x12C0}, 0x001000, "MOVE.B   D0,(A1)+", 2},
    {{0x1240}, 0x001000, "MOVE.B   D0,A1", 2},
    {{0x4240}, 0x001000, "CLR.W    D0", 2},
    {{0x40C0}, 0x001000, "MOVE     SR,D0", 2},
    {{0x42C0}, 0x001000, "MOVE     CCR%,D0", 2},
    {{0x44C0}, 0x001000, "MOVE     D0,CCR", 2},
    {{0x46FC, 0x2700}, 0x001000, "MOVE     #2700,SR", 4},
    {{0x48C3}, 0x001000, "EXT.L    D3", 2},
    {{0x4842}, 0x001000, "SWAP     D2", 2},
    {{0x4800}, 0x001000, "NBCD     D0", 2},
    {{0x4848}, 0x001000, "PEA      A0.L", 2},
    {{0x4A80}, 0x001000, "TST.L    D0", 2},
    {{0x4AD0}, 0x001000, "TAS      (A0)", 2},
    {{0x4AFC}, 0x001000, "ILLEGAL", 2},
    {{0x4E4F}, 0x001000, "TRAP     #F", 2},
    {{0x4E56, 0xFFF8}, 0x001000, "LINK     A6,#FFF8", 4},
    {{0x4E5E}, 0x001000, "UNLK     A6", 2},
    {{0x4E60}, 0x001000, "MOVE     A0,USP", 2},
    {{0x4E69}, 0x001000, "MOVE     USP,A1", 2},
    {{0x4E71}, 0x001000, "NOP", 2},
    {{0x4E72, 0x2700}, 0x001000, "STOP     #2700", 4},
    {{0x4E74, 0x0008}, 0x001000, "RTD%     #8", 4},
    {{0x4EB8, 0x1234}, 0x001000, "JSR      1234.W", 4},
    {{0x4ED0}, 0x001000, "JMP      (A0).L", 2},
    {{0x4EFB, 0x0004}, 0x001000, "JMP      4(PC,D0.W).W", 4},
    {{0x4E7B, 0x1001}, 0x001000, "MOVEC%   D1,DFC", 4},
    {{0x4E7A, 0x8801}, 0x001000, "MOVEC%   VBR,A0", 4},
    {{0x4E7A, 0x0802}, 0x001000, "MOVEC%   ???,D0", 4},
    {{0x4E7F}, 0x001000, "???", 2},
    {{0x4C00}, 0x001000, "???", 2},
    {{0x4E00}, 0x001000, "???", 2},
    {{0x4100}, 0x001000, "???", 2},
    {{0x41D0}, 0x001000, "LEA      (A0).L,A0", 2},
    {{0x4190}, 0x001000, "CHK      (A0),D0", 2},
    // Groups 0101 to 1110
    {{0x508F}, 0x001000, "ADDQ.L   #8,A7", 2},
    {{0x5340}, 0x001000, "SUBQ.W   #1,D0", 2},
    {{0x50C0}, 0x001000, "ST      D0", 2},
    {{0x51C0}, 0x001000, "SF      D0", 2},
    {{0x57C1}, 0x001000, "SEQ      D1", 2},
    {{0x51C8, 0xFFFE}, 0x001000, "DBRA     D0,1000", 4},
    {{0x50C8, 0x0002}, 0x001000, "DBT      D0,1004", 4},
    {{0x70FF}, 0x001000, "MOVEQ    #FF,D0", 2},
    {{0x7100}, 0x001000, "???", 2},
    {{0x80C1}, 0x001000, "DIVU     D1,D0", 2},
    {{0x81C1}, 0x001000, "DIVS     D1,D0", 2},
    {{0x8509}, 0x001000, "SBCD     -(A1),-(A2)", 2},
    {{0x8190}, 0x001000, "OR.L     D0,(A0)", 2},
    {{0x9250}, 0x001000, "SUB.W    (A0),D1", 2},
    {{0x93C8}, 0x001000, "SUBA.L   A0,A1", 2},
    {{0xD501}, 0x001000, "ADDX.B   D1,D2", 2},
    {{0xD198}, 0x001000, "ADD.L    D0,(A0)+", 2},
    {{0xB308}, 0x001000, "CMPM.B   (A0)+,(A1)+", 2},
    {{0xB141}, 0x001000, "EOR.W    D0,D1", 2},
    {{0xB2D0}, 0x001000, "CMPA.W   (A0),A1", 2},
    {{0xB250}, 0x001000, "CMP.W    (A0),D1", 2},
    {{0xC141}, 0x001000, "EXG      D0,D1", 2},
    {{0xC149}, 0x001000, "EXG      A0,A1", 2},
    {{0xC189}, 0x001000, "EXG      D0,A1", 2},
    {{0xC0C1}, 0x001000, "MULU     D1,D0", 2},
    {{0xC300}, 0x001000, "ABCD     D0,D1", 2},
    {{0xC250}, 0x001000, "AND.W    (A0),D1", 2},
    {{0xE348}, 0x001000, "LSL.W    #1,D0", 2},
    {{0xE4A3}, 0x001000, "ASR.L    D2,D3", 2},
    {{0xE110}, 0x001000, "ROXL.B   #8,D0", 2},
    {{0xE6D0}, 0x001000, "ROR      (A0)", 2},
    {{0xE8C0}, 0x001000, "???", 2},
};

// All cases reuse the same few addresses, so a short case sits in front of bytes left by earlier,
// longer ones; the Length check catches a decoder that reads past its own words. The opcode word
// is printed in hex on failure to identify the case.
TEST_F(Listing, InstructionTextsAndLengths) {
  for (const auto& c : kCases) {
    place(c.at, c.words);
    const cpu_DisResult r = cpu_Disassemble(c.at);
    EXPECT_EQ(text(r.Text), c.text) << std::hex << c.words[0];
    EXPECT_EQ(r.Length, c.length) << std::hex << c.words[0];
  }
}

TEST_F(Listing, LineColumns) {
  place(0x1000, {0x4E75});
  // The hex column is padded so the text starts at index 34: "001000: 4E75" is 12 characters plus
  // 22 spaces.
  EXPECT_EQ(text(cpu_DisLine(0x1000).Text), "001000: 4E75" + std::string(22, ' ') + "RTS");
  // 0x01001000 lists as 001000, so only the low 24 address bits appear.
  EXPECT_EQ(text(cpu_DisLine(0x01001000).Text).substr(0, 7), "001000:");  // 24-bit addresses
  place(0x400, {0x2200});
  EXPECT_EQ(text(cpu_DisLine(0x400).Text), "000400: 2200" + std::string(22, ' ') + "MOVE.L   D0,D1");
  place(0x1000, {0x23F9, 0x0001, 0x0000, 0x0002, 0x0000});
  const cpu_DisResult longest = cpu_DisLine(0x1000);
  // Five hex words fill "001000: " plus 24 characters, and two spaces bring the text to index 34
  // again.
  EXPECT_EQ(text(longest.Text), "001000: 23F9 0001 0000 0002 0000  MOVE.L   10000,20000");
  EXPECT_EQ(longest.Length, 10);
  place(0x1000, {0x6010});
  const std::string branch = text(cpu_DisLine(0x1000).Text);
  // The branch text starts at index 34, and its comment starts 25 characters in ("BRA.S    1012"
  // plus 12 spaces), giving index 59.
  EXPECT_EQ(branch.find("{+10}"), 59u);  // the comment in column 60
}

TEST_F(Listing, UnreadableMemoryDecodesItsFaultCode) {
  {
    // The braces end the first page table before the second is made, so each half sees only its
    // own entry for page 0x7000.
    ScopedPageTable page;
    page.set(0x7000 >> mmu_PageBits, kUnmapped);
    const cpu_DisResult unmapped = cpu_DisLine(0x7000);
    EXPECT_EQ(text(unmapped.Text), "007000: FFFF FFFF" + std::string(17, ' ') + "ORI.B    #FF,D7");
    EXPECT_EQ(unmapped.Length, 4);
  }
  ScopedPageTable page;
  page.set(0x7000 >> mmu_PageBits, withoutSupervisorRead(0x7000));
  const cpu_DisResult denied = cpu_DisLine(0x7000);
  EXPECT_EQ(text(denied.Text), "007000: FEFE FEFE" + std::string(17, ' ') + "ORI.B    #FE,D6");
}

// The opcode word is the last readable one: every extension word reads as a
// fault code, -1 where the next page is unmapped, -2 where it may not be read.
struct FaultCase {
  // Opcode placed at 0x7FFE, the last word before the page made unreadable.
  uint16_t word;
  const char* unmapped;
  const char* denied;
  // Bytes consumed; MOVES reads two extension words, so its cases take 6 while the others take 4.
  Int length;
};
// Worked case for BRA.W: the displacement reads as -1, so the target is 0x7FFE + 2 - 1 = 0x7FFF;
// with -2 it is 0x7FFE.
const FaultCase kFaultCases[] = {
    {0x1030, "MOVE.B   -1(A0,A7.L),D0", "MOVE.B   -2(A0,A7.L),D0", 4},
    {0x103B, "MOVE.B   -1(PC,A7.L),D0", "MOVE.B   -2(PC,A7.L),D0", 4},
    {0x0E30, "MOVES%.B -1(A0,A7.L),D0", "MOVES%.B -2(A0,A7.L),D0", 6},
    {0x0E68, "MOVES%.W FFFFFFFFFFFFFFFF(A0),D0", "MOVES%.W FFFFFFFFFFFFFFFE(A0),D0", 6},
    {0x0800, "BTST     #FF,D0", "BTST     #FE,D0", 4},
    {0x0C80, "CMPI.L   #FFFFFFFFFFFEFFFF,D0", "CMPI.L   #FFFFFFFFFFFDFFFE,D0", 6},
    {0x6000, "BRA.W    7FFF            {-1}", "BRA.W    7FFE            {-2}", 4},
};

TEST_F(Listing, ExtensionWordsPastReadableMemory) {
  // kNextPage = 0x8000 is where the first extension word of each case lies.
  constexpr Int kAt = 0x7FFE;
  constexpr Int kNextPage = kAt + 2;
  for (const auto& c : kFaultCases) {
    // Written under the fixture's own page table, before the ScopedPageTable is made, so the
    // opcode word itself stays readable.
    place(kAt, {c.word});
    {
      ScopedPageTable page;
      page.set(kNextPage >> mmu_PageBits, kUnmapped);
      const cpu_DisResult r = cpu_Disassemble(kAt);
      EXPECT_EQ(text(r.Text), c.unmapped) << std::hex << c.word;
      EXPECT_EQ(r.Length, c.length) << std::hex << c.word;
    }
    ScopedPageTable page;
    page.set(kNextPage >> mmu_PageBits, withoutSupervisorRead(kNextPage));
    const cpu_DisResult r = cpu_Disassemble(kAt);
    EXPECT_EQ(text(r.Text), c.denied) << std::hex << c.word;
    EXPECT_EQ(r.Length, c.length) << std::hex << c.word;
  }
}

// STOP at 0xFFFFFE needs an extension word at 0x1000000, past the 24-bit space: the line still
// reports 4 bytes, but after the opcode word there is only padding, with no second hex word.
TEST_F(Listing, BytesPastTheAddressSpaceAreLeftOut) {
  ScopedPageTable page;
  page.set(0xFFFFFE >> mmu_PageBits, 0xF1 | (0x100 << 8));  // the last page on ordinary memory
  place(0xFFFFFE, {0x4E72});
  const cpu_DisResult r = cpu_DisLine(0xFFFFFE);
  EXPECT_EQ(r.Length, 4);
  EXPECT_EQ(text(r.Text).substr(0, 17), "FFFFFE: 4E72     ");
}

// With the names emptied and every kind set to 0, A-line words fall back to the plain "TRAP" form;
// after cpu_InitTrapTable the same word carries a kind and a name.
TEST_F(Listing, TrapNamesNeedTheTable) {
  cpu_TrapName.fill("");
  cpu_TrapKind.fill(0);
  place(0x1000, {0xA9F0});
  EXPECT_EQ(text(cpu_Disassemble(0x1000).Text), "TRAP     A9F0");
  cpu_InitTrapTable();
  EXPECT_EQ(text(cpu_Disassemble(0x1000).Text), "TOOLBOX  A9F0 (LOADSEG)");
}

// Trap words on either side of each change of kind or name: the index is the
// word's low 9 bits, bits 9-11 (A200, A800) only repeat it.
struct TrapCase {
  uint16_t word;
  const char* text;
};
// Worked example of the repetition: AE60 & 0x1FF = 0x060, so it prints like A060 with no name, and
// AFFF maps to 0x1FF like A1FF.
const TrapCase kTrapCases[] = {
    {0xA000, "OSTRAP   A000 (OPEN)"},
    {0xA002, "OSTRAP   A002 (READ)"},
    {0xA04F, "OSTRAP   A04F (RDRVRINSTALL)"},
    {0xA050, "TOOLBOX  A050 (INITCURSOR)"},
    {0xA053, "TOOLBOX  A053 (SHOWCURSOR)"},
    {0xA054, "OSTRAP   A054 (UPRSTRING)"},
    {0xA055, "TOOLBOX  A055 (SHIELDCURSOR)"},
    {0xA056, "TOOLBOX  A056 (OBSCURECURSOR)"},
    {0xA057, "OSTRAP   A057 (SETAPPLBASE)"},
    {0xA058, "TOOLBOX  A058 (BITAND)"},
    {0xA05F, "TOOLBOX  A05F (BITCLR)"},
    {0xA060, "TRAP     A060"},
    {0xA1F8, "TRAP     A1F8"},
    {0xA1FF, "TOOLBOX  A1FF (DEBUGGER)"},
    {0xA200, "OSTRAP   A200 (OPEN)"},
    {0xA24F, "OSTRAP   A24F (RDRVRINSTALL)"},
    {0xA800, "OSTRAP   A800 (OPEN)"},
    {0xA9F0, "TOOLBOX  A9F0 (LOADSEG)"},
    {0xAE60, "TRAP     AE60"},
    {0xAFFF, "TOOLBOX  AFFF (DEBUGGER)"},
};

TEST_F(Listing, TrapWordsAtKindAndNameBoundaries) {
  for (const auto& c : kTrapCases) {
    place(0x1000, {c.word});
    const cpu_DisResult r = cpu_Disassemble(0x1000);
    EXPECT_EQ(text(r.Text), c.text) << std::hex << c.word;
    EXPECT_EQ(r.Length, 2) << std::hex << c.word;
  }
}

// RTS and BRA.S at 0x1000 and 0x1002, then NOPs up to 0x1100, so every listed instruction is 2
// bytes long.
TEST_F(Listing, MonitorListsTwentyLinesOrARange) {
  for (Int a = 0x1000; a < 0x1100; a += 2) place(a, {0x4E71});
  place(0x1000, {0x4E75, 0x6010});
  // Each call's output is compared from its first character, so cpu_MonitorOutput holds only the
  // latest command's text; each line begins with '\r', which is how the lines are counted.
  auto run = [](const std::string& line) {
    DiagCapture quiet;
    cpu_Monitor(Bytes(line.begin(), line.end()));
    return std::string(cpu_MonitorOutput.begin(), cpu_MonitorOutput.end());
  };
  const std::string twenty = run("1000l");
  EXPECT_EQ(std::count(twenty.begin(), twenty.end(), '\r'), 20);
  EXPECT_EQ(twenty.substr(0, 13), "\r001000: 4E75");
  // Twenty 2-byte lines from 0x1000 end at 0x1000 + 40 = 0x1028, which is where a bare "l"
  // resumes.
  EXPECT_EQ(cpu_MonitorAdr, 0x1028);
  EXPECT_EQ(run("l").substr(0, 13), "\r001028: 4E71");  // goes on where the last listing stopped
  // RTS at 0x1000 and BRA.S at 0x1002 cover 0x1000 to 0x1003, so two lines, and the next address
  // is 0x1004.
  const std::string range = run("1000.1003l");
  EXPECT_EQ(std::count(range.begin(), range.end(), '\r'), 2);
  EXPECT_EQ(cpu_MonitorAdr, 0x1004);
  const std::string backwards = run("1003.1000l");  // end below start: still one line
  EXPECT_EQ(std::count(backwards.begin(), backwards.end(), '\r'), 1);
  // A range spanning the whole 32-bit space is refused with a message and a bell character instead
  // of a listing.
  EXPECT_EQ(run("0.ffffffffl"), "\r*** Range too large\x07");
}

// A device answers each byte read anew, and a word read of it fails: the hex
// words of a listing line are the words its text was decoded from, read once
// (they were read again byte by byte, and disagreed with the text, differently
// on every run).
TEST_F(Listing, DeviceSpaceLinesShowTheWordsTheyDecode) {
  DiagCapture quiet;
  // Steps by 4 because each line in this space decodes as two words.
  for (Int at = 0xFF0100; at < 0xFF0200; at += 4) {
    const std::string line = text(cpu_DisLine(static_cast<uint32_t>(at)).Text);
    // substr(6) drops the six address digits, which differ from line to line, so one expected
    // string covers every address.
    EXPECT_EQ(line.substr(6), ": FFFF FFFF                 ORI.B    #FF,D7") << line;
    // A second decode of the same address must produce the same line, character for character.
    EXPECT_EQ(text(cpu_DisLine(static_cast<uint32_t>(at)).Text), line);
  }
}

}  // namespace
