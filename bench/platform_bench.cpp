// Code page conversions of the platform: the Chinese and Latin lines of the
// benchmarks' corpus in code page 936 (1 MB and 10 MB) to UTF-16 and back,
// beside glibc's iconv doing the same work.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "benchcorpus/Corpus.h"
#include "platform/codepage.h"

namespace {

// A copy of the corpus's GBK text of state.range(0) bytes (1 MiB or 10 MiB); the iconv benchmark
// needs its own writable string to hand iconv non-const pointers.
std::string PageOf936(const benchmark::State& state) {
  return benchcorpus::CorpusGbkText(static_cast<size_t>(state.range(0)));
}

void BM_MultiByteToWideChar936(benchmark::State& state) {
  std::string page = PageOf936(state);
  // A GBK character of one or two bytes becomes one UTF-16 unit, so one unit per input byte is
  // always room enough.
  std::vector<WCHAR> out(page.size());
  for (auto _ : state) {
    int n = MultiByteToWideChar(936, 0, page.data(), static_cast<int>(page.size()), out.data(),
                                static_cast<int>(out.size()));
    benchmark::DoNotOptimize(n);
  }
  // Throughput is counted in GBK bytes in every benchmark here, so both directions and iconv
  // compare on one scale.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_MultiByteToWideChar936)->Arg(1 << 20)->Arg(10 << 20);

void BM_WideCharToMultiByte936(benchmark::State& state) {
  std::string page = PageOf936(state);
  std::vector<WCHAR> wide(page.size());
  // Converted once and untimed, so the loop times only the way back; n is the number of UTF-16
  // units.
  int n = MultiByteToWideChar(936, 0, page.data(), static_cast<int>(page.size()), wide.data(),
                              static_cast<int>(wide.size()));
  std::string out(page.size() + 16, '\0');
  for (auto _ : state) {
    int m = WideCharToMultiByte(936, 0, wide.data(), n, &out[0], static_cast<int>(out.size()), nullptr, nullptr);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_WideCharToMultiByte936)->Arg(1 << 20)->Arg(10 << 20);

void BM_GlibcIconvGbkToUtf16(benchmark::State& state) {
  std::string page = PageOf936(state);
  // Each GBK byte becomes at most two bytes of UTF-16LE.
  std::string out(page.size() * 2 + 16, '\0');
  iconv_t cd = iconv_open("UTF-16LE", "GBK");
  for (auto _ : state) {
    char* src = &page[0];
    char* dst = &out[0];
    size_t srcLeft = page.size(), dstLeft = out.size();
    benchmark::DoNotOptimize(iconv(cd, &src, &srcLeft, &dst, &dstLeft));
    // Resets the converter's shift state so that each iteration starts as the first did.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_GlibcIconvGbkToUtf16)->Arg(1 << 20)->Arg(10 << 20);

}  // namespace

BENCHMARK_MAIN();
