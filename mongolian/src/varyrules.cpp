// Contextual rules of the first pass, per script and letter.
//
// One row a rule, scanned in order; the first rule whose conditions all hold
// chooses the form.  Columns of R3: previous 1, next 1, next 2 (a code, a test
// Pn, or ANY), the FVS of the current code and of next 1 (NOFVS for any), the
// output vary-form code and its span.  R gives every slot (previous 1-4,
// next 1-3).  The skip counts are computed from the rows (WithSkips).
#include <algorithm>

#include "varyrule.h"

namespace quorvik {
namespace {

template <size_t N>
constexpr VaryRuleEntry Entry(WORD letter, const std::array<VaryRule, N>& rules) {
  return VaryRuleEntry{letter, static_cast<int>(N), rules.data()};
}

#include "varyrules_traditional.inc"

#include "varyrules_todo.inc"

}  // namespace

constexpr VaryRuleTable TraditionalVaryRules = {
    static_cast<int>(sizeof(kTraditionalEntries) / sizeof(kTraditionalEntries[0])), kTraditionalEntries};
constexpr VaryRuleTable TodoVaryRules = {static_cast<int>(sizeof(kTodoEntries) / sizeof(kTodoEntries[0])),
                                         kTodoEntries};

static_assert(VaryTableFault(TraditionalVaryRules) == nullptr, "traditional rules break an invariant");
static_assert(VaryTableFault(TodoVaryRules) == nullptr, "Todo rules break an invariant");

const VaryRuleTable* VaryRuleTableOf(int script) {
  switch (script) {
    case 0: return &TraditionalVaryRules;
    case 1: return &TodoVaryRules;
    default: return nullptr;
  }
}

const VaryRuleEntry* FindVaryRuleEntry(const VaryRuleTable& table, WORD letter) {
  const VaryRuleEntry* end = table.entries + table.count;
  const VaryRuleEntry* it = std::lower_bound(
      table.entries, end, letter, [](const VaryRuleEntry& e, WORD l) { return e.letter < l; });
  return it != end && it->letter == letter ? it : nullptr;
}

}  // namespace quorvik
