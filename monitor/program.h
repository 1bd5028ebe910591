#pragma once
// The monitor program: start-up, the read-interpret-print loop, and the
// library folder.
#include <string>

#include "util/types.h"

// The notice at the right end of the monitor's header line.
constexpr const char* cpu_MonitorNotice = "Maschinencode-Monitor 68000/68010";

// The folder in which the file commands open their dialogs.
extern std::string cpu_LibraryPath;

// Sets up the virtual memory the monitor works on: the default map of a
// 68000 with main memory 0..FEFFFF and the device space at FF0000.
void cpu_MonitorPrepareMemory();
// Computes cpu_LibraryPath (and f_DefaultPath) for a cpu number.
void cpu_MonitorLibraryPath(uint8_t cpu);
// Everything the monitor does before its first prompt: window 0 with header,
// rule and help text, the trap names, the file table, the library folder and
// the virtual memory.
void cpu_MonitorStartUp();
// The prompt ":" and the line the user types after it in the monitor's window.
std::string cpu_MonitorReadLine();
// Interprets one typed line and prints what it shows in the monitor's window.
void cpu_MonitorRunLine(const std::string& line);
// The monitor program: start-up, then lines until "q"; ends its thread.
void cpu_MonitorProgram();
