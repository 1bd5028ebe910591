/*
 * Tests the virtual printer. Bytes given to p_Print collect in a shared buffer under
 * p_PrinterLock, and p_PrinterUpdateStep copies them to text view 9 of the headless platform at
 * most once per p_PrinterUpdateInterval. The buffer is shown as UTF-8 when all of it decodes as
 * such and as Latin-1 otherwise. The fixture puts in a clock that moves only when told, so each
 * test decides when a step is due, and it resets the buffer, the changed flag and the last update
 * time before every test. A last test checks t_ClearConsole on text view 10.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/headless/headless_platform.h"
#include "sidewindows/console.h"
#include "sidewindows/printer.h"
#include "tests/support/capture.h"
#include "util/clock.h"

namespace {

// A clock that stands still until the test moves it; sleeping takes real
// time, so that a running update process does not spin.
class TestClock : public u_Clock {
 public:
  // Milliseconds and microseconds both come from the one stored value, so they never drift apart;
  // micros is that value times 1000.
  Int absoluteMillis() override { return now_.load(); }
  Int micros() override { return now_.load() * 1000; }
  void sleepMillis(Int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
  Int now() const { return now_.load(); }
  void set(Int millis) { now_ = millis; }

 private:
  // Atomic because the update process may read the time on its own thread while the test sets it.
  std::atomic<Int> now_{0};
};

class Printer : public testing::Test {
 protected:
  // The test clock goes in first and reads 100000 while the last update time is set to 0, so the
  // first step after a print is due at once.
  void SetUp() override {
    previous_ = u_SetClock(&clock_);
    clock_.set(100000);
    p_ClearPrinter();
    {
      // The changed flag is reset under p_PrinterLock, the same lock the tests take to read the
      // buffer.
      std::lock_guard<std::mutex> hold(p_PrinterLock);
      p_PrinterChanged = false;
    }
    p_PrinterLastUpdate = 0;
  }
  // Puts back the clock that SetUp replaced, so later tests run on the program's own clock.
  void TearDown() override { u_SetClock(previous_); }

  // The printer shows its page in text view 9 of the headless platform.
  HeadlessTextView& page() { return app_HeadlessPlatform().textView(9); }

  TestClock clock_;
  u_Clock* previous_ = nullptr;
};

TEST_F(Printer, UpdatesAreCoalescedToOneInEveryInterval) {
  p_Print({'a'});
  ASSERT_TRUE(p_PrinterUpdateStep());  // the first change after a long quiet shows at once
  // TextChanges counts redraws of the view; the later checks measure from this value.
  const long changes = page().TextChanges;
  EXPECT_EQ(page().Text, "a");
  // Prints at 10 ms and 40 ms after the first update mark the page as changed, but they must wait
  // for the interval, which counts from the last update, not from the last print.
  clock_.set(100010);
  p_Print({'b'});
  clock_.set(100040);
  p_Print({'c'});
  clock_.set(100050);
  EXPECT_FALSE(p_PrinterUpdateStep());  // 50 ms after the last update: too early
  // One millisecond short of the interval since the update at 100000 is still too early; the full
  // interval is enough.
  clock_.set(100000 + p_PrinterUpdateInterval - 1);
  EXPECT_FALSE(p_PrinterUpdateStep());
  clock_.set(100000 + p_PrinterUpdateInterval);
  EXPECT_TRUE(p_PrinterUpdateStep());
  EXPECT_EQ(page().Text, "abc");  // both appends in one update, with all that came before
  EXPECT_EQ(page().TextChanges, changes + 1);
  // Even long after the interval, a step with nothing new returns false and leaves the redraw
  // count alone.
  clock_.set(200000);
  EXPECT_FALSE(p_PrinterUpdateStep());  // nothing changed: never redrawn
  EXPECT_EQ(page().TextChanges, changes + 1);
}

// Each byte sequence is printed on an empty page; a valid UTF-8 sequence shows decoded, and
// anything else shows byte for byte as Latin-1.
TEST_F(Printer, BytesShowAsUtf8ElseAsLatin1) {
  struct Case {
    Bytes bytes;
    const char* shown;
  };
  const Case cases[] = {
      {{0xC3, 0xA4}, "\u00E4"},
      {{0xE4}, "\u00E4"},
      {{'x', 0xE4, 27, '0', '1', '0', '0', 29}, "x\u00E4\u0100"},  // ESC hhhh GS only where not UTF-8
      {{0xED, 0xA0, 0x80}, "\u00ED\u00A0\u0080"},                   // a surrogate is not UTF-8
  };
  for (const Case& c : cases) {
    p_ClearPrinter();
    p_Print(c.bytes);
    // Moving one second past the last step makes the next step due in every case.
    clock_.set(clock_.now() + 1000);
    ASSERT_TRUE(p_PrinterUpdateStep());
    EXPECT_EQ(page().Text, c.shown);
  }
}

// Prints add up here: each step adds to the same buffer and the expected page is the whole buffer
// decoded, so one trailing half character turns every earlier byte into Latin-1 too.
TEST_F(Printer, AGrowingPageIsExtendedAndRemadeWhereItStopsBeingUtf8) {
  struct Step {
    Bytes printed;
    const char* page;
  };
  const Step steps[] = {
      {{'a', 'b'}, "ab"},
      {{0xC3, 0xA4}, "ab\u00E4"},
      {{0xC3}, "ab\u00C3\u00A4\u00C3"},  // half a character: the whole page is Latin-1 now
      {{0xA4}, "ab\u00E4\u00E4"},  // completed: UTF-8 again, the page made anew
  };
  for (const Step& step : steps) {
    p_Print(step.printed);
    clock_.set(clock_.now() + 1000);
    ASSERT_TRUE(p_PrinterUpdateStep());
    EXPECT_EQ(page().Text, step.page);
  }
  // Clearing empties the view at once, without a step, and the next print starts a fresh page.
  p_ClearPrinter();
  EXPECT_EQ(page().Text, "");
  p_Print({'x'});
  clock_.set(clock_.now() + 1000);
  ASSERT_TRUE(p_PrinterUpdateStep());
  EXPECT_EQ(page().Text, "x");  // a new page, not the old one extended
}

// Past its bound the buffer drops its oldest lines, and the page, which no
// longer begins where it did, is made anew rather than extended.
TEST_F(Printer, ThePageKeepsTheNewestLinesWithinItsBound) {
  // Lines are 100 bytes long, so a buffer of whole lines has a length divisible by 100; the first
  // and last lines begin with F and L to tell them apart.
  Bytes line(99, 'x');
  line.push_back('\n');
  Bytes first(line), last(line);
  first.front() = 'F';
  last.front() = 'L';
  p_Print(first);
  clock_.set(clock_.now() + 1000);
  ASSERT_TRUE(p_PrinterUpdateStep());
  // printed counts the bytes given so far, first line included, so the loop stops once more than
  // p_PrinterMaxBytes have been printed; the L line then comes on top of that.
  for (size_t printed = line.size(); printed <= p_PrinterMaxBytes; printed += line.size()) p_Print(line);
  p_Print(last);
  clock_.set(clock_.now() + 1000);
  ASSERT_TRUE(p_PrinterUpdateStep());
  std::string kept;
  {
    std::lock_guard<std::mutex> hold(p_PrinterLock);
    // Copied under p_PrinterLock, the lock that guards the buffer.
    kept.assign(p_PrinterBuffer.begin(), p_PrinterBuffer.end());
  }
  // Trimming keeps at most the bound and at least half of it, cut at a line end, with the newest
  // line last.
  EXPECT_LE(kept.size(), p_PrinterMaxBytes);
  EXPECT_GE(kept.size(), p_PrinterMaxBytes / 2);
  EXPECT_EQ(kept.size() % line.size(), 0u);  // whole lines
  EXPECT_EQ(kept.substr(kept.size() - line.size()), std::string(last.begin(), last.end()));
  // The page must equal the trimmed buffer, which shows it was made anew from the buffer.
  EXPECT_TRUE(page().Text == kept) << "the page is not the buffer";
}

// p_PrinterPageText converts straight from the buffer, with no update step; CR, LF and the pair CR
// LF each become one LF.
TEST_F(Printer, PageTextHasUtf8AndOneLfForEachLineEnd) {
  struct Case {
    Bytes printed;
    const char* text;
  };
  const Case cases[] = {
      {{'a', '\r', 'b', '\r', '\n', 'c', '\n', 'd', '\r'}, "a\nb\nc\nd\n"},
      {{'\r', '\r', '\n', '\n'}, "\n\n\n"},
      {{0xE4, '\r'}, "\u00E4\n"},  // Latin-1
      {{0xC3, 0xA4, '\r', '\n'}, "\u00E4\n"},
  };
  for (const Case& c : cases) {
    p_ClearPrinter();
    p_Print(c.printed);
    EXPECT_EQ(p_PrinterPageText(), c.text);
  }
}

// Calling init twice must clear what was printed before, show an empty prepared page with a
// 160-character ruler running from L to R, and start the auto-update process only once.
TEST_F(Printer, InitShowsTheRulerAndAnEmptyPageAndStartsOneProcess) {
  DiagCapture diag;
  p_Print({'o', 'l', 'd'});
  p_InitPrinter();
  p_InitPrinter();
  EXPECT_EQ(page().Ruler.size(), 160u);
  EXPECT_EQ(page().Ruler.front(), 'L');
  EXPECT_EQ(page().Ruler.back(), 'R');
  EXPECT_TRUE(page().Prepared);
  EXPECT_EQ(page().Text, "");
  {
    std::lock_guard<std::mutex> hold(p_PrinterLock);
    EXPECT_TRUE(p_PrinterBuffer.empty());
  }
  // Stopping returns true and makes the process write its end line, which is checked below.
  EXPECT_TRUE(p_StopPrinter());
  const std::string text = diag.text();
  size_t starts = 0;
  // The first search needs the full start line; later searches match any start line after the
  // previous hit, so a second start of any form is counted.
  for (size_t at = text.find("p_PrinterAutoUpdateProcess: Start as thread #"); at != std::string::npos;
       at = text.find("p_PrinterAutoUpdateProcess: Start", at + 1))
    ++starts;
  EXPECT_EQ(starts, 1u);
  EXPECT_NE(text.find("p_PrinterAutoUpdateProcess: End."), std::string::npos);
}

// With view 9 reported as missing, each of the three operations prints its own line naming itself.
TEST_F(Printer, AMissingWindowIsReportedByEachOperation) {
  app_HeadlessPlatform().disconnectTextView(9, true);
  DiagCapture diag;
  p_InitPrinter();
  p_SetRuler("x");
  p_SetPrinter("x");
  // The view is reconnected before the check, so a failing expectation cannot leave later tests
  // without a printer window.
  app_HeadlessPlatform().disconnectTextView(9, false);
  EXPECT_EQ(diag.text(),
            "p_InitPrinter: Virtual printer window is nil, resource undefined.\n"
            "p_SetRuler: Virtual printer window is nil, resource undefined.\n"
            "p_SetPrinter: Virtual printer window is nil, resource undefined.\n");
}

// Clearing a console that is already empty must also succeed and print nothing.
TEST(Console, ClearingTwiceLeavesItEmptyAndSaysNothing) {
  {
    std::lock_guard<std::mutex> hold(t_ConsoleLock);
    t_ConsoleBuffer = {'x'};
  }
  app_HeadlessPlatform().textView(10).Text = "x";
  DiagCapture diag;
  EXPECT_TRUE(t_ClearConsole());
  EXPECT_TRUE(t_ClearConsole());
  EXPECT_EQ(app_HeadlessPlatform().textView(10).Text, "");
  EXPECT_TRUE(t_ConsoleBuffer.empty());
  EXPECT_EQ(diag.text(), "");
}

}  // namespace
