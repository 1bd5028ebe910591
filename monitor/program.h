#pragma once
// The monitor program's start-up.

// Sets up the virtual memory the monitor works on: the default map of a
// 68000 with main memory 0..FEFFFF and the device space at FF0000.
void cpu_MonitorPrepareMemory();
