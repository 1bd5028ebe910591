/*
 * Tests reading a window's text back and writing it in bulk with t_GetScreen, t_SetScreen,
 * t_ScrnAsc and t_GetMouseText on an 80-by-25 window. Cells are planted and read directly in the
 * text and colour planes through t_CellIndex, so each function is checked against memory instead
 * of against the printing path. SetUp resets the window's text state and clears the mouse queue
 * before each case.
 */
#include "terminal/readback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/events.h"
#include "terminal/window.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"

namespace {

constexpr uint8_t kWin = 0;
constexpr Int kColumns = 80;
constexpr Int kLines = 25;

uint8_t* video() { return t_memory.load(); }
// Writes a code directly into the text plane, bypassing printing, so only the function under test
// interprets it.
void setCell(const t_Window& w, Int column, Int line, uint8_t code) {
  video()[w.TextMemoryStart + t_CellIndex(w, column, line)] = code;
}
uint8_t cellChar(const t_Window& w, Int column, Int line) {
  return video()[w.TextMemoryStart + t_CellIndex(w, column, line)];
}
uint8_t cellColor(const t_Window& w, Int column, Int line) {
  return video()[t_ColorPlane(w) + t_CellIndex(w, column, line)];
}
std::string spaces(Int n) { return std::string(static_cast<size_t>(n), ' '); }

t_Event click(uint8_t window, Int x, Int y) {
  t_Event e;
  e.Kind = t_KindMouse;
  e.Window = window;
  e.ClickX = x;
  e.ClickY = y;
  return e;
}

class ReadbackTest : public testing::Test {
 protected:
  void SetUp() override {
    w_ = &testWindow(kWin, 8, kColumns, kLines);
    w_->TextInverse = false;
    w_->TextDisplayMode = 0;
    w_->TextRedirectOutput = 1;
    t_MouseQueue.clear();
  }
  void TearDown() override { t_MouseQueue.clear(); }
  t_Window& w() { return *w_; }

 private:
  t_Window* w_ = nullptr;
};

// With an empty separator every cell is returned as is. Otherwise each line ends with the
// separator, and when the result is split at carriage returns, trailing blanks and trailing blank
// lines are dropped while leading blanks and inner blank lines stay. Cells are read as Latin-1 and
// come out as UTF-8.
TEST_F(ReadbackTest, GetScreen) {
  struct Cell {
    Int column, line;
    uint8_t code;
  };
  struct Case {
    const char* name;
    std::vector<Cell> cells;
    std::string separator;
    std::string expected;
  };
  const std::string blankLine = spaces(kColumns);
  std::string blankScreen;
  for (Int line = 0; line < kLines; ++line) blankScreen += blankLine;
  // With CR LF, every line keeps its LF after trimming, so the expected text is 'A' followed by 25
  // CR LF pairs.
  std::string crLfScreen = "A";
  for (Int line = 0; line < kLines; ++line) crLfScreen += "\r\n";

  const Case cases[] = {
      {"cleared, no separator", {}, "", blankScreen},
      {"cleared, carriage return", {}, "\r", ""},
      {"first line A", {{1, 1, 'A'}}, "\r", "A"},
      {"inner blank lines stay", {{1, 1, 'A'}, {3, 1, 'B'}, {2, 3, 'C'}}, "\r", "A B\r\r C"},
      {"last line", {{kColumns, kLines, 'Z'}}, "\r", std::string(kLines - 1, '\r') + spaces(kColumns - 1) + "Z"},
      {"leading blanks stay", {{5, 2, 'x'}}, "\r", "\r    x"},
      // Split at carriage returns whatever the separator: each LF stays.
      {"CR LF", {{1, 1, 'A'}}, "\r\n", crLfScreen},
      {"other separator is not cleaned line by line", {{1, 1, 'A'}}, "|",
       [&] {
         std::string s;
         for (Int line = 1; line <= kLines; ++line) s += (line == 1 ? "A" + spaces(kColumns - 1) : blankLine) + "|";
         return s;
       }()},
      {"a stored carriage return also splits", {{1, 1, 'A'}, {2, 1, '\r'}, {3, 1, 'B'}}, "\r", "A\rB"},
      {"Latin-1 bytes", {{1, 1, 0xE9}, {2, 1, 0x80}, {3, 1, 0xFF}}, "\r", "\xc3\xa9\xc2\x80\xc3\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (const Cell& cell : c.cells) setCell(w(), cell.column, cell.line, cell.code);
    EXPECT_EQ(t_GetScreen(kWin, c.separator), c.expected);
  }
}

TEST_F(ReadbackTest, GetScreenWithoutSeparatorHasOneCharacterPerCell) {
  setCell(w(), 1, 1, 0xE9);
  setCell(w(), 2, 1, 'a');
  const std::string screen = t_GetScreen(kWin, "");
  EXPECT_EQ(screen.size(), static_cast<size_t>(kColumns * kLines) + 1);  // é takes two bytes
  EXPECT_EQ(screen.substr(0, 3), "\xc3\xa9" "a");
}

// t_SetScreen starts at cell 1,1 whatever the cursor, wraps after column 80, and leaves TextHpos
// and TextVpos as they were.
TEST_F(ReadbackTest, SetScreenWritesCellByCellAndWraps) {
  const Int hpos = w().TextHpos, vpos = w().TextVpos;
  t_SetScreen(kWin, std::string(80, 'a') + "b");
  EXPECT_EQ(cellChar(w(), kColumns, 1), 'a');
  EXPECT_EQ(cellChar(w(), 1, 2), 'b');
  EXPECT_EQ(cellChar(w(), 2, 2), ' ');
  EXPECT_EQ(w().TextHpos, hpos);
  EXPECT_EQ(w().TextVpos, vpos);
}

// Codes are stored raw: CR and ESC become cells, and mode 1 does not shift 'A'.
TEST_F(ReadbackTest, SetScreenNeitherTranslatesNorRunsControls) {
  w().TextDisplayMode = 1;
  t_SetScreen(kWin, "\r\x1b" "A\xc4\x80\xe2\x82\xac");  // CR, ESC, A, U+0100, U+20AC
  EXPECT_EQ(cellChar(w(), 1, 1), '\r');
  EXPECT_EQ(cellChar(w(), 2, 1), 0x1B);
  EXPECT_EQ(cellChar(w(), 3, 1), 'A');
  EXPECT_EQ(cellChar(w(), 4, 1), 0x00);  // low 8 bits of the scalar
  EXPECT_EQ(cellChar(w(), 5, 1), 0xAC);
  EXPECT_EQ(w().TextColor, 0xC0);
  EXPECT_EQ(w().TextDisplayMode, 1);
}

// Each character takes TextColor, nibble-swapped when TextInverse is set, so 0x3A is stored as
// 0xA3. Cell 2 was never written and keeps 0xC0.
TEST_F(ReadbackTest, SetScreenUsesTextColorAndInverse) {
  w().TextColor = 0x3A;
  t_SetScreen(kWin, "a");
  w().TextInverse = true;
  t_SetScreen(kWin, "b");
  EXPECT_EQ(cellChar(w(), 1, 1), 'b');
  EXPECT_EQ(cellColor(w(), 1, 1), 0xA3);
  EXPECT_EQ(cellColor(w(), 2, 1), 0xC0);
}

TEST_F(ReadbackTest, SetScreenRefusesCharactersBeyondTheLastLine) {
  DiagCapture diagnostics;
  t_SetScreen(kWin, std::string(static_cast<size_t>(kColumns * kLines), 'q') + "rs");
  EXPECT_EQ(diagnostics.text(),
            "t_PrintSymbol: Window #0 illegal coordinates (x = 1, y = 26).\n"
            "t_PrintSymbol: Window #0 illegal coordinates (x = 2, y = 26).\n");
  EXPECT_EQ(cellChar(w(), kColumns, kLines), 'q');
}

TEST_F(ReadbackTest, EmptySetScreenChangesNothing) {
  setCell(w(), 1, 1, 'k');
  t_SetScreen(kWin, "");
  EXPECT_EQ(cellChar(w(), 1, 1), 'k');
}

// A string from t_GetScreen with no separator restores every character code through t_SetScreen,
// including the codes above 127 that were UTF-8 encoded. Colours are not part of the string, so
// every cell takes the current TextColor, 0x5E.
TEST_F(ReadbackTest, SetScreenRestoresWhatGetScreenGave) {
  for (Int line = 1; line <= kLines; ++line)
    for (Int column = 1; column <= kColumns; ++column) {
      // Codes vary from cell to cell and wrap modulo 256, so the round trip covers control codes
      // and Latin-1 bytes.
      setCell(w(), column, line, static_cast<uint8_t>(line * 31 + column * 7));
      video()[t_ColorPlane(w()) + t_CellIndex(w(), column, line)] = static_cast<uint8_t>(column);
    }
  const std::string saved = t_GetScreen(kWin, "");
  t_SetScreen(kWin, std::string(static_cast<size_t>(kColumns * kLines), '.'));
  ASSERT_EQ(cellChar(w(), 5, 5), '.');
  w().TextColor = 0x5E;
  t_SetScreen(kWin, saved);
  EXPECT_EQ(t_GetScreen(kWin, ""), saved);
  for (Int line = 1; line <= kLines; ++line)
    for (Int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ(cellChar(w(), column, line), static_cast<uint8_t>(line * 31 + column * 7));
      ASSERT_EQ(cellColor(w(), column, line), 0x5E);
    }
}

// t_ScrnAsc answers the code at a 1-based cell, or -1 without any diagnostic for coordinates off
// the grid; a refused window also gives -1.
TEST_F(ReadbackTest, ScrnAsc) {
  setCell(w(), 1, 1, 'a');
  setCell(w(), kColumns, kLines, 0xF3);
  struct Case {
    Int column, line, expected;
  };
  const Case cases[] = {
      {1, 1, 'a'},         {kColumns, kLines, 0xF3}, {2, 1, ' '},
      {0, 1, -1},          {kColumns + 1, 1, -1},    {1, 0, -1},
      {1, kLines + 1, -1}, {-5, -5, -1},
  };
  DiagCapture diagnostics;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.line);
    EXPECT_EQ(t_ScrnAsc(kWin, c.column, c.line), c.expected);
  }
  EXPECT_EQ(diagnostics.text(), "");
  EXPECT_EQ(t_ScrnAsc(8, 1, 1), -1);
}

TEST_F(ReadbackTest, GetMouseTextTakesOnlyThisWindowsClick) {
  t_MouseQueue.append(click(1, 100, 100));
  t_MouseQueue.append(click(kWin, 17, 33));
  t_MouseQueue.append(click(kWin, 0, 0));
  const t_TextPosition p = t_GetMouseText(kWin);
  EXPECT_EQ(p.Column, 17 / 8 + 1);
  EXPECT_EQ(p.Line, 33 / 16 + 1);
  EXPECT_EQ(t_LastMouseEvent.ClickX, 17);
  ASSERT_EQ(t_MouseQueue.size(), 2u);

  const t_TextPosition q = t_GetMouseText(kWin);
  EXPECT_EQ(q.Column, 1);
  EXPECT_EQ(q.Line, 1);
  ASSERT_EQ(t_MouseQueue.size(), 1u);
  EXPECT_TRUE(t_MouseAvailable.load());

  const t_TextPosition none = t_GetMouseText(kWin);
  EXPECT_EQ(none.Column, -1);
  EXPECT_EQ(none.Line, -1);
  EXPECT_EQ(t_LastMouseEvent.ClickX, 0);
  t_Event left;
  ASSERT_TRUE(t_MouseQueue.takeOldest(left));
  EXPECT_EQ(left.Window, 1);
}

// Division truncates, so a cell's last pixel stays in that cell: 7,15 is cell 1,1, 8,16 begins
// cell 2,2, and 639,399 is the bottom-right cell.
TEST_F(ReadbackTest, GetMouseTextOnTheLastPixelOfACell) {
  struct Case {
    Int x, y, column, line;
  };
  const Case cases[] = {{7, 15, 1, 1}, {8, 16, 2, 2}, {639, 399, kColumns, kLines}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    t_MouseQueue.append(click(kWin, c.x, c.y));
    const t_TextPosition p = t_GetMouseText(kWin);
    EXPECT_EQ(p.Column, c.column);
    EXPECT_EQ(p.Line, c.line);
  }
}

// Window 8 yields an empty string and -1, with one diagnostic each, and window 3's click stays
// queued.
TEST_F(ReadbackTest, RefusedWindowsGiveTheNeutralResults) {
  t_MouseQueue.append(click(3, 0, 0));
  DiagCapture diagnostics;
  EXPECT_EQ(t_GetScreen(8, ""), "");
  EXPECT_EQ(t_GetMouseText(8).Column, -1);
  EXPECT_EQ(diagnostics.text(),
            "t_GetScreen: Window is not a graphic window.\n"
            "t_GetMouseText: Window is not a graphic window.\n");
  EXPECT_EQ(t_MouseQueue.size(), 1u);
}

}  // namespace
