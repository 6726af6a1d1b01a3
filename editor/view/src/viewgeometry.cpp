// The view's orientation geometry: the text area from the client size,
// line coordinates to client coordinates and back, line rectangles, the
// caret's place, the arrow keys and scrolling a position into view.
#include <algorithm>
#include <climits>

#include "kesmo/VkWTextView.h"

namespace {

constexpr int kExtentLimit = 31767;
constexpr int kCoordinateLow = -31768, kCoordinateHigh = 31767;

// Integer division rounding toward minus infinity.
int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// A 64-bit client offset saturated to the 32-bit range of a RECT.
LONG Saturate(long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

}  // namespace

// A row gap below 0 counts as 0, so that the pitch never reaches 0.
int CVkWTextView::LinePitch() const { return std::max(LineHeight + std::max(RowGap, 0), 1); }

void CVkWTextView::RecalcLayoutRect() {
  RECT r;
  GetClientRect(&r);
  ClientSize = SIZE{r.right - r.left, r.bottom - r.top};
  const LONG along = Vertical ? ClientSize.cy : ClientSize.cx;
  const LONG across = Vertical ? ClientSize.cx : ClientSize.cy;
  const int pitch = LinePitch();  // a pitch of 0 counts as 1
  TextAreaSize.cx = std::max<LONG>(along - LineStartMargin - LineEndMargin, MaxCodeWidth);
  TextAreaSize.cy = std::max<LONG>(pitch * (across / pitch), pitch);
  LONG extent = TextAreaSize.cx;
  if (WrapMode != 0) extent -= MaxCodeWidth;
  LineBoxSize = SIZE{std::max<LONG>(extent, MaxCodeWidth), pitch};
}

int CVkWTextView::VisibleLineCount() const { return std::max(static_cast<int>(TextAreaSize.cy) / LinePitch(), 1); }

SIZE CVkWTextView::LineBitmapSize() const {
  LONG length = TextAreaSize.cx;
  if (WrapMode == 0) length += Layout.ChunkExtent;
  const LONG thickness = LinePitch();
  return Vertical ? SIZE{thickness, length} : SIZE{length, thickness};
}

RECT CVkWTextView::ClipToTextArea(const RECT& rect) const {
  const LONG w = Vertical ? TextAreaSize.cy : TextAreaSize.cx;
  const LONG h = Vertical ? TextAreaSize.cx : TextAreaSize.cy;
  // Columns from the right have their whole lines against the right edge:
  // the strip left over lies at the left.
  const LONG left = Vertical && !Direction ? ClientSize.cx - w : 0;
  RECT r{std::max<LONG>(rect.left, left), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, left + w),
         std::min(rect.bottom, h)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

int CVkWTextView::ColumnToExtent(const CVkPos& pos) { return Layout.ColumnToExtent(pos, LayoutParams); }

void CVkWTextView::ExtentToColumn(CVkPos* out, int line, int extent) {
  if (out) *out = Layout.ExtentToColumn(extent, line, LayoutParams);
}

POINT CVkWTextView::PosToClient(int extent, int line) const {
  const LONG a = Saturate(static_cast<long long>(extent) - ScrollPos.x + LineStartMargin);
  const LONG b = Saturate((static_cast<long long>(line) - ScrollPos.y) * LinePitch());
  if (!Vertical) return Direction ? POINT{Saturate(static_cast<long long>(ClientSize.cx) - a), b} : POINT{a, b};
  return Direction ? POINT{b, a} : POINT{Saturate(static_cast<long long>(ClientSize.cx) - b), a};
}

POINT CVkWTextView::ClientToPos(POINT client) const {
  // The mirrored axes count from the last pixel, so that a box's first
  // pixel belongs to its own line or code.
  LONG a, b;
  if (!Vertical) {
    a = Direction ? ClientSize.cx - 1 - client.x : client.x;
    b = client.y;
  } else {
    a = client.y;
    b = Direction ? client.x : ClientSize.cx - 1 - client.x;
  }
  const long long extent = static_cast<long long>(a) + ScrollPos.x - LineStartMargin;
  const int extentClamped = static_cast<int>(std::clamp<long long>(extent, 0, kExtentLimit));
  const long long line = static_cast<long long>(ScrollPos.y) + FloorDiv(b, LinePitch());
  return POINT{extentClamped, Layout.ClampLine(Saturate(line))};
}

RECT CVkWTextView::LineRect(int first, int last) const {
  const long long pitch = LinePitch(), top = ScrollPos.y;
  // The near and far edges of the lines, counted across from the text
  // area's first edge.
  const LONG nearEdge = Saturate((first - top) * pitch);
  const LONG farEdge = Saturate((last + 1 - top) * pitch);
  RECT r;
  if (!Vertical) {
    r.left = Direction ? LineEndMargin : LineStartMargin;
    r.right = r.left + TextAreaSize.cx;
    r.top = first == -1 ? 0 : nearEdge;
    r.bottom = last == -1 ? ClientSize.cy : farEdge;
    return r;
  }
  r.top = LineStartMargin;
  r.bottom = r.top + TextAreaSize.cx;
  if (Direction) {
    r.left = first == -1 ? 0 : nearEdge;
    r.right = last == -1 ? ClientSize.cx : farEdge;
  } else {
    r.right = first == -1 ? ClientSize.cx : Saturate(static_cast<long long>(ClientSize.cx) - nearEdge);
    r.left = last == -1 ? 0 : Saturate(static_cast<long long>(ClientSize.cx) - farEdge);
  }
  return r;
}

RECT CVkWTextView::LineRectWithMargins(int first, int last) const {
  RECT r = LineRect(first, last);
  if (Vertical) {
    r.top -= LineStartMargin;
    r.bottom += LineEndMargin;
  } else if (Direction) {
    r.left -= LineEndMargin;
    r.right += LineStartMargin;
  } else {
    r.left -= LineStartMargin;
    r.right += LineEndMargin;
  }
  return r;
}

RECT CVkWTextView::MarginStrip(int end) const {
  const LONG cx = ClientSize.cx, cy = ClientSize.cy;
  const LONG width = end ? LineEndMargin : LineStartMargin;
  if (Vertical) return end ? RECT{0, cy - width, cx, cy} : RECT{0, 0, cx, width};
  // The start margin lies where lines begin: the left edge, or the right
  // one with Direction 1.
  const bool atLeft = (end != 0) == (Direction != 0);
  return atLeft ? RECT{0, 0, width, cy} : RECT{cx - width, 0, cx, cy};
}

void CVkWTextView::LinesInRect(const RECT& rect, int* first, int* last) const {
  const int pitch = LinePitch(), top = ScrollPos.y;
  int f, l;
  if (!Vertical) {
    f = top + FloorDiv(rect.top, pitch);
    l = top + FloorDiv(rect.bottom - 1, pitch);
  } else if (Direction) {
    f = top + FloorDiv(rect.left, pitch);
    l = top + FloorDiv(rect.right - 1, pitch);
  } else {
    f = top + FloorDiv(ClientSize.cx - rect.right, pitch);
    l = top + FloorDiv(ClientSize.cx - rect.left - 1, pitch);
  }
  const int lastLine = Layout.GetLastLine();
  l = std::min(l, lastLine);
  f = std::max(std::min(f, lastLine), 0);
  if (first) *first = f;
  if (last) *last = l;
}

int CVkWTextView::ClampExtent(int x) { return std::clamp(x, 0, kExtentLimit); }

RECT CVkWTextView::ClampToCoordinates(const RECT& rect) {
  auto c = [](LONG v) { return std::clamp<LONG>(v, kCoordinateLow, kCoordinateHigh); };
  return RECT{c(rect.left), c(rect.top), c(rect.right), c(rect.bottom)};
}

POINT CVkWTextView::CaretOrigin(const CVkPos& pos) {
  POINT p = PosToClient(ColumnToExtent(pos), pos.Line);
  // The caret grows toward positive x; these two orientations grow lines
  // or codes toward negative x.
  if (Vertical && !Direction) p.x -= LineHeight;
  if (!Vertical && Direction) p.x -= 1;
  return p;
}

UINT CVkWTextView::MapArrowKey(UINT key) const {
  // Left, Up, Right, Down of each orientation, in that order.
  static const UINT kKeys[4][4] = {
      {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN},  // rows
      {VK_RIGHT, VK_UP, VK_LEFT, VK_DOWN},  // rows, right to left
      {VK_DOWN, VK_LEFT, VK_UP, VK_RIGHT},  // columns from the right
      {VK_UP, VK_LEFT, VK_DOWN, VK_RIGHT},  // columns from the left
  };
  if (key < VK_LEFT || key > VK_DOWN) return key;
  const int orientation = (Vertical ? 2 : 0) + (Direction ? 1 : 0);
  return kKeys[orientation][key - VK_LEFT];
}

POINT CVkWTextView::ScrollTargetFor(const CVkPos& pos) {
  POINT t = ScrollPos;
  const int visible = VisibleLineCount();
  if (pos.Line < ScrollPos.y)
    t.y = pos.Line;
  else if (pos.Line >= ScrollPos.y + visible - 1)
    t.y = pos.Line - (visible - 1);
  if (WrapMode == 0) {
    const int e = ColumnToExtent(pos);
    if (e < ScrollPos.x)
      t.x = e;
    else if (e >= ScrollPos.x + LineBoxSize.cx)
      t.x = e - (LineBoxSize.cx - MaxCodeWidth);
  }
  return t;
}

BOOL CVkWTextView::IsInSelection(const CVkPos& pos) const {
  const CVkPos& lo = Anchor < Caret ? Anchor : Caret;
  const CVkPos& hi = Anchor < Caret ? Caret : Anchor;
  return pos >= lo && pos < hi;
}

// ---- Caret and scrolling ----

void CVkWTextView::CreateLineCaret(BOOL solid) {
  HWND window = GetSafeHwnd();
  if (!window) return;
  const int width = Vertical ? LineHeight : 1, height = Vertical ? 1 : LineHeight;
  ::CreateCaret(window, solid ? nullptr : reinterpret_cast<HBITMAP>(1), width, height);
}

void CVkWTextView::ScrollTo(int x, int y, BOOL relative) {
  POINT p{x, y};
  if (relative) p = POINT{Saturate(static_cast<long long>(ScrollPos.x) + x), Saturate(static_cast<long long>(ScrollPos.y) + y)};
  if (p.x == ScrollPos.x && p.y == ScrollPos.y) return;
  ScrollPos = POINT{p.x, Layout.ClampLine(p.y)};
  InvalidateRect(nullptr, FALSE);
}

void CVkWTextView::InvalidateRange(const CVkPos& p, const CVkPos& q) {
  const CVkPos& lo = p < q ? p : q;
  const CVkPos& hi = p < q ? q : p;
  // A range that ends at the start of a later line leaves that line alone.
  const int last = hi.Column == 0 && hi.Line > lo.Line ? hi.Line - 1 : hi.Line;
  LineBitmaps.FreeLines(lo.Line, last);
  const RECT r = ClampToCoordinates(LineRectWithMargins(lo.Line, last));
  InvalidateRect(&r, FALSE);
}

void CVkWTextView::SetSelection(const CVkPos& anchor, const CVkPos& caret, BOOL keepGoal) {
  const POINT t = ScrollTargetFor(caret);
  if (t.x != ScrollPos.x || t.y != ScrollPos.y) {
    // What stays visible of the text area moves; the window uncovers and
    // invalidates the rest of it, and the strips of the client area around
    // the text area are invalidated here.
    auto limit = [](long long v) { return static_cast<int>(std::clamp<long long>(v, -(1 << 30), 1 << 30)); };
    const int dx = limit(static_cast<long long>(ScrollPos.x) - t.x);
    const int dy = limit((static_cast<long long>(ScrollPos.y) - t.y) * LinePitch());
    RECT area = ClipToTextArea(RECT{0, 0, ClientSize.cx, ClientSize.cy});
    if (Vertical)
      OffsetRect(&area, 0, LineStartMargin);
    else
      OffsetRect(&area, Direction ? LineEndMargin : LineStartMargin, 0);
    int mx, my;
    if (!Vertical) {
      mx = Direction ? -dx : dx;
      my = dy;
    } else {
      mx = Direction ? dy : -dy;
      my = dx;
    }
    ScrollWindow(mx, my, &area, &area);
    const LONG cx = ClientSize.cx, cy = ClientSize.cy;
    const RECT strips[4] = {
        {0, 0, cx, area.top},
        {0, area.bottom, cx, cy},
        {0, area.top, area.left, area.bottom},
        {area.right, area.top, cx, area.bottom},
    };
    for (const RECT& strip : strips)
      if (!IsRectEmpty(&strip)) InvalidateRect(&strip, FALSE);
    ScrollPos = POINT{t.x, Layout.ClampLine(t.y)};
  }
  // Only the lines whose selection state changes are drawn again.
  const bool oldEmpty = Anchor == Caret, newEmpty = anchor == caret;
  if (oldEmpty) {
    if (!newEmpty) InvalidateRange(anchor, caret);
  } else if (newEmpty) {
    InvalidateRange(Anchor, Caret);
  } else if (Anchor == anchor) {
    InvalidateRange(Caret, caret);
  } else {
    InvalidateRange(Anchor, Caret);
    InvalidateRange(anchor, caret);
  }
  Anchor = anchor;
  Caret = caret;
  UpdateScrollBars(0);
  UpdateCaretIfFocused();
  if (!keepGoal) GoalExtent = -1;
}

void CVkWTextView::KeepDialogOffCaret(HWND window) {
  RECT screen;
  if (!window || !::GetWindowRect(window, &screen)) return;
  RECT inClient = screen;
  ScreenToClient(&inClient);
  const POINT caret = CaretOrigin(Caret);
  if (caret.x < inClient.left || caret.x >= inClient.right || caret.y < inClient.top || caret.y >= inClient.bottom)
    return;
  if (inClient.top > 0) {
    // The dialog covers the lower part: the caret's line goes to the top.
    ScrollTo(0, Caret.Line - ScrollPos.y, TRUE);
    UpdateScrollBars(0);
    UpdateCaretIfFocused();
    return;
  }
  const int height = screen.bottom - screen.top;
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  POINT caretOnScreen = caret;
  ClientToScreen(&caretOnScreen);
  int top;
  if (screen.bottom + height <= screenHeight)
    top = screen.top + height;  // down by its height, still on the screen
  else if (caretOnScreen.y < screenHeight - height)
    top = screenHeight - height;  // to the bottom of the screen
  else if (caretOnScreen.y > height)
    top = screen.top - height;  // up by its height
  else
    top = 0;
  CWnd* dialog = CWnd::FromHandle(window);
  RECT own;
  dialog->GetWindowRect(&own);  // in its parent's coordinates
  dialog->MoveWindow(own.left, own.top + (top - screen.top), own.right - own.left, own.bottom - own.top);
}
