#pragma once
// Points and displacement vectors in double precision, the functions that
// combine them, the tolerance predicates, the integer point functions on the
// platform's POINT and SIZE, and the one rounding rule by which every double
// coordinate of the library becomes an integer coordinate.
//
// Angles are in radians throughout.  No function reports an error: degenerate
// input (a zero vector, a parallel basis, a null array) has a defined result.
#include "pellax/export.h"
#include "platform/windef.h"

// Degree and radian factors, fixed when the library is loaded: pi / 180 and
// its reciprocal.  Every conversion between degrees and radians multiplies by
// one of them.
extern PELLAX_API const double g_dPiDiv180;
extern PELLAX_API const double g_d180DivPi;

struct tagDPOINT {
  double x;
  double y;
};

struct tagDSIZE {
  double cx;
  double cy;
};

// The rounding rule of the library: 0.5 is added to a value >= 0 and
// subtracted from a negative one, then the value is truncated toward zero, so
// halves go away from zero (2.5 gives 3, -2.5 gives -3).  The result
// saturates: NaN gives 0, and values beyond the 32-bit range give INT_MAX or
// INT_MIN.
PELLAX_API int RoundDouble(double value);

// A point.  Value semantics; no fields beyond those of tagDPOINT.
class PELLAX_API CdPoint : public tagDPOINT {
 public:
  CdPoint();
  CdPoint(double x, double y);
  CdPoint(int x, int y);
  CdPoint(tagDPOINT point);

  // Each coordinate through RoundDouble.
  POINT ToPoint() const;
  CdPoint& SetZero();

  CdPoint& operator+=(const tagDPOINT& other);
  CdPoint& operator-=(const tagDPOINT& other);
  CdPoint& operator*=(double s);
  // Division by 0 leaves the point unchanged.
  CdPoint& operator/=(double s);
  CdPoint operator-() const;

  // Length and angle of the point taken as a vector from (0, 0).
  double GetLength() const;
  // atan2(y, x); 0 when both coordinates are exactly 0 (also for -0.0).
  double GetAngle() const;
  // Both coordinates equal 0 exactly.
  int IsZero() const;
  // 0 when abs(x) > tol or abs(y) > tol, else 1.  A negative tol is not made
  // positive, so it always gives 0.
  int IsZero(double tol) const;

  void Offset(double dx, double dy);
};

// A displacement: the difference of two points.
class PELLAX_API CdSize : public tagDSIZE {
 public:
  CdSize();
  CdSize(double cx, double cy);
  CdSize(int cx, int cy);
  CdSize(tagDSIZE size);
  // The vector from (0, 0) to the point.  Explicit, so that a point never
  // turns into a vector unasked.
  explicit CdSize(tagDPOINT point);

  // The point (cx, cy).
  operator tagDPOINT() const;
  // Each coordinate through RoundDouble.
  SIZE ToPoint() const;
  CdSize& SetZero();

  CdSize& operator+=(const tagDSIZE& other);
  CdSize& operator-=(const tagDSIZE& other);
  CdSize& operator*=(double s);
  // Division by 0 leaves the vector unchanged.
  CdSize& operator/=(double s);
  CdSize operator-() const;

  double GetLength() const;
  // atan2(cy, cx); 0 when both coordinates are exactly 0 (also for -0.0).
  double GetAngle() const;
  int IsZero() const;
  int IsZero(double tol) const;
};

static_assert(sizeof(CdPoint) == sizeof(tagDPOINT), "a CdPoint is a tagDPOINT");
static_assert(sizeof(CdSize) == sizeof(tagDSIZE), "a CdSize is a tagDSIZE");
static_assert(sizeof(tagDPOINT) == 16 && sizeof(tagDSIZE) == 16, "two doubles");

// ---- Points and vectors ----------------------------------------------------
PELLAX_API CdSize operator-(CdPoint a, CdPoint b);
PELLAX_API CdPoint operator+(CdPoint p, CdSize v);
PELLAX_API CdPoint operator-(CdPoint p, CdSize v);
PELLAX_API CdSize operator+(CdSize a, CdSize b);
PELLAX_API CdSize operator-(CdSize a, CdSize b);
PELLAX_API CdSize operator*(CdSize v, double s);
PELLAX_API CdSize operator*(double s, CdSize v);
// v multiplied by 1 / s: no guard, so s = 0 yields infinities.
PELLAX_API CdSize operator/(CdSize v, double s);

PELLAX_API CdPoint ScalePoint(CdPoint p, double sx, double sy);
PELLAX_API CdSize ScaleSize(CdSize v, double sx, double sy);
PELLAX_API double DotProduct(CdSize a, CdSize b);
PELLAX_API double CrossProduct(CdSize a, CdSize b);
PELLAX_API double GetLength(CdPoint p);
PELLAX_API double GetLength(CdSize v);
PELLAX_API double GetAngle(CdPoint p);
PELLAX_API double GetAngle(CdSize v);
PELLAX_API double GetDistance(CdPoint a, CdPoint b);
// Exact comparisons: a - b is exactly zero.
PELLAX_API int IsSamePoint(CdPoint a, CdPoint b);
PELLAX_API int IsSameSize(CdSize a, CdSize b);
// (len cos angle, len sin angle).
PELLAX_API CdPoint PolarPoint(double len, double angle);
PELLAX_API CdSize PolarSize(double len, double angle);

// The signed turn from a to b in (-pi, pi], positive from the first axis
// toward the second; 0 when either is exactly zero, or with tol when either
// IsZero(tol).  Points are taken as vectors from (0, 0).
PELLAX_API double GetAngleBetween(CdSize a, CdSize b);
PELLAX_API double GetAngleBetween(CdPoint a, CdPoint b);
PELLAX_API double GetAngleBetween(CdSize a, CdSize b, double tol);
PELLAX_API double GetAngleBetween(CdPoint a, CdPoint b, double tol);

// t = (a . b) / (b . b), 0 when b is exactly zero.
PELLAX_API double GetProjectionRatio(CdSize a, CdSize b);
// b t, and a - b t.
PELLAX_API CdSize GetProjection(CdSize a, CdSize b);
PELLAX_API CdSize GetPerpendicular(CdSize a, CdSize b);
// Splits a into its projection on b and the perpendicular rest; 0 (with
// t = 0, proj = 0, perp = a) when b is exactly zero, else 1.  Each pointer may
// be null.
PELLAX_API int DecomposeVector(CdSize a, CdSize b, CdSize* proj, CdSize* perp, double* t);
// alpha, beta with v = alpha u + beta w; 0 with alpha = beta = 0 when u and w
// are parallel.  The coefficients are written, where the pointers are not
// null, also on failure.
PELLAX_API int DecomposeVector2(CdSize v, CdSize u, CdSize w, double* alpha, double* beta);
// The same as the component vectors alpha u and beta w.
PELLAX_API int DecomposeVector2(CdSize v, CdSize u, CdSize w, CdSize* vu, CdSize* vw);
// v / |v|, or (0, 0) for a zero vector.
PELLAX_API CdSize GetUnitSize(CdSize v);
PELLAX_API CdSize ResizeVector(CdSize v, double len);
// v brought to the length of w.
PELLAX_API CdSize ResizeVector(CdSize v, CdSize w);
PELLAX_API CdSize RotateVector(CdSize v, double angle);
// v turned by n quarter turns (negative n turns the other way).
PELLAX_API CdSize RotateVector90(CdSize v, int n);
// The mirror image of a across the direction of axis.
PELLAX_API CdSize MirrorVector(CdSize a, CdSize axis);

PELLAX_API CdPoint GetMidPoint(CdPoint a, CdPoint b);
// The mean of n points, taken relative to the first; (0, 0) for n <= 0 or
// a null array.
PELLAX_API CdPoint GetCenterPoint(const CdPoint* pts, int n);
// The mean of n points weighted by w; pts[0] when the weights sum to 0;
// (0, 0) for n <= 0 or a null array.
PELLAX_API CdPoint GetWeightedCenterPoint(const CdPoint* pts, const double* w, int n);
// The point dividing a->b in the ratio m : n; a when m + n is 0.
PELLAX_API CdPoint DividePoint(CdPoint a, double m, CdPoint b, double n);
// The mirror image of p through c.
PELLAX_API CdPoint MirrorPoint(CdPoint p, CdPoint c);
// c + (p - c) s.
PELLAX_API CdPoint ScalePointAbout(CdPoint c, CdPoint p, double s);

// Conversions: to integers through RoundDouble, from integers exactly.  The
// array forms convert n elements, nothing for n <= 0 or a null array.
PELLAX_API POINT DPointToPoint(tagDPOINT p);
PELLAX_API SIZE DSizeToSize(tagDSIZE s);
PELLAX_API tagDPOINT PointToDPoint(POINT p);
PELLAX_API tagDSIZE SizeToDSize(SIZE s);
PELLAX_API void DPointToPoint(const tagDPOINT* src, POINT* dst, int n);
PELLAX_API void DSizeToSize(const tagDSIZE* src, SIZE* dst, int n);
PELLAX_API void PointToDPoint(const POINT* src, tagDPOINT* dst, int n);
PELLAX_API void SizeToDSize(const SIZE* src, tagDSIZE* dst, int n);

// ---- Integer points --------------------------------------------------------
// 32-bit arithmetic: sums, differences and products wrap as 32-bit integers.
PELLAX_API POINT operator+(POINT a, POINT b);
PELLAX_API POINT operator-(POINT a, POINT b);
PELLAX_API int DotProduct(int ax, int ay, int bx, int by);
PELLAX_API int CrossProduct(int ax, int ay, int bx, int by);
// floor((a + b) / 2), without overflow.
PELLAX_API int HalfSum(int a, int b);
// Per coordinate HalfSum.
PELLAX_API POINT GetMidPoint(POINT a, POINT b);
// c - (p - c).
PELLAX_API POINT MirrorPoint(POINT p, POINT c);
// The double length plus 0.5, truncated (saturating as RoundDouble).
PELLAX_API int GetLength(POINT p);
PELLAX_API int GetLength(SIZE s);
PELLAX_API double GetAngle(POINT p);
PELLAX_API double GetAngle(SIZE s);
PELLAX_API double GetAngleBetween(POINT a, POINT b);
PELLAX_API double GetAngleBetween(SIZE a, SIZE b);

// ---- Scalars and tolerances ------------------------------------------------
// a - n b with n = a / b truncated to a 32-bit integer; a when b is 0.  When
// the quotient is beyond the 32-bit range or not finite, or b is infinite,
// the exact remainder std::fmod(a, b).  The result has the sign of a.
PELLAX_API double DoubleMod(double a, double b);
// 0 when |a - b| > |tol|, else 1: the sign of tol does not matter.
PELLAX_API int EqualDouble(double a, double b, double tol);
// EqualDouble for x and for y with the same tol.
PELLAX_API int EqualPoint(tagDPOINT a, tagDPOINT b, double tol);
