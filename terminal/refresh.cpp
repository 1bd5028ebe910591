#include "terminal/refresh.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "terminal/window.h"
#include "terminal/windows.h"
#include "util/clock.h"
#include "util/diag.h"
#include "util/services.h"
#include "util/threads.h"

namespace {

// Threads started by t_StartWindowAutoUpdate that have not ended yet.
std::atomic<int> liveThreads{0};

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
    platform.runOnUi([&] { platform.setNeedsDisplay(view); });
    ++served;
  }
  return served;
}

void t_WindowAutoUpdateProcess() { runProcess({}); }

void t_StartWindowAutoUpdate() {
  // Claimed here rather than by the thread, so that two set-ups in a row
  // cannot start two threads.
  if (t_AutoUpdateRunning.exchange(true)) return;
  liveThreads.fetch_add(1);
  auto started = std::make_shared<std::promise<void>>();
  std::future<void> announced = started->get_future();
  u_RunAsync([started] {
    runProcess([&] { started->set_value(); });
    liveThreads.fetch_sub(1);
  });
  announced.wait_for(std::chrono::seconds(5));
}

bool t_StopWindowAutoUpdate(Int timeoutMillis) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
  // Cleared again on every look: a thread that is only starting sets the flag
  // once more before its first pass.
  do {
    t_AutoUpdateRunning = false;
    if (liveThreads.load() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < deadline);
  return liveThreads.load() == 0;
}
