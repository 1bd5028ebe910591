#pragma once
// Reading one key, and mapping Unicode text into the system's 8-bit set.
#include <cstdint>
#include <string>

#include "util/types.h"

// Waits for the next key event (the window's cursor shown while waiting) and
// answers its Value as a one-character String.
std::string t_GetKey(uint8_t window);
// Waits for a key event with a Value of 0 or more (the cursor of cursorWindow
// shown meanwhile), takes it into t_LastKeyEvent and answers its Value; false
// when a menu or mouse event that the caller stops on arrives first.
bool t_WaitForKey(uint8_t cursorWindow, bool stopOnMenu, bool stopOnMouse, Int& value);

struct t_ConvertedText {
  std::string Text;  // every scalar below 256
  bool Missing;      // some character had no equivalent
};
t_ConvertedText t_ConvertUniCode(const std::string& text);
