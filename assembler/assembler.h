#pragma once
// The one-line 68000/68010 assembler: it reads back the instruction field of
// a listing line exactly as the disassembler writes it, and what people type
// (lower case, "$" before hex, other blanks, Motorola's operand forms,
// branches without a size).
//
// Text is decoded into a cpu_AsmLine first (mnemonic, size, operands and
// comment as written), then encoded against the instruction table (which
// forms each mnemonic takes, and their bits). An error names the column,
// counted in characters of the text as typed, and what the assembler
// expected there; it yields no bytes. Unlike the disassembler it keeps no
// state between calls: any thread may assemble.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/types.h"

// Lines longer than this many characters are refused at the first one past it.
inline constexpr Int cpu_AsmMaxText = 128;

enum class cpu_AsmCpu : uint8_t { M68000, M68010 };

// The operand forms the decoder tells apart.
enum class cpu_AsmKind : uint8_t {
  DataReg,    // Dn
  AddrReg,    // An (SP is A7)
  Indirect,   // (An)
  PostInc,    // (An)+
  PreDec,     // -(An)
  Disp,       // d16(An), (d16,An)
  Index,      // d8(An,Xn.s), (d8,An,Xn.s)
  Absolute,   // a bare number: an address, a branch target, an A-line word
  PcDisp,     // (d16,PC), d16(PC): d16 is the displacement, as the listing shows it
  PcIndex,    // d8(PC,Xn.s)
  Immediate,  // #data
  RegList,    // <D01,A6> as listed, or D0-D1/A6
  CCR,
  SR,
  USP,
  Control,  // SFC, DFC, VBR (and USP, which is its own kind)
};

struct cpu_AsmOperand {
  cpu_AsmKind Kind = cpu_AsmKind::Absolute;
  Int Reg = 0;     // register 0-7; a control register's code (SFC 0, DFC 1, VBR 801)
  Int Value = 0;   // displacement, address or data
  Int Index = 0;   // index register: 0-7 D0-D7, 8-15 A0-A7
  bool IndexLong = false;
  uint16_t Mask = 0;  // register list: bit 0 D0 ... bit 7 D7, bit 8 A0 ... bit 15 A7
  // A register name that also reads as hex (A0-A7, D0-D7, DFC): where the
  // register makes no sense, the operand is that number.
  bool HexToo = false;
  Int HexValue = 0;
  Int Width = 0;             // ".W" 2 or ".L" 4 written after the operand, else 0
  bool Marked68010 = false;  // "CCR%"
  Int Column = 0;            // where the operand starts (1-based)
  Int ValueColumn = 0;       // where its number starts
  Int WidthColumn = 0;
  Int MarkColumn = 0;
};

enum class cpu_AsmSize : uint8_t { None, Byte, Word, Long, Short };

// One decoded line. Column 0 means the line decoded; otherwise Column and
// Expected tell the first thing that does not fit the syntax.
struct cpu_AsmLine {
  std::string Mnemonic;  // upper case, without "%" and size
  Int MnemonicColumn = 0;
  bool Marked68010 = false;
  Int MarkColumn = 0;
  cpu_AsmSize Size = cpu_AsmSize::None;
  Int SizeColumn = 0;
  std::array<cpu_AsmOperand, 2> Operands{};
  Int OperandCount = 0;
  // A-line words: "(NAME)" after the word, or the name alone.
  std::string TrapName;
  Int TrapNameColumn = 0;
  // The listing's comment: "{+10}" after a branch, "{1000}" after a
  // PC-relative operand. Signed when written with "+" or "-".
  bool HasComment = false;
  Int Comment = 0;
  Int CommentColumn = 0;
  // The comment follows the 25th character of the instruction field without
  // a blank: where the listing cuts a longer field to show its comment.
  bool MayBeCut = false;
  Int EndColumn = 0;  // the column after the last character read
  Int Column = 0;
  std::string Expected;
};

struct cpu_AsmResult {
  Bytes Code;       // the instruction, big-endian; empty after an error
  Int Column = 0;   // 0 when assembled, else the column of the error
  std::string Expected;  // what that column should hold
};

// Syntax only: mnemonic, size, operands, comment.
cpu_AsmLine cpu_AsmDecode(std::string_view text);
// The instruction at address (branch and DBcc targets, PC-relative comments).
cpu_AsmResult cpu_AsmEncode(const cpu_AsmLine& line, Int address, cpu_AsmCpu cpu);
// Both. A-line words are checked against the trap table, so cpu_InitTrapTable
// must have run, as it has for the listing.
cpu_AsmResult cpu_Assemble(std::string_view text, Int address, cpu_AsmCpu cpu);
// "Column 9: data register expected"; empty when assembled.
std::string cpu_AsmMessage(const cpu_AsmResult& result);
