// A font file's bytes into the font loader, as a window's font is read from
// the resource folder; the font is then drawn with: given to a window whose
// text cells have another size, and used to set up a window of its own.
#include <algorithm>

#include "files/places.h"
#include "fuzz/harness.h"
#include "terminal/font.h"
#include "terminal/glyph.h"
#include "terminal/init.h"
#include "terminal/window.h"

namespace {

// Windows 1-6, one per depth, so that every glyph renderer meets the font.
constexpr long kDepths[] = {1, 4, 8, 16, 24, 32};
// The window the font sets up itself: a tiny or huge font makes a window of
// the fallback size, 1280 x 800, which at one bit is the cheapest to clear.
constexpr uint8_t kFontsOwnWindow = 7;

void drawEveryCell(uint8_t window) {
  const t_Window& w = t_Windows[window];
  if (!w.Initialized || w.TextMemoryStart < 0) return;
  // Cells one beyond the text block probe its edges.
  const Int columns = std::min<Int>(w.TextWidth, 24), lines = std::min<Int>(w.TextHeight, 4);
  for (Int line = 0; line <= lines + 1; ++line)
    for (Int column = 0; column <= columns + 1; ++column)
      t_PrintSymbol(window, static_cast<uint8_t>(line * 64 + column * 7), column, line);
}

}  // namespace

void fuzz_FontFile(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_Start();
    f_SetResourceDirectory(fuzz_ScratchFolder());
    for (uint8_t i = 0; i < std::size(kDepths); ++i) fuzz_TextWindow(static_cast<uint8_t>(1 + i), kDepths[i], 12, 3);
    return true;
  }();
  (void)ready;
  fuzz_WriteScratchFile("fuzz.font", data, size);
  const auto window = static_cast<uint8_t>(1 + size % std::size(kDepths));
  const t_Font original = t_Windows[window].Font;

  t_WindowFont(window, t_LoadFontResource("fuzz.font"));
  drawEveryCell(window);
  // Held pixels are drawn from the text block at release, with this font.
  if (t_HoldPixels(window)) {
    drawEveryCell(window);
    t_ReleasePixels(window);
  }
  t_WindowFont(window, original);

  t_InitWindow(kFontsOwnWindow, 1, 3, 2, 16, "fuzz.font");
  drawEveryCell(kFontsOwnWindow);
}
