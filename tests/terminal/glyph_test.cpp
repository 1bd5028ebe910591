/*
 * Tests t_PrintSymbol and t_NearestPaletteIndex. t_PrintSymbol records a code and a colour byte in
 * a window's text block and draws the glyph into the graphic block, blending ink and paper by each
 * pixel's coverage. Each test sets up a window with the synthetic test font through freshWindow
 * and reads video memory directly. Helpers find text cells and pixels at each depth, and
 * pixelsWithCoverage lists where code A's glyph has a given coverage, so expected values can be
 * checked pixel by pixel. Refusals are checked by the line they print and by comparing memory
 * before and after.
 */
#include "terminal/glyph.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "terminal/font.h"
#include "terminal/init.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"

namespace {

constexpr uint8_t kSentinel = 0x5A;
constexpr uint8_t kCode = 'A';  // its test glyph has every coverage level

// A window in the state a test expects: t_InitWindow keeps the target,
// the inverse flag and the display mode that earlier tests may have left.
t_Window& freshWindow(uint8_t n, Int depth, Int columns, Int lines) {
  // Resets what t_InitWindow leaves alone: output target 1, which draws into the window, no
  // inverse, and display mode 0.
  t_Window& w = testWindow(n, depth, columns, lines);
  w.TextRedirectOutput = 1;
  w.TextInverse = false;
  w.TextDisplayMode = 0;
  return w;
}

// Base of the shared video memory; every window's blocks are offsets into it.
uint8_t* video() { return t_memory.load(); }

// MemoryEnd and TextMemoryEnd are inclusive, hence the +1.
Bytes graphicBlock(const t_Window& w) { return Bytes(video() + w.MemoryStart, video() + w.MemoryEnd + 1); }
Bytes textBlock(const t_Window& w) { return Bytes(video() + w.TextMemoryStart, video() + w.TextMemoryEnd + 1); }
void fillGraphicBlock(const t_Window& w, uint8_t value) {
  std::memset(video() + w.MemoryStart, value, static_cast<size_t>(w.MemoryEnd - w.MemoryStart + 1));
}

uint8_t cellCode(const t_Window& w, Int column, Int line) {
  return video()[w.TextMemoryStart + (line - 1) * w.TextWidth + column - 1];
}
uint8_t cellColor(const t_Window& w, Int column, Int line) {
  // Colour bytes fill the second half of the block in the same layout.
  const Int half = (w.TextMemoryEnd - w.TextMemoryStart + 1) / 2;
  return video()[w.TextMemoryStart + half + (line - 1) * w.TextWidth + column - 1];
}

// The bytes of image pixel (x, y) at 8 bits and more.
Bytes pixel(const t_Window& w, Int x, Int y) {
  // At 8 bits and above a pixel takes BitDepth / 8 bytes, and each row is Width pixels long.
  const Int size = w.BitDepth / 8;
  const uint8_t* p = video() + w.MemoryStart + (y * w.Width + x) * size;
  return Bytes(p, p + size);
}
int nibble(const t_Window& w, Int x, Int y) {
  // At 4 bits there are two pixels per byte, the even one in the high nibble.
  const uint8_t byte = video()[w.MemoryStart + y * (w.Width / 2) + x / 2];
  return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}
int bit(const t_Window& w, Int x, Int y) {
  // At 1 bit there are eight pixels per byte, the leftmost in the top bit.
  const uint8_t byte = video()[w.MemoryStart + y * (w.Width / 8) + x / 8];
  return (byte >> (7 - x % 8)) & 1;
}

struct GlyphPixel {
  Int px, py;
};
// Every glyph pixel of the code whose test coverage is exactly the given level.
std::vector<GlyphPixel> pixelsWithCoverage(uint8_t code, uint8_t coverage) {
  std::vector<GlyphPixel> found;
  for (Int py = 0; py < kTestFontHeight; ++py)
    for (Int px = 0; px < kTestFontWidth; ++px)
      if (testGlyphCoverage(code, px, py) == coverage) found.push_back({px, py});
  return found;
}

// Ink 11 (FF,80,80) on paper 2 (00,00,80): channels where dividing each
// product on its own differs from dividing the sum.
constexpr uint8_t kPink = 0xB2;

TEST(PrintSymbol, BlendsInkAndPaperByCoverageAtEveryDepth) {
  struct Case {
    Int depth;
    uint8_t color;
    uint8_t coverage;
    Bytes value;  // red, green, blue / grey byte / nibble / bit
  };
  // At 24 bits each term is divided on its own and the remainder dropped: at coverage 128, blue is
  // 128 * 128 / 255 = 64 from ink plus 128 * 127 / 255 = 63 from paper, giving 127. At 8 and 16
  // bits ink and paper first become greys, the mean of their channels, and those greys are
  // blended. At 4 bits the blended colour goes to the nearest palette index. At 1 bit the blended
  // channels are averaged, and a mean of 128 or more sets the bit.
  const Case cases[] = {
      {24, kPink, 0, {0x00, 0x00, 0x80}},
      {24, kPink, 255, {0xFF, 0x80, 0x80}},
      {24, kPink, 128, {128, 64, 127}},
      {24, kPink, 200, {200, 100, 127}},
      {32, kPink, 0, {0x00, 0x00, 0x80}},
      {32, kPink, 255, {0xFF, 0x80, 0x80}},
      {32, kPink, 64, {64, 32, 127}},
      {16, kPink, 0, {42}},     // paper grey (0 + 0 + 128) / 3
      {16, kPink, 255, {170}},  // ink grey (255 + 128 + 128) / 3
      {16, kPink, 128, {105}},  // 85 + 20
      {8, kPink, 0, {42}},
      {8, kPink, 255, {170}},
      {8, kPink, 64, {73}},    // 42 + 31
      {8, kPink, 200, {142}},  // 133 + 9
      {4, kPink, 0, {2}},
      {4, kPink, 255, {11}},
      {4, kPink, 128, {5}},  // (128, 64, 127) is nearest to (0x54, 0x54, 0x54)
      {4, 0xF0, 128, {10}},  // grey 128: sum 384
      {4, 0xF0, 200, {15}},  // grey 200: sum 600, although 10 is nearer
      {4, 0xF0, 64, {5}},    // grey 64: sum 192
      {4, 0xF0, 0, {0}},
      {1, 0xF0, 128, {1}},   // mean exactly 128
      {1, 0xD6, 128, {0}},   // yellow on blue: (128 + 128 + 127) / 3 = 127
      {1, 0xD6, 200, {1}},   // (200 + 200 + 55) / 3 = 151
      {1, kPink, 128, {0}},  // (128 + 64 + 64 + 63) / 3 = 106
      {1, kPink, 255, {1}},
      {1, kPink, 0, {0}},
  };
  for (const auto& c : cases) {
    t_Window& w = freshWindow(1, c.depth, 6, 4);
    t_PrintSymbol(1, kCode, c.color, 2, 3);
    const auto where = pixelsWithCoverage(kCode, c.coverage);
    ASSERT_FALSE(where.empty());
    for (const auto& p : where) {
      const Int x = kTestFontWidth + p.px, y = 2 * kTestFontHeight + p.py;
      const std::string label = "depth " + std::to_string(c.depth) + " color " + std::to_string(c.color) +
                                " coverage " + std::to_string(c.coverage) + " x " + std::to_string(x);
      switch (c.depth) {
        // At 32 bits the first byte of each pixel is skipped; only the three colour bytes are
        // compared.
        case 32: {
          const Bytes argb = pixel(w, x, y);
          EXPECT_EQ(Bytes(argb.begin() + 1, argb.end()), c.value) << label;
          break;
        }
        case 24:
          EXPECT_EQ(pixel(w, x, y), c.value) << label;
          break;
        case 16:
          // At 16 bits the grey is in the second byte of the pixel.
          EXPECT_EQ(pixel(w, x, y)[1], c.value[0]) << label;
          break;
        case 8:
          EXPECT_EQ(pixel(w, x, y)[0], c.value[0]) << label;
          break;
        case 4:
          EXPECT_EQ(nibble(w, x, y), c.value[0]) << label;
          break;
        case 1:
          EXPECT_EQ(bit(w, x, y), c.value[0]) << label;
          break;
      }
    }
  }
}

// Rows of bytes per depth that a cell at column 2, line 3 of a 6-column
// window covers; everything else, and the bytes a depth does not show, keep
// what was there.
TEST(PrintSymbol, WritesOnlyTheCellAndLeavesUnshownBytes) {
  struct Case {
    Int depth;
    Int bytesPerPixel;  // 0 below 8 bits
    int keptByte;       // byte of each pixel that must stay; -1 for none
  };
  // At 16 and 32 bits the first byte of each pixel in the cell is kept; at other depths every byte
  // of the cell is rewritten.
  const Case cases[] = {{1, 0, -1}, {4, 0, -1}, {8, 1, -1}, {16, 2, 0}, {24, 3, -1}, {32, 4, 0}};
  for (const auto& c : cases) {
    t_Window& w = freshWindow(1, c.depth, 6, 4);
    fillGraphicBlock(w, kSentinel);
    t_PrintSymbol(1, kCode, kPink, 2, 3);
    // For depth 4, column 2 covers bytes 4 to 7 of each row; for depth 1 it covers only byte 1.
    const Int rowBytes = w.Width * c.depth / 8;
    const Int firstByte = kTestFontWidth * c.depth / 8, endByte = 2 * kTestFontWidth * c.depth / 8;
    const Bytes block = graphicBlock(w);
    for (Int offset = 0; offset < static_cast<Int>(block.size()); ++offset) {
      const Int row = offset / rowBytes, column = offset % rowBytes;
      const bool inCell =
          row >= 2 * kTestFontHeight && row < 3 * kTestFontHeight && column >= firstByte && column < endByte;
      // A byte outside the cell, or the kept byte of a pixel inside it, must still hold the
      // sentinel.
      const bool kept = inCell && c.keptByte >= 0 && column % c.bytesPerPixel == c.keptByte;
      if (!inCell || kept) {
        ASSERT_EQ(block[static_cast<size_t>(offset)], kSentinel) << "depth " << c.depth << " offset " << offset;
      }
    }
  }
}

// After set-up the first byte of each 32-bit pixel in the cell is 255, and drawing leaves it so.
TEST(PrintSymbol, AlphaKeepsTheValueTheClearingWrote) {
  t_Window& w = freshWindow(1, 32, 6, 4);
  t_PrintSymbol(1, kCode, kPink, 1, 1);
  for (Int y = 0; y < kTestFontHeight; ++y)
    for (Int x = 0; x < kTestFontWidth; ++x) ASSERT_EQ(pixel(w, x, y)[0], 255) << x << "," << y;
}

TEST(PrintSymbol, InverseSwapsInkAndPaperAndStoresTheSwappedByte) {
  struct Case {
    bool inverse;
    uint8_t coverage;
    Bytes rgb;
    uint8_t stored;
  };
  // 0xC0 is ink 12 on paper 0. Inverse draws paper where ink would go and stores the nibbles
  // swapped, as 0x0C, while the window's own flag stays as it was; at coverage 128 green comes out
  // as 255 * 127 / 255 = 127.
  const Case cases[] = {
      {false, 255, {0, 255, 0}, 0xC0}, {false, 0, {0, 0, 0}, 0xC0},  {false, 128, {0, 128, 0}, 0xC0},
      {true, 255, {0, 0, 0}, 0x0C},    {true, 0, {0, 255, 0}, 0x0C}, {true, 128, {0, 127, 0}, 0x0C},
  };
  for (const auto& c : cases) {
    t_Window& w = freshWindow(1, 24, 6, 4);
    w.TextInverse = c.inverse;
    t_PrintSymbol(1, kCode, 0xC0, 1, 1);
    EXPECT_EQ(cellColor(w, 1, 1), c.stored);
    EXPECT_EQ(w.TextInverse, c.inverse);
    for (const auto& p : pixelsWithCoverage(kCode, c.coverage)) {
      EXPECT_EQ(pixel(w, p.px, p.py), c.rgb) << "inverse " << c.inverse << " coverage " << int(c.coverage);
    }
    // Reset so the next case and later tests start without inverse.
    w.TextInverse = false;
  }
}

TEST(PrintSymbol, ShortFormsUseTextColorAndTheCursorWithoutMovingIt) {
  t_Window& w = freshWindow(1, 8, 6, 4);
  w.TextColor = 0x1E;
  w.TextHpos = 4;
  w.TextVpos = 2;
  // The two-argument form prints at the cursor and the four-argument form at the given cell; both
  // take TextColor.
  t_PrintSymbol(1, 'x');
  t_PrintSymbol(1, 'y', 6, 4);
  EXPECT_EQ(cellCode(w, 4, 2), 'x');
  EXPECT_EQ(cellColor(w, 4, 2), 0x1E);
  EXPECT_EQ(cellCode(w, 6, 4), 'y');
  EXPECT_EQ(cellColor(w, 6, 4), 0x1E);
  EXPECT_EQ(w.TextHpos, 4);
  EXPECT_EQ(w.TextVpos, 2);
}

TEST(PrintSymbol, CodesOutsideTheFontRecordTheCellWithoutDrawing) {
  struct Case {
    uint8_t code;
    bool drawn;
  };
  const Case cases[] = {{31, false}, {32, true}, {126, true}, {127, false}, {255, false}};
  for (const auto& c : cases) {
    t_Window& w = freshWindow(1, 24, 6, 4);
    // Narrows the font's range to 32..126; codes outside it are stored in the cell but not drawn.
    t_Font font = w.Font;
    font.Start = 32;
    font.End = 126;
    t_WindowFont(1, font);
    fillGraphicBlock(w, kSentinel);
    t_PrintSymbol(1, c.code, 0xC0, 3, 2);
    const Bytes corner = pixel(w, 2 * kTestFontWidth, kTestFontHeight);
    EXPECT_EQ(corner != Bytes(3, kSentinel), c.drawn) << int(c.code);
    EXPECT_EQ(cellCode(w, 3, 2), c.code);
    EXPECT_EQ(cellColor(w, 3, 2), 0xC0);
  }
}

TEST(PrintSymbol, FontsOtherThanUncompressedGreyAreRefusedButRecorded) {
  const std::string compressed = "t_PrintSymbol: Font format must be uncompressed grey for text-printing.\n";
  const std::string illegal = "t_PrintSymbol: Illegal font format.\n";
  struct Case {
    Int format;
    const std::string& line;
  };
  // Formats 0, 100 and 102 get the uncompressed-grey line, and 1 and 3 get the illegal-format
  // line.
  const Case cases[] = {{0, compressed}, {100, compressed}, {102, compressed}, {1, illegal}, {3, illegal}};
  for (const auto& c : cases) {
    t_Window& w = freshWindow(1, 24, 6, 4);
    t_Font font = w.Font;
    font.Format = c.format;
    t_WindowFont(1, font);
    const Bytes before = graphicBlock(w);
    DiagCapture diag;
    t_PrintSymbol(1, kCode, 0xB2, 2, 2);
    EXPECT_EQ(diag.text(), c.line) << c.format;
    // Nothing is drawn, yet the code and colour are still recorded in the cell.
    EXPECT_EQ(graphicBlock(w), before) << c.format;
    EXPECT_EQ(cellCode(w, 2, 2), kCode);
    EXPECT_EQ(cellColor(w, 2, 2), 0xB2);
  }
}

TEST(PrintSymbol, RefusalsPrintTheirLineAndChangeNothing) {
  struct Case {
    uint8_t window;
    Int column, line;
    bool noGlyphData;
    std::string diag;
  };
  const Case cases[] = {
      {8, 1, 1, false, "t_PrintSymbol: Window is not a graphic window.\n"},
      {0, 81, 1, false, "t_PrintSymbol: Window #0 illegal coordinates (x = 81, y = 1).\n"},
      {0, 1, 26, false, "t_PrintSymbol: Window #0 illegal coordinates (x = 1, y = 26).\n"},
      {0, 0, 1, false, "t_PrintSymbol: Window #0 illegal coordinates (x = 0, y = 1).\n"},
      {0, 1, 0, false, "t_PrintSymbol: Window #0 illegal coordinates (x = 1, y = 0).\n"},
      {0, -5, -7, false, "t_PrintSymbol: Window #0 illegal coordinates (x = -5, y = -7).\n"},
      {0, 80, 25, true, "t_PrintSymbol: Window #0 not initialized.\n"},
  };
  for (const auto& c : cases) {
    t_Window& w = freshWindow(0, 24, 80, 25);
    if (c.noGlyphData) t_WindowFont(0, t_Font{});
    const Bytes graphic = graphicBlock(w), text = textBlock(w);
    DiagCapture diag;
    t_PrintSymbol(c.window, kCode, 0xB2, c.column, c.line);
    EXPECT_EQ(diag.text(), c.diag);
    // Unlike a refused font format, these refusals leave the text block unchanged too.
    EXPECT_TRUE(graphicBlock(w) == graphic && textBlock(w) == text) << c.diag;
  }
}

TEST(PrintSymbol, OutputTargetComesBeforeTheWindowChecks) {
  t_Font noGlyphs;
  noGlyphs.Format = 2;
  noGlyphs.Width = 8;
  noGlyphs.Height = 16;
  struct Case {
    Int target;
    bool textBlock;
    Int column;
    std::string out, diag;
    bool recorded;
  };
  // Target 2 sends the code to standard output without any window or coordinate check, and target
  // 0 drops it. Only target 1 reaches the window checks, so a font without glyphs is reported only
  // there. A window set up without a text block records nothing.
  const Case cases[] = {
      {2, true, 1, "Q", "", false},  {2, true, 99, "Q", "", false},  // no coordinate check either
      {2, false, 1, "Q", "", false}, {0, true, 1, "", "", false},
      {0, false, 1, "", "", false},  {1, false, 1, "", "t_PrintSymbol: Window #2 not initialized.\n", false},
      {1, true, 1, "", "", true},
  };
  for (const auto& c : cases) {
    if (c.textBlock) {
      freshWindow(2, 24, 6, 4);
    } else {
      DiagCapture quiet;
      // A 64 by 64 window with no text block and a font that has no glyph data.
      t_InitWindow(2, 24, false, 64, 64, 0, 0, noGlyphs, true);
    }
    t_Window& w = t_Windows[2];
    const Bytes graphic = graphicBlock(w);
    t_RedirectOutput(2, c.target);
    DiagCapture diag;
    testing::internal::CaptureStdout();
    t_PrintSymbol(2, 'Q', 0xB2, c.column, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // Target 1 is restored right after the call, before any check can fail.
    w.TextRedirectOutput = 1;
    EXPECT_EQ(out, c.out) << "target " << c.target;
    EXPECT_EQ(diag.text(), c.diag) << "target " << c.target;
    EXPECT_EQ(graphicBlock(w) != graphic, c.recorded) << "target " << c.target;
    if (c.textBlock) {
      EXPECT_EQ(cellCode(w, 1, 1) == 'Q', c.recorded) << "target " << c.target;
    }
  }
}

TEST(NearestPaletteIndex, GreysBySumOthersByStrictlySmallerDistance) {
  struct Case {
    int red, green, blue, index;
  };
  // Equal channels go by bands of 64: 0 to 63 gives 0, 64 to 127 gives 5, 128 to 191 gives 10, and
  // 192 and up gives 15. Other colours take the nearest palette entry by squared distance, moving
  // to a later index only when it is strictly nearer.
  const Case cases[] = {
      {63, 63, 63, 0},     {64, 64, 64, 5},     {127, 127, 127, 5},  // 10 is nearer, the sum decides
      {128, 128, 128, 10}, {191, 191, 191, 10}, {192, 192, 192, 15}, {0, 0, 0, 0}, {255, 255, 255, 15},
      {128, 64, 127, 5},   {250, 5, 5, 1},      {0, 0, 64, 0},  // 0 and 2 both at 4096: the lower index stays
      {255, 128, 1, 9},    {168, 168, 169, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t_NearestPaletteIndex(c.red, c.green, c.blue), c.index) << c.red << "," << c.green << "," << c.blue;
  }
}

TEST(PrintSymbol, GlyphDataShorterThanTheHeaderPromisesIsNeverReadPastItsEnd) {
  t_Window& w = freshWindow(5, 24, 4, 2);
  t_Font truncated = w.Font;
  // Room for codes 0 and 1 and half of code 2 only.
  truncated.Data.resize(static_cast<size_t>(kTestFontWidth * kTestFontHeight * 5 / 2));
  t_WindowFont(5, truncated);
  fillGraphicBlock(w, 0x33);
  t_PrintSymbol(5, 'A', 0xC0, 1, 1);  // far beyond the data
  t_PrintSymbol(5, 2, 0xC0, 2, 1);    // runs past the end half way
  EXPECT_EQ(cellCode(w, 1, 1), 'A');
  EXPECT_EQ(cellCode(w, 2, 1), 2);
  const uint8_t* block = video() + w.MemoryStart;
  // Neither glyph that runs past the data wrote a byte of the graphic block, yet both cells were
  // recorded.
  for (Int i = 0; i < w.MemoryEnd - w.MemoryStart + 1; ++i) ASSERT_EQ(block[i], 0x33) << i;
  t_PrintSymbol(5, 1, 0xC0, 3, 1);  // a glyph that lies wholly inside the data is drawn
  // Byte 48 is the first byte of the top-left pixel of column 3: 16 pixels of 3 bytes each.
  EXPECT_NE(block[static_cast<size_t>(2 * kTestFontWidth * 3)], 0x33);
}

}  // namespace
