#include "terminal/refresh.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <ctime>
#include <string>
#include <thread>

#include "app/headless/headless_platform.h"
#include "terminal/glyph.h"
#include "terminal/init.h"
#include "terminal/output.h"
#include "terminal/window.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"
#include "util/clock.h"
#include "util/threads.h"

namespace {

constexpr Int kT0 = 780000000000;  // an absolute time in 2025

std::string currentThreadName() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

void changeEveryWindow() {
  for (uint8_t n = 0; n < 8; ++n) t_PixelsChanged(n);
}

// Time that moves only when the refresh thread sleeps. It ends the thread
// (clears t_AutoUpdateRunning) when its time reaches stopAt or at the
// stopAfterReads-th reading of the absolute time. Unless changing is
// cleared, every window's picture changes whenever the clock is read or
// slept on.
class FakeClock : public u_Clock {
 public:
  explicit FakeClock(Int start) : now(start) {}
  Int absoluteMillis() override {
    const long read = ++reads;
    if (read == 1) threadName = currentThreadName();
    if (read == stopAfterReads) t_AutoUpdateRunning = false;
    if (changing) changeEveryWindow();
    return now;
  }
  Int micros() override { return now * 1000; }
  void sleepMillis(Int milliseconds) override {
    ++sleeps;
    now += milliseconds;
    if (now >= stopAt) t_AutoUpdateRunning = false;
    if (changing) changeEveryWindow();
  }

  std::atomic<Int> now;
  std::atomic<Int> stopAt{INT64_MAX};
  std::atomic<long> stopAfterReads{-1};
  std::atomic<long> reads{0};
  std::atomic<long> sleeps{0};
  bool changing = true;
  std::string threadName;  // of the first reader; read after it has ended
};

long redraws(int window) { return app_HeadlessPlatform().view(window).Redraws; }

// Windows 0 to 7 set up, the shared refresh thread stopped and no window
// refreshed automatically until a test says so.
class RefreshTest : public testing::Test {
 protected:
  void SetUp() override {
    for (uint8_t n = 0; n < 8; ++n) testWindow(n, 8, 4, 2);
    DiagCapture quiet;
    ASSERT_TRUE(t_StopWindowAutoUpdate());
    for (auto& w : t_Windows) {
      ASSERT_TRUE(w.Initialized);
      w.AutoUpdate = false;
    }
  }
  void TearDown() override {
    u_SetClock(nullptr);
    for (auto& w : t_Windows) {
      w.Initialized = true;
      w.AutoUpdate = true;
      w.VerticalBlank = true;
      w.RefreshRate = 30;
    }
  }

  // Runs the refresh thread's body on a thread of its own until the clock ends it.
  static void runWith(FakeClock& clock) {
    // Someone asks first, so that the refresh thread's number is 3 or more and it is named.
    std::thread([] { t_ThreadNumber(); }).join();
    u_SetClock(&clock);
    changeEveryWindow();
    std::thread refresh(t_WindowAutoUpdateProcess);
    refresh.join();
    u_SetClock(nullptr);
  }
};

TEST_F(RefreshTest, EachWindowIsServedAtItsOwnRate) {
  struct Row {
    uint8_t window;
    Int rate;
    bool autoUpdate, verticalBlank;
    long served;      // over one second
    Int lastStarted;  // UpdateStarted afterwards
  };
  const Row rows[] = {
      {1, 30, true, true, 31, kT0 + 990},  // every 33 ms from kT0
      {2, 10, true, true, 10, kT0 + 900},  // every 100 ms
      {3, 30, false, true, 0, 0},
      {4, 30, true, false, 0, 0},  // its picture is still being made
  };
  long before[8] = {};
  for (const auto& r : rows) {
    t_Window& w = t_Windows[r.window];
    w.RefreshRate = r.rate;
    w.AutoUpdate = r.autoUpdate;
    w.VerticalBlank = r.verticalBlank;
    w.UpdateStarted = 0;
    before[r.window] = redraws(r.window);
  }
  FakeClock clock(kT0);
  clock.stopAt = kT0 + 1000;
  DiagCapture diag;
  runWith(clock);

  EXPECT_EQ(diag.text(), "t_WindowAutoUpdateProcess: Start.\nt_WindowAutoUpdateProcess: End.\n");
  EXPECT_FALSE(t_AutoUpdateRunning);
  // Time moved only by 1 ms sleeps, one after each pass that served nobody.
  EXPECT_EQ(clock.sleeps, 1000);
  EXPECT_EQ(clock.threadName, "t_WindowAutoUpd");  // "t_WindowAutoUpdate" cut to 15 bytes
  for (const auto& r : rows) {
    EXPECT_EQ(redraws(r.window) - before[r.window], r.served) << int(r.window);
    EXPECT_EQ(t_Windows[r.window].UpdateStarted, r.lastStarted) << int(r.window);
  }
}

TEST_F(RefreshTest, RateZeroIsServedOnEveryPassAndTheThreadNeverSleeps) {
  t_Windows[1].AutoUpdate = true;
  t_Windows[1].RefreshRate = 0;
  t_Windows[2].AutoUpdate = true;
  t_Windows[2].RefreshRate = 30;
  t_Windows[1].UpdateStarted = 0;
  t_Windows[2].UpdateStarted = 0;
  const long before1 = redraws(1), before2 = redraws(2);
  FakeClock clock(kT0);
  clock.stopAfterReads = 3000;
  DiagCapture quiet;
  runWith(clock);
  EXPECT_EQ(clock.sleeps, 0);
  EXPECT_EQ(clock.now, kT0);
  EXPECT_GT(redraws(1) - before1, 100);  // about 1000 passes
  EXPECT_EQ(redraws(2) - before2, 1);    // time stood still: 33 ms never passed
}

TEST_F(RefreshTest, OnePassServesWhatIsDue) {
  struct Row {
    Int rate, startedAgo;
    bool initialized, autoUpdate, verticalBlank;
    bool served;
  };
  const Row rows[8] = {
      {30, 33, true, true, true, true},    // window 0: the interval has passed
      {30, 32, true, true, true, false},   // one millisecond early
      {0, 0, true, true, true, true},      // rate 0: always due
      {1000, 0, true, true, true, false},  // interval 1 ms
      {2000, 0, true, true, true, true},   // interval 1000 / 2000 = 0
      {0, 0, true, true, false, false},    // picture still being made
      {0, 0, true, false, true, false},    // not refreshed automatically
      {0, 0, false, true, true, false},    // not set up
  };
  long before[8];
  for (int n = 0; n < 8; ++n) {
    t_Window& w = t_Windows[static_cast<size_t>(n)];
    w.RefreshRate = rows[n].rate;
    w.UpdateStarted = kT0 - rows[n].startedAgo;
    w.Initialized = rows[n].initialized;
    w.AutoUpdate = rows[n].autoUpdate;
    w.VerticalBlank = rows[n].verticalBlank;
    before[n] = redraws(n);
  }
  FakeClock clock(kT0);
  clock.changing = false;
  u_SetClock(&clock);
  DiagCapture diag;
  changeEveryWindow();
  EXPECT_EQ(t_WindowAutoUpdatePass(), 3);
  for (int n = 0; n < 8; ++n) {
    EXPECT_EQ(redraws(n) - before[n], rows[n].served ? 1 : 0) << n;
    EXPECT_EQ(t_Windows[static_cast<size_t>(n)].UpdateStarted, rows[n].served ? kT0 : kT0 - rows[n].startedAgo) << n;
  }
  // Again at the same time: only the windows with a zero interval.
  changeEveryWindow();
  EXPECT_EQ(t_WindowAutoUpdatePass(), 2);
  EXPECT_EQ(redraws(2) - before[2], 2);
  EXPECT_EQ(redraws(4) - before[4], 2);
  EXPECT_EQ(redraws(0) - before[0], 1);
  // A picture that did not change since the last one is not made again.
  EXPECT_EQ(t_WindowAutoUpdatePass(), 0);
  t_PixelsChanged(2);
  EXPECT_EQ(t_WindowAutoUpdatePass(), 1);
  EXPECT_EQ(redraws(2) - before[2], 3);
  EXPECT_EQ(redraws(4) - before[4], 2);
  EXPECT_EQ(diag.text(), "");
}

// Text printed while the pixels are held changes no pixel, yet the picture
// is asked for, so that the held lines are drawn for it.
TEST_F(RefreshTest, HeldTextAsksForAPicture) {
  t_Window& w = t_Windows[1];
  w.AutoUpdate = true;
  w.RefreshRate = 0;
  ASSERT_TRUE(t_HoldPixels(1));
  t_PixelsChanged(1);
  EXPECT_EQ(t_WindowAutoUpdatePass(), 1);
  t_DrawHeldPixels(1);
  EXPECT_EQ(t_WindowAutoUpdatePass(), 0);

  const long before = redraws(1);
  t_Print(1, "held");
  EXPECT_EQ(t_WindowAutoUpdatePass(), 1);
  t_ServePictureWish(1);  // the program thread draws the held line
  EXPECT_EQ(t_WindowAutoUpdatePass(), 1);
  EXPECT_EQ(t_WindowAutoUpdatePass(), 0);
  EXPECT_EQ(redraws(1) - before, 2);
  t_ReleasePixels(1);
}

// Real time, counting the thread's sleeps.
class CountingClock : public u_Clock {
 public:
  Int absoluteMillis() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() - 978307200000;
  }
  Int micros() override {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void sleepMillis(Int milliseconds) override {
    ++sleeps;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  std::atomic<long> sleeps{0};
};

// Waits, at most a few seconds, until window's view was asked to redraw more
// than count times.
bool redrawnPast(int window, long count) {
  for (int i = 0; i < 5000 && redraws(window) <= count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return redraws(window) > count;
}

TEST_F(RefreshTest, AnIdleThreadWaitsForAChange) {
  t_Window& w = t_Windows[1];
  w.AutoUpdate = true;
  w.RefreshRate = 0;
  CountingClock clock;
  u_SetClock(&clock);
  DiagCapture quiet;
  t_PixelsChanged(1);
  const long first = redraws(1);
  std::thread refresh(t_WindowAutoUpdateProcess);
  ASSERT_TRUE(redrawnPast(1, first));

  // Nothing changes: the thread neither pictures nor wakes to poll.
  const long pictured = redraws(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(redraws(1), pictured);
  EXPECT_EQ(clock.sleeps, 0);

  t_Print(1, "x");
  EXPECT_TRUE(redrawnPast(1, pictured));
  t_AutoUpdateRunning = false;
  t_WakeRefresh();
  refresh.join();
  u_SetClock(nullptr);
}

TEST_F(RefreshTest, AMissingViewIsReportedAndNotServed) {
  t_Window& w = t_Windows[5];
  w.AutoUpdate = true;
  w.UpdateStarted = 0;
  FakeClock clock(kT0);
  u_SetClock(&clock);
  app_HeadlessPlatform().disconnectView(5, true);
  DiagCapture diag;
  t_PixelsChanged(5);
  const Int served = t_WindowAutoUpdatePass();
  const Int again = t_WindowAutoUpdatePass();  // reported once, not on every pass
  app_HeadlessPlatform().disconnectView(5, false);
  EXPECT_EQ(served, 0);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(diag.text(), "t_WindowAutoUpdateProcess: Window #5 view is nil, resource undefined.\n");
  EXPECT_EQ(w.UpdateStarted, 0);
}

// As the application quits its views go: the refresh ends then, and says
// nothing of them.
TEST_F(RefreshTest, ViewsThatGoAsTheApplicationQuitsEndTheRefreshQuietly) {
  t_Window& w = t_Windows[5];
  w.AutoUpdate = true;
  w.UpdateStarted = 0;
  FakeClock clock(kT0);
  u_SetClock(&clock);
  HeadlessPlatform& platform = app_HeadlessPlatform();
  platform.disconnectView(5, true);
  platform.setClosing(true);
  t_AutoUpdateRunning = true;
  DiagCapture diag;
  t_PixelsChanged(5);
  const Int served = t_WindowAutoUpdatePass();
  const bool running = t_AutoUpdateRunning.load();
  platform.setClosing(false);
  platform.disconnectView(5, false);
  t_AutoUpdateRunning = false;
  u_SetClock(nullptr);
  EXPECT_EQ(served, 0);
  EXPECT_FALSE(running);
  EXPECT_EQ(diag.text(), "");
}

TEST_F(RefreshTest, StartsOneThreadAndStopsIt) {
  DiagCapture diag;
  t_StartWindowAutoUpdate();
  t_StartWindowAutoUpdate();
  EXPECT_TRUE(t_AutoUpdateRunning);
  EXPECT_EQ(diag.text(), "t_WindowAutoUpdateProcess: Start.\n");
  EXPECT_TRUE(t_StopWindowAutoUpdate());
  EXPECT_FALSE(t_AutoUpdateRunning);
  EXPECT_EQ(diag.text(), "t_WindowAutoUpdateProcess: Start.\nt_WindowAutoUpdateProcess: End.\n");
}

TEST_F(RefreshTest, SettingUpAWindowStartsTheThreadOnce) {
  DiagCapture diag;
  t_InitWindow(1, 8, 4, 2, 16, testFontName());
  t_InitWindow(2, 8, 4, 2, 16, testFontName());
  const std::string& text = diag.text();
  // Its line comes right after the first window's opening line.
  EXPECT_NE(text.find("t_InitWindow: GraphicWindow #1 Start.\nt_WindowAutoUpdateProcess: Start.\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("t_WindowAutoUpdateProcess: Start."), text.rfind("t_WindowAutoUpdateProcess: Start."));
  EXPECT_TRUE(t_AutoUpdateRunning);
  DiagCapture quiet;
  EXPECT_TRUE(t_StopWindowAutoUpdate());
}

TEST_F(RefreshTest, ClockCanBeReplaced) {
  FakeClock clock(kT0);
  EXPECT_EQ(u_SetClock(&clock), nullptr);
  EXPECT_EQ(u_AbsoluteMillis(), kT0);
  u_SleepMillis(7);
  EXPECT_EQ(u_AbsoluteMillis(), kT0 + 7);
  EXPECT_EQ(u_Micros(), (kT0 + 7) * 1000);
  EXPECT_EQ(u_SetClock(nullptr), &clock);
  EXPECT_LT(u_AbsoluteMillis(), kT0 * 10);  // the system's again
}

TEST(Clock, AbsoluteTimeCountsMillisecondsFrom2001) {
  const Int before = (static_cast<Int>(std::time(nullptr)) - 978307200) * 1000;
  const Int now = u_AbsoluteMillis();
  const Int after = (static_cast<Int>(std::time(nullptr)) - 978307200 + 1) * 1000;
  EXPECT_GE(now, before);
  EXPECT_LT(now, after);
}

TEST(Clock, MicrosecondsMeasureASleep) {
  const Int start = u_Micros();
  u_SleepMillis(2);
  EXPECT_GE(u_Micros() - start, 2000);
}

TEST(Threads, MainThreadIsOneOthersAreNumberedInOrderOfAsking) {
  EXPECT_EQ(t_ThreadNumber(), 1);
  Int first = 0, again = 0, second = 0;
  std::thread([&] {
    first = t_ThreadNumber();
    again = t_ThreadNumber();
  }).join();
  std::thread([&] { second = t_ThreadNumber(); }).join();
  EXPECT_GE(first, 2);
  EXPECT_EQ(again, first);
  EXPECT_GT(second, first);
  EXPECT_EQ(t_ThreadNumber(), 1);
}

TEST(Threads, NamesAreCutTo15Bytes) {
  struct Case {
    const char* name;
    const char* shown;
  };
  const Case cases[] = {
      {"t_WindowAutoUpdate", "t_WindowAutoUpd"}, {"short", "short"}, {"exactly15bytes!", "exactly15bytes!"}};
  for (const auto& c : cases) {
    std::string shown;
    std::thread([&] {
      t_NameThread(c.name);
      shown = currentThreadName();
    }).join();
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
