#pragma once
// Small services: file test, random numbers, background work, the alert
// sound and the column ruler.
#include <functional>
#include <string>

#include "util/types.h"

// -1 empty path, 0 nothing there, 1 a file, 2 a directory.
Int u_FileExists(const std::string& path);
// n = 0: the previous result; otherwise a new number 0..n (n = -1: any 63-bit value).
Int u_Random(Int n);
// Runs the closure on a background thread and returns at once.
void u_RunAsync(std::function<void()> closure);
// The alert sound, through the platform layer.
void u_Beep();
std::string u_Ruler(Int n, bool numbers, bool marks);
