#include "app/qt/qt_app.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QProxyStyle>
#include <QSystemTrayIcon>
#include <cstdio>
#include <memory>

#include "app/connect.h"
#include "app/delegate.h"
#include "app/desktop.h"
#include "app/qt/qt_instance.h"
#include "app/qt/qt_platform.h"
#include "app/qt/qt_tray.h"
#include "files/file_access.h"
#include "terminal/window.h"
#include "terminal/windows.h"
#include "util/diag.h"

namespace {

// Alt is the terminal's Option key: pressing it alone must not move the
// keyboard into the menu bar, as some desktop styles make it.
class TerminalStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Window 0 to the front, once the monitor has set it up; until then its
// start-up brings it anyway.
void showMonitorWindow() {
  if (t_MemoryInitDone.load() && t_Windows[0].Initialized) t_WindowFront(0);
}

}  // namespace

int app_RunDesktop(int argc, char** argv, const std::vector<std::string>& files) {
  // QApplication keeps a reference to the count for its whole life.
  static int arguments = 0;
  arguments = argc;
  QApplication application(arguments, argv);
  QApplication::setApplicationName("Quorvel");
  QApplication::setApplicationVersion(QUORVEL_VERSION);
  // A program already running on this display takes the files instead.
  QtInstance instance(app_QtInstanceName());
  switch (instance.start(files)) {
    case QtInstance::Start::Joined: return 0;
    case QtInstance::Start::Unanswered:
      std::fputs("quorvel: the running program does not answer\n", stderr);
      return 1;
    case QtInstance::Start::Serving: break;
  }
  QApplication::setWindowIcon(app_QtIcon());
  QGuiApplication::setDesktopFileName("quorvel");
  // Closing a window only hides it; the menu's quit ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setStyle(new TerminalStyle);  // the application owns it

  // Never freed: the program thread may still reach the platform after the
  // event loop has ended; it then finds every operation a no-op.
  auto* platform = new QtPlatform;
  app_Connect(*platform);
  app_ApplicationWillFinishLaunching();
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { app_ApplicationWillTerminate(); });
  QMetaObject::invokeMethod(
      &application,
      [platform, files] {
        app_ApplicationDidFinishLaunching(platform->measureTitleBarHeight());
        if (!files.empty()) app_OpenFiles(files);
      },
      Qt::QueuedConnection);
  instance.setReceiver([](const std::vector<std::string>& paths) {
    for (const std::string& path : paths) u_Diag("Opened by another start: " + path);
    app_OpenFiles(paths);
    showMonitorWindow();
  });
  std::unique_ptr<QSystemTrayIcon> tray(app_QtMakeTray(*platform, showMonitorWindow, nullptr));
  const int status = QApplication::exec();
  tray.reset();
  platform->shutDown();
  return status;
}

bool app_SavePng(const t_Image& image, const std::string& path) {
  const Int width = image.Width, height = image.Height;
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767 ||
      image.Pixels.size() < static_cast<size_t>(width * height * 4))
    return false;
  const t_Image* native = &image;
  t_Image converted;
  if (image.Order != t_PixelOrder::Native32) {
    converted = image;
    t_ConvertImage(converted, t_PixelOrder::Native32);
    native = &converted;
  }
  const QImage wrapped(native->Pixels.data(), static_cast<int>(width), static_cast<int>(height),
                       static_cast<qsizetype>(width * 4), QImage::Format_RGB32);
  // Encoded whole first, then saved as every file is: the old picture stays
  // until the new one is complete.
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !wrapped.save(&buffer, "PNG")) return false;
  const auto* data = reinterpret_cast<const uint8_t*>(png.constData());
  return setbinarytofile(path, Bytes(data, data + png.size())) == 0;
}

extern "C" const app_DesktopEntries* quorvel_DesktopEntries() {
  static const app_DesktopEntries entries{app_RunDesktop, app_SavePng};
  return &entries;
}
