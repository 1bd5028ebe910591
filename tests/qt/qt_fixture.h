#pragma once
// One QApplication on Qt's offscreen platform and one Qt platform layer for
// the whole test program, made on first use by the test's (UI) thread.
#include <functional>

#include "app/qt/qt_platform.h"

// The platform in use from the first call on; the title-bar height is set
// from it, as the launch sequence does.
QtPlatform& qtPlatform();

// Runs the event loop until done() holds; false after timeoutMillis, which
// stretches under ThreadSanitizer (the tool slows the program about tenfold).
bool processEventsUntil(const std::function<bool()>& done, int timeoutMillis = 10000);
