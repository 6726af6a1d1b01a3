#pragma once
// Timing pieces of work by turns in the same iterations of one benchmark, so
// that their ratio is taken on the same machine at the same moment and its
// noise cancels.
#include <benchmark/benchmark.h>

#include <chrono>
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
