#include "util/lzw.h"

#include <algorithm>

std::vector<Int> u_UnpackBits(const Bytes& b, Int n) {
  if (n <= 0 || n > 63) return {};
  const auto width = static_cast<unsigned>(n);
  std::vector<Int> values;
  values.reserve(b.size() * 8 / width);
  size_t next = 0;        // next byte to read
  uint32_t pending = 0;   // unread low bits of the byte before `next`
  unsigned pendingBits = 0;
  for (size_t count = b.size() * 8 / width; count > 0; --count) {
    uint64_t value = 0;
    for (unsigned need = width; need > 0;) {
      if (pendingBits == 0) {
        pending = b[next++];
        pendingBits = 8;
      }
      const unsigned take = std::min(need, pendingBits);
      pendingBits -= take;
      value = value << take | ((pending >> pendingBits) & ((1u << take) - 1));
      need -= take;
    }
    values.push_back(static_cast<Int>(value));
  }
  return values;
}

Bytes u_LzwDecode(const std::vector<Int>& codes, size_t maxBytes) {
  if (codes.empty() || maxBytes == 0) return {};
  // Every dictionary string from code 256 on is the previous string plus one
  // byte, and the two were written one after the other: so each entry is a
  // run of the output itself, kept as its offset and length.
  struct Run {
    size_t at, length;
  };
  std::vector<Run> entries;
  entries.reserve(codes.size());
  Bytes out;
  out.reserve(codes.size() * 4);
  out.push_back(static_cast<uint8_t>(codes[0] & 0xFF));
  Run prev{0, 1};
  for (size_t i = 0; i + 1 < codes.size(); ++i) {
    const Int k = codes[i + 1];
    const auto nextCode = static_cast<Int>(256 + i);
    const Run grown{prev.at, prev.length + 1};
    Run entry{out.size(), 1};
    if (out.size() == maxBytes && k >= 0) return {};
    if (k >= 0 && k < 256) {
      out.push_back(static_cast<uint8_t>(k));
    } else if (k >= 256 && k <= nextCode) {
      // k == nextCode is the entry being made now: the previous string plus
      // its own first byte, which a forward byte copy produces.
      const Run source = k < nextCode ? entries[static_cast<size_t>(k - 256)] : grown;
      if (source.length > maxBytes - out.size()) return {};
      entry.length = source.length;
      out.resize(out.size() + source.length);
      for (size_t j = 0; j < source.length; ++j) out[entry.at + j] = out[source.at + j];
    } else {
      return {};
    }
    entries.push_back(grown);
    prev = entry;
  }
  return out;
}
