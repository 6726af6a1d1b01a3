// Rectangle and polygon regions (the pixel-centre rule is in region.h).
#include "platform/region.h"

#include <algorithm>

#include "gdistate.h"

using namespace platform_gdi;

namespace {

struct Edge {
  long long x0, y0, x1, y1;  // doubled, so that pixel centres are whole numbers
};

// Whether the doubled centre (cx, cy) lies left of (or on) the edge, which
// spans cy; the sign test of the cross product, exact in 128 bits.
bool LeftOf(const Edge& e, long long cx, long long cy) {
  const __int128 dy = e.y1 - e.y0;
  const __int128 side = static_cast<__int128>(e.x0 - cx) * dy + static_cast<__int128>(cy - e.y0) * (e.x1 - e.x0);
  // x at cy minus cx = side / dy; at or right of the centre when it is >= 0.
  return dy > 0 ? side >= 0 : side <= 0;
}

// Centres have odd doubled y values and vertices even ones, so a centre row never passes exactly
// through a vertex.
bool Spans(const Edge& e, long long cy) { return std::min(e.y0, e.y1) <= cy && cy < std::max(e.y0, e.y1); }

// Counts the spanning edges whose crossing lies at or right of the centre; ALTERNATE tests the
// parity of that count, and the other mode tests whether the signed sum of upward and downward
// edges is nonzero.
bool Inside(const std::vector<const Edge*>& edges, int mode, long long cx, long long cy) {
  int crossings = 0, winding = 0;
  for (const Edge* e : edges) {
    if (!LeftOf(*e, cx, cy)) continue;
    ++crossings;
    winding += e->y1 > e->y0 ? 1 : -1;
  }
  return mode == ALTERNATE ? (crossings & 1) != 0 : winding != 0;
}

std::vector<Edge> EdgesOf(const RegionObject& r) {
  std::vector<Edge> edges;
  const size_t n = r.points.size();
  // Fewer than three points make no edges, so a two-point polygon region is empty.
  if (n < 3) return edges;
  for (size_t i = 0; i < n; ++i) {
    const POINT& a = r.points[i];
    // The last point joins back to the first.
    const POINT& b = r.points[(i + 1) % n];
    if (a.y == b.y) continue;  // never crossed
    edges.push_back(Edge{2ll * a.x, 2ll * a.y, 2ll * b.x, 2ll * b.y});
  }
  return edges;
}

// A new handle is taken and the region stored under the shared lock.
HRGN NewRegion(RegionObject r) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  uintptr_t h = NewHandle(s);
  s.regions[h] = std::move(r);
  return HandleOf<HRGN>(h);
}

}  // namespace

namespace platform_gdi {

// Rectangle regions return their rectangles directly; a polygon is rasterised once and cached in
// rects.
const RectList& RegionRects(RegionObject& r) {
  if (!r.polygon || r.rasterised) return r.rects;
  r.rasterised = true;
  r.rects.clear();
  const std::vector<Edge> edges = EdgesOf(r);
  if (edges.empty()) return r.rects;
  LONG left = r.points[0].x, right = left, top = r.points[0].y, bottom = top;
  for (const POINT& p : r.points) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  std::vector<const Edge*> row;
  // Row y is tested at its doubled centre 2y + 1. The bottom row is excluded because its centre
  // lies below every vertex; for the square (0,0), (4,0), (4,4), (0,4) this yields four rectangles
  // of height 1 with x from 0 to 4.
  for (long long y = top; y < bottom; ++y) {
    const long long cy = 2 * y + 1;
    row.clear();
    for (const Edge& e : edges)
      if (Spans(e, cy)) row.push_back(&e);
    long long runStart = 0;
    bool in = false;
    // x runs up to and including right, where inside is forced false, so a run reaching the right
    // edge is closed.
    for (long long x = left; x <= right; ++x) {
      const bool inside = x < right && Inside(row, r.mode, 2 * x + 1, cy);
      if (inside && !in) runStart = x;
      if (!inside && in)
        r.rects.push_back(RECT{static_cast<LONG>(runStart), static_cast<LONG>(y), static_cast<LONG>(x),
                               static_cast<LONG>(y + 1)});
      in = inside;
    }
  }
  return r.rects;
}

}  // namespace platform_gdi

extern "C" {

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  RegionObject r;
  // Corners are normalised; an empty rectangle gives a region with no rectangles.
  RECT rc{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  if (!IsEmpty(rc)) r.rects.push_back(rc);
  return NewRegion(std::move(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int mode) {
  // A null point array, fewer than two points or an unknown fill mode returns a null handle.
  if (!points || count < 2 || (mode != ALTERNATE && mode != WINDING)) return nullptr;
  RegionObject r;
  r.polygon = true;
  r.mode = mode;
  r.points.assign(points, points + count);
  return NewRegion(std::move(r));
}

BOOL PtInRegion(HRGN region, int x, int y) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  auto r = s.regions.find(Key(region));
  if (r == s.regions.end()) return FALSE;
  // Rectangle regions are tested against their rectangles; polygons are tested against their edges
  // directly, without rasterising.
  if (!r->second.polygon) return Holds(r->second.rects, x, y) ? TRUE : FALSE;
  const std::vector<Edge> edges = EdgesOf(r->second);
  const long long cx = 2ll * x + 1, cy = 2ll * y + 1;
  std::vector<const Edge*> row;
  for (const Edge& e : edges)
    if (Spans(e, cy)) row.push_back(&e);
  return Inside(row, r->second.mode, cx, cy) ? TRUE : FALSE;
}

int GetRgnBox(HRGN region, LPRECT rect) {
  if (!rect) return ERROR;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  auto r = s.regions.find(Key(region));
  if (r == s.regions.end()) return ERROR;
  // A polygon is rasterised and cached here before its bounds are taken.
  const RectList& rects = RegionRects(r->second);
  *rect = Bounds(rects);
  return RegionType(rects);
}

}  // extern "C"

IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

CRgn* CRgn::FromHandle(HRGN region) { return DYNAMIC_DOWNCAST(CRgn, CGdiObject::FromHandle(region)); }
