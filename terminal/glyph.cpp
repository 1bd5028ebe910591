#include "terminal/glyph.h"

#include <array>
#include <atomic>
#include <bitset>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "terminal/check.h"
#include "terminal/window.h"
#include "util/diag.h"
#include "util/text.h"

namespace {

constexpr const char* kName = "t_PrintSymbol";

struct Rgb {
  uint8_t red, green, blue;
};

Rgb paletteRgb(int index) {
  const auto i = static_cast<size_t>(index);
  return {t_PaletteRed[i], t_PaletteGreen[i], t_PaletteBlue[i]};
}

// One channel of the blend. Each product is divided on its own, not their
// sum: the two truncations are part of the expected picture.
inline int blend(int g, int ink, int paper) { return (g * ink) / 255 + ((255 - g) * paper) / 255; }

// Where the glyph goes: the first byte of its top row, the row stride in
// bytes and the glyph's first image column (needed where pixels share bytes).
struct Target {
  uint8_t* top;
  Int stride;
  Int x0;
  Int width, height;
  const uint8_t* glyph;
};

int grey(Rgb c) { return (c.red + c.green + c.blue) / 3; }

template <class Value>
using LevelTable = std::array<Value, 256>;

// The value written for each coverage level depends only on the depth's
// rule and the ink and paper indices: each table is made once per colour
// pair (ink * 16 + paper) on first use and serves every later glyph.
template <class Value, LevelTable<Value> (*Make)(Rgb, Rgb)>
const LevelTable<Value>& levelTable(int ink, int paper) {
  struct Cache {
    std::array<LevelTable<Value>, 256> tables;
    std::bitset<256> made;
  };
  thread_local std::unique_ptr<Cache> cache = std::make_unique<Cache>();
  const auto pair = static_cast<size_t>(ink * 16 + paper);
  if (!cache->made[pair]) {
    cache->tables[pair] = Make(paletteRgb(ink), paletteRgb(paper));
    cache->made[pair] = true;
  }
  return cache->tables[pair];
}

LevelTable<Rgb> makeRgb(Rgb ink, Rgb paper) {
  LevelTable<Rgb> table;
  table[0] = paper;
  for (int g = 1; g < 256; ++g)
    table[static_cast<size_t>(g)] = {static_cast<uint8_t>(blend(g, ink.red, paper.red)),
                                     static_cast<uint8_t>(blend(g, ink.green, paper.green)),
                                     static_cast<uint8_t>(blend(g, ink.blue, paper.blue))};
  return table;
}

LevelTable<uint8_t> makeGrey(Rgb ink, Rgb paper) {
  LevelTable<uint8_t> table;
  for (int g = 0; g < 256; ++g) table[static_cast<size_t>(g)] = static_cast<uint8_t>(blend(g, grey(ink), grey(paper)));
  return table;
}

LevelTable<uint8_t> makeNibble(Rgb ink, Rgb paper) {
  LevelTable<uint8_t> table;
  for (int g = 0; g < 256; ++g)
    table[static_cast<size_t>(g)] = static_cast<uint8_t>(t_NearestPaletteIndex(
        blend(g, ink.red, paper.red), blend(g, ink.green, paper.green), blend(g, ink.blue, paper.blue)));
  return table;
}

LevelTable<bool> makeBit(Rgb ink, Rgb paper) {
  LevelTable<bool> table;
  for (int g = 0; g < 256; ++g) {
    const int h = 255 - g;
    const int sum = (g * ink.red) / 255 + (g * ink.green) / 255 + (g * ink.blue) / 255 + (h * paper.red) / 255 +
                    (h * paper.green) / 255 + (h * paper.blue) / 255;
    table[static_cast<size_t>(g)] = sum / 3 >= 128;
  }
  return table;
}

void renderRgb(const Target& t, const LevelTable<Rgb>& table, Int bytesPerPixel) {
  // At 32 bits the pixel begins with its alpha byte, which stays as it is.
  uint8_t* row = t.top + (bytesPerPixel == 4 ? 1 : 0);
  const uint8_t* coverage = t.glyph;
  for (Int py = 0; py < t.height; ++py, row += t.stride, coverage += t.width) {
    uint8_t* pixel = row;
    for (Int px = 0; px < t.width; ++px, pixel += bytesPerPixel) {
      const Rgb c = table[coverage[px]];
      pixel[0] = c.red;
      pixel[1] = c.green;
      pixel[2] = c.blue;
    }
  }
}

// 8 bits: the pixel byte; 16 bits: only the second byte of the pixel.
void renderGrey(const Target& t, const LevelTable<uint8_t>& table, Int bytesPerPixel) {
  uint8_t* row = t.top + (bytesPerPixel - 1);
  const uint8_t* coverage = t.glyph;
  for (Int py = 0; py < t.height; ++py, row += t.stride, coverage += t.width) {
    uint8_t* pixel = row;
    for (Int px = 0; px < t.width; ++px, pixel += bytesPerPixel) *pixel = table[coverage[px]];
  }
}

void renderNibbles(const Target& t, const LevelTable<uint8_t>& table) {
  uint8_t* row = t.top;
  const uint8_t* coverage = t.glyph;
  for (Int py = 0; py < t.height; ++py, row += t.stride, coverage += t.width) {
    for (Int px = 0; px < t.width; ++px) {
      const uint8_t index = table[coverage[px]];
      const Int x = t.x0 + px;
      uint8_t& byte = row[x / 2];
      byte =
          x % 2 == 0 ? static_cast<uint8_t>((byte & 0x0F) | (index << 4)) : static_cast<uint8_t>((byte & 0xF0) | index);
    }
  }
}

void renderBits(const Target& t, const LevelTable<bool>& table) {
  uint8_t* row = t.top;
  const uint8_t* coverage = t.glyph;
  for (Int py = 0; py < t.height; ++py, row += t.stride, coverage += t.width) {
    for (Int px = 0; px < t.width; ++px) {
      const Int x = t.x0 + px;
      const auto mask = static_cast<uint8_t>(0x80 >> (x % 8));
      uint8_t& byte = row[x / 8];
      byte = table[coverage[px]] ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    }
  }
}

// Draws the glyph of code into the cell; the caller has checked that the
// cell lies inside the image and that the glyph lies inside the font data.
void renderGlyph(const t_Window& w, uint8_t* video, uint8_t code, int ink, int paper, Int column, Int line) {
  const Int depth = w.BitDepth, width = w.Width;
  const Int fontWidth = w.Font.Width, fontHeight = w.Font.Height;
  const Int x0 = (column - 1) * fontWidth, y0 = (line - 1) * fontHeight;
  const Int stride = width * depth / 8;
  const uint8_t* glyph = w.Font.Data.data() + static_cast<Int>(code) * fontWidth * fontHeight;
  uint8_t* rowStart = video + w.MemoryStart + y0 * stride;
  switch (depth) {
    case 32:
      renderRgb({rowStart + x0 * 4, stride, x0, fontWidth, fontHeight, glyph}, levelTable<Rgb, makeRgb>(ink, paper), 4);
      break;
    case 24:
      renderRgb({rowStart + x0 * 3, stride, x0, fontWidth, fontHeight, glyph}, levelTable<Rgb, makeRgb>(ink, paper), 3);
      break;
    case 16:
      renderGrey({rowStart + x0 * 2, stride, x0, fontWidth, fontHeight, glyph},
                 levelTable<uint8_t, makeGrey>(ink, paper), 2);
      break;
    case 8:
      renderGrey({rowStart + x0, stride, x0, fontWidth, fontHeight, glyph}, levelTable<uint8_t, makeGrey>(ink, paper), 1);
      break;
    case 4:
      renderNibbles({rowStart, stride, x0, fontWidth, fontHeight, glyph}, levelTable<uint8_t, makeNibble>(ink, paper));
      break;
    case 1:
      renderBits({rowStart, stride, x0, fontWidth, fontHeight, glyph}, levelTable<bool, makeBit>(ink, paper));
      break;
    default:
      break;
  }
}

std::string windowPrefix(uint8_t window) { return std::string(kName) + ": Window #" + std::to_string(window); }

// A window whose pixels are held back: whether, whether a picture waits for
// them, and which text lines changed since they were last drawn (program
// thread only).
struct HeldPixels {
  std::atomic<bool> on{false};
  std::atomic<bool> pictureWanted{false};
  std::vector<uint8_t> changed;  // by text line, from line 1 at index 0
};
std::array<HeldPixels, 8> held;

// A line that changes while held counts as a change of the window's picture
// once, so that the refresh thread asks for the held lines to be drawn.
void markChanged(uint8_t window, Int line) {
  auto& changed = held[window].changed;
  if (line < 1 || static_cast<size_t>(line) > changed.size() || changed[static_cast<size_t>(line - 1)]) return;
  changed[static_cast<size_t>(line - 1)] = 1;
  t_PixelsChanged(window);
}

bool cellsMakeThePicture(const t_Window& w) {
  const t_Font& font = w.Font;
  const Int depth = w.BitDepth;
  return w.Initialized && w.TextMemoryStart >= 0 && font.Format == 2 && font.Start == 0 && font.End == 255 &&
         font.Width > 0 && font.Height > 0 &&
         static_cast<Int>(font.Data.size()) >= 256 * font.Width * font.Height && w.Width == w.TextWidth * font.Width &&
         w.Height >= w.TextHeight * font.Height &&
         (depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32);
}

}  // namespace

bool t_HoldPixels(uint8_t window) {
  if (!t_IsGraphicWindow(window) || !t_MemoryInitDone.load()) return false;
  HeldPixels& h = held[window];
  if (h.on.load()) return true;
  const t_Window& w = t_Windows[window];
  if (!cellsMakeThePicture(w)) return false;
  h.changed.assign(static_cast<size_t>(w.TextHeight), 0);
  h.on = true;
  return true;
}

bool t_PixelsHeld(uint8_t window) { return t_IsGraphicWindow(window) && held[window].on.load(); }

void t_DrawHeldPixels(uint8_t window) {
  if (!t_PixelsHeld(window)) return;
  HeldPixels& h = held[window];
  h.pictureWanted = false;
  const t_Window& w = t_Windows[window];
  uint8_t* video = t_memory.load();
  const uint8_t* codes = video + w.TextMemoryStart;
  const uint8_t* colors = video + t_ColorPlane(w);
  for (Int line = 1; line <= static_cast<Int>(h.changed.size()); ++line) {
    if (!h.changed[static_cast<size_t>(line - 1)]) continue;
    h.changed[static_cast<size_t>(line - 1)] = 0;
    for (Int column = 1; column <= w.TextWidth; ++column) {
      const Int index = t_CellIndex(w, column, line);
      renderGlyph(w, video, codes[index], colors[index] >> 4, colors[index] & 0x0F, column, line);
    }
    t_PixelsChanged(window);
  }
}

void t_ReleasePixels(uint8_t window) {
  t_DrawHeldPixels(window);
  if (t_IsGraphicWindow(window)) held[window].on = false;
}

void t_DrawAllHeldPixels() {
  for (uint8_t n = 0; n < t_GraphicWindows; ++n) t_DrawHeldPixels(n);
}

void t_WantPicture(uint8_t window) {
  if (t_IsGraphicWindow(window)) held[window].pictureWanted = true;
}

void t_ServePictureWish(uint8_t window) {
  if (t_IsGraphicWindow(window) && held[window].pictureWanted.load(std::memory_order_relaxed)) t_DrawHeldPixels(window);
}

void t_HeldLinesChanged(uint8_t window, Int first, Int last) {
  if (!t_PixelsHeld(window)) return;
  for (Int line = first; line <= last; ++line) markChanged(window, line);
}

int t_NearestPaletteIndex(int red, int green, int blue) {
  if (red == green && green == blue) {
    const int sum = red + green + blue;
    if (sum < 192) return 0;
    if (sum < 384) return 5;
    if (sum < 576) return 10;
    return 15;
  }
  int best = 65535, bestIndex = 0;
  for (int i = 0; i < 16; ++i) {
    const Rgb c = paletteRgb(i);
    const int dr = red - c.red, dg = green - c.green, db = blue - c.blue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best) {
      best = distance;
      bestIndex = i;
    }
  }
  return bestIndex;
}

void t_WriteToStandardOutput(uint8_t code) {
  std::string text;
  u_AppendLatin1(text, code);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void t_PrintSymbol(uint8_t window, uint8_t code, uint8_t color, Int column, Int line) {
  if (!t_IsGraphicWindow(window)) {
    u_Diag(std::string(kName) + ": Window is not a graphic window.");
    return;
  }
  // The output target is honoured before the window is checked at all.
  const Int target = t_Windows[window].TextRedirectOutput;
  if (target == 2) {
    t_WriteToStandardOutput(code);
    return;
  }
  if (target != 1) return;
  t_Window* found = t_Check(kName, window, t_Need::Text);
  if (!found) return;
  const t_Window& w = *found;
  if (w.Font.Data.empty()) {
    u_Diag(windowPrefix(window) + " not initialized.");
    return;
  }
  const t_Font& font = w.Font;
  // Beyond the right and bottom edges, this also refuses cells before the
  // first column or line and cells outside the text block (possible after
  // t_WindowFont gave the window a smaller font).
  if (column < 1 || line < 1 || column > w.TextWidth || line > w.TextHeight || w.Width < font.Width * column ||
      w.Height < font.Height * line) {
    u_Diag(windowPrefix(window) + " illegal coordinates (x = " + std::to_string(column) +
           ", y = " + std::to_string(line) + ").");
    return;
  }

  const bool inverse = w.TextInverse;
  const int ink = inverse ? (color & 0x0F) : (color >> 4);
  const int paper = inverse ? (color >> 4) : (color & 0x0F);
  uint8_t* video = t_memory.load();

  if (held[window].on.load(std::memory_order_relaxed)) {
    markChanged(window, line);  // drawn from the text block later
  } else if (font.Start <= code && code <= font.End) {
    if (font.Format == 2) {
      const Int glyphSize = font.Width * font.Height;
      const bool glyphInData = font.Width > 0 && font.Height > 0 &&
                               (static_cast<Int>(code) + 1) * glyphSize <= static_cast<Int>(font.Data.size());
      if (glyphInData) {
        renderGlyph(w, video, code, ink, paper, column, line);
        t_PixelsChanged(window);
      }
    } else if (font.Format == 0 || font.Format == 100 || font.Format == 102) {
      u_Diag(std::string(kName) + ": Font format must be uncompressed grey for text-printing.");
    } else {
      u_Diag(std::string(kName) + ": Illegal font format.");
    }
  }

  const Int index = t_CellIndex(w, column, line);
  video[w.TextMemoryStart + index] = code;
  video[t_ColorPlane(w) + index] = static_cast<uint8_t>(ink * 16 + paper);
}

void t_PrintSymbol(uint8_t window, uint8_t code, Int column, Int line) {
  if (const t_Window* w = t_Check(kName, window, t_Need::Text)) t_PrintSymbol(window, code, w->TextColor, column, line);
}

void t_PrintSymbol(uint8_t window, uint8_t code) {
  if (const t_Window* w = t_Check(kName, window, t_Need::Text))
    t_PrintSymbol(window, code, w->TextColor, w->TextHpos, w->TextVpos);
}
