#pragma once
// Time for the terminal's refresh: the platform's absolute time, a
// microsecond count for durations and a sleep, all behind one replaceable
// clock so that tests can drive time.
#include "util/types.h"

class u_Clock {
 public:
  virtual ~u_Clock() = default;
  // Milliseconds since 2001-01-01 00:00:00 UTC.
  virtual Int absoluteMillis() = 0;
  // Microseconds from an arbitrary start; never goes backwards.
  virtual Int micros() = 0;
  virtual void sleepMillis(Int milliseconds) = 0;
};

// The clock in use: the system's unless u_SetClock chose another.
Int u_AbsoluteMillis();
Int u_Micros();
void u_SleepMillis(Int milliseconds);

// Installs a clock (nullptr: the system clock again) and answers the one
// that was in place. The caller keeps the clock alive while it is installed
// and while threads may still be inside a call to it.
u_Clock* u_SetClock(u_Clock* clock);

// Seconds from 1970-01-01 to 2001-01-01 (UTC).
constexpr Int u_UnixTo2001Seconds = 978307200;
