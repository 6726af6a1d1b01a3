#pragma once
// Plane transforms in double precision:
//   CdMatrix         a linear map, held as the images u and v of the unit
//                    vectors (1, 0) and (0, 1), so u and v are its columns;
//   CTransform       a CdMatrix applied about a centre, which stays fixed;
//   CdParallelogram  a CdMatrix plus an origin: as a map p goes to M p +
//                    origin; as a figure the parallelogram with the corners
//                    origin, origin + u, origin + u + v and origin + v.
//
// Composition order: "A followed by B" applies A first.  Compose(B) on A
// makes A followed by B, and Multiply(a, b) is a followed by b; this holds
// for CdMatrix and CdParallelogram.  CTransform::Compose keeps a rule of its
// own (see there).
//
// A matrix is singular when its determinant is exactly 0.  It has no inverse:
// Invert reports 0 and changes nothing, and whatever is built on the inverse
// (GetInverse, InverseApply, ComposeInverse, Divide, MultiplyInverse, Power
// with a negative exponent) goes on with the matrix unchanged.  Nothing
// throws; NaN and infinite entries give NaN or infinite results, and every
// conversion to integers goes through RoundDouble.
#include "pellax/dpoint.h"
#include "pellax/drect.h"
#include "pellax/export.h"
#include "pellax/intframe.h"
#include "platform/windef.h"

class PELLAX_API CdMatrix {
 public:
  // The identity.
  CdMatrix();
  CdMatrix(int ux, int uy, int vx, int vy);
  CdMatrix(double ux, double uy, double vx, double vy);
  CdMatrix(CdSize u, CdSize v);
  CdMatrix(const CdMatrix& other) = default;
  CdMatrix& operator=(const CdMatrix& other) = default;

  CdSize GetU() const;
  CdSize GetV() const;
  // The stored v itself.
  CdSize& GetV();
  void SetU(CdSize u);
  void SetV(CdSize v);
  void Set(CdSize u, CdSize v);
  // Each of the four numbers through RoundDouble.
  CMatrix ToMatrix() const;

  void SetIdentity();
  // Exact comparisons.
  int IsIdentity() const;
  // u.cy = 0 and v.cx = 0.
  int IsAxisAligned() const;
  // Axis-aligned with u.cx > 0 and v.cy > 0.
  int IsPositiveAxisAligned() const;
  int IsZero() const;
  // u.cx v.cy - u.cy v.cx.
  double GetDeterminant() const;
  int IsPositive() const;
  int IsNegative() const;
  int IsSingular() const;

  // w.cx u + w.cy v.
  CdSize Apply(CdSize w) const;
  // a u + b v.
  CdSize ApplyXY(double a, double b) const;
  // Apply on GetInverse: the matrix itself when it is singular.
  CdSize InverseApply(CdSize w) const;
  // a, b with w = a u + b v; 0 with a = b = 0 when singular, else 1.  Null
  // pointers are skipped (also in the forms below).
  int GetCoordinates(CdSize w, double* a, double* b) const;
  // The components a u and b v of w; (0, 0) each when singular.
  int GetComponents(CdSize w, CdSize* wu, CdSize* wv) const;
  int GetCoordinates(int x, int y, double* a, double* b) const;
  // wu = a u rounded; wv = (x, y) - wu in 32-bit integers (wrapping), so the
  // two add up to (x, y) exactly.
  int GetComponents(int x, int y, POINT* wu, SIZE* wv) const;
  // 1 when w lies in the parallelogram spanned by u and v from (0, 0),
  // borders included, whichever the orientation of (u, v).  With a = u x v,
  // b = u x w and c = w x v (all negated when a < 0), w is inside when
  // 0 <= b <= a and 0 <= c <= a.  A singular matrix accepts only the vectors
  // with b = c = 0; NaN is never inside.
  int IsInside(CdSize w) const;
  // The rectangle (left, top, right, bottom) bounding that parallelogram:
  // the negative x parts of u and v summed make left, the others right; the
  // same in y for top and bottom.
  CdRect GetBoundRect() const;
  // atan(u . v / |det|), and pi/2 for a singular matrix: 0 for perpendicular
  // u and v.  The magnitude of the determinant is taken, so a mirroring
  // matrix gets the skew of its mirror image.
  double GetSkewAngle() const;
  // The signed turn from u to v (GetAngleBetween).
  double GetAxisAngle() const;
  // u cos(angle) + v sin(angle): the image of the unit vector at that angle.
  CdSize GetUnitImage(double angle) const;
  CdSize GetUnitImageDeg(double degrees) const;
  // The angle of InverseApply(w), in radians or degrees.
  double GetInverseAngle(CdSize w) const;
  double GetInverseAngleDeg(CdSize w) const;

  // In place: 0 when singular (unchanged), else 1.  The diagonal entries
  // change places, the other two change sign, and all four are divided by
  // the determinant.
  int Invert();
  // A copy, inverted; a singular matrix comes back unchanged.
  CdMatrix GetInverse() const;
  // This becomes this followed by q.  q comes by value, so it may be this
  // matrix itself.
  void Compose(CdMatrix q);
  // This followed by the inverse of q.
  void ComposeInverse(CdMatrix q);
  // The n-th power in place: the identity for 0; for n < 0 the inverse
  // raised to |n| (a singular matrix is raised as it is).  Worked by
  // repeated squaring, so that every n, INT_MIN included, takes at most 62
  // compositions.
  void Power(int n);

 private:
  CdSize m_u;
  CdSize m_v;
};

// u and v equal exactly, and its negation.
PELLAX_API int IsSameMatrix(CdMatrix a, CdMatrix b);
PELLAX_API int IsNotSameMatrix(CdMatrix a, CdMatrix b);
PELLAX_API CdMatrix GetInverse(CdMatrix m);
// a followed by b.
PELLAX_API CdMatrix Multiply(CdMatrix a, CdMatrix b);
// a followed by the inverse of b.
PELLAX_API CdMatrix Divide(CdMatrix a, CdMatrix b);
// The inverse of a followed by b.
PELLAX_API CdMatrix MultiplyInverse(CdMatrix a, CdMatrix b);
PELLAX_API CdMatrix Power(CdMatrix m, int n);

class CdParallelogram;

// A matrix applied about a centre: p goes to center + M (p - center).
class PELLAX_API CTransform {
 public:
  // The identity about (0, 0).
  CTransform();
  CTransform(CdPoint center, CdMatrix m);
  CTransform(const CTransform& other) = default;
  CTransform& operator=(const CTransform& other) = default;

  CdPoint GetCenter() const;
  CdMatrix GetMatrix() const;
  void SetCenter(CdPoint center);
  void SetMatrix(CdMatrix m);

  CdPoint Apply(CdPoint p) const;
  // center + M.InverseApply(p - center).
  CdPoint InverseApply(CdPoint p) const;
  // The matrix alone.
  CdSize ApplyToVector(CdSize w) const;
  CdSize InverseApplyToVector(CdSize w) const;
  double GetDeterminant() const;
  int IsPositive() const;
  int IsSingular() const;

  // The matrix inverted (0 and unchanged when singular); the centre stays.
  int Invert();
  CTransform GetInverse() const;

  // Moves the centre to t.Apply(center) and makes the matrix M followed by
  // t's matrix; returns the centre's displacement t.Apply(center) - center.
  // This is not "this followed by t": the new matrix acts about the moved
  // centre.  The identity about (0, 0) composed with the half turn about
  // (10, 0) becomes the half turn about (20, 0), which maps (0, 0) to
  // (40, 0), where the half turn alone maps it to (20, 0).  t comes by value,
  // so it may be this transform itself.
  CdSize Compose(CTransform t);
  // The same rule with a frame: the centre moves to f.Apply(center), the
  // matrix becomes M followed by f's matrix.
  CdSize Compose(CdParallelogram f);
  // The equal frame: matrix M, origin center - M center.
  CdParallelogram ToParallelogram() const;

 private:
  CdMatrix m_matrix;
  CdPoint m_center;
};

class PELLAX_API CdParallelogram {
 public:
  // The identity matrix at the origin (0, 0).
  CdParallelogram();
  CdParallelogram(CdPoint origin, CdMatrix m);
  CdParallelogram(CdPoint origin, CdSize u, CdSize v);
  // Origin (x1, y1), u = (x2 - x1, 0), v = (0, y2 - y1).
  CdParallelogram(double x1, double y1, double x2, double y2);
  // Origin (left, top), u = (width, 0), v = (0, height); the rectangle is
  // taken as it stands, not reordered.
  explicit CdParallelogram(const CdRect& rect);
  // The frame that maps every point as t does: t's matrix, origin
  // t.Apply((0, 0)).
  explicit CdParallelogram(const CTransform& t);
  // The integer frame's six numbers as doubles.
  explicit CdParallelogram(const CParallelogram& frame);
  CdParallelogram(const CdParallelogram& other) = default;
  CdParallelogram& operator=(const CdParallelogram& other) = default;

  CdPoint GetOrigin() const;
  CdSize GetU() const;
  CdSize GetV() const;
  void SetOrigin(CdPoint origin);
  void SetU(CdSize u);
  void SetV(CdSize v);
  void Set(CdPoint origin, CdSize u, CdSize v);
  // Moves the origin; u and v stay.
  void Offset(double dx, double dy);
  void Offset(CdSize d);

  // The identity matrix at (0, 0), compared exactly.
  void SetIdentity();
  int IsIdentity() const;
  // Of the matrix part.
  int IsAxisAligned() const;
  double GetDeterminant() const;
  int IsPositive() const;
  int IsSingular() const;
  int IsZero() const;

  // M p + origin.
  CdPoint Apply(CdPoint p) const;
  CdPoint Apply(double x, double y) const;
  // M.InverseApply(q - origin).
  CdPoint InverseApply(CdPoint q) const;
  // The matrix alone.
  CdSize ApplyToVector(CdSize w) const;
  CdSize InverseApplyToVector(CdSize w) const;
  // origin + a u + b v.
  CdPoint GetPointAt(double a, double b) const;
  // The frame coordinates of p: p = origin + a u + b v.  0 with a = b = 0
  // when singular, else 1; null pointers are skipped.
  int GetCoordinates(CdPoint p, double* a, double* b) const;
  // CdMatrix::IsInside of p - origin: borders included.
  int IsInside(CdPoint p) const;
  // n mod 4 with the sign of n: 0 the origin, 1 or -3 origin + u, 2 or -2
  // origin + u + v, 3 or -1 origin + v.
  CdPoint GetCorner(int n) const;
  // origin + (u + v) / 2.
  CdPoint GetCenterPoint() const;
  // The matrix's bounds moved by the origin.
  CdRect GetBoundRect() const;
  // The rectangle with the corners origin and origin + u + v, not
  // reordered: meaningful for an axis-aligned frame.
  CdRect ToRect() const;
  // The origin and the four numbers of the matrix through RoundDouble.
  CParallelogram ToParallelogram() const;

  // The matrix inverted and the origin made the inverse image of (0, 0);
  // 0 with nothing changed (the origin neither) when singular, else 1.
  int Invert();
  CdParallelogram GetInverse() const;
  // This becomes this followed by f: origin f.Apply(origin), matrix M
  // followed by f's.  f comes by value, so it may be this frame itself.
  void Compose(CdParallelogram f);
  // This followed by the inverse of f.
  void ComposeInverse(CdParallelogram f);
  // As CdMatrix::Power, with this class's Compose and Invert.
  void Power(int n);

 private:
  CdMatrix m_matrix;
  CdPoint m_origin;
};

// IsSamePoint of the origins and IsSameMatrix.
PELLAX_API int IsSameParallelogram(CdParallelogram a, CdParallelogram b);
PELLAX_API CdParallelogram GetInverse(CdParallelogram f);
// f followed by g.
PELLAX_API CdParallelogram Multiply(CdParallelogram f, CdParallelogram g);
// f followed by the inverse of g.
PELLAX_API CdParallelogram Divide(CdParallelogram f, CdParallelogram g);
// The inverse of f followed by g.
PELLAX_API CdParallelogram MultiplyInverse(CdParallelogram f, CdParallelogram g);
PELLAX_API CdParallelogram Power(CdParallelogram f, int n);
