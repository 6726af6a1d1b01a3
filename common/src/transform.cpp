// Double matrices, transforms about a centre and parallelogram frames.
#include "pellax/transform.h"

#include <cmath>
#include <initializer_list>

#include "frameparts.h"
#include "intwrap.h"

using pellax::CornerIndex;
using pellax::RaiseToPower;
using pellax::WrapSub;

namespace {

// pi/2, returned by GetSkewAngle when the columns give a zero determinant.
const double kHalfPi = 1.5707963267948966;

// Reads a displacement as a point with the same coordinates, where a vector result must become a
// position.
CdPoint AsPoint(CdSize s) { return CdPoint(s.cx, s.cy); }

// Keeps only the linear part of a frame; the origin is dropped.
CdMatrix MatrixOf(const CdParallelogram& f) { return CdMatrix(f.GetU(), f.GetV()); }

// The free forms of composition, the same for matrices and frames.
template <typename T>
T MultiplyOf(T a, T b) {
  // Works on the by-value copy, so the caller's a is unchanged; the result applies a first and
  // then b, since Compose puts its argument after the current map.
  a.Compose(b);
  return a;
}

template <typename T>
T DivideOf(T a, T b) {
  // Gives a followed by the inverse of b.
  a.ComposeInverse(b);
  return a;
}

template <typename T>
T InverseOf(T a) {
  // Invert's result is ignored, and a singular a is left unchanged by its Invert, so it comes back
  // as it went in.
  a.Invert();
  return a;
}

template <typename T>
T MultiplyInverseOf(T a, T b) {
  // Inverse of a first, then b; with a scaling by 2 and b the identity the result scales by 0.5.
  return MultiplyOf(InverseOf(a), b);
}

template <typename T>
T PowerOf(T a, int n) {
  a.Power(n);
  return a;
}

// Moves the centre to its image and tells the move.
CdSize MoveCenter(CdPoint& center, CdPoint moved) {
  // Centre (1, 1) and image (4, 5) give the move (3, 4), and the centre becomes (4, 5).
  CdSize d = moved - center;
  center = moved;
  return d;
}

}  // namespace

// ---- CdMatrix --------------------------------------------------------------
CdMatrix::CdMatrix() : m_u(1.0, 0.0), m_v(0.0, 1.0) {}
// u and v are the columns: ApplyXY maps (a, b) to a*u + b*v, so u is the image of (1, 0) and v of
// (0, 1), and the default constructor is the identity. Ints are widened with no rounding.
CdMatrix::CdMatrix(int ux, int uy, int vx, int vy) : m_u(ux, uy), m_v(vx, vy) {}
CdMatrix::CdMatrix(double ux, double uy, double vx, double vy) : m_u(ux, uy), m_v(vx, vy) {}
CdMatrix::CdMatrix(CdSize u, CdSize v) : m_u(u), m_v(v) {}

CdSize CdMatrix::GetU() const { return m_u; }
CdSize CdMatrix::GetV() const { return m_v; }
// The non-const overload gives writable access to v in place, without going through SetV.
CdSize& CdMatrix::GetV() { return m_v; }
void CdMatrix::SetU(CdSize u) { m_u = u; }
void CdMatrix::SetV(CdSize v) { m_v = v; }

void CdMatrix::Set(CdSize u, CdSize v) {
  m_u = u;
  m_v = v;
}

CMatrix CdMatrix::ToMatrix() const {
  // Each of the four components is rounded on its own with RoundDouble.
  return CMatrix(RoundDouble(m_u.cx), RoundDouble(m_u.cy), RoundDouble(m_v.cx), RoundDouble(m_v.cy));
}

void CdMatrix::SetIdentity() { Set(CdSize(1.0, 0.0), CdSize(0.0, 1.0)); }

// Exact comparisons with no tolerance, so RotateMatrix(2*pi), whose sine terms are tiny but not 0
// in doubles, is not the identity.
int CdMatrix::IsIdentity() const { return m_u.cx == 1 && m_u.cy == 0 && m_v.cx == 0 && m_v.cy == 1; }
// Only the off-diagonal terms are checked, so zero or negative scales still count;
// IsPositiveAxisAligned also requires both diagonal terms above 0.
int CdMatrix::IsAxisAligned() const { return m_u.cy == 0 && m_v.cx == 0; }
int CdMatrix::IsPositiveAxisAligned() const { return IsAxisAligned() && m_u.cx > 0 && m_v.cy > 0; }
int CdMatrix::IsZero() const { return m_u.IsZero() && m_v.IsZero(); }
// The cross product of the two columns; IsPositive, IsNegative and IsSingular compare it with 0
// exactly.
double CdMatrix::GetDeterminant() const { return CrossProduct(m_u, m_v); }
int CdMatrix::IsPositive() const { return GetDeterminant() > 0; }
int CdMatrix::IsNegative() const { return GetDeterminant() < 0; }
int CdMatrix::IsSingular() const { return GetDeterminant() == 0; }

CdSize CdMatrix::Apply(CdSize w) const { return ApplyXY(w.cx, w.cy); }

// u=(2,0), v=(0,3) map (1,1) to (2,3).
CdSize CdMatrix::ApplyXY(double a, double b) const {
  return CdSize(a * m_u.cx + b * m_v.cx, a * m_u.cy + b * m_v.cy);
}

// For a singular matrix GetInverse returns it unchanged, so the result is then the forward image.
CdSize CdMatrix::InverseApply(CdSize w) const { return GetInverse().Apply(w); }

// Splits w along u and v through DecomposeVector2 and returns its int result as is.
int CdMatrix::GetCoordinates(CdSize w, double* a, double* b) const { return DecomposeVector2(w, m_u, m_v, a, b); }

int CdMatrix::GetComponents(CdSize w, CdSize* wu, CdSize* wv) const {
  return DecomposeVector2(w, m_u, m_v, wu, wv);
}

int CdMatrix::GetCoordinates(int x, int y, double* a, double* b) const {
  return GetCoordinates(CdSize(x, y), a, b);
}

// Only a is found in doubles; the u part is rounded with DPointToPoint and the v part is the
// integer remainder taken with WrapSub, so wu plus wv wraps back to (x, y). Either output may be
// null.
int CdMatrix::GetComponents(int x, int y, POINT* wu, SIZE* wv) const {
  double a = 0;
  int ok = GetCoordinates(x, y, &a, nullptr);
  POINT pu = DPointToPoint(m_u * a);
  if (wu) *wu = pu;
  if (wv) *wv = SIZE{WrapSub(x, pu.x), WrapSub(y, pu.y)};
  return ok;
}

int CdMatrix::IsInside(CdSize w) const {
  // With w = p*u + q*v, c equals p*a and b equals q*a by Cramer's rule; flipping all three when a
  // is negative lets the test compare against a without dividing. u=(2,0), v=(0,2), w=(1,1) give
  // a=4, b=2, c=2, so inside.
  double a = CrossProduct(m_u, m_v);
  double b = CrossProduct(m_u, w);
  double c = CrossProduct(w, m_v);
  if (a < 0) {
    a = -a;
    b = -b;
    c = -c;
  }
  // Written as the conditions for inside, so that NaN is outside.
  return b >= 0 && b <= a && c >= 0 && c <= a;
}

CdRect CdMatrix::GetBoundRect() const {
  double left = 0, top = 0, right = 0, bottom = 0;
  // Negative components extend left or top and the rest right or bottom, giving the box of the
  // parallelogram cornered at (0,0); u=(3,-1), v=(-2,4) give left -2, top -1, right 3, bottom 4.
  for (const CdSize& w : {m_u, m_v}) {
    (w.cx >= 0 ? right : left) += w.cx;
    (w.cy >= 0 ? bottom : top) += w.cy;
  }
  return CdRect(left, top, right, bottom);
}

// The angle by which v leans from the direction perpendicular to u, as atan of dot over |det|:
// u=(1,0), v=(1,1) give pi/4, and perpendicular columns give 0.
double CdMatrix::GetSkewAngle() const {
  double d = std::fabs(GetDeterminant());
  if (d != 0) return std::atan(DotProduct(m_u, m_v) / d);
  return kHalfPi;
}

double CdMatrix::GetAxisAngle() const { return GetAngleBetween(m_u, m_v); }

// Image of the unit vector at angle in radians; the Deg form first converts with g_dPiDiv180.
CdSize CdMatrix::GetUnitImage(double angle) const { return ApplyXY(std::cos(angle), std::sin(angle)); }
CdSize CdMatrix::GetUnitImageDeg(double degrees) const { return GetUnitImage(degrees * g_dPiDiv180); }
double CdMatrix::GetInverseAngle(CdSize w) const { return GetAngle(InverseApply(w)); }
double CdMatrix::GetInverseAngleDeg(CdSize w) const { return GetInverseAngle(w) * g_d180DivPi; }

// Leaves the matrix unchanged and returns 0 when the determinant is exactly 0. u=(2,0), v=(0,4)
// give d=8, k=0.125 and the inverse u=(0.5,0), v=(0,0.25).
int CdMatrix::Invert() {
  double d = GetDeterminant();
  if (d == 0) return 0;
  double k = 1 / d;
  CdSize u(m_v.cy * k, -m_u.cy * k);
  CdSize v(-m_v.cx * k, m_u.cx * k);
  Set(u, v);
  return 1;
}

CdMatrix CdMatrix::GetInverse() const { return InverseOf(*this); }

// The new columns are q applied to the old ones, so the result maps w to q(this(w)): this matrix
// first, then q.
void CdMatrix::Compose(CdMatrix q) { Set(q.Apply(m_u), q.Apply(m_v)); }
void CdMatrix::ComposeInverse(CdMatrix q) { Compose(q.GetInverse()); }
void CdMatrix::Power(int n) { RaiseToPower(*this, n); }

// Column by column through IsSameSize.
int IsSameMatrix(CdMatrix a, CdMatrix b) { return IsSameSize(a.GetU(), b.GetU()) && IsSameSize(a.GetV(), b.GetV()); }
int IsNotSameMatrix(CdMatrix a, CdMatrix b) { return !IsSameMatrix(a, b); }
CdMatrix GetInverse(CdMatrix m) { return InverseOf(m); }
// Multiply(a, b) applies a first, then b.
CdMatrix Multiply(CdMatrix a, CdMatrix b) { return MultiplyOf(a, b); }
CdMatrix Divide(CdMatrix a, CdMatrix b) { return DivideOf(a, b); }
CdMatrix MultiplyInverse(CdMatrix a, CdMatrix b) { return MultiplyInverseOf(a, b); }
CdMatrix Power(CdMatrix m, int n) { return PowerOf(m, n); }

// ---- CTransform ------------------------------------------------------------
CTransform::CTransform() {}
// A linear map about a centre: Apply sends p to center + M(p - center), so the centre maps to
// itself.
CTransform::CTransform(CdPoint center, CdMatrix m) : m_matrix(m), m_center(center) {}

CdPoint CTransform::GetCenter() const { return m_center; }
CdMatrix CTransform::GetMatrix() const { return m_matrix; }
void CTransform::SetCenter(CdPoint center) { m_center = center; }
void CTransform::SetMatrix(CdMatrix m) { m_matrix = m; }

// Centre (1,1) with u=(0,1), v=(-1,0) sends (2,1) to (1,1)+(0,1) = (1,2).
CdPoint CTransform::Apply(CdPoint p) const { return m_center + m_matrix.Apply(p - m_center); }
CdPoint CTransform::InverseApply(CdPoint p) const { return m_center + m_matrix.InverseApply(p - m_center); }
CdSize CTransform::ApplyToVector(CdSize w) const { return m_matrix.Apply(w); }
CdSize CTransform::InverseApplyToVector(CdSize w) const { return m_matrix.InverseApply(w); }
double CTransform::GetDeterminant() const { return m_matrix.GetDeterminant(); }
int CTransform::IsPositive() const { return m_matrix.IsPositive(); }
int CTransform::IsSingular() const { return m_matrix.IsSingular(); }

// Only the matrix is inverted; the centre stays, since both the map and its inverse keep it fixed.
int CTransform::Invert() { return m_matrix.Invert(); }
CTransform CTransform::GetInverse() const { return InverseOf(*this); }

// The matrix becomes t's matrix after this one, and the centre moves to its image under t; the
// move is returned through MoveCenter.
CdSize CTransform::Compose(CTransform t) {
  m_matrix.Compose(t.m_matrix);
  return MoveCenter(m_center, t.Apply(m_center));
}

// As the CTransform form, with f's linear part as the matrix and f.Apply moving the centre.
CdSize CTransform::Compose(CdParallelogram f) {
  m_matrix.Compose(MatrixOf(f));
  return MoveCenter(m_center, f.Apply(m_center));
}

CdParallelogram CTransform::ToParallelogram() const {
  // The origin is center - M*center so that the frame, which maps p to origin + M*p, matches
  // Apply: centre (1,1) with scale 2 gives origin (-1,-1), and (1,1) still maps to (1,1).
  return CdParallelogram(m_center - m_matrix.Apply(CdSize(m_center)), m_matrix);
}

// ---- CdParallelogram -------------------------------------------------------
CdParallelogram::CdParallelogram() {}
// A frame maps p to origin + M*p, so the unit square goes to the parallelogram with corner origin
// and sides u and v.
CdParallelogram::CdParallelogram(CdPoint origin, CdMatrix m) : m_matrix(m), m_origin(origin) {}
CdParallelogram::CdParallelogram(CdPoint origin, CdSize u, CdSize v) : m_matrix(u, v), m_origin(origin) {}

// Axis aligned, with origin (x1, y1), u=(x2-x1, 0) and v=(0, y2-y1); when x2 < x1 the u column
// points left.
CdParallelogram::CdParallelogram(double x1, double y1, double x2, double y2)
    : m_matrix(x2 - x1, 0.0, 0.0, y2 - y1), m_origin(x1, y1) {}

CdParallelogram::CdParallelogram(const CdRect& rect)
    : m_matrix(rect.RectWidth(), 0.0, 0.0, rect.RectHeight()), m_origin(rect.TopLeft()) {}

// The origin is the image of (0,0) under t, that is center - M*center, as in
// CTransform::ToParallelogram.
CdParallelogram::CdParallelogram(const CTransform& t) : m_matrix(t.GetMatrix()), m_origin(t.Apply(CdPoint())) {}

// The integer origin and columns are widened to doubles.
CdParallelogram::CdParallelogram(const CParallelogram& frame) {
  POINT o = frame.GetOrigin(), u = frame.GetU(), v = frame.GetV();
  m_matrix = CdMatrix(u.x, u.y, v.x, v.y);
  m_origin = CdPoint(o.x, o.y);
}

CdPoint CdParallelogram::GetOrigin() const { return m_origin; }
CdSize CdParallelogram::GetU() const { return m_matrix.GetU(); }
CdSize CdParallelogram::GetV() const { return m_matrix.GetV(); }
void CdParallelogram::SetOrigin(CdPoint origin) { m_origin = origin; }
void CdParallelogram::SetU(CdSize u) { m_matrix.SetU(u); }
void CdParallelogram::SetV(CdSize v) { m_matrix.SetV(v); }

void CdParallelogram::Set(CdPoint origin, CdSize u, CdSize v) {
  m_origin = origin;
  m_matrix.Set(u, v);
}

void CdParallelogram::Offset(double dx, double dy) { m_origin.Offset(dx, dy); }
void CdParallelogram::Offset(CdSize d) { m_origin += AsPoint(d); }

void CdParallelogram::SetIdentity() {
  m_matrix.SetIdentity();
  m_origin.SetZero();
}

int CdParallelogram::IsIdentity() const { return m_matrix.IsIdentity() && m_origin.IsZero(); }
int CdParallelogram::IsAxisAligned() const { return m_matrix.IsAxisAligned(); }
double CdParallelogram::GetDeterminant() const { return m_matrix.GetDeterminant(); }
int CdParallelogram::IsPositive() const { return m_matrix.IsPositive(); }
int CdParallelogram::IsSingular() const { return m_matrix.IsSingular(); }
int CdParallelogram::IsZero() const { return m_matrix.IsZero(); }

CdPoint CdParallelogram::Apply(CdPoint p) const { return m_origin + m_matrix.Apply(CdSize(p)); }
CdPoint CdParallelogram::Apply(double x, double y) const { return m_origin + m_matrix.ApplyXY(x, y); }
// Subtracts the origin before undoing the matrix, the reverse order of Apply.
CdPoint CdParallelogram::InverseApply(CdPoint q) const { return AsPoint(m_matrix.InverseApply(q - m_origin)); }
CdSize CdParallelogram::ApplyToVector(CdSize w) const { return m_matrix.Apply(w); }
CdSize CdParallelogram::InverseApplyToVector(CdSize w) const { return m_matrix.InverseApply(w); }
CdPoint CdParallelogram::GetPointAt(double a, double b) const { return Apply(a, b); }

// Finds (a, b) with p = origin + a*u + b*v; the int result comes from the matrix's
// DecomposeVector2.
int CdParallelogram::GetCoordinates(CdPoint p, double* a, double* b) const {
  return m_matrix.GetCoordinates(p - m_origin, a, b);
}

// Inside means both frame coordinates lie in 0..1, edges included.
int CdParallelogram::IsInside(CdPoint p) const { return m_matrix.IsInside(p - m_origin); }

CdPoint CdParallelogram::GetCorner(int n) const {
  // Corners run origin, origin+u, opposite corner, origin+v; CornerIndex decides which case n
  // reaches, and any other value returns the origin.
  switch (CornerIndex(n)) {
    case 1:
      return m_origin + GetU();
    case 2:
      return m_origin + (GetU() + GetV());
    case 3:
      return m_origin + GetV();
    default:
      return m_origin;
  }
}

CdPoint CdParallelogram::GetCenterPoint() const { return m_origin + (GetU() + GetV()) * 0.5; }

CdRect CdParallelogram::GetBoundRect() const {
  CdRect r = m_matrix.GetBoundRect();
  r.Offset(m_origin.x, m_origin.y);
  return r;
}

// Spans the origin and the opposite corner only; for a frame that is not axis aligned this differs
// from the box GetBoundRect gives.
CdRect CdParallelogram::ToRect() const { return CdRect(m_origin, m_origin + (GetU() + GetV())); }

CParallelogram CdParallelogram::ToParallelogram() const {
  // The matrix is rounded component by component through ToMatrix and the origin through ToPoint.
  CMatrix m = m_matrix.ToMatrix();
  return CParallelogram(m_origin.ToPoint(), m.GetU(), m.GetV());
}

int CdParallelogram::Invert() {
  // Works on a copy, so a singular frame stays unchanged when 0 is returned.
  CdMatrix inverse = m_matrix;
  if (!inverse.Invert()) return 0;
  m_matrix = inverse;
  // The inverse maps q to M^-1*q - M^-1*origin: origin (2,0) with scale 2 gives origin (-1,0) and
  // scale 0.5, and (4,2), the image of (1,1), maps back to (1,1).
  m_origin = AsPoint(inverse.Apply(-CdSize(m_origin)));
  return 1;
}

CdParallelogram CdParallelogram::GetInverse() const { return InverseOf(*this); }

void CdParallelogram::Compose(CdParallelogram f) {
  // The result maps p to f(this(p)); the new origin uses only f, so updating it before the matrix
  // changes nothing.
  m_origin = f.Apply(m_origin);
  m_matrix.Compose(f.m_matrix);
}

void CdParallelogram::ComposeInverse(CdParallelogram f) { Compose(f.GetInverse()); }
void CdParallelogram::Power(int n) { RaiseToPower(*this, n); }

int IsSameParallelogram(CdParallelogram a, CdParallelogram b) {
  // Origins through IsSamePoint and linear parts through IsSameMatrix.
  return IsSamePoint(a.GetOrigin(), b.GetOrigin()) && IsSameMatrix(MatrixOf(a), MatrixOf(b));
}

CdParallelogram GetInverse(CdParallelogram f) { return InverseOf(f); }
// Multiply(f, g) applies f first, then g.
CdParallelogram Multiply(CdParallelogram f, CdParallelogram g) { return MultiplyOf(f, g); }
CdParallelogram Divide(CdParallelogram f, CdParallelogram g) { return DivideOf(f, g); }
CdParallelogram MultiplyInverse(CdParallelogram f, CdParallelogram g) { return MultiplyInverseOf(f, g); }
CdParallelogram Power(CdParallelogram f, int n) { return PowerOf(f, n); }
