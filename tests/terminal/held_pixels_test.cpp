// Long output is printed with the window's pixels held back; whatever is
// shown must be a state that drawing line by line passes through.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "terminal/control.h"
#include "terminal/events.h"
#include "terminal/glyph.h"
#include "terminal/output.h"
#include "terminal/refresh.h"
#include "terminal/scroll.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"

namespace {

constexpr uint8_t kHeld = 1, kEager = 2;

// A window's pixel block and the codes and colours of its cells.
Bytes blocks(uint8_t n) {
  const t_Window& w = t_Windows[n];
  const uint8_t* video = t_memory.load();
  const auto pixels = static_cast<std::ptrdiff_t>(w.Width * w.Height * w.BitDepth / 8);
  Bytes bytes(video + w.MemoryStart, video + w.MemoryStart + pixels);
  const auto cells = static_cast<std::ptrdiff_t>(w.TextWidth * w.TextHeight);
  bytes.insert(bytes.end(), video + w.TextMemoryStart, video + w.TextMemoryStart + cells);
  bytes.insert(bytes.end(), video + t_ColorPlane(w), video + t_ColorPlane(w) + cells);
  return bytes;
}

// Lines of a monitor's output with what it puts in: display changes, a
// clearing, control characters shown between two toggles, long lines that
// wrap and Latin-1 characters.
Bytes mixedOutput(int lines, bool clearing = true) {
  Bytes out;
  for (int i = 0; i < lines; ++i) {
    if (i % 17 == 3) t_Append(out, t_Control::Inverse);
    if (i % 17 == 5) t_Append(out, t_Control::Normal);
    if (clearing && i == lines / 2) t_Append(out, t_Control::ClearWindow);
    const std::string text = "L" + std::to_string(i) + (i % 7 == 0 ? std::string(23, '=') : "");
    out.insert(out.end(), text.begin(), text.end());
    t_Append(out, t_Control::Reverse);
    out.push_back(static_cast<uint8_t>('A' + i % 26));
    t_Append(out, t_Control::Reverse);
    out.push_back(static_cast<uint8_t>(0xC0 + i % 64));
    t_Append(out, t_Control::NewLine);
  }
  return out;
}

class HeldPixels : public testing::TestWithParam<Int> {
 protected:
  void SetUp() override {
    for (uint8_t n : {kHeld, kEager}) {
      testWindow(n, GetParam(), 10, 4);
      t_Windows[n].TextColor = 0xF0;  // white on black: visible at every depth
    }
    // Pictures come only when a test asks for them.
    t_StopWindowAutoUpdate();
    t_KeyQueue.clear();
  }
  void TearDown() override { t_KeyQueue.clear(); }
};

TEST_P(HeldPixels, LongOutputEndsExactlyAsDrawingLineByLine) {
  const Bytes out = mixedOutput(200);
  ASSERT_TRUE(t_PrintSmart(kHeld, out));   // held: far more lines than the window has
  t_Print(kEager, out);                    // drawn as it comes
  EXPECT_FALSE(t_PixelsHeld(kHeld));
  EXPECT_EQ(blocks(kHeld), blocks(kEager));
}

TEST_P(HeldPixels, LinesThatOnlyScrollAreDrawnWhereTheyEndUp) {
  // The screen is full and the cursor on its last line: from here on the
  // upper lines change only by scrolling.
  const Bytes full = mixedOutput(4, false), more = mixedOutput(6, false);
  t_Print(kHeld, full);
  t_Print(kEager, full);
  ASSERT_TRUE(t_HoldPixels(kHeld));
  t_PrintSmart(kHeld, more);
  t_Print(kEager, more);
  t_ReleasePixels(kHeld);
  EXPECT_EQ(blocks(kHeld), blocks(kEager));
}

TEST_P(HeldPixels, APictureShowsTheStateAfterTheLastLineDone) {
  const Bytes first = mixedOutput(37), second = mixedOutput(11);
  ASSERT_TRUE(t_HoldPixels(kHeld));
  t_PrintSmart(kHeld, first);
  t_Print(kEager, first);
  const Bytes before = blocks(kHeld);
  // Only the text is there yet; the pixels are still those of the start.
  EXPECT_NE(before, blocks(kEager));
  // A picture is due: the printing draws at its next line end, before the line.
  t_WantPicture(kHeld);
  t_PrintSmart(kHeld, Bytes{t_Code(t_Control::NewLine)});
  t_Print(kEager, Bytes{t_Code(t_Control::NewLine)});
  t_PrintSmart(kHeld, second);
  t_Print(kEager, second);
  t_ReleasePixels(kHeld);
  EXPECT_EQ(blocks(kHeld), blocks(kEager));
}

TEST_P(HeldPixels, APauseShowsWhereThePrintingStands) {
  const Bytes first = mixedOutput(40), second = mixedOutput(40);
  t_Print(kEager, first);
  const Bytes whenPaused = blocks(kEager);
  std::atomic<bool> done{false}, asked{false};
  Bytes seenWhilePaused;
  std::thread program([&] {
    ASSERT_TRUE(t_HoldPixels(kHeld));
    t_PrintSmart(kHeld, first);
    t_Event pause;
    pause.Kind = t_KindKey;
    pause.Value = t_KeyCtrlS;
    t_KeyQueue.append(pause);
    asked = true;
    t_PrintSmart(kHeld, second);  // pauses at its first byte
    t_ReleasePixels(kHeld);
    done = true;
  });
  // The pause takes the key from the queue, draws, then sleeps until another
  // comes: what it drew is seen once it sleeps.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(asked.load() && t_KeyQueue.size() == 0 && t_EventWaiters() > 0) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  seenWhilePaused = blocks(kHeld);
  t_Event go;
  go.Kind = t_KindKey;
  go.Value = 'x';
  t_KeyQueue.append(go);
  program.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(seenWhilePaused, whenPaused);
  t_Print(kEager, second);
  EXPECT_EQ(blocks(kHeld), blocks(kEager));
}

TEST_P(HeldPixels, StoppedOutputLeavesTheLinesPrintedUntilThen) {
  const Bytes first = mixedOutput(30);
  t_Print(kEager, first);
  ASSERT_TRUE(t_HoldPixels(kHeld));
  t_PrintSmart(kHeld, first);
  t_Event stop;
  stop.Kind = t_KindKey;
  stop.Value = t_KeyCtrlC;
  t_KeyQueue.append(stop);
  EXPECT_FALSE(t_PrintSmart(kHeld, mixedOutput(30)));
  t_ReleasePixels(kHeld);
  EXPECT_EQ(blocks(kHeld), blocks(kEager));
}

INSTANTIATE_TEST_SUITE_P(Depths, HeldPixels, testing::Values(1, 4, 8, 24));

TEST(HeldPixelsRefused, WhereCellsDoNotMakeThePicture) {
  // An image wider than its text columns keeps pixels no cell redraws.
  DiagCapture quiet;
  testWindow(3, 8, 10, 4);
  t_Windows[3].Width = t_Windows[3].Width + 8;
  EXPECT_FALSE(t_HoldPixels(3));
  t_Windows[3].Width = t_Windows[3].Width - 8;
  EXPECT_TRUE(t_HoldPixels(3));
  t_ReleasePixels(3);
}

}  // namespace
