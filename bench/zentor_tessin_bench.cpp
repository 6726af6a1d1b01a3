// Reading and writing Tessin text, in MB/s of text, beside glibc iconv
// decoding a pure GBK text of the same size to UTF-16 in the same run.
//
// The mixed text holds ASCII, GBK Chinese and symbols, Mongolian escapes and
// external-font escapes, with a line break now and then.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkTessin.h"

namespace {

const int kTextBytes = 4 << 20;

tagVkCode Cell(int type, int subType, WORD code) {
  tagVkCode c{};
  c.Type = static_cast<BYTE>(type);
  c.SubType = static_cast<BYTE>(subType);
  c.Code = code;
  return c;
}

struct Corpus {
  CVkExtFontTable fonts;
  std::vector<tagVkCode> cells;
  std::string tessin;  // the mixed Tessin text
  std::string gbk;     // pure GBK text of the same length

  Corpus() {
    fonts.AddExtFont("ExtSymbol");
    fonts.AddExtFont("Wingding");
    const tagVkCode pattern[] = {
        Cell(VKCODE_ASCII, 0, 'T'),        Cell(VKCODE_ASCII, 0, 'e'),           Cell(VKCODE_ASCII, 0, 'x'),
        Cell(VKCODE_ASCII, 0, ' '),        Cell(VKCODE_WDBC, 2, 0xB0A1),         Cell(VKCODE_WDBC, 2, 0xD6D0),
        Cell(VKCODE_WDBC, 0, 0xA1A3),      Cell(VKCODE_MONGOLIAN, 0, 0x0020),    Cell(VKCODE_MONGOLIAN, 0, 0x0B21),
        Cell(VKCODE_MONGOLIAN, 0, 0x0036), Cell(VKCODE_ASCII, 0, '.'),           Cell(VKCODE_EXTFONT, 0, 0x0123),
        Cell(VKCODE_WDBC, 2, 0xCEC4),      Cell(VKCODE_EXTFONT, 1, 0x0042),      Cell(VKCODE_MONGOLIAN, 0, 0x0044),
        Cell(VKCODE_CONTROL, 0, 0),
    };
    for (const auto& p : pattern) {
      tagVkCode c = p;
      VkCodeSetVaryCode(c);
      VkCodeSetKind(c);
      VkCodeSetProperty(c);
      cells.push_back(c);
    }
    const size_t patternBytes = write().size();
    const std::vector<tagVkCode> one = cells;
    while (cells.size() / one.size() * patternBytes < static_cast<size_t>(kTextBytes))
      cells.insert(cells.end(), one.begin(), one.end());
    tessin = write();
    const char pair[] = "\xD6\xD0\xCE\xC4\xB0\xA1";
    while (gbk.size() < tessin.size()) gbk += pair;
    gbk.resize(tessin.size() & ~static_cast<size_t>(1));
  }

  std::string write() {
    HGLOBAL block = nullptr;
    int length = 0;
    VkCodeTextConvert(VKTEXT_DEFAULT, cells.data(), static_cast<int>(cells.size()), &fonts, block, length);
    std::string s(static_cast<const char*>(GlobalLock(block)), static_cast<size_t>(length));
    GlobalUnlock(block);
    GlobalFree(block);
    return s;
  }
};

Corpus& corpus() {
  static Corpus* c = new Corpus();
  return *c;
}

int readTessin(const Corpus& c) {
  HGLOBAL block = nullptr;
  int count = 0;
  VkCodeTextRevConvert(VKTEXT_DEFAULT, c.tessin.data(), static_cast<int>(c.tessin.size()), block, count,
                       const_cast<CVkExtFontTable*>(&c.fonts));
  GlobalFree(block);
  return count;
}

int writeTessin(Corpus& c) {
  HGLOBAL block = nullptr;
  int length = 0;
  VkCodeTextConvert(VKTEXT_DEFAULT, c.cells.data(), static_cast<int>(c.cells.size()), &c.fonts, block, length);
  GlobalFree(block);
  return length;
}

size_t iconvGBK(iconv_t cd, const std::string& gbk, std::vector<char>& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(gbk.data());
  size_t inLeft = gbk.size();
  char* o = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  return out.size() - outLeft;
}

void BM_TessinRead(benchmark::State& state) {
  Corpus& c = corpus();
  for (auto _ : state) benchmark::DoNotOptimize(readTessin(c));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.tessin.size()));
}
BENCHMARK(BM_TessinRead)->Unit(benchmark::kMillisecond);

void BM_TessinWrite(benchmark::State& state) {
  Corpus& c = corpus();
  for (auto _ : state) benchmark::DoNotOptimize(writeTessin(c));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.tessin.size()));
}
BENCHMARK(BM_TessinWrite)->Unit(benchmark::kMillisecond);

void BM_IconvGBKToUTF16(benchmark::State& state) {
  Corpus& c = corpus();
  iconv_t cd = iconv_open("UTF-16LE", "GBK");
  std::vector<char> out(c.gbk.size() * 2 + 16);
  for (auto _ : state) benchmark::DoNotOptimize(iconvGBK(cd, c.gbk, out));
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.gbk.size()));
}
BENCHMARK(BM_IconvGBKToUTF16)->Unit(benchmark::kMillisecond);

// Both readers in the same iterations: the counters give their speeds in MB/s
// and the reader's speed as a fraction of iconv's.
void BM_TessinReadVsIconv(benchmark::State& state) {
  Corpus& c = corpus();
  iconv_t cd = iconv_open("UTF-16LE", "GBK");
  std::vector<char> out(c.gbk.size() * 2 + 16);
  double tessinSeconds = 0, iconvSeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(readTessin(c));
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(iconvGBK(cd, c.gbk, out));
    auto t2 = std::chrono::steady_clock::now();
    tessinSeconds += std::chrono::duration<double>(t1 - t0).count();
    iconvSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  iconv_close(cd);
  const double mb = static_cast<double>(state.iterations()) * static_cast<double>(c.tessin.size()) / 1e6;
  state.counters["tessin_MBps"] = mb / tessinSeconds;
  state.counters["iconv_MBps"] = mb / iconvSeconds;
  state.counters["tessin_over_iconv"] = iconvSeconds / tessinSeconds;
}
BENCHMARK(BM_TessinReadVsIconv)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
