// Reading and writing Tessin text, in MB/s of text, beside glibc iconv
// decoding a pure GBK text of the same size to UTF-16 (and encoding it back)
// in the same run.
//
// The text is the benchmarks' corpus of 1 MB and 10 MB: Mongolian words of
// real letter statistics among lines of Chinese and Latin text.  The pure
// GBK text is read and written as well, so that both sides do the same
// work: the same bytes in, and cells (or UTF-16) out.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchcorpus/Corpus.h"
#include "byturns.h"
#include "platform/memory.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkTessin.h"

namespace {

struct Corpus {
  CVkExtFontTable fonts;
  std::vector<tagVkCode> cells;
  std::string tessin;  // the corpus's Tessin text
  std::string gbk;     // pure GBK text of the same length
  std::vector<tagVkCode> gbkCells;  // its cells
  std::vector<char> utf16;          // and its UTF-16 form

  explicit Corpus(size_t bytes) : cells(benchcorpus::CorpusCells(bytes)), tessin(benchcorpus::CorpusText(bytes)) {
    const char pair[] = "\xD6\xD0\xCE\xC4\xB0\xA1";
    while (gbk.size() < tessin.size()) gbk += pair;
    gbk.resize(tessin.size() & ~static_cast<size_t>(1));
    HGLOBAL block = nullptr;
    int count = 0;
    VkCodeTextRevConvert(VKTEXT_DEFAULT, gbk.data(), static_cast<int>(gbk.size()), block, count, &fonts);
    const tagVkCode* read = static_cast<const tagVkCode*>(GlobalLock(block));
    gbkCells.assign(read, read + count);
    GlobalUnlock(block);
    GlobalFree(block);
    iconv_t cd = iconv_open("UTF-16LE", "GBK");
    utf16.resize(gbk.size() * 2 + 16);
    char* in = const_cast<char*>(gbk.data());
    size_t inLeft = gbk.size();
    char* o = utf16.data();
    size_t outLeft = utf16.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    utf16.resize(utf16.size() - outLeft);
    iconv_close(cd);
  }
};

// The corpus of the benchmark's argument in bytes.
Corpus& corpus(const benchmark::State& state) {
  static std::map<size_t, std::unique_ptr<Corpus>> made;
  const size_t bytes = static_cast<size_t>(state.range(0));
  auto& c = made[bytes];
  if (!c) c.reset(new Corpus(bytes));
  return *c;
}

int readText(Corpus& c, const std::string& text) {
  HGLOBAL block = nullptr;
  int count = 0;
  VkCodeTextRevConvert(VKTEXT_DEFAULT, text.data(), static_cast<int>(text.size()), block, count, &c.fonts);
  GlobalFree(block);
  return count;
}

int readTessin(Corpus& c) { return readText(c, c.tessin); }

int writeCells(Corpus& c, const std::vector<tagVkCode>& cells) {
  HGLOBAL block = nullptr;
  int length = 0;
  VkCodeTextConvert(VKTEXT_DEFAULT, cells.data(), static_cast<int>(cells.size()), &c.fonts, block, length);
  GlobalFree(block);
  return length;
}

int writeTessin(Corpus& c) { return writeCells(c, c.cells); }

template <typename Bytes>
size_t iconvText(iconv_t cd, const Bytes& text, std::vector<char>& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* o = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  return out.size() - outLeft;
}

void BM_TessinRead(benchmark::State& state) {
  Corpus& c = corpus(state);
  for (auto _ : state) benchmark::DoNotOptimize(readTessin(c));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.tessin.size()));
}
BENCHMARK(BM_TessinRead)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_TessinWrite(benchmark::State& state) {
  Corpus& c = corpus(state);
  for (auto _ : state) benchmark::DoNotOptimize(writeTessin(c));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.tessin.size()));
}
BENCHMARK(BM_TessinWrite)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_IconvGBKToUTF16(benchmark::State& state) {
  Corpus& c = corpus(state);
  iconv_t cd = iconv_open("UTF-16LE", "GBK");
  std::vector<char> out(c.gbk.size() * 2 + 16);
  for (auto _ : state) benchmark::DoNotOptimize(iconvText(cd, c.gbk, out));
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.gbk.size()));
}
BENCHMARK(BM_IconvGBKToUTF16)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The ratios of a shared, busy machine swing from one run to the next: each
// is taken from the median turn of each piece on the thread's processor
// time, over at least a second of turns, five times, and printed as the
// mean, median, spread and coefficient of variation of the five.
void Steady(benchmark::internal::Benchmark* b) {
  b->Arg(1 << 20)->Arg(10 << 20)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
}

// Sets the speed counters of a piece that handled `bytes` in a turn of
// `seconds` beside iconv's, and its speed as a fraction of iconv's.
void Compare(benchmark::State& state, const char* name, size_t bytes, double seconds, size_t iconvBytes,
             double iconvSeconds) {
  const double speed = static_cast<double>(bytes) / 1e6 / seconds;
  const double iconvSpeed = static_cast<double>(iconvBytes) / 1e6 / iconvSeconds;
  state.counters[std::string(name) + "_MBps"] = speed;
  state.counters[std::string(name) + "_over_iconv"] = speed / iconvSpeed;
  state.counters["iconv_MBps"] = iconvSpeed;
}

// What every reading of the GBK text pays before it reads a byte: a fresh
// block for its cells (as the reader asks for one), each of its pages
// touched once, and freed.  Its speed beside iconv's bounds the reader's.
size_t touchCellBlock(size_t cells) {
  const SIZE_T bytes = cells * sizeof(tagVkCode);
  HGLOBAL block = GlobalAlloc(GHND, bytes);
  char* p = static_cast<char*>(GlobalLock(block));
  for (SIZE_T i = 0; i < bytes; i += 4096) p[i] = 1;
  benchmark::DoNotOptimize(p);
  GlobalUnlock(block);
  GlobalFree(block);
  return bytes;
}

// The readers in the same iterations: the counters give their speeds in MB/s
// and the reader's speed as a fraction of iconv's, on the mixed text (of the
// size of iconv's) and on the very bytes iconv decodes.
void BM_TessinReadVsIconv(benchmark::State& state) {
  Corpus& c = corpus(state);
  iconv_t cd = iconv_open("UTF-16LE", "GBK");
  std::vector<char> out(c.gbk.size() * 2 + 16);
  const std::vector<double> s = MedianByTurns(state, {
                                                   [&] { return static_cast<size_t>(readTessin(c)); },
                                                   [&] { return static_cast<size_t>(readText(c, c.gbk)); },
                                                   [&] { return iconvText(cd, c.gbk, out); },
                                                   [&] { return touchCellBlock(c.gbkCells.size()); },
                                               },
                                               ThreadSeconds);
  iconv_close(cd);
  Compare(state, "tessin", c.tessin.size(), s[0], c.gbk.size(), s[2]);
  Compare(state, "gbk", c.gbk.size(), s[1], c.gbk.size(), s[2]);
  Compare(state, "gbk_block", c.gbk.size(), s[3], c.gbk.size(), s[2]);
}
BENCHMARK(BM_TessinReadVsIconv)->Unit(benchmark::kMillisecond)->Apply(Steady);

// The writers in the same iterations: the mixed cells written as Tessin text
// of the size of the GBK text, and the cells of the GBK text written back,
// beside iconv encoding the UTF-16 form of the GBK text to GBK.
void BM_TessinWriteVsIconv(benchmark::State& state) {
  Corpus& c = corpus(state);
  iconv_t cd = iconv_open("GBK", "UTF-16LE");
  std::vector<char> out(c.gbk.size() + 16);
  const std::vector<double> s = MedianByTurns(state, {
                                                   [&] { return static_cast<size_t>(writeTessin(c)); },
                                                   [&] { return static_cast<size_t>(writeCells(c, c.gbkCells)); },
                                                   [&] { return iconvText(cd, c.utf16, out); },
                                               },
                                               ThreadSeconds);
  iconv_close(cd);
  Compare(state, "tessin", c.tessin.size(), s[0], c.gbk.size(), s[2]);
  Compare(state, "gbk", c.gbk.size(), s[1], c.gbk.size(), s[2]);
}
BENCHMARK(BM_TessinWriteVsIconv)->Unit(benchmark::kMillisecond)->Apply(Steady);

}  // namespace

BENCHMARK_MAIN();
