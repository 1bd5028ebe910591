#pragma once
// What the portable and the vector pixel code share; for terminal/pixels*.cpp.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "terminal/image.h"
#include "terminal/pixels.h"
#include "terminal/window.h"
#include "util/types.h"

// Converts count pixels that follow each other in the block and in the
// picture, from the byte holding the first one (for 16 bits, the pixel's
// high byte), and answers how many it did from the start: a portable run
// all of them, a vector run a whole number of its steps, leaving the rest to
// the portable one. None reads a byte of the block past its last pixel.
// At 1 bit count is a multiple of 8, at 4 bits a multiple of 2.
using t_PixelRun = Int (*)(const uint8_t* block, uint8_t* pixels, Int count);

// A code's runs for the depths 1, 4, 8, 16, 24 and 32, in that order.
struct t_PixelRuns {
  t_PixelRun byDepth[6];
};

// The vector runs of a code in one order (null where it has none for a
// depth); null for the portable code and off x86-64.
const t_PixelRuns* t_VectorRuns(t_PixelCode code, t_PixelOrder order);

inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The word whose bytes in memory are the opaque pixel in the given order.
template <t_PixelOrder Order>
constexpr uint32_t t_PackPixel(uint32_t red, uint32_t green, uint32_t blue) {
  if constexpr (Order == t_PixelOrder::Native32 || !kLittleEndian) {
    return 0xFF000000u | red << 16 | green << 8 | blue;
  } else {
    return 0xFFu | red << 8 | green << 16 | blue << 24;
  }
}

template <t_PixelOrder Order>
uint32_t t_PaletteWord(size_t index) {
  return t_PackPixel<Order>(t_PaletteRed[index], t_PaletteGreen[index], t_PaletteBlue[index]);
}
