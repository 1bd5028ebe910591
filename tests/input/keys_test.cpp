/*
 * Checks the text conversion that turns UTF-8 into characters below 256 and the blocking key read
 * for a window. t_ConvertUniCode substitutes look-alikes, composes decomposed letters, turns LF
 * into CR, writes 0x7F for each character it cannot map, sets Missing and reports every such
 * character in the diagnostics. t_GetKey takes key events from the shared t_KeyQueue, skips
 * negative values, returns the key as UTF-8 and keeps the event in t_LastKeyEvent. With an empty
 * queue it sleeps, showing the cursor by changing a cell's colour byte, until another thread posts
 * a key.
 */
#include "input/keys.h"

#include <gtest/gtest.h>

#include <atomic>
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

// Window index used by every t_GetKey test.
constexpr uint8_t kWin = 0;

// A key event with only Kind and Value set, as the queue tests post it.
t_Event keyEvent(Int value) {
  t_Event e;
  e.Kind = t_KindKey;
  e.Value = value;
  return e;
}

// The colour byte of one cell, read from the shared terminal memory at the window's colour plane
// plus the cell's index.
uint8_t cellColor(const t_Window& w, Int column, Int line) {
  return t_memory.load()[t_ColorPlane(w) + t_CellIndex(w, column, line)];
}

// Waits for the other thread to get there; gives up after five seconds so
// that a fault fails the test instead of hanging it.
void waitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ConvertUniCode, Table) {
  struct Case {
    const char* name;
    std::string text, converted;
    bool missing;
  };
  // An unmappable character becomes 0x7F and sets Missing; the empty string converts to itself
  // with nothing missing.
  const Case cases[] = {
      {"Aether", "\xc3\x86therische \xc3\xa6", "Aetherische ae", false},
      {"Latin-1 stays", "\xc3\xbc\xc3\xbf\xc2\xa0~\x7f", "\xc3\xbc\xc3\xbf\xc2\xa0~\x7f", false},
      {"O with stroke becomes the digit", "\xc3\x98l \xc3\xb8l", "0l \xc3\xb8l", false},
      {"LF becomes CR, CR stays", "a\nb\rc", "a\rb\rc", false},
      {"ligatures", "\xc5\x92uvre \xc5\x93uvre", "Oeuvre oeuvre", false},
      {"quotes", "\xe2\x80\x9eHi\xe2\x80\x9c \xe2\x80\x9dx\xe2\x80\x9d \xe2\x80\x98y\xe2\x80\x99",
       "\"Hi\" \"x\" `y\xc2\xb4", false},
      {"angle quotes and dashes", "\xe2\x80\xb9-\xe2\x80\xba \xe2\x80\x93 \xe2\x80\x94", "<-> - \xc2\x9a", false},
      {"symbols", "\xe2\x82\xac\xe2\x84\xa2\xe2\x80\xa0\xe2\x80\xa2\xe2\x80\xa6",
       "\xc2\xa4\xc2\xa8\xc2\xbd\xc2\xb8\xc2\xbf", false},
      {"superscripts", "\xe2\x81\xb0\xe2\x81\xb4\xe2\x81\xb9", "\xc3\x98\xc2\xaa\xc2\xbc", false},
      {"maths", "\xe2\x88\x86\xe2\x88\x88\xe2\x88\x8f\xe2\x88\x91\xe2\x88\x9a\xe2\x88\x9e\xe2\x88\xab",
       "\xc3\xbe\xc2\xa1\xc3\x90\xc3\x9d\xc3\xbd\xc3\xbf\xc3\x9e", false},
      {"comparisons", "\xe2\x89\xa0\xe2\x89\xa4\xe2\x89\xa5", "\xc2\xad\xc3\x85\xc3\x86", false},
      {"greek and ring", "\xcb\x9a\xce\xbc\xcf\x80", "\xc2\xb0\xc2\xb5\xc3\xb0", false},
      {"decomposed umlaut is composed first", "a\xcc\x88", "\xc3\xa4", false},
      {"decomposed e acute", "Caf" "e\xcc\x81", "Caf\xc3\xa9", false},
      {"composition above 255 is missing", "c\xcc\x8c", "\x7f", true},  // U+010D
      {"CJK", "x\xe4\xb8\xad", "x\x7f", true},
      {"first scalar above Latin-1", "\xc4\x80", "\x7f", true},
      {"superscript 1 is no superscript row", "\xc2\xb9\xe2\x81\xb1", "\xc2\xb9\x7f", true},
      {"empty", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Captures the per-character diagnostics so the table runs quietly.
    DiagCapture quiet;
    const t_ConvertedText result = t_ConvertUniCode(c.text);
    EXPECT_EQ(result.Text, c.converted);
    EXPECT_EQ(result.Missing, c.missing);
  }
}

TEST(ConvertUniCode, MissingCharactersAreReportedOneByOne) {
  DiagCapture diagnostics;
  // Two unmappable characters, one of them four bytes long, give two 0x7F bytes and one diagnostic
  // line each, with the scalar in decimal.
  const t_ConvertedText result = t_ConvertUniCode("\xe4\xb8\xad-\xf0\x9f\x98\x80");
  EXPECT_EQ(result.Text, "\x7f-\x7f");
  EXPECT_TRUE(result.Missing);
  EXPECT_EQ(diagnostics.text(),
            "t_ConvertUniCode: Missing Unicode \xe4\xb8\xad = 20013\n"
            "t_ConvertUniCode: Missing Unicode \xf0\x9f\x98\x80 = 128512\n");
}

TEST(ConvertUniCode, EveryOutputScalarIsBelow256) {
  std::string all;
  // Encodes every scalar from 1 to 0x22FF as UTF-8 by hand, skipping surrogates: two bytes below
  // 0x800, three above, so U+00E9 becomes 0xC0|3 = 0xC3 then 0x80|0x29 = 0xA9.
  for (char32_t c = 1; c < 0x2300; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x80) {
      all += static_cast<char>(c);
    } else if (c < 0x800) {
      all += static_cast<char>(0xC0 | (c >> 6));
      all += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      all += static_cast<char>(0xE0 | (c >> 12));
      all += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      all += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  DiagCapture quiet;
  const std::string text = t_ConvertUniCode(all).Text;
  // A non-ASCII byte must lead a two-byte sequence for U+0080 to U+00FF; the loop then steps over
  // its continuation byte, which is not itself checked.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    // Only one- and two-byte UTF-8 sequences with lead byte C2 or C3.
    if (b >= 0x80) {
      ASSERT_TRUE(b == 0xC2 || b == 0xC3) << "at byte " << i;
      ASSERT_LT(i + 1, text.size());
      ++i;
    }
  }
}

class GetKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    // Hides the cursor and sets redirect to 1 so that each case starts from the same window state;
    // QueuedKeys calls this again before every case.
    w_ = &testWindow(kWin, 8, 40, 10);
    w_->TextCursorLevel = 0;
    w_->TextInverse = false;
    w_->TextRedirectOutput = 1;
    t_KeyQueue.clear();
  }
  void TearDown() override { t_KeyQueue.clear(); }
  t_Window& w() { return *w_; }

 private:
  t_Window* w_ = nullptr;
};

TEST_F(GetKeyTest, QueuedKeys) {
  struct Case {
    std::vector<Int> queued;
    std::string key;
    Int lastValue;
    size_t left;
  };
  // Negative values are taken and skipped, the first real key is returned and the rest stay
  // queued. Values that are not Unicode scalars (0, a surrogate, above 0x10FFFF) give one NUL byte
  // while t_LastKeyEvent keeps the raw value.
  const Case cases[] = {
      {{'a'}, "a", 'a', 0},
      {{'x', 'y'}, "x", 'x', 1},
      {{-1, 'b'}, "b", 'b', 0},
      {{-5, -6, 0x20AC}, "\xe2\x82\xac", 0x20AC, 0},
      {{255}, "\xc3\xbf", 255, 0},
      {{129}, "\xc2\x81", 129, 0},
      {{0}, std::string(1, '\0'), 0, 0},
      {{0xD800}, std::string(1, '\0'), 0xD800, 0},
      {{0x110000}, std::string(1, '\0'), 0x110000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.queued));
    SetUp();
    for (const Int v : c.queued) t_KeyQueue.append(keyEvent(v));
    EXPECT_EQ(t_GetKey(kWin), c.key);
    EXPECT_EQ(t_LastKeyEvent.Value, c.lastValue);
    EXPECT_EQ(t_KeyQueue.size(), c.left);
    // t_KeyAvailable follows whether keys remain, and the cursor is hidden again once the read
    // returns.
    EXPECT_EQ(t_KeyAvailable.load(), c.left > 0);
    EXPECT_EQ(w().TextCursorLevel, 0);
  }
}

TEST_F(GetKeyTest, ShowsTheCursorWhileWaiting) {
  w().TextHpos = 3;
  w().TextVpos = 2;
  std::atomic<int> colourWhileWaiting{-1};
  // Posts keys from another thread while this thread blocks in t_GetKey; every waitFor gives up
  // after five seconds, so a fault fails here instead of hanging.
  std::thread poster([&] {
    // Once the program thread sleeps for a key, its cursor is drawn.
    waitFor([] { return t_EventWaiters() > 0; });
    colourWhileWaiting = cellColor(w(), 3, 2);
    t_KeyQueue.append(keyEvent(-1));  // taken and ignored: the wait goes on
    waitFor([] { return t_KeyQueue.size() == 0; });
    // The waiter left its wait before it took the key: a waiter now is a new wait.
    waitFor([] { return t_EventWaiters() > 0; });
    // The cursor stays at level 1 for as long as the wait lasts.
    EXPECT_EQ(w().TextCursorLevel, 1);
    t_KeyQueue.append(keyEvent('w'));
  });
  const std::string key = t_GetKey(kWin);
  poster.join();
  EXPECT_EQ(key, "w");
  EXPECT_EQ(colourWhileWaiting.load(), 0x0C);
  EXPECT_EQ(w().TextCursorLevel, 0);
  EXPECT_EQ(cellColor(w(), 3, 2), 0xC0);
}

}  // namespace
