#pragma once
// Scroll bars: the two bars a window owns (SB_HORZ, SB_VERT) and scroll bar
// controls (CScrollBar, SB_CTL), each a range minimum .. maximum, a page and
// a position, plus the track position while the user drags the thumb.
//
// The position is kept within minimum .. maximum - page + 1 (maximum when
// the page is 0), never below the minimum.  A bar has something to scroll
// when its page is smaller than the range's size (maximum - minimum + 1);
// a page of 0 counts as 1 here.
//
// Whether a window's bar shows is ShowScrollBar's.  SetScrollInfo without
// SIF_DISABLENOSCROLL hides a bar that has nothing to scroll and shows one
// that has; with it, the bar keeps its visibility and is disabled instead
// while it has nothing to scroll (enabled again once it has).
//
// A window's own bars show in the composition of its top-level window
// (display.h), over the right and bottom edges of its client area.  The
// user works a bar through PlatformScrollBarAction (a test, or the display
// that shows the bars): arrows, page clicks, thumb drags and
// releases, top and bottom reach the window as WM_HSCROLL or WM_VSCROLL
// (wParam: the code in the low word, the thumb position in the high word;
// lParam: the scroll bar control that sent it, or null for a window's own
// bar), a control's to its parent.
#include "platform/wnd.h"

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003

struct tagSCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
typedef tagSCROLLINFO SCROLLINFO;
typedef tagSCROLLINFO* LPSCROLLINFO;
typedef const tagSCROLLINFO* LPCSCROLLINFO;

extern "C" {
// Shows or hides a window's bar (SB_HORZ, SB_VERT, SB_BOTH; SB_CTL shows or
// hides the control itself).  FALSE for a handle of no live window or
// another bar.
PLATFORM_API BOOL ShowScrollBar(HWND window, int bar, BOOL show);
// Sets the fields the mask names (SIF_RANGE, SIF_PAGE, SIF_POS; the
// position is then kept within the range) and answers the position.  0 for
// a handle of no live window, another bar or a null info.
PLATFORM_API int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
// Fills the fields the mask names; SIF_TRACKPOS gives the thumb's place
// while it is dragged, else the position.  FALSE for a bar that was never
// set or shown, a handle of no live window, another bar or a null info.
PLATFORM_API BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
// The range; FALSE (0, 0) as GetScrollInfo.
PLATFORM_API BOOL GetScrollRange(HWND window, int bar, int* minPos, int* maxPos);
PLATFORM_API BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw);
// The position before.
PLATFORM_API int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
PLATFORM_API int GetScrollPos(HWND window, int bar);
// ESB_ENABLE_BOTH or ESB_DISABLE_BOTH.
PLATFORM_API BOOL EnableScrollBar(HWND window, int bar, UINT arrows);

// Whether a window's bar (or a control, SB_CTL) shows, and whether it can
// be worked (enabled).
PLATFORM_API BOOL PlatformIsScrollBarShown(HWND window, int bar);
PLATFORM_API BOOL PlatformIsScrollBarEnabled(HWND window, int bar);
// The user works the bar: `code` SB_LINEUP .. SB_BOTTOM.  SB_THUMBTRACK
// drags the thumb to `thumb` (kept within the bar's positions) and sends
// SB_THUMBTRACK; SB_THUMBPOSITION releases it there: SB_THUMBPOSITION, and
// the drag ends.  Every action but a drag ends with SB_ENDSCROLL.  The
// bar's own position is the window's to set.  FALSE, with nothing sent,
// for a bar that is hidden, disabled or of no live window, or another code.
PLATFORM_API BOOL PlatformScrollBarAction(HWND window, int bar, int code, int thumb);
}

// A scroll bar control; WM_HSCROLL and WM_VSCROLL name it when it sent them.
class PLATFORM_API CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)

 public:
  // FALSE for a control not made or a null info.
  BOOL SetScrollInfo(LPCSCROLLINFO info, BOOL redraw = TRUE) {
    if (!IsWindow(GetSafeHwnd()) || !info) return FALSE;
    ::SetScrollInfo(GetSafeHwnd(), SB_CTL, info, redraw);
    return TRUE;
  }
  BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) {
    info->fMask = mask;
    return ::GetScrollInfo(GetSafeHwnd(), SB_CTL, info);
  }
  int GetScrollPos() const { return ::GetScrollPos(GetSafeHwnd(), SB_CTL); }
  int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(GetSafeHwnd(), SB_CTL, pos, redraw); }
  void GetScrollRange(int* minPos, int* maxPos) const { ::GetScrollRange(GetSafeHwnd(), SB_CTL, minPos, maxPos); }
  void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) {
    ::SetScrollRange(GetSafeHwnd(), SB_CTL, minPos, maxPos, redraw);
  }
  void ShowScrollBar(BOOL show = TRUE) { ::ShowScrollBar(GetSafeHwnd(), SB_CTL, show); }
  // SB_HORZ or SB_VERT: the messages it sends (WM_HSCROLL or WM_VSCROLL).
  int m_nBarKind = SB_HORZ;
};
