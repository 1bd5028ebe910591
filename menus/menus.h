#pragma once
// Menu selections: the action table, the handler and the copy conversion.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "util/types.h"

struct t_MenuAction {
  Int Tag = 0;
  Int Action = 0;
  std::string Title;
  std::string Note;
  std::string FileName;
  std::string FileTypes;
  std::string FilePath;
};

extern std::vector<t_MenuAction> t_MenuActions;
extern std::mutex t_MenuActionsLock;
// The user program's menu handler; runs on a background thread.
extern std::function<void()> t_MenuHandler;
// What the graphic action runs for a graphic main window (default: the alert).
extern std::function<void()> t_GraphicMenuHandler;

// The menus' share of the terminal library's set-up (t_InitMemory runs it
// through t_MenuSetUp): the action table's entries for the tags 200-231
// and 110-114.
void t_InitMenus();
void t_MenuActionAdd(Int tag);
// Index of the first entry with the tag; -1 for tag 0 or none.
Int t_MenuActionIndex(Int tag);

// A chosen menu item as the platform describes it.
struct t_MenuItemDescription {
  std::string MenuTitle;
  std::string ItemTitle;
  std::string KeyChar;
  uint64_t KeyMods = 0;
  Int Tag = 0;
  bool InMenu = true;  // false for an item that belongs to no menu
};
// Runs on the UI thread: records the selection and performs its action, or
// hands it to the program's menu handler.
void t_MenuEventHandler(const t_MenuItemDescription& item);
// The screen text with the terminal's line and block graphics made plain.
std::string t_ScreenToPasteboard(const std::string& text);
