#pragma once
// The two line editors: the monitor's command-line reader and the field
// editor whose state lives in the window record's Input fields.
#include <cstddef>
#include <cstdint>
#include <string>

#include "util/types.h"

// Reads one line. Printing, cursor moves and reading the screen act on the
// default window; `window` is the window whose cursor shows while waiting.
std::string t_InputLine(uint8_t window, const std::string& prompt, bool printPrompt, const std::string& initial,
                        bool stopOnMenu, bool stopOnMouse, bool showControls);

// Prints the label, sets up the field at the text cursor and, unless
// noEditing, edits it until Return or Escape. Answers the field's text.
std::string t_InputForm(uint8_t window, const std::string& label, const std::string& initial, bool noEditing,
                        Int mode, Int maxCharacters);
// One key for the field: cursor moves, deletions, copy and paste, entry.
void t_InputEdit(uint8_t window, Int key);
// Inserts a character at the field cursor when the mode and room allow it.
void t_InputInsert(uint8_t window, Int code);
std::string t_InputGetString(uint8_t window);
// Sets the field's text only; nothing is drawn.
void t_InputSetString(uint8_t window, const std::string& text);
Int t_InputGetMaxCharacters(uint8_t window);

// Pasteboard text to field text: LF becomes CR, a character from U+0100 up
// becomes ESC, four hex digits of its low 16 bits, GS.
std::string t_PasteboardToInput(const std::string& text);
// Field text to pasteboard text: each ESC hhhh GS becomes the character U+hhhh.
std::string t_InputToPasteboard(const std::string& text);
// Appends one key event per character of text to the key queue, as if typed
// into window 1, while the queue holds fewer than t_PostedKeysMax events;
// beeps when it drops the rest.
void t_PostKeyString(const std::string& text);
inline constexpr size_t t_PostedKeysMax = size_t{1} << 16;
