#pragma once
// What the window sources share inside the library.
#include <string>

#include "platform/wnd.h"

namespace platform_wnd {

// A window is being destroyed: the focus leaves it (and its children), and
// no application keeps it as its main window.
void WindowGoing(CWnd* window);
// Forgets the window as the main window of every application (winapp.cpp).
void ForgetMainWindow(CWnd* window);
// The deepest visible child of the window under `point` (client
// coordinates), or the window itself; `point` moves into its coordinates.
// Group boxes let the mouse through to what lies under them.
CWnd* DeepestChildAt(CWnd* window, POINT& point);
// What a button press (WM_xBUTTONDOWN, WM_xBUTTONDBLCLK) over `window`
// does before it is delivered, when no window holds the capture: a child
// window is asked WM_MOUSEACTIVATE and its top-level window activates as
// the answer says; nothing is asked within a disabled window.  False when
// the press is eaten (or the window went).
bool MouseActivate(HWND window, UINT message);
// Whether the focus is in the window or in a window inside it.
bool HoldsFocus(const CWnd* window);

// Forgets the window's scroll bars (scrollbar.cpp).
void ScrollBarsGone(CWnd* window);

// WM_GETTEXT of a control that keeps its text: at most size - 1 bytes and
// a NUL into the buffer; the bytes copied (0 for no buffer or size 0).
LRESULT CopyWindowText(const std::string& text, WPARAM size, LPARAM buffer);

}  // namespace platform_wnd
