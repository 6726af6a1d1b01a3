// The text view's layout: the relayout after one typed cell in a document of
// 100,000 paragraphs against the same keystroke in a document of one
// paragraph (the typed paragraph the same), in each wrap mode; and a full
// relayout of documents of 1 MB and 10 MB in wrap mode 2 against reading
// that document from its file.
//
// The full relayout reads the benchmarks' corpus.  The keystroke isolates
// one path, the relayout around one typed cell: its document repeats one
// paragraph of Latin words, Chinese and Mongolian words (some letters with a
// variation selector), about 100 cells, so that the typed paragraph is the
// one-paragraph document's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "benchcorpus/Corpus.h"
#include "testing/BufferText.h"
#include "testing/TessinCells.h"
#include "byturns.h"
#include "kesmo/CodeBuffer.h"
#include "kesmo/VkWTextDoc.h"
#include "kesmo/VkWTextView.h"
#include "platform/file.h"
#include "testing/TempFolder.h"

namespace {

// One paragraph of about 100 cells and its line break.
std::string Paragraph() {
  std::string unit = "Text editor ";
  unit += "\xD6\xD0\xCE\xC4\xB0\xA1\xA1\xA3";  // four Chinese characters
  unit += MongolianEscape(0x2E) + MongolianEscape(0x23) + MongolianEscape(0x29) + MongolianEscape(0x2D) + MongolianEscape(0x23) + MongolianEscape(0x2F);
  unit += " ";
  unit += MongolianEscape(0x20, 0x0B) + MongolianEscape(0x2F) + MongolianEscape(0x21, 0x0C) + MongolianEscape(0x28);
  unit += " ";
  std::string p;
  for (int i = 0; i < 4; ++i) p += unit;
  return p + "\r\n";
}

std::string Document(int paragraphs) {
  const std::string p = Paragraph();
  std::string text;
  text.reserve(p.size() * static_cast<size_t>(paragraphs));
  for (int i = 0; i < paragraphs; ++i) text += p;
  return text;
}

std::string DocumentOfBytes(size_t bytes) { return benchcorpus::CorpusText(bytes); }

// A document of the text with one view laid out in the wrap mode.
struct ViewedDocument {
  ViewedDocument(const std::string& text, int wrapMode) {
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    Load(doc.GetCodeBuffer(), text);
    doc.AddView(&view);
    view.MoveWindow(0, 0, 800, 600);
    view.OnInitialUpdate();
    view.SetProTextWrap(wrapMode);
  }
  ~ViewedDocument() { doc.RemoveView(&view); }
  ViewedDocument(const ViewedDocument&) = delete;
  ViewedDocument& operator=(const ViewedDocument&) = delete;

  // The buffer's change and the view's relayout after it; the seconds the
  // relayout alone took.
  double Replace(int at, int removed, const tagVkCode* cells, int count,
                 const std::function<void()>& beforeRelayout = nullptr) {
    int before = 0, after = 0;
    const int d = doc.GetCodeBuffer().ReplaceCodes(at, removed, cells, count, before, after);
    if (beforeRelayout) beforeRelayout();
    auto start = std::chrono::steady_clock::now();
    const int followed = view.OnTextReplaced(at, removed, count + d, &before, &after);
    auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(followed);
    return std::chrono::duration<double>(end - start).count();
  }

  CVkWTextDoc doc;
  CVkWTextView view;
};

// The third cell of the first Mongolian word of the paragraph starting at
// `start`.
int IntoAWord(const CCodeBuffer& buffer, int start) {
  int at = start;
  while (at < buffer.GetCount() && buffer.GetAt(at)->Type != VKCODE_MONGOLIAN) ++at;
  return at + 2;
}

// A Mongolian letter typed into a word of the middle paragraph (timed: the
// view's relayout alone) and deleted again (not timed), in the large and the
// one-paragraph document by turns.  The iteration time is the large
// document's.  The buffer's change of the large document moves a hundred
// megabytes of cells outside the timing, which leaves the caches cold for
// its relayout; so the one-paragraph document's relayout is timed twice:
// as it comes (small_us, large_over_small) and after a move of as many bytes
// (small_after_move_us, large_over_small_after_move: the relayouts' own
// costs side by side, at most 2 in wrap mode 2).  The iterations are fixed.
void BM_TypeOneCellRelayout(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const int paragraphs = 100000;
  const std::string one = Paragraph();
  ViewedDocument large(Document(paragraphs), mode);
  ViewedDocument small(one, mode);
  const int cellsPerParagraph = small.doc.GetCodeCount();
  const int middle = (paragraphs / 2) * cellsPerParagraph;
  const int largeAt = IntoAWord(large.doc.GetCodeBuffer(), middle);
  const int smallAt = IntoAWord(small.doc.GetCodeBuffer(), 0);
  if (largeAt - middle != smallAt) {
    state.SkipWithError("the paragraphs differ");
    return;
  }
  CCodeBuffer letterText;
  Load(letterText, MongolianEscape(0x2C));
  const tagVkCode letter = *letterText.GetAt(0);

  // As many cells as the large document's change moves.
  std::vector<tagVkCode> moved(static_cast<size_t>(large.doc.GetCodeCount() - largeAt) + 1);
  const auto move = [&moved] {
    std::memmove(static_cast<void*>(moved.data() + 1), moved.data(), (moved.size() - 1) * sizeof(tagVkCode));
    benchmark::ClobberMemory();
  };

  double largeSeconds = 0, smallSeconds = 0, smallMovedSeconds = 0;
  for (auto _ : state) {
    smallSeconds += small.Replace(smallAt, 0, &letter, 1);
    small.Replace(smallAt, 1, nullptr, 0);
    smallMovedSeconds += small.Replace(smallAt, 0, &letter, 1, move);
    small.Replace(smallAt, 1, nullptr, 0);
    const double seconds = large.Replace(largeAt, 0, &letter, 1);
    large.Replace(largeAt, 1, nullptr, 0);
    largeSeconds += seconds;
    state.SetIterationTime(seconds);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["wrap_mode"] = mode;
  state.counters["paragraph_cells"] = cellsPerParagraph;
  state.counters["lines"] = large.view.Layout.GetLineCount();
  state.counters["small_us"] = 1e6 * smallSeconds / iterations;
  state.counters["large_us"] = 1e6 * largeSeconds / iterations;
  state.counters["large_over_small"] = largeSeconds / smallSeconds;
  state.counters["small_after_move_us"] = 1e6 * smallMovedSeconds / iterations;
  state.counters["large_over_small_after_move"] = largeSeconds / smallMovedSeconds;
}
BENCHMARK(BM_TypeOneCellRelayout)->Arg(2)->Arg(0)->Arg(1)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A full relayout of a document of the corpus in wrap mode 2 beside reading
// that document from its file, in the same iterations: relayout_over_read is the
// ratio of their times (at most 1).
void BM_RelayoutVsReadText(benchmark::State& state) {
  const std::string dir = testsupport::MakeTempFolder("/tmp/view_layout_bench");
  if (dir.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string text = DocumentOfBytes(static_cast<size_t>(state.range(0)));
  const std::string path = dir + "/doc.kql";
  testsupport::WriteWholeFile(path, text);
  {
    ViewedDocument viewed(text, 2);
    CViewTextLayout& layout = viewed.view.Layout;
    const CLayoutParams& params = viewed.view.LayoutParams;
    const std::vector<double> s = ByTurns(state, {
                                                     [&] {
                                                       layout.Relayout(params);
                                                       return static_cast<size_t>(layout.GetLineCount());
                                                     },
                                                     [&] {
                                                       CCodeBuffer buffer;
                                                       CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
                                                       CArchive ar(&file, CArchive::load);
                                                       buffer.ReadText(ar);
                                                       return static_cast<size_t>(buffer.GetCount());
                                                     },
                                                 });
    const double turns = static_cast<double>(state.iterations());
    state.counters["cells"] = viewed.doc.GetCodeCount();
    state.counters["lines"] = layout.GetLineCount();
    state.counters["relayout_ms"] = 1e3 * s[0] / turns;
    state.counters["read_ms"] = 1e3 * s[1] / turns;
    state.counters["relayout_over_read"] = s[0] / s[1];
  }
  testsupport::RemoveTree(dir);
}
BENCHMARK(BM_RelayoutVsReadText)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
