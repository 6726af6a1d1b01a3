// Painting the sample document with the real fonts against the
// deterministic backend: each turn paints the whole window from an empty
// line-bitmap cache (so every line is drawn afresh) once with each backend;
// the real backend's glyph cache is warm after the first paint.
// Target: real_over_deterministic at most 4, in rows and in columns.
//
// Both backends draw the layout of the real fonts (the view's font cache
// keeps the metrics it measured first), so the two paint the same runs.
// With MONGOL_REALFONTS_PNG set to a folder, the real-font paintings are
// also written there as sample_rows.png and sample_columns.png.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "kesmo/VkWTextDoc.h"
#include "kesmo/VkWTextView.h"
#include "platform/paint.h"
#include "platform/realfonts.h"

namespace {

struct SampleView {
  explicit SampleView(int vertical) {
    doc.m_bAutoDelete = FALSE;
    opened = doc.OnOpenDocument(MONGOL_SAMPLE) != FALSE;
    doc.AddView(&view);
    const RECT r{0, 0, 900, 640};
    view.Create("VkWTextView", "", WS_VISIBLE, r, nullptr, 0);
    view.OnInitialUpdate();
    view.SetProStyle(vertical, vertical ? 1 : 0);
    view.UpdateWindow();
  }
  ~SampleView() { doc.RemoveView(&view); }
  SampleView(const SampleView&) = delete;
  SampleView& operator=(const SampleView&) = delete;

  double EmptyRepaint() {
    auto t0 = std::chrono::steady_clock::now();
    view.LineBitmaps.FreeAll();
    view.InvalidateRect(nullptr, FALSE);
    view.UpdateWindow();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

  bool opened = false;
  CVkWTextDoc doc;
  CVkWTextView view;
};

void BM_RealFontsPaint(benchmark::State& state) {
  const int vertical = static_cast<int>(state.range(0));
  std::string why;
  if (!PlatformUseRealFonts(&why)) {
    state.SkipWithError(("real fonts missing: " + why).c_str());
    PlatformUseDeterministicFonts();
    return;
  }
  SampleView v(vertical);
  if (!v.opened) {
    state.SkipWithError("the sample document did not open");
    PlatformUseDeterministicFonts();
    return;
  }
  v.EmptyRepaint();  // warms the glyph cache
  if (const char* dir = std::getenv("MONGOL_REALFONTS_PNG")) {
    const std::string path = std::string(dir) + (vertical ? "/sample_columns.png" : "/sample_rows.png");
    PlatformWriteWindowPng(v.view.GetSafeHwnd(), path.c_str());
  }
  double real = 0, deterministic = 0;
  for (auto _ : state) {
    PlatformUseRealFonts(nullptr);
    real += v.EmptyRepaint();
    PlatformUseDeterministicFonts();
    deterministic += v.EmptyRepaint();
  }
  PlatformUseDeterministicFonts();
  const double n = static_cast<double>(state.iterations());
  state.counters["vertical"] = vertical;
  state.counters["real_us"] = 1e6 * real / n;
  state.counters["deterministic_us"] = 1e6 * deterministic / n;
  state.counters["real_over_deterministic"] = real / deterministic;
}
BENCHMARK(BM_RealFontsPaint)->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
