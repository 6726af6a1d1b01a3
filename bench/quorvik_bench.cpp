// Words per second of the Mongolian word filter and word shaper over a list
// of real traditional and Todo words (mongolian_words.txt).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "quorvik/quorvik.h"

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

// What the code model does for every word: filter, then shape (argument:
// the ligature flag).
void WordFiltAndVary(benchmark::State& state) {
  const std::vector<Word>& words = WordList();
  std::vector<WORD> filtered(LongestWord(words));
  std::vector<WORD> shaped(filtered.size());
  std::vector<int> map(filtered.size());
  int ligature = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (const Word& w : words) {
      int count = 0;
      VkCMngWordFilt(w.script, w.codes.data(), static_cast<int>(w.codes.size()), filtered.data(), &count,
                     nullptr);
      int shapedCount = 0;
      VkCMngWordVary(w.script, filtered.data(), count, ligature, 12, shaped.data(), &shapedCount, map.data());
      benchmark::DoNotOptimize(shaped.data());
      benchmark::DoNotOptimize(shapedCount);
    }
  }
  CountWords(state, words.size());
}
BENCHMARK(WordFiltAndVary)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
