// The state of a device context: colours, modes, alignment, the saved
// states and clipping; where a DC draws; the record of drawing calls.
#include <algorithm>

#include "gdistate.h"
#include "platform/region.h"

using namespace platform_gdi;

namespace platform_gdi {

// Finds where the DC's pixels go: a memory DC draws into its selected bitmap's surface at that
// bitmap's depth, a window DC into the window's paint surface, and a printer DC into its page only
// while a page is open. The clip starts as the whole surface and is cut by the paint clip while
// painting, then by the DC's own clip.
Target TargetOf(GdiState& s, DcObject& d) {
  Target t;
  if (d.kind == PLATFORM_DC_MEMORY) {
    auto b = s.bitmaps.find(d.state.bitmap);
    if (b != s.bitmaps.end()) {
      t.surface = &b->second.surface;
      t.bitsPixel = b->second.bitsPixel;
    }
  } else if (d.kind == PLATFORM_DC_WINDOW) {
    if (WindowPaint* w = PaintOf(s, d.window)) t.surface = &w->surface;
  } else if (d.kind == PLATFORM_DC_PRINTER && d.printer && d.printer->inPage) {
    t.surface = &d.printer->page;
  }
  // With no surface the clip is left unset, so callers test t.surface before using it.
  if (!t.surface) return t;
  t.clip = RectList{RECT{0, 0, t.surface->width, t.surface->height}};
  if (d.painting) t.clip = Intersect(t.clip, d.paintClip);
  if (d.state.hasClip) t.clip = Intersect(t.clip, d.state.clip);
  return t;
}

// Writes the bounds of the effective clip to *box and returns its region type. Without a surface,
// for instance a printer DC between pages, the device's horzRes by vertRes page stands in for the
// surface and gets the same two cuts, in the same order as TargetOf.
int ClipBoxOf(GdiState& s, DcObject& d, RECT* box) {
  RectList clip;
  Target t = TargetOf(s, d);
  if (t.surface) {
    clip = t.clip;
  } else {
    // No pixels: the device's page, cut by the clips.
    const PlatformDeviceCaps& caps = CapsOf(s, d);
    clip = RectList{RECT{0, 0, caps.horzRes, caps.vertRes}};
    if (d.painting) clip = Intersect(clip, d.paintClip);
    if (d.state.hasClip) clip = Intersect(clip, d.state.clip);
  }
  *box = Bounds(clip);
  return RegionType(clip);
}

// Does nothing and returns null unless recording is on. Otherwise it appends a call and snapshots
// the DC: the font's LOGFONT if that handle still exists, the colours and modes, the brush, the
// pen, the bitmap of a memory DC, and the clip box. Callers here fill their extra fields at once
// through the pointer returned.
PlatformDrawCall* RecordDraw(GdiState& s, int kind, HDC dc, DcObject* d) {
  if (!s.recordingDraw) return nullptr;
  s.drawRecord.emplace_back();
  PlatformDrawCall& c = s.drawRecord.back();
  c.kind = kind;
  c.dc = dc;
  if (!d) return &c;
  c.dcKind = d->kind;
  c.window = d->window;
  const DcState& st = d->state;
  auto f = s.fonts.find(st.font);
  if (f != s.fonts.end()) c.font = f->second.logFont;
  c.textColor = st.text;
  c.bkColor = st.bk;
  c.bkMode = st.bkMode;
  c.textAlign = st.align;
  COLORREF brush = 0;
  // A brush that BrushColor cannot give a colour for is recorded as a null brush with colour 0.
  c.nullBrush = BrushColor(s, st.brush, &brush) ? FALSE : TRUE;
  c.brushColor = brush;
  auto p = s.pens.find(st.pen);
  if (p != s.pens.end()) {
    c.penColor = p->second.color;
    c.penWidth = p->second.width;
    c.penStyle = p->second.style;
  }
  if (d->kind == PLATFORM_DC_MEMORY) c.bitmap = HandleOf<HBITMAP>(st.bitmap);
  // Only the box is kept; the region type is dropped.
  ClipBoxOf(s, *d, &c.clipBox);
  return &c;
}

// Records a call made on a window rather than a DC, so only the kind and the window are set.
PlatformDrawCall* RecordWindowCall(GdiState& s, int kind, HWND window) {
  if (!s.recordingDraw) return nullptr;
  s.drawRecord.emplace_back();
  PlatformDrawCall& c = s.drawRecord.back();
  c.kind = kind;
  c.window = window;
  return &c;
}

}  // namespace platform_gdi

namespace {

// Runs `f` on the DC's state under the lock; `fail` when the DC does not exist.
template <typename R, typename F>
R WithDc(HDC dc, R fail, F f) {
  // The lock is held for all of f, so f must not take s.lock again, since std::mutex is not
  // recursive.
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return fail;
  return f(s, *d);
}

template <typename T>
T Exchange(T& slot, T value) {
  // Returns the previous value, which is what every setter below hands back.
  T old = slot;
  slot = value;
  return old;
}

}  // namespace

extern "C" {

COLORREF SetTextColor(HDC dc, COLORREF color) {
  // The top byte is dropped before storing, so 0x02FF0000 is stored as 0xFF0000.
  return WithDc<COLORREF>(dc, CLR_INVALID, [&](GdiState&, DcObject& d) { return Exchange(d.state.text, color & 0xFFFFFF); });
}
COLORREF GetTextColor(HDC dc) {
  return WithDc<COLORREF>(dc, CLR_INVALID, [](GdiState&, DcObject& d) { return d.state.text; });
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  return WithDc<COLORREF>(dc, CLR_INVALID, [&](GdiState&, DcObject& d) { return Exchange(d.state.bk, color & 0xFFFFFF); });
}
COLORREF GetBkColor(HDC dc) {
  return WithDc<COLORREF>(dc, CLR_INVALID, [](GdiState&, DcObject& d) { return d.state.bk; });
}
int SetBkMode(HDC dc, int mode) {
  // Any other mode fails with 0 before the lock is taken, the same result as an unknown DC.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return WithDc<int>(dc, 0, [&](GdiState&, DcObject& d) { return Exchange(d.state.bkMode, mode); });
}
int GetBkMode(HDC dc) {
  return WithDc<int>(dc, 0, [](GdiState&, DcObject& d) { return d.state.bkMode; });
}
UINT SetTextAlign(HDC dc, UINT align) {
  // The alignment is stored as given, with no check of its flags.
  return WithDc<UINT>(dc, GDI_ERROR, [&](GdiState&, DcObject& d) { return Exchange(d.state.align, align); });
}
UINT GetTextAlign(HDC dc) {
  return WithDc<UINT>(dc, GDI_ERROR, [](GdiState&, DcObject& d) { return d.state.align; });
}
int SetMapMode(HDC dc, int mode) {
  // Only these two modes are accepted; any other returns 0 and leaves the DC alone.
  if (mode != MM_TEXT && mode != MM_ANISOTROPIC) return 0;
  return WithDc<int>(dc, 0, [&](GdiState&, DcObject& d) {
    // MM_TEXT maps one to one; MM_ANISOTROPIC starts from the extents there are.
    if (mode == MM_TEXT) d.state.windowExt = d.state.viewportExt = SIZE{1, 1};
    return Exchange(d.state.mapMode, mode);
  });
}
int GetMapMode(HDC dc) {
  return WithDc<int>(dc, 0, [](GdiState&, DcObject& d) { return d.state.mapMode; });
}
BOOL GetCurrentPositionEx(HDC dc, LPPOINT point) {
  // A null point fails without looking up the DC.
  if (!point) return FALSE;
  return WithDc<BOOL>(dc, FALSE, [&](GdiState&, DcObject& d) {
    *point = d.state.position;
    return TRUE;
  });
}

int SaveDC(HDC dc) {
  return WithDc<int>(dc, 0, [&](GdiState& s, DcObject& d) {
    // Saves a copy of the whole state. The new depth, 1 for the first save, is the level that
    // RestoreDC takes.
    d.saved.push_back(d.state);
    if (PlatformDrawCall* c = RecordPrinterCall(s, PLATFORM_DRAW_SAVEDC, dc, d)) c->result = static_cast<int>(d.saved.size());
    return static_cast<int>(d.saved.size());
  });
}

BOOL RestoreDC(HDC dc, int level) {
  return WithDc<BOOL>(dc, FALSE, [&](GdiState& s, DcObject& d) {
    // Recorded before the level is checked, so a restore that fails is recorded too, with its
    // level in x.
    if (PlatformDrawCall* c = RecordPrinterCall(s, PLATFORM_DRAW_RESTOREDC, dc, d)) c->x = level;
    const int n = static_cast<int>(d.saved.size());
    // A negative level counts back from the newest save. With 3 saved, -1 gives 3, -3 gives 1, and
    // -4 gives 0, which fails. Level 0 always fails.
    const int at = level < 0 ? n + level + 1 : level;
    if (level == 0 || at < 1 || at > n) return FALSE;
    DcState back = d.saved[static_cast<size_t>(at - 1)];
    // Drops the chosen state and every newer one. With n = 3 and at = 2, only saved[0] remains.
    d.saved.resize(static_cast<size_t>(at - 1));
    // Objects deleted since they were saved are not brought back.
    if (!s.fonts.count(back.font)) back.font = SystemFont(s);
    if (!s.brushes.count(back.brush)) back.brush = StockObject(s, WHITE_BRUSH);
    if (!s.pens.count(back.pen)) back.pen = StockObject(s, BLACK_PEN);
    // Moves a memory DC's bitmap ownership. The saved bitmap comes back only if it still exists
    // and is stock, unselected or selected here. Then the current bitmap is released if this DC
    // held it, and the saved one is marked as selected here unless it is stock.
    if (d.kind == PLATFORM_DC_MEMORY && back.bitmap != d.state.bitmap) {
      auto now = s.bitmaps.find(d.state.bitmap);
      auto then = s.bitmaps.find(back.bitmap);
      if (then == s.bitmaps.end() || (!then->second.stock && then->second.selectedIn &&
                                      then->second.selectedIn != Key(dc))) {
        back.bitmap = d.state.bitmap;  // gone or taken by another DC: the one selected now stays
      } else {
        if (now != s.bitmaps.end() && now->second.selectedIn == Key(dc)) now->second.selectedIn = 0;
        if (!then->second.stock) then->second.selectedIn = Key(dc);
      }
    }
    d.state = back;
    return TRUE;
  });
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return WithDc<int>(dc, ERROR, [&](GdiState& s, DcObject& d) {
    const RECT r{left, top, right, bottom};
    if (PlatformDrawCall* c = RecordPrinterCall(s, PLATFORM_DRAW_INTERSECTCLIP, dc, d)) c->hasRect = TRUE, c->rect = r;
    // A first clip is the rectangle alone. An empty rectangle gives an empty list but still sets
    // hasClip, so nothing draws.
    if (d.state.hasClip) {
      d.state.clip = Intersect(d.state.clip, r);
    } else {
      d.state.clip = IsEmpty(r) ? RectList() : RectList{r};
      d.state.hasClip = true;
    }
    RECT box;
    // The result reflects the full effective clip, including the surface bounds and any paint
    // clip, not just the DC's clip.
    return ClipBoxOf(s, d, &box);
  });
}

int SelectClipRgn(HDC dc, HRGN region) {
  return WithDc<int>(dc, ERROR, [&](GdiState& s, DcObject& d) {
    // The record keeps only the bounds of the region's rectangles, and only when the region
    // exists.
    if (PlatformDrawCall* c = RecordPrinterCall(s, PLATFORM_DRAW_SELECTCLIPRGN, dc, d)) {
      auto r = s.regions.find(Key(region));
      if (region && r != s.regions.end()) c->hasRect = TRUE, c->rect = Bounds(RegionRects(r->second));
    }
    // A null region removes the clip. An unknown region returns ERROR and leaves the state as it
    // was, though the call may already have been recorded.
    if (!region) {
      d.state.hasClip = false;
      d.state.clip.clear();
    } else {
      auto r = s.regions.find(Key(region));
      if (r == s.regions.end()) return ERROR;
      d.state.clip = RegionRects(r->second);
      d.state.hasClip = true;
    }
    RECT box;
    return ClipBoxOf(s, d, &box);
  });
}

int GetClipBox(HDC dc, LPRECT rect) {
  // A null rect returns ERROR without looking up the DC.
  if (!rect) return ERROR;
  return WithDc<int>(dc, ERROR, [&](GdiState& s, DcObject& d) { return ClipBoxOf(s, d, rect); });
}


// ---- The window of a DC and the mapping ----

HWND WindowFromDC(HDC dc) {
  return WithDc<HWND>(dc, nullptr, [](GdiState& s, DcObject& d) -> HWND {
    // Null for a DC that is not a window DC, and for one whose window is no longer live.
    if (d.kind != PLATFORM_DC_WINDOW || !LiveWindow(s, d.window)) return nullptr;
    return d.window;
  });
}

}  // extern "C"

namespace {

// Sets a point of the DC's state, giving the one before.
BOOL SetStatePoint(HDC dc, POINT DcState::*slot, int x, int y, LPPOINT old) {
  return WithDc<BOOL>(dc, FALSE, [&](GdiState&, DcObject& d) {
    // The member pointer lets one helper serve both the window and viewport origins.
    POINT before = Exchange(d.state.*slot, POINT{x, y});
    if (old) *old = before;
    return TRUE;
  });
}
BOOL GetStatePoint(HDC dc, POINT DcState::*slot, LPPOINT out) {
  if (!out) return FALSE;
  return WithDc<BOOL>(dc, FALSE, [&](GdiState&, DcObject& d) {
    *out = d.state.*slot;
    return TRUE;
  });
}
// Sets an extent; MM_TEXT keeps its fixed ones.  An extent of 0 is refused.
BOOL SetStateExtent(HDC dc, SIZE DcState::*slot, int x, int y, SIZE* old) {
  // A zero extent fails before the lookup. Under MM_TEXT the call succeeds and reports the old
  // extent, but the fixed 1 by 1 stays.
  if (x == 0 || y == 0) return FALSE;
  return WithDc<BOOL>(dc, FALSE, [&](GdiState&, DcObject& d) {
    if (old) *old = d.state.*slot;
    if (d.state.mapMode != MM_TEXT) d.state.*slot = SIZE{x, y};
    return TRUE;
  });
}
BOOL GetStateExtent(HDC dc, SIZE DcState::*slot, SIZE* out) {
  if (!out) return FALSE;
  return WithDc<BOOL>(dc, FALSE, [&](GdiState&, DcObject& d) {
    *out = d.state.*slot;
    return TRUE;
  });
}

// v - from (wrapping as 32-bit), scaled by num / den with MulDiv's rounding, plus to.
LONG MapAxis(LONG v, LONG from, LONG num, LONG den, LONG to) {
  // The subtraction and addition are done unsigned so that they wrap rather than overflow. For
  // example, v 50, from 10, num 200, den 100, to 5 gives 40 * 2 + 5 = 85.
  const LONG shifted = static_cast<LONG>(static_cast<uint32_t>(v) - static_cast<uint32_t>(from));
  return static_cast<LONG>(static_cast<uint32_t>(MulDiv(shifted, num, den)) + static_cast<uint32_t>(to));
}

BOOL MapPoints(HDC dc, LPPOINT points, int count, bool toDevice) {
  // A count of 0 succeeds and changes nothing; a negative count fails.
  if (!points || count < 0) return FALSE;
  return WithDc<BOOL>(dc, FALSE, [&](GdiState& s, DcObject& d) {
    const DcState& m = d.state;
    for (int i = 0; i < count; ++i) {
      POINT& p = points[i];
      if (toDevice) {
        // device = (logical - windowOrg) * viewportExt / windowExt + viewportOrg; the other
        // direction swaps the origins and extents.
        p.x = MapAxis(p.x, m.windowOrg.x, m.viewportExt.cx, m.windowExt.cx, m.viewportOrg.x);
        p.y = MapAxis(p.y, m.windowOrg.y, m.viewportExt.cy, m.windowExt.cy, m.viewportOrg.y);
      } else {
        p.x = MapAxis(p.x, m.viewportOrg.x, m.windowExt.cx, m.viewportExt.cx, m.windowOrg.x);
        p.y = MapAxis(p.y, m.viewportOrg.y, m.windowExt.cy, m.viewportExt.cy, m.windowOrg.y);
      }
    }
    // Only device-to-logical conversion is recorded, with the converted points.
    if (!toDevice)
      if (PlatformDrawCall* c = RecordPrinterCall(s, PLATFORM_DRAW_DPTOLP, dc, d)) c->points.assign(points, points + count);
    return TRUE;
  });
}

}  // namespace

extern "C" {

BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) { return SetStatePoint(dc, &DcState::windowOrg, x, y, old); }
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) { return GetStatePoint(dc, &DcState::windowOrg, origin); }
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
  return SetStatePoint(dc, &DcState::viewportOrg, x, y, old);
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) { return GetStatePoint(dc, &DcState::viewportOrg, origin); }
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old) { return SetStateExtent(dc, &DcState::windowExt, x, y, old); }
BOOL GetWindowExtEx(HDC dc, SIZE* extent) { return GetStateExtent(dc, &DcState::windowExt, extent); }
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old) {
  return SetStateExtent(dc, &DcState::viewportExt, x, y, old);
}
BOOL GetViewportExtEx(HDC dc, SIZE* extent) { return GetStateExtent(dc, &DcState::viewportExt, extent); }
// DPtoLP maps device to logical points; LPtoDP maps the other way.
BOOL DPtoLP(HDC dc, LPPOINT points, int count) { return MapPoints(dc, points, count, false); }
BOOL LPtoDP(HDC dc, LPPOINT points, int count) { return MapPoints(dc, points, count, true); }

}  // extern "C"

// Turning recording on or off always clears the calls recorded so far.
void PlatformRecordDrawCalls(BOOL on) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.recordingDraw = on != FALSE;
  s.drawRecord.clear();
}

std::vector<PlatformDrawCall> PlatformDrawCalls() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // Returns a copy taken under the lock, so later calls do not change it.
  return s.drawRecord;
}

void PlatformClearDrawCalls() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.drawRecord.clear();
}

// ---- Framework classes ----

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  // Fails if already attached. A null dc passes a null HDC on to CreateCompatibleDC.
  if (m_hDC) return FALSE;
  return Attach(::CreateCompatibleDC(dc ? dc->GetSafeHdc() : nullptr));
}

CBrush* CDC::SelectObject(CBrush* brush) {
  // A null object selects nothing. Otherwise the handle selected before is returned wrapped by
  // FromHandle.
  if (!brush) return nullptr;
  return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->GetSafeHandle())));
}

CPen* CDC::SelectObject(CPen* pen) {
  if (!pen) return nullptr;
  return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen->GetSafeHandle())));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  if (!bitmap) return nullptr;
  return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->GetSafeHandle())));
}

POINT CDC::MoveTo(int x, int y) {
  // Starts at 0, 0, so that is what comes back if MoveToEx does not write old.
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}
