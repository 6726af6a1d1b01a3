// The caret, the selection and the keyboard's navigation: SetSel and its
// steps, the sixteen caret moves and the status pane that describes the
// code after the caret.
#include <algorithm>

#include "kesmo/CodeBuffer.h"
#include "kesmo/VkWTextView.h"
#include "platform/frame.h"
#include "platform/statusbar.h"
#include "zentor/VkClassify.h"

// SetSel clamps both ends and stores the selection. It shows the caret only when the view has the
// focus, moves the keepOff dialog off the caret, and puts the description of the code after the
// caret into pane 0. It does nothing when there is no text.
void CVkWTextView::SetSel(const CVkPos& anchor, const CVkPos& caret, BOOL keepGoal, HWND keepOff) {
  if (!HasText()) return;
  // Copies: a caller may pass the view's own Anchor or Caret.
  const CVkPos a = Layout.ClampPos(anchor), c = Layout.ClampPos(caret);
  SetSelection(a, c, keepGoal);
  UpdateCaretIfFocused();
  KeepDialogOffCaret(keepOff);
  UpdateStatusPane(0);
}

void CVkWTextView::SelectAll() {
  // The anchor goes to the start and the caret to the end, so a later shift move extends from the
  // start of the text.
  if (HasText()) SetSel(Layout.GetStartPos(), Layout.GetEndPos(), FALSE, nullptr);
}

void CVkWTextView::CaretTextStart() { MoveCaret(CARET_TEXT_START); }
void CVkWTextView::CaretTextEnd() { MoveCaret(CARET_TEXT_END); }

// ---- The caret ----

void CVkWTextView::ShowCaretAt(const CVkPos& pos) {
  const POINT p = CaretOrigin(pos);
  ::SetCaretPos(p.x, p.y);
  ::ShowCaret(GetSafeHwnd());
}

void CVkWTextView::UpdateCaretIfFocused() {
  RecordStep("UpdateCaretPos");
  // The step is recorded before the check, so it is logged even when no caret is shown.
  if (!HasText() || !GetSafeHwnd() || ::GetFocus() != GetSafeHwnd()) return;
  ShowCaretAt(Caret);
}

// ---- The status pane ----

void CVkWTextView::GetCodeDescription(std::string* out, const CVkPos& pos) {
  if (!out) return;
  out->clear();
  if (!HasText()) return;
  const int o = Layout.PosToOffset(pos);
  // An offset outside zero to count minus one leaves out empty, so nothing is described there.
  if (o < 0 || o >= Layout.Text->GetCount()) return;
  char buffer[VKCODE_DESCRIPTION_SIZE] = {};
  VkCodeGetDescription(Layout.Text->GetTextKind(), *Layout.Text->GetAt(o), &g_ExtFontTable, buffer);
  // The last byte is forced to zero, so the copy into out stops inside the buffer even when the
  // description fills it.
  buffer[VKCODE_DESCRIPTION_SIZE - 1] = 0;
  *out = buffer;
}

void CVkWTextView::UpdateStatusPane(int pane) {
  RecordStep("UpdateStatusPane");
  CFrameWnd* frame = GetParentFrame();
  CStatusBar* bar = frame ? frame->GetMessageBar() : nullptr;
  // Without a parent frame or its message bar, the pane keeps its old text.
  if (!bar) return;
  std::string text;
  GetCodeDescription(&text, Caret);
  bar->SetPaneText(pane, text.c_str(), TRUE);
}

// ---- Keys ----

void CVkWTextView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (HasText()) {
    // Navigation keys are tried first, then delete keys; any key that neither handles goes on to
    // CView.
    if (MoveCaretByKey(key, repeat)) return;
    if (HandleDeleteKey(key, repeat)) return;
  }
  CView::OnKeyDown(key, repeat, flags);
}

BOOL CVkWTextView::MoveCaretByKey(UINT key, UINT repeat) {
  if (!HasText()) return FALSE;
  const bool ctrl = PlatformKeyHeld(VK_CONTROL), shift = PlatformKeyHeld(VK_SHIFT);
  int move;
  switch (MapArrowKey(key)) {
    case VK_LEFT: move = ctrl ? CARET_WORD_LEFT : CARET_PREV; break;
    case VK_RIGHT: move = ctrl ? CARET_WORD_RIGHT : CARET_NEXT; break;
    case VK_UP: move = ctrl ? SCROLL_LINE_UP : CARET_LINE_UP; break;
    case VK_DOWN: move = ctrl ? SCROLL_LINE_DOWN : CARET_LINE_DOWN; break;
    case VK_HOME: move = ctrl ? CARET_TEXT_START : CARET_LINE_START; break;
    case VK_END: move = ctrl ? CARET_TEXT_END : CARET_LINE_END; break;
    case VK_PRIOR: move = CARET_PAGE_UP; break;
    case VK_NEXT: move = CARET_PAGE_DOWN; break;
    default: return FALSE;
  }
  // A repeat of 0 still moves once, and a repeat of 3 moves three times. Each step goes through
  // SetSel, with shift deciding whether the selection extends.
  for (UINT i = 0; i < std::max<UINT>(repeat, 1); ++i) MoveCaret(move, shift);
  return TRUE;
}

void CVkWTextView::MoveCaret(int move, bool extend) {
  if (!HasText()) return;
  CVkPos q = Caret;
  BOOL keepGoal = FALSE;
  switch (move) {
    case CARET_PREV: q = Layout.PrevPos(q); break;
    case CARET_NEXT: q = Layout.NextPos(q); break;
    case CARET_WORD_LEFT: q = Layout.WordLeftPos(q); break;
    case CARET_WORD_RIGHT: q = Layout.WordRightPos(q); break;
    case CARET_LINE_START: q = Layout.LineStartPos(q); break;
    case CARET_LINE_END: q = Layout.LineEndPos(q); break;
    case CARET_TEXT_START: q = Layout.GetStartPos(); break;
    case CARET_TEXT_END: q = Layout.GetEndPos(); break;
    case CARET_LINE_UP:
    case CARET_LINE_DOWN: {
      // The goal extent survives the moves that keep it, so the caret
      // comes back to its column after a short line.
      const int line = q.Line + (move == CARET_LINE_UP ? -1 : 1);
      // A move past the first or last line leaves the caret where it is, but keepGoal is still
      // set.
      if (line >= 0 && line <= Layout.GetLastLine()) {
        // A GoalExtent of -1 means there is no goal yet, so the first vertical move takes it from
        // the caret's current column.
        if (GoalExtent == -1) GoalExtent = ColumnToExtent(q);
        ExtentToColumn(&q, line, GoalExtent);
      }
      keepGoal = TRUE;
      break;
    }
    case CARET_PAGE_UP:
    case CARET_PAGE_DOWN: {
      const int visible = VisibleLineCount();
      // With 20 visible lines the step is 19; with 2 or fewer visible lines it is 1.
      const int step = visible - 1 > 1 ? visible - 1 : 1;
      const int extent = ColumnToExtent(q);
      const int old = q.Line;
      const int line = Layout.ClampLine(move == CARET_PAGE_UP ? old - step : old + step);
      ExtentToColumn(&q, line, extent);
      // The view scrolls by the lines actually moved after clamping, so a page move at the end of
      // the text scrolls less or not at all.
      if (line != old) ScrollTo(0, line - old, TRUE);
      break;
    }
    case SCROLL_LINE_UP:
    case SCROLL_LINE_DOWN: {
      const bool up = move == SCROLL_LINE_UP;
      int d = up ? -1 : 1;
      // For up, the edge is the caret on or below the last visible line; for down, it is the caret
      // on or above the top visible line.
      const bool atEdge = up ? q.Line >= ScrollPos.y + VisibleLineCount() - 1 : ScrollPos.y >= q.Line;
      if (atEdge) {
        // The caret would leave the window: it moves a line with the text.
        const int extent = ColumnToExtent(q);
        const int old = q.Line;
        ExtentToColumn(&q, Layout.ClampLine(old + d), extent);
        // d becomes the lines actually moved, so it is 0 at the first or last line and no scroll
        // happens.
        d = q.Line - old;
      }
      if (d != 0) ScrollTo(0, d, TRUE);
      SetSel(q, q, FALSE, nullptr);  // Shift is not looked at here
      return;
    }
    default: return;
  }
  // With extend the anchor stays where it was; otherwise the selection collapses onto the new
  // caret.
  const CVkPos s = extend ? Anchor : q;
  SetSel(s, q, keepGoal, nullptr);
}
