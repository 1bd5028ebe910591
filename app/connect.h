#pragma once
// The program's start-up tells the lower floors what they must not know:
// which platform runs them, and the set-up steps that live above them.
#include "platform/platform.h"

// Installs the platform for this run (the headless one for batch mode and
// the tests, Qt for the desktop) and hands the terminal library the menus'
// share of its set-up. Safe to call again with the same platform.
void app_Connect(Platform& platform);
