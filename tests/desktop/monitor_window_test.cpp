// The whole program on Qt's offscreen platform: the launch sequence starts
// the monitor on its thread, keys typed into window 0's view reach it, and
// the view shows exactly the terminal's picture.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>

#include <string>

#include "app/delegate.h"
#include "app/qt/qt_windows.h"
#include "terminal/events.h"
#include "terminal/glyph.h"
#include "terminal/image.h"
#include "terminal/readback.h"
#include "tests/qt/qt_fixture.h"
#include "tests/support/capture.h"

namespace {

// The monitor sleeps for a key after its prompt: cursor shown, nothing
// queued. Its screen is read only then, when it has drawn all it will.
bool prompted() {
  const t_Window& w = t_Windows[0];
  return t_MemoryInitDone.load() && w.Initialized && w.TextCursorLevel > 0 && !t_KeyAvailable.load() &&
         t_EventWaiters() > 0;
}

int qtKey(char c) {
  if (c >= '0' && c <= '9') return Qt::Key_0 + (c - '0');
  if (c >= 'a' && c <= 'z') return Qt::Key_A + (c - 'a');
  switch (c) {
    case ':': return Qt::Key_Colon;
    case ' ': return Qt::Key_Space;
    case '.': return Qt::Key_Period;
    case '\r': return Qt::Key_Return;
    case '\x1b': return Qt::Key_Escape;
    default: return Qt::Key_unknown;
  }
}

void type(QWidget* view, const std::string& keys) {
  for (const char c : keys) {
    QKeyEvent press(QEvent::KeyPress, qtKey(c), Qt::NoModifier, QString(QChar(c)));
    QCoreApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey(c), Qt::NoModifier, QString(QChar(c)));
    QCoreApplication::sendEvent(view, &release);
  }
}

// Pixels that differ between the picture the view shows and the window's picture.
Int differingPixels(QWidget* view) {
  const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const auto picture = t_WindowImage(0, t_PixelOrder::Native32);
  if (!picture || shown.width() != picture->Width || shown.height() != picture->Height) return -1;
  Int differing = 0;
  for (int y = 0; y < shown.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(shown.constScanLine(y));
    const auto* expected = reinterpret_cast<const uint32_t*>(picture->Pixels.data()) + y * picture->Width;
    for (int x = 0; x < shown.width(); ++x) differing += (row[x] | 0xFF000000u) != (expected[x] | 0xFF000000u);
  }
  return differing;
}

TEST(Desktop, MonitorTakesCommandsInItsWindow) {
  QtPlatform& platform = qtPlatform();
  DiagCapture diagnostics;
  app_ApplicationWillFinishLaunching();
  app_ApplicationDidFinishLaunching(platform.titleBarHeight());
  ASSERT_TRUE(processEventsUntil(prompted, 30000)) << "no prompt after start-up";
  EXPECT_TRUE(t_Windows[0].Visible);
  EXPECT_NE(t_GetScreen(0, "\r").find("Quorvel"), std::string::npos);

  QWidget* view = platform.window(0)->view();
  type(view, "1000:4e 75\r");
  ASSERT_TRUE(processEventsUntil(prompted, 30000));
  type(view, "1000l\r");
  ASSERT_TRUE(processEventsUntil(prompted, 30000));

  const std::string screen = t_GetScreen(0, "\r");
  EXPECT_NE(screen.find(":1000:4e 75\r"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\r:1000l\r"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\r001000: 4E75" + std::string(22, ' ') + "RTS\r"), std::string::npos) << screen;
  EXPECT_EQ(screen.substr(screen.size() - 1), ":");

  // The view draws nothing but the picture the terminal made.
  EXPECT_EQ(differingPixels(view), 0);

  // While the file selector waits for a key, the picture shows the dialog:
  // drawing every text cell anew changes no pixel.
  type(view, "r\r");
  // (Asleep with no key left: the line editor has finished with "r", so the
  // cells are read while nothing writes them.)
  const auto selectorWaits = [] {
    return !t_KeyAvailable.load() && t_EventWaiters() > 0 &&
           t_GetScreen(0, "\r").find("BinHex- oder Binärdatei laden") != std::string::npos;
  };
  ASSERT_TRUE(processEventsUntil(selectorWaits, 30000)) << t_GetScreen(0, "\r");
  const auto waiting = t_WindowImage(0, t_PixelOrder::Native32);
  ASSERT_TRUE(waiting.has_value());
  // (The command holds the window's pixels back while it runs.)
  ASSERT_TRUE(t_PixelsHeld(0));
  t_HeldLinesChanged(0, 1, t_Windows[0].TextHeight);
  t_DrawHeldPixels(0);
  const auto cells = t_WindowImage(0, t_PixelOrder::Native32);
  ASSERT_TRUE(cells.has_value());
  EXPECT_TRUE(waiting->Pixels == cells->Pixels) << "the picture is not the picture of the text cells";
  EXPECT_EQ(differingPixels(view), 0);
  type(view, "\x1b");  // Escape cancels
  ASSERT_TRUE(processEventsUntil(prompted, 30000));
  EXPECT_NE(t_GetScreen(0, "\r").find("\rCancel.\r"), std::string::npos);

  // A program in a tight loop runs until Ctrl-C, which stops it at once;
  // the window answers meanwhile.
  type(view, "2000:60 fe\r");
  ASSERT_TRUE(processEventsUntil(prompted, 30000));
  type(view, "2000g\r");
  ASSERT_TRUE(processEventsUntil([] { return !t_KeyAvailable.load() && t_EventWaiters() == 0; }, 30000));
  // The refresh brings the last of the line's echo to the view at its rate.
  EXPECT_TRUE(processEventsUntil([view] { return differingPixels(view) == 0; }, 30000));
  EXPECT_EQ(t_EventWaiters(), 0) << "the program no longer runs";
  QKeyEvent stop(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
  QCoreApplication::sendEvent(view, &stop);
  ASSERT_TRUE(processEventsUntil(prompted, 30000)) << "the run did not stop";
  EXPECT_NE(t_GetScreen(0, "\r").find("\rStopped\r"), std::string::npos) << t_GetScreen(0, "\r");

  type(view, "q\r");
  EXPECT_TRUE(processEventsUntil(
      [&] {
        return diagnostics.text().find("t_QuitProgram: Quitting current thread with message in window #0.\n") !=
               std::string::npos;
      },
      30000));
  EXPECT_NE(t_GetScreen(0, "\r").find("\r(Programm Ende)"), std::string::npos);
}

}  // namespace
