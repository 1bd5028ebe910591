#pragma once
// Drawing one character into one text cell.
#include <cstdint>

#include "util/types.h"

// Full form: the given colour byte, column and line (1-based, from the window's edges).
void t_PrintSymbol(uint8_t window, uint8_t code, uint8_t color, Int column, Int line);
// The window's TextColor at the given cell.
void t_PrintSymbol(uint8_t window, uint8_t code, Int column, Int line);
// The window's TextColor at the cursor cell.
void t_PrintSymbol(uint8_t window, uint8_t code);
// Output target 2: the character with that code on standard output.
void t_WriteToStandardOutput(uint8_t code);
// Palette index nearest to a colour (the 4-bit rule: greys by their sum).
int t_NearestPaletteIndex(int red, int green, int blue);
