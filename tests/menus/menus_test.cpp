/*
 * Tests menu handling on the headless platform. choose sends t_MenuEventHandler the event for a
 * tag, and the tests then inspect windows, the pasteboard, the printer and console buffers, and
 * save/open panel answers through the headless() accessors. MenuActions waits for the terminal
 * library before each test. ScopedMenus copies the menu bar and the action table and puts them
 * back when it goes out of scope, so tests that add items or entries leave no trace. Alerts are
 * checked by comparing testBeepCount before and after an action.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/headless/headless_platform.h"
#include "menus/menus.h"
#include "sidewindows/console.h"
#include "sidewindows/printer.h"
#include "terminal/image.h"
#include "terminal/output.h"
#include "terminal/scroll.h"
#include "terminal/window.h"
#include "terminal/windows.h"
#include "tests/support/capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_fixture.h"

namespace {

HeadlessPlatform& headless() { return app_HeadlessPlatform(); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The event carries the menu "Fenster", an item title and the tag; callers pass the item's real
// title where they have one.
void choose(Int tag, const std::string& title = "Eintrag") { t_MenuEventHandler({"Fenster", title, "", 0, tag, true}); }

// The action table and the headless menu bar as they were before a test
// changed them come back when it ends, also early.
class ScopedMenus {
 public:
  // The action table is copied under t_MenuActionsLock, the same lock the tests hold whenever they
  // read or change it.
  ScopedMenus() : bar_(headless().menuBar()) {
    std::lock_guard<std::mutex> hold(t_MenuActionsLock);
    actions_ = t_MenuActions;
  }
  // Copying is deleted because two copies would each put their state back.
  ScopedMenus(const ScopedMenus&) = delete;
  ScopedMenus& operator=(const ScopedMenus&) = delete;
  // The restore runs in the destructor, so it also happens when a failed ASSERT leaves the test
  // early.
  ~ScopedMenus() {
    headless().setMenuBar(std::move(bar_));
    std::lock_guard<std::mutex> hold(t_MenuActionsLock);
    t_MenuActions = std::move(actions_);
  }

 private:
  HeadlessPlatform::MenuBar bar_;
  std::vector<t_MenuAction> actions_;
};

// The action table exists once the terminal library is set up.
class MenuActions : public testing::Test {
 protected:
  void SetUp() override {
    // The diagnostics printed while the terminal starts are captured, so they stay out of the
    // test's output.
    DiagCapture quiet;
    t_WaitForTerminal();
  }
};

TEST_F(MenuActions, GraphicWindowSevenOnceItIsSetUp) {
  testWindow(7, 8, 10, 4);
  // The window starts hidden, so that showing it is a change the test can see.
  t_WindowVisible(7, false);
  DiagCapture diag;
  choose(t_TagShowGraphic(7));
  EXPECT_TRUE(t_Windows[7].Visible);
  choose(t_TagHideGraphic(7));
  EXPECT_FALSE(t_Windows[7].Visible);
  EXPECT_EQ(diag.text(), "");
}

TEST_F(MenuActions, CopyTextOfAGraphicMainWindowHasPlainLineGraphicsAndCrBetweenLines) {
  constexpr uint8_t kWin = 5;
  testWindow(kWin, 8, 4, 3);
  t_FullArea(kWin);
  t_CursorHome(kWin);
  // In the copied text, the line-graphics corner becomes '+', the rule becomes '-' across the
  // window's four columns, and the lines are joined with '\r'.
  t_Print(kWin, std::string("a\u0086"));  // a corner
  t_Cr(kWin);
  t_TextLine(kWin);  // the rule under it
  t_WindowFront(kWin);
  headless().setPasteboardText("old");
  choose(t_TagCopyText, "Text kopieren");
  EXPECT_EQ(headless().pasteboardText(), "a+\r----");
  // The pasteboard window cannot be copied: only the alert.
  t_WindowFront(8);
  const long beeps = testBeepCount();
  choose(t_TagCopyText, "Text kopieren");
  EXPECT_EQ(testBeepCount(), beeps + 1);
  EXPECT_EQ(headless().pasteboardText(), "a+\r----");
  t_WindowVisible(8, false);
}

TEST_F(MenuActions, CopyPictureOfAGraphicMainWindowPutsItsPictureOnThePasteboard) {
  constexpr uint8_t kWin = 5;
  testWindow(kWin, 32, 4, 2);
  t_FullArea(kWin);
  t_CursorHome(kWin);
  t_Print(kWin, "ab");
  t_WindowFront(kWin);
  headless().setPasteboardText("old");
  const long beeps = testBeepCount();
  choose(t_TagCopyPicture, "Bild kopieren");
  EXPECT_EQ(testBeepCount(), beeps);
  const auto picture = t_WindowPicture(kWin);
  ASSERT_TRUE(picture.has_value());
  const auto copied = headless().pasteboardImage();
  EXPECT_EQ(copied.Width, picture->Width);
  EXPECT_EQ(copied.Height, picture->Height);
  EXPECT_TRUE(std::equal(copied.Argb.begin(), copied.Argb.end(), picture->Pixels.begin(), picture->Pixels.end()));
  EXPECT_EQ(headless().pasteboardText(), "");  // the picture replaced the text
  // Text replaces the picture; a side window has no picture to copy.
  headless().setPasteboardText("new");
  // Setting text on the pasteboard clears any picture on it.
  EXPECT_TRUE(headless().pasteboardImage().Argb.empty());
  t_WindowFront(8);
  choose(t_TagCopyPicture, "Bild kopieren");
  EXPECT_EQ(testBeepCount(), beeps + 1);
  EXPECT_EQ(headless().pasteboardText(), "new");
  t_WindowVisible(8, false);
}

TEST_F(MenuActions, ThePasteboardWindowShowsWhatThePasteboardHoldsEachTimeItIsShown) {
  headless().setPasteboardText("erste");
  choose(t_TagShowPasteboard);
  EXPECT_EQ(headless().textView(8).Text, "erste");
  headless().setPasteboardText("");  // an image only, say: no text
  choose(t_TagHidePasteboard);
  choose(t_TagShowPasteboard);
  EXPECT_EQ(headless().textView(8).Text, "");
  choose(t_TagHidePasteboard);
}

TEST_F(MenuActions, ClearingThePrinterAndTheConsole) {
  p_Print({'x', 'y'});
  // Text views 9 and 10 belong to the printer and the console windows.
  headless().textView(9).Text = "xy";
  headless().textView(10).Text = "z";
  choose(t_TagClearPrinter, "Drucker l\u00F6schen");
  choose(t_TagClearConsole, "Konsole l\u00F6schen");
  {
    std::lock_guard<std::mutex> hold(p_PrinterLock);
    EXPECT_TRUE(p_PrinterBuffer.empty());
  }
  EXPECT_EQ(headless().textView(9).Text, "");
  EXPECT_EQ(headless().textView(10).Text, "");
  // With view 9 disconnected, clearing the printer prints a diagnostic and beeps once. The view is
  // reconnected before the checks, so a failure cannot leave it disconnected for later tests.
  headless().disconnectTextView(9, true);
  DiagCapture diag;
  const long beeps = testBeepCount();
  choose(t_TagClearPrinter);
  headless().disconnectTextView(9, false);
  EXPECT_EQ(diag.text(), "t_MenuEventHandler: Virtual printer window is nil, resource undefined.\n");
  EXPECT_EQ(testBeepCount(), beeps + 1);
}

TEST_F(MenuActions, SavingThePrinterWritesItsPageWhereThePanelSays) {
  TempFolder folder;
  const std::string oldFile = folder.path() + "alt.txt", newFile = folder.path() + "neu.txt";
  // The printed bytes 'a','\r',0xE4,'\r','\n' are saved as UTF-8 "a\nä\n": Latin-1 0xE4 becomes ä,
  // and a lone \r or a \r\n pair each become one \n.
  const char* kPage = "a\n\u00E4\n";
  struct Case {
    const char* what;
    std::string answer;
    const char* diag;
    long beeps;
    const char* oldAfter;
    // readFile returns an empty string for a file that does not exist, so "" also stands for no
    // file.
    const char* newAfter;  // "": none
  };
  const Case cases[] = {
      {"a new file", newFile, "", 0, "alt", kPage},
      {"over an old file", oldFile, "", 0, kPage, ""},
      {"cancelled", "", "", 0, "alt", ""},
      {"a folder that is not there", folder.path() + "fehlt/neu.txt",
       "setstringtofile: Error #No such file or directory\n", 1, "alt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no new file and an old file holding "alt", so the results of one case
    // do not leak into the next.
    std::filesystem::remove(newFile);
    folder.file("alt.txt", "alt");
    p_ClearPrinter();
    p_Print({'a', '\r', 0xE4, '\r', '\n'});  // Latin-1 with both kinds of line end
    headless().setPanelAnswer(c.answer);
    DiagCapture diag;
    const long beeps = testBeepCount();
    choose(t_TagSavePrinter, "Drucker sichern \u2026");
    EXPECT_EQ(diag.text(), c.diag);
    EXPECT_EQ(testBeepCount(), beeps + c.beeps);
    EXPECT_EQ(readFile(oldFile), c.oldAfter);
    EXPECT_EQ(readFile(newFile), c.newAfter);
  }
  headless().setPanelAnswer("");
  p_ClearPrinter();
}

TEST_F(MenuActions, PanelsOfAProgramsOwnEntriesKeepTheChosenPath) {
  const ScopedMenus restored;
  {
    std::lock_guard<std::mutex> hold(t_MenuActionsLock);
    t_MenuActions.push_back({300, t_TagOpenPanel, "Programm laden", "Eine Datei", "", "bin,obj", ""});
    t_MenuActions.push_back({301, t_TagSavePanel, "Sichern", "", "start.bin", "bin", ""});
  }
  struct Case {
    Int tag;
    std::string answer, name;
  };
  // The last case comes after a chosen path for tag 300 and shows that a cancelled panel empties
  // both the path and the name.
  const Case cases[] = {{300, "/tmp/a/prog.bin", "prog.bin"}, {301, "/tmp/b/out.bin", "out.bin"}, {300, "", ""}};
  for (const Case& c : cases) {
    headless().setPanelAnswer(c.answer);
    choose(c.tag);
    // The tag is looked up as a position in the table, and the lock is held while the entry is
    // read.
    const auto index = static_cast<size_t>(t_MenuActionIndex(c.tag));
    std::lock_guard<std::mutex> hold(t_MenuActionsLock);
    const t_MenuAction& entry = t_MenuActions[index];
    EXPECT_EQ(entry.FilePath, c.answer) << c.tag;
    EXPECT_EQ(entry.FileName, c.name) << c.tag;
  }
  headless().setPanelAnswer("");
}

TEST(MenuItems, LookUpTitleAndDeleteWithTheirRefusals) {
  const ScopedMenus restored;
  headless().addMenu("Leer", {});
  headless().addMenu("Kurz", {"eins", "", "zwei"});
  DiagCapture diag;
  // A menu that does not exist gives -2 together with a diagnostic; an item that does not exist
  // gives -1 without one.
  EXPECT_EQ(t_MenuItemIndex("Nirgends", "eins"), -2);
  EXPECT_EQ(t_MenuItemIndex("Kurz", "drei"), -1);
  EXPECT_EQ(t_MenuItemIndex("Kurz", "zwei"), 2);
  // As these calls show, position 65535 stands for the last item; on the empty menu "Leer" it is
  // out of range.
  EXPECT_EQ(t_MenuItemTitle("Kurz", 65535), "zwei");
  EXPECT_EQ(t_MenuItemTitle("Kurz", 3), "");
  t_MenuItemDelete("Leer", 65535);
  t_MenuItemDelete("Kurz", -1);
  // Position 1 is the separator, so deleting it leaves ["eins", "zwei"].
  t_MenuItemDelete("Kurz", 1);
  EXPECT_EQ(t_MenuOf("Kurz")->Items, (std::vector<std::string>{"eins", "zwei"}));
  EXPECT_FALSE(t_MenuOf("Nirgends"));
  EXPECT_EQ(diag.text(),
            "t_MenuItemIndex: Menu not found.\n"
            "t_MenuItemTitle: Item position out of range\n"
            "t_MenuItemDelete: Item position out of range\n"
            "t_MenuItemDelete: Item position out of range\n");
}

TEST(MenuItems, SetUpRemovesWhatDesktopsAddToTheEditAndWindowMenus) {
  const ScopedMenus restored;
  headless().addMenu("Edit", {"Undo", "", "Emoji & Symbols", "Start Dictation\u2026", ""});
  headless().addMenu("Window", {"Minimize", "Tile Window to Left of Screen", "Vollbildmodus"});
  DiagCapture diag;
  t_InitMenus();
  EXPECT_EQ(t_MenuOf("Edit")->Items, (std::vector<std::string>{"Undo", ""}));  // one separator left at the end goes
  EXPECT_EQ(t_MenuOf("Window")->Items, (std::vector<std::string>{"Minimize"}));
  EXPECT_NE(diag.text().find("*** Found Window Menu Item Tile Window to Left of Screen\n"), std::string::npos);
  EXPECT_NE(diag.text().find("*** Found Window Menu Item Vollbildmodus\n"), std::string::npos);
  // Setting up the menus also prepares the pasteboard window's text view.
  EXPECT_TRUE(headless().textView(8).Prepared);
}

}  // namespace
