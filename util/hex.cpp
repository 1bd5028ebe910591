#include "util/hex.h"

namespace {
constexpr std::array<uint8_t, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
constexpr std::array<Int, 256> makeValues() {
  std::array<Int, 256> values{};
  for (auto& v : values) v = -1;
  for (int c = '0'; c <= '9'; ++c) values[c] = c - '0';
  for (int c = 'A'; c <= 'F'; ++c) values[c] = c - 'A' + 10;
  for (int c = 'a'; c <= 'f'; ++c) values[c] = c - 'a' + 10;
  return values;
}

std::string hexText(uint64_t v, int digits) {
  std::string text(static_cast<size_t>(digits), '0');
  u_HexInto(text.data(), v, digits);
  return text;
}
}  // namespace

std::array<uint8_t, 16> u_HexDigits = kDigits;
std::array<Int, 256> u_HexValues = makeValues();

void u_FillHexTables() {
  u_HexValues = makeValues();
  u_HexDigits = kDigits;
}

int u_HexMinDigits(uint64_t v) {
  int digits = 1;
  while (v >>= 4) ++digits;
  return digits;
}

std::string u_HexByte(Int v) { return hexText(static_cast<uint64_t>(v), 2); }
std::string u_HexWord(Int v) { return hexText(static_cast<uint64_t>(v), 4); }
std::string u_HexAddress(Int v) { return hexText(static_cast<uint64_t>(v), 6); }
std::string u_HexLong(Int v) { return hexText(static_cast<uint64_t>(v), 8); }
std::string u_HexLongString(Int v) { return u_HexLong(v); }
std::string u_Hex40(Int v) { return hexText(static_cast<uint64_t>(v), 10); }
std::string u_HexQuad(Int v) { return hexText(static_cast<uint64_t>(v), 16); }
std::string u_HexMin(Int v) {
  const auto u = static_cast<uint64_t>(v);
  return hexText(u, u_HexMinDigits(u));
}

void u_AppendHex(Bytes& out, uint64_t v, int digits) {
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(digits));
  u_HexInto(out.data() + at, v, digits);
}

void u_AppendHexMin(Bytes& out, Int v) {
  const auto u = static_cast<uint64_t>(v);
  u_AppendHex(out, u, u_HexMinDigits(u));
}
