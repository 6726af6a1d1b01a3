// The double rectangle in both empty-rectangle modes.
#include "pellax/drect.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>

// Prints a rectangle as (left, top, right, bottom) so that SCOPED_TRACE messages and failed
// EXPECT_EQ checks on CdRect show readable values.
std::ostream& operator<<(std::ostream& os, const CdRect& r) {
  return os << "(" << r.TopLeft().x << ", " << r.TopLeft().y << ", " << r.BottomRight().x << ", "
            << r.BottomRight().y << ")";
}

namespace {

// The rectangle with left and top at DBL_MAX and right and bottom at -DBL_MAX. The tests expect it
// wherever an operation reports an empty result, and as the default rectangle in mode 1.
const CdRect kInvertedMax(DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX);

// Sets the library's empty-rectangle mode for one test and restores it.
class ModeGuard {
 public:
  // Reads the current mode before setting the new one, so the destructor can put the earlier value
  // back even when a check in the scope fails.
  explicit ModeGuard(int mode) : m_saved(GetEmptyRectMode()) { SetEmptyRectMode(mode); }
  ~ModeGuard() { SetEmptyRectMode(m_saved); }

 private:
  // The mode that was current when the guard was built.
  int m_saved;
};

// Runs each test in mode 0 and in the other mode.
class RectInMode : public testing::TestWithParam<int> {
 protected:
  // SetUp and TearDown save and restore the mode, so a parameterised test cannot leave mode 1
  // behind for tests that expect mode 0.
  void SetUp() override {
    m_saved = GetEmptyRectMode();
    SetEmptyRectMode(GetParam());
  }
  void TearDown() override { SetEmptyRectMode(m_saved); }
  // True for the mode in which a zero-width or zero-height rectangle counts as empty.
  bool ModeZero() const { return GetParam() == 0; }

 private:
  int m_saved = 0;
};

// Runs every TEST_P twice, once with parameter 0 and once with parameter 1. The lambda names the
// runs Mode0 and Mode1 in the test output.
INSTANTIATE_TEST_SUITE_P(BothModes, RectInMode, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) { return info.param == 0 ? "Mode0" : "Mode1"; });

// Expects mode 0 at start-up. This holds only while every earlier test restores the mode.
TEST(EmptyRectMode, IsZeroAtLoadAndKeepsWhatIsSet) {
  EXPECT_EQ(GetEmptyRectMode(), 0);
  {
    // The setter keeps 5 exactly as given, so it accepts more than the two values 0 and 1.
    ModeGuard guard(5);
    EXPECT_EQ(GetEmptyRectMode(), 5);
  }
  EXPECT_EQ(GetEmptyRectMode(), 0);
}

TEST_P(RectInMode, EmptinessAndTheEmptyRectangleFollowTheMode) {
  struct Case {
    CdRect r;
    int emptyInMode0, emptyInMode1;
  } cases[] = {
      {CdRect(1, 1, 1, 5), 1, 0},  // a line
      {CdRect(2, 2, 2, 2), 1, 0},  // a point
      {CdRect(0, 0, 2, 3), 0, 0},
      {CdRect(5, 0, 1, 3), 1, 1},  // inverted
      {CdRect(0, 3, 1, 0), 1, 1},
      {kInvertedMax, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r);
    // In mode 0, lines and points are empty; in mode 1, only inverted rectangles are. A rectangle
    // with positive area is not empty in either mode.
    EXPECT_EQ(c.r.IsRectEmpty(), ModeZero() ? c.emptyInMode0 : c.emptyInMode1);
  }
  CdRect byDefault;
  // A default-built rectangle is the mode's own empty rectangle: all zeros in mode 0, the inverted
  // maximum in mode 1.
  EXPECT_EQ(byDefault, ModeZero() ? CdRect(0, 0, 0, 0) : kInvertedMax);
  CdRect r(1, 2, 3, 4);
  r.SetRectEmpty();
  EXPECT_EQ(r, ModeZero() ? CdRect(0, 0, 0, 0) : kInvertedMax);
  EXPECT_EQ(r.IsRectEmpty(), 1);

  // EmptyToInvertedMax works in either mode, by the mode's emptiness.
  CdRect line(1, 1, 1, 5);
  // The line is empty only in mode 0, so only there is it replaced. In mode 1 it keeps its
  // corners.
  line.EmptyToInvertedMax();
  EXPECT_EQ(line, ModeZero() ? kInvertedMax : CdRect(1, 1, 1, 5));
}

TEST(CdRectState, StateTestsAndNormalForm) {
  struct Case {
    CdRect r;
    int null, normal, positive, inverted, invertedMax;
  } cases[] = {
      {CdRect(0, 0, 0, 0), 1, 1, 0, 0, 0},      {CdRect(0.0, -0.0, 0.0, 0.0), 1, 1, 0, 0, 0},
      {CdRect(0, 0, 2, 3), 0, 1, 1, 0, 0},      {CdRect(1, 1, 1, 5), 0, 1, 0, 0, 0},
      {CdRect(5, 0, 1, 3), 0, 0, 0, 1, 0},      {kInvertedMax, 0, 0, 0, 1, 1},
      {CdRect(DBL_MAX, DBL_MAX, -DBL_MAX, 0.0), 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r);
    EXPECT_EQ(c.r.IsRectNull(), c.null);
    EXPECT_EQ(c.r.IsRectNormal(), c.normal);
    EXPECT_EQ(c.r.HasPositiveArea(), c.positive);
    EXPECT_EQ(c.r.IsInverted(), c.inverted);
    EXPECT_EQ(c.r.IsInvertedMax(), c.invertedMax);
  }

  CdRect r(5, 0, 1, 3);
  r.NormalizeRect();
  EXPECT_EQ(r, CdRect(1, 0, 5, 3));
  CdRect flipped(0, 3, 1, -2);
  flipped.NormalizeRect();
  // Normalising swaps each axis on its own: top 3 and bottom -2 become -2 and 3, and x is left as
  // it was.
  EXPECT_EQ(flipped, CdRect(0, -2, 1, 3));
  CdRect inv = kInvertedMax;
  inv.NormalizeRect();
  // Normalising does not swap the inverted maximum, so it keeps its meaning as the empty result.
  EXPECT_EQ(inv, kInvertedMax);
  inv = CdRect(0, 0, 1, 1);
  inv.SetInvertedMax();
  EXPECT_EQ(inv.IsInvertedMax(), 1);
}

TEST(CdRectAccess, ConstructionCornersAndExtent) {
  // FromExtents takes left, right, top, bottom. The constructor takes left, top, right, bottom,
  // which is why the middle pair trades places.
  EXPECT_EQ(CdRect::FromExtents(1, 2, 3, 4), CdRect(1, 3, 2, 4));
  EXPECT_EQ(CdRect(tagDRECT{1, 2, 3, 4}), CdRect(1.0, 2.0, 3.0, 4.0));
  // Two corners are not reordered.
  CdRect r(CdPoint(4, 5), CdPoint(1, 2));
  EXPECT_EQ(r, CdRect(4, 5, 1, 2));
  // The size is added to the corner: bottom = 2 + (-4) = -2. A negative size therefore gives an
  // inverted rectangle.
  EXPECT_EQ(CdRect(CdPoint(1, 2), CdSize(3, -4)), CdRect(1, 2, 4, -2));
  CdRect assigned;
  assigned = tagDRECT{-1, -2, 3, 4};
  EXPECT_EQ(assigned, CdRect(-1, -2, 3, 4));
  // Equality is exact, with no tolerance, so a difference in the seventh decimal place already
  // counts.
  EXPECT_FALSE(assigned == CdRect(-1.0, -2.0, 3.0, 4.0000001));

  // The stored corners are writable references.
  CdRect w(0, 0, 2, 3);
  w.TopLeft().x = -1;
  w.BottomRight() = CdPoint(5, 6);
  EXPECT_EQ(w, CdRect(-1, 0, 5, 6));
  EXPECT_EQ(IsSamePoint(w.TopRight(), CdPoint(5, 0)), 1);
  EXPECT_EQ(IsSamePoint(w.BottomLeft(), CdPoint(-1, 6)), 1);
  EXPECT_EQ(w.RectWidth(), 6);
  EXPECT_EQ(w.RectHeight(), 6);
  EXPECT_EQ(IsSameSize(w.RectSize(), CdSize(6, 6)), 1);
  EXPECT_EQ(IsSamePoint(w.RectCenter(), CdPoint(2, 3)), 1);
  // The width is right minus left with no absolute value: 1 - 5 = -4.
  EXPECT_EQ(CdRect(5, 0, 1, 3).RectWidth(), -4);

  // Each value is rounded half away from zero: 0.5 gives 1, -0.5 gives -1, 2.49 gives 2 and -2.5
  // gives -3.
  RECT ir = CdRect(0.5, -0.5, 2.49, -2.5).ToIntRect();
  EXPECT_EQ(ir.left, 1);
  EXPECT_EQ(ir.top, -1);
  EXPECT_EQ(ir.right, 2);
  EXPECT_EQ(ir.bottom, -3);
  // The extremes saturate.
  RECT sat = CdRect(std::numeric_limits<double>::quiet_NaN(), 2147483647.5, -2147483647.5, -1e300).ToIntRect();
  EXPECT_EQ(sat.left, 0);
  EXPECT_EQ(sat.top, INT_MAX);
  EXPECT_EQ(sat.right, INT_MIN);
  EXPECT_EQ(sat.bottom, INT_MIN);
  RECT maxRect = kInvertedMax.ToIntRect();
  EXPECT_EQ(maxRect.left, INT_MAX);
  EXPECT_EQ(maxRect.right, INT_MIN);
}

TEST(CdRectChange, InflateDeflateOffsetAndOperators) {
  CdRect r(0, 0, 10, 10);
  // The four arguments move left, top, right and bottom outward by 1, 2, 3 and 4. With two
  // arguments, both sides of an axis move by the same amount.
  r.InflateRect(1, 2, 3, 4);
  EXPECT_EQ(r, CdRect(-1, -2, 13, 14));
  r.DeflateRect(1, 2, 3, 4);
  EXPECT_EQ(r, CdRect(0, 0, 10, 10));
  r.InflateRect(1, 2);
  EXPECT_EQ(r, CdRect(-1, -2, 11, 12));
  r.DeflateRect(CdPoint(1, 2));
  EXPECT_EQ(r, CdRect(0, 0, 10, 10));
  r.InflateRect(CdSize(1, 1));
  r.DeflateRect(tagDSIZE{1, 1});
  // Points, sizes and their plain tag structs act alike as amounts for inflating, deflating and
  // offsetting.
  r.InflateRect(tagDPOINT{1, 1});
  r.DeflateRect(1, 1);
  EXPECT_EQ(r, CdRect(0, 0, 10, 10));
  r.InflateRect(tagDRECT{1, 2, 3, 4});
  EXPECT_EQ(r, CdRect(-1, -2, 13, 14));
  r.DeflateRect(CdRect(1, 2, 3, 4));
  EXPECT_EQ(r, CdRect(0, 0, 10, 10));

  r.Offset(1, -1);
  EXPECT_EQ(r, CdRect(1, -1, 11, 9));
  r.Offset(CdSize(-1, 1));
  r.Offset(tagDPOINT{2, 2});
  r.Offset(CdPoint(-2, -2));
  EXPECT_EQ(r, CdRect(0, 0, 10, 10));

  EXPECT_EQ(r + CdPoint(1, 2), CdRect(1, 2, 11, 12));
  EXPECT_EQ(r - CdSize(1, 2), CdRect(-1, -2, 9, 8));
  EXPECT_EQ(r + CdSize(1, 2), CdRect(1, 2, 11, 12));
  EXPECT_EQ(r - CdPoint(1, 2), CdRect(-1, -2, 9, 8));
  // Adding a rectangle inflates by its four values, and subtracting one deflates: (0,0,10,10)
  // minus (1,2,3,4) gives (1,2,7,6).
  EXPECT_EQ(r + CdRect(1, 2, 3, 4), CdRect(-1, -2, 13, 14));
  EXPECT_EQ(r - CdRect(1, 2, 3, 4), CdRect(1, 2, 7, 6));
  EXPECT_EQ(r, CdRect(0, 0, 10, 10));  // the operators work on a copy
  r += CdPoint(1, 1);
  r -= CdSize(1, 1);
  r += CdRect(1, 1, 1, 1);
  r -= CdRect(1, 1, 1, 1);
  r -= CdPoint(1, 1);
  r += CdSize(1, 1);
  EXPECT_EQ(r, CdRect(0, 0, 10, 10));
}

TEST_P(RectInMode, GuardedIntersectionAndUnion) {
  const CdRect a(0, 0, 2, 2), b(3, 3, 4, 4);
  CdRect r;
  // Disjoint operands make the intersection return 0 and write the inverted maximum in both modes.
  EXPECT_EQ(r.IntersectRect(a, b), 0);
  EXPECT_EQ(r, kInvertedMax);
  EXPECT_EQ(a & b, kInvertedMax);
  EXPECT_EQ(r.UnionRect(a, b), 1);
  EXPECT_EQ(r, CdRect(0, 0, 4, 4));
  EXPECT_EQ(a | b, CdRect(0, 0, 4, 4));
  EXPECT_EQ(r.IntersectRect(CdRect(0, 0, 3, 3), CdRect(1, 1, 5, 5)), 1);
  EXPECT_EQ(r, CdRect(1, 1, 3, 3));

  // Rectangles that touch intersect in a line: empty in mode 0 only.
  EXPECT_EQ(r.IntersectRect(CdRect(0, 0, 2, 2), CdRect(2, 0, 4, 2)), ModeZero() ? 0 : 1);
  // In mode 1 the shared edge x = 2 survives as the line (2,0,2,2) and counts as a result.
  EXPECT_EQ(r, ModeZero() ? kInvertedMax : CdRect(2, 0, 2, 2));

  // An empty rectangle stays as it is under &=, and becomes the other
  // under |=; an empty other makes &= the inverted maximum and leaves |= be.
  const CdRect inverted(3, 0, 1, 1);
  CdRect e = inverted;
  e &= a;
  EXPECT_EQ(e, inverted);
  e |= a;
  EXPECT_EQ(e, a);
  CdRect f = a;
  f &= inverted;
  EXPECT_EQ(f, kInvertedMax);
  f = a;
  f |= inverted;
  EXPECT_EQ(f, a);
  const CdRect line(1, 1, 1, 5);
  f = line;
  f |= b;
  // In mode 0 the line is empty, so the union is b itself. In mode 1 the line's corners take part:
  // (1,1) and (4,5).
  EXPECT_EQ(f, ModeZero() ? b : CdRect(1, 1, 4, 5));

  // The raw forms skip the emptiness tests of the operands.
  r.UnionRectRaw(inverted, a);
  // The raw union takes minima and maxima blindly: min(3,0) = 0 on the left and max(1,2) = 2 on
  // the right. The inverted operand is not set aside.
  EXPECT_EQ(r, CdRect(0, 0, 2, 2));
  r.IntersectRectRaw(CdRect(0, 0, 5, 5), CdRect(1, 1, 4, 4));
  EXPECT_EQ(r, CdRect(1, 1, 4, 4));
  r.IntersectRectRaw(a, b);
  // Even the raw intersection gives the inverted maximum when the operands do not overlap.
  EXPECT_EQ(r, kInvertedMax);
}

TEST(CdRectTwo, OperandsMayBeTheResultItself) {
  CdRect r(1, 1, 5, 5);
  // The result rectangle is also passed as an operand, so each operation must read its inputs
  // before it writes the result.
  EXPECT_EQ(r.IntersectRect(CdRect(0, 0, 3, 3), r), 1);
  EXPECT_EQ(r, CdRect(1, 1, 3, 3));
  EXPECT_EQ(r.UnionRect(r, CdRect(4, 4, 6, 6)), 1);
  EXPECT_EQ(r, CdRect(1, 1, 6, 6));
  EXPECT_EQ(r.SubtractRect(r, CdRect(0, 0, 7, 2)), 1);
  EXPECT_EQ(r, CdRect(1, 2, 6, 6));
  r.IntersectRectRaw(r, r);
  EXPECT_EQ(r, CdRect(1, 2, 6, 6));
  const CdRect& same = r;
  r &= same;
  r |= same;
  EXPECT_EQ(r, CdRect(1, 2, 6, 6));
}

TEST_P(RectInMode, SubtractCutsASideAndAlwaysSetsItsResult) {
  const CdRect a(0, 0, 10, 10);
  struct Case {
    CdRect b;
    CdRect result;
    int notEmpty;
  } cases[] = {
      {CdRect(-1, -1, 11, 4), CdRect(0, 4, 10, 10), 1},   // top band
      {CdRect(-1, 6, 11, 11), CdRect(0, 0, 10, 6), 1},    // bottom band
      {CdRect(-1, -1, 4, 11), CdRect(4, 0, 10, 10), 1},   // left band: the steps end early
      {CdRect(6, -1, 11, 11), CdRect(0, 0, 6, 10), 1},    // right band
      {CdRect(2, 2, 4, 4), a, 1},                         // a hole: a stays
      {CdRect(-1, -1, 11, 11), kInvertedMax, 0},          // all of a, ending after the left cut
      {CdRect(-1, -1, 10, 11), kInvertedMax, 0},
      {CdRect(20, 20, 30, 30), a, 1},                     // apart
      {CdRect(-1, -1, 11, -1), a, 1},                     // b without area
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b);
    // Each case starts from a rectangle that no expected result equals. This shows that
    // SubtractRect writes its result on every path, including when a stays as it was.
    CdRect r(7, 7, 7, 7);
    EXPECT_EQ(r.SubtractRect(a, c.b), c.notEmpty);
    EXPECT_EQ(r, c.result);
  }
  // a without positive area is left as it is, or the inverted maximum when
  // it is empty by the mode.
  CdRect r;
  // In mode 0 the line a is empty, so the result is the inverted maximum and 0. In mode 1 a has no
  // positive area and is returned unchanged with 1.
  EXPECT_EQ(r.SubtractRect(CdRect(1, 1, 1, 5), CdRect(0, 0, 10, 10)), ModeZero() ? 0 : 1);
  EXPECT_EQ(r, ModeZero() ? kInvertedMax : CdRect(1, 1, 1, 5));
  EXPECT_EQ(r.SubtractRect(CdRect(3, 0, 1, 1), a), 0);
  EXPECT_EQ(r, kInvertedMax);
}

TEST_P(RectInMode, PointTests) {
  const CdRect r(0, 0, 2, 3);
  struct Case {
    double x, y;
    int in, on, near;  // near: within 0.5
  } cases[] = {
      {2, 3, 1, 1, 1},   {0, 0, 1, 1, 1},      {1, 1.5, 1, 0, 0},   {1, 0, 1, 1, 1},
      {2.0001, 3, 0, 0, 1}, {1, -0.4, 0, 0, 1}, {1, -0.5, 0, 0, 0},  // strictly within
      {-0.5, 1, 0, 0, 0},  {-0.49, 1, 0, 0, 1}, {2.5, 3.5, 0, 0, 0}, {2.4, 3.4, 0, 0, 1},
      {1, 1.6, 1, 0, 0},   {1, 2.6, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    CdPoint p(c.x, c.y);
    EXPECT_EQ(r.PtInRect(p), c.in);
    EXPECT_EQ(r.PtOnBorder(p), c.on);
    // Points inside count as near too; (1,2.6) is 0.4 from the bottom edge. The point (2.4,3.4) is
    // about 0.57 from the corner and still counts, so the band is measured per axis. Exactly 0.5
    // does not count.
    EXPECT_EQ(r.PtNearBorder(p, 0.5), c.near);
  }
  // Containment ignores emptiness; the near test does not.
  const CdRect line(1, 1, 1, 5);
  EXPECT_EQ(line.PtInRect(CdPoint(1, 3)), 1);
  EXPECT_EQ(line.PtOnBorder(CdPoint(1, 3)), 1);
  EXPECT_EQ(line.PtNearBorder(CdPoint(1.1, 3.0), 0.5), ModeZero() ? 0 : 1);
  // An inverted rectangle contains no point, even one between its coordinates.
  EXPECT_EQ(CdRect(5, 0, 1, 3).PtInRect(CdPoint(3, 1)), 0);
}

TEST_P(RectInMode, InsideOverlapAndGap) {
  const CdRect a(0, 0, 2, 2), line(1, 1, 1, 5), inverted(3, 0, 1, 1);
  EXPECT_EQ(IsRectInside(CdRect(0.5, 0.5, 2.0, 2.0), a), 1);
  EXPECT_EQ(IsRectInside(a, a), 1);
  EXPECT_EQ(IsRectInside(CdRect(0.5, 0.5, 2.1, 2.0), a), 0);
  // The first argument must lie within the second, and an empty first argument is inside anything.
  // In mode 0 the line (1,1,1,5) is empty, so it counts as inside a; in mode 1 it reaches y = 5,
  // past a's bottom at 2.
  EXPECT_EQ(IsRectInside(inverted, inverted), 1);  // an empty a is inside anything
  EXPECT_EQ(IsRectInside(a, inverted), 0);
  EXPECT_EQ(IsRectInside(line, a), ModeZero() ? 1 : 0);

  EXPECT_EQ(IsRectOverlap(a, CdRect(2, 2, 3, 3)), 1);  // touching at a corner counts
  EXPECT_EQ(IsRectOverlap(a, CdRect(2.1, 0.0, 3.0, 3.0)), 0);
  EXPECT_EQ(IsRectOverlap(a, inverted), 0);
  EXPECT_EQ(IsRectOverlap(a, line), ModeZero() ? 0 : 1);

  CdSize gap = GetGapVector(CdRect(5, 0, 6, 1), CdRect(0, 0, 2, 1));
  // Moving a left by 3 brings its left edge 5 onto b's right edge 2. The y ranges already overlap,
  // so cy stays 0.
  EXPECT_EQ(gap.cx, -3);
  EXPECT_EQ(gap.cy, 0);
  gap = GetGapVector(CdRect(0, 0, 1, 1), CdRect(3, -5, 4, -4));
  EXPECT_EQ(gap.cx, 2);
  // cx = 3 - 1 brings a's right edge onto b's left edge. cy = -4 - 0 brings a's top onto b's
  // bottom at -4.
  EXPECT_EQ(gap.cy, -4);
  EXPECT_EQ(GetGapVector(a, inverted).IsZero(), 1);
  EXPECT_EQ(GetGapVector(inverted, a).IsZero(), 1);
  // In mode 1 the line is not empty, and the gap along x is 1 - 5 = -4.
  EXPECT_EQ(GetGapVector(CdRect(5, 1, 6, 4), line).IsZero(), ModeZero() ? 1 : 0);
}

// ---- Properties on random rectangles --------------------------------------

// Rectangles on a small grid, so that shared edges, lines, points and
// inverted rectangles come up often.
CdRect RandomRect(std::mt19937& rng) {
  // Coordinates from -6 to 6, halved to run from -3 to 3 in steps of 0.5.
  std::uniform_int_distribution<int> coord(-6, 6);
  std::uniform_int_distribution<int> kind(0, 9);
  int l = coord(rng), t = coord(rng), r = coord(rng), b = coord(rng);
  // About 7 draws in 10 are ordered into normal form. The rest keep their drawn order and may be
  // inverted.
  if (kind(rng) < 7) {  // mostly normal ones
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
  }
  return CdRect(l / 2.0, t / 2.0, r / 2.0, b / 2.0);
}

TEST_P(RectInMode, PropertiesOnRandomRectangles) {
  // The seed depends only on the mode, so any failure can be reproduced.
  std::mt19937 rng(400 + GetParam());
  for (int i = 0; i < 4000; ++i) {
    CdRect a = RandomRect(rng), b = RandomRect(rng);
    SCOPED_TRACE(testing::Message() << "a " << a << " b " << b);

    // An intersection lies in both, or is the inverted maximum with result 0
    // (or a itself when a is empty).
    CdRect x;
    if (x.IntersectRect(a, b)) {
      ASSERT_FALSE(x.IsRectEmpty());
      ASSERT_TRUE(IsRectInside(x, a) && IsRectInside(x, b));
    } else if (a.IsRectEmpty()) {
      // An empty a is copied into the result rather than replaced by the inverted maximum.
      ASSERT_EQ(x, a);
    } else {
      ASSERT_EQ(x, kInvertedMax);
    }

    // A union holds both.
    CdRect u;
    int unionNotEmpty = u.UnionRect(a, b);
    ASSERT_TRUE(IsRectInside(a, u) && IsRectInside(b, u));
    // The union reports 0 only when both operands are empty.
    ASSERT_EQ(unionNotEmpty, !(a.IsRectEmpty() && b.IsRectEmpty()));

    // Normalising twice is normalising once; the inverted maximum stays.
    CdRect once = a;
    once.NormalizeRect();
    CdRect twice = once;
    twice.NormalizeRect();
    ASSERT_EQ(once, twice);
    ASSERT_TRUE(once.IsRectNormal());
    CdRect max = kInvertedMax;
    max.NormalizeRect();
    ASSERT_EQ(max, kInvertedMax);

    // Moved by the gap vector, a touches b.
    if (!a.IsRectEmpty() && !b.IsRectEmpty()) {
      // Touching counts as overlap, so after moving by the gap vector a meets b exactly at an edge
      // or corner.
      ASSERT_TRUE(IsRectOverlap(a + GetGapVector(a, b), b));
    }

    // The difference holds every point of a outside b.
    CdRect d;
    int diffNotEmpty = d.SubtractRect(a, b);
    ASSERT_EQ(diffNotEmpty, !d.IsRectEmpty());
    if (!diffNotEmpty) {
      ASSERT_EQ(d, kInvertedMax);
    }
    if (!a.IsRectEmpty()) {
      // The probe points run from -3.25 to 3.25 in quarter steps. They fall on every edge of the
      // half-step grid and also between edges.
      for (int px = -13; px <= 13; ++px) {
        for (int py = -13; py <= 13; ++py) {
          CdPoint p(px / 4.0, py / 4.0);
          if (a.PtInRect(p) && !b.PtInRect(p)) {
            ASSERT_TRUE(d.PtInRect(p)) << p.x << " " << p.y;
          }
        }
      }
    }
  }
}

}  // namespace
