// The word shaper's second pass: ligatures joined over given first-pass
// codes, and the whole shaper with the ligature flag on and off.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ligpass.h"
#include "quorvik/quorvik.h"
#include "testing/Hex.h"
#include "varyrule.h"
#include "wordvary.h"

namespace {

using namespace quorvik;

// NEXT marks a code whose glyph the ligature in the following slot draws, and PREV marks one drawn
// by the slot before it. The three-form join {NEXT, 0x350, PREV} uses both markers around the
// ligature in the middle.
constexpr WORD NEXT = VKVARY_MERGED_NEXT;
constexpr WORD PREV = VKVARY_MERGED_PREV;

using testsupport::Hex;

// One second-pass case. The pass reads both the first-pass codes and the word's input codes, so a
// case gives both, along with the codes it expects, one per first-pass code.
struct PassCase {
  const char* what;
  int script;
  int fontId;
  std::vector<WORD> first;  // first-pass codes
  std::vector<WORD> input;  // the word's input codes
  std::vector<WORD> output;
};

const PassCase kPassCases[] = {
    {"font 5: m l", 0, 5, {0x120, 0x122}, {0x2E, 0x2F}, {0x30A, PREV}},
    {"font 13: m l", 0, 13, {0x120, 0x122}, {0x2E, 0x2F}, {0x30A, PREV}},
    {"font 5 without a rule of its own: the default list", 0, 5, {0x029, 0x106}, {0x29, 0x0B20}, {0x301, PREV}},
    {"font 7 has no entry: the default list", 0, 7, {0x029, 0x114}, {0x29, 0x20}, {0x300, PREV}},
    {"font 12 does not join 029: the default list", 0, 12, {0x029, 0x114}, {0x29, 0x20}, {0x300, PREV}},
    {"default m m", 0, 0, {0x120, 0x120}, {0x2E, 0x2E}, {0x309, PREV}},
    {"default: no rule for 120 122", 0, 0, {0x120, 0x122}, {0x2E, 0x2F}, {0x120, 0x122}},
    {"font 12: 11C 105 133 keeps 11C, then joins three", 0, 12, {0x11C, 0x105, 0x133},
     {0x36, 0x20, 0x37}, {NEXT, 0x350, PREV}},
    {"font 12: 11C 105 then another form", 0, 12, {0x11C, 0x105, 0x108}, {0x36, 0x20, 0x20},
     {0x330, PREV, 0x108}},
    {"font 12: 11C 105 at the end", 0, 12, {0x11C, 0x105}, {0x36, 0x20}, {0x330, PREV}},
    {"font 12: 11C 10C", 0, 12, {0x11C, 0x10C}, {0x36, 0x21}, {0x331, PREV}},
    // 029 11C joins first by the default list; joining 11C again with 105
    // and 133 would draw the input code under 11C by two glyphs.
    {"font 12: a three-form rule after a join keeps the join", 0, 12, {0x029, 0x11C, 0x105, 0x133},
     {0x29, 0x36, 0x20, 0x37}, {0x303, PREV, 0x105, 0x133}},
    {"font 12: form replaced at the start of a word", 0, 12, {0x033, 0x108}, {0x33, 0x20}, {0x399, 0x108}},
    {"font 12: form replaced after an NNBSP", 0, 12, {0x0AD, 0x033}, {0xAD, 0x33}, {0x0AD, 0x399}},
    {"font 12: 033 inside a word joins with the next form", 0, 12, {0x021, 0x033, 0x105},
     {0x21, 0x33, 0x20}, {0x021, 0x339, PREV}},
    {"font 12: span (0, 1) rule for any next code", 0, 12, {0x032}, {0x32}, {0x324}},
    {"font 12: 109 after an MVS", 0, 12, {0x020, 0x00E, 0x109}, {0x20, 0x0E, 0x20}, {0x020, 0x00E, 0x36E}},
    {"font 12: word-initial circle form", 0, 12, {0x214, PREV, 0x108}, {0x2A, 0x20, 0x20}, {0x39E, PREV, 0x108}},
    {"font 12: word-initial circle form 21F", 0, 12, {0x21F, PREV}, {0x2A, 0x20}, {0x390, PREV}},
    {"font 12: word-initial circle form after NNBSP", 0, 12, {0x0AD, 0x227, PREV}, {0xAD, 0x2A, 0x20},
     {0x0AD, 0x398, PREV}},
    {"font 12: circle form inside a word joins the form after its vowel", 0, 12, {0x021, 0x214, PREV, 0x10B},
     {0x21, 0x2A, 0x20, 0x21}, {0x021, NEXT, 0x355, PREV}},
    {"font 12: 219 joined on after a letter two before", 0, 12, {0x021, 0x219, PREV, 0x122},
     {0x21, 0x2A, 0x20, 0x21}, {0x021, NEXT, 0x340, PREV}},
    {"font 12: 219 at the start of a word is a word-initial ligature", 0, 12, {0x0AD, 0x219, PREV, 0x122},
     {0xAD, 0x2A, 0x20, 0x21}, {0x0AD, 0x3A3, PREV, 0x122}},
    {"font 12: 124 joined with the forms on both sides", 0, 12, {0x11E, 0x124, 0x105}, {0x2E, 0x2F, 0x20},
     {NEXT, 0x33E, PREV}},
    {"Todo: 044 043 at the end of a word", 1, 0, {0x044, 0x043}, {0x44, 0x43}, {0x37C, PREV}},
    {"Todo: 044 043 before a letter", 1, 0, {0x044, 0x043, 0x020}, {0x44, 0x43, 0x20}, {0x37B, PREV, 0x020}},
    {"Todo: 044 043 before a punctuation mark", 1, 12, {0x044, 0x043, 0x003}, {0x44, 0x43, 0x03},
     {0x37C, PREV, 0x003}},
    {"Todo, any font id", 1, 12, {0x044, 0x043}, {0x44, 0x43}, {0x37C, PREV}},
    {"Todo: 13F 043", 1, 5, {0x13F, 0x043}, {0x4D, 0x43}, {0x37E, PREV}},
    {"Todo: no traditional font rules", 1, 5, {0x120, 0x122}, {0x2E, 0x2F}, {0x120, 0x122}},
    {"Xibe keeps its forms", 2, 12, {0x029, 0x114}, {0x29, 0x20}, {0x029, 0x114}},
    {"Manchu keeps its forms", 3, 0, {0x120, 0x120}, {0x2E, 0x2E}, {0x120, 0x120}},
    {"markers and hidden codes stay", 0, 12, {0xFFF0}, {0x1F}, {0xFFF0}},
};

// Runs LigatureSecondPass on one case and returns its codes, copying its index map into indices
// when asked. A null firstIndex reaches the pass as null, which every case in kPassCases relies on
// to get an index map of 0, 1, 2 and so on.
std::vector<WORD> RunPass(const PassCase& c, RuleScan scan, std::vector<int>* indices = nullptr,
                          const std::vector<int>* firstIndex = nullptr) {
  // The 0xBEEF and -7 sentinels make any slot that the pass leaves unwritten fail the comparison
  // instead of passing by chance.
  std::vector<WORD> out(c.first.size(), 0xBEEF);
  std::vector<int> map(c.first.size(), -7);
  // The input length is passed apart from the first-pass length. In CarriesTheFirstPassIndices the
  // input is one code longer, and firstIndex places each first-pass code within it.
  LigatureSecondPass(LigatureRuleTableOf(c.script), c.script, c.fontId, c.first.data(),
                     firstIndex ? firstIndex->data() : nullptr, static_cast<int>(c.first.size()), c.input.data(),
                     static_cast<int>(c.input.size()), out.data(), map.data(), scan);
  if (indices) *indices = map;
  return out;
}

TEST(MongolianLigaturePass, GivenFirstPassCodes) {
  for (const PassCase& c : kPassCases) {
    // Each case must come out the same under both scans, so the skip counts of kWithSkips cannot
    // change a result that the plain scan gives.
    for (RuleScan scan : {RuleScan::kWithSkips, RuleScan::kPlain}) {
      std::vector<int> indices;
      std::vector<WORD> got = RunPass(c, scan, &indices);
      EXPECT_EQ(Hex(got), Hex(c.output)) << c.what;
      // Parallel to the input: one code for each, in order.
      for (size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(indices[i], static_cast<int>(i)) << c.what;
    }
  }
}

// Here first = {1, 2, 3} places the three first-pass codes after the 0x00 at input position 0. The
// join still yields NEXT 350 PREV, and each output keeps the index of the code it stands in.
TEST(MongolianLigaturePass, CarriesTheFirstPassIndices) {
  // The three-form join takes the indices of the codes it covers.
  const PassCase c{"", 0, 12, {0x11C, 0x105, 0x133}, {0x00, 0x36, 0x20, 0x37}, {}};
  const std::vector<int> first = {1, 2, 3};
  std::vector<int> indices;
  EXPECT_EQ(Hex(RunPass(c, RuleScan::kWithSkips, &indices, &first)), Hex(std::vector<WORD>{NEXT, 0x350, PREV}));
  EXPECT_EQ(indices, first);
  // An index outside the word sees only 0x00FF around it, as at the start
  // of a word; inside, the same code after a letter is no word-initial form.
  const PassCase outside{"", 0, 12, {0x035}, {0x21}, {}};
  // Index 5 points past the one input code, so the pass sees the start of a word and 035 becomes
  // its word-initial replacement 327.
  const std::vector<int> far = {5};
  EXPECT_EQ(Hex(RunPass(outside, RuleScan::kWithSkips, &indices, &far)), Hex(std::vector<WORD>{0x327}));
  // Index 0 points at the first input code, which is also the start of the word, so it gets the
  // same 327.
  const std::vector<int> inWord = {0};
  EXPECT_EQ(Hex(RunPass(outside, RuleScan::kWithSkips, &indices, &inWord)), Hex(std::vector<WORD>{0x327}));
  // Here 035 sits at input position 1, after the letter 0x21, so no word-initial rule applies and
  // the code stays as it is.
  const PassCase medial{"", 0, 12, {0x035}, {0x21, 0x35}, {}};
  const std::vector<int> second = {1};
  EXPECT_EQ(Hex(RunPass(medial, RuleScan::kWithSkips, &indices, &second)), Hex(std::vector<WORD>{0x035}));
}

// Every code that a ligature rule names, and a few it does not.
std::vector<WORD> NamedCodes() {
  // Codes seeded here whether or not any rule names them: letters, NNBSP (0xAD), MVS (0x0E), 0x1F,
  // 0xFFF0 and both markers. This lets random words hit cases where no rule matches.
  std::vector<WORD> codes = {0x020, 0x021, 0x0AD, 0x00E, 0x1F, 0xFFF0, NEXT, PREV};
  for (const LigatureRuleTable* t : {&TraditionalLigatureRules, &TodoLigatureRules}) {
    std::vector<const LigatureRuleEntry*> entries;
    for (int e = 0; e < t->count; ++e) entries.push_back(&t->entries[e]);
    if (t->defaultEntry) entries.push_back(t->defaultEntry);
    // Default entries are added as well, since fonts without an entry fall back on them. Repeated
    // codes are kept, which makes codes named by many rules more likely to be drawn.
    for (const LigatureRuleEntry* e : entries)
      for (int r = 0; r < e->count; ++r)
        for (WORD c : {e->rules[r].current, e->rules[r].previous, e->rules[r].next, e->rules[r].nextButOne})
          if (c != kNoCode) codes.push_back(c);
  }
  return codes;
}

TEST(MongolianLigaturePass, SkipCountsAgreeWithAPlainScan) {
  const std::vector<WORD> named = NamedCodes();
  const WORD inputs[] = {0x20, 0x21, 0x2A, 0x35, 0x44, 0x43, 0xAD, 0x0E, 0x1E, 0x1F, 0x03, 0x0B};
  // A fixed seed makes every run draw the same 20000 words, so a failure repeats.
  std::mt19937 random(104);
  for (int round = 0; round < 20000; ++round) {
    PassCase c{"", static_cast<int>(random() % 2), static_cast<int>(std::vector<int>{0, 5, 7, 12, 13}[random() % 5]),
               {}, {}, {}};
    int n = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < n; ++i) {
      c.first.push_back(named[random() % named.size()]);
      c.input.push_back(inputs[random() % (sizeof inputs / sizeof inputs[0])]);
    }
    std::vector<WORD> skipped = RunPass(c, RuleScan::kWithSkips);
    // ASSERT stops at the first mismatch and prints the first-pass and input codes that caused it.
    ASSERT_EQ(Hex(skipped), Hex(RunPass(c, RuleScan::kPlain))) << Hex(c.first) << " / " << Hex(c.input);
  }
}

// ---- The whole shaper --------------------------------------------------

std::vector<WORD> Shape(int script, const std::vector<WORD>& word, int ligature, int fontId,
                        std::vector<int>* indices = nullptr) {
  // The shaper must return 1 and give exactly one code per input code, whether or not the flag is
  // set. The sentinels catch any slot it leaves unwritten.
  std::vector<WORD> out(word.size(), 0xBEEF);
  std::vector<int> map(word.size(), -7);
  int count = -1;
  EXPECT_EQ(1, VkCMngWordVary(script, word.data(), static_cast<int>(word.size()), ligature, fontId, out.data(),
                              &count, map.data()));
  EXPECT_EQ(count, static_cast<int>(word.size()));
  if (indices) *indices = map;
  return out;
}

// One whole-shaper case: the filtered input codes of a word, with the expected output without and
// with the ligature flag.
struct WordCase {
  const char* what;
  int script;
  std::vector<WORD> word;  // filtered input codes
  int fontId;
  std::vector<WORD> without;  // flag off
  std::vector<WORD> with;     // flag on
};

// In these case names a code with 0x0B in its high byte is the letter with FVS1. The pairs show
// FVS1 either making a ligature (a in font 12) or blocking one (q).
const WordCase kWordCases[] = {
    {"ng a(FVS1) a, default list", 0, {0x29, 0x0B20, 0x20}, 7, {0x029, 0x106, 0x108}, {0x301, PREV, 0x108}},
    {"ng a(FVS1) a, font 5 falls back on the default list", 0, {0x29, 0x0B20, 0x20}, 5, {0x029, 0x106, 0x108},
     {0x301, PREV, 0x108}},
    {"a a(FVS1) a a, font 12", 0, {0x20, 0x0B20, 0x20, 0x20}, 12, {0x104, 0x106, 0x105, 0x108},
     {0x104, 0x333, PREV, 0x108}},
    {"a a(FVS1) a a, font 0", 0, {0x20, 0x0B20, 0x20, 0x20}, 0, {0x104, 0x106, 0x105, 0x108},
     {0x104, 0x106, 0x105, 0x108}},
    {"a MVS a, font 12", 0, {0x20, 0x0E, 0x20}, 12, {0x020, 0x00E, 0x109}, {0x020, 0x00E, 0x36E}},
    // FVS1 gives q its second form, which joins no vowel after it.
    {"q a a, font 12", 0, {0x2C, 0x20, 0x20}, 12, {0x02C, 0x105, 0x108}, {0x319, PREV, 0x108}},
    {"q(FVS1) a a, font 12", 0, {0x0B2C, 0x20, 0x20}, 12, {0x162, 0x105, 0x108}, {0x162, 0x105, 0x108}},
    {"a q a a, font 12", 0, {0x20, 0x2C, 0x20, 0x20}, 12, {0x104, 0x11C, 0x105, 0x108},
     {0x104, 0x330, PREV, 0x108}},
    {"a q(FVS1) a a, font 12", 0, {0x20, 0x0B2C, 0x20, 0x20}, 12, {0x104, 0x26E, 0x105, 0x108},
     {0x104, 0x26E, 0x105, 0x108}},
    {"ba a at the end, font 12", 0, {0x2A, 0x20}, 12, {0x201, PREV}, {0x201, PREV}},
    {"Todo gaa a", 1, {0x58, 0x20}, 12, {0x269, PREV}, {0x269, PREV}},
    {"Xibe", 2, {0x29, 0x20, 0x20}, 12, {0x029, 0x020, 0x020}, {0x029, 0x020, 0x020}},
    {"Manchu", 3, {0x20, 0x1F}, 5, {0x020, 0x01F}, {0x020, 0x01F}},
};

// Both runs must keep the index map as the identity, even when a ligature covers several codes.
TEST(MongolianLigaturePass, WholeShaperWithTheFlagOnAndOff) {
  for (const WordCase& c : kWordCases) {
    std::vector<int> indices;
    EXPECT_EQ(Hex(Shape(c.script, c.word, 0, c.fontId, &indices)), Hex(c.without)) << c.what;
    for (size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(indices[i], static_cast<int>(i)) << c.what;
    EXPECT_EQ(Hex(Shape(c.script, c.word, 1, c.fontId, &indices)), Hex(c.with)) << c.what;
    for (size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(indices[i], static_cast<int>(i)) << c.what;
    // Any value of the flag but 0 asks for ligatures.
    EXPECT_EQ(Hex(Shape(c.script, c.word, -3, c.fontId)), Hex(c.with)) << c.what;
  }
}

// Input and output share one buffer and no index map is given. The result must still match the
// font-12 "a a(FVS1) a a" case of kWordCases.
TEST(MongolianLigaturePass, ShaperInPlaceWithLigatures) {
  std::vector<WORD> word = {0x20, 0x0B20, 0x20, 0x20};
  int count = 0;
  ASSERT_EQ(1, VkCMngWordVary(0, word.data(), 4, 1, 12, word.data(), &count, nullptr));
  EXPECT_EQ(Hex(word), Hex(std::vector<WORD>{0x104, 0x333, PREV, 0x108}));
}

// The flag-on shaper must equal LigatureSecondPass run with a plain scan over the flag-off output,
// for 5000 random words of one to seven codes in all four scripts.
TEST(MongolianLigaturePass, ShaperIsTheFirstPassFollowedByTheSecond) {
  const WORD codes[] = {0x20, 0x21, 0x29, 0x2A, 0x25, 0x26, 0x0B20, 0x0C20, 0x0B25, 0x58, 0x44, 0x43, 0x0E, 0x1E,
                        0x1F, 0xAD, 0x03, 0x12};
  std::mt19937 random(1104);
  for (int round = 0; round < 5000; ++round) {
    int script = static_cast<int>(random() % 4);
    int fontId = std::vector<int>{0, 5, 7, 12, 13}[random() % 5];
    std::vector<WORD> word(1 + random() % 7);
    for (WORD& w : word) w = codes[random() % (sizeof codes / sizeof codes[0])];
    std::vector<WORD> first = Shape(script, word, 0, fontId);
    // This test treats 0x300 through 0x3A8 as ligature codes, so the first pass alone must never
    // output one.
    for (WORD f : first) ASSERT_FALSE(f >= 0x300 && f <= 0x3A8) << "a ligature without the flag: " << Hex(word);
    std::vector<WORD> second(word.size());
    LigatureSecondPass(LigatureRuleTableOf(script), script, fontId, first.data(), nullptr,
                       static_cast<int>(first.size()), word.data(), static_cast<int>(word.size()), second.data(),
                       nullptr, RuleScan::kPlain);
    ASSERT_EQ(Hex(Shape(script, word, 1, fontId)), Hex(second)) << script << " " << fontId << ": " << Hex(word);
    // Scripts 2 and 3 have no ligatures to join, so for them the second pass must leave the
    // first-pass codes as they are.
    if (script >= 2) {
      EXPECT_EQ(Hex(second), Hex(first));
    }
  }
}

}  // namespace
