/*
 * The instruction table the assembler matches against, and the lookups over it. Each row pairs a
 * mnemonic with its sizes, two operand specs and opcode and extension patterns, and Pattern's
 * consteval constructor turns those patterns into bits at compile time. findMnemonic looks up a
 * typed name in a map built once by rowsByName, one span of rows per name; a name missing from the
 * map is split into a family prefix and a condition code. A static_assert keeps each mnemonic's
 * rows contiguous, which the map needs. classText turns an operand class back into words for
 * messages.
 */
#include <map>
#include <string>

#include "assembler/internal.h"

namespace assembler {

namespace {

using K = cpu_AsmKind;
using P = Place;

// Operand classes. An address operand takes what the listing prints for
// that row, which is more than the processor runs: "MOVE.B D0,A1" and
// "CMPI.B #1,#2" are listed, so they are assembled.
constexpr Class Dn = bit(K::DataReg), An = bit(K::AddrReg);
// Memory includes #data, so it means any operand that is not a register; classText words it that
// way.
constexpr Class Memory = bit(K::Indirect) | bit(K::PostInc) | bit(K::PreDec) | bit(K::Disp) | bit(K::Index) |
                         bit(K::Absolute) | bit(K::PcDisp) | bit(K::PcIndex) | bit(K::Immediate);
// All holds no register list, control register, CCR, SR or USP; rows that take those name them
// separately.
constexpr Class All = Dn | An | Memory;
// AllButImm, AllButAn and AllButDn each drop one kind from All, e.g. the destination of ORI and
// the memory source of a register-number bit operation.
constexpr Class AllButImm = All & ~bit(K::Immediate);
constexpr Class AllButAn = All & ~An;
constexpr Class AllButDn = All & ~Dn;
// Memory without the PC-relative kinds and #data; only MOVES uses it.
constexpr Class Alterable = bit(K::Indirect) | bit(K::PostInc) | bit(K::PreDec) | bit(K::Disp) | bit(K::Index) |
                            bit(K::Absolute);
// Reg is what MOVES and MOVEC put into the 'r' field, where D0-D7 are 0-7 and A0-A7 8-15.
constexpr Class Reg = Dn | An;
// (An)+ and -(An) alone: the memory forms of SBCD, ABCD, SUBX, ADDX and CMPM.
constexpr Class Post = bit(K::PostInc), Pre = bit(K::PreDec);
// Plain (An) is taken as well as d16(An); both go through Place::MovepDisp.
constexpr Class MovepEa = bit(K::Disp) | bit(K::Indirect);
constexpr Class Data = bit(K::Immediate);
// A single Dn or An counts as a register list, so MOVEM takes one register as well as a list.
constexpr Class List = bit(K::RegList) | Dn | An;
// Branch targets and A-line words are typed as absolute addresses; the row's Place decides what
// becomes of them.
constexpr Class Target = bit(K::Absolute);
constexpr Class Ccr = bit(K::CCR), Sr = bit(K::SR), Usp = bit(K::USP);
// USP is in Control as well as in Usp, so MOVEC takes USP while the MOVE rows take it as a named
// register.
constexpr Class Control = bit(K::Control) | bit(K::USP);

// typed uses SizeRule's bits: 2|4|8|1 takes .B, .W, .L or no size, and no size means .W, so "ADD
// D0,D1" is "ADD.W D0,D1".
constexpr SizeRule BWL{2 | 4 | 8 | 1, cpu_AsmSize::Word};
constexpr SizeRule WL{4 | 8 | 1, cpu_AsmSize::Word};
// Without bit 1 this row never takes an unsized instruction, so an unsized "OR D0,(A0)" reaches
// the WL row after it and is a word operation, while "OR.B D0,(A0)" stops here.
constexpr SizeRule ByteOnly{2, cpu_AsmSize::Byte};  // a row that another takes without a size
constexpr SizeRule B{2 | 1, cpu_AsmSize::Byte};
constexpr SizeRule W{4 | 1, cpu_AsmSize::Word};
constexpr SizeRule L{8 | 1, cpu_AsmSize::Long};
// The implied size is None: the size follows from the operand, Dn or memory, not from the suffix.
constexpr SizeRule BL{2 | 8 | 1, cpu_AsmSize::None};  // bit operations: .B on memory, .L on Dn, not checked
// Only bit 1, so a size suffix on these rows is refused.
constexpr SizeRule Unsized{1, cpu_AsmSize::None};
// Bit 16 is .S. None as the implied size leaves the choice of form to the branch distance.
constexpr SizeRule Branch{1 | 2 | 4 | 16, cpu_AsmSize::None};  // .B is .S; none is the shortest that reaches

// Accepts nothing and is Place::Absent, so Row::count does not count it.
constexpr OperandSpec None{};

// Rows of one mnemonic stand together; the first whose operands fit decides,
// so where two encodings list the same text the first row is the one that
// comes back. The rows marked "typed" take forms that the listing never
// writes (ADD to An for ADDA, ADD #data for ADDI).
constexpr Row kRows[] = {
    // ---- group 0000: immediate operations, bit operations, MOVEP, MOVES
    {"ORI", B, {{{Data, P::Data}, {Ccr, P::Named}}}, "0000 0000 0011 1100"},
    {"ORI", W, {{{Data, P::Data}, {Sr, P::Named}}}, "0000 0000 0111 1100"},
    {"ORI", BWL, {{{Data, P::Data}, {AllButImm, P::Ea}}}, "0000 0000 ssee eeee"},
    {"ANDI", B, {{{Data, P::Data}, {Ccr, P::Named}}}, "0000 0010 0011 1100"},
    {"ANDI", W, {{{Data, P::Data}, {Sr, P::Named}}}, "0000 0010 0111 1100"},
    {"ANDI", BWL, {{{Data, P::Data}, {AllButImm, P::Ea}}}, "0000 0010 ssee eeee"},
    {"SUBI", BWL, {{{Data, P::Data}, {All, P::Ea}}}, "0000 0100 ssee eeee"},
    {"ADDI", BWL, {{{Data, P::Data}, {All, P::Ea}}}, "0000 0110 ssee eeee"},
    {"EORI", B, {{{Data, P::Data}, {Ccr, P::Named}}}, "0000 1010 0011 1100"},
    {"EORI", W, {{{Data, P::Data}, {Sr, P::Named}}}, "0000 1010 0111 1100"},
    {"EORI", BWL, {{{Data, P::Data}, {AllButImm, P::Ea}}}, "0000 1010 ssee eeee"},
    {"CMPI", BWL, {{{Data, P::Data}, {All, P::Ea}}}, "0000 1100 ssee eeee"},
    {"BTST", BL, {{{Data, P::BitNumber}, {All, P::Ea}}}, "0000 1000 00ee eeee", "0000 0000 nnnn nnnn", 0, 1},
    {"BTST", BL, {{{Dn, P::RegX}, {AllButAn, P::Ea}}}, "0000 xxx1 00ee eeee", "", 0, 0},
    {"BCHG", BL, {{{Data, P::BitNumber}, {All, P::Ea}}}, "0000 1000 01ee eeee", "0000 0000 nnnn nnnn", 0, 1},
    {"BCHG", BL, {{{Dn, P::RegX}, {AllButAn, P::Ea}}}, "0000 xxx1 01ee eeee", "", 0, 0},
    {"BCLR", BL, {{{Data, P::BitNumber}, {All, P::Ea}}}, "0000 1000 10ee eeee", "0000 0000 nnnn nnnn", 0, 1},
    {"BCLR", BL, {{{Dn, P::RegX}, {AllButAn, P::Ea}}}, "0000 xxx1 10ee eeee", "", 0, 0},
    {"BSET", BL, {{{Data, P::BitNumber}, {All, P::Ea}}}, "0000 1000 11ee eeee", "0000 0000 nnnn nnnn", 0, 1},
    {"BSET", BL, {{{Dn, P::RegX}, {AllButAn, P::Ea}}}, "0000 xxx1 11ee eeee", "", 0, 0},
    {"MOVEP", WL, {{{MovepEa, P::MovepDisp}, {Dn, P::RegX}}}, "0000 xxx1 0w00 1yyy"},
    {"MOVEP", WL, {{{Dn, P::RegX}, {MovepEa, P::MovepDisp}}}, "0000 xxx1 1w00 1yyy"},
    {"MOVES", BWL, {{{Alterable, P::Ea}, {Reg, P::GeneralReg}}}, "0000 1110 ssee eeee", "rrrr 0000 0000 0000", k68010},
    {"MOVES", BWL, {{{Reg, P::GeneralReg}, {Alterable, P::Ea}}}, "0000 1110 ssee eeee", "rrrr 1000 0000 0000", k68010},

    // ---- groups 0001-0011: MOVE, MOVEA; group 0100: the status and control registers
    {"MOVE", BWL, {{{All, P::Ea}, {All, P::MoveDest}}}, "00zz RRRM MMee eeee"},
    {"MOVE", W, {{{Sr, P::Named}, {All, P::Ea}}}, "0100 0000 11ee eeee", "", 0, 2},
    {"MOVE", W, {{{Ccr, P::Named}, {All, P::Ea}}}, "0100 0010 11ee eeee", "", k68010Operand, 2},
    {"MOVE", W, {{{All, P::Ea}, {Ccr, P::Named}}}, "0100 0100 11ee eeee", "", 0, 2},
    {"MOVE", W, {{{All, P::Ea}, {Sr, P::Named}}}, "0100 0110 11ee eeee", "", 0, 2},
    {"MOVE", L, {{{An, P::RegY}, {Usp, P::Named}}}, "0100 1110 0110 0yyy"},
    {"MOVE", L, {{{Usp, P::Named}, {An, P::RegY}}}, "0100 1110 0110 1yyy"},
    {"MOVEA", WL, {{{All, P::Ea}, {An, P::MoveDest}}}, "00zz RRRM MMee eeee"},
    {"MOVEC", L, {{{Control, P::ControlReg}, {Reg, P::GeneralReg}}}, "0100 1110 0111 1010", "rrrr kkkk kkkk kkkk", k68010},
    {"MOVEC", L, {{{Reg, P::GeneralReg}, {Control, P::ControlReg}}}, "0100 1110 0111 1011", "rrrr kkkk kkkk kkkk", k68010},

    // ---- group 0100
    {"LEA", L, {{{All, P::Ea}, {An, P::RegX}}}, "0100 xxx1 11ee eeee", "", kWidthShown, 4},
    {"CHK", W, {{{All, P::Ea}, {Dn, P::RegX}}}, "0100 xxx1 10ee eeee", "", 0, 2},
    {"NEGX", BWL, {{{All, P::Ea}, None}}, "0100 0000 ssee eeee"},
    {"CLR", BWL, {{{All, P::Ea}, None}}, "0100 0010 ssee eeee"},
    {"NEG", BWL, {{{All, P::Ea}, None}}, "0100 0100 ssee eeee"},
    {"NOT", BWL, {{{All, P::Ea}, None}}, "0100 0110 ssee eeee"},
    {"NBCD", B, {{{All, P::Ea}, None}}, "0100 1000 00ee eeee", "", 0, 1},
    {"SWAP", W, {{{Dn, P::RegY}, None}}, "0100 1000 0100 0yyy"},
    {"EXT", WL, {{{Dn, P::RegY}, None}}, "0100 1000 1w00 0yyy"},
    {"PEA", L, {{{AllButDn, P::Ea}, None}}, "0100 1000 01ee eeee", "", kWidthShown, 4},
    {"MOVEM", WL, {{{List, P::List}, {AllButDn, P::Ea}}}, "0100 1000 1wee eeee", "mmmm mmmm mmmm mmmm"},
    {"MOVEM", WL, {{{All, P::Ea}, {List, P::List}}}, "0100 1100 1wee eeee", "mmmm mmmm mmmm mmmm"},
    {"TST", BWL, {{{All, P::Ea}, None}}, "0100 1010 ssee eeee"},
    {"ILLEGAL", Unsized, {{None, None}}, "0100 1010 1111 1100"},
    {"TAS", B, {{{AllButImm, P::Ea}, None}}, "0100 1010 11ee eeee", "", 0, 1},
    {"JSR", Unsized, {{{All, P::Ea}, None}}, "0100 1110 10ee eeee", "", kWidthShown, 4},
    {"JMP", Unsized, {{{All, P::Ea}, None}}, "0100 1110 11ee eeee", "", kWidthShown, 4},
    {"TRAP", Unsized, {{{Data, P::Vector}, None}}, "0100 1110 0100 vvvv"},
    {"TRAP", Unsized, {{{Target, P::ALine}, None}}, "1010 ---- ---- ----"},
    {"LINK", W, {{{An, P::RegY}, {Data, P::DataWord}}}, "0100 1110 0101 0yyy"},
    {"UNLK", Unsized, {{{An, P::RegY}, None}}, "0100 1110 0101 1yyy"},
    {"RESET", Unsized, {{None, None}}, "0100 1110 0111 0000"},
    {"NOP", Unsized, {{None, None}}, "0100 1110 0111 0001"},
    {"STOP", Unsized, {{{Data, P::DataWord}, None}}, "0100 1110 0111 0010"},
    {"RTE", Unsized, {{None, None}}, "0100 1110 0111 0011"},
    {"RTD", Unsized, {{{Data, P::DataWord}, None}}, "0100 1110 0111 0100", "", k68010},
    {"RTS", Unsized, {{None, None}}, "0100 1110 0111 0101"},
    {"TRAPV", Unsized, {{None, None}}, "0100 1110 0111 0110"},
    {"RTR", Unsized, {{None, None}}, "0100 1110 0111 0111"},

    // ---- group 0101: ADDQ, SUBQ, Scc, DBcc; groups 0110 and 0111
    {"ADDQ", BWL, {{{Data, P::Quick}, {All, P::Ea}}}, "0101 xxx0 ssee eeee"},
    {"SUBQ", BWL, {{{Data, P::Quick}, {All, P::Ea}}}, "0101 xxx1 ssee eeee"},
    {"Scc", B, {{{AllButAn, P::Ea}, None}}, "0101 cccc 11ee eeee", "", 0, 1},
    {"DBcc", W, {{{Dn, P::RegY}, {Target, P::DbTarget}}}, "0101 cccc 1100 1yyy"},
    {"Bcc", Branch, {{{Target, P::Branch}, None}}, "0110 cccc dddd dddd"},
    {"MOVEQ", L, {{{Data, P::Data8}, {Dn, P::RegX}}}, "0111 xxx0 dddd dddd"},

    // ---- group 1000
    {"DIVU", W, {{{All, P::Ea}, {Dn, P::RegX}}}, "1000 xxx0 11ee eeee", "", 0, 2},
    {"DIVS", W, {{{All, P::Ea}, {Dn, P::RegX}}}, "1000 xxx1 11ee eeee", "", 0, 2},
    {"SBCD", B, {{{Dn, P::RegY}, {Dn, P::RegX}}}, "1000 xxx1 0000 0yyy"},
    {"SBCD", B, {{{Pre, P::RegY}, {Pre, P::RegX}}}, "1000 xxx1 0000 1yyy"},
    {"OR", BWL, {{{All, P::Ea}, {Dn, P::RegX}}}, "1000 xxx0 ssee eeee"},
    {"OR", ByteOnly, {{{Dn, P::RegX}, {Memory, P::Ea}}}, "1000 xxx1 ssee eeee"},
    {"OR", WL, {{{Dn, P::RegX}, {All, P::Ea}}}, "1000 xxx1 ssee eeee"},
    {"OR", B, {{{Data, P::Data}, {Ccr, P::Named}}}, "0000 0000 0011 1100"},  // typed
    {"OR", W, {{{Data, P::Data}, {Sr, P::Named}}}, "0000 0000 0111 1100"},   // typed
    {"OR", BWL, {{{Data, P::Data}, {AllButImm, P::Ea}}}, "0000 0000 ssee eeee"},  // typed

    // ---- groups 1001 and 1101
    {"SUBA", WL, {{{All, P::Ea}, {An, P::RegX}}}, "1001 xxxw 11ee eeee"},
    {"SUBX", BWL, {{{Dn, P::RegY}, {Dn, P::RegX}}}, "1001 xxx1 ss00 0yyy"},
    {"SUBX", BWL, {{{Pre, P::RegY}, {Pre, P::RegX}}}, "1001 xxx1 ss00 1yyy"},
    {"SUB", BWL, {{{All, P::Ea}, {Dn, P::RegX}}}, "1001 xxx0 ssee eeee"},
    {"SUB", BWL, {{{Dn, P::RegX}, {Memory, P::Ea}}}, "1001 xxx1 ssee eeee"},
    {"SUB", WL, {{{All, P::Ea}, {An, P::RegX}}}, "1001 xxxw 11ee eeee"},     // typed
    {"SUB", BWL, {{{Data, P::Data}, {All, P::Ea}}}, "0000 0100 ssee eeee"},  // typed
    {"ADDA", WL, {{{All, P::Ea}, {An, P::RegX}}}, "1101 xxxw 11ee eeee"},
    {"ADDX", BWL, {{{Dn, P::RegY}, {Dn, P::RegX}}}, "1101 xxx1 ss00 0yyy"},
    {"ADDX", BWL, {{{Pre, P::RegY}, {Pre, P::RegX}}}, "1101 xxx1 ss00 1yyy"},
    {"ADD", BWL, {{{All, P::Ea}, {Dn, P::RegX}}}, "1101 xxx0 ssee eeee"},
    {"ADD", BWL, {{{Dn, P::RegX}, {Memory, P::Ea}}}, "1101 xxx1 ssee eeee"},
    {"ADD", WL, {{{All, P::Ea}, {An, P::RegX}}}, "1101 xxxw 11ee eeee"},     // typed
    {"ADD", BWL, {{{Data, P::Data}, {All, P::Ea}}}, "0000 0110 ssee eeee"},  // typed

    // ---- group 1011
    {"CMPA", WL, {{{All, P::Ea}, {An, P::RegX}}}, "1011 xxxw 11ee eeee"},
    {"CMPM", BWL, {{{Post, P::RegY}, {Post, P::RegX}}}, "1011 xxx1 ss00 1yyy"},
    {"EOR", BWL, {{{Dn, P::RegX}, {AllButAn, P::Ea}}}, "1011 xxx1 ssee eeee"},
    {"EOR", B, {{{Data, P::Data}, {Ccr, P::Named}}}, "0000 1010 0011 1100"},      // typed
    {"EOR", W, {{{Data, P::Data}, {Sr, P::Named}}}, "0000 1010 0111 1100"},       // typed
    {"EOR", BWL, {{{Data, P::Data}, {AllButImm, P::Ea}}}, "0000 1010 ssee eeee"},  // typed
    {"CMP", BWL, {{{All, P::Ea}, {Dn, P::RegX}}}, "1011 xxx0 ssee eeee"},
    {"CMP", WL, {{{All, P::Ea}, {An, P::RegX}}}, "1011 xxxw 11ee eeee"},      // typed
    {"CMP", BWL, {{{Post, P::RegY}, {Post, P::RegX}}}, "1011 xxx1 ss00 1yyy"},  // typed
    {"CMP", BWL, {{{Data, P::Data}, {All, P::Ea}}}, "0000 1100 ssee eeee"},   // typed

    // ---- group 1100
    {"MULU", W, {{{All, P::Ea}, {Dn, P::RegX}}}, "1100 xxx0 11ee eeee", "", 0, 2},
    {"MULS", W, {{{All, P::Ea}, {Dn, P::RegX}}}, "1100 xxx1 11ee eeee", "", 0, 2},
    {"ABCD", B, {{{Dn, P::RegY}, {Dn, P::RegX}}}, "1100 xxx1 0000 0yyy"},
    {"ABCD", B, {{{Pre, P::RegY}, {Pre, P::RegX}}}, "1100 xxx1 0000 1yyy"},
    {"EXG", L, {{{Dn, P::RegX}, {Dn, P::RegY}}}, "1100 xxx1 0100 0yyy"},
    {"EXG", L, {{{An, P::RegX}, {An, P::RegY}}}, "1100 xxx1 0100 1yyy"},
    {"EXG", L, {{{Dn, P::RegX}, {An, P::RegY}}}, "1100 xxx1 1000 1yyy"},
    {"EXG", L, {{{An, P::RegY}, {Dn, P::RegX}}}, "1100 xxx1 1000 1yyy"},  // typed
    {"AND", BWL, {{{All, P::Ea}, {Dn, P::RegX}}}, "1100 xxx0 ssee eeee"},
    {"AND", BWL, {{{Dn, P::RegX}, {Memory, P::Ea}}}, "1100 xxx1 ssee eeee"},
    {"AND", B, {{{Data, P::Data}, {Ccr, P::Named}}}, "0000 0010 0011 1100"},      // typed
    {"AND", W, {{{Data, P::Data}, {Sr, P::Named}}}, "0000 0010 0111 1100"},       // typed
    {"AND", BWL, {{{Data, P::Data}, {AllButImm, P::Ea}}}, "0000 0010 ssee eeee"},  // typed

    // ---- group 1110: register shifts by a count or by Dx, memory shifts by one
    {"ASR", BWL, {{{Data, P::Quick}, {Dn, P::RegY}}}, "1110 xxx0 ss00 0yyy"},
    {"ASR", BWL, {{{Dn, P::RegX}, {Dn, P::RegY}}}, "1110 xxx0 ss10 0yyy"},
    {"ASR", W, {{{All, P::Ea}, None}}, "1110 0000 11ee eeee", "", 0, 2},
    {"ASL", BWL, {{{Data, P::Quick}, {Dn, P::RegY}}}, "1110 xxx1 ss00 0yyy"},
    {"ASL", BWL, {{{Dn, P::RegX}, {Dn, P::RegY}}}, "1110 xxx1 ss10 0yyy"},
    {"ASL", W, {{{All, P::Ea}, None}}, "1110 0001 11ee eeee", "", 0, 2},
    {"LSR", BWL, {{{Data, P::Quick}, {Dn, P::RegY}}}, "1110 xxx0 ss00 1yyy"},
    {"LSR", BWL, {{{Dn, P::RegX}, {Dn, P::RegY}}}, "1110 xxx0 ss10 1yyy"},
    {"LSR", W, {{{All, P::Ea}, None}}, "1110 0010 11ee eeee", "", 0, 2},
    {"LSL", BWL, {{{Data, P::Quick}, {Dn, P::RegY}}}, "1110 xxx1 ss00 1yyy"},
    {"LSL", BWL, {{{Dn, P::RegX}, {Dn, P::RegY}}}, "1110 xxx1 ss10 1yyy"},
    {"LSL", W, {{{All, P::Ea}, None}}, "1110 0011 11ee eeee", "", 0, 2},
    {"ROXR", BWL, {{{Data, P::Quick}, {Dn, P::RegY}}}, "1110 xxx0 ss01 0yyy"},
    {"ROXR", BWL, {{{Dn, P::RegX}, {Dn, P::RegY}}}, "1110 xxx0 ss11 0yyy"},
    {"ROXR", W, {{{All, P::Ea}, None}}, "1110 0100 11ee eeee", "", 0, 2},
    {"ROXL", BWL, {{{Data, P::Quick}, {Dn, P::RegY}}}, "1110 xxx1 ss01 0yyy"},
    {"ROXL", BWL, {{{Dn, P::RegX}, {Dn, P::RegY}}}, "1110 xxx1 ss11 0yyy"},
    {"ROXL", W, {{{All, P::Ea}, None}}, "1110 0101 11ee eeee", "", 0, 2},
    {"ROR", BWL, {{{Data, P::Quick}, {Dn, P::RegY}}}, "1110 xxx0 ss01 1yyy"},
    {"ROR", BWL, {{{Dn, P::RegX}, {Dn, P::RegY}}}, "1110 xxx0 ss11 1yyy"},
    {"ROR", W, {{{All, P::Ea}, None}}, "1110 0110 11ee eeee", "", 0, 2},
    {"ROL", BWL, {{{Data, P::Quick}, {Dn, P::RegY}}}, "1110 xxx1 ss01 1yyy"},
    {"ROL", BWL, {{{Dn, P::RegX}, {Dn, P::RegY}}}, "1110 xxx1 ss11 1yyy"},
    {"ROL", W, {{{All, P::Ea}, None}}, "1110 0111 11ee eeee", "", 0, 2},

    // ---- group 1010: A-line words by the kind the trap table gives them
    {"OSTRAP", Unsized, {{{Target, P::ALine}, None}}, "1010 ---- ---- ----"},
    {"TOOLBOX", Unsized, {{{Target, P::ALine}, None}}, "1010 ---- ---- ----"},
};

// The lookup takes one run of rows per mnemonic.
constexpr bool eachMnemonicInOneRun() {
  // Walks the rows once; wherever a new name starts, every earlier row is searched for that name,
  // so a name split into two runs returns false.
  const std::span<const Row> all(kRows);
  for (size_t i = 1; i < all.size(); ++i) {
    // Same name as the row before: still inside one run.
    if (std::string_view(all[i].name) == all[i - 1].name) continue;
    // j stops before i-1 because row i-1 is already known to have another name.
    for (size_t j = 0; j + 1 < i; ++j)
      if (std::string_view(all[j].name) == all[i].name) return false;
  }
  return true;
}
// Checked at compile time. Without it, a row placed away from its siblings would leave its name
// split: rowsByName's emplace keeps only the first run and the other row could never match.
static_assert(eachMnemonicInOneRun(), "rows of one mnemonic stand together");

// The condition names of each family, as the listing writes them and as
// people also write them (HS, LO; DBF for DBRA).
struct ConditionName {
  // The condition as written after the family prefix, in uppercase; lookups compare exactly.
  const char* name;
  // The 0-15 code findMnemonic returns as Mnemonic::condition.
  Int code;
};
// Bcc has no T or F: codes 0 and 1 are BRA and BSR. CC and HS share 4, CS and LO share 5.
constexpr ConditionName kBranchConditions[] = {
    {"RA", 0}, {"SR", 1}, {"HI", 2}, {"LS", 3}, {"CC", 4}, {"HS", 4}, {"CS", 5}, {"LO", 5}, {"NE", 6},
    {"EQ", 7}, {"VC", 8}, {"VS", 9}, {"PL", 10}, {"MI", 11}, {"GE", 12}, {"LT", 13}, {"GT", 14}, {"LE", 15},
};
// Scc takes T and F for codes 0 and 1, and no RA.
constexpr ConditionName kTestConditions[] = {
    {"T", 0},  {"F", 1},  {"HI", 2}, {"LS", 3}, {"CC", 4},  {"HS", 4},  {"CS", 5},  {"LO", 5},  {"NE", 6},
    {"EQ", 7}, {"VC", 8}, {"VS", 9}, {"PL", 10}, {"MI", 11}, {"GE", 12}, {"LT", 13}, {"GT", 14}, {"LE", 15},
};
// RA shares code 1 with F, so DBRA is assembled as DBF.
constexpr ConditionName kDecrementConditions[] = {
    {"T", 0},  {"F", 1},  {"RA", 1}, {"HI", 2}, {"LS", 3},  {"CC", 4},  {"HS", 4},  {"CS", 5},  {"LO", 5},
    {"NE", 6}, {"EQ", 7}, {"VC", 8}, {"VS", 9}, {"PL", 10}, {"MI", 11}, {"GE", 12}, {"LT", 13}, {"GT", 14},
    {"LE", 15},
};

// Ties a mnemonic prefix to the rows of its family and to the condition names allowed after it.
struct Family {
  const char* prefix;
  // Must be the name of rows in kRows; findMnemonic dereferences the result of looking it up
  // without a check.
  const char* rowName;
  std::span<const ConditionName> conditions;
};
// Longest prefix first: "DBRA" is DB + RA, not a B.
constexpr Family kFamilies[] = {
    {"DB", "DBcc", kDecrementConditions},
    {"B", "Bcc", kBranchConditions},
    {"S", "Scc", kTestConditions},
};

// The map is built on the first call; the initialization of a function-local static is
// thread-safe, and the map is never freed, so it lasts to exit. std::less<> lets find take a
// string_view without building a string.
const std::map<std::string, std::span<const Row>, std::less<>>& rowsByName() {
  static const auto* const table = [] {
    auto* byName = new std::map<std::string, std::span<const Row>, std::less<>>;
    const std::span<const Row> all(kRows);
    // i moves by the length of each run; j ends at the first row with another name or at the end.
    for (size_t i = 0; i < all.size();) {
      size_t j = i;
      while (j < all.size() && std::string_view(all[j].name) == all[i].name) ++j;
      // Each span points into kRows, which lives for the whole program, so the spans never dangle.
      byName->emplace(all[i].name, all.subspan(i, j - i));
      i = j;
    }
    return byName;
  }();
  return *table;
}

}  // namespace

// Whole names come first, so "BSET" and "BTST" find their own rows before "B" could be tried as a
// family prefix. Otherwise "BNE" is split into "B" and "NE" and returns the "Bcc" rows with code
// 6; "DBRA" gives the "DBcc" rows with code 1.
std::optional<Mnemonic> findMnemonic(std::string_view name) {
  const auto& byName = rowsByName();
  // Rows that are not a family carry condition 0.
  if (const auto it = byName.find(name); it != byName.end()) return Mnemonic{it->second, 0};
  for (const auto& family : kFamilies) {
    const std::string_view prefix = family.prefix;
    if (!name.starts_with(prefix)) continue;
    // Everything after the prefix must be one whole condition name: "BNEX" leaves "NEX", which
    // matches none.
    const std::string_view condition = name.substr(prefix.size());
    for (const auto& c : family.conditions)
      if (condition == c.name) return Mnemonic{byName.find(family.rowName)->second, c.code};
  }
  // Unknown names and unknown conditions (e.g. "BXX") both give nullopt; case matters, so "bne" is
  // unknown too.
  return std::nullopt;
}

// Only these two names; TRAP, which can also name an A-line word, is left to the caller as
// internal.h says.
bool isALineMnemonic(std::string_view name) { return name == "OSTRAP" || name == "TOOLBOX"; }

// An exact match gives that class's text. Otherwise the class is a union, named piece by piece:
// Reg|Data matches no entry, Reg fits first ("register"), Dn and An are then used up, and Data
// adds "#data", giving "register or #data".
std::string classText(Class c) {
  struct Named {
    Class accepts;
    const char* text;
  };
  // The order matters: the exact search returns the first equal entry, and the union search tries
  // wide classes before the narrow ones inside them.
  static constexpr Named kNames[] = {
      {All, "operand"},
      {AllButImm, "operand other than #data"},
      {AllButAn, "operand other than An"},
      {AllButDn, "operand other than Dn"},
      {Memory, "operand other than a register"},
      {Alterable, "memory operand (no PC, no #data)"},
      {List, "register list"},
      {Reg, "register"},
      {Dn, "data register"},
      {An, "address register"},
      {Post, "(An)+"},
      {Pre, "-(An)"},
      {MovepEa, "d16(An)"},
      {Data, "#data"},
      {Target, "target address"},
      {Ccr, "CCR"},
      {Sr, "SR"},
      {Usp, "USP"},
      {Control, "control register (SFC, DFC, USP, VBR)"},
  };
  for (const auto& n : kNames)
    if (n.accepts == c) return n.text;
  // A union of several rows' classes: name the parts that are named, widest first.
  std::string text;
  // The bits of c that no name has covered yet.
  Class left = c;
  for (const auto& n : kNames) {
    // A name is used only when all of its kinds are still uncovered and lie within c, so
    // overlapping names are never both given.
    if ((n.accepts & left) != n.accepts || (n.accepts & ~c) != 0) continue;
    if (!text.empty()) text += " or ";
    text += n.text;
    left &= ~n.accepts;
  }
  // Bits no name covers are left out of the text; when nothing fits at all (a lone register-list
  // bit, or zero) the text is "operand".
  return text.empty() ? "operand" : text;
}

}  // namespace assembler
