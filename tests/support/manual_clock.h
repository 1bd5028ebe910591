#pragma once
// A clock that moves only when the test moves it, in use while it lives: the
// clock the program had comes back when the test ends, also early.
#include <atomic>

#include "util/clock.h"

class ManualClock : public u_Clock {
 public:
  // From the time of the clock it replaces, unless a start is given.
  explicit ManualClock(Int start = u_AbsoluteMillis()) : now_(start) { previous_ = u_SetClock(this); }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;
  ~ManualClock() override { u_SetClock(previous_); }

  Int absoluteMillis() override { return now_.load(); }
  Int micros() override { return now_.load() * 1000; }
  void sleepMillis(Int milliseconds) override { now_ += milliseconds; }
  void advance(Int milliseconds) { now_ += milliseconds; }

 private:
  std::atomic<Int> now_;
  u_Clock* previous_ = nullptr;
};
