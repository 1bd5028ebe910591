/*
 * Writes characters and control codes into a graphic window's text block and moves its cursor.
 * Each printed code goes through printOne: in display modes below 3, codes under 32 go to
 * t_PrintControl, which runs the action found in kControlByCode; other codes pass translate, which
 * applies the display-mode table or, in escape mode, an escape command, and printCode then draws
 * the result with t_PrintSymbol and steps right. Cursor steps past the last line scroll the
 * window. New lines let a due picture be drawn and let Ctrl-S pause the printing; t_PrintSmart
 * also stops on Ctrl-C and holds pixels back for long output.
 */
#include "terminal/output.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "terminal/check.h"
#include "terminal/control.h"
#include "terminal/events.h"
#include "terminal/glyph.h"
#include "terminal/scroll.h"
#include "terminal/window.h"
#include "util/diag.h"
#include "util/services.h"

namespace {

// TextDisplayMode value set by ESC: the next byte is read as an escape command.
constexpr Int kEscapeMode = 99;
// The question mark, drawn for codes that have no glyph byte.
constexpr Int kQuestionMark = 63;
constexpr Int kPauseLookMillis = 1000;  // a guard: every key or menu event wakes a pause

bool newestKeyIs(Int value) {
  // Looks only at the newest queued key, and only when a key is available at all.
  return t_KeyAvailable.load() && t_KeyQueue.newestIs([value](const t_Event& e) { return e.Value == value; });
}

// Cursor movement on a checked record.

void cursorHome(t_Window& w) {
  w.TextHpos = w.TextFirstColumn.get();
  w.TextVpos = w.TextFirstLine.get();
}

void cursorEnd(t_Window& w) {
  w.TextHpos = w.TextLastColumn.get();
  w.TextVpos = w.TextLastLine.get();
}

// Leaving the last line scrolls the window up and keeps the cursor on the last line.
void cursorDown(t_Window& w, uint8_t n) {
  w.TextVpos += 1;
  if (w.TextVpos > w.TextLastLine) {
    t_ScrollUp(n);
    w.TextVpos -= 1;  // also when a scroll lock kept the lines where they were
  }
}

// Leaving the first line scrolls the window down and keeps the cursor on the first line.
void cursorUp(t_Window& w, uint8_t n) {
  w.TextVpos -= 1;
  if (w.TextVpos < w.TextFirstLine) {
    t_ScrollDown(n);
    w.TextVpos += 1;
  }
}

void carriageReturn(t_Window& w, uint8_t n) {
  w.TextHpos = w.TextFirstColumn.get();
  cursorDown(w, n);
}

void cursorRight(t_Window& w, uint8_t n) {
  w.TextHpos += 1;
  // Wrapping past the last column goes to the first column of the next line, which may scroll.
  if (w.TextHpos > w.TextLastColumn) carriageReturn(w, n);
}

void cursorLeft(t_Window& w, uint8_t n) {
  w.TextHpos -= 1;
  // Wrapping before the first column goes to the last column of the line above.
  if (w.TextHpos < w.TextFirstColumn) {
    w.TextHpos = w.TextLastColumn.get();
    cursorUp(w, n);
  }
}

void htab(t_Window& w, Int column) {
  // column counts from TextFirstColumn: with first column 5, column 3 puts the cursor at 7 if 7 is
  // within TextWidth; any other column leaves the cursor where it is.
  if (column >= 1 && column + w.TextFirstColumn - 1 <= w.TextWidth) w.TextHpos = column + w.TextFirstColumn - 1;
}

// Control characters: code -> action; codes without a row do nothing.
using ControlAction = void (*)(t_Window&, uint8_t);
struct ControlRow {
  t_Control code;
  ControlAction run;
};
constexpr ControlRow kControls[] = {
    {t_Control::Bell, [](t_Window&, uint8_t) { u_Beep(); }},
    {t_Control::CursorLeft, [](t_Window& w, uint8_t n) { cursorLeft(w, n); }},
    {t_Control::CursorDown, [](t_Window& w, uint8_t n) { cursorDown(w, n); }},
    {t_Control::ClearToWindowEnd, [](t_Window&, uint8_t n) { t_ClearEndOfWindow(n); }},
    {t_Control::ClearWindow, [](t_Window& w, uint8_t n) {
       cursorHome(w);
       t_ClearEndOfWindow(n);
     }},
    {t_Control::NewLine, [](t_Window& w, uint8_t n) { carriageReturn(w, n); }},
    {t_Control::Normal, [](t_Window&, uint8_t n) { t_Normal(n); }},
    {t_Control::Inverse, [](t_Window&, uint8_t n) { t_Inverse(n); }},
    {t_Control::Reverse, [](t_Window&, uint8_t n) { t_Reverse(n); }},
    {t_Control::LineStart, [](t_Window& w, uint8_t) { htab(w, 1); }},
    {t_Control::DisplayMode0, [](t_Window& w, uint8_t) { w.TextDisplayMode = 0; }},
    {t_Control::DisplayMode1, [](t_Window& w, uint8_t) { w.TextDisplayMode = 1; }},
    {t_Control::ScrollDown, [](t_Window&, uint8_t n) { t_ScrollDown(n); }},
    {t_Control::ScrollUp, [](t_Window&, uint8_t n) { t_ScrollUp(n); }},
    {t_Control::Home, [](t_Window& w, uint8_t) { cursorHome(w); }},
    {t_Control::ClearLine, [](t_Window& w, uint8_t n) {
       htab(w, 1);
       t_ClearEndOfLine(n);
     }},
    {t_Control::Escape, [](t_Window& w, uint8_t) { w.TextDisplayMode = kEscapeMode; }},
    {t_Control::CursorRight, [](t_Window& w, uint8_t n) { cursorRight(w, n); }},
    {t_Control::ClearToLineEnd, [](t_Window&, uint8_t n) { t_ClearEndOfLine(n); }},
    {t_Control::CursorUp, [](t_Window& w, uint8_t n) { cursorUp(w, n); }},
    {t_Control::DisplayMode2, [](t_Window& w, uint8_t) { w.TextDisplayMode = 2; }},
};
// Built at compile time: 32 slots indexed by control code, null for codes without a row; a later
// row for the same code would replace an earlier one.
constexpr std::array<ControlAction, 32> kControlByCode = [] {
  std::array<ControlAction, 32> byCode{};
  for (const ControlRow& row : kControls) byCode[t_Code(row.code)] = row.run;
  return byCode;
}();

// Display modes 1-4: within a mode the codes first..last move by shift.
enum class ModeEffect { None, Inverse, InkOne };
struct ModeRow {
  Int mode, first, last, shift;
  ModeEffect effect;
};
// Example: in mode 1, 'A' (65) draws as 193; in mode 2, 100 draws as 132 and 70 as 6. The first
// row matching both mode and range wins.
constexpr ModeRow kModes[] = {
    {1, 32, 127, +128, ModeEffect::None},
    {2, 96, 127, +32, ModeEffect::None},
    {2, 64, 95, -64, ModeEffect::None},
    {3, 0, 31, +64, ModeEffect::Inverse},
    {4, 0, 31, +64, ModeEffect::InkOne},
};

// Escape commands (mode 99): the byte after ESC, first..last. A byte without
// a row is drawn as it is and leaves the window in escape mode.
enum class Escape { Ink, Paper, End, RightEdge, TabStop, Border };
struct EscapeRow {
  Int first, last;
  Escape command;
  Int step;  // tab stops only
};
constexpr EscapeRow kEscapes[] = {
    {0x40, 0x4F, Escape::Ink, 0},
    {0x50, 0x5F, Escape::Paper, 0},
    {0x65, 0x65, Escape::End, 0},
    {0x66, 0x66, Escape::RightEdge, 0},
    {0x69, 0x69, Escape::TabStop, 10},
    {0x6A, 0x6A, Escape::TabStop, 20},
    {0x6B, 0x6B, Escape::TabStop, 40},
    {0x6E, 0x7F, Escape::Border, 0},
};

void printTab(t_Window& w, uint8_t n, Int column, uint8_t fill);

void tabToStop(t_Window& w, uint8_t n, Int stop) {
  // The stop is compared with the columns from TextFirstColumn to TextWidth; a stop beyond them
  // clears the rest of the line and starts the next.
  if (stop > w.TextWidth - w.TextFirstColumn + 1) {
    t_ClearEndOfLine(n);
    carriageReturn(w, n);
  } else {
    printTab(w, n, stop, ' ');
  }
}

t_Translation escapeCommand(t_Window& w, uint8_t n, Int code, t_Translation before) {
  for (const EscapeRow& row : kEscapes) {
    if (code < row.first || code > row.last) continue;
    // Any matched byte ends escape mode.
    w.TextDisplayMode = 0;
    switch (row.command) {
      case Escape::Ink:
        // Example: ESC 0x43 with TextColor 0xC5 gives 0x35.
        w.TextColor = static_cast<uint8_t>(((code - 0x40) << 4) | (w.TextColor & 0x0F));
        // The new colour is returned as the colour to keep, because printCode writes back the
        // returned colour; code -1 draws nothing.
        return {-1, before.Inverse, w.TextColor};
      case Escape::Paper:
        w.TextColor = static_cast<uint8_t>((w.TextColor & 0xF0) | (code - 0x50));
        return {-1, before.Inverse, w.TextColor};
      case Escape::End:
        cursorEnd(w);
        break;
      case Escape::RightEdge:
        htab(w, w.TextWidth - w.TextFirstColumn + 1);
        break;
      case Escape::TabStop:
        // The next stop past the cursor: Hpos 7 with step 10 gives 11, Hpos 10 gives 21.
        tabToStop(w, n, (w.TextHpos / row.step) * row.step + row.step + 1);
        break;
      case Escape::Border:
        // 0x6E gives border colour 0, 0x7F gives 1.
        t_ColorBorder(n, (code - 0x6E) % 16);
        break;
    }
    return {-1, before.Inverse, before.Color};
  }
  // An unmatched byte comes back unchanged and is drawn as itself, with the window still in escape
  // mode.
  return before;
}

t_Translation translate(t_Window& w, uint8_t n, Int code) {
  // The state before translation, which printCode restores after drawing.
  const t_Translation before{code, w.TextInverse, w.TextColor};
  const Int mode = w.TextDisplayMode;
  if (mode == kEscapeMode) return escapeCommand(w, n, code, before);
  for (const ModeRow& row : kModes) {
    if (row.mode != mode || code < row.first || code > row.last) continue;
    // Inverse or ink 1 holds for this code only, since the returned flag and colour are the
    // earlier ones.
    if (row.effect == ModeEffect::Inverse) t_Inverse(n);
    if (row.effect == ModeEffect::InkOne) t_Color(n, 1);
    return {code + row.shift, before.Inverse, before.Color};
  }
  return before;
}

// Translates, draws at the cursor and moves right, then puts back the
// inverse flag and colour that the translation asks for.
void printCode(t_Window& w, uint8_t n, Int code) {
  const t_Translation t = translate(w, n, code);
  Int draw = t.Code;
  // Only decoded UTF-8 scalars reach 256 or more; they draw as '?', in mode 4 with ink 1.
  if (draw >= 256) {
    if (w.TextDisplayMode == 4) t_Color(n, 1);
    draw = kQuestionMark;
  }
  if (draw >= 0) {
    t_PrintSymbol(n, static_cast<uint8_t>(draw), w.TextColor, w.TextHpos, w.TextVpos);
    // Steps right only when something was drawn.
    cursorRight(w, n);
  }
  w.TextInverse = t.Inverse;
  w.TextColor = t.Color;
}

void printTab(t_Window& w, uint8_t n, Int column, uint8_t fill) {
  // Draws fill until the cursor reaches column; a column at or left of the cursor draws nothing.
  // The fill passes through translate like any other code.
  const Int count = column - w.TextHpos;
  for (Int i = 0; i < count; ++i) printCode(w, n, fill);
}

void pauseCheck() { t_CheckPause(t_KeyCtrlS, true); }

// One character of t_Print: a control character in modes below 3, else a glyph.
void printOne(t_Window& w, uint8_t n, Int code) {
  // From mode 3 on, control codes are drawn through the mode table instead.
  if (code < 32 && w.TextDisplayMode < 3) {
    if (code == t_Code(t_Control::NewLine)) {
      // A due picture is drawn at each new line, before a possible pause.
      t_ServePictureWish(n);
      pauseCheck();
    }
    t_PrintControl(n, static_cast<uint8_t>(code));
    return;
  }
  printCode(w, n, code);
}

}  // namespace

void t_Print(uint8_t window, const std::string& text) {
  t_Window* w = t_Check("t_Print", window, t_Need::TextFont);
  if (!w) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t length = text.size();
  for (size_t i = 0; i < length;) {
    UChar32 scalar = 0;
    // The macro advances i; malformed bytes give U+FFFD, which prints as '?'.
    U8_NEXT_OR_FFFD(bytes, i, length, scalar);
    printOne(*w, window, scalar);
  }
  // A Ctrl-S that arrived during the last line still pauses once the text is done.
  pauseCheck();
}

void t_Print(uint8_t window, const Bytes& bytes) {
  t_Window* w = t_Check("t_Print", window, t_Need::TextFont);
  if (!w) return;
  // Each byte is one code, with no UTF-8 decoding.
  for (const uint8_t b : bytes) printOne(*w, window, b);
  pauseCheck();
}

namespace {

// Output of more lines than the window shows is printed with its pixels held
// back (t_HoldPixels): lines that scroll away are never drawn.
bool scrollsAway(const t_Window& w, const Bytes& bytes) {
  // Example: 30 new lines into a 24-line area between TextFirstLine and TextLastLine are printed
  // held.
  const auto lines = std::count(bytes.begin(), bytes.end(), t_Code(t_Control::NewLine));
  return lines > w.TextLastLine - w.TextFirstLine + 1;
}

// Holds a window's pixels for a printing that did not find them held.
class HeldForPrinting {
 public:
  // Holds only when asked and when nothing holds the window yet, so an outer holder keeps its
  // hold; t_HoldPixels may refuse.
  HeldForPrinting(uint8_t window, bool wanted) : window_(window), mine_(wanted && !t_PixelsHeld(window)) {
    if (mine_) mine_ = t_HoldPixels(window);
  }
  // Releasing in the destructor draws the changed lines also when t_PrintSmart returns early on
  // Ctrl-C.
  ~HeldForPrinting() {
    if (mine_) t_ReleasePixels(window_);
  }
  HeldForPrinting(const HeldForPrinting&) = delete;
  HeldForPrinting& operator=(const HeldForPrinting&) = delete;

 private:
  uint8_t window_;
  bool mine_;
};

}  // namespace

bool t_PrintSmart(uint8_t window, const Bytes& bytes) {
  t_Window* w = t_Check("t_PrintSmart", window, t_Need::TextFont);
  // A window that fails the check counts as printed, not as stopped.
  if (!w) return true;
  const HeldForPrinting held(window, scrollsAway(*w, bytes));
  for (const uint8_t b : bytes) {
    if (t_KeyAvailable.load()) {  // nothing to look at while no key waits
      if (newestKeyIs(t_KeyCtrlC)) return false;
      // A Ctrl-C that ends a Ctrl-S pause stops the printing too.
      if (const t_Pause pause = t_CheckPause(t_KeyCtrlS, true); pause.Paused && pause.Key == t_KeyCtrlC) return false;
    }
    if (b < 32 && w->TextDisplayMode < 3) {
      // Unlike printOne there is no pause check at new lines; the key check above catches pauses
      // at every byte.
      if (t_Is(b, t_Control::NewLine)) t_ServePictureWish(window);
      t_PrintControl(window, b);
    } else {
      printCode(*w, window, b);
    }
  }
  return true;
}

void t_PrintChar(uint8_t window, uint8_t code) {
  // One code without control handling: codes below 32 go through translate and are drawn.
  if (t_Window* w = t_Check("t_PrintChar", window, t_Need::Text)) printCode(*w, window, code);
}

void t_PrintSpc(uint8_t window, Int count) {
  t_Window* w = t_Check("t_PrintSpc", window, t_Need::Text);
  if (!w) return;
  // A count below 1 prints nothing.
  for (Int i = 0; i < count; ++i) printCode(*w, window, ' ');
}

void t_PrintTab(uint8_t window, Int column, uint8_t fill) {
  if (t_Window* w = t_Check("t_PrintTab", window, t_Need::Text)) printTab(*w, window, column, fill);
}

void t_PrintControl(uint8_t window, uint8_t code) {
  if (!t_IsGraphicWindow(window)) {
    u_Diag("t_PrintControl: Window is not a graphic window.");
    return;
  }
  t_Window& w = t_Windows[window];
  // Output target: 1 is the window, 2 standard output; other values are dropped.
  const Int target = w.TextRedirectOutput;
  const bool usable = t_MemoryInitDone.load(std::memory_order_acquire) && t_UsableForText(w);
  if (usable && target == 1) {
    // Codes of 32 and above and codes without an action do nothing.
    if (code < kControlByCode.size() && kControlByCode[code]) kControlByCode[code](w, window);
  } else if (target == 2) {
    // Reached for target 2 whether or not the window is usable.
    t_WriteToStandardOutput(code);
  } else if (target == 1) {
    u_Diag("t_PrintControl: Window #" + std::to_string(window) + " not initialized.");
  }
}

t_Translation t_ApplyDisplayMode(uint8_t window, Int code) {
  t_Window* w = t_Check("t_ApplyDisplayMode", window, t_Need::Text);
  // A failed check gives code -1, nothing to draw.
  if (!w) return {-1, false, 0};
  return translate(*w, window, code);
}

t_Pause t_CheckPause(Int key, bool wait) {
  // A pause starts only when the pause key is the newest queued key; otherwise this returns at
  // once.
  if (!newestKeyIs(key)) return {false, 0};
  // Counted first, so that a menu event arriving while the queue is emptied still ends the pause.
  const size_t menus = t_MenuQueue.size();
  // The pause key itself is dropped with every other waiting key.
  t_KeyQueue.clear();
  if (!wait) return {true, 0};
  // Waits in one-second slices until a key arrives or the menu queue size differs from the count
  // taken.
  while (!t_WaitForEvent([&] { return t_KeyQueue.size() != 0 || t_MenuQueue.size() != menus; }, kPauseLookMillis)) {
  }
  // The key that ended the pause becomes t_LastKeyEvent and is returned; a menu event gives key 0.
  if (t_KeyQueue.takeOldest(t_LastKeyEvent)) return {true, t_LastKeyEvent.Value};
  return {true, 0};
}

void t_Cr(uint8_t window) {
  if (t_Window* w = t_Check("t_Cr", window, t_Need::Text)) carriageReturn(*w, window);
}

void t_CursorHome(uint8_t window) {
  if (t_Window* w = t_Check("t_CursorHome", window, t_Need::Text)) cursorHome(*w);
}

void t_CursorEnd(uint8_t window) {
  if (t_Window* w = t_Check("t_CursorEnd", window, t_Need::Text)) cursorEnd(*w);
}

void t_CursorUp(uint8_t window) {
  if (t_Window* w = t_Check("t_CursorUp", window, t_Need::Text)) cursorUp(*w, window);
}

void t_CursorDown(uint8_t window) {
  if (t_Window* w = t_Check("t_CursorDown", window, t_Need::Text)) cursorDown(*w, window);
}

void t_CursorLeft(uint8_t window) {
  if (t_Window* w = t_Check("t_CursorLeft", window, t_Need::Text)) cursorLeft(*w, window);
}

void t_CursorRight(uint8_t window) {
  if (t_Window* w = t_Check("t_CursorRight", window, t_Need::Text)) cursorRight(*w, window);
}

void t_Htab(uint8_t window, Int column) {
  if (t_Window* w = t_Check("t_Htab", window, t_Need::Text)) htab(*w, column);
}

void t_Vtab(uint8_t window, Int line) {
  t_Window* w = t_Check("t_Vtab", window, t_Need::Text);
  if (w && line >= 1 && line <= w->TextHeight) w->TextVpos = line;
}

Int t_Hpos(uint8_t window) {
  const t_Window* w = t_Check("t_Hpos", window, t_Need::Text);
  // The column counted from TextFirstColumn, the inverse of t_Htab; 0 when the check fails.
  return w ? w->TextHpos - w->TextFirstColumn + 1 : 0;
}

Int t_Vpos(uint8_t window) {
  const t_Window* w = t_Check("t_Vpos", window, t_Need::Text);
  return w ? w->TextVpos.get() : 0;
}

void t_CursorOn(uint8_t window) {
  t_Window* w = t_Check("t_CursorOn", window, t_Need::Text);
  if (!w) return;
  const Int was = w->TextCursorLevel;
  // A nesting count: only the step from 0 to 1 draws the cursor.
  w->TextCursorLevel = was + 1;
  if (was == 0) t_CursorDraw(window);
}

void t_CursorOff(uint8_t window) {
  t_Window* w = t_Check("t_CursorOff", window, t_Need::Text);
  if (!w) return;
  const Int was = w->TextCursorLevel;
  w->TextCursorLevel = was - 1;
  // Only the step from 1 to 0 removes it; drawing inverts the cell, so the second inversion
  // restores it.
  if (was == 1) t_CursorDraw(window);
}

void t_CursorDraw(uint8_t window) {
  const t_Window* w = t_Check("t_CursorDraw", window, t_Need::Text);
  if (!w) return;
  const Int column = w->TextHpos, line = w->TextVpos;
  // Inverts just the one cell under the cursor.
  t_InvertRect(window, column, line, column, line);
}
