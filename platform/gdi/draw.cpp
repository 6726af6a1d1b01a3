// Filling, lines and text.
#include <algorithm>
#include <cstdlib>

#include "gdistate.h"

using namespace platform_gdi;

namespace {

// The 1-pixel line from a to b without b, each pixel widened to the pen's
// square (gdi.h).
void DrawLine(Surface& s, const RectList& clip, POINT a, POINT b, int width, uint32_t pixel) {
  // Bresenham with dx kept positive and dy negative, so err = dx + dy tracks both axes at once.
  // For a=(0,0) and b=(3,1), err starts at 2 and the loop plots (0,0), (1,0) and (2,1), then stops
  // on reaching b without plotting it.
  const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  // The pen square runs from x - lo up to, but not including, x - lo + width. Width 3 covers
  // x-1..x+1; width 4 covers x-2..x+1, so an even square sits one pixel further up and left.
  const int lo = width / 2;
  while (x != b.x || y != b.y) {
    // Widths of 0, 1 or less all draw single pixels.
    if (width <= 1) {
      Plot(s, clip, x, y, pixel);
    } else {
      FillRects(s, clip, RECT{x - lo, y - lo, x - lo + width, y - lo + width}, pixel);
    }
    // Both steps can fire in one pass, which gives a diagonal move; e2 is taken before either
    // update so that they test the same error.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// The pen's colour and width at the target's depth; false for a null pen.
bool PenOf(GdiState& s, const DcObject& d, const Target& t, uint32_t* pixel, int* width) {
  // A pen handle missing from the table draws nothing, just as PS_NULL does.
  auto p = s.pens.find(d.state.pen);
  if (p == s.pens.end() || p->second.style == PS_NULL) return false;
  *pixel = Quantize(PixelOf(p->second.color), t.bitsPixel);
  *width = p->second.width;
  return true;
}

void Lines(GdiState& s, DcObject& d, const std::vector<POINT>& points) {
  Target t = TargetOf(s, d);
  uint32_t pixel;
  int width;
  if (!t.surface || !PenOf(s, d, t, &pixel, &width)) return;
  // Each segment leaves out its end point, and the next segment starts there, so only the last
  // point of the list goes undrawn. Fewer than two points draw nothing.
  for (size_t i = 1; i < points.size(); ++i) DrawLine(*t.surface, t.clip, points[i - 1], points[i], width, pixel);
}

// One character of a text and where it starts along the text.
struct Glyph {
  UINT character;
  // The offset is a long long because sums of many advances, or of large dx values, can pass the
  // int range.
  long long at;
};

// The text's characters drawn with the DC's font, colours and alignment;
// `along` is the sum of their advances.  The opaque rectangle is filled
// even without a font.
void DrawGlyphs(GdiState& s, DcObject& d, int x, int y, UINT options, const RECT* rect,
                const std::vector<Glyph>& glyphs, long long along = 0) {
  Target t = TargetOf(s, d);
  if (!t.surface) return;
  const uint32_t bk = Quantize(PixelOf(d.state.bk), t.bitsPixel);
  const uint32_t fg = Quantize(PixelOf(d.state.text), t.bitsPixel);
  // The opaque fill happens before the rectangle narrows the clip, and before the font lookup. It
  // is limited only by the target's clip.
  if ((options & ETO_OPAQUE) && rect) FillRects(*t.surface, t.clip, *rect, bk);
  RectList clip = (options & ETO_CLIPPED) && rect ? Intersect(t.clip, *rect) : t.clip;
  auto f = s.fonts.find(d.state.font);
  if (f == s.fonts.end()) return;
  const LOGFONTA& lf = f->second.logFont;
  const PlatformDeviceCaps caps = CapsOf(s, d);
  FontBackend& fonts = Fonts();
  const TEXTMETRICA tm = fonts.Metrics(lf, caps, nullptr);
  // The baseline origin of the first character, in text space (u along, v
  // down from the point given).
  long long u0 = 0, v0 = 0;
  // The mask 6 keeps the horizontal bits: TA_LEFT (0), TA_RIGHT (2) and TA_CENTER (6). With along
  // = 100, right alignment starts the first glyph at u = -100 and centre alignment at -50.
  const UINT horizontal = d.state.align & 6;
  if (horizontal == TA_RIGHT) u0 = -along;
  if (horizontal == TA_CENTER) u0 = -along / 2;
  // With both vertical bits clear (TA_TOP), the baseline moves down by the ascent so that the tops
  // sit at y. TA_BASELINE leaves it at y.
  const UINT vertical = d.state.align & TA_BASELINE;
  if (vertical == TA_TOP) v0 = tm.tmAscent;
  if (vertical == TA_BOTTOM) v0 = -tm.tmDescent;
  // Only an escapement of exactly 2700 tenths of a degree turns the text; every other value draws
  // it horizontally.
  const bool turned = lf.lfEscapement == 2700;
  const bool opaque = d.state.bkMode == OPAQUE;
  for (const Glyph& gl : glyphs) {
    const long long u = u0 + gl.at;
    // Text space to the device: at 0 (x + u, y + v); turned a quarter
    // clockwise, the baseline origin (x - v, y + u).
    const long long gx = turned ? x - v0 : x + u;
    const long long gy = turned ? y + u : y + v0;
    // A glyph whose device position does not fit in an int is skipped instead of wrapping.
    if (gx < INT32_MIN || gx > INT32_MAX || gy < INT32_MIN || gy > INT32_MAX) continue;
    fonts.DrawGlyph(*t.surface, clip, lf, caps, gl.character, static_cast<int>(gx), static_cast<int>(gy), fg, bk,
                    opaque, t.bitsPixel);
  }
}

// A text call: recorded (`record` adds its text), then its characters, laid
// out by `lay` with the DC's font (which answers the sum of their
// advances), drawn.
template <typename Text, typename Record, typename Lay>
BOOL TextOut(HDC dc, int kind, int x, int y, UINT options, const RECT* rect, const Text* text, UINT count,
             const INT* dx, Record record, Lay lay) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return FALSE;
  // A null text is allowed only with count 0, and count must fit in an int. A failing call is
  // still recorded, with result FALSE and without text or advances.
  const bool ok = (text || count == 0) && count <= 0x7FFFFFFF;
  if (PlatformDrawCall* c = RecordDraw(s, kind, dc, d)) {
    c->x = x;
    c->y = y;
    c->flags = options;
    if (rect) {
      c->hasRect = TRUE;
      c->rect = *rect;
    }
    if (ok && text) record(*c);
    if (ok && dx) c->advances.assign(dx, dx + count);
    c->result = ok ? TRUE : FALSE;
  }
  if (!ok) return FALSE;
  std::vector<Glyph> glyphs;
  long long along = 0;
  auto f = s.fonts.find(d->state.font);
  // With no selected font, no glyphs are laid out and along stays 0. DrawGlyphs is still called,
  // so the opaque rectangle is still filled.
  if (f != s.fonts.end()) along = lay(f->second.logFont, CapsOf(s, *d), glyphs);
  DrawGlyphs(s, *d, x, y, options, rect, glyphs, along);
  return TRUE;
}

}  // namespace

extern "C" {

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return 0;
  COLORREF color = 0;
  // A brush that exists but does not paint (nullBrush) still counts as known. The call returns 1
  // without drawing. Only a handle missing from the brush table returns 0.
  const bool paints = BrushColor(s, Key(brush), &color);
  const bool known = paints || s.brushes.count(Key(brush));
  if (PlatformDrawCall* c = RecordDraw(s, PLATFORM_DRAW_FILLRECT, dc, d)) {
    c->hasRect = TRUE;
    c->rect = *rect;
    c->brushColor = color;
    c->nullBrush = paints ? FALSE : TRUE;
    c->result = known ? 1 : 0;
  }
  if (!known) return 0;
  Target t = TargetOf(s, *d);
  if (paints && t.surface) FillRects(*t.surface, t.clip, *rect, Quantize(PixelOf(color), t.bitsPixel));
  return 1;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return FALSE;
  // The old position is read before it is overwritten, so that `old` gets the previous point.
  if (old) *old = d->state.position;
  d->state.position = POINT{x, y};
  if (PlatformDrawCall* c = RecordDraw(s, PLATFORM_DRAW_MOVETO, dc, d)) {
    c->x = x;
    c->y = y;
    c->result = TRUE;
  }
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return FALSE;
  const std::vector<POINT> points{d->state.position, POINT{x, y}};
  if (PlatformDrawCall* c = RecordDraw(s, PLATFORM_DRAW_LINETO, dc, d)) {
    c->x = x;
    c->y = y;
    c->points = points;
    c->result = TRUE;
  }
  Lines(s, *d, points);
  // The position moves only after drawing, which starts from the previous point. The pixel at (x,
  // y) is left undrawn.
  d->state.position = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return FALSE;
  // Polyline neither reads nor moves the current position.
  const bool ok = points && count >= 2;
  std::vector<POINT> list;
  if (ok) list.assign(points, points + count);
  if (PlatformDrawCall* c = RecordDraw(s, PLATFORM_DRAW_POLYLINE, dc, d)) {
    c->points = list;
    c->result = ok ? TRUE : FALSE;
  }
  if (!ok) return FALSE;
  Lines(s, *d, list);
  return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
  return TextOut(
      dc, PLATFORM_DRAW_EXTTEXTOUT, x, y, options, rect, text, count, dx,
      [&](PlatformDrawCall& c) { c.text.assign(text, count); },
      [&](const LOGFONTA& lf, const PlatformDeviceCaps& caps, std::vector<Glyph>& glyphs) {
        FontBackend& fonts = Fonts();
        const bool dbcs = IsDoubleByteCharset(CharsetOf(lf));
        long long along = 0;
        for (UINT i = 0; i < count; ++i) {
          const BYTE b = static_cast<BYTE>(text[i]);
          UINT character = b;
          long long advance;
          // A lead byte pairs with the next byte only if one follows. A lone lead byte at the end
          // is drawn as a single-byte code. With dx, a pair such as B0 A1 with dx {8, 8} advances
          // 16, the sum of both entries.
          if (dbcs && IsLeadByte(b) && i + 1 < count) {
            character = static_cast<UINT>(b) << 8 | static_cast<BYTE>(text[i + 1]);
            advance = dx ? static_cast<long long>(dx[i]) + dx[i + 1] : fonts.Width(lf, caps, character);
            ++i;
          } else {
            advance = dx ? dx[i] : fonts.Width(lf, caps, character);
          }
          glyphs.push_back(Glyph{character, along});
          along += advance;
        }
        return along;
      });
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  return TextOut(
      dc, PLATFORM_DRAW_EXTTEXTOUTW, x, y, options, rect, text, count, dx,
      [&](PlatformDrawCall& c) { c.wideText.assign(text, text + count); },
      [&](const LOGFONTA& lf, const PlatformDeviceCaps& caps, std::vector<Glyph>& glyphs) {
        long long along = 0;
        for (UINT i = 0; i < count; ++i) {
          // The kUnicodeCharacter bit keeps a wide character apart from a code page code of the
          // same value in the font backend.
          const UINT character = kUnicodeCharacter | text[i];
          glyphs.push_back(Glyph{character, along});
          along += dx ? dx[i] : Fonts().Width(lf, caps, character);
        }
        return along;
      });
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return FALSE;
  if (PlatformDrawCall* c = RecordDraw(s, PLATFORM_DRAW_RECTANGLE, dc, d)) {
    c->hasRect = TRUE;
    // The rectangle is recorded as given, before the corners are put in order.
    c->rect = RECT{left, top, right, bottom};
    c->result = TRUE;
  }
  // The corners in order, whichever way round they were given.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  Target t = TargetOf(s, *d);
  if (!t.surface) return TRUE;
  COLORREF color = 0;
  if (BrushColor(s, d->state.brush, &color))
    FillRects(*t.surface, t.clip, RECT{left + 1, top + 1, right - 1, bottom - 1}, Quantize(PixelOf(color), t.bitsPixel));
  // The closing segment ends on (left, top), which the first segment already drew, so every corner
  // is drawn once. A null pen leaves only the fill.
  if (right - left >= 1 && bottom - top >= 1)
    Lines(s, *d, {POINT{left, top}, POINT{right - 1, top}, POINT{right - 1, bottom - 1}, POINT{left, bottom - 1},
                  POINT{left, top}});
  return TRUE;
}

}  // extern "C"
