/*
 * Builds the system tray icon and its context menu from the platform's shared menu actions: the
 * show items listed in kShowTags, then Quit. Clicking or double-clicking the icon calls
 * showMonitor. Without a system tray nothing is made and null is returned.
 */
#include "app/qt/qt_tray.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <algorithm>

#include "app/menu_bar.h"
#include "app/qt/qt_platform.h"

namespace {

// "Grafikfenster 0 zeigen", "Drucker zeigen", "Konsole zeigen", "Zwischenablage zeigen".
constexpr Int kShowTags[] = {213, 209, 229, 211};

// Returns the action of the first row that matches. It returns null when no row matches, or once
// shutDown has emptied the actions.
QAction* actionOf(QtPlatform& platform, const std::function<bool(const app_MenuRow&)>& wanted) {
  const auto rows = app_MenuRows();
  const auto actions = platform.menuActions();
  for (size_t i = 0; i < rows.size() && i < actions.size(); ++i)
    if (wanted(rows[i])) return actions[i];
  return nullptr;
}

}  // namespace

QIcon app_QtIcon() {
  QIcon icon;
  // Loads the icon from three sizes of resource images.
  for (const char* size : {"48", "128", "256"}) icon.addFile(QString(":/icons/%1/quorvel.png").arg(size));
  return icon;
}

QMenu* app_QtTrayMenu(QtPlatform& platform) {
  auto* menu = new QMenu;
  // The items follow the order of kShowTags. A tag with no matching row is skipped.
  for (const Int tag : kShowTags)
    if (QAction* action = actionOf(platform, [tag](const app_MenuRow& row) { return row.Tag == tag; }))
      menu->addAction(action);
  menu->addSeparator();
  if (QAction* quit = actionOf(platform, [](const app_MenuRow& row) { return row.Role == app_MenuRole::Quit; }))
    menu->addAction(quit);
  return menu;
}

QSystemTrayIcon* app_QtMakeTray(QtPlatform& platform, std::function<void()> showMonitor, QObject* parent) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
  auto* tray = new QSystemTrayIcon(app_QtIcon(), parent);
  QMenu* menu = app_QtTrayMenu(platform);
  // The menu has no parent, so it is deleted later, when the tray icon is destroyed.
  QObject::connect(tray, &QObject::destroyed, menu, &QObject::deleteLater);
  tray->setContextMenu(menu);
  tray->setToolTip("Quorvel");
  QObject::connect(tray, &QSystemTrayIcon::activated, tray,
                   [showMonitor = std::move(showMonitor)](QSystemTrayIcon::ActivationReason reason) {
                     // Other activation reasons, such as the context-menu click, do not call
                     // showMonitor.
                     if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) showMonitor();
                   });
  tray->show();
  return tray;
}
