/*
 * Clears the console: empties its shared byte buffer under the lock, then blanks its text view on
 * the UI thread.
 */
#include "sidewindows/console.h"

#include "platform/platform.h"
#include "terminal/windows.h"

std::mutex t_ConsoleLock;
Bytes t_ConsoleBuffer;

bool t_ClearConsole() {
  t_PlatformRef view = t_TextViewOf(t_ConsoleWindow);
  // Without a text view the buffer is left untouched as well.
  if (!view) return false;
  {
    std::lock_guard<std::mutex> hold(t_ConsoleLock);
    t_ConsoleBuffer.clear();
  }
  Platform& platform = platform_Current();
  platform.runOnUi([&] {
    platform.setText(view, "");
    platform.textNeedsDisplay(view);
  });
  return true;
}
