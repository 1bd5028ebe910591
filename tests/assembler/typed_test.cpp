// What people type: lower case, "$", blanks, Motorola's operand forms, the
// shortest branch, and the errors with their columns.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "disassembler/disassembler.h"

namespace {

constexpr cpu_AsmCpu k68010 = cpu_AsmCpu::M68010;
constexpr cpu_AsmCpu k68000 = cpu_AsmCpu::M68000;

Bytes bytesOf(const std::vector<uint16_t>& words) {
  Bytes b;
  for (const uint16_t w : words) {
    b.push_back(static_cast<uint8_t>(w >> 8));
    b.push_back(static_cast<uint8_t>(w));
  }
  return b;
}

class Typed : public testing::Test {
 protected:
  void SetUp() override { cpu_InitTrapTable(); }
};

struct Assembles {
  const char* text;
  std::vector<uint16_t> words;
  Int at = 0x1000;
  cpu_AsmCpu cpu = k68010;
};

const Assembles kAssembles[] = {
    // Case, blanks, "$"
    {"move.l d0,d1", {0x2200}},
    {"  MOVE.L   D0 , D1  ", {0x2200}},
    {"\tmove.l\td0,d1", {0x2200}},
    {"moveq#1,d0", {0x7001}},
    {"move.l#$1,d0", {0x203C, 0x0000, 0x0001}},
    {"move.w #$1234,d0", {0x303C, 0x1234}},
    {"move.l ( a0 ) + , d1", {0x2218}},
    {"move.l d0,-(sp)", {0x2F00}},
    {"move.l d0,- ( a7 )", {0x2F00}},
    // Negative numbers wrap into their field
    {"moveq #-1,d7", {0x7EFF}},
    {"link a6,#-8", {0x4E56, 0xFFF8}},
    {"move.b -4(a0,d1.l),d0", {0x1030, 0x18FC}},
    // Displacements in either syntax; the index size defaults to .W; SP is A7
    {"move.w 8(a0),d0", {0x3028, 0x0008}},
    {"move.w (8,a0),d0", {0x3028, 0x0008}},
    {"move.b (4,a0,d1.w),d0", {0x1030, 0x1004}},
    {"move.b (a0,d1),d0", {0x1030, 0x1000}},
    {"move.w (a0,sp.l),d0", {0x3030, 0xF800}},
    {"move.b 4(pc,d1.w),d0", {0x103B, 0x1004}},
    {"move.w 4(pc),d0", {0x303A, 0x0004}},
    {"move.w (4,pc),d0", {0x303A, 0x0004}},
    // Register lists: typed ranges, the listing's digit runs, one register
    {"movem.l d0-d1/a6,-(sp)", {0x48E7, 0xC002}},
    {"MOVEM.L  <A6,D10>,-(A7)", {0x48E7, 0xC002}},
    {"movem.l (sp)+,d0-d1/a6", {0x4CDF, 0x4003}},
    {"movem.w d0,-(a0)", {0x48A0, 0x8000}},
    {"movem.l d0-a6,(a0)", {0x48D0, 0x7FFF}},
    {"MOVEM.W  <>,-(A0)", {0x48A0, 0x0000}},
    // Absolute addresses: up to FFFF the short form, whose word the listing shows
    {"move.w 1234,d0", {0x3038, 0x1234}},
    {"move.w 8000,d0", {0x3038, 0x8000}},
    {"move.w 1234.l,d0", {0x3039, 0x0000, 0x1234}},
    {"move.w 12345,d0", {0x3039, 0x0001, 0x2345}},
    {"move.w ffff8000.w,d0", {0x3038, 0x8000}},
    {"move.w -2,d0", {0x3038, 0xFFFE}},
    {"jsr 1234", {0x4EB8, 0x1234}},
    {"jsr 1234.l", {0x4EB9, 0x0000, 0x1234}},
    // Register names that are hex too: a register where one fits, else a number
    {"move.w a0,d0", {0x3008}},
    {"move.w $a0,d0", {0x3038, 0x00A0}},
    {"move.w dfc,d0", {0x3038, 0x0DFC}},
    {"move.w a0(a1),d0", {0x3029, 0x00A0}},
    {"bra a0", {0x601E}, 0x80},
    {"dbra d0,d2", {0x51C8, 0x0000}, 0xD0},
    // The shortest branch: .S reaches -80..+7F, but not 0 (the word form's
    // mark) nor -1 (FF is the 68020's long form)
    {"bra 1010", {0x600E}},
    {"bra 1081", {0x607F}},
    {"bra 1082", {0x6000, 0x0080}},
    {"bra f82", {0x6080}},
    {"bra f81", {0x6000, 0xFF7F}},
    {"bra 1002", {0x6000, 0x0000}},
    {"bra 1001", {0x6000, 0xFFFF}},
    {"bra.s 1001", {0x60FF}},
    {"beq.b 1010", {0x670E}},
    {"bhs 1010", {0x640E}},
    {"blo 1010", {0x650E}},
    {"bra.w 9001", {0x6000, 0x7FFF}},
    {"bsr.w 2102", {0x6100, 0x0100}, 0x2000},
    {"BRA.S    FFFFFFFFFFFFFF92{-80}", {0x6080}, 0x10},
    // Comments as the listing writes them, checked
    {"BRA.S    1012            {+10}", {0x6010}},
    {"BEQ.W    1002            {00}", {0x6700, 0x0000}},
    {"JMP      (FFFE,PC)       {1000}", {0x4EFA, 0xFFFE}},
    {"jmp (fffe,pc){1000}", {0x4EFA, 0xFFFE}},
    // DBcc targets; DBF is DBRA
    {"dbf d0,1000", {0x51C8, 0xFFFE}},
    {"DBRA     D1,1000", {0x51C9, 0xFFFE}},
    {"dbt d0,1004", {0x50C8, 0x0002}},
    {"dbhs d0,1004", {0x54C8, 0x0002}},
    // Sizes: .W where none is written, .B for CCR, .W for SR
    {"add d0,d1", {0xD240}},
    {"ext d3", {0x4883}},
    {"ori #1f,ccr", {0x003C, 0x001F}},
    {"ori #700,sr", {0x007C, 0x0700}},
    {"ORI.B    #1F,CCR", {0x003C, 0x001F}},
    {"seq.b d1", {0x57C1}},
    // Typed forms the listing never writes
    {"add.l d0,a0", {0xD1C0}},
    {"add.w #1,(a0)", {0x0650, 0x0001}},
    {"eor.w #1,d0", {0x0A40, 0x0001}},
    {"eor #1,ccr", {0x0A3C, 0x0001}},
    {"cmp.w #1,(a0)", {0x0C50, 0x0001}},
    {"cmp.b (a0)+,(a1)+", {0xB308}},
    {"exg a1,d0", {0xC189}},
    // ... while the listing's own forms keep their encodings
    {"or.w #1,d0", {0x807C, 0x0001}},
    {"sub.l #12345678,d0", {0x90BC, 0x1234, 0x5678}},
    {"MOVE.B   D0,A1", {0x1240}},
    {"CMPI.B   #1,#2", {0x0C3C, 0x0001, 0x0002}},
    {"asl d0", {0xE1C0}},
    {"PEA      A0.L", {0x4848}},
    {"LEA      (A0).L,A1", {0x43D0}},
    {"lea (a0),a1", {0x43D0}},
    {"LEA      8(A0).W,A1", {0x43E8, 0x0008}},
    {"JMP      4(PC,D0.W).W", {0x4EFB, 0x0004}},
    {"MOVEP.L  D2,8(A1)", {0x05C9, 0x0008}},
    {"movep.w (a1),d2", {0x0509, 0x0000}},
    {"btst d1,(a0)", {0x0310}},
    {"BTST     #3,D0", {0x0800, 0x0003}},
    {"lsl.w #8,d0", {0xE148}},
    // The 68010's instructions, "%" optional
    {"MOVEC%   D1,DFC", {0x4E7B, 0x1001}},
    {"movec vbr,a0", {0x4E7A, 0x8801}},
    {"movec usp,d0", {0x4E7A, 0x0800}},
    {"RTD%     #8", {0x4E74, 0x0008}},
    {"move ccr,d0", {0x42C0}},
    {"MOVE     CCR%,D0", {0x42C0}},
    {"moves.w (a0),d1", {0x0E50, 0x1000}},
    {"MOVES%.W D1,(A0)", {0x0E50, 0x1800}},
    {"moves.l a2,(a0)", {0x0E90, 0xA800}},
    // ... and the 68000's in 68000 mode
    {"move.l d0,d1", {0x2200}, 0x1000, k68000},
    {"move sr,d0", {0x40C0}, 0x1000, k68000},
    // A-line words by word, by word and name, by name alone
    {"TOOLBOX  A9F0 (LOADSEG)", {0xA9F0}},
    {"toolbox a9f0", {0xA9F0}},
    {"toolbox loadseg", {0xA9F0}},
    {"ostrap (read)", {0xA002}},
    {"OSTRAP   A802 (READ)", {0xA802}},
    {"TRAP     A060", {0xA060}},
    {"trap #f", {0x4E4F}},
};

TEST_F(Typed, Assembles) {
  for (const auto& c : kAssembles) {
    const cpu_AsmResult r = cpu_Assemble(c.text, c.at, c.cpu);
    EXPECT_EQ(r.Code, bytesOf(c.words)) << "'" << c.text << "': " << cpu_AsmMessage(r);
    EXPECT_EQ(r.Column, 0) << c.text;
  }
}

struct Refuses {
  const char* text;
  Int column;
  const char* expected;
  Int at = 0x1000;
  cpu_AsmCpu cpu = k68010;
};

const Refuses kRefuses[] = {
    // The listing's marks of what is no instruction
    {"???", 1, "instruction"},
    {"MOVE.W   ?EA?,D0", 10, "operand"},
    {"ORI.?    #1234,D0", 5, "size B, W, L or S"},
    {"MOVEC%   ???,D0", 10, "operand"},
    // Syntax
    {"", 1, "instruction"},
    {"foo d0", 1, "instruction"},
    {"move.x d0,d1", 6, "size B, W, L or S"},
    {"move.l d0", 10, "','"},
    {"move.l d0,d1,d2", 13, "end of line"},
    {"move.l d0 d1", 11, "',' or end of line"},
    {"move.l (a8),d0", 9, "address register or PC"},
    {"move.l (d0),d1", 9, "address register or PC"},
    {"move.l 4(a0,d9),d1", 13, "index register"},
    {"move.l (a0).x,d1", 13, "W or L"},
    {"movem.l d3-d1,-(a7)", 12, "register after the range's first"},
    {"movem.l <d0,x1>,-(a7)", 13, "register D0-D7 or A0-A7"},
    {"move.l #,d0", 9, "hex number"},
    {"move.l #12345678123456789,d0", 9, "number of at most 16 hex digits"},
    {"MÖVE.L D0,D1", 1, "instruction"},
    // Operands that no form of the instruction takes
    {"lea d0,d1", 8, "address register"},
    {"exg d0,#1", 8, "register"},
    {"moves.w d0,d1", 12, "memory operand (no PC, no #data)"},
    {"movea.b d0,a0", 7, "size .W or .L"},
    {"ori.w #1,ccr", 5, "size .B"},
    {"nop.w", 5, "no size"},
    {"rts d0", 5, "end of line"},
    {"swap", 5, "data register"},
    // Values out of their field
    {"addq #9,d0", 7, "#1 to #8"},
    {"lsl.w #0,d0", 8, "#1 to #8"},
    {"trap #10", 7, "vector 0 to F"},
    {"moveq #100,d0", 8, "byte (-80 to FF)"},
    {"move.b #-81,d0", 9, "byte (-80 to FF)"},
    {"move.w #10000,d0", 9, "word (-8000 to FFFF)"},
    {"move.l #100000000,d0", 9, "long (at most 8 hex digits)"},
    {"btst #100,d0", 7, "bit number 0 to FF"},
    {"move.w 123456789,d0", 8, "address of at most 8 hex digits"},
    {"move.w 12345.w,d0", 8, "address 0-FFFF or FFFF8000-FFFFFFFF for .W"},
    {"move.w 10000(a0),d0", 8, "displacement -8000 to FFFF"},
    {"move.w 100(a0,d0),d0", 8, "displacement -80 to FF"},
    // Widths after an address: only where the listing writes them, and as it writes them
    {"LEA      (A0).W,A1", 14, ".L"},
    {"JMP      (FFFE,PC).W", 19, "no .W or .L here"},
    {"move.w (a0).l,d0", 12, "no .W or .L here"},
    // Branches out of reach
    {"bra.s 1002", 7, "target other than the next instruction (.S cannot branch by 0)"},
    {"bra.s 1082", 7, "target within -80 to +7F for .S"},
    {"bra.w 9002", 7, "target within -8000 to +7FFF"},
    {"bra 9002", 5, "target within -8000 to +7FFF"},
    {"dbra d0,9002", 9, "target within -8000 to +7FFF"},
    {"bra.l 1010", 5, "size .B, .W or .S"},
    // Comments that do not fit
    {"BRA.S    1012            {+12}", 26, "{+10}"},
    {"BRA.W    1002            {+2}", 26, "{00}"},
    {"JMP      (FFFE,PC)       {1002}", 26, "{1000}"},
    {"nop {+2}", 5, "end of line"},
    {"BRA.S    1012            {+10", 30, "'}'"},
    // A PC-relative line whose comment follows character 25 may be cut: here
    // MOVE.L (1001,PC),#10002 and MOVE.L (1001,PC),#100020 list alike
    {"MOVE.L   (1001,PC),#10002{11003}", 26, "the whole instruction (the listing cut it for the comment)", 0x10000},
    // The 68010's marks
    {"movec d1,dfc", 1, "instruction of the 68000 (MOVEC is the 68010's)", 0x1000, k68000},
    {"RTD%     #8", 1, "instruction of the 68000 (RTD is the 68010's)", 0x1000, k68000},
    {"MOVE     CCR%,D0", 10, "operand of the 68000 (MOVE from CCR is the 68010's)", 0x1000, k68000},
    {"move%.l d0,d1", 5, "no % after MOVE (not a 68010 instruction)"},
    {"move d0,ccr%", 12, "no % here (only MOVE CCR%,<ea> is marked)"},
    // A-line words against the trap table
    {"OSTRAP   A9F0", 1, "TOOLBOX (as listed for this word)"},
    {"TOOLBOX  A9F0 (READ)", 16, "LOADSEG"},
    {"TRAP     A060 (OPEN)", 16, "no trap name (this word has none)"},
    {"toolbox b000", 9, "A-line word A000 to AFFF"},
    {"toolbox nosuchname", 9, "trap name"},
    {"toolbox", 8, "A-line word or trap name"},
};

TEST_F(Typed, RefusesWithColumnAndExpectation) {
  for (const auto& c : kRefuses) {
    const cpu_AsmResult r = cpu_Assemble(c.text, c.at, c.cpu);
    EXPECT_EQ(r.Column, c.column) << "'" << c.text << "': " << cpu_AsmMessage(r);
    EXPECT_EQ(r.Expected, c.expected) << c.text;
    EXPECT_TRUE(r.Code.empty()) << c.text;  // nothing partial
  }
}

// The bound counts characters as typed: "ä" is two bytes but one column.
TEST_F(Typed, LengthBoundInCharacters) {
  const std::string longest = "nop" + std::string(cpu_AsmMaxText - 3, ' ');
  EXPECT_EQ(cpu_Assemble(longest, 0, k68010).Code, bytesOf({0x4E71}));
  const cpu_AsmResult tooLong = cpu_Assemble(longest + "x", 0, k68010);
  EXPECT_EQ(tooLong.Column, cpu_AsmMaxText + 1);
  EXPECT_EQ(tooLong.Expected, "end of line (at most 128 characters)");
  EXPECT_TRUE(tooLong.Code.empty());
  const std::string wide = "nop" + std::string(cpu_AsmMaxText - 4, ' ') + "\xC3\xA4\xC3\xA4";
  EXPECT_EQ(cpu_Assemble(wide, 0, k68010).Column, cpu_AsmMaxText + 1);
  EXPECT_EQ(cpu_Assemble(wide.substr(0, wide.size() - 2), 0, k68010).Column, cpu_AsmMaxText);  // within: "ä" is no operand
  EXPECT_EQ(cpu_Assemble(std::string(1 << 20, 'x'), 0, k68010).Column, cpu_AsmMaxText + 1);
}

// Lines of random pieces of the syntax: each either assembles to one
// instruction or names a column within the line, never both, never neither.
TEST_F(Typed, RandomLinesAssembleWholeOrNameAColumn) {
  static constexpr const char* kHeads[] = {"MOVE", "MOVE.L ", "MOVEM.W ", "ADD.B ", "ADDQ ", "LEA ", "BRA ",
                                           "DBRA ", "TOOLBOX ", "TRAP ", "MOVEC% ", "ORI ", "LSL.W ", "EXG ", ""};
  static constexpr const char* kPieces[] = {
      ".B", ".W", ".L", " ", ",", "#", "$", "-", "(", ")", "+", "<", ">", "/", "D0", "A7", "SP", "PC", "CCR", "SR",
      "USP", "DFC", "CCR%", "1", "8", "FF", "7FFF", "FFFF8000", "12345678", "A9F0", "(LOADSEG)", "{", "}", "{+10}",
      "{00}", ".W)", "%", "?", "\t", "\xC3\xA4", "D1,D2", "(A0)", "-(A1)", "4(A0,D1.L)", "(8,PC)", "#1,"};
  std::mt19937 random(20240);
  std::uniform_int_distribution<size_t> head(0, std::size(kHeads) - 1);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(1, 6);
  int assembled = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string line = kHeads[head(random)];
    for (int n = count(random); n > 0; --n) line += kPieces[piece(random)];
    const cpu_AsmResult r = cpu_Assemble(line, 0x1000, k68010);
    if (r.Column == 0) {
      ++assembled;
      EXPECT_TRUE(r.Code.size() >= 2 && r.Code.size() <= 10 && r.Code.size() % 2 == 0) << line;
    } else {
      EXPECT_TRUE(r.Code.empty()) << line;
      EXPECT_GE(r.Column, 1) << line;
      EXPECT_LE(r.Column, static_cast<Int>(line.size()) + 1) << line;
      EXPECT_FALSE(r.Expected.empty()) << line;
    }
  }
  EXPECT_GT(assembled, 0);  // the pieces do make instructions now and then
}

TEST_F(Typed, MessageNamesColumnAndExpectation) {
  EXPECT_EQ(cpu_AsmMessage(cpu_Assemble("lea d0,d1", 0, k68010)), "Column 8: expected address register");
  EXPECT_EQ(cpu_AsmMessage(cpu_Assemble("lea (a0),a1", 0, k68010)), "");
}

// The trap table is read as the listing reads it: before it is filled, every
// A-line word is a bare TRAP.
TEST_F(Typed, ALineWordsFollowTheTrapTable) {
  cpu_TrapName.fill("");
  cpu_TrapKind.fill(0);
  EXPECT_EQ(cpu_Assemble("TRAP     A9F0", 0, k68010).Code, bytesOf({0xA9F0}));
  EXPECT_EQ(cpu_Assemble("TOOLBOX  A9F0 (LOADSEG)", 0, k68010).Expected, "TRAP (as listed for this word)");
  cpu_InitTrapTable();
  EXPECT_EQ(cpu_Assemble("TOOLBOX  A9F0 (LOADSEG)", 0, k68010).Code, bytesOf({0xA9F0}));
}

}  // namespace
