#pragma once
// The monitor without windows on screen: the whole start-up on the headless
// platform, then command lines from a stream; what each line shows goes to
// standard output (and into window 0), diagnostics to standard error.
#include <cstdint>
#include <cstdio>
#include <istream>

// Runs until end of input, a line that is just "q" or "Q", or a failed write
// to out. Answers the exit status: 0, or 1 (with a line on standard error)
// when out could not be written; a closed pipe ends the run quietly with 0.
// A program run by a command stops after steps instructions.
int app_RunBatch(std::istream& in, std::FILE* out, uint64_t steps);

