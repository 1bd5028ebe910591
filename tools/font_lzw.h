#pragma once
// LZW encoding and bit packing of glyph data, the inverse of the font loader's
// u_UnpackBits + u_LzwDecode.
#include <cstdint>
#include <span>
#include <vector>

namespace fontgen {

// Greedy LZW without clear or end codes: the dictionary starts with the 256
// single bytes and grows by one entry per code after the first, numbered from
// 256, exactly as the decoder grows its own.
std::vector<uint32_t> lzwEncode(std::span<const uint8_t> data);

// The fixed code width for a code stream: the fewest bits that hold its
// largest code, but at least 8. Below 8 bits the zero padding of the last
// byte could hold a whole extra code, which the decoder would read as data.
unsigned codeWidthFor(std::span<const uint32_t> codes);

// Codes of `width` bits, most significant bit first, without gaps; the last
// byte is padded with zero bits.
std::vector<uint8_t> packCodes(std::span<const uint32_t> codes, unsigned width);

// The compressed glyph data as stored in a font file: the code width byte,
// then the packed codes.
std::vector<uint8_t> compressGlyphData(std::span<const uint8_t> data);

}  // namespace fontgen
