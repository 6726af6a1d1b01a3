// The framework's PreTranslateMessage walk and the routing of a message from
// the queue to its window (wnd.h: key routing).
#include "platform/msgloop.h"
#include "platform/wnd.h"

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

namespace {

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP || message == WM_SYSKEYUP;
}

// The key message being routed on this thread, and whether an accelerator
// table has translated it.
struct Routing {
  bool active = false;
  UINT message = 0;
  WPARAM key = 0;
  bool translated = false;
};

// Each thread has its own.
thread_local Routing t_routing;

bool IsRouted(const MSG* msg) {
  return msg != nullptr && t_routing.active && msg->message == t_routing.message && msg->wParam == t_routing.key;
}

// The window of a hosted component that holds `w` (itself or an ancestor).
CWnd* ComponentHolding(CWnd* w) {
  for (; w != nullptr; w = w->GetParent())
    if (w->GetControlSite() != nullptr) return w;
  return nullptr;
}

// Offers the message to `from` and each of its parents; true when one took it
// (or destroyed the window the message was for).
bool WalkUp(CWnd* from, MSG* msg) {
  for (CWnd* w = from; w != nullptr; w = w->GetParent()) {
    if (w->PreTranslateMessage(msg)) return true;
    if (!IsWindow(msg->hwnd)) return true;
  }
  return false;
}

}  // namespace

extern "C" {

BOOL PlatformPreTranslateMessage(MSG* msg) {
  if (msg == nullptr || !IsWindow(msg->hwnd)) return FALSE;
  CWnd* target = CWnd::FromHandle(msg->hwnd);
  CWnd* component = ComponentHolding(target);
  if (component == nullptr) return WalkUp(target, msg) ? TRUE : FALSE;
  if (WalkUp(component->GetControlSite(), msg)) return TRUE;
  if (component->PreTranslateMessage(msg)) return TRUE;
  return IsWindow(msg->hwnd) ? FALSE : TRUE;
}

BOOL PlatformRouteMessage(MSG* msg) {
  if (msg == nullptr) return FALSE;
  const Routing outer = t_routing;  // a handler may route messages of its own
  if (IsKeyMessage(msg->message)) {
    t_routing = Routing{true, msg->message, msg->wParam, false};
  } else {
    t_routing = Routing{};
  }
  BOOL taken = PlatformPreTranslateMessage(msg);
  if (!taken) {
    TranslateMessage(msg);
    DispatchMessageA(msg);
  }
  t_routing = outer;
  return taken;
}

BOOL PlatformAcceleratorMayTranslate(const MSG* msg) { return IsRouted(msg) && t_routing.translated ? FALSE : TRUE; }

void PlatformAcceleratorTranslated(const MSG* msg) {
  if (IsRouted(msg)) t_routing.translated = true;
}

BOOL PlatformDeliverMessage(MSG* msg) {
  if (msg == nullptr || !IsWindow(msg->hwnd)) return FALSE;
  if (PlatformPreTranslateMessage(msg)) return TRUE;
  ::SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  return FALSE;
}

BOOL PlatformPressKeyAtFocus(UINT key) {
  HWND focus = ::GetFocus();
  if (focus == nullptr) return FALSE;
  MSG msg{focus, WM_KEYDOWN, key, 1, 0, {0, 0}, 0};
  PlatformDeliverMessage(&msg);
  return TRUE;
}
}
