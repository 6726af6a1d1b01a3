#pragma once
// The engine of the word shaper: rule matching and the first pass, reachable
// by the tests with any table and either way of scanning.
#include "platform/windef.h"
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

}  // namespace quorvik
