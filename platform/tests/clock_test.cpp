// The tick count and Sleep, on the real clock and on a clock that tests drive.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// The real clock is checked against the steady clock: both must move on by at least the 30 ms
// asked for. GetTickCount is read as an unsigned DWORD difference, so the check would hold even if
// the count wrapped.
TEST(Clock, RealSleepWaitsAndTheTickCountFollows) {
  const auto before = std::chrono::steady_clock::now();
  const DWORD start = GetTickCount();
  Sleep(30);
  const DWORD waited = GetTickCount() - start;
  const auto real = std::chrono::steady_clock::now() - before;
  EXPECT_GE(real, std::chrono::milliseconds(30));
  EXPECT_GE(waited, 29u);  // the tick count is cut to whole milliseconds
  Sleep(0);                // only yields
}

// While a PlatformTestClock is alive, GetTickCount returns its value and Sleep moves it on without
// waiting: 1000 + 60000 + 5 = 61005. Sleeps lists each requested duration in call order.
TEST(Clock, TestClockStandsStillAndSleepMovesItOn) {
  const auto before = std::chrono::steady_clock::now();
  PlatformTestClock clock(1000);
  EXPECT_EQ(GetTickCount(), 1000u);
  EXPECT_EQ(GetTickCount(), 1000u);
  Sleep(60000);
  Sleep(5);
  EXPECT_EQ(GetTickCount(), 61005u);
  EXPECT_EQ(clock.Sleeps(), (std::vector<DWORD>{60000, 5}));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10)) << "no real sleep";
}

// The clock starts 0x10 below the 32-bit limit, so advancing 0x20 wraps the count to 0x10.
// Unsigned DWORD subtraction still gives 0x20, and Elapsed counts the advance since the clock was
// made.
TEST(Clock, TickCountWrapsAndDifferencesStayRight) {
  PlatformTestClock clock(0xFFFFFFF0u);
  const DWORD start = GetTickCount();
  clock.Advance(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(GetTickCount() - start, 0x20u);
  EXPECT_EQ(clock.Elapsed(), 0x20u);
}

// After runs each action once Advance or Sleep passes its due time, with GetTickCount already at
// that time. An action scheduled from inside another one runs in the same advance if it falls
// within it. Advance(20) reaches a at 10 and a+5 at 15. Sleep(100) then carries the clock to 120,
// running c and d at 30.
TEST(Clock, ActionsRunInTimeOrderWithTheClockAtTheirTime) {
  PlatformTestClock clock(0);
  std::vector<std::string> log;
  auto note = [&](const std::string& what) { log.push_back(what + "@" + std::to_string(GetTickCount())); };
  clock.After(30, [&] { note("c"); });
  clock.After(10, [&] {
    note("a");
    clock.After(5, [&] { note("a+5"); });  // an action may schedule another
  });
  clock.After(30, [&] { note("d"); });  // same time: order of scheduling
  clock.Advance(20);
  EXPECT_EQ(log, (std::vector<std::string>{"a@10", "a+5@15"}));
  EXPECT_EQ(GetTickCount(), 20u);
  Sleep(100);
  EXPECT_EQ(log, (std::vector<std::string>{"a@10", "a+5@15", "c@30", "d@30"}));
  EXPECT_EQ(GetTickCount(), 120u);
}

// The inner clock's Sleep moves only its own count. When it goes out of scope the outer clock is
// back at 7, with no sleeps recorded.
TEST(Clock, NestedClocksPutBackTheOneTheyReplaced) {
  PlatformTestClock outer(7);
  {
    PlatformTestClock inner(500);
    Sleep(1);
    EXPECT_EQ(GetTickCount(), 501u);
  }
  EXPECT_EQ(GetTickCount(), 7u);
  EXPECT_TRUE(outer.Sleeps().empty());
}

}  // namespace
