#include <array>
#include <cstring>

#include "disassembler/disassembler.h"
#include "disassembler/internal.h"
#include "memory/mmu.h"
#include "util/hex.h"

Int cpu_DisAddr = 0;
Int cpu_DisWords = 0;
std::string cpu_DisText;
std::string cpu_DisComment;
std::array<Int, 6> cpu_DisField{};
std::array<Int, 9> cpu_DisBit{};

namespace {

void lineF() { dis::mnemonic("???"); }
void subtraction() { cpu_DisAddSub("SUBA", "SUB", "SUBX"); }
void addition() { cpu_DisAddSub("ADDA", "ADD", "ADDX"); }

// Opcode bits 15-12 to their group's handler.
using GroupHandler = void (*)();
constexpr GroupHandler kGroups[16] = {
    cpu_DisBitImm, cpu_DisMove,  cpu_DisMove,   cpu_DisMove,   cpu_DisMisc,   cpu_DisQuick,
    cpu_DisBranch, cpu_DisMoveq, cpu_DisOrDiv,  subtraction,   cpu_DisLineA,  cpu_DisCmpEor,
    cpu_DisAndMul, addition,     cpu_DisShift,  lineF,
};

constexpr size_t kTextColumn = 33;  // the hex column ends here; a blank, then the text
constexpr size_t kCommentAt = 25;   // the comment starts at character 26 of the text

// The words the current instruction was decoded from, as they were read: the
// hex column shows these, never a second reading (a device may answer each
// reading anew). More than the longest instruction has are not kept.
std::array<Int, 8> fetched{};

// Decodes the instruction at a (24 bits) into cpu_DisText and cpu_DisComment.
void decode(Int a) {
  cpu_DisAddr = a;
  cpu_DisWords = 0;
  cpu_DisFetch();
  cpu_DisComment.clear();
  kGroups[dis::group()]();
}

// The composed text: the instruction field, and the comment from character 26.
void appendComposedText(Bytes& out) {
  const auto* text = reinterpret_cast<const uint8_t*>(cpu_DisText.data());
  if (cpu_DisComment.empty()) {
    out.insert(out.end(), text, text + cpu_DisText.size());
    return;
  }
  const size_t shown = std::min(cpu_DisText.size(), kCommentAt);
  out.insert(out.end(), text, text + shown);
  out.insert(out.end(), kCommentAt - shown, ' ');
  const auto* comment = reinterpret_cast<const uint8_t*>(cpu_DisComment.data());
  out.insert(out.end(), comment, comment + cpu_DisComment.size());
}

}  // namespace

namespace dis {

Int nextWord() {
  const Int w = mmu_GetWord(cpu_DisAddr, 1);
  if (static_cast<size_t>(cpu_DisWords) < fetched.size()) fetched[static_cast<size_t>(cpu_DisWords)] = w;
  cpu_DisAddr += 2;
  cpu_DisWords += 1;
  return w;
}

void appendHex(std::string& text, Int value, int minimum) {
  char digits[16];
  const auto v = static_cast<uint64_t>(value);
  const int count = std::max(u_HexMinDigits(v), minimum);
  u_HexInto(digits, v, count);
  text.append(digits, static_cast<size_t>(count));
}

void appendWidth(Int width) {
  if (width == 2) append(".W");
  if (width == 4) append(".L");
}

}  // namespace dis

void cpu_DisFetch() {
  Int w = dis::nextWord();
  // A fault code splits like the word it resembles: -1 as 0x0007, -2 as 0x0006.
  if (w < 0) w &= 7;
  for (size_t i = 0; i < 5; ++i) cpu_DisField[i] = (w >> (3 * i)) & 7;
  cpu_DisField[5] = (w >> 15) & 1;
  for (size_t i = 0; i < 9; ++i) cpu_DisBit[i] = (w >> i) & 1;
}

std::string cpu_DisHex(Int value, Int minimum) {
  std::string text;
  dis::appendHex(text, value, static_cast<int>(std::clamp<Int>(minimum, 0, 8)));
  return text;
}

// Operands start at character 10; a mnemonic under three letters keeps its six blanks.
void cpu_DisPad() { cpu_DisText.resize(std::min<size_t>(cpu_DisText.size() + 6, 9), ' '); }

cpu_DisResult cpu_Disassemble(Int address) {
  decode(address);
  cpu_DisResult result{2 * cpu_DisWords, {}};
  appendComposedText(result.Text);
  return result;
}

Int cpu_DisLineInto(Bytes& out, uint32_t address) {
  const Int a = address & 0xFFFFFF;
  decode(a);
  const Int length = 2 * cpu_DisWords;
  uint8_t column[kTextColumn + 1];
  std::memset(column, ' ', sizeof column);
  uint8_t* at = u_HexInto(column, static_cast<uint64_t>(a), 6);
  *at++ = ':';
  at++;  // blank
  const uint8_t* end = column + kTextColumn;
  for (Int i = 0; i < length && at + 2 <= end && static_cast<size_t>(i / 2) < fetched.size(); ++i) {
    if (a + i > 0xFFFFFF) continue;  // bytes past the 24-bit space are left out
    // A word that could not be read shows its code in both bytes: -1 as FF, -2 as FE.
    const Int word = fetched[static_cast<size_t>(i / 2)];
    const Int byte = word < 0 ? word : (i & 1 ? word : word >> 8) & 0xFF;
    at = u_HexInto(at, static_cast<uint64_t>(byte), 2);
    if (i & 1) at++;  // blank after each word
  }
  out.insert(out.end(), column, column + kTextColumn + 1);
  appendComposedText(out);
  return length;
}

cpu_DisResult cpu_DisLine(uint32_t address) {
  cpu_DisResult result{0, {}};
  result.Text.reserve(80);
  result.Length = cpu_DisLineInto(result.Text, address);
  return result;
}
