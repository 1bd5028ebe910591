// The whole program on Qt's offscreen platform under use no one intends:
// floods of text, keys and files, windows of absurd sizes. It must neither
// crash nor grow without bound.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include <fstream>
#include <limits>
#include <string>
#include <utility>

#include "app/delegate.h"
#include "app/qt/qt_windows.h"
#include "terminal/events.h"
#include "terminal/readback.h"
#include "terminal/window.h"
#include "tests/qt/qt_fixture.h"
#include "tests/support/capture.h"
#include "tests/support/temp_folder.h"

// These tests weigh the program's memory. Under AddressSanitizer freed blocks
// wait in a quarantine of 256 MB instead of being used again, so the resident
// size would follow how much was ever allocated, not how much is held.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0"; }

namespace {

constexpr long kMiB = 1 << 20;

// The process's resident memory now and at its peak ("VmRSS", "VmHWM").
long residentBytes(const std::string& field = "VmRSS") {
  std::ifstream status("/proc/self/status");
  std::string name;
  long kib = 0;
  while (status >> name) {
    if (name == field + ":" && status >> kib) return kib * 1024;
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

// Starts a new peak from the memory held now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The monitor sleeps for a key after its prompt: cursor shown, nothing
// queued. Its screen is read only then, when it has drawn all it will.
bool prompted() {
  const t_Window& w = t_Windows[0];
  return t_MemoryInitDone.load() && w.Initialized && w.TextCursorLevel > 0 && !t_KeyAvailable.load() &&
         t_EventWaiters() > 0;
}

void press(QWidget* view, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           bool repeat = false) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
  QCoreApplication::sendEvent(view, &event);
}

// The program started and waiting at its prompt; the memory it holds then.
class HostileUse : public testing::Test {
 protected:
  void SetUp() override {
    // Once a process: the tests of one run share the program.
    static bool launched = false;
    if (!std::exchange(launched, true)) {
      app_ApplicationWillFinishLaunching();
      app_ApplicationDidFinishLaunching(platform_.titleBarHeight());
    }
    ASSERT_TRUE(processEventsUntil(prompted, 30000)) << "no prompt after start-up";
    view_ = platform_.window(0)->view();
    resetPeak();
    before_ = residentBytes();
  }
  // The peak goes into the test's report (--gtest_output=xml).
  void TearDown() override { RecordProperty("peak_growth_kib", std::to_string(growth() / 1024)); }
  // How much more the process held at its peak than when the test began.
  long growth() const { return residentBytes("VmHWM") - before_; }
  // The program takes a command line after all that and answers it.
  void expectAnswer() {
    press(view_, Qt::Key_X, "\x18", Qt::ControlModifier);  // cancels what the line holds
    press(view_, Qt::Key_1, "1");
    press(view_, Qt::Key_Plus, "+");
    press(view_, Qt::Key_1, "1");
    press(view_, Qt::Key_Return, "\r");
    ASSERT_TRUE(processEventsUntil(prompted, 60000));
    EXPECT_NE(t_GetScreen(0, "\r").find(":1+1\r=2\r"), std::string::npos) << t_GetScreen(0, "\r");
  }

  QtPlatform& platform_ = qtPlatform();
  DiagCapture diagnostics_;
  QWidget* view_ = nullptr;
  long before_ = 0;
};

TEST_F(HostileUse, MegabytePastedIntoTheLineEditor) {
  QApplication::clipboard()->setText(QString(1 << 20, QChar('7')));
  press(view_, Qt::Key_V, "\x16", Qt::ControlModifier);
  ASSERT_TRUE(processEventsUntil(prompted, 600000));
  EXPECT_LT(growth(), 64 * kMiB);
  expectAnswer();
}

TEST_F(HostileUse, KeyRepeatedTenThousandTimes) {
  for (int i = 0; i < 10000; ++i) press(view_, Qt::Key_A, "a", Qt::NoModifier, i > 0);
  EXPECT_LE(t_KeyQueue.size(), 10000u);
  ASSERT_TRUE(processEventsUntil(prompted, 600000));
  EXPECT_LT(growth(), 16 * kMiB);
  expectAnswer();
}

TEST_F(HostileUse, WindowResizedToExtremes) {
  QWidget* window = platform_.window(0);
  for (const QSize size : {QSize(1, 1), QSize(8000, 8000), QSize(1, 8000), QSize(8000, 1), QSize(1, 1)}) {
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    window->resize(size);
    window->repaint();
    QCoreApplication::processEvents();
    EXPECT_GE(view_->width(), 1);
    EXPECT_GE(view_->height(), 1);
  }
  // The picture a window 8000 pixels square would need is the toolkit's to
  // hold; the terminal's own stores do not follow the window's size.
  EXPECT_LT(residentBytes() - before_, 64 * kMiB);
  window->resize(640, 480);
  expectAnswer();
}

TEST_F(HostileUse, HundredsOfFilesDroppedAtOnce) {
  TempFolder folder;
  QList<QUrl> urls;
  for (int i = 0; i < 500; ++i)
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(folder.file("f" + std::to_string(i) + ".bin", "x"))));
  QMimeData data;
  data.setUrls(urls);
  QWidget* window = platform_.window(0);
  // As a file manager's drag does it: it enters the window, then drops.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &drop);
  // Each file is one event for the program, and no more.
  EXPECT_EQ(t_FileEventQueue.size(), 500u);
  EXPECT_LT(growth(), 16 * kMiB);
  expectAnswer();
}

}  // namespace
