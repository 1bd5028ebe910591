#include "app/platform.h"

#include <atomic>

#include "app/headless/headless_platform.h"

namespace {
std::atomic<Platform*> chosenPlatform{nullptr};
}

Platform& app_Platform() {
  Platform* platform = chosenPlatform.load(std::memory_order_acquire);
  if (platform) return *platform;
  return app_HeadlessPlatform();
}

void app_SetPlatform(Platform* platform) { chosenPlatform.store(platform, std::memory_order_release); }
