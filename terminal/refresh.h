#pragma once
// The refresh thread: asks the views of the automatically refreshed graphic
// windows to redraw at each window's RefreshRate.
#include "util/types.h"

// The thread's body; runs while the window table exists and
// t_AutoUpdateRunning is true.
void t_WindowAutoUpdateProcess();
// One pass over windows 0 to 7 at the clock's present time; answers how many
// views were asked to redraw.
Int t_WindowAutoUpdatePass();

// Starts t_WindowAutoUpdateProcess on a background thread unless one runs
// (t_AutoUpdateRunning); returns once the thread has said "Start.", so that
// its line comes before whatever the caller prints next.
void t_StartWindowAutoUpdate();
// Clears t_AutoUpdateRunning and waits, at most timeoutMillis of real time,
// until every thread t_StartWindowAutoUpdate started has ended; answers
// whether they all did. Never on the UI thread: the refresh thread waits for it.
bool t_StopWindowAutoUpdate(Int timeoutMillis = 10000);
