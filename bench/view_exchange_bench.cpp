// The edit view's text exchange: GetUnicodeString and SetUnicodeString of a
// document of 1,000,000 mixed cells against one of 100,000, timed by turns
// in the same iterations.  Ten times the cells should cost at most twelve
// times as much: the counters get_ratio and set_ratio, taken from the
// median turn of each piece over enough turns for a steady figure.
//
// The cells mix Latin, Chinese, symbols and user-area characters, Mongolian
// letters (some with a variation selector), Corlin characters, tabs and
// line breaks.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "byturns.h"
#include "kesmo/VkWEditView.h"
#include "platform/file.h"
#include "testing/BufferText.h"
#include "testing/TessinCells.h"

namespace {

// 40 cells.
std::string Piece() {
  std::string p = "Text edit\t";                                         // 10
  p += "\xD6\xD0\xCE\xC4\xB0\xA1\xA1\xA3\xAA\xA1";                       // 5
  p += MongolianEscape(0x2E) + MongolianEscape(0x23, 0x0B) + MongolianEscape(0x29) + MongolianEscape(0x2D);
  p += MongolianEscape(0x23) + MongolianEscape(0x2F, 0x0C) + " ";        // 7
  p += "\x0E\xFF\xF0\xFF\x02\xB0\xA1\x0F\x0E\xFF\xF0\xFF\x03\xC4\xE3\x0F";  // 2
  p += "words and more ";                                                // 15
  p += "\r\n";                                                           // 1
  return p;
}

std::string Text(int cells) {
  const std::string piece = Piece();
  std::string text;
  for (int i = 0; i < cells / 40; ++i) text += piece;
  return text;
}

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
  if (small.doc.GetCodeCount() != 100000 || large.doc.GetCodeCount() != 1000000) {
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
