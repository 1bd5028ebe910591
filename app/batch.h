#pragma once
// The monitor without windows on screen: the whole start-up on the headless
// platform, then command lines from a stream; what each line shows goes to
// standard output (and into window 0), diagnostics to standard error.
#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>

#include "util/types.h"

// Runs until end of input, a line that is just "q" or "Q", or a failed write
// to out. Answers the exit status: 0, or 1 (with a line on standard error)
// when out could not be written; a closed pipe ends the run quietly with 0.
// A program run by a command stops after steps instructions.
int app_RunBatch(std::istream& in, std::FILE* out, uint64_t steps);

// The output of one line as text: 13 becomes a line end, the display
// control bytes vanish, every other byte is the character of that code.
std::string app_BatchText(const Bytes& output);
// The same text appended to out (a buffer that is reused piece after piece).
void app_BatchTextInto(std::string& out, const Bytes& output);
