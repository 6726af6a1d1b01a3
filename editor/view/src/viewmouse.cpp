// Selecting with the left mouse button: click, Shift + click, Ctrl + click,
// double click and a drag under the capture; a press inside the selection
// starts a drag of it.
#include <memory>

#include "kesmo/VkWTextView.h"
#include "platform/msgloop.h"

namespace {

// Clears the drag flag on every way out of a drag.
class DragSourceFlag {
 public:
  explicit DragSourceFlag(int& flag) : m_flag(flag) { m_flag = 1; }
  ~DragSourceFlag() { m_flag = 0; }
  DragSourceFlag(const DragSourceFlag&) = delete;
  DragSourceFlag& operator=(const DragSourceFlag&) = delete;

 private:
  int& m_flag;
};

}  // namespace

CVkPos CVkWTextView::PosAtPoint(POINT point) {
  CVkPos pos;
  if (!HasText()) return pos;
  const POINT at = ClientToPos(point);  // clamped to the lines and extents
  ExtentToColumn(&pos, at.y, at.x);
  return pos;
}

void CVkWTextView::SelectWordAt(const CVkPos& pos) {
  if (!HasText()) return;
  CVkPos s, e;
  Layout.GetWordAt(pos, s, e);
  SetSel(s, e, FALSE, nullptr);
}

void CVkWTextView::OnLButtonDown(UINT flags, POINT point) {
  // A press at the point acted on last is not acted on again.
  if (point.x == LastClickPoint.x && point.y == LastClickPoint.y) return;
  if (::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
  LastClickPoint = point;
  if (HasText()) {
    const CVkPos q = PosAtPoint(point);
    if (CanCopy() && IsInSelection(q)) {
      DROPEFFECT r = DROPEFFECT_NONE;
      {
        std::unique_ptr<COleDataSource> d(CreateSelectionDataSource());
        DragSourceFlag dragging(IsDragSource);
        if (d) r = d->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_SCROLL);
        d.reset();
        if (r == DROPEFFECT_NONE) {
          // The button went up without a drag, or the drop was refused.
          SetSel(q, q, FALSE, nullptr);
        } else if (r == DROPEFFECT_MOVE && IsDragSource) {
          // Moved to another document or program: no view of this
          // document took it, so the text goes here.
          DeleteSelection();
        }
      }
    } else if (flags & MK_SHIFT) {
      SetSel(Anchor, q, FALSE, nullptr);
    } else if (flags & MK_CONTROL) {
      SelectWordAt(q);
    } else {
      SetSel(q, q, FALSE, nullptr);
      ::SetCapture(GetSafeHwnd());  // moves extend the selection
    }
  }
  CView::OnLButtonDown(flags, point);
}

void CVkWTextView::OnMouseMove(UINT flags, POINT point) {
  if (::GetCapture() != GetSafeHwnd() || !GetSafeHwnd()) return;
  if (HasText()) SetSel(Anchor, PosAtPoint(point), FALSE, nullptr);
  CView::OnMouseMove(flags, point);
}

void CVkWTextView::OnLButtonUp(UINT flags, POINT point) {
  if (::GetCapture() != GetSafeHwnd() || !GetSafeHwnd()) return;
  ::ReleaseCapture();
  CView::OnLButtonUp(flags, point);
}

void CVkWTextView::OnLButtonDblClk(UINT flags, POINT point) {
  if (GetSafeHwnd() && ::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
  SelectWordAt(PosAtPoint(point));
  CView::OnLButtonDblClk(flags, point);
}
