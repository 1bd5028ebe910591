#pragma once
// Menu selections: the action table, the handler and the copy conversion.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util/types.h"

// The tags of the menu items, as the menu bar carries them and the action
// table keys them. 100 and 101 are the panels of entries a program adds.
enum t_MenuTag : Int {
  t_TagOpenPanel = 100,
  t_TagSavePanel = 101,
  t_TagCopyPicture = 110,
  t_TagCopyText = 111,
  t_TagClearPrinter = 112,
  t_TagGraphicAction = 113,
  t_TagClearConsole = 114,
  t_TagSavePrinter = 115,
  t_TagHideAll = 200,
  t_TagHideWindow = 201,
  t_TagMinimize = 202,
  t_TagZoom = 203,
  t_TagBringAllToFront = 204,
  t_TagShowMain = 205,
  t_TagHideMain = 206,
  t_TagShowPreferences = 207,
  t_TagHidePreferences = 208,
  t_TagShowPrinter = 209,
  t_TagHidePrinter = 210,
  t_TagShowPasteboard = 211,
  t_TagHidePasteboard = 212,
  t_TagShowGraphic0 = 213,  // graphic window n: shown by 213 + 2n, hidden by 214 + 2n
  t_TagHideGraphic7 = 228,
  t_TagShowConsole = 229,
  t_TagHideConsole = 230,
  t_TagProgramAction = 231,
};
constexpr Int t_TagShowGraphic(Int n) { return t_TagShowGraphic0 + 2 * n; }
constexpr Int t_TagHideGraphic(Int n) { return t_TagShowGraphic0 + 2 * n + 1; }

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
// through t_MenuSetUp): the action table's entries for the tags of the menu
// bar (200-231 and 110-115), the items a desktop adds to the edit and window menus by itself
// removed, and the pasteboard window's text view prepared.
void t_InitMenus();
void t_MenuActionAdd(Int tag);
// Index of the first entry with the tag; -1 for tag 0 or none.
Int t_MenuActionIndex(Int tag);

// A menu of the bar as it is now: its title and its items' titles ("" for a
// separator).
struct t_Menu {
  std::string Title;
  std::vector<std::string> Items;
};
std::optional<t_Menu> t_MenuOf(const std::string& title);
// The first position of an item with that title; -1 when the menu has
// none, -2 when there is no such menu.
Int t_MenuItemIndex(const std::string& menu, const std::string& item);
// Position 65535 stands for the last item.
void t_MenuItemDelete(const std::string& menu, Int position);
std::string t_MenuItemTitle(const std::string& menu, Int position);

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
