// The framework's PreTranslateMessage walk: a message for a window is
// offered to the window and then to each of its parents before it is sent.
#include "platform/wnd.h"

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

extern "C" {

BOOL PlatformPreTranslateMessage(MSG* msg) {
  if (msg == nullptr || !IsWindow(msg->hwnd)) return FALSE;
  for (CWnd* w = CWnd::FromHandle(msg->hwnd); w != nullptr; w = w->GetParent()) {
    if (w->PreTranslateMessage(msg)) return TRUE;
    // A handler may have destroyed the window the message was for.
    if (!IsWindow(msg->hwnd)) return TRUE;
  }
  return FALSE;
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
