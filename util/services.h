#pragma once
// Small services: file test, random numbers and the column ruler. Background
// work and the alert sound need the platform: platform/platform.h.
#include <string>

#include "util/types.h"

// -1 empty path, 0 nothing there, 1 a file, 2 a directory.
Int u_FileExists(const std::string& path);
// n = 0: the previous result; otherwise a new number 0..n (n = -1: any 63-bit value).
Int u_Random(Int n);
std::string u_Ruler(Int n, bool numbers, bool marks);
