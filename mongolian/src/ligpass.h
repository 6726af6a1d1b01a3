#pragma once
// The word shaper's second pass: ligatures of the display font joined over
// the forms that the first pass chose.  Reachable by the tests with any table,
// any first-pass codes and either way of scanning.
#include <algorithm>

#include "mngclass.h"
#include "platform/windef.h"
#include "quorvik/quorvik.h"
#include "varyrule.h"
#include "wordvary.h"

namespace quorvik {

// What a ligature rule is tested on at one first-pass position.
struct LigatureNeighbours {
  WORD current;         // first-pass code here
  WORD previous;        // first-pass code before; 0xFFFF at the start
  WORD next;            // first-pass code after; 0xFFFF beyond the end
  WORD nextButOne;      // first-pass code two after; 0xFFFF beyond the end
  WORD inputBefore;     // input code before this one's input code; 0x00FF outside
  WORD inputTwoBefore;  // input code two before; 0x00FF outside
  WORD inputTwoAfter;   // input code two after; 0x00FF outside
  WORD lastEmitted;     // the code the pass emitted last; 0xFFFF when none
};

struct LigatureMatch {
  WORD output;
  int spanFrom;
  int spanTo;
};

// The rules of a font id (binary search), or null.
const LigatureRuleEntry* FindLigatureRuleEntry(const LigatureRuleTable& table, int fontId);

// Whether one rule joins at this position: -1 when it does, else the first
// condition that fails (kLigCurrent .. kLigNextButOne), or kLigConditions
// when all hold but the rule spans back over a form already joined.
int LigatureRuleFails(const LigatureRule& rule, int script, const LigatureNeighbours& at);

// Whether the rules of `entry` join at this position; `match` receives the
// first rule's output and span.  A rule that spans back (-1, 2) holds only
// when the code emitted last is no marker, so that no input code is drawn by
// two glyphs.
bool MatchLigatureRules(const LigatureRuleEntry* entry, int script, const LigatureNeighbours& at, RuleScan scan,
                        LigatureMatch& match);

// The second pass over `count` first-pass codes of a word of `n` input
// codes.  firstIndex gives the input index of each first-pass code (null:
// its position).  Writes `count` codes to output and, when indexMap is
// given, their input indices.  Without a table (Xibe, Manchu) every code
// stays as the first pass gave it.  output must not overlap the other arrays.
void LigatureSecondPass(const LigatureRuleTable* table, int script, int fontId, const WORD* firstPass,
                        const int* firstIndex, int count, const WORD* input, int n, WORD* output, int* indexMap,
                        RuleScan scan);

// The second pass with the ligature at each position chosen by
// `match(at, m)` (true when a rule joins, m its output and span), tried only
// where `mayJoin(current, next)` allows it for the first-pass code there and
// the one after it (0xFFFF beyond the end), or with
// every code kept when `rules` is false; shared by the rule scan of the
// tables and the library's indexed one.  A caller that knows no rule joins
// before position `startAt` gives it with output (and indexMap) holding the
// first pass's codes (and input indices) before it already.
// The pass may run in place: firstPass may be output itself and firstIndex
// indexMap itself.  Position s is written only once the codes at s and after
// it are read, an index is written back where it was read, and the code
// before s is kept aside before the pass writes over it.
template <typename MayJoin, typename Match>
void SecondPassWith(bool rules, const WORD* firstPass, const int* firstIndex, int count, const WORD* input, int n,
                    WORD* output, int* indexMap, MayJoin mayJoin, Match match, int startAt = 0) {
  auto firstAt = [&](int s) -> WORD { return s >= 0 && s < count ? firstPass[s] : static_cast<WORD>(kNoCode); };
  auto indexOf = [&](int s) { return firstIndex ? firstIndex[s] : s; };
  auto inputAt = [&](int j) -> WORD { return j >= 0 && j < n ? input[j] : kOutside; };

  int emitted = startAt;
  auto put = [&](WORD value, int index) {
    output[emitted] = value;
    if (indexMap) indexMap[emitted] = index;
    ++emitted;
  };

  int s = startAt;
  WORD previous = firstAt(s - 1);  // the first-pass code before s
  while (s < count) {
    LigatureMatch m{firstPass[s], 0, 1};
    if (rules && mayJoin(firstPass[s], firstAt(s + 1))) {
      const int j = indexOf(s);
      LigatureNeighbours at{};
      at.current = firstPass[s];
      at.previous = previous;
      at.next = firstAt(s + 1);
      at.nextButOne = firstAt(s + 2);
      const bool inWord = j >= 0 && j < n;
      at.inputBefore = inWord ? inputAt(j - 1) : kOutside;
      at.inputTwoBefore = inWord ? inputAt(j - 2) : kOutside;
      at.inputTwoAfter = inWord && j < n - 2 ? input[j + 2] : kOutside;
      at.lastEmitted = emitted > 0 ? output[emitted - 1] : static_cast<WORD>(kNoCode);
      match(at, m);
    }
    // The pass keeps the count: a span never reaches past either end.
    const int to = std::max(1, std::min(m.spanTo, count - s));
    const int from = std::min(0, m.spanFrom);
    previous = firstPass[s + to - 1];
    for (int k = from; k < to; ++k) {
      if (k < 0) {
        if (emitted == 0 || s + k < 0) continue;
        --emitted;
        put(VKVARY_MERGED_NEXT, indexOf(s + k));
      } else {
        put(k == 0 ? m.output : static_cast<WORD>(VKVARY_MERGED_PREV), indexOf(s + k));
      }
    }
    s += to;
  }
}

}  // namespace quorvik
