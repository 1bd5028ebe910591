#include "tests/qt/qt_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "app/connect.h"
#include "terminal/refresh.h"
#include "terminal/window.h"
#include "tests/support/capture.h"

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 10;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr int kSlowdown = 10;
#else
constexpr int kSlowdown = 1;
#endif
#else
constexpr int kSlowdown = 1;
#endif

QApplication* application = nullptr;
QtPlatform* platform = nullptr;

// Ends the interface the way the program does: the platform first (which
// releases every thread waiting for the UI thread), then the refresh thread,
// then the application.
class QtEnvironment : public testing::Environment {
 public:
  void TearDown() override {
    if (!platform) return;
    DiagCapture quiet;  // the refresh thread's last lines, once the views are gone
    platform->shutDown();
    t_StopWindowAutoUpdate();
    delete application;
    application = nullptr;
  }
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

QtPlatform& qtPlatform() {
  if (platform) return *platform;
  // Also when the program runs outside ctest, which sets it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_qt";
  static char* argv[] = {name, nullptr};
  application = new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  platform = new QtPlatform;  // never freed: threads may still hold its windows
  app_Connect(*platform);
  t_TitleBarHeight = platform->measureTitleBarHeight();
  return *platform;
}

bool processEventsUntil(const std::function<bool()>& done, int timeoutMillis) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > static_cast<qint64>(timeoutMillis) * kSlowdown) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
