/*
 * Converts a graphic block at 1, 4, 8, 16, 24 or 32 bits per pixel into opaque 32-bit pixels in
 * either of two byte orders. t_ConvertPixels finds the depth's slot, swaps a code the processor
 * lacks for the fastest one, and passes that code's vector runs to convert. There a vector run
 * does a whole number of its steps and the portable run finishes the rest. Rows whose 1- or 4-bit
 * width ends inside a byte go one at a time, their leftover pixels read singly.
 */
#include "terminal/pixels.h"

#include <cstring>

#include "terminal/pixel_runs.h"

namespace {

inline void store(uint8_t* to, uint32_t word) { std::memcpy(to, &word, 4); }
inline uint32_t load(const uint8_t* from) {
  uint32_t word;
  std::memcpy(&word, from, 4);
  return word;
}

// The portable runs: one pixel, or a few from whole words, at a time.

template <t_PixelOrder Order>
Int run1(const uint8_t* block, uint8_t* pixels, Int count) {
  // Ink is palette entry 15 and paper entry 0, so byte 0xA5 gives ink, paper, ink, paper, paper,
  // ink, paper, ink.
  const uint32_t ink = t_PaletteWord<Order>(15), paper = t_PaletteWord<Order>(0);
  uint32_t nibble[16][4];  // the four pixels of each nibble, highest bit first
  for (unsigned n = 0; n < 16; ++n)
    for (unsigned k = 0; k < 4; ++k) nibble[n][k] = (n >> (3 - k)) & 1 ? ink : paper;
  for (Int i = 0; i < count / 8; ++i, pixels += 32) {
    std::memcpy(pixels, nibble[block[i] >> 4], 16);
    std::memcpy(pixels + 16, nibble[block[i] & 15], 16);
  }
  return count;
}

template <t_PixelOrder Order>
Int run4(const uint8_t* block, uint8_t* pixels, Int count) {
  uint32_t palette[16];
  for (size_t i = 0; i < 16; ++i) palette[i] = t_PaletteWord<Order>(i);
  // High nibble on the left: byte 0x3C gives palette entries 3 and then 12.
  for (Int i = 0; i < count / 2; ++i, pixels += 8) {
    store(pixels, palette[block[i] >> 4]);
    store(pixels + 4, palette[block[i] & 15]);
  }
  return count;
}

template <t_PixelOrder Order, Int Stride>
Int runGrey(const uint8_t* block, uint8_t* pixels, Int count) {
  // At 16 bits the grey is the low byte, the second of the pixel's two.
  for (Int i = 0; i < count; ++i) {
    // Stride 1 reads byte i; Stride 2 reads byte 2i+1, so pixel 3 at 16 bits is byte 7.
    const uint32_t grey = block[i * Stride + Stride - 1];
    store(pixels + i * 4, t_PackPixel<Order>(grey, grey, grey));
  }
  return count;
}

template <t_PixelOrder Order>
Int run24(const uint8_t* block, uint8_t* pixels, Int count) {
  Int i = 0;
  // The shifts below assume little-endian loads; big-endian machines take the per-pixel loop for
  // every pixel.
  if constexpr (kLittleEndian) {
    // Four pixels from three words: r0 g0 b0 r1 | g1 b1 r2 g2 | b2 r3 g3 b3.
    for (; i + 4 <= count; i += 4, block += 12, pixels += 16) {
      uint32_t w0 = load(block), w1 = load(block + 4), w2 = load(block + 8);
      if constexpr (Order == t_PixelOrder::Native32) {
        // Read as big-endian words, the bytes are already in 0x00RRGGBB order.
        w0 = __builtin_bswap32(w0);
        w1 = __builtin_bswap32(w1);
        w2 = __builtin_bswap32(w2);
        store(pixels, 0xFF000000u | w0 >> 8);
        store(pixels + 4, 0xFF000000u | w0 << 16 | w1 >> 16);
        store(pixels + 8, 0xFF000000u | w1 << 8 | w2 >> 24);
        store(pixels + 12, 0xFF000000u | w2);
      } else {
        // w0 holds r0 g0 b0 r1 from its low byte up, so shifting it left 8 drops r1 and puts r0 g0
        // b0 after the alpha byte.
        store(pixels, 0xFFu | w0 << 8);
        store(pixels + 4, 0xFFu | (w0 >> 24) << 8 | (w1 & 0xFFFFu) << 16);
        store(pixels + 8, 0xFFu | (w1 >> 16) << 8 | w2 << 24);
        // w2 holds b2 r3 g3 b3, so clearing its low byte leaves r3 g3 b3 already in place.
        store(pixels + 12, 0xFFu | (w2 & 0xFFFFFF00u));
      }
    }
  }
  // Takes the pixels left over after the groups of four, and all of them on big-endian.
  for (; i < count; ++i, block += 3, pixels += 4) store(pixels, t_PackPixel<Order>(block[0], block[1], block[2]));
  return count;
}

template <t_PixelOrder Order>
Int run32(const uint8_t* block, uint8_t* pixels, Int count) {
  for (Int i = 0; i < count; ++i) {
    // The stored alpha byte is not shown: every pixel is opaque.
    const uint32_t word = load(block + i * 4);
    // Red, green and blue follow the block's first byte. Native32 reverses the four bytes, and in
    // either order the OR overwrites that first byte's copy with 0xFF.
    if constexpr (!kLittleEndian) {
      store(pixels + i * 4, word | 0xFF000000u);
    } else if constexpr (Order == t_PixelOrder::Native32) {
      store(pixels + i * 4, __builtin_bswap32(word) | 0xFF000000u);
    } else {
      store(pixels + i * 4, word | 0xFFu);
    }
  }
  return count;
}

// Listed in the order depthSlot returns.
template <t_PixelOrder Order>
constexpr t_PixelRuns kPortable = {
    {run1<Order>, run4<Order>, runGrey<Order, 1>, runGrey<Order, 2>, run24<Order>, run32<Order>}};

// Gives the index into byDepth; -1 makes t_ConvertPixels refuse before anything is written.
constexpr int depthSlot(Int depth) {
  switch (depth) {
    case 1: return 0;
    case 4: return 1;
    case 8: return 2;
    case 16: return 3;
    case 24: return 4;
    case 32: return 5;
    default: return -1;
  }
}

// A run that did done pixels ends done * depth / 8 bytes into the block: a 4-bit vector run that
// did 32 leaves byte 16 and output byte 128 to the portable run.
void convertRun(t_PixelRun vector, t_PixelRun portable, Int depth, const uint8_t* block, uint8_t* pixels, Int count) {
  const Int done = vector ? vector(block, pixels, count) : 0;
  if (done < count) portable(block + done * depth / 8, pixels + done * 4, count - done);
}

template <t_PixelOrder Order>
void convert(const t_PixelRuns* vector, int slot, Int depth, const uint8_t* block, uint8_t* pixels, Int width,
             Int height) {
  const t_PixelRun fast = vector ? vector->byDepth[slot] : nullptr;
  const t_PixelRun portable = kPortable<Order>.byDepth[slot];
  // Example: 1 bit, width 20 gives perByte 8, rowBytes 2 and whole 16, leaving 4 pixels per row.
  const Int perByte = depth < 8 ? 8 / depth : 1;
  const Int rowBytes = width / perByte, whole = rowBytes * perByte;
  if (whole == width) {
    // No partial bytes: the rows follow each other in the block as in the picture.
    convertRun(fast, portable, depth, block, pixels, width * height);
    return;
  }
  const unsigned mask = (1u << depth) - 1;
  for (Int y = 0; y < height; ++y) {
    // Rows start rowBytes apart, counting only whole bytes, as t_PictureBytes assumes.
    const uint8_t* row = block + y * rowBytes;
    uint8_t* out = pixels + y * width * 4;
    if (whole > 0) convertRun(fast, portable, depth, row, out, whole);
    for (Int x = whole; x < width; ++x) {
      // At 1 bit, width 20, pixel 16 reads bit 7 of row[2], the next row's first byte; at 4 bits,
      // x 5 reads the low nibble of byte 2.
      const unsigned value = row[x / perByte] >> (8 - depth * (x % perByte + 1)) & mask;
      store(out + x * 4, t_PaletteWord<Order>(depth == 1 ? (value ? 15 : 0) : value));
    }
  }
}

// SSE2 is part of every x86-64 processor, while SSSE3 is asked of the processor at run time.
bool processorRuns(t_PixelCode code) {
  switch (code) {
    case t_PixelCode::Portable: return true;
#if defined(__x86_64__)
    case t_PixelCode::Sse2: return true;
    case t_PixelCode::Ssse3: return __builtin_cpu_supports("ssse3");
#endif
    default: return false;
  }
}

}  // namespace

// For a value outside the enumerators.
const char* t_PixelCodeName(t_PixelCode code) {
  switch (code) {
    case t_PixelCode::Portable: return "portable";
    case t_PixelCode::Sse2: return "SSE2";
    case t_PixelCode::Ssse3: return "SSSE3";
  }
  return "?";
}

std::vector<t_PixelCode> t_PixelCodesAvailable() {
  std::vector<t_PixelCode> codes;
  // Tested in this order, so Portable, always runnable, comes first and the list is never empty.
  for (const t_PixelCode code : {t_PixelCode::Portable, t_PixelCode::Sse2, t_PixelCode::Ssse3})
    if (processorRuns(code)) codes.push_back(code);
  return codes;
}

t_PixelCode t_FastestPixelCode() {
  // A function-local static, so the list is built only on the first call.
  static const t_PixelCode fastest = t_PixelCodesAvailable().back();
  return fastest;
}

Int t_PictureBytes(Int depth, Int width, Int height) {
  if (width < 1 || height < 1) return 0;
  switch (depth) {
    // Width 20, height 3: 2 * 2 + 19 / 8 + 1 = 7 bytes, since rows start at bytes 0, 2 and 4.
    case 1: return (height - 1) * (width / 8) + (width - 1) / 8 + 1;
    case 4: return (height - 1) * (width / 2) + (width - 1) / 2 + 1;
    case 8: case 16: case 24: case 32: return width * height * (depth / 8);
    default: return 0;
  }
}

bool t_ConvertPixels(t_PixelCode code, Int depth, t_PixelOrder order, const uint8_t* block, uint8_t* pixels, Int width,
                     Int height) {
  const int slot = depthSlot(depth);
  if (slot < 0) return false;
  // The depth is checked first, so an unknown depth never reaches a run.
  if (!processorRuns(code)) code = t_FastestPixelCode();
  const t_PixelRuns* vector = t_VectorRuns(code, order);
  // Every order other than Native32 is converted as AlphaFirst.
  if (order == t_PixelOrder::Native32) {
    convert<t_PixelOrder::Native32>(vector, slot, depth, block, pixels, width, height);
  } else {
    convert<t_PixelOrder::AlphaFirst>(vector, slot, depth, block, pixels, width, height);
  }
  return true;
}
