// A font file's bytes into the font loader, as a window's font is read from
// the resource folder; the font is then drawn with: given to a window that
// has text cells of another size, and used to set up a window of its own.
#include "files/resources.h"
#include "fuzz/harness.h"
#include "terminal/font.h"
#include "terminal/glyph.h"
#include "terminal/init.h"
#include "terminal/window.h"

namespace {

constexpr Int kDepths[] = {1, 4, 8, 16, 24, 32};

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
  static const uint8_t window = [] {
    fuzz_Start();
    f_SetResourceDirectory(fuzz_ScratchFolder());
    return fuzz_TextWindow(1, 12, 3);
  }();
  fuzz_WriteScratchFile("fuzz.font", data, size);
  const t_Font original = t_Windows[window].Font;

  t_WindowFont(window, t_LoadFontResource("fuzz.font"));
  drawEveryCell(window);
  // Held pixels are drawn from the text block at release, with this font.
  if (t_HoldPixels(window)) {
    drawEveryCell(window);
    t_ReleasePixels(window);
  }
  t_WindowFont(window, original);

  // The depth varies with the input so that every glyph renderer meets it.
  t_InitWindow(2, kDepths[size % std::size(kDepths)], 3, 2, 16, "fuzz.font");
  drawEveryCell(2);
}
