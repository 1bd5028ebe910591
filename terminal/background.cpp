#include "terminal/background.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/platform.h"

void t_BackgroundLoop::start(std::function<void(const std::function<void()>& started)> body) {
  if (running_.exchange(true)) return;
  live_.fetch_add(1);
  auto said = std::make_shared<std::promise<void>>();
  std::future<void> announced = said->get_future();
  u_RunAsync([this, said, body = std::move(body)] {
    body([&] { said->set_value(); });
    live_.fetch_sub(1);
  });
  announced.wait_for(std::chrono::seconds(5));
}

bool t_BackgroundLoop::stop(Int timeoutMillis) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
  // Cleared again on every look: a thread that is only starting sets the flag
  // once more before its first pass.
  do {
    running_ = false;
    if (live_.load() == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < deadline);
  return live_.load() == 0;
}
