// The common library's speed targets:
// - small reads (1 to 4 bytes) scattered within a window that the cache file
//   holds, the window moving through a 64 MiB file, against the same reads by
//   Seek and Read of the platform's CFile: the cache at least 10 times faster;
// - 64 MiB in 64 KiB writes from one process to another through the
//   shared-memory pipe (the reader polling under BeginUse/EndUse), against
//   pipe(2) with the same writes: at least half its throughput.
// The ratios are printed after the runs.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pellax/cachefile.h"
#include "pellax/pipe.h"
#include "platform/file.h"

namespace {

constexpr size_t kFileBytes = size_t{64} << 20;
constexpr int kWindow = 32768;
constexpr int kReads = 1 << 20;
constexpr size_t kChunk = 65536;

const std::string& BigFile() {
  static std::string path = [] {
    std::string p = PlatformTempFolder() + "pellax_bench_64m";
    CFile f(p.c_str(), CFile::modeCreate | CFile::modeWrite);
    std::vector<BYTE> block(1 << 20);
    std::mt19937 rng(7);
    for (size_t done = 0; done < kFileBytes; done += block.size()) {
      for (BYTE& b : block) b = static_cast<BYTE>(rng());
      f.Write(block.data(), static_cast<UINT>(block.size()));
    }
    f.Close();
    return p;
  }();
  return path;
}

// Positions within a window of 32 KiB that moves 64 bytes on every read, so
// that a million reads cross the whole file; sizes 1 to 4.
struct Access {
  LONGLONG pos;
  UINT size;
};
const std::vector<Access>& Accesses() {
  static std::vector<Access> list = [] {
    std::vector<Access> v(kReads);
    std::mt19937 rng(11);
    for (int i = 0; i < kReads; ++i) {
      LONGLONG window = (static_cast<LONGLONG>(i) * 64) % static_cast<LONGLONG>(kFileBytes - kWindow - 4);
      v[static_cast<size_t>(i)] =
          Access{window + static_cast<LONGLONG>(rng() % kWindow), static_cast<UINT>(1 + rng() % 4)};
    }
    return v;
  }();
  return list;
}

// The same reads through either reader: Seek, then Read of 1 to 4 bytes.
template <class File>
void SmallReads(benchmark::State& state, File& f) {
  const auto& access = Accesses();
  BYTE buf[4];
  for (auto _ : state) {
    unsigned sum = 0;
    for (const Access& a : access) {
      f.Seek(a.pos, CFile::begin);
      f.Read(buf, a.size);
      sum += buf[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}

void BM_CacheFileSmallReads(benchmark::State& state) {
  CCacheFile f(BigFile().c_str(), CFile::modeRead);
  SmallReads(state, f);
}
BENCHMARK(BM_CacheFileSmallReads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileSmallReads(benchmark::State& state) {
  CFile f(BigFile().c_str(), CFile::modeRead);
  SmallReads(state, f);
}
BENCHMARK(BM_FileSmallReads)->Unit(benchmark::kMillisecond)->UseRealTime();

void WaitChild(pid_t pid, benchmark::State& state) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    state.SkipWithError("the writing process failed");
}

void BM_SharedMemoryPipe(benchmark::State& state) {
  std::string name = "PellaxBench" + std::to_string(getpid());
  CPipe pipe(TRUE, name.c_str());
  std::vector<BYTE> in(PIPE_DATA_SIZE);
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      CPipe out(FALSE, name.c_str());
      std::vector<BYTE> chunk(kChunk, 0x5a);
      for (size_t done = 0; done < kFileBytes; done += kChunk) {
        for (;;) {
          out.BeginUse();
          int ok = out.WritePipe(chunk.data(), static_cast<int>(kChunk));
          out.EndUse();
          if (ok) break;
          sched_yield();
        }
      }
      _exit(0);
    }
    size_t got = 0;
    while (got < kFileBytes) {
      pipe.BeginUse();
      int n = pipe.ReadPipe(in.data(), PIPE_DATA_SIZE);
      pipe.EndUse();
      if (n == 0) sched_yield();
      got += static_cast<size_t>(n);
    }
    WaitChild(pid, state);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_SharedMemoryPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SystemPipe(benchmark::State& state) {
  std::vector<BYTE> in(PIPE_DATA_SIZE);
  for (auto _ : state) {
    int fds[2];
    if (::pipe(fds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::vector<BYTE> chunk(kChunk, 0x5a);
      for (size_t done = 0; done < kFileBytes; done += kChunk) {
        size_t off = 0;
        while (off < kChunk) {
          ssize_t n = write(fds[1], chunk.data() + off, kChunk - off);
          if (n <= 0) _exit(1);
          off += static_cast<size_t>(n);
        }
      }
      _exit(0);
    }
    close(fds[1]);
    size_t got = 0;
    for (ssize_t n; (n = read(fds[0], in.data(), in.size())) > 0;) got += static_cast<size_t>(n);
    close(fds[0]);
    WaitChild(pid, state);
    if (got != kFileBytes) state.SkipWithError("bytes lost");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_SystemPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the real time per iteration of every run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void PrintRatio(const RatioReporter& r, const char* what, const std::string& slow, const std::string& fast,
                double target) {
  auto s = r.times.find(slow), f = r.times.find(fast);
  if (s == r.times.end() || f == r.times.end() || f->second <= 0) return;
  double ratio = s->second / f->second;
  std::printf("%s: %.2f (target at least %.1f) %s\n", what, ratio, target, ratio >= target ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter, "cache file speed-up over Seek and Read", "BM_FileSmallReads/real_time",
             "BM_CacheFileSmallReads/real_time", 10.0);
  PrintRatio(reporter, "shared-memory pipe throughput against pipe(2)", "BM_SystemPipe/real_time",
             "BM_SharedMemoryPipe/real_time", 0.5);
  benchmark::Shutdown();
  return 0;
}
