#pragma once
// The system console (side window 10): a text view below a ruler. Nothing in
// this program writes to it; it can be shown, hidden, copied and cleared.
#include <mutex>

#include "util/types.h"

// Text written to the console since it was last cleared, under its lock.
extern std::mutex t_ConsoleLock;
extern Bytes t_ConsoleBuffer;

// Empties the buffer and the console's text view; false (nothing done) when
// the text view is missing.
bool t_ClearConsole();
