// The integer matrix and parallelogram frame.  Their own arithmetic wraps as
// 32-bit integers; fractions are worked out by the double classes.
#include "pellax/intframe.h"

#include <initializer_list>

#include "frameparts.h"
#include "intwrap.h"
#include "pellax/dpoint.h"
#include "pellax/transform.h"

using pellax::CornerIndex;
using pellax::WrapAdd;
using pellax::WrapSub;

// ---- CMatrix ---------------------------------------------------------------
CMatrix::CMatrix() : m_ux(1), m_uy(0), m_vx(0), m_vy(1) {}
CMatrix::CMatrix(int ux, int uy, int vx, int vy) : m_ux(ux), m_uy(uy), m_vx(vx), m_vy(vy) {}
CMatrix::CMatrix(POINT u, POINT v) : m_ux(u.x), m_uy(u.y), m_vx(v.x), m_vy(v.y) {}

POINT CMatrix::GetU() const { return POINT{m_ux, m_uy}; }
POINT CMatrix::GetV() const { return POINT{m_vx, m_vy}; }

void CMatrix::SetU(int x, int y) {
  m_ux = x;
  m_uy = y;
}

void CMatrix::SetV(int x, int y) {
  m_vx = x;
  m_vy = y;
}

void CMatrix::SetIdentity() { *this = CMatrix(); }
int CMatrix::IsIdentity() const { return IsSameMatrix(*this, CMatrix()); }
int CMatrix::IsZero() const { return m_ux == 0 && m_uy == 0 && m_vx == 0 && m_vy == 0; }
int CMatrix::GetDeterminant() const { return CrossProduct(m_ux, m_uy, m_vx, m_vy); }
int CMatrix::IsSingular() const { return GetDeterminant() == 0; }

POINT CMatrix::Apply(int x, int y) const { return POINT{DotProduct(x, y, m_ux, m_vx), DotProduct(x, y, m_uy, m_vy)}; }

POINT CMatrix::Apply(double a, double b) const {
  return DPointToPoint(CdMatrix(m_ux, m_uy, m_vx, m_vy).ApplyXY(a, b));
}

// With CrossProduct(a, b, c, d) as a*d - b*c, a point p = s*u + t*v gives b = t*a and c = s*a, so
// 0 <= b, c <= a means s and t both lie in 0..1, edges included. A negative determinant flips all
// three signs, so the same test serves either orientation. For example, u = (4, 0), v = (0, 2)
// gives a = 8; (1, 1) gives b = 4, c = 2, inside; (5, 1) gives c = 10 > 8, outside.
int CMatrix::IsInside(int x, int y) const {
  int a = CrossProduct(m_ux, m_uy, m_vx, m_vy);
  int b = CrossProduct(m_ux, m_uy, x, y);
  int c = CrossProduct(x, y, m_vx, m_vy);
  if (a < 0) {
    a = WrapSub(0, a);
    b = WrapSub(0, b);
    c = WrapSub(0, c);
  }
  return b >= 0 && b <= a && c >= 0 && c <= a;
}

// Starting from the origin corner at (0, 0), each of u and v widens the right or bottom side when
// its component is non-negative, else the left or top side. For example, u = (3, -2) and v = (-1,
// 4) give {-1, -2, 3, 4}, which holds all four corners (0,0), (3,-2), (2,2) and (-1,4).
RECT CMatrix::GetBoundRect() const {
  RECT r{0, 0, 0, 0};
  for (const POINT& w : {GetU(), GetV()}) {
    LONG& x = w.x >= 0 ? r.right : r.left;
    LONG& y = w.y >= 0 ? r.bottom : r.top;
    x = WrapAdd(x, w.x);
    y = WrapAdd(y, w.y);
  }
  return r;
}

// Exact field-by-field integer comparison, with no tolerance.
int IsSameMatrix(const CMatrix& a, const CMatrix& b) {
  POINT au = a.GetU(), av = a.GetV(), bu = b.GetU(), bv = b.GetV();
  return au.x == bu.x && au.y == bu.y && av.x == bv.x && av.y == bv.y;
}

// ---- CParallelogram --------------------------------------------------------
CParallelogram::CParallelogram(int ux, int uy, int vx, int vy, int ox, int oy) { Set(ux, uy, vx, vy, ox, oy); }
CParallelogram::CParallelogram(POINT origin, POINT u, POINT v) { Set(origin, u, v); }

// u runs along x and v along y from (x1, y1). Corners given in reverse order yield negative
// vectors; they are not swapped.
CParallelogram::CParallelogram(int x1, int y1, int x2, int y2) {
  Set(WrapSub(x2, x1), 0, 0, WrapSub(y2, y1), x1, y1);
}

// Left and top become the origin, and right and bottom become corner 2, which ToRect gives back.
CParallelogram::CParallelogram(const RECT& rect) : CParallelogram(rect.left, rect.top, rect.right, rect.bottom) {}

void CParallelogram::Set(int ux, int uy, int vx, int vy, int ox, int oy) {
  m_ux = ux;
  m_uy = uy;
  m_vx = vx;
  m_vy = vy;
  m_ox = ox;
  m_oy = oy;
}

void CParallelogram::Set(POINT origin, POINT u, POINT v) { Set(u.x, u.y, v.x, v.y, origin.x, origin.y); }

POINT CParallelogram::GetOrigin() const { return POINT{m_ox, m_oy}; }
POINT CParallelogram::GetU() const { return POINT{m_ux, m_uy}; }
POINT CParallelogram::GetV() const { return POINT{m_vx, m_vy}; }

void CParallelogram::SetOrigin(int x, int y) {
  m_ox = x;
  m_oy = y;
}

void CParallelogram::SetU(int x, int y) {
  m_ux = x;
  m_uy = y;
}

void CParallelogram::SetV(int x, int y) {
  m_vx = x;
  m_vy = y;
}

// Only the origin moves, with wrapping addition; u and v stay as they are.
void CParallelogram::Offset(int dx, int dy) {
  m_ox = WrapAdd(m_ox, dx);
  m_oy = WrapAdd(m_oy, dy);
}

void CParallelogram::Offset(SIZE d) { Offset(d.cx, d.cy); }

int CParallelogram::IsAxisAligned() const { return m_uy == 0 && m_vx == 0; }
int CParallelogram::GetDeterminant() const { return CrossProduct(m_ux, m_uy, m_vx, m_vy); }
int CParallelogram::IsPositive() const { return GetDeterminant() > 0; }
int CParallelogram::IsSingular() const { return GetDeterminant() == 0; }
int CParallelogram::IsZero() const { return CMatrix(GetU(), GetV()).IsZero(); }

// CornerIndex reduces n modulo 4, so 4 and -4 name the origin and -1 names origin + v.
POINT CParallelogram::GetCorner(int n) const {
  POINT o = GetOrigin();
  switch (CornerIndex(n)) {
    case 1:
      return o + GetU();
    case 2:
      return o + GetU() + GetV();
    case 3:
      return o + GetV();
    default:
      return o;
  }
}

// Spans from the origin to the opposite corner. For a frame that is not axis-aligned this is not
// its bounding box; GetBoundRect gives that.
RECT CParallelogram::ToRect() const {
  POINT end = GetCorner(2);
  return RECT{m_ox, m_oy, end.x, end.y};
}

RECT CParallelogram::GetBoundRect() const {
  RECT r = CMatrix(GetU(), GetV()).GetBoundRect();
  OffsetRect(&r, m_ox, m_oy);
  return r;
}

// Moves the point into the frame's own offsets from the origin with wrapping subtraction; points
// on edges and corners count as inside.
int CParallelogram::IsInside(int x, int y) const {
  return CMatrix(GetU(), GetV()).IsInside(WrapSub(x, m_ox), WrapSub(y, m_oy));
}

// Worked in doubles by the double frame, then brought back to a POINT by ToPoint.
POINT CParallelogram::GetPointAt(double a, double b) const {
  return CdParallelogram(*this).GetPointAt(a, b).ToPoint();
}

int CParallelogram::GetCoordinates(int x, int y, double* a, double* b) const {
  return CdParallelogram(*this).GetCoordinates(CdPoint(x, y), a, b);
}

// Treats w as a displacement, so the origin takes no part.
int CParallelogram::GetCoordinates(SIZE w, double* a, double* b) const {
  return CdMatrix(m_ux, m_uy, m_vx, m_vy).GetCoordinates(w.cx, w.cy, a, b);
}

// Splits (x, y) into its parts along u and along v, each rounded to a POINT. A null output is
// skipped. The outputs are written whatever status the double matrix returns.
int CParallelogram::GetComponents(int x, int y, POINT* wu, POINT* wv) const {
  CdSize du, dv;
  int ok = CdMatrix(m_ux, m_uy, m_vx, m_vy).GetComponents(CdSize(x, y), &du, &dv);
  if (wu) *wu = DPointToPoint(du);
  if (wv) *wv = DPointToPoint(dv);
  return ok;
}

// Equal only when the origin and both vectors match exactly.
int IsSameParallelogram(const CParallelogram& a, const CParallelogram& b) {
  POINT ao = a.GetOrigin(), bo = b.GetOrigin();
  return ao.x == bo.x && ao.y == bo.y && IsSameMatrix(CMatrix(a.GetU(), a.GetV()), CMatrix(b.GetU(), b.GetV()));
}
