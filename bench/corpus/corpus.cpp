// The varied text of the benchmarks: real words read from the word list,
// a letter model learnt from them, a vocabulary drawn from the model, and
// documents drawn from the vocabulary with Zipf-like frequencies.
#include "benchcorpus/Corpus.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/memory.h"
#include "zentor/VkFind.h"
#include "zentor/VkTessin.h"

namespace benchcorpus {
namespace {

// ---- The word list ------------------------------------------------------------

// Transliteration tokens of each script and the inner codes they stand for.
using Letters = std::map<std::string, std::vector<WORD>>;

// Built once, on the first call. Several tokens share a code (q and k, γ and g), so the word list
// may spell a letter either way and get the same codes.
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

// Unlike the traditional table, the long vowels here are two codes each: the short vowel's code
// followed by 0x43. A word can therefore have more codes than letters.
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
  // Each step matches the longest token that starts at pos, appends its codes and moves past it.
  // Tokens are compared as bytes, so a letter such as ö, two bytes in UTF-8, is met at len 2.
  std::vector<WORD> codes;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t best = 0;
    const std::vector<WORD>* found = nullptr;
    // A longer match overwrites a shorter one, so "nga" reads as "ng" then "a", not "n", "g", "a".
    for (size_t len = 1; len <= 4 && pos + len <= text.size(); ++len) {
      auto it = letters.find(text.substr(pos, len));
      if (it != letters.end()) {
        best = len;
        found = &it->second;
      }
    }
    // A single unmatched byte fails the whole word list, because WordList's constructor lets this
    // escape.
    if (!found) throw std::runtime_error("unknown letter in word list: " + text);
    codes.insert(codes.end(), found->begin(), found->end());
    pos += best;
  }
  return codes;
}

// The harmony of a stem is judged on its transliteration text: any of these vowels anywhere makes
// it back.
bool IsBackStem(const std::string& stem) {
  for (const char* v : {"a", "o", "u", "ā", "ō", "ū"})
    if (stem.find(v) != std::string::npos) return true;
  return false;
}

// Splits on whitespace; a line of blanks gives no fields.
std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

// The word list read once: its stems and suffixes by script, and every real
// word (each stem alone and with each suffix of its harmony).
struct WordList {
  struct Script {
    std::vector<std::vector<WORD>> stems;
    std::vector<std::vector<WORD>> back, front;  // suffixes by vowel harmony
  };
  Script scripts[2];
  // The real words of both scripts in file order: plain stems, stems with suffixes, and "=" words.
  std::vector<MongolianWord> words;

  // Lines before the first section header are skipped. A "back:" or "front:" line replaces the
  // suffix strings used by the stems that follow, and adds its transliterated suffixes to the
  // current script's lists. A "=" line adds its words as they stand. Any other line is a list of
  // stems.
  WordList() {
    std::ifstream in(BENCH_CORPUS_WORD_LIST);
    if (!in) throw std::runtime_error("cannot open " BENCH_CORPUS_WORD_LIST);
    int script = -1;
    std::vector<std::string> back, front;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      if (line == "[traditional]") script = 0;
      if (line == "[todo]") script = 1;
      // A header line sets the script and is then skipped here. So is any line while no header has
      // been seen (script still -1).
      if (line[0] == '[' || script < 0) continue;
      const Letters& letters = script == 1 ? TodoLetters() : TraditionalLetters();
      Script& s = scripts[script];
      std::vector<std::string> fields = Fields(line);
      if (fields.empty()) continue;
      std::string head = fields[0];
      fields.erase(fields.begin());
      if (head == "back:" || head == "front:") {
        (head == "back:" ? back : front) = fields;
        auto& into = head == "back:" ? s.back : s.front;
        for (const std::string& f : fields) into.push_back(Transliterate(f, letters));
      } else if (head == "=") {
        for (const std::string& w : fields) words.push_back({script, Transliterate(w, letters)});
      } else {
        // The first field was taken off as a possible keyword, so it is put back as the first
        // stem.
        fields.insert(fields.begin(), head);
        for (const std::string& stem : fields) {
          s.stems.push_back(Transliterate(stem, letters));
          words.push_back({script, s.stems.back()});
          // The suffix is joined to the stem before transliterating, so tokens may span the join.
          // For example, a stem ending in n with a suffix starting with g reads "ng" as one token.
          for (const std::string& suffix : IsBackStem(stem) ? back : front)
            words.push_back({script, Transliterate(stem + suffix, letters)});
        }
      }
    }
  }
};

// The file is read once per process; a function-local static is initialised on one thread even
// when callers race.
const WordList& TheWordList() {
  static const WordList list;
  return list;
}

// ---- Drawing ------------------------------------------------------------------

// A small generator of its own (splitmix64), so that a seed gives the same
// text with every standard library.
class Random {
 public:
  // The seed is spread by a fixed multiply and add, so small neighbouring seeds such as 1 and 2
  // start far apart.
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next() {
    // Each call advances the state by a fixed step and mixes it; the same seed always yields the
    // same sequence.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // True with probability p: p of 0 never fires, p of 1 always does, since Unit is below 1.
  bool Chance(double p) { return Unit() < p; }

 private:
  uint64_t state_;
};

// Ranks 0..n-1 drawn with weight 1 / (rank + shift)^exponent (Zipf-Mandelbrot,
// as word frequencies of real text fall off).
class Zipf {
 public:
  // cumulative_[r] ends up as the share of weight in ranks 0..r. For example, with n 3, exponent 1
  // and shift 1, the weights 1, 1/2 and 1/3 sum to 11/6, giving about 0.545, 0.818 and 1.
  Zipf(size_t n, double exponent, double shift) : cumulative_(n) {
    double sum = 0;
    // A larger shift flattens the top ranks. The document maker uses 2.7 for words, and Chinese
    // uses 5.0 for characters.
    for (size_t r = 0; r < n; ++r) cumulative_[r] = sum += 1.0 / std::pow(static_cast<double>(r) + shift, exponent);
    for (double& c : cumulative_) c /= sum;
  }
  size_t Draw(Random& random) const {
    const double u = random.Unit();
    // The first rank whose cumulative share exceeds u. With the shares above, u = 0.6 gives rank
    // 1.
    const size_t r = static_cast<size_t>(std::upper_bound(cumulative_.begin(), cumulative_.end(), u) - cumulative_.begin());
    // Rounding can leave the last share just under 1, so a u above it is clamped to the last rank.
    return r < cumulative_.size() ? r : cumulative_.size() - 1;
  }

 private:
  std::vector<double> cumulative_;
};

// Inner codes of Mongolian controls and punctuation.
constexpr WORD kFVS[3] = {0x0B, 0x0C, 0x0D};
constexpr WORD kMVS = 0x0E;
constexpr WORD kZWNJ = 0x1E;
constexpr WORD kZWJ = 0x1F;
constexpr WORD kNNBSP = 0xAD;
constexpr WORD kComma = 0x02;
constexpr WORD kFullStop = 0x03;
constexpr WORD kFirstDigit = 0x10;

// A zeroed cell with only type, script and code set; its kind is left for callers such as
// LettersOf to fill in.
tagVkCode MongolianCell(int script, WORD code) {
  tagVkCode c{};
  c.Type = VKCODE_MONGOLIAN;
  c.Script = static_cast<BYTE>(script);
  c.Code = code;
  return c;
}

// The letters of a script as the code model classifies them (so every letter
// the shaper takes is among them).
std::vector<WORD> LettersOf(int script) {
  // Every code below 0xB0 is tried. The code model classifies each one, and those it calls letters
  // are kept for the model's random substitutions.
  std::vector<WORD> letters;
  for (WORD code = 0; code < 0xB0; ++code) {
    tagVkCode c = MongolianCell(script, code);
    VkCodeSetKind(c);
    if (c.WordClass == VKWORD_LETTER) letters.push_back(code);
  }
  return letters;
}

bool IsBackWord(int script, const std::vector<WORD>& codes) {
  for (WORD c : codes) {
    // The low byte alone is compared, because Draw may fold a selector into the high byte of a
    // letter's code.
    const WORD l = c & 0xFF;
    if (l == 0x20 || (script == 0 && (l == 0x23 || l == 0x24)) || (script == 1 && (l == 0x46 || l == 0x47)))
      return true;
  }
  return false;
}

// A letter model of one script: which letter follows the two before it in
// the real stems (the start of a word counts as a letter of its own, and so
// does the end).
class LetterModel {
 public:
  // The model is built from the script's stems, not from the suffixed words. Suffixes are kept
  // apart and added whole by Draw.
  LetterModel(int script, const WordList::Script& words) : script_(script), letters_(LettersOf(script)) {
    for (const std::vector<WORD>& stem : words.stems) {
      // Two start marks stand for the letters before the first, so a word's first letter is drawn
      // from what follows (start, start).
      WORD a = kStart, b = kStart;
      for (WORD c : stem) {
        // Controls are left out of the history, so a selector or separator inside a stem does not
        // break a letter pair.
        if (IsControl(c)) continue;
        next_[Key(a, b)].push_back(c);
        a = b;
        b = c;
      }
      // The end mark is stored under the final pair, so the chance of ending after a pair follows
      // how often stems end there.
      next_[Key(a, b)].push_back(kEnd);
    }
    suffixes_[0] = words.front;
    suffixes_[1] = words.back;
  }

  // A new word: letters from the model, now and then a letter of the whole
  // script in place of the model's (loan words, rare letters), selectors
  // after letters (folded into the letter's code or as codes of their own),
  // a vowel separator before a final a or e, a joiner, and a suffix by
  // vowel harmony, most of them after a narrow no-break space.
  std::vector<WORD> Draw(Random& random) const {
    std::vector<WORD> codes;
    WORD a = kStart, b = kStart;
    // The walk stops when the pair was never seen, at an accepted end mark, or at 14 codes.
    for (;;) {
      auto it = next_.find(Key(a, b));
      if (it == next_.end()) break;
      WORD c = it->second[random.Below(it->second.size())];
      if (c == kEnd) {
        // An end is accepted at two or more codes. After one code it is accepted only when
        // Below(3) gives 0, about a third of the time, and it is never accepted at zero codes.
        // Otherwise one redraw is made.
        if (codes.size() >= 2 || codes.size() >= 1 + random.Below(3)) break;
        c = it->second[random.Below(it->second.size())];
        if (c == kEnd) break;
      }
      // The cap counts selector codes too, so a word can carry fewer than 14 letters.
      if (codes.size() >= 14) break;
      a = b;
      b = c;
      // The history already took the model's letter, so a substituted letter does not steer the
      // next draw.
      if (random.Chance(0.02)) c = letters_[random.Below(letters_.size())];
      codes.push_back(c);
      // The selector is the first of kFVS 60% of the time, the second 25% and the third 15%.
      if (random.Chance(0.04)) {
        const double u = random.Unit();
        const WORD fvs = kFVS[u < 0.6 ? 0 : (u < 0.85 ? 1 : 2)];
        // Half the time the selector goes into the high byte of the letter's own code; otherwise
        // it follows as a code of its own.
        if (random.Chance(0.5))
          codes.back() = static_cast<WORD>(fvs << 8 | (codes.back() & 0xFF));
        else
          codes.push_back(fvs);
      }
    }
    // When the very first pair was missing, the word gets one letter of the whole script.
    if (codes.empty()) codes.push_back(letters_[random.Below(letters_.size())]);
    // Only the traditional script gets this separator, and only for words of three or more codes
    // whose last low byte is 0x20 or 0x21.
    if (script_ == 0 && codes.size() >= 3 && random.Chance(0.3)) {
      const WORD last = codes.back() & 0xFF;
      if (last == 0x20 || last == 0x21) codes.insert(codes.end() - 1, kMVS);
    }
    // The joiner goes after the first code and before the last, never at either edge.
    if (codes.size() >= 3 && random.Chance(0.005))
      codes.insert(codes.begin() + static_cast<std::ptrdiff_t>(1 + random.Below(codes.size() - 1)),
                   random.Chance(0.5) ? kZWJ : kZWNJ);
    // suffixes_[1] holds the back suffixes and suffixes_[0] the front ones, matching the index
    // chosen here.
    const auto& suffixes = suffixes_[IsBackWord(script_, codes) ? 1 : 0];
    if (!suffixes.empty() && random.Chance(0.35)) {
      const std::vector<WORD>& s = suffixes[random.Below(suffixes.size())];
      codes.insert(codes.end(), s.begin(), s.end());
    }
    return codes;
  }

 private:
  // Both marks lie above any code that LettersOf accepts, so they never collide with a letter.
  static constexpr WORD kStart = 0xFFFF, kEnd = 0xFFFE;
  static bool IsControl(WORD c) { return c == kMVS || c == kNNBSP || c == kFVS[0] || c == kFVS[1] || c == kFVS[2]; }
  // Packs the two previous codes into one 32-bit key: a in the high half, b in the low.
  static uint32_t Key(WORD a, WORD b) { return static_cast<uint32_t>(a) << 16 | b; }
  int script_;
  std::vector<WORD> letters_;
  std::unordered_map<uint32_t, std::vector<WORD>> next_;
  std::vector<std::vector<WORD>> suffixes_[2];
};

// The words a document draws from, most common first: the real words, in an
// order of their own, then words from the letter models, all distinct.
constexpr size_t kVocabularyWords = 400000;
constexpr double kTodoShare = 0.15;

// The real words come first in a seeded shuffle. Then model words are added until kVocabularyWords
// are held. A word drawn again is dropped, so the loop runs until enough distinct ones appear.
std::vector<MongolianWord> MakeVocabulary(uint32_t seed) {
  const WordList& list = TheWordList();
  Random random(seed ^ 0x5A17u);
  std::vector<MongolianWord> words = list.words;
  // Fisher–Yates: each position from the end swaps with a uniform one at or before it.
  for (size_t i = words.size(); i > 1; --i) std::swap(words[i - 1], words[random.Below(i)]);
  std::unordered_set<std::u16string> known;
  // The script leads the key, so the same codes in the two scripts count as different words.
  auto key = [](int script, const std::vector<WORD>& codes) {
    std::u16string k(1, static_cast<char16_t>(script));
    k.append(codes.begin(), codes.end());
    return k;
  };
  for (const MongolianWord& w : words) known.insert(key(w.script, w.codes));
  const LetterModel models[2] = {LetterModel(0, list.scripts[0]), LetterModel(1, list.scripts[1])};
  while (words.size() < kVocabularyWords) {
    const int script = random.Chance(kTodoShare) ? 1 : 0;
    std::vector<WORD> codes = models[script].Draw(random);
    if (known.insert(key(script, codes)).second) words.push_back({script, std::move(codes)});
  }
  return words;
}

// Built once per seed and kept for the process. The lock makes a racing caller wait for the same
// vector instead of building a second one.
const std::vector<MongolianWord>& Vocabulary(uint32_t seed) {
  static std::mutex lock;
  static std::map<uint32_t, std::unique_ptr<std::vector<MongolianWord>>> made;
  std::lock_guard<std::mutex> hold(lock);
  auto& v = made[seed];
  if (!v) v.reset(new std::vector<MongolianWord>(MakeVocabulary(seed)));
  return *v;
}

// Common Latin words of technical and ordinary text.
const char* const kLatinWords[] = {
    "the",     "of",      "and",    "to",       "in",        "a",        "is",       "that",   "for",
    "it",      "as",      "with",   "was",      "on",        "be",       "by",       "this",   "are",
    "from",    "or",      "text",   "editor",   "document",  "file",     "line",     "page",   "font",
    "Mongol",  "script",  "word",   "letter",   "version",   "window",   "print",    "save",   "open",
    "Unicode", "GBK",     "table",  "report",   "chapter",   "section",  "figure",   "number", "year",
    "Hohhot",  "Ulaanbaatar", "university", "library", "history", "language", "dictionary", "system", "data",
};

// A Latin word: one of the common ones, or made of letters.
std::string LatinWord(Random& random) {
  // Four fifths of the time the word is a common one; otherwise it is made of 2 to 10 letters.
  const size_t n = sizeof kLatinWords / sizeof kLatinWords[0];
  if (random.Chance(0.8)) return kLatinWords[random.Below(n)];
  std::string w;
  const size_t length = 2 + random.Below(9);
  static const char kLetters[] = "etaoinshrdlcumwfgypbvkjxqz";
  // The smaller of two uniform indices favours the front of the string: index 0 comes up about
  // 7.5% of the time, index 25 about once in 676.
  for (size_t i = 0; i < length; ++i) w += kLetters[std::min(random.Below(26), random.Below(26))];
  // The first letter is always lower case here, so shifting it by 'A' - 'a' capitalises it.
  if (random.Chance(0.1)) w[0] = static_cast<char>(w[0] - 'a' + 'A');
  return w;
}

// Chinese characters: the first level of GB2312 (rows B0-D7) by a Zipf-like
// frequency over an order of their own, and now and then a character of the
// GBK extension (lead bytes 81-A0).
class Chinese {
 public:
  // Rows B0 to D6 give 39 × 94 codes, and row D7 stops at F9 for 89 more: 3666 + 89 = 3755,
  // matching kCount.
  explicit Chinese(Random& random) : zipf_(kCount, 1.0, 5.0) {
    for (unsigned row = 0xB0; row <= 0xD7; ++row)
      for (unsigned col = 0xA1; col <= 0xFE; ++col)
        if (row != 0xD7 || col <= 0xF9) codes_.push_back(static_cast<WORD>(row << 8 | col));
    // A seeded shuffle, so which character gets the top Zipf rank depends on the document's seed.
    for (size_t i = codes_.size(); i > 1; --i) std::swap(codes_[i - 1], codes_[random.Below(i)]);
  }
  WORD Draw(Random& random) const {
    // 3% of characters come from lead bytes 0x81 to 0xA0. Their trail bytes run from 0x40 to 0xFE,
    // with 0x7F moved up to 0x80.
    if (random.Chance(0.03)) {
      const unsigned lead = 0x81 + static_cast<unsigned>(random.Below(0x20));
      unsigned trail = 0x40 + static_cast<unsigned>(random.Below(0xBF));
      if (trail == 0x7F) ++trail;
      return static_cast<WORD>(lead << 8 | trail);
    }
    // The Zipf ranks and the code table both have kCount entries; the modulo keeps the index
    // within the table.
    return codes_[zipf_.Draw(random) % codes_.size()];
  }

 private:
  static constexpr size_t kCount = 3755;
  Zipf zipf_;
  std::vector<WORD> codes_;
};

// A zeroed cell with type, subtype and code set; Script stays 0.
tagVkCode Cell(int type, int subType, WORD code) {
  tagVkCode c{};
  c.Type = static_cast<BYTE>(type);
  c.SubType = static_cast<BYTE>(subType);
  c.Code = code;
  return c;
}

// Bytes of the Tessin form of a cell the generator makes.
size_t FormBytes(const tagVkCode& c) {
  // DocumentMaker sums these counts to decide when a document is long enough.
  switch (c.Type) {
    case VKCODE_ASCII: return 1;
    case VKCODE_MONGOLIAN: return 10;
    default: return 2;  // a double-byte character or a line break
  }
}

// Writes the lines of a document into cells until they take `bytes`.
class DocumentMaker {
 public:
  // With `mongolian` false, the lines that would be Mongolian are left out.
  DocumentMaker(uint32_t seed, size_t bytes, bool mongolian)
      : random_(seed), vocabulary_(Vocabulary(seed)), zipf_(vocabulary_.size(), 1.0, 2.7), chinese_(random_),
        bytes_(bytes), mongolian_(mongolian) {}

  // Each pass writes one line and its break, until the summed form bytes reach bytes_. 3% of lines
  // are empty, 75% Mongolian, 12% Chinese and the rest Latin.
  std::vector<tagVkCode> Make() {
    while (size_ < bytes_) {
      const double u = random_.Unit();
      if (u < 0.03) {
        // an empty line
      } else if (u < 0.78) {
        // Skipping a Mongolian line also skips its line break, so a document without Mongolian
        // holds no empty Mongolian lines.
        if (!mongolian_) continue;
        MongolianLine();
      } else if (u < 0.90) {
        ChineseLine();
      } else {
        LatinLine();
      }
      Put(Cell(VKCODE_CONTROL, VKSUB_LINEBREAK, 0));
    }
    // cells_ is moved out, and size_ has already reached bytes_, so a second call adds nothing.
    return std::move(cells_);
  }

 private:
  void Put(const tagVkCode& c) {
    cells_.push_back(c);
    size_ += FormBytes(c);
  }
  void Ascii(const std::string& s) {
    for (char ch : s) Put(Cell(VKCODE_ASCII, 0, static_cast<BYTE>(ch)));
  }
  void Space() { Put(Cell(VKCODE_ASCII, 0, ' ')); }

  // 4 to 31 items, separated by spaces. Each item is a Mongolian-digit number (2%), a Latin word
  // (2%), 1 to 4 Chinese characters (1%), or otherwise a vocabulary word.
  void MongolianLine() {
    const size_t words = 4 + random_.Below(28);
    for (size_t i = 0; i < words; ++i) {
      if (i > 0) Space();
      const double u = random_.Unit();
      if (u < 0.02) {
        // a number in Mongolian digits
        const size_t digits = 1 + random_.Below(4);
        for (size_t d = 0; d < digits; ++d)
          Put(MongolianCell(0, static_cast<WORD>(kFirstDigit + random_.Below(10))));
        continue;
      }
      if (u < 0.04) {
        Ascii(LatinWord(random_));
        continue;
      }
      if (u < 0.05) {
        const size_t n = 1 + random_.Below(4);
        for (size_t k = 0; k < n; ++k) Put(Cell(VKCODE_WDBC, VKSUB_CHINESE, chinese_.Draw(random_)));
        continue;
      }
      // Low ranks are the shuffled real words, so most running text is real words, with a long
      // tail of model words.
      const MongolianWord& w = vocabulary_[zipf_.Draw(random_)];
      for (WORD c : w.codes) Put(MongolianCell(w.script, c));
      if (random_.Chance(0.08)) Put(MongolianCell(w.script, kComma));
    }
    // The full stop is always given script 0, whatever the script of the line's words.
    Put(MongolianCell(0, kFullStop));
  }

  void ChineseLine() {
    // 8 to 67 characters, each followed by a full-width comma 8% of the time.
    const size_t n = 8 + random_.Below(60);
    for (size_t i = 0; i < n; ++i) {
      Put(Cell(VKCODE_WDBC, VKSUB_CHINESE, chinese_.Draw(random_)));
      if (random_.Chance(0.08)) Put(Cell(VKCODE_WDBC, VKSUB_SYMBOL, 0xA3AC));  // full-width comma
    }
    Put(Cell(VKCODE_WDBC, VKSUB_SYMBOL, 0xA1A3));  // ideographic full stop
  }

  void LatinLine() {
    // 3 to 17 items; 5% of them are numbers from 0 to 2999.
    const size_t n = 3 + random_.Below(15);
    for (size_t i = 0; i < n; ++i) {
      if (i > 0) Ascii(random_.Chance(0.07) ? ", " : " ");
      if (random_.Chance(0.05))
        Ascii(std::to_string(random_.Below(3000)));
      else
        Ascii(LatinWord(random_));
    }
    Ascii(".");
  }

  // The order matters: members are built in this order. vocabulary_ must exist before zipf_ takes
  // its size, and random_ before chinese_ shuffles with it.
  Random random_;
  const std::vector<MongolianWord>& vocabulary_;
  Zipf zipf_;
  Chinese chinese_;
  size_t bytes_, size_ = 0;
  bool mongolian_;
  std::vector<tagVkCode> cells_;
};

// Reads a Tessin text back into cells through the library's converter. The cells are copied out of
// its global block, which is then freed.
std::vector<tagVkCode> ReadTessin(const std::string& text) {
  HGLOBAL block = nullptr;
  int count = 0;
  if (!VkCodeTextRevConvert(VKTEXT_DEFAULT, text.data(), static_cast<int>(text.size()), block, count, nullptr))
    throw std::runtime_error("the corpus text does not read");
  std::vector<tagVkCode> cells;
  // No block means nothing was read, and the result is empty.
  if (block) {
    const tagVkCode* read = static_cast<const tagVkCode*>(GlobalLock(block));
    cells.assign(read, read + count);
    GlobalUnlock(block);
    GlobalFree(block);
  }
  return cells;
}

struct Document {
  std::string text;
  std::vector<tagVkCode> cells;
};

// Each size, seed and Mongolian flag is made once and kept. The document's cells are those read
// back from its own text, so they are what a load of that text gives.
const Document& TheDocument(size_t bytes, uint32_t seed, bool mongolian = true) {
  static std::mutex lock;
  static std::map<std::tuple<size_t, uint32_t, bool>, std::unique_ptr<Document>> made;
  std::lock_guard<std::mutex> hold(lock);
  auto& d = made[std::make_tuple(bytes, seed, mongolian)];
  if (!d) {
    // Checked before anything is cached, so a failed call leaves an empty slot that the next call
    // fills.
    if (!VkCodeIsLibraryReady()) throw std::runtime_error("the Mongolian library is not bound");
    d.reset(new Document);
    d->text = TessinText(DocumentMaker(seed, bytes, mongolian).Make());
    d->cells = ReadTessin(d->text);
  }
  return *d;
}

}  // namespace

const std::vector<MongolianWord>& RealWords() { return TheWordList().words; }

const std::vector<tagVkCode>& CorpusCells(size_t bytes, uint32_t seed) { return TheDocument(bytes, seed).cells; }

const std::string& CorpusText(size_t bytes, uint32_t seed) { return TheDocument(bytes, seed).text; }

// The 10 MiB document is repeated from its start until the count is reached. For example, a corpus
// of 4 cells asked for 10 gives 4, 4 and then 2. An empty corpus gives an empty result.
std::vector<tagVkCode> CorpusCellsOfCount(size_t cells, uint32_t seed) {
  const std::vector<tagVkCode>& corpus = CorpusCells(10 << 20, seed);
  std::vector<tagVkCode> text;
  text.reserve(cells);
  while (text.size() < cells && !corpus.empty()) {
    const size_t n = std::min(corpus.size(), cells - text.size());
    text.insert(text.end(), corpus.begin(), corpus.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return text;
}

// Writes CorpusCellsOfCount's cells as Tessin text.
std::string CorpusTextOfCells(size_t cells, uint32_t seed) { return TessinText(CorpusCellsOfCount(cells, seed)); }

// The document of the same size and seed, with the Mongolian lines left out.
const std::string& CorpusGbkText(size_t bytes, uint32_t seed) { return TheDocument(bytes, seed, false).text; }

// Each run starting at a varying-kind cell is taken up to the word end the library finds, and
// keeps the script of its first cell. Scanning resumes after that run.
std::vector<MongolianWord> CorpusWords(size_t bytes, uint32_t seed) {
  const std::vector<tagVkCode>& cells = CorpusCells(bytes, seed);
  std::vector<MongolianWord> words;
  const int n = static_cast<int>(cells.size());
  for (int i = 0; i < n;) {
    if (!VkCodeIsKindVary(cells[static_cast<size_t>(i)])) {
      ++i;
      continue;
    }
    const int end = VkCodeFindWordEnd(cells.data(), n, i);
    MongolianWord w{cells[static_cast<size_t>(i)].Script, {}};
    for (int k = i; k < end; ++k) w.codes.push_back(static_cast<WORD>(cells[static_cast<size_t>(k)].Code));
    words.push_back(std::move(w));
    i = end;
  }
  return words;
}

// One piece holds every real word once, each followed by a space, except that every twelfth ends
// its line. The piece is repeated whole, so the text can pass bytes by up to one piece.
std::string RealWordsText(size_t bytes) {
  std::vector<tagVkCode> piece;
  const std::vector<MongolianWord>& words = RealWords();
  for (size_t i = 0; i < words.size(); ++i) {
    for (WORD c : words[i].codes) piece.push_back(MongolianCell(words[i].script, c));
    piece.push_back(i % 12 == 11 ? Cell(VKCODE_CONTROL, VKSUB_LINEBREAK, 0) : Cell(VKCODE_ASCII, 0, ' '));
  }
  const std::string one = TessinText(piece);
  std::string text;
  text.reserve(bytes + one.size());
  while (text.size() < bytes && !one.empty()) text += one;
  return text;
}

// Empty cells give an empty string without calling the converter; otherwise the converter's block
// is copied and freed.
std::string TessinText(const std::vector<tagVkCode>& cells) {
  HGLOBAL block = nullptr;
  int length = 0;
  if (cells.empty()) return std::string();
  if (!VkCodeTextConvert(VKTEXT_DEFAULT, cells.data(), static_cast<int>(cells.size()), nullptr, block, length))
    throw std::runtime_error("the corpus cells do not write");
  std::string text(static_cast<const char*>(GlobalLock(block)), static_cast<size_t>(length));
  GlobalUnlock(block);
  GlobalFree(block);
  return text;
}

// Words are found as in CorpusWords. Distinct words are keyed by script and codes. Line breaks are
// counted only on cells the scan stops at, not inside a word's run.
CorpusCounts CountCorpus(const std::vector<tagVkCode>& cells) {
  CorpusCounts counts;
  std::set<std::pair<int, std::vector<WORD>>> distinct;
  const int n = static_cast<int>(cells.size());
  for (int i = 0; i < n;) {
    const tagVkCode& c = cells[static_cast<size_t>(i)];
    if (VkCodeIsKindLineBreak(c)) ++counts.lines;
    if (!VkCodeIsKindVary(c)) {
      ++i;
      continue;
    }
    const int end = VkCodeFindWordEnd(cells.data(), n, i);
    std::vector<WORD> codes;
    for (int k = i; k < end; ++k) codes.push_back(static_cast<WORD>(cells[static_cast<size_t>(k)].Code));
    ++counts.mongolianWords;
    distinct.insert({c.Script, std::move(codes)});
    i = end;
  }
  counts.distinctWords = distinct.size();
  return counts;
}

}  // namespace benchcorpus
