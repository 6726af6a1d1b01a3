#pragma once
// The integer linear map (CMatrix) and the integer parallelogram frame
// (CParallelogram) on the platform's POINT and RECT: the counterparts of the
// double CdMatrix and CdParallelogram of pellax/transform.h, which convert to
// and from them.
//
// Their own arithmetic is 32-bit: determinants, images, cross products,
// bounds, corners and moves wrap as 32-bit integers where the exact result
// leaves the range (computed on unsigned values, never a signed overflow).
// Whatever needs fractions is worked out by the double classes and comes back
// through RoundDouble, which saturates.
#include "pellax/export.h"
#include "platform/windef.h"

// A linear map held as the images u and v of the unit vectors (1, 0) and
// (0, 1): the image of (x, y) is x u + y v.
class PELLAX_API CMatrix {
 public:
  // The identity.
  CMatrix();
  CMatrix(int ux, int uy, int vx, int vy);
  CMatrix(POINT u, POINT v);
  CMatrix(const CMatrix& other) = default;
  CMatrix& operator=(const CMatrix& other) = default;

  POINT GetU() const;
  POINT GetV() const;
  void SetU(int x, int y);
  void SetV(int x, int y);

  void SetIdentity();
  // All four integers compared.
  int IsIdentity() const;
  int IsZero() const;
  // u.x v.y - u.y v.x.
  int GetDeterminant() const;
  int IsSingular() const;

  // (x u.x + y v.x, x u.y + y v.y).
  POINT Apply(int x, int y) const;
  // a u + b v in doubles, rounded.
  POINT Apply(double a, double b) const;
  // 1 when (x, y) lies in the parallelogram spanned by u and v from (0, 0),
  // borders included, whichever the orientation of (u, v).  With integer
  // cross products a = u x v, b = u x w, c = w x v (all negated when a < 0),
  // w is inside when 0 <= b <= a and 0 <= c <= a; a singular matrix accepts
  // only the vectors with b = c = 0.
  int IsInside(int x, int y) const;
  // The bounds of that parallelogram: the negative x parts of u and v summed
  // make left, the others right; the same in y for top and bottom.
  RECT GetBoundRect() const;

 private:
  int m_ux, m_uy, m_vx, m_vy;
};

// All four integers equal.
PELLAX_API int IsSameMatrix(const CMatrix& a, const CMatrix& b);

// A parallelogram with its corners origin, origin + u, origin + u + v and
// origin + v.  As a map it takes (a, b) to origin + a u + b v.
class PELLAX_API CParallelogram {
 public:
  // Leaves the six integers unset, as a plain record does.
  CParallelogram() = default;
  CParallelogram(int ux, int uy, int vx, int vy, int ox, int oy);
  CParallelogram(POINT origin, POINT u, POINT v);
  // Origin (x1, y1), u = (x2 - x1, 0), v = (0, y2 - y1).
  CParallelogram(int x1, int y1, int x2, int y2);
  // Origin (left, top), u = (right - left, 0), v = (0, bottom - top).
  explicit CParallelogram(const RECT& rect);

  void Set(int ux, int uy, int vx, int vy, int ox, int oy);
  void Set(POINT origin, POINT u, POINT v);

  POINT GetOrigin() const;
  POINT GetU() const;
  POINT GetV() const;
  void SetOrigin(int x, int y);
  void SetU(int x, int y);
  void SetV(int x, int y);
  // Moves the origin; u and v stay.
  void Offset(int dx, int dy);
  void Offset(SIZE d);

  int IsAxisAligned() const;
  // Of (u, v).
  int GetDeterminant() const;
  int IsPositive() const;
  int IsSingular() const;
  // u and v both (0, 0).
  int IsZero() const;

  // n mod 4 with the sign of n: 0 the origin, 1 or -3 origin + u, 2 or -2
  // origin + u + v, 3 or -1 origin + v.
  POINT GetCorner(int n) const;
  // (ox, oy, ox + u.x + v.x, oy + u.y + v.y): the frame's rectangle when it
  // is axis-aligned with u.x and v.y not negative.
  RECT ToRect() const;
  // The matrix's bounds moved by the origin.
  RECT GetBoundRect() const;
  // CMatrix::IsInside of (x, y) - origin.
  int IsInside(int x, int y) const;
  // origin + a u + b v in doubles, rounded.
  POINT GetPointAt(double a, double b) const;
  // The frame coordinates a, b of the point (x, y): (x, y) = origin + a u +
  // b v.  0 with a = b = 0 when (u, v) is singular, else 1.  Null pointers
  // are skipped.
  int GetCoordinates(int x, int y, double* a, double* b) const;
  // The same for the vector w, without the origin: w = a u + b v.
  int GetCoordinates(SIZE w, double* a, double* b) const;
  // The vector (x, y) split into its components a u and b v, each rounded;
  // 0 with both (0, 0) when (u, v) is singular, else 1.  Null pointers are
  // skipped.
  int GetComponents(int x, int y, POINT* wu, POINT* wv) const;

 private:
  int m_ux, m_uy, m_vx, m_vy;
  int m_ox, m_oy;
};

// Origin, u and v equal.
PELLAX_API int IsSameParallelogram(const CParallelogram& a, const CParallelogram& b);
