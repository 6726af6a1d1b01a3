// Line segments and intersections.
#include "pellax/lineseg.h"

#include <cmath>

#include "intwrap.h"

using pellax::WrapAdd;
using pellax::WrapSub;

namespace {

CdPoint ToDouble(POINT p) { return CdPoint(p.x, p.y); }
CdSize ToDouble(SIZE s) { return CdSize(s.cx, s.cy); }
// Moved and Between wrap as 32-bit integers, so no signed overflow occurs.
POINT Moved(POINT p, SIZE v) { return POINT{WrapAdd(p.x, v.cx), WrapAdd(p.y, v.cy)}; }
SIZE Between(POINT from, POINT to) { return SIZE{WrapSub(to.x, from.x), WrapSub(to.y, from.y)}; }

// A NaN fails both tests and is returned unchanged.
double ClampRatio(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return t;
}

// The rules both segment classes share.  The distances are asked for only
// when the rule needs them.
template <typename ToOrigin, typename ToEnd>
double SnapRatio(double t, double tol, ToOrigin distanceToOrigin, ToEnd distanceToEnd) {
  // Ratios outside 0..1 clamp without measuring anything. The origin is tested before the end, so
  // on a segment shorter than the tolerance a point near both ends snaps to 0. For example, on
  // (0,0)-(10,0) with pt (0.5, 3) and tol 4, t = 0.05 and the origin distance is about 3.04, so
  // the result is 0.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  if (distanceToOrigin() <= tol) return 0;
  if (distanceToEnd() <= tol) return 1;
  return t;
}

// The case is chosen by the raw ratio, and *reported gets the clamped one. Before the origin the
// distance is to the origin, past the end it is to the end point, and otherwise it is to the line.
// Only the lambda for that case runs.
template <typename ToOrigin, typename ToEnd, typename ToLine>
double DistanceAtRatio(double t, double* reported, ToOrigin distanceToOrigin, ToEnd distanceToEnd,
                       ToLine distanceToLine) {
  double r = ClampRatio(t);
  if (reported) *reported = r;
  if (t <= 0) return distanceToOrigin();
  if (t >= 1) return distanceToEnd();
  return distanceToLine();
}

// The side displacement of OffsetSide: the vector turned by a quarter turn,
// brought to length d (zero for a degenerate vector).
CdSize SideVector(CdSize vector, double d) { return ResizeVector(RotateVector90(vector, 1), d); }

}  // namespace

// ---- CLineSeg --------------------------------------------------------------
CLineSeg::CLineSeg(POINT origin, SIZE vector) : m_origin(origin), m_vector(vector) {}
// The vector from p1 to p2 is taken with wrapping subtraction.
CLineSeg::CLineSeg(POINT p1, POINT p2) : m_origin(p1), m_vector(Between(p1, p2)) {}
CLineSeg::CLineSeg(int x1, int y1, int x2, int y2) : CLineSeg(POINT{x1, y1}, POINT{x2, y2}) {}

POINT CLineSeg::GetOrigin() const { return m_origin; }
SIZE CLineSeg::GetVector() const { return m_vector; }
POINT CLineSeg::GetEndPoint() const { return Moved(m_origin, m_vector); }
int CLineSeg::GetLength() const { return ::GetLength(m_vector); }
double CLineSeg::GetAngle() const { return ::GetAngle(m_vector); }
void CLineSeg::Offset(int dx, int dy) { m_origin = Moved(m_origin, SIZE{dx, dy}); }
// The side vector is worked out in doubles and rounded before it is added, so the origin moves by
// a rounded d.
void CLineSeg::OffsetSide(double d) { m_origin = Moved(m_origin, SideVector(ToDouble(m_vector), d).ToPoint()); }
// The scaled vector is rounded before it is added to the origin. t is not clamped, so values
// outside 0..1 give points on the extended line.
POINT CLineSeg::GetPointAt(double t) const { return Moved(m_origin, (ToDouble(m_vector) * t).ToPoint()); }

double CLineSeg::GetProjectionRatio(POINT pt) const {
  return ::GetProjectionRatio(ToDouble(Between(m_origin, pt)), ToDouble(m_vector));
}

double CLineSeg::GetClampedRatio(POINT pt) const { return ClampRatio(GetProjectionRatio(pt)); }

// The double copy supplies the end point as origin + vector in doubles, without the wrapping that
// GetEndPoint applies.
double CLineSeg::GetSnappedRatio(POINT pt, double tol) const {
  CdLineSeg d(*this);
  return SnapRatio(
      GetProjectionRatio(pt), tol, [&] { return ::GetDistance(ToDouble(pt), d.GetOrigin()); },
      [&] { return ::GetDistance(ToDouble(pt), d.GetEndPoint()); });
}

// The foot is rounded first, and perp is measured from that rounded foot to pt, so foot + perp
// gives pt exactly. The status comes from the double segment.
int CLineSeg::GetFootPoint(POINT pt, POINT* foot, SIZE* perp) const {
  CdPoint f;
  int result = CdLineSeg(*this).GetFootPoint(ToDouble(pt), &f, nullptr);
  POINT rounded = f.ToPoint();
  if (foot) *foot = rounded;
  if (perp) *perp = Between(rounded, pt);
  return result;
}

POINT CLineSeg::GetFootPoint(POINT pt) const {
  POINT foot;
  GetFootPoint(pt, &foot, nullptr);
  return foot;
}

SIZE CLineSeg::GetPerpendicular(POINT pt) const {
  SIZE perp;
  GetFootPoint(pt, nullptr, &perp);
  return perp;
}

double CLineSeg::GetDistance(POINT pt) const {
  // The end point in doubles: the distances are measured in doubles.
  CdLineSeg d(*this);
  return DistanceAtRatio(
      GetProjectionRatio(pt), nullptr, [&] { return ::GetDistance(ToDouble(pt), d.GetOrigin()); },
      [&] { return ::GetDistance(ToDouble(pt), d.GetEndPoint()); }, [&] { return GetLineDistance(pt); });
}

// Written as !(d > tol) so that a NaN distance or tolerance counts as near.
int CLineSeg::IsNear(POINT pt, double tol) const { return !(GetDistance(pt) > tol); }
double CLineSeg::GetLineDistance(POINT pt) const { return std::fabs(GetSignedDistance(pt)); }

// The cross product of the vector and the offset to pt, divided by the length; its sign tells
// which side pt is on. A zero-length segment falls back to the distance to the origin, which is
// never negative.
double CLineSeg::GetSignedDistance(POINT pt) const {
  double len = ::GetLength(m_vector);
  if (len == 0) return ::GetDistance(ToDouble(pt), ToDouble(m_origin));
  SIZE rel = Between(m_origin, pt);
  return CrossProduct(m_vector.cx, m_vector.cy, rel.cx, rel.cy) / len;
}

// ---- CdLineSeg -------------------------------------------------------------
CdLineSeg::CdLineSeg() = default;
CdLineSeg::CdLineSeg(CdPoint origin, CdSize vector) : m_origin(origin), m_vector(vector) {}
CdLineSeg::CdLineSeg(CdPoint p1, CdPoint p2) : m_origin(p1), m_vector(p2 - p1) {}
CdLineSeg::CdLineSeg(double x1, double y1, double x2, double y2)
    : CdLineSeg(CdPoint(x1, y1), CdPoint(x2, y2)) {}
CdLineSeg::CdLineSeg(const CLineSeg& seg) : m_origin(ToDouble(seg.GetOrigin())), m_vector(ToDouble(seg.GetVector())) {}

// Origin and vector are rounded separately, so the integer end point can differ from the rounded
// double end point.
CLineSeg CdLineSeg::ToLineSeg() const { return CLineSeg(m_origin.ToPoint(), m_vector.ToPoint()); }
CdPoint CdLineSeg::GetOrigin() const { return m_origin; }
CdSize CdLineSeg::GetVector() const { return m_vector; }
CdPoint CdLineSeg::GetEndPoint() const { return m_origin + m_vector; }
void CdLineSeg::SetOrigin(CdPoint origin) { m_origin = origin; }
void CdLineSeg::SetVector(CdSize vector) { m_vector = vector; }
// The origin stays fixed; only the vector changes, so the end lands on p.
void CdLineSeg::SetEndPoint(CdPoint p) { m_vector = p - m_origin; }
double CdLineSeg::GetLength() const { return m_vector.GetLength(); }
double CdLineSeg::GetAngle() const { return m_vector.GetAngle(); }
void CdLineSeg::Offset(double dx, double dy) { m_origin.Offset(dx, dy); }
void CdLineSeg::OffsetSide(double d) { m_origin = m_origin + SideVector(m_vector, d); }
CdPoint CdLineSeg::GetPointAt(double t) const { return m_origin + m_vector * t; }

double CdLineSeg::GetProjectionRatio(CdPoint pt) const { return ::GetProjectionRatio(pt - m_origin, m_vector); }
double CdLineSeg::GetClampedRatio(CdPoint pt) const { return ClampRatio(GetProjectionRatio(pt)); }

double CdLineSeg::GetSnappedRatio(CdPoint pt, double tol) const {
  return SnapRatio(
      GetProjectionRatio(pt), tol, [&] { return ::GetDistance(pt, m_origin); },
      [&] { return ::GetDistance(pt, GetEndPoint()); });
}

// DecomposeVector splits the offset from the origin into a part along the vector and the rest. No
// clamping is applied here, so the foot may lie on the extended line beyond either end.
int CdLineSeg::GetFootPoint(CdPoint pt, CdPoint* foot, CdSize* perp) const {
  CdSize proj, rest;
  int result = DecomposeVector(pt - m_origin, m_vector, &proj, &rest, nullptr);
  if (foot) *foot = m_origin + proj;
  if (perp) *perp = rest;
  return result;
}

CdPoint CdLineSeg::GetFootPoint(CdPoint pt) const {
  CdPoint foot;
  GetFootPoint(pt, &foot, nullptr);
  return foot;
}

CdSize CdLineSeg::GetPerpendicular(CdPoint pt) const {
  CdSize perp;
  GetFootPoint(pt, nullptr, &perp);
  return perp;
}

double CdLineSeg::GetDistance(CdPoint pt) const { return GetDistance(pt, nullptr); }

// t receives the clamped ratio, that is, the ratio of the point on the segment that the distance
// is measured to.
double CdLineSeg::GetDistance(CdPoint pt, double* t) const {
  return DistanceAtRatio(
      GetProjectionRatio(pt), t, [&] { return ::GetDistance(pt, m_origin); },
      [&] { return ::GetDistance(pt, GetEndPoint()); }, [&] { return GetLineDistance(pt); });
}

int CdLineSeg::IsNear(CdPoint pt, double tol) const { return !(GetDistance(pt) > tol); }
double CdLineSeg::GetLineDistance(CdPoint pt) const { return std::fabs(GetSignedDistance(pt)); }

double CdLineSeg::GetSignedDistance(CdPoint pt) const {
  double len = m_vector.GetLength();
  if (len == 0) return ::GetDistance(pt, m_origin);
  return CrossProduct(m_vector, pt - m_origin) / len;
}

// ---- free functions --------------------------------------------------------
int IsSameLineSeg(const CLineSeg& a, const CLineSeg& b) {
  POINT ao = a.GetOrigin(), bo = b.GetOrigin();
  SIZE av = a.GetVector(), bv = b.GetVector();
  return ao.x == bo.x && ao.y == bo.y && av.cx == bv.cx && av.cy == bv.cy;
}

int IsSameLineSeg(const CdLineSeg& a, const CdLineSeg& b) {
  return IsSamePoint(a.GetOrigin(), b.GetOrigin()) && IsSameSize(a.GetVector(), b.GetVector());
}

CLineSeg GetOffsetLineSeg(const CLineSeg& seg, int dx, int dy) {
  CLineSeg moved(seg);
  moved.Offset(dx, dy);
  return moved;
}

CdLineSeg GetOffsetLineSeg(const CdLineSeg& seg, CdSize d) {
  CdLineSeg moved(seg);
  moved.Offset(d.cx, d.cy);
  return moved;
}

CLineSeg GetSideLineSeg(const CLineSeg& seg, double d) {
  CLineSeg moved(seg);
  moved.OffsetSide(d);
  return moved;
}

CdLineSeg GetSideLineSeg(const CdLineSeg& seg, double d) {
  CdLineSeg moved(seg);
  moved.OffsetSide(d);
  return moved;
}

// Returns 1 when either segment has zero length, leaving every output untouched. The parallel test
// is relative to the squared lengths, so it holds at any scale. In both parallel cases pt is not
// written.
int GetLineSegIntersect(const CdLineSeg& s1, const CdLineSeg& s2, double* t1, double* t2, CdPoint* pt) {
  CdPoint o1 = s1.GetOrigin(), o2 = s2.GetOrigin();
  CdSize d1 = s1.GetVector(), d2 = s2.GetVector();
  double a = DotProduct(d1, d1);
  double b = DotProduct(d2, d2);
  if (a == 0 || b == 0) return 1;
  CdSize g = o2 - o1;
  double k = CrossProduct(d1, d2);
  if (std::fabs(k) <= 0.00001 * (a + b)) {
    // Parallel: s2 spans the ratios t2 .. t2 + t1 on the line of s1.
    if (t1) *t1 = DotProduct(d2, d1) / a;
    if (t2) *t2 = DotProduct(g, d1) / a;
    double e = CrossProduct(g, d1);
    // 2 means collinear, with the offset of s2's origin from s1's line relative to a; 3 means
    // parallel but apart.
    return std::fabs(e) <= 0.00001 * a ? 2 : 3;
  }
  // The ratios are not limited to 0..1, so a 0 result means the lines cross, not necessarily the
  // segments. For example, s1 (0,0)-(2,0) and s2 (1,-1)-(1,1) give k = 4, u = 0.5 and w = 0.5.
  double u = CrossProduct(g, d2) / k;
  double w = CrossProduct(g, d1) / k;
  if (t1) *t1 = u;
  if (t2) *t2 = w;
  // Both lines give the crossing, so pt is taken as the midpoint of the two, which agree up to
  // rounding.
  if (pt) *pt = GetMidPoint(o2 + d2 * w, o1 + d1 * u);
  return 0;
}

int IsLineIntersect(const CdPoint& p1, const CdPoint& p2, const CdPoint& p3, const CdPoint& p4) {
  double dx12 = p2.x - p1.x, dy12 = p2.y - p1.y;
  double dx34 = p4.x - p3.x, dy34 = p4.y - p3.y;
  // a - b is zero exactly when the lines are parallel, so collinear, overlapping segments also
  // return 0.
  double a = dy34 * dx12;
  double b = dx34 * dy12;
  // An absolute bound on the cross product: short segments count as
  // parallel even when they cross.
  if (EqualDouble(a, b, 0.0001)) return 0;
  // For example, p1 (0,0), p2 (2,2), p3 (0,2) and p4 (2,0) give a = -4 and b = 4. The numerators
  // come to -8 and 8, so x is (1, 1), which lies within both segments, and the result is 1.
  CdPoint x(((p1.y - p2.y) * p1.x * dx34 + dy34 * p3.x * dx12 + (p1.y - p3.y) * dx34 * dx12) / (a - b),
            ((p1.x - p2.x) * p1.y * dy34 + dx34 * p3.y * dy12 + (p1.x - p3.x) * dy34 * dy12) / (b - a));
  // The crossing lies on a segment when it is no farther from either end
  // than the segment is long; equal distances pass.
  double l12 = GetDistance(p1, p2);
  if (GetDistance(x, p1) > l12 || GetDistance(x, p2) > l12) return 0;
  double l34 = GetDistance(p3, p4);
  if (GetDistance(x, p3) > l34 || GetDistance(x, p4) > l34) return 0;
  return 1;
}

int IsLineIntersectRect(const CdPoint& p1, const CdPoint& p2, const CdRect& rc) {
  // An end point inside the rectangle decides at once, before any edge is tested.
  if (rc.PtInRect(p1) || rc.PtInRect(p2)) return 1;
  CdPoint lt = rc.TopLeft(), lb = rc.BottomLeft(), rb = rc.BottomRight(), rt = rc.TopRight();
  // Left, bottom, right and top edge, in that order.
  return IsLineIntersect(p1, p2, lt, lb) || IsLineIntersect(p1, p2, lb, rb) || IsLineIntersect(p1, p2, rb, rt) ||
         IsLineIntersect(p1, p2, rt, lt);
}
