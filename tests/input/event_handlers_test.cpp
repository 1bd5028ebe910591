/*
 * Drives the view's key and mouse entry points against a test window and checks what they queue,
 * the global button and modifier state they set and the diagnostics they write. Key presses go
 * through viewKeyDown into t_KeyQueue and clicks through viewMouseDown into t_MouseQueue, and each
 * test reads the oldest event back with takeOldest. Both queues are process-wide, so the fixture
 * empties them before and after every test. The mouse path also starts the program's handler as a
 * task, which the headless platform counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/headless/headless_platform.h"
#include "input/event_handlers.h"
#include "terminal/windows.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"
#include "util/scoped.h"

namespace {

class EventHandlers : public testing::Test {
 protected:
  void SetUp() override {
    testWindow(2, 8, 10, 4);  // 80 x 64 pixels, 16-point border
    // The queues are globals that outlive each test, so leftovers from an earlier test would
    // otherwise be read back here.
    t_KeyQueue.clear();
    t_MouseQueue.clear();
  }
  void TearDown() override {
    t_KeyQueue.clear();
    t_MouseQueue.clear();
  }
  // The event a key press queues, or Kind 0 when it queues none.
  static t_Event press(Int keyCode, const std::string& characters, Int modifiers = 0) {
    // Emptied first so that the event read back can only come from this press; the fixed time 1234
    // lets every case check that Time is copied through.
    t_KeyQueue.clear();
    viewKeyDown(2, {keyCode, characters, modifiers, 1234});
    t_Event event;
    if (!t_KeyQueue.takeOldest(event)) event.Kind = 0;
    return event;
  }
};

TEST_F(EventHandlers, KeyValues) {
  struct Case {
    const char* what;
    Int keyCode;
    std::string characters;
    Int modifiers;
    Int value;
    bool cursorKey, functionKey;
  };
  // Keys whose characters are empty still queue a key event, and then the key code and Shift
  // decide the Value: key 24 gives 180 plainly and 96 with Shift, and key 39 gives 0. An arrow
  // arrives as a private-use character together with its key code.
  const Case cases[] = {
      {"letter", 0, "a", 0, 'a', false, false},
      {"Latin-1", 41, "\u00f6", 0, 0xF6, false, false},
      {"Left arrow", 123, "\uF702", 0, 8, true, false},
      {"Ctrl-H", 4, "\b", t_ControlBit, 8, false, false},
      {"Up", 126, "\uF700", 0, 11, true, false},
      {"Page Down", 121, "\uF72D", 0, 3, true, false},
      {"forward delete", 117, "\uF728", 0, 7, false, false},
      {"Delete", 51, "\x7f", 0, 127, false, false},
      {"keypad Enter", 76, "\x03", 0, 13, false, false},
      {"F1", 122, "\uF704", 0, 129, false, true},
      {"Help", 114, "\uF746", 0, 195, false, true},
      {"Option-E euro", 14, "\u20ac", t_OptionBit, 164, false, false},
      {"euro without key code", -1, "\u20ac", 0, 164, false, false},
      {"dead key", 39, "", 0, 0, false, false},
      {"caret key, dead", 10, "", 0, 94, false, false},
      {"accent key with Shift", 24, "", t_ShiftBit, 96, false, false},
      {"accent key", 24, "", 0, 180, false, false},
      {"Option-keypad 7", 89, "7", t_OptionBit, 229, false, false},
      {"Option-keypad 7 with Control", 89, "\u00e5", t_OptionBit | t_ControlBit, 0xE5, false, false},
      {"Shift-Tab", 48, "\x19", t_ShiftBit, 20, false, false},
      {"inverted question mark, typed plainly", 24, "\u00bf", 0, 0xBF, false, false},
  };
  for (const auto& c : cases) {
    const t_Event event = press(c.keyCode, c.characters, c.modifiers);
    ASSERT_EQ(event.Kind, 1) << c.what;
    EXPECT_EQ(event.Value, c.value) << c.what;
    EXPECT_EQ(event.CursorKeyPressed, c.cursorKey) << c.what;
    EXPECT_EQ(event.FunctionKeyPressed, c.functionKey) << c.what;
    EXPECT_EQ(event.Window, 2) << c.what;
    // Index carries the raw key code, -1 included.
    EXPECT_EQ(event.Index, c.keyCode) << c.what;
    EXPECT_EQ(event.Description, c.characters) << c.what;
    EXPECT_EQ(event.Time, 1234) << c.what;
    // Mods is the modifiers argument shifted down by 16 bits.
    EXPECT_EQ(event.Mods, c.modifiers >> 16) << c.what;
  }
}

TEST_F(EventHandlers, KeysWithoutEvents) {
  // Characters outside what the key path maps queue no event, and an arrow's private-use character
  // needs its key code as well.
  EXPECT_EQ(press(8, "\u0436").Kind, 0);        // a Cyrillic letter
  EXPECT_EQ(press(-1, "\uF702").Kind, 0);       // an arrow character without its key
  // Redirect starts at 1; Control with keypad 8 and with keypad 9 switch it to 2 and back, and
  // these presses are swallowed instead of queued.
  EXPECT_EQ(t_Windows[2].TextRedirectOutput, 1);
  EXPECT_EQ(press(91, "8", t_ControlBit).Kind, 0);  // Control-keypad 8 redirects output
  EXPECT_EQ(t_Windows[2].TextRedirectOutput, 2);
  EXPECT_EQ(press(92, "9", t_ControlBit).Kind, 0);
  EXPECT_EQ(t_Windows[2].TextRedirectOutput, 1);
}

TEST_F(EventHandlers, ModifierBitsAndState) {
  // One press sets both the event's flags and the global t_ModifierState; viewFlagsChanged then
  // replaces the whole state, so Shift drops out when only the Command bit is given.
  const t_Event event = press(0, "A", t_ShiftBit | t_CapsLockBit | t_NumericPadBit);
  EXPECT_TRUE(event.ShiftPressed);
  EXPECT_TRUE(event.CapsLockPressed);
  EXPECT_TRUE(event.NumericPadPressed);
  EXPECT_FALSE(event.ControlPressed);
  EXPECT_TRUE(t_ModifierState.Shift);
  EXPECT_TRUE(t_KeyIsDown.load());
  viewKeyUp();
  EXPECT_FALSE(t_KeyIsDown.load());
  viewFlagsChanged(t_CommandBit);
  EXPECT_TRUE(t_ModifierState.Command);
  EXPECT_FALSE(t_ModifierState.Shift);
}

TEST_F(EventHandlers, IgnoredAndUninitialisedWindows) {
  t_Windows[2].IgnoreEvents = true;
  // A window marked IgnoreEvents queues nothing for a key press.
  EXPECT_EQ(press(0, "a").Kind, 0);
  t_Windows[2].IgnoreEvents = false;
  DiagCapture diag;
  // Window 6 was never set up: both entry points write a diagnostic and queue nothing, yet the
  // press still records the left button as down, since false picks the left button where the click
  // test's true picks the right.
  viewKeyDown(6, {0, "a", 0, 0});
  viewMouseDown(6, {1, 10, 10, 0, 0}, false);
  EXPECT_EQ(diag.text(),
            "viewKeyDown: Graphic window (6) not initialized.\n"
            "viewMouseDown: Graphic window (6) not initialized.\n");
  EXPECT_EQ(t_KeyQueue.size(), 0u);
  EXPECT_TRUE(t_LeftButtonDown.load());
  viewMouseUp();
  EXPECT_FALSE(t_LeftButtonDown.load());
}

TEST_F(EventHandlers, MouseClicksBecomeDrawingAreaPositions) {
  // Window 2: 80 x 64 pixels, border 16; the platform's y grows upwards.
  struct Case {
    double x, y;
    Int clickX, clickY;
  };
  // Inside the area x maps to trunc(x - 16) and y to trunc(80 - y), so 95.7 gives 79 and 17 gives
  // 63. Outside it a coordinate is a code, not a distance: -1 left of or above the area, -2 right
  // of or below it, so x = 13 gives -1, not -3.
  const Case cases[] = {
      {16, 80, 0, 0},      // top left pixel of the drawing area
      {95.7, 17, 79, 63},  // bottom right, fractions truncated
      {13, 50, -1, 30},    // 3 pixels left of the area
      {50, 10, 34, -2},    // on the bottom border
      {100, 90, -2, -1},   // right of and above the area
  };
  for (const auto& c : cases) {
    t_MouseQueue.clear();
    DiagCapture diag;
    // Each click is a right-button press, which is why the right button ends down and the left one
    // up.
    viewMouseDown(2, {1, c.x, c.y, 0, 77}, true);
    t_Event event;
    ASSERT_TRUE(t_MouseQueue.takeOldest(event));
    EXPECT_EQ(event.ClickX, c.clickX) << c.x;
    EXPECT_EQ(event.ClickY, c.clickY) << c.y;
    EXPECT_EQ(event.Kind, 2);
    EXPECT_EQ(event.Index, 1);
    EXPECT_EQ(diag.text(), "t_MouseEventHandler: Graphic #2 window, X = " + std::to_string(c.clickX) +
                               ", Y = " + std::to_string(c.clickY) +
                               "\nt_MouseEventHandler: Calling program mouse handler asynchronously.\n");
  }
  EXPECT_TRUE(t_RightButtonDown.load());
  EXPECT_FALSE(t_LeftButtonDown.load());
}

TEST_F(EventHandlers, MouseHandlerRunsForEveryClickEvenOnUnknownWindows) {
  std::atomic<int> calls{0};
  // The handler only counts its calls; it runs on a task the platform starts, not on this thread.
  const u_Scoped<std::function<void()>> handler(t_MouseHandler, [&calls] { calls.fetch_add(1); });
  DiagCapture diag;
  const long tasks = app_HeadlessPlatform().tasksStarted();
  // Window 9 is unknown: the position goes to the diagnostics, both coordinates come out as -3 and
  // nothing is queued, yet one task is still started for the program's handler.
  t_MouseEventHandler(9, {}, 12.5, 3);
  EXPECT_EQ(diag.text(),
            "t_MouseEventHandler: Unknown window, AbsX = 12.5, AbsY = 3.0\n"
            "t_MouseEventHandler:  window, X = -3, Y = -3\n"
            "t_MouseEventHandler: Calling program mouse handler asynchronously.\n");
  EXPECT_EQ(t_MouseQueue.size(), 0u);
  EXPECT_EQ(app_HeadlessPlatform().tasksStarted(), tasks + 1);
  // The task runs asynchronously, so the test polls for up to ten seconds before checking that it
  // ran exactly once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (calls.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(EventHandlers, CloseBoxHidesTheWindow) {
  // Shown first so that the close box has something to hide; the click must clear both the
  // terminal's record and the platform's window, and the last call shows it again for later tests.
  t_WindowVisible(2, true);
  DiagCapture diag;
  t_MouseEventPostCloseBoxClick(2);
  EXPECT_EQ(diag.text(), "t_MouseEventPostCloseBoxClick: Window = 2\n");
  EXPECT_FALSE(t_Windows[2].Visible);
  EXPECT_FALSE(app_HeadlessPlatform().window(2).Visible);
  t_WindowVisible(2, true);
  EXPECT_TRUE(app_HeadlessPlatform().window(2).Visible);
}

}  // namespace
