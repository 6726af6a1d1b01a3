// The text view's shell: its members, the document's notifications, the
// selection as offsets, the display settings and the common reformat.
#include "kesmo/VkWTextView.h"

#include <algorithm>

#include "platform/waitcursor.h"

namespace {

int Flag(int v) { return v != 0 ? 1 : 0; }

}  // namespace

IMPLEMENT_DYNCREATE(CVkWTextView, CView)

BEGIN_MESSAGE_MAP(CVkWTextView, CView)
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

CVkWTextView::CVkWTextView() {
  ResetMembers();
  BackgroundBrush.CreateSolidBrush(BackgroundColor);
}

CVkWTextView::~CVkWTextView() { ResetMembers(); }

void CVkWTextView::ResetMembers() {
  Vertical = Direction = 0;
  LineStartMargin = LineEndMargin = 0;
  NotDisplayVaryCode = ShowParagraphMarks = 0;
  RowGap = 0;
  ScrollPos = POINT{0, 0};
  MaxCodeWidth = LineHeight = LineAscent = 0;
  ClientSize = TextAreaSize = LineBoxSize = SIZE{0, 0};
  WrapMode = 2;
  GoalExtent = -1;
}

CVkWTextDoc* CVkWTextView::GetDocument() const { return dynamic_cast<CVkWTextDoc*>(m_pDocument); }

void CVkWTextView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  CVkWTextDoc* doc = GetDocument();
  Layout.Text = doc ? &doc->GetCodeBuffer() : nullptr;
  Layout.RebuildParagraphs();
  Layout.SetUpFonts();
  LoadFrameSettings();
  UpdateFontMetrics();
  RecalcLayoutRect();
  FillLayoutParams();
  Layout.Relayout(LayoutParams);
  UpdateScrollBars(0);
  SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);
}

void CVkWTextView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  if ((cx > 0 || cy > 0) && IsWindowVisible() && Layout.Text) Reformat(TRUE, FALSE, FALSE, FALSE, FALSE, TRUE);
}

// ---- Notifications ----

int CVkWTextView::OnTextReplaced(int position, int removed, int now, int* before, int* after) {
  if (!Layout.Text) return 0;  // no text yet: the initial update lays it out
  int first = 0, last = 0, delta = 0;
  Layout.RelayoutReplaced(position, removed, now, before ? *before : 0, after ? *after : 0, LayoutParams, &first,
                          &last, &delta);
  RefreshAfterEdit(first, last, delta);
  return 1;
}

// Deleting and inserting are replacements with nothing inserted or deleted.
int CVkWTextView::OnTextDeleted(int position, int count, int* before, int* after) {
  return OnTextReplaced(position, count, 0, before, after);
}

int CVkWTextView::OnTextInserted(int position, int count, int* before, int* after) {
  return OnTextReplaced(position, 0, count, before, after);
}

void CVkWTextView::RefreshAfterEdit(int firstLine, int lastLine, int lineDelta) {
  // The selection still names the lines of the old layout (the document
  // sets the new one afterwards): the bitmaps that show it highlighted go
  // before the others move, as the selection's own repaint will look for
  // them at their old numbers.
  if (!(Anchor == Caret)) LineBitmaps.FreeLines(std::min(Anchor.Line, Caret.Line), std::max(Anchor.Line, Caret.Line));
  // Lines first .. last - delta of the old layout changed; the old lines
  // after them are the new ones moved by delta.
  LineBitmaps.FreeLines(firstLine, lastLine - lineDelta);
  LineBitmaps.ShiftLines(lastLine - lineDelta + 1, lineDelta);
  InvalidateRect(nullptr, FALSE);
}

void CVkWTextView::SetBackgroundColor(COLORREF color) {
  BackgroundColor = color;
  BackgroundBrush.DeleteObject();
  BackgroundBrush.CreateSolidBrush(color);
  LineBitmaps.FreeAll();  // the bitmaps hold the old paper
  InvalidateRect(nullptr, TRUE);
}

// ---- Selection ----

void CVkWTextView::GetSelOffsets(int* anchor, int* caret) {
  const int a = Layout.PosToOffset(Anchor);
  const int c = Anchor == Caret ? a : Layout.PosToOffset(Caret);
  if (anchor) *anchor = a;
  if (caret) *caret = c;
}

void CVkWTextView::SetSelOffsets(int anchor, int caret) {
  const CVkPos p = Layout.OffsetToPos(anchor);
  const CVkPos q = anchor == caret ? p : Layout.OffsetToPos(caret);
  SetSel(p, q, FALSE, nullptr);
}

void CVkWTextView::SetSel(const CVkPos& anchor, const CVkPos& caret, BOOL keepGoal, HWND keepOff) {
  SetSelection(anchor, caret, keepGoal);
  RecordStep("UpdateCaretPos");
  KeepDialogOffCaret(keepOff);
  RecordStep("UpdateStatusPane");
}

// ---- Settings ----

void CVkWTextView::SetProStyle(int vertical, int direction) {
  vertical = Flag(vertical);
  direction = Flag(direction);
  if (vertical == Vertical && direction == Direction) return;
  const BOOL turned = vertical != Vertical;
  Vertical = vertical;
  Direction = direction;
  // Turned lines measure upright codes differently (by the font's height in
  // columns), so wrapped lines are broken again even when the line extent
  // stays the same.
  Reformat(turned, turned && WrapMode != 0, TRUE, TRUE, turned, FALSE);
}

void CVkWTextView::SetProTextWrap(int mode) {
  if (mode < 0 || mode > 2 || mode == WrapMode) return;
  WrapMode = mode;
  ScrollPos.x = 0;
  Reformat(FALSE, TRUE, TRUE, TRUE, FALSE, FALSE);
}

void CVkWTextView::SetProNotDisplayVaryCode(int hide) {
  hide = Flag(hide);
  if (hide == NotDisplayVaryCode) return;
  NotDisplayVaryCode = hide;
  ScrollPos.x = 0;
  Reformat(FALSE, TRUE, TRUE, TRUE, FALSE, FALSE);
}

// ---- Layout ----

void CVkWTextView::UpdateFontMetrics() {
  Layout.FontManager.RecomputeMetrics(nullptr);
  MaxCodeWidth = Layout.FontManager.GetMaxCodeWidth();
  LineHeight = Layout.FontManager.GetLineHeight();
  LineAscent = Layout.FontManager.GetAscent();
}

void CVkWTextView::FillLayoutParams() {
  LayoutParams.Vertical = Vertical;
  LayoutParams.WrapMode = WrapMode;
  LayoutParams.MaxLineExtent = LineBoxSize.cx;
  LayoutParams.DC = nullptr;
  LayoutParams.FontManager = &Layout.FontManager;
  LayoutParams.Printing = 0;
  LayoutParams.HideVaryCode = NotDisplayVaryCode;
}

void CVkWTextView::RelayoutKeepSelection() {
  const int anchor = Layout.PosToOffset(Anchor);
  const int caret = Layout.PosToOffset(Caret);
  Layout.Relayout(LayoutParams);
  SetSel(Layout.OffsetToPos(anchor), Layout.OffsetToPos(caret), FALSE, nullptr);
}

void CVkWTextView::Reformat(BOOL recalcGeometry, BOOL relayout, BOOL dropBitmaps, BOOL invalidate,
                            BOOL recreateCaret, BOOL keepTopLine) {
  CWaitCursor wait;
  RecordStep("Reformat");
  const SIZE bitmapSize = LineBitmapSize();
  if (recalcGeometry) {
    const LONG extent = LineBoxSize.cx;
    RecalcLayoutRect();
    if (!relayout && WrapMode != 0 && LineBoxSize.cx != extent) relayout = TRUE;
  }
  FillLayoutParams();
  if (relayout) {
    CVkPos topPos;
    ExtentToColumn(&topPos, ScrollPos.y, ScrollPos.x);
    const int top = Layout.PosToOffset(topPos);
    RelayoutKeepSelection();
    RecordStep("Relayout");
    if (keepTopLine) {
      ScrollPos.y = Layout.ClampLine(Layout.OffsetToPos(top).Line);
      ScrollPos.x = 0;
    }
    dropBitmaps = invalidate = TRUE;
  }
  // A bitmap of another size than the lines now need is never copied: a
  // resize in wrap mode 0 changes the line length without a relayout.
  const SIZE newSize = LineBitmapSize();
  if (newSize.cx != bitmapSize.cx || newSize.cy != bitmapSize.cy) dropBitmaps = invalidate = TRUE;
  if (dropBitmaps) LineBitmaps.FreeAll();
  if (invalidate) InvalidateRect(nullptr, FALSE);
  if (recreateCaret) RecordStep("RecreateCaret");
  RecordStep("UpdateCaretPos");
  UpdateScrollBars(0);
}
