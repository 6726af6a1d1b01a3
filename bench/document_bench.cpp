// The cost of one typed cell through the document's edit operation: undo
// ranges, the undo record, the buffer change and the re-shaping of the
// touched Mongolian word, in documents of 10 thousand and 1 million cells.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "TessinCells.h"
#include "kesmo/VkWTextDoc.h"

namespace {

// Words of six Mongolian letters and a space, then Latin words, in turn.
std::vector<tagVkCode> MixedText(int cells) {
  std::string word;
  const int letters[] = {0x20, 0x2D, 0x26, 0x2F, 0x22, 0x28};
  for (int l : letters) word += MongolianEscape(l);
  word += " ";
  std::string chunk = word + "text " + word + word + "editor ";
  std::vector<tagVkCode> unit = TessinCells(chunk);
  std::vector<tagVkCode> out;
  out.reserve(static_cast<size_t>(cells));
  while (static_cast<int>(out.size()) < cells) out.push_back(unit[out.size() % unit.size()]);
  return out;
}

void BM_TypeOneCell(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CVkWTextDoc doc;
  doc.m_bAutoDelete = FALSE;
  doc.OnNewDocument();
  std::vector<tagVkCode> text = MixedText(n);
  // Straight into the buffer: a million cells are too many for one undo record.
  int before = 0, after = 0;
  doc.GetCodeBuffer().ReplaceCodes(0, 0, text.data(), n, before, after);

  // Into the middle of a Mongolian word near the middle of the text.
  int at = n / 2;
  while (at < n && doc.GetCodeAt(at)->Type != VKCODE_MONGOLIAN) ++at;
  at += 2;
  std::vector<tagVkCode> letter = TessinCells(MongolianEscape(0x2C));
  for (auto _ : state) {
    tagVkCode typed = letter[0];
    auto start = std::chrono::high_resolution_clock::now();
    int made = doc.EditCodes(EDITOP_TYPE, at, 0, at, &typed, 1, nullptr, FALSE);
    auto end = std::chrono::high_resolution_clock::now();
    benchmark::DoNotOptimize(made);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    // Take the cell out again (not timed), so that every keystroke meets the
    // same word and the same text length.
    doc.EditCodes(EDITOP_DELETE, at, 1, at, nullptr, 0, nullptr, FALSE);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["cells"] = n;
}
BENCHMARK(BM_TypeOneCell)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
