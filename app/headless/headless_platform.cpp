#include "app/headless/headless_platform.h"

#include <thread>

void HeadlessPlatform::beep() { beeps_.fetch_add(1); }

void HeadlessPlatform::runAsync(std::function<void()> closure) { std::thread(std::move(closure)).detach(); }

HeadlessPlatform& app_HeadlessPlatform() {
  static HeadlessPlatform* platform = new HeadlessPlatform;  // never freed: threads may outlive main
  return *platform;
}
