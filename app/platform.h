#pragma once
// The platform layer: everything the core asks of a desktop (sound,
// background threads, and later windows, views, pasteboard, menus, panels).
// Chosen once at start-up; the headless layer is the default.
#include <functional>

class Platform {
 public:
  virtual ~Platform() = default;
  // The alert sound; a platform that is already playing it may skip a call.
  virtual void beep() = 0;
  // Runs the closure on a background thread and returns before it runs.
  virtual void runAsync(std::function<void()> closure) = 0;
};

// The platform in use; the headless one unless app_SetPlatform chose another.
Platform& app_Platform();
void app_SetPlatform(Platform* platform);
