// Key presses, as the platform describes them, through the key handler into
// the key queue and on into one of the two line editors: the monitor's
// command-line reader or the field editor of the file selector's forms.
#include <algorithm>

#include "fuzz/harness.h"
#include "input/event_handlers.h"
#include "input/line_input.h"
#include "platform/platform.h"
#include "terminal/events.h"
#include "terminal/window.h"
#include "util/text.h"

namespace {

// Input layout: one byte that chooses the editor and its settings, then key
// presses of [key code] [modifiers] [length] [length bytes of characters].
struct Press {
  uint8_t code, modifiers, length;
};
constexpr size_t kMostCharacters = 7;
constexpr char kCtrlS = 19;

t_KeyDescription describe(const Press& press, const uint8_t* characters) {
  t_KeyDescription key;
  key.KeyCode = press.code <= 126 ? press.code : -1;
  key.Modifiers = Int{press.modifiers} << 16;  // Caps Lock, Shift, ... Fn
  key.Characters.assign(reinterpret_cast<const char*>(characters), press.length);
  return key;
}

// Return keys after the input's own: an editor stops at one, and a
// character-code entry (Ctrl-^) may use up one before.
void appendReturns() {
  for (int i = 0; i < 4; ++i) {
    t_Event event;
    event.Kind = t_KindKey;
    event.Value = 13;
    t_KeyQueue.append(event);
  }
}

}  // namespace

void fuzz_LineEditor(const uint8_t* data, size_t size) {
  static const uint8_t window = [] {
    fuzz_Start();
    return fuzz_TextWindow(0, 8, 20, 5);
  }();
  if (size == 0) return;
  const uint8_t setting = data[0];
  std::string typed;
  for (size_t at = 1; at + 3 <= size;) {
    Press press{data[at], data[at + 1], static_cast<uint8_t>(std::min<size_t>(data[at + 2], kMostCharacters))};
    at += 3;
    press.length = static_cast<uint8_t>(std::min(size - at, size_t{press.length}));
    viewKeyDown(window, describe(press, data + at));
    viewKeyUp();
    typed.append(reinterpret_cast<const char*>(data + at), press.length);
    at += press.length;
  }
  appendReturns();
  // Pasting reads the pasteboard: it holds what was typed, but no Ctrl-S.
  // Pasted keys go behind the Returns, so a pasted Ctrl-S would be the newest
  // key, which pauses printing until the next key: a user would press one,
  // this harness has none left to give.
  typed.erase(std::remove(typed.begin(), typed.end(), kCtrlS), typed.end());
  platform_Current().setPasteboardText(typed);

  t_Window& w = t_Windows[window];
  if (setting & 1) {
    const Int mode = (setting >> 1) % 5;
    const Int most = (setting >> 4) - 1;
    t_InputForm(window, "Name:", typed.substr(0, 8), false, mode, most);
    fuzz_Require(u_Length(t_InputGetString(window)) <= std::max<Int>(most, 0), "a field keeps to its most characters");
  } else {
    const std::string line = t_InputLine(window, ":", true, "", false, false, setting & 2);
    (void)line;
  }
  // Keys an editor left unread, and what the keys changed, do not reach the
  // next input.
  t_KeyQueue.clear();
  w.TextRedirectOutput = 1;
  w.TextHpos = 1;
  w.TextVpos = 1;
}
