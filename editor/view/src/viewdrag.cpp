// Drag and drop of text: the view's selection as a data source, and the
// view as a drop target for text from itself, from another view and from
// anywhere else.
#include <algorithm>

#include "kesmo/CodeBuffer.h"
#include "kesmo/VkWTextView.h"
#include "platform/clipboard.h"
#include "platform/msgbox.h"
#include "zentor/VkTessin.h"

COleDataSource* CVkWTextView::CreateSelectionDataSource() {
  if (!HasText()) return nullptr;
  int o = 0, c = 0;
  GetSelRange(Anchor, Caret, nullptr, nullptr, &o, nullptr, &c);
  if (c <= 0) return nullptr;
  CGlobalBlock text;
  int length = 0;
  VkCodeTextConvert(Layout.Text->GetTextKind(), Layout.Text->GetAt(o), c, &g_ExtFontTable, text.Out(), length);
  if (!text) return nullptr;
  COleDataSource* source = new COleDataSource;
  source->CacheGlobalData(CF_TEXT, text.Release());
  return source;
}

CVkWTextView* CVkWTextView::FindDragSourceView() {
  CVkWTextDoc* doc = GetDocument();
  if (!doc) return nullptr;
  for (POSITION p = doc->GetFirstViewPosition(); p != nullptr;) {
    auto* view = dynamic_cast<CVkWTextView*>(doc->GetNextView(p));
    if (view && view->IsDragSource) return view;
  }
  return nullptr;
}

void CVkWTextView::ShowDropCaret(const CVkPos& pos) {
  const POINT target = ScrollTargetFor(pos);
  ScrollTo(target.x, target.y, FALSE);
  ShowCaretAt(pos);
  UpdateScrollBars(0);
}

void CVkWTextView::SetSelWithFocus() {
  HWND self = GetSafeHwnd();
  HWND had = ::GetFocus();
  if (self && had != self) ::SetFocus(self);
  SetSel(Anchor, Caret, FALSE, nullptr);
  if (self && had != self) ::SetFocus(had);
}

DROPEFFECT CVkWTextView::OnDragEnter(COleDataObject* data, DWORD keys, POINT point) {
  if (!HasText()) return DROPEFFECT_NONE;
  const CVkPos p = PosAtPoint(point);
  // The grey caret marks the drop point.
  ::HideCaret(GetSafeHwnd());
  ::DestroyCaret();
  CreateLineCaret(FALSE);
  ShowDropCaret(p);
  return OnDragOver(data, keys, point);
}

DROPEFFECT CVkWTextView::OnDragOver(COleDataObject* data, DWORD keys, POINT point) {
  if (!HasText()) return DROPEFFECT_NONE;
  const CVkPos p = PosAtPoint(point);
  POINT caretPoint{0, 0};
  ::GetCaretPos(&caretPoint);
  if (!(p == PosAtPoint(caretPoint))) ShowDropCaret(p);
  if (!data || !data->IsDataAvailable(CF_TEXT)) return DROPEFFECT_NONE;
  // The text must be obtainable: a copy, released again.
  HGLOBAL copy = data->GetGlobalData(CF_TEXT);
  if (!copy) return DROPEFFECT_NONE;
  GlobalFree(copy);
  if (keys & MK_CONTROL) return DROPEFFECT_COPY;
  if (keys & MK_ALT) return DROPEFFECT_MOVE;
  CVkWTextView* source = FindDragSourceView();
  if (!source) return DROPEFFECT_COPY;  // from elsewhere
  if (source == this) return DROPEFFECT_MOVE;
  int a = 0, b = 0;
  source->GetSelRange(source->Anchor, source->Caret, nullptr, nullptr, &a, &b, nullptr);
  const int h = Layout.PosToOffset(p);
  // Onto the dragged text of another view: nothing to do there.
  return h < a || h >= b ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
}

void CVkWTextView::OnDragLeave() {
  HWND self = GetSafeHwnd();
  ::HideCaret(self);
  ::DestroyCaret();
  CreateLineCaret(TRUE);
  ::ShowCaret(self);
  if (HasText()) SetSelWithFocus();
  CView::OnDragLeave();
}

BOOL CVkWTextView::OnDrop(COleDataObject* data, DROPEFFECT effect, POINT point) {
  const BOOL dropped = DropText(data, effect, point);
  // A view of this document completed the move: its source deletes nothing.
  if (dropped)
    if (CVkWTextView* source = FindDragSourceView()) source->IsDragSource = 0;
  return dropped;
}

BOOL CVkWTextView::DropText(COleDataObject* data, DROPEFFECT effect, POINT point) {
  HWND self = GetSafeHwnd();
  ::HideCaret(self);
  ::DestroyCaret();
  CreateLineCaret(TRUE);
  const CVkPos p = PosAtPoint(point);
  ::ShowCaret(self);
  if (IsReadOnly()) {
    MessageBeep(0);
    return FALSE;
  }
  CVkWTextDoc* doc = GetDocument();
  if (!data || !data->IsDataAvailable(CF_TEXT) || !HasText() || !doc) return FALSE;
  if (effect != DROPEFFECT_NONE) {
    const int d = Layout.PosToOffset(p);
    CVkWTextView* source = FindDragSourceView();
    CVkPos sourceStart;
    int a = 0, n = 0;
    if (source) source->GetSelRange(source->Anchor, source->Caret, &sourceStart, nullptr, &a, nullptr, &n);
    bool edit = true;
    int deleteAt = 0, deleteCount = 0;
    if (effect == DROPEFFECT_COPY) {
      SetSel(p, p, FALSE, nullptr);
      deleteAt = source ? a : 0;
    } else if (effect == DROPEFFECT_MOVE && source && d >= a && d < a + n) {
      SetSel(p, p, FALSE, nullptr);  // dropped onto itself: the text stays
      edit = false;
    } else if (effect == DROPEFFECT_MOVE && source) {
      source->SetSel(sourceStart, sourceStart, FALSE, nullptr);
      deleteAt = a;
      deleteCount = n;
    } else if (effect == DROPEFFECT_MOVE) {
      SetSel(p, p, FALSE, nullptr);
    } else {
      edit = false;  // a link: nothing this view makes
    }
    if (edit) {
      CGlobalBlock text(data->GetGlobalData(CF_TEXT));
      CGlobalBlock cells;
      int count = 0;
      if (!TextBlockToCells(text.Get(), cells, count)) return FALSE;
      text.Reset();
      CGlobalLock<tagVkCode> lock(cells.Get());
      tagVkCode* dropped = lock.Get();
      if (!dropped) count = 0;
      if (source) {
        // Dragged text keeps its underline: each new cell that has a
        // source cell in the text takes that cell's Attribute.
        const int have = std::min(count, n);
        for (int i = 0; i < have && a + i < Layout.Text->GetCount(); ++i)
          dropped[i].Attribute = Layout.Text->GetAt(a + i)->Attribute;
      }
      // A move from elsewhere keeps its source only when this says no edit.
      if (!doc->EditCodes(EDITOP_DROP, deleteAt, deleteCount, d, dropped, count, this, TRUE)) return FALSE;
    }
  }
  SetSelWithFocus();
  return TRUE;
}
