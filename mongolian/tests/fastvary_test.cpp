// The library's indexed passes against the rule scan of the tables: the
// predicate masks on every pair of codes, and VkCMngWordVary on random words
// of every script (letters with and without selectors, joiners, spaces,
// digits, punctuation, junk) against the first pass and the ligature pass
// scanning every rule in turn, with every font, with and without an index
// map, and in place.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fastvary.h"
#include "ReferenceShaper.h"
#include "ligpass.h"
#include "quorvik/quorvik.h"
#include "varyrule.h"
#include "wordvary.h"

namespace {

using quorvik::RuleScan;

TEST(FastVary, PredicateMasksAreThePredicates) {
  std::mt19937 rng(5);
  for (int script = 0; script < 5; ++script)
    for (int x = 0; x < 256; ++x)
      for (int y = 0; y < 256; ++y) {
        // High bytes change nothing: the predicates look at low bytes.
        const WORD xs[] = {static_cast<WORD>(x), static_cast<WORD>((rng() & 0xFF) << 8 | x)};
        const WORD ys[] = {static_cast<WORD>(y), static_cast<WORD>((rng() & 0xFF) << 8 | y)};
        for (WORD cx : xs)
          for (WORD cy : ys) {
            const uint16_t mask = quorvik::PredicateMask(script, cx, cy);
            ASSERT_EQ(1, mask & 1) << "test 0 holds always";
            for (int t = 1; t <= quorvik::kLastTest; ++t)
              ASSERT_EQ(quorvik::VaryPredicate(t, cx, cy, script), ((mask >> t) & 1) != 0)
                  << "script " << script << " test " << t << " x " << cx << " y " << cy;
          }
      }
}

// Codes a word of the script is made of: mostly its letters, and every
// in-word control, digits, punctuation and codes of no class.
WORD SomeCode(std::mt19937& rng, int script) {
  static const std::vector<WORD> kControls = {0x0B, 0x0C, 0x0D, 0x0E, 0x1E, 0x1F, 0xAD, 0x10, 0x15, 0x03, 0xA9, 0xFF};
  const unsigned pick = rng() % 16;
  WORD low;
  if (pick < 10)
    low = static_cast<WORD>(script == 1 ? (rng() % 3 ? 0x43 + rng() % 0x1A : 0x20 + rng() % 0x20)
                                        : (rng() % 5 ? 0x20 + rng() % 0x23 : 0x80 + rng() % 0x18));
  else if (pick < 14)
    low = kControls[rng() % kControls.size()];
  else
    low = static_cast<WORD>(rng() & 0xFF);
  // Filtered letters carry their selector in the high byte, now and then junk.
  const unsigned high = rng() % 8 == 0 ? 0x0B + rng() % 3 : rng() % 40 == 0 ? rng() & 0xFF : 0;
  return static_cast<WORD>(high << 8 | low);
}

// A word of letters only, each with a selector now and then, after an NNBSP
// or not: what most rules, and the ligatures, are about.
std::vector<WORD> LetterWord(std::mt19937& rng, int script, int n) {
  std::vector<WORD> word;
  if (rng() % 4 == 0) word.push_back(0xAD);
  while (static_cast<int>(word.size()) < n) {
    WORD low = static_cast<WORD>(script == 1 ? 0x43 + rng() % 0x1A : 0x20 + rng() % 0x1F);
    if (script == 1 && rng() % 6 == 0) low = 0x20;
    const unsigned high = rng() % 6 == 0 ? 0x0B + rng() % 3 : 0;
    word.push_back(static_cast<WORD>(high << 8 | low));
  }
  return word;
}

TEST(FastVary, WordsShapeAsTheRuleScanShapesThem) {
  std::mt19937 rng(17);
  const int kFonts[] = {0, 5, 12, 13, 7, -1};
  for (int round = 0; round < 200000; ++round) {
    const int script = round % 2 ? round % 5 : round % 4 == 0 ? 0 : 1;  // mostly traditional and Todo
    int n = 1 + static_cast<int>(rng() % (round % 97 == 0 ? 90 : 10));
    std::vector<WORD> word(static_cast<size_t>(n));
    if (round % 2 == 0)
      word = LetterWord(rng, script, n);
    else
      for (WORD& c : word) c = SomeCode(rng, script);
    const int ligature = round % 2 == 0 ? 1 : static_cast<int>(rng() % 3);
    const int fontId = round % 2 == 0 ? 12 : kFonts[rng() % 6];
    n = static_cast<int>(word.size());
    std::vector<WORD> expected, out(word.size());
    std::vector<int> expectedMap, map(word.size());
    ReferenceVary(script, word, ligature, fontId, expected, expectedMap);
    int count = -1;
    ASSERT_EQ(1, VkCMngWordVary(script, word.data(), n, ligature, fontId, out.data(), &count, map.data()));
    ASSERT_EQ(n, count);
    ASSERT_EQ(expected, out) << "round " << round << " script " << script << " font " << fontId;
    ASSERT_EQ(expectedMap, map) << "round " << round << " script " << script << " font " << fontId;
    // Without an index map, and in place.
    std::vector<WORD> alone(word.size());
    ASSERT_EQ(1, VkCMngWordVary(script, word.data(), n, ligature, fontId, alone.data(), &count, nullptr));
    ASSERT_EQ(expected, alone) << "round " << round;
    std::vector<WORD> inPlace = word;
    ASSERT_EQ(1, VkCMngWordVary(script, inPlace.data(), n, ligature, fontId, inPlace.data(), &count, map.data()));
    ASSERT_EQ(expected, inPlace) << "round " << round;
    ASSERT_EQ(expectedMap, map) << "round " << round;
  }
}

// The codes the ligature rules of a table name, as current, previous, next
// or next-but-one codes.
std::vector<WORD> NamedCodes(const quorvik::LigatureRuleTable& table) {
  std::vector<WORD> codes;
  auto add = [&](const quorvik::LigatureRuleEntry& e) {
    for (int r = 0; r < e.count; ++r)
      for (WORD c : {e.rules[r].current, e.rules[r].previous, e.rules[r].next, e.rules[r].nextButOne})
        if (c != quorvik::kNoCode) codes.push_back(c);
  };
  for (int e = 0; e < table.count; ++e) add(table.entries[e]);
  if (table.defaultEntry) add(*table.defaultEntry);
  return codes;
}

// Sequences of first-pass codes in which a rule that spans back meets the
// form before it already joined by another rule (of any entry): [a, p, c, x]
// for a rule joining a with p and a rule (p, c, x) spanning back.
std::vector<std::vector<WORD>> JoinedThenSpannedBack(const quorvik::LigatureRuleTable& table) {
  std::vector<const quorvik::LigatureRule*> rules;
  for (int e = 0; e <= table.count; ++e) {
    const quorvik::LigatureRuleEntry* entry = e < table.count ? &table.entries[e] : table.defaultEntry;
    for (int r = 0; entry && r < entry->count; ++r) rules.push_back(&entry->rules[r]);
  }
  std::vector<std::vector<WORD>> sequences;
  for (const quorvik::LigatureRule* back : rules) {
    if (back->spanFrom >= 0) continue;
    for (const quorvik::LigatureRule* join : rules)
      if (join->next == back->previous && join->current != quorvik::kNoCode)
        sequences.push_back({join->current, back->previous, back->current, back->next});
  }
  return sequences;
}

// The second pass alone, on first-pass codes made of what the rules name, so
// that every rule, those that span back over a joined form among them, is
// met: as the rule scan of the table gives it, also when run in place.
TEST(FastVary, LigaturesJoinAsTheRuleScanJoinsThem) {
  std::mt19937 rng(29);
  const int kFonts[] = {0, 5, 12, 13};
  for (int script = 0; script < 2; ++script) {
    const quorvik::LigatureRuleTable* table = quorvik::LigatureRuleTableOf(script);
    ASSERT_NE(nullptr, table);
    const std::vector<WORD> named = NamedCodes(*table);
    const std::vector<std::vector<WORD>> chosen = JoinedThenSpannedBack(*table);
    if (script == 0) {
      ASSERT_FALSE(chosen.empty());
    }
    for (int round = 0; round < 100000; ++round) {
      int n = 1 + static_cast<int>(rng() % 8);
      std::vector<WORD> first(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) first[i] = rng() % 8 ? named[rng() % named.size()] : static_cast<WORD>(rng() % 0x3A9);
      if (!chosen.empty() && round % 4 == 0) {
        const std::vector<WORD>& q = chosen[rng() % chosen.size()];
        first.insert(first.begin() + static_cast<int>(rng() % (first.size() + 1)), q.begin(), q.end());
        n = static_cast<int>(first.size());
      }
      std::vector<WORD> input(static_cast<size_t>(n));
      std::vector<int> firstIndex(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        input[i] = SomeCode(rng, script);
        firstIndex[i] = rng() % 16 ? i : static_cast<int>(rng() % 12) - 2;  // now and then out of the word
      }
      const int fontId = round % 4 == 0 ? 12 : kFonts[rng() % 4];
      std::vector<WORD> expected(first.size()), out(first.size());
      std::vector<int> expectedMap(first.size()), map(first.size());
      quorvik::LigatureSecondPass(table, script, fontId, first.data(), firstIndex.data(), n, input.data(), n,
                                  expected.data(), expectedMap.data(), RuleScan::kPlain);
      ASSERT_TRUE(quorvik::FastSecondPass(script, fontId, first.data(), firstIndex.data(), n, input.data(), n,
                                          out.data(), map.data()));
      ASSERT_EQ(expected, out) << "script " << script << " round " << round;
      ASSERT_EQ(expectedMap, map) << "script " << script << " round " << round;
      // The same pass run in place over the first pass and its indices, as
      // the word shaper runs it.
      std::vector<WORD> inPlace = first;
      std::vector<int> inPlaceMap = firstIndex;
      quorvik::SecondPassRules(script, fontId)
          .Run(inPlace.data(), inPlaceMap.data(), n, input.data(), n, inPlace.data(), inPlaceMap.data());
      ASSERT_EQ(expected, inPlace) << "in place, script " << script << " round " << round;
      ASSERT_EQ(expectedMap, inPlaceMap) << "in place, script " << script << " round " << round;
    }
  }
  // Scripts without ligature rules have no second pass.
  WORD code = 0x20, out = 0;
  int index = 0, map = 0;
  EXPECT_FALSE(quorvik::FastSecondPass(2, 12, &code, &index, 1, &code, 1, &out, &map));
}

}  // namespace
