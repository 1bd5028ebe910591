#pragma once
// Helpers shared by the decoder's files; not part of the subsystem's interface.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "disassembler/disassembler.h"

namespace dis {

// Field accessors of the last word fetched.
inline Int F(int i) { return cpu_DisField[static_cast<size_t>(i)]; }
inline Int B(int i) { return cpu_DisBit[static_cast<size_t>(i)]; }
// The opcode fields by what they hold in most groups.
inline Int eaMode() { return F(1); }  // bits 3-5: effective address mode
inline Int eaReg() { return F(0); }   // bits 0-2: effective address register
inline Int reg0() { return F(0); }    // bits 0-2 of forms with a plain register there
inline Int reg9() { return F(3); }    // bits 9-11: the other register
inline Int opMode() { return F(2); }  // bits 6-8
// Bit 8: "Dn,<ea>" rather than "<ea>,Dn", or a shift to the left.
inline bool direction() { return B(8) != 0; }
// Bits 6-7: the size code of most groups.
inline Int sizeCode() { return opMode() & 3; }
// Bits 9-11 of ADDQ, SUBQ and a shift count: 1 to 8, 0 standing for 8.
inline Int quickData() { return F(3) == 0 ? 8 : F(3); }
// The word the fields came from (a fault code comes back as the word it splits like).
inline Int fieldWord() { return F(0) | F(1) << 3 | F(2) << 6 | F(3) << 9 | F(4) << 12 | F(5) << 15; }
inline Int group() { return 8 * F(5) + F(4); }

// Reads the next extension word (or its fault code) and counts it.
Int nextWord();
// Immediate data of a size in bytes: a byte keeps the low 8 bits of its word,
// a long is two words high half first, size 0 takes one whole word.
Int immediate(Int size);

// The writers of every operand and figure. Each appends to the text it is given
// (the instruction field or the comment); the forms without one write the
// instruction field.

// Hex digits of value as cpu_DisHex gives them, at least `minimum` of them.
void appendHex(std::string& out, Int value, int minimum = 0);
// A letter and a register digit ("D3").
inline void appendReg(std::string& out, char letter, Int n) {
  out += letter;
  out += static_cast<char>('0' + (n & 7));
}
inline void append(std::string& out, std::string_view text) { out += text; }
inline void append(std::string& out, char c) { out += c; }

inline void appendHex(Int value, int minimum = 0) { appendHex(cpu_DisText, value, minimum); }
inline void appendReg(char letter, Int n) { appendReg(cpu_DisText, letter, n); }
inline void append(std::string_view text) { append(cpu_DisText, text); }
inline void append(char c) { append(cpu_DisText, c); }

// What emit writes, run on an empty instruction field; the field is left as it
// was. Operands that are not written in the order they are read are composed
// with it first.
template <class Emit>
std::string operandText(Emit emit) {
  std::string saved = std::exchange(cpu_DisText, {});
  emit();
  return std::exchange(cpu_DisText, std::move(saved));
}

// Starts the instruction field with a mnemonic.
inline void mnemonic(const char* name) { cpu_DisText.assign(name); }
// Mnemonic, then the mnemonic column.
inline void mnemonicPadded(const char* name) {
  mnemonic(name);
  cpu_DisPad();
}
// Suffix and operand bytes of size codes 0-2; index 3 stands for any other code.
constexpr const char* kSizeSuffix[] = {".B", ".W", ".L", ".?"};
constexpr Int kSizeBytes[] = {1, 2, 4, 0};
// Appends ".W" or ".L" for the width code of an address operand.
void appendWidth(Int width);
// The condition of Bcc, DBcc and Scc (bits 8-11) as cpu_DisCond names it.
const char* conditionName();

}  // namespace dis
