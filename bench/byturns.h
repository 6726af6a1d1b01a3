#pragma once
// Timing pieces of work by turns in the same iterations of one benchmark, so
// that their ratio is taken on the same machine at the same moment and its
// noise cancels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstddef>
#include <functional>
#include <vector>

// The seconds each piece took over all iterations.
inline std::vector<double> ByTurns(benchmark::State& state, const std::vector<std::function<size_t()>>& pieces) {
  std::vector<double> seconds(pieces.size());
  for (auto _ : state) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(pieces[i]());
      seconds[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
  }
  return seconds;
}

// The median of some timings (0 for none); their order is changed.
inline double Median(std::vector<double>& t) {
  if (t.empty()) return 0;
  std::nth_element(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(t.size() / 2), t.end());
  return t[t.size() / 2];
}

// Seconds of the steady clock, and the processor seconds of the calling
// thread (which leave out the time a busy machine kept it waiting).
inline double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The median seconds of one turn of each piece, on the clock given: a turn
// that met a busy moment of a shared machine moves it little, where it
// moves a sum.
inline std::vector<double> MedianByTurns(benchmark::State& state, const std::vector<std::function<size_t()>>& pieces,
                                         double (*seconds)() = WallSeconds) {
  std::vector<std::vector<double>> turns(pieces.size());
  for (auto _ : state) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      const double t0 = seconds();
      benchmark::DoNotOptimize(pieces[i]());
      turns[i].push_back(seconds() - t0);
    }
  }
  std::vector<double> medians(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) medians[i] = Median(turns[i]);
  return medians;
}
