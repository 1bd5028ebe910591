#pragma once
// Where the program and its resources are on disk.
#include <string>

// The folder that holds the running executable, ending in "/".
std::string f_ProgramDirectory();
// Where the program's resources (fonts, sound, samples) are, ending in "/":
// beside the executable in the build tree, else the installed data folder.
std::string f_ResourceDirectory();
// Chooses the resource folder (tests); an empty path restores the search.
void f_SetResourceDirectory(const std::string& directory);
// The application's name as its bundle would carry it: window titles drop
// the ".app".
std::string f_ProgramName();
