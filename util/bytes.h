#pragma once
// Byte-array operations.
#include <cstdint>
#include <cstring>
#include <vector>

#include "util/types.h"

Bytes u_TrimBytes(const Bytes& b);
Bytes u_SquashSpaces(const Bytes& b);
Bytes u_JoinBytes(const std::vector<Bytes>& parts, uint8_t separator);
std::vector<Bytes> u_SplitBytes(const Bytes& b, uint8_t separator);
Bytes u_RepeatBytes(const Bytes& b, Int n);
int u_CompareBytes(const Bytes& a, const Bytes& b);
Int u_GetLongBE(const Bytes& b, Int offset);

// Whether the eight bytes from `at` on are all plain: 32 or more, and with
// asciiOnly also below 128. Inline: output converters ask it for every
// eight bytes they pass on.
inline bool u_PlainWord(const uint8_t* at, bool asciiOnly) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  uint64_t word;
  std::memcpy(&word, at, 8);
  // A byte below 32 borrows in its own lane of word - 0x2020..20 and so sets
  // its high bit there while its own high bit is clear.
  const uint64_t belowSpace = (word - kOnes * 0x20) & ~word & kHigh;
  return ((word & (asciiOnly ? kHigh : 0)) | belowSpace) == 0;
}

// Where a run of plain bytes from `from` on ends, taken eight at a time (most
// of any output is plain). The answer is the start of the first eight bytes
// that hold another byte, or of the last fewer than eight; the caller looks
// at those one by one.
inline const uint8_t* u_SkipPlainWords(const uint8_t* from, const uint8_t* end, bool asciiOnly) {
  while (end - from >= 8 && u_PlainWord(from, asciiOnly)) from += 8;
  return from;
}
