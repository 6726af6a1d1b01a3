// The double rectangle and its algebra.
#include "pellax/drect.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <utility>

namespace {

// One mode for the whole library; atomic so that any thread may change or
// read it without racing another.
std::atomic<int> g_emptyRectMode{0};

}  // namespace

// Mode 0 treats a rectangle with no positive area as empty and uses the all-zero rectangle as the
// empty value. Any other value treats only an inverted rectangle as empty and uses the inverted
// maximum as the empty value. The relaxed order orders only this value, not any other memory.
void SetEmptyRectMode(int mode) { g_emptyRectMode.store(mode, std::memory_order_relaxed); }
int GetEmptyRectMode() { return g_emptyRectMode.load(std::memory_order_relaxed); }

// ---- construction and access -------------------------------------------
CdRect::CdRect() { SetRectEmpty(); }
// Corners are stored as given and never normalized, so left > right makes an inverted rectangle.
CdRect::CdRect(double left, double top, double right, double bottom)
    : m_topLeft(left, top), m_bottomRight(right, bottom) {}
CdRect::CdRect(const tagDRECT& rect)
    : m_topLeft(rect.left, rect.top), m_bottomRight(rect.right, rect.bottom) {}
CdRect::CdRect(int left, int top, int right, int bottom)
    : m_topLeft(left, top), m_bottomRight(right, bottom) {}
CdRect::CdRect(CdPoint first, CdPoint second) : m_topLeft(first), m_bottomRight(second) {}
// A negative size gives an inverted rectangle, e.g. p (5,5) with v (-2,3) gives (5,5,3,8).
CdRect::CdRect(CdPoint p, CdSize v) : m_topLeft(p), m_bottomRight(p + v) {}

// The first two arguments are the x range and the last two the y range, e.g. FromExtents(1,5,2,8)
// gives left 1, top 2, right 5, bottom 8.
CdRect CdRect::FromExtents(double a, double b, double c, double d) { return CdRect(a, c, b, d); }

CdRect& CdRect::operator=(const tagDRECT& rect) {
  *this = CdRect(rect);
  return *this;
}

// Exact double comparison with no tolerance, so a rectangle holding a NaN never equals even
// itself.
bool CdRect::operator==(const CdRect& other) const {
  return m_topLeft.x == other.m_topLeft.x && m_topLeft.y == other.m_topLeft.y &&
         m_bottomRight.x == other.m_bottomRight.x && m_bottomRight.y == other.m_bottomRight.y;
}

CdPoint& CdRect::TopLeft() { return m_topLeft; }
const CdPoint& CdRect::TopLeft() const { return m_topLeft; }
CdPoint& CdRect::BottomRight() { return m_bottomRight; }
const CdPoint& CdRect::BottomRight() const { return m_bottomRight; }
CdPoint CdRect::TopRight() const { return CdPoint(m_bottomRight.x, m_topLeft.y); }
CdPoint CdRect::BottomLeft() const { return CdPoint(m_topLeft.x, m_bottomRight.y); }
// Negative for an inverted rectangle; for the inverted maximum, -DBL_MAX - DBL_MAX overflows to
// minus infinity.
double CdRect::RectWidth() const { return m_bottomRight.x - m_topLeft.x; }
double CdRect::RectHeight() const { return m_bottomRight.y - m_topLeft.y; }
CdSize CdRect::RectSize() const { return m_bottomRight - m_topLeft; }
CdPoint CdRect::RectCenter() const { return GetMidPoint(m_topLeft, m_bottomRight); }

// Each corner is rounded on its own, so the integer width can differ by one from the rounded
// double width.
RECT CdRect::ToIntRect() const {
  return RECT{RoundDouble(m_topLeft.x), RoundDouble(m_topLeft.y), RoundDouble(m_bottomRight.x),
              RoundDouble(m_bottomRight.y)};
}

// ---- state and normal form -----------------------------------------------
int CdRect::IsRectEmpty() const {
  // In mode 0 a line such as (0,0,5,0) is empty. In the other mode it is not, since only left >
  // right or top > bottom counts.
  if (GetEmptyRectMode() == 0) return !HasPositiveArea();
  return IsInverted();
}

// The result depends on the mode at the time of the call. An all-zero rectangle made in mode 0 is
// not empty once the mode changes, because it is not inverted.
void CdRect::SetRectEmpty() {
  if (GetEmptyRectMode() == 0)
    *this = CdRect(0.0, 0.0, 0.0, 0.0);
  else
    SetInvertedMax();
}

int CdRect::IsRectNull() const {
  return m_topLeft.x == 0 && m_topLeft.y == 0 && m_bottomRight.x == 0 && m_bottomRight.y == 0;
}

int CdRect::IsRectNormal() const { return m_topLeft.x <= m_bottomRight.x && m_topLeft.y <= m_bottomRight.y; }
int CdRect::HasPositiveArea() const { return m_topLeft.x < m_bottomRight.x && m_topLeft.y < m_bottomRight.y; }
int CdRect::IsInverted() const { return m_topLeft.x > m_bottomRight.x || m_topLeft.y > m_bottomRight.y; }

// Because union takes the min of the lefts and tops and the max of the rights and bottoms, this
// value leaves any rectangle it is united with unchanged.
void CdRect::SetInvertedMax() { *this = CdRect(DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX); }
int CdRect::IsInvertedMax() const { return *this == CdRect(DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX); }

void CdRect::NormalizeRect() {
  // Swapping the inverted maximum would turn the empty marker into the whole plane, so it is
  // skipped.
  if (IsInvertedMax()) return;
  if (m_topLeft.x > m_bottomRight.x) std::swap(m_topLeft.x, m_bottomRight.x);
  if (m_topLeft.y > m_bottomRight.y) std::swap(m_topLeft.y, m_bottomRight.y);
}

// Folds the other empty forms, such as (0,0,0,5) in mode 0, into the one inverted maximum.
void CdRect::EmptyToInvertedMax() {
  if (IsRectEmpty()) SetInvertedMax();
}

// ---- changes in place ------------------------------------------------------
void CdRect::InflateRect(double l, double t, double r, double b) {
  // Positive amounts move every side outward and negative ones inward. Nothing is normalized, e.g.
  // (0,0,10,10) inflated by 2 gives (-2,-2,12,12).
  m_topLeft.x -= l;
  m_topLeft.y -= t;
  m_bottomRight.x += r;
  m_bottomRight.y += b;
}

void CdRect::InflateRect(double dx, double dy) { InflateRect(dx, dy, dx, dy); }
void CdRect::InflateRect(const tagDPOINT& d) { InflateRect(d.x, d.y, d.x, d.y); }
void CdRect::InflateRect(const tagDSIZE& d) { InflateRect(d.cx, d.cy, d.cx, d.cy); }

// The four fields of amounts are used as per-side amounts, not as a rectangle.
void CdRect::InflateRect(const CdRect& amounts) {
  InflateRect(amounts.m_topLeft.x, amounts.m_topLeft.y, amounts.m_bottomRight.x, amounts.m_bottomRight.y);
}

// Deflating past half the size inverts the rectangle, e.g. (0,0,10,10) deflated by 6 gives
// (6,6,4,4).
void CdRect::DeflateRect(double l, double t, double r, double b) { InflateRect(-l, -t, -r, -b); }
void CdRect::DeflateRect(double dx, double dy) { DeflateRect(dx, dy, dx, dy); }
void CdRect::DeflateRect(const tagDPOINT& d) { DeflateRect(d.x, d.y, d.x, d.y); }
void CdRect::DeflateRect(const tagDSIZE& d) { DeflateRect(d.cx, d.cy, d.cx, d.cy); }

void CdRect::DeflateRect(const CdRect& amounts) {
  DeflateRect(amounts.m_topLeft.x, amounts.m_topLeft.y, amounts.m_bottomRight.x, amounts.m_bottomRight.y);
}

void CdRect::Offset(double dx, double dy) {
  m_topLeft.Offset(dx, dy);
  m_bottomRight.Offset(dx, dy);
}

void CdRect::Offset(const tagDPOINT& d) { Offset(d.x, d.y); }
void CdRect::Offset(const tagDSIZE& d) { Offset(d.cx, d.cy); }

CdRect& CdRect::operator+=(const tagDPOINT& d) {
  Offset(d.x, d.y);
  return *this;
}

CdRect& CdRect::operator+=(const tagDSIZE& d) {
  Offset(d.cx, d.cy);
  return *this;
}

CdRect& CdRect::operator-=(const tagDPOINT& d) {
  Offset(-d.x, -d.y);
  return *this;
}

CdRect& CdRect::operator-=(const tagDSIZE& d) {
  Offset(-d.cx, -d.cy);
  return *this;
}

// Adding or subtracting a rectangle inflates or deflates per side; it is not a union.
CdRect& CdRect::operator+=(const CdRect& amounts) {
  InflateRect(amounts);
  return *this;
}

CdRect& CdRect::operator-=(const CdRect& amounts) {
  DeflateRect(amounts);
  return *this;
}

// An empty left side is kept in whatever form it has. An empty right side yields the inverted
// maximum. For example, (0,0,2,2) & (3,3,5,5) first gives (3,3,2,2), which IntersectRectRaw turns
// into the inverted maximum.
CdRect& CdRect::operator&=(const CdRect& other) {
  if (IsRectEmpty()) return *this;
  if (other.IsRectEmpty())
    SetInvertedMax();
  else
    IntersectRectRaw(*this, other);
  return *this;
}

// Empty operands are skipped because UnionRectRaw would include them. For example, an all-zero
// empty united with (5,5,6,6) would stretch the box to the origin.
CdRect& CdRect::operator|=(const CdRect& other) {
  if (IsRectEmpty())
    *this = other;
  else if (!other.IsRectEmpty())
    UnionRectRaw(*this, other);
  return *this;
}

namespace {

// r is a by-value copy, so the compound operator changes the copy and the const binary operators
// leave *this untouched.
template <typename Operand, typename Change>
CdRect Changed(CdRect r, const Operand& operand, Change change) {
  change(r, operand);
  return r;
}

}  // namespace

CdRect CdRect::operator+(const tagDPOINT& d) const {
  return Changed(*this, d, [](CdRect& r, const tagDPOINT& o) { r += o; });
}

CdRect CdRect::operator+(const tagDSIZE& d) const {
  return Changed(*this, d, [](CdRect& r, const tagDSIZE& o) { r += o; });
}

CdRect CdRect::operator-(const tagDPOINT& d) const {
  return Changed(*this, d, [](CdRect& r, const tagDPOINT& o) { r -= o; });
}

CdRect CdRect::operator-(const tagDSIZE& d) const {
  return Changed(*this, d, [](CdRect& r, const tagDSIZE& o) { r -= o; });
}

CdRect CdRect::operator+(const CdRect& amounts) const {
  return Changed(*this, amounts, [](CdRect& r, const CdRect& o) { r += o; });
}

CdRect CdRect::operator-(const CdRect& amounts) const {
  return Changed(*this, amounts, [](CdRect& r, const CdRect& o) { r -= o; });
}

CdRect CdRect::operator&(const CdRect& other) const {
  return Changed(*this, other, [](CdRect& r, const CdRect& o) { r &= o; });
}

CdRect CdRect::operator|(const CdRect& other) const {
  return Changed(*this, other, [](CdRect& r, const CdRect& o) { r |= o; });
}

// ---- two rectangles --------------------------------------------------------
int CdRect::IntersectRect(CdRect a, CdRect b) {
  *this = a;
  *this &= b;
  // a and b are copies, so either may be *this itself. The result is nonzero only when the
  // intersection is not empty.
  return !IsRectEmpty();
}

// No emptiness test on the inputs; callers such as operator&= filter empty operands first.
void CdRect::IntersectRectRaw(CdRect a, CdRect b) {
  *this = CdRect(std::max(a.m_topLeft.x, b.m_topLeft.x), std::max(a.m_topLeft.y, b.m_topLeft.y),
                 std::min(a.m_bottomRight.x, b.m_bottomRight.x), std::min(a.m_bottomRight.y, b.m_bottomRight.y));
  EmptyToInvertedMax();
}

int CdRect::UnionRect(CdRect a, CdRect b) {
  *this = a;
  *this |= b;
  return !IsRectEmpty();
}

void CdRect::UnionRectRaw(CdRect a, CdRect b) {
  *this = CdRect(std::min(a.m_topLeft.x, b.m_topLeft.x), std::min(a.m_topLeft.y, b.m_topLeft.y),
                 std::max(a.m_bottomRight.x, b.m_bottomRight.x), std::max(a.m_bottomRight.y, b.m_bottomRight.y));
}

// The result starts as a and is cut only when b covers a whole band along one side. Otherwise the
// difference is not a rectangle and a is returned unchanged. For example, a (0,0,10,10) minus b
// (-1,-1,11,4) gives (0,4,10,10).
int CdRect::SubtractRect(CdRect a, CdRect b) {
  *this = a;
  if (a.HasPositiveArea() && b.HasPositiveArea()) {
    double& left = m_topLeft.x;
    double& top = m_topLeft.y;
    double& right = m_bottomRight.x;
    double& bottom = m_bottomRight.y;
    const CdPoint& bTL = b.m_topLeft;
    const CdPoint& bBR = b.m_bottomRight;
    // b spans this horizontally: cut away a band at the top or the bottom.
    if (bTL.x <= left && right <= bBR.x) {
      // The top is cut when it lies in [b.top, b.bottom), the bottom when it lies in (b.top,
      // b.bottom]. When b covers all of a, top becomes b's bottom, past a's bottom.
      if (bTL.y <= top && top < bBR.y)
        top = bBR.y;
      else if (bTL.y < bottom && bottom <= bBR.y)
        bottom = bTL.y;
    }
    // b spans this vertically: cut away a band at the left or the right.
    if (bTL.y <= top && bottom <= bBR.y) {
      // This test uses the top and bottom as already cut by the block above.
      if (bTL.x <= left && left < bBR.x)
        left = bBR.x;
      else if (bTL.x < right && right <= bBR.x)
        right = bTL.x;
    }
  }
  // Also after the left band was cut: a remainder with nothing left is the
  // inverted maximum, and the result always tells.
  EmptyToInvertedMax();
  return !IsRectEmpty();
}

// ---- tests ---------------------------------------------------------------
int CdRect::PtInRect(const tagDPOINT& p) const {
  // The test is closed on every side, so points on the right and bottom edges are inside. No point
  // lies inside an inverted rectangle.
  return m_topLeft.x <= p.x && p.x <= m_bottomRight.x && m_topLeft.y <= p.y && p.y <= m_bottomRight.y;
}

// Uses exact equality on the edge coordinates and does no emptiness test.
int CdRect::PtOnBorder(const tagDPOINT& p) const {
  bool acrossX = m_topLeft.x <= p.x && p.x <= m_bottomRight.x;
  bool acrossY = m_topLeft.y <= p.y && p.y <= m_bottomRight.y;
  return (acrossX && (p.y == m_topLeft.y || p.y == m_bottomRight.y)) ||
         (acrossY && (p.x == m_topLeft.x || p.x == m_bottomRight.x));
}

// Distance to an edge must be strictly below t, while the extent along it may reach t. For
// rectangle (0,0,10,10) and t = 1, point (5,0.5) is near and (5,5) is not. When t <= 0, nothing is
// near.
int CdRect::PtNearBorder(const tagDPOINT& p, double t) const {
  if (IsRectEmpty()) return 0;
  bool alongX = m_topLeft.x - t <= p.x && p.x <= m_bottomRight.x + t;
  bool alongY = m_topLeft.y - t <= p.y && p.y <= m_bottomRight.y + t;
  bool nearTopOrBottom = std::fabs(p.y - m_topLeft.y) < t || std::fabs(p.y - m_bottomRight.y) < t;
  bool nearLeftOrRight = std::fabs(p.x - m_topLeft.x) < t || std::fabs(p.x - m_bottomRight.x) < t;
  return (alongX && nearTopOrBottom) || (alongY && nearLeftOrRight);
}

// Answers whether a lies inside b, edges included. An empty a is inside anything, even an empty b.
int IsRectInside(const CdRect& a, const CdRect& b) {
  if (a.IsRectEmpty()) return 1;
  if (b.IsRectEmpty()) return 0;
  return b.TopLeft().x <= a.TopLeft().x && a.BottomRight().x <= b.BottomRight().x &&
         b.TopLeft().y <= a.TopLeft().y && a.BottomRight().y <= b.BottomRight().y;
}

// Touching counts, so (0,0,2,2) and (2,0,4,2) overlap although in mode 0 their intersection
// (2,0,2,2) is empty.
int IsRectOverlap(const CdRect& a, const CdRect& b) {
  if (a.IsRectEmpty() || b.IsRectEmpty()) return 0;
  return a.TopLeft().x <= b.BottomRight().x && a.BottomRight().x >= b.TopLeft().x &&
         a.TopLeft().y <= b.BottomRight().y && a.BottomRight().y >= b.TopLeft().y;
}

namespace {

// The move along one axis that brings [aLow, aHigh] to touch [bLow, bHigh].
double GapAlong(double aLow, double aHigh, double bLow, double bHigh) {
  // For a to the right of b the move is negative, e.g. a [5,6] and b [1,2] give -3, which brings a
  // to [2,3].
  if (aLow > bHigh) return bHigh - aLow;
  if (aHigh < bLow) return bLow - aHigh;
  return 0;
}

}  // namespace

CdSize GetGapVector(const CdRect& a, const CdRect& b) {
  // A zero size is returned for an empty operand, just as for rectangles that touch or overlap.
  if (a.IsRectEmpty() || b.IsRectEmpty()) return CdSize();
  return CdSize(GapAlong(a.TopLeft().x, a.BottomRight().x, b.TopLeft().x, b.BottomRight().x),
                GapAlong(a.TopLeft().y, a.BottomRight().y, b.TopLeft().y, b.BottomRight().y));
}
