// Searching arrays of cells under the find options; word and line bounds.
#include <vector>

#include "zentor/VkClassify.h"
#include "zentor/VkFind.h"

CVkFindState::CVkFindState() { InitData(); }

CVkFindState::CVkFindState(const CVkFindState& other)
    : Case(other.Case),
      Word(other.Word),
      SBCOrDBC(other.SBCOrDBC),
      FiltedCR(other.FiltedCR),
      FiltedFVS(other.FiltedFVS) {}

CVkFindState& CVkFindState::operator=(const CVkFindState& other) {
  Case = other.Case;
  Word = other.Word;
  SBCOrDBC = other.SBCOrDBC;
  FiltedCR = other.FiltedCR;
  FiltedFVS = other.FiltedFVS;
  return *this;
}

CVkFindState::~CVkFindState() { ClearData(); }

void CVkFindState::InitData() { ClearData(); }

void CVkFindState::ClearData() {
  Case = 1;
  Word = 0;
  SBCOrDBC = 0;
  FiltedCR = 0;
  FiltedFVS = 1;
}

namespace {

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One search: the options, the text kind and the normalised pattern.
class Matcher {
 public:
  Matcher(int textKind, const CVkFindState* options) : m_textKind(textKind) {
    if (options) m_options = *options;
  }

  // The copy of an array that searches and comparisons work on: without line
  // breaks when they are ignored, folded to half width unless widths count.
  std::vector<tagVkCode> Normalise(const tagVkCode* codes, int count) const {
    std::vector<tagVkCode> copy;
    if (!codes || count <= 0) return copy;
    copy.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      if (m_options.FiltedCR && VkCodeIsKindLineBreak(codes[i])) continue;
      copy.push_back(HalfWidth(codes[i]));
    }
    return copy;
  }

  bool SkipsLineBreak(const tagVkCode& c) const {
    return m_options.FiltedCR && VkCodeIsKindLineBreak(c);
  }

  bool Same(const tagVkCode& text, const tagVkCode& pattern) const {
    return SameAsCompared(text, Compared(pattern));
  }

  // The same comparison against a pattern cell that Compared already folded:
  // a search folds its pattern once, not again for every text cell.
  bool SameAsCompared(const tagVkCode& text, const tagVkCode& comparedPattern) const {
    return VkCodeIsSame(Compared(text), comparedPattern) != 0;
  }

  // A cell as it is compared: half width, small letters unless case counts,
  // and without its variation selector when selectors are ignored.
  tagVkCode Compared(const tagVkCode& c) const {
    tagVkCode folded = HalfWidth(c);
    if (!m_options.Case) VkCodeConvCapitalToSmall(m_textKind, folded);
    if (m_options.FiltedFVS && folded.Type == VKCODE_MONGOLIAN)
      folded.Code = static_cast<WORD>(folded.Code & 0xFF);
    return folded;
  }

  // A match at text[pos .. pos + length - 1] of `pattern` (normalised) that
  // does not continue a word before or after it, when whole words count.
  bool IsWholeWord(const tagVkCode* text, int count, int pos, int length,
                   const std::vector<tagVkCode>& pattern) const {
    if (!m_options.Word) return true;
    if (pos > 0 && ContinuesWord(text[pos - 1], pattern.front())) return false;
    if (pos + length < count && ContinuesWord(text[pos + length], pattern.back())) return false;
    return true;
  }

 private:
  // A cell folded to half width unless widths count.
  tagVkCode HalfWidth(const tagVkCode& c) const {
    tagVkCode folded = c;
    if (!m_options.SBCOrDBC) VkCodeConvWDBCToWSBC(m_textKind, folded);
    return folded;
  }

  bool ContinuesWord(const tagVkCode& neighbour, const tagVkCode& patternCell) const {
    return VkCodeIsKindInWord(HalfWidth(neighbour), HalfWidth(patternCell)) != 0;
  }

  int m_textKind;
  CVkFindState m_options;
};

}  // namespace

namespace {

// One search in either direction.  Forwards it examines text cells
// start .. end - 1 and walks the pattern from its first cell; backwards it
// examines the cells below start down to end and walks the pattern from its
// last cell.  The anchor is the text cell that matched the pattern's first
// cell in walking order; a failed partial match resumes at the cell after
// the anchor in walking order.
int Search(bool forward, int textKind, const tagVkCode* text, int count, int start, int end,
           const tagVkCode* pattern, int patternCount, const CVkFindState* options, int& foundPos,
           int& foundLength) {
  foundPos = 0;
  foundLength = 0;
  if (!text || count <= 0 || !pattern || patternCount <= 0) return 0;
  Matcher m(textKind, options);
  std::vector<tagVkCode> pat = m.Normalise(pattern, patternCount);
  if (pat.empty()) return 0;
  const int n = static_cast<int>(pat.size());
  // The pattern as it is compared, folded once for the whole search.
  std::vector<tagVkCode> want(pat.size());
  for (size_t k = 0; k < pat.size(); ++k) want[k] = m.Compared(pat[k]);

  int i, stop, step;
  if (forward) {
    stop = Clamp(end, 0, count);  // one past the last cell examined
    i = Clamp(start, 0, stop);
    step = 1;
  } else {
    int lower = Clamp(end, 0, count);
    i = Clamp(start, lower, count) - 1;
    stop = lower - 1;
    step = -1;
  }
  int matched = 0;
  int anchor = 0;
  for (; i != stop; i += step) {
    if (m.SkipsLineBreak(text[i])) continue;
    const tagVkCode& next = want[static_cast<size_t>(forward ? matched : n - 1 - matched)];
    if (m.SameAsCompared(text[i], next)) {
      if (matched == 0) anchor = i;
      ++matched;
    } else if (matched > 0) {
      i = anchor;
      matched = 0;
      continue;
    }
    if (matched == n) {
      int pos = forward ? anchor : i;
      int length = (forward ? i - anchor : anchor - i) + 1;
      if (m.IsWholeWord(text, count, pos, length, pat)) {
        foundPos = pos;
        foundLength = length;
        return 1;
      }
      i = anchor;
      matched = 0;
    }
  }
  return 0;
}

}  // namespace

int VkCodeFindNext(int textKind, const tagVkCode* text, int count, int start, int end,
                   const tagVkCode* pattern, int patternCount, const CVkFindState* options,
                   int& foundPos, int& foundLength) {
  return Search(true, textKind, text, count, start, end, pattern, patternCount, options, foundPos,
                foundLength);
}

int VkCodeFindPrev(int textKind, const tagVkCode* text, int count, int start, int end,
                   const tagVkCode* pattern, int patternCount, const CVkFindState* options,
                   int& foundPos, int& foundLength) {
  return Search(false, textKind, text, count, start, end, pattern, patternCount, options, foundPos,
                foundLength);
}

int VkCodeFindIsSame(int textKind, const tagVkCode* first, int firstCount, const tagVkCode* second,
                     int secondCount, const CVkFindState* options) {
  Matcher m(textKind, options);
  std::vector<tagVkCode> a = m.Normalise(first, firstCount);
  std::vector<tagVkCode> b = m.Normalise(second, secondCount);
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (!m.Same(a[i], b[i])) return 0;
  return 1;
}

int VkCodeFindWordStart(const tagVkCode* codes, int count, int pos) {
  if (!codes || count <= 0) return 0;
  pos = Clamp(pos, 0, count - 1);
  if (pos == 0 || !VkCodeIsKindInWord(codes[pos], -1, -1, -1, -1)) return pos;
  const tagVkCode& word = codes[pos];
  while (pos > 0 && VkCodeIsKindInWord(codes[pos - 1], word)) --pos;
  return pos;
}

int VkCodeFindWordEnd(const tagVkCode* codes, int count, int pos) {
  if (pos < 0) pos = 0;
  if (!codes || pos >= count || !VkCodeIsKindInWord(codes[pos], -1, -1, -1, -1)) return pos;
  const tagVkCode& word = codes[pos];
  while (pos + 1 < count && VkCodeIsKindInWord(codes[pos + 1], word)) ++pos;
  return pos + 1;
}

int VkCodeFindLineBreak(const tagVkCode* codes, int count, int start, int& next) {
  next = start < 0 ? 0 : start;
  if (!codes) {
    if (next < count) next = count;
    return 0;
  }
  while (next < count) {
    const tagVkCode& c = codes[next];
    ++next;
    if (VkCodeIsKindLineBreak(c)) return 1;
  }
  return 0;
}
