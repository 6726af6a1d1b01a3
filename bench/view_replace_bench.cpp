// Replace all against the size of the text: every match replaced in one
// edit over 1,000,000 cells with a match every 50 cells, against the same
// over 100,000 cells; the ratio large_over_small is at most 12 (ten times
// the matches, with room for the larger moves).  search_large_over_small is
// the search alone; median_large_over_small the ratio of the median turns,
// which a busy moment of a shared machine moves little.  The text repeats
// one sentence: the benchmark isolates replace all at a known density of
// matches, which a varied text would not keep.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <string>
#include <vector>

#include "byturns.h"
#include "kesmo/FindSettings.h"
#include "kesmo/VkWTextDoc.h"
#include "kesmo/VkWTextView.h"
#include "platform/msgbox.h"
#include "platform/wnd.h"
#include "testing/BufferText.h"

namespace {

// Answers every question Yes (an edit too large for undo goes on) and
// every report OK, silently.
class YesToAll : public PlatformMessageBoxDriver {
 public:
  YesToAll() : m_previous(PlatformSetMessageBoxDriver(this)) {}
  ~YesToAll() override { PlatformSetMessageBoxDriver(m_previous); }
  int MessageBox(HWND, const std::string&, const std::string&, UINT type) override {
    ++boxes;
    return (type & 0x0F) == MB_YESNO ? IDYES : IDOK;
  }
  int boxes = 0;

 private:
  PlatformMessageBoxDriver* m_previous;
};

// 49 cells of words and one match.
const std::string kPiece = "The quick brown fox jumps over the lazy dog now. Q";

// A view of `cells` cells; the text is put back after each replacement.
struct ReplaceView {
  explicit ReplaceView(int cells) {
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    Load(doc.GetCodeBuffer(), RepeatedText(kPiece, static_cast<size_t>(cells)));
    original.assign(doc.GetCodeBuffer().GetAt(0), doc.GetCodeBuffer().GetAt(0) + doc.GetCodeCount());
    doc.AddView(&view);
    view.Create("VkWTextView", "", WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0);
    view.OnInitialUpdate();
  }
  ~ReplaceView() {
    if (IsWindow(view.GetSafeHwnd())) view.DestroyWindow();
    doc.RemoveView(&view);
  }
  ReplaceView(const ReplaceView&) = delete;
  ReplaceView& operator=(const ReplaceView&) = delete;

  // Every "Q" replaced by "RS" (timed), then the text put back (not timed).
  double ReplaceAll() {
    g_FindSettings.SetReplaceText("RS");
    const auto start = std::chrono::steady_clock::now();
    view.ReplaceString("Q");
    const auto end = std::chrono::steady_clock::now();
    replaced = doc.GetCodeCount() - static_cast<int>(original.size());
    doc.EditCodes(EDITOP_PASTE, 0, doc.GetCodeCount(), 0, original.data(), static_cast<int>(original.size()), &view,
                  TRUE);
    return std::chrono::duration<double>(end - start).count();
  }

  // The search alone.
  double Collect() {
    tagVkCode q = original[49];
    std::vector<std::pair<int, int>> matches;
    const auto start = std::chrono::steady_clock::now();
    view.CollectMatches(0, doc.GetCodeCount(), &q, 1, &matches);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
  }

  CVkWTextDoc doc;
  CVkWTextView view;
  std::vector<tagVkCode> original;
  int replaced = 0;
};

// Replace all over 1,000,000 cells against 100,000, by turns;
// large_over_small at most 12.
void ReplaceAllAgainstTextSize(benchmark::State& state) {
  YesToAll answers;
  ReplaceView large(1000000);
  ReplaceView small(100000);
  // Once each before timing, so that no size meets its first allocations in the figures.
  large.ReplaceAll();
  small.ReplaceAll();
  double largeTime = 0, smallTime = 0, largeSearch = 0, smallSearch = 0;
  std::vector<double> largeTurns, smallTurns;
  for (auto _ : state) {
    largeSearch += large.Collect();
    smallSearch += small.Collect();
    const double t = large.ReplaceAll();
    largeTime += t;
    largeTurns.push_back(t);
    smallTurns.push_back(small.ReplaceAll());
    smallTime += smallTurns.back();
    state.SetIterationTime(t);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["large_cells"] = large.doc.GetCodeCount();
  state.counters["small_cells"] = small.doc.GetCodeCount();
  state.counters["large_matches"] = large.replaced;  // each replacement one cell longer
  state.counters["small_matches"] = small.replaced;
  state.counters["large_ms"] = 1e3 * largeTime / n;
  state.counters["small_ms"] = 1e3 * smallTime / n;
  state.counters["large_over_small"] = largeTime / smallTime;
  state.counters["search_large_over_small"] = largeSearch / smallSearch;
  if (!largeTurns.empty()) state.counters["median_large_over_small"] = Median(largeTurns) / Median(smallTurns);
}

// With the C library's allocator as it comes: freed blocks of the large
// text (tens of megabytes) go back to the system and every edit meets their
// pages again, cleared by the kernel, which the small text never does.
void BM_ReplaceAll_AllocatorAsItComes(benchmark::State& state) { ReplaceAllAgainstTextSize(state); }
BENCHMARK(BM_ReplaceAll_AllocatorAsItComes)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// With the allocator keeping what is freed (as a long-running editor's heap
// does once it has held a large text), so that both sizes are timed on
// memory they have had before: the figure the target is stated in.
void BM_ReplaceAll_MemoryKept(benchmark::State& state) {
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  ReplaceAllAgainstTextSize(state);
}
BENCHMARK(BM_ReplaceAll_MemoryKept)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
