// Ligature rules of the second pass, per script and font id.
//
// One row a rule, scanned in order: L(current, context, next, output, span)
// with the first-pass codes at this position and after it (kNoCode: any).
// The context names the first-pass code before (Previous), a condition on the
// input code before this one's input code (Before: a code or a test Pn), or on
// the input code two after it (TwoAfter).  The span is (0, 2) unless given.
// Skip counts are computed from the rows (WithSkips).
#include "varyrule.h"

namespace quorvik {
namespace {

constexpr WORD ANYCODE = kNoCode;
constexpr WORD MERGED_PREV = 0xFFFD;

constexpr LigatureContext NextButOne(WORD code) { return {kNoCode, {}, {}, {}, code}; }
constexpr LigatureContext PreviousAndTwoBefore(WORD previous, VarySlot twoBefore) {
  return {previous, {}, twoBefore, {}, kNoCode};
}

// ---- Traditional script ----------------------------------------------------

// Fonts 5 and 13: m + l.
constexpr LigatureRule kFont5[] = {
    L(0x120, NOCONTEXT, 0x122, 0x30A),
};
constexpr LigatureRule kFont13[] = {
    L(0x120, NOCONTEXT, 0x122, 0x30A),
};

// Font 12, before the word-initial circle ligatures.
constexpr LigatureRule kFont12Head[] = {
    L(0x028, NOCONTEXT, 0x035, 0x316),
    L(0x028, NOCONTEXT, 0x105, 0x314),
    L(0x028, NOCONTEXT, 0x10B, 0x346),
    L(0x028, NOCONTEXT, 0x10C, 0x315),
    L(0x02A, NOCONTEXT, 0x124, 0x364),
    L(0x02C, NOCONTEXT, 0x105, 0x319),
    L(0x02C, NOCONTEXT, 0x10C, 0x31A),
    L(0x02D, NOCONTEXT, 0x105, 0x317),
    L(0x02D, NOCONTEXT, 0x10C, 0x318),
    L(0x02E, NOCONTEXT, 0x105, 0x320),
    L(0x02E, NOCONTEXT, 0x10C, 0x321),
    L(0x02F, NOCONTEXT, 0x105, 0x345),
    L(0x02F, NOCONTEXT, 0x10C, 0x363),
    L(0x030, NOCONTEXT, 0x035, 0x348),
    L(0x030, NOCONTEXT, 0x105, 0x325),
    L(0x030, NOCONTEXT, 0x10C, 0x326),
    L(0x032, NOCONTEXT, 0x105, 0x322),
    L(0x032, NOCONTEXT, 0x10C, 0x323),
    L(0x032, NOCONTEXT, ANYCODE, 0x324, S01),
    // Word-initial forms: after an NNBSP, then at the start of a word.
    L(0x033, Before(0xAD), ANYCODE, 0x399, S01),
    L(0x033, Before(P2), ANYCODE, 0x399, S01),
    L(0x033, Before(P7), 0x105, 0x339),
    L(0x033, Before(P7), 0x10C, 0x33A),
    L(0x033, Before(P7), 0x10E, 0x34A),
    L(0x035, Before(0xAD), 0x035, 0x329),
    L(0x035, Before(0xAD), 0x105, 0x328),
    L(0x035, Before(0xAD), 0x10C, 0x312),
    L(0x035, Before(0xAD), ANYCODE, 0x327, S01),
    L(0x035, Before(P2), 0x035, 0x329),
    L(0x035, Before(P2), 0x105, 0x328),
    L(0x035, Before(P2), 0x10C, 0x312),
    L(0x035, Before(P2), ANYCODE, 0x327, S01),
    L(0x035, Before(P7), 0x122, 0x32B),
    L(0x035, NOCONTEXT, 0x10B, 0x347),
    L(0x036, Before(0xAD), 0x105, 0x31D),
    L(0x036, Before(0xAD), 0x10C, 0x31E),
    L(0x036, Before(0xAD), ANYCODE, 0x31C, S01),
    L(0x036, Before(P2), 0x105, 0x31D),
    L(0x036, Before(P2), 0x10C, 0x31E),
    L(0x036, Before(P2), ANYCODE, 0x31C, S01),
    L(0x036, Before(P7), 0x105, 0x341),
    L(0x036, Before(P7), 0x10C, 0x342),
    L(0x037, Before(0xAD), ANYCODE, 0x39A, S01),
    L(0x037, Before(P3), 0x10C, 0x366),
    L(0x037, Before(P2), ANYCODE, 0x39A, S01),
    L(0x037, Before(P7), 0x035, 0x360),
    L(0x037, Before(P7), 0x105, 0x35F),
    L(0x038, Before(0xAD), ANYCODE, 0x39B, S01),
    L(0x038, Before(P2), ANYCODE, 0x39B, S01),
    L(0x042, Before(0xAD), ANYCODE, 0x39C, S01),
    L(0x042, Before(P2), ANYCODE, 0x39C, S01),
    // Three forms in one glyph.  The two rows of current code 0D2 never
    // fire: 0D2 is no vary-form code (and has no display code), so the
    // first pass never gives it.  They are kept so that the list stays the
    // font's list, row for row.
    L(0x0D2, Previous(0x02A), 0x105, 0x359, S12),
    L(0x0D2, Previous(0x11E), 0x105, 0x35A, S12),
    L(0x105, Previous(0x11C), 0x133, 0x350, S12),
    L(0x105, NOCONTEXT, 0x122, 0x32D),
    L(0x106, NOCONTEXT, 0x105, 0x333),
    L(0x106, NOCONTEXT, 0x10C, 0x334),
    L(0x106, NOCONTEXT, 0x10E, 0x36A),
    L(0x109, Before(0x0E), ANYCODE, 0x36E, S01),
    L(0x10C, NOCONTEXT, 0x122, 0x32C),
    L(0x114, NOCONTEXT, 0x105, 0x32F),
    L(0x11B, Before(0xAD), ANYCODE, 0x39D, S01),
    L(0x11B, Before(P2), ANYCODE, 0x39D, S01),
    // 11C stays before 105 when 133 follows, so that 11C 105 133 joins at 105.
    L(0x11C, NextButOne(0x133), 0x105, 0x11C, S01),
    L(0x11C, NOCONTEXT, 0x105, 0x330),
    L(0x11C, NOCONTEXT, 0x10C, 0x331),
    L(0x11C, NOCONTEXT, 0x10E, 0x369),
    L(0x120, NOCONTEXT, 0x105, 0x337),
    L(0x120, NOCONTEXT, 0x10C, 0x338),
    L(0x122, NOCONTEXT, 0x105, 0x335),
    L(0x122, NOCONTEXT, 0x10C, 0x336),
    L(0x124, Previous(0x11E), 0x105, 0x33E, S12),
    L(0x124, NOCONTEXT, 0x035, 0x351),
    L(0x124, NOCONTEXT, 0x105, 0x33B),
    L(0x124, NOCONTEXT, 0x10C, 0x33C),
    L(0x12F, NOCONTEXT, 0x035, 0x34E),
    L(0x12F, NOCONTEXT, 0x105, 0x34C),
    L(0x12F, NOCONTEXT, 0x10C, 0x34D),
    L(0x12F, NOCONTEXT, 0x10E, 0x34F),
    L(0x131, NOCONTEXT, 0x035, 0x344),
    L(0x131, NOCONTEXT, 0x105, 0x343),
    L(0x131, NOCONTEXT, 0x10E, 0x362),
};

// Font 12: each circle form 214-227 at the start of a word (after an NNBSP,
// then after a code of test P2), which took in its vowel in the first pass,
// becomes a word-initial ligature: 214-21E give 39E-3A8, 21F-227 give 390-398.
constexpr int kFirstInitialCircle = 0x214;
constexpr int kLastInitialCircle = 0x227;
constexpr int kInitialCircles = kLastInitialCircle - kFirstInitialCircle + 1;

constexpr WORD InitialCircleLigature(int circle) {
  return static_cast<WORD>(circle <= 0x21E ? 0x39E + (circle - 0x214) : 0x390 + (circle - 0x21F));
}

constexpr std::array<LigatureRule, 2 * kInitialCircles> InitialCircleLigatures() {
  std::array<LigatureRule, 2 * kInitialCircles> rules{};
  for (int i = 0; i < kInitialCircles; ++i) {
    WORD circle = static_cast<WORD>(kFirstInitialCircle + i);
    rules[2 * i] = L(circle, Before(0xAD), MERGED_PREV, InitialCircleLigature(circle));
    rules[2 * i + 1] = L(circle, Before(P2), MERGED_PREV, InitialCircleLigature(circle));
  }
  return rules;
}
static_assert(InitialCircleLigature(0x214) == 0x39E && InitialCircleLigature(0x21E) == 0x3A8 &&
                  InitialCircleLigature(0x21F) == 0x390 && InitialCircleLigature(0x227) == 0x398,
              "word-initial circle ligatures");

// Font 12, after them: a circle form joined with the form after its vowel.
constexpr LigatureRule kFont12Tail[] = {
    L(MERGED_PREV, Previous(0x200), 0x10B, 0x35C, S12),
    L(MERGED_PREV, Previous(0x204), 0x122, 0x356, S12),
    L(MERGED_PREV, Previous(0x204), 0x123, 0x35B, S12),
    L(MERGED_PREV, Previous(0x214), 0x10B, 0x355, S12),
    L(MERGED_PREV, PreviousAndTwoBefore(0x219, P7), 0x122, 0x340, S12),
};

constexpr auto kFont12Rules =
    WithSkips(Join(Join(AsArray(kFont12Head), InitialCircleLigatures()), AsArray(kFont12Tail)));
static_assert(kFont12Rules.size() == kFont12RuleCount, "font 12 has 127 rules");

constexpr LigatureRule kTraditionalDefault[] = {
    L(0x029, NOCONTEXT, 0x106, 0x301),
    L(0x029, NOCONTEXT, 0x114, 0x300),
    L(0x029, NOCONTEXT, 0x11A, 0x302),
    L(0x029, NOCONTEXT, 0x11C, 0x303),
    L(0x029, NOCONTEXT, 0x11D, 0x304),
    L(0x029, NOCONTEXT, 0x122, 0x305),
    L(0x02A, NOCONTEXT, 0x122, 0x306),
    L(0x11E, NOCONTEXT, 0x122, 0x307),
    L(0x120, NOCONTEXT, 0x120, 0x309),
    L(0x122, NOCONTEXT, 0x122, 0x308),
};

constexpr auto kFont5Rules = WithSkips(kFont5);
constexpr auto kFont13Rules = WithSkips(kFont13);
constexpr auto kTraditionalDefaultRules = WithSkips(kTraditionalDefault);

// ---- Todo script ------------------------------------------------------------

// The long vowel sign (043) after a vowel form: one ligature at the end of
// the word (P6 two after), another before a letter (P7).
constexpr LigatureRule kTodoDefault[] = {
    L(0x029, NOCONTEXT, 0x114, 0x300),
    L(0x029, NOCONTEXT, 0x11C, 0x303),
    L(0x029, NOCONTEXT, 0x122, 0x305),
    L(0x029, NOCONTEXT, 0x153, 0x378),
    L(0x02A, NOCONTEXT, 0x122, 0x306),
    L(0x044, TwoAfter(P6), 0x043, 0x37C),
    L(0x044, TwoAfter(P7), 0x043, 0x37B),
    L(0x104, NOCONTEXT, 0x043, 0x379),
    L(0x105, NOCONTEXT, 0x043, 0x37A),
    L(0x120, NOCONTEXT, 0x120, 0x309),
    L(0x122, NOCONTEXT, 0x122, 0x308),
    L(0x13F, TwoAfter(P6), 0x043, 0x37E),
    L(0x13F, TwoAfter(P7), 0x043, 0x37D),
    L(0x141, TwoAfter(P6), 0x043, 0x380),
    L(0x141, TwoAfter(P7), 0x043, 0x37F),
    L(0x142, TwoAfter(P6), 0x043, 0x382),
    L(0x142, TwoAfter(P7), 0x043, 0x381),
    L(0x145, TwoAfter(P6), 0x043, 0x371),
    L(0x145, TwoAfter(P7), 0x043, 0x370),
    L(0x146, TwoAfter(P6), 0x043, 0x373),
    L(0x146, TwoAfter(P7), 0x043, 0x372),
    L(0x14E, TwoAfter(P6), 0x043, 0x375),
    L(0x14E, TwoAfter(P7), 0x043, 0x374),
    L(0x14F, TwoAfter(P6), 0x043, 0x377),
    L(0x14F, TwoAfter(P7), 0x043, 0x376),
};

constexpr auto kTodoDefaultRules = WithSkips(kTodoDefault);

template <size_t N>
constexpr LigatureRuleEntry Entry(int fontId, const std::array<LigatureRule, N>& rules) {
  return LigatureRuleEntry{fontId, static_cast<int>(N), rules.data()};
}

constexpr LigatureRuleEntry kTraditionalFonts[] = {
    Entry(5, kFont5Rules),
    Entry(12, kFont12Rules),
    Entry(13, kFont13Rules),
};
constexpr LigatureRuleEntry kTraditionalDefaultEntry = Entry(-1, kTraditionalDefaultRules);
constexpr LigatureRuleEntry kTodoDefaultEntry = Entry(-1, kTodoDefaultRules);

static_assert(kTraditionalDefaultRules.size() == 10 && kTodoDefaultRules.size() == 25, "default lists");

}  // namespace

constexpr LigatureRuleTable TraditionalLigatureRules = {
    static_cast<int>(sizeof(kTraditionalFonts) / sizeof(kTraditionalFonts[0])), kTraditionalFonts,
    &kTraditionalDefaultEntry};
constexpr LigatureRuleTable TodoLigatureRules = {0, nullptr, &kTodoDefaultEntry};

static_assert(LigatureTableFault(TraditionalLigatureRules) == nullptr, "traditional ligatures break an invariant");
static_assert(LigatureTableFault(TodoLigatureRules) == nullptr, "Todo ligatures break an invariant");

const LigatureRuleTable* LigatureRuleTableOf(int script) {
  switch (script) {
    case 0: return &TraditionalLigatureRules;
    case 1: return &TodoLigatureRules;
    default: return nullptr;
  }
}

}  // namespace quorvik
