#pragma once
// The user program's thread and its end.
#include <atomic>
#include <cstdint>
#include <functional>

#include "util/types.h"

extern std::atomic<bool> t_ProgramStartPending;
extern std::atomic<Int> t_ProgramStackSize;
extern std::function<void()> t_ProgramEntry;
extern std::function<void()> t_TerminateHandler;

// Starts program on a thread of its own with the given stack (reserved by
// the kernel page by page, not committed); returns once the thread runs.
void startprocess(std::function<void()> program, Int stackSize);
// Shows "(Programm Ende)" in the window (if it exists) and ends the calling thread.
[[noreturn]] void t_QuitProgram(uint8_t window);
