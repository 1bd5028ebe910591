// The vector pixel runs of x86-64. The program is built for the baseline
// processor, which has SSE2; the SSSE3 runs carry their instruction set as a
// function attribute and are only called where the processor has it.
// AVX2 versions measured no faster: these already keep pace with copying
// the picture's bytes.
#include "terminal/pixel_runs.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <array>

#define QUORVEL_SSSE3 __attribute__((target("ssse3")))

namespace {

constexpr uint8_t kZeroByte = 0x80;  // a shuffle index that gives 0

// The alpha byte of a pixel as a little-endian word: the first byte or the last.
template <t_PixelOrder Order>
constexpr uint32_t kAlpha = Order == t_PixelOrder::Native32 ? 0xFF000000u : 0xFFu;

// Shuffle indices making four pixels from block bytes: the red of pixel k
// at first + k * stride, green and blue one and two bytes further. The alpha
// byte is left 0 for an OR to set.
template <t_PixelOrder Order>
constexpr std::array<uint8_t, 16> shuffle(int stride, int first) {
  std::array<uint8_t, 16> indices{};
  for (int k = 0; k < 4; ++k) {
    const auto red = static_cast<uint8_t>(first + k * stride);
    const auto green = static_cast<uint8_t>(red + 1), blue = static_cast<uint8_t>(red + 2);
    const std::array<uint8_t, 4> pixel = Order == t_PixelOrder::Native32
                                             ? std::array<uint8_t, 4>{blue, green, red, kZeroByte}
                                             : std::array<uint8_t, 4>{kZeroByte, red, green, blue};
    for (int b = 0; b < 4; ++b) indices[static_cast<size_t>(k * 4 + b)] = pixel[static_cast<size_t>(b)];
  }
  return indices;
}

inline __m128i load128(const uint8_t* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); }
inline void store128(uint8_t* to, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v); }

template <t_PixelOrder Order>
__m128i alpha128() {
  return _mm_set1_epi32(static_cast<int>(kAlpha<Order>));
}

// SSE2: unpacking and 16-bit shuffles.

// Sixteen greys, a byte each, to their pixels.
template <t_PixelOrder Order>
inline void storeGreys(__m128i grey, uint8_t* pixels) {
  const __m128i alpha = alpha128<Order>();
  const __m128i low = _mm_unpacklo_epi8(grey, grey), high = _mm_unpackhi_epi8(grey, grey);
  store128(pixels, _mm_or_si128(_mm_unpacklo_epi16(low, low), alpha));
  store128(pixels + 16, _mm_or_si128(_mm_unpackhi_epi16(low, low), alpha));
  store128(pixels + 32, _mm_or_si128(_mm_unpacklo_epi16(high, high), alpha));
  store128(pixels + 48, _mm_or_si128(_mm_unpackhi_epi16(high, high), alpha));
}

template <t_PixelOrder Order>
Int grey8Sse2(const uint8_t* block, uint8_t* pixels, Int count) {
  Int i = 0;
  for (; i + 16 <= count; i += 16) storeGreys<Order>(load128(block + i), pixels + i * 4);
  return i;
}

template <t_PixelOrder Order>
Int grey16Sse2(const uint8_t* block, uint8_t* pixels, Int count) {
  Int i = 0;
  for (; i + 16 <= count; i += 16) {
    // The grey, the second byte of each pixel, is the high half of a little-endian word.
    const __m128i first = _mm_srli_epi16(load128(block + i * 2), 8);
    const __m128i second = _mm_srli_epi16(load128(block + i * 2 + 16), 8);
    storeGreys<Order>(_mm_packus_epi16(first, second), pixels + i * 4);
  }
  return i;
}

template <t_PixelOrder Order>
Int run32Sse2(const uint8_t* block, uint8_t* pixels, Int count) {
  const __m128i alpha = alpha128<Order>();
  Int i = 0;
  for (; i + 8 <= count; i += 8) {
    for (Int half = 0; half < 8; half += 4) {
      __m128i v = load128(block + (i + half) * 4);
      if constexpr (Order == t_PixelOrder::Native32) {
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));  // the bytes of each half swapped
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);   // then the halves
      }
      store128(pixels + (i + half) * 4, _mm_or_si128(v, alpha));
    }
  }
  return i;
}

// SSSE3: byte shuffles.

template <t_PixelOrder Order>
QUORVEL_SSSE3 Int run24Ssse3(const uint8_t* block, uint8_t* pixels, Int count) {
  static constexpr auto kFromFirst = shuffle<Order>(3, 0), kFromFifth = shuffle<Order>(3, 4);
  const __m128i fromFirst = load128(kFromFirst.data()), fromFifth = load128(kFromFifth.data());
  const __m128i alpha = alpha128<Order>();
  Int i = 0;
  // Sixteen pixels from three vectors: four pixels (12 bytes) out of each 16.
  for (; i + 16 <= count; i += 16) {
    const uint8_t* from = block + i * 3;
    uint8_t* to = pixels + i * 4;
    const __m128i a = load128(from), b = load128(from + 16), c = load128(from + 32);
    store128(to, _mm_or_si128(_mm_shuffle_epi8(a, fromFirst), alpha));
    store128(to + 16, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), fromFirst), alpha));
    store128(to + 32, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), fromFirst), alpha));
    store128(to + 48, _mm_or_si128(_mm_shuffle_epi8(c, fromFifth), alpha));
  }
  return i;
}

template <t_PixelOrder Order>
QUORVEL_SSSE3 Int run32Ssse3(const uint8_t* block, uint8_t* pixels, Int count) {
  static constexpr auto kShuffle = shuffle<Order>(4, 1);
  const __m128i swap = load128(kShuffle.data()), alpha = alpha128<Order>();
  Int i = 0;
  for (; i + 8 <= count; i += 8) {
    store128(pixels + i * 4, _mm_or_si128(_mm_shuffle_epi8(load128(block + i * 4), swap), alpha));
    store128(pixels + i * 4 + 16, _mm_or_si128(_mm_shuffle_epi8(load128(block + i * 4 + 16), swap), alpha));
  }
  return i;
}

// Sixteen pixels given as four vectors: byte b of pixel j is byte j of vector b.
inline void storePlanes(__m128i b0, __m128i b1, __m128i b2, __m128i b3, uint8_t* pixels) {
  const __m128i low01 = _mm_unpacklo_epi8(b0, b1), low23 = _mm_unpacklo_epi8(b2, b3);
  const __m128i high01 = _mm_unpackhi_epi8(b0, b1), high23 = _mm_unpackhi_epi8(b2, b3);
  store128(pixels, _mm_unpacklo_epi16(low01, low23));
  store128(pixels + 16, _mm_unpackhi_epi16(low01, low23));
  store128(pixels + 32, _mm_unpacklo_epi16(high01, high23));
  store128(pixels + 48, _mm_unpackhi_epi16(high01, high23));
}

template <t_PixelOrder Order>
QUORVEL_SSSE3 Int run4Ssse3(const uint8_t* block, uint8_t* pixels, Int count) {
  // The palette as four 16-entry byte tables, one per byte of the pixel word;
  // a shuffle looks sixteen nibbles up in each.
  alignas(16) uint8_t planes[4][16];
  for (size_t n = 0; n < 16; ++n) {
    const uint32_t word = t_PaletteWord<Order>(n);
    for (size_t b = 0; b < 4; ++b) planes[b][n] = static_cast<uint8_t>(word >> (8 * b));
  }
  const __m128i t0 = load128(planes[0]), t1 = load128(planes[1]), t2 = load128(planes[2]), t3 = load128(planes[3]);
  const __m128i nibble = _mm_set1_epi8(15);
  Int i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m128i bytes = load128(block + i / 2);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble), low = _mm_and_si128(bytes, nibble);
    // The high nibble is the pixel on the left.
    const __m128i halves[2] = {_mm_unpacklo_epi8(high, low), _mm_unpackhi_epi8(high, low)};
    for (int h = 0; h < 2; ++h)
      storePlanes(_mm_shuffle_epi8(t0, halves[h]), _mm_shuffle_epi8(t1, halves[h]), _mm_shuffle_epi8(t2, halves[h]),
                  _mm_shuffle_epi8(t3, halves[h]), pixels + (i + h * 16) * 4);
  }
  return i;
}

template <t_PixelOrder Order>
constexpr t_PixelRuns kSse2 = {{nullptr, nullptr, grey8Sse2<Order>, grey16Sse2<Order>, nullptr, run32Sse2<Order>}};

template <t_PixelOrder Order>
constexpr t_PixelRuns kSsse3 = {{nullptr, run4Ssse3<Order>, grey8Sse2<Order>, grey16Sse2<Order>, run24Ssse3<Order>,
                                 Order == t_PixelOrder::Native32 ? run32Ssse3<Order> : run32Sse2<Order>}};

template <t_PixelOrder Order>
const t_PixelRuns* vectorRuns(t_PixelCode code) {
  switch (code) {
    case t_PixelCode::Sse2: return &kSse2<Order>;
    case t_PixelCode::Ssse3: return &kSsse3<Order>;
    default: return nullptr;
  }
}

}  // namespace

const t_PixelRuns* t_VectorRuns(t_PixelCode code, t_PixelOrder order) {
  return order == t_PixelOrder::Native32 ? vectorRuns<t_PixelOrder::Native32>(code)
                                         : vectorRuns<t_PixelOrder::AlphaFirst>(code);
}

#else

const t_PixelRuns* t_VectorRuns(t_PixelCode, t_PixelOrder) { return nullptr; }

#endif
