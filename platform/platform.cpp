/*
 * Holds the installed platform in an atomic pointer; platform_Current hands it to the u_ services,
 * and aborts with a message on standard error when nothing is installed.
 */
#include "platform/platform.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<Platform*> installed{nullptr};
}  // namespace

Platform& platform_Current() {
  Platform* platform = installed.load(std::memory_order_acquire);
  if (!platform) {
    std::fputs("platform_Current: No platform installed.\n", stderr);
    std::abort();
  }
  return *platform;
}

// Release pairs with the acquire load above, so a thread that finds the pointer also sees the
// platform it points to.
void platform_Install(Platform* platform) { installed.store(platform, std::memory_order_release); }

void u_RunAsync(std::function<void()> closure) { platform_Current().runAsync(std::move(closure)); }

void u_Beep() { platform_Current().beep(); }
