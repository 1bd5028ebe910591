/*
 * Reads single keys from the key queue and converts Unicode text into the 8-bit set. t_WaitForKey
 * shows the cursor while it sleeps on events, returns early for a menu or mouse event the caller
 * stops on, and skips events with a negative Value; t_GetKey builds on it. t_ConvertUniCode
 * composes the text first, then maps each scalar through a sorted replacement table, keeps other
 * scalars below 256 and marks the rest as missing.
 */
#include "input/keys.h"

#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "terminal/events.h"
#include "terminal/output.h"
#include "util/diag.h"
#include "util/text.h"
#include "util/types.h"

namespace {

// Waiting for a key sleeps until an event comes; the look once a second is
// only a guard.
constexpr Int kIdleLookMillis = 1000;
constexpr char32_t kMissing = 127;

// Scalars from 256 up (and the few below) that have a stand-in in the 8-bit
// set; sorted by scalar. Every other scalar below 256 stands for itself.
struct Replacement {
  char32_t scalar;
  char32_t text[3];  // up to two characters, 0-terminated
};
constexpr Replacement kReplacements[] = {
    {0x000A, {13}},  // LF becomes CR
    {0x00C6, {'A', 'e'}},
    {0x00D8, {'0'}},
    {0x00E6, {'a', 'e'}},
    {0x0152, {'O', 'e'}},
    {0x0153, {'o', 'e'}},
    {0x02DA, {176}},
    {0x03BC, {181}},
    {0x03C0, {240}},
    {0x2013, {'-'}},
    {0x2014, {154}},
    {0x2018, {'`'}},
    {0x2019, {180}},
    {0x201A, {180}},
    {0x201C, {'"'}},
    {0x201D, {'"'}},
    {0x201E, {'"'}},
    {0x2020, {189}},
    {0x2022, {184}},
    {0x2026, {191}},
    {0x2039, {'<'}},
    {0x203A, {'>'}},
    {0x2070, {216}},  // superscript 0
    {0x2074, {170}},  // superscripts 4 to 9
    {0x2075, {215}},
    {0x2076, {186}},
    {0x2077, {229}},
    {0x2078, {230}},
    {0x2079, {188}},
    {0x20AC, {164}},
    {0x2122, {168}},
    {0x2206, {254}},
    {0x2208, {161}},
    {0x220F, {208}},
    {0x2211, {221}},
    {0x221A, {253}},
    {0x221E, {255}},
    {0x222B, {222}},
    {0x2260, {173}},
    {0x2264, {197}},
    {0x2265, {198}},
};
// replacementOf does a binary search, so a row added out of order fails to compile here instead of
// being silently missed at run time.
static_assert(std::is_sorted(std::begin(kReplacements), std::end(kReplacements),
                             [](const Replacement& a, const Replacement& b) { return a.scalar < b.scalar; }));

// lower_bound finds the first row whose scalar is not below the given one; it counts only if it is
// equal, otherwise null.
const Replacement* replacementOf(char32_t scalar) {
  const auto* row = std::lower_bound(std::begin(kReplacements), std::end(kReplacements), scalar,
                                     [](const Replacement& r, char32_t s) { return r.scalar < s; });
  return row != std::end(kReplacements) && row->scalar == scalar ? row : nullptr;
}

}  // namespace

bool t_WaitForKey(uint8_t cursorWindow, bool stopOnMenu, bool stopOnMouse, Int& value) {
  for (;;) {
    if (!t_KeyAvailable.load()) {
      t_CursorOn(cursorWindow);
      const auto otherEvent = [&] {
        return (stopOnMenu && t_MenuAvailable.load()) || (stopOnMouse && t_MouseAvailable.load());
      };
      while (!t_KeyAvailable.load()) {
        if (otherEvent()) {
          t_CursorOff(cursorWindow);
          return false;
        }
        // The limit bounds each single wait; afterwards the loop looks at the flags again, so a
        // wake-up without a key simply waits once more.
        t_WaitForEvent([&] { return t_KeyAvailable.load() || otherEvent(); }, kIdleLookMillis);
      }
      t_CursorOff(cursorWindow);
    }
    // A failed take, as when the flag was seen set but the queue held nothing, goes back to
    // waiting instead of answering.
    if (!t_KeyQueue.takeOldest(t_LastKeyEvent)) continue;
    // Negative Values are taken off the queue but never answered, so the caller only sees codes of
    // 0 and up.
    if (t_LastKeyEvent.Value < 0) continue;
    value = t_LastKeyEvent.Value;
    return true;
  }
}

std::string t_GetKey(uint8_t window) {
  Int value = 0;
  t_WaitForKey(window, false, false, value);
  std::string key;
  // A Value that is no valid scalar appends scalar 0 instead.
  u_AppendScalar(key, u_ValidScalar(value) ? static_cast<char32_t>(value) : 0);
  return key;
}

t_ConvertedText t_ConvertUniCode(const std::string& text) {
  // Composing first lets a base letter followed by a combining mark reach the table as one
  // precomposed scalar.
  const icu::UnicodeString composed = icu::UnicodeString::fromUTF8(u_Normalized(text, u_Form::Composed));

  t_ConvertedText result{"", false};
  result.Text.reserve(text.size());
  for (int32_t i = 0; i < composed.length();) {
    const UChar32 c = composed.char32At(i);
    // char32At gives the whole scalar at a UTF-16 index; U16_LENGTH steps over its one or two
    // units.
    i += U16_LENGTH(c);
    const auto scalar = static_cast<char32_t>(c);
    // A row may give two characters: U+0153 becomes o and e, while U+2264 becomes the single code
    // 197.
    if (const Replacement* row = replacementOf(scalar)) {
      for (const char32_t* out = row->text; *out != 0; ++out) u_AppendScalar(result.Text, *out);
    } else if (scalar < 256) {
      u_AppendScalar(result.Text, scalar);
    } else {
      std::string character;
      u_AppendScalar(character, scalar);
      u_Diag("t_ConvertUniCode: Missing Unicode " + character + " = " + std::to_string(c));
      u_AppendScalar(result.Text, kMissing);
      result.Missing = true;
    }
  }
  return result;
}
