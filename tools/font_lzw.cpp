#include "tools/font_lzw.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <unordered_map>

namespace fontgen {

std::vector<uint32_t> lzwEncode(std::span<const uint8_t> data) {
  std::vector<uint32_t> codes;
  if (data.empty()) return codes;
  // Key: the code of a dictionary string and one more byte; value: the code of
  // the longer string.
  std::unordered_map<uint64_t, uint32_t> longer;
  longer.reserve(data.size());
  uint32_t nextCode = 256;
  uint32_t current = data[0];
  for (size_t i = 1; i < data.size(); ++i) {
    const uint64_t key = uint64_t{current} << 8 | data[i];
    if (const auto found = longer.find(key); found != longer.end()) {
      current = found->second;
      continue;
    }
    codes.push_back(current);
    // The decoder defines this entry only when it reads the next code; a
    // next code equal to it is the case it rebuilds from the previous string.
    longer.emplace(key, nextCode++);
    current = data[i];
  }
  codes.push_back(current);
  return codes;
}

unsigned codeWidthFor(std::span<const uint32_t> codes) {
  uint32_t largest = 0;
  for (const uint32_t code : codes) largest = std::max(largest, code);
  return std::max(8u, static_cast<unsigned>(std::bit_width(largest)));
}

std::vector<uint8_t> packCodes(std::span<const uint32_t> codes, unsigned width) {
  if (width == 0 || width > 32) throw std::invalid_argument("code width out of range");
  std::vector<uint8_t> out;
  out.reserve((codes.size() * width + 7) / 8);
  uint64_t pending = 0;  // bits not yet written, right-aligned
  unsigned pendingBits = 0;
  for (const uint32_t code : codes) {
    if (width < 32 && code >> width != 0) throw std::invalid_argument("code wider than the code width");
    pending = pending << width | code;
    pendingBits += width;
    while (pendingBits >= 8) {
      pendingBits -= 8;
      out.push_back(static_cast<uint8_t>(pending >> pendingBits));
    }
    pending &= (uint64_t{1} << pendingBits) - 1;
  }
  if (pendingBits > 0) out.push_back(static_cast<uint8_t>(pending << (8 - pendingBits)));
  return out;
}

std::vector<uint8_t> compressGlyphData(std::span<const uint8_t> data) {
  const std::vector<uint32_t> codes = lzwEncode(data);
  const unsigned width = codeWidthFor(codes);
  std::vector<uint8_t> out{static_cast<uint8_t>(width)};
  const std::vector<uint8_t> packed = packCodes(codes, width);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

}  // namespace fontgen
