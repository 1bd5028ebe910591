// Window set-up from a fresh video memory: these tests place blocks from the
// top, so they run in a process of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/headless/headless_platform.h"
#include "terminal/init.h"
#include "terminal/window.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"

namespace {

// Calls t_InitWindow on a video memory no window has used yet and checks, through the headless
// platform and DiagCapture, where each window's graphic and text blocks land, what they are
// cleared to, the diagnostics printed and the cases it adjusts or refuses. The tests share
// t_Windows, t_HighMemory and t_memory, so each uses its own window number, and blocks placed by
// one test are still in place for the next. syntheticFont gives a 256-glyph font of width × height
// bytes per glyph, every byte 0x80, so a window can get text without a font file.
t_Font syntheticFont(Int width, Int height) {
  t_Font font;
  font.Format = 2;
  font.Start = 0;
  font.End = 255;
  font.Width = width;
  font.Height = height;
  font.Data.assign(static_cast<size_t>(256 * width * height), 0x80);
  return font;
}

TEST(InitWindowFresh, MonitorWindowBlocksAndLine) {
  const t_Font font = syntheticFont(16, 32);
  DiagCapture diag;
  t_InitWindow(0, 24, true, 1280, 800, 16, 16, font, true);
  const t_Window& w = t_Windows[0];
  EXPECT_TRUE(w.Initialized);
  // A 1280 × 800 window at 24 bits takes 1280 * 800 * 3 = 3,072,000 = $2EE000 bytes, so its
  // graphic block runs from $1000000 - $2EE000 = $D12000 up to the top, $FFFFFF; the 4 KB text
  // block sits directly below it and t_HighMemory ends just below that.
  EXPECT_EQ(w.MemoryStart, 0xD12000);
  EXPECT_EQ(w.MemoryEnd, 0xFFFFFF);
  EXPECT_EQ(w.TextMemoryStart, 0xD11000);
  EXPECT_EQ(w.TextMemoryEnd, 0xD11FFF);
  EXPECT_EQ(t_HighMemory.load(), 0xD10FFF);
  // With a 16 × 32 font the window has 80 × 25 = 2000 text cells; the colour plane starts $800
  // into the text block, so its last cell is at $D11800 + 1999.
  EXPECT_EQ(t_ColorPlane(w), 0xD11800);
  EXPECT_EQ(t_DefaultWindow.load(), 0);
  // The reported size is 3,072,000 / 1024 written in the same form as the Format.Number case for
  // 3072000.0 / 1024.
  EXPECT_EQ(diag.text(),
            "t_InitWindow: GraphicWindow #0 Start.\n"
            "t_InitMemory: Start.\n"
            // The bar has "Bearbeiten" and "Fenster" only: each look into "Edit" and
            // "Window" for the items a desktop adds by itself says so.
            "t_MenuItemIndex: Menu not found.\n"
            "t_MenuItemIndex: Menu not found.\n"
            "t_MenuItemIndex: Menu not found.\n"
            "t_MenuItemIndex: Menu not found.\n"
            "t_MenuItemIndex: Menu not found.\n"
            "t_MenuItemTitle: Menu not found.\n"
            "t_MenuItemDelete: Menu not found.\n"
            "t_MenuItemIndex: Menu not found.\n"
            "t_MenuItemIndex: Menu not found.\n"
            "t_MenuItemIndex: Menu not found.\n"
            "t_InitMemory: End.\n"
            "t_WindowAutoUpdateProcess: Start.\n"
            "t_InitWindow: GraphicWindow #0 = 1280 x 800 pixel x 24 bit = 3.000,00K video-memory = $00D12000.\n"
            "t_InitWindow: GraphicWindow #0 End.\n");
  // Cleared: black pixels, spaces in green on black.
  const uint8_t* video = t_memory.load();
  EXPECT_EQ(video[0xD12000], 0);
  EXPECT_EQ(video[0xFFFFFF], 0);
  EXPECT_EQ(video[0xD11000], ' ');
  EXPECT_EQ(video[0xD11800 + 1999], 0xC0);
  EXPECT_EQ(app_HeadlessPlatform().window(0).Title, "Quorvel");
  EXPECT_EQ(app_HeadlessPlatform().window(0).Frame.Width, 1280 + 32);
  EXPECT_EQ(app_HeadlessPlatform().window(0).Background, t_PaletteColor(5));
}

TEST(InitWindowFresh, ReinitialisingMovesTheWindowsBelowUp) {
  const t_Font font = syntheticFont(16, 32);
  {
    DiagCapture quiet;
    // At 8 bits each graphic block is width * height bytes; the quiet capture keeps these set-up
    // lines out of the checked text.
    t_InitWindow(1, 8, true, 320, 64, 0, 0, font, true);
    t_InitWindow(2, 8, true, 160, 64, 0, 0, font, true);
  }
  t_Window& first = t_Windows[1];
  t_Window& second = t_Windows[2];
  uint8_t* video = t_memory.load();
  // Mark the second window's picture and text so the move can be seen.
  for (Int a = second.MemoryStart; a <= second.MemoryEnd; ++a) video[a] = static_cast<uint8_t>(a * 7);
  video[second.TextMemoryStart] = 'Z';
  const Int secondGraphic = second.MemoryStart, secondText = second.TextMemoryStart;
  // freed is every byte window 1 held: 320 * 64 = 20480 = $5000 graphic bytes plus its text block.
  const Int freed = (first.MemoryEnd - first.MemoryStart + 1) + (first.TextMemoryEnd - first.TextMemoryStart + 1);
  std::vector<uint8_t> picture(video + second.MemoryStart, video + second.MemoryEnd + 1);

  DiagCapture diag;
  // Re-initialising window 1 releases its old blocks, shifts window 2's blocks up by freed bytes
  // with their contents intact, and places window 1's new blocks below them.
  t_InitWindow(1, 8, true, 320, 64, 0, 0, font, true);
  EXPECT_EQ(second.MemoryStart, secondGraphic + freed);
  EXPECT_EQ(second.TextMemoryStart, secondText + freed);
  EXPECT_EQ(std::vector<uint8_t>(video + second.MemoryStart, video + second.MemoryEnd + 1), picture);
  EXPECT_EQ(video[second.TextMemoryStart], 'Z');
  EXPECT_LT(first.MemoryEnd, second.TextMemoryStart);  // the new blocks lie below
  EXPECT_NE(diag.text().find("t_InitWindow: GraphicWindow #1 moving graphic block for win #2$"), std::string::npos);
  // The deleted size matches window 1's graphic block, 320 * 64 at one byte per pixel.
  EXPECT_NE(diag.text().find(", graphic block size to delete = $00005000."), std::string::npos);
}

TEST(InitWindowFresh, SizesDepthsAndRefusals) {
  const t_Font font = syntheticFont(8, 16);
  struct Case {
    Int depth, width, height;
    Int expectedWidth;
    const char* line;  // the diagnostic expected between Start. and the rest
  };
  // A width the depth cannot pack is changed rather than refused: 83 and 82 at 4 bits become 84
  // and 80, 81 at 1 bit becomes 88, and 20 pixels at 24 bits leaves a window 1280 wide. An
  // expectedWidth of -1 marks the two refusals: 12 bits, and a 32-bit 8192 × 8192 picture too
  // large for the memory.
  const Case cases[] = {
      {24, 20, 64, 1280, "t_InitWindow: GraphicWindow #3 cannot display 20 horizontal pixel."},
      {4, 83, 64, 84, "t_InitWindow: GraphicWindow #3 width with 4 bit depth must be a multiple of 4."},
      {4, 82, 64, 80, "t_InitWindow: GraphicWindow #3 width with 4 bit depth must be a multiple of 4."},
      {1, 81, 64, 88, "t_InitWindow: GraphicWindow #3 width with 1 bit depth must be a multiple of 8."},
      {12, 64, 64, -1, "t_InitWindow: GraphicWindow #3 unsupported 12 bit depth."},
      {32, 8192, 8192, -1, "t_InitWindow: GraphicWindow #3 has not enough graphic-video-memory ("},
  };
  for (const auto& c : cases) {
    DiagCapture diag;
    // Every case reuses window 3, so each call replaces what the case before it set up.
    t_InitWindow(3, c.depth, true, c.width, c.height, 0, 0, font, true);
    EXPECT_NE(diag.text().find(c.line), std::string::npos) << diag.text();
    if (c.expectedWidth < 0) {
      EXPECT_FALSE(t_Windows[3].Initialized) << c.line;
    } else {
      EXPECT_TRUE(t_Windows[3].Initialized) << c.line;
      EXPECT_EQ(t_Windows[3].Width, c.expectedWidth) << c.line;
    }
  }
}

TEST(InitWindowFresh, MissingViewAndFontlessWindows) {
  {
    DiagCapture quiet;
    // An empty t_Font gives the window no text block at all.
    t_InitWindow(4, 8, true, 64, 64, 0, 0, t_Font{}, true);
  }
  EXPECT_TRUE(t_Windows[4].Initialized);
  EXPECT_EQ(t_Windows[4].TextMemoryStart, -1);  // a pure graphic window
  EXPECT_EQ(app_HeadlessPlatform().window(4).Title, "Quorvel-Grafik");
  // Window 5's view is cut off only around the call and reconnected afterwards, so the missing
  // view does not outlast this test.
  app_HeadlessPlatform().disconnectView(5, true);
  DiagCapture diag;
  t_InitWindow(5, 8, true, 64, 64, 0, 0, syntheticFont(8, 16), true);
  app_HeadlessPlatform().disconnectView(5, false);
  EXPECT_FALSE(t_Windows[5].Initialized);
  EXPECT_NE(diag.text().find("t_InitWindow: GraphicWindow #5 could not be initialized, resource undefined."),
            std::string::npos);
  DiagCapture refused;
  // Number 8 is turned away before any set-up begins: not even the Start. line is printed.
  t_InitWindow(8, 8, true, 64, 64, 0, 0, syntheticFont(8, 16), true);
  EXPECT_EQ(refused.text(), "t_InitWindow: Window is not a graphic window.\n");
}

TEST(InitWindowFresh, ShortFormNeedsItsFont) {
  testFontName();
  {
    DiagCapture quiet;
    // The terminal is waited for first, with its start-up output kept out of the checked text.
    t_WaitForTerminal();
  }
  DiagCapture diag;
  // The short form names its font file instead of taking a t_Font; the failure is reported at each
  // level, from the file read up to t_InitWindow, and the window stays uninitialised.
  t_InitWindow(6, 24, 80, 25, 16, "Missing.font");
  EXPECT_EQ(diag.text(),
            "getbinaryfromfile: Error #No such file or directory\n"
            "t_LoadFontResource: Could not load file \u201EMissing.font\u201C\n"
            "t_InitWindow: Font 'Missing.font' not found.\n");
  EXPECT_FALSE(t_Windows[6].Initialized);
}

}  // namespace
