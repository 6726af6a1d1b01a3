// The caret: state that tests read, never drawn.
#include <algorithm>

#include "gdistate.h"
#include "platform/paint.h"

using namespace platform_gdi;

namespace {

// The caret when `window` may act on it (a null window: whichever owns it).
Caret* CaretFor(GdiState& s, HWND window) {
  // Without a caret no window may act on it, so ShowCaret and HideCaret both return FALSE.
  if (!s.caret.exists) return nullptr;
  if (window && window != s.caret.owner) return nullptr;
  return &s.caret;
}

// ShowCaret (-1, never below 0) and HideCaret (+1).
BOOL ChangeHideCount(HWND window, int kind, int by) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  Caret* caret = CaretFor(s, window);
  // The call is recorded before the check, and its result says whether a caret was found.
  if (PlatformDrawCall* c = RecordWindowCall(s, kind, window)) c->result = caret != nullptr;
  if (!caret) return FALSE;
  // The count never drops below 0. A new caret has a count of 1, so ShowCaret makes it 0
  // (visible), a second ShowCaret leaves it at 0, and one HideCaret hides it again.
  caret->hideCount = std::max(caret->hideCount + by, 0);
  return TRUE;
}

}  // namespace

extern "C" {

BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  const bool ok = LiveWindow(s, window) != nullptr;
  if (PlatformDrawCall* c = RecordWindowCall(s, PLATFORM_DRAW_CREATECARET, window)) {
    c->cx = width;
    c->cy = height;
    c->flags = Key(bitmap) == 1 ? 1 : 0;
    c->bitmap = bitmap;
    c->result = ok ? TRUE : FALSE;
  }
  if (!ok) return FALSE;
  // A new caret replaces any caret there was, even one owned by another window. It starts hidden,
  // with a count of 1.
  Caret caret;
  caret.exists = true;
  caret.owner = window;
  caret.bitmap = bitmap;
  // A zero or negative size becomes 1, so the caret always covers at least one pixel.
  caret.width = width > 0 ? width : 1;
  caret.height = height > 0 ? height : 1;
  caret.hideCount = 1;
  s.caret = caret;
  return TRUE;
}

BOOL DestroyCaret() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  const bool had = s.caret.exists;
  // The call is recorded against the old owner (null when there was none). The caret is reset
  // either way.
  if (PlatformDrawCall* c = RecordWindowCall(s, PLATFORM_DRAW_DESTROYCARET, s.caret.owner)) c->result = had;
  s.caret = Caret();
  return had ? TRUE : FALSE;
}

BOOL ShowCaret(HWND window) { return ChangeHideCount(window, PLATFORM_DRAW_SHOWCARET, -1); }

BOOL HideCaret(HWND window) { return ChangeHideCount(window, PLATFORM_DRAW_HIDECARET, 1); }

BOOL SetCaretPos(int x, int y) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (PlatformDrawCall* c = RecordWindowCall(s, PLATFORM_DRAW_SETCARETPOS, s.caret.owner)) {
    c->x = x;
    c->y = y;
    c->result = s.caret.exists;
  }
  if (!s.caret.exists) return FALSE;
  // The position is in the owner's client coordinates; CaretIn in compose.cpp maps it through the
  // owner to the top-level window.
  s.caret.position = POINT{x, y};
  return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
  if (!point) return FALSE;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // With no caret, `point` is left as it was, so CWnd::GetCaretPos returns its 0,0.
  if (!s.caret.exists) return FALSE;
  *point = s.caret.position;
  return TRUE;
}

BOOL PlatformGetCaret(PlatformCaret* caret) {
  if (!caret) return FALSE;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  const Caret& c = s.caret;
  *caret = PlatformCaret{c.exists ? TRUE : FALSE, c.owner, c.width, c.height,
                         Key(c.bitmap) == 1 ? TRUE : FALSE, c.bitmap, c.hideCount,
                         c.exists && c.hideCount == 0 ? TRUE : FALSE, c.position};
  return c.exists ? TRUE : FALSE;
}

}  // extern "C"

// ---- Window members ----

void CWnd::CreateSolidCaret(int width, int height) { ::CreateCaret(GetSafeHwnd(), nullptr, width, height); }
void CWnd::CreateGrayCaret(int width, int height) {
  ::CreateCaret(GetSafeHwnd(), reinterpret_cast<HBITMAP>(1), width, height);
}
void CWnd::ShowCaret() { ::ShowCaret(GetSafeHwnd()); }
void CWnd::HideCaret() { ::HideCaret(GetSafeHwnd()); }
void CWnd::SetCaretPos(POINT point) { ::SetCaretPos(point.x, point.y); }
POINT CWnd::GetCaretPos() {
  POINT p{0, 0};
  ::GetCaretPos(&p);
  return p;
}
