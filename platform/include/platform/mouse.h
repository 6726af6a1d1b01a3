#pragma once
// The left button's messages as a user's mouse gives them, for tests: the
// MK_ flags in wParam (MK_LBUTTON while the button is down) and the client
// point as two signed 16-bit halves of lParam.  While a window holds the
// mouse capture every message goes to it, with the point in its client
// coordinates, as on a display; otherwise a press over a child window asks
// it WM_MOUSEACTIVATE first (wndmsg.h), whose answer may eat the press.
// Shift and Ctrl given in `keys` are also held (GetKeyState) while each
// message is handled.
#include "platform/wnd.h"

extern "C" {
// The point packed as a mouse message's lParam.
PLATFORM_API LPARAM PlatformPointParam(POINT point);
PLATFORM_API void PlatformMouseDown(HWND window, POINT point, UINT keys);
PLATFORM_API void PlatformMouseMove(HWND window, POINT point, UINT keys);
PLATFORM_API void PlatformMouseUp(HWND window, POINT point, UINT keys);
// Down and up at one point.
PLATFORM_API void PlatformMouseClick(HWND window, POINT point, UINT keys);
// Down, up, WM_LBUTTONDBLCLK and up at one point.
PLATFORM_API void PlatformMouseDoubleClick(HWND window, POINT point, UINT keys);
// Down at `from`, `steps` moves (at least 1) along the way to `to` with the
// button held, and up at `to`.
PLATFORM_API void PlatformMouseDrag(HWND window, POINT from, POINT to, UINT keys, int steps);
}
