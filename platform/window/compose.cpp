// A top-level window as a display shows it: its pixels with its visible
// children's painted over them, each cut to its parent's client area; a
// frame's menu bar strip above them, the windows' own scroll bars over their
// client areas' right and bottom edges, and the caret.  The headless
// capture and the display backends show the same composition.
#include <algorithm>
#include <functional>
#include <map>

#include "backend.h"
#include "composed.h"
#include "gdistate.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/paint.h"
#include "platform/scrollbar.h"
#include "wndstate.h"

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


namespace platform_wnd {

namespace {

// Set once as the library starts, by the menu windows' static, and read after
// by any thread that lays out or draws the windows; no lock, as it does not
// change once set.
const TopLevelHooks* g_topLevelHooks = nullptr;

int StripHeightOf(HWND top) {
  const TopLevelHooks* h = g_topLevelHooks;
  return h != nullptr && h->stripOf != nullptr ? h->stripOf(top) : 0;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ---- The windows' own scroll bars ----
constexpr int kBarArrow = 17;

// A bar as the composition draws it.
struct ShownBar {
  HWND window;
  int bar;      // SB_VERT or SB_HORZ
  RECT strip;   // in the composed window's client coordinates
  SCROLLINFO info;
  bool enabled;
  // The thumb's extent along the strip, from its start.
  int trackStart() const { return kBarArrow; }
  int trackLength() const {
    const int along = bar == SB_VERT ? strip.bottom - strip.top : strip.right - strip.left;
    return std::max(along - 2 * kBarArrow, 0);
  }
  int thumbLength() const {
    const long range = static_cast<long>(info.nMax) - info.nMin + 1;
    if (range <= 0 || info.nPage == 0 || static_cast<long>(info.nPage) >= range) return trackLength();
    return std::min(trackLength(),
                    std::max(8, static_cast<int>(static_cast<long long>(trackLength()) * info.nPage / range)));
  }
  long span() const {
    return static_cast<long>(info.nMax) - info.nMin + 1 - static_cast<long>(std::max<UINT>(info.nPage, 1)) + 1;
  }
  int thumbStart() const {
    const int room = trackLength() - thumbLength();
    if (span() <= 1 || room <= 0) return trackStart();
    const long at = std::min<long>(std::max<long>(info.nPos - info.nMin, 0), span() - 1);
    return trackStart() + static_cast<int>(static_cast<long long>(room) * at / (span() - 1));
  }
  // The bar's position for a thumb whose start lies at `offset`.
  int PositionAt(int offset) const {
    const int room = trackLength() - thumbLength();
    if (span() <= 1 || room <= 0) return info.nMin;
    const int along = std::min(std::max(offset - trackStart(), 0), room);
    return info.nMin + static_cast<int>((static_cast<long long>(along) * (span() - 1) + room / 2) / room);
  }
  bool SameAs(const ShownBar& b) const {
    return window == b.window && bar == b.bar && SameRect(strip, b.strip) && info.nMin == b.info.nMin &&
           info.nMax == b.info.nMax && info.nPage == b.info.nPage && info.nPos == b.info.nPos &&
           info.nTrackPos == b.info.nTrackPos && enabled == b.enabled;
  }
};

// The bars shown in the window and the windows inside it.
std::vector<ShownBar> BarsOf(HWND top) {
  std::vector<ShownBar> bars;
  if (!IsWindow(top)) return bars;
  std::function<void(CWnd*)> walk = [&](CWnd* w) {
    if (!w->IsWindowVisible()) return;
    const HWND h = w->GetSafeHwnd();
    const bool vert = PlatformIsScrollBarShown(h, SB_VERT) != FALSE;
    const bool horz = PlatformIsScrollBarShown(h, SB_HORZ) != FALSE;
    if (vert || horz) {
      RECT c;
      w->GetClientRect(&c);
      POINT o{0, 0};
      w->ClientToScreen(&o);
      CWnd::FromHandle(top)->ScreenToClient(&o);
      for (int bar : {SB_VERT, SB_HORZ}) {
        if (!(bar == SB_VERT ? vert : horz)) continue;
        ShownBar b{};
        b.window = h;
        b.bar = bar;
        b.strip = bar == SB_VERT ? RECT{c.right - kBarArrow, 0, c.right, c.bottom - (horz ? kBarArrow : 0)}
                                 : RECT{0, c.bottom - kBarArrow, c.right - (vert ? kBarArrow : 0), c.bottom};
        OffsetRect(&b.strip, o.x, o.y);
        b.info.cbSize = sizeof b.info;
        b.info.fMask = SIF_ALL;
        if (!GetScrollInfo(h, bar, &b.info)) b.info = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        b.enabled = PlatformIsScrollBarEnabled(h, bar) != FALSE;
        bars.push_back(b);
      }
    }
    for (CWnd* child : w->GetChildren()) walk(child);
  };
  walk(CWnd::FromHandle(top));
  return bars;
}

void FillSurface(platform_gdi::Surface& image, RECT r, uint32_t rgb) {
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, image.height); ++y)
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, image.width); ++x) image.At(x, y) = rgb;
}

void DrawBars(const std::vector<ShownBar>& bars, platform_gdi::Surface& image) {
  for (const ShownBar& b : bars) {
    const bool vert = b.bar == SB_VERT;
    const RECT& s = b.strip;
    FillSurface(image, s, 0xF0F0F0);
    const uint32_t ink = b.enabled ? 0x606060 : 0xB0B0B0;
    // The two arrows: small triangles in boxes at the ends.
    for (int end = 0; end < 2; ++end) {
      RECT box = vert ? RECT{s.left, end ? s.bottom - kBarArrow : s.top, s.right, end ? s.bottom : s.top + kBarArrow}
                      : RECT{end ? s.right - kBarArrow : s.left, s.top, end ? s.right : s.left + kBarArrow, s.bottom};
      FillSurface(image, box, 0xE6E6E6);
      const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
      for (int k = 0; k < 4; ++k) {
        const int d = end ? 3 - k : k;  // the point toward the bar's end
        if (vert)
          FillSurface(image, RECT{cx - d, cy - 2 + k, cx + d + 1, cy - 1 + k}, ink);
        else
          FillSurface(image, RECT{cx - 2 + k, cy - d, cx - 1 + k, cy + d + 1}, ink);
      }
    }
    if (!b.enabled || b.trackLength() <= 0) continue;
    const int from = b.thumbStart(), length = b.thumbLength();
    const RECT thumb = vert ? RECT{s.left + 2, s.top + from, s.right - 2, s.top + from + length}
                            : RECT{s.left + from, s.top + 2, s.left + from + length, s.bottom - 2};
    FillSurface(image, thumb, 0xA8A8A8);
  }
}

// ---- The caret as a display shows it: drawn over the composed pixels,
// never into a window, blinking ----
constexpr DWORD kBlinkMs = 530;

struct ShownCaret {
  HWND top = nullptr;  // the window it shows in; null when hidden
  RECT rect{};         // in that window's client coordinates
  bool on = false;     // in the visible half of the blink
  bool grey = false;
  HWND owner = nullptr;
  POINT position{};
};

// Where the visible caret lies in the client area of `top` or one of the
// windows inside it; false when it shows in none of them.
bool CaretIn(HWND top, ShownCaret& out) {
  PlatformCaret c{};
  if (!PlatformGetCaret(&c) || !c.visible || !IsWindow(c.owner) || !IsWindow(top) ||
      !CWnd::FromHandle(c.owner)->IsWindowVisible())
    return false;
  CWnd* owner = CWnd::FromHandle(c.owner);
  CWnd* in = owner;
  while (in != nullptr && in->GetSafeHwnd() != top) in = in->GetParent();
  if (in == nullptr) return false;
  POINT p = c.position;
  owner->ClientToScreen(&p);
  in->ScreenToClient(&p);
  out.top = top;
  out.rect = RECT{p.x, p.y, p.x + c.width, p.y + c.height};
  out.grey = c.grey != FALSE;
  out.owner = c.owner;
  out.position = c.position;
  out.on = true;
  return true;
}

// What a display showed of a top-level window, to tell what changed.
struct Shown {
  int strip = -1;
  int width = 0;
  std::string stripKey;
  std::vector<uint32_t> stripPixels;
  std::vector<ShownBar> bars;
  platform_gdi::RectList exposed;  // in the picture's coordinates
};

// What the door keeps: the windows a display shows, the caret as shown,
// and the user's work on the scroll bars.
struct DoorState {
  std::map<HWND, Shown> shown;
  ShownCaret caret;
  DWORD blinkStart = 0;
  // The bar actions of the user, done when the windows are next prepared,
  // outside the reading of events: window, bar, code, thumb.
  struct BarAction {
    HWND window;
    int bar, code, thumb;
  };
  std::vector<BarAction> barActions;
  // A thumb being dragged.
  struct ThumbDrag {
    HWND top = nullptr;
    HWND window = nullptr;
    int bar = 0;
    int grab = 0;  // where along the thumb it was taken
  } drag;
};

DoorState& Door() {
  // Touched only on the thread that runs the message loop, which prepares and
  // shows the windows.
  static DoorState door;
  return door;
}

}  // namespace

void RunBarActions() {
  std::vector<DoorState::BarAction> actions;
  actions.swap(Door().barActions);
  for (const DoorState::BarAction& a : actions)
    if (IsWindow(a.window)) PlatformScrollBarAction(a.window, a.bar, a.code, a.thumb);
}

bool PressBar(HWND top, POINT p) {
  DoorState& door = Door();
  for (const ShownBar& b : BarsOf(top)) {
    const RECT& s = b.strip;
    if (p.x < s.left || p.x >= s.right || p.y < s.top || p.y >= s.bottom) continue;
    if (!b.enabled) return true;
    const int at = b.bar == SB_VERT ? p.y - s.top : p.x - s.left;
    const int along = b.bar == SB_VERT ? s.bottom - s.top : s.right - s.left;
    const int from = b.thumbStart(), to = from + b.thumbLength();
    int code;
    if (at < kBarArrow) {
      code = SB_LINEUP;
    } else if (at >= along - kBarArrow) {
      code = SB_LINEDOWN;
    } else if (at < from) {
      code = SB_PAGEUP;
    } else if (at >= to) {
      code = SB_PAGEDOWN;
    } else {
      door.drag = DoorState::ThumbDrag{top, b.window, b.bar, at - from};
      return true;
    }
    door.barActions.push_back(DoorState::BarAction{b.window, b.bar, code, 0});
    return true;
  }
  return false;
}

bool DragsThumb() { return Door().drag.window != nullptr; }

void DragThumb(POINT p, bool end) {
  DoorState& door = Door();
  for (const ShownBar& bar : BarsOf(door.drag.top))
    if (bar.window == door.drag.window && bar.bar == door.drag.bar) {
      const int at = (bar.bar == SB_VERT ? p.y - bar.strip.top : p.x - bar.strip.left) - door.drag.grab;
      door.barActions.push_back(
          DoorState::BarAction{bar.window, bar.bar, end ? SB_THUMBPOSITION : SB_THUMBTRACK, bar.PositionAt(at)});
    }
  if (end) door.drag = DoorState::ThumbDrag();
}

void UpdateCaret() {
  DoorState& door = Door();
  ShownCaret now;
  PlatformCaret c{};
  if (PlatformGetCaret(&c) && IsWindow(c.owner)) {
    CWnd* top = CWnd::FromHandle(c.owner);
    while (top->GetParent() != nullptr) top = top->GetParent();
    // Only in a window the display shows already.
    if (door.shown.count(top->GetSafeHwnd())) CaretIn(top->GetSafeHwnd(), now);
  }
  const DWORD tick = GetTickCount();
  // A caret that moved or appeared shows at once and blinks from there.
  if (now.top != nullptr && (now.owner != door.caret.owner || now.position.x != door.caret.position.x ||
                             now.position.y != door.caret.position.y || door.caret.top == nullptr))
    door.blinkStart = tick;
  now.on = now.top != nullptr && ((tick - door.blinkStart) / kBlinkMs) % 2 == 0;
  const bool same = now.top == door.caret.top && now.on == door.caret.on && SameRect(now.rect, door.caret.rect);
  if (!same) {
    for (const ShownCaret* was : {&door.caret, &now}) {
      if (was->top == nullptr) continue;
      auto shown = door.shown.find(was->top);
      if (shown == door.shown.end()) continue;
      RECT r = was->rect;
      OffsetRect(&r, 0, std::max(shown->second.strip, 0));
      platform_gdi::Add(shown->second.exposed, r);
    }
  }
  door.caret = now;
}

int ShownStrip(HWND top) {
  auto shown = Door().shown.find(top);
  return shown == Door().shown.end() ? 0 : std::max(shown->second.strip, 0);
}

int ShownWidth(HWND top) {
  auto shown = Door().shown.find(top);
  return shown == Door().shown.end() ? 0 : shown->second.width;
}

void SetTopLevelHooks(const TopLevelHooks* hooks) { g_topLevelHooks = hooks; }
const TopLevelHooks* TopLevelHooksOf() { return g_topLevelHooks; }

bool ComposeTopLevel(HWND window, platform_gdi::Surface& out, platform_gdi::RectList* changed) {
  using namespace platform_gdi;
  Surface client;
  RectList drawn;
  {
    GdiState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!ComposeWindow(s, window, client, changed ? &drawn : nullptr)) return false;
  }
  DoorState& door = Door();
  Shown* shown = changed != nullptr ? &door.shown[window] : nullptr;
  const int strip = StripHeightOf(window);
  const RECT whole{0, 0, client.width, client.height + strip};
  if (shown != nullptr) {
    if (strip != shown->strip) {
      // Shown for the first time, or the strip came or went: all of it.
      shown->stripKey.clear();
      Add(shown->exposed, whole);
    }
    shown->strip = strip;
    shown->width = client.width;
    for (RECT r : drawn) {
      OffsetRect(&r, 0, strip);
      Add(*changed, r);
    }
  }
  // The menu bar's strip.
  std::vector<uint32_t> stripPixels;
  if (strip > 0) {
    const TopLevelHooks* h = g_topLevelHooks;
    if (shown == nullptr) {
      stripPixels = h->drawStrip(window, client.width);
    } else {
      const std::string key = h->stripKey(window, client.width);
      if (key != shown->stripKey) {
        shown->stripKey = key;
        shown->stripPixels = h->drawStrip(window, client.width);
        Add(*changed, RECT{0, 0, client.width, strip});
      }
      stripPixels = shown->stripPixels;
    }
  }
  // The scroll bars; bars that appeared, went or changed are shown again.
  std::vector<ShownBar> bars = BarsOf(window);
  if (shown != nullptr) {
    const bool same = bars.size() == shown->bars.size() &&
                      std::equal(bars.begin(), bars.end(), shown->bars.begin(),
                                 [](const ShownBar& a, const ShownBar& b) { return a.SameAs(b); });
    if (!same) {
      for (const ShownBar& b : shown->bars) Add(shown->exposed, RECT{b.strip.left, b.strip.top + strip, b.strip.right, b.strip.bottom + strip});
      for (const ShownBar& b : bars) Add(shown->exposed, RECT{b.strip.left, b.strip.top + strip, b.strip.right, b.strip.bottom + strip});
      shown->bars = bars;
    }
    for (const RECT& r : shown->exposed) Add(*changed, r);
    shown->exposed.clear();
    *changed = Intersect(*changed, whole);
  }
  DrawBars(bars, client);
  // The caret inverts what lies under it (a grey one, half as much): as a
  // display shows it while one is open, else always in its visible half.
  ShownCaret caret;
  if (platform_loop::Backend() != nullptr) {
    if (door.caret.top == window) caret = door.caret;
  } else {
    CaretIn(window, caret);
  }
  if (caret.top != nullptr && caret.on) {
    const uint32_t flip = caret.grey ? 0x808080u : 0xFFFFFFu;
    const RECT& c = caret.rect;
    for (int y = std::max<int>(c.top, 0); y < std::min<int>(c.bottom, client.height); ++y)
      for (int x = std::max<int>(c.left, 0); x < std::min<int>(c.right, client.width); ++x) client.At(x, y) ^= flip;
  }
  if (strip == 0) {
    out = std::move(client);
    return true;
  }
  out.Reset(client.width, client.height + strip, 0xF0F0F0u);
  const size_t stripSize = static_cast<size_t>(client.width) * static_cast<size_t>(strip);
  if (stripPixels.size() == stripSize) std::copy(stripPixels.begin(), stripPixels.end(), out.pixels.begin());
  std::copy(client.pixels.begin(), client.pixels.end(), out.pixels.begin() + static_cast<std::ptrdiff_t>(stripSize));
  return true;
}

}  // namespace platform_wnd

namespace platform_door {

using platform_wnd::Door;
using platform_wnd::DoorState;

bool Compose(HWND top, Picture& out, std::vector<RECT>* changed) {
  platform_gdi::Surface image;
  platform_gdi::RectList rects;
  if (!platform_wnd::ComposeTopLevel(top, image, changed ? &rects : nullptr)) return false;
  // The pixels are 0x00RRGGBB already; an unpainted one shows magenta.
  for (uint32_t& p : image.pixels) p &= 0xFFFFFFu;
  out.width = image.width;
  out.height = image.height;
  out.pixels = std::move(image.pixels);
  if (changed != nullptr) changed->insert(changed->end(), rects.begin(), rects.end());
  return true;
}

void Exposed(HWND top, const RECT& rect) { platform_gdi::Add(Door().shown[top].exposed, rect); }

void Forget(HWND top) {
  DoorState& door = Door();
  door.shown.erase(top);
  if (door.caret.top == top) door.caret = platform_wnd::ShownCaret();
}

int NextChangeMs() {
  const DoorState& door = Door();
  if (door.caret.top == nullptr) return -1;
  const DWORD since = GetTickCount() - door.blinkStart;
  return static_cast<int>(platform_wnd::kBlinkMs - since % platform_wnd::kBlinkMs);
}

}  // namespace platform_door

PlatformPixels PlatformGetComposedPixels(HWND window) {
  platform_gdi::Surface out;
  return platform_wnd::ComposeTopLevel(window, out, nullptr) ? platform_gdi::PixelsOf(out, 32) : PlatformPixels();
}

BOOL PlatformWriteComposedPng(HWND window, LPCSTR path) {
  platform_gdi::Surface out;
  if (!platform_wnd::ComposeTopLevel(window, out, nullptr)) return FALSE;
  return platform_gdi::WritePng(&out, path);
}
