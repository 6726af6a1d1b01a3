// The calls on window handles, over the window tree.  Handles of windows
// that are not alive are refused, so that a stale handle never reaches a
// destroyed object.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "gdistate.h"
#include "platform/wnd.h"

namespace {

// The live window of a handle (the window tree tells the drawing state of
// every window made and destroyed), or null.
CWnd* Window(HWND handle) {
  platform_gdi::GdiState& s = platform_gdi::State();
  std::lock_guard<std::mutex> hold(s.lock);
  return platform_gdi::LiveWindow(s, handle);
}

}  // namespace

extern "C" {

BOOL IsWindow(HWND window) { return Window(window) != nullptr; }

HWND GetDlgItem(HWND dialog, int id) {
  CWnd* parent = Window(dialog);
  CWnd* child = parent != nullptr ? parent->GetDlgItem(id) : nullptr;
  return child != nullptr ? child->GetSafeHwnd() : nullptr;
}

HWND GetWindow(HWND handle, UINT command) {
  CWnd* window = Window(handle);
  if (window == nullptr || command != GW_HWNDNEXT || window->GetParent() == nullptr) return nullptr;
  const std::vector<CWnd*>& siblings = window->GetParent()->GetChildren();
  auto it = std::find(siblings.begin(), siblings.end(), window);
  if (it == siblings.end() || ++it == siblings.end()) return nullptr;
  return (*it)->GetSafeHwnd();
}

int GetClassNameA(HWND handle, LPSTR className, int size) {
  CWnd* window = Window(handle);
  if (window == nullptr || className == nullptr || size <= 0) return 0;
  const std::string& name = window->GetClassName();
  const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
  std::memcpy(className, name.data(), n);
  className[n] = '\0';
  return static_cast<int>(n);
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* window = Window(handle);
  return window != nullptr ? window->SendMessage(message, wParam, lParam) : 0;
}

LONG GetWindowLongA(HWND handle, int index) {
  CWnd* window = Window(handle);
  if (window == nullptr || index != GWL_STYLE) return 0;
  return static_cast<LONG>(window->GetStyle());
}

LONG SetWindowLongA(HWND handle, int index, LONG value) {
  CWnd* window = Window(handle);
  if (window == nullptr || index != GWL_STYLE) return 0;
  const LONG old = static_cast<LONG>(window->GetStyle());
  window->ModifyStyle(~DWORD{0}, static_cast<DWORD>(value));
  return old;
}

}  // extern "C"
