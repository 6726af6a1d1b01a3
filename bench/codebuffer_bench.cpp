// The text buffer: the cost of one typed cell in the middle of texts of 10
// thousand, 1 million and 10 million cells (a block move of the tail, growth
// of the block in steps of one cell, re-shaping of the words around it), and
// loading Tessin documents of 1 MB and 10 MB (decoding and shaping the whole
// text), in MB/s, beside glibc iconv, with the memory the load takes.
//
// The text is the benchmarks' corpus: Mongolian words of real letter
// statistics, tens of thousands of them distinct, among lines of Chinese and
// Latin text.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <algorithm>
#include <string>
#include <vector>

#include "benchcorpus/Corpus.h"
#include "testing/BufferText.h"
#include "byturns.h"
#include "kesmo/CodeBuffer.h"
#include "peakmemory.h"
#include "platform/file.h"
#include "zentor/VkCode.h"

namespace {

// A buffer of at least `cells` cells of the corpus (its 10 MB cells, over
// again when more are asked), shaped as a load shapes them.
void Fill(CCodeBuffer& buffer, int cells) {
  const std::vector<tagVkCode> text = benchcorpus::CorpusCellsOfCount(static_cast<size_t>(cells));
  int before = 0, after = 0;
  buffer.ReplaceCodes(0, 0, text.data(), static_cast<int>(text.size()), before, after);
}

void BM_TypeOneCellInTheMiddle(benchmark::State& state) {
  CCodeBuffer buffer;
  Fill(buffer, static_cast<int>(state.range(0)));
  // A letter and a space by turns, so that the typed text stays words of
  // one letter; the text grows by one cell a keystroke, and the block grows
  // by two cells every second keystroke.
  tagVkCode typed[2] = {};
  typed[0].Type = typed[1].Type = VKCODE_ASCII;
  typed[0].Code = 'x';
  typed[1].Code = ' ';
  for (tagVkCode& c : typed) {
    VkCodeSetVaryCode(c);
    VkCodeSetKind(c);
    VkCodeSetProperty(c);
  }
  const int start = buffer.GetCount();
  const int middle = start / 2;
  int i = 0;
  for (auto _ : state) {
    int before = 0, after = 0;
    benchmark::DoNotOptimize(buffer.ReplaceCodes(middle, 0, &typed[i++ & 1], 1, before, after));
  }
  state.counters["cells"] = start;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeOneCellInTheMiddle)->Arg(10000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// A Mongolian letter typed into a word in the middle and deleted again: the
// word is re-shaped both times.
void BM_TypeOneMongolianLetterInTheMiddle(benchmark::State& state) {
  CCodeBuffer buffer;
  Fill(buffer, static_cast<int>(state.range(0)));
  // The middle of the first Mongolian word after the middle of the text.
  int at = buffer.GetCount() / 2;
  while (at < buffer.GetCount() && !VkCodeIsKindVary(*buffer.GetAt(at))) ++at;
  tagVkCode letter = *buffer.GetAt(at);
  for (auto _ : state) {
    int before = 0, after = 0;
    benchmark::DoNotOptimize(buffer.ReplaceCodes(at + 1, 0, &letter, 1, before, after));
    benchmark::DoNotOptimize(buffer.ReplaceCodes(at + 1, 1, nullptr, 0, before, after));
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_TypeOneMongolianLetterInTheMiddle)->Arg(10000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// The text a load benchmark reads: the corpus of the argument's size, or,
// with a second argument of 1, the real words alone over again (the text
// where every word is met before).
const std::string& LoadText(const benchmark::State& state) {
  static std::string realWords;
  const size_t bytes = static_cast<size_t>(state.range(0));
  if (state.range(1) == 0) return benchcorpus::CorpusText(bytes);
  if (realWords.size() < bytes) realWords = benchcorpus::RealWordsText(bytes);
  return realWords;
}

void BM_LoadTessinDocument(benchmark::State& state) {
  const std::string& text = LoadText(state);
  for (auto _ : state) {
    CCodeBuffer buffer;
    Load(buffer, text);
    benchmark::DoNotOptimize(buffer.GetCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadTessinDocument)->Args({1 << 20, 0})->Args({10 << 20, 0})->Unit(benchmark::kMillisecond);

// Loading the document beside glibc iconv decoding a GBK text of the same
// size to UTF-16, in the same iterations: the load's speed as a fraction of
// iconv's (both on the thread's processor time, the median turn of each),
// the peak memory of one load as a multiple of the text's size, and what
// the text holds.
void BM_LoadTessinDocumentVsIconv(benchmark::State& state) {
  const std::string& text = LoadText(state);
  std::string gbk;
  while (gbk.size() < text.size()) gbk += "\xD6\xD0\xCE\xC4\xB0\xA1";
  gbk.resize(text.size() & ~static_cast<size_t>(1));
  iconv_t cd = iconv_open("UTF-16LE", "GBK");
  std::vector<char> out(gbk.size() * 2 + 16);
  const size_t peak = PeakBytesOf([&] {
    CCodeBuffer buffer;
    Load(buffer, text);
    benchmark::DoNotOptimize(buffer.GetCount());
  });
  const std::vector<double> s = MedianByTurns(state, {
                                                   [&] {
                                                     CCodeBuffer buffer;
                                                     Load(buffer, text);
                                                     return static_cast<size_t>(buffer.GetCount());
                                                   },
                                                   [&] {
                                                     iconv(cd, nullptr, nullptr, nullptr, nullptr);
                                                     char* in = const_cast<char*>(gbk.data());
                                                     size_t inLeft = gbk.size(), outLeft = out.size();
                                                     char* o = out.data();
                                                     iconv(cd, &in, &inLeft, &o, &outLeft);
                                                     return out.size() - outLeft;
                                                   },
                                               },
                                               ThreadSeconds);
  iconv_close(cd);
  const double load = static_cast<double>(text.size()) / 1e6 / s[0];
  const double iconvSpeed = static_cast<double>(gbk.size()) / 1e6 / s[1];
  state.counters["load_MBps"] = load;
  state.counters["iconv_MBps"] = iconvSpeed;
  state.counters["load_over_iconv"] = load / iconvSpeed;
  state.counters["peak_over_size"] = static_cast<double>(peak) / static_cast<double>(text.size());
  if (state.range(1) == 0) {
    const benchcorpus::CorpusCounts counts = benchcorpus::CountCorpus(benchcorpus::CorpusCells(static_cast<size_t>(state.range(0))));
    state.counters["words"] = static_cast<double>(counts.mongolianWords);
    state.counters["distinct_words"] = static_cast<double>(counts.distinctWords);
  }
}
// The ratios of a shared machine swing from run to run: each is the median
// of turns, taken five times, and printed with its spread.
BENCHMARK(BM_LoadTessinDocumentVsIconv)
    ->Args({1 << 20, 0})
    ->Args({10 << 20, 0})
    ->Args({10 << 20, 1})
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
