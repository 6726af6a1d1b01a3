#pragma once
// What the window sources share inside the library.
#include <cstdint>
#include <string>
#include <vector>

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

// What the parts above the windows tell of top-level windows (the menus and
// dialogs, installed by them): the menu bar strip of a frame, which the
// menus draw and run, and the kinds of top-level windows a display shows
// in their own ways.
struct TopLevelHooks {
  // The strip's height, when the window has a menu bar; else 0.
  int (*stripOf)(HWND top);
  // What the strip `width` pixels wide shows: the same key, the same pixels
  // (0x00RRGGBB, `width` by the strip's height, rows top first).
  std::string (*stripKey)(HWND top, int width);
  std::vector<uint32_t> (*drawStrip)(HWND top, int width);
  // The strip's item at a point of the strip, or -1.
  int (*stripItemAt)(HWND top, int width, POINT at);
  // Whether a key with Alt names an item of the strip.
  bool (*stripHasKey)(HWND top, UINT vk);
  // A pop-up menu or a combo box's list: shown over everything.
  bool (*isPopup)(HWND top);
  // The top-level window a modal dialog stands over; null for none.
  HWND (*standsOver)(HWND top);
};
void SetTopLevelHooks(const TopLevelHooks* hooks);
// The hooks installed; null before.
const TopLevelHooks* TopLevelHooksOf();

}  // namespace platform_wnd
