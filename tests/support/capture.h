#pragma once
// Captures the diagnostic lines printed while it lives; captures nest.
#include <string>

#include "util/diag.h"

class DiagCapture {
 public:
  DiagCapture();
  ~DiagCapture();
  DiagCapture(const DiagCapture&) = delete;
  DiagCapture& operator=(const DiagCapture&) = delete;

  // Everything printed so far, line ends included.
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
  u_DiagSink previous_;
};

// The headless platform's beep count, for tests of the alert sound.
long testBeepCount();
