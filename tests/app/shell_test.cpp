/*
 * Tests the shell's program-facing calls against headless test windows: quitting a program thread
 * with a notice, starting programs, reading and setting window geometry, handling menu selections,
 * and converting screen text for the pasteboard. Program threads run on real threads and are
 * awaited with a bounded poll. Diagnostics are read back through `DiagCapture`, so each
 * expectation also pins the exact message text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/headless/headless_platform.h"
#include "app/program.h"
#include "menus/menus.h"
#include "terminal/events.h"
#include "terminal/readback.h"
#include "terminal/windows.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"
#include "util/scoped.h"

namespace {

using namespace std::chrono_literals;

// Waits (bounded) until done() holds.
template <class Done>
bool eventually(Done done) {
  // 2000 tries at 5 ms each give about ten seconds before a last check decides.
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

TEST(Shell, QuitProgramShowsItsNoticeOnTheLastLine) {
  testWindow(3, 24, 20, 4);
  std::string diagnostics;
  std::thread program([&] {
    DiagCapture diag;
    // `keep` is declared after `diag`, so it is destroyed first and copies the captured text out
    // while `diag` still holds it.
    struct Keep {
      DiagCapture& diag;
      std::string& out;
      ~Keep() { out = diag.text(); }  // the thread ends inside t_QuitProgram
    } keep{diag, diagnostics};
    t_QuitProgram(3);
  });
  program.join();
  EXPECT_EQ(diagnostics, "t_QuitProgram: Quitting current thread with message in window #3.\n");
  const std::string screen = t_GetScreen(3, "");
  // With 20 columns and 4 rows, offset 60 is 3 × 20, the start of the last row, which holds the
  // notice padded with blanks.
  EXPECT_EQ(screen.substr(60, 20), "(Programm Ende)     ");
  // The notice's first character is at column 1 of row 4, so these coordinates count from one.
  EXPECT_EQ(t_ScrnAsc(3, 1, 4), '(');

  std::string alone;
  std::thread withoutWindow([&] {
    DiagCapture diag;
    struct Keep {
      DiagCapture& diag;
      std::string& out;
      ~Keep() { out = diag.text(); }
    } keep{diag, alone};
    // Window 13 was never set up, so the diagnostic names no window.
    t_QuitProgram(13);
  });
  withoutWindow.join();
  EXPECT_EQ(alone, "t_QuitProgram: Quitting current thread.\n");
}

TEST(Shell, QuickStartsRunEveryProgramOnce) {
  std::atomic<int> first{0}, second{0};
  startprocess([&] { first.fetch_add(1); }, 1 << 20);
  startprocess([&] { second.fetch_add(1); }, 0x40000000);
  EXPECT_TRUE(eventually([&] { return first.load() == 1 && second.load() == 1; }));
  // The pending flag is clear once both programs have run.
  EXPECT_FALSE(t_ProgramStartPending.load());
}

TEST(Shell, WindowPositionsAndSizes) {
  t_Window& w = testWindow(4, 8, 10, 4);  // 80 x 64 pixels, border 16
  struct Case {
    Int selector, expected;
  };
  // For selectors 10 and 11, 112 = 80 + 2 × 16 and 96 = 64 + 2 × 16, the pixel sizes plus the
  // border on both sides; selector 99 is unknown and gives 0.
  const Case cases[] = {{0, 1}, {1, 1}, {2, 10}, {3, 4}, {4, 10}, {5, 4}, {6, 10}, {7, 4},
                        {8, 80}, {9, 64}, {10, 112}, {11, 96}, {12, 96}, {15, 1920}, {16, 1080},
                        {17, 0}, {18, 16}, {19, 16}, {99, 0}};
  for (const auto& c : cases) EXPECT_EQ(t_WindowPos(4, c.selector), c.expected) << c.selector;
  // The -1 arguments leave the size alone: the frame width stays 80 while selectors 13 and 20
  // report the new position.
  t_WindowSize(4, 100, 200, -1, -1);
  EXPECT_EQ(t_WindowPos(4, 13), 100);
  EXPECT_EQ(t_WindowPos(4, 20), 200);
  EXPECT_EQ(app_HeadlessPlatform().view(4).Frame.Width, 80);
  EXPECT_EQ(app_HeadlessPlatform().view(4).Frame.X, 16);
  t_WindowCenter(4);
  // Centring puts the 112-wide outer frame in the middle of 1920: (1920 − 112) / 2 = 904.
  EXPECT_EQ(t_WindowPos(4, 13), (1920 - 112) / 2);
  EXPECT_EQ(w.Width, 80);
  DiagCapture diag;
  EXPECT_EQ(t_WindowPos(13, 6), 0);
  t_WindowSize(5, -1, -1, 10, 10);
  // Both diagnostics arrive in call order in one capture.
  EXPECT_EQ(diag.text(), "t_WindowPos: Window does not exist.\nt_WindowSize: Window #5 not initialized.\n");
}

TEST(Shell, MenuSelectionsAreRecordedAndActedOn) {
  testWindow(6, 8, 10, 4);
  std::atomic<int> programCalls{0};
  const u_Scoped<std::function<void()>> handler(t_MenuHandler, [&] { programCalls.fetch_add(1); });
  const size_t before = t_MenuQueue.size();
  const long tasks = app_HeadlessPlatform().tasksStarted();
  t_WindowVisible(6, false);
  t_MenuEventHandler({"Fenster", "Grafikfenster 6 zeigen", "", 0, t_TagShowGraphic(6), true});
  EXPECT_TRUE(t_Windows[6].Visible);
  t_MenuEventHandler({"Fenster", "Grafikfenster 6 ausblenden", "", 0, t_TagHideGraphic(6), true});
  EXPECT_FALSE(t_Windows[6].Visible);
  const long beeps = testBeepCount();
  {
    DiagCapture diag;
    t_MenuEventHandler({"Fenster", "Grafikfenster 7 zeigen", "", 0, t_TagShowGraphic(7), true});
    EXPECT_EQ(diag.text(), "t_MenuEventHandler: Window #7 not initialized.\n");
  }
  // The refused show of window 7 beeps exactly once.
  EXPECT_EQ(testBeepCount(), beeps + 1);
  t_MenuEventHandler({"Fenster", "Hauptfenster zeigen", "", 0, t_TagShowMain, true});
  t_MenuEventHandler({"Quorvel", "Über Quorvel", "", 0, 0, true});
  // All five selections are queued, including the one that failed for window 7.
  EXPECT_EQ(t_MenuQueue.size(), before + 5);
  // Only the item without an action reached the program.
  EXPECT_EQ(app_HeadlessPlatform().tasksStarted(), tasks + 1);
  EXPECT_TRUE(eventually([&] { return programCalls.load() == 1; }));
}

TEST(Shell, CopiedScreenTextHasPlainLineGraphics) {
  // Each line-graphics character becomes one plain character; the letters around them pass
  // unchanged.
  EXPECT_EQ(t_ScreenToPasteboard("a\u0086\u008A\u008C\u009F\u00A0b"), "a+|-=\u02FDb");
}

}  // namespace
