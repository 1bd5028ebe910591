#pragma once
// The check every terminal operation runs first.
#include <cstdint>

#include "terminal/window.h"

// What an operation needs of its window.
enum class t_Need {
  Initialized,  // a set-up window
  Text,         // a set-up window with a text block
  TextFont,     // a text block and a font with glyph data (t_Print, t_PrintSmart)
};

// Answers the window's record, or prints the refusal with the operation's
// name ("t_CursorHome: Window #3 not initialized.") and answers nullptr.
t_Window* t_Check(const char* name, uint8_t window, t_Need need);
// True when the record is usable for text: initialised with a text block.
bool t_UsableForText(const t_Window& w);
