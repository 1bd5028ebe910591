#include "terminal/image.h"

#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "platform/platform.h"
#include "terminal/windows.h"
#include "util/clock.h"
#include "util/diag.h"

namespace {

constexpr bool kLittle = std::endian::native == std::endian::little;
constexpr Int kMaxSide = 8192;  // the largest width and height t_InitWindow accepts

// The word whose bytes in memory are the opaque pixel in the given order.
template <t_PixelOrder Order>
constexpr uint32_t pack(uint32_t red, uint32_t green, uint32_t blue) {
  if constexpr (Order == t_PixelOrder::Native32 || !kLittle) {
    return 0xFF000000u | red << 16 | green << 8 | blue;
  } else {
    return 0xFFu | red << 8 | green << 16 | blue << 24;
  }
}

template <t_PixelOrder Order>
uint32_t paletteWord(size_t index) {
  return pack<Order>(t_PaletteRed[index], t_PaletteGreen[index], t_PaletteBlue[index]);
}

inline void store(uint8_t* to, uint32_t word) { std::memcpy(to, &word, 4); }
inline uint32_t load(const uint8_t* from) {
  uint32_t word;
  std::memcpy(&word, from, 4);
  return word;
}

// The converters read the graphic block of a width x height image and write
// width x height x 4 bytes. Pixels past the last whole byte of a 1- or 4-bit
// row follow the layout formula, which reads on into the next row's bytes.

template <t_PixelOrder Order>
void convert1(const uint8_t* __restrict src, uint8_t* __restrict dst, Int width, Int height) {
  const uint32_t ink = paletteWord<Order>(15), paper = paletteWord<Order>(0);
  uint32_t nibble[16][4];  // the four pixels of each nibble, highest bit first
  for (unsigned n = 0; n < 16; ++n)
    for (unsigned k = 0; k < 4; ++k) nibble[n][k] = (n >> (3 - k)) & 1 ? ink : paper;
  const Int rowBytes = width / 8;
  for (Int y = 0; y < height; ++y) {
    const uint8_t* row = src + y * rowBytes;
    uint8_t* out = dst + y * width * 4;
    for (Int i = 0; i < rowBytes; ++i, out += 32) {
      std::memcpy(out, nibble[row[i] >> 4], 16);
      std::memcpy(out + 16, nibble[row[i] & 15], 16);
    }
    for (Int x = rowBytes * 8; x < width; ++x, out += 4) store(out, (row[x / 8] >> (7 - x % 8)) & 1 ? ink : paper);
  }
}

template <t_PixelOrder Order>
void convert4(const uint8_t* __restrict src, uint8_t* __restrict dst, Int width, Int height) {
  uint32_t palette[16];
  for (size_t i = 0; i < 16; ++i) palette[i] = paletteWord<Order>(i);
  const Int rowBytes = width / 2;
  for (Int y = 0; y < height; ++y) {
    const uint8_t* row = src + y * rowBytes;
    uint8_t* out = dst + y * width * 4;
    for (Int i = 0; i < rowBytes; ++i, out += 8) {
      store(out, palette[row[i] >> 4]);
      store(out + 4, palette[row[i] & 15]);
    }
    if (width % 2) store(out, palette[row[rowBytes] >> 4]);  // an even x: the high nibble
  }
}

template <t_PixelOrder Order>
void convertGrey(const uint8_t* __restrict src, uint8_t* __restrict dst, Int pixels, Int stride) {
  for (Int i = 0; i < pixels; ++i) {
    const uint32_t grey = src[i * stride];
    store(dst + i * 4, pack<Order>(grey, grey, grey));
  }
}

template <t_PixelOrder Order>
void convert24(const uint8_t* __restrict src, uint8_t* __restrict dst, Int pixels) {
  Int i = 0;
  if constexpr (kLittle) {
    // Four pixels from three words: r0 g0 b0 r1 | g1 b1 r2 g2 | b2 r3 g3 b3.
    for (; i + 4 <= pixels; i += 4, src += 12, dst += 16) {
      uint32_t w0 = load(src), w1 = load(src + 4), w2 = load(src + 8);
      if constexpr (Order == t_PixelOrder::Native32) {
        // Read as big-endian words, the bytes are already in 0x00RRGGBB order.
        w0 = __builtin_bswap32(w0);
        w1 = __builtin_bswap32(w1);
        w2 = __builtin_bswap32(w2);
        store(dst, 0xFF000000u | w0 >> 8);
        store(dst + 4, 0xFF000000u | w0 << 16 | w1 >> 16);
        store(dst + 8, 0xFF000000u | w1 << 8 | w2 >> 24);
        store(dst + 12, 0xFF000000u | w2);
      } else {
        store(dst, 0xFFu | w0 << 8);
        store(dst + 4, 0xFFu | (w0 >> 24) << 8 | (w1 & 0xFFFFu) << 16);
        store(dst + 8, 0xFFu | (w1 >> 16) << 8 | w2 << 24);
        store(dst + 12, 0xFFu | (w2 & 0xFFFFFF00u));
      }
    }
  }
  for (; i < pixels; ++i, src += 3, dst += 4) store(dst, pack<Order>(src[0], src[1], src[2]));
}

template <t_PixelOrder Order>
void convert32(const uint8_t* __restrict src, uint8_t* __restrict dst, Int pixels) {
  for (Int i = 0; i < pixels; ++i) {
    // The stored alpha byte is not shown: every pixel is opaque.
    const uint32_t word = load(src + i * 4);
    if constexpr (!kLittle) {
      store(dst + i * 4, word | 0xFF000000u);
    } else if constexpr (Order == t_PixelOrder::Native32) {
      store(dst + i * 4, __builtin_bswap32(word) | 0xFF000000u);
    } else {
      store(dst + i * 4, word | 0xFFu);
    }
  }
}

template <t_PixelOrder Order>
bool convert(Int depth, const uint8_t* src, uint8_t* dst, Int width, Int height) {
  const Int pixels = width * height;
  switch (depth) {
    case 1: convert1<Order>(src, dst, width, height); return true;
    case 4: convert4<Order>(src, dst, width, height); return true;
    case 8: convertGrey<Order>(src, dst, pixels, 1); return true;
    case 16: convertGrey<Order>(src + 1, dst, pixels, 2); return true;
    case 24: convert24<Order>(src, dst, pixels); return true;
    case 32: convert32<Order>(src, dst, pixels); return true;
    default: return false;
  }
}

// Offset of the last graphic byte a picture reads (-1: none).
Int lastByteRead(Int depth, Int width, Int height) {
  switch (depth) {
    case 1: return (height - 1) * (width / 8) + (width - 1) / 8;
    case 4: return (height - 1) * (width / 2) + (width - 1) / 2;
    case 8: case 16: case 24: case 32: return width * height * (depth / 8) - 1;
    default: return -1;
  }
}

t_Window* graphicRecord(uint8_t window) {
  if (!t_MemoryInitDone.load() || window >= 8) return nullptr;
  return &t_Windows[window];
}

t_PlatformRef viewOnUi(uint8_t window) {
  t_PlatformRef view = nullptr;
  platform_Current().runOnUi([&] { view = t_ViewOf(window); });
  return view;
}

}  // namespace

bool t_WindowImageInto(uint8_t window, t_Image& image, t_PixelOrder order) {
  t_Window* record = graphicRecord(window);
  if (!record) return false;
  t_Window& w = *record;
  if (!w.Initialized) {
    u_Diag("t_WindowImage: Graphic window #" + std::to_string(window) + " not initialized.");
    return false;
  }
  if (!w.Visible) return false;
  const Int t0 = u_Micros();
  // One reading of the fields: the program thread may rewrite the record
  // meanwhile, and a picture that does not fit its block is not made.
  const Int width = w.Width, height = w.Height, depth = w.BitDepth;
  const Int start = w.MemoryStart, end = w.MemoryEnd;
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || start < 0 || end >= t_VideoMemorySize ||
      start + lastByteRead(depth, width, height) > end)
    return false;

  try {
    image.Pixels.resize(static_cast<size_t>(width * height * 4));
  } catch (const std::bad_alloc&) {
    u_Diag("t_WindowImage: Data could not be collected, image could not be created.");
    return false;
  }
  image.Width = width;
  image.Height = height;
  image.Order = order;
  const uint8_t* src = t_memory.load() + start;
  uint8_t* dst = image.Pixels.data();
  const bool known = order == t_PixelOrder::Native32
                         ? convert<t_PixelOrder::Native32>(depth, src, dst, width, height)
                         : convert<t_PixelOrder::AlphaFirst>(depth, src, dst, width, height);
  if (!known) {
    // Said once per picture rather than once per pixel; the skipped pixels stay clear.
    u_Diag("t_WindowImage: Illegal bit depth.");
    std::memset(dst, 0, image.Pixels.size());
  }
  w.UpdateDuration = u_Micros() - t0;
  w.UpdateFinished = u_AbsoluteMillis();
  return true;
}

std::optional<t_Image> t_WindowImage(uint8_t window, t_PixelOrder order) {
  t_Image image;
  if (!t_WindowImageInto(window, image, order)) return std::nullopt;
  return image;
}

void t_ConvertImage(t_Image& image, t_PixelOrder order) {
  if (image.Order == order) return;
  image.Order = order;
  if constexpr (!kLittle) return;  // both orders are the same bytes there
  uint8_t* p = image.Pixels.data();
  const size_t words = image.Pixels.size() / 4;
  for (size_t i = 0; i < words; ++i) store(p + i * 4, __builtin_bswap32(load(p + i * 4)));
}

std::optional<t_Image> t_WindowPicture(uint8_t window) {
  if (!graphicRecord(window) || !viewOnUi(window)) return std::nullopt;
  return t_WindowImage(window);
}

void t_WindowUpdate(uint8_t window, bool later) {
  if (!t_MemoryInitDone.load()) return;
  if (window >= 8) {
    u_Diag("t_WindowUpdate: Window is not a graphic window.");
    return;
  }
  Platform& platform = platform_Current();
  bool missing = false;
  platform.runOnUi([&] {
    t_PlatformRef view = t_ViewOf(window);
    if (!view) {
      missing = true;
    } else if (later) {
      platform.setNeedsDisplay(view);
    } else {
      platform.displayNow(view);
    }
  });
  if (missing) u_Diag("t_WindowUpdate: Window #" + std::to_string(window) + " view is nil, resource undefined.");
}

Int t_WindowNumberOf(t_PlatformRef platformWindow) {
  if (!platformWindow) return 255;
  Platform& platform = platform_Current();
  Int number = 255;
  platform.runOnUi([&] {
    for (int n : {9, 10, 8, 11, 12}) {
      if (platform.windowOf(n) == platformWindow) {
        number = n;
        return;
      }
    }
    for (Int n = 0; n < 8; ++n) {
      if (t_WindowOf(n) == platformWindow) {
        number = n;
        return;
      }
    }
  });
  return number;
}

bool t_ViewWantsUpdateLayer(uint8_t window) {
  const t_Window* w = graphicRecord(window);
  return w && w->Initialized && w->QuickUpdate;
}

bool t_ViewImageInto(uint8_t window, t_Image& image, t_PixelOrder order) {
  t_Window* w = graphicRecord(window);
  if (!w) return false;
  // Only window 0 keeps the hand-shake with the refresh thread.
  if (window == 0) w->VerticalBlank = false;
  const bool made = t_WindowImageInto(window, image, order);
  if (window == 0) w->VerticalBlank = true;
  return made;
}

std::optional<t_Image> t_ViewImage(uint8_t window, t_PixelOrder order) {
  t_Image image;
  if (!t_ViewImageInto(window, image, order)) return std::nullopt;
  return image;
}
