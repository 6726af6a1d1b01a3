// The view's layout: the font manager set up for the text's kind, and a
// column's pixel extent measured code by code with its neighbours.
#include "kesmo/ViewTextLayout.h"

#include <algorithm>

#include "kesmo/CodeBuffer.h"

CViewTextLayout::CViewTextLayout() = default;
CViewTextLayout::~CViewTextLayout() = default;

void CViewTextLayout::SetUpFonts() { FontManager.SetDefaults(Text ? Text->GetTextKind() : 0); }

namespace {

// Calls `visit` with the width of each code of display line `line` from its
// start, the neighbours taken inside the line, until it returns false or a
// line break is reached; the index where it stopped.
template <class Visit>
int WalkLine(const CTextLayout& layout, int line, const CLayoutParams& params, Visit visit) {
  int start = 0, count = 0;
  layout.GetLineInfo(line, &start, &count, nullptr, nullptr);
  if (!layout.Text || count <= 0 || start + count > layout.Text->GetCount()) return 0;
  const tagVkCode* cells = layout.Text->GetAt(start);
  int i = 0;
  for (; i < count; ++i) {
    if (VkCodeIsKindLineBreak(cells[i])) break;
    const int w = layout.MeasureCode(cells[i], i > 0 ? cells + i - 1 : nullptr, i < count - 1 ? cells + i + 1 : nullptr,
                                     params)
                      .cx;
    if (!visit(i, w)) break;
  }
  return i;
}

}  // namespace

int CViewTextLayout::ColumnToExtent(const CVkPos& pos, const CLayoutParams& params) const {
  const CVkPos p = ClampPos(pos);
  int count = 0, extent = 0;
  GetLineInfo(p.Line, nullptr, &count, &extent, nullptr);
  if (p.Column >= count && params.WrapMode != 0) return extent;
  if (p.Column == 0) return 0;
  int sum = 0;
  WalkLine(*this, p.Line, params, [&](int i, int w) {
    if (i >= p.Column) return false;
    sum += w;
    return true;
  });
  return sum;
}

CVkPos CViewTextLayout::ExtentToColumn(int extent, int line, const CLayoutParams& params) const {
  line = ClampLine(line);
  int count = 0, stored = 0, brk = 0;
  GetLineInfo(line, nullptr, &count, &stored, &brk);
  if (extent >= stored && params.WrapMode != 0) return CVkPos(line, brk ? std::max(count - 1, 0) : count);
  int sum = 0;
  bool hit = false;
  const int i = WalkLine(*this, line, params, [&](int, int w) {
    if (sum + w > extent) {
      hit = true;
      return false;
    }
    sum += w;
    return true;
  });
  // Walked to the line's end: after its last code, before a closing break.
  return CVkPos(line, hit || i < count ? i : count);
}
