// Windows' surfaces and update regions, WM_PAINT, ScrollWindow, the
// screen's coordinates, and a window's pixels as a PNG file.
#include "platform/paint.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "gdistate.h"
#include "loopstate.h"

using namespace platform_gdi;

namespace {

// The metrics tests have set (under the GDI lock).
std::map<int, int>& SystemMetrics() {
  // A function-local static is built on its first use, so the map exists before any caller reaches
  // it.
  static std::map<int, int> metrics;
  return metrics;
}

RECT ClientOf(CWnd* w) {
  RECT r;
  w->GetClientRect(&r);
  return r;
}

// The surface's size for a client area: none for one of more than 2^26
// pixels (256 MB), which nothing could show.
SIZE SurfaceSize(const RECT& client) {
  // A negative right or bottom counts as zero, and the product is taken in 64 bits: a 10000 x
  // 10000 client gives 100,000,000, which is above 67,108,864, so it gets an empty surface instead
  // of overflowing.
  const long long w = std::max<long long>(client.right, 0), h = std::max<long long>(client.bottom, 0);
  if (w * h > (1ll << 26)) return SIZE{0, 0};
  return SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
}

// The window's client origin on the screen.
POINT OriginOf(CWnd* w) {
  POINT p{0, 0};
  // Adds the window-rect corner of the window and of each ancestor up to the first window with no
  // parent, so a child at (10,20) inside a parent at (100,50) gets the origin (110,70).
  for (; w; w = w->GetParent()) {
    RECT r;
    w->GetWindowRect(&r);
    p.x += r.left;
    p.y += r.top;
  }
  return p;
}

// The lock is held only for the lookup and is released on return, so callers use the window
// without holding it; a null or unregistered handle gives null.
CWnd* LiveWindowNow(HWND window) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return LiveWindow(s, window);
}

// Moves the point by the window's client origin on the screen, `sign` 1 to
// the screen, -1 back.
BOOL ShiftByOrigin(HWND window, LPPOINT point, int sign) {
  if (!point) return FALSE;
  CWnd* w = LiveWindowNow(window);
  if (!w) return FALSE;
  // With the origin (110,70), ScreenToClient turns the screen point (150,100) into the client
  // point (40,30), and ClientToScreen turns it back.
  const POINT o = OriginOf(w);
  point->x += sign * o.x;
  point->y += sign * o.y;
  return TRUE;
}

}  // namespace

namespace platform_gdi {

CWnd* LiveWindow(GdiState& s, HWND window) {
  // A handle counts as live only between WindowCreated adding it to s.windows and WindowDestroyed
  // taking it out; the caller must hold s.lock.
  return window && s.windows.count(window) ? CWnd::FromHandle(window) : nullptr;
}

WindowPaint* PaintOf(GdiState& s, HWND window) {
  auto w = s.windows.find(window);
  if (w == s.windows.end()) return nullptr;
  // Each lookup first brings the surface to the client's current size, with kUnpainted as the
  // fill, so a size change is caught even without WindowResized; the caller must hold s.lock.
  const SIZE size = SurfaceSize(ClientOf(CWnd::FromHandle(window)));
  w->second.surface.Resize(size.cx, size.cy, kUnpainted);
  return &w->second;
}

void WindowCreated(CWnd* window) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // operator[] inserts an entry, or returns the one already stored for a reused handle; either way
  // every field that matters is reset below.
  WindowPaint& w = s.windows[window->GetSafeHwnd()];
  // A rising counter, so PlatformPaintPendingWindows can paint windows in the order they were
  // created.
  w.order = s.nextWindowOrder++;
  const SIZE size = SurfaceSize(ClientOf(window));
  w.surface.Reset(size.cx, size.cy, kUnpainted);
  w.update.clear();
  // A new window starts fully invalid with erasing, so its first paint covers the whole client
  // area and sends WM_ERASEBKGND.
  Add(w.update, RECT{0, 0, size.cx, size.cy});
  w.erase = true;
}

void WindowResized(CWnd* window) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  WindowPaint* w = PaintOf(s, window->GetSafeHwnd());
  if (!w) return;
  // The whole client area, at the size PaintOf has just set, becomes pending and replaces any
  // partial region.
  w->update.clear();
  Add(w->update, RECT{0, 0, w->surface.width, w->surface.height});
  w->erase = true;
}

void WindowDestroyed(CWnd* window) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  HWND h = window->GetSafeHwnd();
  // The window's DCs stay in s.dcs and only lose their window, and a caret this window owns is
  // reset to a default Caret.
  s.windows.erase(h);
  for (auto& d : s.dcs)
    if (d.second.window == h) d.second.window = nullptr;  // its DCs draw nowhere now
  if (s.caret.exists && s.caret.owner == h) s.caret = Caret();
}

}  // namespace platform_gdi

extern "C" {

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // The lookup comes before the record so that the record's result tells whether the window
  // existed; the call is recorded even for a dead window.
  WindowPaint* w = PaintOf(s, window);
  if (PlatformDrawCall* c = RecordWindowCall(s, PLATFORM_DRAW_INVALIDATE, window)) {
    c->hasRect = rect ? TRUE : FALSE;
    if (rect) c->rect = *rect;
    c->flags = erase ? 1 : 0;
    c->result = w ? TRUE : FALSE;
  }
  if (!w) return FALSE;
  const RECT client{0, 0, w->surface.width, w->surface.height};
  // The rectangle is clipped to the client area: {-10,-10,50,50} on a 100x80 client becomes
  // {0,0,50,50}. A rectangle wholly outside it changes nothing, not even the erase flag, yet the
  // call still returns TRUE.
  const RECT r = rect ? Intersection(*rect, client) : client;
  if (!IsEmpty(r)) {
    Add(w->update, r);
    if (erase) w->erase = true;
  }
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  WindowPaint* w = PaintOf(s, window);
  if (PlatformDrawCall* c = RecordWindowCall(s, PLATFORM_DRAW_VALIDATE, window)) {
    c->hasRect = rect ? TRUE : FALSE;
    if (rect) c->rect = *rect;
    c->result = w ? TRUE : FALSE;
  }
  if (!w) return FALSE;
  if (rect) {
    Subtract(w->update, *rect);
  } else {
    w->update.clear();
  }
  // Erasing is dropped once nothing is pending, so a later invalidation made without erasing does
  // not inherit it.
  if (w->update.empty()) w->erase = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  WindowPaint* w = PaintOf(s, window);
  if (!w) return FALSE;
  // Bounds gives one rectangle around every piece: pending pieces {0,0,10,10} and {50,50,60,60}
  // report {0,0,60,60}. The erase argument is ignored.
  if (rect) *rect = Bounds(w->update);
  return w->update.empty() ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND window) {
  CWnd* wnd;
  {
    GdiState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    WindowPaint* w = PaintOf(s, window);
    if (!w) return FALSE;
    // With nothing pending, no WM_PAINT is sent. The lock is released before sending because the
    // handler's BeginPaint takes the same non-recursive mutex.
    if (w->update.empty()) return TRUE;
    wnd = CWnd::FromHandle(window);
  }
  wnd->SendMessage(WM_PAINT);
  return TRUE;
}

int PlatformPaintPendingWindows() {
  // Pending windows are collected under the lock and then sorted by creation order. WM_PAINT is
  // sent outside the lock, and the returned count covers only the windows actually sent it.
  std::vector<std::pair<uint64_t, HWND>> pending;
  {
    GdiState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto& w : s.windows) {
      WindowPaint* p = PaintOf(s, w.first);
      if (p && !p->update.empty()) pending.emplace_back(p->order, w.first);
    }
  }
  std::sort(pending.begin(), pending.end());
  int painted = 0;
  for (const auto& p : pending) {
    // A window destroyed by an earlier one's painting is passed over.
    {
      GdiState& s = State();
      std::lock_guard<std::mutex> g(s.lock);
      if (!LiveWindow(s, p.second)) continue;
    }
    CWnd::FromHandle(p.second)->SendMessage(WM_PAINT);
    ++painted;
  }
  return painted;
}

}  // extern "C"

namespace {

// BeginPaint under the lock, without the erasing.
HDC BeginPaintLocked(HWND window, LPPAINTSTRUCT paint) {
  // A null PAINTSTRUCT returns null and leaves everything untouched; an unknown window returns
  // null after the struct has been zeroed.
  if (!paint) return nullptr;
  *paint = PAINTSTRUCT{};
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  WindowPaint* w = PaintOf(s, window);
  if (!w) return nullptr;
  uintptr_t h = NewDc(s, PLATFORM_DC_WINDOW, s.screen);
  DcObject& d = s.dcs[h];
  d.window = window;
  d.painting = true;
  // The new DC keeps the pending region as its paint clip, and rcPaint gets that region's bounds,
  // both taken before the region is cleared.
  d.paintClip = w->update;
  paint->hdc = HandleOf<HDC>(h);
  paint->fErase = w->erase ? TRUE : FALSE;
  paint->rcPaint = Bounds(w->update);
  // Taking the region validates the window, so anything invalidated while painting starts a new
  // pending region for the next pass.
  w->update.clear();
  w->erase = false;
  if (PlatformDrawCall* c = RecordWindowCall(s, PLATFORM_DRAW_BEGINPAINT, window)) {
    c->dc = paint->hdc;
    c->dcKind = PLATFORM_DC_WINDOW;
    c->hasRect = TRUE;
    c->rect = paint->rcPaint;
    c->flags = static_cast<UINT>(paint->fErase);
    c->result = TRUE;
  }
  return paint->hdc;
}

}  // namespace

extern "C" {

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  // The erase message is sent only after BeginPaintLocked has released the lock, since the handler
  // may draw through the DC.
  if (!BeginPaintLocked(window, paint)) return nullptr;
  // A region invalidated with erasing is erased first: WM_ERASEBKGND with the
  // painting DC; a window that answers nonzero has erased it itself.
  if (paint->fErase && CWnd::FromHandle(window)->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc)))
    paint->fErase = FALSE;
  return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  // A null PAINTSTRUCT returns FALSE and records nothing; otherwise the result is DeleteDC's,
  // whatever the record says.
  if (!paint) return FALSE;
  {
    GdiState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (PlatformDrawCall* c = RecordWindowCall(s, PLATFORM_DRAW_ENDPAINT, window)) {
      c->dc = paint->hdc;
      c->dcKind = PLATFORM_DC_WINDOW;
      c->result = TRUE;
    }
  }
  return DeleteDC(paint->hdc);
}

BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* rect, const RECT* clip) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  WindowPaint* w = PaintOf(s, window);
  if (PlatformDrawCall* c = RecordWindowCall(s, PLATFORM_DRAW_SCROLLWINDOW, window)) {
    c->x = dx;
    c->y = dy;
    c->hasRect = rect ? TRUE : FALSE;
    if (rect) c->rect = *rect;
    c->hasClip = clip ? TRUE : FALSE;
    if (clip) c->clip = *clip;
    c->result = w ? TRUE : FALSE;
  }
  if (!w) return FALSE;
  Surface& px = w->surface;
  const RECT client{0, 0, px.width, px.height};
  // For a 100x100 client with no rect or clip and dy=10, source is {0,0,100,100}, moved is
  // {0,10,100,110} and target is {0,10,100,100}.
  const RECT from = rect ? Intersection(*rect, client) : client;
  const RECT within = clip ? Intersection(*clip, client) : client;
  const RECT source = Intersection(from, within);
  RECT moved = source;
  OffsetRect(&moved, dx, dy);
  const RECT target = Intersection(moved, within);
  // Rows in the order that never reads a row already moved; each row goes
  // through a copy, so that a move across stays right too.
  if (!IsEmpty(target)) {
    const int width = target.right - target.left;
    std::vector<uint32_t> line(static_cast<size_t>(width));
    for (int k = 0; k < target.bottom - target.top; ++k) {
      // When dy>0, rows run bottom-up, so row 99 reads row 89 before that row is overwritten;
      // otherwise they run top-down.
      const int y = dy > 0 ? target.bottom - 1 - k : target.top + k;
      // Each target pixel reads the pixel at minus (dx,dy), which lies inside source because
      // target is a part of moved.
      const uint32_t* fromRow = &px.At(target.left - dx, y - dy);
      std::copy(fromRow, fromRow + width, line.begin());
      std::copy(line.begin(), line.end(), &px.At(target.left, y));
    }
  }
  // The pending region inside the moved part moves along; what the move
  // uncovers is invalidated.
  RectList inside = Intersect(w->update, source);
  for (const RECT& r : inside) Subtract(w->update, r);
  Offset(inside, dx, dy);
  for (const RECT& r : Intersect(inside, within)) Add(w->update, r);
  // The target area is also added to w->drawn.
  if (!IsEmpty(target)) Add(w->drawn, target);
  // In the dy=10 example, the uncovered part is {0,0,100,10}; it becomes pending with erasing.
  RectList uncovered{source};
  Subtract(uncovered, target);
  if (!uncovered.empty()) w->erase = true;
  for (const RECT& r : uncovered) Add(w->update, r);
  return TRUE;
}

int GetSystemMetrics(int index) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // The screen size always comes from s.screen, so PlatformSetSystemMetric cannot override it.
  // Other indices use a value that has been set, or else 2 for the edge metrics and 0 for the
  // rest.
  switch (index) {
    case SM_CXSCREEN: return s.screen.horzRes;
    case SM_CYSCREEN: return s.screen.vertRes;
    default: break;
  }
  auto set = SystemMetrics().find(index);
  if (set != SystemMetrics().end()) return set->second;
  return index == SM_CXEDGE || index == SM_CYEDGE ? 2 : 0;
}

void PlatformSetSystemMetric(int index, int value) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // A later value for the same index replaces the earlier one for all later calls.
  SystemMetrics()[index] = value;
}

int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  if (dc == nullptr || text == nullptr || rect == nullptr) return 0;
  // A negative count means the text ends at its NUL.
  const int n = count < 0 ? static_cast<int>(std::strlen(text)) : count;
  SIZE size{0, 0};
  if (!GetTextExtentPoint32A(dc, text, n, &size)) return 0;
  // DT_CALCRECT only sets right and bottom from the single-line extent and returns the height;
  // nothing is drawn.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + size.cx;
    rect->bottom = rect->top + size.cy;
    return size.cy;
  }
  int x = rect->left, y = rect->top;
  // A 30-wide text in a rect from 0 to 100 starts at 35. Text wider than the rect starts left of
  // it: width 120 gives -10.
  if (format & DT_CENTER)
    x = rect->left + (rect->right - rect->left - size.cx) / 2;
  else if (format & DT_RIGHT)
    x = rect->right - size.cx;
  if (format & DT_VCENTER)
    y = rect->top + (rect->bottom - rect->top - size.cy) / 2;
  else if (format & DT_BOTTOM)
    y = rect->bottom - size.cy;
  // The text is clipped to the rect unless DT_NOCLIP is set. ExtTextOutA's result is ignored, so
  // the text height is returned even if drawing fails.
  const UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  ExtTextOutA(dc, x, y, options, (format & DT_NOCLIP) ? nullptr : rect, text, static_cast<UINT>(n), nullptr);
  return size.cy;
}

BOOL ClientToScreen(HWND window, LPPOINT point) { return ShiftByOrigin(window, point, 1); }

BOOL ScreenToClient(HWND window, LPPOINT point) { return ShiftByOrigin(window, point, -1); }

BOOL GetWindowRect(HWND window, LPRECT rect) {
  if (!rect) return FALSE;
  CWnd* w = LiveWindowNow(window);
  if (!w) return FALSE;
  // The rectangle is the client area placed at its screen origin, so it has no frame or border.
  const POINT o = OriginOf(w);
  RECT c = ClientOf(w);
  *rect = RECT{o.x, o.y, o.x + c.right, o.y + c.bottom};
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  if (!rect) return FALSE;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  CWnd* w = LiveWindow(s, window);
  if (!w) return FALSE;
  *rect = ClientOf(w);
  return TRUE;
}

BOOL PlatformWriteWindowPng(HWND window, LPCSTR path) {
  Surface copy;
  {
    GdiState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    WindowPaint* w = PaintOf(s, window);
    if (!w) return FALSE;
    // The surface is copied under the lock, and the file is written after the lock is released;
    // the result is WritePng's.
    copy = w->surface;
  }
  return WritePng(&copy, path);
}

}  // extern "C"

PlatformPixels PlatformGetWindowPixels(HWND window) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  WindowPaint* w = PaintOf(s, window);
  // An unknown window gives a default-constructed PlatformPixels.
  return w ? PixelsOf(w->surface, 32) : PlatformPixels();
}

std::vector<RECT> PlatformGetUpdateRegion(HWND window) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  WindowPaint* w = PaintOf(s, window);
  // The pending pieces are returned as stored, not merged. The result is empty both for an unknown
  // window and when nothing is pending.
  return w ? w->update : std::vector<RECT>();
}

// ---- Framework classes ----

IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)

CPaintDC::CPaintDC(CWnd* window) : m_ps(), m_hWnd(window ? window->GetSafeHwnd() : nullptr) {
  // A null window gives a null handle, and BeginPaint returns null for that or for any
  // unregistered handle.
  Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
  // EndPaint runs only when a DC is attached, so a failed BeginPaint is never ended.
  if (m_hDC) {
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
  }
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->GetSafeHwnd() : nullptr) {
  // GetDC is called only for a non-null handle; the destructor releases the handle Detach returns.
  if (m_hWnd) Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC() {
  if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}

void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(GetSafeHwnd(), point); }
void CWnd::ClientToScreen(LPRECT rect) const {
  // The two corners are converted separately; since the origin shift is a pure translation, width
  // and height are kept.
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ::ClientToScreen(GetSafeHwnd(), &a);
  ::ClientToScreen(GetSafeHwnd(), &b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(GetSafeHwnd(), point); }
void CWnd::ScreenToClient(LPRECT rect) const {
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ::ScreenToClient(GetSafeHwnd(), &a);
  ::ScreenToClient(GetSafeHwnd(), &b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(GetSafeHwnd(), rect, erase); }
void CWnd::ValidateRect(LPCRECT rect) { ::ValidateRect(GetSafeHwnd(), rect); }
void CWnd::UpdateWindow() { ::UpdateWindow(GetSafeHwnd()); }
BOOL CWnd::GetUpdateRect(LPRECT rect, BOOL erase) { return ::GetUpdateRect(GetSafeHwnd(), rect, erase); }
void CWnd::ScrollWindow(int dx, int dy, LPCRECT rect, LPCRECT clip) {
  ::ScrollWindow(GetSafeHwnd(), dx, dy, rect, clip);
}
void CWnd::OnPaint() {
  // A control of the platform's own kinds is painted plainly while a
  // display shows dialogs; any other window only validates.
  if (platform_loop::PaintPlainly(this)) return;
  PAINTSTRUCT ps;
  // BeginPaint empties the update region, so the window stops counting as pending even though it
  // draws nothing.
  if (::BeginPaint(GetSafeHwnd(), &ps)) ::EndPaint(GetSafeHwnd(), &ps);
}
