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
