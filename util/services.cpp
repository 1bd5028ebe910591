/*
 * Answers file-existence queries through std::filesystem, produces random numbers and draws column
 * rulers. Each random value combines kernel random 16-bit words, refilled per thread in batches of
 * 64, with the low bits of the steady clock, mixed over eight rounds into a 63-bit number. The
 * last result is stored atomically so that n = 0 can answer it again.
 */
#include "util/services.h"

#include <sys/random.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

#include "util/text.h"

namespace {

std::atomic<Int> lastRandom{0};

// 16-bit system random numbers, fetched from the kernel in batches.
uint16_t systemRandom16() {
  thread_local std::array<uint16_t, 64> pool{};
  thread_local size_t used = pool.size();
  if (used == pool.size()) {
    // When getrandom fails or fills less than the whole batch, the entire pool is refilled from
    // std::random_device instead.
    if (getrandom(pool.data(), sizeof pool, 0) != static_cast<ssize_t>(sizeof pool)) {
      std::random_device device;
      for (auto& v : pool) v = static_cast<uint16_t>(device());
    }
    used = 0;
  }
  return pool[used++];
}

uint16_t clockNanos16() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint16_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

uint64_t mix64(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

uint64_t random63() {
  uint64_t r = 0;
  for (int i = 0; i < 8; ++i) {
    uint64_t a = systemRandom16();
    uint64_t t = clockNanos16();
    // Draws again while either factor is zero, so that the product a * t does not collapse to
    // zero; it gives up after 99 more draws.
    for (int tries = 1; (a == 0 || t == 0) && tries < 100; ++tries) {
      a = systemRandom16();
      t = clockNanos16();
    }
    // The 64-bit bit mixer spreads each round's product over all bits of the running value.
    r = mix64(r + a * t);
  }
  // Dropping the top bit makes the result fit a non-negative Int.
  return r >> 1;
}

}  // namespace

Int u_FileExists(const std::string& path) {
  if (path.empty()) return -1;
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // A failed status query counts as nothing there.
  if (error || !std::filesystem::exists(status)) return 0;
  return std::filesystem::is_directory(status) ? 2 : 1;
}

Int u_Random(Int n) {
  if (n == 0) return lastRandom.load(std::memory_order_relaxed);
  const uint64_t r = random63();
  // The range size is n + 1 (its magnitude for a negative n); n = -1 makes it 0,
  // meaning no limit, and n = INT64_MAX makes it 2^63, which r never reaches.
  const uint64_t range = n >= 0 ? static_cast<uint64_t>(n) + 1 : static_cast<uint64_t>(-(n + 1));
  // n = 6 gives range 7 and results 0..6; n = -7 gives range 6 and results 0..5.
  const auto result = static_cast<Int>(range == 0 ? r : r % range);
  lastRandom.store(result, std::memory_order_relaxed);
  return result;
}

std::string u_Ruler(Int n, bool numbers, bool marks) {
  if (n < 1) return "";
  std::string text;
  // Builds n / 10 + 1 blocks of ten columns, each ending in the last digit of its block number,
  // which is always enough to cover n.
  for (Int k = 1; k <= n / 10 + 1; ++k) {
    const std::string digits = std::to_string(k);
    // From block 10 on, with numbers shown, the whole number ends the block: block 12 becomes
    // "....!...12".
    if (numbers && k >= 10) {
      text += u_Left("....!....", 10 - static_cast<Int>(digits.size())) + digits;
    } else {
      text += "....!....";
      text += digits.back();
    }
  }
  // Without marks the ruler is just the first n columns.
  if (!marks) return text.substr(0, static_cast<size_t>(n));
  std::string ruler = "L";
  // "L" takes column 1, and text columns 2 to n - 1 follow, leaving column n for the right mark.
  ruler += u_Mid(text, 2, n - 2);
  // When the right mark would cut a block number, the digit left just before it becomes a dot:
  // with n = 110 and numbers shown, column 109 would hold the first '1' of "11".
  if (n % 10 == 0 && !ruler.empty() && ruler.back() >= '0' && ruler.back() <= '9') {
    ruler = ruler.substr(0, static_cast<size_t>(n - 2)) + ".";
  }
  // A one-column ruler has no room for the right mark.
  if (n >= 2) ruler += "R";
  return ruler;
}
