// The word shaper: contextual forms from the rule tables (first pass) and,
// when asked for, ligatures (second pass).
#include "wordvary.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fastvary.h"
#include "ligpass.h"
#include "mngclass.h"
#include "quorvik/quorvik.h"

namespace quorvik {


bool SlotHolds(const VarySlot& slot, WORD neighbour, WORD following, int script) {
  if (slot.code != kNoCode) return (slot.code & 0xFFFF) == (neighbour & 0xFF);
  return slot.test == 0 || VaryPredicate(slot.test, neighbour, following, script);
}

bool VaryPredicate(int test, WORD x, WORD y, int script) {
  int cls = GetMngCharClass(script, x);
  bool letter = IsLetterOf(script, x);
  switch (test) {
    case 1:
    case 4: return cls == kClassOther;
    case 2:
    case 3:
    case 5: return cls == kClassOther || cls == kClassZWNJ;
    case 6: return cls == kClassOther || cls == kClassNNBSP || cls == kClassZWNJ;
    case 7: return letter || (x & 0xFF) == kZWJ;
    case 8: return letter && !IsCircleOf(script, x, y);
    case 9: return IsCircleOf(script, x, y);
    case 10: return letter && !IsVowelOf(script, x);
    case 11: return IsVowelOf(script, x);
    case 12: return letter && !IsVowelOf(script, x) && !IsCircleOf(script, x, y);
    default: return false;
  }
}

VaryMatch MatchVaryRules(const VaryRuleEntry* entry, int script, WORD x, const WORD (&context)[kVarySlots],
                         RuleScan scan) {
  VaryMatch nominal{x & 0xFF, 0, 1};
  if (!entry) return nominal;
  int r = 0;
  while (r < entry->count) {
    const VaryRule& rule = entry->rules[r];
    int failed = -1;
    for (int s = 0; s < kVarySlots; ++s) {
      if (!SlotHolds(rule.slots[s], context[s], FollowingCode(context, x, s), script)) {
        failed = s;
        break;
      }
    }
    if (failed >= 0) {
      r += scan == RuleScan::kWithSkips ? std::max(1, rule.skip[failed]) : 1;
      continue;
    }
    if ((rule.fvs != 0 && rule.fvs != (x >> 8)) || (rule.nextFvs != 0 && rule.nextFvs != (context[kNext1] >> 8))) {
      ++r;
      continue;
    }
    return {rule.output, rule.spanFrom, rule.spanTo};
  }
  return nominal;
}

void VaryFirstPass(const VaryRuleTable* table, int script, const WORD* input, int n, WORD* output,
                   int* indexMap, RuleScan scan) {
  FirstPassWith(script, input, n, output, indexMap, [&](WORD code, const WORD(&context)[kVarySlots]) {
    const VaryRuleEntry* entry = table ? FindVaryRuleEntry(*table, code & 0xFF) : nullptr;
    return MatchVaryRules(entry, script, code, context, scan);
  });
}

}  // namespace quorvik

using namespace quorvik;

QUORVIK_API int VkCMngWordVary(int script, const WORD* input, int n, int ligature, int fontId, WORD* output,
                               int* outCount, int* indexMap) {
  if (outCount) *outCount = 0;
  if (!outCount || n < 0 || (n > 0 && (!input || !output))) return 0;
  if (n == 0) return 1;

  // Words are short: their working arrays live on the stack, and only a
  // longer word takes them from the heap.
  constexpr int kShortWord = 64;
  WORD copyShort[kShortWord];
  int firstIndexShort[kShortWord];
  std::vector<WORD> copyLong;
  std::vector<int> firstIndexLong;
  auto words = [&](WORD* shortArray, std::vector<WORD>& longArray) {
    if (n <= kShortWord) return shortArray;
    longArray.resize(static_cast<size_t>(n));
    return longArray.data();
  };

  // The first pass reads neighbours on both sides while it writes, so a
  // caller that shapes in place gets a copy of its input read instead.
  auto in = reinterpret_cast<std::uintptr_t>(input);
  auto out = reinterpret_cast<std::uintptr_t>(output);
  std::uintptr_t bytes = static_cast<std::uintptr_t>(n) * sizeof(WORD);
  if (in < out + bytes && out < in + bytes) {
    WORD* copy = words(copyShort, copyLong);
    std::copy(input, input + n, copy);
    input = copy;
  }

  // Xibe and Manchu have no ligatures: their first pass is the output.  So
  // is it of a word in which no ligature rule names any first-pass code.
  // The first pass writes straight to the output, and only a word that may
  // join is passed again, in place, from its first position that may join.
  int* firstIndex = indexMap ? indexMap : firstIndexShort;
  if (!indexMap && n > kShortWord) {
    firstIndexLong.resize(static_cast<size_t>(n));
    firstIndex = firstIndexLong.data();
  }
  FastFirstPass(script, input, n, output, firstIndex);
  const SecondPassRules rules(script, fontId);
  const int firstJoin = ligature && rules.Usable() ? rules.FirstJoin(output, n) : -1;
  if (firstJoin >= 0) rules.Run(output, firstIndex, n, input, n, output, indexMap, firstJoin);
  *outCount = n;
  return 1;
}
