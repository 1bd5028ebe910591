#include "terminal/refresh.h"

#include <array>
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

// What each window showed at its last picture (t_PixelChanges); a window is
// pictured again only when that moved. Refresh thread (or a test's pass) only.
std::array<uint64_t, 8> pictured{};
std::array<bool, 8> everPictured{};

bool changedSincePicture(uint8_t n) { return !everPictured[n] || t_PixelChanges(n) != pictured[n]; }

// Some window would need a picture once its time comes.
bool picturesPending() {
  for (uint8_t n = 0; n < t_GraphicWindows; ++n) {
    const t_Window& w = t_Windows[n];
    if (w.Initialized && w.AutoUpdate && changedSincePicture(n)) return true;
  }
  return false;
}

// Every change wakes the waiting thread; it still looks once a second, so
// that a change no one announced shows late rather than never.
constexpr Int kIdleLookMillis = 1000;

void runProcess(const std::function<void()>& announced) {
  u_Diag("t_WindowAutoUpdateProcess: Start.");
  if (t_ThreadNumber() > 2) t_NameThread("t_WindowAutoUpdate");
  t_AutoUpdateRunning = true;
  if (announced) announced();
  while (t_MemoryInitDone.load() && t_AutoUpdateRunning.load()) {
    // Counted before the pass: a change during it ends the wait at once.
    const uint64_t seen = t_AllPixelChanges();
    if (t_WindowAutoUpdatePass() > 0) continue;
    if (picturesPending())
      u_SleepMillis(1);  // until the next one is due
    else
      t_WaitForPixelChanges(seen, kIdleLookMillis);
  }
  t_AutoUpdateRunning = false;
  u_Diag("t_WindowAutoUpdateProcess: End.");
}

}  // namespace

Int t_WindowAutoUpdatePass() {
  Platform& platform = platform_Current();
  Int served = 0;
  for (uint8_t n = 0; n < t_GraphicWindows; ++n) {
    t_Window& w = t_Windows[n];
    // VerticalBlank false means the previous picture is still being made.
    if (!w.Initialized || !w.AutoUpdate || !w.VerticalBlank || !changedSincePicture(n)) continue;
    const Int rate = w.RefreshRate;
    const Int interval = rate == 0 ? 0 : 1000 / rate;
    if (u_AbsoluteMillis() - w.UpdateStarted < interval) continue;
    t_PlatformRef view = nullptr;
    platform.runOnUi([&] { view = t_ViewOf(n); });
    if (!view && platform.closing()) {
      // The views go as the application quits: the refresh ends with them, quietly.
      t_AutoUpdateRunning = false;
      return served;
    }
    if (!view) {
      // Reported once for each change rather than on every pass.
      pictured[n] = t_PixelChanges(n);
      everPictured[n] = true;
      u_Diag("t_WindowAutoUpdateProcess: Window #" + std::to_string(n) + " view is nil, resource undefined.");
      continue;
    }
    w.UpdateStarted = u_AbsoluteMillis();
    pictured[n] = t_PixelChanges(n);
    everPictured[n] = true;
    t_WantPicture(n);  // held-back pixels are drawn for the next picture
    platform.runOnUi([&] { platform.setNeedsDisplay(view); });
    ++served;
  }
  return served;
}

void t_WindowAutoUpdateProcess() { runProcess({}); }

void t_StartWindowAutoUpdate() { refreshLoop().start(runProcess); }

bool t_StopWindowAutoUpdate(Int timeoutMillis) {
  t_AutoUpdateRunning = false;
  t_WakeRefresh();
  return refreshLoop().stop(timeoutMillis);
}
