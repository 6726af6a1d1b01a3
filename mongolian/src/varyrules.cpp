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

// ---- Traditional script --------------------------------------------------

// Letter a (0x20).
constexpr VaryRule kTraditional20[] = {
    //  prev1 next1 next2 FVS    next FVS output span
    R3(0xAD, P7,   ANY,  NOFVS, NOFVS,   0x107, S01),  // 0  after NNBSP, before a letter
    R3(0x0E, ANY,  ANY,  NOFVS, NOFVS,   0x109, S01),  // 1  after MVS
    R3(0x1F, P6,   ANY,  FVS1,  NOFVS,   0x109, S01),  // 2  joined final, FVS1
    R3(0x1F, P6,   ANY,  NOFVS, NOFVS,   0x108, S01),  // 3  joined final
    R3(0x1F, P7,   ANY,  FVS2,  NOFVS,   0x107, S01),  // 4  joined medial, FVS2
    R3(0x1F, P7,   ANY,  FVS1,  NOFVS,   0x106, S01),  // 5  joined medial, FVS1
    R3(0x1F, P7,   ANY,  NOFVS, NOFVS,   0x105, S01),  // 6  joined medial
    R3(P2,   P6,   ANY,  FVS1,  NOFVS,   0x021, S01),  // 7  isolated, FVS1
    R3(P2,   P6,   ANY,  NOFVS, NOFVS,   0x020, S01),  // 8  isolated
    R3(P2,   P7,   ANY,  NOFVS, NOFVS,   0x104, S01),  // 9  initial
    R3(P7,   P6,   ANY,  FVS1,  NOFVS,   0x109, S01),  // 10 final, FVS1
    R3(P7,   P6,   ANY,  NOFVS, NOFVS,   0x108, S01),  // 11 final
    R3(P7,   P7,   ANY,  FVS1,  NOFVS,   0x106, S01),  // 12 medial, FVS1
    R3(P7,   P7,   ANY,  NOFVS, NOFVS,   0x105, S01),  // 13 medial
};

// Letter ng (0x29).
constexpr VaryRule kTraditional29[] = {
    //  prev1 next1 next2 FVS    next FVS output span
    R3(0xAD, P6,   ANY,  NOFVS, NOFVS,   0x117, S01),  // 0  final after NNBSP
    R3(0x0E, P6,   ANY,  NOFVS, NOFVS,   0x117, S01),  // 1  final after MVS
    R3(P2,   P6,   ANY,  NOFVS, NOFVS,   0x029, S01),  // 2  isolated
    R3(P7,   P6,   ANY,  NOFVS, NOFVS,   0x117, S01),  // 3  final
    R3(ANY,  P7,   ANY,  NOFVS, NOFVS,   0x029, S01),  // 4  initial, medial
};

// Letter ba (0x2A), a circle letter: before a vowel the two become one
// circle form, and the vowel gets the marker 0xFFFD.
constexpr VaryRule kTraditional2A[] = {
    //  prev1 next1 next2 FVS    next FVS output span
    R3(P2,   0x25, P7,   NOFVS, NOFVS,   0x206, S02),  // 0  initial bö
    R3(P2,   0x26, 0x26, NOFVS, NOFVS,   0x204, S02),  // 1  initial bü before ü
    R3(P2,   0x26, P7,   NOFVS, NOFVS,   0x206, S02),  // 2  initial bü
    R3(P7,   0x25, P7,   NOFVS, FVS1,    0x206, S02),  // 3  medial bö, ö with FVS1
    R3(P7,   0x25, P7,   NOFVS, NOFVS,   0x204, S02),  // 4  medial bö
    R3(P7,   0x26, P7,   NOFVS, FVS1,    0x206, S02),  // 5  medial bü, ü with FVS1
    R3(P7,   0x26, P7,   NOFVS, NOFVS,   0x204, S02),  // 6  medial bü
    R3(P7,   P6,   ANY,  FVS1,  NOFVS,   0x04B, S01),  // 7  final, FVS1
    R3(P7,   P6,   ANY,  NOFVS, NOFVS,   0x118, S01),  // 8  final
    R3(ANY,  0x20, P6,   NOFVS, NOFVS,   0x201, S02),  // 9  ba at the end
    R3(ANY,  0x20, P7,   NOFVS, NOFVS,   0x200, S02),  // 10 ba before a letter
    R3(ANY,  0x21, P6,   NOFVS, NOFVS,   0x201, S02),  // 11 be at the end
    R3(ANY,  0x21, P7,   NOFVS, NOFVS,   0x200, S02),  // 12 be before a letter
    R3(ANY,  0x22, P6,   NOFVS, NOFVS,   0x203, S02),  // 13 bi at the end
    R3(ANY,  0x22, P7,   NOFVS, NOFVS,   0x202, S02),  // 14 bi before a letter
    R3(ANY,  0x23, P6,   NOFVS, NOFVS,   0x205, S02),  // 15 bo at the end
    R3(ANY,  0x23, P7,   NOFVS, NOFVS,   0x204, S02),  // 16 bo before a letter
    R3(ANY,  0x24, P6,   NOFVS, NOFVS,   0x205, S02),  // 17 bu at the end
    R3(ANY,  0x24, P7,   NOFVS, NOFVS,   0x204, S02),  // 18 bu before a letter
    R3(ANY,  0x25, P6,   NOFVS, FVS1,    0x207, S02),  // 19 bö at the end, FVS1
    R3(ANY,  0x25, P6,   NOFVS, NOFVS,   0x205, S02),  // 20 bö at the end
    R3(ANY,  0x26, P6,   NOFVS, FVS1,    0x207, S02),  // 21 bü at the end, FVS1
    R3(ANY,  0x26, P6,   NOFVS, NOFVS,   0x205, S02),  // 22 bü at the end
    R3(ANY,  0x27, P6,   NOFVS, NOFVS,   0x209, S02),  // 23 bē at the end
    R3(ANY,  0x27, P7,   NOFVS, NOFVS,   0x208, S02),  // 24 bē before a letter
    R3(ANY,  0x88, P6,   NOFVS, NOFVS,   0x203, S02),  // 25 b + Ali Gali i at the end
    R3(ANY,  0x88, P7,   NOFVS, NOFVS,   0x202, S02),  // 26 b + Ali Gali i before a letter
    R3(ANY,  0x1F, ANY,  NOFVS, NOFVS,   0x02A, S01),  // 27 before a joiner
    R3(ANY,  P10,  ANY,  NOFVS, NOFVS,   0x02A, S01),  // 28 before a consonant
};

constexpr auto kTraditional20Rules = WithSkips(kTraditional20);
constexpr auto kTraditional29Rules = WithSkips(kTraditional29);
constexpr auto kTraditional2ARules = WithSkips(kTraditional2A);

template <size_t N>
constexpr VaryRuleEntry Entry(WORD letter, const std::array<VaryRule, N>& rules) {
  return VaryRuleEntry{letter, static_cast<int>(N), rules.data()};
}

constexpr VaryRuleEntry kTraditionalEntries[] = {
    Entry(0x20, kTraditional20Rules),
    Entry(0x29, kTraditional29Rules),
    Entry(0x2A, kTraditional2ARules),
};

// ---- Todo script ---------------------------------------------------------

// Letter gaa (0x58), a circle letter before a (0x20), o (0x46) and u (0x47).
constexpr VaryRule kTodo58[] = {
    //  prev1 next1 next2 FVS    next FVS output span
    R3(ANY,  0x20, P6,   NOFVS, NOFVS,   0x269, S02),  // 0  gaa + a at the end
    R3(ANY,  0x20, P7,   NOFVS, NOFVS,   0x268, S02),  // 1  gaa + a before a letter
    R3(ANY,  0x44, ANY,  NOFVS, NOFVS,   0x058, S01),  // 2  before e
    R3(ANY,  0x45, ANY,  NOFVS, NOFVS,   0x058, S01),  // 3  before i
    R3(ANY,  0x46, P6,   NOFVS, NOFVS,   0x26B, S02),  // 4  gaa + o at the end
    R3(ANY,  0x46, P7,   NOFVS, NOFVS,   0x26A, S02),  // 5  gaa + o before a letter
    R3(ANY,  0x47, P6,   NOFVS, NOFVS,   0x26D, S02),  // 6  gaa + u at the end
    R3(ANY,  0x47, P7,   NOFVS, NOFVS,   0x26C, S02),  // 7  gaa + u before a letter
    R3(ANY,  0x48, ANY,  NOFVS, NOFVS,   0x058, S01),  // 8  before ö
    R3(ANY,  0x49, ANY,  NOFVS, NOFVS,   0x058, S01),  // 9  before ü
    R3(ANY,  0x1F, ANY,  NOFVS, NOFVS,   0x058, S01),  // 10 before a joiner
    R3(ANY,  P10,  ANY,  NOFVS, NOFVS,   0x058, S01),  // 11 before a consonant
};

constexpr auto kTodo58Rules = WithSkips(kTodo58);

constexpr VaryRuleEntry kTodoEntries[] = {
    Entry(0x58, kTodo58Rules),
};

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
