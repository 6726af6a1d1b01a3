// Paragraphs and lines of the text view, and the mappings between offsets
// and positions.
#include "kesmo/TextLayout.h"

#include <algorithm>

#include "kesmo/CodeBuffer.h"
#include "platform/file.h"
#include "zentor/VkFind.h"

namespace {

// The binary search over increasing keys that every look-up of the layout
// uses: the index whose key equals the target, else the last one whose key
// is below it (-1 below the first).
template <class Key>
int FindLast(int n, int target, Key key) {
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int k = key(mid);
    if (k < target)
      lo = mid + 1;
    else if (k > target)
      hi = mid - 1;
    else
      return mid;
  }
  return hi;
}

int Limit(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool IsSpaceOrTab(const tagVkCode& c) { return VkCodeIsKindSpace(c) || VkCodeIsKindTab(c); }

}  // namespace

// ---- CVkPos ----

IMPLEMENT_DYNCREATE(CVkPos, CObject)

void CVkPos::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << Line << Column;
  } else {
    int line = 0, column = 0;
    ar >> line >> column;
    Set(line, column);
  }
}

// ---- Records ----

CLayoutLine::~CLayoutLine() = default;
CLayoutParagraph::~CLayoutParagraph() = default;

int CLayoutParagraph::FindLine(int character) const {
  return FindLast(GetLineCount(), character, [this](int i) { return Lines[static_cast<size_t>(i)]->Start; });
}

CLayoutShiftMark::CLayoutShiftMark(const CLayoutShiftMark& other) { *this = other; }

CLayoutShiftMark& CLayoutShiftMark::operator=(const CLayoutShiftMark& other) {
  IsSet = other.IsSet;
  FromParagraph = other.FromParagraph;
  OffsetDelta = other.OffsetDelta;
  LineDelta = other.LineDelta;
  Normalize();
  return *this;
}

CLayoutShiftMark::~CLayoutShiftMark() = default;

void CLayoutShiftMark::Clear() { IsSet = FromParagraph = OffsetDelta = LineDelta = 0; }

void CLayoutShiftMark::Normalize() {
  IsSet = OffsetDelta != 0 || LineDelta != 0;
  if (!IsSet) Clear();
}

void CLayoutShiftMark::AdjustForParagraphs(int p, int removed, int inserted) {
  if (!IsSet) return;
  if (removed > 0 && FromParagraph > p) {
    if (FromParagraph <= p + removed)
      FromParagraph = p + 1;
    else
      FromParagraph -= removed;
  }
  if (inserted > 0 && FromParagraph > p) FromParagraph += inserted;
}

// ---- CTextLayout ----

CTextLayout::CTextLayout() { Reset(); }
CTextLayout::~CTextLayout() { Reset(); }

void CTextLayout::Reset() {
  Text = nullptr;
  Paragraphs.clear();
  ShiftMark.Clear();
  ChunkExtent = 0;
  ChunkLength = 0;
}

int CTextLayout::GetParagraphStart(int p) const { return GetParagraph(p)->Start + ShiftMark.GetOffsetDelta(p); }

int CTextLayout::GetParagraphFirstLine(int p) const {
  return GetParagraph(p)->FirstLine + ShiftMark.GetLineDelta(p);
}

int CTextLayout::GetTextLength() const {
  if (Paragraphs.empty()) return 0;
  return GetParagraphStart(GetLastParagraph()) + GetParagraphLength(GetLastParagraph());
}

int CTextLayout::GetLineCount() const {
  if (Paragraphs.empty()) return 0;
  return GetParagraphFirstLine(GetLastParagraph()) + GetParagraphLineCount(GetLastParagraph());
}

int CTextLayout::ClampLine(int line) const { return Limit(line, 0, std::max(GetLastLine(), 0)); }
int CTextLayout::ClampParagraph(int p) const { return Limit(p, 0, std::max(GetLastParagraph(), 0)); }

int CTextLayout::FindParagraphOfOffset(int offset) const {
  return FindLast(GetParagraphCount(), offset, [this](int i) { return GetParagraphStart(i); });
}

int CTextLayout::FindParagraphOfLine(int line) const {
  return FindLast(GetParagraphCount(), line, [this](int i) { return GetParagraphFirstLine(i); });
}

const CLayoutLine* CTextLayout::LineOf(int p, int k) const {
  const CLayoutParagraph* para = GetParagraph(p);
  if (para->Lines.empty()) return nullptr;
  return para->Lines[static_cast<size_t>(Limit(k, 0, para->GetLineCount() - 1))].get();
}

void CTextLayout::GetLineInfo(int line, int* start, int* count, int* extent, int* endsWithBreak) const {
  int s = 0, n = 0, e = 0, b = 0;
  int p = FindParagraphOfLine(line);
  if (p < 0 && !Paragraphs.empty()) p = 0;
  if (p >= 0) {
    s = GetParagraphStart(p);
    if (const CLayoutLine* l = LineOf(p, line - GetParagraphFirstLine(p))) {
      s += l->Start;
      n = l->Count;
      e = l->Extent;
      b = l->EndsWithBreak;
    }
  }
  if (start) *start = s;
  if (count) *count = n;
  if (extent) *extent = e;
  if (endsWithBreak) *endsWithBreak = b;
}

int CTextLayout::GetLineStart(int line) const {
  int s;
  GetLineInfo(line, &s, nullptr, nullptr, nullptr);
  return s;
}

int CTextLayout::GetLineLength(int line) const {
  int n;
  GetLineInfo(line, nullptr, &n, nullptr, nullptr);
  return n;
}

CVkPos CTextLayout::GetEndPos() const {
  int last = ClampLine(GetLastLine());
  return CVkPos(last, GetLineLength(last));
}

CVkPos CTextLayout::GetParagraphEndPos() const {
  if (Paragraphs.empty()) return CVkPos(0, 0);
  return CVkPos(GetLastParagraph(), GetParagraphLength(GetLastParagraph()));
}

CVkPos CTextLayout::ClampPos(const CVkPos& pos) const {
  int line = ClampLine(pos.Line);
  return CVkPos(line, Limit(pos.Column, 0, GetLineLength(line)));
}

CVkPos CTextLayout::ClampParagraphPos(const CVkPos& pos) const {
  if (Paragraphs.empty()) return CVkPos(0, 0);
  int p = ClampParagraph(pos.Line);
  return CVkPos(p, Limit(pos.Column, 0, GetParagraphLength(p)));
}

int CTextLayout::PosToOffset(const CVkPos& pos) const {
  CVkPos p = ClampPos(pos);
  return GetLineStart(p.Line) + p.Column;
}

CVkPos CTextLayout::OffsetToPos(int offset) const { return ParagraphPosToPos(OffsetToParagraphPos(offset)); }

CVkPos CTextLayout::OffsetToParagraphPos(int offset) const {
  offset = Limit(offset, 0, GetTextLength());
  int p = FindParagraphOfOffset(offset);
  if (p < 0 || p >= GetParagraphCount()) return GetParagraphEndPos();
  return CVkPos(p, offset - GetParagraphStart(p));
}

CVkPos CTextLayout::ParagraphPosToPos(const CVkPos& paragraphPos) const {
  if (Paragraphs.empty()) return GetEndPos();
  CVkPos pp = ClampParagraphPos(paragraphPos);
  const CLayoutParagraph* para = GetParagraph(pp.Line);
  int k = std::max(para->FindLine(pp.Column), 0);
  const CLayoutLine* l = LineOf(pp.Line, k);
  int line = GetParagraphFirstLine(pp.Line) + k;
  if (!l || line >= GetLineCount()) return GetEndPos();
  return CVkPos(line, pp.Column - l->Start);
}

CVkPos CTextLayout::PosToParagraphPos(const CVkPos& pos) const {
  if (Paragraphs.empty()) return GetParagraphEndPos();
  CVkPos lp = ClampPos(pos);
  int p = FindParagraphOfLine(lp.Line);
  if (p < 0) p = 0;
  if (p >= GetParagraphCount()) return GetParagraphEndPos();
  const CLayoutLine* l = LineOf(p, lp.Line - GetParagraphFirstLine(p));
  return CVkPos(p, (l ? l->Start : 0) + lp.Column);
}

// ---- Caret steps ----

CVkPos CTextLayout::PrevPos(const CVkPos& pos) const {
  if (!(pos > GetStartPos())) return pos;
  if (pos.Column <= 0) return CVkPos(pos.Line - 1, std::max(GetLineLength(pos.Line - 1) - 1, 0));
  return CVkPos(pos.Line, pos.Column - 1);
}

CVkPos CTextLayout::NextPos(const CVkPos& pos) const {
  if (pos >= GetEndPos()) return pos;
  int n, brk;
  GetLineInfo(pos.Line, nullptr, &n, nullptr, &brk);
  if (pos.Column < n - 1) return CVkPos(pos.Line, pos.Column + 1);
  if (pos.Column == n - 1) return brk ? CVkPos(pos.Line + 1, 0) : CVkPos(pos.Line, n);
  // The end of a line without a break is the next line's start.
  return CVkPos(pos.Line + 1, 1);
}

CVkPos CTextLayout::LineEndPos(const CVkPos& pos) const {
  int n, brk;
  GetLineInfo(pos.Line, nullptr, &n, nullptr, &brk);
  return CVkPos(pos.Line, brk ? n - 1 : n);
}

const tagVkCode* CTextLayout::ParagraphCodes(int p) const {
  if (!Text || p < 0 || p >= GetParagraphCount() || GetParagraphLength(p) <= 0) return nullptr;
  return Text->GetAt(GetParagraphStart(p));
}

CVkPos CTextLayout::WordLeftPos(const CVkPos& pos) const {
  if (!(pos > GetStartPos()) || Paragraphs.empty()) return pos;
  CVkPos pp = PosToParagraphPos(PrevPos(pos));
  const tagVkCode* codes = ParagraphCodes(pp.Line);
  if (!codes) return ParagraphPosToPos(pp);
  const int length = GetParagraphLength(pp.Line);
  int i = pp.Column;
  while (i >= 1 && i < length && IsSpaceOrTab(codes[i])) --i;
  return ParagraphPosToPos(CVkPos(pp.Line, VkCodeFindWordStart(codes, length, i)));
}

CVkPos CTextLayout::WordRightPos(const CVkPos& pos) const {
  if (pos >= GetEndPos() || Paragraphs.empty()) return pos;
  CVkPos pp = PosToParagraphPos(pos);
  int c = VkCodeFindWordEnd(ParagraphCodes(pp.Line), GetParagraphLength(pp.Line), pp.Column);
  if (c <= pp.Column) {
    pp = PosToParagraphPos(NextPos(pos));
    c = pp.Column;
  }
  const tagVkCode* codes = ParagraphCodes(pp.Line);
  const int length = GetParagraphLength(pp.Line);
  while (codes && c < length && IsSpaceOrTab(codes[c])) ++c;
  return ParagraphPosToPos(CVkPos(pp.Line, c));
}

void CTextLayout::GetWordAt(const CVkPos& pos, CVkPos& start, CVkPos& end) const {
  start = pos;
  end = pos;
  if (Paragraphs.empty()) return;
  CVkPos pp = PosToParagraphPos(pos);
  const tagVkCode* codes = ParagraphCodes(pp.Line);
  if (!codes) return;
  const int length = GetParagraphLength(pp.Line);
  const int i = pp.Column;
  if (i > 0) {
    int s = VkCodeFindWordStart(codes, length, i);
    if (s < i) start = ParagraphPosToPos(CVkPos(pp.Line, s));
  }
  if (i < length) {
    int e = VkCodeFindWordEnd(codes, length, i);
    if (e == i && !IsSpaceOrTab(codes[i]) && !VkCodeIsKindLineBreak(codes[i])) e = i + 1;
    if (e > i) end = ParagraphPosToPos(CVkPos(pp.Line, e));
  }
}

// ---- Building ----

void CTextLayout::RebuildParagraphs() {
  Paragraphs.clear();
  ShiftMark.Clear();
  if (!Text) return;
  BuildParagraphs(Text->GetCount() > 0 ? Text->GetAt(0) : nullptr, Text->GetCount(), 0, Text->GetCount(), 1, 0,
                  Paragraphs);
}

void CTextLayout::BuildParagraphs(const tagVkCode* cells, int total, int start, int count, int addFinalEmpty,
                                  int baseOffset, CLayoutParagraphArray& out) {
  if (!cells) total = 0;
  start = Limit(start, 0, std::max(total, 0));
  count = Limit(count, 0, std::max(total, 0) - start);
  const int end = start + count;
  int found = 1;
  int position = start;
  while (position < end) {
    int n = 0;
    found = VkCodeFindLineBreak(cells + position, end - position, 0, n);
    out.push_back(std::make_unique<CLayoutParagraph>(position - start + baseOffset, n));
    position += n;
  }
  if (found && addFinalEmpty) out.push_back(std::make_unique<CLayoutParagraph>(end - start + baseOffset, 0));
}

// ---- Shift marks ----

void CTextLayout::ApplyShiftMark(int from, int to, CLayoutShiftMark& mark) {
  if (!mark.IsSet || mark.FromParagraph >= GetParagraphCount()) return;
  // Paragraphs before the mark's start are true already: the range begins
  // at the start at the earliest, and an empty range leaves the mark where
  // it is.
  from = std::max(from, mark.FromParagraph);
  to = std::min(to, GetParagraphCount());
  if (from >= to) return;
  for (int p = from; p < to; ++p) {
    CLayoutParagraph* para = GetParagraph(p);
    para->Start += mark.GetOffsetDelta(p);
    para->FirstLine += mark.GetLineDelta(p);
  }
  mark.FromParagraph = to;
  mark.Normalize();
}

void CTextLayout::MergeShiftMarks(CLayoutShiftMark& mark, const CLayoutShiftMark& incoming) {
  if (!incoming.IsSet) return;
  if (!mark.IsSet) {
    mark = incoming;
    return;
  }
  if (mark.FromParagraph == incoming.FromParagraph) {
    mark.OffsetDelta += incoming.OffsetDelta;
    mark.LineDelta += incoming.LineDelta;
    mark.Normalize();
    return;
  }
  CLayoutShiftMark lo = mark.FromParagraph < incoming.FromParagraph ? mark : incoming;
  CLayoutShiftMark hi = mark.FromParagraph < incoming.FromParagraph ? incoming : mark;
  const int n = GetParagraphCount();
  if (n - hi.FromParagraph < hi.FromParagraph - lo.FromParagraph) {
    // Fewer paragraphs behind hi than between the two: write hi into them.
    ApplyShiftMark(hi.FromParagraph, n, hi);
    mark = lo;
  } else {
    ApplyShiftMark(lo.FromParagraph, hi.FromParagraph, lo);
    hi.OffsetDelta += lo.OffsetDelta;
    hi.LineDelta += lo.LineDelta;
    mark = hi;
  }
}
