// The word shaper: contextual forms from the rule tables (first pass) and,
// when asked for, ligatures (second pass).
#include "wordvary.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ligpass.h"
#include "mngclass.h"
#include "quorvik/quorvik.h"

namespace quorvik {
namespace {

// The code after neighbour `slot` in the word, which the predicates about
// circle letters look at: for previous 1 the current code, for previous k
// previous k-1, for next k next k+1, for next 3 the outside value.
WORD FollowingCode(const WORD (&context)[kVarySlots], WORD x, int slot) {
  switch (slot) {
    case kPrev1: return x;
    case kPrev2: return context[kPrev1];
    case kPrev3: return context[kPrev2];
    case kPrev4: return context[kPrev3];
    case kNext1: return context[kNext2];
    case kNext2: return context[kNext3];
    default: return kOutside;
  }
}

}  // namespace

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
  // One output code for each input code: count == i after every step.
  int count = 0;
  auto put = [&](WORD value, int index) {
    output[count] = value;
    if (indexMap) indexMap[count] = index;
    ++count;
  };

  int previousClass = kClassOther;
  int i = 0;
  while (i < n) {
    WORD code = input[i];
    int cls = GetMngCharClass(script, code);
    if (cls == kClassOther || cls == kClassLetter) {
      WORD context[kVarySlots];
      for (int k = 1; k <= 4; ++k) context[kPrev1 + k - 1] = i - k >= 0 ? input[i - k] : kOutside;
      for (int k = 1; k <= 3; ++k) context[kNext1 + k - 1] = i + k < n ? input[i + k] : kOutside;
      const VaryRuleEntry* entry = table ? FindVaryRuleEntry(*table, code & 0xFF) : nullptr;
      VaryMatch m = MatchVaryRules(entry, script, code, context, scan);
      // A span never reaches past either end of the word.
      int to = std::max(1, std::min(m.spanTo, n - i));
      int from = std::min(0, m.spanFrom);
      for (int k = from; k < to; ++k) {
        if (k < 0) {
          if (count == 0 || i + k < 0) continue;
          --count;
          put(VKVARY_MERGED_NEXT, i + k);
        } else {
          put(k == 0 ? static_cast<WORD>(m.output) : static_cast<WORD>(VKVARY_MERGED_PREV), i + k);
        }
      }
      i += to;
      previousClass = cls;
    } else if (cls == kClassZWNJ) {
      WORD next = i + 1 < n ? input[i + 1] : kOutside;
      if (n == 1) {
        put(VKVARY_HIDDEN, i);
        previousClass = kClassZWNJPair;
        ++i;
      } else if (StartsZWNJPair(previousClass, next)) {
        put(code & 0xFF, i);
        put(VKVARY_HIDDEN, i + 1);
        previousClass = kClassZWNJPair;
        i += 2;
      } else {
        put(code & 0xFF, i);
        previousClass = kClassZWNJ;
        ++i;
      }
    } else {  // NNBSP, MVS, ZWJ or an FVS
      if (n == 1) {
        put(VKVARY_HIDDEN, i);
        previousClass = kClassZWNJPair;
      } else {
        put(code & 0xFF, i);
        previousClass = cls;
      }
      ++i;
    }
  }
}

}  // namespace quorvik

using namespace quorvik;

QUORVIK_API int VkCMngWordVary(int script, const WORD* input, int n, int ligature, int fontId, WORD* output,
                               int* outCount, int* indexMap) {
  if (outCount) *outCount = 0;
  if (!outCount || n < 0 || (n > 0 && (!input || !output))) return 0;
  if (n == 0) return 1;

  // The first pass reads neighbours on both sides while it writes, so a
  // caller that shapes in place gets a copy of its input read instead.
  std::vector<WORD> copy;
  auto in = reinterpret_cast<std::uintptr_t>(input);
  auto out = reinterpret_cast<std::uintptr_t>(output);
  std::uintptr_t bytes = static_cast<std::uintptr_t>(n) * sizeof(WORD);
  if (in < out + bytes && out < in + bytes) {
    copy.assign(input, input + n);
    input = copy.data();
  }

  // Xibe and Manchu have no ligatures: their first pass is the output.
  const LigatureRuleTable* ligatures = ligature ? LigatureRuleTableOf(script) : nullptr;
  if (!ligatures) {
    VaryFirstPass(VaryRuleTableOf(script), script, input, n, output, indexMap, RuleScan::kWithSkips);
  } else {
    // The second pass reads first-pass codes on both sides while it writes.
    std::vector<WORD> first(static_cast<size_t>(n));
    std::vector<int> firstIndex(static_cast<size_t>(n));
    VaryFirstPass(VaryRuleTableOf(script), script, input, n, first.data(), firstIndex.data(),
                  RuleScan::kWithSkips);
    LigatureSecondPass(ligatures, script, fontId, first.data(), firstIndex.data(), n, input, n, output, indexMap,
                       RuleScan::kWithSkips);
  }
  *outCount = n;
  return 1;
}
