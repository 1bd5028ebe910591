// Every opcode word against Capstone, an independent 68000-family decoder: the
// length, the mnemonic with its size and condition, each operand and the
// comment, once the two notations are brought to one form. A wrong length
// shifts every line of a listing after it; a wrong name or operand misleads
// the reader of that one line.
#include <gtest/gtest.h>

#include <capstone/capstone.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "disassembler/disassembler.h"
#include "memory/mmu.h"
#include "monitor/program.h"
#include "tests/support/capture.h"

namespace {

constexpr Int kAt = 0x10000;
constexpr size_t kExtensionWords = 5;
using Words = std::array<uint16_t, kExtensionWords>;

// ---- Where the extension words come from -----------------------------------

// Fixed words after each opcode word. Bit 8 is clear in all of them: Capstone
// reads an index word with bit 8 set as the 68020 full format even in 68010
// mode, while the 68000 and 68010 only have the one-word brief format, so such
// words would make every indexed operand differ.
struct ExtensionSet {
  const char* name;
  Words words;
};
constexpr ExtensionSet kExtensionSets[] = {
    // MOVEC D1,DFC; index 1(An,D1.W); small immediates and displacements.
    {"data registers", {0x1001, 0x0010, 0x0020, 0x0030, 0x0040}},
    // MOVEC VBR and MOVES register to memory with A0; index A0.L; negative displacements.
    {"address registers", {0x8801, 0x7EFE, 0x2468, 0x0ACE, 0x1257}},
    // Zero displacements, masks and immediates, as in cleared memory.
    {"zeros", {0x0000, 0x8000, 0x0004, 0x0006, 0x0008}},
};

// Drawn words, new ones for every opcode word. SplitMix64 gives the same words
// with every compiler and library, which the standard distributions do not.
class WordGenerator {
 public:
  explicit WordGenerator(uint64_t seed) : state_(seed) {}
  uint16_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return static_cast<uint16_t>((z ^ (z >> 31)) >> 48);
  }

 private:
  uint64_t state_;
};
constexpr uint64_t kDefaultSeed = 0x68010;

// QUORVEL_CAPSTONE_SEED (decimal or 0x hex) draws other words; the summary
// line names the seed of every run.
uint64_t drawSeed() {
  const char* text = std::getenv("QUORVEL_CAPSTONE_SEED");
  return text ? std::strtoull(text, nullptr, 0) : kDefaultSeed;
}

// Mode 6, or mode 7 with register 3, in a 6-bit mode/register field.
constexpr bool indexedMode(unsigned mode, unsigned reg) { return mode == 6 || (mode == 7 && reg == 3); }

// The 68000 and 68010 read the brief index word only and ignore its bits 8-10;
// Capstone 4.0.2 reads bit 8 as the 68020 full format and bits 9-10 as its
// scale, even in 68010 mode. Drawn words keep those bits clear after an opcode
// with an indexed effective address (bits 0-5, or a MOVE's destination in bits
// 6-11), wherever the index word falls among them; after every other opcode
// all sixteen bits are drawn.
bool mayHaveIndexWord(uint16_t opcode) {
  const bool move = (opcode >> 12) >= 1 && (opcode >> 12) <= 3;
  return indexedMode((opcode >> 3) & 7, opcode & 7) || (move && indexedMode((opcode >> 6) & 7, (opcode >> 9) & 7));
}

// ---- The notation of both sides, brought to one form -----------------------

std::string hex(uint64_t value) {
  char digits[17];
  const auto end = std::to_chars(digits, digits + 16, value, 16).ptr;
  std::string text(digits, end);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
std::string signedHex(int64_t value) { return value < 0 ? "-" + hex(static_cast<uint64_t>(-value)) : hex(value); }
std::string hex4(unsigned value) {
  std::string text = hex(value & 0xFFFF);
  return std::string(4 - text.size(), '0') + text;
}
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
int64_t signExtend(uint64_t value, int bits) {
  const uint64_t sign = uint64_t{1} << (bits - 1);
  value &= (sign << 1) - 1;
  return static_cast<int64_t>(value ^ sign) - static_cast<int64_t>(sign);
}

// Both sides in one form: the listing's notation (upper case, hex without
// prefix, no blanks), with the differences of notation below taken out.
struct Canonical {
  bool known = false;  // false: the listing's "???", Capstone's "dc.w" or no instruction
  Int length = 0;
  std::string mnemonic;  // with size and condition, and the listing's "%"
  std::vector<std::string> operands;
  std::string comment;  // a branch's "+d"/"-d", or a PC-relative target
};

// A reader of one operand text: literals, hex numbers, register digits.
struct Scan {
  std::string_view rest;
  bool done() const { return rest.empty(); }
  bool literal(std::string_view text) {
    if (rest.substr(0, text.size()) != text) return false;
    rest.remove_prefix(text.size());
    return true;
  }
  // Hex digits after "$" or "0x".
  bool number(uint64_t& value) {
    if (!literal("$") && !literal("0x")) return false;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, 16);
    if (error != std::errc{}) return false;
    rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    return true;
  }
  bool signedNumber(int64_t& value) {
    const bool negative = literal("-");
    uint64_t magnitude = 0;
    if (!number(magnitude)) return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
  }
  bool reg(char letter, int& n) {
    if (rest.size() < 2 || rest[0] != letter || rest[1] < '0' || rest[1] > '7') return false;
    n = rest[1] - '0';
    rest.remove_prefix(2);
    return true;
  }
  // Either kind of register as a number 0-15 (d0-d7, a0-a7).
  bool anyReg(int& k) {
    int n = 0;
    if (reg('d', n)) {
      k = n;
      return true;
    }
    if (reg('a', n)) {
      k = 8 + n;
      return true;
    }
    return false;
  }
};

std::string regName(int k) { return std::string(1, k < 8 ? 'D' : 'A') + static_cast<char>('0' + (k & 7)); }

// A MOVEM register list as a set (bit k: D0-D7, A0-A7), written in the
// listing's normal order.
std::string registerList(unsigned mask) {
  std::string text = "<";
  for (int half = 0; half < 2; ++half) {
    if (!((mask >> (8 * half)) & 0xFF)) continue;
    if (text.size() > 1) text += ',';
    text += half ? 'A' : 'D';
    for (int n = 0; n < 8; ++n)
      if ((mask >> (8 * half + n)) & 1) text += static_cast<char>('0' + n);
  }
  return text + ">";
}

// An index register and its size, "d1.w" as "D1.W".
bool indexRegister(Scan& s, std::string& out) {
  int k = 0;
  if (!s.anyReg(k)) return false;
  if (s.literal(".w"))
    out = regName(k) + ".W";
  else if (s.literal(".l"))
    out = regName(k) + ".L";
  else
    return false;
  return true;
}

// What a Capstone operand depends on besides its text.
struct CapstoneContext {
  bool registerList;     // MOVEM: a bare register or "#$0" is a register list
  std::string* comment;  // receives a PC-relative target
};

bool listForm(Scan& s, const CapstoneContext& c, std::string& out) {
  if (!c.registerList) return false;
  if (s.literal("#$0")) {
    out = registerList(0);
    return s.done();
  }
  unsigned mask = 0;
  do {
    int first = 0, last = 0;
    if (!s.anyReg(first)) return false;
    last = first;
    if (s.literal("-") && !s.anyReg(last)) return false;
    for (int k = first; k <= last; ++k) mask |= 1u << k;
  } while (s.literal("/"));
  out = registerList(mask);
  return s.done();
}

bool indirectForm(Scan& s, const CapstoneContext&, std::string& out) {
  int n = 0;
  const bool predecrement = s.literal("-");
  if (!s.literal("(") || !s.reg('a', n) || !s.literal(")")) return false;
  const bool postincrement = !predecrement && s.literal("+");
  out = std::string(predecrement ? "-" : "") + "(" + regName(8 + n) + ")" + (postincrement ? "+" : "");
  return s.done();
}

bool displacementForm(Scan& s, const CapstoneContext&, std::string& out) {
  int64_t d = 0;
  int n = 0;
  if (!s.signedNumber(d) || !s.literal("(") || !s.reg('a', n) || !s.literal(")")) return false;
  out = hex(static_cast<uint64_t>(d) & 0xFFFF) + "(" + regName(8 + n) + ")";
  return s.done();
}

bool indexForm(Scan& s, const CapstoneContext&, std::string& out) {
  int64_t d = 0;
  int n = 0;
  std::string index;
  if (!s.literal("(") && !(s.signedNumber(d) && s.literal("("))) return false;
  if (!s.reg('a', n) || !s.literal(",") || !indexRegister(s, index) || !s.literal(")")) return false;
  out = signedHex(d) + "(" + regName(8 + n) + "," + index + ")";
  return s.done();
}

// Capstone counts a PC-relative target from the opcode word + 2 wherever the
// extension word is; taking that back gives the raw displacement.
bool pcDisplacementForm(Scan& s, const CapstoneContext& c, std::string& out) {
  uint64_t target = 0;
  if (!s.number(target) || !s.literal("(pc)")) return false;
  out = "(" + hex((target - (kAt + 2)) & 0xFFFF) + ",PC)";
  *c.comment = hex(target);
  return s.done();
}

bool pcIndexForm(Scan& s, const CapstoneContext&, std::string& out) {
  uint64_t target = 0;
  std::string index;
  if (!s.number(target) || !s.literal("(pc,") || !indexRegister(s, index) || !s.literal(")")) return false;
  out = signedHex(signExtend(target - (kAt + 2), 8)) + "(PC," + index + ")";
  return s.done();
}

bool absoluteShortForm(Scan& s, const CapstoneContext&, std::string& out) {
  uint64_t address = 0;
  if (!s.number(address) || !s.literal(".w")) return false;
  out = hex(address);
  return s.done();
}

bool absoluteLongForm(Scan& s, const CapstoneContext&, std::string& out) {
  uint64_t address = 0;
  if (!s.number(address) || !s.literal(".l")) return false;
  out = hex(address);
  return s.done();
}

bool immediateForm(Scan& s, const CapstoneContext&, std::string& out) {
  uint64_t value = 0;
  if (!s.literal("#") || !s.number(value)) return false;
  out = "#" + hex(value);
  return s.done();
}

bool addressForm(Scan& s, const CapstoneContext&, std::string& out) {
  uint64_t address = 0;
  if (!s.number(address)) return false;
  out = hex(address);
  return s.done();
}

// The 68010 has four control registers; the listing writes "???" for every
// other code, where Capstone writes "invalid" or, in 68010 mode too, the name
// a later processor gives it.
bool registerForm(Scan& s, const CapstoneContext&, std::string& out) {
  static constexpr std::string_view kNotOn68010[] = {"invalid", "cacr", "caar", "msp",   "isp", "tc", "itt0",
                                                     "itt1",    "dtt0", "dtt1", "mmusr", "urp", "srp"};
  if (s.rest == "sp") {
    out = "A7";
    return true;
  }
  if (std::find(std::begin(kNotOn68010), std::end(kNotOn68010), s.rest) != std::end(kNotOn68010)) {
    out = "???";
    return true;
  }
  if (s.rest.empty()) return false;
  for (char c : s.rest)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  out = upper(s.rest);
  return true;
}

// Capstone's operand forms (blanks taken out) and the listing's. The first
// row that reads the whole operand writes it as the listing does; what no row
// reads is compared as Capstone wrote it, in upper case. width: what the
// listing appends to the address operand of LEA, PEA, JSR and JMP (by the
// width code: their size, 4, for the register forms).
struct OperandForm {
  const char* name;
  const char* capstone;
  const char* listing;
  const char* width;
  bool (*rewrite)(Scan&, const CapstoneContext&, std::string& out);
};
constexpr OperandForm kOperandForms[] = {
    {"register list", "d0-d1/a6; #$0 when empty", "<D01,A6>; <>; in -(An) order <A6,D10>", "", listForm},
    {"indirect", "(a0), (a0)+, -(a0)", "(A0), (A0)+, -(A0)", ".L", indirectForm},
    {"displacement", "-$2(a6): signed", "FFFE(A6): the raw word", ".W", displacementForm},
    {"index", "-$4(a0, d1.w); (a0, a1.l) for 0", "-4(A0,D1.W); 0(A0,A1.L)", ".W", indexForm},
    {"PC displacement", "$11003(pc): the target, from the opcode + 2", "(1001,PC): the raw word", "",
     pcDisplacementForm},
    {"PC index", "$1000a(pc, d0.l): the target, from the opcode + 2", "8(PC,D0.L): the signed byte", ".W", pcIndexForm},
    {"absolute short", "$1234.w", "1234", ".W", absoluteShortForm},
    {"absolute long", "$10000.l", "10000", ".L", absoluteLongForm},
    {"immediate", "#$1f, #0x1f", "#1F", ".L", immediateForm},
    {"branch target", "$1012", "1012", "", addressForm},
    {"register", "d0, a7, sp, sr, ccr, usp, vbr; invalid, cacr, msp ...", "D0, A7, A7, SR, CCR, USP, VBR; ???", ".L",
     registerForm},
};

// Capstone writes a size on instructions that have only one; the listing
// writes none. Scc (st.b, shi.b ...) drops it as well.
enum class When { Always, SingleOperand, StatusRegister };
struct ImpliedSize {
  std::string_view mnemonic;
  When when;
};
constexpr ImpliedSize kImpliedSizes[] = {
    {"lea", When::Always},         {"pea", When::Always},
    {"chk", When::Always},         {"divu", When::Always},
    {"divs", When::Always},        {"mulu", When::Always},
    {"muls", When::Always},        {"tas", When::Always},
    {"nbcd", When::Always},        {"exg", When::Always},
    {"abcd", When::Always},        {"sbcd", When::Always},
    {"link", When::Always},        {"btst", When::Always},
    {"bchg", When::Always},        {"bclr", When::Always},
    {"bset", When::Always},        {"move", When::StatusRegister},  // move.w sr,d0; move.w d0,ccr; move usp
    {"asl", When::SingleOperand},  {"asr", When::SingleOperand},
    {"lsl", When::SingleOperand},  // shifts in memory
    {"lsr", When::SingleOperand},  {"rol", When::SingleOperand},
    {"ror", When::SingleOperand},  {"roxl", When::SingleOperand},
    {"roxr", When::SingleOperand},
};
bool isScc(unsigned id) { return id >= M68K_INS_ST && id <= M68K_INS_SLE; }
bool isBranch(unsigned id) { return id >= M68K_INS_BHS && id <= M68K_INS_BSR; }

bool impliedSize(std::string_view base, const std::vector<std::string>& operands) {
  for (const auto& rule : kImpliedSizes) {
    if (base != rule.mnemonic) continue;
    switch (rule.when) {
      case When::Always:
        return true;
      case When::SingleOperand:
        return operands.size() == 1;
      case When::StatusRegister:
        return std::any_of(operands.begin(), operands.end(),
                           [](const std::string& o) { return o == "SR" || o == "CCR" || o == "USP"; });
    }
  }
  return false;
}

// Operands split at the commas between them, not those inside parentheses or lists.
std::vector<std::string_view> splitOperands(std::string_view text) {
  std::vector<std::string_view> parts;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '<' || c == '{' || c == '[') ++depth;
    if (c == ')' || c == '>' || c == '}' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) parts.push_back(text.substr(start));
  return parts;
}

std::string withoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

Canonical capstoneCanonical(const cs_insn& insn, uint16_t opcode) {
  Canonical out;
  out.known = true;
  out.length = insn.size;
  const std::string_view mnemonic = insn.mnemonic;
  const std::string_view base = mnemonic.substr(0, mnemonic.find('.'));
  const bool widthShown = base == "lea" || base == "pea" || base == "jsr" || base == "jmp";
  const std::string ops = withoutBlanks(insn.op_str);
  std::string target;
  const CapstoneContext context{insn.id == M68K_INS_MOVEM, &target};
  for (std::string_view operand : splitOperands(ops)) {
    std::string text = upper(operand);
    for (const auto& form : kOperandForms) {
      Scan s{operand};
      std::string rewritten;
      target.clear();
      if (form.rewrite(s, context, rewritten)) {
        text = rewritten + (widthShown && out.operands.empty() ? form.width : "");
        if (!target.empty()) out.comment = target;
        break;
      }
    }
    out.operands.push_back(text);
  }
  // Capstone writes MOVEC's general register first in both directions.
  if (insn.id == M68K_INS_MOVEC && !(opcode & 1) && out.operands.size() == 2)
    std::swap(out.operands[0], out.operands[1]);

  const size_t dot = mnemonic.find('.');
  std::string size = dot == std::string_view::npos ? "" : upper(mnemonic.substr(dot));
  if (isBranch(insn.id)) {
    if (size == ".B") size = ".S";  // a short branch
    // The listing's comment: the displacement from the opcode word + 2.
    const int64_t d = static_cast<int64_t>(std::strtoull(out.operands.at(0).c_str(), nullptr, 16)) - (kAt + 2);
    out.comment = (d < 0 ? "-" : "+") + hex(static_cast<uint64_t>(d < 0 ? -d : d));
  }
  if (isScc(insn.id) || impliedSize(base, out.operands)) size.clear();
  out.mnemonic = upper(base) + size;
  return out;
}

// The listing's own notation: a predecrement MOVEM lists its registers in
// reverse order (read back as a set here); the comment is "{+d}", "{-d}",
// "{00}" or "{target}". The instruction field is read whole, before the
// composed text cuts it where a comment follows.
Canonical listingCanonical(Int length) {
  Canonical out;
  out.length = length;
  const std::string_view text = cpu_DisText;
  out.known = text != "???";
  if (!out.known) return out;
  const size_t blank = text.find(' ');
  out.mnemonic = std::string(text.substr(0, blank));
  if (blank != std::string_view::npos) {
    for (std::string_view operand : splitOperands(text.substr(text.find_first_not_of(' ', blank)))) {
      if (operand.size() >= 2 && operand.front() == '<') {
        unsigned mask = 0;
        int half = 0;
        for (char c : operand) {
          if (c == 'D' || c == 'A') half = c == 'A' ? 8 : 0;
          if (c >= '0' && c <= '7') mask |= 1u << (half + c - '0');
        }
        out.operands.push_back(registerList(mask));
      } else {
        out.operands.emplace_back(operand);
      }
    }
  }
  std::string_view comment = cpu_DisComment;
  if (comment.size() >= 2) comment = comment.substr(1, comment.size() - 2);
  out.comment = comment == "00" ? "+0" : std::string(comment);
  return out;
}

// ---- What may differ, and where --------------------------------------------

// What differs between the two forms of one word.
enum class Part {
  Length,
  Mnemonic,
  Mark68010,  // the listing's "%" behind a 68010 instruction (or CCR), the rest equal
  FirstOperand,
  SecondOperand,
  ExtraOperand,    // Capstone shows more operands than the listing
  MissingOperand,  // the listing shows more operands than Capstone
  Comment,         // the branch displacement or the PC-relative target
  ListingUnknown,  // the listing's "???" where Capstone decodes
  CapstoneDeclines,
  // Capstone declines only because bits that the manual draws as 0 are set in
  // the first extension word; with them cleared it decodes, and the rest is
  // compared.
  ZeroBits,
  Instruction,  // Capstone decodes another processor's instruction: every part
};
const char* partName(Part part) {
  switch (part) {
    case Part::Length:
      return "length";
    case Part::Mnemonic:
      return "mnemonic";
    case Part::Mark68010:
      return "68010 mark";
    case Part::FirstOperand:
      return "first operand";
    case Part::SecondOperand:
      return "second operand";
    case Part::ExtraOperand:
      return "extra operand";
    case Part::MissingOperand:
      return "missing operand";
    case Part::Comment:
      return "comment";
    case Part::ListingUnknown:
      return "listing ???";
    case Part::CapstoneDeclines:
      return "Capstone declines";
    case Part::ZeroBits:
      return "zero bits";
    case Part::Instruction:
      return "instruction";
  }
  return "?";
}

// An opcode pattern as the manual draws it: '0' and '1' fixed bits, '-' any
// bit, blanks only for reading.
struct OpcodePattern {
  uint16_t mask = 0, match = 0;
  consteval OpcodePattern(const char* bits) {
    int count = 0;
    for (; *bits; ++bits) {
      if (*bits == ' ') continue;
      if (*bits != '0' && *bits != '1' && *bits != '-') throw "pattern: only 0, 1, - and blanks";
      mask = static_cast<uint16_t>(mask << 1 | (*bits != '-'));
      match = static_cast<uint16_t>(match << 1 | (*bits == '1'));
      ++count;
    }
    if (count != 16) throw "pattern: 16 bits";
  }
  constexpr bool matches(uint16_t word) const { return (word & mask) == match; }
};

// Effective-address classes of bits 0-5, as the manual's tables of allowed
// modes name them.
enum EaClass : unsigned {
  kDn,
  kAn,
  kInd,
  kPostInc,
  kPreDec,
  kDisp,
  kIndex,
  kAbsW,
  kAbsL,
  kPcDisp,
  kPcIndex,
  kImm,
  kNoMode
};
using EaSet = uint16_t;
constexpr EaSet bit(EaClass c) { return static_cast<EaSet>(1u << c); }
constexpr EaSet kAllEa = 0x1FFF;
constexpr EaSet kMemoryAlterable =
    bit(kInd) | bit(kPostInc) | bit(kPreDec) | bit(kDisp) | bit(kIndex) | bit(kAbsW) | bit(kAbsL);
constexpr EaSet kDataAlterable = kMemoryAlterable | bit(kDn);
constexpr EaSet kAlterable = kDataAlterable | bit(kAn);
constexpr EaSet kData = kDataAlterable | bit(kPcDisp) | bit(kPcIndex) | bit(kImm);
constexpr EaSet kControl =
    bit(kInd) | bit(kDisp) | bit(kIndex) | bit(kAbsW) | bit(kAbsL) | bit(kPcDisp) | bit(kPcIndex);
constexpr EaSet kAllModes = kAllEa & ~bit(kNoMode);
// The words whose effective address the manual does not allow.
constexpr EaSet outside(EaSet allowed) { return kAllEa & ~allowed; }

EaClass eaClass(uint16_t opcode) {
  const unsigned mode = (opcode >> 3) & 7, reg = opcode & 7;
  if (mode < 7) return static_cast<EaClass>(mode);
  return reg <= 4 ? static_cast<EaClass>(kAbsW + reg) : kNoMode;
}

// A difference that is meant: the first row whose pattern matches the opcode,
// whose part is the part that differs and whose effective-address classes
// hold the opcode's effective address (bits 0-5, or a MOVE's destination in
// bits 6-11) excuses it. zeroBits: the bits of the first extension word that
// a ZeroBits row clears for Capstone.
struct Exception {
  OpcodePattern words;
  Part part;
  const char* reason;
  EaSet ea = kAllEa;
  bool destination = false;
  uint16_t zeroBits = 0;
};

constexpr const char* kPcFromOpcode =
    "Capstone 4.0.2 counts a PC-relative target from the opcode word + 2; the 68000 counts it from the "
    "displacement word, which here follows another extension word";

// clang-format off
constexpr Exception kExceptions[] = {
    // By design of the listing.
    {"1010 ---- ---- ----", Part::CapstoneDeclines,
     "A-line words list with their Macintosh trap kind and name; Capstone shows them as data"},
    {"0000 1110 ---- ----", Part::Mark68010, "MOVES% marks a 68010 instruction"},
    {"0100 1110 0111 101-", Part::Mark68010, "MOVEC% marks a 68010 instruction"},
    {"0100 1110 0111 0100", Part::Mark68010, "RTD% marks a 68010 instruction"},
    {"0100 0010 11-- ----", Part::Mark68010, "MOVE CCR%,<ea> marks the 68010's MOVE from CCR"},
    {"0100 1000 0100 1---", Part::Mnemonic, "BKPT (68010) lists as PEA An.L, as the listing's PEA row prints it"},
    {"0100 1000 0100 1---", Part::FirstOperand, "BKPT (68010) lists as PEA An.L, as the listing's PEA row prints it"},
    {"0110 ---- 1111 1111", Part::CapstoneDeclines,
     "a short branch by -1 (an odd target) on the 68000/68010; Capstone declines the 68020's 32-bit form there"},
    {"0100 0100 1111 1100", Part::FirstOperand,
     "MOVE to CCR reads a word and keeps its low byte: the listing shows the word, Capstone 4.0.2 the byte"},

    // Bits that the manual draws as 0 in the first extension word and the
    // 68000 ignores: the listing ignores them too, Capstone declines the word.
    {"0000 00-0 0011 1100", Part::ZeroBits, "ORI, ANDI to CCR: the immediate's high byte", kAllEa, false, 0xFF00},
    {"0000 1010 0011 1100", Part::ZeroBits, "EORI to CCR: the immediate's high byte", kAllEa, false, 0xFF00},
    {"0000 1000 ---- ----", Part::ZeroBits,
     "BTST, BCHG, BCLR, BSET #: bits 8-15 of the bit number", kAllEa, false, 0xFF00},
    {"0000 1110 ---- ----", Part::ZeroBits, "MOVES: bits 0-10 of the register word", kAllEa, false, 0x07FF},

    // Effective addresses that the manual does not allow for the instruction:
    // the listing prints the instruction as its row does ("?EA?" for modes
    // 7/5-7), Capstone declines the word. Each row names the instruction and
    // the modes it allows; the row covers the other modes.
    {"0000 00-0 0--- ----", Part::CapstoneDeclines,
     "ORI, ANDI .B/.W: data alterable, and CCR/SR", outside(kDataAlterable | bit(kImm))},
    {"0000 1010 0--- ----", Part::CapstoneDeclines,
     "EORI .B/.W: data alterable, and CCR/SR", outside(kDataAlterable | bit(kImm))},
    {"0000 0--0 10-- ----", Part::CapstoneDeclines,
     "ORI, ANDI, SUBI, ADDI .L: data alterable", outside(kDataAlterable)},
    {"0000 1010 10-- ----", Part::CapstoneDeclines, "EORI.L: data alterable", outside(kDataAlterable)},
    {"0000 01-0 0--- ----", Part::CapstoneDeclines, "SUBI, ADDI .B/.W: data alterable", outside(kDataAlterable)},
    {"0000 1100 0--- ----", Part::CapstoneDeclines,
     "CMPI .B/.W: data alterable (Capstone takes the 68020's PC forms too)",
     outside(kDataAlterable | bit(kPcDisp) | bit(kPcIndex))},
    {"0000 1100 10-- ----", Part::CapstoneDeclines,
     "CMPI.L: data alterable (Capstone takes the 68020's PC forms too)",
     outside(kDataAlterable | bit(kPcDisp) | bit(kPcIndex))},
    {"0000 0--0 11-- ----", Part::CapstoneDeclines, "ORI, ANDI, SUBI, ADDI with size 3: listed with \".?\""},
    {"0000 1010 11-- ----", Part::CapstoneDeclines, "EORI with size 3: listed with \".?\""},
    {"0000 1100 11-- ----", Part::CapstoneDeclines, "CMPI with size 3: listed with \".?\""},
    {"0000 1110 11-- ----", Part::CapstoneDeclines, "MOVES with size 3: listed with \".?\""},
    {"0000 1110 0--- ----", Part::CapstoneDeclines, "MOVES .B/.W: memory alterable", outside(kMemoryAlterable)},
    {"0000 1110 10-- ----", Part::CapstoneDeclines, "MOVES.L: memory alterable", outside(kMemoryAlterable)},
    {"0000 1000 00-- ----", Part::CapstoneDeclines,
     "BTST #: data, but no immediate", outside(kDataAlterable | bit(kPcDisp) | bit(kPcIndex))},
    {"0000 1000 01-- ----", Part::CapstoneDeclines, "BCHG #: data alterable", outside(kDataAlterable)},
    {"0000 1000 1--- ----", Part::CapstoneDeclines, "BCLR, BSET #: data alterable", outside(kDataAlterable)},
    {"0000 ---1 00-- ----", Part::CapstoneDeclines, "BTST Dn: data (An: MOVEP)", outside(kData | bit(kAn))},
    {"0000 ---1 01-- ----", Part::CapstoneDeclines,
     "BCHG Dn: data alterable (An: MOVEP)", outside(kDataAlterable | bit(kAn))},
    {"0000 ---1 1--- ----", Part::CapstoneDeclines,
     "BCLR, BSET Dn: data alterable (An: MOVEP)", outside(kDataAlterable | bit(kAn))},
    {"0001 ---- ---- ----", Part::CapstoneDeclines, "MOVE.B source: data", outside(kData)},
    {"001- ---- ---- ----", Part::CapstoneDeclines, "MOVE.W/.L source: any mode", outside(kAllModes)},
    {"0001 ---- ---- ----", Part::CapstoneDeclines,
     "MOVE.B destination: data alterable", outside(kDataAlterable), true},
    {"001- ---- ---- ----", Part::CapstoneDeclines,
     "MOVE.W/.L destination: alterable (An: MOVEA)", outside(kAlterable), true},
    {"0100 0--0 0--- ----", Part::CapstoneDeclines,
     "NEGX, CLR, NEG, NOT .B/.W: data alterable", outside(kDataAlterable)},
    {"0100 0--0 10-- ----", Part::CapstoneDeclines, "NEGX, CLR, NEG, NOT .L: data alterable", outside(kDataAlterable)},
    {"0100 00-0 11-- ----", Part::CapstoneDeclines, "MOVE from SR, from CCR: data alterable", outside(kDataAlterable)},
    {"0100 01-0 11-- ----", Part::CapstoneDeclines, "MOVE to CCR, to SR: data", outside(kData)},
    {"0100 ---1 10-- ----", Part::CapstoneDeclines, "CHK: data", outside(kData)},
    {"0100 ---1 11-- ----", Part::CapstoneDeclines, "LEA: control", outside(kControl)},
    {"0100 1000 00-- ----", Part::CapstoneDeclines, "NBCD: data alterable", outside(kDataAlterable)},
    {"0100 1000 01-- ----", Part::CapstoneDeclines,
     "PEA: control (Dn: SWAP, An: BKPT)", outside(kControl | bit(kDn) | bit(kAn))},
    {"0100 1000 1--- ----", Part::CapstoneDeclines,
     "MOVEM to memory: control alterable and -(An) (Dn: EXT)", outside((kMemoryAlterable & ~bit(kPostInc)) | bit(kDn))},
    {"0100 1100 1--- ----", Part::CapstoneDeclines,
     "MOVEM from memory: control and (An)+", outside(kControl | bit(kPostInc))},
    {"0100 1010 0--- ----", Part::CapstoneDeclines, "TST .B/.W: data alterable", outside(kDataAlterable)},
    {"0100 1010 10-- ----", Part::CapstoneDeclines, "TST.L: data alterable", outside(kDataAlterable)},
    {"0100 1010 11-- ----", Part::CapstoneDeclines,
     "TAS: data alterable (#: ILLEGAL)", outside(kDataAlterable | bit(kImm))},
    {"0100 1110 1--- ----", Part::CapstoneDeclines, "JSR, JMP: control", outside(kControl)},
    {"0101 ---- 00-- ----", Part::CapstoneDeclines, "ADDQ, SUBQ .B: data alterable", outside(kDataAlterable)},
    {"0101 ---- 01-- ----", Part::CapstoneDeclines, "ADDQ, SUBQ .W: alterable", outside(kAlterable)},
    {"0101 ---- 10-- ----", Part::CapstoneDeclines, "ADDQ, SUBQ .L: alterable", outside(kAlterable)},
    {"0101 ---- 11-- ----", Part::CapstoneDeclines,
     "Scc: data alterable (An: DBcc)", outside(kDataAlterable | bit(kAn))},
    {"1-00 ---0 ---- ----", Part::CapstoneDeclines, "OR, AND <ea>,Dn; DIVU, MULU: data", outside(kData)},
    {"1-00 ---1 11-- ----", Part::CapstoneDeclines, "DIVS, MULS: data", outside(kData)},
    {"1-00 ---1 0--- ----", Part::CapstoneDeclines,
     "OR, AND Dn,<ea> .B/.W: memory alterable (SBCD, ABCD, EXG)", outside(kMemoryAlterable)},
    {"1-00 ---1 10-- ----", Part::CapstoneDeclines,
     "OR, AND Dn,<ea> .L: memory alterable (EXG)", outside(kMemoryAlterable)},
    {"1-01 ---0 00-- ----", Part::CapstoneDeclines, "SUB.B, ADD.B <ea>,Dn: data", outside(kData)},
    {"1-01 ---- ---- ----", Part::CapstoneDeclines, "SUB, ADD, SUBA, ADDA: any mode", outside(kAllModes)},
    {"1-01 ---1 0--- ----", Part::CapstoneDeclines,
     "SUB, ADD Dn,<ea> .B/.W: memory alterable (SUBX, ADDX)", outside(kMemoryAlterable)},
    {"1-01 ---1 10-- ----", Part::CapstoneDeclines,
     "SUB, ADD Dn,<ea> .L: memory alterable (SUBX, ADDX)", outside(kMemoryAlterable)},
    {"1011 ---0 00-- ----", Part::CapstoneDeclines, "CMP.B: data", outside(kData)},
    {"1011 ---- ---- ----", Part::CapstoneDeclines, "CMP, CMPA: any mode", outside(kAllModes)},
    {"1011 ---1 0--- ----", Part::CapstoneDeclines,
     "EOR .B/.W: data alterable (An: CMPM)", outside(kDataAlterable | bit(kAn))},
    {"1011 ---1 10-- ----", Part::CapstoneDeclines,
     "EOR.L: data alterable (An: CMPM)", outside(kDataAlterable | bit(kAn))},
    {"1110 0--- 11-- ----", Part::CapstoneDeclines,
     "shifts and rotates in memory: memory alterable", outside(kMemoryAlterable)},

    // Capstone 4.0.2 departs from the 68000/68010 (M68000 Family Programmer's Reference Manual).
    {"0000 ---1 0011 1100", Part::Length,
     "BTST Dn,#data tests a byte held in one word; Capstone 4.0.2 reads a 32-bit immediate"},
    {"0000 ---1 0011 1100", Part::SecondOperand,
     "BTST Dn,#data tests a byte held in one word; Capstone 4.0.2 reads a 32-bit immediate"},
    {"1000 ---1 0000 1---", Part::Length,
     "SBCD -(Ay),-(Ax) is one word; Capstone 4.0.2 reads one more, like the adjustment of the 68020's PACK"},
    {"1000 ---1 0000 1---", Part::ExtraOperand,
     "SBCD -(Ay),-(Ax) is one word; Capstone 4.0.2 shows the next as an immediate, like PACK's adjustment"},
    {"0100 1010 1111 1100", Part::ExtraOperand, "ILLEGAL has no operand; Capstone 4.0.2 shows its own word as one"},
    {"1110 ---0 0011 0---", Part::Mnemonic,
     "ROXR.B Dx,Dy (1110 xxx0 0011 0yyy); Capstone 4.0.2 lists it as ROXR.L #8,Dy"},
    {"1110 ---0 0011 0---", Part::FirstOperand,
     "ROXR.B Dx,Dy (1110 xxx0 0011 0yyy); Capstone 4.0.2 lists it as ROXR.L #8,Dy"},
    {"0000 1000 00-- ----", Part::Comment, kPcFromOpcode, bit(kPcDisp)},  // BTST #n,(d16,PC)
    {"0100 1100 1--- ----", Part::Comment, kPcFromOpcode, bit(kPcDisp)},  // MOVEM (d16,PC),<list>
    {"0000 1100 ---- ----", Part::Comment, kPcFromOpcode, bit(kPcDisp)},  // CMPI #,(d16,PC), a 68020 form
    {"1110 1000 11-- ----", Part::ListingUnknown,
     "BFTST is a 68020 bit-field instruction, an illegal word on the 68000/68010; Capstone decodes it in 68010 mode"},
    {"0000 1110 1111 1100", Part::Instruction,
     "CAS2.L is a 68020 instruction; on the 68010 an illegal MOVES form (size 3, immediate), listed as MOVES%.?"},
    {"0000 1100 1111 1100", Part::Instruction,
     "CAS2.W is a 68020 instruction; on the 68010 an illegal CMPI form (size 3), listed as CMPI.?"},
};
// clang-format on

// The class of the effective address a row's EA set applies to.
EaClass rowEaClass(const Exception& row, uint16_t opcode) {
  if (!row.destination) return eaClass(opcode);
  const auto swapped = static_cast<uint16_t>(((opcode >> 9) & 7) | ((opcode >> 3) & 0x38));
  return eaClass(swapped);
}

const Exception* exceptionFor(uint16_t opcode, Part part) {
  for (const auto& row : kExceptions)
    if (row.part == part && row.words.matches(opcode) && (row.ea >> rowEaClass(row, opcode) & 1)) return &row;
  return nullptr;
}

// ---- The two decoders ------------------------------------------------------

class Capstone {
 public:
  Capstone() {
    const auto mode = static_cast<cs_mode>(CS_MODE_BIG_ENDIAN | CS_MODE_M68K_010);
    ok_ = cs_open(CS_ARCH_M68K, mode, &handle_) == CS_ERR_OK;
  }
  ~Capstone() {
    if (ok_) cs_close(&handle_);
  }
  Capstone(const Capstone&) = delete;
  Capstone& operator=(const Capstone&) = delete;
  bool ok() const { return ok_; }

  // Capstone answers a word it does not know as the pseudo-instruction "dc.w"
  // (id invalid) of length 2, or with no instruction at all.
  Canonical decode(const std::array<uint8_t, 12>& bytes, uint16_t opcode, std::string& raw) const {
    cs_insn* insn = nullptr;
    const size_t count = cs_disasm(handle_, bytes.data(), bytes.size(), static_cast<uint64_t>(kAt), 1, &insn);
    Canonical result;
    raw.clear();
    if (count == 1 && insn->id != M68K_INS_INVALID) {
      raw = std::string(insn->mnemonic) + " " + insn->op_str;
      result = capstoneCanonical(*insn, opcode);
    }
    if (count > 0) cs_free(insn, count);
    return result;
  }

 private:
  csh handle_ = 0;
  bool ok_ = false;
};

std::array<uint8_t, 12> instructionBytes(uint16_t opcode, const Words& words) {
  std::array<uint8_t, 12> bytes{};
  bytes[0] = static_cast<uint8_t>(opcode >> 8);
  bytes[1] = static_cast<uint8_t>(opcode);
  for (size_t i = 0; i < words.size(); ++i) {
    bytes[2 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
    bytes[3 + 2 * i] = static_cast<uint8_t>(words[i]);
  }
  return bytes;
}

std::string listingText() { return cpu_DisComment.empty() ? cpu_DisText : cpu_DisText + "  " + cpu_DisComment; }

std::string operandsText(const Canonical& c) {
  std::string text;
  for (const auto& operand : c.operands) text += (text.empty() ? "" : ",") + operand;
  return text;
}

// The parts in which two known decodes differ, each with what the two sides show.
struct Difference {
  Part part;
  std::string ours, theirs;
};
std::vector<Difference> differences(const Canonical& ours, const Canonical& theirs) {
  std::vector<Difference> found;
  auto unmarked = [](std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '%'), text.end());
    return text;
  };
  auto compare = [&](Part part, const std::string& a, const std::string& b) {
    if (a == b) return;
    if (unmarked(a) == b)
      found.push_back({Part::Mark68010, a, b});
    else
      found.push_back({part, a, b});
  };
  if (ours.length != theirs.length)
    found.push_back({Part::Length, std::to_string(ours.length), std::to_string(theirs.length)});
  compare(Part::Mnemonic, ours.mnemonic, theirs.mnemonic);
  const size_t common = std::min(ours.operands.size(), theirs.operands.size());
  for (size_t i = 0; i < common; ++i) {
    const Part part = i == 0 ? Part::FirstOperand : Part::SecondOperand;
    compare(part, ours.operands[i], theirs.operands[i]);
  }
  if (theirs.operands.size() > common) found.push_back({Part::ExtraOperand, operandsText(ours), operandsText(theirs)});
  if (ours.operands.size() > common) found.push_back({Part::MissingOperand, operandsText(ours), operandsText(theirs)});
  if (ours.comment != theirs.comment) found.push_back({Part::Comment, ours.comment, theirs.comment});
  return found;
}

class CapstoneDiffTest : public testing::Test {
 protected:
  void SetUp() override {
    DiagCapture quiet;
    cpu_MonitorPrepareMemory();
    cpu_InitTrapTable();
  }
};

TEST_F(CapstoneDiffTest, EveryOpcodeWordMatchesCapstoneOutsideTheExceptionTable) {
  const Capstone capstone;
  ASSERT_TRUE(capstone.ok());

  constexpr int kShown = 25;
  // The fewest words Capstone must decode per source; far fewer means its mode is wrong.
  constexpr Int kMinimumDecoded = 40000;
  const uint64_t seed = drawSeed();
  WordGenerator generator(seed);

  struct Source {
    std::string name;
    const Words* fixed;
  };
  std::vector<Source> sources;
  for (const auto& set : kExtensionSets) sources.push_back({set.name, &set.words});
  sources.push_back({"drawn", nullptr});

  Int bothDecode = 0, excused = 0, mismatches = 0;
  std::string report;
  std::vector<std::bitset<0x10000>> rowWords(std::size(kExceptions));
  std::vector<Int> partMismatches(static_cast<size_t>(Part::Instruction) + 1, 0);

  for (const auto& source : sources) {
    Int decodedByCapstone = 0;
    for (unsigned w = 0; w <= 0xFFFF; ++w) {
      const auto opcode = static_cast<uint16_t>(w);
      Words words{};
      if (source.fixed) {
        words = *source.fixed;
      } else {
        for (auto& word : words) word = generator.next();
        if (mayHaveIndexWord(opcode))
          for (auto& word : words) word &= 0xF8FF;
      }
      const auto bytes = instructionBytes(opcode, words);
      for (size_t i = 0; i < bytes.size(); ++i) mmu_SetByte(kAt + static_cast<Int>(i), bytes[i], 1);
      const cpu_DisResult listed = cpu_Disassemble(kAt);
      const Canonical ours = listingCanonical(listed.Length);
      std::string theirsRaw;
      Canonical theirs = capstone.decode(bytes, opcode, theirsRaw);
      if (theirs.known) ++decodedByCapstone;
      if (theirs.known && ours.known) ++bothDecode;

      std::vector<Difference> found;
      if (ours.known && !theirs.known) {
        const Exception* zero = exceptionFor(opcode, Part::ZeroBits);
        if (zero && (words[0] & zero->zeroBits)) {
          Words cleared = words;
          cleared[0] &= static_cast<uint16_t>(~zero->zeroBits);
          theirs = capstone.decode(instructionBytes(opcode, cleared), opcode, theirsRaw);
        }
        if (theirs.known) {
          found.push_back({Part::ZeroBits, hex4(words[0]), hex4(words[0] & ~zero->zeroBits)});
          const auto rest = differences(ours, theirs);
          found.insert(found.end(), rest.begin(), rest.end());
        } else {
          found.push_back({Part::CapstoneDeclines, listingText(), "(none)"});
        }
      } else if (!ours.known && theirs.known) {
        found.push_back({Part::ListingUnknown, "???", theirsRaw});
      } else if (ours.known) {
        found = differences(ours, theirs);
      }
      if (found.empty()) continue;

      const Exception* whole = exceptionFor(opcode, Part::Instruction);
      bool allExcused = true;
      for (const auto& difference : found) {
        const Exception* row = whole ? whole : exceptionFor(opcode, difference.part);
        if (row) {
          rowWords[static_cast<size_t>(row - kExceptions)].set(w);
          continue;
        }
        allExcused = false;
        ++partMismatches[static_cast<size_t>(difference.part)];
        if (++mismatches <= kShown) {
          std::string shownWords;
          for (auto word : words) shownWords += " " + hex4(word);
          report += "  " + hex4(w) + " [" + source.name + ":" + shownWords + "] " + partName(difference.part) +
                    ": ours '" + difference.ours + "', Capstone '" + difference.theirs + "' (listing '" +
                    listingText() + "', Capstone '" + theirsRaw + "')\n";
        }
      }
      if (allExcused) ++excused;
    }
    EXPECT_GE(decodedByCapstone, kMinimumDecoded) << source.name;
  }

  std::string byPart;
  for (size_t i = 0; i < partMismatches.size(); ++i)
    if (partMismatches[i])
      byPart += std::string(" ") + partName(static_cast<Part>(i)) + " " + std::to_string(partMismatches[i]);
  EXPECT_EQ(mismatches, 0) << mismatches << " differences from Capstone outside the exception table (" << byPart
                           << "), first ones (word [extension words]: part):\n"
                           << report;
  // A row that excuses nothing hides nothing, but it claims a difference that does not exist.
  for (size_t i = 0; i < std::size(kExceptions); ++i) {
    const auto& row = kExceptions[i];
    EXPECT_GT(rowWords[i].count(), 0u) << "exception row " << hex4(row.words.mask) << "/" << hex4(row.words.match)
                                       << " (" << partName(row.part) << ") is never needed: " << row.reason;
    std::string name = "row" + std::to_string(i) + "_" + hex4(row.words.mask) + "_" + hex4(row.words.match) + "_" +
                       partName(row.part);
    std::replace(name.begin(), name.end(), ' ', '_');
    RecordProperty(name, static_cast<int>(rowWords[i].count()));
  }
  RecordProperty("seed", std::to_string(seed));
  RecordProperty("both_decode", static_cast<int>(bothDecode));
  RecordProperty("excused", static_cast<int>(excused));
  std::printf(
      "capstone diff: %zu x 65536 opcode words (extension words: %zu fixed sets, then drawn with seed %llu); both "
      "decode %lld; %lld differ only as %zu exception rows allow\n",
      sources.size(), std::size(kExtensionSets), static_cast<unsigned long long>(seed),
      static_cast<long long>(bothDecode), static_cast<long long>(excused), std::size(kExceptions));
}

}  // namespace
