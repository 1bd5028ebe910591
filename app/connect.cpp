/*
 * Installs the platform and gives the terminal the menus' set-up.
 */
#include "app/connect.h"

#include "menus/menus.h"
#include "terminal/window.h"

void app_Connect(Platform& platform) {
  platform_Install(&platform);
  t_MenuSetUp = t_InitMenus;
}
