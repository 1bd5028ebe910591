#pragma once
// The application delegate: what the platform calls at launch, on quitting
// and for the windows' own notifications. Runs on the UI thread.
#include <string>
#include <vector>

#include "menus/menus.h"
#include "util/types.h"

void app_ApplicationWillFinishLaunching();
// The launch sequence: initqxtools, the title-bar height, the program thread.
// titleBarHeight is the platform's measure of a standard title bar (0 where
// windows have none).
void app_ApplicationDidFinishLaunching(Int titleBarHeight);
void app_ApplicationWillTerminate();
// The main window changed size: lays out the side windows' contents.
void app_WindowDidResize();
// Files named on the command line or dropped on a window.
void app_OpenFiles(const std::vector<std::string>& paths);

// The menu handler the platform calls: input/menus.h.
