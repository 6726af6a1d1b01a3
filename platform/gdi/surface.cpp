// Surfaces, pixel depths and sets of rectangles (the box fonts are
// boxfonts.cpp's).
#include "surface.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace platform_gdi {

void Surface::Reset(int w, int h, uint32_t fill) {
  // Negative sizes become 0, and every pixel takes fill.
  width = std::max(w, 0);
  height = std::max(h, 0);
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
}

void Surface::Resize(int w, int h, uint32_t fill) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == width && h == height) return;
  std::vector<uint32_t> next(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
  // Only the overlap is copied: going from 4x3 to 2x5 keeps rows 0 to 2 and columns 0 and 1, and
  // rows 3 and 4 take fill.
  for (int y = 0; y < std::min(h, height); ++y)
    for (int x = 0; x < std::min(w, width); ++x) next[static_cast<size_t>(y) * static_cast<size_t>(w) + x] = At(x, y);
  pixels.swap(next);
  width = w;
  height = h;
}

PlatformPixels PixelsOf(const Surface& s, int bitsPixel) {
  PlatformPixels out;
  out.width = s.width;
  out.height = s.height;
  out.bitsPixel = bitsPixel;
  out.pixels.reserve(s.pixels.size());
  // ColorOf passes pixels with a nonzero top byte through unchanged and turns the others into
  // COLORREFs.
  for (uint32_t p : s.pixels) out.pixels.push_back(ColorOf(p));
  return out;
}

uint32_t Quantize(uint32_t pixel, int bitsPixel) {
  const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  // A channel sum of 384 is a mean of 128.
  if (bitsPixel == 1) return (r + g + b) >= 384 ? 0xFFFFFFu : 0u;
  if (bitsPixel == 16) {
    // Five bits are kept and the low three are filled from the top three: 0xFF stays 0xFF, and
    // 0x80 becomes 0x84.
    auto k = [](uint32_t c) { return ((c >> 3) << 3) | (c >> 5); };
    return (k(r) << 16) | (k(g) << 8) | k(b);
  }
  if (bitsPixel < 16) {
    // Red and green keep three bits repeated downward (0xFF gives v = 7, then 0xE0 | 0x1C | 0x3 =
    // 0xFF); blue keeps two bits scaled by 0x55, so 0x80 becomes 0xAA.
    auto k3 = [](uint32_t c) {
      uint32_t v = c >> 5;
      return (v << 5) | (v << 2) | (v >> 1);
    };
    const uint32_t b2 = (b >> 6) * 0x55;
    return (k3(r) << 16) | (k3(g) << 8) | b2;
  }
  // Deeper depths keep the colour and drop only the top byte.
  return pixel & 0xFFFFFFu;
}

// ---- Sets of rectangles ----

RECT Intersection(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Every empty intersection is normalised to all zeros.
  if (IsEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

RECT Bounds(const RectList& rects) {
  bool any = false;
  RECT b{0, 0, 0, 0};
  for (const RECT& r : rects) {
    // Empty rectangles don't widen the bounds.
    if (IsEmpty(r)) continue;
    if (!any) {
      b = r;
      any = true;
      continue;
    }
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

RectList Intersect(const RectList& rects, const RECT& r) {
  RectList out;
  for (const RECT& a : rects) {
    RECT c = Intersection(a, r);
    if (!IsEmpty(c)) out.push_back(c);
  }
  return out;
}

// Each piece of b cuts a, and the results are concatenated.
RectList Intersect(const RectList& a, const RectList& b) {
  RectList out;
  for (const RECT& r : b) {
    RectList part = Intersect(a, r);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

void Subtract(RectList& rects, const RECT& cut) {
  if (IsEmpty(cut)) return;
  RectList out;
  for (const RECT& r : rects) {
    RECT c = Intersection(r, cut);
    if (IsEmpty(c)) {
      out.push_back(r);
      continue;
    }
    // Up to four pieces: the band above, the band below, and left and right
    // of the cut between them.
    if (r.top < c.top) out.push_back(RECT{r.left, r.top, r.right, c.top});
    // Example: cutting (2,3,5,6) from (0,0,10,10) leaves (0,0,10,3) above, (0,6,10,10) below,
    // (0,3,2,6) on the left and (5,3,10,6) on the right.
    if (c.bottom < r.bottom) out.push_back(RECT{r.left, c.bottom, r.right, r.bottom});
    if (r.left < c.left) out.push_back(RECT{r.left, c.top, c.left, c.bottom});
    if (c.right < r.right) out.push_back(RECT{c.right, c.top, r.right, c.bottom});
  }
  rects.swap(out);
}

void Add(RectList& rects, const RECT& r) {
  if (IsEmpty(r)) return;
  RectList pieces{r};
  // Every existing rectangle is cut from the new one first, so only the parts not yet covered are
  // appended.
  for (const RECT& have : rects) Subtract(pieces, have);
  rects.insert(rects.end(), pieces.begin(), pieces.end());
}

void Offset(RectList& rects, int dx, int dy) {
  for (RECT& r : rects) OffsetRect(&r, dx, dy);
}

bool Holds(const RectList& rects, int x, int y) {
  for (const RECT& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

int RegionType(const RectList& rects) {
  size_t n = 0;
  for (const RECT& r : rects)
    if (!IsEmpty(r)) ++n;
  if (n == 0) return NULLREGION;
  if (n == 1) return SIMPLEREGION;
  // Pieces that together make one rectangle still count as one.
  RECT b = Bounds(rects);
  long long area = 0;
  for (const RECT& r : rects)
    if (!IsEmpty(r)) area += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
  // The rectangles are disjoint, so equal areas mean they tile their bounds: (0,0,2,1) and
  // (2,0,4,1) have area 4, which equals the 4x1 bounds.
  return area == static_cast<long long>(b.right - b.left) * (b.bottom - b.top) ? SIMPLEREGION : COMPLEXREGION;
}

void FillRects(Surface& s, const RectList& clip, const RECT& r, uint32_t pixel) {
  const RECT bounds{0, 0, s.width, s.height};
  for (const RECT& c : clip) {
    // An empty intersection becomes (0,0,0,0), so its row loop doesn't run.
    RECT a = Intersection(Intersection(c, r), bounds);
    for (int y = a.top; y < a.bottom; ++y)
      std::fill(&s.At(a.left, y), &s.At(a.left, y) + (a.right - a.left), pixel);
  }
}

}  // namespace platform_gdi
