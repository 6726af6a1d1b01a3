// The tick count and Sleep, on the system's monotonic clock or on a clock
// that tests drive.
#include "platform/clock.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

namespace {

// The clock a test put in, if any.  Any thread may set or read it; it is
// atomic.
std::atomic<PlatformTestClock*> g_testClock{nullptr};

}  // namespace

extern "C" {

DWORD GetTickCount() {
  if (PlatformTestClock* clock = g_testClock.load()) return clock->Now();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);  // wraps at 2^32 as the tick count does
}

void Sleep(DWORD milliseconds) {
  if (PlatformTestClock* clock = g_testClock.load()) {
    clock->OnSleep(milliseconds);
    return;
  }
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec rest{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal cuts the sleep short: sleep what is left.
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

}  // extern "C"

PlatformTestClock::PlatformTestClock(DWORD start) : m_start(start), m_previous(g_testClock.exchange(this)) {}

PlatformTestClock::~PlatformTestClock() { g_testClock.store(m_previous); }

DWORD PlatformTestClock::Now() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return static_cast<DWORD>(m_start + m_elapsed);
}

uint64_t PlatformTestClock::Elapsed() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_elapsed;
}

void PlatformTestClock::Advance(DWORD milliseconds) {
  std::unique_lock<std::mutex> hold(m_lock);
  const uint64_t target = m_elapsed + milliseconds;
  for (;;) {
    // The earliest action due by the target; an action may add others.
    auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Pending& a, const Pending& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == m_pending.end() || next->due > target) break;
    m_elapsed = std::max(m_elapsed, next->due);
    std::function<void()> action = std::move(next->action);
    m_pending.erase(next);
    hold.unlock();
    action();
    hold.lock();
  }
  m_elapsed = std::max(m_elapsed, target);
}

void PlatformTestClock::After(DWORD delay, std::function<void()> action) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_pending.push_back(Pending{m_elapsed + delay, m_nextOrder++, std::move(action)});
}

std::vector<DWORD> PlatformTestClock::Sleeps() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_sleeps;
}

void PlatformTestClock::OnSleep(DWORD milliseconds) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_sleeps.push_back(milliseconds);
  }
  Advance(milliseconds);
}

namespace platform_clock {

// The message loop waits by Sleep under a test clock and by poll otherwise.
bool TestClockInstalled() { return g_testClock.load() != nullptr; }

}  // namespace platform_clock
