// The container file: adding 10,000 members of 1 KiB and reading each back;
// the members' bytes are pieces of the benchmarks' corpus;
// extracting a member beside a plain CFile::Read of as many bytes; and
// extracting the last of 10,000 members beside looking its name up.
//
// Targets: an extract of 64 KiB or 1 MiB from a 1-member container costs at
// most 3x the plain read ("extract_over_read" <= 3); extracting the last of
// 10,000 costs at most IsFileExist of its name plus 1.5x extracting a 1 KiB
// member from a 1-member container ("last_over_budget" <= 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchcorpus/Corpus.h"
#include "pellax/filelib.h"
#include "platform/file.h"
#include "platform/memory.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Folder() {
  static std::string dir = PlatformTempFolder();
  return dir;
}

std::string Name(int i) { return "member" + std::to_string(i); }

// `size` bytes of the benchmarks' corpus (its 1 MB document), from the
// place of the i-th piece of that size.
std::string CorpusPiece(int i, int size) {
  const std::string& corpus = benchcorpus::CorpusText(1 << 20);
  const size_t n = static_cast<size_t>(size), room = corpus.size() > n ? corpus.size() - n : 0;
  return corpus.substr(room ? static_cast<size_t>(i) * n % room : 0, n);
}

// A fresh container at path holding `count` members of `size` bytes each.
void MakeContainer(const std::string& path, int count, int size) {
  DeleteFileA(path.c_str());
  CFileLib lib(path.c_str());
  lib.OpenFileLibFile(0);
  for (int i = 0; i < count; ++i) {
    const std::string data = CorpusPiece(i, size);
    lib.AddFile(Name(i).c_str(), 0, data.data(), size);
  }
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Extracts and frees; the time of the extraction alone.
double TimeExtract(CFileLib& lib, const char* name) {
  HGLOBAL h = nullptr;
  int size = 0;
  auto t0 = Clock::now();
  int ok = lib.ExtractFile(name, h, size);
  auto t1 = Clock::now();
  benchmark::DoNotOptimize(ok);
  if (h) GlobalFree(h);
  return Seconds(t0, t1);
}

void BM_AddAndReadBack10000(benchmark::State& state) {
  const std::string path = Folder() + "add10000.lib";
  std::string data(1024, 'a');
  for (auto _ : state) {
    MakeContainer(path, 10000, 1024);
    CFileLib lib(path.c_str());
    lib.OpenFileLibFile(1);
    for (int i = 0; i < 10000; ++i) TimeExtract(lib, Name(i).c_str());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AddAndReadBack10000)->Unit(benchmark::kMillisecond)->Iterations(2);

// ExtractFile of one member and CFile::Read of as many bytes, in the same
// iterations.
void BM_ExtractVsRead(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const std::string libPath = Folder() + "one.lib", rawPath = Folder() + "raw.dat";
  MakeContainer(libPath, 1, size);
  {
    CFile raw(rawPath.c_str(), CFile::modeCreate | CFile::modeWrite);
    const std::string data = CorpusPiece(0, size);
    raw.Write(data.data(), static_cast<UINT>(size));
  }
  CFileLib lib(libPath.c_str());
  lib.OpenFileLibFile(1);
  CFile raw(rawPath.c_str(), CFile::modeRead);
  std::vector<char> buffer(static_cast<size_t>(size));
  double extract = 0, read = 0;
  for (auto _ : state) {
    extract += TimeExtract(lib, Name(0).c_str());
    auto t0 = Clock::now();
    raw.SeekToBegin();
    benchmark::DoNotOptimize(raw.Read(buffer.data(), static_cast<UINT>(size)));
    read += Seconds(t0, Clock::now());
  }
  state.counters["extract_us"] = extract / static_cast<double>(state.iterations()) * 1e6;
  state.counters["read_us"] = read / static_cast<double>(state.iterations()) * 1e6;
  state.counters["extract_over_read"] = extract / read;
}
BENCHMARK(BM_ExtractVsRead)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);

// The last of 10,000 members of 1 KiB beside IsFileExist of its name and a
// 1 KiB member of a 1-member container.
void BM_ExtractLastOf10000(benchmark::State& state) {
  const std::string manyPath = Folder() + "many.lib", onePath = Folder() + "small.lib";
  MakeContainer(manyPath, 10000, 1024);
  MakeContainer(onePath, 1, 1024);
  CFileLib many(manyPath.c_str()), one(onePath.c_str());
  many.OpenFileLibFile(1);
  one.OpenFileLibFile(1);
  const std::string last = Name(9999);
  double exists = 0, extractLast = 0, extractSmall = 0;
  for (auto _ : state) {
    int found = 0;
    auto t0 = Clock::now();
    many.IsFileExist(last.c_str(), found);
    exists += Seconds(t0, Clock::now());
    benchmark::DoNotOptimize(found);
    extractLast += TimeExtract(many, last.c_str());
    extractSmall += TimeExtract(one, Name(0).c_str());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["exists_us"] = exists / n * 1e6;
  state.counters["extract_last_us"] = extractLast / n * 1e6;
  state.counters["extract_1KiB_us"] = extractSmall / n * 1e6;
  state.counters["last_over_budget"] = extractLast / (exists + 1.5 * extractSmall);
}
BENCHMARK(BM_ExtractLastOf10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
