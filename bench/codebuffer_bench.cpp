// The text buffer: the cost of one typed cell in the middle of texts of 10
// thousand, 1 million and 10 million cells (a block move of the tail, growth
// of the block in steps of one cell, re-shaping of the words around it), and
// loading a 10 MB Tessin document (decoding and shaping the whole text), in
// MB/s.
//
// The text mixes Latin words, Chinese, Mongolian words (some letters with a
// variation selector) and line breaks.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "testing/BufferText.h"
#include "testing/TessinCells.h"
#include "byturns.h"
#include "kesmo/CodeBuffer.h"
#include "platform/file.h"
#include "zentor/VkCode.h"

namespace {

// A stretch of mixed Tessin text, repeated to make documents.
std::string Pattern() {
  std::string p = "Text of a document ";
  p += "\xD6\xD0\xCE\xC4\xB0\xA1\xA1\xA3";
  p += MongolianEscape(0x2E) + MongolianEscape(0x23) + MongolianEscape(0x29) + MongolianEscape(0x2D) + MongolianEscape(0x23) + MongolianEscape(0x2F);
  p += " ";
  p += MongolianEscape(0x20, 0x0B) + MongolianEscape(0x2F) + MongolianEscape(0x21, 0x0C) + MongolianEscape(0x28);
  p += "\r\n";
  return p;
}

std::string Document(size_t bytes) { return RepeatedText(Pattern(), bytes); }

// A buffer of at least `cells` cells of the mixed text.
void Fill(CCodeBuffer& buffer, int cells) {
  CCodeBuffer probe;
  const std::string p = Pattern();
  Load(probe, p);
  const int perPattern = probe.GetCount();
  std::string text;
  for (int n = 0; n < cells; n += perPattern) text += p;
  Load(buffer, text);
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

void BM_LoadTessinDocument(benchmark::State& state) {
  const std::string text = Document(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    CCodeBuffer buffer;
    Load(buffer, text);
    benchmark::DoNotOptimize(buffer.GetCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadTessinDocument)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// Loading the document beside glibc iconv decoding a GBK text of the same
// size to UTF-16, in the same iterations: the load's speed as a fraction of
// iconv's.
void BM_LoadTessinDocumentVsIconv(benchmark::State& state) {
  const std::string text = Document(static_cast<size_t>(state.range(0)));
  std::string gbk;
  while (gbk.size() < text.size()) gbk += "\xD6\xD0\xCE\xC4\xB0\xA1";
  gbk.resize(text.size() & ~static_cast<size_t>(1));
  iconv_t cd = iconv_open("UTF-16LE", "GBK");
  std::vector<char> out(gbk.size() * 2 + 16);
  const std::vector<double> s = ByTurns(state, {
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
                                               });
  iconv_close(cd);
  const double turns = static_cast<double>(state.iterations());
  const double load = turns * static_cast<double>(text.size()) / 1e6 / s[0];
  const double iconvSpeed = turns * static_cast<double>(gbk.size()) / 1e6 / s[1];
  state.counters["load_MBps"] = load;
  state.counters["iconv_MBps"] = iconvSpeed;
  state.counters["load_over_iconv"] = load / iconvSpeed;
}
BENCHMARK(BM_LoadTessinDocumentVsIconv)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
