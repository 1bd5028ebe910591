#include "input/event_handlers.h"

#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <string>

#include "platform/platform.h"
#include "terminal/window.h"
#include "terminal/windows.h"
#include "util/diag.h"
#include "util/services.h"
#include "util/threads.h"

std::atomic<bool> t_KeyIsDown{false};
std::atomic<bool> t_LeftButtonDown{false};
std::atomic<bool> t_RightButtonDown{false};
t_Modifiers t_ModifierState;
std::function<void()> t_MouseHandler = [] {};

namespace {

// When a row of the special-key table applies.
enum class When {
  Character,            // the key gave this character
  NoCharacters,         // a dead key
  NoCharactersShift,    // a dead key with Shift
  NoCharactersOption,   // a dead key with Option
  CharacterOption,      // this character with Option
  Always,               // the key itself
  OptionOnly,           // Option without Control
  ControlWithoutOption  // Control without Option
};

struct SpecialKey {
  Int keyCode;
  When when;
  char32_t character;
  Int value;         // -1: no event
  bool cursorKey;
  Int redirect = -1;  // output target to set instead of an event
};

// The first row whose key code and condition hold decides.
constexpr SpecialKey kSpecialKeys[] = {
    {0, When::Character, U'\u00E5', 176, false},   {1, When::Character, U'\u201A', 168, false},
    {2, When::Character, U'\u2202', 173, false},   {3, When::Character, U'\u0192', 130, false},
    {4, When::Character, U'\u00AA', 131, false},   {7, When::Character, U'\u2248', 132, false},
    {9, When::Character, U'\u221A', 253, false},   {10, When::NoCharacters, 0, 94, false},
    {11, When::Character, U'\u222B', 222, false},  {13, When::Character, U'\u2211', 221, false},
    {14, When::Character, U'\u20AC', 164, false},  {16, When::Character, U'\u03A9', 128, false},
    {17, When::Character, U'\u2020', 189, false},  {19, When::Character, U'\u201C', 163, false},
    {24, When::NoCharactersShift, 0, 96, false},   {24, When::NoCharacters, 0, 180, false},
    {27, When::Character, U'\u00BF', 166, false},  {29, When::Character, U'\u2260', 172, false},
    {32, When::NoCharacters, 0, 175, false},       {33, When::Character, U'\u2022', 184, false},
    {34, When::Character, U'\u2044', 129, false},  {35, When::Character, U'\u03C0', 240, false},
    {35, When::Character, U'\u220F', 208, false},  {37, When::CharacterOption, 12, 0, false},
    {38, When::Character, U'\u00BA', 183, false},  {40, When::Character, U'\u2206', 254, false},
    {41, When::Character, U'\u0153', 190, false},  {42, When::Character, U'\u2018', 180, false},
    {43, When::Character, U'\u221E', 255, false},  {44, When::Character, U'\u2013', 154, false},
    {45, When::NoCharactersOption, 0, 126, false}, {47, When::Character, U'\u2026', 191, false},
    {48, When::Character, 25, 20, false},          {50, When::Character, U'\u2264', 197, false},
    {50, When::Character, U'\u2265', 198, false},  {51, When::Always, 0, 127, false},
    {71, When::Always, 0, 27, false},              {76, When::Always, 0, 13, false},
    {82, When::OptionOnly, 0, 216, false},         {83, When::OptionOnly, 0, 185, false},
    {84, When::OptionOnly, 0, 178, false},         {85, When::OptionOnly, 0, 179, false},
    {86, When::OptionOnly, 0, 170, false},         {87, When::OptionOnly, 0, 215, false},
    {88, When::OptionOnly, 0, 186, false},         {89, When::OptionOnly, 0, 229, false},
    {91, When::OptionOnly, 0, 230, false},         {92, When::OptionOnly, 0, 188, false},
    {89, When::ControlWithoutOption, 0, -1, false, 0},
    {91, When::ControlWithoutOption, 0, -1, false, 2},
    {92, When::ControlWithoutOption, 0, -1, false, 1},
    {115, When::Always, 0, 2, true},               {116, When::Always, 0, 18, true},
    {117, When::Always, 0, 7, false},              {119, When::Always, 0, 5, true},
    {121, When::Always, 0, 3, true},               {123, When::Always, 0, 8, true},
    {124, When::Always, 0, 21, true},              {125, When::Always, 0, 10, true},
    {126, When::Always, 0, 11, true},
};

constexpr char32_t kFunctionKeyBase = 0xF704;  // F1 in the platform's function-key range
constexpr Int kFunctionKeyValue = 0xF683;       // F1 (0xF704) becomes 129

// The rows of the classic layout key on the hardware code. A platform whose
// keyboards give other codes for the Option characters still reaches them: a
// character of 256 and up (which has no 8-bit code of its own) holds for its
// character alone, and Control-L with Option for its character and Option.
bool holds(const SpecialKey& row, Int keyCode, char32_t c, bool empty, Int modifiers) {
  const bool option = modifiers & t_OptionBit;
  const bool control = modifiers & t_ControlBit;
  const bool sameKey = keyCode == row.keyCode;
  switch (row.when) {
    case When::Character:
      return !empty && c == row.character && (sameKey || row.character >= 256);
    case When::CharacterOption:
      return !empty && c == row.character && option;
    case When::NoCharacters:
      return sameKey && empty;
    case When::NoCharactersShift:
      return sameKey && empty && (modifiers & t_ShiftBit);
    case When::NoCharactersOption:
      return sameKey && empty && option;
    case When::Always:
      return sameKey;
    case When::OptionOnly:
      return sameKey && option && !control;
    case When::ControlWithoutOption:
      return sameKey && control && !option;
  }
  return false;
}

void updateModifierState(Int modifiers) {
  t_ModifierState.CapsLock = modifiers & t_CapsLockBit;
  t_ModifierState.Shift = modifiers & t_ShiftBit;
  t_ModifierState.Control = modifiers & t_ControlBit;
  t_ModifierState.Option = modifiers & t_OptionBit;
  t_ModifierState.Command = modifiers & t_CommandBit;
  t_ModifierState.Fn = modifiers & t_FnBit;
}

// The fields every event carries from the modifier word.
void setModifierFields(t_Event& event, Int modifiers) {
  event.Mods = (modifiers >> 16) & 0xFFFF;
  event.CapsLockPressed = modifiers & t_CapsLockBit;
  event.ShiftPressed = modifiers & t_ShiftBit;
  event.ControlPressed = modifiers & t_ControlBit;
  event.OptionPressed = modifiers & t_OptionBit;
  event.CommandPressed = modifiers & t_CommandBit;
  event.NumericPadPressed = modifiers & t_NumericPadBit;
  event.HelpPressed = modifiers & t_HelpBit;
  event.FnPressed = modifiers & t_FnBit;
}

char32_t firstScalar(const std::string& text) {
  if (text.empty()) return 0;
  UChar32 c = 0;
  int32_t i = 0;
  U8_NEXT_OR_FFFD(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
  return static_cast<char32_t>(c);
}

// Coordinates as the platform hands them, with their fraction.
std::string decimal(double v) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  std::string text(buffer, end);
  if (std::isfinite(v) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

void callMouseHandler() {
  // The handler of the moment of the click, taken here: a thread that read
  // the global later would race with a program that replaces it.
  u_RunAsync([handler = t_MouseHandler] {
    if (t_ThreadNumber() >= 3) t_NameThread("t_EventMouse");
    handler();
  });
  u_Diag("t_MouseEventHandler: Calling program mouse handler asynchronously.");
}

}  // namespace

void t_KeyEventHandler(uint8_t window, const t_KeyDescription& key) {
  const char32_t c = firstScalar(key.Characters);
  const bool empty = key.Characters.empty();
  updateModifierState(key.Modifiers);
  t_Event event;
  event.Kind = t_KindKey;
  event.Index = key.KeyCode;
  event.Description = key.Characters;
  event.Window = window;
  event.Time = key.Time;
  setModifierFields(event, key.Modifiers);
  bool decided = false;
  // A key the platform has no classic code for (-1) can still match a row by its character.
  if (key.KeyCode >= -1 && key.KeyCode <= 126) {
    for (const auto& row : kSpecialKeys) {
      if (!holds(row, key.KeyCode, c, empty, key.Modifiers)) continue;
      if (row.redirect >= 0) {
        t_RedirectOutput(window, row.redirect);
        return;
      }
      event.Value = row.value;
      event.CursorKeyPressed = row.cursorKey;
      decided = true;
      break;
    }
  }
  if (!decided) {
    if (c < 256) {
      event.Value = static_cast<Int>(c);
    } else if (c >= kFunctionKeyBase) {
      event.Value = static_cast<Int>(c) - kFunctionKeyValue;
      event.FunctionKeyPressed = true;
    } else {
      return;  // foreign scripts and the platform's own arrow characters
    }
  }
  t_KeyQueue.append(std::move(event));
}

void viewKeyDown(uint8_t window, const t_KeyDescription& key) {
  if (t_MemoryInitDone.load() && t_IsGraphicWindow(window)) {
    const t_Window& w = t_Windows[window];
    if (!w.Initialized)
      u_Diag("viewKeyDown: Graphic window (" + std::to_string(window) + ") not initialized.");
    else if (!w.IgnoreEvents)
      t_KeyEventHandler(window, key);
  }
  t_KeyIsDown = true;
}

void viewKeyUp() { t_KeyIsDown = false; }

void viewFlagsChanged(Int modifiers) { updateModifierState(modifiers); }

void viewMouseDown(uint8_t window, const t_MouseDescription& mouse, bool right) {
  if (t_MemoryInitDone.load() && t_IsGraphicWindow(window)) {
    const t_Window& w = t_Windows[window];
    if (!w.Initialized)
      u_Diag("viewMouseDown: Graphic window (" + std::to_string(window) + ") not initialized.");
    else if (!w.IgnoreEvents)
      t_MouseEventHandler(window, mouse, mouse.X, mouse.Y);
  }
  t_LeftButtonDown = !right;
  t_RightButtonDown = right;
}

void viewMouseUp() {
  t_LeftButtonDown = false;
  t_RightButtonDown = false;
}

void t_MouseEventHandler(uint8_t window, const t_MouseDescription& mouse, double x, double y) {
  const bool known = t_IsGraphicWindow(window);
  const bool ready = known && t_MemoryInitDone.load() && t_Windows[window].Initialized;
  if (ready) {
    const t_Window& w = t_Windows[window];
    t_Event event;
    event.Kind = t_KindMouse;
    event.Index = mouse.Buttons;
    event.WindowX = static_cast<Int>(std::trunc(x));
    event.WindowY = static_cast<Int>(std::trunc(y));
    // The drawing area's y grows downwards, the window's upwards.
    const Int px = event.WindowX - w.BorderWidth;
    const Int py = w.BorderHeight + w.Height - event.WindowY;
    event.ClickX = px < 0 ? -1 : px >= w.Width ? -2 : px;
    event.ClickY = py < 0 ? -1 : py >= w.Height ? -2 : py;
    event.Window = window;
    event.Time = mouse.Time;
    setModifierFields(event, mouse.Modifiers);
    const Int clickX = event.ClickX, clickY = event.ClickY;
    t_MouseQueue.append(std::move(event));
    u_Diag("t_MouseEventHandler: Graphic #" + std::to_string(window) + " window, X = " + std::to_string(clickX) +
           ", Y = " + std::to_string(clickY));
  } else {
    if (!known)
      u_Diag("t_MouseEventHandler: Unknown window, AbsX = " + decimal(x) + ", AbsY = " + decimal(y));
    else
      u_Diag("t_MouseEventHandler: Window #" + std::to_string(window) + " not initialized.");
    u_Diag("t_MouseEventHandler:  window, X = -3, Y = -3");
  }
  callMouseHandler();
}

void t_MouseEventPostCloseBoxClick(Int window) {
  t_WindowVisible(window, false);
  u_Diag("t_MouseEventPostCloseBoxClick: Window = " + std::to_string(window));
}
