#pragma once
// The platform layer without a display: used by the tests and by --batch.
#include <atomic>

#include "app/platform.h"

class HeadlessPlatform : public Platform {
 public:
  void beep() override;
  void runAsync(std::function<void()> closure) override;

  // Beeps so far; tests read it to see the alert.
  long beepCount() const { return beeps_.load(); }

 private:
  std::atomic<long> beeps_{0};
};

HeadlessPlatform& app_HeadlessPlatform();
