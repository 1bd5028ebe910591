#pragma once
// Key and mouse events from the views: the platform describes each event in
// neutral terms, the handlers turn it into a t_Event and queue it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "terminal/events.h"

// Modifier flag bits, as the platform's modifier word carries them.
enum t_ModifierBit : Int {
  t_CapsLockBit = Int{1} << 16,
  t_ShiftBit = Int{1} << 17,
  t_ControlBit = Int{1} << 18,
  t_OptionBit = Int{1} << 19,
  t_CommandBit = Int{1} << 20,
  t_NumericPadBit = Int{1} << 21,
  t_HelpBit = Int{1} << 22,
  t_FnBit = Int{1} << 23,
};

// A key press as the platform reports it: the hardware key code of the
// classic keyboard layout (0-126; -1 when the key has none), the characters
// it produced (UTF-8, empty for a dead key), the modifier word and the time.
struct t_KeyDescription {
  Int KeyCode = -1;
  std::string Characters;
  Int Modifiers = 0;
  Int Time = 0;
};

// A mouse press: the pressed-buttons mask, the location in window
// coordinates (y grows upwards), the modifier word and the time.
struct t_MouseDescription {
  Int Buttons = 0;
  double X = 0;
  double Y = 0;
  Int Modifiers = 0;
  Int Time = 0;
};

struct t_Modifiers {
  bool CapsLock = false, Shift = false, Control = false, Option = false, Command = false, Fn = false;
};

extern std::atomic<bool> t_KeyIsDown;
extern std::atomic<bool> t_LeftButtonDown;
extern std::atomic<bool> t_RightButtonDown;
extern t_Modifiers t_ModifierState;  // written on the UI thread only
// The user program's mouse handler; runs on a background thread.
extern std::function<void()> t_MouseHandler;

// The views' entry points (window 0-7).
void viewKeyDown(uint8_t window, const t_KeyDescription& key);
void viewKeyUp();
void viewFlagsChanged(Int modifiers);
void viewMouseDown(uint8_t window, const t_MouseDescription& mouse, bool right);
void viewMouseUp();

void t_KeyEventHandler(uint8_t window, const t_KeyDescription& key);
void t_MouseEventHandler(uint8_t window, const t_MouseDescription& mouse, double x, double y);
// The close box hides its window instead of closing it.
void t_MouseEventPostCloseBoxClick(Int window);
