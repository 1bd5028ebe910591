/*
 * Handles menu choices: each chosen item is queued as a menu event, and an item whose tag has an
 * entry in t_MenuActions runs the built-in action that entry names, such as file panels, copying,
 * clearing, or showing and hiding windows, in place of the program's t_MenuHandler. t_InitMenus
 * adds the built-in entries and strips items that desktops add to the Edit and Window menus. Item
 * lookups read a fresh copy of a menu's titles from the platform on each call.
 * t_ScreenToPasteboard turns the terminal's graphic characters into plain lookalikes for the
 * pasteboard.
 */
#include "menus/menus.h"

#include <unicode/utf8.h>

#include "platform/platform.h"
#include "selector/selector.h"
#include "sidewindows/console.h"
#include "sidewindows/printer.h"
#include "terminal/check.h"
#include "terminal/events.h"
#include "terminal/image.h"
#include "terminal/readback.h"
#include "terminal/window.h"
#include "terminal/windows.h"
#include "util/clock.h"
#include "util/diag.h"
#include "util/services.h"
#include "util/text.h"
#include "util/threads.h"

// Guarded by t_MenuActionsLock; entries are found and updated by index, so they must keep their
// positions.
std::vector<t_MenuAction> t_MenuActions;
std::mutex t_MenuActionsLock;
// Until replaced, the program's handler does nothing and the graphic action only beeps.
std::function<void()> t_MenuHandler = [] {};
std::function<void()> t_GraphicMenuHandler = [] { u_Beep(); };

namespace {

// The position meaning a menu's last item, for itemPosition and t_InitMenus.
constexpr Int kLastItem = 65535;

// The number of the platform's main window, which the copy, hide-window and graphic actions act
// on.
Int mainWindowNumber() { return t_WindowNumberOf(platform_Current().mainWindow()); }

void showWindow(Int n) { t_WindowFront(n); }
void hideWindow(Int n) { t_WindowVisible(n, false); }

// Show or hide graphic window n, which must be set up.
void graphicWindow(Int n, bool show) {
  // A graphic window that was never set up beeps instead of being shown or hidden.
  if (!t_Check("t_MenuEventHandler", static_cast<uint8_t>(n), t_Need::Initialized)) {
    u_Beep();
    return;
  }
  show ? showWindow(n) : hideWindow(n);
}

void copyPicture() {
  const Int n = mainWindowNumber();
  // Only a graphic main window has a picture; without one, or when the pasteboard refuses the
  // image, it beeps.
  const auto picture = t_IsGraphicWindow(n) ? t_WindowPicture(static_cast<uint8_t>(n)) : std::nullopt;
  if (!picture ||
      !platform_Current().setPasteboardImage(picture->Pixels.data(), picture->Width, picture->Height))
    u_Beep();
}

constexpr const char* kPrinterMissing = "t_MenuEventHandler: Virtual printer window is nil, resource undefined.";
constexpr const char* kConsoleMissing = "t_MenuEventHandler: System console window is nil, resource undefined.";

void copyText() {
  const Int n = mainWindowNumber();
  Platform& platform = platform_Current();
  if (t_IsGraphicWindow(n)) {
    // A graphic window's screen is read with its lines joined by CR and its graphic characters
    // made plain; the printer and console copy the whole text of their text view.
    platform.setPasteboardText(t_ScreenToPasteboard(t_GetScreen(static_cast<uint8_t>(n), "\r")));
  } else if (n == t_PrinterWindow || n == t_ConsoleWindow) {
    t_PlatformRef textView = t_TextViewOf(n);
    if (!textView) {
      u_Diag(n == t_PrinterWindow ? kPrinterMissing : kConsoleMissing);
      u_Beep();
      return;
    }
    platform.setPasteboardText(platform.text(textView));
  } else {
    u_Beep();
  }
}

void clearPrinter() {
  // A false answer is reported as a missing printer window.
  if (p_ClearPrinter()) return;
  u_Diag(kPrinterMissing);
  u_Beep();
}

// The diagnostic line of a failed write says why.
void savePrinter() {
  if (p_SavePrinterPage().Code != 0) u_Beep();
}

void clearConsole() {
  if (t_ClearConsole()) return;
  u_Diag(kConsoleMissing);
  u_Beep();
}

// The open (100) and save (101) panels of an entry that a program added:
// the chosen path and its file name are kept in the entry.
void panel(Int index, bool save) {
  // The entry is copied under the lock and the lock released while the modal panel is open, so
  // other threads can add entries meanwhile; since push_back may reallocate, the result is written
  // back through a reference taken afresh under the lock.
  t_MenuAction entry;
  {
    std::lock_guard<std::mutex> hold(t_MenuActionsLock);
    entry = t_MenuActions[static_cast<size_t>(index)];
  }
  const std::string path = save ? f_SavePanel(entry.FileName, entry.Title, entry.Note, entry.FileTypes)
                                : f_OpenPanel(entry.Title, entry.Note, entry.FileTypes, true, false);
  std::lock_guard<std::mutex> hold(t_MenuActionsLock);
  t_MenuAction& kept = t_MenuActions[static_cast<size_t>(index)];
  kept.FileName = u_FileName(path);
  kept.FilePath = path;
}

// Runs t_GraphicMenuHandler only when the main window is graphic.
void graphicAction(Int) {
  if (t_IsGraphicWindow(mainWindowNumber()))
    t_GraphicMenuHandler();
  else
    u_Beep();
}

void hideAll(Int) {
  // Hides every window from 0 to t_WindowCount - 1, graphic ones included, without the set-up
  // check that graphicWindow makes.
  for (Int n = 0; n < t_WindowCount; ++n) hideWindow(n);
}

// The templates turn each window number into a capture-less function, so kActions can hold plain
// function pointers and stay constexpr.
template <int window, bool show>
void sideWindow(Int) {
  show ? showWindow(window) : hideWindow(window);
}

template <int window, bool show>
void graphicWindowAction(Int) {
  graphicWindow(window, show);
}

// Tag to action; the index is the action table's entry. Tags not here
// (minimise, zoom, bring to front, the program's action) are recorded only.
struct ActionRow {
  Int tag;
  void (*run)(Int index);
};
constexpr ActionRow kActions[] = {
    {t_TagOpenPanel, [](Int index) { panel(index, false); }},
    {t_TagSavePanel, [](Int index) { panel(index, true); }},
    {t_TagCopyPicture, [](Int) { copyPicture(); }},
    {t_TagCopyText, [](Int) { copyText(); }},
    {t_TagClearPrinter, [](Int) { clearPrinter(); }},
    {t_TagGraphicAction, graphicAction},
    {t_TagClearConsole, [](Int) { clearConsole(); }},
    {t_TagSavePrinter, [](Int) { savePrinter(); }},
    {t_TagHideAll, hideAll},
    {t_TagHideWindow, [](Int) { hideWindow(mainWindowNumber()); }},
    {t_TagShowMain, sideWindow<t_MainWindow, true>},
    {t_TagHideMain, sideWindow<t_MainWindow, false>},
    {t_TagShowPreferences, sideWindow<t_PreferencesWindow, true>},
    {t_TagHidePreferences, sideWindow<t_PreferencesWindow, false>},
    {t_TagShowPrinter, sideWindow<t_PrinterWindow, true>},
    {t_TagHidePrinter, sideWindow<t_PrinterWindow, false>},
    {t_TagShowPasteboard, sideWindow<t_PasteboardWindow, true>},
    {t_TagHidePasteboard, sideWindow<t_PasteboardWindow, false>},
    {t_TagShowConsole, sideWindow<t_ConsoleWindow, true>},
    {t_TagHideConsole, sideWindow<t_ConsoleWindow, false>},
    {t_TagShowGraphic(0), graphicWindowAction<0, true>},
    {t_TagHideGraphic(0), graphicWindowAction<0, false>},
    {t_TagShowGraphic(1), graphicWindowAction<1, true>},
    {t_TagHideGraphic(1), graphicWindowAction<1, false>},
    {t_TagShowGraphic(2), graphicWindowAction<2, true>},
    {t_TagHideGraphic(2), graphicWindowAction<2, false>},
    {t_TagShowGraphic(3), graphicWindowAction<3, true>},
    {t_TagHideGraphic(3), graphicWindowAction<3, false>},
    {t_TagShowGraphic(4), graphicWindowAction<4, true>},
    {t_TagHideGraphic(4), graphicWindowAction<4, false>},
    {t_TagShowGraphic(5), graphicWindowAction<5, true>},
    {t_TagHideGraphic(5), graphicWindowAction<5, false>},
    {t_TagShowGraphic(6), graphicWindowAction<6, true>},
    {t_TagHideGraphic(6), graphicWindowAction<6, false>},
    {t_TagShowGraphic(7), graphicWindowAction<7, true>},
    {t_TagHideGraphic(7), graphicWindowAction<7, false>},
};

// Linear search: the first row with the tag runs, and a tag without a row does nothing here while
// the caller still queues the event.
void perform(Int action, Int index) {
  for (const ActionRow& row : kActions)
    if (row.tag == action) return row.run(index);
}

}  // namespace

void t_InitMenus() {
  // Entries get their indices in this order; t_MenuActionIndex then finds a chosen item's entry by
  // its tag.
  for (Int tag = t_TagHideAll; tag <= t_TagProgramAction; ++tag) t_MenuActionAdd(tag);
  for (Int tag = t_TagCopyPicture; tag <= t_TagSavePrinter; ++tag) t_MenuActionAdd(tag);
  // What desktops add to an edit menu by themselves, in either language.
  static constexpr const char* kEditExtras[] = {"Special Characters\u2026", "Emoji & Symbols", "Emoji & Symbole",
                                                "Start Dictation\u2026", "Diktat starten \u2026"};
  static constexpr const char* kEditMenus[] = {"Bearbeiten", "Edit"};
  // Each extra is looked for in both the German and the English edit menu; t_MenuItemIndex logs a
  // diagnostic for whichever menu does not exist.
  for (const char* extra : kEditExtras) {
    for (const char* menu : kEditMenus) {
      const Int at = t_MenuItemIndex(menu, extra);
      if (at >= 0) t_MenuItemDelete(menu, at);
    }
  }
  // A separator left at the end.
  for (const char* menu : kEditMenus)
    if (t_MenuItemTitle(menu, kLastItem).empty()) t_MenuItemDelete(menu, kLastItem);
  static constexpr const char* kWindowExtras[] = {"Tile Window to Left of Screen", "Tile Window to Right of Screen",
                                                  "Vollbildmodus"};
  static constexpr std::pair<const char*, const char*> kWindowMenus[] = {{"Fenster", "*** Found Fenster Menu Item "},
                                                                         {"Window", "*** Found Window Menu Item "}};
  for (const char* extra : kWindowExtras) {
    for (const auto& [menu, found] : kWindowMenus) {
      const Int at = t_MenuItemIndex(menu, extra);
      if (at < 0) continue;
      // Each window-menu extra that is found is logged before it is deleted.
      u_Diag(std::string(found) + extra);
      t_MenuItemDelete(menu, at);
    }
  }
  platform_Current().prepareTextView(t_TextViewOf(t_PasteboardWindow));
}

std::optional<t_Menu> t_MenuOf(const std::string& title) {
  // Read anew from the platform on each call, so indices match the menu as it stands now; nullopt
  // when no menu has that title.
  auto items = platform_Current().menuItems(title);
  if (!items) return std::nullopt;
  return t_Menu{title, std::move(*items)};
}

Int t_MenuItemIndex(const std::string& menu, const std::string& item) {
  const auto found = t_MenuOf(menu);
  if (!found) {
    u_Diag("t_MenuItemIndex: Menu not found.");
    // -2 for a missing menu, -1 for a missing item; the first item with an equal title wins.
    return -2;
  }
  for (size_t i = 0; i < found->Items.size(); ++i)
    if (found->Items[i] == item) return static_cast<Int>(i);
  return -1;
}

namespace {

// The position an item operation means: 65535 is the last item of a menu
// that has one; -1 when the position is outside the menu.
Int itemPosition(const t_Menu& menu, Int position) {
  const auto count = static_cast<Int>(menu.Items.size());
  // Example: in a menu of 5 items, 65535 means 4, 3 stays 3 and 5 gives -1; in an empty menu 65535
  // also gives -1.
  if (position == kLastItem && count >= 1) return count - 1;
  return position >= 0 && position < count ? position : -1;
}

}  // namespace

void t_MenuItemDelete(const std::string& menu, Int position) {
  const auto found = t_MenuOf(menu);
  if (!found) {
    u_Diag("t_MenuItemDelete: Menu not found.");
    return;
  }
  const Int at = itemPosition(*found, position);
  if (at < 0) {
    u_Diag("t_MenuItemDelete: Item position out of range");
    return;
  }
  // The position is resolved on a fresh copy of the titles, then the platform removes the item at
  // that index.
  platform_Current().removeMenuItem(menu, static_cast<int>(at));
}

std::string t_MenuItemTitle(const std::string& menu, Int position) {
  const auto found = t_MenuOf(menu);
  if (!found) {
    u_Diag("t_MenuItemTitle: Menu not found.");
    return "";
  }
  const Int at = itemPosition(*found, position);
  if (at < 0) {
    u_Diag("t_MenuItemTitle: Item position out of range");
    return "";
  }
  return found->Items[static_cast<size_t>(at)];
}

void t_MenuActionAdd(Int tag) {
  std::lock_guard<std::mutex> hold(t_MenuActionsLock);
  // Both leading fields take the tag; the strings start empty.
  t_MenuActions.push_back({tag, tag, "", "", "", "", ""});
}

Int t_MenuActionIndex(Int tag) {
  // Tag 0 never matches, even when an entry carries it; otherwise the first entry with the tag
  // wins.
  if (tag == 0) return -1;
  std::lock_guard<std::mutex> hold(t_MenuActionsLock);
  for (size_t i = 0; i < t_MenuActions.size(); ++i)
    if (t_MenuActions[i].Tag == tag) return static_cast<Int>(i);
  return -1;
}

void t_MenuEventHandler(const t_MenuItemDescription& item) {
  t_MenuEvent event;
  bool programHandles = true;
  // Only a choice from a menu fills the event; any other keeps its defaults and is still queued
  // and passed to the program's handler.
  if (item.InMenu) {
    event.Kind = t_KindMenu;
    event.MenuTitle = item.MenuTitle;
    event.ItemTitle = item.ItemTitle;
    event.ItemKeyChar = item.KeyChar;
    event.ItemKeyMods = item.KeyMods;
    event.ItemKeyAsc = u_Asc(item.KeyChar);
    event.ItemAction = item.Tag;
    event.Time = u_AbsoluteMillis();
    // t_MenuActionIndex takes the lock by itself, so the action is read under a second, separate
    // hold; perform runs unlocked because panel takes the same non-recursive mutex.
    const Int index = t_MenuActionIndex(item.Tag);
    if (index >= 0) {
      Int action;
      {
        std::lock_guard<std::mutex> hold(t_MenuActionsLock);
        action = t_MenuActions[static_cast<size_t>(index)].Action;
      }
      perform(action, index);
      programHandles = false;
    }
  }
  // The event is queued whether or not a built-in action ran.
  t_MenuQueue.append(std::move(event));
  if (!programHandles) return;
  // The handler of the moment of the choice, taken on this thread (as the
  // mouse handler is).
  u_RunAsync([handler = t_MenuHandler] {
    if (t_ThreadNumber() >= 3) t_NameThread("t_EventMenu");
    handler();
  });
}

std::string t_ScreenToPasteboard(const std::string& text) {
  struct Replacement {
    uint8_t first, last;
    char32_t plain;
  };
  // Terminal graphic characters at code points 127-160 become plain lookalikes, and no two rows
  // overlap. Example: U+0086, bytes C2 86, falls in 134-137 and becomes '+'.
  static constexpr Replacement kReplacements[] = {
      {127, 127, U'#'}, {128, 128, U'*'}, {129, 129, U'#'}, {130, 130, U'<'}, {131, 131, U'='},
      {132, 132, U'>'}, {133, 133, U'O'}, {134, 137, U'+'}, {138, 139, U'|'}, {140, 141, U'-'},
      // 156 is the terminal's own horizontal rule (t_TextLine): copied, it reads as a rule.
      {142, 153, U'+'}, {154, 156, U'-'}, {157, 157, U'|'}, {158, 158, U'+'}, {159, 159, U'='},
      {160, 160, U'\u02FD'},
  };
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c = 0;
    // U8_NEXT_OR_FFFD moves i past one sequence; an ill-formed one yields U+FFFD, which no row
    // matches, so its original bytes are copied through unchanged.
    U8_NEXT_OR_FFFD(bytes, i, length, c);
    char32_t plain = 0;
    for (const auto& r : kReplacements)
      if (c >= r.first && c <= r.last) plain = r.plain;
    if (plain == 0) {
      // A character that has no replacement is copied as its original bytes, so the text keeps its
      // UTF-8 encoding.
      out.append(text, static_cast<size_t>(start), static_cast<size_t>(i - start));
      continue;
    }
    u_AppendScalar(out, static_cast<Int>(plain));
  }
  return out;
}
