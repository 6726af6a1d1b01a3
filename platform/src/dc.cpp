// The state of a device context: colours, modes, alignment, the saved
// states and clipping; where a DC draws; the record of drawing calls.
#include <algorithm>

#include "gdistate.h"
#include "platform/region.h"

using namespace platform_gdi;

namespace platform_gdi {

// A memory DC draws into its selected bitmap and a window DC into the window's paint surface. With
// neither, or a bitmap that is not found, the surface stays null and the clip stays empty. The
// clip starts as the whole surface, is cut by the paint clip while painting, then by the DC's own
// clip.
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
  }
  if (!t.surface) return t;
  t.clip = RectList{RECT{0, 0, t.surface->width, t.surface->height}};
  if (d.painting) t.clip = Intersect(t.clip, d.paintClip);
  if (d.state.hasClip) t.clip = Intersect(t.clip, d.state.clip);
  return t;
}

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
  // The box is the bounds of all the rectangles, and the return is the region type of the list.
  return RegionType(clip);
}

PlatformDrawCall* RecordDraw(GdiState& s, int kind, HDC dc, DcObject* d) {
  // Nothing is recorded while recording is off, and callers then get null.
  if (!s.recordingDraw) return nullptr;
  s.drawRecord.emplace_back();
  PlatformDrawCall& c = s.drawRecord.back();
  c.kind = kind;
  c.dc = dc;
  // Without a DC object only the kind and handle are kept.
  if (!d) return &c;
  c.dcKind = d->kind;
  c.window = d->window;
  const DcState& st = d->state;
  auto f = s.fonts.find(st.font);
  // The record snapshots the DC at the call. The font's LOGFONT and the pen fields are copied only
  // when their handles still exist.
  if (f != s.fonts.end()) c.font = f->second.logFont;
  c.textColor = st.text;
  c.bkColor = st.bk;
  c.bkMode = st.bkMode;
  c.textAlign = st.align;
  COLORREF brush = 0;
  // nullBrush is TRUE whenever BrushColor cannot give a colour.
  c.nullBrush = BrushColor(s, st.brush, &brush) ? FALSE : TRUE;
  c.brushColor = brush;
  auto p = s.pens.find(st.pen);
  if (p != s.pens.end()) {
    c.penColor = p->second.color;
    c.penWidth = p->second.width;
    c.penStyle = p->second.style;
  }
  if (d->kind == PLATFORM_DC_MEMORY) c.bitmap = HandleOf<HBITMAP>(st.bitmap);
  // The clip box recorded is the effective one, surface and paint clip included.
  ClipBoxOf(s, *d, &c.clipBox);
  return &c;
}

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
  // The lock stays held while f runs, and std::mutex is not recursive, so f must not call anything
  // that takes s.lock again.
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return fail;
  return f(s, *d);
}

template <typename T>
T Exchange(T& slot, T value) {
  // Setters hand back the previous value this way.
  T old = slot;
  slot = value;
  return old;
}

}  // namespace

extern "C" {

COLORREF SetTextColor(HDC dc, COLORREF color) {
  // Only the low 24 bits are kept, so 0x01FF0000 is stored as 0x00FF0000.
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
  // Any other mode fails before the DC is looked up, leaving the DC unchanged.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return WithDc<int>(dc, 0, [&](GdiState&, DcObject& d) { return Exchange(d.state.bkMode, mode); });
}
int GetBkMode(HDC dc) {
  return WithDc<int>(dc, 0, [](GdiState&, DcObject& d) { return d.state.bkMode; });
}
UINT SetTextAlign(HDC dc, UINT align) {
  return WithDc<UINT>(dc, GDI_ERROR, [&](GdiState&, DcObject& d) { return Exchange(d.state.align, align); });
}
UINT GetTextAlign(HDC dc) {
  return WithDc<UINT>(dc, GDI_ERROR, [](GdiState&, DcObject& d) { return d.state.align; });
}
int SetMapMode(HDC dc, int mode) {
  // MM_TEXT is the only mode accepted.
  if (mode != MM_TEXT) return 0;
  return WithDc<int>(dc, 0, [&](GdiState&, DcObject& d) { return Exchange(d.state.mapMode, mode); });
}
int GetMapMode(HDC dc) {
  return WithDc<int>(dc, 0, [](GdiState&, DcObject& d) { return d.state.mapMode; });
}
BOOL GetCurrentPositionEx(HDC dc, LPPOINT point) {
  if (!point) return FALSE;
  return WithDc<BOOL>(dc, FALSE, [&](GdiState&, DcObject& d) {
    *point = d.state.position;
    return TRUE;
  });
}

int SaveDC(HDC dc) {
  return WithDc<int>(dc, 0, [](GdiState&, DcObject& d) {
    // Returns the new depth, 1 after the first save, which RestoreDC accepts as an absolute level.
    d.saved.push_back(d.state);
    return static_cast<int>(d.saved.size());
  });
}

BOOL RestoreDC(HDC dc, int level) {
  return WithDc<BOOL>(dc, FALSE, [&](GdiState& s, DcObject& d) {
    const int n = static_cast<int>(d.saved.size());
    // A negative level counts back from the newest: with three saves, -1 restores the third and -2
    // the second. Level 0, or any level outside 1 to n, fails.
    const int at = level < 0 ? n + level + 1 : level;
    if (level == 0 || at < 1 || at > n) return FALSE;
    DcState back = d.saved[static_cast<size_t>(at - 1)];
    // The restored state and every later save are popped.
    d.saved.resize(static_cast<size_t>(at - 1));
    // Objects deleted since they were saved are not brought back.
    if (!s.fonts.count(back.font)) back.font = SystemFont(s);
    if (!s.brushes.count(back.brush)) back.brush = StockObject(s, WHITE_BRUSH);
    if (!s.pens.count(back.pen)) back.pen = StockObject(s, BLACK_PEN);
    // selectedIn records which DC holds a non-stock bitmap. The saved bitmap comes back only if it
    // still exists and is stock, free, or already held by this DC.
    if (d.kind == PLATFORM_DC_MEMORY && back.bitmap != d.state.bitmap) {
      auto now = s.bitmaps.find(d.state.bitmap);
      auto then = s.bitmaps.find(back.bitmap);
      if (then == s.bitmaps.end() || (!then->second.stock && then->second.selectedIn &&
                                      then->second.selectedIn != Key(dc))) {
        back.bitmap = d.state.bitmap;  // gone or taken by another DC: the one selected now stays
      } else {
        // The current bitmap is released only when this DC is the one holding it.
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
    if (d.state.hasClip) {
      d.state.clip = Intersect(d.state.clip, r);
    } else {
      // The first clip is the rectangle alone. An empty rectangle gives an empty clip, which hides
      // everything.
      d.state.clip = IsEmpty(r) ? RectList() : RectList{r};
      d.state.hasClip = true;
    }
    RECT box;
    // The answer is the type of the effective clip, surface and paint clip included.
    return ClipBoxOf(s, d, &box);
  });
}

int SelectClipRgn(HDC dc, HRGN region) {
  return WithDc<int>(dc, ERROR, [&](GdiState& s, DcObject& d) {
    // A null region removes the DC's clip.
    if (!region) {
      d.state.hasClip = false;
      d.state.clip.clear();
    } else {
      auto r = s.regions.find(Key(region));
      // An unknown region fails and leaves the clip as it was.
      if (r == s.regions.end()) return ERROR;
      // The DC keeps its own copy of the region's rectangles.
      d.state.clip = RegionRects(r->second);
      d.state.hasClip = true;
    }
    RECT box;
    return ClipBoxOf(s, d, &box);
  });
}

int GetClipBox(HDC dc, LPRECT rect) {
  if (!rect) return ERROR;
  return WithDc<int>(dc, ERROR, [&](GdiState& s, DcObject& d) { return ClipBoxOf(s, d, rect); });
}

}  // extern "C"

void PlatformRecordDrawCalls(BOOL on) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // Turning recording on or off also discards the records so far.
  s.recordingDraw = on != FALSE;
  s.drawRecord.clear();
}

std::vector<PlatformDrawCall> PlatformDrawCalls() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // Returns a copy taken under the lock.
  return s.drawRecord;
}

void PlatformClearDrawCalls() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.drawRecord.clear();
}

// ---- Framework classes ----

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  // Fails when the object already holds a DC, so an attached handle is never replaced.
  if (m_hDC) return FALSE;
  return Attach(::CreateCompatibleDC(dc ? dc->GetSafeHdc() : nullptr));
}

CBrush* CDC::SelectObject(CBrush* brush) {
  // A null object selects nothing. Otherwise the result wraps the object the DC held before.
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
  // Gives the previous position, or (0,0) if MoveToEx fails.
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}
