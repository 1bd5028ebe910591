#pragma once
// The monitor without windows: command lines from a stream, output to
// standard output, diagnostics to standard error.
#include <cstdio>
#include <istream>
#include <string>

#include "util/types.h"

// Runs the monitor's start-up, then one command line per input line until
// end of input or a line that is just "q" or "Q". Answers the exit status.
int app_RunBatch(std::istream& in, std::FILE* out);

// The output of one line as text: 13 becomes a line end, the display
// control bytes vanish, every other byte is the character of that code.
std::string app_BatchText(const Bytes& output);
