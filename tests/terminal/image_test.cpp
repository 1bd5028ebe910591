/*
 * Tests turning a window's graphic block into a picture of four-byte pixels. Each test writes
 * known or pseudo-random bytes into a window's block in the shared video memory, then asks for a
 * picture through t_WindowImage, t_WindowImageInto, t_ViewImage or t_WindowPicture, in both pixel
 * orders. Every pixel is compared with referencePixel, which decodes the block layout one pixel at
 * a time. The vector converters are checked byte for byte against the portable converter.
 * StepClock, installed through ClockScope, lets the timing fields and window 0's VerticalBlank
 * flag be checked while a picture is made. The windows are global records, so several tests put
 * back the fields they change.
 */
#include "terminal/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "app/headless/headless_platform.h"
#include "terminal/init.h"
#include "terminal/pixels.h"
#include "terminal/refresh.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"
#include "util/clock.h"

namespace {

using Pixel = std::array<uint8_t, 4>;  // alpha, red, green, blue
// Opaque white and black in the alpha, red, green, blue order. The hand cases expect set bits at
// depth 1 to give kWhite, and referencePixel takes those pixels from palette(15), so these tests
// require palette 15 to be white and palette 0 black.
constexpr Pixel kWhite = {255, 255, 255, 255};
constexpr Pixel kBlack = {255, 0, 0, 0};

// Turns a palette entry into the Pixel order, so palette depths compare directly with decoded
// pixels.
Pixel palette(Int index) {
  const t_RGBColor c = t_PaletteColor(index);
  return {c.Alpha, c.Red, c.Green, c.Blue};
}

// AlphaFirst lays the bytes out A, R, G, B in memory. Native32 is a 32-bit host word with alpha in
// the top byte and blue in the bottom. memcpy reads it whatever the alignment, and the shifts give
// the same Pixel on any byte order: word 0xFF112233 gives {0xFF, 0x11, 0x22, 0x33}.
Pixel pixelFrom(const uint8_t* p, t_PixelOrder order) {
  if (order == t_PixelOrder::AlphaFirst) return {p[0], p[1], p[2], p[3]};
  uint32_t word;
  std::memcpy(&word, p, 4);
  return {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
          static_cast<uint8_t>(word)};
}

// Pixels are stored row after row, four bytes each, so pixel i starts at byte i * 4.
Pixel pixelAt(const t_Image& image, Int i) { return pixelFrom(image.Pixels.data() + i * 4, image.Order); }

// Writes through this pointer change exactly the bytes t_WindowImage reads for window w.
uint8_t* graphicBlock(const t_Window& w) { return t_memory.load() + w.MemoryStart; }

// A visible window of 32 x 32 pixels.
t_Window& visibleWindow(uint8_t n, Int depth) {
  t_Window& w = testWindow(n, depth, 4, 2);
  // An invisible window gives no picture (see NothingToShow), so every picture test starts from a
  // visible one.
  w.Visible = true;
  return w;
}

// Pixel (x, y) straight from the block layout, one pixel at a time.
Pixel referencePixel(const uint8_t* block, Int depth, Int width, Int x, Int y) {
  // i indexes the depths of whole bytes per pixel. Packed depths use a row stride of width / 8 or
  // width / 2, rounded down. At depth 1 and width 9, row 1 therefore starts at byte 1 and pixel
  // (8,1) lies in byte 2, which matches t_PictureBytes(1, 9, 2) == 3.
  const Int i = y * width + x;
  switch (depth) {
    // Bit 7 is the leftmost pixel. 0xA5 = 10100101 gives white, black, white, black, black, white,
    // black, white, as in the first hand case.
    case 1: return (block[y * (width / 8) + x / 8] >> (7 - x % 8)) & 1 ? palette(15) : palette(0);
    case 4: {
      // The high nibble is the even pixel: 0x1F gives palette 1 and then palette 15.
      const uint8_t byte = block[y * (width / 2) + x / 2];
      return palette(x % 2 == 0 ? byte >> 4 : byte & 15);
    }
    // Depth 8 is a gray level, the byte repeated in red, green and blue.
    case 8: return {255, block[i], block[i], block[i]};
    // Only the second byte of each pair counts: 0x12, 0x34 gives gray 0x34.
    case 16: return {255, block[2 * i + 1], block[2 * i + 1], block[2 * i + 1]};
    // Depth 24 holds red, green and blue in that order.
    case 24: return {255, block[3 * i], block[3 * i + 1], block[3 * i + 2]};
    // The first byte of each group of four is skipped and alpha is always 255: 0x00, 0xFF, 0x00,
    // 0x00 gives opaque red.
    case 32: return {255, block[4 * i + 1], block[4 * i + 2], block[4 * i + 3]};
    // An unknown depth gives an all-zero pixel.
    default: return {};
  }
}

// Only the first pixels.size() pixels are checked. The rest of the block keeps whatever earlier
// cases left there.
struct HandCase {
  Int depth;
  std::vector<uint8_t> bytes;  // written at the start of the graphic block
  std::vector<Pixel> pixels;   // the first pixels of the picture
};

TEST(WindowImage, EachDepthAgainstHandComputedPixels) {
  const Pixel red = {255, 255, 0, 0};
  const std::vector<HandCase> cases = {
      {1, {0xA5, 0x00}, {kWhite, kBlack, kWhite, kBlack, kBlack, kWhite, kBlack, kWhite, kBlack}},
      {1, {0xFF}, {kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite}},
      {4, {0x1F, 0x5A, 0xC8}, {palette(1), palette(15), palette(5), palette(10), palette(12), palette(8)}},
      {4, {0x1F}, {{255, 255, 0, 0}, kWhite}},
      {8, {0x00, 0x7F, 0xFF}, {{255, 0, 0, 0}, {255, 0x7F, 0x7F, 0x7F}, {255, 255, 255, 255}}},
      {16, {0x12, 0x34, 0xFF, 0x00, 0x00, 0xC0}, {{255, 0x34, 0x34, 0x34}, {255, 0, 0, 0}, {255, 0xC0, 0xC0, 0xC0}}},
      {24,
       {0x10, 0x20, 0x30, 0xFF, 0x00, 0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {{255, 0x10, 0x20, 0x30}, {255, 0xFF, 0x00, 0x80}, {255, 1, 2, 3}, {255, 4, 5, 6}, {255, 7, 8, 9}}},
      {32, {0x00, 0xFF, 0x00, 0x00, 0x7F, 0x01, 0x02, 0x03, 0xFF, 0, 0, 0}, {red, {255, 1, 2, 3}, kBlack}},
  };
  // Every case reuses window 3, set up again at that case's depth.
  for (const auto& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth));
    t_Window& w = visibleWindow(3, c.depth);
    std::memcpy(graphicBlock(w), c.bytes.data(), c.bytes.size());
    // Both orders must decode to the same pixels. pixelAt reads each one in the order its image
    // records.
    for (const t_PixelOrder order : {t_PixelOrder::AlphaFirst, t_PixelOrder::Native32}) {
      const auto image = t_WindowImage(3, order);
      ASSERT_TRUE(image);
      EXPECT_EQ(image->Width, 32);
      EXPECT_EQ(image->Height, 32);
      EXPECT_EQ(image->Order, order);
      ASSERT_EQ(image->Pixels.size(), 32u * 32u * 4u);
      for (size_t i = 0; i < c.pixels.size(); ++i) EXPECT_EQ(pixelAt(*image, static_cast<Int>(i)), c.pixels[i]) << i;
    }
  }
}

// Without an order, the bytes in memory are alpha first: FF, then the 24-bit block's 11, 22, 33.
TEST(WindowImage, AlphaFirstBytesInMemory) {
  t_Window& w = visibleWindow(3, 24);
  const uint8_t rgb[3] = {0x11, 0x22, 0x33};
  std::memcpy(graphicBlock(w), rgb, 3);
  const auto image = t_WindowImage(3);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Pixels[0], 0xFF);
  EXPECT_EQ(image->Pixels[1], 0x11);
  EXPECT_EQ(image->Pixels[2], 0x22);
  EXPECT_EQ(image->Pixels[3], 0x33);
}

// Every pixel of pictures whose sizes leave partial bytes, rows and groups.
struct SizeCase {
  Int depth, width, height;
  Int recordWidth;  // a narrower width than the block's reads across rows
};

// The record's width is set after setup. A recordWidth narrower than the setup width makes the
// picture use the record's row stride inside a larger block. For {1, 40, 33, 37} the stride is 37
// / 8 = 4 bytes where the block was laid out with 5.
TEST(WindowImage, WholePicturesMatchTheBlockLayout) {
  const SizeCase cases[] = {
      {1, 40, 33, 40}, {1, 40, 33, 37}, {4, 36, 33, 36}, {4, 40, 33, 37}, {8, 35, 33, 35},
      {16, 35, 33, 35}, {24, 35, 33, 35}, {24, 32, 32, 32}, {24, 33, 34, 33}, {32, 35, 33, 35},
  };
  // A fixed-seed linear congruential generator keeps failures reproducible. The seed carries on
  // from case to case.
  uint32_t seed = 12345;
  for (const auto& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth) + " width " + std::to_string(c.recordWidth));
    {
      // The capture lives in its own block, so setup messages are swallowed and the capture ends
      // before the checks.
      DiagCapture quiet;
      t_InitWindow(4, c.depth, true, c.width, c.height, 0, 0, t_Font{}, true);
    }
    t_Window& w = t_Windows[4];
    ASSERT_TRUE(w.Initialized);
    w.Width = c.recordWidth;
    w.Visible = true;
    uint8_t* block = graphicBlock(w);
    // MemoryEnd is inclusive, hence <=, so the whole block gets bytes.
    for (Int a = 0; a <= w.MemoryEnd - w.MemoryStart; ++a) {
      seed = seed * 1103515245u + 12345u;
      block[a] = static_cast<uint8_t>(seed >> 16);
    }
    for (const t_PixelOrder order : {t_PixelOrder::AlphaFirst, t_PixelOrder::Native32}) {
      const auto image = t_WindowImage(4, order);
      ASSERT_TRUE(image);
      ASSERT_EQ(image->Width, c.recordWidth);
      ASSERT_EQ(image->Height, c.height);
      ASSERT_EQ(image->Pixels.size(), static_cast<size_t>(c.recordWidth * c.height * 4));
      // All mismatches are counted, but only the first three are reported, so a broken depth does
      // not flood the output.
      int wrong = 0;
      for (Int y = 0; y < c.height; ++y)
        for (Int x = 0; x < c.recordWidth; ++x)
          if (pixelAt(*image, y * c.recordWidth + x) != referencePixel(block, c.depth, c.recordWidth, x, y) &&
              ++wrong <= 3)
            ADD_FAILURE() << "pixel " << x << "," << y;
      EXPECT_EQ(wrong, 0);
    }
  }
}

// t_PictureBytes is the number of bytes the layout reads, the last pixel's byte plus one. For {4,
// 3, 2}, the row stride is 3 / 2 = 1, and pixel (2,1) lies in byte 1 + 1 = 2, so 3 bytes. An
// unknown depth or a zero size gives 0.
TEST(PictureBytes, LastByteOfTheLayout) {
  struct Case {
    Int depth, width, height, bytes;
  };
  const Case cases[] = {
      {1, 1, 1, 1},    {1, 8, 1, 1},    {1, 9, 1, 2},   {1, 9, 2, 3},    {1, 16, 3, 6}, {1, 7, 3, 1},
      {4, 1, 1, 1},    {4, 2, 1, 1},    {4, 3, 1, 2},   {4, 3, 2, 3},    {4, 4, 3, 6},  {8, 3, 5, 15},
      {16, 3, 5, 30},  {24, 3, 5, 45},  {32, 3, 5, 60}, {24, 1280, 800, 3072000},
      {12, 3, 5, 0},   {0, 3, 5, 0},    {24, 0, 5, 0},  {24, 3, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(t_PictureBytes(c.depth, c.width, c.height), c.bytes) << c.depth << " " << c.width << "x" << c.height;
}

// The vector code converts whole steps of 8 to 32 pixels and leaves the rest
// to the portable code: every width up to past two of the longest steps,
// with one row (the picture one run), a few rows and rows of a real window.
// The block is a heap array of exactly the bytes the picture may read, so
// under AddressSanitizer a read past it fails the test.
TEST(PixelCodes, EveryCodeGivesThePortableCodesBytes) {
  struct Size {
    Int width, height;
  };
  std::vector<Size> sizes;
  for (Int width = 1; width <= 67; ++width)
    for (const Int height : {1, 2, 5}) sizes.push_back({width, height});
  sizes.insert(sizes.end(), {{1280, 2}, {1279, 3}, {1280, 1}});
  // Portable must come first: its output is checked against referencePixel and then serves as the
  // reference for every code.
  const std::vector<t_PixelCode> codes = t_PixelCodesAvailable();
  ASSERT_EQ(codes.front(), t_PixelCode::Portable);
  uint32_t seed = 987654321;
  for (const Int depth : {1, 4, 8, 16, 24, 32}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE("depth " + std::to_string(depth) + ", " + std::to_string(size.width) + " x " +
                   std::to_string(size.height));
      // The block is exactly t_PictureBytes long, so any read past the layout leaves the heap
      // array.
      std::vector<uint8_t> block(static_cast<size_t>(t_PictureBytes(depth, size.width, size.height)));
      for (uint8_t& b : block) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
      }
      const auto bytes = static_cast<size_t>(size.width * size.height * 4);
      for (const t_PixelOrder order : {t_PixelOrder::AlphaFirst, t_PixelOrder::Native32}) {
        std::vector<uint8_t> portable(bytes);
        ASSERT_TRUE(
            t_ConvertPixels(t_PixelCode::Portable, depth, order, block.data(), portable.data(), size.width, size.height));
        int wrong = 0;
        for (Int y = 0; y < size.height; ++y)
          for (Int x = 0; x < size.width; ++x)
            if (pixelFrom(portable.data() + (y * size.width + x) * 4, order) !=
                    referencePixel(block.data(), depth, size.width, x, y) &&
                ++wrong <= 3)
              ADD_FAILURE() << "portable pixel " << x << "," << y;
        ASSERT_EQ(wrong, 0);
        for (const t_PixelCode code : codes) {
          // The output is prefilled with 0x5A, so bytes a code leaves unwritten will usually
          // differ from the portable result.
          std::vector<uint8_t> pixels(bytes, 0x5A);
          ASSERT_TRUE(t_ConvertPixels(code, depth, order, block.data(), pixels.data(), size.width, size.height));
          const auto mismatch = std::mismatch(pixels.begin(), pixels.end(), portable.begin());
          EXPECT_TRUE(mismatch.first == pixels.end())
              << t_PixelCodeName(code) << (order == t_PixelOrder::Native32 ? " Native32" : " AlphaFirst")
              << ": first different byte " << mismatch.first - pixels.begin();
        }
      }
    }
  }
}

// Depth 12 is unknown. Every code must refuse it and leave the whole output as it was.
TEST(PixelCodes, UnknownDepthWritesNothing) {
  const std::vector<uint8_t> block(64, 0x33);
  for (const t_PixelCode code : t_PixelCodesAvailable()) {
    std::vector<uint8_t> pixels(4 * 4 * 4, 0x5A);
    EXPECT_FALSE(t_ConvertPixels(code, 12, t_PixelOrder::AlphaFirst, block.data(), pixels.data(), 4, 4))
        << t_PixelCodeName(code);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == 0x5A; }))
        << t_PixelCodeName(code);
  }
}

// A block may end with the last byte of the 16 MiB (the first window set up
// sits there): its picture is made, and one that would need a byte more is not.
TEST(WindowImage, BlockEndingAtTheTopOfVideoMemory) {
  // The last byte of the 16 MiB video memory.
  constexpr Int kTop = 0xFFFFFF;
  t_Window& w = visibleWindow(3, 8);
  const Int savedStart = w.MemoryStart, savedEnd = w.MemoryEnd;
  struct Case {
    Int depth, width, height;
  };
  const Case cases[] = {{1, 37, 5}, {4, 37, 5}, {8, 37, 5}, {16, 37, 5}, {24, 37, 5}, {32, 37, 5}, {24, 64, 4}};
  uint8_t* video = t_memory.load();
  for (const auto& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth));
    const Int bytes = t_PictureBytes(c.depth, c.width, c.height);
    // Saves the top bytes so that, after the case, the window that lives there gets its contents
    // back.
    const std::vector<uint8_t> saved(video + kTop + 1 - bytes, video + kTop + 1);
    for (Int a = kTop + 1 - bytes; a <= kTop; ++a) video[a] = static_cast<uint8_t>(a * 2654435761u >> 11);
    w.BitDepth = c.depth;
    w.Width = c.width;
    w.Height = c.height;
    // The block is placed so that its last byte is kTop.
    w.MemoryStart = kTop + 1 - bytes;
    w.MemoryEnd = kTop;
    for (const t_PixelOrder order : {t_PixelOrder::AlphaFirst, t_PixelOrder::Native32}) {
      const auto image = t_WindowImage(3, order);
      ASSERT_TRUE(image);
      for (Int y = 0; y < c.height; ++y)
        for (Int x = 0; x < c.width; ++x)
          ASSERT_EQ(pixelAt(*image, y * c.width + x), referencePixel(video + w.MemoryStart, c.depth, c.width, x, y))
              << x << "," << y;
    }
    // One byte later, the layout would need byte kTop + 1, so no picture is made.
    w.MemoryStart = kTop + 2 - bytes;
    EXPECT_FALSE(t_WindowImage(3));
    std::copy(saved.begin(), saved.end(), video + kTop + 1 - bytes);
  }
  // Puts window 3's block back where setup placed it.
  w.MemoryStart = savedStart;
  w.MemoryEnd = savedEnd;
}

TEST(WindowImage, ConvertingBetweenOrdersMatchesMakingEachDirectly) {
  t_Window& w = visibleWindow(3, 24);
  for (Int i = 0; i < 32 * 32 * 3; ++i) graphicBlock(w)[i] = static_cast<uint8_t>(i * 7 + 3);
  auto alphaFirst = t_WindowImage(3, t_PixelOrder::AlphaFirst);
  const auto native = t_WindowImage(3, t_PixelOrder::Native32);
  ASSERT_TRUE(alphaFirst && native);
  const t_PixelBytes original = alphaFirst->Pixels;
  // Converting an AlphaFirst picture to Native32 must give exactly the bytes of one made directly
  // in Native32.
  t_ConvertImage(*alphaFirst, t_PixelOrder::Native32);
  EXPECT_EQ(alphaFirst->Order, t_PixelOrder::Native32);
  EXPECT_TRUE(alphaFirst->Pixels == native->Pixels);
  t_ConvertImage(*alphaFirst, t_PixelOrder::Native32);  // already in that order: unchanged
  EXPECT_TRUE(alphaFirst->Pixels == native->Pixels);
  // Converting back restores the original bytes, so the two orders map one to one.
  t_ConvertImage(*alphaFirst, t_PixelOrder::AlphaFirst);
  EXPECT_TRUE(alphaFirst->Pixels == original);
}

// A second call into the same image, of the same size, keeps its array at the same address.
TEST(WindowImage, IntoReusesTheCallersArray) {
  t_Window& w = visibleWindow(3, 8);
  t_Image image;
  ASSERT_TRUE(t_WindowImageInto(3, image));
  const uint8_t* first = image.Pixels.data();
  graphicBlock(w)[0] = 0x42;
  ASSERT_TRUE(t_WindowImageInto(3, image));
  EXPECT_EQ(image.Pixels.data(), first);
  EXPECT_EQ(pixelAt(image, 0), (Pixel{255, 0x42, 0x42, 0x42}));
  // Nothing to show: the caller's image is left as it was.
  w.Visible = false;
  EXPECT_FALSE(t_WindowImageInto(3, image));
  EXPECT_EQ(pixelAt(image, 0), (Pixel{255, 0x42, 0x42, 0x42}));
}

// Of the failures below, only the uninitialized window prints a message.
TEST(WindowImage, NothingToShow) {
  t_Window& w = visibleWindow(3, 24);
  {
    w.Visible = false;
    DiagCapture diag;
    EXPECT_FALSE(t_WindowImage(3));
    EXPECT_EQ(diag.text(), "");  // silently
  }
  {
    w.Visible = true;
    w.Initialized = false;
    DiagCapture diag;
    EXPECT_FALSE(t_WindowImage(3));
    EXPECT_EQ(diag.text(), "t_WindowImage: Graphic window #3 not initialized.\n");
    w.Initialized = true;
  }
  {
    // A record whose size no longer fits its block (being rewritten) gives no picture.
    w.Width = 8192;
    DiagCapture diag;
    EXPECT_FALSE(t_WindowImage(3));
    EXPECT_EQ(diag.text(), "");
    w.Width = 32;
  }
  DiagCapture diag;
  // Window 8 gives no picture and prints nothing.
  EXPECT_FALSE(t_WindowImage(8));
  EXPECT_EQ(diag.text(), "");
}

// The picture is still made, but all its bytes are zero, and the message comes exactly once.
TEST(WindowImage, IllegalDepthIsSaidOnceAndLeavesClearPixels) {
  t_Window& w = visibleWindow(3, 8);
  w.BitDepth = 12;
  DiagCapture diag;
  const auto image = t_WindowImage(3);
  w.BitDepth = 8;
  ASSERT_TRUE(image);
  EXPECT_EQ(diag.text(), "t_WindowImage: Illegal bit depth.\n");
  for (const uint8_t b : image->Pixels) ASSERT_EQ(b, 0);
}

// A clock that stands still in absolute time and moves 250 microseconds per
// reading, and notes window 0's VerticalBlank whenever it is read.
class StepClock : public u_Clock {
 public:
  // Absolute time stands still, so the finish time is fixed. Each micros reading adds 250 and
  // records window 0's VerticalBlank at that moment.
  Int absoluteMillis() override { return 780000000123; }
  Int micros() override {
    verticalBlankSeen.push_back(t_Windows[0].VerticalBlank);
    return next += 250;
  }
  void sleepMillis(Int) override {}
  Int next = 5000;
  std::vector<bool> verticalBlankSeen;
};

// Installs a clock for one test; the refresh thread, which would read it
// too, is stopped first.
class ClockScope {
 public:
  // The refresh thread is stopped before the clock is swapped, so it never reads the test clock.
  // The destructor puts back the previous clock but does not restart refreshing.
  explicit ClockScope(u_Clock& clock) {
    DiagCapture quiet;
    stopped_ = t_StopWindowAutoUpdate();
    previous_ = u_SetClock(&clock);
  }
  ~ClockScope() { u_SetClock(previous_); }
  bool stopped() const { return stopped_; }

 private:
  u_Clock* previous_ = nullptr;
  bool stopped_ = false;
};

// A picture reads micros twice, 5250 and then 5500, so the duration is 250. The finish time comes
// from absoluteMillis.
TEST(WindowImage, RecordsDurationAndFinishTime) {
  t_Window& w = visibleWindow(3, 24);
  StepClock clock;
  ClockScope scope(clock);
  ASSERT_TRUE(scope.stopped());
  w.UpdateDuration = -1;
  w.UpdateFinished = -1;
  ASSERT_TRUE(t_WindowImage(3));
  EXPECT_EQ(w.UpdateDuration, 250);
  EXPECT_EQ(w.UpdateFinished, 780000000123);
  // Nothing made, nothing recorded.
  w.Visible = false;
  w.UpdateDuration = -1;
  EXPECT_FALSE(t_WindowImage(3));
  EXPECT_EQ(w.UpdateDuration, -1);
}

TEST(ViewImage, OnlyWindowZeroClearsVerticalBlankWhileItsPictureIsMade) {
  visibleWindow(0, 8);
  visibleWindow(2, 8);
  StepClock clock;
  ClockScope scope(clock);
  ASSERT_TRUE(scope.stopped());
  ASSERT_TRUE(t_ViewImage(0));
  // Window 0's flag is false at both readings, while its picture is made, and true again
  // afterwards.
  EXPECT_EQ(clock.verticalBlankSeen, (std::vector<bool>{false, false}));
  EXPECT_TRUE(t_Windows[0].VerticalBlank);

  clock.verticalBlankSeen.clear();
  t_Windows[2].VerticalBlank = false;  // only View00 maintains the flag
  // Window 2's picture touches neither its own flag nor window 0's, which stays true at both
  // readings.
  ASSERT_TRUE(t_ViewImage(2));
  EXPECT_FALSE(t_Windows[2].VerticalBlank);
  t_Windows[2].VerticalBlank = true;
  EXPECT_EQ(clock.verticalBlankSeen, (std::vector<bool>{true, true}));  // window 0's flag untouched

  // No picture: the flag is still restored.
  t_Windows[0].Visible = false;
  // Even when no picture is made, window 0's flag ends up true again.
  EXPECT_FALSE(t_ViewImage(0));
  EXPECT_TRUE(t_Windows[0].VerticalBlank);
}

TEST(ViewImage, IntoTheViewsPictureInNativeWords) {
  t_Window& w = visibleWindow(0, 24);
  const uint8_t rgb[3] = {0x11, 0x22, 0x33};
  std::memcpy(graphicBlock(w), rgb, 3);
  t_Image picture;
  ASSERT_TRUE(t_ViewImageInto(0, picture, t_PixelOrder::Native32));
  uint32_t word;
  std::memcpy(&word, picture.Pixels.data(), 4);
  // The word is compared as a number, so 0xFF112233 holds on any host byte order.
  EXPECT_EQ(word, 0xFF112233u);
  EXPECT_TRUE(t_Windows[0].VerticalBlank);
}

// The update layer is wanted only when the window is initialized, has QuickUpdate set and is one
// of windows 0 to 7.
TEST(ViewImage, WantsUpdateLayer) {
  struct Case {
    bool initialized, quickUpdate;
    uint8_t window;
    bool wanted;
  };
  const Case cases[] = {
      {true, true, 3, true}, {true, false, 3, false}, {false, true, 3, false}, {true, true, 8, false}};
  t_Window& w = visibleWindow(3, 8);
  for (const auto& c : cases) {
    w.Initialized = c.initialized;
    w.QuickUpdate = c.quickUpdate;
    EXPECT_EQ(t_ViewWantsUpdateLayer(c.window), c.wanted) << c.initialized << c.quickUpdate << int(c.window);
  }
  // Restores the flags the cases changed, for later tests.
  w.Initialized = true;
  w.QuickUpdate = true;
}

TEST(WindowPicture, OnlyForGraphicWindowsWithAView) {
  t_Window& w = visibleWindow(6, 24);
  graphicBlock(w)[0] = 0x80;
  const auto picture = t_WindowPicture(6);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->Width, 32);
  // Depth 24 with first byte 0x80 gives opaque red.
  EXPECT_EQ(pixelAt(*picture, 0), (Pixel{255, 0x80, 0, 0}));
  EXPECT_FALSE(t_WindowPicture(8));
  // With its view disconnected, window 6 gives no picture. It is reconnected before the test ends.
  app_HeadlessPlatform().disconnectView(6, true);
  EXPECT_FALSE(t_WindowPicture(6));
  app_HeadlessPlatform().disconnectView(6, false);
}

// The refresh thread also asks views to redraw; these tests stop it first.
TEST(WindowUpdate, DiagnosticsAndRequests) {
  // A later update counts as a redraw and an immediate one as a display. A window that is not
  // graphic, or has no view, changes neither count.
  visibleWindow(3, 8);
  DiagCapture quiet;
  ASSERT_TRUE(t_StopWindowAutoUpdate());
  struct Case {
    uint8_t window;
    bool later, disconnected;
    const char* diag;
    long redraws, displays;
  };
  const Case cases[] = {
      {3, true, false, "", 1, 0},
      {3, false, false, "", 0, 1},
      {5, true, false, "", 1, 0},
      {8, true, false, "t_WindowUpdate: Window is not a graphic window.\n", 0, 0},
      {255, false, false, "t_WindowUpdate: Window is not a graphic window.\n", 0, 0},
      {4, true, true, "t_WindowUpdate: Window #4 view is nil, resource undefined.\n", 0, 0},
      {4, false, true, "t_WindowUpdate: Window #4 view is nil, resource undefined.\n", 0, 0},
  };
  HeadlessPlatform& platform = app_HeadlessPlatform();
  for (const auto& c : cases) {
    // Windows 8 and above have no view, so view 0's counts are watched, and they must not move.
    const int viewIndex = c.window < 8 ? c.window : 0;
    HeadlessView& view = platform.view(viewIndex);
    const long redraws = view.Redraws, displays = view.Displays;
    platform.disconnectView(viewIndex, c.disconnected);
    DiagCapture diag;
    t_WindowUpdate(c.window, c.later);
    // The view is reconnected before the checks, so a failed expectation never leaves it
    // disconnected.
    platform.disconnectView(viewIndex, false);
    EXPECT_EQ(diag.text(), c.diag) << int(c.window);
    EXPECT_EQ(view.Redraws - redraws, c.redraws) << int(c.window) << c.later;
    EXPECT_EQ(view.Displays - displays, c.displays) << int(c.window) << c.later;
  }
}

// Windows 8 to 12 map back through windowOf, and windows 0 to 7 through their views. An unknown
// pointer or null gives 255.
TEST(WindowNumberOf, InverseOfTheWindowLookup) {
  HeadlessPlatform& platform = app_HeadlessPlatform();
  int stranger = 0;
  struct Case {
    t_PlatformRef window;
    Int number;
  };
  const Case cases[] = {
      {platform.windowOf(9), 9},   {platform.windowOf(10), 10}, {platform.windowOf(8), 8},
      {platform.windowOf(11), 11}, {platform.windowOf(12), 12}, {platform.view(0).Window, 0},
      {platform.view(5).Window, 5}, {platform.view(7).Window, 7}, {&stranger, 255},
      {nullptr, 255},
  };
  for (const auto& c : cases) EXPECT_EQ(t_WindowNumberOf(c.window), c.number) << c.number;
  // A window whose view is missing is none of the graphic windows.
  platform.disconnectView(6, true);
  EXPECT_EQ(t_WindowNumberOf(platform.view(6).Window), 255);
  platform.disconnectView(6, false);
  EXPECT_EQ(t_WindowNumberOf(platform.view(6).Window), 6);
}

}  // namespace
