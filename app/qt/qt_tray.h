#pragma once
// The program's icon in the desktop's tray, where the desktop has one: with
// every window hidden, the windows and quitting are still within reach.
#include <QIcon>
#include <functional>

class QMenu;
class QObject;
class QSystemTrayIcon;
class QtPlatform;

// The program's icon, compiled into the program.
QIcon app_QtIcon();
// The tray's menu: the window menu's items that bring the monitor, the
// printer, the console and the pasteboard, then quitting; the very actions
// of the menu bars. The caller owns it.
QMenu* app_QtTrayMenu(QtPlatform& platform);
// The tray icon with that menu, shown; a click calls showMonitor. Null where
// the desktop has no tray.
QSystemTrayIcon* app_QtMakeTray(QtPlatform& platform, std::function<void()> showMonitor, QObject* parent);
