// The shaper's rule tables indexed for the library's own passes.  Every
// index is built once, from the tables and the predicates themselves, the
// first time a script is shaped.
#include "fastvary.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "ligpass.h"
#include "mngclass.h"
#include "wordvary.h"

namespace quorvik {
namespace {

uint16_t MaskFromPredicates(int script, WORD x, WORD y) {
  uint16_t mask = 1;  // test 0 holds always
  for (int t = 1; t <= kLastTest; ++t)
    if (VaryPredicate(t, x, y, script)) mask = static_cast<uint16_t>(mask | 1u << t);
  return mask;
}

}  // namespace

// The predicate masks of one script by the low bytes of x and y (the
// predicates look at nothing else).  Most codes x answer the same whatever
// follows them; the circle letters, which do not, have a row by y.
class Predicates {
 public:
  explicit Predicates(int script) : base_(), row_() {
    for (int x = 0; x < 256; ++x) {
      base_[x] = MaskFromPredicates(script, static_cast<WORD>(x), kOutside);
      std::array<uint16_t, 256> byNext{};
      bool varies = false;
      for (int y = 0; y < 256; ++y) {
        byNext[y] = MaskFromPredicates(script, static_cast<WORD>(x), static_cast<WORD>(y));
        varies = varies || byNext[y] != base_[x];
      }
      row_[x] = -1;
      if (varies) {
        row_[x] = static_cast<int16_t>(rows_.size());
        rows_.push_back(byNext);
      }
    }
    // The masks of a row are few (a circle letter or not after the code):
    // each row's distinct masks, and which of them each next code gives.
    for (const std::array<uint16_t, 256>& row : rows_) {
      std::vector<uint16_t> masks;
      std::array<uint8_t, 256> variant{};
      for (int y = 0; y < 256; ++y) {
        size_t k = std::find(masks.begin(), masks.end(), row[y]) - masks.begin();
        if (k == masks.size()) masks.push_back(row[y]);
        variant[y] = static_cast<uint8_t>(k);
      }
      variants_ = std::max(variants_, static_cast<int>(masks.size()));
      rowMasks_.push_back(masks);
      variantOf_.push_back(variant);
    }
  }
  uint16_t Mask(WORD x, WORD y) const {
    const int r = row_[x & 0xFF];
    return r < 0 ? base_[x & 0xFF] : rows_[static_cast<size_t>(r)][y & 0xFF];
  }
  // The row of a code whose mask depends on the code after it, by its low
  // byte, or -1.
  int Row(unsigned low) const { return row_[low & 0xFF]; }
  int Rows() const { return static_cast<int>(rows_.size()); }
  // The most distinct masks of a row; the masks of row r, and which of them
  // a next code y gives.
  int Variants() const { return variants_; }
  const std::vector<uint16_t>& RowMasks(int r) const { return rowMasks_[static_cast<size_t>(r)]; }
  int Variant(int r, WORD y) const { return variantOf_[static_cast<size_t>(r)][y & 0xFF]; }

 private:
  uint16_t base_[256];
  int16_t row_[256];
  std::vector<std::array<uint16_t, 256>> rows_;
  int variants_ = 0;
  std::vector<std::vector<uint16_t>> rowMasks_;
  std::vector<std::array<uint8_t, 256>> variantOf_;
};

namespace {

// ---- First pass -------------------------------------------------------------

// A set of the rules of one letter (at most kMaxRules), one bit a rule.
constexpr int kMaxRules = 128;
struct RuleSet {
  uint64_t bits[2] = {0, 0};
  void Add(int r) { bits[r >> 6] |= uint64_t{1} << (r & 63); }
  void Or(const RuleSet& o, uint64_t when) {  // when: all ones or zero
    bits[0] |= o.bits[0] & when;
    bits[1] |= o.bits[1] & when;
  }
  void And(const RuleSet& o) {
    bits[0] &= o.bits[0];
    bits[1] &= o.bits[1];
  }
  // The first rule of the set, or -1.
  int First() const {
    if (bits[0]) return __builtin_ctzll(bits[0]);
    if (bits[1]) return 64 + __builtin_ctzll(bits[1]);
    return -1;
  }
};

// For one context slot of a letter's rules: the rules that ask nothing of
// it, and those that hold for each code and each test they name.
struct SlotIndex {
  int slot;
  RuleSet free;
  std::vector<std::pair<int, RuleSet>> byCode, byTest;
  // The distinct sets of rules that hold for some neighbour, and which of
  // them holds: by the neighbour's low byte where its predicates do not
  // depend on the code after it (setOfLow), else by its row of predicates
  // and the variant of the row the code after it gives (setOfVariant).
  static constexpr uint8_t kVaries = 0xFF;
  uint8_t setOfLow[256];
  std::vector<uint8_t> setOfVariant;  // by row * variants + variant
  std::vector<RuleSet> sets;

  // The rules whose condition on this slot holds for a neighbour whose low
  // byte is `low` and whose predicates are `mask`.
  RuleSet Holding(unsigned low, uint16_t mask) const {
    RuleSet h = free;
    for (const auto& c : byCode) h.Or(c.second, 0 - static_cast<uint64_t>(static_cast<unsigned>(c.first) == low));
    for (const auto& t : byTest) h.Or(t.second, 0 - static_cast<uint64_t>((mask >> t.first) & 1u));
    return h;
  }

  // The set of the slot's neighbour in the context of x; the code after the
  // neighbour is looked at only where it matters.
  uint8_t SetOf(const Predicates& predicates, WORD x, const WORD (&context)[kVarySlots]) const {
    const WORD neighbour = context[slot];
    const uint8_t set = setOfLow[neighbour & 0xFFu];
    if (__builtin_expect(set != kVaries, 1)) return set;
    const int r = predicates.Row(neighbour);
    const int v = predicates.Variant(r, FollowingCode(context, x, slot));
    return setOfVariant[static_cast<size_t>(r * predicates.Variants() + v)];
  }

  // Fills the tables from the conditions, once they are all in; false when
  // the sets are too many for them.
  bool TableSets(const Predicates& predicates) {
    auto indexOf = [this](const RuleSet& h) {
      size_t k = 0;
      while (k < sets.size() && (sets[k].bits[0] != h.bits[0] || sets[k].bits[1] != h.bits[1])) ++k;
      if (k == sets.size()) sets.push_back(h);
      return k;
    };
    for (unsigned low = 0; low < 256; ++low) {
      setOfLow[low] = kVaries;
      if (predicates.Row(low) >= 0) continue;
      const size_t k = indexOf(Holding(low, predicates.Mask(static_cast<WORD>(low), kOutside)));
      if (k >= kVaries) return false;
      setOfLow[low] = static_cast<uint8_t>(k);
    }
    setOfVariant.assign(static_cast<size_t>(predicates.Rows() * predicates.Variants()), 0);
    for (unsigned low = 0; low < 256; ++low) {
      const int r = predicates.Row(low);
      if (r < 0) continue;
      const std::vector<uint16_t>& masks = predicates.RowMasks(r);
      for (size_t v = 0; v < masks.size(); ++v) {
        const size_t k = indexOf(Holding(low, masks[v]));
        if (k >= kVaries) return false;
        setOfVariant[static_cast<size_t>(r * predicates.Variants()) + v] = static_cast<uint8_t>(k);
      }
    }
    return true;
  }
};

RuleSet& SetOf(std::vector<std::pair<int, RuleSet>>& sets, int key) {
  for (auto& s : sets)
    if (s.first == key) return s.second;
  sets.push_back({key, RuleSet{}});
  return sets.back().second;
}

// The selector classes of a high byte: none (or any other value), FVS1-FVS3.
int SelectorClass(unsigned high) { return high >= 0x0B && high <= 0x0D ? static_cast<int>(high - 0x0A) : 0; }

// The rules of one letter as sets: the first rule in order whose every
// condition holds is the lowest rule in the intersection of the sets that
// hold for each condition.
class LetterIndex {
 public:
  LetterIndex(const VaryRuleEntry& entry, const Predicates& predicates) : rules_(entry.rules), count_(entry.count) {
    RuleSet all;
    for (int r = 0; r < count_; ++r) all.Add(r);
    for (int k = 0; k < 4; ++k) fvs_[k] = nextFvs_[k] = all;
    for (int s = 0; s < kVarySlots; ++s) {
      SlotIndex slot{s, {}, {}, {}, {}, {}, {}};
      bool asks = false;
      for (int r = 0; r < count_; ++r) {
        const VarySlot& c = rules_[r].slots[s];
        if (c.code != kNoCode) {
          SetOf(slot.byCode, c.code & 0xFF).Add(r);
          asks = true;
        } else if (c.test != 0) {
          SetOf(slot.byTest, c.test).Add(r);
          asks = true;
        } else {
          slot.free.Add(r);
        }
      }
      if (asks) slots_.push_back(slot);
    }
    // The selector conditions: a rule that names one holds only for it.
    for (int k = 0; k < 4; ++k) {
      const WORD high = static_cast<WORD>(k == 0 ? 0 : 0x0A + k);
      fvs_[k] = nextFvs_[k] = RuleSet{};
      for (int r = 0; r < count_; ++r) {
        if (rules_[r].fvs == 0 || rules_[r].fvs == high) fvs_[k].Add(r);
        if (rules_[r].nextFvs == 0 || rules_[r].nextFvs == high) nextFvs_[k].Add(r);
      }
    }
    for (int r = 0; r < count_; ++r) matches_.push_back({rules_[r].output, rules_[r].spanFrom, rules_[r].spanTo});
    matches_.push_back({-1, 0, 1});  // no rule: the nominal form
    TableFirstRules(predicates);
  }

  static bool Fits(const VaryRuleEntry& entry) { return entry.count > 0 && entry.count <= kMaxRules; }

  // As MatchVaryRules on the entry.
  VaryMatch Match(const Predicates& predicates, WORD x, const WORD (&context)[kVarySlots]) const {
    const int fvs = SelectorClass(x >> 8u), nextFvs = SelectorClass(context[kNext1] >> 8u);
    int r;
    if (tabled_) {
      // One look-up in the table of first rules by the sets of every slot.
      size_t key = static_cast<size_t>(fvs * 4 + nextFvs);
      for (const SlotIndex& slot : slots_)
        key = key * slot.sets.size() + slot.SetOf(predicates, x, context);
      r = firstRule_[key];
    } else {
      RuleSet holding = fvs_[fvs];
      holding.And(nextFvs_[nextFvs]);
      for (const SlotIndex& slot : slots_)
        holding.And(slot.sets[slot.SetOf(predicates, x, context)]);
      r = holding.First();
      if (r < 0) r = count_;
    }
    const VaryMatch& m = matches_[static_cast<size_t>(r)];
    return m.output < 0 ? VaryMatch{x & 0xFF, 0, 1} : m;
  }

  // False when a slot's sets do not fit its tables: the letter is scanned.
  bool Usable() const { return usable_; }

 private:
  // The first rule of every combination of the selector classes and the
  // sets of the slots (count_ for none), when the combinations are few.
  void TableFirstRules(const Predicates& predicates) {
    for (SlotIndex& slot : slots_)
      if (!slot.TableSets(predicates)) usable_ = false;
    if (!usable_) return;
    size_t combinations = 16;
    for (const SlotIndex& slot : slots_) {
      combinations *= slot.sets.size();
      if (combinations > kMostCombinations) return;
    }
    firstRule_.resize(combinations);
    for (size_t key = 0; key < combinations; ++key) {
      // The key's digits from the last slot to the first, then the selectors.
      size_t rest = key;
      RuleSet holding;
      holding.bits[0] = holding.bits[1] = ~uint64_t{0};
      for (size_t k = slots_.size(); k-- > 0;) {
        const size_t n = slots_[k].sets.size();
        holding.And(slots_[k].sets[rest % n]);
        rest /= n;
      }
      holding.And(nextFvs_[rest % 4]);
      holding.And(fvs_[rest / 4]);
      const int r = holding.First();
      firstRule_[key] = static_cast<uint8_t>(r < 0 ? count_ : r);
    }
    tabled_ = true;
  }

  static constexpr size_t kMostCombinations = 1 << 14;
  const VaryRule* rules_;
  int count_;
  RuleSet fvs_[4], nextFvs_[4];
  std::vector<SlotIndex> slots_;
  std::vector<VaryMatch> matches_;  // by rule, and the nominal form after them
  std::vector<uint8_t> firstRule_;
  bool tabled_ = false, usable_ = true;
};

class FirstPassIndex {
 public:
  explicit FirstPassIndex(int script)
      : script_(script), table_(VaryRuleTableOf(script)), predicates_(script) {
    for (int& e : entryOf_) e = -1;
    if (!table_) return;
    for (int e = 0; e < table_->count; ++e) {
      const VaryRuleEntry& entry = table_->entries[e];
      // A letter with more rules than a set holds, or a slot with more sets
      // than its tables hold, is scanned as the table is.
      if (LetterIndex::Fits(entry)) {
        LetterIndex letter(entry, predicates_);
        if (letter.Usable()) {
          entryOf_[entry.letter & 0xFF] = static_cast<int>(letters_.size());
          letters_.push_back(std::move(letter));
          continue;
        }
      }
      entryOf_[entry.letter & 0xFF] = kScanned - e;
    }
  }

  bool HasTable() const { return table_ != nullptr; }
  const Predicates& predicates() const { return predicates_; }

  // As MatchVaryRules on the entry of x's letter.
  VaryMatch Match(WORD x, const WORD (&context)[kVarySlots]) const {
    const int e = entryOf_[x & 0xFF];
    if (e >= 0) return letters_[static_cast<size_t>(e)].Match(predicates_, x, context);
    if (e == -1) return {x & 0xFF, 0, 1};
    return MatchVaryRules(&table_->entries[kScanned - e], script_, x, context, RuleScan::kWithSkips);
  }

 private:
  static constexpr int kScanned = -2;  // entryOf_: kScanned - entry
  int script_;
  const VaryRuleTable* table_;
  Predicates predicates_;
  int entryOf_[256];
  std::vector<LetterIndex> letters_;
};

const FirstPassIndex* FirstPassIndexOf(int script) {
  switch (script) {
    case kTraditional: {
      static const FirstPassIndex index(kTraditional);
      return &index;
    }
    case kTodo: {
      static const FirstPassIndex index(kTodo);
      return &index;
    }
    default:
      return nullptr;
  }
}

// ---- Second pass --------------------------------------------------------------

constexpr int kVaryCodes = 0x400;  // every vary-form code

// The neighbours of a second-pass position as bit patterns: the first-pass
// codes before, after and two after (16 bits each), the low bytes of the
// three input codes the rules look at and their predicate masks (16 bits
// each; nothing follows an input code for them).
struct PackedNeighbours {
  uint64_t codes = 0, inputLow = 0, inputMasks = 0;
  bool joinedBefore = false;  // nothing emitted yet, or a merge marker last
};

// The first-pass codes and what was emitted last; the input codes are
// packed by PackInputs, only for a rule that looks at them.
PackedNeighbours PackCodes(const LigatureNeighbours& at) {
  PackedNeighbours p;
  p.codes = uint64_t{at.previous} | uint64_t{at.next} << 16 | uint64_t{at.nextButOne} << 32;
  p.joinedBefore = at.lastEmitted == kNoCode || at.lastEmitted == VKVARY_MERGED_NEXT ||
                   at.lastEmitted == VKVARY_MERGED_PREV;
  return p;
}

void PackInputs(const Predicates& predicates, const LigatureNeighbours& at, PackedNeighbours& p) {
  const WORD inputs[3] = {at.inputBefore, at.inputTwoBefore, at.inputTwoAfter};
  for (int k = 0; k < 3; ++k) {
    p.inputLow |= static_cast<uint64_t>(inputs[k] & 0xFF) << (8 * k);
    p.inputMasks |= static_cast<uint64_t>(predicates.Mask(inputs[k], kNoCode)) << (16 * k);
  }
}

// A ligature rule's conditions other than its current code as bit patterns
// over PackedNeighbours.
struct PackedLigatureRule {
  uint64_t codeMask = 0, codeValue = 0;
  uint64_t inputMask = 0, inputValue = 0, inputTests = 0;
  bool spansBack = false;

  explicit PackedLigatureRule(const LigatureRule& rule) : spansBack(rule.spanFrom < 0) {
    const WORD codes[3] = {rule.previous, rule.next, rule.nextButOne};
    for (int k = 0; k < 3; ++k) {
      if (codes[k] == kNoCode) continue;
      codeMask |= uint64_t{0xFFFF} << (16 * k);
      codeValue |= uint64_t{codes[k]} << (16 * k);
    }
    const VarySlot inputs[3] = {rule.inputBefore, rule.inputTwoBefore, rule.inputTwoAfter};
    for (int k = 0; k < 3; ++k) {
      if (inputs[k].code != kNoCode) {
        inputMask |= uint64_t{0xFF} << (8 * k);
        inputValue |= static_cast<uint64_t>(inputs[k].code & 0xFF) << (8 * k);
      } else if (inputs[k].test != 0) {
        inputTests |= (uint64_t{1} << inputs[k].test) << (16 * k);
      }
    }
  }

  bool Holds(const PackedNeighbours& at) const { return HoldsOnCodes(at) && HoldsOnInputs(at); }
  bool HoldsOnCodes(const PackedNeighbours& at) const {
    return ((at.codes & codeMask) ^ codeValue) == 0 && !(spansBack && at.joinedBefore);
  }
  bool AsksInputs() const { return (inputMask | inputTests) != 0; }
  bool HoldsOnInputs(const PackedNeighbours& at) const {
    return ((at.inputLow & inputMask) ^ inputValue) == 0 && (inputTests & ~at.inputMasks) == 0;
  }
};

}  // namespace

// The rules of one entry that may join at a first-pass code: those that name
// it as their current code and those that name none, in table order.  Any
// other rule fails at its first condition.
class LigatureEntryIndex {
 public:
  LigatureEntryIndex() = default;
  explicit LigatureEntryIndex(const LigatureRuleEntry* entry) : entry_(entry) {
    if (!entry_ || !entry_->rules) return;
    std::vector<std::vector<uint16_t>> lists(1);  // list 0: the rules that name no current code
    for (int r = 0; r < entry_->count; ++r) {
      packed_.emplace_back(entry_->rules[r]);
      if (entry_->rules[r].current == kNoCode) lists[0].push_back(static_cast<uint16_t>(r));
    }
    for (int r = 0; r < entry_->count; ++r) {
      const WORD current = entry_->rules[r].current;
      if (current == kNoCode || ListOf(current) != 0) continue;
      std::vector<uint16_t> list;
      for (int q = 0; q < entry_->count; ++q)
        if (entry_->rules[q].current == current || entry_->rules[q].current == kNoCode)
          list.push_back(static_cast<uint16_t>(q));
      const uint16_t id = static_cast<uint16_t>(lists.size());
      lists.push_back(list);
      if (current < kCodes)
        listOf_[current] = id;
      else
        beyond_.push_back({current, id});  // a marker as the current code
    }
    for (const std::vector<uint16_t>& list : lists) {
      start_.push_back(static_cast<uint32_t>(rules_.size()));
      rules_.insert(rules_.end(), list.begin(), list.end());
    }
    start_.push_back(static_cast<uint32_t>(rules_.size()));
    for (int c = 0; c < kCodes; ++c)
      if (!Candidates(static_cast<WORD>(c)).empty()) some_[c >> 6] |= uint64_t{1} << (c & 63);
  }

  // Whether a rule may join at a first-pass code at all.
  bool MayJoin(WORD current) const {
    if (!entry_) return false;
    return current < kCodes ? (some_[current >> 6] >> (current & 63)) & 1 : !Candidates(current).empty();
  }

  // Calls f(rule) for each rule that may join at a first-pass code, in
  // table order.
  template <class F>
  void ForEachCandidate(WORD current, F f) const {
    for (uint16_t r : Candidates(current)) f(entry_->rules[r]);
  }

  // As MatchLigatureRules on the entry, with the neighbours packed.
  bool Match(const PackedNeighbours& packed, const LigatureNeighbours& at, LigatureMatch& match) const {
    for (uint16_t r : Candidates(at.current)) {
      if (!packed_[r].Holds(packed)) continue;
      const LigatureRule& rule = entry_->rules[r];
      match = {rule.output, rule.spanFrom, rule.spanTo};
      return true;
    }
    return false;
  }

 private:
  static constexpr int kCodes = kVaryCodes;

  struct Span {
    const uint16_t* from;
    const uint16_t* to;
    const uint16_t* begin() const { return from; }
    const uint16_t* end() const { return to; }
    bool empty() const { return from == to; }
  };

  uint16_t ListOf(WORD current) const {
    if (current < kCodes) return listOf_[current];
    for (const Beyond& b : beyond_)
      if (b.current == current) return b.list;
    return 0;
  }

  Span Candidates(WORD current) const {
    if (start_.empty()) return {nullptr, nullptr};
    const uint16_t id = ListOf(current);
    return {rules_.data() + start_[id], rules_.data() + start_[id + 1u]};
  }

  struct Beyond {
    WORD current;
    uint16_t list;
  };
  const LigatureRuleEntry* entry_ = nullptr;
  uint64_t some_[kCodes / 64] = {};
  uint16_t listOf_[kCodes] = {};
  std::vector<uint16_t> rules_;   // the lists one after the other
  std::vector<uint32_t> start_;  // where each list starts in rules_, and the end
  std::vector<Beyond> beyond_;
  std::vector<PackedLigatureRule> packed_;
};

// The ligature rules of a font's own and the default ones together, by
// the current code they name, in the order they are tried (the font's
// first): a first pass code's candidates are one list.  And whether a rule
// may join at a first-pass code followed by a given one: only a rule that
// names the code as its current code (or names none) and the code after as
// its next one (or names none) can hold, so a position turned down is one
// where no rule holds.  Built once per font from the rules themselves.
class JoinFilter {
 public:
  JoinFilter(const LigatureEntryIndex* font, const LigatureEntryIndex& fallback) : font_(font), fallback_(&fallback) {
    for (uint16_t& r : rowOf_) r = kNone;
    for (int c = 0; c < kVaryCodes; ++c) {
      start_[c] = static_cast<uint16_t>(candidates_.size());
      Row row;
      bool some = false;
      const auto add = [&](const LigatureRule& rule) {
        some = true;
        candidates_.push_back({PackedLigatureRule(rule), {rule.output, rule.spanFrom, rule.spanTo}});
        if (rule.next == kNoCode)
          row.anyNext = true;
        else if (rule.next < kVaryCodes)
          row.next[rule.next >> 6] |= uint64_t{1} << (rule.next & 63);
        else
          row.beyondNext = true;  // a marker as the next code
      };
      if (font) font->ForEachCandidate(static_cast<WORD>(c), add);
      fallback.ForEachCandidate(static_cast<WORD>(c), add);
      if (!some) continue;
      size_t r = 0;
      while (r < rows_.size() && !(rows_[r] == row)) ++r;
      if (r == rows_.size()) rows_.push_back(row);
      rowOf_[c] = static_cast<uint16_t>(r);
    }
    start_[kVaryCodes] = static_cast<uint16_t>(candidates_.size());
  }

  // As the font's rules and then the default ones matched in turn.
  // Match and MayJoin run at every position of every word: kept inline in
  // the pass's loop, where the compiler would otherwise call them.
  __attribute__((always_inline)) bool Match(const Predicates& predicates, const LigatureNeighbours& at,
                                            LigatureMatch& match) const {
    PackedNeighbours packed = PackCodes(at);
    if (at.current >= kVaryCodes) {
      PackInputs(predicates, at, packed);
      return (font_ && font_->Match(packed, at, match)) || fallback_->Match(packed, at, match);
    }
    bool inputsPacked = false;
    for (uint32_t k = start_[at.current], end = start_[at.current + 1]; k < end; ++k) {
      const PackedLigatureRule& rule = candidates_[k].rule;
      if (!rule.HoldsOnCodes(packed)) continue;
      if (rule.AsksInputs()) {
        if (!inputsPacked) {
          PackInputs(predicates, at, packed);
          inputsPacked = true;
        }
        if (!rule.HoldsOnInputs(packed)) continue;
      }
      match = candidates_[k].match;
      return true;
    }
    return false;
  }

  __attribute__((always_inline)) bool MayJoin(WORD current, WORD next) const {
    if (current >= kVaryCodes) return (font_ && font_->MayJoin(current)) || fallback_->MayJoin(current);
    const uint16_t r = rowOf_[current];
    if (r == kNone) return false;
    const Row& row = rows_[r];
    if (row.anyNext) return true;
    if (next >= kVaryCodes) return row.beyondNext;
    return (row.next[next >> 6] >> (next & 63)) & 1;
  }

 private:
  static constexpr uint16_t kNone = 0xFFFF;
  struct Row {
    uint64_t next[kVaryCodes / 64] = {};
    bool anyNext = false, beyondNext = false;
    bool operator==(const Row& o) const {
      return anyNext == o.anyNext && beyondNext == o.beyondNext &&
             std::equal(std::begin(next), std::end(next), std::begin(o.next));
    }
  };
  struct Candidate {
    PackedLigatureRule rule;
    LigatureMatch match;
  };
  const LigatureEntryIndex* font_;
  const LigatureEntryIndex* fallback_;
  uint16_t rowOf_[kVaryCodes];
  std::vector<Row> rows_;
  uint16_t start_[kVaryCodes + 1];  // where each code's candidates start, and the end
  std::vector<Candidate> candidates_;
};

namespace {

class LigatureIndex {
 public:
  explicit LigatureIndex(const LigatureRuleTable* table) : table_(table), fallback_(table ? table->defaultEntry : nullptr) {
    for (int e = 0; table && e < table->count; ++e) fonts_.emplace_back(&table->entries[e]);
    for (const LigatureEntryIndex& font : fonts_) filters_.emplace_back(&font, fallback_);
    filters_.emplace_back(nullptr, fallback_);
    TableIds();
  }

  const LigatureRuleTable* table() const { return table_; }

  // The filter of a font's rules with the default ones.  Every word asks
  // for one, so the small font numbers are looked up in a table.
  const JoinFilter& Filter(int fontId) const {
    if (fontId >= 0 && static_cast<size_t>(fontId) < filterOfId_.size()) return filters_[filterOfId_[fontId]];
    const int e = EntryOf(fontId);
    return filters_[e < 0 ? filters_.size() - 1 : static_cast<size_t>(e)];
  }

 private:
  static constexpr int kTabledIds = 256;
  void TableIds() {
    for (int id = 0; id < kTabledIds; ++id) {
      const int e = EntryOf(id);
      filterOfId_.push_back(static_cast<uint16_t>(e < 0 ? filters_.size() - 1 : static_cast<size_t>(e)));
    }
  }
  int EntryOf(int fontId) const {
    if (!table_) return -1;
    const LigatureRuleEntry* entry = FindLigatureRuleEntry(*table_, fontId);
    return entry ? static_cast<int>(entry - table_->entries) : -1;
  }
  const LigatureRuleTable* table_;
  std::vector<LigatureEntryIndex> fonts_;
  LigatureEntryIndex fallback_;
  std::vector<JoinFilter> filters_;  // per font entry, then the default rules alone
  std::vector<uint16_t> filterOfId_;  // the filter of each font number below kTabledIds
};

const LigatureIndex* LigatureIndexOf(int script) {
  switch (script) {
    case kTraditional: {
      static const LigatureIndex index(LigatureRuleTableOf(kTraditional));
      return &index;
    }
    case kTodo: {
      static const LigatureIndex index(LigatureRuleTableOf(kTodo));
      return &index;
    }
    default:
      return nullptr;
  }
}

}  // namespace

uint16_t PredicateMask(int script, WORD x, WORD y) {
  const FirstPassIndex* index = FirstPassIndexOf(script);
  return index ? index->predicates().Mask(x, y) : MaskFromPredicates(script, x, y);
}

void FastFirstPass(int script, const WORD* input, int n, WORD* output, int* indexMap) {
  const FirstPassIndex* index = FirstPassIndexOf(script);
  if (!index || !index->HasTable()) {
    VaryFirstPass(nullptr, script, input, n, output, indexMap, RuleScan::kWithSkips);
    return;
  }
  FirstPassWith(script, input, n, output, indexMap,
                [index](WORD code, const WORD(&context)[kVarySlots]) { return index->Match(code, context); });
}

bool FastSecondPass(int script, int fontId, const WORD* firstPass, const int* firstIndex, int count,
                    const WORD* input, int n, WORD* output, int* indexMap) {
  const SecondPassRules rules(script, fontId);
  if (!rules.Usable()) return false;
  rules.Run(firstPass, firstIndex, count, input, n, output, indexMap);
  return true;
}

SecondPassRules::SecondPassRules(int script, int fontId) {
  const LigatureIndex* index = LigatureIndexOf(script);
  const FirstPassIndex* first = FirstPassIndexOf(script);
  if (!index || !index->table() || !first) return;
  filter_ = &index->Filter(fontId);
  predicates_ = &first->predicates();
}

int SecondPassRules::FirstJoin(const WORD* firstPass, int count) const {
  for (int s = 0; s < count; ++s)
    if (filter_->MayJoin(firstPass[s], s + 1 < count ? firstPass[s + 1] : static_cast<WORD>(kNoCode))) return s;
  return -1;
}

void SecondPassRules::Run(const WORD* firstPass, const int* firstIndex, int count, const WORD* input, int n,
                          WORD* output, int* indexMap, int startAt) const {
  SecondPassWith(
      true, firstPass, firstIndex, count, input, n, output, indexMap,
      [this](WORD current, WORD next) { return filter_->MayJoin(current, next); },
      [this](const LigatureNeighbours& at, LigatureMatch& m) {
        return filter_->Match(*predicates_, at, m);
      },
      startAt);
}

}  // namespace quorvik
