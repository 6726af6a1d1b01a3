// The cost of one typed cell through the document's edit operation: undo
// ranges, the undo record, the buffer change and the re-shaping of the
// touched Mongolian word, in documents of 10 thousand and 1 million cells;
// the same keystroke in a document with a version file, which journals it
// at byte offsets, against the keystroke without; a keystroke whose undo
// record drops the oldest of a full store against one into an empty store;
// and the undo store's push of a large paste that drops thousands of
// keystroke records.
#include <benchmark/benchmark.h>

#include <chrono>
#include <numeric>
#include <string>
#include <vector>

#include "benchcorpus/Corpus.h"
#include "byturns.h"
#include "testing/TessinCells.h"
#include "kesmo/UndoBuffer.h"
#include "kesmo/VkWEditDoc.h"
#include "kesmo/VkWTextDoc.h"
#include "testing/TempFolder.h"

namespace {

// The first `cells` cells of the benchmarks' corpus (its 10 MB document,
// over again when more are asked).
std::vector<tagVkCode> MixedText(int cells) { return benchcorpus::CorpusCellsOfCount(static_cast<size_t>(cells)); }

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

// Where a letter typed into the middle of a Mongolian word near the middle
// of the text goes.
int MiddleOfAWord(CVkWTextDoc& doc) {
  const int n = doc.GetCodeCount();
  int at = n / 2;
  while (at < n && doc.GetCodeAt(at)->Type != VKCODE_MONGOLIAN) ++at;
  return at + 2;
}

// Where a keystroke goes: into a word near the middle, which moves half of
// the cells, or at the end of the text, which moves none, so that there the
// keystroke's own work (and the journal's) is all there is to it.
enum Place { kMiddleOfAWord = 0, kEndOfText = 1 };

int PlaceIn(CVkWTextDoc& doc, int place) {
  return place == kEndOfText ? doc.GetCodeCount() : MiddleOfAWord(doc);
}

// One keystroke (timed) and its deletion (not timed); the seconds it took.
double TypeAndTakeBack(CVkWTextDoc& doc, int at, const tagVkCode& letter) {
  tagVkCode typed = letter;
  auto start = std::chrono::high_resolution_clock::now();
  int made = doc.EditCodes(EDITOP_TYPE, at, 0, at, &typed, 1, nullptr, FALSE);
  auto end = std::chrono::high_resolution_clock::now();
  benchmark::DoNotOptimize(made);
  doc.EditCodes(EDITOP_DELETE, at, 1, at, nullptr, 0, nullptr, FALSE);
  return std::chrono::duration<double>(end - start).count();
}

// Keystrokes into two documents, each taken back untimed, by turns: the
// document that went second last time goes first, so that both meet the
// machine alike.  The seconds of each keystroke, by document.
struct KeystrokePairs {
  // The seconds of b's keystroke.
  double Next(CVkWTextDoc& a, CVkWTextDoc& b, int at, const tagVkCode& letter) {
    double ta = 0, tb = 0;
    if (aFirst) ta = TypeAndTakeBack(a, at, letter);
    tb = TypeAndTakeBack(b, at, letter);
    if (!aFirst) ta = TypeAndTakeBack(a, at, letter);
    aFirst = !aFirst;
    first.push_back(ta);
    second.push_back(tb);
    return tb;
  }
  static double Sum(const std::vector<double>& t) { return std::accumulate(t.begin(), t.end(), 0.0); }
  static double MedianMicroseconds(std::vector<double> t) { return 1e6 * Median(t); }

  std::vector<double> first, second;
  bool aFirst = true;
};

// The same keystroke into two documents of the same text, one without a
// path and one opened from a file with a version file beside it, which
// journals every edit with the byte offsets of its text; the keystrokes
// take turns, so that both meet the machine alike.  The iteration time is
// the journaled keystroke's; the counter journaled_over_plain is the ratio
// of their means, median_journaled_over_plain that of their medians (at most
// 3 at a million cells, at either place).
void BM_TypeOneCellJournaled(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int place = static_cast<int>(state.range(1));
  const std::string dir = testsupport::MakeTempFolder("/tmp/document_bench");
  if (dir.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::vector<tagVkCode> text = MixedText(n);
  CVkWTextDoc plain;
  plain.m_bAutoDelete = FALSE;
  plain.OnNewDocument();
  int before = 0, after = 0;
  plain.GetCodeBuffer().ReplaceCodes(0, 0, text.data(), n, before, after);

  std::string bytes;
  plain.GetCodesString(0, n, bytes);
  const std::string path = dir + "/doc.kql";
  testsupport::WriteWholeFile(path, bytes);
  {
    CVkWEditDoc journaled;
    journaled.m_bAutoDelete = FALSE;
    if (!journaled.OnOpenDocument(path.c_str())) {
      state.SkipWithError("the document did not open");
      testsupport::RemoveTree(dir);
      return;
    }
    journaled.SetPathName(path.c_str());
    journaled.SaveVersion();  // the version file: edits are journaled from now on

    const int at = PlaceIn(plain, place);
    const tagVkCode letter = TessinCells(MongolianEscape(0x2C))[0];
    KeystrokePairs pairs;
    for (auto _ : state) state.SetIterationTime(pairs.Next(plain, journaled, at, letter));
    const double iterations = static_cast<double>(state.iterations());
    const double plainSeconds = KeystrokePairs::Sum(pairs.first), journaledSeconds = KeystrokePairs::Sum(pairs.second);
    state.counters["cells"] = n;
    state.counters["plain_us"] = 1e6 * plainSeconds / iterations;
    state.counters["journaled_us"] = 1e6 * journaledSeconds / iterations;
    state.counters["journaled_over_plain"] = journaledSeconds / plainSeconds;
    state.counters["median_plain_us"] = KeystrokePairs::MedianMicroseconds(pairs.first);
    state.counters["median_journaled_us"] = KeystrokePairs::MedianMicroseconds(pairs.second);
    state.counters["median_journaled_over_plain"] =
        KeystrokePairs::MedianMicroseconds(pairs.second) / KeystrokePairs::MedianMicroseconds(pairs.first);
  }
  testsupport::RemoveTree(dir);
}
BENCHMARK(BM_TypeOneCellJournaled)
    ->ArgNames({"cells", "end"})
    ->Args({10000, kMiddleOfAWord})
    ->Args({1000000, kMiddleOfAWord})
    ->Args({10000, kEndOfText})
    ->Args({1000000, kEndOfText})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The same keystroke at the end of a text of a million cells into two
// documents: one whose undo store is empty, and one whose store is full of
// earlier keystrokes, so that each new record drops the oldest.  Each
// document's keystroke is taken back with a keystroke of its own kind (a
// deletion, whose record stays in the store), so the full store stays full
// and the empty one almost empty: the empty document's store is emptied
// after every pair.  full_over_empty is the ratio of the medians (at most 2).
void BM_TypeWithAFullUndoStore(benchmark::State& state) {
  const int n = 1000000;
  std::vector<tagVkCode> text = MixedText(n);
  CVkWTextDoc empty, full;
  for (CVkWTextDoc* doc : {&empty, &full}) {
    doc->m_bAutoDelete = FALSE;
    doc->OnNewDocument();
    int before = 0, after = 0;
    doc->GetCodeBuffer().ReplaceCodes(0, 0, text.data(), n, before, after);
  }
  const tagVkCode letter = TessinCells(MongolianEscape(0x2C))[0];
  const int at = full.GetCodeCount();
  // Keystrokes until the store drops old records: each pair adds two.
  CUndoBuffer& store = full.GetUndoBuffer();
  for (int records = -2; store.GetRecordCount() == records + 2;) {
    records = store.GetRecordCount();
    TypeAndTakeBack(full, at, letter);
  }
  KeystrokePairs pairs;
  for (auto _ : state) {
    state.SetIterationTime(pairs.Next(empty, full, at, letter));
    empty.GetUndoBuffer().Clear();
  }
  const double emptyUs = KeystrokePairs::MedianMicroseconds(pairs.first);
  const double fullUs = KeystrokePairs::MedianMicroseconds(pairs.second);
  state.counters["records"] = store.GetRecordCount();
  state.counters["empty_us"] = emptyUs;
  state.counters["full_us"] = fullUs;
  state.counters["full_over_empty"] = fullUs / emptyUs;
}
BENCHMARK(BM_TypeWithAFullUndoStore)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A record as typing a letter into a word of six makes: six cells become
// seven.
CUndoRecord Record(int oldCells, int newCells) {
  CUndoRecord r;
  r.m_nOp = EDITOP_TYPE;
  r.m_nInsertCount = 1;
  r.m_WordRange.SetOldCodes(oldCells > 0 ? new tagVkCode[oldCells]() : nullptr, oldCells);
  r.m_WordRange.SetNewCodes(newCells > 0 ? new tagVkCode[newCells]() : nullptr, newCells);
  return r;
}

// The push of a paste of 50,000 cells into a store full of keystroke
// records: it drops some 3,200 of them.
void BM_PushPasteOverKeystrokes(benchmark::State& state) {
  const CUndoRecord keystroke = Record(6, 7);
  const CUndoRecord paste = Record(2, 50000);
  int dropped = 0;
  for (auto _ : state) {
    CUndoBuffer store;
    while (store.GetUsedSize() + CUndoBuffer::GetRecordSize(0, 0, 6, 7) <= CUndoBuffer::kBlockSize)
      store.Push(keystroke);
    const int records = store.GetRecordCount();
    auto start = std::chrono::high_resolution_clock::now();
    store.Push(paste);
    auto end = std::chrono::high_resolution_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    dropped = records + 1 - store.GetRecordCount();
  }
  state.counters["dropped"] = dropped;
}
BENCHMARK(BM_PushPasteOverKeystrokes)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
