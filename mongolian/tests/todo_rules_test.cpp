// The Todo letters of the word shaper: every letter in every position, the
// variation selectors the Unicode standard defines for them, the circle
// letters with their vowels, the default ligature list over real words, and
// Noto Sans Mongolian shaped by HarfBuzz as a second opinion on the forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "NotoReference.h"
#include "glyphs.h"
#include "quorvik/quorvik.h"
#include "testing/Hex.h"
#include "testing/Reference.h"
#include "varyrule.h"
#include "wordvary.h"

namespace {

using namespace quorvik;

constexpr int kTodo = 1;
[[maybe_unused]] constexpr WORD NEXT = VKVARY_MERGED_NEXT;
constexpr WORD PREV = VKVARY_MERGED_PREV;

using testsupport::Hex;

// --- Words ------------------------------------------------------------------
// Words are written in a transliteration, one character a code:
//   vowels a e i o u, O (ö), U (ü), ':' the long vowel sign;
//   n l s, x (sha), c (cha 1834), r, v (wa 1838), L (lha), N (ang), b, p,
//   q, g, m, t, d, C (Todo cha 1852), j, Z (tsa), y, w (Todo wa 1856), k,
//   G (gaa), h, J (jia), Y (nia), z (dza), '-' nirugu;
//   1 2 3: FVS1-3 after the letter, '_' NNBSP, '+' ZWJ, '|' ZWNJ, '~' MVS.

WORD CodeOf(char c) {
  static const std::map<char, WORD> codes = {
      {'a', 0x20}, {'e', 0x44}, {'i', 0x45}, {'o', 0x46}, {'u', 0x47}, {'O', 0x48}, {'U', 0x49}, {':', 0x43},
      {'n', 0x28}, {'l', 0x2F}, {'s', 0x30}, {'x', 0x31}, {'c', 0x34}, {'r', 0x37}, {'v', 0x38}, {'L', 0x40},
      {'N', 0x4A}, {'b', 0x4B}, {'p', 0x4C}, {'q', 0x4D}, {'g', 0x4E}, {'m', 0x4F}, {'t', 0x50}, {'d', 0x51},
      {'C', 0x52}, {'j', 0x53}, {'Z', 0x54}, {'y', 0x55}, {'w', 0x56}, {'k', 0x57}, {'G', 0x58}, {'h', 0x59},
      {'J', 0x5A}, {'Y', 0x5B}, {'z', 0x5C}, {'-', 0x0A}, {'1', 0x0B}, {'2', 0x0C}, {'3', 0x0D}, {'_', 0xAD},
      {'+', 0x1F}, {'|', 0x1E}, {'~', 0x0E},
  };
  auto it = codes.find(c);
  EXPECT_NE(it, codes.end()) << "no code for '" << c << "'";
  return it == codes.end() ? 0x00 : it->second;
}

// The inner codes of a word as typed, before filtering.
std::vector<WORD> Typed(const std::string& latin) {
  std::vector<WORD> codes;
  for (char c : latin) codes.push_back(CodeOf(c));
  return codes;
}

struct Shaped {
  std::vector<WORD> typed;     // as typed
  std::vector<WORD> filtered;  // after the word filter: selectors folded into letters
  std::vector<int> typedIndex;  // of each filtered code
  std::vector<WORD> forms;     // first pass (or both passes)
};

Shaped Shape(const std::string& latin, int ligature = 0) {
  Shaped s;
  s.typed = Typed(latin);
  int n = static_cast<int>(s.typed.size());
  s.filtered.resize(n);
  s.typedIndex.resize(n);
  int count = 0;
  VkCMngWordFilt(kTodo, s.typed.data(), n, s.filtered.data(), &count, s.typedIndex.data());
  s.filtered.resize(count);
  s.typedIndex.resize(count);
  s.forms.resize(count);
  int out = 0;
  VkCMngWordVary(kTodo, s.filtered.data(), count, ligature, 0, s.forms.data(), &out, nullptr);
  EXPECT_EQ(out, count) << latin;
  return s;
}

// A word in the transliteration and a note: what it means, or why it is listed.
struct Word {
  const char* latin;
  const char* note;
};

// Real words of the Oirat language in the Todo script.

const Word kWords[] = {
    {"moNgol", "Mongol"},
    {"eNke", "peace"},
    {"aNqa", "first"},
    {"maNlai", "forehead"},
    {"ablai", "Ablai (a name)"},
    {"e:ji", "mother"},
    {"a:ba", "father"},
    {"na:dun", "game"},
    {"kommuna", "commune"},
    {"dallaqu", "to beckon"},
    {"te:me", "camel"},
    {"bUte:", "was made"},
    {"i:m", "such"},
    {"ki:tUn", "cold"},
    {"ki:", "air"},
    {"o:ron", "place"},
    {"to:so", "dust"},
    {"to:", "number"},
    {"O:dO", "upwards"},
    {"tO:rO", "state"},
    {"kO:", "soot"},
    {"e:", "yes"},
    {"i:", "this way"},
    {"o:", "oh"},
    {"O:", "oh (front)"},
    {"nere", "name"},
    {"nOkOr", "friend"},
    {"usun", "water"},
    {"temUr", "iron"},
    {"odun", "star"},
    {"Uker", "ox"},
    {"ide:n", "food"},
    {"tenggeri", "heaven"},
    {"sain", "good"},
    {"bicig", "letter"},
    {"xajin", "religion"},
    {"caqan", "white"},
    {"rasiyan", "holy water"},
    {"Lamo", "Lhamo (a name)"},
    {"vacir", "vajra"},
    {"balwa", "was"},
    {"tarqan", "craftsman"},
    {"degere", "above"},
    {"Cakir", "Chakir (a name)"},
    {"jiryal", "happiness"},
    {"Zaki", "Tsaki (a name)"},
    {"yeke", "great"},
    {"wang", "prince"},
    {"kelen", "language"},
    {"Gar", "hand"},
    {"Gou", "Gou (a name)"},
    {"haraqa", "to look"},
    {"Jiyang", "Jiyang (a name)"},
    {"Yima", "Nima (a name)"},
    {"zambu", "the world"},
    {"pagba", "Phagpa (a name)"},
    {"pOr", "Pör"},
    {"kele", "speak"},
    {"kUn", "person"},
    {"kOl", "foot"},
    {"qeme", "measure"},
    {"qiyad", "Kiyad (a clan)"},
    {"qOke", "blue"},
    {"qUcUn", "strength"},
    {"geri", "house"},
    {"gina", "then"},
    {"gOrOse", "wild animal"},
    {"gUn", "deep"},
    {"kara", "black"},
    {"kotan", "town"},
    {"kulusun", "reed"},
    {"batur", "hero"},
    {"bUri", "every"},
    {"beye", "body"},
    {"bolon", "and"},
    {"bOke", "wrestler"},
    {"bi", "I"},
    {"Gaqan", "khan"},
    {"Golo", "far"},
    {"Gura", "rain"},
    {"aq", "elder brother"},
    {"tenggis", "sea"},
    {"nom", "book"},
    {"aNg", "hunt"},
    {"gab", "Gab (a name)"},
    {"Z", "Ts (a letter name)"},
    {"amurlang", "peaceful"},
    {"unadaq", "foal"},
    {"Gadu", "outside"},
    {"zasaq", "law"},
    {"dalai", "ocean"},
    {"ese", "not"},
    {"yosu", "custom"},
    {"noyon", "lord"},
    {"taraqa", "spread"},
    {"abuqu", "to take"},
    {"ocir", "thunderbolt"},
    {"kedU", "how many"},
    {"ebesU", "grass"},
    {"ekener", "wife"},
    {"ezen", "master"},
    {"bax", "teacher"},
    {"kUc", "force"},
    {"arba", "ten"},
    {"mod", "tree"},
    {"ayaq", "cup"},
    {"mama", "mother (child's word)"},
    {"am", "mouth"},
    {"tat", "pull"},
    {"ab", "take"},
    {"tob", "exact"},
    {"keb", "form"},
};

// --- The selectors the standard defines for the Todo letters ------------------

enum PositionBit { kIso = 1, kIni = 2, kMed = 4, kFin = 8 };

struct StandardVariant {
  WORD letter;
  WORD fvs;
  int positions;  // PositionBit set
};

// From StandardizedVariants.txt (Unicode 15): the Mongolian variants whose
// base letter belongs to the Todo script.
const StandardVariant kStandardVariants[] = {
    {0x20, 0x0B, kIso | kMed | kFin}, {0x20, 0x0C, kMed}, {0x28, 0x0B, kIni | kMed}, {0x28, 0x0C, kMed},
    {0x28, 0x0D, kMed}, {0x30, 0x0B, kFin}, {0x30, 0x0C, kFin}, {0x38, 0x0B, kFin},
    {0x44, 0x0B, kMed}, {0x45, 0x0B, kMed}, {0x46, 0x0B, kMed}, {0x47, 0x0B, kIso | kMed | kFin},
    {0x47, 0x0C, kMed}, {0x48, 0x0B, kMed}, {0x49, 0x0B, kIso | kMed}, {0x4D, 0x0B, kIni | kMed},
    {0x4E, 0x0B, kMed},
};

bool IsTodoLetter(WORD c) { return VkCMngIsLetter(kTodo, c) != 0; }

const WORD kTodoLetters[] = {0x0A, 0x20, 0x28, 0x2F, 0x30, 0x31, 0x34, 0x37, 0x38, 0x40, 0x43, 0x44, 0x45,
                             0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52,
                             0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C};

TEST(TodoRules, StandardVariantsAreThoseOfTheUnicodeData) {
  std::ifstream in("/usr/share/unicode/StandardizedVariants.txt");
  REQUIRE_REFERENCE(in.good(), "unicode-data (/usr/share/unicode/StandardizedVariants.txt)");
  std::map<std::pair<int, int>, int> fromFile;
  std::string line;
  while (std::getline(in, line)) {
    unsigned base = 0, selector = 0;
    if (std::sscanf(line.c_str(), "%x %x;", &base, &selector) != 2) continue;
    if (base < 0x1800 || base > 0x18AF || !IsTodoLetter(static_cast<WORD>(base - 0x1800))) continue;
    std::string where = line.substr(line.find(';', line.find(';') + 1) + 1);
    where = where.substr(0, where.find('#'));
    int positions = 0;
    if (where.find("isolate") != std::string::npos) positions |= kIso;
    if (where.find("initial") != std::string::npos) positions |= kIni;
    if (where.find("medial") != std::string::npos) positions |= kMed;
    if (where.find("final") != std::string::npos) positions |= kFin;
    fromFile[{static_cast<int>(base - 0x1800), static_cast<int>(selector - 0x1800)}] = positions;
  }
  std::map<std::pair<int, int>, int> ours;
  for (const StandardVariant& v : kStandardVariants) ours[{v.letter, v.fvs}] = v.positions;
  EXPECT_EQ(ours, fromFile);
}

int StandardPositions(WORD letter, WORD fvs) {
  for (const StandardVariant& v : kStandardVariants)
    if (v.letter == letter && v.fvs == fvs) return v.positions;
  return 0;
}

// --- Forms through the inventory ---------------------------------------------

bool Joins(const std::vector<WORD>& word, int k) {
  if (k < 0 || k >= static_cast<int>(word.size())) return false;
  WORD c = word[k] & 0xFF;
  return IsTodoLetter(c) || c == 0x1F;
}

GlyphPosition PositionIn(const std::vector<WORD>& word, int first, int last) {
  bool before = Joins(word, first - 1);
  bool after = Joins(word, last + 1);
  if (!before) return after ? GlyphPosition::kInitial : GlyphPosition::kIsolated;
  return after ? GlyphPosition::kMedial : GlyphPosition::kFinal;
}

int Bit(GlyphPosition p) {
  switch (p) {
    case GlyphPosition::kIsolated: return kIso;
    case GlyphPosition::kInitial: return kIni;
    case GlyphPosition::kMedial: return kMed;
    case GlyphPosition::kFinal: return kFin;
    default: return 0;
  }
}

// What a shaped code must draw: a letter form, or a circle form of the
// consonant and the vowel after it.
struct Expected {
  bool circle;
  WORD letter;
  WORD vowel;
  GlyphPosition position;
  WORD fvs;  // the selector the standard defines here, else 0
};

std::vector<const GlyphForm*> TodoFormsOf(WORD code) {
  const GlyphForm* first = nullptr;
  const GlyphForm* last = nullptr;
  FindGlyphForms(code, &first, &last);
  std::vector<const GlyphForm*> forms;
  for (const GlyphForm* f = first; f != last; ++f)
    if (f->script == kTodo) forms.push_back(f);
  return forms;
}

bool Draws(WORD code, const Expected& e) {
  for (const GlyphForm* f : TodoFormsOf(code)) {
    if (f->kind != (e.circle ? GlyphKind::kCircle : GlyphKind::kLetter)) continue;
    if (f->letter == e.letter && (!e.circle || f->vowel == e.vowel) && f->position == e.position && f->fvs == e.fvs)
      return true;
  }
  return false;
}

// The expected form of each shaped code of a word; -1 entries are covered by
// the code before (a circle's vowel) or are no letter.
std::vector<std::pair<int, Expected>> ExpectedForms(const Shaped& s) {
  std::vector<std::pair<int, Expected>> out;
  int n = static_cast<int>(s.filtered.size());
  for (int k = 0; k < n; ++k) {
    WORD c = s.filtered[k] & 0xFF;
    if (!IsTodoLetter(c) || s.forms[k] == PREV) continue;
    bool circle = k + 1 < n && s.forms[k + 1] == PREV;
    Expected e{circle, c, circle ? static_cast<WORD>(s.filtered[k + 1] & 0xFF) : WORD{0},
               PositionIn(s.filtered, k, circle ? k + 1 : k), 0};
    WORD fvs = s.filtered[k] >> 8;
    if (!circle && (StandardPositions(c, fvs) & Bit(e.position))) e.fvs = fvs;
    out.push_back({k, e});
  }
  return out;
}

const char* PositionName(GlyphPosition p) {
  static const char* const names[] = {"isolated", "initial", "medial", "final", "any"};
  return names[static_cast<int>(p)];
}

// Words that put every letter in every position, and every selector where the
// standard defines it, between letters that do not join it (ta, or nothing):
// they complete what the real words leave out.
std::vector<std::string> Frames() {
  std::vector<std::string> words;
  static const char kLetters[] = "-anlsxcrvL:eiouOUNbpqgmtdCjZywkGhJYz";
  for (const char* l = kLetters; *l; ++l) {
    std::string x(1, *l);
    for (const std::string& w : {x, x + "t", "t" + x + "t", "t" + x}) words.push_back(w);
  }
  const std::string vowels = "aeiouOU";
  for (char consonant : std::string("bpqgkG")) {
    for (char v : vowels) {
      std::string cv = std::string(1, consonant) + v;
      for (const std::string& w : {cv, cv + "t", "t" + cv, "t" + cv + "t"}) words.push_back(w);
    }
  }
  for (const StandardVariant& v : kStandardVariants) {
    char letter = 0;
    for (const char* l = kLetters; *l; ++l)
      if (CodeOf(*l) == v.letter) letter = *l;
    std::string x = std::string(1, letter) + static_cast<char>('0' + v.fvs - 0x0A);
    if (v.positions & kIso) words.push_back(x);
    if (v.positions & kIni) words.push_back(x + "t");
    if (v.positions & kMed) words.push_back("t" + x + "t");
    if (v.positions & kFin) words.push_back("t" + x);
    // After a circle letter a selector keeps the vowel apart.
    if (std::string("aeiouOU").find(letter) != std::string::npos) {
      if (v.positions & kMed) words.push_back("tb" + x + "t");
      if (v.positions & kFin) words.push_back("b" + x);
    }
  }
  return words;
}

std::vector<std::string> AllWords() {
  std::vector<std::string> words;
  for (const Word& w : kWords) words.push_back(w.latin);
  for (const std::string& w : Frames()) words.push_back(w);
  return words;
}

TEST(TodoRules, EveryLetterInEveryPositionAndEverySelector) {
  std::set<std::tuple<int, int, int>> seen;  // letter, position, fvs
  for (const std::string& word : AllWords()) {
    Shaped s = Shape(word);
    for (const auto& [k, e] : ExpectedForms(s)) {
      EXPECT_TRUE(Draws(s.forms[k], e)) << word << ": code " << k << " shaped " << Hex(s.forms[k])
                                        << ", which draws no " << PositionName(e.position)
                                        << (e.circle ? " circle form of " : " form of ") << Hex(e.letter)
                                        << (e.circle ? " + " + Hex(e.vowel) : "") << " with FVS " << e.fvs;
      if (!e.circle) seen.insert({e.letter, static_cast<int>(e.position), e.fvs});
    }
  }
  for (WORD letter : kTodoLetters)
    for (GlyphPosition p : {GlyphPosition::kIsolated, GlyphPosition::kInitial, GlyphPosition::kMedial,
                            GlyphPosition::kFinal})
      EXPECT_TRUE(seen.count({letter, static_cast<int>(p), 0}))
          << "no word puts " << Hex(letter) << " in the " << PositionName(p) << " position";
  for (const StandardVariant& v : kStandardVariants)
    for (GlyphPosition p : {GlyphPosition::kIsolated, GlyphPosition::kInitial, GlyphPosition::kMedial,
                            GlyphPosition::kFinal})
      if (v.positions & Bit(p)) {
        EXPECT_TRUE(seen.count({v.letter, static_cast<int>(p), v.fvs}))
            << "no word has " << Hex(v.letter) << " with FVS " << v.fvs << " " << PositionName(p);
      }
}

TEST(TodoRules, RealWordsWordForWord) {
  struct Case {
    const char* latin;
    std::vector<WORD> forms;
  };
  const Case cases[] = {
      // m o ng γ o l: ang and ga medial, as the ligature list expects them.
      {"moNgol", {0x293, 0x146, 0x029, 0x153, 0x146, 0x123}},
      {"eNke", {0x044, 0x029, 0x114, 0x192}},
      {"aNqa", {0x104, 0x029, 0x11C, 0x108}},
      {"ablai", {0x104, 0x02A, 0x122, 0x105, 0x190}},
      {"e:ji", {0x044, 0x043, 0x287, 0x190}},
      {"a:ba", {0x104, 0x043, 0x2CF, PREV}},
      {"te:me", {0x291, 0x13F, 0x043, 0x120, 0x192}},
      {"kommuna", {0x2A0, PREV, 0x120, 0x120, 0x19D, 0x13C, 0x108}},
      {"dallaqu", {0x28E, 0x105, 0x122, 0x122, 0x105, 0x11C, 0x19A}},
      // Circle letters: ba + a at the end, pa + ü before a letter, qa + e,
      // ga + i, ka + o, gaa + u.
      {"balwa", {0x2CE, PREV, 0x122, 0x27E, 0x108}},
      {"pUr", {0x2B4, PREV, 0x16F}},
      {"qeme", {0x2B2, PREV, 0x120, 0x192}},
      {"geri", {0x2AA, PREV, 0x037, 0x190}},
      {"kotan", {0x2A0, PREV, 0x290, 0x105, 0x133}},
      {"Gura", {0x26C, PREV, 0x037, 0x108}},
      // qa and ga before a back vowel or a consonant stay apart.
      {"caqan", {0x163, 0x105, 0x11C, 0x105, 0x133}},
      {"gab", {0x296, 0x105, 0x29C}},
      {"tenggis", {0x291, 0x13F, 0x13B, 0x189, 0x2A8, PREV, 0x157}},
      // Selectors: u FVS1 alone and final, ü FVS1 medial, qa FVS1 initial,
      // na FVS3 medial, sa FVS2 final, and a selector on a vowel after ba.
      {"u1", {0x19F}},
      {"tu1", {0x291, 0x199}},
      {"tU1t", {0x291, 0x195, 0x28F}},
      {"q1t", {0x18B, 0x28F}},
      {"tn3t", {0x291, 0x139, 0x28F}},
      {"ts2", {0x291, 0x155}},
      {"bu1", {0x02A, 0x199}},
      {"tbe1t", {0x291, 0x02A, 0x193, 0x28F}},
      {"pe1", {0x2BF, PREV}},  // e has no final variant: pa and e join
      // A suffix after an NNBSP starts with an initial form; ZWJ joins.
      {"a_yin", {0x020, 0xAD, 0x282, 0x142, 0x133}},
      {"t+", {0x291, 0x1F}},
      {"+t", {0x1F, 0x28F}},
  };
  for (const Case& c : cases) EXPECT_EQ(Shape(c.latin).forms, c.forms) << c.latin;
}

// --- Skip counts against a plain scan ---------------------------------------------

TEST(TodoRules, SkipCountsAgreeWithAPlainScanOnEveryShortWord) {
  std::vector<WORD> alphabet(std::begin(kTodoLetters), std::end(kTodoLetters));
  for (const StandardVariant& v : kStandardVariants) alphabet.push_back(static_cast<WORD>(v.fvs << 8 | v.letter));
  for (WORD c : {0xAD, 0x0E, 0x1F, 0x1E, 0x0B, 0x10, 0x03, 0x21}) alphabet.push_back(c);
  const size_t a = alphabet.size();
  std::vector<WORD> word, fast, plain;
  std::vector<int> fastMap, plainMap;
  int checked = 0;
  for (size_t len = 1; len <= 3; ++len) {
    size_t total = 1;
    for (size_t i = 0; i < len; ++i) total *= a;
    for (size_t number = 0; number < total; ++number) {
      word.clear();
      for (size_t i = 0, rest = number; i < len; ++i, rest /= a) word.push_back(alphabet[rest % a]);
      int n = static_cast<int>(len);
      fast.assign(n, 0);
      plain.assign(n, 0);
      fastMap.assign(n, 0);
      plainMap.assign(n, 0);
      VaryFirstPass(&TodoVaryRules, kTodo, word.data(), n, fast.data(), fastMap.data(), RuleScan::kWithSkips);
      VaryFirstPass(&TodoVaryRules, kTodo, word.data(), n, plain.data(), plainMap.data(), RuleScan::kPlain);
      ASSERT_EQ(fast, plain) << "word of " << len << " codes, number " << number;
      ASSERT_EQ(fastMap, plainMap) << "word of " << len << " codes, number " << number;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100000);
}

// --- The default ligature list over real words --------------------------------

// A slot of a ligature rule on an input code, as the second pass tests it.
bool SlotHolds(const VarySlot& slot, WORD code) {
  if (slot.code != kNoCode) return slot.code == (code & 0xFF);
  return slot.test == 0 || VaryPredicate(slot.test, code, 0xFFFF, kTodo);
}

TEST(TodoRules, EveryDefaultLigatureFiresOnARealWord) {
  const LigatureRuleEntry* list = TodoLigatureRules.defaultEntry;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 25);
  for (int r = 0; r < list->count; ++r) {
    const LigatureRule& rule = list->rules[r];
    const char* found = nullptr;
    for (const Word& w : kWords) {
      Shaped s = Shape(w.latin);
      int n = static_cast<int>(s.forms.size());
      for (int k = 0; k + 1 < n && !found; ++k) {
        WORD twoAfter = k + 2 < n ? s.filtered[k + 2] : WORD{0x00FF};
        if (s.forms[k] != rule.current || s.forms[k + 1] != rule.next || !SlotHolds(rule.inputTwoAfter, twoAfter))
          continue;
        found = w.latin;
        Shaped joined = Shape(w.latin, 1);
        EXPECT_EQ(joined.forms[k], rule.output) << w.latin << " (" << w.note << ") at " << k;
        EXPECT_EQ(joined.forms[k + 1], PREV) << w.latin;
      }
      if (found) break;
    }
    EXPECT_NE(found, nullptr) << "no real word gives the first-pass codes " << Hex(rule.current) << " "
                              << Hex(rule.next) << " of ligature rule " << r << " (" << Hex(rule.output) << ")";
  }
}

// --- Noto Sans Mongolian through HarfBuzz --------------------------------------

// The first glyph HarfBuzz gives each typed code, by its index; empty when
// hb-shape cannot be run.
std::map<int, std::string> HarfBuzzGlyphs(const std::vector<WORD>& typed) {
  std::map<int, std::string> glyphs;
  for (const notoreference::NotoGlyph& g : notoreference::HarfBuzzShape(typed)) glyphs.emplace(g.input, g.name);
  return glyphs;
}

// Where our forms and Noto's differ by a choice of this system's own rules,
// as taken against Noto Sans Mongolian 2.001 (notoreference::kListedNotoVersion).
const Word kDifferences[] = {
    {"Gu1", "gaa's rules join it with u whatever selector u carries; Noto keeps u apart for its FVS1 form"},
    {"tGa1t", "gaa's rules join it with a whatever selector a carries; Noto keeps a apart for its FVS1 form"},
};

TEST(TodoRules, AgreesWithNotoThroughHarfBuzz) {
  REQUIRE_REFERENCE(notoreference::HarfBuzzAvailable(), "hb-shape or Noto Sans Mongolian");
  ASSERT_FALSE(HarfBuzzGlyphs({0x20}).empty()) << "hb-shape gives no glyphs";
  std::set<std::string> differing;
  for (const Word& d : kDifferences) differing.insert(d.latin);
  int compared = 0;
  std::vector<std::string> words = AllWords();
  for (const Word& d : kDifferences) words.push_back(d.latin);
  for (const std::string& word : words) {
    Shaped s = Shape(word);
    std::map<int, std::string> glyphs = HarfBuzzGlyphs(s.typed);
    ASSERT_FALSE(glyphs.empty()) << word;
    Shaped joined = Shape(word, 1);
    int n = static_cast<int>(s.forms.size());
    bool agrees = true;
    std::string detail;
    std::set<int> inLigature;
    for (const auto& [k, e] : ExpectedForms(s)) {
      if (inLigature.count(k)) continue;
      std::string theirs = glyphs[s.typedIndex[k]];
      std::set<std::string> ours;
      for (const GlyphForm* f : TodoFormsOf(s.forms[k]))
        if (f->noto && f->letter == e.letter && f->position == e.position) ours.insert(f->noto);
      ++compared;
      // Noto joins this form and the next into one glyph: the ligature pass
      // must join the same two.
      bool nextMerged = k + 1 < n && !glyphs.count(s.typedIndex[k + 1]);
      if (!ours.count(theirs) && nextMerged && joined.forms[k] >= 0x300 && joined.forms[k] <= 0x3A8 &&
          joined.forms[k + 1] == PREV) {
        inLigature.insert(k + 1);
        continue;
      }
      if (!ours.count(theirs)) {
        agrees = false;
        detail += " [" + std::to_string(k) + "] ours " + Hex(s.forms[k]) + " Noto " + theirs;
      }
    }
    if (differing.count(word)) {
      EXPECT_FALSE(agrees) << word << " is listed as differing but agrees" << notoreference::NotoVersionNote();
    } else {
      EXPECT_TRUE(agrees) << word << ":" << detail << notoreference::NotoVersionNote();
    }
  }
  EXPECT_GT(compared, 500);
}

}  // namespace
