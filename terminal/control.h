#pragma once
// The control characters that text output acts on (codes below 32 in the
// display modes 0-2). The monitor writes some of them into its output and
// batch mode turns them into text or drops them: one list for all three, so
// that writer and reader cannot drift apart. Codes without a name do nothing.
#include <cstdint>

#include "util/types.h"

enum class t_Control : uint8_t {
  Bell = 7,
  CursorLeft = 8,
  CursorDown = 10,
  ClearToWindowEnd = 11,
  ClearWindow = 12,  // home, then clear to the end of the window
  NewLine = 13,      // carriage return: column 1 of the next line
  Normal = 14,
  Inverse = 15,
  Reverse = 17,  // toggles inverse: a dump shows a control character as its letter between two
  LineStart = 18,
  DisplayMode0 = 19,
  DisplayMode1 = 20,
  ScrollDown = 22,
  ScrollUp = 23,
  Home = 25,
  ClearLine = 26,
  Escape = 27,  // the next byte is an escape command
  CursorRight = 28,
  ClearToLineEnd = 29,
  CursorUp = 30,
  DisplayMode2 = 31,
};

constexpr uint8_t t_Code(t_Control control) { return static_cast<uint8_t>(control); }
constexpr bool t_Is(uint8_t code, t_Control control) { return code == t_Code(control); }
inline void t_Append(Bytes& out, t_Control control) { out.push_back(t_Code(control)); }
