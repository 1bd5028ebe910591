#pragma once
// The user program's thread; its end in its window is t_QuitProgram (terminal/windows.h).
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
