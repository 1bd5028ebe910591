/*
 * Holds two line editors and the pasteboard conversions. t_InputLine reads keys into a buffer and
 * dispatches each through a normal-mode range table or, after Escape, an escape table that moves
 * the cursor or clears parts of the window; it reads back the screen cell under the cursor to copy
 * it or restore it. t_InputForm prints a label and a field, then feeds each key to t_InputEdit,
 * which acts on the window's Input fields, with t_InputInsert filtering characters by input mode.
 * Pasted scalars from 256 up travel as ESC, hex digits, GS, and t_PostKeyString queues text as key
 * events.
 */
#include "input/line_input.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "input/keys.h"
#include "platform/platform.h"
#include "terminal/check.h"
#include "terminal/events.h"
#include "terminal/glyph.h"
#include "terminal/output.h"
#include "terminal/readback.h"
#include "terminal/scroll.h"
#include "terminal/window.h"
#include "util/clock.h"
#include "util/hex.h"
#include "util/text.h"

namespace {

// Upper end of the catch-all rows, so that every code from 32 up falls into them.
constexpr Int kNoLimit = std::numeric_limits<Int>::max();
constexpr char kEsc = 27;
constexpr char kGroupSeparator = 29;
// Drawn over the cell under the cursor while escape mode is on; the saved cell is printed back
// over it before any move.
constexpr uint8_t kEscapeCursor = 127;

// The character with that code; "" when the code is no Unicode scalar.
std::string characterOf(Int code) {
  std::string character;
  if (u_ValidScalar(code)) u_AppendScalar(character, code);
  return character;
}

bool isDigit(Int code) { return code >= '0' && code <= '9'; }

// Only the first line of the pasteboard is posted, in the input form, as key events that the
// readers take like typed keys.
void postPasteboardLine() {
  t_PostKeyString(u_FirstLine(t_PasteboardToInput(platform_Current().pasteboardText())));
}

// ---------------------------------------------------------------------------
// The command-line reader.

struct LineState {
  uint8_t out;  // the default window: printing, cursor moves, reading the screen
  // A reference: the state must not outlive the caller's prompt, which holds because t_InputLine
  // keeps it only for the call.
  const std::string& prompt;
  bool showControls;
  std::string buffer;
  Int saved = -1;  // the character under the cursor before the key; -1 outside the screen
  bool escape = false;
  bool done = false;
};

// Codes that are no scalar are ignored; every other key is both printed and buffered, so screen
// and buffer advance together.
void echo(LineState& s, Int code) {
  const std::string character = characterOf(code);
  if (character.empty()) return;
  t_Print(s.out, character);
  s.buffer += character;
}

// With an empty buffer there is nothing to forget, so the line start is redrawn instead: carriage
// return, then the prompt again.
void rubout(LineState& s, Int) {
  t_CursorLeft(s.out);
  if (!s.buffer.empty()) {
    // The character stays on the screen; only the buffer forgets it.
    s.buffer = u_Left(s.buffer, u_Length(s.buffer) - 1);
    return;
  }
  t_Cr(s.out);
  t_Print(s.out, s.prompt);
}

// The Return key itself is neither printed nor buffered; it clears the rest of the row and ends
// reading.
void finishLine(LineState& s, Int) {
  t_ClearEndOfLine(s.out);
  t_Cr(s.out);
  s.done = true;
}

// Right copies the saved screen cell into the line as if typed, and copying a Return cell ends the
// line; outside the screen (saved -1) it does nothing.
void copyCell(LineState& s, Int) {
  if (s.saved < 0) return;
  echo(s, s.saved);
  if (s.saved == t_KeyReturn) s.done = true;
}

void pasteLine(LineState&, Int) { postPasteboardLine(); }

// Ctrl-X forgets the whole buffer, marks the abandoned text with a backslash and starts over with
// the prompt after t_Cr.
void cancelLine(LineState& s, Int) {
  s.buffer.clear();
  t_Print(s.out, "\\");
  t_Cr(s.out);
  t_Print(s.out, s.prompt);
}

void enterEscapeMode(LineState& s, Int) { s.escape = true; }

// Shown as an inverse letter at code + 64, so code 1 prints as A, but stored raw in the buffer;
// without showControls the key is dropped.
void controlCharacter(LineState& s, Int code) {
  if (!s.showControls) return;
  t_Inverse(s.out);
  t_Print(s.out, std::string(1, static_cast<char>(code + 64)));
  t_Normal(s.out);
  s.buffer += static_cast<char>(code);
}

// Normal mode: the first row whose range holds the key decides.
struct LineRow {
  Int first, last;
  void (*run)(LineState&, Int);
};
// The single-key rows must precede the 0 to 31 row, which would otherwise catch those of them that
// are control codes, such as Right as Ctrl-U.
constexpr LineRow kNormalKeys[] = {
    {t_KeyLeft, t_KeyLeft, rubout},
    {t_KeyReturn, t_KeyReturn, finishLine},
    {t_KeyRight, t_KeyRight, copyCell},  // also Ctrl-U
    {t_KeyCtrlV, t_KeyCtrlV, pasteLine},
    {t_KeyCtrlX, t_KeyCtrlX, cancelLine},
    {t_KeyEscape, t_KeyEscape, enterEscapeMode},
    {0, 31, controlCharacter},
    {t_KeyDelete, t_KeyDelete, rubout},
    {32, kNoLimit, echo},
};

void clearScreen(uint8_t n) {
  t_CursorHome(n);
  t_ClearEndOfWindow(n);
}

void columnOne(uint8_t n) { t_Htab(n, 1); }

// Escape mode: keys (control codes last in each list, so that a hex escape
// never swallows a following letter), action, and the mode afterwards.
enum class After { Stay, Leave, Finish };
struct EscapeRow {
  const char* keys;
  void (*run)(uint8_t);
  After after;
};
// strchr searches each row's keys in order and the first row containing the key wins. Stay rows
// keep escape mode for repeated moves, Leave rows act once and return to normal mode, and Return
// ends the line.
constexpr EscapeRow kEscapeKeys[] = {
    {"Ii8\x0b", t_CursorUp, After::Stay},
    {"Jj4\x08", t_CursorLeft, After::Stay},
    {"Kk6\x15", t_CursorRight, After::Stay},
    {"Mm2\x0a", t_CursorDown, After::Stay},
    {"\x03", t_ScrollUp, After::Stay},    // Page Down
    {"\x12", t_ScrollDown, After::Stay},  // Page Up
    {"Aa", t_CursorRight, After::Leave},
    {"Bb", t_CursorLeft, After::Leave},
    {"Cc", t_CursorDown, After::Leave},
    {"Dd", t_CursorUp, After::Leave},
    {"Gg7\x02", t_CursorHome, After::Leave},
    {"Hh1", columnOne, After::Leave},
    {"Ee9\x07", t_ClearEndOfLine, After::Leave},
    {"Ff3\x06", t_ClearEndOfWindow, After::Leave},
    {"@*", clearScreen, After::Leave},
    {"\r", nullptr, After::Finish},
};
// The range guard matters: strchr also finds code 0 at each string's terminator, and a code past
// 255 would be cut down to a char that may match.
constexpr Int kFirstEscapeKey = 2;
constexpr Int kLastEscapeKey = 109;

const EscapeRow* escapeRowOf(Int key) {
  if (key < kFirstEscapeKey || key > kLastEscapeKey) return nullptr;
  for (const EscapeRow& row : kEscapeKeys)
    if (std::strchr(row.keys, static_cast<char>(key)) != nullptr) return &row;
  return nullptr;
}

// The covered cell is restored first, since the action may move the cursor away from it; an
// unknown key leaves escape mode without acting.
void escapeKey(LineState& s, Int key) {
  if (s.saved >= 0) t_PrintSymbol(s.out, static_cast<uint8_t>(s.saved));
  const EscapeRow* row = escapeRowOf(key);
  if (row == nullptr) {
    s.escape = false;
    return;
  }
  if (row->run != nullptr) row->run(s.out);
  s.escape = row->after == After::Stay;
  s.done = row->after == After::Finish;
}

// Rows cover 0 up to kNoLimit and t_WaitForKey never answers a negative Value, so every key
// reaches some row.
void normalKey(LineState& s, Int key) {
  for (const LineRow& row : kNormalKeys) {
    if (key < row.first || key > row.last) continue;
    row.run(s, key);
    return;
  }
}

// The cell the cursor stands on. t_Hpos counts from the text area's first
// column, so that column is added back: the cell read must be the cell the
// escape cursor covers and the Right key copies.
Int cellUnderCursor(uint8_t out) {
  const Int offset = out < t_Windows.size() ? t_Windows[out].TextFirstColumn - 1 : 0;
  return t_ScrnAsc(out, t_Hpos(out) + offset, t_Vpos(out));
}

// ---------------------------------------------------------------------------
// The field editor.

// Prints text from the field's start with control characters shown as letters.
void reprint(t_Window& w, uint8_t n, const std::string& text) {
  // Starts at the field's first column and resets the mode to 0 afterwards, so later prints are
  // plain; callers then place the cursor.
  w.TextHpos = w.InputHpos.get();
  w.TextDisplayMode = 4;
  t_Print(n, text);
  w.TextDisplayMode = 0;
}

// Field positions count from the field start, so the screen column is InputHpos plus the cursor
// position.
void placeTextCursor(t_Window& w) { w.TextHpos = w.InputHpos + w.InputCursorPos; }

// What each input mode makes of a key: the character to insert, or "".
std::string freeText(Int code, const std::string&, Int) { return code == 0 ? "" : characterOf(code); }

std::string integer(Int code, const std::string&, Int cursor) {
  // A digit anywhere, a minus only at position 0; an existing minus is not checked.
  if (isDigit(code) || (code == '-' && cursor == 0)) return std::string(1, static_cast<char>(code));
  return "";
}

// The key is lowered first, so E counts as e. Comma and point both insert a comma, at most once; e
// at most once; minus at the start or right after an e. Example: text "1,5e" with cursor 4:
// u_CharAt(text, 4) is e, so minus is accepted.
std::string decimal(Int key, const std::string& text, Int cursor) {
  const Int code = u_LowerAsc(key);
  if (isDigit(code)) return std::string(1, static_cast<char>(code));
  if ((code == ',' || code == '.') && u_InStr(text, ",", 1) == 0) return ",";
  if (code == 'e' && u_InStr(text, "e", 1) == 0) return "e";
  if (code == '-' && (cursor == 0 || u_CharAt(text, cursor) == "e")) return "-";
  return "";
}

std::string digitsWithHyphen(Int code, const std::string& text, Int cursor) {
  if (isDigit(code)) return std::string(1, static_cast<char>(code));
  // One hyphen per text, never as the first character.
  if (code == '-' && cursor != 0 && u_InStr(text, "-", 1) == 0) return "-";
  return "";
}

struct ModeRow {
  Int mode;
  std::string (*accept)(Int code, const std::string& text, Int cursor);
};
// Modes without a row, 1 among them, take any scalar except code 0.
constexpr ModeRow kModes[] = {{2, integer}, {3, decimal}, {4, digitsWithHyphen}};

std::string acceptedCharacter(Int mode, Int code, const std::string& text, Int cursor) {
  for (const ModeRow& row : kModes)
    if (row.mode == mode) return row.accept(code, text, cursor);
  return freeText(code, text, cursor);
}

struct FieldKey {
  t_Window& w;
  uint8_t window;
  Int key;
  // The length in characters before the key, used to blank what a shortening edit leaves on
  // screen.
  Int oldLength;
};

Int textLength(const t_Window& w) { return u_Length(w.InputString); }

void redrawField(FieldKey& k) {
  reprint(k.w, k.window, k.w.InputString);
  placeTextCursor(k.w);
}

void cursorToStart(FieldKey& k) { k.w.InputCursorPos = 0; }
void cursorToEnd(FieldKey& k) { k.w.InputCursorPos = textLength(k.w); }
// These may step past either end; t_InputEdit clamps the cursor after every action.
void cursorLeft(FieldKey& k) { k.w.InputCursorPos -= 1; }
void cursorRight(FieldKey& k) { k.w.InputCursorPos += 1; }

// The character just left of the field cursor is a space.
bool spaceBefore(const t_Window& w, Int cursor) { return u_CharAt(w.InputString, cursor) == " "; }

// Steps at least once, then on until the character left of the cursor is a space. Example: "ab cd"
// from 0 goes to 1, 2, then 3, stopping just past the space.
void wordRight(FieldKey& k) {
  const Int end = textLength(k.w);
  Int cursor = k.w.InputCursorPos;
  if (cursor >= end) return;
  ++cursor;
  while (cursor < end && !spaceBefore(k.w, cursor)) ++cursor;
  k.w.InputCursorPos = cursor;
}

// Mirrors wordRight: "ab cd" from 5 goes to 4, then 3, stopping just past the space; from 3 it
// goes on to 0.
void wordLeft(FieldKey& k) {
  Int cursor = k.w.InputCursorPos;
  if (cursor <= 0) return;
  --cursor;
  while (cursor > 0 && !spaceBefore(k.w, cursor)) --cursor;
  k.w.InputCursorPos = cursor;
}

void deleteAtCursor(FieldKey& k) {
  const Int cursor = k.w.InputCursorPos;
  // u_MidFrom counts from 1, so cursor + 2 skips the character right of the cursor: "abcd" with
  // cursor 2 becomes "abd". The trailing space blanks the cell freed on screen.
  k.w.InputString = u_Left(k.w.InputString, cursor) + u_MidFrom(k.w.InputString, cursor + 2);
  reprint(k.w, k.window, k.w.InputString + " ");
}

void deleteBeforeCursor(FieldKey& k) {
  const Int cursor = k.w.InputCursorPos;
  // "abcd" with cursor 2 becomes "acd" and the cursor moves to 1.
  k.w.InputString = u_Left(k.w.InputString, cursor - 1) + u_MidFrom(k.w.InputString, cursor + 1);
  k.w.InputCursorPos = cursor - 1;
  reprint(k.w, k.window, k.w.InputString + " ");
}

void deleteToStart(FieldKey& k) {
  k.w.InputString = u_MidFrom(k.w.InputString, k.w.InputCursorPos + 1);
  k.w.InputCursorPos = 0;
  // Keeps the text from the cursor on; the padding spaces, as many as characters were removed,
  // blank the old tail on screen.
  reprint(k.w, k.window, k.w.InputString + u_Spaces(k.oldLength - textLength(k.w)));
}

void clearField(FieldKey& k) {
  k.w.InputString.clear();
  k.w.InputCursorPos = 0;
  k.w.TextHpos = k.w.InputHpos.get();
  // Prints oldLength spaces from the field start to blank the whole field.
  t_PrintSpc(k.window, k.oldLength);
}

void cancelField(FieldKey& k) {
  k.w.InputString.clear();
  // Also clears InputFinished, so t_InputForm answers an empty string after Escape.
  k.w.InputFinished = false;
  k.w.TextHpos = k.w.InputHpos.get();
  t_Print(k.window, Bytes(static_cast<size_t>(k.oldLength), ' '));
}

void copyField(FieldKey& k) { platform_Current().setPasteboardText(t_InputToPasteboard(k.w.InputString)); }

void pasteField(FieldKey&) { postPasteboardLine(); }

void finishField(FieldKey& k) { k.w.InputFinished = true; }

// Ctrl-^: up to three digits give a character code; the first other key
// ends the entry and is used up.
void codeEntry(FieldKey& k) {
  constexpr Int kMostDigits = 3;
  Int code = 0, digits = 0;
  while (digits < kMostDigits) {
    const Int key = u_Asc(t_GetKey(k.window));
    if (!isDigit(key)) break;
    code = code * 10 + (key - '0');
    ++digits;
  }
  // Example: Ctrl-^ 6 5 x inserts 65 and x is used up; Ctrl-^ 2 5 5 inserts 255 without waiting
  // for a fourth key.
  if (digits == 0) return;
  // Codes below 32 are inserted only in mode 1, and anything over 255 is dropped, so 999 inserts
  // nothing; t_InputInsert still applies the mode's filter.
  const Int lowest = k.w.InputMode == 1 ? 1 : 32;
  if (code >= lowest && code <= 255) t_InputInsert(k.window, code);
}

void placeCursor(FieldKey& k) { placeTextCursor(k.w); }

void insertKey(FieldKey& k) { t_InputInsert(k.window, k.key); }

// The first row whose range holds the key decides; keys without a row do nothing.
struct FieldRow {
  Int first, last;
  void (*run)(FieldKey&);
};
// Range rows take every code between their ends, so the order of rows decides overlaps.
constexpr FieldRow kFieldKeys[] = {
    {0, 0, redrawField},
    {t_KeyCtrlA, t_KeyHome, cursorToStart},
    {t_KeyUp, t_KeyUp, cursorToStart},
    {t_KeyPageUp, t_KeyPageUp, cursorToStart},
    {t_KeyPageDown, t_KeyPageDown, cursorToEnd},
    {t_KeyEnd, t_KeyCtrlF, cursorToEnd},
    {t_KeyDown, t_KeyDown, cursorToEnd},
    {t_KeyCtrlD, t_KeyCtrlD, wordRight},
    {t_KeyCtrlS, t_KeyCtrlS, wordLeft},
    {t_KeyLeft, t_KeyLeft, cursorLeft},
    {t_KeyRight, t_KeyRight, cursorRight},
    {t_KeyForwardDelete, t_KeyForwardDelete, deleteAtCursor},
    {t_KeyDelete, t_KeyDelete, deleteBeforeCursor},
    {t_KeyCtrlX, t_KeyCtrlX, deleteToStart},
    {26, 26, clearField},  // Ctrl-Z
    {t_KeyEscape, t_KeyEscape, cancelField},
    {t_KeyCtrlL, t_KeyCtrlL, copyField},
    {t_KeyCtrlV, t_KeyCtrlV, pasteField},
    {t_KeyReturn, t_KeyReturn, finishField},
    {30, 30, codeEntry},    // Ctrl-^
    {31, 31, placeCursor},  // Ctrl-_
    {32, kNoLimit, insertKey},  // after the Delete row
};

// Only upper-case letters count as hex digits here.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The scalar of an ESC hhhh GS sequence at byte i, or -1.
Int escapedScalarAt(const std::string& text, size_t i) {
  constexpr size_t kSequence = 6;
  // The length is checked before bytes i + 1 to i + 5 are read, so a sequence cut off at the
  // text's end is copied as plain bytes.
  if (text[i] != kEsc || text.size() - i < kSequence || text[i + 5] != kGroupSeparator) return -1;
  Int value = 0;
  for (size_t k = 1; k <= 4; ++k) {
    if (!isHexDigit(text[i + k])) return -1;
    value = value * 16 + u_HexValues[static_cast<uint8_t>(text[i + k])];
  }
  // A value that is no valid scalar leaves the six bytes to be copied as they stand.
  return u_ValidScalar(value) ? value : -1;
}

// The text's user-perceived characters in order.
// Hands each character (grapheme cluster) of text to visit until it answers false.
template <class Visit>
void forEachCharacter(const std::string& text, Visit visit) {
  UErrorCode status = U_ZERO_ERROR;
  // The UText reads the string in place, without copying; a failed status skips the walk and the
  // UText is closed either way.
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  UText utext = UTEXT_INITIALIZER;
  utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_SUCCESS(status)) it->setText(&utext, status);
  if (U_SUCCESS(status)) {
    // UTF-8 text makes the boundaries byte offsets.
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
      if (!visit(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)))) break;
  }
  utext_close(&utext);
}

}  // namespace

std::string t_InputLine(uint8_t window, const std::string& prompt, bool printPrompt, const std::string& initial,
                        bool stopOnMenu, bool stopOnMouse, bool showControls) {
  // Output and cursor moves use the default window; window only shows the cursor while waiting.
  // The initial text goes into the buffer but is not printed.
  LineState s{t_DefaultWindow.load(), prompt, showControls, initial};
  if (printPrompt) t_Print(s.out, prompt);
  for (;;) {
    // Read before each key, so escape mode can cover and restore the cell and Right can copy it.
    s.saved = cellUnderCursor(s.out);
    // Outside the screen there is no cell for the escape cursor.
    const bool escapeCursor = s.escape && s.saved >= 0;
    if (escapeCursor) t_PrintSymbol(s.out, kEscapeCursor);
    Int key = 0;
    // A menu or mouse event ends the read early with the text so far, after the covered cell is
    // restored.
    if (!t_WaitForKey(window, stopOnMenu, stopOnMouse, key)) {
      if (escapeCursor) t_PrintSymbol(s.out, static_cast<uint8_t>(s.saved));
      return s.buffer;
    }
    if (s.escape) {
      escapeKey(s, key);
    } else {
      normalKey(s, key);
    }
    if (s.done) return s.buffer;
  }
}

std::string t_InputForm(uint8_t window, const std::string& label, const std::string& initial, bool noEditing,
                        Int mode, Int maxCharacters) {
  t_Window* found = t_Check("t_InputForm", window, t_Need::Text);
  if (found == nullptr) return "";
  t_Window& w = *found;
  w.TextDisplayMode = 4;
  t_Print(window, label);
  w.TextDisplayMode = 0;
  // The field starts where the label ended; every later reprint starts from here.
  w.InputHpos = w.TextHpos.get();
  w.InputVpos = w.TextVpos.get();
  w.InputMode = mode;
  w.InputMaxCharacters = maxCharacters;
  // A limit below 1 starts empty, and t_InputInsert then refuses every character, since a length
  // of 0 already reaches the limit.
  w.InputString = maxCharacters < 1 ? "" : u_Left(initial, maxCharacters);
  w.InputFinished = false;
  w.InputCursorPos = u_Length(w.InputString);
  t_Print(window, w.InputString);
  // With noEditing the field is only printed and the initial text, cut to the limit, is answered.
  if (!noEditing) {
    for (;;) {
      // Key 31 runs placeCursor, putting the text position on the field cursor, so the cursor
      // shows there while t_GetKey waits.
      t_InputEdit(window, 31);
      const Int key = u_Asc(t_GetKey(window));
      t_InputEdit(window, key);
      if (key == t_KeyReturn || key == t_KeyEscape) break;
    }
    t_Cr(window);
  }
  return w.InputString;
}

void t_InputEdit(uint8_t window, Int key) {
  t_Window* found = t_Check("t_InputEdit", window, t_Need::Text);
  if (found == nullptr) return;
  t_Window& w = *found;
  // Every edit starts on the field's row at the field cursor, whatever has been printed since.
  w.TextVpos = w.InputVpos.get();
  placeTextCursor(w);
  // oldLength is taken before the action changes the text.
  FieldKey k{w, window, key, textLength(w)};
  for (const FieldRow& row : kFieldKeys) {
    if (key < row.first || key > row.last) continue;
    row.run(k);
    break;
  }
  // Left at 0 or Right at the end therefore does nothing, and a string set shorter than the cursor
  // is caught here.
  w.InputCursorPos = std::clamp<Int>(w.InputCursorPos, 0, textLength(w));
}

void t_InputInsert(uint8_t window, Int code) {
  t_Window* found = t_Check("t_InputInsert", window, t_Need::Text);
  if (found == nullptr) return;
  t_Window& w = *found;
  const Int length = textLength(w);
  // Refuses when the text would reach the window's last text column or the limit; with a limit of
  // 5 and 5 characters nothing is inserted.
  if (w.InputHpos + length >= w.TextLastColumn || length >= w.InputMaxCharacters) return;
  const Int cursor = w.InputCursorPos;
  const std::string character = acceptedCharacter(w.InputMode, code, w.InputString, cursor);
  if (character.empty()) return;
  // Inserts between the characters left and right of the cursor; nothing is overwritten.
  w.InputString = u_Left(w.InputString, cursor) + character + u_MidFrom(w.InputString, cursor + 1);
  w.InputCursorPos = cursor + 1;
  reprint(w, window, w.InputString);
}

std::string t_InputGetString(uint8_t window) {
  const t_Window* w = t_Check("t_InputGetString", window, t_Need::Initialized);
  return w != nullptr ? w->InputString : "";
}

void t_InputSetString(uint8_t window, const std::string& text) {
  // Only the string changes; cursor and screen are left as they are.
  if (t_Window* w = t_Check("t_InputSetString", window, t_Need::Initialized)) w->InputString = text;
}

Int t_InputGetMaxCharacters(uint8_t window) {
  const t_Window* w = t_Check("t_InputGetMaxCharacters", window, t_Need::Initialized);
  return w != nullptr ? w->InputMaxCharacters.get() : 0;
}

// LF becomes CR and scalars of 256 and up become ESC, u_HexWord's digits, GS; malformed UTF-8
// reads as U+FFFD and so takes the escaped form too.
std::string t_PasteboardToInput(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const size_t length = text.size();
  for (size_t i = 0; i < length;) {
    UChar32 scalar = 0;
    U8_NEXT_OR_FFFD(bytes, i, length, scalar);
    if (scalar == '\n') {
      out += '\r';
    } else if (scalar >= 256) {
      out += kEsc;
      out += u_HexWord(scalar);
      out += kGroupSeparator;
    } else {
      u_AppendScalar(out, scalar);
    }
  }
  return out;
}

// Undoes the escapes only: each well-formed ESC hhhh GS becomes its scalar, every other byte is
// copied, and CR is not turned back into LF.
std::string t_InputToPasteboard(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (const Int scalar = escapedScalarAt(text, i); scalar >= 0) {
      u_AppendScalar(out, scalar);
      i += 6;
    } else {
      out += text[i++];
    }
  }
  return out;
}

void t_PostKeyString(const std::string& text) {
  // Typed all at once, a pasted megabyte would hold a hundred times its size
  // in waiting events: the queue takes no more than t_PostedKeysMax, the
  // rest is dropped and the bell says so.
  const size_t waiting = t_KeyQueue.size();
  // Room is counted against keys already waiting: with a limit of 100 and 30 waiting, at most 70
  // characters go in.
  size_t room = waiting < t_PostedKeysMax ? t_PostedKeysMax - waiting : 0;
  bool cut = false;
  // Each grapheme cluster is one event, so a letter with a combining mark arrives as a single key,
  // its Value taken by u_Asc.
  forEachCharacter(text, [&](const std::string& character) {
    if (room == 0) {
      cut = true;
      return false;
    }
    --room;
    t_Event event;
    event.Kind = t_KindKey;
    event.Index = 0;
    event.Description = character;
    event.Value = u_Asc(character);
    event.Window = 1;
    event.Time = u_AbsoluteMillis();
    t_KeyQueue.append(std::move(event));
    return true;
  });
  if (cut) u_Beep();
}
