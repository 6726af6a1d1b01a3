// Scroll bars: the state of every window's two bars and of scroll bar
// controls, and the user's actions on them as WM_HSCROLL and WM_VSCROLL.
#include "platform/scrollbar.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "wndstate.h"

namespace {

// One bar's state. The range is min..max inclusive, and SetScrollInfo keeps pos inside it through
// Clamp.
struct Bar {
  bool set = false;  // SetScrollInfo or ShowScrollBar reached it
  bool shown = false;
  bool enabled = true;
  int min = 0;
  int max = 0;
  UINT page = 0;
  int pos = 0;
  // Set by an SB_THUMBTRACK action and cleared by SB_THUMBPOSITION; while it is set, SIF_TRACKPOS
  // reports track instead of pos.
  bool tracking = false;
  int track = 0;
};

// Indexed directly by the bar constant; Find rejects any index outside SB_HORZ..SB_CTL.
struct WindowBars {
  Bar bars[3];  // SB_HORZ, SB_VERT, SB_CTL
};

// Each window's scroll bars.  Any thread, under g_scrollbarLock.
std::mutex g_scrollbarLock;
// Entries are created by Find on first touch and erased by ScrollBarsGone.
std::map<HWND, WindowBars> g_bars;

// The highest position the bar takes.
int LastPos(const Bar& b) {
  // With min 0, max 99 and page 10 the last position is 90; page 0 gives 99; a page larger than
  // the range gives min. The 64-bit math avoids overflow near INT_MAX.
  long long last = b.page == 0 ? b.max : static_cast<long long>(b.max) - b.page + 1;
  return static_cast<int>(std::max<long long>(b.min, last));
}

int Clamp(const Bar& b, int pos) { return std::min(std::max(pos, b.min), LastPos(b)); }

bool Scrollable(const Bar& b) {
  // Page 0 counts as 1. Range 0..99 (size 100) with page 10 is scrollable; page 100 or a single
  // position is not.
  const long long size = static_cast<long long>(b.max) - b.min + 1;
  return size > 1 && static_cast<long long>(std::max<UINT>(b.page, 1)) < size;
}

// The bar of a live window, or null.  A control (SB_CTL) is one only when
// it is a CScrollBar.
Bar* Find(HWND window, int bar) {
  // Returns null for a dead window or an index such as SB_BOTH.
  if (!IsWindow(window) || bar < SB_HORZ || bar > SB_CTL) return nullptr;
  if (bar == SB_CTL && !DYNAMIC_DOWNCAST(CScrollBar, CWnd::FromHandle(window))) return nullptr;
  Bar& b = g_bars[window].bars[bar];
  // A control's bar counts as set on any lookup, so GetScrollInfo answers for a CScrollBar before
  // anything has been set.
  if (bar == SB_CTL) b.set = true;
  return &b;
}

// Shows or hides the bar, with the window's style bit (a control: the
// control itself).
void SetShown(HWND window, int bar, Bar& b, bool show) {
  b.set = true;
  b.shown = show;
  CWnd* w = CWnd::FromHandle(window);
  if (bar == SB_CTL) {
    w->ShowWindow(show ? SW_SHOW : SW_HIDE);
    return;
  }
  const DWORD style = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  // Hiding removes the WS_HSCROLL or WS_VSCROLL style bit and showing adds it.
  w->ModifyStyle(show ? 0 : style, show ? style : 0);
}

void SetEnabled(HWND window, int bar, Bar& b, bool enable) {
  b.enabled = enable;
  // Only a control's window is enabled or disabled; a window's own bar only records the flag.
  if (bar == SB_CTL) CWnd::FromHandle(window)->EnableWindow(enable);
}

}  // namespace

namespace platform_wnd {

void ScrollBarsGone(CWnd* window) {
  std::lock_guard<std::mutex> hold(g_scrollbarLock);
  // Dropping the entry means a window that later gets the same handle starts with fresh bars.
  g_bars.erase(window->GetSafeHwnd());
}

}  // namespace platform_wnd

extern "C" {

BOOL ShowScrollBar(HWND window, int bar, BOOL show) {
  std::lock_guard<std::mutex> hold(g_scrollbarLock);
  if (bar == SB_BOTH) {
    Bar* h = Find(window, SB_HORZ);
    if (!h) return FALSE;
    SetShown(window, SB_HORZ, *h, show != 0);
    // The vertical lookup cannot fail once the horizontal one succeeded, because both check the
    // same window and a valid index.
    SetShown(window, SB_VERT, *Find(window, SB_VERT), show != 0);
    return TRUE;
  }
  Bar* b = Find(window, bar);
  if (!b) return FALSE;
  SetShown(window, bar, *b, show != 0);
  return TRUE;
}

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL) {
  std::lock_guard<std::mutex> hold(g_scrollbarLock);
  Bar* b = Find(window, bar);
  if (!b || !info) return 0;
  if (info->fMask & SIF_RANGE) {
    b->min = info->nMin;
    // An nMax below nMin is raised to it: min 10 and max 5 give the range 10..10.
    b->max = std::max(info->nMin, info->nMax);
  }
  if (info->fMask & SIF_PAGE) b->page = info->nPage;
  if (info->fMask & SIF_POS) b->pos = info->nPos;
  // The position is clamped again even when only the range or page changed.
  b->pos = Clamp(*b, b->pos);
  const bool scrollable = Scrollable(*b);
  // With SIF_DISABLENOSCROLL, visibility is kept and the bar is disabled instead. Otherwise a
  // window bar is shown only when scrollable, and a control's visibility is left alone. The
  // clamped position is returned.
  if (info->fMask & SIF_DISABLENOSCROLL) {
    b->set = true;
    SetEnabled(window, bar, *b, scrollable);
  } else if (bar != SB_CTL) {
    SetShown(window, bar, *b, scrollable);
    SetEnabled(window, bar, *b, true);
  } else {
    b->set = true;
  }
  return b->pos;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
  std::lock_guard<std::mutex> hold(g_scrollbarLock);
  if (!info || !IsWindow(window)) return FALSE;
  Bar* b = Find(window, bar);
  // A window bar that SetScrollInfo or ShowScrollBar never reached gives FALSE.
  if (!b || !b->set) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = b->min;
    info->nMax = b->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = b->page;
  if (info->fMask & SIF_POS) info->nPos = b->pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b->tracking ? b->track : b->pos;
  return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, int* minPos, int* maxPos) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
  const BOOL ok = GetScrollInfo(window, bar, &info);
  // On failure the outputs receive the zeros the struct started with.
  if (minPos) *minPos = info.nMin;
  if (maxPos) *maxPos = info.nMax;
  return ok;
}

BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
  // TRUE for any live window, even when the bar index is invalid.
  if (!IsWindow(window)) return FALSE;
  SetScrollInfo(window, bar, &info, redraw);
  return TRUE;
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  const int before = GetScrollPos(window, bar);
  // SIF_DISABLENOSCROLL keeps a position change from showing or hiding a window bar; the earlier
  // position, or 0 for an unset bar, is returned.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, pos, 0};
  SetScrollInfo(window, bar, &info, redraw);
  return before;
}

int GetScrollPos(HWND window, int bar) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(window, bar, &info) ? info.nPos : 0;
}

BOOL EnableScrollBar(HWND window, int bar, UINT arrows) {
  std::lock_guard<std::mutex> hold(g_scrollbarLock);
  Bar* b = Find(window, bar);
  if (!b) return FALSE;
  // Any value other than ESB_DISABLE_BOTH enables the bar.
  SetEnabled(window, bar, *b, arrows != ESB_DISABLE_BOTH);
  return TRUE;
}

BOOL PlatformIsScrollBarShown(HWND window, int bar) {
  std::lock_guard<std::mutex> hold(g_scrollbarLock);
  // A control's visibility and enabled state come from its window, not from the Bar flags.
  if (bar == SB_CTL) return IsWindow(window) && CWnd::FromHandle(window)->IsWindowVisible();
  Bar* b = Find(window, bar);
  return b && b->shown;
}

BOOL PlatformIsScrollBarEnabled(HWND window, int bar) {
  std::lock_guard<std::mutex> hold(g_scrollbarLock);
  if (bar == SB_CTL) return IsWindow(window) && CWnd::FromHandle(window)->IsWindowEnabled();
  Bar* b = Find(window, bar);
  return b && b->enabled;
}

BOOL PlatformScrollBarAction(HWND window, int bar, int code, int thumb) {
  if (code < SB_LINEUP || code > SB_BOTTOM) return FALSE;
  // These take the lock themselves, so they run before the locked block below.
  if (!PlatformIsScrollBarShown(window, bar) || !PlatformIsScrollBarEnabled(window, bar)) return FALSE;
  CWnd* w = CWnd::FromHandle(window);
  CWnd* target = w;
  UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  LPARAM control = 0;
  if (bar == SB_CTL) {
    target = w->GetParent();
    if (!target) return FALSE;
    // A control reports to its parent with its own handle in lParam; the message follows
    // m_nBarKind.
    message = static_cast<CScrollBar*>(w)->m_nBarKind == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    control = reinterpret_cast<LPARAM>(window);
  }
  int pos = 0;
  {
    std::lock_guard<std::mutex> hold(g_scrollbarLock);
    Bar* b = Find(window, bar);
    if (!b) return FALSE;
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
      // Other codes send position 0. The thumb is clamped: with range 0..99 and page 10, thumb 95
      // becomes 90.
      pos = Clamp(*b, thumb);
      b->tracking = code == SB_THUMBTRACK;
      b->track = pos;
    }
  }
  // The code goes in the low word and the position in the high word, cut to 16 bits.
  const WPARAM wParam = static_cast<WPARAM>(static_cast<WORD>(code)) |
                        (static_cast<WPARAM>(static_cast<WORD>(pos)) << 16);
  // Sent outside the lock, since the handler may call SetScrollInfo. SB_ENDSCROLL follows each
  // action except SB_THUMBTRACK, and only if the target still exists.
  target->SendMessage(message, wParam, control);
  if (code != SB_THUMBTRACK && IsWindow(target->GetSafeHwnd())) {
    target->SendMessage(message, SB_ENDSCROLL, control);
  }
  return TRUE;
}

}  // extern "C"

// ---- CWnd's bar members ----

BOOL CWnd::ShowScrollBar(UINT bar, BOOL show) { return ::ShowScrollBar(GetSafeHwnd(), static_cast<int>(bar), show); }

BOOL CWnd::SetScrollInfo(int bar, LPCSCROLLINFO info, BOOL redraw) {
  // TRUE for a live window and non-null info, whatever the position set.
  if (!IsWindow(GetSafeHwnd()) || !info) return FALSE;
  ::SetScrollInfo(GetSafeHwnd(), bar, info, redraw);
  return TRUE;
}

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) {
  if (!info) return FALSE;
  // The caller's fMask is overwritten by mask.
  info->fMask = mask;
  return ::GetScrollInfo(GetSafeHwnd(), bar, info);
}

void CWnd::GetScrollRange(int bar, int* minPos, int* maxPos) const {
  ::GetScrollRange(GetSafeHwnd(), bar, minPos, maxPos);
}

int CWnd::GetScrollPos(int bar) const { return ::GetScrollPos(GetSafeHwnd(), bar); }

int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) { return ::SetScrollPos(GetSafeHwnd(), bar, pos, redraw); }

// No bar control is ever returned.
CScrollBar* CWnd::GetScrollBarCtrl(int) const { return nullptr; }
