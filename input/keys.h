#pragma once
// Reading one key, and mapping Unicode text into the system's 8-bit set.
#include <cstdint>
#include <string>

// Waits for the next key event (the window's cursor shown while waiting) and
// answers its Value as a one-character String.
std::string t_GetKey(uint8_t window);

struct t_ConvertedText {
  std::string Text;  // every scalar below 256
  bool Missing;      // some character had no equivalent
};
t_ConvertedText t_ConvertUniCode(const std::string& text);
