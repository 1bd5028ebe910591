#pragma once
// Where things are on a Linux machine: the program and its resources, the
// user's home, login name and standard folders, and the folder of removable
// volumes.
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

// The user's login name ("" when the system has none for this user).
std::string f_LoginName();
// The standard folders of the user, each ending with "/": from the XDG user
// directories, else $HOME/<name>; Home is $HOME, else the password entry's.
enum class f_Place { Home, Desktop, Documents, Downloads, Pictures, Music, Movies };
std::string f_StandardDirectory(f_Place place);

// The folder where removable volumes are mounted ("/media/<user>/", else
// "/mnt/"), ending with "/": the catalog lists only directories and links there.
std::string f_VolumesPath();
// Puts the volume rule on another folder (ending with "/"), so that it can be
// exercised without mounting anything; "" returns to the mount folder.
void f_SetVolumesPath(const std::string& path);
