#pragma once
// Character output at the text cursor: control characters, display modes,
// escape commands, cursor movement, the visible cursor and the output pause.
#include <cstdint>
#include <string>

#include "util/types.h"

void t_Print(uint8_t window, const std::string& text);  // a String: Unicode scalars
void t_Print(uint8_t window, const Bytes& bytes);
// False when the user stopped the output (Ctrl-C), true when all of it went out.
bool t_PrintSmart(uint8_t window, const Bytes& bytes);
void t_PrintChar(uint8_t window, uint8_t code);
void t_PrintSpc(uint8_t window, Int count);
void t_PrintTab(uint8_t window, Int column, uint8_t fill);
void t_PrintControl(uint8_t window, uint8_t code);

struct t_Translation {
  Int Code;        // -1: nothing to draw
  bool Inverse;    // TextInverse after the character
  uint8_t Color;   // TextColor after the character
};
t_Translation t_ApplyDisplayMode(uint8_t window, Int code);

struct t_Pause {
  bool Paused;
  Int Key;  // the key that ended the pause (0 for a menu event or without waiting)
};
t_Pause t_CheckPause(Int key, bool wait);

void t_Cr(uint8_t window);
void t_CursorHome(uint8_t window);
void t_CursorEnd(uint8_t window);
void t_CursorUp(uint8_t window);
void t_CursorDown(uint8_t window);
void t_CursorLeft(uint8_t window);
void t_CursorRight(uint8_t window);
void t_Htab(uint8_t window, Int column);
void t_Vtab(uint8_t window, Int line);
Int t_Hpos(uint8_t window);
Int t_Vpos(uint8_t window);
void t_CursorOn(uint8_t window);
void t_CursorOff(uint8_t window);
void t_CursorDraw(uint8_t window);
