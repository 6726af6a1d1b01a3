#pragma once
// The library's own way through the shaper's rule tables: the rules of each
// letter (first pass) and of each first-pass code (second pass) looked up by
// table, and the conditions of a rule tested all at once on the predicates
// of the context worked out once a position.  It chooses what the rule scan
// of wordvary.h and ligpass.h chooses, the first rule in order that holds;
// the tests compare the two on every table.
#include <cstdint>

#include "platform/windef.h"
#include "varyrule.h"

namespace quorvik {

// The predicates that hold for a code x followed by y in a script: bit t for
// test t (1-12), and bit 0, test 0, always.  Equal to VaryPredicate.
uint16_t PredicateMask(int script, WORD x, WORD y);

// The first pass of the traditional and Todo scripts (any other script: the
// nominal forms, as without a table).  As VaryFirstPass with the script's
// table.
void FastFirstPass(int script, const WORD* input, int n, WORD* output, int* indexMap);

// The second pass with the script's ligature table.  As LigatureSecondPass
// with it; null or without ligatures for the script: false, nothing written.
bool FastSecondPass(int script, int fontId, const WORD* firstPass, const int* firstIndex, int count,
                    const WORD* input, int n, WORD* output, int* indexMap);

class JoinFilter;
class Predicates;

// The ligature rules of a script and font, for a word shaped in place: when
// no rule may join at any first-pass code the first pass is the output.
class SecondPassRules {
 public:
  SecondPassRules(int script, int fontId);
  // False for a script without ligature rules.
  bool Usable() const { return filter_ != nullptr; }
  // Whether a rule of the font or the default ones may join at one of the
  // codes: it names the code as its current code and the code after it as
  // its next one (either may be named as any).
  bool MayJoin(const WORD* firstPass, int count) const { return FirstJoin(firstPass, count) >= 0; }
  // The first position where a rule may join, or -1.
  int FirstJoin(const WORD* firstPass, int count) const;
  // As LigatureSecondPass; with startAt, as SecondPassWith, in place too.
  void Run(const WORD* firstPass, const int* firstIndex, int count, const WORD* input, int n, WORD* output,
           int* indexMap, int startAt = 0) const;

 private:
  const JoinFilter* filter_ = nullptr;
  const Predicates* predicates_ = nullptr;
};

}  // namespace quorvik
