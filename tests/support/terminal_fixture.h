#pragma once
// A small synthetic font and a helper that sets up a terminal window with it.
#include <cstdint>
#include <string>

#include "terminal/window.h"

// Width 8, height 16, codes 0-255, uncompressed grey: coverage of pixel
// (px, py) of a glyph is a fixed pattern of the code that includes 0 and 255.
constexpr Int kTestFontWidth = 8;
constexpr Int kTestFontHeight = 16;
uint8_t testGlyphCoverage(uint8_t code, Int px, Int py);
// The font file's name; the file is written into the test resource folder,
// which becomes the program's resource folder.
const std::string& testFontName();

// Sets up window n (short form, border 16) with the test font, diagnostics
// silenced; answers its record.
t_Window& testWindow(uint8_t n, Int bitDepth, Int columns, Int lines);
