#include "selector/selector.h"

#include <unistd.h>

#include <algorithm>

#include "files/places.h"
#include "input/keys.h"
#include "input/line_input.h"
#include "platform/platform.h"
#include "selector/catalog.h"
#include "terminal/check.h"
#include "terminal/events.h"
#include "terminal/glyph.h"
#include "terminal/output.h"
#include "terminal/readback.h"
#include "terminal/scroll.h"
#include "terminal/window.h"
#include "terminal/windows.h"
#include "util/services.h"
#include "util/text.h"

Int f_SelTop = 0;
Int f_SelBottom = 0;
Int f_SelRows = 0;
Int f_SelFirst = 0;
Int f_SelIndex = -1;
bool f_SelDirsOK = false;
Int f_SelWidth = 80;
Int f_SelLeft = 1;
Int f_LastClickIndex = -1;
Int f_LastClickTime = -1;
std::string f_DefaultPath = f_StandardDirectory(f_Place::Desktop);
std::function<std::string()> f_SelectorScript;



namespace {

constexpr Int kDoubleClickMillis = 250;
constexpr uint8_t kCutGlyph = 191;  // ends a directory line that was cut

// The dialog's columns and the middle of the window they are centred on.
struct Geometry {
  Int mid = 0;
  Int width = 60;
  Int left() const { return mid - width / 2; }                 // the frame is left + 1 .. left + width
  Int insideFirst() const { return mid + 2 - width / 2; }      // the list and directory columns
  Int insideLast() const { return mid - 1 + width / 2; }
};

Int dialogWidth(Int width) { return width == 40 || width == 60 || width == 80 ? width : 60; }

Geometry geometryOf(uint8_t window) { return {t_WindowPos(window, t_PosTextWidth) / 2, f_SelWidth}; }

// Takes the dialog's place in the window: its width, frame lines and rows.
Geometry placeDialog(uint8_t window, Int top, Int rows, Int width) {
  f_SelWidth = dialogWidth(width);
  const Geometry g = geometryOf(window);
  f_SelLeft = g.left() + 1;
  f_SelTop = top;
  f_SelBottom = std::min(top + rows + 3, t_WindowPos(window, t_PosTextHeight));
  f_SelRows = f_SelBottom - f_SelTop - 3;
  return g;
}

void listArea(uint8_t window) {
  const Geometry g = geometryOf(window);
  t_Area(window, g.insideFirst(), f_SelTop + 3, g.insideLast(), f_SelTop + f_SelRows + 2);
}

// Prints text from a window position (whole-window columns and lines).
void printAt(uint8_t window, Int column, Int line, const std::string& text) {
  t_Htab(window, column);
  t_Vtab(window, line);
  t_Print(window, text);
}

// One frame letter, drawn as display mode 2 turns it into a line glyph,
// without moving the cursor: a corner in the window's last cell would
// otherwise scroll the whole window.
void frameCell(uint8_t window, Int column, Int line, char letter) {
  t_DisplayMode(window, 2);
  const t_Translation glyph = t_ApplyDisplayMode(window, letter);
  t_DisplayMode(window, 0);
  if (glyph.Code >= 0 && glyph.Code <= 255) t_PrintSymbol(window, static_cast<uint8_t>(glyph.Code), column, line);
}

Int lastIndex() { return f_CatCount - 1; }

bool isDirectory(const f_CatItem& item) { return item.KindNum == 2 || item.KindNum == 3; }

const f_CatItem* entryAt(Int index) {
  if (f_CatStatus != 1 || index < 0 || index >= static_cast<Int>(f_Catalog.size())) return nullptr;
  return &f_Catalog[static_cast<size_t>(index)];
}

void clearCatalog() {
  f_Catalog.clear();
  f_CatStatus = 0;
  f_CatCount = 0;
  f_SelFirst = 0;
  f_SelIndex = -1;
}

void changeDirectory(uint8_t window, const std::string& directory, bool showAliases = false) {
  f_CatPath = directory;
  clearCatalog();
  f_CatLoad(directory, false, false, showAliases, f_CatFilter);
  f_SelectDraw(window);
}

// The parent of a directory path ending with "/".
std::string parentOf(const std::string& directory) { return u_DirPath(directory.substr(0, directory.size() - 1)); }

// Shows the selection when it lies outside the visible lines: from it on, or
// the last page when fewer entries follow.
void scrollTo(Int index) {
  if (index >= f_SelFirst && index < f_SelFirst + f_SelRows) return;
  f_SelFirst = f_CatCount - index < f_SelRows ? std::max<Int>(0, f_CatCount - f_SelRows) : index;
}

// A document handed in from outside: its folder is shown and, where it is
// listed, it is selected. The save dialog only selects.
void takeFileEvent(uint8_t window, bool mayChangeDirectory) {
  if (!t_FileEventQueue.takeOldest(t_LastFileEvent)) return;
  const std::string path = t_LastFileEvent.Description;
  const Int found = u_FileExists(path);
  if (path.empty() || found <= 0) return;
  const std::string folder = u_DirPath(path);
  if (mayChangeDirectory && folder != f_CatPath) changeDirectory(window, folder);
  if (found == 2) return;
  const Int index = f_CatFind(u_FileName(path));
  if (index < 0) return;
  f_SelIndex = index;
  scrollTo(index);
  f_SelectDrawLines(window);
}

// Sleeps until an event comes, serving mouse clicks and file events
// meanwhile, for a key; answers its Value (a key whose Value is -1 is passed
// over). The look once a second is only a guard.
Int nextKey(uint8_t window, bool mayChangeDirectory) {
  for (;;) {
    if (t_MouseAvailable.load()) f_SelectMouse(window, f_SelTop);
    if (t_FileEventAvailable.load()) takeFileEvent(window, mayChangeDirectory);
    if (t_KeyAvailable.load() && t_KeyQueue.takeOldest(t_LastKeyEvent)) {
      if (t_LastKeyEvent.Value != -1) return t_LastKeyEvent.Value;
      continue;
    }
    // A click for another window stays queued: only a new one wakes.
    const size_t clicks = t_MouseQueue.size();
    t_WaitForEvent([&] { return t_KeyAvailable.load() || t_FileEventAvailable.load() || t_MouseQueue.size() != clicks; },
                   1000);
  }
}

void clearDialog(uint8_t window) {
  const Geometry g = geometryOf(window);
  t_ClearRect(window, g.mid - g.width / 2 + 1, f_SelTop, g.mid + g.width / 2, f_SelBottom);
  t_FullArea(window);
}


// The box of the save dialog's name field, three lines from boxTop, and the
// field in it, set up but not edited.
void drawNameBox(uint8_t window, Int boxTop, const std::string& label, const std::string& name) {
  const Geometry g = geometryOf(window);
  const Int w = g.width;
  t_FullArea(window);
  t_DisplayMode(window, 2);
  printAt(window, g.insideFirst(), boxTop + 2, u_Repeat("m", w - 2));
  printAt(window, g.insideFirst(), boxTop, u_Repeat("l", w - 2));
  t_DisplayMode(window, 0);
  for (Int line = boxTop; line <= boxTop + 2; ++line) {
    frameCell(window, g.mid + 1 - w / 2, line, 'k');
    frameCell(window, g.mid + w / 2, line, 'j');
  }
  const std::string shown = u_Left(label, w / 3 + 1);
  const Int labelLength = u_Length(shown);
  // Blank up to the right frame, so nothing of the screen below shows through.
  printAt(window, g.insideFirst(), boxTop + 1, " " + shown + u_Spaces(w - 2 - 1 - labelLength));
  t_Htab(window, g.mid + labelLength - w / 2 + 4);
  t_Vtab(window, boxTop + 1);
  t_InputForm(window, "", u_Normalized(name, u_Form::CompatibilityComposed), true, 0, w - labelLength - 5);
}

void setFieldCursor(uint8_t window, Int position) {
  if (window < t_Windows.size()) t_Windows[window].InputCursorPos = position;
}

}  // namespace

void t_Dialog(uint8_t window, const std::string& title, Int left, Int top, Int right, Int bottom) {
  t_Window* w = t_Check("t_Dialog", window, t_Need::Text);
  if (!w) return;
  const Int mode = w->TextDisplayMode;
  t_FullArea(window);
  frameCell(window, left, top, 'k');
  t_Htab(window, left + 1);
  t_Vtab(window, top);
  t_TitleBar(window, title, right - left - 1);
  for (Int line = top; line < bottom; ++line) {
    if (line > top) frameCell(window, left, line, 'k');
    frameCell(window, right, line, 'j');
  }
  t_DisplayMode(window, 2);
  printAt(window, left + 1, bottom, u_Repeat("l", right - left - 1));
  t_Area(window, left + 1, top + 1, right - 1, bottom - 1);
  t_ClearEndOfWindow(window);
  t_DisplayMode(window, mode);
}

void f_SelectDraw(uint8_t window) {
  const Geometry g = geometryOf(window);
  const Int inner = g.width - 2;
  t_Area(window, g.insideFirst(), f_SelTop + 1, g.insideLast(), f_SelTop + f_SelRows + 2);
  t_ClearEndOfWindow(window);
  t_Inverse(window);
  std::string directory = t_ConvertUniCode(f_CatPath).Text;
  if (u_Length(directory) > inner) {
    directory = u_Left(directory, inner - 1);
    u_AppendScalar(directory, kCutGlyph);
  } else {
    directory = u_Centre(directory, inner);
  }
  directory += u_Spaces(inner - u_Length(directory));
  t_Print(window, directory);
  t_TitleBar(window, std::to_string(f_CatCount) + " Objekte", inner);
  listArea(window);
  f_SelFirst = 0;
  f_SelIndex = 0;
  t_Normal(window);
  f_SelectDrawLines(window);
}

void f_SelectDrawLines(uint8_t window) {
  t_CursorHome(window);
  for (Int line = 0; line < f_SelRows; ++line) {
    if (line > 0) t_Cr(window);
    const Int index = f_SelFirst + line;
    if (const f_CatItem* item = entryAt(index)) {
      if (index == f_SelIndex) t_Inverse(window);
      t_Print(window, f_CatStr(*item, f_SelWidth, false));
      t_Normal(window);
    }
    t_ClearEndOfLine(window);
  }
}

std::string f_SelectedPath() {
  const f_CatItem* item = entryAt(f_SelIndex);
  return item ? item->Path : "";
}

std::string f_SelectedName() {
  const f_CatItem* item = entryAt(f_SelIndex);
  return item ? item->Name : "";
}

Int f_CatFind(const std::string& name) {
  if (f_Catalog.size() < 2) return -1;
  for (size_t i = 0; i < f_Catalog.size(); ++i)
    if (f_Catalog[i].Name == name) return static_cast<Int>(i);
  return -1;
}

namespace {

// The list's keys. Each action answers what f_SelectKey answers: 0 when the
// key was handled, 13 or 27 when it ends the dialog.
void showFromTop(uint8_t window) { f_SelectDrawLines(window); }

Int toFirst(uint8_t window, Int) {
  if (f_SelIndex > 0) {
    f_SelIndex = 0;
    f_SelFirst = 0;
    showFromTop(window);
  }
  return 0;
}

Int toLast(uint8_t window, Int) {
  const Int last = lastIndex();
  if (f_SelIndex < last) {
    f_SelIndex = last;
    f_SelFirst = std::max<Int>(0, last - f_SelRows + 1);
    showFromTop(window);
  }
  return 0;
}

Int pageDown(uint8_t window, Int) {
  const Int last = lastIndex();
  if (f_SelIndex < last) {
    f_SelFirst += f_SelRows;
    f_SelIndex = std::min(last, f_SelIndex + f_SelRows);
    if (f_SelFirst + f_SelRows > last) f_SelFirst = std::max<Int>(0, last - f_SelRows + 1);
    showFromTop(window);
  }
  return 0;
}

Int pageUp(uint8_t window, Int) {
  if (f_SelIndex > 0) {
    f_SelFirst = std::max<Int>(0, f_SelFirst - f_SelRows);
    f_SelIndex = std::max<Int>(0, f_SelIndex - f_SelRows);
    showFromTop(window);
  }
  return 0;
}

Int lineDown(uint8_t window, Int) {
  if (f_SelIndex < lastIndex()) {
    ++f_SelIndex;
    if (f_SelIndex >= f_SelFirst + f_SelRows) ++f_SelFirst;
    showFromTop(window);
  }
  return 0;
}

Int lineUp(uint8_t window, Int) {
  if (f_SelIndex > 0) {
    --f_SelIndex;
    if (f_SelIndex < f_SelFirst) f_SelFirst = f_SelIndex;
    showFromTop(window);
  }
  return 0;
}

// Return chooses a file (a folder too where folders may be chosen) or opens
// a folder; Right only opens a folder.
Int chooseOrOpen(uint8_t window, Int key) {
  const f_CatItem* item = entryAt(f_SelIndex);
  if (f_CatCount == 0 || !item) return 0;
  if (!isDirectory(*item)) return key == t_KeyReturn ? t_KeyReturn : 0;
  if (key == t_KeyReturn && f_SelDirsOK) return t_KeyReturn;
  changeDirectory(window, f_CatPath + item->Name + "/");
  return 0;
}

Int toParent(uint8_t window, Int) {
  if (u_Length(f_CatPath) >= 2) changeDirectory(window, parentOf(f_CatPath));
  return 0;
}

Int cancel(uint8_t, Int) {
  f_SelIndex = -1;
  return t_KeyEscape;
}

template <f_Place place>
Int toPlace(uint8_t window, Int) {
  changeDirectory(window, f_StandardDirectory(place));
  return 0;
}
Int toProgramFolder(uint8_t window, Int) {
  changeDirectory(window, f_ProgramDirectory());
  return 0;
}
Int toDefaultFolder(uint8_t window, Int) {
  changeDirectory(window, f_DefaultPath);
  return 0;
}
Int toVolumes(uint8_t window, Int) {
  changeDirectory(window, f_VolumesPath(), true);
  return 0;
}

struct SelectRow {
  Int key;
  Int (*run)(uint8_t window, Int key);
};
constexpr SelectRow kSelectKeys[] = {
    {t_KeyCtrlA, toProgramFolder},
    {t_KeyHome, toFirst},
    {t_KeyPageDown, pageDown},
    {t_KeyCtrlD, toPlace<f_Place::Desktop>},
    {t_KeyEnd, toLast},
    {t_KeyCtrlF, toPlace<f_Place::Documents>},
    {t_KeyLeft, toParent},
    {t_KeyTab, toVolumes},
    {t_KeyDown, lineDown},
    {t_KeyUp, lineUp},
    {t_KeyCtrlL, toPlace<f_Place::Downloads>},
    {t_KeyReturn, chooseOrOpen},
    {t_KeyCtrlN, toDefaultFolder},
    {t_KeyCtrlP, toPlace<f_Place::Pictures>},
    {t_KeyPageUp, pageUp},
    {t_KeyCtrlS, toPlace<f_Place::Music>},
    {t_KeyRight, chooseOrOpen},
    {t_KeyCtrlV, toPlace<f_Place::Movies>},
    {t_KeyEscape, cancel},
    {t_KeyDelete, toPlace<f_Place::Home>},
};

// A letter selects the first entry whose name begins with it or a later
// letter, or the last entry.
Int toLetter(uint8_t window, Int key) {
  const Int letter = u_LowerAsc(key);
  for (Int i = 0; f_CatCount > 0 && i < static_cast<Int>(f_Catalog.size()); ++i) {
    if (u_LowerAsc(u_Asc(f_Catalog[static_cast<size_t>(i)].Name)) < letter) continue;
    f_SelIndex = i;
    f_SelFirst = f_CatCount - i < f_SelRows ? std::max<Int>(0, f_CatCount - f_SelRows) : i;
    showFromTop(window);
    return 0;
  }
  return toLast(window, key);
}

}  // namespace

Int f_SelectKey(uint8_t window, Int key) {
  if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) return toLetter(window, key);
  for (const SelectRow& row : kSelectKeys)
    if (row.key == key) return row.run(window, key);
  return key;
}

void f_SelectMouse(uint8_t window, Int top) {
  const t_TextPosition at = t_GetMouseText(window);
  if (at.Line < 0) return;
  const Int d = at.Line - top;
  if (d == 1) {
    changeDirectory(window, f_CatPath == "/" ? f_VolumesPath() : parentOf(f_CatPath));
    return;
  }
  const Int column = at.Column - f_SelLeft;
  const Int index = f_SelFirst + d - 3;
  const f_CatItem* item = entryAt(index);
  if (d <= 2 || column < 1 || column > f_SelWidth - 2 || !item) return;
  const Int time = t_LastMouseEvent.Time;
  if (index == f_LastClickIndex && f_LastClickTime >= 0 && time - f_LastClickTime < kDoubleClickMillis) {
    f_LastClickIndex = -1;  // a third click starts a new pair
    if (isDirectory(*item)) changeDirectory(window, f_CatPath + item->Name + "/");
    return;
  }
  f_LastClickIndex = index;
  f_LastClickTime = time;
  f_SelIndex = index;
  f_SelectDrawLines(window);
}

void f_SelectorSkipped() {
  if (f_SelectorScript) f_SelectorScript();
}

std::string f_SelectLoad(uint8_t window, const std::string& directory, const std::string& title,
                         const std::string& filter, Int top, Int rows, Int width, Int flags) {
  if (f_SelectorScript) return f_SelectorScript();
  f_LastClickIndex = -1;
  f_LastClickTime = -1;
  clearCatalog();
  const std::string start = !directory.empty() && u_FileExists(directory) == 2
                                ? directory
                                : f_StandardDirectory(f_Place::Desktop);
  f_SelDirsOK = (flags & f_SelectDirectories) != 0;
  // Later changes of folder list with this filter even when this first
  // listing fails.
  f_CatFilter = filter;
  f_CatPath = start;
  f_CatLoad(start, false, false, false, filter);
  const Geometry g = placeDialog(window, top, rows, width);
  t_FullArea(window);
  t_Dialog(window, title, g.left() + 1, f_SelTop, g.left() + g.width, f_SelBottom);
  f_SelectDraw(window);
  if (flags & f_SelectDrawOnly) return "";
  for (;;) {
    const Int result = f_SelectKey(window, nextKey(window, true));
    if (result == t_KeyReturn || result == t_KeyEscape) break;
  }
  clearDialog(window);
  const f_CatItem* item = entryAt(f_SelIndex);
  if (!item) return "";
  return item->Path + item->Name + (isDirectory(*item) ? "/" : "");
}

std::string f_SelectSave(uint8_t window, const std::string& directory, const std::string& title,
                         const std::string& label, const std::string& name, Int top, Int rows, Int width,
                         bool drawOnly) {
  if (f_SelectorScript) return f_SelectorScript();
  const std::string start = directory.empty() ? f_StandardDirectory(f_Place::Desktop) : directory;
  f_SelWidth = dialogWidth(width);
  drawNameBox(window, top + rows, label, name);
  f_SelectLoad(window, start, title, "", top, rows - 3, width, f_SelectDrawOnly);
  f_SelBottom = std::min(top + rows + 2, t_WindowPos(window, t_PosTextHeight));
  if (drawOnly) return "";
  for (;;) {
    t_FullArea(window);
    t_InputEdit(window, 0);
    listArea(window);
    t_InputEdit(window, 0);
    t_CursorOn(window);
    const Int key = nextKey(window, false);
    t_InputEdit(window, 0);
    t_CursorOff(window);
    const Int result = f_SelectSaveKey(window, key);
    if (result == t_KeyReturn || result == t_KeyEscape) break;
  }
  clearDialog(window);
  const std::string typed = t_InputGetString(window);
  return typed.empty() ? "" : f_CatPath + typed;
}

Int f_SelectSaveKey(uint8_t window, Int key) {
  const bool option = t_LastKeyEvent.OptionPressed;
  Int result = key;
  t_FullArea(window);
  if (key == t_KeyEscape) {
    t_InputSetString(window, "");
  } else if (key == t_KeyReturn) {
    // ends the dialog with the field as it is
  } else if (key == t_KeyForwardDelete && option) {
    // The old text is blanked first: the new name may be shorter.
    t_InputEdit(window, 26);
    t_InputSetString(window, u_Left(f_SelectedName(), t_InputGetMaxCharacters(window)));
    setFieldCursor(window, u_Length(t_InputGetString(window)));
  } else if ((key < 32 || key == t_KeyDelete) && option && key != t_KeyForwardDelete) {
    listArea(window);
    result = f_SelectKey(window, key);
    t_FullArea(window);
    if (result != 0 && result != t_KeyReturn) t_InputEdit(window, result);
  } else {
    t_InputEdit(window, key);
  }
  listArea(window);
  return result;
}

std::string f_OpenPanel(const std::string& title, const std::string& message, const std::string& fileTypes,
                        bool files, bool directories) {
  return platform_Current().openPanel(title, message, fileTypes, files, directories);
}

std::string f_SavePanel(const std::string& name, const std::string& title, const std::string& message,
                        const std::string& fileTypes) {
  if (f_SelectorScript) return f_SelectorScript();
  return platform_Current().savePanel(name, title, message, fileTypes);
}
