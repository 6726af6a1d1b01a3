// Words per second of the Mongolian word filter and word shaper over a list
// of real traditional and Todo words (mongolian_words.txt) and over the
// words of the benchmarks' 1 MB corpus (an argument of 1 for the words), the cost of
// the ligature pass, and the whole shaper beside HarfBuzz shaping the same
// words with Noto Sans Mongolian.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "benchcorpus/Corpus.h"
#include "byturns.h"
#include "quorvik/quorvik.h"

#ifdef QUORVIK_BENCH_FONT
#include <hb.h>
#endif

namespace {

using Word = benchcorpus::MongolianWord;

// The real words of the word list.
const std::vector<Word>& WordList() { return benchcorpus::RealWords(); }

// The Mongolian words of the 1 MB corpus, as they stand in it.
const std::vector<Word>& CorpusWordList() {
  static const std::vector<Word> words = benchcorpus::CorpusWords(1 << 20);
  return words;
}

// The real words (0) or the corpus's (1).
const std::vector<Word>& Words(int64_t which) { return which ? CorpusWordList() : WordList(); }

size_t LongestWord(const std::vector<Word>& words) {
  size_t longest = 0;
  for (const Word& w : words) longest = std::max(longest, w.codes.size());
  return longest;
}

void CountWords(benchmark::State& state, size_t words) {
  state.counters["words/s"] =
      benchmark::Counter(static_cast<double>(words) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["words"] = static_cast<double>(words);
}

// Words whose codes lie one after another in one array, as the cells of a
// text do, so that a shaper reads them as it reads a text.
template <typename Unit>
struct FlatWords {
  struct Span {
    int script;
    size_t at;
    int length;
  };
  std::vector<Span> words;
  std::vector<Unit> units;
  // `add(word, units)` appends the word's units.
  template <typename Add>
  FlatWords(const std::vector<Word>& list, Add add) {
    for (const Word& w : list) {
      const size_t at = units.size();
      add(w, units);
      words.push_back({w.script, at, static_cast<int>(units.size() - at)});
    }
  }
  const Unit* of(const Span& w) const { return units.data() + w.at; }
};

FlatWords<WORD> FlatCodes(const std::vector<Word>& words) {
  return FlatWords<WORD>(words, [](const Word& w, std::vector<WORD>& u) { u.insert(u.end(), w.codes.begin(), w.codes.end()); });
}

// The filter alone.
void WordFilt(benchmark::State& state) {
  const std::vector<Word>& list = Words(state.range(0));
  const FlatWords<WORD> words = FlatCodes(list);
  std::vector<WORD> out(LongestWord(list));
  std::vector<int> map(out.size());
  for (auto _ : state) {
    for (const auto& w : words.words) {
      int count = 0;
      VkCMngWordFilt(w.script, words.of(w), w.length, out.data(), &count, map.data());
      benchmark::DoNotOptimize(count);
    }
  }
  CountWords(state, list.size());
}
BENCHMARK(WordFilt)->Arg(0)->Arg(1);

// The whole shaper on every word: filter, then shape with the ligature flag
// (font 12, the font with the long list of ligatures).
class Shaper {
 public:
  explicit Shaper(const std::vector<Word>& words)
      : words_(FlatCodes(words)), filtered_(LongestWord(words)), shaped_(filtered_.size()), map_(filtered_.size()) {}

  size_t ShapeAll(int ligature) {
    size_t total = 0;
    for (const auto& w : words_.words) {
      int count = 0;
      VkCMngWordFilt(w.script, words_.of(w), w.length, filtered_.data(), &count, nullptr);
      int shapedCount = 0;
      VkCMngWordVary(w.script, filtered_.data(), count, ligature, 12, shaped_.data(), &shapedCount, map_.data());
      benchmark::DoNotOptimize(shaped_.data());
      total += static_cast<size_t>(shapedCount);
    }
    return total;
  }

 private:
  const FlatWords<WORD> words_;
  std::vector<WORD> filtered_, shaped_;
  std::vector<int> map_;
};

// What the code model does for every word: filter, then shape (arguments:
// the ligature flag, and the words).
void WordFiltAndVary(benchmark::State& state) {
  const std::vector<Word>& words = Words(state.range(1));
  Shaper shaper(words);
  const int ligature = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(shaper.ShapeAll(ligature));
  CountWords(state, words.size());
}
BENCHMARK(WordFiltAndVary)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

// The ligature flag on beside off, in the same iterations: what the second
// pass costs, as the ratio of the two times.
void LigatureCost(benchmark::State& state) {
  const std::vector<Word>& words = Words(state.range(0));
  Shaper shaper(words);
  const std::vector<double> s = ByTurns(state, {
                                                   [&] { return shaper.ShapeAll(1); },
                                                   [&] { return shaper.ShapeAll(0); },
                                               });
  state.counters["on_over_off"] = s[0] / s[1];
  CountWords(state, words.size());
}
BENCHMARK(LigatureCost)->Arg(0)->Arg(1);

#ifdef QUORVIK_BENCH_FONT
// HarfBuzz shaping each word, as UTF-16, with Noto Sans Mongolian.
class HarfBuzzShaper {
 public:
  explicit HarfBuzzShaper(const std::vector<Word>& words)
      : buffer_(hb_buffer_create()), texts_(words, [](const Word& w, std::vector<uint16_t>& text) {
          // Inner codes are offsets in the Mongolian block; the narrow
          // no-break space is U+202F; a selector folded into a letter's code
          // (its high byte) follows the letter.
          for (WORD c : w.codes) {
            const WORD low = c & 0xFF, high = c >> 8;
            text.push_back(low == 0xAD ? 0x202F : VkCMngInnerCodeToUNICode(low));
            if (high) text.push_back(VkCMngInnerCodeToUNICode(high));
          }
        }) {
    hb_blob_t* blob = hb_blob_create_from_file(QUORVIK_BENCH_FONT);
    hb_face_t* face = hb_face_create(blob, 0);
    font_ = hb_font_create(face);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  ~HarfBuzzShaper() {
    hb_buffer_destroy(buffer_);
    hb_font_destroy(font_);
  }
  HarfBuzzShaper(const HarfBuzzShaper&) = delete;
  HarfBuzzShaper& operator=(const HarfBuzzShaper&) = delete;

  bool Usable() const { return hb_face_get_glyph_count(hb_font_get_face(font_)) > 0; }

  size_t ShapeAll() {
    size_t total = 0;
    for (const auto& w : texts_.words) {
      hb_buffer_clear_contents(buffer_);
      hb_buffer_add_utf16(buffer_, texts_.of(w), w.length, 0, w.length);
      hb_buffer_set_script(buffer_, HB_SCRIPT_MONGOLIAN);
      hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
      hb_buffer_set_language(buffer_, hb_language_from_string("mn", -1));
      hb_shape(font_, buffer_, nullptr, 0);
      total += hb_buffer_get_length(buffer_);
    }
    return total;
  }

 private:
  hb_buffer_t* buffer_;
  const FlatWords<uint16_t> texts_;
  hb_font_t* font_;
};

// The whole shaper (ligatures on) beside HarfBuzz on the same words, in the
// same iterations: how many times as many words a second it shapes, from
// the median turn of each on the thread's processor time (which a busy
// shared machine moves least).
void ShaperVsHarfBuzz(benchmark::State& state) {
  const std::vector<Word>& words = Words(state.range(0));
  Shaper shaper(words);
  HarfBuzzShaper harfBuzz(words);
  if (!harfBuzz.Usable()) {
    state.SkipWithError("cannot load " QUORVIK_BENCH_FONT);
    return;
  }
  const std::vector<double> s = MedianByTurns(state,
                                              {
                                                  [&] { return shaper.ShapeAll(1); },
                                                  [&] { return harfBuzz.ShapeAll(); },
                                              },
                                              ThreadSeconds);
  const double n = static_cast<double>(words.size());
  state.counters["shaper_words/s"] = n / s[0];
  state.counters["harfbuzz_words/s"] = n / s[1];
  state.counters["shaper_over_harfbuzz"] = s[1] / s[0];
}
BENCHMARK(ShaperVsHarfBuzz)->Arg(0)->Arg(1)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

}  // namespace

BENCHMARK_MAIN();
