#pragma once
// The monitor program's start-up.

// The notice at the right end of the monitor's header line.
constexpr const char* cpu_MonitorNotice = "Maschinencode-Monitor 68000/68010";

// Sets up the virtual memory the monitor works on: the default map of a
// 68000 with main memory 0..FEFFFF and the device space at FF0000.
void cpu_MonitorPrepareMemory();
