#pragma once
// What the pixel codes share; for terminal/pixels*.cpp.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "terminal/image.h"
#include "terminal/pixels.h"
#include "terminal/window.h"
#include "util/types.h"

// Converts count pixels that follow each other in the block and in the
// picture, from the byte holding the first one (for 16 bits, the pixel's
// high byte), reading no byte of the block past the last pixel. At 1 bit
// count is a multiple of 8, at 4 bits a multiple of 2.
using t_PixelRun = void (*)(const uint8_t* block, uint8_t* pixels, Int count);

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
