/*
 * Reads and writes a window's text cells as UTF-8 strings and turns a mouse click into a cell.
 * Each function first checks the window with t_Check and gives up, with an empty or -1 result,
 * when that fails. t_GetScreen reads the cell bytes line by line, each becoming the code point of
 * the same value, and with a separator trims trailing spaces and trailing empty lines. t_SetScreen
 * goes the other way from the top-left cell.
 */
#include "terminal/readback.h"

#include <unicode/utf8.h>

#include <string>
#include <vector>

#include "terminal/check.h"
#include "terminal/events.h"
#include "terminal/glyph.h"
#include "terminal/window.h"
#include "util/bytes.h"

namespace {

constexpr uint8_t kCarriageReturn = 13;

// A cell's byte as the character with that code (128-255 become U+0080..U+00FF).
void appendCharacter(std::string& out, uint8_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else {
    // Two-byte UTF-8: 0xE9 becomes 0xC3 0xA9.
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Lines split at every carriage return, each without trailing spaces, and no
// empty lines at the end (one line stays).
std::string withoutTrailingBlanks(const std::string& screen) {
  // Splits at byte 13 whatever separator t_GetScreen used.
  std::vector<Bytes> lines = u_SplitBytes(Bytes(screen.begin(), screen.end()), kCarriageReturn);
  for (Bytes& line : lines)
    while (!line.empty() && line.back() == ' ') line.pop_back();
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  const Bytes joined = u_JoinBytes(lines, kCarriageReturn);
  return std::string(joined.begin(), joined.end());
}

// The 1-based cell that holds a pixel offset.
Int cellAt(Int position, Int glyphSize) { return glyphSize == 0 ? 1 : position / glyphSize + 1; }

}  // namespace

std::string t_GetScreen(uint8_t window, const std::string& separator) {
  const t_Window* w = t_Check("t_GetScreen", window, t_Need::Text);
  if (!w) return "";
  const Int columns = w->TextWidth, lines = w->TextHeight;
  const uint8_t* characters = t_memory.load(std::memory_order_acquire) + w->TextMemoryStart;
  std::string screen;
  // Two bytes per cell, the most appendCharacter writes.
  screen.reserve(static_cast<size_t>(lines * (columns * 2 + static_cast<Int>(separator.size()))));
  for (Int line = 1; line <= lines; ++line) {
    for (Int column = 1; column <= columns; ++column)
      appendCharacter(screen, characters[t_CellIndex(*w, column, line)]);
    screen += separator;
  }
  // With no separator every cell is kept, trailing spaces included.
  if (separator.empty()) return screen;
  return withoutTrailingBlanks(screen);
}

void t_SetScreen(uint8_t window, const std::string& text) {
  const t_Window* w = t_Check("t_SetScreen", window, t_Need::Text);
  if (!w) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t length = text.size();
  Int column = 1, line = 1;
  for (size_t i = 0; i < length;) {
    UChar32 scalar = 0;
    // Advances i past one scalar; ill-formed bytes give U+FFFD.
    U8_NEXT_OR_FFFD(bytes, i, length, scalar);
    // Only the low byte is drawn: U+00E9 gives 0xE9, undoing appendCharacter, while U+20AC gives
    // 0xAC and U+FFFD gives 0xFD.
    t_PrintSymbol(window, static_cast<uint8_t>(scalar & 0xFF), w->TextColor, column, line);
    if (++column > w->TextWidth) {
      column = 1;
      ++line;
    }
  }
}

Int t_ScrnAsc(uint8_t window, Int column, Int line) {
  const t_Window* w = t_Check("t_ScrnAsc", window, t_Need::Text);
  if (!w) return -1;
  // A cell outside the window answers -1, as a failed check does.
  if (column < 1 || column > w->TextWidth || line < 1 || line > w->TextHeight) return -1;
  return t_memory.load(std::memory_order_acquire)[w->TextMemoryStart + t_CellIndex(*w, column, line)];
}

t_TextPosition t_GetMouseText(uint8_t window) {
  const t_Window* w = t_Check("t_GetMouseText", window, t_Need::Text);
  if (!w) return {-1, -1};
  t_Event click;
  // Removes the first queued mouse event of this window only; with none, -1, -1.
  if (!t_MouseQueue.takeFirst([window](const t_Event& e) { return e.Window == window; }, click)) return {-1, -1};
  t_LastMouseEvent = click;
  // Pixel offsets become 1-based cells: ClickX 17 with an 8-pixel font is column 3.
  return {cellAt(click.ClickX, w->Font.Width), cellAt(click.ClickY, w->Font.Height)};
}
