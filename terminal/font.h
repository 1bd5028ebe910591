#pragma once
// Font files: loading and giving a window another font.
#include <cstdint>
#include <string>

#include "terminal/window.h"

// Reads "<resources>/<name>"; every failure prints its diagnostic and answers
// an empty font (no Data).
t_Font t_LoadFontResource(const std::string& name);
void t_WindowFont(uint8_t window, const t_Font& font);
