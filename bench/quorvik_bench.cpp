// Words per second of the Mongolian word filter and word shaper over a list
// of real traditional and Todo words (mongolian_words.txt), the cost of the
// ligature pass, and the whole shaper beside HarfBuzz shaping the same words
// with Noto Sans Mongolian.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "byturns.h"
#include "quorvik/quorvik.h"

#ifdef QUORVIK_BENCH_FONT
#include <hb.h>
#endif

namespace {

struct Word {
  int script;
  std::vector<WORD> codes;
};

// Transliteration tokens of each script and the inner codes they stand for.
using Letters = std::map<std::string, std::vector<WORD>>;

const Letters& TraditionalLetters() {
  static const Letters letters = {
      {"a", {0x20}},  {"e", {0x21}},  {"i", {0x22}},  {"o", {0x23}},  {"u", {0x24}},  {"ö", {0x25}},
      {"ü", {0x26}},  {"ē", {0x27}},  {"n", {0x28}},  {"ng", {0x29}}, {"b", {0x2A}},  {"p", {0x2B}},
      {"q", {0x2C}},  {"k", {0x2C}},  {"γ", {0x2D}},  {"g", {0x2D}},  {"m", {0x2E}},  {"l", {0x2F}},
      {"s", {0x30}},  {"š", {0x31}},  {"t", {0x32}},  {"d", {0x33}},  {"č", {0x34}},  {"j", {0x35}},
      {"y", {0x36}},  {"r", {0x37}},  {"w", {0x38}},  {"f", {0x39}},  {"z", {0x3D}},  {"h", {0x3E}},
      {"-", {0xAD}},  {"_", {0x0E}},  {"1", {0x0B}},  {"2", {0x0C}},  {"3", {0x0D}},
  };
  return letters;
}

const Letters& TodoLetters() {
  static const Letters letters = {
      {"a", {0x20}},       {"e", {0x44}},       {"i", {0x45}},       {"o", {0x46}},       {"u", {0x47}},
      {"ö", {0x48}},       {"ü", {0x49}},       {"ā", {0x20, 0x43}}, {"ē", {0x44, 0x43}}, {"ī", {0x45, 0x43}},
      {"ō", {0x46, 0x43}}, {"ū", {0x47, 0x43}}, {"ȫ", {0x48, 0x43}}, {"ǖ", {0x49, 0x43}}, {"n", {0x28}},
      {"ng", {0x4A}},      {"b", {0x4B}},       {"p", {0x4C}},       {"q", {0x4D}},       {"x", {0x4D}},
      {"γ", {0x4E}},       {"m", {0x4F}},       {"l", {0x2F}},       {"s", {0x30}},       {"š", {0x31}},
      {"t", {0x50}},       {"d", {0x51}},       {"č", {0x52}},       {"j", {0x53}},       {"c", {0x54}},
      {"y", {0x55}},       {"w", {0x56}},       {"k", {0x57}},       {"g", {0x58}},       {"h", {0x59}},
      {"r", {0x37}},       {"z", {0x5C}},       {"-", {0xAD}},       {"_", {0x0E}},       {"1", {0x0B}},
      {"2", {0x0C}},       {"3", {0x0D}},
  };
  return letters;
}

// Inner codes of a transliterated word, longest token first.
std::vector<WORD> Transliterate(const std::string& text, const Letters& letters) {
  std::vector<WORD> codes;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t best = 0;
    const std::vector<WORD>* found = nullptr;
    for (size_t len = 1; len <= 4 && pos + len <= text.size(); ++len) {
      auto it = letters.find(text.substr(pos, len));
      if (it != letters.end()) {
        best = len;
        found = &it->second;
      }
    }
    if (!found) throw std::runtime_error("unknown letter in word list: " + text);
    codes.insert(codes.end(), found->begin(), found->end());
    pos += best;
  }
  return codes;
}

bool IsBack(const std::string& stem) {
  for (const char* v : {"a", "o", "u", "ā", "ō", "ū"})
    if (stem.find(v) != std::string::npos) return true;
  return false;
}

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

const std::vector<Word>& WordList() {
  static const std::vector<Word> words = [] {
    std::ifstream in(QUORVIK_WORD_LIST);
    if (!in) throw std::runtime_error("cannot open " QUORVIK_WORD_LIST);
    std::vector<Word> list;
    int script = -1;
    std::vector<std::string> back, front;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      if (line == "[traditional]") script = 0;
      if (line == "[todo]") script = 1;
      if (line[0] == '[') continue;
      const Letters& letters = script == 1 ? TodoLetters() : TraditionalLetters();
      std::vector<std::string> fields = Fields(line);
      if (fields.empty()) continue;
      std::string head = fields[0];
      fields.erase(fields.begin());
      if (head == "back:") {
        back = fields;
      } else if (head == "front:") {
        front = fields;
      } else if (head == "=") {
        for (const std::string& w : fields) list.push_back({script, Transliterate(w, letters)});
      } else {
        fields.insert(fields.begin(), head);
        for (const std::string& stem : fields) {
          list.push_back({script, Transliterate(stem, letters)});
          for (const std::string& suffix : IsBack(stem) ? back : front)
            list.push_back({script, Transliterate(stem + suffix, letters)});
        }
      }
    }
    return list;
  }();
  return words;
}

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

// The filter alone.
void WordFilt(benchmark::State& state) {
  const std::vector<Word>& words = WordList();
  std::vector<WORD> out(LongestWord(words));
  std::vector<int> map(out.size());
  for (auto _ : state) {
    for (const Word& w : words) {
      int count = 0;
      VkCMngWordFilt(w.script, w.codes.data(), static_cast<int>(w.codes.size()), out.data(), &count,
                     map.data());
      benchmark::DoNotOptimize(count);
    }
  }
  CountWords(state, words.size());
}
BENCHMARK(WordFilt);

// The whole shaper on every word: filter, then shape with the ligature flag
// (font 12, the font with the long list of ligatures).
class Shaper {
 public:
  explicit Shaper(const std::vector<Word>& words)
      : words_(words), filtered_(LongestWord(words)), shaped_(filtered_.size()), map_(filtered_.size()) {}

  size_t ShapeAll(int ligature) {
    size_t total = 0;
    for (const Word& w : words_) {
      int count = 0;
      VkCMngWordFilt(w.script, w.codes.data(), static_cast<int>(w.codes.size()), filtered_.data(), &count,
                     nullptr);
      int shapedCount = 0;
      VkCMngWordVary(w.script, filtered_.data(), count, ligature, 12, shaped_.data(), &shapedCount, map_.data());
      benchmark::DoNotOptimize(shaped_.data());
      total += static_cast<size_t>(shapedCount);
    }
    return total;
  }

 private:
  const std::vector<Word>& words_;
  std::vector<WORD> filtered_, shaped_;
  std::vector<int> map_;
};

// What the code model does for every word: filter, then shape (argument:
// the ligature flag).
void WordFiltAndVary(benchmark::State& state) {
  const std::vector<Word>& words = WordList();
  Shaper shaper(words);
  const int ligature = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(shaper.ShapeAll(ligature));
  CountWords(state, words.size());
}
BENCHMARK(WordFiltAndVary)->Arg(0)->Arg(1);

// The ligature flag on beside off, in the same iterations: what the second
// pass costs, as the ratio of the two times.
void LigatureCost(benchmark::State& state) {
  const std::vector<Word>& words = WordList();
  Shaper shaper(words);
  const std::vector<double> s = ByTurns(state, {
                                                   [&] { return shaper.ShapeAll(1); },
                                                   [&] { return shaper.ShapeAll(0); },
                                               });
  state.counters["on_over_off"] = s[0] / s[1];
  CountWords(state, words.size());
}
BENCHMARK(LigatureCost);

#ifdef QUORVIK_BENCH_FONT
// HarfBuzz shaping each word, as UTF-16, with Noto Sans Mongolian.
class HarfBuzzShaper {
 public:
  explicit HarfBuzzShaper(const std::vector<Word>& words) : buffer_(hb_buffer_create()) {
    hb_blob_t* blob = hb_blob_create_from_file(QUORVIK_BENCH_FONT);
    hb_face_t* face = hb_face_create(blob, 0);
    font_ = hb_font_create(face);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    for (const Word& w : words) {
      std::vector<uint16_t> text;
      // Inner codes are offsets in the Mongolian block; the narrow no-break
      // space is U+202F.
      for (WORD c : w.codes) text.push_back(c == 0xAD ? 0x202F : VkCMngInnerCodeToUNICode(c));
      texts_.push_back(text);
    }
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
    for (const std::vector<uint16_t>& text : texts_) {
      hb_buffer_clear_contents(buffer_);
      hb_buffer_add_utf16(buffer_, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
      hb_buffer_set_script(buffer_, HB_SCRIPT_MONGOLIAN);
      hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
      hb_buffer_set_language(buffer_, hb_language_from_string("mn", -1));
      hb_shape(font_, buffer_, nullptr, 0);
      total += hb_buffer_get_length(buffer_);
    }
    return total;
  }

 private:
  hb_font_t* font_;
  hb_buffer_t* buffer_;
  std::vector<std::vector<uint16_t>> texts_;
};

// The whole shaper (ligatures on) beside HarfBuzz on the same words, in the
// same iterations: how many times as many words a second it shapes.
void ShaperVsHarfBuzz(benchmark::State& state) {
  const std::vector<Word>& words = WordList();
  Shaper shaper(words);
  HarfBuzzShaper harfBuzz(words);
  if (!harfBuzz.Usable()) {
    state.SkipWithError("cannot load " QUORVIK_BENCH_FONT);
    return;
  }
  const std::vector<double> s = ByTurns(state, {
                                                   [&] { return shaper.ShapeAll(1); },
                                                   [&] { return harfBuzz.ShapeAll(); },
                                               });
  const double turns = static_cast<double>(state.iterations()) * static_cast<double>(words.size());
  state.counters["shaper_words/s"] = turns / s[0];
  state.counters["harfbuzz_words/s"] = turns / s[1];
  state.counters["shaper_over_harfbuzz"] = s[1] / s[0];
}
BENCHMARK(ShaperVsHarfBuzz);
#endif

}  // namespace

BENCHMARK_MAIN();
