/*
 * Exercises the text output layer on one 80-by-25 window: printing strings and bytes, control and
 * escape codes, display-mode translation, output redirection, cursor movement and the Ctrl-S
 * pause. Windows, video memory and event queues are process-wide, so table-driven tests call SetUp
 * again for each case to start from the same state. Results are read straight from video memory
 * through the character and colour planes, so a case checks both where the cursor ended and what
 * the cells hold. Pause tests run a second thread that waits for the pause to begin, then posts
 * the event that ends it.
 */
#include "terminal/output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "terminal/events.h"
#include "terminal/window.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"

namespace {

constexpr uint8_t kWin = 0;
// 80 by 25 cells; padded, the wrap cases and the tab-stop cases assume these sizes, so they must
// match the window SetUp obtains.
constexpr Int kColumns = 80;
constexpr Int kLines = 25;

// Reads a cell's character code from the text block, indexed through t_CellIndex by 1-based column
// and line.
uint8_t cellChar(const t_Window& w, Int column, Int line) {
  return t_memory.load()[w.TextMemoryStart + t_CellIndex(w, column, line)];
}
// Same cell in the colour plane starting at t_ColorPlane; an untouched cell holds 0xC0 in these
// tests.
uint8_t cellColor(const t_Window& w, Int column, Int line) {
  return t_memory.load()[t_ColorPlane(w) + t_CellIndex(w, column, line)];
}
// Returns the full-width text of one line, so every expected value has to be padded to 80
// characters.
std::string lineText(const t_Window& w, Int line) {
  std::string text;
  for (Int column = 1; column <= w.TextWidth; ++column) text += static_cast<char>(cellChar(w, column, line));
  return text;
}
// Precondition: text has at most kColumns characters, since the pad length is an unsigned
// difference.
std::string padded(const std::string& text) {
  return text + std::string(static_cast<size_t>(kColumns) - text.size(), ' ');
}
// Copies the window's whole memory range, MemoryEnd inclusive, so a test can prove that a call
// drew nothing by comparing the range before and after.
Bytes graphicBlock(const t_Window& w) {
  const uint8_t* video = t_memory.load();
  return Bytes(video + w.MemoryStart, video + w.MemoryEnd + 1);
}
// The Bytes form makes t_Print print each code as itself instead of decoding UTF-8, and keeps
// embedded NUL bytes.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

t_Event keyEvent(Int value) {
  t_Event e;
  e.Kind = t_KindKey;
  e.Value = value;
  return e;
}

// The pause empties the key queue when it begins; an event posted after that
// is one the pause must see.
void waitUntilThePauseBegan() {
  while (t_KeyQueue.size() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // An empty queue alone does not show that the pause has reached its wait, so a further 30 ms
  // passes before the caller posts.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

class OutputTest : public testing::Test {
 protected:
  void SetUp() override {
    // w_ refers to the window that calls with kWin act on, so fields changed through w() are what
    // the output functions read.
    w_ = &testWindow(kWin, 8, kColumns, kLines);
    // t_InitWindow leaves these as they were.
    w_->TextInverse = false;
    // Mode 0 draws codes unchanged (see DisplayModeTranslation).
    w_->TextDisplayMode = 0;
    // Level 0 keeps the cursor hidden; CursorNesting counts from here.
    w_->TextCursorLevel = 0;
    // Target 1 draws into the window; OutputTargets shows that 2 writes to standard output and
    // that 0 and 7 draw nowhere.
    w_->TextRedirectOutput = 1;
    // Leftover events from an earlier case would start or end a pause.
    t_KeyQueue.clear();
    t_MouseQueue.clear();
    t_MenuQueue.clear();
  }
  void TearDown() override {
    t_KeyQueue.clear();
    t_MenuQueue.clear();
  }
  t_Window& w() { return *w_; }
  // Checks the window's own cursor fields, which count from the window edge, unlike t_Hpos, which
  // counts from the text area's first column.
  void expectCursor(Int column, Int line) {
    EXPECT_EQ(w().TextHpos, column);
    EXPECT_EQ(w().TextVpos, line);
  }

 private:
  t_Window* w_ = nullptr;
};

TEST_F(OutputTest, EightyFirstCharacterWrapsAndScrollsOnTheLastLine) {
  struct Case {
    Int startLine;
    Int fullLineAfter;  // where the 80 "A" end up
    Int bLine;          // where the 81st character lands
    Int markerLine;     // where the marker put on line 20 ends up
  };
  const Case cases[] = {
      {1, 1, 2, 20},
      {12, 12, 13, 20},
      {kLines, kLines - 1, kLines, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startLine);
    SetUp();
    t_Vtab(kWin, 20);
    t_Print(kWin, std::string("M"));
    t_Vtab(kWin, c.startLine);
    t_Htab(kWin, 1);
    t_Print(kWin, std::string(80, 'A') + "B");
    EXPECT_EQ(lineText(w(), c.fullLineAfter), std::string(80, 'A'));
    EXPECT_EQ(lineText(w(), c.bLine), padded("B"));
    expectCursor(2, c.bLine);
    EXPECT_EQ(lineText(w(), c.markerLine), padded("M"));
  }
}

TEST_F(OutputTest, ControlCharactersMoveTheCursor) {
  struct Case {
    const char* name;
    std::string text;
    Int column, line;  // cursor afterwards
    std::string line1;
  };
  const Case cases[] = {
      {"CR", "A\r", 1, 2, "A"},
      {"CR LF", "A\r\n", 1, 3, "A"},
      {"TAB", "\t", 1, 1, ""},
      {"BS", "AB\b", 2, 1, "AB"},
      {"BS at the first column wraps to the line above", "\r\b", kColumns, 1, ""},
      {"BS in the top left corner scrolls down", "A\x19\b", kColumns, 1, ""},
      {"right", "\x1c\x1c", 3, 1, ""},
      {"up", "\r\r\x1e", 1, 2, ""},
      {"home", "AB\r\x19", 1, 1, "AB"},
      {"column 1", "ABC\x12", 1, 1, "ABC"},
      {"column 1 and clear", "ABC\x1a", 1, 1, ""},
      {"clear to end of line", "ABC\b\b\x1d", 2, 1, "A"},
      {"end of window cleared", "AB\x19\x0b", 1, 1, ""},
      {"form feed", "AB\rCD\x0c", 1, 1, ""},
      {"codes without an action", std::string("\x00\x01\x02\x03\x04\x05\x06\x10\x15\x18", 10), 1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    t_Print(kWin, bytesOf(c.text));
    expectCursor(c.column, c.line);
    EXPECT_EQ(lineText(w(), 1), padded(c.line1));
  }
}

// Tab and the codes without an action leave the whole memory block unchanged, not just the text
// plane.
TEST_F(OutputTest, TabAndUnusedControlsDrawNothing) {
  const Bytes before = graphicBlock(w());
  t_Print(kWin, Bytes{9, 0, 16, 21, 24});
  EXPECT_EQ(graphicBlock(w()), before);
  expectCursor(1, 1);
}

TEST_F(OutputTest, CursorUpOnTheFirstLineScrollsTheAreaDown) {
  t_Print(kWin, std::string("X\x1e"));
  expectCursor(2, 1);
  EXPECT_EQ(lineText(w(), 1), padded(""));
  EXPECT_EQ(lineText(w(), 2), padded("X"));
}

// Code 7 raises the fixture's beep count by exactly one without moving the cursor.
TEST_F(OutputTest, BellSoundsOnce) {
  const long before = testBeepCount();
  t_Print(kWin, Bytes{7});
  EXPECT_EQ(testBeepCount(), before + 1);
  expectCursor(1, 1);
}

// Single bytes switch TextDisplayMode or TextInverse: 20 gives mode 1, 31 mode 2, 27 the escape
// mode 99, and 19 returns to mode 0; 15 sets inverse and 14 clears it, while 17 toggles it, so two
// 17s cancel.
TEST_F(OutputTest, ControlsSetModesAndInverse) {
  struct Case {
    Bytes bytes;
    Int mode;
    bool inverse;
  };
  const Case cases[] = {
      {{20}, 1, false}, {{31}, 2, false}, {{27}, 99, false}, {{20, 19}, 0, false},
      {{15}, 0, true},  {{15, 14}, 0, false}, {{17}, 0, true}, {{17, 17}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    SetUp();
    t_Print(kWin, c.bytes);
    EXPECT_EQ(w().TextDisplayMode, c.mode);
    EXPECT_EQ(w().TextInverse, c.inverse);
  }
}

// After ESC, 0x41 to 0x4F put the ink in the high nibble and 0x50 to 0x5F put the paper in the low
// nibble, returning to mode 0 without drawing: from 0xC0, 'A' gives 0x10 and 'S' gives 0xC3. Other
// bytes are drawn and keep mode 99. The tab stops i, j and k move to one past the next multiple of
// 10, 20 or 40 above the cursor: column 4 with j reaches 21. A target past column 80 clears the
// rest of the line and goes to the next line.
TEST_F(OutputTest, EscapeCommands) {
  struct Case {
    const char* name;
    std::string text;  // printed from column 1 of line 1
    uint8_t color;     // TextColor afterwards
    Int column, line;  // cursor afterwards
    Int mode;
    std::string line1;
  };
  const Case cases[] = {
      {"ink 1, nothing drawn", "\x1b" "A", 0x10, 1, 1, 0, ""},
      {"ink 15", "\x1b" "O", 0xF0, 1, 1, 0, ""},
      {"paper 3", "\x1b" "S", 0xC3, 1, 1, 0, ""},
      {"paper 15", "\x1b_", 0xCF, 1, 1, 0, ""},
      {"other byte drawn, escape stays", "\x1bg", 0xC0, 2, 1, 99, "g"},
      {"then a colour command", "\x1bgA", 0x10, 2, 1, 0, "g"},
      {"control codes drawn in escape mode", "\x1b\r", 0xC0, 2, 1, 99, "\r"},
      {"end", "\x1b" "e", 0xC0, kColumns, kLines, 0, ""},
      {"right edge", "\x1b" "f", 0xC0, kColumns, 1, 0, ""},
      {"tab stop 10", "\x1bi", 0xC0, 11, 1, 0, ""},
      {"tab stop 20", "abc\x1bj", 0xC0, 21, 1, 0, "abc"},
      {"tab stop 40", "\x1bk", 0xC0, 41, 1, 0, ""},
      {"tab stop 40 from column 39", std::string(38, 'x') + "\x1bk", 0xC0, 41, 1, 0, std::string(38, 'x')},
      {"tab stop 40 from column 40 is beyond the line", std::string(39, 'x') + "\x1bk", 0xC0, 1, 2, 0,
       std::string(39, 'x')},
      {"tab stop 40 from column 41 too", std::string(40, 'x') + "\x1bk", 0xC0, 1, 2, 0,
       std::string(40, 'x')},
      {"a stop beyond the line clears the rest of it", std::string(78, 'x') + "\b\b\b\x1bi", 0xC0, 1, 2, 0,
       std::string(75, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    t_Print(kWin, c.text);
    EXPECT_EQ(w().TextColor, c.color);
    expectCursor(c.column, c.line);
    EXPECT_EQ(w().TextDisplayMode, c.mode);
    EXPECT_EQ(lineText(w(), 1), padded(c.line1));
  }
}

// The ink command changes TextColor but no memory; the next character, Z, carries the new colour
// 0x10 in its cell.
TEST_F(OutputTest, EscapeInkDrawsNothing) {
  const Bytes before = graphicBlock(w());
  t_Print(kWin, std::string("\x1b" "A"));
  EXPECT_EQ(graphicBlock(w()), before);
  t_Print(kWin, std::string("Z"));
  EXPECT_EQ(cellColor(w(), 1, 1), 0x10);  // the new ink stays for later text
}

TEST_F(OutputTest, EscapeTabStopInATextArea) {
  // The stop counts from the window's edge, the limit from the area's first column.
  struct Case {
    Int hpos;
    const char* command;
    Int column, line;
  };
  const Case cases[] = {
      {65, "\x1bi", 71, 1},  // stop 71 is the last allowed one
      {70, "\x1bi", 10, 2},  // stop 81 is beyond
      {41, "\x1bj", 61, 1},
      {60, "\x1bj", 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hpos << " " << c.command);
    SetUp();
    // With the area starting at column 10, a stop beyond the line sends the cursor to column 10 of
    // the next line, not to column 1.
    w().TextFirstColumn = 10;
    w().TextHpos = c.hpos;
    t_Print(kWin, std::string(c.command));
    expectCursor(c.column, c.line);
  }
}

// ESC followed by 0x6E to 0x7F sets the border to a palette colour whose index wraps every 16
// codes: 0x6E and 0x7E both give 0 and 0x7D gives 15. The mode returns to 0 and the cursor does
// not move.
TEST_F(OutputTest, EscapeBorderColour) {
  struct Case {
    char byte;
    Int index;
  };
  const Case cases[] = {{0x6E, 0}, {0x6F, 1}, {0x7D, 15}, {0x7E, 0}, {0x7F, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    SetUp();
    t_Print(kWin, std::string("\x1b") + c.byte);
    EXPECT_EQ(w().RGBColorBorder, t_PaletteColor(c.index));
    EXPECT_EQ(w().TextDisplayMode, 0);
    expectCursor(1, 1);
  }
}

// Mode 1 adds 128 to codes 32 to 127 (127 gives 255). Mode 2 maps 64 to 95 down by 64 and 96 to
// 127 up by 32. Modes 3 and 4 add 64 to codes below 32 (31 gives 95). In mode 99 the command bytes
// give -1, so nothing is drawn. Codes above 255, and every code in mode 7, pass through unchanged.
TEST_F(OutputTest, DisplayModeTranslation) {
  struct Case {
    Int mode, code, drawn;
  };
  const Case cases[] = {
      {0, 1, 1},     {0, 200, 200}, {1, 31, 31},   {1, 32, 160}, {1, 127, 255}, {1, 128, 128},
      {2, 63, 63},   {2, 64, 0},    {2, 95, 31},   {2, 96, 128}, {2, 127, 159}, {2, 128, 128},
      {3, 0, 64},    {3, 31, 95},   {3, 32, 32},   {4, 1, 65},   {4, 32, 32},   {7, 1, 1},
      {99, 0x3F, 0x3F}, {99, 0x40, -1}, {99, 0x5F, -1}, {99, 0x60, 0x60}, {99, 0x65, -1}, {99, 0x67, 0x67},
      {99, 0x6D, 0x6D}, {99, 0x6E, -1}, {99, 0x7F, -1}, {99, 0x80, 0x80}, {1, 0x20AC, 0x20AC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " code " << c.code);
    SetUp();
    w().TextDisplayMode = c.mode;
    EXPECT_EQ(t_ApplyDisplayMode(kWin, c.code).Code, c.drawn);
  }
}

// Modes 3 and 4 change the window for one character, and the result holds what to restore: in mode
// 3 TextInverse becomes true while t.Inverse stays false, and in mode 4 the ink becomes 1 while
// t.Color keeps 0xC0. In mode 99 the returned colour is the escape's new one, paper 2 giving 0xC2,
// because that one must remain.
TEST_F(OutputTest, TranslationAnswersTheStateToRestore) {
  w().TextDisplayMode = 3;
  t_Translation t = t_ApplyDisplayMode(kWin, 1);
  EXPECT_TRUE(w().TextInverse);  // for this one character
  EXPECT_FALSE(t.Inverse);
  EXPECT_EQ(t.Color, 0xC0);

  // SetUp undoes the inverse and mode left by the previous part.
  SetUp();
  w().TextDisplayMode = 4;
  t = t_ApplyDisplayMode(kWin, 1);
  EXPECT_EQ(w().TextColor, 0x10);
  EXPECT_EQ(t.Color, 0xC0);

  SetUp();
  w().TextDisplayMode = 99;
  t = t_ApplyDisplayMode(kWin, 0x52);
  EXPECT_EQ(t.Code, -1);
  EXPECT_EQ(t.Color, 0xC2);  // an escape colour is the one to keep
}

// t_Print translates and then restores: in mode 3, code 1 is drawn as 'A' with the cell colour's
// nibbles swapped (0xC0 becomes 0x0C), yet TextInverse, TextColor and the mode are back to what
// they were, and the cursor has advanced one cell.
TEST_F(OutputTest, PrintingInModesThreeAndFour) {
  struct Case {
    Int mode;
    std::string text;
    uint8_t drawn;
    uint8_t cellColour;
  };
  const Case cases[] = {
      {3, "\x01", 'A', 0x0C},         // inverted: nibbles swapped in the cell
      {3, "\x1b", '[', 0x0C},         // ESC is a character in mode 3
      {3, "a", 'a', 0xC0},            //
      {4, "\x01", 'A', 0x10},         // ink 1
      {4, "a", 'a', 0xC0},            //
      {4, "\xe2\x82\xac", '?', 0x10},  // a character above 255 also gets ink 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << testing::PrintToString(c.text));
    SetUp();
    w().TextDisplayMode = c.mode;
    t_Print(kWin, c.text);
    EXPECT_EQ(cellChar(w(), 1, 1), c.drawn);
    EXPECT_EQ(cellColor(w(), 1, 1), c.cellColour);
    EXPECT_FALSE(w().TextInverse);
    EXPECT_EQ(w().TextColor, 0xC0);
    EXPECT_EQ(w().TextDisplayMode, c.mode);
    expectCursor(2, 1);
  }
}

// The string form decodes UTF-8; scalars up to U+00FF are stored as their own code, and anything
// higher or undecodable is stored as '?'.
TEST_F(OutputTest, StringCharactersBeyondLatin1BecomeQuestionMarks) {
  struct Case {
    std::string text;
    std::string line1;
  };
  const Case cases[] = {
      {"a\xe2\x82\xac" "b", "a?b"},   // euro sign
      {"\xc3\xa9", "\xe9"},          // U+00E9 is its own code
      {"\xc2\x80", "\x80"},          // U+0080
      {"\xc4\x80", "?"},             // U+0100
      {"\xf0\x9f\x98\x80", "?"},     // outside the basic plane
      {"x\xff" "y", "x?y"},          // an invalid byte reads as U+FFFD
      {"\xe2\x82", "?"},             // a cut sequence too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    SetUp();
    t_Print(kWin, c.text);
    EXPECT_EQ(lineText(w(), 1), padded(c.line1));
  }
}

// Without decoding, 0x80 to 0xFF reach the cells unchanged, whereas the string form turned a lone
// 0xFF into '?'.
TEST_F(OutputTest, ByteFormPrintsEveryCodeAsItself) {
  t_Print(kWin, Bytes{0x41, 0x80, 0xE9, 0xFF});
  EXPECT_EQ(lineText(w(), 1), padded("A\x80\xe9\xff"));
}

// With target 2, text goes to standard output: controls are written as bytes and scalars above 255
// as '?'. Targets 0 and 7 print nowhere. In every case no memory changes, no diagnostic appears,
// and the cursor advances one column per character, even across '\r': "AB\r" ends at column 3.
TEST_F(OutputTest, OutputTargets) {
  struct Case {
    Int target;
    std::string text;
    std::string standardOutput;
    Int column, line;
  };
  const Case cases[] = {
      {2, "AB", "AB", 3, 1},
      {2, "A\rB", "A\rB", 3, 1},  // controls are written, not executed
      {2, "\xe2\x82\xac", "?", 2, 1},
      {0, "AB\r", "", 3, 1},
      {7, "AB", "", 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "target " << c.target << " " << testing::PrintToString(c.text));
    SetUp();
    w().TextRedirectOutput = c.target;
    const Bytes before = graphicBlock(w());
    // Diagnostics and standard output are captured separately, so each expectation checks only its
    // own stream.
    DiagCapture diagnostics;
    testing::internal::CaptureStdout();
    t_Print(kWin, c.text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.standardOutput);
    EXPECT_EQ(diagnostics.text(), "");
    expectCursor(c.column, c.line);
    EXPECT_EQ(graphicBlock(w()), before);
    EXPECT_EQ(lineText(w(), 1), padded(""));
  }
}

// On an uninitialized window, t_PrintControl reports the problem only for target 1; target 2 still
// writes the control byte to standard output, and target 0 does nothing. The cursor stays at 1,1.
TEST_F(OutputTest, PrintControlOnAWindowWithoutText) {
  struct Case {
    Int target;
    std::string diagnostic, standardOutput;
  };
  const Case cases[] = {
      {1, "t_PrintControl: Window #0 not initialized.\n", ""},
      {2, "", "\r"},
      {0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    SetUp();
    w().TextRedirectOutput = c.target;
    w().Initialized = false;
    DiagCapture diagnostics;
    testing::internal::CaptureStdout();
    t_PrintControl(kWin, 13);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.standardOutput);
    EXPECT_EQ(diagnostics.text(), c.diagnostic);
    w().Initialized = true;
    expectCursor(1, 1);
  }
}

TEST_F(OutputTest, RefusedWindows) {
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string diagnostic;
  };
  const Case cases[] = {
      {"graphic window only", [] { t_Print(8, std::string("A")); }, "t_Print: Window is not a graphic window.\n"},
      {"control", [] { t_PrintControl(9, 13); }, "t_PrintControl: Window is not a graphic window.\n"},
      {"no font",
       [this] {
         w().Font.Data.clear();
         t_Print(kWin, Bytes{'A'});
       },
       "t_Print: Window #0 has no text font.\n"},
      {"smart, no font",
       [this] {
         w().Font.Data.clear();
         t_PrintSmart(kWin, Bytes{'A'});
       },
       "t_PrintSmart: Window #0 has no text font.\n"},
      {"no text block",
       [this] {
         w().TextMemoryStart = -1;
         t_CursorHome(kWin);
       },
       "t_CursorHome: Window #0 not initialized.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const Int textStart = w().TextMemoryStart;
    w().TextHpos = 5;
    {
      DiagCapture diagnostics;
      c.run();
      EXPECT_EQ(diagnostics.text(), c.diagnostic);
    }
    // Restored before lineText, which reads the text block through TextMemoryStart.
    w().TextMemoryStart = textStart;
    EXPECT_EQ(w().TextHpos, 5);
    EXPECT_EQ(lineText(w(), 1), padded(""));
  }
  DiagCapture diagnostics;
  // On a refused window the position queries answer 0, each with its own diagnostic.
  EXPECT_EQ(t_Hpos(8), 0);
  EXPECT_EQ(t_Vpos(8), 0);
  EXPECT_EQ(diagnostics.text(), "t_Hpos: Window is not a graphic window.\nt_Vpos: Window is not a graphic window.\n");
}

// t_Htab and t_Vtab ignore values outside 1 to width or 1 to lines. Htab counts from
// TextFirstColumn but checks the result against the window width: with the area at 10, htab 71
// reaches column 80, while 72 is ignored. t_Hpos answers relative to the area, so window column 5
// reads as 5 - 10 + 1 = -4. t_PrintTab only moves forward, and t_PrintSpc ignores counts below
// one.
TEST_F(OutputTest, TabsAndPositions) {
  struct Case {
    const char* name;
    Int firstColumn;  // text area begins here
    std::function<void()> run;
    Int column, line;  // TextHpos, TextVpos afterwards
    Int hpos;          // t_Hpos afterwards
  };
  const Case cases[] = {
      {"htab 0 changes nothing", 1, [] { t_Htab(kWin, 0); }, 5, 3, 5},
      {"htab 80", 1, [] { t_Htab(kWin, 80); }, 80, 3, 80},
      {"htab 81 changes nothing", 1, [] { t_Htab(kWin, 81); }, 5, 3, 5},
      {"vtab 0 changes nothing", 1, [] { t_Vtab(kWin, 0); }, 5, 3, 5},
      {"vtab 25", 1, [] { t_Vtab(kWin, kLines); }, 5, kLines, 5},
      {"vtab 26 changes nothing", 1, [] { t_Vtab(kWin, kLines + 1); }, 5, 3, 5},
      {"htab counts from the area", 10, [] { t_Htab(kWin, 1); }, 10, 3, 1},
      {"htab checks the window width", 10, [] { t_Htab(kWin, 71); }, 80, 3, 71},
      {"htab beyond it", 10, [] { t_Htab(kWin, 72); }, 5, 3, -4},
      {"print tab", 1, [] { t_PrintTab(kWin, 9, '*'); }, 9, 3, 9},
      {"print tab backwards", 1, [] { t_PrintTab(kWin, 4, '*'); }, 5, 3, 5},
      {"print tab to the cursor", 1, [] { t_PrintTab(kWin, 5, '*'); }, 5, 3, 5},
      {"spaces", 1, [] { t_PrintSpc(kWin, 3); }, 8, 3, 8},
      {"no spaces", 1, [] { t_PrintSpc(kWin, 0); }, 5, 3, 5},
      {"negative spaces", 1, [] { t_PrintSpc(kWin, -2); }, 5, 3, 5},
      {"print char runs no control", 1, [] { t_PrintChar(kWin, 13); }, 6, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    w().TextFirstColumn = c.firstColumn;
    w().TextHpos = 5;
    w().TextVpos = 3;
    c.run();
    expectCursor(c.column, c.line);
    EXPECT_EQ(t_Hpos(kWin), c.hpos);
    EXPECT_EQ(t_Vpos(kWin), c.line);
  }
}

// Fills columns 2 to 4 with '*' and stops with the cursor on 5; t_PrintChar then stores code 13 in
// the cell instead of running a carriage return.
TEST_F(OutputTest, PrintTabFillsWithItsCode) {
  w().TextHpos = 2;
  t_PrintTab(kWin, 5, '*');
  EXPECT_EQ(lineText(w(), 1), padded(" ***"));
  t_PrintChar(kWin, 13);
  EXPECT_EQ(cellChar(w(), 5, 1), 13);
}

// Moves stay inside the area: right past column 20 wraps to column 10 of the next line, and left
// from column 10 goes to column 20 of the line above, or of the same line in the top corner. Down
// and up stop at the area's edges, and cr keeps the cursor on the last line.
TEST_F(OutputTest, CursorMovesInsideTheTextArea) {
  struct Case {
    const char* name;
    void (*move)(uint8_t);
    Int fromColumn, fromLine, column, line;
  };
  // Text area: columns 10 to 20, lines 5 to 8.
  const Case cases[] = {
      {"right", t_CursorRight, 12, 6, 13, 6},
      {"right at the last column", t_CursorRight, 20, 6, 10, 7},
      {"left at the first column", t_CursorLeft, 10, 6, 20, 5},
      {"left in the corner", t_CursorLeft, 10, 5, 20, 5},
      {"down at the last line", t_CursorDown, 12, 8, 12, 8},
      {"up at the first line", t_CursorUp, 12, 5, 12, 5},
      {"cr", t_Cr, 15, 6, 10, 7},
      {"cr at the last line", t_Cr, 15, 8, 10, 8},
      {"home", t_CursorHome, 15, 6, 10, 5},
      {"end", t_CursorEnd, 15, 6, 20, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    w().TextFirstColumn = 10;
    w().TextLastColumn = 20;
    w().TextFirstLine = 5;
    w().TextLastLine = 8;
    w().TextHpos = c.fromColumn;
    w().TextVpos = c.fromLine;
    c.move(kWin);
    expectCursor(c.column, c.line);
  }
}

TEST_F(OutputTest, ScrollLockKeepsPrintingOnTheLastLine) {
  w().ScrollLock = true;
  t_Vtab(kWin, kLines);
  t_Print(kWin, std::string("one\rtwo"));
  expectCursor(4, kLines);
  EXPECT_EQ(lineText(w(), kLines), padded("two"));
}

// t_CursorOn and t_CursorOff adjust a level, and the cursor cell shows with its nibbles swapped
// (0x0C) only while the level is above zero. The level can go negative: after three offs from 2 it
// is -1, so one on gives 0 and the cursor is still hidden. The cell next to the cursor is never
// touched.
TEST_F(OutputTest, CursorNesting) {
  struct Step {
    void (*op)(uint8_t);
    Int level;
    uint8_t cellColour;  // of the cursor cell
  };
  const Step steps[] = {
      {t_CursorOn, 1, 0x0C},
      {t_CursorOn, 2, 0x0C},
      {t_CursorOff, 1, 0x0C},
      {t_CursorOff, 0, 0xC0},
      {t_CursorOff, -1, 0xC0},
      {t_CursorOn, 0, 0xC0},
      {t_CursorOn, 1, 0x0C},
  };
  w().TextHpos = 7;
  w().TextVpos = 4;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    steps[i].op(kWin);
    EXPECT_EQ(w().TextCursorLevel, steps[i].level);
    EXPECT_EQ(cellColor(w(), 7, 4), steps[i].cellColour);
    EXPECT_EQ(cellColor(w(), 8, 4), 0xC0);
  }
}

// Only the newest queued key counts: if it is 3, nothing is printed. In each case the queue keeps
// every event and the availability flag stays set.
TEST_F(OutputTest, PrintSmartStopsAtAQueuedCtrlC) {
  struct Case {
    std::vector<Int> queued;
    std::string line1;
    size_t leftQueued;
  };
  const Case cases[] = {
      {{3}, "", 1},
      {{'x', 3}, "", 2},
      {{3, 'x'}, "AB", 2},  // only the newest key counts
      {{'x'}, "AB", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.queued));
    SetUp();
    for (const Int v : c.queued) t_KeyQueue.append(keyEvent(v));
    t_PrintSmart(kWin, Bytes{'A', 'B'});
    EXPECT_EQ(lineText(w(), 1), padded(c.line1));
    EXPECT_EQ(t_KeyQueue.size(), c.leftQueued);
    EXPECT_TRUE(t_KeyAvailable.load());
  }
}

// Without waiting, t_CheckPause pauses only when the newest key is the given code, 19; it then
// empties the queue and clears the flag. Otherwise the queue is left alone. Key is 0 because no
// key ended a pause.
TEST_F(OutputTest, CheckPauseWithoutWaiting) {
  struct Case {
    std::vector<Int> queued;
    bool paused;
    size_t leftQueued;
  };
  const Case cases[] = {
      {{}, false, 0},
      {{'a'}, false, 1},
      {{19, 'a'}, false, 2},
      {{'a', 19}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.queued));
    SetUp();
    for (const Int v : c.queued) t_KeyQueue.append(keyEvent(v));
    const t_Pause pause = t_CheckPause(19, false);
    EXPECT_EQ(pause.Paused, c.paused);
    EXPECT_EQ(pause.Key, 0);
    EXPECT_EQ(t_KeyQueue.size(), c.leftQueued);
    EXPECT_EQ(t_KeyAvailable.load(), c.leftQueued > 0);
  }
}

// A 19 as the newest key pauses t_PrintSmart, which empties the key queue, the 'z' included, and
// waits. The key that ends the pause becomes t_LastKeyEvent and is consumed, and a 3 stops the
// print. A menu event also ends the pause, but it stays queued and t_LastKeyEvent keeps its -7.
TEST_F(OutputTest, CtrlSPauseEndsWithTheNextEvent) {
  struct Case {
    const char* name;
    bool menu;  // a menu event ends the pause instead of a key
    Int key;
    std::string line1;
    Int lastKey;
  };
  const Case cases[] = {
      {"a key resumes", false, 'q', "AB", 'q'},
      {"Ctrl-C stops", false, 3, "", 3},
      {"a menu event resumes", true, 0, "AB", -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    t_LastKeyEvent = keyEvent(-7);
    t_KeyQueue.append(keyEvent('z'));
    t_KeyQueue.append(keyEvent(19));
    // c is captured by reference; the join below comes before the loop moves on, so the reference
    // is still valid.
    std::thread poster([&c] {
      waitUntilThePauseBegan();
      if (c.menu) {
        t_MenuQueue.append(t_MenuEvent{});
      } else {
        t_KeyQueue.append(keyEvent(c.key));
      }
    });
    t_PrintSmart(kWin, Bytes{'A', 'B'});
    poster.join();
    EXPECT_EQ(lineText(w(), 1), padded(c.line1));
    EXPECT_EQ(t_LastKeyEvent.Value, c.lastKey);
    EXPECT_EQ(t_KeyQueue.size(), 0u);
    EXPECT_FALSE(t_KeyAvailable.load());
    EXPECT_EQ(t_MenuQueue.size(), c.menu ? 1u : 0u);
  }
}

TEST_F(OutputTest, PrintPausesAtCarriageReturnsAndAtTheEnd) {
  struct Case {
    const char* name;
    std::function<void()> print;
    std::string line1AtPause;
    Int columnAtPause, lineAtPause;
    std::string line2;
  };
  const Case cases[] = {
      {"before a carriage return", [] { t_Print(kWin, std::string("A\rB")); }, "A", 2, 1, "B"},
      {"bytes, before a carriage return", [] { t_Print(kWin, Bytes{'A', 13, 'B'}); }, "A", 2, 1, "B"},
      {"after the last character", [] { t_Print(kWin, std::string("AB")); }, "AB", 3, 1, ""},
      {"empty text", [] { t_Print(kWin, std::string()); }, "", 1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    t_KeyQueue.append(keyEvent(19));
    std::string line1AtPause;
    Int columnAtPause = 0, lineAtPause = 0;
    // The locals are written by the poster and read only after join.
    std::thread poster([&] {
      waitUntilThePauseBegan();
      line1AtPause = lineText(w(), 1);
      columnAtPause = w().TextHpos;
      lineAtPause = w().TextVpos;
      t_KeyQueue.append(keyEvent('r'));
    });
    c.print();
    poster.join();
    EXPECT_EQ(line1AtPause, padded(c.line1AtPause));
    EXPECT_EQ(columnAtPause, c.columnAtPause);
    EXPECT_EQ(lineAtPause, c.lineAtPause);
    EXPECT_EQ(lineText(w(), 2), padded(c.line2));
    EXPECT_EQ(t_LastKeyEvent.Value, 'r');
  }
}

// With waiting on, t_CheckPause answers the first key posted after the pause began and records it
// in t_LastKeyEvent.
TEST_F(OutputTest, CheckPauseAnswersTheKeyThatEndedIt) {
  t_KeyQueue.append(keyEvent(19));
  std::thread poster([] {
    waitUntilThePauseBegan();
    t_KeyQueue.append(keyEvent('k'));
    t_KeyQueue.append(keyEvent('l'));
  });
  const t_Pause pause = t_CheckPause(19, true);
  poster.join();
  EXPECT_TRUE(pause.Paused);
  // The poster may have queued one or both keys by the time the pause ends.
  EXPECT_EQ(pause.Key, 'k');
  EXPECT_EQ(t_LastKeyEvent.Value, 'k');
}

}  // namespace
