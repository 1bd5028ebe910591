#pragma once
// The file selector drawn with text inside a terminal window, driven by the
// key, mouse and file-event queues; and the platform's open and save panels.
#include <cstdint>
#include <functional>
#include <string>

#include "util/types.h"

// Selector state (the catalog state of selector/catalog.h is used beside it).
extern Int f_SelTop;     // text line of the top frame line
extern Int f_SelBottom;  // text line of the bottom frame line
extern Int f_SelRows;    // list lines shown
extern Int f_SelFirst;   // entry in the first list line
extern Int f_SelIndex;   // selected entry, -1 = none
extern bool f_SelDirsOK;  // Return on a directory chooses the directory
extern Int f_SelWidth;   // 40, 60 or 80 columns
extern Int f_SelLeft;    // column of the left frame
extern Int f_LastClickIndex;
extern Int f_LastClickTime;
// The default directory (Ctrl-N); the monitor sets its library folder.
extern std::string f_DefaultPath;

// Where the selectors take their answer when nobody is at the keyboard
// (batch mode): when set, f_SelectLoad, f_SelectSave and f_SavePanel show
// nothing and answer what it gives, a path or "" for Cancel.
extern std::function<std::string()> f_SelectorScript;
// A command that would have asked a selector was refused before it: where
// the answers are scripted, the one meant for it is taken and dropped, so
// that every later answer still goes to its own command.
void f_SelectorSkipped();

// Flags of f_SelectLoad.
constexpr Int f_SelectDirectories = 1;    // Return on a directory chooses it
constexpr Int f_SelectDrawOnly = 0x100;  // draw the dialog, no interaction

// The chosen entry's full path (a directory ends with "/"), or "".
std::string f_SelectLoad(uint8_t window, const std::string& directory, const std::string& title,
                         const std::string& filter, Int top, Int rows, Int width, Int flags);
// The current directory followed by the typed name, or "".
std::string f_SelectSave(uint8_t window, const std::string& directory, const std::string& title,
                         const std::string& label, const std::string& name, Int top, Int rows, Int width,
                         bool drawOnly);
// One key of the list: Return or Escape (13, 27) end the dialog, 0 handled,
// else the key.
Int f_SelectKey(uint8_t window, Int key);
// One key of the save dialog's name field (Option passes list keys on).
Int f_SelectSaveKey(uint8_t window, Int key);
void f_SelectMouse(uint8_t window, Int top);
void f_SelectDraw(uint8_t window);
void f_SelectDrawLines(uint8_t window);
std::string f_SelectedPath();
std::string f_SelectedName();
// Index of the entry with that name; -1 if none or fewer than two entries.
Int f_CatFind(const std::string& name);
// A frame with a title bar, its inside cleared and made the text area.
void t_Dialog(uint8_t window, const std::string& title, Int left, Int top, Int right, Int bottom);

// The platform's panels (the menu actions' open and save): the chosen path,
// or "" when cancelled.
std::string f_OpenPanel(const std::string& title, const std::string& message, const std::string& fileTypes,
                        bool files, bool directories);
std::string f_SavePanel(const std::string& name, const std::string& title, const std::string& message,
                        const std::string& fileTypes);
