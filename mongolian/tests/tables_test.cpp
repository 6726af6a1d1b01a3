// Invariants of the rule tables and the ligature tables, and that the checks
// catch a table that breaks one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "varyrule.h"

namespace {

using namespace quorvik;

TEST(MongolianRuleTables, KeepEveryInvariant) {
  // Each table check returns null when the table passes, else a message naming the broken
  // invariant; streaming the result prints that message when the expectation fails.
  EXPECT_EQ(VaryTableFault(TraditionalVaryRules), nullptr) << VaryTableFault(TraditionalVaryRules);
  EXPECT_EQ(VaryTableFault(TodoVaryRules), nullptr) << VaryTableFault(TodoVaryRules);
  EXPECT_EQ(LigatureTableFault(TraditionalLigatureRules), nullptr) << LigatureTableFault(TraditionalLigatureRules);
  EXPECT_EQ(LigatureTableFault(TodoLigatureRules), nullptr) << LigatureTableFault(TodoLigatureRules);
}

TEST(MongolianRuleTables, SizesOfTheTables) {
  // Gives the rule count of one letter's entry, or 0 when the table has no entry for that letter,
  // so an absent letter reads as zero rules.
  auto rules = [](const VaryRuleTable& t, WORD letter) {
    const VaryRuleEntry* e = FindVaryRuleEntry(t, letter);
    return e ? e->count : 0;
  };
  EXPECT_EQ(rules(TraditionalVaryRules, 0x20), 14);
  EXPECT_EQ(rules(TraditionalVaryRules, 0x29), 5);
  EXPECT_EQ(rules(TraditionalVaryRules, 0x2A), 29);
  EXPECT_EQ(rules(TodoVaryRules, 0x58), 12);
  EXPECT_EQ(rules(TraditionalVaryRules, 0x80), 0);

  // ASSERT rather than EXPECT, because the reads of entries 0 to 2 below would run past the end of
  // a shorter list.
  ASSERT_EQ(TraditionalLigatureRules.count, 3);
  EXPECT_EQ(TraditionalLigatureRules.entries[0].fontId, 5);
  EXPECT_EQ(TraditionalLigatureRules.entries[0].count, 1);
  EXPECT_EQ(TraditionalLigatureRules.entries[1].fontId, 12);
  EXPECT_EQ(TraditionalLigatureRules.entries[1].count, 127);
  EXPECT_EQ(TraditionalLigatureRules.entries[2].fontId, 13);
  EXPECT_EQ(TraditionalLigatureRules.entries[2].count, 1);
  // The default entry is dereferenced on the next line, so a null pointer has to stop the test
  // here.
  ASSERT_NE(TraditionalLigatureRules.defaultEntry, nullptr);
  EXPECT_EQ(TraditionalLigatureRules.defaultEntry->count, 10);
  EXPECT_EQ(TodoLigatureRules.count, 0);
  ASSERT_NE(TodoLigatureRules.defaultEntry, nullptr);
  EXPECT_EQ(TodoLigatureRules.defaultEntry->count, 25);
  // Ids with no table give null rather than some other table.
  EXPECT_EQ(VaryRuleTableOf(2), nullptr);
  EXPECT_EQ(LigatureRuleTableOf(3), nullptr);
}

TEST(MongolianRuleTables, SkipCountsAreTheLongestThatKeepTheInvariant) {
  // Letter a, rule 2 (previous 1 is ZWJ): the next four rules also test for
  // a ZWJ before, so failing there passes all five.
  const VaryRuleEntry* a = FindVaryRuleEntry(TraditionalVaryRules, 0x20);
  ASSERT_NE(a, nullptr);
  // skip[kPrev1] counts the rules, this one included, that the scan may pass when this rule's
  // previous-1 condition fails: 5 passes rules 2 through 6.
  EXPECT_EQ(a->rules[2].skip[kPrev1], 5);
  // Rule 6 ends that run of ZWJ tests, so a failure there passes only itself.
  EXPECT_EQ(a->rules[6].skip[kPrev1], 1);
  EXPECT_EQ(a->rules[7].skip[kNext1], 2);  // rules 7 and 8 share P2, P6
  // 1 is the least skip: a failing rule always passes at least itself.
  EXPECT_EQ(a->rules[0].skip[kPrev1], 1);
  // Font 12's word-initial circle rules: the AD and P2 rows of one code
  // share the current code, so failing on it passes both.
  const LigatureRuleEntry& font12 = TraditionalLigatureRules.entries[1];
  // first stays -1 when no row has current code 0x214, and the ASSERT_GE below stops the test
  // before any indexing with it.
  int first = -1;
  for (int r = 0; r < font12.count; ++r)
    if (font12.rules[r].current == 0x214) {
      first = r;
      break;
    }
  ASSERT_GE(first, 0);
  // A skip of 2 on the current code passes this row and the next; the next row tests the input
  // before by test number 2 rather than by a code.
  EXPECT_EQ(font12.rules[first].skip[kLigCurrent], 2);
  EXPECT_EQ(font12.rules[first].output, 0x39E);
  EXPECT_EQ(font12.rules[first + 1].inputBefore.test, 2);
}

// A table of one letter with rules derived from letter a's, changed by `f`.
struct BrokenVary {
  // The exact message VaryTableFault must return for the broken table.
  const char* fault;
  // Edits a copy of letter a's rules so that the copy breaks the named invariant.
  std::function<void(std::vector<VaryRule>&)> change;
};

TEST(MongolianRuleTables, TheCheckCatchesEveryBrokenInvariant) {
  const VaryRuleEntry* a = FindVaryRuleEntry(TraditionalVaryRules, 0x20);
  ASSERT_NE(a, nullptr);
  // Each case makes one edit, and the first fault the check reports must match the listed text
  // word for word.
  const BrokenVary cases[] = {
      {"a skip count below 1", [](std::vector<VaryRule>& r) { r[3].skip[kNext2] = 0; }},
      {"a skip count runs past the end of the rules", [](std::vector<VaryRule>& r) { r[13].skip[kPrev1] = 2; }},
      {"a skip count passes a rule with other conditions", [](std::vector<VaryRule>& r) { r[2].skip[kPrev1] = 6; }},
      {"a condition with both a code and a test", [](std::vector<VaryRule>& r) { r[5].slots[kNext2] = {0x21, 7}; }},
      {"a condition code that is no inner code", [](std::vector<VaryRule>& r) { r[5].slots[kNext3] = {0x1820, 0}; }},
      {"a test number outside 1-12", [](std::vector<VaryRule>& r) { r[5].slots[kPrev3] = {kNoCode, 13}; }},
      {"an FVS condition other than 0B-0D", [](std::vector<VaryRule>& r) { r[4].fvs = 0x0E; }},
      {"a span other than (0, 1) and (0, 2)", [](std::vector<VaryRule>& r) { r[8].spanTo = 3; }},
      {"a span other than (0, 1) and (0, 2)", [](std::vector<VaryRule>& r) { r[8].spanFrom = -1; }},
      {"a (0, 2) rule that names no next-1 code", [](std::vector<VaryRule>& r) { r[9].spanTo = 2; }},
      {"an output that is no vary-form code with a display code", [](std::vector<VaryRule>& r) { r[0].output = 0x1A0; }},
      {"an output that is no vary-form code with a display code", [](std::vector<VaryRule>& r) { r[0].output = 0xFFFD; }},
      {"an entry without rules", [](std::vector<VaryRule>& r) { r.clear(); }},
  };
  for (const BrokenVary& c : cases) {
    // The copy is made again for each case, so edits from earlier cases never pile up.
    std::vector<VaryRule> rules(a->rules, a->rules + a->count);
    c.change(rules);
    // An empty vector's data() need not be null, so the empty case gets a null rule pointer and a
    // count of 0 explicitly.
    VaryRuleEntry entry{0x20, static_cast<int>(rules.size()), rules.empty() ? nullptr : rules.data()};
    // The table points at a local entry, so both are only valid within this loop iteration.
    VaryRuleTable table{1, &entry};
    const char* fault = VaryTableFault(table);
    // ASSERT, because building a std::string from a null pointer on the next line is undefined.
    ASSERT_NE(fault, nullptr) << c.fault;
    EXPECT_EQ(std::string(fault), c.fault);
  }

  // Entries out of order, and a letter that is no inner code.
  VaryRuleEntry unsorted[] = {TraditionalVaryRules.entries[1], TraditionalVaryRules.entries[0]};
  // Entry 1 placed before entry 0 puts the letters in descending order.
  EXPECT_STREQ(VaryTableFault(VaryRuleTable{2, unsorted}), "entries not in ascending letter order");
  VaryRuleEntry twice[] = {TraditionalVaryRules.entries[0], TraditionalVaryRules.entries[0]};
  // Two equal letters also count as out of order, so the check wants strictly ascending letters.
  EXPECT_STREQ(VaryTableFault(VaryRuleTable{2, twice}), "entries not in ascending letter order");
  // The copy keeps entry 0's rules and changes only its letter, to a code the check does not take
  // as an inner code.
  VaryRuleEntry far = TraditionalVaryRules.entries[0];
  far.letter = 0xB0;
  EXPECT_STREQ(VaryTableFault(VaryRuleTable{1, &far}), "an entry letter that is no inner code");
}

TEST(MongolianRuleTables, TheLigatureCheckCatchesBrokenTables) {
  const LigatureRuleEntry& font12 = TraditionalLigatureRules.entries[1];
  struct Case {
    const char* fault;
    std::function<void(std::vector<LigatureRule>&)> change;
  };
  const Case cases[] = {
      {"a skip count passes a rule with other conditions",
       [](std::vector<LigatureRule>& r) { r[0].skip[kLigCurrent] = 5; }},
      {"a skip count below 1", [](std::vector<LigatureRule>& r) { r[10].skip[kLigNextButOne] = 0; }},
      {"a condition with both a code and a test", [](std::vector<LigatureRule>& r) { r[19].inputBefore.test = 2; }},
      {"a span other than (0, 1), (0, 2) and (-1, 2)", [](std::vector<LigatureRule>& r) { r[0].spanFrom = -2; }},
      {"a rule spanning back that names no previous code",
       [](std::vector<LigatureRule>& r) { r[0].spanFrom = -1; }},
      {"a rule spanning on that names no next code", [](std::vector<LigatureRule>& r) { r[18].spanTo = 2; }},
      {"an output that is no vary-form code with a display code",
       [](std::vector<LigatureRule>& r) { r[1].output = 0x3A9; }},
  };
  for (const Case& c : cases) {
    std::vector<LigatureRule> rules(font12.rules, font12.rules + font12.count);
    c.change(rules);
    // No case adds or removes rules, so the count of the unchanged font 12 still fits the edited
    // copy.
    LigatureRuleEntry entry{12, font12.count, rules.data()};
    // No default entry is given, so only the edited font-12 entry is checked.
    LigatureRuleTable table{1, &entry, nullptr};
    const char* fault = LigatureTableFault(table);
    ASSERT_NE(fault, nullptr) << c.fault;
    EXPECT_EQ(std::string(fault), c.fault);
  }

  // Font 12 with one of its rules lost.
  std::vector<LigatureRule> fewer(font12.rules, font12.rules + font12.count);
  // Dropping row 3 leaves 126 rules, one short of the 127 the check wants for font 12.
  fewer.erase(fewer.begin() + 3);
  LigatureRuleEntry short12{12, static_cast<int>(fewer.size()), fewer.data()};
  EXPECT_STREQ(LigatureTableFault(LigatureRuleTable{1, &short12, nullptr}), "font 12 without its 127 rules");
  // The rows of current code 0D2 stand in the list but can never fire: 0D2
  // is no vary-form code with a display code, so no first pass gives it.
  EXPECT_FALSE(IsDrawnVaryCode(0x0D2));

  // Font 12 placed before font 5 breaks the ascending order of font ids.
  LigatureRuleEntry fonts[] = {TraditionalLigatureRules.entries[1], TraditionalLigatureRules.entries[0]};
  EXPECT_STREQ(LigatureTableFault(LigatureRuleTable{2, fonts, nullptr}), "font entries not in ascending order");
  // The default entry must carry font id -1; a copy set to 0 is caught even with no font entries
  // (count 0, null list).
  LigatureRuleEntry wrongDefault = *TraditionalLigatureRules.defaultEntry;
  wrongDefault.fontId = 0;
  EXPECT_STREQ(LigatureTableFault(LigatureRuleTable{0, nullptr, &wrongDefault}),
               "a default entry whose font id is not -1");
}

}  // namespace
