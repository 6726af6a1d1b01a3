// The edit view's text exchange: GetUnicodeString and SetUnicodeString of a
// document of 1,000,000 mixed cells against one of 100,000, timed by turns
// in the same iterations.  Ten times the cells should cost at most twelve
// times as much: the counters get_ratio and set_ratio, taken from the
// median turn of each piece over enough turns for a steady figure.
//
// The cells are the benchmarks' corpus: Mongolian words of real letter
// statistics among lines of Chinese and Latin text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "benchcorpus/Corpus.h"
#include "byturns.h"
#include "kesmo/VkWEditView.h"
#include "platform/file.h"
#include "testing/BufferText.h"
#include "testing/TessinCells.h"

namespace {

std::string Text(int cells) { return benchcorpus::CorpusTextOfCells(static_cast<size_t>(cells)); }

struct EditDocument {
  explicit EditDocument(int cells) {
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    Load(doc.GetCodeBuffer(), Text(cells));
    doc.AddView(&view);
    view.MoveWindow(0, 0, 400, 300);
    view.OnInitialUpdate();
  }
  ~EditDocument() { doc.RemoveView(&view); }
  EditDocument(const EditDocument&) = delete;
  EditDocument& operator=(const EditDocument&) = delete;

  size_t Get() {
    std::unique_ptr<WCHAR[]> u = view.GetUnicodeString(FALSE);
    size_t n = 0;
    while (u && u[n]) ++n;
    return n;
  }
  size_t Set(const WCHAR* units) {
    const std::string path = view.SetUnicodeString(units);
    DeleteFileA(path.c_str());
    return path.size();
  }

  CVkWTextDoc doc;
  CVkWEditView view;
};

void BM_UnicodeExchange(benchmark::State& state) {
  EditDocument small(100000), large(1000000);
  // Shaping folds a selector into its letter: the shaped text is a little
  // shorter than the cells read.
  if (small.doc.GetCodeCount() < 98000 || small.doc.GetCodeCount() > 100000 || large.doc.GetCodeCount() < 980000 ||
      large.doc.GetCodeCount() > 1000000) {
    state.SkipWithError("the documents do not hold the cells asked for");
    return;
  }
  const std::unique_ptr<WCHAR[]> smallUnits = small.view.GetUnicodeString(FALSE);
  const std::unique_ptr<WCHAR[]> largeUnits = large.view.GetUnicodeString(FALSE);
  const std::vector<double> s = MedianByTurns(state, {
                                                   [&] { return small.Get(); },
                                                   [&] { return large.Get(); },
                                                   [&] { return small.Set(smallUnits.get()); },
                                                   [&] { return large.Set(largeUnits.get()); },
                                               });
  state.counters["get_100k_ms"] = s[0] * 1e3;
  state.counters["get_1M_ms"] = s[1] * 1e3;
  state.counters["set_100k_ms"] = s[2] * 1e3;
  state.counters["set_1M_ms"] = s[3] * 1e3;
  state.counters["get_ratio"] = s[1] / s[0];  // target <= 12
  state.counters["set_ratio"] = s[3] / s[2];  // target <= 12
}
BENCHMARK(BM_UnicodeExchange)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
