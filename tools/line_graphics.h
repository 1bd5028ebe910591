#pragma once
// The glyph cell of the generated fonts and the line and block graphics that
// the generator draws itself instead of taking them from the outline font.
#include <array>
#include <cstdint>

namespace fontgen {

inline constexpr int kGlyphWidth = 16;
inline constexpr int kGlyphHeight = 32;
// Rows from the top of the cell to the baseline.
inline constexpr int kBaseline = 25;

// Coverage per pixel, 0 paper .. 255 ink, rows top first.
using Glyph = std::array<uint8_t, kGlyphWidth * kGlyphHeight>;

// Strokes of the drawn graphics follow the weight of the text beside them.
enum class Weight { Regular, Bold };

// True when the generator draws this code itself (18, 19, 127, 128-159); then
// `glyph` holds the drawing.
bool drawLineGraphic(int code, Weight weight, Glyph& glyph);

}  // namespace fontgen
