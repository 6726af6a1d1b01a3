#pragma once
// The shaper as the rule tables read it, one rule after another: the
// reference that the library's indexed passes are compared with.
#include <vector>

#include "ligpass.h"
#include "platform/windef.h"
#include "varyrule.h"
#include "wordvary.h"

// Shapes a filtered word as VkCMngWordVary does, scanning every rule in turn:
// out and map get one code and input index per input code.
inline void ReferenceVary(int script, const std::vector<WORD>& input, int ligature, int fontId,
                          std::vector<WORD>& out, std::vector<int>& map) {
  using quorvik::RuleScan;
  const int n = static_cast<int>(input.size());
  out.assign(input.size(), 0);
  map.assign(input.size(), -1);
  const quorvik::LigatureRuleTable* ligatures = ligature ? quorvik::LigatureRuleTableOf(script) : nullptr;
  if (!ligatures) {
    quorvik::VaryFirstPass(quorvik::VaryRuleTableOf(script), script, input.data(), n, out.data(), map.data(),
                           RuleScan::kPlain);
    return;
  }
  std::vector<WORD> first(input.size());
  std::vector<int> firstIndex(input.size());
  quorvik::VaryFirstPass(quorvik::VaryRuleTableOf(script), script, input.data(), n, first.data(),
                         firstIndex.data(), RuleScan::kPlain);
  quorvik::LigatureSecondPass(ligatures, script, fontId, first.data(), firstIndex.data(), n, input.data(), n,
                              out.data(), map.data(), RuleScan::kPlain);
}
