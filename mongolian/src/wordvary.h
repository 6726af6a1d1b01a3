#pragma once
// The engine of the word shaper: rule matching and the first pass, reachable
// by the tests with any table and either way of scanning.
#include <algorithm>

#include "mngclass.h"
#include "platform/windef.h"
#include "quorvik/quorvik.h"
#include "varyrule.h"

namespace quorvik {

enum class RuleScan {
  kWithSkips,  // advance by the failing slot's skip count (the library's way)
  kPlain,      // try every rule in turn (the reference for the skip counts)
};

struct VaryMatch {
  int output;
  int spanFrom;
  int spanTo;
};

// The code after neighbour `slot` in the word, which the predicates about
// circle letters look at: for previous 1 the current code x, for previous k
// previous k-1, for next k next k+1, for next 3 the outside value.
inline WORD FollowingCode(const WORD (&context)[kVarySlots], WORD x, int slot) {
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

// Predicate `test` (1-12) on a code x followed by y.
bool VaryPredicate(int test, WORD x, WORD y, int script);

// Whether a context condition holds for a neighbour followed by `following`:
// a code equal to the neighbour's low byte, or test 0, or its predicate.
bool SlotHolds(const VarySlot& slot, WORD neighbour, WORD following, int script);

// The form of the current code x among its neighbours: context holds
// previous 1-4 and next 1-3 (0x00FF beyond the word).  Without a rule that
// holds: the nominal form, span (0, 1).
VaryMatch MatchVaryRules(const VaryRuleEntry* entry, int script, WORD x, const WORD (&context)[kVarySlots],
                         RuleScan scan);

// The first pass over a filtered word: n output codes and, when indexMap is
// given, their input indices.  output must not overlap input.
void VaryFirstPass(const VaryRuleTable* table, int script, const WORD* input, int n, WORD* output,
                   int* indexMap, RuleScan scan);

// The first pass with the form of each letter or other code chosen by
// `match(code, context)` (a VaryMatch), so that the rule scan of the tables
// and the library's indexed one share the rest of the pass.
template <typename Match>
void FirstPassWith(int script, const WORD* input, int n, WORD* output, int* indexMap, Match match) {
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
      const VaryMatch m = match(code, context);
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
