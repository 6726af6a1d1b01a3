#pragma once
// The axis-parallel rectangle in double precision, with its rectangle
// algebra.  Nothing orders the two corners: right may be less than left and
// bottom less than top.
//
// What "empty" means is one mode for the whole library (0 when it loads):
//   mode 0:       empty when left >= right or top >= bottom (no positive area);
//                 the empty rectangle is (0, 0, 0, 0).
//   mode not 0:   empty when left > right or top > bottom (inverted); the empty
//                 rectangle is the inverted maximum (left = top = the largest
//                 double, right = bottom = its negative).
#include "pellax/dpoint.h"
#include "pellax/export.h"
#include "platform/windef.h"

struct tagDRECT {
  double left;
  double top;
  double right;
  double bottom;
};

PELLAX_API void SetEmptyRectMode(int mode);
PELLAX_API int GetEmptyRectMode();

class PELLAX_API CdRect {
 public:
  // The empty rectangle of the current mode.
  CdRect();
  CdRect(double left, double top, double right, double bottom);
  CdRect(const tagDRECT& rect);
  CdRect(int left, int top, int right, int bottom);
  // Left and top from the first corner, right and bottom from the second.
  CdRect(CdPoint first, CdPoint second);
  // Corners p and p + v.
  CdRect(CdPoint p, CdSize v);
  // A horizontal extent (left a, right b) and a vertical one (top c,
  // bottom d).
  static CdRect FromExtents(double a, double b, double c, double d);

  CdRect& operator=(const tagDRECT& rect);
  // All four values compared exactly.
  bool operator==(const CdRect& other) const;

  CdPoint& TopLeft();
  const CdPoint& TopLeft() const;
  CdPoint& BottomRight();
  const CdPoint& BottomRight() const;
  CdPoint TopRight() const;
  CdPoint BottomLeft() const;
  double RectWidth() const;
  double RectHeight() const;
  // From the first corner to the second.
  CdSize RectSize() const;
  CdPoint RectCenter() const;
  // The four values through RoundDouble.
  RECT ToIntRect() const;

  // ---- state and normal form ----
  int IsRectEmpty() const;
  void SetRectEmpty();
  int IsRectNull() const;
  int IsRectNormal() const;
  int HasPositiveArea() const;
  int IsInverted() const;
  void SetInvertedMax();
  int IsInvertedMax() const;
  // Orders left/right and top/bottom; the inverted maximum stays as it is.
  void NormalizeRect();
  // An empty rectangle (by the mode) becomes the inverted maximum.
  void EmptyToInvertedMax();

  // ---- changes in place ----
  void InflateRect(double l, double t, double r, double b);
  void InflateRect(double dx, double dy);
  void InflateRect(const tagDPOINT& d);
  void InflateRect(const tagDSIZE& d);
  void InflateRect(const CdRect& amounts);
  void DeflateRect(double l, double t, double r, double b);
  void DeflateRect(double dx, double dy);
  void DeflateRect(const tagDPOINT& d);
  void DeflateRect(const tagDSIZE& d);
  void DeflateRect(const CdRect& amounts);
  void Offset(double dx, double dy);
  void Offset(const tagDPOINT& d);
  void Offset(const tagDSIZE& d);

  CdRect& operator+=(const tagDPOINT& d);
  CdRect& operator+=(const tagDSIZE& d);
  CdRect& operator-=(const tagDPOINT& d);
  CdRect& operator-=(const tagDSIZE& d);
  // Inflate or deflate by the rectangle's four values.
  CdRect& operator+=(const CdRect& amounts);
  CdRect& operator-=(const CdRect& amounts);
  // Guarded intersection: an empty rectangle stays as it is, an empty other
  // makes this the inverted maximum.
  CdRect& operator&=(const CdRect& other);
  // Guarded union: an empty rectangle becomes a copy of other; an empty
  // other changes nothing.
  CdRect& operator|=(const CdRect& other);
  CdRect operator+(const tagDPOINT& d) const;
  CdRect operator+(const tagDSIZE& d) const;
  CdRect operator-(const tagDPOINT& d) const;
  CdRect operator-(const tagDSIZE& d) const;
  CdRect operator+(const CdRect& amounts) const;
  CdRect operator-(const CdRect& amounts) const;
  CdRect operator&(const CdRect& other) const;
  CdRect operator|(const CdRect& other) const;

  // ---- two rectangles, stored into this one ----
  // The rectangles come by value, so either may be this rectangle itself.
  // 1 when the result is not empty.
  int IntersectRect(CdRect a, CdRect b);
  // a with the raw intersection: max/min per side, then EmptyToInvertedMax.
  void IntersectRectRaw(CdRect a, CdRect b);
  int UnionRect(CdRect a, CdRect b);
  // a with the raw union: min/max per side, no test.
  void UnionRectRaw(CdRect a, CdRect b);
  // The smallest rectangle holding a minus b when b covers a across one
  // whole side, else a; an empty result becomes the inverted maximum.  1 when
  // the result is not empty.
  int SubtractRect(CdRect a, CdRect b);

  // ---- tests ----
  // Inclusive of all four edges; no emptiness test.
  int PtInRect(const tagDPOINT& p) const;
  // p lies exactly on an edge.
  int PtOnBorder(const tagDPOINT& p) const;
  // p lies within t of an edge (strictly across it, inclusively along it);
  // 0 for an empty rectangle.
  int PtNearBorder(const tagDPOINT& p, double t) const;

 private:
  CdPoint m_topLeft;
  CdPoint m_bottomRight;
};

static_assert(sizeof(CdRect) == sizeof(tagDRECT), "four doubles");

// 1 when a is empty, or b is not empty and holds a.
PELLAX_API int IsRectInside(const CdRect& a, const CdRect& b);
// 1 when neither is empty and they overlap or touch.
PELLAX_API int IsRectOverlap(const CdRect& a, const CdRect& b);
// The move that makes a touch b; (0, 0) when either is empty or they
// already overlap in that direction.
PELLAX_API CdSize GetGapVector(const CdRect& a, const CdRect& b);
