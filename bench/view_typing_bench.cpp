// The text view's typing and navigation against the size of the document:
// a character typed through WM_CHAR amid 10 million cells against the same
// amid 10 thousand (each less the buffer's own insertion of one cell at the
// same place, measured beside it in the same run), and a Down key in 100,000
// paragraphs against 100.
//
// The paragraphs repeat one of Latin words, Chinese and Mongolian words,
// about 100 cells: the benchmark isolates one keystroke's path at a place
// it can count to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mixedparagraph.h"
#include "testing/BufferText.h"
#include "testing/TessinCells.h"
#include "kesmo/CodeBuffer.h"
#include "kesmo/VkWTextDoc.h"
#include "kesmo/VkWTextView.h"
#include "platform/wnd.h"

namespace {

std::string Paragraph() { return MixedParagraph(); }

// `paragraphs` paragraphs.
std::string Document(int paragraphs) {
  const std::string p = Paragraph();
  return RepeatedText(p, p.size() * static_cast<size_t>(paragraphs));
}

// A document of `paragraphs` paragraphs shown in a window of one view, its
// caret in the first word of the middle paragraph.
struct TypingView {
  explicit TypingView(int paragraphs) {
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    Load(doc.GetCodeBuffer(), Document(paragraphs));
    doc.AddView(&view);
    view.Create("VkWTextView", "", WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0);
    view.OnInitialUpdate();
    const int perParagraph = doc.GetCodeCount() / paragraphs;
    at = (paragraphs / 2) * perParagraph + 2;  // inside "Text"
    view.SetSelOffsets(at, at);
  }
  ~TypingView() {
    if (IsWindow(view.GetSafeHwnd())) view.DestroyWindow();
    doc.RemoveView(&view);
  }
  TypingView(const TypingView&) = delete;
  TypingView& operator=(const TypingView&) = delete;

  // One character typed (timed) and taken back again through undo (not
  // timed); the seconds the typing took.
  double Type(const std::function<void()>& before = nullptr) {
    if (before) before();
    const auto start = std::chrono::steady_clock::now();
    view.SendMessage(WM_CHAR, 'x', 1);
    const auto end = std::chrono::steady_clock::now();
    view.Undo();
    view.SetSelOffsets(at, at);
    return std::chrono::duration<double>(end - start).count();
  }

  // The buffer's own insertion of one cell at the caret (timed) and its
  // removal (not timed), without the view.
  double InsertIntoBuffer(const tagVkCode& cell) {
    CCodeBuffer& buffer = doc.GetCodeBuffer();
    int before = 0, after = 0;
    const auto start = std::chrono::steady_clock::now();
    buffer.ReplaceCodes(at, 0, &cell, 1, before, after);
    const auto end = std::chrono::steady_clock::now();
    buffer.ReplaceCodes(at, 1, nullptr, 0, before, after);
    return std::chrono::duration<double>(end - start).count();
  }

  // A Down key (timed) and an Up key back (not timed).
  double Down() {
    const auto start = std::chrono::steady_clock::now();
    view.SendMessage(WM_KEYDOWN, VK_DOWN, 1);
    const auto end = std::chrono::steady_clock::now();
    view.SendMessage(WM_KEYDOWN, VK_UP, 1);
    return std::chrono::duration<double>(end - start).count();
  }

  CVkWTextDoc doc;
  CVkWTextView view;
  int at = 0;
};

// Typing amid 10 million cells against amid 10 thousand.  Each typing is
// paired with the buffer's own insertion of one cell at the same place,
// and each of the four starts from caches as cold: a move of as many bytes
// as the large buffer's insertion moves comes first.  Whichever of a pair
// runs first meets the memory slower, so the pairs take turns at going
// first, and typed_over_small_less_insert is mean(large typing - large
// insertion) / mean(small typing - small insertion), at most 2.
void BM_TypeAmidCells(benchmark::State& state) {
  const int perParagraph = [] {
    CCodeBuffer b;
    Load(b, Paragraph());
    return b.GetCount();
  }();
  TypingView large(10000000 / perParagraph);
  TypingView small(10000 / perParagraph);
  const tagVkCode cell = *large.doc.GetCodeBuffer().GetAt(large.at);
  std::vector<tagVkCode> moved(static_cast<size_t>(large.doc.GetCodeCount() - large.at) + 1);
  const auto move = [&moved] {
    std::memmove(static_cast<void*>(moved.data() + 1), moved.data(), (moved.size() - 1) * sizeof(tagVkCode));
    benchmark::ClobberMemory();
  };
  // The typing and the insertion of one document, in the turn's order.
  const auto pair = [&](TypingView& view, bool typeFirst, double& typed, double& inserted) {
    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == typeFirst) {
        typed = view.Type(move);
      } else {
        move();
        inserted = view.InsertIntoBuffer(cell);
      }
    }
  };
  double largeType = 0, smallType = 0, largeInsert = 0, smallInsert = 0;
  bool typeFirst = true;
  for (auto _ : state) {
    double lt = 0, li = 0, st = 0, si = 0;
    pair(large, typeFirst, lt, li);
    pair(small, typeFirst, st, si);
    typeFirst = !typeFirst;
    largeType += lt;
    largeInsert += li;
    smallType += st;
    smallInsert += si;
    state.SetIterationTime(lt);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["large_cells"] = large.doc.GetCodeCount();
  state.counters["small_cells"] = small.doc.GetCodeCount();
  state.counters["large_type_us"] = 1e6 * largeType / n;
  state.counters["small_type_us"] = 1e6 * smallType / n;
  state.counters["large_insert_us"] = 1e6 * largeInsert / n;
  state.counters["small_insert_us"] = 1e6 * smallInsert / n;
  state.counters["large_less_insert_us"] = 1e6 * (largeType - largeInsert) / n;
  state.counters["small_less_insert_us"] = 1e6 * (smallType - smallInsert) / n;
  state.counters["typed_over_small_less_insert"] = (largeType - largeInsert) / (smallType - smallInsert);
}
BENCHMARK(BM_TypeAmidCells)->Iterations(600)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A Down key in 100,000 paragraphs against 100, by turns; down_over_small
// at most 2.
void BM_DownKeyInParagraphs(benchmark::State& state) {
  TypingView large(100000);
  TypingView small(100);
  double largeDown = 0, smallDown = 0;
  for (auto _ : state) {
    const double t = large.Down();
    largeDown += t;
    smallDown += small.Down();
    state.SetIterationTime(t);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["large_down_us"] = 1e6 * largeDown / n;
  state.counters["small_down_us"] = 1e6 * smallDown / n;
  state.counters["down_over_small"] = largeDown / smallDown;
}
BENCHMARK(BM_DownKeyInParagraphs)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
