/*
 * Sends every time query to one clock: a test clock held in an atomic pointer when one is
 * installed, otherwise a process-wide system clock created on first use. Absolute time comes from
 * the wall clock moved to the 2001 epoch, micros from the steady clock.
 */
#include "util/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class SystemClock : public u_Clock {
 public:
  Int absoluteMillis() override {
    using namespace std::chrono;
    const Int unixMillis = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Moves the Unix epoch to 2001 by subtracting 978307200000 milliseconds.
    return unixMillis - u_UnixTo2001Seconds * 1000;
  }
  Int micros() override {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void sleepMillis(Int milliseconds) override {
    // A zero or negative wait returns at once.
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

u_Clock& systemClock() {
  static u_Clock* clock = new SystemClock;  // never freed: detached threads read it until the process ends
  return *clock;
}

std::atomic<u_Clock*> chosenClock{nullptr};

u_Clock& clockInUse() {
  // Acquire pairs with the exchange in u_SetClock, so a newly installed clock's setup is visible
  // before its methods run.
  u_Clock* clock = chosenClock.load(std::memory_order_acquire);
  return clock ? *clock : systemClock();
}

}  // namespace

Int u_AbsoluteMillis() { return clockInUse().absoluteMillis(); }
Int u_Micros() { return clockInUse().micros(); }
void u_SleepMillis(Int milliseconds) { clockInUse().sleepMillis(milliseconds); }

u_Clock* u_SetClock(u_Clock* clock) { return chosenClock.exchange(clock, std::memory_order_acq_rel); }
