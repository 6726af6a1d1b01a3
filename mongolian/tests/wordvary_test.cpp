// The word shaper's first pass: the engine, the four letters given in full,
// and agreement between scanning with skip counts and a plain scan.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "quorvik/quorvik.h"
#include "wordvary.h"

namespace {

using quorvik::RuleScan;

// No case here expects NEXT, and the attribute keeps the unused constant from raising a warning.
[[maybe_unused]] constexpr WORD NEXT = VKVARY_MERGED_NEXT;
// Marks a position whose code joined the previous one. Ba then ö at the end gives 0x205 followed
// by PREV, so the word keeps its length.
constexpr WORD PREV = VKVARY_MERGED_PREV;
// Stands in for a control code that shows nothing. Examples are a lone FVS, ZWJ, ZWNJ, NNBSP or
// MVS, and the partner that follows a ZWNJ pair.
constexpr WORD HID = VKVARY_HIDDEN;

// One expectation for the first pass: every input code yields exactly one output code, so output
// always has the input's length.
struct VaryCase {
  const char* what;
  int script;
  std::vector<WORD> input;
  std::vector<WORD> output;
  std::vector<int> indices;  // empty: 0, 1, 2, ...
};

// Descriptions name the rule expected to fire in that letter's rule list. A code with no matching
// rule falls back to its plain inner code with any FVS byte dropped, so 0x0B80 gives 0x080 and
// Manchu 0x0B20 gives 0x020.
const VaryCase kVaryCases[] = {
    // Traditional a (0x20).
    {"a alone: isolated (rule 8)", 0, {0x20}, {0x020}, {}},
    {"a a: initial, final (rules 9, 11)", 0, {0x20, 0x20}, {0x104, 0x108}, {}},
    {"a with FVS1 alone (rule 7)", 0, {0x0B20}, {0x021}, {}},
    {"a after MVS at the end (rule 1)", 0, {0x0E, 0x20}, {0x0E, 0x109}, {}},
    {"a after MVS before a letter (rule 1)", 0, {0x0E, 0x20, 0x21}, {0x0E, 0x109, 0x103}, {}},
    {"a after NNBSP before a letter (rule 0)", 0, {0xAD, 0x20, 0x21}, {0xAD, 0x107, 0x103}, {}},
    {"a after NNBSP at the end: isolated", 0, {0xAD, 0x20}, {0xAD, 0x020}, {}},
    {"a after ZWJ at the end (rule 3)", 0, {0x1F, 0x20}, {0x1F, 0x108}, {}},
    {"a FVS1 after ZWJ at the end (rule 2)", 0, {0x1F, 0x0B20}, {0x1F, 0x109}, {}},
    {"a FVS2 after ZWJ before a letter (rule 4)", 0, {0x1F, 0x0C20, 0x21}, {0x1F, 0x107, 0x103}, {}},
    {"a FVS1 after ZWJ before a letter (rule 5)", 0, {0x1F, 0x0B20, 0x21}, {0x1F, 0x106, 0x103}, {}},
    {"a after ZWJ before a letter (rule 6)", 0, {0x1F, 0x20, 0x21}, {0x1F, 0x105, 0x103}, {}},
    {"a before ZWJ: initial (rule 9)", 0, {0x20, 0x1F}, {0x104, 0x1F}, {}},
    {"a medial (rule 13)", 0, {0x21, 0x20, 0x21}, {0x102, 0x105, 0x103}, {}},
    {"a medial FVS1 (rule 12)", 0, {0x21, 0x0B20, 0x21}, {0x102, 0x106, 0x103}, {}},
    {"a final FVS1 (rule 10)", 0, {0x21, 0x0B20}, {0x102, 0x109}, {}},
    {"a FVS2 medial: no rule of its own (rule 13)", 0, {0x21, 0x0C20, 0x21}, {0x102, 0x105, 0x103}, {}},
    {"a around a ZWNJ: isolated twice", 0, {0x20, 0x1E, 0x20}, {0x020, 0x1E, 0x020}, {}},
    // Traditional ng (0x29).
    {"ng alone (rule 2)", 0, {0x29}, {0x029}, {}},
    {"ng final (rule 3)", 0, {0x21, 0x29}, {0x102, 0x117}, {}},
    {"ng after NNBSP (rule 0)", 0, {0xAD, 0x29}, {0xAD, 0x117}, {}},
    {"ng after MVS (rule 1)", 0, {0x0E, 0x29}, {0x0E, 0x117}, {}},
    {"ng before a letter (rule 4)", 0, {0x29, 0x21}, {0x029, 0x103}, {}},
    {"ng after MVS before a letter (rule 4)", 0, {0x0E, 0x29, 0x21}, {0x0E, 0x029, 0x103}, {}},
    // Traditional ba (0x2A).
    {"ba alone: nominal", 0, {0x2A}, {0x02A}, {}},
    {"ba + ö at the end (rule 20)", 0, {0x2A, 0x25}, {0x205, PREV}, {0, 1}},
    {"ba + ö FVS1 at the end (rule 19)", 0, {0x2A, 0x0B25}, {0x207, PREV}, {0, 1}},
    {"ba + ü FVS1 at the end (rule 21)", 0, {0x2A, 0x0B26}, {0x207, PREV}, {0, 1}},
    {"ba + a at the end (rule 9)", 0, {0x2A, 0x20}, {0x201, PREV}, {}},
    {"ba + a before a letter (rule 10)", 0, {0x2A, 0x20, 0x28}, {0x200, PREV, 0x133}, {}},
    {"be after a letter at the end (rule 11)", 0, {0x21, 0x2A, 0x21}, {0x102, 0x201, PREV}, {}},
    {"ba + e before a letter (rule 12)", 0, {0x2A, 0x21, 0x28}, {0x200, PREV, 0x133}, {}},
    {"ba + i at the end (rule 13)", 0, {0x2A, 0x22}, {0x203, PREV}, {}},
    {"ba + i before a letter (rule 14)", 0, {0x2A, 0x22, 0x28}, {0x202, PREV, 0x133}, {}},
    {"ba + o at the end (rule 15)", 0, {0x2A, 0x23}, {0x205, PREV}, {}},
    {"ba + u before a letter (rule 18)", 0, {0x2A, 0x24, 0x28}, {0x204, PREV, 0x133}, {}},
    {"ba + ē before a letter (rule 24)", 0, {0x2A, 0x27, 0x28}, {0x208, PREV, 0x133}, {}},
    {"ba + ē at the end (rule 23)", 0, {0x2A, 0x27}, {0x209, PREV}, {}},
    {"ba + Ali Gali i at the end (rule 25)", 0, {0x2A, 0x88}, {0x203, PREV}, {}},
    {"initial bö (rule 0)", 0, {0x2A, 0x25, 0x28}, {0x206, PREV, 0x133}, {}},
    {"initial bü before ü (rule 1)", 0, {0x2A, 0x26, 0x26}, {0x204, PREV, 0x12D}, {}},
    {"initial bü (rule 2)", 0, {0x2A, 0x26, 0x28}, {0x206, PREV, 0x133}, {}},
    {"medial bö with FVS1 (rule 3)", 0, {0x21, 0x2A, 0x0B25, 0x28}, {0x102, 0x206, PREV, 0x133}, {}},
    {"medial bö (rule 4)", 0, {0x21, 0x2A, 0x25, 0x28}, {0x102, 0x204, PREV, 0x133}, {}},
    {"medial bü with FVS1 (rule 5)", 0, {0x21, 0x2A, 0x0B26, 0x28}, {0x102, 0x206, PREV, 0x133}, {}},
    {"medial bü (rule 6)", 0, {0x21, 0x2A, 0x26, 0x28}, {0x102, 0x204, PREV, 0x133}, {}},
    {"ba final FVS1 (rule 7)", 0, {0x21, 0x0B2A}, {0x102, 0x04B}, {}},
    {"ba final (rule 8)", 0, {0x21, 0x2A}, {0x102, 0x118}, {}},
    {"ba before ZWJ (rule 27)", 0, {0x2A, 0x1F, 0x20}, {0x02A, 0x1F, 0x108}, {}},
    {"ba before a consonant (rule 28)", 0, {0x2A, 0x28}, {0x02A, 0x133}, {}},
    // Todo gaa (0x58).
    {"gaa + a at the end (rule 0)", 1, {0x58, 0x20}, {0x269, PREV}, {0, 1}},
    {"gaa + a before a letter (rule 1)", 1, {0x58, 0x20, 0x28}, {0x268, PREV, 0x133}, {}},
    {"gaa before e (rule 2)", 1, {0x58, 0x44}, {0x058, 0x192}, {}},
    {"gaa before i (rule 3)", 1, {0x58, 0x45}, {0x058, 0x190}, {}},
    {"gaa + o at the end (rule 4)", 1, {0x58, 0x46}, {0x26B, PREV}, {}},
    {"gaa + o before a letter (rule 5)", 1, {0x58, 0x46, 0x28}, {0x26A, PREV, 0x133}, {}},
    {"gaa + u at the end (rule 6)", 1, {0x58, 0x47}, {0x26D, PREV}, {}},
    {"gaa + u before a letter (rule 7)", 1, {0x28, 0x58, 0x47, 0x28}, {0x028, 0x26C, PREV, 0x133}, {}},
    {"gaa before ö (rule 8)", 1, {0x58, 0x48}, {0x058, 0x18C}, {}},
    {"gaa before ü (rule 9)", 1, {0x58, 0x49}, {0x058, 0x194}, {}},
    {"gaa before ZWJ (rule 10)", 1, {0x58, 0x1F}, {0x058, 0x1F}, {}},
    {"gaa before a consonant (rule 11)", 1, {0x58, 0x28}, {0x058, 0x133}, {}},
    {"gaa alone: nominal", 1, {0x58}, {0x058}, {}},
    {"Todo a before gaa is no circle pair", 1, {0x20, 0x58}, {0x104, 0x058}, {}},
    // Codes without rules, joiners and the other scripts.
    {"digits keep their inner code", 0, {0x10, 0x19}, {0x010, 0x019}, {}},
    {"punctuation keeps its inner code", 0, {0x03}, {0x003}, {}},
    {"a letter without rules: nominal", 0, {0x0B80, 0x81}, {0x080, 0x081}, {}},
    {"traditional ba in a Todo word: nominal", 1, {0x2A, 0x20}, {0x02A, 0x020}, {}},
    {"Xibe keeps every inner code", 2, {0x20, 0x21, 0x1F, 0x22}, {0x020, 0x021, 0x1F, 0x022}, {}},
    {"Manchu keeps every inner code", 3, {0x0B20, 0x2A, 0x25}, {0x020, 0x02A, 0x025}, {}},
    {"unknown script keeps every inner code", 9, {0x20, 0x20}, {0x020, 0x020}, {}},
    {"lone FVS is hidden", 0, {0x0B}, {HID}, {}},
    {"lone ZWJ is hidden", 0, {0x1F}, {HID}, {}},
    {"lone ZWNJ is hidden", 0, {0x1E}, {HID}, {}},
    {"lone NNBSP is hidden", 2, {0xAD}, {HID}, {}},
    {"lone MVS is hidden", 3, {0x0E}, {HID}, {}},
    {"FVS inside a word passes through", 0, {0x20, 0x0B, 0x20}, {0x020, 0x0B, 0x020}, {}},
    {"ZWNJ pair: the partner is hidden", 0, {0x01, 0x1E, 0xAD}, {0x001, 0x1E, HID}, {}},
    {"ZWNJ pair at the start", 0, {0x1E, 0x1F, 0x20}, {0x1E, HID, 0x108}, {}},
    {"ZWNJ pair in Xibe", 2, {0x01, 0x1E, 0xAD}, {0x001, 0x1E, HID}, {}},
    {"ZWNJ after MVS is no pair", 0, {0x0E, 0x1E, 0xAD}, {0x0E, 0x1E, 0xAD}, {}},
    {"ZWNJ after a letter is no pair", 0, {0x21, 0x1E, 0x1F}, {0x021, 0x1E, 0x1F}, {}},
    {"ZWNJ after a ZWNJ pair pairs again", 0, {0x1E, 0x1E, 0x1E, 0x0B}, {0x1E, HID, 0x1E, HID}, {}},
};

// The index map 0 to n-1, expected for every case whose indices are empty.
std::vector<int> Identity(size_t n) {
  std::vector<int> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int>(i);
  return v;
}

TEST(MongolianWordVary, EngineAndTheFourLetters) {
  for (const VaryCase& c : kVaryCases) {
    int n = static_cast<int>(c.input.size());
    // Both ligature settings must give the same result for each case, so none of these
    // expectations depends on that flag.
    for (int ligature : {0, 1}) {
      std::vector<WORD> out(n + 1, 0xEEEE);
      std::vector<int> map(n + 1, -7);
      int count = -1;
      // The arguments are script, word, length, the ligature flag, a zero fifth argument, output,
      // count and index map.
      EXPECT_EQ(VkCMngWordVary(c.script, c.input.data(), n, ligature, 0, out.data(), &count, map.data()), 1);
      // The count equals the input length even when codes merge, since a merged code becomes PREV
      // in place rather than shortening the word.
      ASSERT_EQ(count, n) << c.what;
      EXPECT_EQ(std::vector<WORD>(out.begin(), out.begin() + n), c.output) << c.what;
      // Every case expects the identity map, including those that list {0, 1} explicitly: merging
      // moves no index.
      EXPECT_EQ(std::vector<int>(map.begin(), map.begin() + n), c.indices.empty() ? Identity(n) : c.indices)
          << c.what;
      EXPECT_EQ(out[n], 0xEEEE) << c.what;
      EXPECT_EQ(map[n], -7) << c.what;
    }
  }
}

// Shaping in place with no index map must give the same codes as the medial bö case in the table.
TEST(MongolianWordVary, InPlaceAndWithoutIndexMap) {
  std::vector<WORD> word = {0x21, 0x2A, 0x25, 0x28};
  int count = 0;
  EXPECT_EQ(VkCMngWordVary(0, word.data(), 4, 0, 0, word.data(), &count, nullptr), 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(word, (std::vector<WORD>{0x102, 0x204, PREV, 0x133}));
}

// The same bad-argument rules as the filter apply. Failures return 0 and set the count to 0; a
// null count leaves the output untouched; zero length with null buffers succeeds.
TEST(MongolianWordVary, BadArgumentsGiveAnEmptyResult) {
  const WORD word[] = {0x20};
  WORD out[1] = {0xEEEE};
  int count = -1;
  EXPECT_EQ(VkCMngWordVary(0, word, -1, 0, 0, out, &count, nullptr), 0);
  EXPECT_EQ(count, 0);
  count = -1;
  EXPECT_EQ(VkCMngWordVary(0, nullptr, 1, 0, 0, out, &count, nullptr), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(VkCMngWordVary(0, word, 1, 0, 0, nullptr, &count, nullptr), 0);
  EXPECT_EQ(VkCMngWordVary(0, word, 1, 0, 0, out, nullptr, nullptr), 0);
  EXPECT_EQ(out[0], 0xEEEE);
  count = -1;
  EXPECT_EQ(VkCMngWordVary(0, nullptr, 0, 0, 0, nullptr, &count, nullptr), 1);
  EXPECT_EQ(count, 0);
}

// Predicates are chosen by number, and the call order is test, x, y, script, unlike the order of
// Case. Tests 0, 13 and -1 are false for the codes checked here. Some tests depend on y: test 8 on
// 0x2C holds with y 0x20 but not 0x21, and test 9 is the reverse.
TEST(MongolianWordVary, Predicates) {
  struct Case {
    int test;
    int script;
    WORD x;
    WORD y;
    bool expected;
  };
  const Case cases[] = {
      {1, 0, 0x00FF, 0, true},  {1, 0, 0x1E, 0, false}, {4, 0, 0x01, 0, true},  {1, 0, 0x20, 0, false},
      {2, 0, 0x1E, 0, true},    {3, 0, 0x00FF, 0, true}, {5, 0, 0xAD, 0, false}, {2, 0, 0x1F, 0, false},
      {6, 0, 0xAD, 0, true},    {6, 0, 0x1E, 0, true},   {6, 0, 0x0E, 0, false}, {6, 0, 0x10, 0, false},
      {7, 0, 0x20, 0, true},    {7, 0, 0x1F, 0, true},   {7, 0, 0x10, 0, false}, {7, 1, 0x21, 0, false},
      {8, 0, 0x28, 0, true},    {8, 0, 0x2A, 0, false},  {8, 0, 0x2C, 0x20, true}, {8, 0, 0x2C, 0x21, false},
      {9, 0, 0x2C, 0x21, true}, {9, 0, 0x2C, 0x20, false}, {9, 1, 0x58, 0x46, true}, {10, 0, 0x28, 0, true},
      {10, 0, 0x20, 0, false},  {10, 0, 0x10, 0, false}, {11, 0, 0x27, 0, true}, {11, 1, 0x49, 0, true},
      {11, 1, 0x21, 0, false},  {12, 0, 0x28, 0, true},  {12, 0, 0x2A, 0, false}, {12, 0, 0x2D, 0x20, true},
      {12, 0, 0x2D, 0x25, false}, {0, 0, 0x20, 0, false}, {13, 0, 0x20, 0, false}, {-1, 0, 0xFF, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quorvik::VaryPredicate(c.test, c.x, c.y, c.script), c.expected)
        << "P" << c.test << " script " << c.script << " x " << std::hex << c.x << " y " << c.y;
}

// --- Skip counts against a plain scan -----------------------------------

// Every word over `alphabet` up to length 3, and random longer words.
std::vector<std::vector<WORD>> GeneratedWords(const std::vector<WORD>& alphabet) {
  std::vector<std::vector<WORD>> words;
  std::vector<size_t> digits;
  for (size_t len = 1; len <= 3; ++len) {
    digits.assign(len, 0);
    while (true) {
      std::vector<WORD> w;
      for (size_t d : digits) w.push_back(alphabet[d]);
      words.push_back(w);
      // An odometer step over the digits. Digit 0 turns fastest, and a digit that reaches the
      // alphabet size resets to 0 and carries into the next. With size 25, digits {24, 3} become
      // {0, 4}. When every digit wraps, k reaches len and this length is finished.
      size_t k = 0;
      while (k < len && ++digits[k] == alphabet.size()) digits[k++] = 0;
      if (k == len) break;
    }
  }
  // The seed is fixed, so the same random words come up on every run and any disagreement repeats.
  std::mt19937 random(20261215);
  // The alphabet must not be empty, or size() - 1 wraps around to the largest size_t.
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(4, 9);
  for (int i = 0; i < 20000; ++i) {
    std::vector<WORD> w(length(random));
    for (WORD& c : w) c = alphabet[pick(random)];
    words.push_back(w);
  }
  return words;
}

const std::vector<WORD> kTraditionalAlphabet = {0x20, 0x0B20, 0x0C20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                                0x0B25, 0x26, 0x0B26, 0x27, 0x88, 0x28, 0x29, 0x2A,
                                                0x0B2A, 0x2C, 0xAD, 0x0E, 0x1F, 0x1E, 0x0B, 0x10, 0x03};
const std::vector<WORD> kTodoAlphabet = {0x20, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x28, 0x58,
                                         0x43, 0x4D, 0xAD, 0x0E, 0x1F, 0x1E, 0x0B, 0x10, 0x03};

// The first word on which scanning with the skip counts and a plain scan
// disagree, or an empty vector.
std::vector<WORD> FirstDisagreement(const quorvik::VaryRuleTable& table, int script,
                                    const std::vector<WORD>& alphabet) {
  // Each word is shaped twice with the same table, once trusting the skip counts and once trying
  // every rule. Both the codes and the index maps must match.
  for (const std::vector<WORD>& w : GeneratedWords(alphabet)) {
    int n = static_cast<int>(w.size());
    // Exactly n slots are needed, because the first pass writes one code and one index per input
    // code.
    std::vector<WORD> fast(n), plain(n);
    std::vector<int> fastMap(n), plainMap(n);
    quorvik::VaryFirstPass(&table, script, w.data(), n, fast.data(), fastMap.data(), RuleScan::kWithSkips);
    quorvik::VaryFirstPass(&table, script, w.data(), n, plain.data(), plainMap.data(), RuleScan::kPlain);
    if (fast != plain || fastMap != plainMap) return w;
  }
  return {};
}

// Each script's table runs over its own letters plus the shared joiners, FVS, NNBSP, MVS, a digit
// and a punctuation code.
TEST(MongolianWordVary, SkipCountsAgreeWithAPlainScan) {
  EXPECT_TRUE(FirstDisagreement(quorvik::TraditionalVaryRules, 0, kTraditionalAlphabet).empty());
  EXPECT_TRUE(FirstDisagreement(quorvik::TodoVaryRules, 1, kTodoAlphabet).empty());
}

TEST(MongolianWordVary, ABrokenSkipCountIsCaught) {
  // Letter a's rules with rule 1 (after MVS) made to jump past the isolated
  // and initial rules when it fails: a scan that trusts it shapes "a e"
  // wrongly.
  const quorvik::VaryRuleEntry* a = quorvik::FindVaryRuleEntry(quorvik::TraditionalVaryRules, 0x20);
  ASSERT_NE(a, nullptr);
  // The rules are copied, so the shared traditional table stays intact for the other tests.
  std::vector<quorvik::VaryRule> rules(a->rules, a->rules + a->count);
  rules[1].skip[quorvik::kPrev1] = 9;
  // One entry for code 0x20, with the original rule count, over the altered copy. The rules vector
  // must outlive both entry and table.
  quorvik::VaryRuleEntry entry{0x20, a->count, rules.data()};
  // A table holding only letter a's entry.
  quorvik::VaryRuleTable broken{1, &entry};

  // VaryTableFault inspects the table without shaping anything and names the fault as text.
  EXPECT_STREQ(quorvik::VaryTableFault(broken), "a skip count passes a rule with other conditions");
  // The generated words must also expose the fault at run time, showing that the scan comparison
  // catches a bad skip count.
  EXPECT_FALSE(FirstDisagreement(broken, 0, kTraditionalAlphabet).empty());
}

}  // namespace
