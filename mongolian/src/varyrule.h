#pragma once
// The form of the shaper's rule tables: contextual rules per letter (first
// pass) and ligature rules per font (second pass).
//
// Rules are written row by row as the tables are read; the skip counts, which
// let a scan pass over rules that must fail at the same condition, are
// computed from the rows at compile time (WithSkips), and the checks below
// (VaryTableFault, LigatureTableFault) are applied both by static_assert where
// a table is defined and by the tests.
#include <array>
#include <cstddef>

#include "platform/windef.h"
#include "varyform.h"

namespace quorvik {

constexpr int kNoCode = 0xFFFF;  // a condition that names no code
constexpr int kLastTest = 12;    // predicates are numbered 1 to 12

// One context condition: a code (compared with the low byte of the code it
// is tested on), or a test (a predicate number; 0 holds always).
struct VarySlot {
  int code = kNoCode;
  int test = 0;
  constexpr VarySlot() = default;
  constexpr VarySlot(int c) : code(c) {}  // NOLINT: a code reads as itself in the tables
  constexpr VarySlot(int c, int t) : code(c), test(t) {}
  constexpr bool operator==(const VarySlot& o) const { return code == o.code && test == o.test; }
};

// Notation of the tables: ANY, a two-digit code, or a test P1-P12.
constexpr VarySlot ANY{};
constexpr VarySlot P1{kNoCode, 1}, P2{kNoCode, 2}, P3{kNoCode, 3}, P4{kNoCode, 4}, P5{kNoCode, 5},
    P6{kNoCode, 6}, P7{kNoCode, 7}, P8{kNoCode, 8}, P9{kNoCode, 9}, P10{kNoCode, 10}, P11{kNoCode, 11},
    P12{kNoCode, 12};

struct Span {
  int from;
  int to;
};
constexpr Span S01{0, 1};   // the current code
constexpr Span S02{0, 2};   // the current code and the one after it
constexpr Span S12{-1, 2};  // the one before, the current one and the one after

// Variation selector conditions: none, or the selector in the high byte.
constexpr WORD NOFVS = 0;
constexpr WORD FVS1 = 0x0B, FVS2 = 0x0C, FVS3 = 0x0D;

// --- First pass --------------------------------------------------------

enum VarySlotIndex { kPrev1, kPrev2, kPrev3, kPrev4, kNext1, kNext2, kNext3, kVarySlots };

struct VaryRule {
  VarySlot slots[kVarySlots];  // previous 1-4, next 1-3
  WORD fvs;                    // of the current code: 0 any, else its high byte
  WORD nextFvs;                // of next 1
  int skip[kVarySlots];        // rules to advance when that slot fails
  int output;                  // vary-form code
  int spanFrom;
  int spanTo;
};

struct VaryRuleEntry {
  WORD letter;  // inner code
  int count;
  const VaryRule* rules;
};

struct VaryRuleTable {
  int count;
  const VaryRuleEntry* entries;  // ascending by letter
};

// A rule in full: every context slot.
constexpr VaryRule R(VarySlot prev1, VarySlot prev2, VarySlot prev3, VarySlot prev4, VarySlot next1,
                     VarySlot next2, VarySlot next3, WORD fvs, WORD nextFvs, int output, Span span) {
  return VaryRule{{prev1, prev2, prev3, prev4, next1, next2, next3}, fvs, nextFvs, {}, output, span.from,
                  span.to};
}

// A rule that looks only at previous 1, next 1 and next 2.
constexpr VaryRule R3(VarySlot prev1, VarySlot next1, VarySlot next2, WORD fvs, WORD nextFvs, int output,
                      Span span) {
  return R(prev1, ANY, ANY, ANY, next1, next2, ANY, fvs, nextFvs, output, span);
}

// Whether two rules carry the same conditions in conditions 0 to k.
constexpr bool SameUpTo(const VaryRule& a, const VaryRule& b, int k) {
  for (int s = 0; s <= k; ++s)
    if (!(a.slots[s] == b.slots[s])) return false;
  return true;
}

// --- Second pass -------------------------------------------------------

enum LigatureCondition {
  kLigCurrent,
  kLigPrevious,
  kLigInputBefore,
  kLigInputTwoBefore,
  kLigNext,
  kLigInputTwoAfter,
  kLigNextButOne,
  kLigConditions
};

struct LigatureRule {
  WORD current;           // first-pass code here; 0xFFFF any
  WORD previous;          // first-pass code before; 0xFFFF any
  VarySlot inputBefore;   // on the input code just before this one's input code
  VarySlot inputTwoBefore;
  WORD next;              // first-pass code after; 0xFFFF any
  VarySlot inputTwoAfter;  // on the input code two after
  WORD nextButOne;        // first-pass code two after; 0xFFFF any
  int skip[kLigConditions];
  WORD output;
  int spanFrom;
  int spanTo;
};

struct LigatureRuleEntry {
  int fontId;  // -1 for the default entry
  int count;
  const LigatureRule* rules;
};

struct LigatureRuleTable {
  int count;
  const LigatureRuleEntry* entries;  // ascending by font id
  const LigatureRuleEntry* defaultEntry;  // or null
};

// The context of a ligature rule other than its current and next codes.
struct LigatureContext {
  WORD previous = kNoCode;
  VarySlot inputBefore{};
  VarySlot inputTwoBefore{};
  VarySlot inputTwoAfter{};
  WORD nextButOne = kNoCode;
};
constexpr LigatureContext NOCONTEXT{};
constexpr LigatureContext Previous(WORD code) { return {code, {}, {}, {}, kNoCode}; }
constexpr LigatureContext Before(VarySlot slot) { return {kNoCode, slot, {}, {}, kNoCode}; }
constexpr LigatureContext TwoAfter(VarySlot slot) { return {kNoCode, {}, {}, slot, kNoCode}; }

// A ligature rule: current and next code (kNoCode: any), its context, the
// output and its span.
constexpr LigatureRule L(WORD current, LigatureContext c, WORD next, WORD output, Span span = S02) {
  return LigatureRule{current, c.previous, c.inputBefore, c.inputTwoBefore, next, c.inputTwoAfter,
                      c.nextButOne, {}, output, span.from, span.to};
}

constexpr bool SameUpTo(const LigatureRule& a, const LigatureRule& b, int k) {
  const bool same[kLigConditions] = {
      a.current == b.current,           a.previous == b.previous, a.inputBefore == b.inputBefore,
      a.inputTwoBefore == b.inputTwoBefore, a.next == b.next,       a.inputTwoAfter == b.inputTwoAfter,
      a.nextButOne == b.nextButOne,
  };
  for (int s = 0; s <= k; ++s)
    if (!same[s]) return false;
  return true;
}

// --- Skip counts ---------------------------------------------------------

constexpr int kConditions = 7;  // both kinds of rule have seven conditions
static_assert(kVarySlots == kConditions && kLigConditions == kConditions, "seven conditions a rule");

// How far a scan may advance when rule r fails at condition k: past every
// following rule that carries the same conditions 0 to k.
template <typename Rule>
constexpr int LongestSkip(const Rule* rules, int count, int r, int k) {
  int skip = 1;
  while (r + skip < count && SameUpTo(rules[r], rules[r + skip], k)) ++skip;
  return skip;
}

// The rows of a C array as a std::array.
template <typename Rule, size_t N>
constexpr std::array<Rule, N> AsArray(const Rule (&rows)[N]) {
  std::array<Rule, N> a{};
  for (size_t i = 0; i < N; ++i) a[i] = rows[i];
  return a;
}

template <typename Rule, size_t N>
constexpr std::array<Rule, N> WithSkips(const std::array<Rule, N>& rows) {
  std::array<Rule, N> rules = rows;
  for (size_t r = 0; r < N; ++r)
    for (int k = 0; k < kConditions; ++k)
      rules[r].skip[k] = LongestSkip(rows.data(), static_cast<int>(N), static_cast<int>(r), k);
  return rules;
}

template <typename Rule, size_t N>
constexpr std::array<Rule, N> WithSkips(const Rule (&rows)[N]) {
  return WithSkips(AsArray(rows));
}

// Joins rows given in parts into one list, in order.
template <typename Rule, size_t A, size_t B>
constexpr std::array<Rule, A + B> Join(const std::array<Rule, A>& a, const std::array<Rule, B>& b) {
  std::array<Rule, A + B> all{};
  for (size_t i = 0; i < A; ++i) all[i] = a[i];
  for (size_t i = 0; i < B; ++i) all[A + i] = b[i];
  return all;
}

// --- Table checks --------------------------------------------------------
// Each returns null when the table keeps every invariant, else what is wrong.

template <typename Rule>
constexpr const char* SkipFault(const Rule* rules, int count) {
  for (int r = 0; r < count; ++r)
    for (int k = 0; k < kConditions; ++k) {
      int skip = rules[r].skip[k];
      if (skip < 1) return "a skip count below 1";
      if (r + skip > count) return "a skip count runs past the end of the rules";
      for (int p = r + 1; p < r + skip; ++p)
        if (!SameUpTo(rules[r], rules[p], k)) return "a skip count passes a rule with other conditions";
    }
  return nullptr;
}

constexpr const char* SlotFault(const VarySlot& s) {
  if (s.code != kNoCode && s.test != 0) return "a condition with both a code and a test";
  if (s.code != kNoCode && (s.code < 0 || s.code > 0xFF)) return "a condition code that is no inner code";
  if (s.test < 0 || s.test > kLastTest) return "a test number outside 1-12";
  return nullptr;
}

constexpr bool IsFvsCondition(WORD fvs) { return fvs == NOFVS || fvs == FVS1 || fvs == FVS2 || fvs == FVS3; }

// Every output must be a vary-form code that a display font draws.
constexpr bool IsDrawnVaryCode(int code) { return code >= 0 && code <= 0x3A8 && DisplayCodeOf(code) != 0; }

constexpr const char* VaryRulesFault(const VaryRule* rules, int count) {
  if (count < 1 || !rules) return "an entry without rules";
  for (int r = 0; r < count; ++r) {
    const VaryRule& rule = rules[r];
    for (const VarySlot& s : rule.slots)
      if (const char* f = SlotFault(s)) return f;
    if (!IsFvsCondition(rule.fvs) || !IsFvsCondition(rule.nextFvs)) return "an FVS condition other than 0B-0D";
    bool span01 = rule.spanFrom == 0 && rule.spanTo == 1;
    bool span02 = rule.spanFrom == 0 && rule.spanTo == 2;
    if (!span01 && !span02) return "a span other than (0, 1) and (0, 2)";
    int next1 = rule.slots[kNext1].code;
    if (span02 && (next1 == kNoCode || next1 == 0xFF)) return "a (0, 2) rule that names no next-1 code";
    if (!IsDrawnVaryCode(rule.output)) return "an output that is no vary-form code with a display code";
  }
  return SkipFault(rules, count);
}

constexpr const char* VaryTableFault(const VaryRuleTable& table) {
  for (int e = 0; e < table.count; ++e) {
    const VaryRuleEntry& entry = table.entries[e];
    if (entry.letter >= 0xB0) return "an entry letter that is no inner code";
    if (e > 0 && table.entries[e - 1].letter >= entry.letter) return "entries not in ascending letter order";
    if (const char* f = VaryRulesFault(entry.rules, entry.count)) return f;
  }
  return nullptr;
}

constexpr const char* LigatureRulesFault(const LigatureRule* rules, int count) {
  if (count < 1 || !rules) return "an entry without rules";
  for (int r = 0; r < count; ++r) {
    const LigatureRule& rule = rules[r];
    for (const VarySlot& s : {rule.inputBefore, rule.inputTwoBefore, rule.inputTwoAfter})
      if (const char* f = SlotFault(s)) return f;
    bool span01 = rule.spanFrom == 0 && rule.spanTo == 1;
    bool span02 = rule.spanFrom == 0 && rule.spanTo == 2;
    bool span12 = rule.spanFrom == -1 && rule.spanTo == 2;
    if (!span01 && !span02 && !span12) return "a span other than (0, 1), (0, 2) and (-1, 2)";
    if (rule.spanFrom < 0 && rule.previous == kNoCode) return "a rule spanning back that names no previous code";
    if (rule.spanTo > 1 && rule.next == kNoCode) return "a rule spanning on that names no next code";
    if (!IsDrawnVaryCode(rule.output)) return "an output that is no vary-form code with a display code";
  }
  return SkipFault(rules, count);
}

constexpr const char* LigatureEntryFault(const LigatureRuleEntry& entry) {
  return LigatureRulesFault(entry.rules, entry.count);
}

// Font 12 carries the long list of ligatures, of this many rules.
constexpr int kFont12Id = 12;
constexpr int kFont12RuleCount = 127;

constexpr const char* LigatureTableFault(const LigatureRuleTable& table) {
  for (int e = 0; e < table.count; ++e) {
    const LigatureRuleEntry& entry = table.entries[e];
    if (entry.fontId < 0) return "a font entry with a negative font id";
    if (entry.fontId == kFont12Id && entry.count != kFont12RuleCount) return "font 12 without its 127 rules";
    if (e > 0 && table.entries[e - 1].fontId >= entry.fontId) return "font entries not in ascending order";
    if (const char* f = LigatureEntryFault(entry)) return f;
  }
  if (table.defaultEntry) {
    if (table.defaultEntry->fontId != -1) return "a default entry whose font id is not -1";
    if (const char* f = LigatureEntryFault(*table.defaultEntry)) return f;
  }
  return nullptr;
}

// --- The tables ------------------------------------------------------------

extern const VaryRuleTable TraditionalVaryRules;
extern const VaryRuleTable TodoVaryRules;
extern const LigatureRuleTable TraditionalLigatureRules;
extern const LigatureRuleTable TodoLigatureRules;

// The table of a script, or null for a script without rules.
const VaryRuleTable* VaryRuleTableOf(int script);
const LigatureRuleTable* LigatureRuleTableOf(int script);

// The rules of a letter (binary search), or null.
const VaryRuleEntry* FindVaryRuleEntry(const VaryRuleTable& table, WORD letter);

}  // namespace quorvik
