// The left button's messages for tests, routed as a display routes them.
#include "platform/mouse.h"

#include <algorithm>

#include "platform/msgloop.h"
#include "platform/paint.h"
#include "wndstate.h"

namespace {

// Holds Shift and Ctrl as the flags say for one message, then puts the
// keys back as they were.
class KeysFromFlags {
 public:
  // Records whether Shift and Ctrl are really down before the MK_ flags override them, so that the
  // destructor can put them back once the message has been sent.
  explicit KeysFromFlags(UINT keys)
      : m_shift((GetKeyState(VK_SHIFT) & 0x8000) != 0), m_control((GetKeyState(VK_CONTROL) & 0x8000) != 0) {
    PlatformSetKeyState(VK_SHIFT, (keys & MK_SHIFT) != 0);
    PlatformSetKeyState(VK_CONTROL, (keys & MK_CONTROL) != 0);
  }
  ~KeysFromFlags() {
    PlatformSetKeyState(VK_SHIFT, m_shift);
    PlatformSetKeyState(VK_CONTROL, m_control);
  }
  KeysFromFlags(const KeysFromFlags&) = delete;
  KeysFromFlags& operator=(const KeysFromFlags&) = delete;

 private:
  bool m_shift, m_control;
};

// A dead window gets nothing. While a capture is set, the point is mapped from this window's
// client area to the capture's through the screen, and the capture receives the message. The keys
// stay held through MouseActivate too, and a press it refuses is dropped.
void Send(HWND window, UINT message, POINT point, UINT keys) {
  if (!IsWindow(window)) return;
  HWND target = window;
  if (HWND capture = GetCapture()) {
    ClientToScreen(window, &point);
    ScreenToClient(capture, &point);
    target = capture;
  }
  KeysFromFlags held(keys);
  // A press asks the window whether it activates first, as on a display.
  if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && !platform_wnd::MouseActivate(target, message))
    return;
  SendMessage(target, message, keys, PlatformPointParam(point));
}

}  // namespace

extern "C" {

// Each coordinate is cut to 16 bits, x low and y high: (-1, 5) gives 0x0005FFFF. The DWORD cast
// stops sign extension.
LPARAM PlatformPointParam(POINT point) {
  return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(point.x), static_cast<WORD>(point.y))));
}

// The press adds MK_LBUTTON and the release clears it, so the flags describe the button after each
// message.
void PlatformMouseDown(HWND window, POINT point, UINT keys) { Send(window, WM_LBUTTONDOWN, point, keys | MK_LBUTTON); }
void PlatformMouseMove(HWND window, POINT point, UINT keys) { Send(window, WM_MOUSEMOVE, point, keys); }
void PlatformMouseUp(HWND window, POINT point, UINT keys) { Send(window, WM_LBUTTONUP, point, keys & ~MK_LBUTTON); }

void PlatformMouseClick(HWND window, POINT point, UINT keys) {
  PlatformMouseDown(window, point, keys);
  PlatformMouseUp(window, point, keys);
}

// Sends press, release, double-click (button held) and release, in that order.
void PlatformMouseDoubleClick(HWND window, POINT point, UINT keys) {
  PlatformMouseClick(window, point, keys);
  Send(window, WM_LBUTTONDBLCLK, point, keys | MK_LBUTTON);
  PlatformMouseUp(window, point, keys);
}

// At least one step, so there is no division by zero. Integer interpolation puts the last move
// exactly on `to`: 0 to 10 in 3 steps moves to 3, 6 and 10.
void PlatformMouseDrag(HWND window, POINT from, POINT to, UINT keys, int steps) {
  steps = std::max(steps, 1);
  PlatformMouseDown(window, from, keys);
  for (int i = 1; i <= steps; ++i) {
    const POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
    PlatformMouseMove(window, p, keys | MK_LBUTTON);
  }
  PlatformMouseUp(window, to, keys);
}
}
