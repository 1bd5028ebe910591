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

// Held-back pixels. While much text goes by, a window's text block is kept
// up to date cell by cell, but its pixel block is drawn only when something
// needs it: a picture is due, the printing pauses or ends. Then every text
// line changed since is drawn from the text block at once, so lines that
// scroll away in between are never drawn and scrolling moves only the text
// block. A picture taken meanwhile shows an earlier state the printing passed
// through. Only the program thread draws and scrolls.
//
// Starts holding; false (nothing held) where a cell's pixels are not wholly
// given by its text block: a font without every code as grey glyphs, or an
// image wider than its text columns.
bool t_HoldPixels(uint8_t window);
bool t_PixelsHeld(uint8_t window);
// Draws the changed lines and goes on holding.
void t_DrawHeldPixels(uint8_t window);
// Draws the changed lines and stops holding.
void t_ReleasePixels(uint8_t window);
// Draws every held window (the printing is about to wait).
void t_DrawAllHeldPixels();
// Any thread: a picture of the window is due. The printing draws at its next
// line end (t_ServePictureWish).
void t_WantPicture(uint8_t window);
void t_ServePictureWish(uint8_t window);
// Text lines whose cells moved in the text block alone (a held scroll).
void t_HeldLinesChanged(uint8_t window, Int first, Int last);
