// Painting the text view with 40 lines shown, in rows and in columns: a
// full repaint from a warm line-bitmap cache and a scroll by one line (the
// caret moved past the last line shown, then the paint) against a full
// repaint from an empty cache, timed by turns in the same iterations.
// Targets: warm_over_empty at most 1/3, scroll_over_empty at most 1/5.
//
// The lines repeat one line of Latin words, Chinese and Mongolian words:
// the benchmark isolates the cache of line pictures at a known line pitch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "kesmo/CodeBuffer.h"
#include "kesmo/VkWTextDoc.h"
#include "kesmo/VkWTextView.h"
#include "platform/file.h"
#include "testing/TessinCells.h"

namespace {

// About 60 cells and a line break: one display line in a wide window.
std::string Line() {
  std::string unit = "Text editor ";
  unit += "\xD6\xD0\xCE\xC4\xB0\xA1\xA1\xA3";  // four Chinese characters
  unit += MongolianEscape(0x2E) + MongolianEscape(0x23) + MongolianEscape(0x29) + MongolianEscape(0x2D) + " ";
  unit += MongolianEscape(0x20, 0x0B) + MongolianEscape(0x2F) + MongolianEscape(0x21, 0x0C) + " ";
  return unit + unit + "\r\n";
}

constexpr int kShownLines = 40;
constexpr int kPitch = 25;  // the line height of the default fonts at 96 pixels per inch

struct PaintedView {
  explicit PaintedView(int vertical) {
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    std::string text;
    for (int i = 0; i < 400; ++i) text += Line();
    CMemFile file(reinterpret_cast<BYTE*>(text.data()), static_cast<UINT>(text.size()));
    CArchive ar(&file, CArchive::load);
    doc.GetCodeBuffer().Serialize(ar);
    doc.AddView(&view);
    const int across = kShownLines * kPitch, along = 900;
    const RECT r = vertical ? RECT{0, 0, across, along} : RECT{0, 0, along, across};
    view.Create("VkWTextView", "", WS_VISIBLE, r, nullptr, 0);
    view.OnInitialUpdate();
    view.SetProStyle(vertical, 0);
    Paint();
  }
  ~PaintedView() { doc.RemoveView(&view); }
  PaintedView(const PaintedView&) = delete;
  PaintedView& operator=(const PaintedView&) = delete;

  void Paint() {
    view.UpdateWindow();
  }
  double Timed(void (PaintedView::*piece)()) {
    auto t0 = std::chrono::steady_clock::now();
    (this->*piece)();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  void EmptyRepaint() {
    view.LineBitmaps.FreeAll();
    view.InvalidateRect(nullptr, FALSE);
    Paint();
  }
  void WarmRepaint() {
    view.InvalidateRect(nullptr, FALSE);
    Paint();
  }
  void ScrollOneLine() {
    const CVkPos past(view.ScrollPos.y + view.VisibleLineCount(), 0);
    view.SetSel(past, past, FALSE, nullptr);
    Paint();
  }

  CVkWTextDoc doc;
  CVkWTextView view;
};

void BM_Repaint(benchmark::State& state) {
  PaintedView p(static_cast<int>(state.range(0)));
  if (p.view.VisibleLineCount() != kShownLines) {
    state.SkipWithError("not 40 lines shown");
    return;
  }
  double empty = 0, warm = 0, scroll = 0;
  for (auto _ : state) {
    empty += p.Timed(&PaintedView::EmptyRepaint);
    warm += p.Timed(&PaintedView::WarmRepaint);
    if (p.view.ScrollPos.y + kShownLines + 2 >= p.view.Layout.GetLineCount()) {  // back to the top, untimed
      p.view.SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);
      p.Paint();
    }
    scroll += p.Timed(&PaintedView::ScrollOneLine);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["vertical"] = static_cast<double>(state.range(0));
  state.counters["empty_us"] = 1e6 * empty / n;
  state.counters["warm_us"] = 1e6 * warm / n;
  state.counters["scroll_us"] = 1e6 * scroll / n;
  state.counters["warm_over_empty"] = warm / empty;
  state.counters["scroll_over_empty"] = scroll / empty;
}
BENCHMARK(BM_Repaint)->Arg(0)->Arg(1)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
