/*
 * Byte-array helpers over Bytes that treat 0x20 as the only blank: trimming, squashing spaces,
 * joining, splitting, repeating, ordering and reading a big-endian 32-bit value. Each function
 * builds and returns a new array and leaves its input unchanged, and u_SquashSpaces does its
 * trimming through u_TrimBytes.
 */
#include "util/bytes.h"

#include <algorithm>
#include <compare>
#include <cstring>
#include <stdexcept>

namespace {
constexpr uint8_t kSpace = 0x20;
}

Bytes u_TrimBytes(const Bytes& b) {
  // If no byte differs from a space, the input is all blank and the result is empty; returning
  // here keeps the reverse search from running over an all-space range.
  const auto first = std::find_if(b.begin(), b.end(), [](uint8_t c) { return c != kSpace; });
  if (first == b.end()) return {};
  // base() of the reverse iterator points just past the last non-space byte, so the range [first,
  // last) keeps that byte.
  const auto last = std::find_if(b.rbegin(), b.rend(), [](uint8_t c) { return c != kSpace; }).base();
  return Bytes(first, last);
}

Bytes u_SquashSpaces(const Bytes& b) {
  Bytes out;
  for (uint8_t c : u_TrimBytes(b)) {
    // Because the input is trimmed first, out never starts or ends with a space, and each inner
    // run of spaces shrinks to one: " a  b " becomes "a b".
    if (c == kSpace && !out.empty() && out.back() == kSpace) continue;
    out.push_back(c);
  }
  return out;
}

Bytes u_JoinBytes(const std::vector<Bytes>& parts, uint8_t separator) {
  Bytes out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back(separator);
    out.insert(out.end(), parts[i].begin(), parts[i].end());
  }
  return out;
}

std::vector<Bytes> u_SplitBytes(const Bytes& b, uint8_t separator) {
  std::vector<Bytes> pieces;
  auto from = b.begin();
  // An empty input yields no pieces, and a trailing separator yields nothing after it: "a,b,"
  // splits into "a" and "b", while "a,,b" keeps its empty middle piece.
  while (from != b.end()) {
    const auto to = std::find(from, b.end(), separator);
    pieces.emplace_back(from, to);
    if (to == b.end()) break;
    from = to + 1;
  }
  return pieces;
}

Bytes u_RepeatBytes(const Bytes& b, Int n) {
  if (n < 1 || b.empty()) return {};
  Bytes out;
  // Throws instead of reserving when the total size would exceed max_size, so the multiplication
  // below cannot wrap.
  if (static_cast<uint64_t>(n) > out.max_size() / b.size()) throw std::length_error("u_RepeatBytes");
  out.reserve(b.size() * static_cast<size_t>(n));
  for (Int i = 0; i < n; ++i) out.insert(out.end(), b.begin(), b.end());
  return out;
}

int u_CompareBytes(const Bytes& a, const Bytes& b) {
  const auto order = std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
  // Reduces the three-way order to -1, 0 or 1; an array that is a prefix of a longer one sorts
  // first.
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

Int u_GetLongBE(const Bytes& b, Int offset) {
  // Answers 0 for a negative offset or when fewer than four bytes remain from offset; testing the
  // size first keeps b.size() - 4 from wrapping. Bytes 12 34 56 78 give 0x12345678.
  if (offset < 0 || b.size() < 4 || static_cast<uint64_t>(offset) > b.size() - 4) return 0;
  const auto at = static_cast<size_t>(offset);
  return static_cast<Int>(uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3]);
}
