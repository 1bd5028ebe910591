/*
 * Tests the interactive selector dialogs f_SelectLoad and f_SelectSave on a test terminal window.
 * The dialogs are driven through the global key, mouse and file-event queues. Results are read
 * from the returned path, from the catalog and f_Sel* layout globals, and from the cells drawn on
 * screen. The dialogs read the queues until a key ends them, so tests queue their keys before the
 * call, usually with a closing Escape. Where a mouse or file event must be handled first, a helper
 * thread waits for that queue to drain and then posts the closing key. A second fixture points
 * HOME and XDG_CONFIG_HOME at a temporary folder for f_StandardDirectory.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files/places.h"
#include "selector/catalog.h"
#include "selector/selector.h"
#include "terminal/events.h"
#include "terminal/output.h"
#include "terminal/readback.h"
#include "terminal/scroll.h"
#include "tests/support/capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_fixture.h"

namespace {

constexpr uint8_t kWin = 0;

t_Event keyEvent(Int value, bool option = false) {
  t_Event e;
  e.Kind = t_KindKey;
  e.Value = value;
  e.OptionPressed = option;
  return e;
}

void postKeys(const std::vector<Int>& values) {
  for (Int v : values) t_KeyQueue.append(keyEvent(v));
}

// A click on a text cell (column and line from 1) at a time in milliseconds.
void postClick(Int column, Int line, Int time) {
  t_Event e;
  e.Kind = t_KindMouse;
  e.Window = kWin;
  // Cell to pixel: column 10 becomes 9 × kTestFontWidth. Time lets two clicks be told apart as a
  // double click or two single clicks.
  e.ClickX = (column - 1) * kTestFontWidth;
  e.ClickY = (line - 1) * kTestFontHeight;
  e.Time = time;
  t_MouseQueue.append(e);
}

void waitFor(const std::function<bool()>& condition) {
  // Polls every millisecond and gives up after five seconds, so a dialog that never drains its
  // queue cannot hang the test. Callers check the outcome on their own.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The codes of count cells of a line from a column on, one byte each.
std::string cells(Int line, Int column, Int count) {
  std::string text;
  // t_ScrnAsc takes the column before the line.
  for (Int c = column; c < column + count; ++c) text += static_cast<char>(t_ScrnAsc(kWin, c, line));
  return text;
}
std::string wholeLine(Int line) { return cells(line, 1, 80); }

class SelectorTest : public testing::Test {
 protected:
  void SetUp() override {
    // The window is 80 columns wide and 25 lines high, as the cell reads in these tests assume.
    testWindow(kWin, 8, 80, 25);
    clearQueues();
    folder_.file("a.bin", "12345");
    folder_.file("b.txt", "text");
    folder_.file("c.obj", "");
    folder_.folder("sub");
    folder_.file("sub/inner.bin", "x");
  }
  void TearDown() override { clearQueues(); }
  static void clearQueues() {
    t_KeyQueue.clear();
    t_MouseQueue.clear();
    t_FileEventQueue.clear();
  }

  // The monitor's load dialog over the test folder (keys already queued).
  std::string load(Int flags = 0, const std::string& filter = "DIR,BIN,OBJ,ROM") {
    // Swallows the dialog's diagnostics so they do not mix with the test output.
    DiagCapture quiet;
    // The arguments are the title, the filter, 2, 21, 80 and the flags. With these values f_SelTop
    // is 2, f_SelBottom is 25 and f_SelRows is 20.
    return f_SelectLoad(kWin, folder_.path(), "Laden", filter, 2, 21, 80, flags);
  }

  TempFolder folder_;
};

TEST_F(SelectorTest, ListsWhatTheFilterKeepsUnderItsDirectoryAndCount) {
  postKeys({t_KeyEscape});
  EXPECT_EQ(load(f_SelectDrawOnly), "");
  // Entries are matched against the filter "DIR,BIN,OBJ,ROM": "TEXT" contains none of these parts,
  // so b.txt is not listed.
  ASSERT_EQ(f_CatCount, 3);  // a.bin, c.obj, sub; b.txt is filtered out
  EXPECT_EQ(f_Catalog[0].Name, "a.bin");
  EXPECT_EQ(f_Catalog[2].Name, "sub");
  EXPECT_NE(wholeLine(3).find(folder_.path()), std::string::npos);  // the directory line under the title
  EXPECT_NE(wholeLine(4).find("3 Objekte"), std::string::npos);
  EXPECT_EQ(cells(5, 2, 6), "a.bin ");
  EXPECT_EQ(f_SelTop, 2);
  EXPECT_EQ(f_SelBottom, 25);
  EXPECT_EQ(f_SelRows, 20);
}

TEST_F(SelectorTest, KeysMoveTheSelectionAndEndTheDialog) {
  struct Case {
    const char* name;
    std::vector<Int> keys;
    Int flags;
    std::string expected;  // relative to the folder; "" for Cancel
  };
  // A letter selects the first name at or after it: with b.txt filtered out, 'b' lands on c.obj.
  // Return or Right on a folder enters it. With f_SelectDirectories, Return on a folder returns it
  // with a slash.
  const std::vector<Case> cases = {
      {"return on the first entry", {t_KeyReturn}, 0, "a.bin"},
      {"down, return", {t_KeyDown, t_KeyReturn}, 0, "c.obj"},
      {"up stops at the first", {t_KeyUp, t_KeyUp, t_KeyReturn}, 0, "a.bin"},
      {"escape after a selection", {t_KeyDown, t_KeyEscape}, 0, ""},
      {"letter at or after", {'b', t_KeyReturn}, 0, "c.obj"},
      {"letter after all names selects the last", {'z', t_KeyEscape}, 0, ""},
      {"right on a file does nothing", {t_KeyRight, t_KeyReturn}, 0, "a.bin"},
      {"return on a directory enters it", {t_KeyDown, t_KeyDown, t_KeyReturn, t_KeyReturn}, 0, "sub/inner.bin"},
      {"right enters a directory too", {'s', t_KeyRight, t_KeyReturn}, 0, "sub/inner.bin"},
      {"directories may be chosen", {t_KeyDown, t_KeyDown, t_KeyReturn}, f_SelectDirectories, "sub/"},
  };
  for (const Case& c : cases) {
    clearQueues();
    postKeys(c.keys);
    // Without this final Escape, a case whose keys do not end the dialog, such as entering a
    // folder, would wait for more events.
    postKeys({t_KeyEscape});  // ends a dialog that would otherwise wait on
    EXPECT_EQ(load(c.flags), c.expected.empty() ? "" : folder_.path() + c.expected) << c.name;
  }
  clearQueues();
  postKeys({'z', t_KeyEscape});
  load();
  // After 'z' and Escape, the selection index reads -1.
  EXPECT_EQ(f_SelIndex, -1);
}

TEST_F(SelectorTest, LetterScrollsTheListWhereFewEntriesFollow) {
  // With the filter "BIN" there are 31 entries: a.bin and n100 to n129. c.obj's "OBJ " and the
  // folder's "DIR " do not match.
  for (int i = 0; i < 30; ++i) folder_.file("n" + std::to_string(100 + i) + ".bin");
  postKeys({'n', t_KeyEscape});
  DiagCapture quiet;
  const std::string chosen = f_SelectLoad(kWin, folder_.path(), "Laden", "BIN", 2, 21, 80, 0);
  EXPECT_EQ(chosen, "");
  // 31 entries, 20 rows: "n" finds the second entry, and 29 follow it.
  EXPECT_EQ(f_SelFirst, 1);
  // A new call starts on the first entry again, so one Down reaches n100.bin.
  postKeys({t_KeyDown, t_KeyReturn});
  EXPECT_EQ(f_SelectLoad(kWin, folder_.path(), "Laden", "BIN", 2, 21, 80, 0), folder_.path() + "n100.bin");
  postKeys({'n', 5, t_KeyEscape});  // End: the last page
  f_SelectLoad(kWin, folder_.path(), "Laden", "BIN", 2, 21, 80, 0);
  EXPECT_EQ(f_SelFirst, 31 - 20);
}

TEST_F(SelectorTest, LeftGoesUpAndStopsAtTheRoot) {
  postKeys({8, t_KeyEscape});
  load();
  // folder_.path() ends in "/", so the first parent_path only drops the slash and the second gives
  // the folder above. Adding "x" to both sides compares that folder with its trailing slash
  // against f_CatPath.
  EXPECT_EQ(f_CatPath + "x", std::filesystem::path(folder_.path()).parent_path().parent_path().string() + "/x");
  DiagCapture quiet;
  postKeys({8, t_KeyEscape});
  f_SelectLoad(kWin, "/", "Laden", "DIR", 2, 21, 80, 0);
  // Going up from "/" stays at "/".
  EXPECT_EQ(f_CatPath, "/");
}

TEST_F(SelectorTest, ClicksSelectAndDoubleClicksEnterADirectory) {
  // Line 5 is the first list line (top 2: frame, directory, count); sub is the third entry.
  const Int subLine = 2 + 3 + 2, column = 10;
  struct Case {
    Int secondClick;  // ms after the first
    std::string folderAfter;
  };
  // Clicks 200 ms apart count as a double click and enter sub. Clicks 300 ms apart are two single
  // clicks and leave the folder unchanged.
  for (const Case& c : {Case{200, "sub/"}, Case{300, ""}}) {
    clearQueues();
    postClick(column, subLine, 1000);
    postClick(column, subLine, 1000 + c.secondClick);
    // Waits until the dialog has taken both clicks and gives it 30 ms to act on them before
    // posting Escape. An Escape queued earlier could end the dialog first.
    std::thread closer([] {
      waitFor([] { return t_MouseQueue.size() == 0; });
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      t_KeyQueue.append(keyEvent(t_KeyEscape));
    });
    load();
    closer.join();
    EXPECT_EQ(f_CatPath, folder_.path() + c.folderAfter) << c.secondClick;
  }
}

TEST_F(SelectorTest, AClickOnTheDirectoryLineAtTheRootShowsTheVolumes) {
  t_MouseQueue.append([] {
    t_Event e;
    e.Kind = t_KindMouse;
    e.ClickX = 20 * kTestFontWidth;
    e.ClickY = 2 * kTestFontHeight;  // line 3: the directory line
    return e;
  }());
  std::thread closer([] {
    waitFor([] { return t_MouseQueue.size() == 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    t_KeyQueue.append(keyEvent(t_KeyEscape));
  });
  DiagCapture quiet;
  f_SelectLoad(kWin, "/", "Laden", "DIR", 2, 21, 80, 0);
  closer.join();
  EXPECT_EQ(f_CatPath, f_VolumesPath());
}

TEST_F(SelectorTest, AFileHandedInMovesTheSelectorToItAndSelectsIt) {
  TempFolder other;
  other.file("first.bin");
  // The second file is wanted, not the first, so the selection must really move to it.
  const std::string wanted = other.file("second.bin");
  t_FileEventQueue.append([&] {
    t_Event e;
    e.Kind = t_KindFile;
    e.Description = wanted;
    return e;
  }());
  // Return is posted only after the file event has been taken, so it confirms the file that was
  // handed in.
  std::thread closer([] {
    waitFor([] { return t_FileEventQueue.size() == 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    t_KeyQueue.append(keyEvent(t_KeyReturn));
  });
  EXPECT_EQ(load(), wanted);
  closer.join();
}

TEST_F(SelectorTest, AnotherWidthIsDrawnAsSixty) {
  postKeys({t_KeyEscape});
  DiagCapture quiet;
  // Width 70 is neither 80 nor 40, so it is drawn at 60 columns.
  f_SelectLoad(kWin, folder_.path(), "Laden", "", 2, 10, 70, f_SelectDrawOnly);
  EXPECT_EQ(f_SelWidth, 60);
  // The 60 columns are centred on column 40: 40 − 30 + 1 = 11.
  EXPECT_EQ(f_SelLeft, 40 - 30 + 1);
  // The title line: frame corner at column 11, title bar up to column 69, corner at 70.
  EXPECT_EQ(cells(2, 1, 10), std::string(10, ' '));
  EXPECT_NE(cells(2, 11, 1), " ");
  EXPECT_NE(cells(2, 70, 1), " ");
  EXPECT_EQ(cells(2, 71, 10), std::string(10, ' '));
}

TEST_F(SelectorTest, SaveDialogTakesTheTypedNameAndListKeysWithOption) {
  struct Case {
    const char* name;
    std::vector<t_Event> keys;
    std::string expected;
  };
  const auto typed = [](const std::string& text) {
    std::vector<t_Event> keys;
    for (char c : text) keys.push_back(keyEvent(c));
    return keys;
  };
  auto with = [](std::vector<t_Event> keys, std::initializer_list<t_Event> more) {
    keys.insert(keys.end(), more);
    return keys;
  };
  // Typed keys fill the name field. With Option held, Down moves the list without touching the
  // field, and Forward Delete copies the selected list name, b.txt, into it. An empty name returns
  // "" just as Escape does.
  const std::vector<Case> cases = {
      {"typed name", with(typed("out"), {keyEvent(t_KeyReturn)}), "out"},
      {"option-down keeps the field", with(typed("x"), {keyEvent(t_KeyDown, true), keyEvent(t_KeyReturn)}), "x"},
      {"option-forward-delete copies the selected name",
       with(typed("long name"), {keyEvent(t_KeyDown, true), keyEvent(t_KeyForwardDelete, true), keyEvent(t_KeyReturn)}), "b.txt"},
      {"escape cancels", with(typed("zz"), {keyEvent(t_KeyEscape)}), ""},
      {"empty name", {keyEvent(t_KeyReturn)}, ""},
  };
  for (const Case& c : cases) {
    clearQueues();
    for (const t_Event& e : c.keys) t_KeyQueue.append(e);
    t_KeyQueue.append(keyEvent(t_KeyEscape));
    DiagCapture quiet;
    const std::string chosen =
        f_SelectSave(kWin, folder_.path(), "Speichern", "Dateiname:", "", 2, 21, 80, false);
    EXPECT_EQ(chosen, c.expected.empty() ? "" : folder_.path() + c.expected) << c.name;
  }
}

TEST_F(SelectorTest, TheSaveDialogSharesItsBottomLineWithTheNameBox) {
  DiagCapture quiet;
  t_FullArea(kWin);
  t_Htab(kWin, 1);
  t_Vtab(kWin, 1);
  t_Print(kWin, std::string("marker"));
  // Unlike the other calls, this one queues no keys and passes true as its last argument.
  f_SelectSave(kWin, folder_.path(), "Speichern", "Dateiname:", "start", 2, 21, 80, true);
  // The box's corner in the window's last cell is drawn without scrolling the window.
  EXPECT_EQ(cells(1, 1, 6), "marker");
  EXPECT_EQ(t_ScrnAsc(kWin, 80, 25), 'j' + 32);
  EXPECT_EQ(t_ScrnAsc(kWin, 1, 25), 'k' + 32);
  // Two rows fewer than in the load dialog: the name box takes the lines at the bottom.
  EXPECT_EQ(f_SelRows, 18);
  EXPECT_EQ(f_SelBottom, 25);
  EXPECT_EQ(cells(24, 2, 11), " Dateiname:");
  EXPECT_EQ(cells(24, 14, 6), "start ");  // the field begins at column 14
}

class StandardFolders : public testing::Test {
 protected:
  void SetUp() override {
    // Whether each variable was set is saved with its value, so TearDown can unset a variable
    // instead of leaving it empty.
    saved_[0] = get("HOME");
    saved_[1] = get("XDG_CONFIG_HOME");
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_.path() + "config").c_str(), 1);
  }
  void TearDown() override {
    restore("HOME", saved_[0]);
    restore("XDG_CONFIG_HOME", saved_[1]);
  }
  static std::pair<bool, std::string> get(const char* name) {
    const char* v = std::getenv(name);
    return {v != nullptr, v ? v : ""};
  }
  static void restore(const char* name, const std::pair<bool, std::string>& value) {
    if (value.first) setenv(name, value.second.c_str(), 1);
    else unsetenv(name);
  }
  TempFolder home_;
  std::pair<bool, std::string> saved_[2];
};

TEST_F(StandardFolders, ComeFromTheUserDirectoriesElseTheHomeFolder) {
  std::string home = home_.path();
  // Drops the folder's trailing slash, so the expected paths can be written as home + "/…".
  home.pop_back();
  home_.file("config/user-dirs.dirs",
             "# written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
             "XDG_DOWNLOAD_DIR=\"/srv/downloads/\"\n"
             "XDG_MUSIC_DIR=\"relative\"\n");
  // "$HOME" in the file is replaced by the home folder, and a trailing slash is added.
  EXPECT_EQ(f_StandardDirectory(f_Place::Desktop), home + "/Schreibtisch/");
  // An absolute path is kept as written, with its own single trailing slash.
  EXPECT_EQ(f_StandardDirectory(f_Place::Downloads), "/srv/downloads/");
  EXPECT_EQ(f_StandardDirectory(f_Place::Music), home + "/Music/");  // not absolute: ignored
  // With no entry in the file, the folder falls back to a subfolder of home with a fixed name.
  EXPECT_EQ(f_StandardDirectory(f_Place::Movies), home + "/Movies/");
  EXPECT_EQ(f_StandardDirectory(f_Place::Home), home + "/");
}

}  // namespace
