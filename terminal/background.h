#pragma once
// A loop that runs on a background thread of its own while its running flag
// is set: the refresh thread, the printer's update process.
#include <atomic>
#include <functional>

#include "util/types.h"

class t_BackgroundLoop {
 public:
  explicit t_BackgroundLoop(std::atomic<bool>& running) : running_(running) {}
  t_BackgroundLoop(const t_BackgroundLoop&) = delete;
  t_BackgroundLoop& operator=(const t_BackgroundLoop&) = delete;

  // Runs body on a background thread unless the flag is already set; the
  // flag is claimed here, so two starts in a row cannot start two threads.
  // Returns once body has called its argument (it says it has started), so
  // that its first lines come before whatever the caller prints next.
  void start(std::function<void(const std::function<void()>& started)> body);
  // Clears the flag and waits, at most timeoutMillis of real time, until
  // every thread start made has ended; answers whether they all did.
  bool stop(Int timeoutMillis);

 private:
  std::atomic<bool>& running_;
  std::atomic<int> live_{0};
};
