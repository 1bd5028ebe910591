#pragma once
// Running code: the monitor's processor, the commands that run and step it,
// breakpoints, registers as values of the command line, and the firmware that
// answers TRAP #15 while a program has not set its own vector.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "cpu/core.h"
#include "util/types.h"

// The processor the monitor runs code on, on the memory manager's bus.
cpu_Core& cpu_MonitorCore();
// The state at start-up: a 68000 (or the model chosen), supervisor state with
// interrupts masked (SR 2700), the supervisor stack below the device space
// (SSP FF0000), the user stack below it (USP FE0000), PC 1000 (where a binary
// file lands), the other registers 0, no breakpoints.
constexpr uint32_t cpu_MonitorStartPC = 0x1000;
constexpr uint32_t cpu_MonitorStartSSP = 0xFF0000;
constexpr uint32_t cpu_MonitorStartUSP = 0xFE0000;
void cpu_MonitorResetCpu();

// Where a running program meets its user. Set by the program's start-up for
// the window (the line editor and the key queue, Ctrl-C) and by batch mode
// (the input lines); each empty hook means "not here".
struct cpu_MonitorConsole {
  // A typed line (without its end); nothing when no more input comes, which
  // ends the run. echo false: the typed characters are not shown.
  std::function<std::optional<std::string>(bool echo)> ReadLine;
  // The next key's character; nothing when no more input comes.
  std::function<std::optional<Int>()> ReadKey;
  std::function<bool()> KeyWaiting;
  // Asked between slices of a run: the user wants it stopped (Ctrl-C).
  std::function<bool()> StopWanted;
  // The program's cursor in the window: column and row from 0.
  std::function<void(Int column, Int row)> MoveCursor;
  std::function<std::pair<Int, Int>()> Cursor;
};
extern cpu_MonitorConsole cpu_MonitorConsoleHooks;

// The most instructions one command runs (0: no bound). Batch mode bounds
// every run, so that a script always ends.
extern uint64_t cpu_MonitorStepBudget;
constexpr uint64_t cpu_MonitorDefaultStepBudget = 4'000'000'000;

// The handlers of the command line: "G" runs from the PC (or from the value
// typed before it; a value before "<" is a breakpoint for this run only), "T"
// runs one instruction, "O" runs one instruction or a whole subroutine call
// (BSR, JSR) until it returns, "K" sets or clears a breakpoint at the value
// typed before it and lists them without one, "P" shows the registers (a
// value 68000 or 68010 before it chooses the model), "'" stands for the value
// of the register named after it (and with ":" after the name sets it).
void cpu_MonitorGo();
void cpu_MonitorTrace();
void cpu_MonitorOver();
void cpu_MonitorBreak();
void cpu_MonitorRegisters();
void cpu_MonitorRegisterValue();

// ":" right after a register's name ("'D0:1234"): the next value goes into
// that register instead of memory. Answers whether it was so.
bool cpu_MonitorRegisterStoreBegins();
// At the end of that value: it goes into the register (SR, CCR, SFC and DFC
// keep their bits) and the store ends. Answers whether a register waited.
bool cpu_MonitorRegisterStoreEnds();
// Forgets the register named on the line before (a new line begins).
void cpu_MonitorRegisterReset();

// Whether the firmware shows what the user types for the program (task 12);
// on at start-up and after a file is loaded.
extern bool cpu_MonitorFirmwareEcho;

// The firmware of TRAP #15: the task in D0, as the teaching simulator's
// convention has them. Answers false when the run ends here: task 9, an
// unknown task (its message in text), or the end of input.
bool cpu_MonitorFirmware(cpu_Core& core, std::string& text);
