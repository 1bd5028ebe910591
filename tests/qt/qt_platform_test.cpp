/*
 * Tests the Qt platform layer through the shared QtPlatform from qtPlatform() and through the
 * terminal's t_ functions. They check that views paint the core's window picture pixel for pixel,
 * both whole-scaled and shrunk. They also check that y-up frames map to Qt geometry and that close
 * boxes, menus, the tray, the clipboard, hand-overs between threads, PNG saving, file panels and
 * drops behave as the core expects. All tests share one platform and the global terminal state
 * (t_memory, the event queues), so each puts back what it changes: visibility through ScopedShown,
 * sizes through resize(natural), hooks by saving and restoring them. Where the core blocks, a
 * second thread plays the program while this thread pumps Qt events with processEventsUntil until
 * a condition holds.
 */
#include "app/qt/qt_platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/qt/qt_app.h"
#include "app/qt/qt_keys.h"
#include "app/qt/qt_tray.h"
#include "input/event_handlers.h"
#include "menus/menus.h"
#include "selector/catalog.h"
#include "selector/selector.h"
#include "terminal/events.h"
#include "terminal/output.h"
#include "terminal/window.h"
#include "terminal/windows.h"
#include "tests/qt/qt_fixture.h"
#include "tests/support/capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_fixture.h"

namespace {

// A window shown while it lives, hidden again when it goes (also after a
// failed assertion), without their diagnostics.
class ScopedShown {
 public:
  // The capture swallows the diagnostics that showing a window writes, so they don't reach the
  // test output.
  explicit ScopedShown(Int window) : window_(window) {
    DiagCapture quiet;
    t_WindowVisible(window_, true);
  }
  ScopedShown(const ScopedShown&) = delete;
  ScopedShown& operator=(const ScopedShown&) = delete;
  // This also runs when an ASSERT returns early from the test body, so a failed test never leaves
  // the window on screen for later tests.
  ~ScopedShown() {
    DiagCapture quiet;
    t_WindowVisible(window_, false);
  }

 private:
  Int window_;
};

// ---- the views paint exactly the core's picture ----

QRgb pictureAt(const t_Image& image, Int x, Int y) {
  // Reads the four bytes of pixel (x, y) as one native word, in row-major order at four bytes per
  // pixel. In Native32 order this is laid out like a QRgb.
  uint32_t word;
  std::memcpy(&word, image.Pixels.data() + (y * image.Width + x) * 4, 4);
  return word;
}

// Compares a grabbed view with the picture scaled by a whole factor from
// origin on; the rest of the view must be bars of the colour bar.
void expectShowsPicture(const QImage& shown, const t_Image& picture, int scale, QPoint origin = {},
                        QRgb bar = 0) {
  // The picture's rectangle in the view after whole-factor scaling; everything outside it must be
  // bar.
  const QRect inside(origin, QSize(static_cast<int>(picture.Width) * scale, static_cast<int>(picture.Height) * scale));
  // An ASSERT here returns only from this helper, so the caller goes on to its next check.
  ASSERT_TRUE(shown.rect().contains(inside));
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      // Integer division maps each view pixel back to its source pixel. For example, with scale 2
      // and origin y 24, view row 27 reads picture row (27 - 24) / 2 = 1. Only the shown side has
      // its alpha forced opaque, so the picture's own words must already be opaque to match.
      const QRgb expected = inside.contains(x, y)
                                ? pictureAt(picture, (x - origin.x()) / scale, (y - origin.y()) / scale)
                                : (bar | 0xFF000000u);
      // Only the first five wrong pixels are reported, so a wholly wrong view doesn't flood the
      // log; the count still covers every pixel.
      if ((shown.pixel(x, y) | 0xFF000000u) != expected && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << shown.pixel(x, y) << ", expected "
                      << expected;
    }
  // The count covers all wrong pixels, so the test fails even after reporting stopped at five.
  EXPECT_EQ(wrong, 0);
}

// One window number and the colour depth handed to testWindow for it.
struct PaintCase {
  uint8_t window;
  Int depth;
};

TEST(QtView, PaintsExactlyTheWindowPicture) {
  QtPlatform& platform = qtPlatform();
  // Three windows at three different depths, each checked at natural size and then at twice the
  // size.
  const PaintCase cases[] = {{1, 4}, {2, 32}, {4, 1}};
  for (const PaintCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "window " << int(c.window) << ", depth " << c.depth);
    // With 8 pixels per column and 16 per row, as in the other tests' notes, 6 by 3 gives a 48 x
    // 48 pixel window.
    t_Window& w = testWindow(c.window, c.depth, 6, 3);
    {
      DiagCapture quiet;
      t_WindowVisible(c.window, true);
      // Text with \r line breaks puts glyphs on three lines, so the picture is not one flat
      // colour.
      t_Print(c.window, std::string("Qt|view\rpaints\rexactly"));
    }
    if (c.depth == 32) {
      // Every byte value in every channel, and stored alpha ignored.
      uint8_t* block = t_memory.load() + w.MemoryStart;
      // The 256 bytes of the first 64 pixels get i * 7 + 3 mod 256. Because 7 is odd, each byte
      // value occurs exactly once among them: i = 0 gives 3, i = 36 gives 255.
      for (Int i = 0; i < 64 * 4; ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    // The core's own picture in native order is the reference the grabbed view is compared with.
    const auto picture = t_WindowImage(c.window, t_PixelOrder::Native32);
    ASSERT_TRUE(picture.has_value());
    QtView* view = platform.window(c.window)->view();
    // At the window's natural size the view is exactly the picture's size, so the comparison runs
    // at scale 1.
    ASSERT_EQ(view->width(), w.Width);
    ASSERT_EQ(view->height(), w.Height);
    expectShowsPicture(view->grab().toImage(), *picture, 1);

    // A larger window shows the picture larger with its own shape, between
    // bars where the window's shape differs.
    QtWindow* top = platform.window(c.window);
    const QSize natural = top->size();
    // Growing by one window width and two window heights makes the view 96 x 144 for a 48 x 48
    // window. The picture fits at scale 2, as 96 x 96, centred between bars of (144 - 96) / 2 = 24
    // rows, which is w.Height / 2.
    top->resize(natural.width() + static_cast<int>(w.Width), natural.height() + static_cast<int>(w.Height) * 2);
    ASSERT_EQ(view->width(), w.Width * 2);
    ASSERT_EQ(view->height(), w.Height * 3);
    expectShowsPicture(view->grab().toImage(), *picture, 2, QPoint(0, static_cast<int>(w.Height) / 2),
                       view->palette().color(QPalette::Window).rgb());
    // Back to natural size, so the next case and later tests start from the window's own shape.
    top->resize(natural);
  }
}

// Shrunk to a scale that is not whole, the view averages what falls into
// each of its pixels: every single-pixel line of the picture still shows
// (sampling drops whole rows and columns, and glyphs with them), and the
// picture keeps its shape between bars.
TEST(QtView, AShrunkPictureLosesNoLine) {
  QtPlatform& platform = qtPlatform();
  constexpr uint8_t kWin = 4;
  // With 32 bits per pixel the picture memory is 4 bytes per pixel, 32 pixels to a row, as the
  // loops below write it.
  t_Window& w = testWindow(kWin, 32, 4, 2);  // 32 x 32 pixels
  const ScopedShown shownWindow(kWin);
  QtWindow* top = platform.window(kWin);
  QtView* view = top->view();
  const QSize natural = top->size();
  // The view becomes 40 x 24. The square picture fits at 24 x 24, a 3/4 scale, centred at x = (40
  // - 24) / 2 = 8.
  top->resize(natural.width() + 8, natural.height() - 8);  // the view 40 x 24: the picture at 3/4
  ASSERT_EQ(view->size(), QSize(40, 24));
  const QRect at = app_QtPictureRect(view->size(), w.Width, w.Height).toRect();
  ASSERT_EQ(at, QRect(8, 0, 24, 24));
  // Checked once with horizontal lines and once with vertical ones, since shrinking could drop
  // either rows or columns.
  for (const bool rows : {true, false}) {
    SCOPED_TRACE(rows ? "rows" : "columns");
    // Black lines one pixel wide, two white ones between them.
    uint8_t* block = t_memory.load() + w.MemoryStart;
    for (Int y = 0; y < 32; ++y)
      for (Int x = 0; x < 32; ++x) {
        // Index % 3 == 1 gives black at 1, 4, 7, …, 31 with two white pixels between. In each
        // pixel the first byte is always 255 and the other three take the level.
        const uint8_t level = (rows ? y : x) % 3 == 1 ? 0 : 255;
        uint8_t* pixel = block + (y * 32 + x) * 4;
        pixel[0] = 255;
        pixel[1] = pixel[2] = pixel[3] = level;
      }
    // Memory was written directly, so the core must be told the pixels changed, or the grab would
    // show the old picture.
    t_PixelsChanged(kWin);
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb bar = view->palette().color(QPalette::Window).rgb() | 0xFF000000u;
    // Columns 0 and 7 lie left of the picture at x 8..31, and columns 32 and 39 lie right of it;
    // all must be bar.
    for (int y = 0; y < 24; ++y)
      for (int x : {0, 7, 32, 39}) EXPECT_EQ(shown.pixel(x, y) | 0xFF000000u, bar) << x << "," << y;
    for (int line = 1; line < 32; line += 3) {
      // Where the line falls, something is darker than white.
      const int from = line * 3 / 4, to = std::min(24, ((line + 1) * 3 + 3) / 4);
      int darkest = 255;
      for (int a = from; a < to; ++a)
        for (int b = 0; b < 24; ++b)
          darkest = std::min(darkest, qGray(rows ? shown.pixel(at.x() + b, a) : shown.pixel(at.x() + a, b)));
      // Plain white stays at gray 255, so anything under 200 shows that the black line was
      // averaged in rather than dropped.
      EXPECT_LT(darkest, 200) << "line " << line;
    }
  }
  // Restores the natural size even though the view was shrunk in both loops.
  top->resize(natural);
}

TEST(QtView, WithoutAPictureShowsTheWindowBackground) {
  QtPlatform& platform = qtPlatform();
  // Setting up window 0 creates the window table; window 6 is never set up, so the core has no
  // picture for it.
  testWindow(0, 8, 4, 2);  // the window table exists; window 6 stays unused
  constexpr int kNeverSetUp = 6;
  // The colour's first field is not among the expected red, green and blue; only 10, 200, 30 must
  // show.
  platform.setBackground(platform.windowOf(kNeverSetUp), t_RGBColor{255, 10, 200, 30});
  DiagCapture diagnostics;
  // Grabbing makes the view ask the core for a picture; that fails for window 6, and the view
  // falls back to its background.
  const QImage shown = platform.window(kNeverSetUp)->view()->grab().toImage();
  ASSERT_FALSE(shown.isNull());
  // Sampling every seventh pixel is enough to see a single flat colour.
  for (int y = 0; y < shown.height(); y += 7)
    for (int x = 0; x < shown.width(); x += 7) ASSERT_EQ(shown.pixel(x, y), qRgb(10, 200, 30)) << x << "," << y;
  // The failed request is reported as a diagnostic, not as a crash or an empty grab.
  EXPECT_NE(diagnostics.text().find("t_WindowImage: Graphic window #6 not initialized."), std::string::npos);
}

TEST(QtView, DrawingAtOnceKeepsTheVerticalBlankOfWindowZero) {
  QtPlatform& platform = qtPlatform();
  t_Window& w = testWindow(0, 8, 4, 2);
  const ScopedShown shown(0);
  QWidget* top = platform.window(0);
  // Waits until Qt reports the window exposed before drawing at once.
  ASSERT_TRUE(processEventsUntil([&] { return top->windowHandle() && top->windowHandle()->isExposed(); }));
  ManualClock clock;
  // A first display takes whatever was pending, so the measurement below starts from a settled
  // state.
  platform.displayNow(platform.viewOf(0));
  // The manual clock moves only when told to, so each step between displays is exactly 2.
  clock.advance(2);
  t_PixelsChanged(0);
  const Int before = w.UpdateFinished;
  platform.displayNow(platform.viewOf(0));
  const Int pictured = w.UpdateFinished;
  // A larger UpdateFinished shows that the changed pixels led to a new picture.
  EXPECT_GT(pictured, before);   // the view made a picture
  EXPECT_TRUE(w.VerticalBlank);  // and handed the refresh thread its turn back
  // Nothing changed since: the view draws the picture it has.
  clock.advance(2);
  platform.displayNow(platform.viewOf(0));
  // With no change since the last picture, UpdateFinished stays where it was.
  EXPECT_EQ(w.UpdateFinished, pictured);
}

// ---- geometry ----

TEST(QtWindowGeometry, FramesAreYUpAndIncludeTheTitleBar) {
  QtPlatform& platform = qtPlatform();
  const int screenHeight = app_QtPrimaryScreenHeight();
  // Frames are given y-up: Y runs from the screen's bottom edge to the frame's bottom edge.
  const PlatformRect frames[] = {{100, 200, 500, 300}, {0, 0, 320, 240}, {37, 91, 801, 599}};
  for (int n : {0, 9, 11}) {
    for (const PlatformRect& f : frames) {
      SCOPED_TRACE(testing::Message() << "window " << n << " frame " << f.X << "," << f.Y);
      // Windows 0, 9 and 11 are checked: the first graphic window and two side windows.
      platform.setFrame(platform.windowOf(n), f);
      const PlatformRect back = platform.frame(platform.windowOf(n));
      EXPECT_EQ(back.X, f.X);
      EXPECT_EQ(back.Y, f.Y);
      EXPECT_EQ(back.Width, f.Width);
      EXPECT_EQ(back.Height, f.Height);
      const QRect client = platform.window(n)->geometry();
      // In Qt's y-down coordinates the client's bottom is screenHeight - Y. On a 1080-pixel
      // screen, a frame at Y 200 has its client ending at row 880.
      EXPECT_EQ(client.y() + client.height(), screenHeight - static_cast<int>(f.Y));
      // The frame height includes the decoration above the client, so the client is shorter by
      // decorationHeight().
      EXPECT_EQ(client.height() + platform.decorationHeight(), static_cast<int>(f.Height));
    }
  }
}

TEST(QtWindowGeometry, GraphicWindowHoldsItsViewInsideTheBorder) {
  QtPlatform& platform = qtPlatform();
  const t_Window& w = testWindow(5, 8, 5, 3);  // 40 x 48 pixels, border 16
  QtWindow* top = platform.window(5);
  QtView* view = top->view();
  const int border = static_cast<int>(w.BorderWidth);
  EXPECT_EQ(w.TitleHeight, platform.titleBarHeight());
  // Within the content area the view sits one border in from the left and top.
  EXPECT_EQ(view->geometry(), QRect(border, border, 40, 48));
  // Relative to the top window, the menu bar's height comes on top of the border.
  EXPECT_EQ(view->mapTo(top, QPoint(0, 0)), QPoint(border, top->menuBarHeight() + border));
  EXPECT_EQ(top->height(), 48 + 2 * border + top->menuBarHeight());
  // The core's window query must agree with the platform's frame height.
  EXPECT_EQ(t_WindowPos(5, 12), static_cast<Int>(platform.frame(top).Height));

  // Without a title bar the window is the border and the picture alone.
  t_WindowTitleVisible(5, false);
  // The layout is checked after t_WindowSize is called with -1 for every argument, following the
  // title change.
  t_WindowSize(5, -1, -1, -1, -1);
  EXPECT_FALSE(top->titled());
  EXPECT_EQ(top->menuBarHeight(), 0);
  EXPECT_TRUE(top->menuBar()->isHidden());
  // Without a title, the menu bar is hidden and has no height, so the window is just the picture
  // plus two borders.
  EXPECT_EQ(top->height(), 48 + 2 * border);
  EXPECT_EQ(view->mapTo(top, QPoint(0, 0)), QPoint(border, border));
  t_WindowTitleVisible(5, true);
  t_WindowSize(5, -1, -1, -1, -1);
  // Showing the title again brings the menu bar's height back into the window height.
  EXPECT_EQ(top->height(), 48 + 2 * border + top->menuBarHeight());
}

TEST(QtWindowGeometry, SideWindowsLayOutTextAndRulerFromTheirMargins) {
  QtPlatform& platform = qtPlatform();
  QtWindow* printer = platform.window(9);
  platform.setFrame(printer, {50, 50, 600, 400});
  // Frame height minus the decoration and the printer window's own menu bar leaves the content
  // height.
  const int content = 400 - platform.decorationHeight() - printer->menuBarHeight();
  const QRect text = printer->textView()->geometry();
  // The text view sits at 20, 35, with a width of 600 - 2 * 20 and a height leaving 20 below it.
  EXPECT_EQ(text, QRect(20, 35, 560, content - 55));
  const QRect ruler = printer->ruler()->geometry();
  EXPECT_EQ(ruler.height(), 19);
  EXPECT_EQ(ruler.width(), 600 - 48);
  // The ruler lies wholly above the text.
  EXPECT_LT(ruler.bottom(), text.top());

  // The layout the delegate computes on resize moves the text as asked.
  const double t = static_cast<double>(platform.titleBarHeight());
  QtWindow* pasteboard = platform.window(8);
  platform.setFrame(pasteboard, {50, 50, 600, 400});
  // The delegate's layout for window 8: x 12, y 14, width 570 and height 360 - t in the given
  // rect. It comes back as a Qt rectangle whose top is 26.
  platform.setSideWindowLayout(8, {12, 14, 600 - 30, 400 - 40 - t}, {});
  EXPECT_EQ(pasteboard->textView()->geometry(), QRect(12, 26, 570, 400 - static_cast<int>(t) - 40));
  // The text keeps its distances to the edges when the window changes size.
  platform.setFrame(pasteboard, {50, 50, 700, 500});
  // Growing the frame by 100 each way widens 570 to 670 and adds 100 to the height, keeping the
  // same margins.
  EXPECT_EQ(pasteboard->textView()->geometry(), QRect(12, 26, 670, 500 - static_cast<int>(t) - 40));
}

// ---- windows: closing, showing, texts ----

TEST(QtWindows, TheCloseBoxHidesInsteadOfClosing) {
  QtPlatform& platform = qtPlatform();
  // Every window apart from the graphic windows 1 to 6 is checked.
  for (int n : {0, 7, 8, 9, 10, 11, 12}) {
    SCOPED_TRACE(n);
    QtWindow* top = platform.window(n);
    platform.setVisible(top, true);
    ASSERT_TRUE(top->isVisible());
    DiagCapture diagnostics;
    // close() answers false: the close is refused and the window is only hidden. The handle stays
    // the same object, so later lookups still find it.
    EXPECT_FALSE(top->close());
    EXPECT_FALSE(top->isVisible());
    EXPECT_EQ(platform.window(n), top);
    // The close-box click is posted to the core, which is logged as a diagnostic naming the window
    // number.
    EXPECT_NE(diagnostics.text().find("t_MouseEventPostCloseBoxClick: Window = " + std::to_string(n) + "\n"),
              std::string::npos);
  }
}

TEST(QtWindows, LookupsAnswerTheirWindowNumbers) {
  QtPlatform& platform = qtPlatform();
  // Windows 0 to 12 all exist. Text views belong only to 8, 9 and 10, and picture views only to 0
  // to 7.
  for (int n = 0; n < 13; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(t_WindowNumberOf(platform.windowOf(n)), n);
    EXPECT_EQ(t_WindowOf(n), platform.windowOf(n));
    EXPECT_EQ(platform.textViewOf(n) != nullptr, n >= 8 && n <= 10);
    EXPECT_EQ(platform.viewOf(n) != nullptr, n < 8);
  }
  // One past the last window has no handle.
  EXPECT_EQ(platform.windowOf(13), nullptr);
  // A text view is not a window, so the number lookup answers 255 for it.
  EXPECT_EQ(t_WindowNumberOf(platform.window(9)->textView()), 255);
}

TEST(QtWindows, PasteboardWindowShowsThePasteboardText) {
  QtPlatform& platform = qtPlatform();
  // Non-ASCII text goes to the system clipboard as UTF-8 and comes back byte for byte.
  platform.setPasteboardText("Ablage: äöü ß\nzweite Zeile");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Ablage: äöü ß\nzweite Zeile"));
  EXPECT_EQ(platform.pasteboardText(), "Ablage: äöü ß\nzweite Zeile");
  DiagCapture quiet;
  // Showing window 8 fills its text view from the pasteboard.
  t_WindowVisible(8, true);
  EXPECT_TRUE(platform.window(8)->isVisible());
  EXPECT_EQ(platform.window(8)->textView()->toPlainText(), QString::fromUtf8("Ablage: äöü ß\nzweite Zeile"));
  t_WindowVisible(8, false);
  EXPECT_FALSE(platform.window(8)->isVisible());
}

TEST(QtWindows, PicturesGoToThePasteboardInTheirColours) {
  QtPlatform& platform = qtPlatform();
  // Four pixels of four bytes each, alpha first, for a 2 x 2 picture.
  const uint8_t argb[] = {255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 10, 20, 30};
  ASSERT_TRUE(platform.setPasteboardImage(argb, 2, 2));
  const QImage image = QGuiApplication::clipboard()->image();
  ASSERT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
  EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(1, 1), qRgb(10, 20, 30));
  // A zero width is refused with false.
  EXPECT_FALSE(platform.setPasteboardImage(argb, 0, 2));
}

TEST(QtWindows, TitlesTextsAndBackgrounds) {
  QtPlatform& platform = qtPlatform();
  // Non-ASCII titles and texts are kept through their UTF-8 conversion.
  platform.setTitle(platform.windowOf(10), "Konsole – Ärger");
  EXPECT_EQ(platform.window(10)->windowTitle(), QString::fromUtf8("Konsole – Ärger"));
  platform.setText(platform.textViewOf(10), "eins\nzwei ü");
  EXPECT_EQ(platform.text(platform.textViewOf(10)), "eins\nzwei ü");
  // The colour's leading field is not part of the expected QColor; only 1, 2, 3 must show.
  platform.setBackground(platform.windowOf(7), t_RGBColor{255, 1, 2, 3});
  EXPECT_EQ(platform.window(7)->content()->palette().color(QPalette::Window), QColor(1, 2, 3));
}

// ---- menus ----

TEST(QtMenus, ActionsCarryTheTagsOfTheMenuTable) {
  QtPlatform& platform = qtPlatform();
  std::multiset<Int> tags;
  for (QAction* action : platform.menuActions())
    if (action && action->data().toLongLong() != 0) tags.insert(action->data().toLongLong());
  std::multiset<Int> expected;
  // Each tag in the two ranges occurs exactly once. Missing tags, extra tags and tags used twice
  // all make the multisets differ.
  for (Int tag = t_TagCopyPicture; tag <= t_TagSavePrinter; ++tag) expected.insert(tag);
  for (Int tag = t_TagHideAll; tag <= t_TagProgramAction; ++tag) expected.insert(tag);
  EXPECT_EQ(tags, expected);

  // Every window shows the whole menu bar.
  for (int n = 0; n < t_WindowCount; ++n) {
    SCOPED_TRACE(n);
    QMenuBar* bar = platform.window(n)->menuBar();
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> menus = bar->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), "Quorvel");
    EXPECT_EQ(menus[1]->text(), "Bearbeiten");
    EXPECT_EQ(menus[2]->text(), "Fenster");
    int items = 0;
    for (QAction* menu : menus)
      for (QAction* item : menu->menu()->actions()) items += item->isSeparator() ? 0 : 1;
    EXPECT_EQ(items, 40);
  }
}

TEST(QtMenus, ChoosingAnItemReportsItsMenuTitleAndTag) {
  QtPlatform& platform = qtPlatform();
  std::vector<t_MenuItemDescription> chosen;
  // The hook is replaced for the test and put back at the end, so other tests see the platform's
  // own handler.
  const auto saved = platform.hooks.menuChosen;
  platform.hooks.menuChosen = [&](const t_MenuItemDescription& item) { chosen.push_back(item); };
  const auto rows = app_MenuRows();
  const auto actions = platform.menuActions();
  // Rows and actions are parallel lists: the action at index i belongs to row i.
  ASSERT_EQ(rows.size(), actions.size());
  size_t reported = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Only Tagged rows report to the hook; exactly 35 of them must do so.
    if (rows[i].Role != app_MenuRole::Tagged) continue;
    SCOPED_TRACE(rows[i].Item);
    chosen.clear();
    actions[i]->trigger();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].MenuTitle, rows[i].Menu);
    EXPECT_EQ(chosen[0].ItemTitle, rows[i].Item);
    EXPECT_EQ(chosen[0].Tag, rows[i].Tag);
    EXPECT_TRUE(chosen[0].InMenu);
    ++reported;
  }
  EXPECT_EQ(reported, 35u);
  chosen.clear();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Tag == t_TagCopyText) actions[i]->trigger();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].ItemTitle, "Text kopieren");
  EXPECT_EQ(chosen[0].KeyChar, "c");
  EXPECT_EQ(chosen[0].KeyMods, static_cast<uint64_t>(t_ControlBit | t_ShiftBit));
  platform.hooks.menuChosen = saved;
}

TEST(QtMenus, ShowingThePrinterThroughTheMenuHandler) {
  QtPlatform& platform = qtPlatform();
  testWindow(0, 8, 4, 2);  // sets the terminal up, with its menu actions
  const auto rows = app_MenuRows();
  const auto actions = platform.menuActions();
  // Triggers every action whose row has the given tag, which goes through the platform's menu
  // handler.
  auto trigger = [&](Int tag) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].Tag == tag) actions[i]->trigger();
  };
  DiagCapture quiet;
  trigger(t_TagShowPrinter);
  EXPECT_TRUE(platform.window(t_PrinterWindow)->isVisible());
  trigger(t_TagHidePrinter);
  EXPECT_FALSE(platform.window(t_PrinterWindow)->isVisible());
}

// With every window hidden, the tray's menu is what is left: each item
// brings its window through the menu handler, the last one quits.
TEST(QtTray, MenuBringsTheWindowsBackAndQuits) {
  QtPlatform& platform = qtPlatform();
  testWindow(0, 8, 4, 2);
  // The test owns the tray menu and deletes it at the end.
  std::unique_ptr<QMenu> menu(app_QtTrayMenu(platform));
  std::vector<QAction*> items;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) items.push_back(action);
  const std::vector<std::pair<QString, int>> shows = {
      {"Grafikfenster 0 zeigen", 0}, {"Drucker zeigen", 9}, {"Konsole zeigen", 10}, {"Zwischenablage zeigen", 8}};
  // Four show items plus one last item, the quit item.
  ASSERT_EQ(items.size(), shows.size() + 1);
  DiagCapture quiet;
  for (size_t i = 0; i < shows.size(); ++i) {
    SCOPED_TRACE(shows[i].first.toStdString());
    // All four windows are hidden before each trigger, so only the one the item shows can be
    // visible afterwards.
    for (int n : {0, 8, 9, 10}) platform.window(n)->hide();
    EXPECT_EQ(items[i]->text(), shows[i].first);
    items[i]->trigger();
    for (int n : {0, 8, 9, 10}) EXPECT_EQ(platform.window(n)->isVisible(), n == shows[i].second) << n;
  }
  platform.window(0)->hide();
  const auto rows = app_MenuRows();
  const auto quit = std::find_if(rows.begin(), rows.end(), [](const app_MenuRow& row) { return row.Role == app_MenuRole::Quit; });
  ASSERT_NE(quit, rows.end());
  // The tray's last item is the very action of the menu bar's quit row, compared by identity
  // rather than triggered.
  EXPECT_EQ(items.back(), platform.menuActions()[static_cast<size_t>(quit - rows.begin())]);
}

TEST(QtTray, IconComesWithTheProgramInEverySize) {
  qtPlatform();  // icons need the application
  const QIcon icon = app_QtIcon();
  ASSERT_FALSE(icon.isNull());
  // The icon must offer 48, 128 and 256 pixel sizes.
  for (int size : {48, 128, 256}) EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
}

// ---- hand-overs ----

TEST(QtHandOver, RunOnUiFromAnotherThreadRunsThereAndWaits) {
  QtPlatform& platform = qtPlatform();
  const auto ui = std::this_thread::get_id();
  std::thread::id ranOn;
  int value = 0, seen = -1;
  // Atomic, because this thread polls what the caller thread writes.
  std::atomic<bool> returned{false};
  std::thread caller([&] {
    // runOnUi from another thread blocks the caller until the UI thread has run the closure.
    platform.runOnUi([&] {
      ranOn = std::this_thread::get_id();
      value = 42;
    });
    seen = value;
    returned = true;
  });
  // Without the UI thread's event loop the call cannot come back: it waits.
  while (platform.waitingHandovers() == 0) std::this_thread::yield();
  EXPECT_FALSE(returned.load());
  // Pumping events on this thread, the UI thread, runs the closure and releases the caller.
  EXPECT_TRUE(processEventsUntil([&] { return returned.load(); }));
  caller.join();
  EXPECT_EQ(ranOn, ui);
  // The caller sees 42 after runOnUi returns, so the write made on the UI thread is visible to it.
  EXPECT_EQ(seen, 42);
}

TEST(QtHandOver, OnTheUiThreadRunsAtOnceOrLater) {
  QtPlatform& platform = qtPlatform();
  bool now = false, later = false;
  // Called on the UI thread itself, runOnUi runs the closure at once; runOnUiLater only queues it
  // for the event loop.
  platform.runOnUi([&] { now = true; });
  EXPECT_TRUE(now);
  platform.runOnUiLater([&] { later = true; });
  EXPECT_FALSE(later);
  EXPECT_TRUE(processEventsUntil([&] { return later; }));
}

TEST(QtHandOver, ShuttingDownReleasesWaitingThreads) {
  qtPlatform();
  // A second platform, separate from the shared one, so it can be shut down without harming later
  // tests.
  QtPlatform second;
  std::atomic<bool> ran{false}, returned{false};
  std::thread caller([&] {
    second.runOnUi([&] { ran = true; });
    returned = true;
  });
  while (second.waitingHandovers() == 0) std::this_thread::yield();
  // Shutting down releases the blocked caller without running its closure.
  second.shutDown();
  caller.join();
  EXPECT_TRUE(returned.load());
  EXPECT_FALSE(ran.load());
  // The handles stay, the operations refuse them.
  EXPECT_NE(second.windowOf(0), nullptr);
  // After shutdown the handles stay, but frame() answers a zero width.
  EXPECT_EQ(second.frame(second.windowOf(0)).Width, 0);
  second.runOnUi([&] { ran = true; });
  second.runOnUiLater([&] { ran = true; });
  // One event-loop pass would run anything runOnUiLater had queued; nothing runs.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran.load());
}

// ---- PNG ----

t_Image testImage(t_PixelOrder order) {
  // A 3 x 2 picture built alpha first, then converted to the order under test.
  t_Image image;
  image.Width = 3;
  image.Height = 2;
  image.Order = t_PixelOrder::AlphaFirst;
  const uint8_t argb[] = {255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255,
                          255, 1, 2, 3,   255, 128, 64, 32, 255, 255, 255, 255};
  image.Pixels.assign(std::begin(argb), std::end(argb));
  t_ConvertImage(image, order);
  return image;
}

bool savedAndReadBack(t_PixelOrder order) {
  // The process id in the name keeps parallel test runs from sharing a file.
  const std::string path = testing::TempDir() + "quorvel_qt_" + std::to_string(getpid()) + ".png";
  if (!app_SavePng(testImage(order), path)) return false;
  const QImage back(QString::fromStdString(path));
  // The file is removed before the pixels are checked, so a failing check leaves nothing behind.
  std::filesystem::remove(path);
  const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                           qRgb(1, 2, 3),   qRgb(128, 64, 32), qRgb(255, 255, 255)};
  if (back.size() != QSize(3, 2)) return false;
  for (int i = 0; i < 6; ++i)
    if (back.pixel(i % 3, i / 3) != expected[i]) return false;
  return true;
}

TEST(QtPng, SavesPicturesInEitherPixelOrder) {
  qtPlatform();
  EXPECT_TRUE(savedAndReadBack(t_PixelOrder::AlphaFirst));
  EXPECT_TRUE(savedAndReadBack(t_PixelOrder::Native32));
  t_Image empty;
  // An image with no pixels is refused.
  EXPECT_FALSE(app_SavePng(empty, testing::TempDir() + "never.png"));
  // A path in a folder that doesn't exist makes saving fail.
  EXPECT_FALSE(app_SavePng(testImage(t_PixelOrder::Native32), "/nonexistent-folder/x.png"));
}

TEST(QtPng, SavesWithoutAnApplication) {
  // The threadsafe style runs the statement in a freshly started copy of this program, where no
  // QApplication exists yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process of this program, in which no test has made the QApplication.
  EXPECT_EXIT(
      {
        const bool ok = QCoreApplication::instance() == nullptr && savedAndReadBack(t_PixelOrder::AlphaFirst);
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace

// ---- the open and save panels ----

// Answers the panel that opens next as a user would: the file typed into its
// name field and Return, or Escape.
void answerNextPanel(const QString& name, bool accept) {
  // The panel opens inside a blocking call, and its own event loop fires this timer; it is retried
  // every 50 ms until a modal file dialog is active.
  QTimer::singleShot(50, [name, accept] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return answerNextPanel(name, accept);  // not open yet
    if (!accept) return dialog->reject();
    // When the dialog has a field named fileNameEdit, the name is typed there before accepting.
    if (auto* field = dialog->findChild<QLineEdit*>("fileNameEdit")) field->setText(name);
    // accept is invoked by name, as the Open button would, so the dialog checks the typed name
    // itself.
    QMetaObject::invokeMethod(dialog, "accept");  // as the Open button does
  });
}

TEST(QtPanels, AnswerTheChosenPathOrNothing) {
  QtPlatform& platform = qtPlatform();
  const std::string folder = testing::TempDir() + "quorvel_panels_" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  // A decomposed name stays as the file system spells it, or it would name no file.
  const std::string existing = folder + "/da\xCC\x88ten.bin";
  std::ofstream(existing) << "x";
  answerNextPanel(QString::fromStdString(existing), true);
  EXPECT_EQ(platform.openPanel("Laden", "Eine Datei", "bin,obj", true, false), existing);
  answerNextPanel(QString::fromStdString(folder + "/new.obj"), true);
  EXPECT_EQ(platform.savePanel("start.obj", "Sichern", "", "obj"), folder + "/new.obj");
  answerNextPanel("", false);
  // A rejected panel answers an empty string.
  EXPECT_EQ(platform.openPanel("Laden", "", "", true, true), "");
  std::filesystem::remove_all(folder);
}

// ---- files dropped on a window ----

TEST(QtDrops, AFileDroppedOnAWindowMovesAnOpenSelectorToIt) {
  QtPlatform& platform = qtPlatform();
  // Sets up window 0 at 80 x 25, where the selector draws.
  testWindow(0, 8, 80, 25);
  TempFolder start, other;
  start.file("here.bin");
  other.file("first.bin");
  const std::string dropped = other.file("second.bin");
  // Queues are emptied so events left over from earlier tests don't reach the selector.
  t_KeyQueue.clear();
  t_FileEventQueue.clear();
  std::string chosen = "(running)";
  std::atomic<bool> returned{false};
  // The selector blocks until it returns, so it runs on its own thread while this thread drives
  // Qt.
  std::thread program([&] {
    DiagCapture quiet;
    chosen = f_SelectLoad(0, start.path(), "Laden", "", 2, 21, 80, 0);
    returned = true;
  });
  // The selector's state is read only while it sleeps for an event, after it
  // took every one queued (the waiter leaves its wait before it takes one).
  const auto selectorSleeps = [] {
    return t_FileEventQueue.size() == 0 && t_KeyQueue.size() == 0 && t_EventWaiters() > 0;
  };
  // Waits until the selector sleeps in the start folder with its status at 1 before dropping.
  ASSERT_TRUE(processEventsUntil([&] { return selectorSleeps() && f_CatPath == start.path() && f_CatStatus == 1; }));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
  // As a file manager's drag does it: it enters the window, then drops.
  QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(platform.window(0), &enter);
  QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(platform.window(0), &drop);
  // The drop moves the selector to the dropped file's folder, with its selection at index 1.
  EXPECT_TRUE(processEventsUntil([&] { return selectorSleeps() && f_CatPath == other.path() && f_SelIndex == 1; }));
  // This queued key event ends the selector, which must then answer the dropped file.
  t_KeyQueue.append([] {
    t_Event e;
    e.Kind = t_KindKey;
    e.Value = 13;
    return e;
  }());
  processEventsUntil([&] { return returned.load(); });
  program.join();
  EXPECT_EQ(chosen, dropped);
  // The drop's file event was used up by the selector, so none is left in the queue.
  EXPECT_EQ(t_FileEventQueue.size(), 0u);
}
