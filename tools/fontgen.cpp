// quorvel_fontgen: renders DejaVu Sans Mono into the terminal's two bitmap
// font files.
//
//   quorvel_fontgen OUTPUT_DIR [BOLD_TTF REGULAR_TTF]
//
// Each file has 16 x 32 grey glyphs for codes 0-255 (one coverage byte per
// pixel), compressed with LZW (format 102). The header's size field holds the
// length of the uncompressed glyph data, 131072 bytes.
//
// Glyphs: Latin-1 32-126 and 161-255 from the outline font; 160 (no-break
// space) and 0-31 blank, except 18 and 19, which with 127 and 128-159 are
// line and block graphics drawn here so that they join from cell to cell.
//
// The output is a pure function of the inputs, but the hinted outlines depend
// on FreeType's TrueType interpreter: the committed files were made with
// FreeType 2.12 (Debian 12) and DejaVu 2.37; another version may differ by a
// few grey levels.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/font_lzw.h"
#include "tools/line_graphics.h"

namespace fontgen {
namespace {

constexpr int kCodes = 256;
constexpr size_t kGlyphBytes = sizeof(Glyph);
constexpr size_t kDataBytes = kCodes * kGlyphBytes;  // 131072
// 26 px text gives a hinted advance of exactly 16 px and keeps the bold
// face's ink in rows 1-30 of the cell.
constexpr FT_F26Dot6 kCharHeight = 26 * 64;

struct FontJob {
  const char* fileName;
  Weight weight;
  std::string outline;
};

class FreeType {
 public:
  FreeType() {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType cannot start");
    // FREETYPE_PROPERTIES in the environment could choose another
    // interpreter; pin the default one so that the output stays the same.
    FT_UInt interpreter = TT_INTERPRETER_VERSION_40;
    FT_Property_Set(library_, "truetype", "interpreter-version", &interpreter);
  }
  ~FreeType() { FT_Done_FreeType(library_); }
  FreeType(const FreeType&) = delete;
  FreeType& operator=(const FreeType&) = delete;
  FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
};

class Face {
 public:
  Face(FT_Library library, const std::string& path) {
    if (FT_New_Face(library, path.c_str(), 0, &face_) != 0) throw std::runtime_error("cannot open font " + path);
    if (FT_Set_Char_Size(face_, 0, kCharHeight, 72, 72) != 0) throw std::runtime_error("cannot size font " + path);
  }
  ~Face() { FT_Done_Face(face_); }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  FT_Face get() const { return face_; }

 private:
  FT_Face face_ = nullptr;
};

bool fromOutlineFont(int code) { return (code >= 32 && code <= 126) || (code >= 161 && code <= 255); }

// The hinted glyph with the pen at the left edge of the cell on the
// baseline; anything outside the cell is cut off (in DejaVu Sans Mono Bold
// that is one pixel of coverage 1 left of the cell in the Ø).
Glyph renderCharacter(FT_Face face, int code) {
  // Latin-1 codes are the Unicode scalars U+0000-U+00FF.
  if (FT_Get_Char_Index(face, static_cast<FT_ULong>(code)) == 0)
    throw std::runtime_error("font has no glyph for code " + std::to_string(code));
  if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_BITMAP) != 0 ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
    throw std::runtime_error("cannot render code " + std::to_string(code));
  const FT_GlyphSlot slot = face->glyph;
  if (slot->advance.x != kGlyphWidth * 64)
    throw std::runtime_error("advance of code " + std::to_string(code) + " is not " + std::to_string(kGlyphWidth));
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0)
    throw std::runtime_error("unexpected bitmap mode for code " + std::to_string(code));
  Glyph glyph{};
  for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
    const int y = kBaseline - slot->bitmap_top + row;
    if (y < 0 || y >= kGlyphHeight) continue;
    for (int column = 0; column < static_cast<int>(bitmap.width); ++column) {
      const int x = slot->bitmap_left + column;
      if (x < 0 || x >= kGlyphWidth) continue;
      glyph[y * kGlyphWidth + x] = bitmap.buffer[row * bitmap.pitch + column];
    }
  }
  return glyph;
}

std::vector<uint8_t> glyphData(FT_Library library, const FontJob& job) {
  Face face(library, job.outline);
  std::vector<uint8_t> data;
  data.reserve(kDataBytes);
  for (int code = 0; code < kCodes; ++code) {
    Glyph glyph{};
    if (!drawLineGraphic(code, job.weight, glyph) && fromOutlineFont(code)) glyph = renderCharacter(face.get(), code);
    data.insert(data.end(), glyph.begin(), glyph.end());
  }
  return data;
}

void putBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

std::vector<uint8_t> fontFile(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> file;
  file.push_back(16);  // header size
  for (const char c : {'q', 'x', 'f', 'n'}) file.push_back(static_cast<uint8_t>(c));
  file.push_back(102);  // grey glyphs, compressed
  putBigEndian(file, data.size(), 4);
  file.push_back(0);    // first character
  file.push_back(kCodes - 1);  // last character
  file.push_back(kGlyphWidth);
  file.push_back(kGlyphHeight);
  putBigEndian(file, 0, 2);  // reserved
  const std::vector<uint8_t> compressed = compressGlyphData(data);
  file.insert(file.end(), compressed.begin(), compressed.end());
  return file;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace
}  // namespace fontgen

int main(int argc, char** argv) {
  using namespace fontgen;
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [BOLD_TTF REGULAR_TTF]\n", argv[0]);
    return 2;
  }
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  const FontJob jobs[] = {
      {"MenloBold 16x32.font", Weight::Bold, argc == 4 ? argv[2] : dejavu + "DejaVuSansMono-Bold.ttf"},
      {"MenloRegular 16x32.font", Weight::Regular, argc == 4 ? argv[3] : dejavu + "DejaVuSansMono.ttf"},
  };
  try {
    FreeType freetype;
    for (const FontJob& job : jobs) {
      const std::vector<uint8_t> file = fontFile(glyphData(freetype.get(), job));
      writeFile(std::filesystem::path(argv[1]) / job.fileName, file);
      std::printf("%s: %zu bytes, code width %u\n", job.fileName, file.size(), file[16]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvel_fontgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
