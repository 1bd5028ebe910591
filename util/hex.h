#pragma once
// Hexadecimal formatting. Every hex figure of the system comes from here.
#include <array>
#include <cstdint>
#include <string>

#include "util/types.h"

// '0123456789ABCDEF' and the digit value of every byte (-1 for non-digits).
// Made by the compiler, so they hold their values before anything runs.
inline constexpr std::array<uint8_t, 16> u_HexDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                        '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
inline constexpr std::array<Int, 256> u_HexValues = [] {
  std::array<Int, 256> values{};
  for (auto& v : values) v = -1;
  for (int c = '0'; c <= '9'; ++c) values[c] = c - '0';
  for (int c = 'A'; c <= 'F'; ++c) values[c] = c - 'A' + 10;
  for (int c = 'a'; c <= 'f'; ++c) values[c] = c - 'a' + 10;
  return values;
}();

// Writes the low `digits` hex digits of v to out (upper case) and returns the
// position after them. The writer behind every operation below.
inline char* u_HexInto(char* out, uint64_t v, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<char>(u_HexDigits[v & 15]);
    v >>= 4;
  }
  return out + digits;
}
inline uint8_t* u_HexInto(uint8_t* out, uint64_t v, int digits) {
  return reinterpret_cast<uint8_t*>(u_HexInto(reinterpret_cast<char*>(out), v, digits));
}
// Number of digits u_HexMin shows for v.
int u_HexMinDigits(uint64_t v);

// ASCII digit texts; usable both as Strings and as byte-array text.
std::string u_HexByte(Int v);     // 2 digits of v & 0xFF
std::string u_HexWord(Int v);     // 4 digits of v & 0xFFFF
std::string u_HexAddress(Int v);  // 6 digits of v & 0xFFFFFF
std::string u_HexLong(Int v);     // 8 digits of v & 0xFFFFFFFF
// The String callers' name for the same eight digits.
inline constexpr auto& u_HexLongString = u_HexLong;
std::string u_Hex40(Int v);   // 10 digits of v & 0xFFFFFFFFFF
std::string u_HexQuad(Int v);  // all 16 digits
std::string u_HexMin(Int v);   // fewest digits, v read as unsigned

// Appending forms for byte buffers (hot paths).
void u_AppendHex(Bytes& out, uint64_t v, int digits);
void u_AppendHexMin(Bytes& out, Int v);
