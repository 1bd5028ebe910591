/*
 * Tests the command-line reader t_InputLine, the field editor t_InputForm with its key-by-key
 * t_InputEdit, the diagnostics the field operations give for bad windows, the pasteboard
 * conversions and t_PostKeyString. Each interactive test runs the editor on the test thread while
 * runWithUser plays the user on a second thread. That thread feeds one action at a time, through
 * perform, into the key, mouse or menu queue, and only once the editor is blocked waiting.
 * InputTest rebuilds window 2 as a 20 by 6 text window with empty queues and pasteboard before
 * every case, and makes it the default window for the test. A Session records the editor's result
 * and how well the action list matched the run, which expectCleanSession then checks.
 */
#include "input/line_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "terminal/events.h"
#include "terminal/glyph.h"
#include "terminal/output.h"
#include "terminal/readback.h"
#include "terminal/scroll.h"
#include "terminal/window.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"
#include "util/clock.h"

namespace {

// The window every editor runs in and every helper such as screen, cursor and cells reads back
// from.
constexpr uint8_t kWin = 2;
// FieldOperationsRefuseBadWindows marks this window uninitialised, and its expected diagnostic
// names it as "#6".
constexpr uint8_t kUnusedWin = 6;
// Window size that reset passes to testWindow; the form case with a maximum of 40 and twenty typed
// keys depends on this width.
constexpr Int kColumns = 20;
constexpr Int kLines = 6;

// Actions of the user besides keys: far outside every key value.
constexpr Int kClick = std::numeric_limits<Int>::min();
// Next to kClick so that the two actions differ, yet still below any key value; a negative key
// such as -5 is still queued as a key by perform.
constexpr Int kMenuPick = kClick + 1;

using Actions = std::vector<Int>;

// One key per byte of the text.
Actions typed(const std::string& text) {
  // Each char goes through uint8_t, so bytes from 128 up become positive key values: the byte 0xC3
  // gives 195, not -61.
  Actions keys;
  for (const char c : text) keys.push_back(static_cast<uint8_t>(c));
  return keys;
}

// The left operand is taken by value and extended, so neither argument is changed and a's actions
// come before b's.
Actions operator+(Actions a, const Actions& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Turns an action into one queued event. A click becomes a mouse event on kWin, a menu pick
// becomes a menu event without a window, and any other value becomes a key event on kWin carrying
// that value.
void perform(Int action) {
  if (action == kClick) {
    t_Event click;
    click.Kind = t_KindMouse;
    click.Window = kWin;
    t_MouseQueue.append(click);
  } else if (action == kMenuPick) {
    t_MenuEvent pick;
    pick.Kind = t_KindMenu;
    t_MenuQueue.append(pick);
  } else {
    t_Event key;
    key.Kind = t_KindKey;
    key.Value = action;
    key.Window = kWin;
    t_KeyQueue.append(key);
  }
}

struct Session {
  // What the editor function returned.
  std::string result;
  // Taken each time the editor waits again after an action, before the next one.
  std::vector<std::string> probes;
  size_t unused = 0;  // actions not done because the editor had returned
  Int extraReturns = 0;  // Returns the user added because the editor still waited
};

// The editor runs on this thread; another thread is the user. The user acts
// only while the editor sleeps waiting for a key (with no key queued), so
// every action meets the editor in a known state and whatever the user reads
// is what the editor drew before it slept.
Session runWithUser(const Actions& actions, const std::function<std::string()>& editor,
                    const std::function<std::string()>& probe = nullptr) {
  Session session;
  // Set once the editor has returned; every waitUntil then gives up, so the user thread can finish
  // and be joined.
  std::atomic<bool> finished{false};
  const t_Window& w = t_Windows[kWin];
  // Polls once a millisecond. Returns true only if the condition held while the editor was still
  // running, and false once it has finished.
  const auto waitUntil = [&](const std::function<bool()>& condition) {
    while (!finished.load() && !condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !finished.load();
  };
  // All three must hold: the text cursor is shown, no key is pending, and some thread is blocked
  // waiting for an event. Only then is the editor asleep with its drawing complete.
  const auto editorWaits = [&] { return w.TextCursorLevel > 0 && !t_KeyAvailable.load() && t_EventWaiters() > 0; };
  const auto keyTaken = [] { return !t_KeyAvailable.load(); };
  std::thread user([&] {
    // Counts the actions performed; a break leaves it at the first action that was never done.
    size_t next = 0;
    for (; next < actions.size(); ++next) {
      if (!waitUntil(editorWaits)) break;
      // No probe is taken before the first action, so there is one probe fewer than actions. Seven
      // keys give six probes in the escape-mode test.
      if (next > 0 && probe) session.probes.push_back(probe());
      perform(actions[next]);
      // Waits for the editor to take this action before looking for its next wait.
      waitUntil(keyTaken);
    }
    // Actions left over because the editor returned early; expectCleanSession requires zero.
    session.unused = actions.size() - next;
    // A click or menu choice that should stop the editor is noticed at its
    // next poll; only an editor that keeps waiting long after it is faulty.
    if (!actions.empty() && (actions.back() == kClick || actions.back() == kMenuPick)) {
      // Waits up to ten seconds, but waitUntil returns as soon as the editor finishes. A
      // well-behaved editor therefore costs only the time it takes to poll.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      waitUntil([&] { return std::chrono::steady_clock::now() > deadline; });
    }
    // An editor that still waits after the last action gets Returns until it
    // ends, so that a fault fails the test instead of hanging it.
    while (waitUntil(editorWaits)) {
      perform(13);
      ++session.extraReturns;
      waitUntil(keyTaken);
    }
  });
  // The editor runs on the test thread, so its drawing and return value are seen here directly.
  session.result = editor();
  // Must come before join, or the user thread's waits would never end.
  finished = true;
  user.join();
  return session;
}

// The window's text with its lines joined by "\r". The expectations here leave out trailing blank
// lines, as in ":\r:5".
std::string screen() { return t_GetScreen(kWin, "\r"); }

// Column and line of the text cursor, as "@column,line"; after one typed line and Return it reads
// "@1,2".
std::string cursor() { return "@" + std::to_string(t_Hpos(kWin)) + "," + std::to_string(t_Vpos(kWin)); }

// The characters of the cells (column, line), then the cursor.
std::string cells(std::initializer_list<std::pair<Int, Int>> at) {
  std::string out;
  // t_ScrnAsc's value is cast to char, so the escape cursor's glyph 127 shows as "\x7f" in the
  // probe strings.
  for (const auto& [column, line] : at) out += static_cast<char>(t_ScrnAsc(kWin, column, line));
  return out + cursor();
}

// Empties all three queues that perform fills, so no action is left over from a previous case.
void clearQueues() {
  t_KeyQueue.clear();
  t_MouseQueue.clear();
  t_MenuQueue.clear();
}

class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    // Makes kWin the default window and keeps the previous one for TearDown to restore.
    previousDefault_ = t_DefaultWindow.exchange(kWin);
    reset();
  }
  void TearDown() override {
    clearQueues();
    t_DefaultWindow = previousDefault_;
  }
  // A fresh window, empty queues and pasteboard; for each case of a table too.
  void reset() {
    // Rebuilds the window, then resets every cursor, display and input field the editors read, so
    // no state leaks from one table case into the next.
    w_ = &testWindow(kWin, 1, kColumns, kLines);
    w_->TextCursorLevel = 0;
    w_->TextDisplayMode = 0;
    w_->TextInverse = false;
    w_->TextRedirectOutput = 1;
    w_->InputString.clear();
    w_->InputCursorPos = 0;
    w_->InputHpos = 0;
    w_->InputVpos = 0;
    w_->InputMode = 0;
    w_->InputMaxCharacters = 0;
    w_->InputFinished = false;
    clearQueues();
    // Paste tests then see only the text they set themselves.
    platform_Current().setPasteboardText("");
  }
  t_Window& w() { return *w_; }

  // Runs t_InputLine with the prompt ":" and its last three flags off. When printPrompt is false
  // no prompt is drawn, and the cursor stays where the test left it.
  Session line(const Actions& actions, const std::string& initial = "", bool printPrompt = true,
               const std::function<std::string()>& probe = nullptr) {
    return runWithUser(
        actions, [&] { return t_InputLine(kWin, ":", printPrompt, initial, false, false, false); }, probe);
  }

  // Runs t_InputForm with the label "> " and the fourth argument false.
  // FormWithoutEditingOnlyShowsTheField passes true there, and the field is then only drawn.
  Session form(const Actions& actions, const std::string& initial, Int mode, Int maximum) {
    return runWithUser(actions, [&] { return t_InputForm(kWin, "> ", initial, false, mode, maximum); });
  }

 private:
  t_Window* w_ = nullptr;
  // Overwritten in SetUp before any use.
  uint8_t previousDefault_ = 255;
};

// A clean session used every action, needed no extra Returns and left no keys queued.
void expectCleanSession(const Session& s) {
  EXPECT_EQ(s.unused, 0u) << "the editor returned before the last action";
  EXPECT_EQ(s.extraReturns, 0) << "the editor still waited after the last action";
  EXPECT_EQ(t_KeyQueue.size(), 0u) << "keys left in the queue";
}

// ---------------------------------------------------------------------------
// The command-line reader.

TEST_F(InputTest, LineTypingAndReturn) {
  // The line is pre-filled with z's, so the expected screen shows how much of the line Return
  // cleared.
  t_SetScreen(kWin, "zzzzzzzzzz");
  const Session s = line(typed("1000\r"));
  expectCleanSession(s);
  EXPECT_EQ(s.result, "1000");
  EXPECT_EQ(screen(), ":1000");  // Return cleared the rest of the line
  // Return moved the cursor to column 1 of the next line.
  EXPECT_EQ(cursor(), "@1,2");
}

TEST_F(InputTest, LineKeysInNormalMode) {
  struct Case {
    const char* name;
    std::string initial;
    Actions keys;
    std::string result, screen;
  };
  const Case cases[] = {
      {"Delete on an empty line starts a new line with the prompt", "", typed("\x7f" "5\r"), "5", ":\r:5"},
      {"Left on an empty line likewise", "", typed("\x08" "5\r"), "5", ":\r:5"},
      {"Delete forgets the last character, the screen keeps it", "", typed("12\x7f" "3\r"), "13", ":13"},
      {"Left and Return: Return clears from the cursor", "", typed("12\x08\r"), "1", ":1"},
      {"Ctrl-X cancels the line", "", typed("12\x18" "7\r"), "7", ":12\\\r:7"},
      {"the initial buffer is kept but not shown", "ab", typed("c\r"), "abc", ":c"},
      {"Delete takes from the initial buffer", "ab", typed("\x7f\r"), "a", ""},
      {"control codes are ignored, Up and Down among them", "", typed("a\x01\x0b\x0a\x13\x03" "b\r"), "ab", ":ab"},
      {"codes from 128 up are characters", "", Actions{'a', 200, 0x20AC} + typed("\r"), "a\xc3\x88\xe2\x82\xac",
       ":a\xc3\x88?"},
      {"negative key values are skipped", "", Actions{'1', -5, '2', 13}, "12", ":12"},
  };
  // Each case gets a fresh window by reset, and SCOPED_TRACE names the case that failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const Session s = line(c.keys, c.initial);
    expectCleanSession(s);
    EXPECT_EQ(s.result, c.result);
    EXPECT_EQ(screen(), c.screen);
  }
}

TEST_F(InputTest, LineShowsControlCharactersWhenAsked) {
  // The last flag set: the control codes 1, 11 and 19 are kept in the result but drawn as A, K and
  // S.
  const Session s = runWithUser(typed("a\x01\x0b\x13" "b\r"),
                                [] { return t_InputLine(kWin, ":", true, "", false, false, true); });
  expectCleanSession(s);
  EXPECT_EQ(s.result, "a\x01\x0b\x13" "b");
  EXPECT_EQ(screen(), ":aAKSb");
  // Drawing those letters leaves the window's inverse flag off afterwards.
  EXPECT_FALSE(w().TextInverse);
}

// ESC, "I" three times, "A": up three lines, right once, escape mode ends.
// The escape cursor (glyph 127) stands on the cursor's cell while the editor
// waits, and every cell it leaves shows its own character again.
TEST_F(InputTest, LineEscapeModeMovesTheCursorAndRestoresCells) {
  // Four full lines, so every cell the escape cursor passes over has a known character to restore.
  t_SetScreen(kWin,
              "abcdefghijklmnopqrst"
              "ABCDEFGHIJKLMNOPQRST"
              "01234567890123456789"
              "klmnopqrstuvwxyzabcd");
  t_Vtab(kWin, 5);
  t_Htab(kWin, 1);
  const auto probe = [] { return cells({{2, 5}, {2, 4}, {2, 3}, {2, 2}, {3, 2}}); };
  const Session s = line(typed("\x1bIIIA\x1b\r"), "", true, probe);
  expectCleanSession(s);
  EXPECT_EQ(s.result, "");
  const std::vector<std::string> expected = {
      "\x7f" "l1BC@2,5",  // after ESC
      " \x7f" "1BC@2,4",  // I
      " l\x7f" "BC@2,3",  // I
      " l1\x7f" "C@2,2",  // I
      " l1BC@3,2",        // A: escape mode is off, no escape cursor
      " l1B\x7f@3,2",     // ESC again
  };
  EXPECT_EQ(s.probes, expected);
  // Return in escape mode ends at once: no clearing, no new line.
  EXPECT_EQ(cursor(), "@3,2");
  EXPECT_EQ(screen(),
            "abcdefghijklmnopqrst\rABCDEFGHIJKLMNOPQRST\r01234567890123456789\rklmnopqrstuvwxyzabcd\r:");
}

TEST_F(InputTest, LineEscapeModeKeys) {
  struct Case {
    const char* name;
    Actions keys;
    std::string result, screen, cursor;
  };
  // The prompt stands at column 1 of line 3 of a screen whose line 1 is "abcdef".
  const Case cases[] = {
      {"a key outside the table leaves escape mode unused", typed("\x1bxy\r"), "y", "abcdef\r\r:y", "@1,4"},
      {"a key above 109 leaves escape mode", Actions{27, 200} + typed("k\r"), "k", "abcdef\r\r:k", "@1,4"},
      {"G homes the cursor and ends escape mode", typed("\x1bGz\r"), "z", "z\r\r:", "@1,2"},
      {"H goes to column 1", typed("ab\x1bHX\r"), "abX", "abcdef\r\rX", "@1,4"},
      {"8 moves up and stays in escape mode", typed("\x1b" "88\r"), "", "abcdef\r\r:", "@2,1"},
      {"digits move like letters", typed("\x1b" "8" "6" "2" "4" "\r"), "", "abcdef\r\r:", "@2,3"},
      {"C moves down once and ends escape mode", typed("\x1b" "CC\r"), "C", "abcdef\r\r:\r C", "@1,5"},
      {"E clears to the end of the line", typed("\x1b" "886E\x1b\r"), "", "ab\r\r:", "@3,1"},
      {"@ clears the screen", typed("\x1b@q\r"), "q", "q", "@1,2"},
      {"* clears the screen", typed("\x1b*q\r"), "q", "q", "@1,2"},
      {"F clears to the end of the window", typed("\x1b" "886F\x1b\r"), "", "ab", "@3,1"},
      {"Page Up scrolls down and stays", typed("\x1b\x12\r"), "", "\rabcdef\r\r:", "@2,3"},
      {"Page Down scrolls up and stays", typed("\x1b\x03\r"), "", "\r:", "@2,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    t_SetScreen(kWin, "abcdef");
    t_Vtab(kWin, 3);
    const Session s = line(c.keys);
    expectCleanSession(s);
    EXPECT_EQ(s.result, c.result);
    EXPECT_EQ(screen(), c.screen);
    EXPECT_EQ(cursor(), c.cursor);
  }
}

TEST_F(InputTest, LineRightCopiesTheCellUnderTheCursor) {
  t_SetScreen(kWin, "HELLO");
  t_PrintSymbol(kWin, 200, 6, 1);
  t_Vtab(kWin, 2);
  // Up out of escape mode onto the E, then copy five cells.
  const Session s = line(typed("\x1b" "D") + Actions{21, 21, 21, 21, 21, 13});
  expectCleanSession(s);
  EXPECT_EQ(s.result, "ELLO\xc3\x88");
  EXPECT_EQ(screen(), "HELLO\xc3\x88\r:");
}

TEST_F(InputTest, LineRightOnACarriageReturnCellEndsTheLine) {
  t_SetScreen(kWin, "ab");
  t_PrintSymbol(kWin, 13, 3, 1);
  // With no prompt the cursor starts at column 1. Three copies take a, b and the carriage return,
  // and copying the carriage return ends the line with "ab\r".
  const Session s = line(Actions{21, 21, 21}, "", false);
  expectCleanSession(s);
  EXPECT_EQ(s.result, "ab\r");
  EXPECT_EQ(cursor(), "@1,2");  // printing the CR started a new line
}

TEST_F(InputTest, LineRightOutsideTheScreenCopiesNothing) {
  // Column 21 lies past the last of the 20 columns, so there is no cell under the cursor.
  w().TextHpos = kColumns + 1;
  ASSERT_EQ(t_ScrnAsc(kWin, t_Hpos(kWin), t_Vpos(kWin)), -1);
  DiagCapture diagnostics;
  const Session s = line(Actions{21, 21, 13}, "ab", false, cursor);
  expectCleanSession(s);
  EXPECT_EQ(s.result, "ab");
  // Neither copy moves the cursor, and no diagnostic is written for the missing cell.
  EXPECT_EQ(s.probes, (std::vector<std::string>{"@21,1", "@21,1"}));
  EXPECT_EQ(diagnostics.text(), "");
}

// In a text area that starts at column 5 the cell under the cursor is still
// the one read, copied and restored.
TEST_F(InputTest, LineInATextAreaReadsTheCursorCell) {
  t_SetScreen(kWin, "ABCDEFGH");
  t_Area(kWin, 5, 1, kColumns, kLines);
  // Escape shows the escape cursor on column 5, and Return ends at once; the unchanged screen
  // shows that column 5's E was restored.
  const Session s = line(Actions{27, 13}, "", false);
  expectCleanSession(s);
  EXPECT_EQ(screen(), "ABCDEFGH");
  // The copies take E and F from columns 5 and 6. Return then clears from column 7, leaving
  // "ABCDEF".
  const Session copy = line(Actions{21, 21, 13}, "", false);
  expectCleanSession(copy);
  EXPECT_EQ(copy.result, "EF");
  EXPECT_EQ(screen(), "ABCDEF");
}

TEST_F(InputTest, LinePastesTheFirstLine) {
  // Only the text before the newline is pasted, and no line is ended by it.
  platform_Current().setPasteboardText("a\nb");
  const Session s = line(typed("\x16\r"));
  expectCleanSession(s);
  EXPECT_EQ(s.result, "a");
  EXPECT_EQ(screen(), ":a");
}

TEST_F(InputTest, LineStopsOnMouseOrMenuWhenAsked) {
  struct Case {
    const char* name;
    bool stopOnMenu, stopOnMouse;
    Actions actions;
    std::string result, screen;
  };
  // Every case starts from the initial buffer "abc", which is kept but not drawn; the results
  // therefore begin with "abc" and the screen shows only the typed keys.
  const Case cases[] = {
      {"a click stops the line", false, true, typed("d") + Actions{kClick}, "abcd", ":d"},
      {"a menu choice stops the line", true, false, typed("d") + Actions{kMenuPick}, "abcd", ":d"},
      {"a click without the flag is no key", false, false, typed("d") + Actions{kClick} + typed("e\r"), "abcde",
       ":de"},
      {"a menu choice without the flag is no key", false, true, typed("d") + Actions{kMenuPick} + typed("e\r"),
       "abcde", ":de"},
      {"stopping in escape mode restores the cell", false, true, typed("d\x1b") + Actions{kClick}, "abcd", ":d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const Session s = runWithUser(c.actions, [&] {
      return t_InputLine(kWin, ":", true, "abc", c.stopOnMenu, c.stopOnMouse, false);
    });
    expectCleanSession(s);
    EXPECT_EQ(s.result, c.result);
    EXPECT_EQ(screen(), c.screen);
    // However the line ended, the text cursor is hidden again.
    EXPECT_EQ(w().TextCursorLevel, 0);
  }
}

// ---------------------------------------------------------------------------
// The field editor.

TEST_F(InputTest, FormEditing) {
  struct Case {
    const char* name;
    std::string initial;
    Int mode, maximum;
    Actions keys;
    std::string result, screen;
  };
  const std::string hello = "hello world";
  const Case cases[] = {
      // Modes.
      {"mode 2 refuses a second -", "", 2, 20, typed("--5\r"), "-5", "> -5"},
      {"mode 2 refuses - after the first character", "", 2, 20, typed("5-\r"), "5", "> 5"},
      {"mode 2 takes - at position 0 whatever follows", "", 2, 20, typed("5\x02-\r"), "-5", "> -5"},
      {"mode 2 refuses letters and points", "", 2, 20, typed("1a.2\r"), "12", "> 12"},
      {"mode 3: 1 . 5 e - 3", "", 3, 20, typed("1.5e-3\r"), "1,5e-3", "> 1,5e-3"},
      {"mode 3: one comma, one e, E lowered", "", 3, 20, typed("-1,2.3E4e-\r"), "-1,23e4", "> -1,23e4"},
      {"mode 3 refuses - after a digit", "", 3, 20, typed("5-x\r"), "5", "> 5"},
      {"mode 4 refuses - at position 0 and a second -", "", 4, 20, typed("-12-3-\r"), "12-3", "> 12-3"},
      {"mode 0 takes every printable key", "", 0, 20, typed("a b!\r"), "a b!", "> a b!"},
      {"mode 0 ignores control codes without a meaning", "", 0, 20, typed("a\x09\x0e\x1d" "b\r"), "ab", "> ab"},
      // Room.
      {"the ninth key of an 8-character field is ignored", "", 0, 8, typed("123456789\r"), "12345678",
       "> 12345678"},
      {"a maximum of 0 empties the field", "abc", 0, 0, typed("x\r"), "", ">"},
      {"the initial text is cut to the maximum", "abcdef", 0, 4, typed("\r"), "abcd", "> abcd"},
      {"the field ends before the last column", "", 0, 40, typed("abcdefghijklmnopqrst\r"), "abcdefghijklmnopq",
       "> abcdefghijklmnopq"},
      // Ending.
      {"Escape clears the field", "abc", 0, 20, typed("d\x1b"), "", ">"},
      // Decimal code entry.
      {"Ctrl-^ 6 5 Return inserts A; the Return is used up", "", 0, 20, typed("\x1e" "65\r\r"), "A", "> A"},
      {"Ctrl-^ 7 is below 32 in mode 0", "", 0, 20, typed("\x1e" "7\r\r"), "", ">"},
      {"Ctrl-^ 7 is allowed in mode 1", "", 1, 20, typed("\x1e" "7\r\r"), "\x07", "> G"},
      {"three digits end the entry", "", 0, 20, typed("\x1e" "255x\r"), "\xc3\xbfx", "> \xc3\xbfx"},
      {"leading zeros count as digits", "", 0, 20, typed("\x1e" "0651\r"), "A1", "> A1"},
      {"above 255 nothing is inserted", "", 0, 20, typed("\x1e" "300\r"), "", ">"},
      {"a first non-digit is used up", "ab", 0, 20, typed("\x1e\x1b\r"), "ab", "> ab"},
      // Cursor and deletion.
      {"word left", hello, 0, 40, typed("\x13X\r"), "hello Xworld", "> hello Xworld"},
      {"word left twice", hello, 0, 40, typed("\x13\x13X\r"), "Xhello world", "> Xhello world"},
      {"word right", hello, 0, 40, typed("\x02\x04X\r"), "hello Xworld", "> hello Xworld"},
      {"word right to the end", hello, 0, 40, typed("\x02\x04\x04X\r"), "hello worldX", "> hello worldX"},
      {"Delete before the cursor", hello, 0, 40, typed("\x08\x08\x7f\r"), "hello wold", "> hello wold"},
      {"Delete at position 0 does nothing", hello, 0, 40, typed("\x02\x7f\r"), hello, "> hello world"},
      {"forward delete", hello, 0, 40, typed("\x02\x07\r"), "ello world", "> ello world"},
      {"forward delete at the end does nothing", hello, 0, 40, typed("\x07\r"), hello, "> hello world"},
      {"Ctrl-X deletes before the cursor", hello, 0, 40, typed("\x08\x08\x08\x18\r"), "rld", "> rld"},
      {"Ctrl-Z clears the field", hello, 0, 40, typed("\x1az\r"), "z", "> z"},
      {"Right moves right", hello, 0, 40, typed("\x02\x15\x15-\r"), "he-llo world", "> he-llo world"},
      {"End after Home", hello, 0, 40, typed("\x02\x05!\r"), "hello world!", "> hello world!"},
      {"Up and Down: start and end", hello, 0, 40, typed("\x0b<\x0a>\r"), "<hello world>", "> <hello world>"},
      {"Page Up and Page Down: start and end", hello, 0, 40, typed("\x12<\x03>\r"), "<hello world>",
       "> <hello world>"},
      {"Ctrl-A and Ctrl-F: start and end", hello, 0, 40, typed("\x01<\x06>\r"), "<hello world>",
       "> <hello world>"},
      {"Left stops at 0", "ab", 0, 40, typed("\x08\x08\x08X\r"), "Xab", "> Xab"},
      {"Right stops at the end", "ab", 0, 40, typed("\x15\x15X\r"), "abX", "> abX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const Session s = form(c.keys, c.initial, c.mode, c.maximum);
    expectCleanSession(s);
    EXPECT_EQ(s.result, c.result);
    EXPECT_EQ(screen(), c.screen);
    // The window keeps the edited text after the editor returns.
    EXPECT_EQ(w().InputString, c.result);
    // Only a final Return marks the field finished; the Escape case ends on 0x1b and leaves the
    // flag false.
    EXPECT_EQ(w().InputFinished, c.keys.back() == 13);
    EXPECT_EQ(cursor(), "@1,2");
  }
}

TEST_F(InputTest, FormWithoutEditingOnlyShowsTheField) {
  t_Htab(kWin, 3);
  // Display only, so no user thread is needed. The label fills columns 3 to 5, the text is cut to
  // the maximum of 2 at columns 6 and 7, and the cursor stops at column 8.
  EXPECT_EQ(t_InputForm(kWin, "N\x01:", "xyz", true, 4, 2), "xy");
  EXPECT_EQ(screen(), "  NA:xy");  // the label's control character shows as a letter
  EXPECT_EQ(cursor(), "@8,1");
  EXPECT_EQ(w().TextDisplayMode, 0);
  // The field's position, mode and cursor are stored even though nothing was edited; the cursor
  // sits at the end of the cut text.
  EXPECT_EQ(w().InputHpos, 6);
  EXPECT_EQ(w().InputVpos, 1);
  EXPECT_EQ(w().InputCursorPos, 2);
  EXPECT_EQ(w().InputMode, 4);
  EXPECT_EQ(t_InputGetMaxCharacters(kWin), 2);
  EXPECT_FALSE(w().InputFinished);
}

TEST_F(InputTest, FormCopiesToThePasteboard) {
  // The initial text holds an ESC, four hex digits and GS sequence. After key 0x0c it reaches the
  // pasteboard in the UTF-8 form that PasteboardText.FromInput also expects.
  const Session s = form(typed("\x0c\r"), "a\x1b" "20AC" "\x1d" "b", 0, 40);
  expectCleanSession(s);
  EXPECT_EQ(platform_Current().pasteboardText(), "a\xe2\x82\xac" "b");
}

TEST_F(InputTest, FormPastesTheFirstLine) {
  platform_Current().setPasteboardText("a\nb");
  // The paste is inserted at the cursor, after the typed x.
  const Session s = form(typed("x\x16\r"), "", 0, 40);
  expectCleanSession(s);
  EXPECT_EQ(s.result, "xa");
  EXPECT_EQ(screen(), "> xa");
}

// The file selector drives the field key by key.
TEST_F(InputTest, EditRedrawsAndPlacesTheCursor) {
  w().InputHpos = 3;
  w().InputVpos = 2;
  w().InputMaxCharacters = 10;
  t_InputSetString(kWin, "a\x01" "b");
  EXPECT_EQ(screen(), "") << "setting the text draws nothing";
  w().InputCursorPos = 1;
  // Key 0 redraws the field with the control character shown as a letter. The cursor goes to
  // column 3 plus cursor position 1, that is column 4.
  t_InputEdit(kWin, 0);
  EXPECT_EQ(screen(), "\r  aAb");
  EXPECT_EQ(cursor(), "@4,2");
  t_Htab(kWin, 10);
  // After the text cursor was moved away, the edit puts it back at the field cursor's cell.
  t_InputEdit(kWin, 31);
  EXPECT_EQ(cursor(), "@4,2");
  w().InputCursorPos = 9;
  t_InputEdit(kWin, 9);  // no action; the cursor is clamped to the text
  EXPECT_EQ(w().InputCursorPos, 3);
  // A negative cursor position is clamped up to 0 in the same way a position of 9 was clamped down
  // to the text length of 3.
  w().InputCursorPos = -4;
  t_InputEdit(kWin, 8);
  EXPECT_EQ(w().InputCursorPos, 0);
}

TEST_F(InputTest, InsertStopsAtTheMaximumSilently) {
  w().InputHpos = 1;
  w().InputVpos = 1;
  w().InputMaxCharacters = 3;
  DiagCapture diagnostics;
  // Four inserts into a field of maximum 3; the fourth is dropped.
  for (const char c : std::string("abcd")) t_InputEdit(kWin, c);
  EXPECT_EQ(t_InputGetString(kWin), "abc");
  EXPECT_EQ(screen(), "abc");
  EXPECT_EQ(diagnostics.text(), "");
}

// ---------------------------------------------------------------------------
// Refusals.

// Keeps a record field changed for the test's duration.
template <class T>
class Changed {
 public:
  // Keeps the old value before writing the new one. The destructor writes it back at the end of
  // the scope, even after a failed ASSERT returns early.
  Changed(u_Relaxed<T>& field, T value) : field_(field), old_(field.get()) { field_ = value; }
  ~Changed() { field_ = old_; }
  // Copying is forbidden, so no second object can restore the field a second time.
  Changed(const Changed&) = delete;
  Changed& operator=(const Changed&) = delete;

 private:
  // A reference, so the field must outlive this object.
  u_Relaxed<T>& field_;
  T old_;
};

TEST_F(InputTest, FieldOperationsRefuseBadWindows) {
  struct Operation {
    const char* name;
    // The answer each operation returns is compared with refusedAnswer for bad windows and with
    // answerWithoutText for a window without text memory.
    std::function<std::string(uint8_t)> call;  // its answer; "" for operations without one
    std::string refusedAnswer;
    bool needsText;  // refused on a window without text memory
    std::string answerWithoutText, stringAfterwards;
  };
  const Operation operations[] = {
      {"t_InputEdit", [](uint8_t n) { t_InputEdit(n, 'a'); return std::string(); }, "", true, "", "kept"},
      {"t_InputForm", [](uint8_t n) { return t_InputForm(n, "L", "x", true, 0, 5); }, "", true, "", "kept"},
      {"t_InputInsert", [](uint8_t n) { t_InputInsert(n, 'a'); return std::string(); }, "", true, "", "kept"},
      {"t_InputSetString", [](uint8_t n) { t_InputSetString(n, "a"); return std::string(); }, "", false, "", "a"},
      {"t_InputGetString", [](uint8_t n) { return t_InputGetString(n); }, "", false, "kept", "kept"},
      {"t_InputGetMaxCharacters", [](uint8_t n) { return std::to_string(t_InputGetMaxCharacters(n)); }, "0", false,
       "7", "kept"},
  };
  // Window 6 stays marked uninitialised for the whole test and is restored when the test ends.
  Changed<bool> uninitialised(t_Windows[kUnusedWin].Initialized, false);
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    const std::string name = op.name;
    {
      DiagCapture diagnostics;
      // Window 8 is refused as not being a graphic window.
      EXPECT_EQ(op.call(8), op.refusedAnswer);
      EXPECT_EQ(diagnostics.text(), name + ": Window is not a graphic window.\n");
    }
    {
      DiagCapture diagnostics;
      EXPECT_EQ(op.call(kUnusedWin), op.refusedAnswer);
      EXPECT_EQ(diagnostics.text(), name + ": Window #6 not initialized.\n");
    }
    {
      // Known values, so the test can see which operations read or change the input state of a
      // window without text memory.
      w().InputString = "kept";
      w().InputMaxCharacters = 7;
      w().InputCursorPos = 0;
      // TextMemoryStart of -1 removes the text memory. Only operations marked needsText refuse,
      // with a "not initialized" message; the others run and answer, for example 7 from
      // t_InputGetMaxCharacters.
      Changed<Int> noText(w().TextMemoryStart, -1);
      DiagCapture diagnostics;
      EXPECT_EQ(op.call(kWin), op.answerWithoutText);
      EXPECT_EQ(diagnostics.text(), op.needsText ? name + ": Window #2 not initialized.\n" : "");
      EXPECT_EQ(w().InputString, op.stringAfterwards);
    }
  }
}

// ---------------------------------------------------------------------------
// Pasteboard text and posted keys.

TEST(PasteboardText, ToInput) {
  struct Case {
    std::string pasteboard, input;
  };
  // A newline becomes a carriage return, so "\r\n" gives two of them. Characters up to U+00FF pass
  // unchanged, and any above become ESC, four upper-case hex digits and GS.
  const Case cases[] = {
      {"", ""},
      {"a\nb", "a\rb"},
      {"a\r\nb", "a\r\rb"},
      {"\xc3\xa4\xc3\xbf", "\xc3\xa4\xc3\xbf"},                      // U+00E4, U+00FF stay
      {"\xc4\x80", "\x1b" "0100" "\x1d"},                            // U+0100
      {"x\xe2\x82\xacy", "x\x1b" "20AC" "\x1d" "y"},                 // U+20AC
      {"\xf0\x9f\x98\x80", "\x1b" "F600" "\x1d"},                    // U+1F600: the low 16 bits
  };
  for (const Case& c : cases) EXPECT_EQ(t_PasteboardToInput(c.pasteboard), c.input) << c.pasteboard;
}

TEST(PasteboardText, FromInput) {
  struct Case {
    std::string input, pasteboard;
  };
  // Only an exact ESC, four upper-case hex digits and GS sequence naming a character is converted;
  // anything else is copied byte for byte. In the last case the first ESC stays literal and the
  // second one starts the sequence.
  const Case cases[] = {
      {"", ""},
      {"\x1b" "20AC" "\x1d", "\xe2\x82\xac"},
      {"a\x1b" "00E4" "\x1d" "b\x1b" "0041" "\x1d", "a\xc3\xa4" "bA"},
      {"\r", "\r"},
      {"\x1b" "20ac" "\x1d", "\x1b" "20ac" "\x1d"},    // lower-case digits are no sequence
      {"\x1b" "20A" "\x1d", "\x1b" "20A" "\x1d"},      // too short
      {"\x1b" "20ACx", "\x1b" "20ACx"},                // no GS
      {"\x1b" "20AC", "\x1b" "20AC"},                  // cut off at the end
      {"\x1b" "D800" "\x1d", "\x1b" "D800" "\x1d"},    // a surrogate is no character
      {"\x1b\x1b" "0041" "\x1d", "\x1b" "A"},
  };
  for (const Case& c : cases) EXPECT_EQ(t_InputToPasteboard(c.input), c.pasteboard) << c.input;
  const std::string text = "\xc3\xa4\xe2\x82\xacz\xc4\x80";
  // Every character here fits in 16 bits, so converting to input form and back gives the same
  // text.
  EXPECT_EQ(t_InputToPasteboard(t_PasteboardToInput(text)), text);
}

class FixedClock : public u_Clock {
 public:
  // A fixed wall-clock time, so the Time of every posted key can be compared exactly.
  Int absoluteMillis() override { return 770000000123; }
  // Microseconds and sleeps stay real, so timed waits still pass.
  Int micros() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void sleepMillis(Int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

TEST(PostKeyString, OneKeyEventPerCharacter) {
  t_KeyQueue.clear();
  // Lives on: other threads may still be inside a call to it after it is replaced.
  static FixedClock clock;
  u_Clock* previous = u_SetClock(&clock);
  // An empty string posts nothing.
  t_PostKeyString("");
  EXPECT_FALSE(t_KeyAvailable.load());
  t_PostKeyString("a\xe2\x82\xac" "e\xcc\x81\r");
  // The previous clock is restored right after posting, because the expected times come from the
  // fixed clock at posting time.
  u_SetClock(previous);
  EXPECT_TRUE(t_KeyAvailable.load());
  struct Expected {
    std::string description;
    Int value;
  };
  // Each UTF-8 character becomes one key whose value is its code point. The bytes after "e" join
  // that key's description, while its value stays 'e'.
  const Expected expected[] = {{"a", 'a'}, {"\xe2\x82\xac", 0x20AC}, {"e\xcc\x81", 'e'}, {"\r", 13}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.description);
    // Keys come out in the order they were posted; t_LastKeyEvent holds the full event of the key
    // just taken.
    ASSERT_EQ(t_TakeKey(), e.value);
    const t_Event& k = t_LastKeyEvent;
    EXPECT_EQ(k.Kind, 1);
    EXPECT_EQ(k.Index, 0);
    EXPECT_EQ(k.Description, e.description);
    EXPECT_EQ(k.Window, 1);
    EXPECT_EQ(k.Time, 770000000123);
    EXPECT_EQ(k.WindowX + k.WindowY + k.ClickX + k.ClickY + k.Mods, 0);
    EXPECT_FALSE(k.CloseBox || k.CapsLockPressed || k.ShiftPressed || k.ControlPressed || k.OptionPressed ||
                 k.CommandPressed || k.NumericPadPressed || k.HelpPressed || k.FnPressed || k.CursorKeyPressed ||
                 k.FunctionKeyPressed);
  }
  // All four keys have been taken, so the queue reports none left.
  EXPECT_FALSE(t_KeyAvailable.load());
}


TEST(PostKeyString, QueueTakesNoMoreThanItsBound) {
  struct Case {
    size_t waiting;  // keys already queued
    size_t pasted;
    bool beeps;
  };
  constexpr size_t kMax = t_PostedKeysMax;
  const Case cases[] = {
      {0, kMax, false}, {0, kMax + 1, true}, {10, kMax - 10, false}, {10, kMax, true}, {kMax, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.waiting << " waiting, " << c.pasted << " pasted");
    t_KeyQueue.clear();
    t_Event typed;
    typed.Description = "w";
    // Fills the queue with keys described as "w", so they can be told apart from pasted digits.
    for (size_t i = 0; i < c.waiting; ++i) t_KeyQueue.append(typed);
    const long beeps = testBeepCount();
    // Digits in turn, so that the last one queued tells how far the paste got.
    std::string text;
    for (size_t i = 0; i < c.pasted; ++i) text += static_cast<char>('0' + i % 10);
    // The keys that fit are queued and the rest are dropped, with one beep for the whole paste.
    t_PostKeyString(text);
    EXPECT_EQ(testBeepCount() - beeps, c.beeps ? 1 : 0);
    // For example, with 10 waiting and kMax pasted only kMax - 10 fit. With kMax waiting none fit,
    // and the newest key is then a "w".
    const size_t taken = std::min(c.pasted, kMax - c.waiting);
    EXPECT_EQ(t_KeyQueue.size(), c.waiting + taken);
    t_Event last;
    ASSERT_TRUE(t_KeyQueue.newest(last));
    // The i-th pasted key is '0' + i % 10, so the newest is the digit of index taken - 1.
    EXPECT_EQ(last.Description, taken == 0 ? "w" : std::string(1, static_cast<char>('0' + (taken - 1) % 10)));
  }
  // Leaves the shared key queue empty for the tests that follow.
  t_KeyQueue.clear();
}

}  // namespace
