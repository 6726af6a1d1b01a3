#pragma once
// Time: the tick count in milliseconds and sleeping.
//
// By default the tick count follows the system's monotonic clock and Sleep
// sleeps for real.  A test installs a PlatformTestClock instead: the tick
// count then stands still until the clock is moved on, and Sleep moves it on
// by the time asked without sleeping, so that waiting code runs at once and
// the same way every time.  Everything timed (the message loop's timers
// too) reads the time through GetTickCount and waits through Sleep.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/windef.h"

extern "C" {
// Milliseconds since the clock started; the count wraps at 2^32, so
// durations are unsigned differences of two counts.
PLATFORM_API DWORD GetTickCount();
// Waits `milliseconds` (0 only gives up the rest of the time slice).
PLATFORM_API void Sleep(DWORD milliseconds);
}

// A clock that tests drive.  It installs itself when made and puts back the
// clock it replaced when it goes; one at a time, from the thread that made it.
class PLATFORM_API PlatformTestClock {
 public:
  // The tick count starts at `start` (a value just below 2^32 shows the wrap).
  explicit PlatformTestClock(DWORD start = 0);
  ~PlatformTestClock();
  PlatformTestClock(const PlatformTestClock&) = delete;
  PlatformTestClock& operator=(const PlatformTestClock&) = delete;

  // The tick count now.
  DWORD Now() const;
  // Milliseconds the clock has been moved on since it was made (not wrapped).
  uint64_t Elapsed() const;
  // Moves the clock on.  Every action that falls due on the way runs with
  // the clock standing at its time, in the order of the times (actions due
  // at the same time in the order they were given).
  void Advance(DWORD milliseconds);
  // Runs `action` when the clock has been moved on `delay` milliseconds from now.
  void After(DWORD delay, std::function<void()> action);
  // The milliseconds of every Sleep while the clock was installed, in order.
  std::vector<DWORD> Sleeps() const;

  // Called by Sleep while the clock is installed.
  void OnSleep(DWORD milliseconds);

 private:
  struct Pending {
    uint64_t due;
    uint64_t order;
    std::function<void()> action;
  };

  mutable std::mutex m_lock;
  DWORD m_start;
  uint64_t m_elapsed = 0;
  uint64_t m_nextOrder = 0;
  std::vector<Pending> m_pending;
  std::vector<DWORD> m_sleeps;
  PlatformTestClock* m_previous;
};
