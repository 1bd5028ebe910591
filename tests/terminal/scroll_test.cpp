/*
 * Tests for the routines that scroll, clear, invert and decorate a window's text area, checked by
 * reading the shared video memory directly. Each window owns a graphic block (MemoryStart to
 * MemoryEnd, inclusive) and a text block whose first half holds one character code per cell and
 * whose second half holds one colour byte per cell, both in row order with columns and lines
 * counted from 1. Every case first rebuilds its window through freshWindow. It then fills cells or
 * pixels and snapshots both blocks, and builds the expected result from that snapshot after the
 * call under test.
 */
#include "terminal/scroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "terminal/font.h"
#include "terminal/glyph.h"
#include "terminal/output.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"

namespace {

// A window in the state a test expects: t_InitWindow keeps the target,
// the inverse flag and the display mode that earlier tests may have left.
t_Window& freshWindow(uint8_t n, Int depth, Int columns, Int lines) {
  t_Window& w = testWindow(n, depth, columns, lines);
  w.TextRedirectOutput = 1;
  w.TextInverse = false;
  w.TextDisplayMode = 0;
  w.TextCursorLevel = 0;
  return w;
}

// Read again on every call, so each helper sees the block currently in use.
uint8_t* video() { return t_memory.load(); }

// MemoryEnd is the block's last byte, hence the +1; the copy is a snapshot that later writes do
// not touch.
Bytes graphicBlock(const t_Window& w) { return Bytes(video() + w.MemoryStart, video() + w.MemoryEnd + 1); }
Bytes textBlock(const t_Window& w) { return Bytes(video() + w.TextMemoryStart, video() + w.TextMemoryEnd + 1); }
// The colours start this many bytes into the text block; for a 100-byte block that is 50, so cell
// 1,1's colour sits at TextMemoryStart + 50.
Int half(const t_Window& w) { return (w.TextMemoryEnd - w.TextMemoryStart + 1) / 2; }
uint8_t& code(const t_Window& w, Int column, Int line) {
  return video()[w.TextMemoryStart + (line - 1) * w.TextWidth + column - 1];
}
uint8_t& color(const t_Window& w, Int column, Int line) {
  return video()[w.TextMemoryStart + half(w) + (line - 1) * w.TextWidth + column - 1];
}
// Integer division, so at 1 bit per pixel an 80-pixel row takes 10 bytes, and at 24 bits it takes
// 240.
Int rowBytes(const t_Window& w) { return w.Width * w.BitDepth / 8; }
// The bytes of one image row.
Bytes row(const Bytes& graphic, const t_Window& w, Int y) {
  // y counts image rows from 0, not text lines.
  const auto start = graphic.begin() + y * rowBytes(w);
  return Bytes(start, start + rowBytes(w));
}
// The bytes of image pixels x0 to x1 - 1 of one row (8 bits and more).
Bytes span(const Bytes& graphic, const t_Window& w, Int y, Int x0, Int x1) {
  // At 24 bits, pixels 8 to 16 of a row are its bytes 24 to 47.
  const Int size = w.BitDepth / 8;
  const auto start = graphic.begin() + y * rowBytes(w) + x0 * size;
  return Bytes(start, start + (x1 - x0) * size);
}

// The screen's characters, one string per line.
std::vector<std::string> screen(const t_Window& w) {
  std::vector<std::string> lines;
  for (Int line = 1; line <= w.TextHeight; ++line) {
    std::string text;
    for (Int column = 1; column <= w.TextWidth; ++column) text += static_cast<char>(code(w, column, line));
    lines.push_back(text);
  }
  return lines;
}

// Draws a different character and colour byte into every cell.
void drawEveryCell(uint8_t n, const t_Window& w) {
  static constexpr uint8_t kColors[] = {0xB2, 0xF0, 0x1E, 0xC0, 0x3A, 0x6D};
  for (Int line = 1; line <= w.TextHeight; ++line)
    for (Int column = 1; column <= w.TextWidth; ++column) {
      const Int i = (line - 1) * w.TextWidth + column - 1;
      t_PrintSymbol(n, static_cast<uint8_t>('A' + i % 58), kColors[i % 6], column, line);
    }
}

// Each case fills the graphic block with a pattern no glyph draws and then scrolls the area one
// line. Every pixel row of a moved line must equal the matching row of its source line, and lines
// outside TextFirstLine to TextLastLine must stay as they were.
TEST(ScrollFullWidth, MovesRawPixelsAndBothPlanesOneLine) {
  // A cleared cell shows paper 2 (0, 0, 0x80) of colour byte 0xC2; -1 marks
  // a byte of the pixel that is not shown and keeps its value.
  struct Case {
    Int depth;
    std::vector<int> paperPixel;
    Int firstLine, lastLine;
    bool down;
  };
  // Ranges include the full height, an inner range and a single line (3 to 3), where the only line
  // in the area is just cleared.
  const Case cases[] = {
      {24, {0x00, 0x00, 0x80}, 1, 5, false},
      {24, {0x00, 0x00, 0x80}, 2, 4, false},
      {24, {0x00, 0x00, 0x80}, 1, 5, true},
      {24, {0x00, 0x00, 0x80}, 2, 4, true},
      {32, {-1, 0x00, 0x00, 0x80}, 2, 4, false},
      {32, {-1, 0x00, 0x00, 0x80}, 1, 5, true},
      {16, {-1, 42}, 1, 5, false},
      {16, {-1, 42}, 2, 5, true},
      {8, {42}, 1, 4, false},
      {8, {42}, 2, 5, true},
      {4, {0x22}, 1, 5, false},
      {4, {0x22}, 2, 3, true},
      {1, {0x00}, 2, 5, false},
      {1, {0x00}, 1, 4, true},
      {24, {0x00, 0x00, 0x80}, 3, 3, false},
      {24, {0x00, 0x00, 0x80}, 3, 3, true},
  };
  for (const auto& c : cases) {
    const std::string label = "depth " + std::to_string(c.depth) + " lines " + std::to_string(c.firstLine) + "-" +
                              std::to_string(c.lastLine) + (c.down ? " down" : " up");
    t_Window& w = freshWindow(3, c.depth, 10, 5);
    w.TextFirstLine = c.firstLine;
    w.TextLastLine = c.lastLine;
    w.TextColor = 0xC2;
    // Pixels that no glyph could have drawn: only a block move keeps them.
    uint8_t* graphic = video() + w.MemoryStart;
    // Bytes that vary from row to row, so a copy from the wrong line would not match.
    for (Int i = 0; i <= w.MemoryEnd - w.MemoryStart; ++i) graphic[i] = static_cast<uint8_t>((i * 7 + i / 97) % 251);
    // Codes cycle through 'a' to 'z' and colours step by 13, so cells can be told apart.
    for (Int i = 0; i < w.TextWidth * w.TextHeight; ++i) {
      video()[w.TextMemoryStart + i] = static_cast<uint8_t>('a' + i % 26);
      video()[w.TextMemoryStart + half(w) + i] = static_cast<uint8_t>(i * 13);
    }
    const Bytes pixelsBefore = graphicBlock(w);
    const std::vector<std::string> textBefore = screen(w);
    std::vector<uint8_t> colorsBefore;
    for (Int line = 1; line <= 5; ++line)
      for (Int column = 1; column <= 10; ++column) colorsBefore.push_back(color(w, column, line));

    DiagCapture diag;
    c.down ? t_ScrollDown(3) : t_ScrollUp(3);
    EXPECT_EQ(diag.text(), "") << label;

    const Bytes pixelsAfter = graphicBlock(w);
    const Int cleared = c.down ? c.firstLine : c.lastLine;
    for (Int line = 1; line <= 5; ++line) {
      Int source = line;
      if (line >= c.firstLine && line <= c.lastLine && line != cleared) source = c.down ? line - 1 : line + 1;
      for (Int py = 0; py < kTestFontHeight; ++py) {
        const Int y = (line - 1) * kTestFontHeight + py;
        const Bytes now = row(pixelsAfter, w, y);
        if (line == cleared) {
          // paperPixel holds one pixel's bytes, so byte i of the row is checked against entry i %
          // unit; at 4 bits the single byte 0x22 covers two pixels.
          const size_t unit = c.paperPixel.size();
          for (size_t i = 0; i < now.size(); ++i) {
            const int want = c.paperPixel[i % unit];
            ASSERT_EQ(now[i], want < 0 ? row(pixelsBefore, w, y)[i] : want) << label << " row " << y << " byte " << i;
          }
        } else {
          ASSERT_EQ(now, row(pixelsBefore, w, (source - 1) * kTestFontHeight + py)) << label << " row " << y;
        }
      }
      for (Int column = 1; column <= 10; ++column) {
        // Cleared cells hold a space in TextColor; moved cells carry their source's code and
        // colour.
        const uint8_t wantCode = line == cleared ? ' ' : static_cast<uint8_t>(textBefore[source - 1][column - 1]);
        const uint8_t wantColor = line == cleared ? 0xC2 : colorsBefore[(source - 1) * 10 + column - 1];
        EXPECT_EQ(code(w, column, line), wantCode) << label << " cell " << column << "," << line;
        EXPECT_EQ(color(w, column, line), wantColor) << label << " cell " << column << "," << line;
      }
    }
  }
}

// With the area narrowed to columns 10 to 20, only those cells move. Their pixels must match the
// glyphs drawEveryCell drew for the source cells, while everything left and right of the area
// stays as it was.
TEST(ScrollNarrowArea, RedrawsOnlyTheAreaFromTheStoredCells) {
  struct Case {
    bool down;
    bool inverse;
  };
  const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    const std::string label = std::string(c.down ? "down" : "up") + (c.inverse ? " inverse" : "");
    t_Window& w = freshWindow(3, 24, 30, 5);
    drawEveryCell(3, w);
    t_Area(3, 10, 1, 20, 5);
    w.TextColor = 0xC2;
    w.TextInverse = c.inverse;
    const Bytes pixelsBefore = graphicBlock(w);
    const std::vector<std::string> textBefore = screen(w);
    // Indexed [line][column] from 1, hence 6 lines and 31 columns.
    std::vector<std::vector<uint8_t>> colorsBefore(6, std::vector<uint8_t>(31));
    for (Int line = 1; line <= 5; ++line)
      for (Int column = 1; column <= 30; ++column) colorsBefore[line][column] = color(w, column, line);

    c.down ? t_ScrollDown(3) : t_ScrollUp(3);

    EXPECT_EQ(w.TextInverse, c.inverse) << label;
    const Bytes pixelsAfter = graphicBlock(w);
    const Int cleared = c.down ? 1 : 5;
    // The cleared line takes the current inverse flag, so its paper is green.
    const Bytes paper = c.inverse ? Bytes{0x00, 0xFF, 0x00} : Bytes{0x00, 0x00, 0x80};
    for (Int line = 1; line <= 5; ++line) {
      // For a cell inside the area, its source is the neighbouring line in the scroll direction;
      // the cleared line has none.
      const Int source = line == cleared ? line : (c.down ? line - 1 : line + 1);
      for (Int column = 1; column <= 30; ++column) {
        const bool inArea = column >= 10 && column <= 20;
        const Int from = inArea ? source : line;
        const std::string where = label + " cell " + std::to_string(column) + "," + std::to_string(line);
        if (inArea && line == cleared) {
          EXPECT_EQ(code(w, column, line), ' ') << where;
          // The inverse flag swaps the colour byte's nibbles, so 0xC2 becomes 0x2C.
          EXPECT_EQ(color(w, column, line), c.inverse ? 0x2C : 0xC2) << where;
        } else {
          EXPECT_EQ(code(w, column, line), static_cast<uint8_t>(textBefore[from - 1][column - 1])) << where;
          EXPECT_EQ(color(w, column, line), colorsBefore[from][column]) << where;
        }
        // Pixel columns of this cell within the image row.
        const Int x0 = (column - 1) * kTestFontWidth, x1 = x0 + kTestFontWidth;
        for (Int py = 0; py < kTestFontHeight; ++py) {
          const Bytes now = span(pixelsAfter, w, (line - 1) * kTestFontHeight + py, x0, x1);
          if (inArea && line == cleared) {
            for (Int x = 0; x < kTestFontWidth; ++x)
              ASSERT_EQ(Bytes(now.begin() + 3 * x, now.begin() + 3 * x + 3), paper) << where;
          } else {
            ASSERT_EQ(now, span(pixelsBefore, w, (from - 1) * kTestFontHeight + py, x0, x1)) << where;
          }
        }
      }
    }
  }
}

// With ScrollLock set, both blocks must stay byte for byte the same in either direction and
// nothing is reported.
TEST(Scroll, ScrollLockChangesNothing) {
  for (const bool down : {false, true}) {
    t_Window& w = freshWindow(3, 24, 10, 5);
    drawEveryCell(3, w);
    w.ScrollLock = true;
    const Bytes pixels = graphicBlock(w), text = textBlock(w);
    DiagCapture diag;
    down ? t_ScrollDown(3) : t_ScrollUp(3);
    w.ScrollLock = false;
    EXPECT_EQ(diag.text(), "");
    EXPECT_TRUE(graphicBlock(w) == pixels && textBlock(w) == text) << (down ? "down" : "up");
  }
}

// A font replaced by a larger one (t_WindowFont keeps the text geometry):
// whatever is refused, nothing outside the window's two blocks changes.
TEST(Scroll, LargerReplacementFontNeverWritesOutsideTheBlocks) {
  // The guard regions assume the text block lies below the graphic block, and they are clamped to
  // video memory; the oversized glyphs are all 255, so any stray write would show there.
  t_Window& w = freshWindow(3, 24, 10, 5);
  t_Font big = w.Font;
  big.Width = 16;
  big.Height = 32;
  big.Data.assign(256 * 16 * 32, 255);
  t_WindowFont(3, big);
  const Int below = std::max<Int>(w.TextMemoryStart - 4096, 0), above = w.MemoryEnd + 1;
  const Int aboveEnd = std::min<Int>(above + 4096, t_VideoMemorySize);
  const Bytes beforeBelow(video() + below, video() + w.TextMemoryStart);
  const Bytes beforeAbove(video() + above, video() + aboveEnd);
  {
    DiagCapture quiet;
    t_ScrollUp(3);
    t_ScrollDown(3);
  }
  EXPECT_EQ(Bytes(video() + below, video() + w.TextMemoryStart), beforeBelow);
  EXPECT_EQ(Bytes(video() + above, video() + aboveEnd), beforeAbove);
}

TEST(ClearRect, ClearsInsideTheWindowOnly) {
  struct Case {
    Int firstColumn, firstLine, lastColumn, lastLine;
    std::vector<std::string> screen;
  };
  const std::vector<std::string> untouched = {"ABCDEFGHIJ", "KLMNOPQRST", "UVWXYZ[\\]^", "_`abcdefgh"};
  const Case cases[] = {
      {3, 2, 5, 3, {"ABCDEFGHIJ", "KL   PQRST", "UV   Z[\\]^", "_`abcdefgh"}},
      {1, 1, 10, 4, {"          ", "          ", "          ", "          "}},
      {10, 4, 10, 4, {"ABCDEFGHIJ", "KLMNOPQRST", "UVWXYZ[\\]^", "_`abcdefg "}},
      {1, 1, 11, 4, untouched},
      {1, 1, 10, 5, untouched},
      {0, 1, 3, 2, untouched},
      {1, 0, 3, 2, untouched},
      {4, 1, 3, 2, untouched},
      {1, 3, 3, 2, untouched},
  };
  for (const auto& c : cases) {
    t_Window& w = freshWindow(3, 8, 10, 4);
    drawEveryCell(3, w);
    w.TextColor = 0x1E;
    const Bytes pixels = graphicBlock(w);
    t_ClearRect(3, c.firstColumn, c.firstLine, c.lastColumn, c.lastLine);
    const std::string label = std::to_string(c.firstColumn) + "," + std::to_string(c.firstLine) + " to " +
                              std::to_string(c.lastColumn) + "," + std::to_string(c.lastLine);
    EXPECT_EQ(screen(w), c.screen) << label;
    if (c.screen == untouched) {
      EXPECT_EQ(graphicBlock(w), pixels) << label;
    } else {
      // The last cell of the rectangle stands for all of them.
      EXPECT_EQ(color(w, c.lastColumn, c.lastLine), 0x1E) << label;
    }
  }
}

// Inverting swaps the nibbles of each colour byte inside the rectangle without setting
// TextInverse. Pixels are required to differ only at 8 bits and more, but a second inversion must
// restore both blocks exactly at every depth.
TEST(InvertRect, SwapsStoredColoursAndTwiceRestoresEverything) {
  for (const Int depth : {1, 4, 8, 24, 32}) {
    t_Window& w = freshWindow(3, depth, 10, 4);
    drawEveryCell(3, w);
    const Bytes pixels = graphicBlock(w), text = textBlock(w);
    t_InvertRect(3, 2, 2, 4, 3);
    EXPECT_FALSE(w.TextInverse);
    for (Int line = 1; line <= 4; ++line)
      for (Int column = 1; column <= 10; ++column) {
        const Int i = (line - 1) * 10 + column - 1;
        const uint8_t was = text[static_cast<size_t>(half(w) + i)];
        const bool inside = line >= 2 && line <= 3 && column >= 2 && column <= 4;
        // For example 0xB2 becomes 0x2B.
        const uint8_t want = inside ? static_cast<uint8_t>((was << 4) | (was >> 4)) : was;
        EXPECT_EQ(color(w, column, line), want) << depth << " cell " << column << "," << line;
      }
    if (depth >= 8) {
      EXPECT_NE(graphicBlock(w), pixels) << depth;
    }
    t_InvertRect(3, 2, 2, 4, 3);
    EXPECT_EQ(graphicBlock(w), pixels) << depth;
    EXPECT_EQ(textBlock(w), text) << depth;
  }
}

TEST(InvertRect, OutsideTheWindowDoesNothing) {
  t_Window& w = freshWindow(3, 24, 10, 4);
  drawEveryCell(3, w);
  const Bytes pixels = graphicBlock(w), text = textBlock(w);
  // Each call has one coordinate past the window or a reversed range.
  t_InvertRect(3, 1, 1, 11, 1);
  t_InvertRect(3, 1, 1, 1, 5);
  t_InvertRect(3, 2, 1, 1, 1);
  EXPECT_TRUE(graphicBlock(w) == pixels && textBlock(w) == text);
}

// Columns and lines are checked apart: an invalid pair falls back to the window's full extent for
// that axis alone. Either way the cursor goes to the area's first column and line, whereas
// t_FullArea widens the area without moving it.
TEST(Area, EachRangeIsTakenOnlyWhenValidAndTheCursorGoesHome) {
  struct Case {
    Int firstColumn, firstLine, lastColumn, lastLine;
    Int wantFirstColumn, wantLastColumn, wantFirstLine, wantLastLine;
  };
  const Case cases[] = {
      {3, 0, 8, 2, 3, 8, 1, 5},      // valid columns, line range starts at 0
      {3, 4, 8, 2, 3, 8, 1, 5},      // lines reversed
      {3, 1, 8, 6, 3, 8, 1, 5},      // last line beyond the window
      {0, 2, 5, 4, 1, 10, 2, 4},     // columns start at 0
      {5, 2, 11, 4, 1, 10, 2, 4},    // last column beyond the window
      {2, 2, 9, 4, 2, 9, 2, 4},      // both valid
      {10, 5, 10, 5, 10, 10, 5, 5},  // a single cell
      {6, 6, 5, 0, 1, 10, 1, 5},     // neither valid
  };
  for (const auto& c : cases) {
    t_Window& w = freshWindow(3, 8, 10, 5);
    w.TextHpos = 7;
    w.TextVpos = 3;
    t_Area(3, c.firstColumn, c.firstLine, c.lastColumn, c.lastLine);
    const std::string label = std::to_string(c.firstColumn) + "," + std::to_string(c.firstLine) + " to " +
                              std::to_string(c.lastColumn) + "," + std::to_string(c.lastLine);
    EXPECT_EQ(w.TextFirstColumn, c.wantFirstColumn) << label;
    EXPECT_EQ(w.TextLastColumn, c.wantLastColumn) << label;
    EXPECT_EQ(w.TextFirstLine, c.wantFirstLine) << label;
    EXPECT_EQ(w.TextLastLine, c.wantLastLine) << label;
    EXPECT_EQ(w.TextHpos, c.wantFirstColumn) << label;
    EXPECT_EQ(w.TextVpos, c.wantFirstLine) << label;
    w.TextHpos = 4;
    t_FullArea(3);
    EXPECT_TRUE(w.TextFirstColumn == 1 && w.TextLastColumn == 10 && w.TextFirstLine == 1 && w.TextLastLine == 5);
    EXPECT_EQ(w.TextHpos, 4) << "t_FullArea does not move the cursor";
  }
}

TEST(ClearEnd, ClearsFromTheCursorThroughTheArea) {
  struct Case {
    bool window;  // t_ClearEndOfWindow, else t_ClearEndOfLine
    Int firstColumn, lastColumn, hpos, vpos;
    std::vector<std::string> screen;
  };
  const Case cases[] = {
      {true, 1, 10, 5, 2, {"ABCDEFGHIJ", "KLMN      ", "          ", "          "}},
      {true, 3, 8, 5, 2, {"ABCDEFGHIJ", "KLMN    ST", "UV      ]^", "_`      gh"}},
      {true, 1, 10, 5, 4, {"ABCDEFGHIJ", "KLMNOPQRST", "UVWXYZ[\\]^", "_`ab      "}},
      {false, 1, 10, 5, 2, {"ABCDEFGHIJ", "KLMN      ", "UVWXYZ[\\]^", "_`abcdefgh"}},
      {false, 3, 8, 1, 3, {"ABCDEFGHIJ", "KLMNOPQRST", "        ]^", "_`abcdefgh"}},
  };
  for (const auto& c : cases) {
    t_Window& w = freshWindow(3, 4, 10, 4);
    drawEveryCell(3, w);
    t_Area(3, c.firstColumn, 1, c.lastColumn, 4);
    w.TextHpos = c.hpos;
    w.TextVpos = c.vpos;
    c.window ? t_ClearEndOfWindow(3) : t_ClearEndOfLine(3);
    EXPECT_EQ(screen(w), c.screen) << (c.window ? "window" : "line") << " from " << c.hpos << "," << c.vpos;
    EXPECT_EQ(w.TextHpos, c.hpos);
    EXPECT_EQ(w.TextVpos, c.vpos);
  }
}

TEST(LineGraphics, RulesAndTitleLines) {
  struct Case {
    std::string what;
    std::vector<std::string> screen;
    Int hpos, vpos;
  };
  const Case cases[] = {
      {"hline 3-6", {"..........", "..\x9C\x9C\x9C\x9C....", ".........."}, 4, 2},
      {"hline 6-3", {"..........", "..........", ".........."}, 4, 2},
      {"textline", {"..........", "...\x9C\x9C\x9C\x9C\x9C\x9C\x9C", ".........."}, 1, 3},
  };
  for (const auto& c : cases) {
    t_Window& w = freshWindow(3, 8, 10, 3);
    for (Int line = 1; line <= 3; ++line)
      for (Int column = 1; column <= 10; ++column) t_PrintSymbol(3, '.', column, line);
    w.TextHpos = 4;
    w.TextVpos = 2;
    if (c.what == "hline 3-6") t_TextHline(3, 3, 6, 2, 156);
    if (c.what == "hline 6-3") t_TextHline(3, 6, 3, 2, 156);
    if (c.what == "textline") t_TextLine(3);
    EXPECT_EQ(screen(w), c.screen) << c.what;
    EXPECT_EQ(w.TextHpos, c.hpos) << c.what;
    EXPECT_EQ(w.TextVpos, c.vpos) << c.what;
  }
}

// The bar fills width columns with code 0x9F in colour 0xC0. The title, padded with one space each
// side and cut to fit, sits between codes 0x12 and 0x13 in the inverted colour 0x0C. For "Files"
// at width 20 that is 5 frame cells, 9 bracketed cells and 6 frame cells; columns 7 to 13 hold "
// Files " and are inverted.
TEST(TitleBar, FillsFramesAndInvertsTheTitle) {
  struct Case {
    std::string title;
    Int width;
    std::string line;  // the cells from column 1
    Int titleStart, titleLength;
  };
  const Case cases[] = {
      {"Files", 20, std::string(5, '\x9F') + "\x12 Files \x13" + std::string(6, '\x9F'), 7, 7},
      {"LongTitleHere", 10, "\x12 LongTi \x13", 2, 8},
      {"ab", 11, std::string(2, '\x9F') + "\x12 ab \x13" + std::string(3, '\x9F'), 4, 4},
  };
  for (const auto& c : cases) {
    t_Window& w = freshWindow(3, 8, 30, 3);
    w.TextHpos = 1;
    w.TextVpos = 2;
    t_TitleBar(3, c.title, c.width);
    EXPECT_EQ(screen(w)[1].substr(0, c.line.size()), c.line) << c.title;
    EXPECT_EQ(screen(w)[1].substr(c.line.size()), std::string(30 - c.line.size(), ' ')) << c.title;
    for (Int column = 1; column <= c.width; ++column) {
      const bool title = column >= c.titleStart && column < c.titleStart + c.titleLength;
      EXPECT_EQ(color(w, column, 2), title ? 0x0C : 0xC0) << c.title << " column " << column;
    }
    EXPECT_FALSE(w.TextInverse) << c.title;
    // The cursor ends just past the bar, and TextInverse is left off.
    EXPECT_EQ(w.TextHpos, c.width + 1) << c.title;
    EXPECT_EQ(w.TextVpos, 2) << c.title;
  }
}

TEST(Header, OneJustifiedLineThenTheNextLine) {
  const std::string notice = "(c) 2024 Quorvel Lab";
  ASSERT_EQ(notice.size(), 20u);
  struct Case {
    Int firstColumn, lastColumn, firstLine, lastLine, startLine;
    std::string right;
    Int headerLine;  // where the line is afterwards
    Int hpos, vpos;
  };
  const Case cases[] = {
      {1, 80, 1, 25, 1, notice, 1, 1, 2},
      {1, 80, 1, 25, 25, notice, 24, 1, 25},  // the t_Cr scrolls once, the line itself not
      {1, 80, 3, 3, 3, notice, 3, 1, 3},      // one line high: back to column 1
      {11, 30, 1, 25, 4, "v1", 4, 11, 5},
  };
  for (const auto& c : cases) {
    t_Window& w = freshWindow(0, 24, 80, 25);
    t_Area(0, c.firstColumn, c.firstLine, c.lastColumn, c.lastLine);
    w.TextVpos = c.startLine;
    t_Header(0, "Quorvel", c.right);
    const Int width = c.lastColumn - c.firstColumn + 1;
    // The left text is 7 characters, and the right text ends at the area's last column; for
    // columns 11 to 30 with "v1" that is 7 + 11 spaces + 2 = 20.
    const std::string expected = "Quorvel" + std::string(width - 7 - c.right.size(), ' ') + c.right;
    const std::string label = c.right + " at line " + std::to_string(c.startLine);
    EXPECT_EQ(screen(w)[c.headerLine - 1].substr(c.firstColumn - 1, width), expected) << label;
    EXPECT_EQ(w.TextHpos, c.hpos) << label;
    EXPECT_EQ(w.TextVpos, c.vpos) << label;
  }
}

}  // namespace
