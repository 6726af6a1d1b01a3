// Paragraphs and lines of the text view, and the mappings between offsets
// and positions.
#include "kesmo/TextLayout.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "kesmo/CodeBuffer.h"
#include "kesmo/FontManager.h"
#include "platform/file.h"
#include "zentor/VkFind.h"
#include "zentor/VkVary.h"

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

// The widest code a line holds, in pixels, and the line length of wrap mode
// 0 that keeps a line of such codes within the coordinate limit.
constexpr int kCoordinateLimit = 31767;
constexpr int kMaxChunkLength = 512;

// A code drawn by its neighbour's glyph (the second of a joined pair): it
// never begins a line while contextual forms are shown.
bool DrawnByPrevious(WORD type) { return (type & 0xFF) == 1 || ((type & 0xFF) == 0 && (type & 0x200) != 0); }

// The neighbours of code i of cells .. end: none before the first, none
// from the last on.
const tagVkCode* Before(const tagVkCode* cells, int i) { return i > 0 ? cells + i - 1 : nullptr; }
const tagVkCode* After(const tagVkCode* cells, int i, int end) { return i < end - 1 ? cells + i + 1 : nullptr; }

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

CLayoutParams::~CLayoutParams() = default;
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

// ---- Line layout ----

const tagVkCode* CTextLayout::CodesAt(int offset) const {
  if (!Text || offset < 0 || offset >= Text->GetCount()) return nullptr;
  return Text->GetAt(offset);
}

void CTextLayout::ComputeChunk(const CLayoutParams& params) {
  int width = params.FontManager ? params.FontManager->GetMaxCodeWidth() : 0;
  if (width <= 0) width = 1;  // no font gave a width: every code counts as one pixel
  ChunkLength = Limit(kCoordinateLimit / width, 1, kMaxChunkLength);
  ChunkExtent = ChunkLength * width;
}

SIZE CTextLayout::MeasureCode(const tagVkCode& code, const tagVkCode* previous, const tagVkCode* next,
                              const CLayoutParams& params) const {
  if (!params.FontManager) return SIZE{0, 0};
  return params.FontManager->MeasureCode(params.DC, code, previous, next, params.Vertical, params.HideVaryCode,
                                         params.Printing, nullptr);
}

void CTextLayout::LayoutLines(const tagVkCode* cells, int total, int start, int count, int base, int chunk,
                              const CLayoutParams& params, CLayoutLineArray& lines) const {
  lines.clear();
  switch (params.WrapMode) {
    case 0: LayoutChunks(cells, total, start, count, base, chunk, params, lines); break;
    case 1:
    case 2: LayoutWrapped(cells, total, start, count, base, params, lines); break;
    default: break;  // an unknown mode lays out nothing
  }
}

void CTextLayout::LayoutChunks(const tagVkCode* cells, int total, int start, int count, int base, int chunk,
                               const CLayoutParams& params, CLayoutLineArray& lines) const {
  if (!cells) total = 0;
  start = std::max(start, 0);
  const int end = std::max(std::min(total, start + count), 0);
  chunk = std::max(chunk, 1);
  int position = start;
  int breakFlag = 0;
  do {
    int n = chunk;
    if (position + n >= end) {
      n = end - position;
      if (end > 0 && n > 0) breakFlag = VkCodeIsKindLineBreak(cells[end - 1]) ? 1 : 0;
    } else if (!params.HideVaryCode) {
      const int i = position + n;
      const WORD t = VkCodeGetVaryCodeType(cells[i], cells + i - 1, After(cells, i, end), 0, 0);
      // A chunk of one code keeps it: the pair is then split, and the
      // measuring draws the lone code in its nominal form.
      if (DrawnByPrevious(t) && n > 1) --n;
    }
    lines.push_back(std::make_unique<CLayoutLine>(base + position - start, n, 0, breakFlag));
    position += n;
  } while (position < end);
}

namespace {

// A line break, read without a call for the cells that cannot be one.
bool IsLineBreak(const tagVkCode& code) { return code.Type == VKCODE_CONTROL && VkCodeIsKindLineBreak(code); }

// One wrapped line from lineStart of cells .. end, code i's advance given
// by widthAt(i), asked in order of the codes and again for codes already
// asked when a word moves on: its code count, extent and break flag.
template <class WidthAt>
int BreakLine(const tagVkCode* cells, int lineStart, int end, const CLayoutParams& params, WidthAt widthAt,
              int* extentOut, int* breakOut) {
  int n = 0, extent = 0, brk = 0;
  int position = lineStart;
  int lastWidth = 0;  // the width of the code before position
  bool done = false;
  while (position < end && !done) {
    const tagVkCode& code = cells[position];
    if (IsLineBreak(code)) {
      brk = 1;  // the break belongs to the line and adds no extent
      ++position;
      break;
    }
    const int w = widthAt(position);
    if (extent + w > params.MaxLineExtent) {
      if (position == lineStart) {
        // A code that does not fit at the start of a line takes it alone.
        n = 1;
        extent += w;
        done = true;
        break;
      }
      int overflow = position;
      if (!params.HideVaryCode &&
          DrawnByPrevious(VkCodeGetVaryCodeType(code, Before(cells, position), After(cells, position, end), 0, 0))) {
        if (position - 1 == lineStart) {
          // Stepping back would empty the line: the joined pair takes it
          // together, as a too-wide code does alone.
          n = 2;
          extent += w;
          done = true;
          break;
        }
        --position;
        extent -= lastWidth;
      }
      n = position - lineStart;
      if (params.WrapMode == 2 && VkCodeIsKindInWord(cells[overflow], -1, -1, -1, -1)) {
        const int s = VkCodeFindWordStart(cells + lineStart, end - lineStart, n);
        if (s > 0 && s != n) {
          // The word moves to the next line whole.
          while (n > s) {
            extent -= widthAt(lineStart + n - 1);
            --n;
          }
        }
      }
      done = true;
      break;
    }
    ++position;
    extent += w;
    lastWidth = w;
  }
  if (!done) n = position - lineStart;
  if (extentOut) *extentOut = extent;
  if (breakOut) *breakOut = brk;
  return n;
}

}  // namespace

void CTextLayout::LayoutWrapped(const tagVkCode* cells, int total, int start, int count, int base,
                                const CLayoutParams& params, CLayoutLineArray& lines) const {
  if (!cells) total = 0;
  start = std::max(start, 0);
  const int end = std::max(std::min(total, start + count), 0);
  // A code's advance depends only on its neighbours, which every line of
  // the range sees alike: the whole range is measured at once, before the
  // lines are broken.
  constexpr int kShortRange = 512;
  int shortWidths[kShortRange];
  std::vector<int> longWidths;
  int* widths = shortWidths;
  if (end - start > kShortRange) {
    longWidths.resize(static_cast<size_t>(end - start));
    widths = longWidths.data();
  }
  if (params.FontManager)
    params.FontManager->MeasureAdvances(params.DC, cells, start, end, end, params.Vertical, params.HideVaryCode,
                                        params.Printing, widths);
  else
    std::fill(widths, widths + std::max(end - start, 0), 0);
  int position = start;
  int relative = 0;
  do {
    int extent = 0, brk = 0;
    const int n = BreakLine(cells, position, end, params, [&](int i) { return widths[i - start]; }, &extent, &brk);
    lines.push_back(std::make_unique<CLayoutLine>(relative + base, n, extent, brk));
    if (n <= 0) break;  // nothing left
    relative += n;
    position = start + relative;
  } while (position < end);
}

int CTextLayout::MeasureLine(const tagVkCode* cells, int total, int start, int count, const CLayoutParams& params,
                             int* extentOut, int* breakOut) const {
  if (!cells) total = 0;
  const int lineStart = std::max(start, 0);
  const int end = std::min(total, start + count);
  // Each code is measured once: a word that moves to the next line gives
  // back the widths it was measured with.
  std::vector<int> widths;
  return BreakLine(
      cells, lineStart, end, params,
      [&](int i) {
        while (static_cast<int>(widths.size()) <= i - lineStart) {
          const int k = lineStart + static_cast<int>(widths.size());
          widths.push_back(MeasureCode(cells[k], Before(cells, k), After(cells, k, end), params).cx);
        }
        return widths[static_cast<size_t>(i - lineStart)];
      },
      extentOut, breakOut);
}

void CTextLayout::Relayout(const CLayoutParams& params) {
  ComputeChunk(params);
  int lineTotal = 0;
  for (int p = 0; p < GetParagraphCount(); ++p) {
    CLayoutParagraph* para = GetParagraph(p);
    para->Lines.clear();
    para->Start += ShiftMark.GetOffsetDelta(p);
    LayoutLines(CodesAt(para->Start), para->Count, 0, para->Count, 0, ChunkLength, params, para->Lines);
    para->FirstLine = lineTotal;
    lineTotal += para->GetLineCount();
  }
  ShiftMark.Clear();
}

void CTextLayout::LayoutRange(int start, int length, int addFinalEmpty, int into, int continueAt,
                              const CLayoutParams& params, CLayoutParagraphArray& out) {
  out.clear();
  BuildParagraphs(Text && Text->GetCount() > 0 ? Text->GetAt(0) : nullptr, Text ? Text->GetCount() : 0, start,
                  length, addFinalEmpty, start, out);
  if (out.empty()) out.push_back(std::make_unique<CLayoutParagraph>(start, 0));
  ComputeChunk(params);
  // The first paragraph goes on from code continueAt of paragraph `into`:
  // it is laid out with the codes before it in view, so that its first code
  // is measured with its true neighbour.
  const int intoStart = GetParagraphStart(into);
  CLayoutParagraph* first = out.front().get();
  LayoutLines(CodesAt(intoStart), continueAt + first->Count, continueAt, first->Count, continueAt, ChunkLength,
              params, first->Lines);
  for (size_t i = 1; i < out.size(); ++i) {
    CLayoutParagraph* para = out[i].get();
    LayoutLines(CodesAt(para->Start), para->Count, 0, para->Count, 0, ChunkLength, params, para->Lines);
  }
}

BOOL CTextLayout::RelayoutReplaced(int position, int deleted, int inserted, int before, int after,
                                   const CLayoutParams& params, int* firstLine, int* lastLine, int* lineDelta) {
  const int oldLength = GetTextLength();
  const int oldLines = GetLineCount();
  const bool fits = Text != nullptr && !Paragraphs.empty() && position >= 0 && deleted >= 0 && inserted >= 0 &&
                    before >= 0 && after >= 0 && before <= position && position + deleted + after <= oldLength &&
                    Text->GetCount() == oldLength - deleted + inserted;
  if (!fits) {
    // Not an edit of this layout's text: start again from the text.
    RebuildParagraphs();
    Relayout(params);
    if (firstLine) *firstLine = 0;
    if (lastLine) *lastLine = std::max(std::max(oldLines, GetLineCount()) - 1, 0);
    if (lineDelta) *lineDelta = 0;
    return FALSE;
  }

  const int mode = params.WrapMode;
  CLayoutShiftMark mark;
  bool backedOff = false;

  const CVkPos a = OffsetToParagraphPos(position - before);
  const int pA = a.Line;
  CVkPos l = ParagraphPosToPos(a);
  const int pB = OffsetToParagraphPos(position + deleted + after).Line;
  CLayoutParagraph* paraA = GetParagraph(pA);
  const int paraAStart = GetParagraphStart(pA);
  int k = Limit(l.Line - GetParagraphFirstLine(pA), 0, std::max(paraA->GetLineCount() - 1, 0));
  // A line's first codes can change the line before: in mode 2 a word may
  // move back, in mode 1 the overflowing code may, and in mode 0 the chunk
  // start may have moved back for a joined pair that re-shaping undid.
  if (k > 0 && (mode == 2 || ((mode == 1 || mode == 0) && l.Column == 0))) {
    backedOff = true;
    --l.Line;
    --k;
  }
  const CLayoutLine* lineK = LineOf(pA, k);
  const int kStart = lineK ? lineK->Start : 0;
  const int kCount = lineK ? lineK->Count : 0;
  int rangeStart = paraAStart + kStart;
  const int rangeLength = GetParagraphStart(pB) + GetParagraphLength(pB) + inserted - deleted - rangeStart;
  const bool wasLast = pB == GetLastParagraph();

  // Paragraphs pA + 1 to pB are laid out again; their slots are taken by
  // the fresh ones below.  The mark only reaches paragraphs up to pA here.
  int removedLines = 0;
  for (int p = pA + 1; p <= pB; ++p) removedLines += GetParagraphLineCount(p);
  ApplyShiftMark(ShiftMark.FromParagraph, pA + 1, ShiftMark);

  CLayoutParagraphArray fresh;
  LayoutRange(rangeStart, rangeLength, wasLast ? 1 : 0, pA, kStart, params, fresh);
  CLayoutParagraph* head = fresh.front().get();
  if (backedOff && head->GetLineCount() > 1 && head->Lines.front()->Count == kCount) {
    // The line before came out as it was: it is not reported changed.
    head->Lines.erase(head->Lines.begin());
    head->Count -= kCount;
    ++l.Line;
    ++k;
    rangeStart += kCount;
  }
  int newLines = 0;
  for (const auto& para : fresh) newLines += para->GetLineCount();
  const int oldTail = paraA->GetLineCount() - k;

  paraA->Count = rangeStart + head->Count - paraAStart;
  paraA->Lines.erase(paraA->Lines.begin() + std::min(k, paraA->GetLineCount()), paraA->Lines.end());
  for (auto& line : head->Lines) paraA->Lines.push_back(std::move(line));
  const int n = static_cast<int>(fresh.size());
  int running = paraA->FirstLine + paraA->GetLineCount();
  for (int i = 1; i < n; ++i) {
    fresh[static_cast<size_t>(i)]->FirstLine = running;
    running += fresh[static_cast<size_t>(i)]->GetLineCount();
  }
  // The fresh paragraphs replace the old ones slot by slot, and only the
  // difference in their numbers moves the paragraphs after them, at once:
  // an edit amid a long text costs no shift of every later paragraph.
  const int removed = pB - pA;
  const int reused = std::min(removed, n - 1);
  for (int i = 1; i <= reused; ++i) Paragraphs[static_cast<size_t>(pA + i)] = std::move(fresh[static_cast<size_t>(i)]);
  if (n - 1 > removed) {
    Paragraphs.insert(Paragraphs.begin() + pA + removed + 1, std::make_move_iterator(fresh.begin() + removed + 1),
                      std::make_move_iterator(fresh.end()));
  } else if (removed > n - 1) {
    Paragraphs.erase(Paragraphs.begin() + pA + n, Paragraphs.begin() + pB + 1);
  }

  mark.FromParagraph = pA + n;
  mark.OffsetDelta = inserted - deleted;
  mark.LineDelta = newLines - oldTail - removedLines;
  mark.Normalize();
  const int delta = mark.LineDelta;
  ShiftMark.AdjustForParagraphs(pA, pB - pA, n - 1);
  MergeShiftMarks(ShiftMark, mark);

  const int f = pA + n;
  if (firstLine) *firstLine = l.Line;
  if (lastLine) *lastLine = std::max((f < GetParagraphCount() ? GetParagraphFirstLine(f) : GetLineCount()) - 1, 0);
  if (lineDelta) *lineDelta = delta;
  return TRUE;
}
