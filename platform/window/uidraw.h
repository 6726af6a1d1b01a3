#pragma once
// The small pieces the platform's own windows on the display share: dialogs
// and message boxes, menus.
#include <algorithm>

#include "platform/gdi.h"
#include "platform/msgloop.h"
#include "platform/paint.h"
#include "platform/wnd.h"
#include "platform/wndmsg.h"

namespace platform_ui {

// The top-level window a window belongs to (null for no window).
inline HWND TopOf(HWND window) {
  if (!IsWindow(window)) return nullptr;
  CWnd* w = CWnd::FromHandle(window);
  while (w->GetParent() != nullptr) w = w->GetParent();
  return w->GetSafeHwnd();
}

// The keyboard's messages (WM_KEYDOWN to WM_SYSDEADCHAR, and an input
// method's characters) and the mouse's (WM_MOUSEMOVE to WM_MOUSEWHEEL and
// the other buttons).
inline bool IsKeyMessage(UINT m) { return (m >= 0x0100 && m <= 0x0109) || m == WM_IME_CHAR; }
inline bool IsMouseMessage(UINT m) { return m >= 0x0200 && m <= 0x020E; }
inline bool IsButtonDown(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
         m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
}

inline void Fill(CDC& dc, const RECT& r, COLORREF color) {
  CBrush brush(color);
  dc.FillRect(&r, &brush);
}

// A frame `width` pixels wide just inside r.
inline void Frame(CDC& dc, const RECT& r, COLORREF color, int width = 1) {
  Fill(dc, RECT{r.left, r.top, r.right, r.top + width}, color);
  Fill(dc, RECT{r.left, r.bottom - width, r.right, r.bottom}, color);
  Fill(dc, RECT{r.left, r.top, r.left + width, r.bottom}, color);
  Fill(dc, RECT{r.right - width, r.top, r.right, r.bottom}, color);
}

// The height of a line in the DC's font, at least 1.
inline int LineHeight(CDC& dc) {
  TEXTMETRICA tm{};
  dc.GetTextMetrics(&tm);
  return std::max<int>(tm.tmHeight, 1);
}

}  // namespace platform_ui
