#include "terminal/font.h"

#include <algorithm>

#include "files/file_access.h"
#include "files/places.h"
#include "terminal/check.h"
#include "terminal/glyph.h"
#include "util/diag.h"
#include "util/lzw.h"

namespace {

// A refused file: the header size byte, nothing else.
t_Font refusedFont(uint8_t headerSize) {
  t_Font font;
  font.HeaderSize = headerSize;
  return font;
}

// Glyph data is indexed from code 0, so a whole font needs at most this many
// bytes; a compressed stream may not decode to more than that (or a small
// multiple of its own length, for fonts whose header gives no size).
size_t decodeLimit(const t_Font& font, size_t codes) {
  const auto glyphBytes = static_cast<size_t>(256 * font.Width * font.Height);
  return std::max(glyphBytes, 64 * (codes + 1));
}

}  // namespace

t_Font t_LoadFontResource(const std::string& name) {
  const Bytes file = getbinaryfromfile(f_ResourceDirectory() + name);
  if (file.empty()) {
    u_Diag("t_LoadFontResource: Could not load file \u201E" + name + "\u201C");
    return t_Font{};
  }
  const uint8_t headerSize = file[0];
  if (file.size() < headerSize) {
    u_Diag("t_LoadFontResource: Invalid header size");
    return refusedFont(headerSize);
  }
  // Header bytes beyond a short file's end read as 0.
  auto at = [&](size_t i) -> Int { return i < file.size() ? file[i] : 0; };
  if (at(1) != 'q' || at(2) != 'x' || at(3) != 'f' || at(4) != 'n') {
    u_Diag("t_LoadFontResource: Invalid file type");
    return refusedFont(headerSize);
  }
  t_Font font;
  font.HeaderSize = headerSize;
  font.Identifier.assign(file.begin() + 1, file.begin() + 5);
  font.Format = at(5);
  font.Size = at(6) << 24 | at(7) << 16 | at(8) << 8 | at(9);
  font.Start = static_cast<uint8_t>(at(10));
  font.End = static_cast<uint8_t>(at(11));
  font.Width = at(12);
  font.Height = at(13);
  font.Reserved = at(14) << 8 | at(15);
  font.Data.assign(file.begin() + headerSize, file.end());
  if (font.Format == 100 || font.Format == 102) {
    if (!font.Data.empty()) {
      const Bytes stream(font.Data.begin() + 1, font.Data.end());
      const std::vector<Int> codes = u_UnpackBits(stream, font.Data[0]);
      font.Data = u_LzwDecode(codes, decodeLimit(font, codes.size()));
    }
    font.Format = font.Format == 100 ? 0 : 2;
  }
  return font;
}

void t_WindowFont(uint8_t window, const t_Font& font) {
  t_Window* w = t_Check("t_WindowFont", window, t_Need::Initialized);
  if (!w) return;
  t_ReleasePixels(window);  // what was held is drawn with the old font
  w->Font = font;
}
