#pragma once
// The one-time set-up of the terminal library.

// Creates the window table and the video memory; the first call only.
void t_InitMemory();
// Makes sure the window table exists: sets it up on the first call, or waits
// in 10 ms steps while another thread does.
void t_WaitForTerminal();
