// The second pass of the word shaper: pairs (and triples) of first-pass forms
// joined into the ligatures of the chosen display font.
#include "ligpass.h"

#include <algorithm>

#include "mngclass.h"
#include "quorvik/quorvik.h"

namespace quorvik {
namespace {

// A code condition holds when it names no code or the whole 16-bit code.
bool CodeHolds(WORD condition, WORD code) { return condition == kNoCode || condition == code; }

// A slot on an input code: the predicates that look at the code after the
// tested one are given 0xFFFF for it.
bool InputHolds(const VarySlot& slot, WORD code, int script) { return SlotHolds(slot, code, kNoCode, script); }

// The first condition of `rule` that fails at `at`, tested in the order of
// the fields, or -1 when all hold.
int FailingCondition(const LigatureRule& rule, const LigatureNeighbours& at, int script) {
  if (!CodeHolds(rule.current, at.current)) return kLigCurrent;
  if (!CodeHolds(rule.previous, at.previous)) return kLigPrevious;
  if (!InputHolds(rule.inputBefore, at.inputBefore, script)) return kLigInputBefore;
  if (!InputHolds(rule.inputTwoBefore, at.inputTwoBefore, script)) return kLigInputTwoBefore;
  if (!CodeHolds(rule.next, at.next)) return kLigNext;
  if (!InputHolds(rule.inputTwoAfter, at.inputTwoAfter, script)) return kLigInputTwoAfter;
  if (!CodeHolds(rule.nextButOne, at.nextButOne)) return kLigNextButOne;
  return -1;
}

bool IsMergeMarker(WORD code) { return code == VKVARY_MERGED_NEXT || code == VKVARY_MERGED_PREV; }

}  // namespace

const LigatureRuleEntry* FindLigatureRuleEntry(const LigatureRuleTable& table, int fontId) {
  if (!table.entries || table.count <= 0) return nullptr;
  const LigatureRuleEntry* end = table.entries + table.count;
  const LigatureRuleEntry* it = std::lower_bound(
      table.entries, end, fontId, [](const LigatureRuleEntry& e, int id) { return e.fontId < id; });
  return it != end && it->fontId == fontId ? it : nullptr;
}

int LigatureRuleFails(const LigatureRule& rule, int script, const LigatureNeighbours& at) {
  const int failed = FailingCondition(rule, at, script);
  if (failed >= 0) return failed;
  // Joining the form before again would leave the input code under it
  // drawn by two glyphs (font 12: 029 11C 105 133 joins 029 11C first).
  if (rule.spanFrom < 0 && (at.lastEmitted == kNoCode || IsMergeMarker(at.lastEmitted))) return kLigConditions;
  return -1;
}

bool MatchLigatureRules(const LigatureRuleEntry* entry, int script, const LigatureNeighbours& at, RuleScan scan,
                        LigatureMatch& match) {
  if (!entry || !entry->rules) return false;
  int r = 0;
  while (r < entry->count) {
    const LigatureRule& rule = entry->rules[r];
    const int failed = LigatureRuleFails(rule, script, at);
    if (failed >= 0 && failed < kLigConditions) {
      r += scan == RuleScan::kWithSkips ? std::max(1, rule.skip[failed]) : 1;
      continue;
    }
    if (failed == kLigConditions) {
      ++r;
      continue;
    }
    match = {rule.output, rule.spanFrom, rule.spanTo};
    return true;
  }
  return false;
}

void LigatureSecondPass(const LigatureRuleTable* table, int script, int fontId, const WORD* firstPass,
                        const int* firstIndex, int count, const WORD* input, int n, WORD* output, int* indexMap,
                        RuleScan scan) {
  const LigatureRuleEntry* font = table ? FindLigatureRuleEntry(*table, fontId) : nullptr;
  const LigatureRuleEntry* fallback = table ? table->defaultEntry : nullptr;
  SecondPassWith(table != nullptr, firstPass, firstIndex, count, input, n, output, indexMap,
                 [](WORD, WORD) { return true; },
                 [&](const LigatureNeighbours& at, LigatureMatch& m) {
                   return MatchLigatureRules(font, script, at, scan, m) ||
                          MatchLigatureRules(fallback, script, at, scan, m);
                 });
}

}  // namespace quorvik
