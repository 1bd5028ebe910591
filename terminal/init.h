#pragma once
// Setting up a graphic window and placing its blocks in the video memory.
#include <cstdint>
#include <string>

#include "terminal/window.h"

// Short form: automatic refresh, title bar shown, size from the font.
void t_InitWindow(uint8_t window, Int bitDepth, Int columns, Int lines, Int border, const std::string& fontName);
// Full form.
void t_InitWindow(uint8_t window, Int bitDepth, bool autoUpdate, Int width, Int height, Int borderWidth,
                  Int borderHeight, const t_Font& font, bool titleVisible);
// Bytes of the graphic block of an image (0 for an unsupported depth).
Int t_GraphicBlockSize(Int width, Int height, Int bitDepth);
// Overlap-safe move inside the video memory; a count below 1 does nothing.
void t_MoveVideoMemory(Int source, Int destination, Int count);
