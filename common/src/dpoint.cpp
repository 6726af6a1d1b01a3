// Points, vectors, tolerances and the integer point functions.
#include "pellax/dpoint.h"

#include <climits>
#include <cmath>

#include "intwrap.h"

using pellax::WrapAdd;
using pellax::WrapMul;
using pellax::WrapSub;

// Constant-initialised, so both sit in read-only data before any caller runs;
// the second is derived from the first, as the library has always done.
const double g_dPiDiv180 = 3.141592653589793 / 180.0;
// Multiplying radians by this gives degrees, and multiplying degrees by g_dPiDiv180 gives radians;
// for example, pi radians times 180/pi gives 180.
const double g_d180DivPi = 1.0 / g_dPiDiv180;

namespace {

// TurnBetween adds or subtracts two of these (2*pi) to pull a difference of angles back into (-pi,
// pi].
const double kPi = 3.141592653589793;

// atan2 with the angle of an exact zero vector fixed at 0: atan2 itself
// gives -pi for (-0.0, -0.0).
double AngleOf(double first, double second) {
  if (first == 0 && second == 0) return 0;
  // The arguments are given in (y, x) order, so first is the x component and second the y; the
  // result of any nonzero vector lies in [-pi, pi].
  return std::atan2(second, first);
}

int IsZeroWithin(double first, double second, double tol) {
  // The test is a negated greater-than, so the bound is inclusive (a component equal to tol counts
  // as zero) and a NaN component, which compares false, also counts as zero. Each component is
  // checked on its own, so this is a box test, not a length test.
  return !(std::fabs(first) > tol || std::fabs(second) > tol);
}

// The turn from the angle of a to the angle of b, brought into (-pi, pi].
double TurnBetween(double angleA, double angleB) {
  double d = angleB - angleA;
  // Both angles come from atan2 and lie in [-pi, pi], so d lies in [-2pi, 2pi] and one wrap is
  // enough. Example: angleA = 3, angleB = -3 gives d = -6 <= -pi, so d becomes 2pi - 6, about
  // 0.283, the short turn across the seam.
  if (d <= -kPi)
    d = kPi + kPi + d;
  else if (d > kPi)
    d = d - (kPi + kPi);
  return d;
}

}  // namespace

// Rounds half away from zero by adding or subtracting 0.5 and letting the cast truncate toward
// zero: 2.5 gives 3, -2.5 gives -3, and 2.4 gives 2. NaN gives 0, and results outside the int
// range saturate.
int RoundDouble(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 0) {
    double r = value + 0.5;
    // r is tested rather than value, because value 2147483647.5 gives r = 2^31, which the cast
    // could not represent.
    if (r >= 2147483648.0) return INT_MAX;
    return static_cast<int>(r);
  }
  double r = value - 0.5;
  // -2147483649.0 is the first r whose truncation falls below INT_MIN; r = -2147483648.9 truncates
  // to INT_MIN and takes the cast path.
  if (r <= -2147483649.0) return INT_MIN;
  return static_cast<int>(r);
}

// ---- CdPoint -------------------------------------------------------------
CdPoint::CdPoint() : tagDPOINT{0, 0} {}
CdPoint::CdPoint(double x0, double y0) : tagDPOINT{x0, y0} {}
CdPoint::CdPoint(int x0, int y0) : tagDPOINT{static_cast<double>(x0), static_cast<double>(y0)} {}
CdPoint::CdPoint(tagDPOINT point) : tagDPOINT(point) {}

// Each coordinate goes through RoundDouble, so NaN becomes 0 and huge values clamp at INT_MAX or
// INT_MIN.
POINT CdPoint::ToPoint() const { return POINT{RoundDouble(x), RoundDouble(y)}; }

CdPoint& CdPoint::SetZero() {
  x = y = 0;
  return *this;
}

CdPoint& CdPoint::operator+=(const tagDPOINT& other) {
  x += other.x;
  y += other.y;
  return *this;
}

CdPoint& CdPoint::operator-=(const tagDPOINT& other) {
  x -= other.x;
  y -= other.y;
  return *this;
}

CdPoint& CdPoint::operator*=(double s) {
  x *= s;
  y *= s;
  return *this;
}

CdPoint& CdPoint::operator/=(double s) {
  // A divisor of zero leaves the point unchanged rather than filling it with infinities or NaN.
  if (s != 0) {
    x /= s;
    y /= s;
  }
  return *this;
}

CdPoint CdPoint::operator-() const { return CdPoint(-x, -y); }
double CdPoint::GetLength() const { return std::sqrt(x * x + y * y); }
double CdPoint::GetAngle() const { return AngleOf(x, y); }
// This is an exact comparison; the overload below accepts a per-component tolerance instead.
int CdPoint::IsZero() const { return x == 0 && y == 0; }
int CdPoint::IsZero(double tol) const { return IsZeroWithin(x, y, tol); }

void CdPoint::Offset(double dx, double dy) {
  x += dx;
  y += dy;
}

// ---- CdSize --------------------------------------------------------------
CdSize::CdSize() : tagDSIZE{0, 0} {}
CdSize::CdSize(double cx0, double cy0) : tagDSIZE{cx0, cy0} {}
CdSize::CdSize(int cx0, int cy0) : tagDSIZE{static_cast<double>(cx0), static_cast<double>(cy0)} {}
CdSize::CdSize(tagDSIZE size) : tagDSIZE(size) {}
CdSize::CdSize(tagDPOINT point) : tagDSIZE{point.x, point.y} {}

CdSize::operator tagDPOINT() const { return tagDPOINT{cx, cy}; }
SIZE CdSize::ToPoint() const { return SIZE{RoundDouble(cx), RoundDouble(cy)}; }

CdSize& CdSize::SetZero() {
  cx = cy = 0;
  return *this;
}

CdSize& CdSize::operator+=(const tagDSIZE& other) {
  cx += other.cx;
  cy += other.cy;
  return *this;
}

CdSize& CdSize::operator-=(const tagDSIZE& other) {
  cx -= other.cx;
  cy -= other.cy;
  return *this;
}

CdSize& CdSize::operator*=(double s) {
  cx *= s;
  cy *= s;
  return *this;
}

CdSize& CdSize::operator/=(double s) {
  if (s != 0) {
    cx /= s;
    cy /= s;
  }
  return *this;
}

CdSize CdSize::operator-() const { return CdSize(-cx, -cy); }
double CdSize::GetLength() const { return std::sqrt(cx * cx + cy * cy); }
double CdSize::GetAngle() const { return AngleOf(cx, cy); }
int CdSize::IsZero() const { return cx == 0 && cy == 0; }
int CdSize::IsZero(double tol) const { return IsZeroWithin(cx, cy, tol); }

// ---- Points and vectors ----------------------------------------------------
CdSize operator-(CdPoint a, CdPoint b) { return CdSize(a.x - b.x, a.y - b.y); }
CdPoint operator+(CdPoint p, CdSize v) { return CdPoint(p.x + v.cx, p.y + v.cy); }
CdPoint operator-(CdPoint p, CdSize v) { return CdPoint(p.x - v.cx, p.y - v.cy); }
CdSize operator+(CdSize a, CdSize b) { return CdSize(a.cx + b.cx, a.cy + b.cy); }
CdSize operator-(CdSize a, CdSize b) { return CdSize(a.cx - b.cx, a.cy - b.cy); }
CdSize operator*(CdSize v, double s) { return CdSize(s * v.cx, s * v.cy); }
CdSize operator*(double s, CdSize v) { return CdSize(s * v.cx, s * v.cy); }
// This multiplies by the reciprocal rather than dividing each component. Every caller in this file
// (GetUnitSize, GetCenterPoint, GetWeightedCenterPoint, DividePoint) first rules out a zero
// divisor.
CdSize operator/(CdSize v, double s) { return v * (1 / s); }

CdPoint ScalePoint(CdPoint p, double sx, double sy) { return CdPoint(sx * p.x, sy * p.y); }
CdSize ScaleSize(CdSize v, double sx, double sy) { return CdSize(sx * v.cx, sy * v.cy); }
double DotProduct(CdSize a, CdSize b) { return a.cx * b.cx + a.cy * b.cy; }
double CrossProduct(CdSize a, CdSize b) { return a.cx * b.cy - a.cy * b.cx; }
double GetLength(CdPoint p) { return p.GetLength(); }
double GetLength(CdSize v) { return v.GetLength(); }
double GetAngle(CdPoint p) { return p.GetAngle(); }
double GetAngle(CdSize v) { return v.GetAngle(); }
double GetDistance(CdPoint a, CdPoint b) { return (a - b).GetLength(); }
// The comparison is exact: both differences must be 0. EqualPoint gives the tolerant comparison.
int IsSamePoint(CdPoint a, CdPoint b) { return (a - b).IsZero(); }
int IsSameSize(CdSize a, CdSize b) { return (a - b).IsZero(); }
CdPoint PolarPoint(double len, double angle) { return CdPoint(len * std::cos(angle), len * std::sin(angle)); }
CdSize PolarSize(double len, double angle) { return CdSize(len * std::cos(angle), len * std::sin(angle)); }

double GetAngleBetween(CdSize a, CdSize b) {
  // A zero vector has no direction, so the turn is reported as 0 rather than measured from atan2's
  // fixed angle of 0.
  if (a.IsZero() || b.IsZero()) return 0;
  return TurnBetween(a.GetAngle(), b.GetAngle());
}

double GetAngleBetween(CdPoint a, CdPoint b) { return GetAngleBetween(CdSize(a), CdSize(b)); }

double GetAngleBetween(CdSize a, CdSize b, double tol) {
  // Each component is compared with tol separately, so (0.5*tol, 0.5*tol) counts as zero even
  // though its length is about 0.71*tol.
  if (a.IsZero(tol) || b.IsZero(tol)) return 0;
  return GetAngleBetween(a, b);
}

double GetAngleBetween(CdPoint a, CdPoint b, double tol) {
  return GetAngleBetween(CdSize(a), CdSize(b), tol);
}

double GetProjectionRatio(CdSize a, CdSize b) {
  if (b.IsZero()) return 0;
  // Returns t such that t*b is a's projection on b. Example: a = (3,4), b = (2,0) gives 6/4 = 1.5,
  // and the projection is (3,0).
  return DotProduct(a, b) / DotProduct(b, b);
}

CdSize GetProjection(CdSize a, CdSize b) { return b * GetProjectionRatio(a, b); }
// The part of a at right angles to b; with the example above, (3,4) - (3,0) = (0,4). When b is
// zero this returns a itself.
CdSize GetPerpendicular(CdSize a, CdSize b) { return a - b * GetProjectionRatio(a, b); }

int DecomposeVector(CdSize a, CdSize b, CdSize* proj, CdSize* perp, double* t) {
  // With b zero, ok is 0, the ratio and projection are 0, and perp receives all of a. Any of the
  // three output pointers may be null.
  int ok = !b.IsZero();
  double ratio = ok ? GetProjectionRatio(a, b) : 0;
  CdSize p = ok ? b * ratio : CdSize();
  if (t) *t = ratio;
  if (proj) *proj = p;
  if (perp) *perp = a - p;
  return ok;
}

int DecomposeVector2(CdSize v, CdSize u, CdSize w, double* alpha, double* beta) {
  // Solves v = alpha*u + beta*w by Cramer's rule. Example: u = (1,0), w = (0,1), v = (2,3) gives c
  // = 1, alpha = 2, beta = 3. Parallel or zero u and w give c = 0, and both outputs become 0.
  double c = CrossProduct(u, w);
  double a = 0, b = 0;
  int ok = c != 0;
  if (ok) {
    a = CrossProduct(v, w) / c;
    b = CrossProduct(u, v) / c;
  }
  if (alpha) *alpha = a;
  if (beta) *beta = b;
  return ok;
}

int DecomposeVector2(CdSize v, CdSize u, CdSize w, CdSize* vu, CdSize* vw) {
  double alpha, beta;
  int ok = DecomposeVector2(v, u, w, &alpha, &beta);
  // When ok is 0, both parts are zero vectors, not u and w scaled by the untouched locals.
  if (vu) *vu = ok ? u * alpha : CdSize();
  if (vw) *vw = ok ? w * beta : CdSize();
  return ok;
}

CdSize GetUnitSize(CdSize v) {
  double len = v.GetLength();
  if (len > 0) return v / len;
  return CdSize();
}

CdSize ResizeVector(CdSize v, double len) { return GetUnitSize(v) * len; }
CdSize ResizeVector(CdSize v, CdSize w) { return ResizeVector(v, w.GetLength()); }

CdSize RotateVector(CdSize v, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  // A positive angle turns (1,0) toward (0,1); for example, pi/2 maps (1,0) to about (0,1).
  return CdSize(c * v.cx - s * v.cy, v.cx * s + c * v.cy);
}

CdSize RotateVector90(CdSize v, int n) {
  // C++ % keeps the sign of n, so n = 7 gives 3 and n = -1 gives -1. Both signs are listed, so any
  // n reaches a case. Case 1 maps (1,0) to (0,1), the same turn as RotateVector by pi/2.
  switch (n % 4) {
    case 1:
    case -3:
      return CdSize(-v.cy, v.cx);
    case 2:
    case -2:
      return CdSize(-v.cx, -v.cy);
    case 3:
    case -1:
      return CdSize(v.cy, -v.cx);
    default:
      return v;
  }
}

CdSize MirrorVector(CdSize a, CdSize axis) {
  CdSize p = GetProjection(a, axis);
  // Equals 2p - a. Example: a = (3,4), axis = (1,0) gives p = (3,0) and result (3,-4). A zero axis
  // makes p zero, so the result is -a.
  return p - (a - p);
}

CdPoint GetMidPoint(CdPoint a, CdPoint b) { return CdPoint((a.x + b.x) * 0.5, (a.y + b.y) * 0.5); }

CdPoint GetCenterPoint(const CdPoint* pts, int n) {
  if (n <= 0 || !pts) return CdPoint();
  CdSize sum;
  // The sum is built from offsets to pts[0], not raw coordinates, which keeps the summed values
  // small far from the origin. Example: (10,0), (12,0), (14,0) give offsets summing to (6,0);
  // divided by 3 that is (2,0), so the centre is (12,0).
  for (int i = 1; i < n; ++i) sum += pts[i] - pts[0];
  return pts[0] + sum / n;
}

CdPoint GetWeightedCenterPoint(const CdPoint* pts, const double* w, int n) {
  if (n <= 0 || !pts || !w) return CdPoint();
  CdSize sum;
  // pts[0]'s own offset is zero, so only its weight enters the total.
  double total = w[0];
  for (int i = 1; i < n; ++i) {
    sum += (pts[i] - pts[0]) * w[i];
    total += w[i];
  }
  // Weights that sum to zero, such as 1 and -1, return the first point instead of dividing by
  // zero.
  if (total == 0) return pts[0];
  return pts[0] + sum / total;
}

CdPoint DividePoint(CdPoint a, double m, CdPoint b, double n) {
  if (m + n == 0) return a;
  // Finds the point dividing a to b in the ratio m:n. Example: a = (0,0), b = (4,0), m = 1, n = 3
  // gives (1,0); m = n gives the midpoint.
  return a + (b - a) * m / (m + n);
}

CdPoint MirrorPoint(CdPoint p, CdPoint c) { return c - (p - c); }
// s = 1 returns p, s = 0 returns c, and s = -1 mirrors p through c.
CdPoint ScalePointAbout(CdPoint c, CdPoint p, double s) { return c + (p - c) * s; }

POINT DPointToPoint(tagDPOINT p) { return POINT{RoundDouble(p.x), RoundDouble(p.y)}; }
SIZE DSizeToSize(tagDSIZE s) { return SIZE{RoundDouble(s.cx), RoundDouble(s.cy)}; }
tagDPOINT PointToDPoint(POINT p) { return tagDPOINT{static_cast<double>(p.x), static_cast<double>(p.y)}; }
tagDSIZE SizeToDSize(SIZE s) { return tagDSIZE{static_cast<double>(s.cx), static_cast<double>(s.cy)}; }

namespace {

template <typename From, typename To, typename Convert>
void ConvertArray(const From* src, To* dst, int n, Convert convert) {
  // A null array does nothing, and n <= 0 converts nothing; dst must hold n elements.
  if (!src || !dst) return;
  for (int i = 0; i < n; ++i) dst[i] = convert(src[i]);
}

}  // namespace

void DPointToPoint(const tagDPOINT* src, POINT* dst, int n) {
  ConvertArray(src, dst, n, [](tagDPOINT p) { return DPointToPoint(p); });
}

void DSizeToSize(const tagDSIZE* src, SIZE* dst, int n) {
  ConvertArray(src, dst, n, [](tagDSIZE s) { return DSizeToSize(s); });
}

void PointToDPoint(const POINT* src, tagDPOINT* dst, int n) {
  ConvertArray(src, dst, n, [](POINT p) { return PointToDPoint(p); });
}

void SizeToDSize(const SIZE* src, tagDSIZE* dst, int n) {
  ConvertArray(src, dst, n, [](SIZE s) { return SizeToDSize(s); });
}

// ---- Integer points --------------------------------------------------------
POINT operator+(POINT a, POINT b) { return POINT{WrapAdd(a.x, b.x), WrapAdd(a.y, b.y)}; }
POINT operator-(POINT a, POINT b) { return POINT{WrapSub(a.x, b.x), WrapSub(a.y, b.y)}; }
int DotProduct(int ax, int ay, int bx, int by) { return WrapAdd(WrapMul(ax, bx), WrapMul(ay, by)); }
int CrossProduct(int ax, int ay, int bx, int by) { return WrapSub(WrapMul(ax, by), WrapMul(ay, bx)); }

// Arithmetic shifts; the sum of the halves never leaves the int range.
int HalfSum(int a, int b) { return (a >> 1) + (b >> 1) + (a & b & 1); }

// HalfSum rounds toward minus infinity and never forms a + b. For example, (3,5) gives 4, (3,4)
// gives 3, and (-3,-4) gives -2 + -2 + 0 = -4.
POINT GetMidPoint(POINT a, POINT b) { return POINT{HalfSum(a.x, b.x), HalfSum(a.y, b.y)}; }
// This has the same form as the double MirrorPoint, built from the POINT operators above, so it
// goes through WrapSub rather than the built-in minus.
POINT MirrorPoint(POINT p, POINT c) { return c - (p - c); }

namespace {

// The double length plus 0.5, truncated; the length is never negative, so
// this is RoundDouble with its saturation.
int RoundedLength(double cx, double cy) { return RoundDouble(std::sqrt(cx * cx + cy * cy)); }

}  // namespace

// The squares are taken in double, so large coordinates do not overflow int. Examples: (3,4) gives
// 5, and (1,1) gives 1.414 + 0.5, truncated to 1.
int GetLength(POINT p) { return RoundedLength(p.x, p.y); }
int GetLength(SIZE s) { return RoundedLength(s.cx, s.cy); }
double GetAngle(POINT p) { return AngleOf(p.x, p.y); }
double GetAngle(SIZE s) { return AngleOf(s.cx, s.cy); }
// The int constructors of CdPoint and CdSize carry the values over, so the zero-vector rule of the
// double form applies here too.
double GetAngleBetween(POINT a, POINT b) { return GetAngleBetween(CdPoint(a.x, a.y), CdPoint(b.x, b.y)); }
double GetAngleBetween(SIZE a, SIZE b) { return GetAngleBetween(CdSize(a.cx, a.cy), CdSize(b.cx, b.cy)); }

// ---- Scalars and tolerances ------------------------------------------------
double DoubleMod(double a, double b) {
  // The remainder takes the sign of a, like fmod. Examples: 7.5 mod 2 gives q = 3.75, n = 3,
  // result 1.5; -7.5 mod 2 gives -1.5. b of 0 returns a unchanged.
  if (b == 0) return a;
  double q = a / b;
  // Only a finite b and a quotient whose truncation is a 32-bit integer give
  // n; the rest (also NaN and infinities) take the exact remainder.  An
  // infinite b would make a - 0 b NaN.
  if (!std::isfinite(b) || !(q > -2147483649.0 && q < 2147483648.0)) return std::fmod(a, b);
  int n = static_cast<int>(q);
  return a - n * b;
}

// The absolute value of tol is used, so a negative tolerance acts like a positive one, and the
// bound is inclusive.
int EqualDouble(double a, double b, double tol) { return !(std::fabs(a - b) > std::fabs(tol)); }

int EqualPoint(tagDPOINT a, tagDPOINT b, double tol) {
  // Each axis is tested on its own, a box test: (0,0) and (0.1,0.1) are equal at tol 0.1, although
  // they are about 0.141 apart.
  return EqualDouble(a.x, b.x, tol) && EqualDouble(a.y, b.y, tol);
}
