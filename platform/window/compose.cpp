// A top-level window as a display shows it: its pixels with its visible
// children's painted over them, each cut to its parent's client area.
#include "gdistate.h"
#include "platform/display.h"

namespace platform_gdi {

namespace {

void ComposeInto(GdiState& s, CWnd* w, int ox, int oy, const RECT& clip, Surface& out, RectList* drawn) {
  WindowPaint* p = PaintOf(s, w->GetSafeHwnd());
  if (p == nullptr) return;
  const RECT area = Intersection(clip, RECT{ox, oy, ox + p->surface.width, oy + p->surface.height});
  if (IsEmpty(area)) {
    if (drawn) p->drawn.clear();
    return;
  }
  for (int y = area.top; y < area.bottom; ++y) {
    const uint32_t* from = &p->surface.At(area.left - ox, y - oy);
    std::copy(from, from + (area.right - area.left), &out.At(area.left, y));
  }
  if (drawn) {
    for (RECT r : p->drawn) {
      OffsetRect(&r, ox, oy);
      r = Intersection(r, area);
      if (!IsEmpty(r)) Add(*drawn, r);
    }
    p->drawn.clear();
  }
  for (CWnd* child : w->GetChildren()) {
    if ((child->GetStyle() & WS_VISIBLE) == 0 || LiveWindow(s, child->GetSafeHwnd()) == nullptr) continue;
    RECT r;
    child->GetWindowRect(&r);
    ComposeInto(s, child, ox + r.left, oy + r.top, area, out, drawn);
  }
}

}  // namespace

bool ComposeWindow(GdiState& s, HWND window, Surface& out, RectList* drawn) {
  CWnd* w = LiveWindow(s, window);
  WindowPaint* p = w ? PaintOf(s, window) : nullptr;
  if (p == nullptr) return false;
  out.Reset(p->surface.width, p->surface.height, kUnpainted);
  ComposeInto(s, w, 0, 0, RECT{0, 0, out.width, out.height}, out, drawn);
  return true;
}

}  // namespace platform_gdi

PlatformPixels PlatformGetComposedPixels(HWND window) {
  using namespace platform_gdi;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  Surface out;
  return ComposeWindow(s, window, out, nullptr) ? PixelsOf(out, 32) : PlatformPixels();
}

BOOL PlatformWriteComposedPng(HWND window, LPCSTR path) {
  using namespace platform_gdi;
  Surface copy;
  {
    GdiState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!ComposeWindow(s, window, copy, nullptr)) return FALSE;
  }
  return WritePng(&copy, path);
}
