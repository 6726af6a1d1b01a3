// The cost of one typed cell through the document's edit operation: undo
// ranges, the undo record, the buffer change and the re-shaping of the
// touched Mongolian word, in documents of 10 thousand and 1 million cells;
// the same keystroke in a document with a version file, which journals it
// at byte offsets, against the keystroke without; and the undo store's push
// of a large paste that drops thousands of keystroke records.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "benchcorpus/Corpus.h"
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

// The same keystroke into two documents of the same text, one without a
// path and one opened from a file with a version file beside it, which
// journals every edit with the byte offsets of its text.  The iteration time
// is the journaled keystroke's; the counter journaled_over_plain is the ratio
// of the two (at most 1.5 at a million cells).
void BM_TypeOneCellJournaled(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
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

    const int at = MiddleOfAWord(plain);
    const tagVkCode letter = TessinCells(MongolianEscape(0x2C))[0];
    double plainSeconds = 0, journaledSeconds = 0;
    for (auto _ : state) {
      plainSeconds += TypeAndTakeBack(plain, at, letter);
      const double seconds = TypeAndTakeBack(journaled, at, letter);
      journaledSeconds += seconds;
      state.SetIterationTime(seconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["cells"] = n;
    state.counters["plain_us"] = 1e6 * plainSeconds / iterations;
    state.counters["journaled_us"] = 1e6 * journaledSeconds / iterations;
    state.counters["journaled_over_plain"] = journaledSeconds / plainSeconds;
  }
  testsupport::RemoveTree(dir);
}
BENCHMARK(BM_TypeOneCellJournaled)->Arg(10000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
