#pragma once
// The one logical menu bar of the application, as data: the desktop builds
// every window's menu bar from it, the headless platform its menu tree.
#include <span>

#include "util/types.h"

// What choosing an item does besides reporting its tag.
enum class app_MenuRole : uint8_t {
  Tagged,           // reported to the menu handler only
  Separator,        // a line between items
  About,            // the about box (not reported)
  Quit,             // ends the application (not reported)
  Minimize,         // the platform's own window commands, also reported
  Zoom,
  BringAllToFront,
};

struct app_MenuRow {
  const char* Menu;  // UTF-8 titles
  const char* Item;
  Int Tag;
  char KeyChar;  // the key equivalent, with Control and Shift; 0 for none
  app_MenuRole Role;
};

std::span<const app_MenuRow> app_MenuRows();
// The titles of the menus in the order of the bar.
std::span<const char* const> app_MenuTitles();
