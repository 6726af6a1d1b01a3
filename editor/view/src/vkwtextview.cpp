// The text view's shell: its members, the document's notifications, the
// selection as offsets, the display settings and the common reformat.
#include "kesmo/VkWTextView.h"

#include <algorithm>

#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

// The view's registered messages: written once when the library is loaded,
// read-only after that, so any thread may read them.
UINT g_nMsgSetProStyle = RegisterWindowMessage("VkWTextViewSetProStyle");
UINT g_nMsgSetProTextWrap = RegisterWindowMessage("VkWTextViewSetProTextWrap");
UINT g_nMsgSetProNotDisplayVaryCode = RegisterWindowMessage("VkWTextViewSetProNotDisplayVaryCode");
UINT g_nMsgReplaceFindRepeat = RegisterWindowMessage("VkWTextViewReplaceFindRepeat");
UINT g_nMsgReplaceCurrent = RegisterWindowMessage("VkWTextViewReplaceCurrent");
UINT g_nMsgReplaceAll = RegisterWindowMessage("VkWTextViewReplaceAll");
UINT g_nMsgInsertVkCodeText = RegisterWindowMessage("VkWTextViewInsertVkCodeText");
UINT g_nMsgInsertText = RegisterWindowMessage("VkWTextViewInsertText");

// Shared by the views of the process; touched on the user-interface thread
// only.
BOOL CVkWTextView::s_bMaximized = FALSE;

namespace {

int Flag(int v) { return v != 0 ? 1 : 0; }

// The I-beam of vertical text: a bar along x from 2 to 18 through the hot
// spot's row, with short cross bars at both ends, inverting the screen.
// One bit a pixel, rows of 32 pixels (4 bytes), first row first.
struct VerticalIBeam {
  BYTE andMask[32 * 4];
  BYTE xorMask[32 * 4];
  VerticalIBeam() {
    std::fill(std::begin(andMask), std::end(andMask), BYTE{0xFF});
    std::fill(std::begin(xorMask), std::end(xorMask), BYTE{0x00});
    auto set = [this](int x, int y) { xorMask[y * 4 + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8)); };
    for (int x = 2; x <= 18; ++x) set(x, 10);
    for (int y = 7; y <= 13; ++y) {
      set(2, y);
      set(18, y);
    }
  }
};
const VerticalIBeam g_verticalIBeam;
const PlatformCursorResource g_verticalIBeamCursor = {
    IDC_VERTICAL_IBEAM, 32, 32, POINT{10, 10}, g_verticalIBeam.andMask, g_verticalIBeam.xorMask};
PLATFORM_CURSOR_RESOURCE(g_verticalIBeamCursor);

}  // namespace

IMPLEMENT_DYNCREATE(CVkWTextView, CView)

BEGIN_MESSAGE_MAP(CVkWTextView, CView)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_WM_SIZE()
ON_WM_SETCURSOR()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheelMessage)
ON_MESSAGE(WM_MOUSEHWHEEL, OnMouseHWheelMessage)
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_KILLFOCUS()
ON_WM_ERASEBKGND()
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
ON_REGISTERED_MESSAGE(g_nMsgSetProStyle, OnSetProStyle)
ON_REGISTERED_MESSAGE(g_nMsgSetProTextWrap, OnSetProTextWrap)
ON_REGISTERED_MESSAGE(g_nMsgSetProNotDisplayVaryCode, OnSetProNotDisplayVaryCode)
ON_REGISTERED_MESSAGE(g_nMsgReplaceFindRepeat, OnReplaceFindRepeat)
ON_REGISTERED_MESSAGE(g_nMsgReplaceCurrent, OnReplaceCurrent)
ON_REGISTERED_MESSAGE(g_nMsgReplaceAll, OnReplaceAll)
ON_REGISTERED_MESSAGE(g_nMsgInsertVkCodeText, OnInsertVkCodeText)
ON_REGISTERED_MESSAGE(g_nMsgInsertText, OnInsertText)
END_MESSAGE_MAP()

CVkWTextView::CVkWTextView() {
  ResetMembers();
  BackgroundBrush.CreateSolidBrush(BackgroundColor);
}

CVkWTextView::~CVkWTextView() {
  ResetMembers();
  Layout.Text = nullptr;
  BackgroundBrush.DeleteObject();
}

void CVkWTextView::ResetMembers() {
  Vertical = Direction = 0;
  LineStartMargin = LineEndMargin = 0;
  NotDisplayVaryCode = ShowParagraphMarks = 0;
  RowGap = 0;
  ScrollPos = POINT{0, 0};
  MaxCodeWidth = LineHeight = LineAscent = 0;
  ClientSize = TextAreaSize = LineBoxSize = SIZE{0, 0};
  LastClickPoint = POINT{0, 0};
  WrapMode = 2;
  GoalExtent = -1;
  IsDragSource = 0;
  PageStarts.RemoveAll();
}

CVkWTextDoc* CVkWTextView::GetDocument() const { return dynamic_cast<CVkWTextDoc*>(m_pDocument); }

void CVkWTextView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  DropTarget.Register(this);  // once: a second registration is refused
  CVkWTextDoc* doc = GetDocument();
  if (!doc) return;  // nothing to show
  Layout.Text = &doc->GetCodeBuffer();
  Layout.RebuildParagraphs();
  Layout.SetUpFonts();
  LoadFrameSettings();
  UpdateFontMetrics();
  // Always laid out, maximised or not: the selection below and the next
  // paint read the lines.
  RecalcLayoutRect();
  FillLayoutParams();
  Layout.Relayout(LayoutParams);
  UpdateScrollBars(0);
  SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);
}

void CVkWTextView::OnLeaveDocument() {
  // Nothing may read the buffer once the document has let the view go.
  Layout.Text = nullptr;
  Layout.Reset();
  LineBitmaps.FreeAll();
  Anchor = Caret = CVkPos(0, 0);
  GoalExtent = -1;
  CView::OnLeaveDocument();
}

LRESULT CVkWTextView::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CView::DefWindowProc(message, wParam, lParam);
}

// ---- Message handlers ----

// The mouse's handlers are in viewmouse.cpp.

void CVkWTextView::OnSetFocus(CWnd* oldWnd) {
  CView::OnSetFocus(oldWnd);
  CreateLineCaret(TRUE);
  if (!HasText()) return;
  Reformat(TRUE, FALSE, FALSE, FALSE, FALSE, FALSE);
  UpdateCaretIfFocused();
}

void CVkWTextView::OnKillFocus(CWnd* newWnd) {
  CView::OnKillFocus(newWnd);
  ::DestroyCaret();
  if (!HasText()) return;
  // The source of a drag keeps the dragged selection while a target takes
  // the focus for a moment, so that a move still knows what to delete.
  if (IsDragSource) return;
  GetSelOffsets(&KillFocusAnchor, &KillFocusCaret);
  if (KillFocusAnchor != KillFocusCaret) SetSelOffsets(KillFocusCaret, KillFocusCaret);
}

void CVkWTextView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  if ((cx > 0 || cy > 0) && IsWindowVisible()) {
    if (s_bMaximized)
      s_bMaximized = FALSE;
    else if (HasText())
      Reformat(TRUE, FALSE, FALSE, FALSE, FALSE, TRUE);
  }
  s_bMaximized = IsZoomed();
}

BOOL CVkWTextView::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
  if (window != this) return CView::OnSetCursor(window, hitTest, message);
  if (hitTest == HTCAPTION || hitTest == 100) {
    ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
  }
  if (hitTest == HTHSCROLL || hitTest == HTVSCROLL) return CView::OnSetCursor(window, hitTest, message);
  HCURSOR cursor = Vertical ? LoadCursor(PLATFORM_THIS_MODULE(), MAKEINTRESOURCE(IDC_VERTICAL_IBEAM))
                            : LoadCursor(nullptr, IDC_IBEAM);
  if (cursor) ::SetCursor(cursor);
  return TRUE;
}

BOOL CVkWTextView::OnEraseBkgnd(CDC* dc) {
  CView::OnEraseBkgnd(dc);
  // The paint DC is clipped to the update region, and the paint that
  // follows copies every line of that region from the cache over the
  // paper.  The cached bitmaps stay: they hold the current paper (a new
  // colour drops them), and dropping them here would draw every line again
  // after each scroll, whose uncovered strip is erased.
  if (dc) {
    RECT client;
    GetClientRect(&client);
    dc->FillRect(&client, &BackgroundBrush);
  }
  return TRUE;
}

// ---- Registered messages ----

LRESULT CVkWTextView::OnSetProStyle(WPARAM vertical, LPARAM direction) {
  SetProStyle(vertical != 0, direction != 0);
  return 0;
}

LRESULT CVkWTextView::OnSetProTextWrap(WPARAM mode, LPARAM) {
  if (mode <= 2) SetProTextWrap(static_cast<int>(mode));  // refused before it is narrowed
  return 0;
}

LRESULT CVkWTextView::OnSetProNotDisplayVaryCode(WPARAM hide, LPARAM) {
  SetProNotDisplayVaryCode(hide != 0);
  return 0;
}

// The replace dialog names itself; anything but a live window is ignored.
LRESULT CVkWTextView::OnReplaceFindRepeat(WPARAM dialog, LPARAM) {
  HWND window = reinterpret_cast<HWND>(dialog);
  if (HasText() && ::IsWindow(window)) ReplaceFindRepeat(window);
  return 0;
}

LRESULT CVkWTextView::OnReplaceCurrent(WPARAM dialog, LPARAM) {
  HWND window = reinterpret_cast<HWND>(dialog);
  if (HasText() && ::IsWindow(window)) ReplaceCurrent(window);
  return 0;
}

LRESULT CVkWTextView::OnReplaceAll(WPARAM dialog, LPARAM) {
  HWND window = reinterpret_cast<HWND>(dialog);
  if (HasText() && ::IsWindow(window)) ReplaceAll(window);
  return 0;
}

// ---- Notifications ----

int CVkWTextView::OnTextReplaced(int position, int removed, int now, int* before, int* after) {
  if (!HasText()) return 0;  // no text yet: the initial update lays it out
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
  const int a = HasText() ? Layout.PosToOffset(Anchor) : 0;
  const int c = !HasText() || Anchor == Caret ? a : Layout.PosToOffset(Caret);
  if (anchor) *anchor = a;
  if (caret) *caret = c;
}

void CVkWTextView::SetSelOffsets(int anchor, int caret) {
  if (!HasText()) return;
  const int count = Layout.Text->GetCount();
  anchor = std::clamp(anchor, 0, count);
  caret = std::clamp(caret, 0, count);
  const CVkPos p = Layout.OffsetToPos(anchor);
  const CVkPos q = anchor == caret ? p : Layout.OffsetToPos(caret);
  SetSel(p, q, FALSE, nullptr);
}

void CVkWTextView::GetSelRange(const CVkPos& from, const CVkPos& to, CVkPos* startPos, CVkPos* endPos,
                               int* startOffset, int* endOffset, int* count) const {
  const CVkPos start = to < from ? to : from;
  const CVkPos end = to < from ? from : to;
  const int s = HasText() ? Layout.PosToOffset(start) : 0;
  const int e = HasText() ? Layout.PosToOffset(end) : 0;
  if (startPos) *startPos = start;
  if (endPos) *endPos = end;
  if (startOffset) *startOffset = s;
  if (endOffset) *endOffset = e;
  if (count) *count = e - s;
}

BOOL CVkWTextView::IsSameOffset(const CVkPos& a, const CVkPos& b) const {
  if (a == b) return TRUE;
  if (!HasText() || (a.Line - b.Line != 1 && b.Line - a.Line != 1)) return FALSE;
  return Layout.PosToParagraphPos(a) == Layout.PosToParagraphPos(b);
}

// ---- Undo and redo ----

BOOL CVkWTextView::CanUndo() {
  CVkWTextDoc* doc = GetDocument();
  return HasText() && doc && !IsReadOnly() && doc->CanUndo();
}

BOOL CVkWTextView::CanRedo() {
  CVkWTextDoc* doc = GetDocument();
  return HasText() && doc && !IsReadOnly() && doc->CanRedo();
}

void CVkWTextView::Undo() {
  if (IsReadOnly()) {
    MessageBeep(0);
    return;
  }
  CVkWTextDoc* doc = GetDocument();
  if (HasText() && doc) doc->Undo(this, TRUE);
}

void CVkWTextView::Redo() {
  if (IsReadOnly()) {
    MessageBeep(0);
    return;
  }
  CVkWTextDoc* doc = GetDocument();
  if (HasText() && doc) doc->Redo(this, TRUE);
}

// ---- Settings ----

void CVkWTextView::SetProStyle(int vertical, int direction) {
  vertical = Flag(vertical);
  direction = Flag(direction);
  if (vertical == Vertical && direction == Direction) return;
  const BOOL turned = vertical != Vertical;
  Vertical = vertical;
  Direction = direction;
  if (!HasText()) return;  // the initial update lays out with them
  // Turned lines measure upright codes differently (by the font's height in
  // columns), so wrapped lines are broken again even when the line extent
  // stays the same.
  Reformat(turned, turned && WrapMode != 0, TRUE, TRUE, turned, FALSE);
}

void CVkWTextView::SetProTextWrap(int mode) {
  if (mode < 0 || mode > 2 || mode == WrapMode) return;
  WrapMode = mode;
  ScrollPos.x = 0;
  if (!HasText()) return;
  Reformat(FALSE, TRUE, TRUE, TRUE, FALSE, FALSE);
}

void CVkWTextView::SetProNotDisplayVaryCode(int hide) {
  hide = Flag(hide);
  if (hide == NotDisplayVaryCode) return;
  NotDisplayVaryCode = hide;
  ScrollPos.x = 0;
  if (!HasText()) return;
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
  if (!HasText()) return;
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
  if (recreateCaret) {
    RecordStep("RecreateCaret");
    if (GetSafeHwnd() && ::GetFocus() == GetSafeHwnd()) CreateLineCaret(TRUE);  // turned: the bar turns too
  }
  UpdateCaretIfFocused();
  UpdateScrollBars(0);
}

// ---- Free functions ----

namespace {

BOOL IsOf(const CObject* object, CRuntimeClass* cls) { return cls == nullptr || object->IsKindOf(cls); }

// Sends to every view of `doc` that is of viewClass; TRUE when one got it.
BOOL SendToViews(CDocument* doc, CRuntimeClass* viewClass, UINT message, WPARAM wParam, LPARAM lParam) {
  BOOL sent = FALSE;
  for (POSITION v = doc->GetFirstViewPosition(); v != nullptr;) {
    CView* view = doc->GetNextView(v);
    if (view == nullptr || !IsOf(view, viewClass)) continue;
    view->SendMessage(message, wParam, lParam);
    sent = TRUE;
  }
  return sent;
}

}  // namespace

BOOL BroadcastViewMessage(int scope, CRuntimeClass* docClass, CRuntimeClass* viewClass, UINT message, WPARAM wParam,
                          LPARAM lParam) {
  BOOL sent = FALSE;
  switch (scope) {
    case 0:
    case 1:
    case 2: {
      CWinApp* app = AfxGetApp();
      if (app == nullptr) return FALSE;
      CRuntimeClass* docs = scope == 1 ? docClass : nullptr;
      CRuntimeClass* views = scope == 2 ? viewClass : nullptr;
      for (POSITION t = app->GetFirstDocTemplatePosition(); t != nullptr;) {
        CDocTemplate* tmpl = app->GetNextDocTemplate(t);
        if (tmpl == nullptr) continue;
        for (POSITION d = tmpl->GetFirstDocPosition(); d != nullptr;) {
          CDocument* doc = tmpl->GetNextDoc(d);
          if (doc == nullptr || !IsOf(doc, docs)) continue;
          if (SendToViews(doc, views, message, wParam, lParam)) sent = TRUE;
        }
      }
      return sent;
    }
    case 3:
    case 4: {
      CFrameWnd* main = DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd());
      CFrameWnd* frame = main ? main->GetActiveFrame() : nullptr;
      if (frame == nullptr) return FALSE;
      if (scope == 3) {
        CDocument* doc = frame->GetActiveDocument();
        if (doc == nullptr || !IsOf(doc, docClass)) return FALSE;
      }
      CView* view = frame->GetActiveView();
      if (view == nullptr || !IsOf(view, viewClass)) return FALSE;
      view->SendMessage(message, wParam, lParam);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void FillComboFromList(HWND combo, const CStringList* items, const std::string& text) {
  if (combo == nullptr) return;
  ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
  if (items != nullptr)
    for (POSITION p = items->GetHeadPosition(); p != nullptr;)
      ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items->GetNext(p).c_str()));
  ::SetWindowText(combo, text.c_str());
}
