#pragma once
// Regions: rectangles and polygons, for clipping and for hit tests.
//
// A region holds the pixel (x, y) when the pixel's centre (x + 0.5, y + 0.5)
// lies inside it.  A polygon's inside is decided by its fill mode over the
// crossings of a ray from the centre (cx, cy) to the right: ALTERNATE, an
// odd number of crossings; WINDING, a non-zero sum of the crossed edges'
// directions (+1 for an edge running down, -1 for one running up).  An edge
// from (x0, y0) to (x1, y1) is crossed when min(y0, y1) <= cy < max(y0, y1)
// and its x at cy is at or right of cx: a centre exactly on an edge counts
// as left of it, so two polygons that share an edge never both hold a
// pixel, and together they hold each pixel that either would alone.  A rectangle region holds left <= x < right,
// top <= y < bottom.
#include <vector>

#include "platform/gdi.h"

#define ALTERNATE 1
#define WINDING 2

extern "C" {
// A rectangle region (the corners in any order); an empty one for a
// rectangle of no area.
PLATFORM_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
PLATFORM_API HRGN CreateRectRgnIndirect(const RECT* rect);
// A region of the closed polygon through the points, by the fill mode;
// null for a null array, fewer than 2 points or a mode other than ALTERNATE
// and WINDING.  Fewer than 3 points hold no pixel.
PLATFORM_API HRGN CreatePolygonRgn(const POINT* points, int count, int mode);
// FALSE for a region that does not exist.
PLATFORM_API BOOL PtInRegion(HRGN region, int x, int y);
// The smallest rectangle around the region's pixels; NULLREGION,
// SIMPLEREGION (a single rectangle), COMPLEXREGION, or ERROR for a region
// that does not exist.
PLATFORM_API int GetRgnBox(HRGN region, LPRECT rect);
}

class PLATFORM_API CRgn : public CGdiObject {
  DECLARE_DYNAMIC(CRgn)

 public:
  CRgn() = default;
  BOOL CreateRectRgn(int left, int top, int right, int bottom) {
    return Attach(::CreateRectRgn(left, top, right, bottom));
  }
  BOOL CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
  BOOL CreatePolygonRgn(const POINT* points, int count, int mode) {
    return Attach(::CreatePolygonRgn(points, count, mode));
  }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
  BOOL PtInRegion(POINT point) const { return PtInRegion(point.x, point.y); }
  int GetRgnBox(LPRECT rect) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), rect); }
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
  static CRgn* FromHandle(HRGN region);
};
