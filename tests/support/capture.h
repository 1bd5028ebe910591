#pragma once
// Captures the diagnostic lines printed while it lives; captures nest.
#include <mutex>
#include <string>

#include "util/diag.h"

class DiagCapture {
 public:
  DiagCapture();
  ~DiagCapture();
  DiagCapture(const DiagCapture&) = delete;
  DiagCapture& operator=(const DiagCapture&) = delete;

  // Everything printed so far, line ends included (other threads may print).
  std::string text() const {
    std::lock_guard<std::mutex> hold(lock_);
    return text_;
  }
  void clear() {
    std::lock_guard<std::mutex> hold(lock_);
    text_.clear();
  }

 private:
  mutable std::mutex lock_;
  std::string text_;
  u_DiagSink previous_;
};

// The headless platform's beep count, for tests of the alert sound.
long testBeepCount();
