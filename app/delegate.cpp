/*
 * Forwards the platform's launch, quit and resize notifications to the terminal and monitor
 * layers. At launch it runs initqxtools, records the title-bar height and starts the monitor
 * program through startprocess with a kProgramStack-byte (1 GiB) stack. A resize lays out the side
 * windows from the main window's frame. Opened files become file events through Document.
 */
#include "app/delegate.h"

#include "app/document.h"
#include "app/program.h"
#include "files/file_access.h"
#include "monitor/program.h"
#include "platform/platform.h"
#include "selector/catalog.h"
#include "terminal/image.h"
#include "terminal/windows.h"
#include "util/diag.h"
#include "util/text.h"
#include "util/threads.h"

namespace {
constexpr Int kProgramStack = 0x40000000;  // the monitor may recurse deeply
}

void app_ApplicationWillFinishLaunching() {
  u_Diag("applicationWillFinishLaunching: Called.");
  if (t_ThreadNumber() == 1) t_NameThread("AppDelegate");
}

void app_ApplicationDidFinishLaunching(Int titleBarHeight) {
  u_Diag("applicationDidFinishLaunching: Start.");
  initqxtools();
  t_TitleBarHeight = titleBarHeight;
  u_Diag("Program: Start.");
  startprocess(cpu_MonitorProgram, kProgramStack);
  u_Diag("applicationDidFinishLaunching: End.");
}

void app_ApplicationWillTerminate() {
  u_Diag("applicationWillTerminate: Called.");
  t_TerminateHandler();
}

void app_WindowDidResize() {
  Platform& platform = platform_Current();
  t_PlatformRef window = platform.mainWindow();
  if (!window) return;
  const Int n = t_WindowNumberOf(window);
  const PlatformRect frame = platform.frame(window);
  const double w = frame.Width, h = frame.Height;
  const auto t = static_cast<double>(t_TitleBarHeight.load());
  // The pasteboard window gets a 10-point margin less the title bar: an 800x600 frame with t = 22
  // gives a 780x558 area.
  if (n == t_PasteboardWindow) platform.setSideWindowLayout(t_PasteboardWindow, {10, 10, w - 20, h - 20 - t}, {});
  // Printer and console keep a 20-point margin and lose 15 more below. Their second rect is 48
  // narrower than the frame and 19 high.
  if (n == t_PrinterWindow || n == t_ConsoleWindow)
    platform.setSideWindowLayout(static_cast<int>(n), {20, 20, w - 40, h - 40 - t - 15}, {0, 0, w - 48, 19});
}

void app_OpenFiles(const std::vector<std::string>& paths) {
  for (const auto& path : paths) Document::readFromURL(path, f_TypeFromExtension(u_FileName(path)));
}
