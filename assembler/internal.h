#pragma once
// The instruction table and what the decoder and the encoder share of it;
// not part of the subsystem's interface.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assembler/assembler.h"

namespace assembler {

// A set of operand kinds: the operands one place of a table row takes.
using Class = uint32_t;
constexpr Class bit(cpu_AsmKind kind) { return Class{1} << static_cast<unsigned>(kind); }

// What an operand becomes in the instruction.
enum class Place : uint8_t {
  Absent,      // the row has no operand here
  Ea,          // 'e' (mode and register) and the address's extension words
  MoveDest,    // 'M' and 'R': MOVE's destination, mode and register swapped
  RegX,        // 'x': register number in bits 9-11
  RegY,        // 'y': register number in bits 0-2
  Quick,       // 'x': #1-#8, 8 written as 0 (ADDQ, SUBQ, shift counts)
  Data8,       // 'd': MOVEQ's byte
  Vector,      // 'v': TRAP #0-#F
  Data,        // extension words of the instruction's size
  DataWord,    // one extension word (LINK, STOP, RTD)
  BitNumber,   // 'n' in the extension word: #0-#FF
  List,        // 'm' in the extension word: MOVEM's register mask
  GeneralReg,  // 'r' in the extension word: D0-D7 0-7, A0-A7 8-15
  ControlReg,  // 'k' in the extension word
  Branch,      // 'd', or the extension word of the word form
  DbTarget,    // the extension word
  MovepDisp,   // 'y' for An and an extension word for the displacement
  Named,       // CCR, SR, USP: the opcode names them
  ALine,       // the whole word
};

// The field letters a pattern may use, each one contiguous run of bits.
inline constexpr std::string_view kFieldLetters = "eMRxyszwcvdnmrk";

// An opcode or extension word as the manual draws it: '0' and '1' fixed
// bits, '-' bits the row leaves to an operand as a whole (A-line words), a
// letter a field, blanks only for reading. An empty pattern is no word.
struct Pattern {
  uint16_t fixed = 0;
  bool present = false;
  std::array<int8_t, kFieldLetters.size()> shift{};
  std::array<int8_t, kFieldLetters.size()> width{};

  consteval Pattern() = default;
  consteval Pattern(const char* bits) {  // NOLINT: rows are written as strings
    if (*bits == '\0') return;
    present = true;
    int position = 16;
    std::array<int8_t, kFieldLetters.size()> last{};
    for (; *bits; ++bits) {
      const char c = *bits;
      if (c == ' ') continue;
      if (--position < 0) throw "a pattern has 16 bits";
      if (c == '1') fixed = static_cast<uint16_t>(fixed | 1u << position);
      if (c == '0' || c == '1' || c == '-') continue;
      const size_t letter = kFieldLetters.find(c);
      if (letter == std::string_view::npos) throw "unknown field letter";
      if (width[letter] != 0 && last[letter] != position + 1) throw "a field is one run of bits";
      ++width[letter];
      shift[letter] = static_cast<int8_t>(position);
      last[letter] = static_cast<int8_t>(position);
    }
    if (position != 0) throw "a pattern has 16 bits";
  }
  // Writes value into the field of letter c (its low bits, as wide as the field).
  constexpr void put(uint16_t& word, char c, Int value) const {
    const size_t letter = kFieldLetters.find(c);
    const auto mask = static_cast<uint16_t>((1u << width[letter]) - 1);
    word = static_cast<uint16_t>(word | (static_cast<uint16_t>(value) & mask) << shift[letter]);
  }
  constexpr bool has(char c) const { return width[kFieldLetters.find(c)] != 0; }
};

// Which sizes a row takes as typed, and the size it means without one.
struct SizeRule {
  uint8_t typed;  // bits: 1 none, 2 .B, 4 .W, 8 .L, 16 .S
  cpu_AsmSize implied;
};
constexpr uint8_t sizeBit(cpu_AsmSize size) { return static_cast<uint8_t>(1u << static_cast<unsigned>(size)); }

struct OperandSpec {
  Class accepts = 0;
  Place place = Place::Absent;
};

enum RowFlags : uint8_t {
  k68010 = 1,         // the 68010 only; the listing marks the mnemonic with "%"
  k68010Operand = 2,  // the 68010 only, marked on the first operand ("CCR%")
  kWidthShown = 4,    // LEA, PEA, JMP, JSR: the listing writes the address's width after it
};

struct Row {
  const char* name;  // as listed; "Bcc", "DBcc" and "Scc" take a condition
  SizeRule sizes;
  std::array<OperandSpec, 2> operands;
  Pattern opcode;
  Pattern extension{};  // a word right after the opcode, before any address's
  uint8_t flags = 0;
  int8_t dataSize = -1;  // bytes of #data in an address operand; -1: the instruction's size
  constexpr int count() const {
    return (operands[0].place != Place::Absent) + (operands[1].place != Place::Absent);
  }
};

// A mnemonic as typed: its rows and, for the families, the condition code.
struct Mnemonic {
  std::span<const Row> rows;
  Int condition = 0;
};
std::optional<Mnemonic> findMnemonic(std::string_view name);
// True for the mnemonics that only name A-line words; TRAP names one when no "#" follows.
bool isALineMnemonic(std::string_view name);

// The text of what a class of operands is ("data register").
std::string classText(Class c);

}  // namespace assembler
