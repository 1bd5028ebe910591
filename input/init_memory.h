#pragma once
// The one-time set-up of the terminal library.

// Creates the window table and the video memory; the first call only.
void t_InitMemory();
