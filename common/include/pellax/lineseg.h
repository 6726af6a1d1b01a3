#pragma once
// Line segments, integer (CLineSeg) and double (CdLineSeg): an origin and a
// vector, the segment running from origin to origin + vector.  They answer
// where a point lies relative to the segment; beside them stand the
// intersection tests of two segments and of a segment and a rectangle.
//
// A segment whose vector is (0, 0) is degenerate: its projection ratio is 0,
// its foot point the origin, its distances those to the origin.
#include "pellax/dpoint.h"
#include "pellax/drect.h"
#include "pellax/export.h"
#include "platform/windef.h"

class PELLAX_API CLineSeg {
 public:
  // Leaves the four integers unset, as a plain record does.
  CLineSeg() = default;
  CLineSeg(POINT origin, SIZE vector);
  CLineSeg(POINT p1, POINT p2);
  CLineSeg(int x1, int y1, int x2, int y2);

  POINT GetOrigin() const;
  SIZE GetVector() const;
  POINT GetEndPoint() const;
  // The vector's length rounded to an integer.
  int GetLength() const;
  double GetAngle() const;
  void Offset(int dx, int dy);
  // Moves the segment sideways by d toward (-cy, cx), rounded to integers.
  void OffsetSide(double d);
  // origin + ToPoint(vector t).
  POINT GetPointAt(double t) const;

  double GetProjectionRatio(POINT pt) const;
  // The ratio clamped to [0, 1].
  double GetClampedRatio(POINT pt) const;
  // The clamped ratio, snapped to 0 or 1 when pt lies within tol of the
  // origin or the end point.
  double GetSnappedRatio(POINT pt, double tol) const;
  // The foot of the perpendicular on the infinite line, rounded, and pt
  // minus it; 0 for a degenerate segment, else 1.  Pointers may be null.
  int GetFootPoint(POINT pt, POINT* foot, SIZE* perp) const;
  POINT GetFootPoint(POINT pt) const;
  SIZE GetPerpendicular(POINT pt) const;
  // Distance to the segment: to the nearer end beyond the ends, else to the
  // line.
  double GetDistance(POINT pt) const;
  // 1 unless GetDistance(pt) > tol.
  int IsNear(POINT pt, double tol) const;
  double GetLineDistance(POINT pt) const;
  // The integer cross product over the rounded length (distance to the
  // origin for a degenerate segment), positive on the side OffsetSide moves
  // toward.
  double GetSignedDistance(POINT pt) const;

 private:
  POINT m_origin;
  SIZE m_vector;
};

class PELLAX_API CdLineSeg {
 public:
  CdLineSeg();
  CdLineSeg(CdPoint origin, CdSize vector);
  CdLineSeg(CdPoint p1, CdPoint p2);
  CdLineSeg(double x1, double y1, double x2, double y2);
  // The integer segment's coordinates as doubles.
  CdLineSeg(const CLineSeg& seg);

  // Origin and vector each through ToPoint: the end point can differ by 1
  // from ToPoint(GetEndPoint()).
  CLineSeg ToLineSeg() const;
  CdPoint GetOrigin() const;
  CdSize GetVector() const;
  CdPoint GetEndPoint() const;
  void SetOrigin(CdPoint origin);
  void SetVector(CdSize vector);
  // Keeps the origin; the vector becomes p - origin.
  void SetEndPoint(CdPoint p);
  double GetLength() const;
  double GetAngle() const;
  void Offset(double dx, double dy);
  // Moves the segment sideways by d toward (-cy, cx).
  void OffsetSide(double d);
  CdPoint GetPointAt(double t) const;

  double GetProjectionRatio(CdPoint pt) const;
  double GetClampedRatio(CdPoint pt) const;
  double GetSnappedRatio(CdPoint pt, double tol) const;
  int GetFootPoint(CdPoint pt, CdPoint* foot, CdSize* perp) const;
  CdPoint GetFootPoint(CdPoint pt) const;
  CdSize GetPerpendicular(CdPoint pt) const;
  double GetDistance(CdPoint pt) const;
  // Also reports the clamped ratio the distance was measured at.
  double GetDistance(CdPoint pt, double* t) const;
  int IsNear(CdPoint pt, double tol) const;
  double GetLineDistance(CdPoint pt) const;
  double GetSignedDistance(CdPoint pt) const;

 private:
  CdPoint m_origin;
  CdSize m_vector;
};

// Origins and vectors equal (exactly).
PELLAX_API int IsSameLineSeg(const CLineSeg& a, const CLineSeg& b);
PELLAX_API int IsSameLineSeg(const CdLineSeg& a, const CdLineSeg& b);
PELLAX_API CLineSeg GetOffsetLineSeg(const CLineSeg& seg, int dx, int dy);
PELLAX_API CdLineSeg GetOffsetLineSeg(const CdLineSeg& seg, CdSize d);
PELLAX_API CLineSeg GetSideLineSeg(const CLineSeg& seg, double d);
PELLAX_API CdLineSeg GetSideLineSeg(const CdLineSeg& seg, double d);

// Classifies two segments: 1 when either is degenerate (nothing written);
// 2 collinear and 3 parallel apart (t1 = the ratio of s2's vector on s1,
// t2 = the ratio of s2's origin on s1; pt not written); 0 when the lines
// cross, with o1 + t1 d1 = o2 + t2 d2 and pt that point.  t1 and t2 are not
// clamped: the segments meet when both lie in [0, 1].
PELLAX_API int GetLineSegIntersect(const CdLineSeg& s1, const CdLineSeg& s2, double* t1, double* t2, CdPoint* pt);
// 1 when segment p1p2 meets segment p3p4 at one point, end points included.
// Pairs whose cross product is at most 0.0001 in magnitude (an absolute
// bound) count as parallel and give 0.
PELLAX_API int IsLineIntersect(const CdPoint& p1, const CdPoint& p2, const CdPoint& p3, const CdPoint& p4);
// 1 when segment p1p2 touches rc: an end point inside it (borders included)
// or a crossing of one of its edges.
PELLAX_API int IsLineIntersectRect(const CdPoint& p1, const CdPoint& p2, const CdRect& rc);
