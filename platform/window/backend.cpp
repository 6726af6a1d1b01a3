// The door's side of the platform: the top-level windows as a display is
// told of them, and what the user did on the display turned into the
// windows' messages (the menu bar strip and the scroll bars take their own
// presses and keys; buttons become double clicks; keys and the mouse go to
// their windows).
#include <algorithm>
#include <bitset>
#include <cstdlib>

#include "backend.h"
#include "composed.h"
#include "gdistate.h"
#include "loopstate.h"
#include "platform/codepage.h"
#include "platform/menu.h"
#include "platform/paint.h"
#include "platform/wndmsg.h"
#include "wndstate.h"

namespace platform_door {

namespace {

// What the input remembers between events.
struct InputState {
  // The last button press, for double clicks.
  struct Click {
    int button = 0;
    DWORD time = 0;
    POINT at{};
    HWND window = nullptr;
  } click;
  // The window where Alt went down with no other key or button since: its
  // release enters the menu bar.
  HWND altAlone = nullptr;
  std::bitset<256> keysDown;  // by virtual key, as the display told
};

InputState& Input() {
  // Touched only on the thread that runs the message loop, which takes the
  // display's events.
  static InputState input;
  return input;
}

const platform_wnd::TopLevelHooks* Hooks() { return platform_wnd::TopLevelHooksOf(); }

// The keyboard's messages go to the focus when it lies in the top-level
// window, else to the top-level window itself.
HWND KeyTarget(HWND top) { return platform_loop::TypedTarget(top); }

// The window a mouse message at `p` (client coordinates of the top-level
// window) goes to, with the point moved into its client coordinates.
HWND MouseTarget(HWND top, POINT& p) {
  if (HWND capture = GetCapture()) {
    // Into the capturing window's coordinates, by way of the screen.
    ClientToScreen(top, &p);
    ScreenToClient(capture, &p);
    return capture;
  }
  return platform_wnd::DeepestChildAt(CWnd::FromHandle(top), p)->GetSafeHwnd();
}

bool HasStripKey(HWND top, UINT vk) {
  const platform_wnd::TopLevelHooks* h = Hooks();
  return h != nullptr && h->stripHasKey != nullptr && h->stripHasKey(top, vk);
}

bool IsPopup(HWND top) {
  const platform_wnd::TopLevelHooks* h = Hooks();
  return h != nullptr && h->isPopup != nullptr && h->isPopup(top);
}

}  // namespace

void DisplayOpened(int width, int height) {
  PlatformDeviceCaps caps{96, 96, width, height, 32};
  PlatformSetScreenCaps(&caps);
}

void DisplayClosed() { PlatformSetScreenCaps(nullptr); }

HWND TopOf(HWND window) {
  if (!IsWindow(window)) return nullptr;
  CWnd* w = CWnd::FromHandle(window);
  while (w->GetParent() != nullptr) w = w->GetParent();
  return w->GetSafeHwnd();
}

bool Describe(HWND top, TopLevel& out, bool withLimits) {
  if (!IsWindow(top)) return false;
  CWnd* w = CWnd::FromHandle(top);
  const platform_wnd::TopLevelHooks* h = Hooks();
  out.window = top;
  out.title = PlatformCodePageToUtf8(w->GetWindowText(), 936);
  w->GetWindowRect(&out.client);
  out.strip = h != nullptr && h->stripOf != nullptr ? h->stripOf(top) : 0;
  out.visible = w->IsWindowVisible() != FALSE;
  out.popup = IsPopup(top);
  out.over = h != nullptr && h->standsOver != nullptr ? h->standsOver(top) : nullptr;
  if (withLimits) {
    MINMAXINFO limits{};
    limits.ptMinTrackSize = POINT{1, 1};
    limits.ptMaxTrackSize = POINT{32767, 32767};
    w->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    out.minSize = POINT{limits.ptMinTrackSize.x, limits.ptMinTrackSize.y + out.strip};
    out.maxSize = POINT{limits.ptMaxTrackSize.x, limits.ptMaxTrackSize.y + out.strip};
    if (!IsWindow(top)) return false;
  }
  return true;
}

std::vector<TopLevel> Prepare() {
  platform_wnd::RunBarActions();
  platform_wnd::UpdateCaret();
  // The top-level windows alive now, in the order they were made.
  std::vector<std::pair<uint64_t, HWND>> live;
  {
    platform_gdi::GdiState& s = platform_gdi::State();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto& w : s.windows)
      if (CWnd::FromHandle(w.first)->GetParent() == nullptr) live.emplace_back(w.second.order, w.first);
  }
  std::sort(live.begin(), live.end());
  std::vector<TopLevel> tops;
  for (const auto& l : live) {
    TopLevel t;
    if (!Describe(l.second, t, false)) continue;
    t.order = l.first;
    tops.push_back(t);
  }
  return tops;
}

HCURSOR CurrentCursor() { return GetCursor(); }

void Moved(HWND top, const RECT& client) {
  if (!IsWindow(top)) return;
  CWnd* w = CWnd::FromHandle(top);
  RECT r;
  w->GetWindowRect(&r);
  if (r.left != client.left || r.top != client.top || r.right != client.right || r.bottom != client.bottom)
    w->MoveWindow(client.left, client.top, client.right - client.left, client.bottom - client.top);  // WM_SIZE when the size changed
}

void CloseAsked(HWND top) { PostMessageA(top, WM_CLOSE, 0, 0); }

void Commit(HWND top, const std::string& utf8) {
  if (!utf8.empty()) platform_loop::PostCommit(KeyTarget(top), utf8);
}

void LockState(int vk, bool on) { PlatformSetKeyToggled(vk, on ? TRUE : FALSE); }

void Key(HWND top, const KeyEvent& key) {
  InputState& input = Input();
  const HWND target = KeyTarget(top);
  const UINT vk = key.vk;
  const bool press = key.press;
  // The display's own record of the keys down: the program's key state
  // follows the messages as it takes them.
  const bool wasDown = input.keysDown.test(vk & 0xFF);
  input.keysDown.set(vk & 0xFF, press);
  const int toggled = vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL ? GetKeyState(static_cast<int>(vk)) & 1 : -1;
  // Alt (and not Ctrl) makes the system key messages; Alt itself is one.
  const bool alt = key.alt || vk == VK_MENU;
  const bool system = alt && !key.control;
  // The menu bar of a frame: F10 or Alt alone enters it, Alt with an
  // item's mnemonic opens that item's pop-up; those keys go no further.
  const bool bar = platform_wnd::ShownStrip(top) > 0 && CWnd::FromHandle(top)->IsWindowEnabled();
  const bool altAlone = input.altAlone == top;
  if (press) input.altAlone = vk == VK_MENU ? (wasDown ? input.altAlone : top) : nullptr;
  if (bar && press) {
    if (vk == VK_F1 + 9 && !key.shift && !key.control && !key.alt) {
      PostMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
      return;
    }
    if (system && vk != VK_MENU && HasStripKey(top, vk)) {
      PostMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(vk));
      return;
    }
  }
  const bool enterBar = bar && !press && vk == VK_MENU && altAlone;
  if (!press && vk == VK_MENU) input.altAlone = nullptr;
  const UINT message = system ? (press ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (press ? WM_KEYDOWN : WM_KEYUP);
  LPARAM lParam = 1 | (static_cast<LPARAM>(key.scan & 0xFF) << 16);
  if (alt) lParam |= 1L << 29;
  if (!press || wasDown) lParam |= 1L << 30;  // held already: auto-repeat
  if (!press) lParam |= static_cast<LPARAM>(1u << 31);
  MSG msg{target, message, vk, lParam, key.time, key.root, 0};
  platform_loop::PostInput(msg, press ? key.text : std::string(), toggled);
  if (enterBar) PostMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
}

namespace {

void ShiftAndControlOf(UINT flags) {
  PlatformSetKeyState(VK_SHIFT, (flags & MK_SHIFT) ? TRUE : FALSE);
  PlatformSetKeyState(VK_CONTROL, (flags & MK_CONTROL) ? TRUE : FALSE);
}

}  // namespace

void Wheel(HWND top, bool vertical, int toward, POINT root, UINT flags, DWORD time) {
  ShiftAndControlOf(flags);
  // To the focus (to the window holding the mouse, while one does), at the
  // screen point.
  const int delta = toward > 0 ? WHEEL_DELTA : -WHEEL_DELTA;
  const UINT message = vertical ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL;
  const WPARAM w = static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(flags, delta)));
  const HWND capture = GetCapture();
  MSG msg{capture != nullptr ? capture : KeyTarget(top), message, w, MAKELONG(root.x, root.y), time, root, 0};
  platform_loop::PostInput(msg);
}

void Button(HWND top, int button, bool press, POINT at, POINT root, UINT flags, DWORD time) {
  ShiftAndControlOf(flags);
  if (button < 1 || button > 3 || !IsWindow(top)) return;
  InputState& input = Input();
  input.altAlone = nullptr;
  // A press on a frame's menu bar opens the item's pop-up; the bar takes no
  // other buttons.  Below it the client area starts.
  const int strip = platform_wnd::ShownStrip(top);
  if (strip > 0 && GetCapture() == nullptr && at.y < strip) {
    const platform_wnd::TopLevelHooks* h = Hooks();
    if (press && button == 1 && CWnd::FromHandle(top)->IsWindowEnabled() && h != nullptr) {
      const int item = h->stripItemAt(top, platform_wnd::ShownWidth(top), at);
      if (item >= 0) PostMessageA(top, WM_SYSCOMMAND, SC_MOUSEMENU, static_cast<LPARAM>(item));
    }
    return;
  }
  at.y -= strip;
  // A window's own bars take the first button's presses on them, and the
  // release that ends a thumb drag; a pop-up's also while another window
  // holds the mouse (a combo box over its open list).
  if (button == 1 && (GetCapture() == nullptr || IsPopup(top))) {
    if (press && platform_wnd::PressBar(top, at)) return;
    if (!press && platform_wnd::DragsThumb()) {
      platform_wnd::DragThumb(at, true);
      return;
    }
  }
  static const UINT kDown[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
  static const UINT kUp[] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
  static const UINT kDouble[] = {WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_RBUTTONDBLCLK};
  static const UINT kMask[] = {MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};
  static const int kVk[] = {VK_LBUTTON, 0x04, 0x02};
  const size_t i = static_cast<size_t>(button - 1);
  // The flags after the event: the button itself is down on a press, up after.
  flags = press ? (flags | kMask[i]) : (flags & ~kMask[i]);
  PlatformSetKeyState(kVk[i], press ? TRUE : FALSE);
  POINT p = at;
  const HWND target = MouseTarget(top, p);
  UINT message = press ? kDown[i] : kUp[i];
  if (press) {
    // A second press of the button within 500 ms and 4 pixels of the first.
    const bool twice = input.click.button == button && input.click.window == top && time - input.click.time <= 500 &&
                       std::abs(at.x - input.click.at.x) <= 4 && std::abs(at.y - input.click.at.y) <= 4;
    if (twice) {
      message = kDouble[i];
      input.click = InputState::Click();
    } else {
      input.click = InputState::Click{button, time, at, top};
    }
  }
  MSG msg{target, message, flags, MAKELONG(p.x, p.y), time, root, 0};
  platform_loop::PostInput(msg);
}

void Motion(HWND top, POINT at, POINT root, UINT flags, DWORD time) {
  if (!IsWindow(top)) return;
  const int strip = platform_wnd::ShownStrip(top);
  at.y -= strip;
  if (platform_wnd::DragsThumb()) {
    // A thumb drag follows the pointer along its bar.
    platform_wnd::DragThumb(at, false);
    return;
  }
  if (strip > 0 && at.y < 0 && GetCapture() == nullptr) return;  // over the menu bar
  POINT p = at;
  const HWND target = MouseTarget(top, p);
  // The window under the pointer chooses the cursor first (not while a
  // window holds the capture).
  if (GetCapture() == nullptr) {
    MSG set{target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELONG(HTCLIENT, WM_MOUSEMOVE), time, root, 0};
    platform_loop::PostInput(set);
  }
  MSG msg{target, WM_MOUSEMOVE, flags, MAKELONG(p.x, p.y), time, root, 0};
  platform_loop::PostInput(msg);
}

void FocusGained(HWND top) {
  if (!IsWindow(top)) return;
  if (!IsPopup(top) && KeyTarget(top) == top && GetFocus() != top && CWnd::FromHandle(top)->IsWindowEnabled())
    SetFocus(top);
}

void FocusLost(HWND) {
  PlatformReleaseAllKeys();
  Input().keysDown.reset();
  Input().altAlone = nullptr;  // Alt's release elsewhere (a switch of windows) enters no menu
}

}  // namespace platform_door
