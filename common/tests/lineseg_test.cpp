// Line segments, their distances and the intersection tests.
#include "pellax/lineseg.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The 32-bit result of an exact 64-bit sum, wrapped.
int Wrap32(int64_t v) { return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

TEST(IsLineIntersect, CrossingsTouchesAndTheAbsoluteParallelBound) {
  struct Case {
    CdPoint p1, p2, p3, p4;
    int meet;
  } cases[] = {
      {{0.0, 0.0}, {10.0, 0.0}, {5.0, -5.0}, {5.0, 5.0}, 1},
      {{0.0, 0.0}, {10.0, 0.0}, {11.0, -5.0}, {11.0, 5.0}, 0},
      {{0.0, 0.0}, {10.0, 0.0}, {10.0, 0.0}, {10.0, 5.0}, 1},  // touching at an end point
      {{5.0, 0.0}, {5.0, 5.0}, {0.0, 0.0}, {10.0, 0.0}, 1},    // an end on the other's middle
      {{0.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}, {4.0, 0.0}, 1},
      {{0.0, 0.0}, {1.0, 1.0}, {3.0, 0.0}, {2.0, 1.0}, 0},  // the lines cross beyond both
      {{0.0, 0.0}, {10.0, 0.0}, {5.0, 0.0}, {15.0, 0.0}, 0},  // collinear and overlapping
      {{0.0, 0.0}, {10.0, 0.0}, {0.0, 1.0}, {10.0, 1.0}, 0},  // parallel
      {{1.0, 1.0}, {1.0, 1.0}, {0.0, 0.0}, {2.0, 2.0}, 0},    // a zero-length segment
      // Perpendicular, 0.005 long, crossing in their middles: the cross
      // product 0.000025 lies inside the absolute bound.
      {{0.0, 0.0}, {0.005, 0.0}, {0.0025, -0.0025}, {0.0025, 0.0025}, 0},
      {{0.0, 0.0}, {0.5, 0.0}, {0.25, -0.25}, {0.25, 0.25}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.p1.x << "," << c.p1.y << ")-(" << c.p2.x << "," << c.p2.y << ") ("
                                    << c.p3.x << "," << c.p3.y << ")-(" << c.p4.x << "," << c.p4.y << ")");
    EXPECT_EQ(IsLineIntersect(c.p1, c.p2, c.p3, c.p4), c.meet);
    EXPECT_EQ(IsLineIntersect(c.p3, c.p4, c.p1, c.p2), c.meet);
    EXPECT_EQ(IsLineIntersect(c.p2, c.p1, c.p4, c.p3), c.meet);
  }
}

TEST(IsLineIntersectRect, EndPointInsideOrAnEdgeCrossed) {
  const CdRect rc(0, 0, 10, 10);
  struct Case {
    CdPoint p1, p2;
    int touch;
  } cases[] = {
      {{10.0, 5.0}, {20.0, 5.0}, 1},   // an end point on the border
      {{2.0, 2.0}, {3.0, 3.0}, 1},     // wholly inside
      {{11.0, -5.0}, {11.0, 15.0}, 0}, // wholly outside
      {{-5.0, 5.0}, {15.0, 5.0}, 1},   // through, ends outside
      {{5.0, -5.0}, {5.0, 15.0}, 1},
      {{-1.0, 9.0}, {1.0, 11.0}, 1},   // through the corner (0, 10)
      {{-1.0, 9.5}, {0.5, 11.0}, 0},   // past the corner
      {{-5.0, -1.0}, {15.0, -1.0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.p1.x << "," << c.p1.y << ")-(" << c.p2.x << "," << c.p2.y << ")");
    EXPECT_EQ(IsLineIntersectRect(c.p1, c.p2, rc), c.touch);
    EXPECT_EQ(IsLineIntersectRect(c.p2, c.p1, rc), c.touch);
  }
}

TEST(GetLineSegIntersect, ClassifiesTwoSegments) {
  double t1 = 7, t2 = 7;
  CdPoint pt(7, 7);
  // Collinear, overlapping: s2 spans the ratios 0.5 .. 1.5 of s1.
  EXPECT_EQ(GetLineSegIntersect(CdLineSeg(0, 0, 10, 0), CdLineSeg(5, 0, 15, 0), &t1, &t2, &pt), 2);
  EXPECT_EQ(t1, 1);
  EXPECT_EQ(t2, 0.5);
  EXPECT_EQ(IsSamePoint(pt, CdPoint(7, 7)), 1);
  // Parallel and one unit apart.
  EXPECT_EQ(GetLineSegIntersect(CdLineSeg(0, 0, 10, 0), CdLineSeg(10, 1, 0, 1), &t1, &t2, &pt), 3);
  EXPECT_EQ(t1, -1);
  EXPECT_EQ(t2, 1);
  // A zero-length segment: 1, nothing written.
  t1 = t2 = 7;
  EXPECT_EQ(GetLineSegIntersect(CdLineSeg(0, 0, 10, 0), CdLineSeg(3, 3, 3, 3), &t1, &t2, &pt), 1);
  EXPECT_EQ(GetLineSegIntersect(CdLineSeg(), CdLineSeg(0, 0, 1, 1), &t1, &t2, &pt), 1);
  EXPECT_EQ(t1, 7);
  EXPECT_EQ(t2, 7);
  EXPECT_EQ(IsSamePoint(pt, CdPoint(7, 7)), 1);
  // Crossing lines: the ratios are not clamped.
  EXPECT_EQ(GetLineSegIntersect(CdLineSeg(0, 0, 10, 0), CdLineSeg(5, -5, 5, 5), &t1, &t2, &pt), 0);
  EXPECT_EQ(t1, 0.5);
  EXPECT_EQ(t2, 0.5);
  EXPECT_EQ(IsSamePoint(pt, CdPoint(5, 0)), 1);
  EXPECT_EQ(GetLineSegIntersect(CdLineSeg(0, 0, 1, 0), CdLineSeg(3, -1, 3, 1), &t1, &t2, &pt), 0);
  EXPECT_EQ(t1, 3);
  EXPECT_EQ(t2, 0.5);
  EXPECT_EQ(IsSamePoint(pt, CdPoint(3, 0)), 1);
  EXPECT_EQ(GetLineSegIntersect(CdLineSeg(0, 0, 1, 0), CdLineSeg(3, -1, 3, 1), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(GetLineSegIntersect(CdLineSeg(0, 0, 10, 0), CdLineSeg(5, 0, 15, 0), nullptr, nullptr, nullptr), 2);
}

TEST(LineSeg, ConstructionEndsAndConversions) {
  CLineSeg s(POINT{1, 2}, POINT{4, 6});
  EXPECT_EQ(s.GetVector().cx, 3);
  EXPECT_EQ(s.GetVector().cy, 4);
  EXPECT_EQ(s.GetEndPoint().x, 4);
  EXPECT_EQ(s.GetEndPoint().y, 6);
  EXPECT_EQ(s.GetLength(), 5);
  EXPECT_EQ(IsSameLineSeg(s, CLineSeg(POINT{1, 2}, SIZE{3, 4})), 1);
  EXPECT_EQ(IsSameLineSeg(s, CLineSeg(1, 2, 4, 6)), 1);
  EXPECT_EQ(IsSameLineSeg(s, CLineSeg(1, 2, 4, 7)), 0);
  EXPECT_EQ(CLineSeg(0, 0, 1, 1).GetLength(), 1);  // rounded
  EXPECT_DOUBLE_EQ(CdLineSeg(0, 0, 1, 1).GetLength(), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(CLineSeg(0, 0, 0, -5).GetAngle(), -3.141592653589793 / 2);

  CdLineSeg d(s);
  EXPECT_EQ(IsSameLineSeg(d, CdLineSeg(CdPoint(1, 2), CdSize(3, 4))), 1);
  EXPECT_EQ(IsSameLineSeg(d, CdLineSeg(1.0, 2.0, 4.0, 6.0)), 1);
  d.SetEndPoint(CdPoint(0, 0));
  EXPECT_EQ(IsSameSize(d.GetVector(), CdSize(-1, -2)), 1);
  d.SetOrigin(CdPoint(5, 5));
  EXPECT_EQ(IsSamePoint(d.GetEndPoint(), CdPoint(4, 3)), 1);
  d.SetVector(CdSize(1, 0));
  EXPECT_EQ(IsSameLineSeg(d, CdLineSeg(5, 5, 6, 5)), 1);
  EXPECT_EQ(CdLineSeg().GetVector().IsZero(), 1);
  EXPECT_EQ(CdLineSeg().GetOrigin().IsZero(), 1);

  // Origin and vector are rounded on their own, so the end point can differ
  // by one from the rounded end point.
  CLineSeg r = CdLineSeg(CdPoint(0.5, 0.0), CdSize(0.5, 0.0)).ToLineSeg();
  EXPECT_EQ(r.GetOrigin().x, 1);
  EXPECT_EQ(r.GetEndPoint().x, 2);
  EXPECT_EQ(CdLineSeg(CdPoint(0.5, 0.0), CdSize(0.5, 0.0)).GetEndPoint().ToPoint().x, 1);

  // Points along the segment: the integer segment rounds vector t first.
  POINT at = CLineSeg(0, 0, 3, -3).GetPointAt(0.5);
  EXPECT_EQ(at.x, 2);
  EXPECT_EQ(at.y, -2);
  EXPECT_EQ(IsSamePoint(CdLineSeg(0, 0, 3, -3).GetPointAt(0.5), CdPoint(1.5, -1.5)), 1);
}

TEST(LineSeg, OffsetAndSideMoves) {
  CLineSeg s(0, 0, 10, 0);
  s.OffsetSide(1);
  EXPECT_EQ(s.GetOrigin().x, 0);
  EXPECT_EQ(s.GetOrigin().y, 1);
  EXPECT_EQ(s.GetVector().cx, 10);
  CLineSeg degenerate(3, 3, 3, 3);
  degenerate.OffsetSide(1);
  EXPECT_EQ(degenerate.GetOrigin().x, 3);
  EXPECT_EQ(degenerate.GetOrigin().y, 3);
  // A side move of 0.4 rounds away.
  EXPECT_EQ(GetSideLineSeg(CLineSeg(0, 0, 10, 0), 0.4).GetOrigin().y, 0);
  EXPECT_EQ(GetSideLineSeg(CLineSeg(0, 0, 10, 0), -1.5).GetOrigin().y, -2);
  CLineSeg moved = GetOffsetLineSeg(CLineSeg(0, 0, 10, 0), 2, -3);
  EXPECT_EQ(IsSameLineSeg(moved, CLineSeg(2, -3, 12, -3)), 1);

  const CdLineSeg d(0, 0, 0, 5);
  CdLineSeg side = GetSideLineSeg(d, 2);
  EXPECT_EQ(IsSameLineSeg(side, CdLineSeg(-2, 0, -2, 5)), 1);
  EXPECT_EQ(IsSameLineSeg(d, CdLineSeg(0, 0, 0, 5)), 1);  // a copy was moved
  // The signed distance is positive on the side a positive move goes to.
  EXPECT_EQ(d.GetSignedDistance(side.GetOrigin()), 2);
  EXPECT_EQ(CLineSeg(0, 0, 10, 0).GetSignedDistance(s.GetOrigin()), 1);
  EXPECT_EQ(IsSameLineSeg(GetOffsetLineSeg(d, CdSize(1, 1)), CdLineSeg(1, 1, 1, 6)), 1);
  CdLineSeg e(1, 1, 1, 1);
  e.OffsetSide(5);
  e.Offset(0.5, 0);
  EXPECT_EQ(IsSameLineSeg(e, CdLineSeg(1.5, 1.0, 1.5, 1.0)), 1);
}

TEST(LineSeg, SignedDistanceDividesByTheRoundedLengthForIntegers) {
  EXPECT_EQ(CLineSeg(0, 0, 1, 1).GetSignedDistance(POINT{0, 1}), 1);
  EXPECT_EQ(CLineSeg(0, 0, 1, 1).GetSignedDistance(POINT{1, 0}), -1);
  EXPECT_DOUBLE_EQ(CdLineSeg(0, 0, 1, 1).GetSignedDistance(CdPoint(0, 1)), std::sqrt(0.5));
  EXPECT_DOUBLE_EQ(CdLineSeg(0, 0, 1, 1).GetLineDistance(CdPoint(1, 0)), std::sqrt(0.5));
  EXPECT_EQ(CLineSeg(0, 0, 10, 0).GetLineDistance(POINT{50, -3}), 3);
}

// Distances of one point table through both segment classes.
TEST(LineSeg, DistanceMeasuresToTheNearerEndBeyondTheEnds) {
  struct Case {
    int x, y;
    double distance, ratio;
  } cases[] = {
      {13, 4, 5, 1},    // beyond the end point
      {-3, -4, 5, 0},   // before the origin
      {5, 3, 3, 0.5},   // beside the segment
      {0, 7, 7, 0},     // ratio exactly 0
      {10, -2, 2, 1},   // ratio exactly 1
      {4, 0, 0, 0.4},   // on it
  };
  const CLineSeg s(0, 0, 10, 0);
  const CdLineSeg d(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    EXPECT_EQ(s.GetDistance(POINT{c.x, c.y}), c.distance);
    double t = -1;
    EXPECT_EQ(d.GetDistance(CdPoint(c.x, c.y), &t), c.distance);
    EXPECT_EQ(t, c.ratio);
    EXPECT_EQ(d.GetDistance(CdPoint(c.x, c.y)), c.distance);
    EXPECT_EQ(s.GetClampedRatio(POINT{c.x, c.y}), c.ratio);
    EXPECT_EQ(d.GetClampedRatio(CdPoint(c.x, c.y)), c.ratio);
    // IsNear includes a tolerance equal to the distance.
    EXPECT_EQ(s.IsNear(POINT{c.x, c.y}, c.distance), 1);
    EXPECT_EQ(d.IsNear(CdPoint(c.x, c.y), c.distance), 1);
    EXPECT_EQ(d.IsNear(CdPoint(c.x, c.y), c.distance - 1e-9), 0);
  }
  EXPECT_EQ(s.GetProjectionRatio(POINT{15, 9}), 1.5);
  EXPECT_EQ(d.GetProjectionRatio(CdPoint(-5, 9)), -0.5);
}

TEST(LineSeg, SnappedRatioSnapsToAnEndWithinTheTolerance) {
  const CdLineSeg d(0, 0, 1.5, 0);
  struct Case {
    double x, tol, ratio;
  } cases[] = {
      {0.3, 0.5, 0},   // ratio 0.2, but 0.3 from the origin
      {0.3, 0.2, 0.2},
      {1.3, 0.5, 1},
      {-1, 0.0, 0},
      {2, 0.0, 1},
      {0.75, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.tol);
    EXPECT_DOUBLE_EQ(d.GetSnappedRatio(CdPoint(c.x, 0.0), c.tol), c.ratio);
  }
  const CLineSeg s(0, 0, 10, 0);
  EXPECT_EQ(s.GetSnappedRatio(POINT{2, 1}, 3), 0);  // sqrt 5 from the origin
  EXPECT_DOUBLE_EQ(s.GetSnappedRatio(POINT{2, 1}, 2), 0.2);
  EXPECT_EQ(s.GetSnappedRatio(POINT{9, 1}, 2), 1);
  EXPECT_EQ(s.GetSnappedRatio(POINT{-9, 1}, 0), 0);
}

TEST(LineSeg, FootPointOnTheInfiniteLine) {
  const CdLineSeg d(0, 0, 10, 0);
  CdPoint foot;
  CdSize perp;
  EXPECT_EQ(d.GetFootPoint(CdPoint(13, 4), &foot, &perp), 1);
  EXPECT_EQ(IsSamePoint(foot, CdPoint(13, 0)), 1);  // not clamped
  EXPECT_EQ(IsSameSize(perp, CdSize(0, 4)), 1);
  EXPECT_EQ(IsSamePoint(d.GetFootPoint(CdPoint(3, -5)), CdPoint(3, 0)), 1);
  EXPECT_EQ(IsSameSize(d.GetPerpendicular(CdPoint(3, -5)), CdSize(0, -5)), 1);
  EXPECT_EQ(d.GetFootPoint(CdPoint(1, 1), nullptr, nullptr), 1);

  // The integer foot is rounded, its perpendicular taken from the rounded
  // foot: ratio 0.2 gives the foot (0.4, 0.2).
  const CLineSeg s(0, 0, 2, 1);
  POINT ifoot{9, 9};
  SIZE iperp{9, 9};
  EXPECT_EQ(s.GetFootPoint(POINT{0, 1}, &ifoot, &iperp), 1);
  EXPECT_EQ(ifoot.x, 0);
  EXPECT_EQ(ifoot.y, 0);
  EXPECT_EQ(iperp.cx, 0);
  EXPECT_EQ(iperp.cy, 1);
  POINT far = s.GetFootPoint(POINT{3, 4});
  EXPECT_EQ(far.x, 4);
  EXPECT_EQ(far.y, 2);
  SIZE farPerp = s.GetPerpendicular(POINT{3, 4});
  EXPECT_EQ(farPerp.cx, -1);
  EXPECT_EQ(farPerp.cy, 2);
}

TEST(LineSeg, DegenerateSegmentMeasuresFromItsOrigin) {
  const CdLineSeg d(1, 1, 1, 1);
  const CdPoint pt(4, 5);
  EXPECT_EQ(d.GetProjectionRatio(pt), 0);
  CdPoint foot(9, 9);
  CdSize perp;
  EXPECT_EQ(d.GetFootPoint(pt, &foot, &perp), 0);
  EXPECT_EQ(IsSamePoint(foot, CdPoint(1, 1)), 1);
  EXPECT_EQ(IsSameSize(perp, CdSize(3, 4)), 1);
  EXPECT_EQ(d.GetDistance(pt), 5);
  EXPECT_EQ(d.GetSignedDistance(pt), 5);
  EXPECT_EQ(d.GetLineDistance(pt), 5);
  EXPECT_EQ(d.GetSnappedRatio(pt, 10), 0);

  const CLineSeg s(1, 1, 1, 1);
  const POINT ipt{4, 5};
  EXPECT_EQ(s.GetProjectionRatio(ipt), 0);
  POINT ifoot{9, 9};
  SIZE iperp{9, 9};
  EXPECT_EQ(s.GetFootPoint(ipt, &ifoot, &iperp), 0);
  EXPECT_EQ(ifoot.x, 1);
  EXPECT_EQ(ifoot.y, 1);
  EXPECT_EQ(iperp.cx, 3);
  EXPECT_EQ(iperp.cy, 4);
  EXPECT_EQ(s.GetDistance(ipt), 5);
  EXPECT_EQ(s.GetSignedDistance(ipt), 5);
  EXPECT_EQ(s.IsNear(ipt, 5), 1);
  EXPECT_EQ(s.IsNear(ipt, 4.9), 0);
}

// Extremes through every integer operation of the integer segment: sums
// wrap, rounded vectors saturate, nothing traps in the sanitizer build.
TEST(LineSeg, IntegerSegmentAtTheExtremes) {
  CLineSeg s(INT_MAX, INT_MIN, INT_MIN, INT_MAX);
  EXPECT_EQ(s.GetVector().cx, 1);  // INT_MIN - INT_MAX wraps
  EXPECT_EQ(s.GetVector().cy, -1);
  EXPECT_EQ(s.GetEndPoint().x, INT_MIN);
  EXPECT_EQ(s.GetEndPoint().y, INT_MAX);
  s.Offset(1, -1);
  EXPECT_EQ(s.GetOrigin().x, INT_MIN);
  EXPECT_EQ(s.GetOrigin().y, INT_MAX);

  const POINT origin{INT_MAX, INT_MIN};
  struct Case {
    double t;
    int rounded;  // RoundDouble(t)
  } cases[] = {{kNaN, 0}, {kInf, INT_MAX}, {-kInf, INT_MIN}, {1e300, INT_MAX}, {2147483647.5, INT_MAX},
               {-2147483647.5, INT_MIN}, {0.5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const CLineSeg seg(origin, SIZE{1, -1});
    POINT at = seg.GetPointAt(c.t);
    EXPECT_EQ(at.x, Wrap32(int64_t{INT_MAX} + c.rounded));
    EXPECT_EQ(at.y, Wrap32(int64_t{INT_MIN} + RoundDouble(-c.t)));
    // The side move of a vector (1, 0) is (0, d), rounded and saturated.
    CLineSeg side = GetSideLineSeg(CLineSeg(origin, SIZE{1, 0}), c.t);
    EXPECT_EQ(side.GetOrigin().x, INT_MAX);
    EXPECT_EQ(side.GetOrigin().y, Wrap32(int64_t{INT_MIN} + c.rounded));
  }

  const POINT points[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {0, 0}, {-1, 1}};
  const CLineSeg segs[] = {CLineSeg(POINT{INT_MIN, INT_MIN}, SIZE{INT_MAX, INT_MAX}),
                           CLineSeg(POINT{INT_MAX, 0}, SIZE{INT_MIN, INT_MIN}),
                           CLineSeg(INT_MIN, INT_MIN, INT_MAX, INT_MAX), CLineSeg(0, 0, 0, 0)};
  for (const CLineSeg& seg : segs) {
    for (POINT pt : points) {
      SCOPED_TRACE(testing::Message() << seg.GetOrigin().x << "," << seg.GetOrigin().y << " " << pt.x << ","
                                      << pt.y);
      POINT foot{0, 0};
      SIZE perp{0, 0};
      seg.GetFootPoint(pt, &foot, &perp);
      EXPECT_EQ(perp.cx, Wrap32(int64_t{pt.x} - foot.x));
      EXPECT_EQ(perp.cy, Wrap32(int64_t{pt.y} - foot.y));
      EXPECT_EQ(seg.GetFootPoint(pt).x, foot.x);
      EXPECT_EQ(seg.GetPerpendicular(pt).cy, perp.cy);
      SIZE v = seg.GetVector();
      SIZE rel{Wrap32(int64_t{pt.x} - seg.GetOrigin().x), Wrap32(int64_t{pt.y} - seg.GetOrigin().y)};
      double len = GetLength(v);
      if (len != 0) {
        uint64_t cross = static_cast<uint64_t>(int64_t{v.cx} * rel.cy) - static_cast<uint64_t>(int64_t{v.cy} * rel.cx);
        EXPECT_EQ(seg.GetSignedDistance(pt), Wrap32(static_cast<int64_t>(cross)) / len);
      }
      EXPECT_GE(seg.GetDistance(pt), 0);
      EXPECT_GE(seg.GetLineDistance(pt), 0);
      double t = seg.GetSnappedRatio(pt, 1);
      EXPECT_TRUE(t >= 0 && t <= 1);
      EXPECT_LE(seg.GetLength(), INT_MAX);
      EXPECT_FALSE(std::isnan(seg.GetAngle()));
      CdLineSeg d(seg);
      CLineSeg back = d.ToLineSeg();
      EXPECT_EQ(IsSameLineSeg(back, seg), 1);
    }
  }
}

// NaN and infinite coordinates through the segments, the intersection tests
// and the rectangle: every operation returns, and every conversion to
// integers saturates (checked by the sanitizer build).
TEST(NotFinite, EveryOperationReturnsWithoutATrap) {
  const double values[] = {kNaN, kInf, -kInf, 1e308, -1e308, 0};
  for (double v : values) {
    SCOPED_TRACE(v);
    const CdPoint p(v, 1.0), q(2.0, v);
    CdLineSeg d(p, q);
    double t = 0;
    CdPoint foot;
    CdSize perp;
    d.GetFootPoint(CdPoint(3, 3), &foot, &perp);
    d.GetDistance(CdPoint(3, 3), &t);
    d.GetSnappedRatio(CdPoint(v, v), 1);
    d.GetSignedDistance(CdPoint(v, 0.0));
    d.OffsetSide(v);
    CLineSeg s = d.ToLineSeg();
    s.OffsetSide(v);
    s.GetPointAt(v);
    s.GetFootPoint(POINT{INT_MIN, INT_MAX});
    s.IsNear(POINT{0, 0}, v);
    EXPECT_EQ(IsSameLineSeg(CdLineSeg(s), CdLineSeg(s)), 1);

    GetLineSegIntersect(d, CdLineSeg(0, 0, 1, 1), &t, &t, &foot);
    IsLineIntersect(p, q, CdPoint(0, 0), CdPoint(v, v));
    CdRect rc(v, 0.0, 1.0, v);
    IsLineIntersectRect(CdPoint(0, 0), CdPoint(5, 5), rc);
    CdRect r;
    r.IntersectRect(rc, CdRect(0, 0, 1, 1));
    r.UnionRect(rc, CdRect(0, 0, 1, 1));
    r.SubtractRect(CdRect(0, 0, 1, 1), rc);
    r = rc;
    r.NormalizeRect();
    r.ToIntRect();
    rc.PtNearBorder(CdPoint(0, 0), v);
    GetGapVector(rc, CdRect(5, 5, 6, 6));
  }
  // A NaN anywhere makes the cross products NaN, which the absolute bound
  // takes for parallel.
  EXPECT_EQ(IsLineIntersect(CdPoint(kNaN, 0.0), CdPoint(10, 0), CdPoint(5, -5), CdPoint(5, 5)), 0);
  EXPECT_EQ(IsLineIntersectRect(CdPoint(kNaN, 0.0), CdPoint(kNaN, 1.0), CdRect(0, 0, 10, 10)), 0);
  RECT ir = CdRect(kNaN, kInf, -kInf, 1e308).ToIntRect();
  EXPECT_EQ(ir.left, 0);
  EXPECT_EQ(ir.top, INT_MAX);
  EXPECT_EQ(ir.right, INT_MIN);
  EXPECT_EQ(ir.bottom, INT_MAX);
}

// ---- Properties on random segments ---------------------------------------

CdLineSeg RandomSeg(std::mt19937& rng) {
  std::uniform_real_distribution<double> coord(-10, 10);
  double x1 = coord(rng), y1 = coord(rng);
  return CdLineSeg(x1, y1, coord(rng), coord(rng));
}

TEST(LineSegProperties, IsLineIntersectAgreesWithTheRatiosOfGetLineSegIntersect) {
  std::mt19937 rng(4001);
  int meetings = 0, checked = 0;
  for (int i = 0; i < 20000; ++i) {
    CdLineSeg s1 = RandomSeg(rng), s2 = RandomSeg(rng);
    // Away from the tolerance band of the parallel tests and from the ends.
    if (std::fabs(CrossProduct(s1.GetVector(), s2.GetVector())) < 0.1) continue;
    double t1 = 0, t2 = 0;
    CdPoint pt;
    int kind = GetLineSegIntersect(s1, s2, &t1, &t2, &pt);
    ASSERT_EQ(kind, 0);
    const double e = 1e-6;
    if (std::fabs(t1) < e || std::fabs(t1 - 1) < e || std::fabs(t2) < e || std::fabs(t2 - 1) < e) continue;
    ++checked;
    int meet = t1 >= 0 && t1 <= 1 && t2 >= 0 && t2 <= 1;
    meetings += meet;
    ASSERT_EQ(IsLineIntersect(s1.GetOrigin(), s1.GetEndPoint(), s2.GetOrigin(), s2.GetEndPoint()), meet)
        << "t1 " << t1 << " t2 " << t2;
    // The crossing lies on both lines at the ratios reported.
    ASSERT_LT(GetDistance(pt, s1.GetPointAt(t1)), 1e-9 * (1 + std::fabs(t1)) * 100);
    ASSERT_LT(GetDistance(pt, s2.GetPointAt(t2)), 1e-9 * (1 + std::fabs(t2)) * 100);
  }
  EXPECT_GT(checked, 15000);
  EXPECT_GT(meetings, 1000);  // both answers came up often
}

TEST(LineSegProperties, DistancesAndFootPoints) {
  std::mt19937 rng(4002);
  std::uniform_real_distribution<double> coord(-15, 15);
  for (int i = 0; i < 20000; ++i) {
    CdLineSeg s = RandomSeg(rng);
    if (s.GetLength() < 0.01) continue;
    CdPoint pt(coord(rng), coord(rng));
    double t = s.GetProjectionRatio(pt);
    double reported = -1;
    double dist = s.GetDistance(pt, &reported);
    double line = s.GetLineDistance(pt);
    SCOPED_TRACE(testing::Message() << "t " << t);

    // Never below the distance to the line.
    ASSERT_GE(dist, line - 1e-12);
    // The distance to the origin, the end or the line, as the ratio says.
    if (t <= 0) {
      ASSERT_EQ(dist, GetDistance(pt, s.GetOrigin()));
      ASSERT_EQ(reported, 0);
    } else if (t >= 1) {
      ASSERT_EQ(dist, GetDistance(pt, s.GetEndPoint()));
      ASSERT_EQ(reported, 1);
    } else {
      ASSERT_EQ(dist, line);
      ASSERT_EQ(reported, t);
    }
    // Whatever the branch, it is the distance to the nearest point of the
    // segment, and no end is nearer.
    ASSERT_NEAR(dist, GetDistance(pt, s.GetPointAt(s.GetClampedRatio(pt))), 1e-9);
    ASSERT_LE(dist, GetDistance(pt, s.GetOrigin()) + 1e-12);
    ASSERT_LE(dist, GetDistance(pt, s.GetEndPoint()) + 1e-12);

    // The perpendicular of the foot point is orthogonal to the vector, and
    // foot plus perpendicular is the point.
    CdPoint foot;
    CdSize perp;
    ASSERT_EQ(s.GetFootPoint(pt, &foot, &perp), 1);
    ASSERT_LE(std::fabs(DotProduct(perp, s.GetVector())), 1e-9 * (1 + perp.GetLength() * s.GetLength()));
    ASSERT_LT(GetDistance(foot + perp, pt), 1e-9);
    ASSERT_NEAR(perp.GetLength(), line, 1e-9);
  }
}

}  // namespace
