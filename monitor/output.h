#pragma once
// The few ways the monitor's commands add to what a line shows (an output
// buffer such as cpu_MonitorOutput), so that each decides in one word how its
// text becomes bytes.
#include <string>
#include <string_view>

#include "util/types.h"

// Text of one byte per character as it stands: ASCII, digits, a dump line.
void cpu_MonitorAppend(Bytes& out, std::string_view text);
// UTF-8 text for the screen's Latin-1: a character beyond it as 127.
void cpu_MonitorAppendLatin1(Bytes& out, const std::string& text);
// UTF-8 text as its UTF-8 bytes.
void cpu_MonitorAppendUtf8(Bytes& out, const std::string& text);
// A message on a line of its own, with the bell: a new line, the text, the bell.
void cpu_MonitorAppendAlert(Bytes& out, std::string_view text);
// A file's name: its control characters (C0 and C1) as "?", since they would
// act on the screen, and in batch mode on the user's terminal.
void cpu_MonitorAppendName(Bytes& out, const std::string& name);

// What the monitor shows as UTF-8 text for a reader outside its window
// (batch mode's standard output, the printer): 13 becomes a line end (LF),
// the bell and the display controls vanish, every other byte is the Latin-1
// character of that code. Appended to out, a buffer reused piece after piece.
void cpu_MonitorTextInto(std::string& out, const Bytes& shown);
std::string cpu_MonitorText(const Bytes& shown);
