#pragma once
// Entry points of the desktop program; free of Qt types, so that the
// program's main file needs no Qt headers.
#include <string>
#include <vector>

#include "terminal/image.h"

// Runs the desktop program: the QApplication, the Qt platform with its
// windows and menus, the delegate's launch sequence, the files given on the
// command line as file events, and the event loop until the user quits.
// Where the program already runs on this display (app/qt/qt_instance.h), it
// gets the files and shows its monitor window instead. Answers the exit status.
int app_RunDesktop(int argc, char** argv, const std::vector<std::string>& files);

// Writes a picture as a PNG file; false when it cannot. Needs no QApplication.
bool app_SavePng(const t_Image& image, const std::string& path);
