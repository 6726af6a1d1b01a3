#pragma once
// The word shaper's second pass: ligatures of the display font joined over
// the forms that the first pass chose.  Reachable by the tests with any table,
// any first-pass codes and either way of scanning.
#include "platform/windef.h"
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

}  // namespace quorvik
