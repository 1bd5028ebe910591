/*
 * Produces fixed-width and minimal upper-case hex text by filling a buffer of zeros through
 * u_HexInto, which keeps only the low digits of the value. A negative Int is read as its 64-bit
 * two's-complement pattern.
 */
#include "util/hex.h"

namespace {
std::string hexText(uint64_t v, int digits) {
  std::string text(static_cast<size_t>(digits), '0');
  u_HexInto(text.data(), v, digits);
  return text;
}
}  // namespace

int u_HexMinDigits(uint64_t v) {
  int digits = 1;
  while (v >>= 4) ++digits;
  return digits;
}

std::string u_HexByte(Int v) { return hexText(static_cast<uint64_t>(v), 2); }
std::string u_HexWord(Int v) { return hexText(static_cast<uint64_t>(v), 4); }
std::string u_HexAddress(Int v) { return hexText(static_cast<uint64_t>(v), 6); }
std::string u_HexLong(Int v) { return hexText(static_cast<uint64_t>(v), 8); }
std::string u_Hex40(Int v) { return hexText(static_cast<uint64_t>(v), 10); }
std::string u_HexQuad(Int v) { return hexText(static_cast<uint64_t>(v), 16); }
std::string u_HexMin(Int v) {
  const auto u = static_cast<uint64_t>(v);
  // Reading the value as unsigned means -1 shows as sixteen F digits.
  return hexText(u, u_HexMinDigits(u));
}

void u_AppendHex(Bytes& out, uint64_t v, int digits) {
  const size_t at = out.size();
  // Grows the buffer first, so that u_HexInto writes in place after the bytes already there.
  out.resize(at + static_cast<size_t>(digits));
  u_HexInto(out.data() + at, v, digits);
}

void u_AppendHexMin(Bytes& out, Int v) {
  const auto u = static_cast<uint64_t>(v);
  u_AppendHex(out, u, u_HexMinDigits(u));
}
