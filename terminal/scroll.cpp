#include "terminal/scroll.h"

#include <string>

#include "terminal/check.h"
#include "terminal/glyph.h"
#include "terminal/init.h"
#include "terminal/output.h"
#include "terminal/window.h"
#include "util/text.h"

namespace {

constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kRuleGlyph = 156;
constexpr uint8_t kTitleFillGlyph = 159;
constexpr uint8_t kTitleLeftGlyph = 18;
constexpr uint8_t kTitleRightGlyph = 19;

// The area is only ever set inside the window; a record written otherwise
// must still not make the cell loops read outside the text block.
bool areaInWindow(const t_Window& w) {
  return 1 <= w.TextFirstColumn && w.TextFirstColumn <= w.TextLastColumn && w.TextLastColumn <= w.TextWidth &&
         1 <= w.TextFirstLine && w.TextFirstLine <= w.TextLastLine && w.TextLastLine <= w.TextHeight;
}

bool rectInWindow(const t_Window& w, Int firstColumn, Int firstLine, Int lastColumn, Int lastLine) {
  return 1 <= firstColumn && firstColumn <= lastColumn && lastColumn <= w.TextWidth && 1 <= firstLine &&
         firstLine <= lastLine && lastLine <= w.TextHeight;
}

struct Cell {
  uint8_t code, color;
};

Cell storedCell(const t_Window& w, Int column, Int line) {
  const uint8_t* video = t_memory.load();
  const Int index = t_CellIndex(w, column, line);
  return {video[w.TextMemoryStart + index], video[t_ColorPlane(w) + index]};
}

// First byte of an image pixel, counted row by row from the block's start.
Int pixelAddress(const t_Window& w, Int row, Int pixel) {
  return w.MemoryStart + (row * w.Width + pixel) * w.BitDepth / 8;
}
// One past the byte that holds the pixel just before (row, pixel): pixels
// share bytes at 1 and 4 bits, and the last pixel's byte must move too.
Int pixelEndAddress(const t_Window& w, Int row, Int pixel) {
  return w.MemoryStart + ((row * w.Width + pixel) * w.BitDepth + 7) / 8;
}

// Block moves need whole glyph rows inside the image; a window whose font
// was replaced by a larger one is redrawn cell by cell instead.
bool blockMovePossible(const t_Window& w) {
  const Int fontWidth = w.Font.Width, fontHeight = w.Font.Height;
  return w.TextFirstColumn == 1 && w.TextLastColumn == w.TextWidth && fontWidth > 0 && fontHeight > 0 &&
         w.TextWidth * fontWidth <= w.Width && w.TextLastLine * fontHeight <= w.Height;
}

// Moves text lines first..last (both planes and their pixel rows) by
// delta lines (-1 up, +1 down) over the full width.
void moveLines(const t_Window& w, Int first, Int last, Int delta) {
  if (first > last) return;
  const Int textWidth = w.TextWidth;
  const Int cells = (last - first + 1) * textWidth;
  const Int from = t_CellIndex(w, 1, first), to = t_CellIndex(w, 1, first + delta);
  t_MoveVideoMemory(t_ColorPlane(w) + from, t_ColorPlane(w) + to, cells);
  t_MoveVideoMemory(w.TextMemoryStart + from, w.TextMemoryStart + to, cells);
  const auto window = static_cast<uint8_t>(&w - t_Windows.data());
  if (t_PixelsHeld(window)) {
    t_HeldLinesChanged(window, first + delta, last + delta);
    return;
  }

  const Int fontHeight = w.Font.Height;
  const Int lineBytes = w.BitDepth * fontHeight * w.Width / 8;
  const Int start = pixelAddress(w, (first - 1) * fontHeight, 0);
  const Int end = pixelEndAddress(w, last * fontHeight - 1, w.TextLastColumn * w.Font.Width);
  t_MoveVideoMemory(start, start + delta * lineBytes, end - start);
  t_PixelsChanged(window);
}

// Redraws every area cell of line from the stored cell of sourceLine, with
// the stored colours as they are.
void redrawLine(uint8_t window, t_Window& w, Int line, Int sourceLine) {
  for (Int column = w.TextFirstColumn; column <= w.TextLastColumn; ++column) {
    const Cell cell = storedCell(w, column, sourceLine);
    t_PrintSymbol(window, cell.code, cell.color, column, line);
  }
}

void fill(uint8_t window, const t_Window& w, Int firstColumn, Int lastColumn, Int line, uint8_t code) {
  for (Int column = firstColumn; column <= lastColumn; ++column) t_PrintSymbol(window, code, w.TextColor, column, line);
}

void clearEndOfLine(uint8_t window, const t_Window& w) {
  fill(window, w, w.TextHpos, w.TextLastColumn, w.TextVpos, kSpace);
}

void textHline(uint8_t window, const t_Window& w, Int firstColumn, Int lastColumn, Int line, uint8_t code) {
  if (lastColumn < firstColumn) return;
  fill(window, w, firstColumn, lastColumn, line, code);
}

// Redraws the cells with TextInverse set to inverse, then restores it.
template <class Draw>
void withInverse(t_Window& w, bool inverse, Draw draw) {
  const bool saved = w.TextInverse;
  w.TextInverse = inverse;
  draw();
  w.TextInverse = saved;
}

// The string character of a Latin-1 code, in UTF-8.
std::string latin1Character(uint8_t code) {
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  return {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
}

void printGlyphs(uint8_t window, uint8_t code, Int count) {
  if (count < 1) return;
  t_Print(window, u_Repeat(latin1Character(code), count));
}

// Draws a glyph that is a control character as a string character, without
// running the control, and steps past it.
void printGlyphAtCursor(uint8_t window, uint8_t code) {
  t_PrintSymbol(window, code);
  t_CursorRight(window);
}

}  // namespace

void t_ScrollUp(uint8_t window) {
  t_Window* found = t_Check("t_ScrollUp", window, t_Need::Text);
  if (!found || found->ScrollLock || !areaInWindow(*found)) return;
  t_Window& w = *found;
  const Int first = w.TextFirstLine, last = w.TextLastLine;
  if (blockMovePossible(w)) {
    moveLines(w, first + 1, last, -1);
  } else {
    withInverse(w, false, [&] {
      for (Int line = first; line < last; ++line) redrawLine(window, w, line, line + 1);
    });
  }
  fill(window, w, w.TextFirstColumn, w.TextLastColumn, last, kSpace);
}

void t_ScrollDown(uint8_t window) {
  t_Window* found = t_Check("t_ScrollDown", window, t_Need::Text);
  if (!found || found->ScrollLock || !areaInWindow(*found)) return;
  t_Window& w = *found;
  const Int first = w.TextFirstLine, last = w.TextLastLine;
  if (blockMovePossible(w)) {
    moveLines(w, first, last - 1, +1);
  } else {
    withInverse(w, false, [&] {
      for (Int line = last; line > first; --line) redrawLine(window, w, line, line - 1);
    });
  }
  fill(window, w, w.TextFirstColumn, w.TextLastColumn, first, kSpace);
}

void t_ClearEndOfLine(uint8_t window) {
  if (const t_Window* w = t_Check("t_ClearEndOfLine", window, t_Need::Text)) clearEndOfLine(window, *w);
}

void t_ClearEndOfWindow(uint8_t window) {
  t_Window* found = t_Check("t_ClearEndOfWindow", window, t_Need::Text);
  if (!found) return;
  t_Window& w = *found;
  clearEndOfLine(window, w);
  const Int hpos = w.TextHpos, vpos = w.TextVpos, last = w.TextLastLine;
  if (vpos >= last) return;
  w.TextHpos = w.TextFirstColumn;
  for (Int line = vpos + 1; line <= last; ++line) {
    w.TextVpos = line;
    clearEndOfLine(window, w);
  }
  w.TextHpos = hpos;
  w.TextVpos = vpos;
}

void t_ClearRect(uint8_t window, Int firstColumn, Int firstLine, Int lastColumn, Int lastLine) {
  const t_Window* w = t_Check("t_ClearRect", window, t_Need::Text);
  if (!w || !rectInWindow(*w, firstColumn, firstLine, lastColumn, lastLine)) return;
  for (Int line = firstLine; line <= lastLine; ++line) fill(window, *w, firstColumn, lastColumn, line, kSpace);
}

void t_InvertRect(uint8_t window, Int firstColumn, Int firstLine, Int lastColumn, Int lastLine) {
  t_Window* w = t_Check("t_InvertRect", window, t_Need::Text);
  if (!w || !rectInWindow(*w, firstColumn, firstLine, lastColumn, lastLine)) return;
  withInverse(*w, true, [&] {
    for (Int line = firstLine; line <= lastLine; ++line)
      for (Int column = firstColumn; column <= lastColumn; ++column) {
        const Cell cell = storedCell(*w, column, line);
        t_PrintSymbol(window, cell.code, cell.color, column, line);
      }
  });
}

void t_Area(uint8_t window, Int firstColumn, Int firstLine, Int lastColumn, Int lastLine) {
  t_Window* w = t_Check("t_Area", window, t_Need::Initialized);
  if (!w) return;
  if (1 <= firstColumn && firstColumn <= lastColumn && lastColumn <= w->TextWidth) {
    w->TextFirstColumn = firstColumn;
    w->TextLastColumn = lastColumn;
  }
  if (1 <= firstLine && firstLine <= lastLine && lastLine <= w->TextHeight) {
    w->TextFirstLine = firstLine;
    w->TextLastLine = lastLine;
  }
  t_CursorHome(window);
}

void t_FullArea(uint8_t window) {
  t_Window* w = t_Check("t_FullArea", window, t_Need::Initialized);
  if (!w) return;
  w->TextFirstColumn = 1;
  w->TextLastColumn = w->TextWidth;
  w->TextFirstLine = 1;
  w->TextLastLine = w->TextHeight;
}

void t_TextHline(uint8_t window, Int firstColumn, Int lastColumn, Int line, uint8_t code) {
  if (const t_Window* w = t_Check("t_TextHline", window, t_Need::Text))
    textHline(window, *w, firstColumn, lastColumn, line, code);
}

void t_TextLine(uint8_t window) {
  const t_Window* w = t_Check("t_TextLine", window, t_Need::Text);
  if (!w) return;
  textHline(window, *w, w->TextHpos, w->TextLastColumn, w->TextVpos, kRuleGlyph);
  t_Cr(window);
}

void t_Header(uint8_t window, const std::string& left, const std::string& right) {
  const t_Window* w = t_Check("t_Header", window, t_Need::Text);
  if (!w) return;
  const std::string text = u_Justify(left, right, w->TextLastColumn - w->TextFirstColumn + 1);
  const Int length = u_Length(text);
  if (length > 0) {
    t_Print(window, u_Left(text, length - 1));
    // Drawn without stepping on, so a line as wide as the area neither
    // wraps nor scrolls; a character beyond Latin-1 shows as "?", as t_Print
    // shows it.
    const Int last = u_Asc(u_CharAt(text, length));
    t_PrintSymbol(window, static_cast<uint8_t>(last > 255 ? '?' : last));
  }
  if (w->TextLastLine - w->TextFirstLine + 1 < 2)
    t_Htab(window, 1);
  else
    t_Cr(window);
}

void t_TitleBar(uint8_t window, const std::string& title, Int width) {
  // Appended in order: GCC 12 at -O3 warns falsely (-Wrestrict) about the
  // insert at the front that `" " + std::string&&` makes.
  std::string framed(1, ' ');
  framed += u_Left(title, width > 4 ? width - 4 : 0);
  framed += ' ';
  const Int rest = width - u_Length(framed);
  const Int leftFill = (rest - 2) / 2;
  const Int rightFill = rest - 2 - leftFill;
  t_Normal(window);
  printGlyphs(window, kTitleFillGlyph, leftFill);
  printGlyphAtCursor(window, kTitleLeftGlyph);
  t_Inverse(window);
  t_Print(window, framed);
  t_Normal(window);
  printGlyphAtCursor(window, kTitleRightGlyph);
  printGlyphs(window, kTitleFillGlyph, rightFill);
}
