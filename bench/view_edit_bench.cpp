// The edit view against the paths it builds on: a line break inserted
// through KzEX_InsertString2View against one character typed at the same
// place of a 100,000-paragraph document wrapped at words (at most 3x), and
// a Right arrow through the edit view's key handling (accelerators
// included) against the text view's own in 1,000,000 cells (at most 1.5x).
//
// The paragraphs repeat one of Latin words, Chinese and Mongolian words,
// about 100 cells: the benchmark isolates one keystroke's path at a place
// it can count to.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "mixedparagraph.h"
#include "testing/BufferText.h"
#include "testing/TessinCells.h"
#include "kesmo/CodeBuffer.h"
#include "kesmo/VkWEditView.h"
#include "kesmo/VkWTextDoc.h"
#include "platform/wnd.h"

namespace {

std::string Paragraph() { return MixedParagraph(); }

int CellsPerParagraph() {
  CCodeBuffer b;
  Load(b, Paragraph());
  return b.GetCount();
}

// An edit view in rows wrapped at words over `paragraphs` paragraphs, its
// caret inside the first word of the middle paragraph.
struct EditViewOf {
  explicit EditViewOf(int paragraphs) {
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    const std::string p = Paragraph();
    Load(doc.GetCodeBuffer(), RepeatedText(p, p.size() * static_cast<size_t>(paragraphs)));
    doc.AddView(&view);
    view.Create("VkWEditView", "", WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0);
    view.OnInitialUpdate();
    view.SetProStyle(0, 0);
    view.SetProTextWrap(2);
    at = (paragraphs / 2) * CellsPerParagraph() + 2;  // inside "Text"
    Home();
  }
  ~EditViewOf() {
    if (IsWindow(view.GetSafeHwnd())) view.DestroyWindow();
    doc.RemoveView(&view);
  }
  EditViewOf(const EditViewOf&) = delete;
  EditViewOf& operator=(const EditViewOf&) = delete;

  void Home() {
    view.SetSelOffsets(at, at);
  }
  template <class F>
  double Timed(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
  }
  // Each timed, then taken back by undo (not timed).
  double Type() {
    const double t = Timed([this] { view.SendMessage(WM_CHAR, 'x', 1); });
    view.Undo();
    Home();
    return t;
  }
  double InsertLineBreak() {
    const double t = Timed([this] {
      InsertStringBlock block{1, 1, "\n", 0};
      view.SendMessage(g_nMsgInsertString2View, 0, reinterpret_cast<LPARAM>(&block));
    });
    view.Undo();
    Home();
    return t;
  }
  // kRights Right arrows (timed, so that the clock's own cost is shared
  // out), then as many Left arrows back (not timed); the seconds of one.
  static constexpr int kRights = 10;
  double RightThroughEditView() {
    const double t = Timed([this] {
      for (int i = 0; i < kRights; ++i) view.OnKeyDown(VK_RIGHT, 1, 0);
    });
    Back();
    return t / kRights;
  }
  double RightThroughTextView() {
    const double t = Timed([this] {
      for (int i = 0; i < kRights; ++i) view.CVkWTextView::OnKeyDown(VK_RIGHT, 1, 0);
    });
    Back();
    return t / kRights;
  }
  void Back() {
    for (int i = 0; i < kRights; ++i) view.CVkWTextView::OnKeyDown(VK_LEFT, 1, 0);
  }

  CVkWTextDoc doc;
  CVkWEditView view;
  int at = 0;
};

// Runs `measured` and `other` (each answering its seconds) by turns, which
// of the two comes first alternating from round to round: the first timed
// call after the benchmark's own loop meets colder caches.  The iteration
// time is the measured piece's.
template <class A, class B>
void Alternating(benchmark::State& state, A measured, B other, double* measuredSum, double* otherSum) {
  bool measuredFirst = true;
  for (auto _ : state) {
    double t = 0;
    if (measuredFirst) {
      t = measured();
      *otherSum += other();
    } else {
      *otherSum += other();
      t = measured();
    }
    measuredFirst = !measuredFirst;
    *measuredSum += t;
    state.SetIterationTime(t);
  }
}

// line_break_over_typing: the insertion of a line break over typing 'x',
// by turns (each first in every other round) at the same place; at most 3.
void BM_LineBreakAgainstTyping(benchmark::State& state) {
  EditViewOf v(100000);
  double lineBreak = 0, typing = 0;
  Alternating(state, [&] { return v.InsertLineBreak(); }, [&] { return v.Type(); }, &lineBreak, &typing);
  const double n = static_cast<double>(state.iterations());
  state.counters["cells"] = v.doc.GetCodeCount();
  state.counters["line_break_us"] = 1e6 * lineBreak / n;
  state.counters["typing_us"] = 1e6 * typing / n;
  state.counters["line_break_over_typing"] = lineBreak / typing;
}
BENCHMARK(BM_LineBreakAgainstTyping)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// right_edit_over_text: a Right arrow through the edit view over the text
// view's own, by turns (each first in every other round); at most 1.5.
void BM_RightArrowAgainstTheTextView(benchmark::State& state) {
  EditViewOf v(1000000 / CellsPerParagraph());
  double edit = 0, text = 0;
  Alternating(state, [&] { return v.RightThroughEditView(); }, [&] { return v.RightThroughTextView(); }, &edit,
              &text);
  const double n = static_cast<double>(state.iterations());
  state.counters["cells"] = v.doc.GetCodeCount();
  state.counters["right_edit_us"] = 1e6 * edit / n;
  state.counters["right_text_us"] = 1e6 * text / n;
  state.counters["right_edit_over_text"] = edit / text;
}
BENCHMARK(BM_RightArrowAgainstTheTextView)->Iterations(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
