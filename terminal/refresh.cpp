#include "terminal/refresh.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "terminal/background.h"
#include "terminal/glyph.h"
#include "terminal/window.h"
#include "terminal/windows.h"
#include "util/clock.h"
#include "util/diag.h"
#include "util/services.h"
#include "util/threads.h"

namespace {

t_BackgroundLoop& refreshLoop() {
  static t_BackgroundLoop loop(t_AutoUpdateRunning);
  return loop;
}

void runProcess(const std::function<void()>& announced) {
  u_Diag("t_WindowAutoUpdateProcess: Start.");
  if (t_ThreadNumber() > 2) t_NameThread("t_WindowAutoUpdate");
  t_AutoUpdateRunning = true;
  if (announced) announced();
  while (t_MemoryInitDone.load() && t_AutoUpdateRunning.load()) {
    if (t_WindowAutoUpdatePass() == 0) u_SleepMillis(1);
  }
  t_AutoUpdateRunning = false;
  u_Diag("t_WindowAutoUpdateProcess: End.");
}

}  // namespace

Int t_WindowAutoUpdatePass() {
  Platform& platform = platform_Current();
  Int served = 0;
  for (uint8_t n = 0; n < 8; ++n) {
    t_Window& w = t_Windows[n];
    // VerticalBlank false means the previous picture is still being made.
    if (!w.Initialized || !w.AutoUpdate || !w.VerticalBlank) continue;
    const Int rate = w.RefreshRate;
    const Int interval = rate == 0 ? 0 : 1000 / rate;
    if (u_AbsoluteMillis() - w.UpdateStarted < interval) continue;
    t_PlatformRef view = nullptr;
    platform.runOnUi([&] { view = t_ViewOf(n); });
    if (!view) {
      u_Diag("t_WindowAutoUpdateProcess: Window #" + std::to_string(n) + " view is nil, resource undefined.");
      continue;
    }
    w.UpdateStarted = u_AbsoluteMillis();
    t_WantPicture(n);  // held-back pixels are drawn for the next picture
    platform.runOnUi([&] { platform.setNeedsDisplay(view); });
    ++served;
  }
  return served;
}

void t_WindowAutoUpdateProcess() { runProcess({}); }

void t_StartWindowAutoUpdate() { refreshLoop().start(runProcess); }

bool t_StopWindowAutoUpdate(Int timeoutMillis) { return refreshLoop().stop(timeoutMillis); }
