// Points, vectors, tolerances, the rounding rule and the integer point
// functions.
#include "pellax/dpoint.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// Used as the exact expected angle, so it must be pi to the full precision of a double.
const double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Exact integer arithmetic modulo 2^64, of which the low 32 bits are the
// wrapped 32-bit result.
uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }
// Keeps the low 32 bits and reads them as an int, so U(INT_MAX) + U(1) becomes INT_MIN, the
// wrapped 32-bit sum.
int Wrap32(uint64_t v) { return static_cast<int>(static_cast<uint32_t>(v)); }

// Equal up to rounding: a unit vector is v multiplied by 1 / |v|.
testing::AssertionResult NearSize(CdSize got, CdSize want) {
  // The bound is absolute and per coordinate, so it suits only results of moderate size such as
  // the ones below.
  if (std::fabs(got.cx - want.cx) <= 1e-12 && std::fabs(got.cy - want.cy) <= 1e-12) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << got.cx << ", " << got.cy << ") is not (" << want.cx << ", " << want.cy
                                     << ")";
}

TEST(DegreeFactors, HaveTheirValuesAndAreReadOnly) {
  // Compared bit for bit with both the quotient and its literal, so the constant must come out
  // exactly as this division rounds.
  EXPECT_EQ(g_dPiDiv180, 3.141592653589793 / 180.0);
  EXPECT_EQ(g_dPiDiv180, 0.017453292519943295);
  EXPECT_EQ(g_d180DivPi, 1.0 / g_dPiDiv180);
  EXPECT_EQ(g_d180DivPi, 57.29577951308232);
  // Ninety degrees times the factor must give pi / 2 exactly, not just nearly.
  EXPECT_EQ(90 * g_dPiDiv180, kPi / 2);
}

TEST(EqualDouble, TakesTheToleranceByMagnitudeAndCountsTheBoundAsEqual) {
  struct Case {
    double a, b, tol;
    int equal;
  } cases[] = {
      {1.0, 1.0001, -0.0001, 1}, {1.0, 1.0002, 0.0001, 0}, {1.0, 1.0002, -0.0001, 0},
      {0.5, 0.75, 0.25, 1},  // the difference is exactly the tolerance
      {0.5, 0.75, -0.25, 1}, {0.75, 0.5, 0.25, 1},  {2.0, 2.0, 0.0, 1},
      {2.0, std::nextafter(2.0, 3.0), 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.tol);
    // A negative tolerance is taken by its magnitude, so -0.0001 accepts the same differences as
    // 0.0001; 0.5 and 0.75 are exact in binary, so their difference is exactly 0.25, and that
    // counts as equal.
    EXPECT_EQ(EqualDouble(c.a, c.b, c.tol), c.equal);
  }
  // EqualPoint applies the tolerance to x and y separately; here each differs by 0.00005.
  EXPECT_EQ(EqualPoint(tagDPOINT{1, 2}, tagDPOINT{1.00005, 1.99995}, -0.0001), 1);
  // y differs by 0.0002 here, beyond the tolerance, so the points are unequal even though x
  // matches.
  EXPECT_EQ(EqualPoint(tagDPOINT{1, 2}, tagDPOINT{1.00005, 1.9998}, 0.0001), 0);
  EXPECT_EQ(EqualPoint(tagDPOINT{1, 2}, tagDPOINT{1.0002, 2}, 0.0001), 0);
}

// The same checks on both value classes.
template <typename T>
void CheckZeroTests() {
  // -0.0 counts as zero, but 1e-300 does not, so the test without a tolerance is exact.
  EXPECT_EQ(T(0.0, -0.0).IsZero(), 1);
  EXPECT_EQ(T(1e-300, 0.0).IsZero(), 0);
  // A negative tolerance is not made positive: even (0, 0) fails it.
  EXPECT_EQ(T(0.0, 0.0).IsZero(-1.0), 0);
  // A tolerance of 0 reduces to the exact test.
  EXPECT_EQ(T(0.0, 0.0).IsZero(0.0), 1);
  // The bound is inclusive: |-0.5| equals the tolerance and passes, while 0.6 in the next case
  // exceeds it.
  EXPECT_EQ(T(0.5, -0.5).IsZero(0.5), 1);
  EXPECT_EQ(T(0.5, -0.6).IsZero(0.5), 0);
}

TEST(PointAndSize, ZeroTestsAreExactOrBySignedTolerance) {
  CheckZeroTests<CdPoint>();
  CheckZeroTests<CdSize>();
}

TEST(PointAndSize, DivisionInPlaceByZeroKeepsTheValueWhileOperatorDivideYieldsInfinities) {
  CdPoint p(3, -4);
  // Dividing in place by 0 leaves both coordinates as they were instead of making infinities.
  p /= 0;
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, -4);
  p /= 2;
  EXPECT_EQ(p.x, 1.5);
  EXPECT_EQ(p.y, -2);

  CdSize v(3, -4);
  v /= 0.0;
  EXPECT_EQ(v.cx, 3);
  EXPECT_EQ(v.cy, -4);

  // The operator form does divide, so 3 / 0.0 and -4 / 0.0 give +inf and -inf.
  CdSize q = v / 0.0;
  EXPECT_EQ(q.cx, kInf);
  EXPECT_EQ(q.cy, -kInf);
}

TEST(PointAndSize, ConstructionConversionAndMembers) {
  CdPoint p;
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  CdPoint q(tagDPOINT{1.5, -2.5});
  // ToPoint rounds halves away from zero: 1.5 goes to 2 and -2.5 goes to -3.
  POINT ip = q.ToPoint();
  EXPECT_EQ(ip.x, 2);
  EXPECT_EQ(ip.y, -3);
  q.Offset(0.5, 0.5);
  EXPECT_EQ(q.x, 2);
  EXPECT_EQ(q.y, -2);
  q += CdPoint(1, 1);
  // (2, -2) plus (1, 1) is (3, -1), which doubled gives (6, -2).
  q *= 2;
  EXPECT_EQ(q.x, 6);
  EXPECT_EQ(q.y, -2);
  EXPECT_EQ((-q).x, -6);
  // SetZero's result can be tested at once and reads as (0, 0).
  EXPECT_EQ(q.SetZero().IsZero(), 1);

  // A size built from a point is the vector from (0, 0) to it, and turns
  // back into that point.
  CdSize v(tagDPOINT{3, 4});
  // |(3, 4)| is exactly 5 in doubles, so exact equality holds.
  EXPECT_EQ(v.GetLength(), 5);
  tagDPOINT back = v;
  EXPECT_EQ(back.x, 3);
  EXPECT_EQ(back.y, 4);
  // -0.5 rounds away from zero to -1, and 2.49 rounds down to 2.
  SIZE is = CdSize(-0.5, 2.49).ToPoint();
  EXPECT_EQ(is.cx, -1);
  EXPECT_EQ(is.cy, 2);
}

TEST(Angles, AngleOfAVectorWithExactZerosTestedFirst) {
  struct Case {
    double x, y, angle;
  } cases[] = {
      {0, 0, 0}, {-0.0, -0.0, 0},  // atan2 itself gives -pi here
      {-0.0, 0, 0}, {-1, 0, kPi}, {0, -1, -kPi / 2}, {1, 1, kPi / 4}, {-1, -0.0, -kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    // Only the vector whose coordinates are both zero, whatever their signs, skips atan2; (-1,
    // -0.0) still reaches it and yields -pi.
    EXPECT_EQ(CdPoint(c.x, c.y).GetAngle(), c.angle);
    EXPECT_EQ(GetAngle(CdSize(c.x, c.y)), c.angle);
    EXPECT_EQ(GetAngle(CdPoint(c.x, c.y)), c.angle);
  }
  // The integer overloads follow the same rule.
  EXPECT_EQ(GetAngle(POINT{-1, 0}), kPi);
  EXPECT_EQ(GetAngle(SIZE{0, -1}), -kPi / 2);
  EXPECT_EQ(GetAngle(SIZE{0, 0}), 0);
}

TEST(Angles, AngleBetweenIsTheSignedTurnInMinusPiToPi) {
  // A small angle on each side of the negative x axis, where atan2 jumps between pi and -pi.
  const double e = 0.0001;
  struct Case {
    CdSize a, b;
    double turn;
  } cases[] = {
      {{0.0, 1.0}, {0.0, -1.0}, kPi},  // d = -pi is mapped up to pi
      {{0.0, -1.0}, {0.0, 1.0}, kPi},
      {{1.0, 0.0}, {0.0, -1.0}, -kPi / 2},
      {{1.0, 0.0}, {0.0, 1.0}, kPi / 2},
      {{1.0, 0.0}, {0.0, 0.0}, 0},
      {{0.0, 0.0}, {1.0, 0.0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.cx << "," << c.a.cy << " -> " << c.b.cx << "," << c.b.cy);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, since the turn is the difference of
    // two atan2 results; a difference of -pi is reported as pi, so the range is (-pi, pi].
    EXPECT_DOUBLE_EQ(GetAngleBetween(c.a, c.b), c.turn);
    EXPECT_DOUBLE_EQ(GetAngleBetween(CdPoint(c.a.cx, c.a.cy), CdPoint(c.b.cx, c.b.cy)), c.turn);
  }
  // Across the negative first axis the turn is the short way round.
  EXPECT_NEAR(GetAngleBetween(CdSize(-1.0, e), CdSize(-1.0, -e)), 2 * e, 1e-9);
  // Reversed, the same pair turns by -2e, so the sign follows the turn from the first vector to
  // the second.
  EXPECT_NEAR(GetAngleBetween(CdSize(-1.0, -e), CdSize(-1.0, e)), -2 * e, 1e-9);
  // With a tolerance a nearly zero vector has no direction.
  EXPECT_EQ(GetAngleBetween(CdSize(1.0, 0.0), CdSize(1e-9, 1e-9), 1e-6), 0);
  // Without a tolerance, (1e-9, 1e-9) still has a direction, 45 degrees.
  EXPECT_DOUBLE_EQ(GetAngleBetween(CdSize(1.0, 0.0), CdSize(1e-9, 1e-9)), kPi / 4);
  // With tolerance -1.0 the zero test fails for every vector, as IsZero(-1.0) does, so the tiny
  // vector keeps its direction.
  EXPECT_DOUBLE_EQ(GetAngleBetween(CdPoint(1.0, 0.0), CdPoint(1e-9, 1e-9), -1.0), kPi / 4);
  // The integer overloads give the same turns: from the x axis to the y axis is pi / 2, and
  // between opposite directions pi.
  EXPECT_DOUBLE_EQ(GetAngleBetween(SIZE{1, 0}, SIZE{0, 5}), kPi / 2);
  EXPECT_DOUBLE_EQ(GetAngleBetween(POINT{0, 1}, POINT{0, -1}), kPi);
}

TEST(Vectors, RotateVector90TurnsByQuarterTurnsWithTheSignOfN) {
  const CdSize v(2, 3);
  const CdSize byRemainder[] = {{2.0, 3.0}, {-3.0, 2.0}, {-2.0, -3.0}, {3.0, -2.0}};
  // n runs over negative values and past 4 to show that only n modulo 4 matters.
  for (int n = -9; n <= 9; ++n) {
    SCOPED_TRACE(n);
    CdSize r = RotateVector90(v, n);
    // Adding 4 before the second modulo maps C++'s negative remainders into 0 to 3: n = -1 gives
    // (-1 + 4) % 4 = 3, a quarter turn clockwise, (3, -2).
    CdSize want = byRemainder[((n % 4) + 4) % 4];
    EXPECT_EQ(r.cx, want.cx);
    EXPECT_EQ(r.cy, want.cy);
  }
  // INT_MIN is a multiple of 4, so there is no turn; INT_MAX leaves remainder 3, the same turn as
  // -1.
  EXPECT_EQ(IsSameSize(RotateVector90(v, INT_MIN), v), 1);
  EXPECT_EQ(IsSameSize(RotateVector90(v, INT_MAX), byRemainder[3]), 1);
}

TEST(Vectors, ProjectionsAndDecompositions) {
  CdSize a(3, 4), b(2, 0);
  // (3, 4)·(2, 0) / |(2, 0)|² = 6 / 4 = 1.5, the multiple of b that gives a's projection.
  EXPECT_EQ(GetProjectionRatio(a, b), 1.5);
  EXPECT_EQ(IsSameSize(GetProjection(a, b), CdSize(3.0, 0.0)), 1);
  // The perpendicular part is a minus its projection: (3, 4) - (3, 0).
  EXPECT_EQ(IsSameSize(GetPerpendicular(a, b), CdSize(0.0, 4.0)), 1);
  // Onto a zero vector the ratio is 0 instead of a division by zero.
  EXPECT_EQ(GetProjectionRatio(a, CdSize()), 0);

  // The outputs start at 9 so the test can see that each one was written.
  CdSize proj(9, 9), perp(9, 9);
  double t = 9;
  EXPECT_EQ(DecomposeVector(a, b, &proj, &perp, &t), 1);
  EXPECT_EQ(t, 1.5);
  EXPECT_EQ(IsSameSize(proj, CdSize(3.0, 0.0)), 1);
  EXPECT_EQ(IsSameSize(perp, CdSize(0.0, 4.0)), 1);
  // Onto a zero vector: ratio 0, no projection, the whole vector is the rest.
  EXPECT_EQ(DecomposeVector(a, CdSize(), &proj, &perp, &t), 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(proj.IsZero(), 1);
  EXPECT_EQ(IsSameSize(perp, a), 1);
  // Null output pointers are accepted, and only the return value comes back.
  EXPECT_EQ(DecomposeVector(a, b, nullptr, nullptr, nullptr), 1);

  // v = 2u + 3w.
  CdSize u(1, 1), w(-1, 2);
  // v is (2, 2) + (-3, 6) = (-1, 8).
  CdSize v = u * 2 + 3 * w;
  double alpha = 0, beta = 0;
  // DecomposeVector2 solves v = alpha u + beta w; because u and w are not parallel, the solution
  // is unique.
  EXPECT_EQ(DecomposeVector2(v, u, w, &alpha, &beta), 1);
  EXPECT_DOUBLE_EQ(alpha, 2);
  EXPECT_DOUBLE_EQ(beta, 3);
  CdSize vu, vw;
  // The vector overload writes the two parts, alpha u and beta w, whose sum is v again.
  EXPECT_EQ(DecomposeVector2(v, u, w, &vu, &vw), 1);
  EXPECT_EQ(IsSameSize(vu + vw, v), 1);
  // Parallel u and w: failure, and the coefficients are written as 0.
  alpha = beta = 7;
  EXPECT_EQ(DecomposeVector2(v, u, u * -2, &alpha, &beta), 0);
  EXPECT_EQ(alpha, 0);
  EXPECT_EQ(beta, 0);
  // The vector outputs are zeroed the same way when decomposition fails.
  vu = vw = CdSize(7, 7);
  EXPECT_EQ(DecomposeVector2(v, u, u * -2, &vu, &vw), 0);
  EXPECT_EQ(vu.IsZero(), 1);
  EXPECT_EQ(vw.IsZero(), 1);
  // The cast selects the coefficient overload; with a bare nullptr in both places the call would
  // match both overloads.
  EXPECT_EQ(DecomposeVector2(v, u, w, static_cast<double*>(nullptr), nullptr), 1);
}

TEST(Vectors, UnitResizeRotateAndMirror) {
  EXPECT_EQ(GetUnitSize(CdSize()).IsZero(), 1);
  EXPECT_EQ(IsSameSize(GetUnitSize(CdSize(0, -5)), CdSize(0, -1)), 1);
  // |(3, 4)| = 5, so resizing to length 10 doubles it to (6, 8).
  EXPECT_TRUE(NearSize(ResizeVector(CdSize(3, 4), 10.0), CdSize(6, 8)));
  // Resizing to another vector uses that vector's length: |(0, 2)| = 2, so (3, 4) times 2 / 5
  // gives (1.2, 1.6).
  EXPECT_TRUE(NearSize(ResizeVector(CdSize(3, 4), CdSize(0, 2)), CdSize(1.2, 1.6)));
  EXPECT_EQ(ResizeVector(CdSize(), 10.0).IsZero(), 1);
  CdSize r = RotateVector(CdSize(1, 0), kPi / 2);
  // cos(pi / 2) is about 6e-17 in doubles, so cx is only near 0, while the sine comes out exactly
  // 1.
  EXPECT_NEAR(r.cx, 0, 1e-15);
  EXPECT_EQ(r.cy, 1);
  // Mirrored across the direction of the axis, whatever its length.
  EXPECT_EQ(IsSameSize(MirrorVector(CdSize(1, 2), CdSize(5, 0)), CdSize(1, -2)), 1);
  // Mirrored across the diagonal (1, 1), the x direction maps to the y direction.
  EXPECT_EQ(IsSameSize(MirrorVector(CdSize(1, 0), CdSize(1, 1)), CdSize(0, 1)), 1);
  CdPoint polar = PolarPoint(2, kPi);
  EXPECT_EQ(polar.x, -2);
  EXPECT_NEAR(polar.y, 0, 1e-15);
  // 1 * 3 + 2 * 4 = 11, and 1 * 4 - 2 * 3 = -2.
  EXPECT_EQ(DotProduct(CdSize(1, 2), CdSize(3, 4)), 11);
  EXPECT_EQ(CrossProduct(CdSize(1, 2), CdSize(3, 4)), -2);
}

TEST(Points, CombinationsOfPoints) {
  CdPoint a(1, 2), b(5, 10);
  EXPECT_EQ(IsSamePoint(GetMidPoint(a, b), CdPoint(3, 6)), 1);
  // MirrorPoint reflects a through b: 2b - a = (9, 18).
  EXPECT_EQ(IsSamePoint(MirrorPoint(a, b), CdPoint(9, 18)), 1);
  EXPECT_EQ(IsSamePoint(ScalePointAbout(a, b, 0.5), CdPoint(3, 6)), 1);
  // Dividing ab in the ratio 1 : 3 lands a quarter of the way from a: (1 + 4 / 4, 2 + 8 / 4) = (2,
  // 4).
  EXPECT_EQ(IsSamePoint(DividePoint(a, 1, b, 3), CdPoint(2, 4)), 1);
  // Weights that cancel give a.
  EXPECT_EQ(IsSamePoint(DividePoint(a, 1, b, -1), a), 1);
  // ScalePoint multiplies x and y by their own factors, giving (10, -10).
  EXPECT_EQ(IsSamePoint(ScalePoint(b, 2, -1), CdPoint(10, -10)), 1);
  EXPECT_EQ(GetDistance(CdPoint(1, 1), CdPoint(4, 5)), 5);
  // IsSamePoint is exact: a difference of 1e-7 in y counts as a different point.
  EXPECT_EQ(IsSamePoint(CdPoint(1, 2), CdPoint(1.0, 2.0000001)), 0);
}

TEST(Points, CenterPointsOfArrays) {
  const CdPoint pts[] = {{1.0, 1.0}, {3.0, 1.0}, {2.0, 4.0}};
  // The mean of the three points is (6 / 3, 6 / 3).
  EXPECT_EQ(IsSamePoint(GetCenterPoint(pts, 3), CdPoint(2, 2)), 1);
  EXPECT_EQ(IsSamePoint(GetCenterPoint(pts, 1), pts[0]), 1);
  const double w[] = {1, 3, 0};
  // With weights 1, 3 and 0, x = (1 + 9 + 0) / 4 = 2.5 and y = (1 + 3 + 0) / 4 = 1.
  EXPECT_EQ(IsSamePoint(GetWeightedCenterPoint(pts, w, 3), CdPoint(2.5, 1.0)), 1);
  const double cancel[] = {1, -2, 1};
  // Weights summing to 0 cannot be divided by, so the result falls back to the first point.
  EXPECT_EQ(IsSamePoint(GetWeightedCenterPoint(pts, cancel, 3), pts[0]), 1);
  // No points, or no array behind a positive count: (0, 0).
  for (int n : {0, -1}) {
    EXPECT_EQ(GetCenterPoint(pts, n).IsZero(), 1);
    EXPECT_EQ(GetWeightedCenterPoint(pts, w, n).IsZero(), 1);
  }
  // A null array behind a positive count also gives (0, 0), and so does a null weight array.
  EXPECT_EQ(GetCenterPoint(nullptr, 3).IsZero(), 1);
  EXPECT_EQ(GetWeightedCenterPoint(nullptr, w, 3).IsZero(), 1);
  EXPECT_EQ(GetWeightedCenterPoint(pts, nullptr, 3).IsZero(), 1);
}

TEST(Conversions, ArrayFormsConvertNAndIgnoreEmptyOrMissingArrays) {
  const tagDPOINT dp[] = {{1.5, -1.5}, {0.49, -0.49}};
  // Three slots but a count of 2, so the third slot must keep its 7s.
  POINT ip[3] = {{7, 7}, {7, 7}, {7, 7}};
  DPointToPoint(dp, ip, 2);
  EXPECT_EQ(ip[0].x, 2);
  EXPECT_EQ(ip[0].y, -2);
  // 0.49 and -0.49 both round to 0.
  EXPECT_EQ(ip[1].x, 0);
  EXPECT_EQ(ip[1].y, 0);
  EXPECT_EQ(ip[2].x, 7);

  tagDPOINT back[2] = {{9, 9}, {9, 9}};
  // A count of 1 converts only the first point, so back[1] keeps its 9s.
  PointToDPoint(ip, back, 1);
  EXPECT_EQ(back[0].x, 2);
  EXPECT_EQ(back[0].y, -2);
  EXPECT_EQ(back[1].x, 9);

  const tagDSIZE ds[] = {{2.5, -2.5}};
  SIZE is[1] = {{7, 7}};
  DSizeToSize(ds, is, 1);
  EXPECT_EQ(is[0].cx, 3);
  EXPECT_EQ(is[0].cy, -3);
  tagDSIZE dsBack[1] = {{9, 9}};
  SizeToDSize(is, dsBack, 1);
  EXPECT_EQ(dsBack[0].cx, 3);
  EXPECT_EQ(dsBack[0].cy, -3);

  POINT untouched[1] = {{7, 7}};
  // Zero or negative counts, and a null source or destination, write nothing.
  DPointToPoint(dp, untouched, 0);
  DPointToPoint(dp, untouched, -5);
  DPointToPoint(nullptr, untouched, 2);
  DPointToPoint(dp, nullptr, 2);
  PointToDPoint(nullptr, back, 2);
  PointToDPoint(ip, nullptr, 2);
  DSizeToSize(nullptr, is, 1);
  SizeToDSize(is, nullptr, 1);
  EXPECT_EQ(untouched[0].x, 7);
  EXPECT_EQ(untouched[0].y, 7);

  POINT one = DPointToPoint(tagDPOINT{-0.5, 0.5});
  EXPECT_EQ(one.x, -1);
  EXPECT_EQ(one.y, 1);
  // INT_MIN and INT_MAX are exact in a double, so they convert without rounding.
  tagDSIZE dsOne = SizeToDSize(SIZE{INT_MIN, INT_MAX});
  EXPECT_EQ(dsOne.cx, -2147483648.0);
  EXPECT_EQ(dsOne.cy, 2147483647.0);
}

// ---- The rounding rule and its saturation --------------------------------

struct RoundCase {
  double value;
  int rounded;
};

// Covers halves of both signs, values just inside and just past the int range, infinities and both
// signs of NaN.
const RoundCase kRoundCases[] = {
    {0.5, 1},
    {-0.5, -1},
    {1.49, 1},
    {-1.5, -2},
    {2.5, 3},
    {-2.5, -3},
    {-0.4, 0},
    {-0.0, 0},
    {2147483646.5, 2147483647},
    {2147483647.0, INT_MAX},
    {2147483647.4, INT_MAX},
    {2147483647.5, INT_MAX},  // 2^31 - 0.5 rounds to 2^31: beyond the range
    {2147483648.0, INT_MAX},
    {1e300, INT_MAX},
    {kInf, INT_MAX},
    {-2147483647.5, INT_MIN},  // -(2^31 - 0.5) rounds to -2^31 exactly
    {-2147483648.0, INT_MIN},
    {-2147483648.4, INT_MIN},
    {-2147483649.0, INT_MIN},
    {-1e300, INT_MIN},
    {-kInf, INT_MIN},
    {kNaN, 0},
    {-kNaN, 0},
};

TEST(RoundDouble, HalvesGoAwayFromZeroAndOutOfRangeValuesSaturate) {
  for (const RoundCase& c : kRoundCases) {
    SCOPED_TRACE(testing::Message() << c.value);
    // Halves round away from zero, values beyond the int range clamp to INT_MIN or INT_MAX, and
    // NaN gives 0.
    EXPECT_EQ(RoundDouble(c.value), c.rounded);
  }
}

// Every conversion to integers goes through the same rule, so every extreme
// comes out saturated, without a trap in the sanitizer build.
TEST(RoundDouble, EveryConversionSaturatesTheExtremes) {
  for (const RoundCase& c : kRoundCases) {
    SCOPED_TRACE(testing::Message() << c.value);
    // y receives the negated value, so its expectation comes from RoundDouble, since the table
    // lists only one sign.
    POINT p = CdPoint(c.value, -c.value).ToPoint();
    EXPECT_EQ(p.x, c.rounded);
    EXPECT_EQ(p.y, RoundDouble(-c.value));
    // 0.25 rounds to 0 in cy, so only cx carries the case's value.
    SIZE s = CdSize(c.value, 0.25).ToPoint();
    EXPECT_EQ(s.cx, c.rounded);
    EXPECT_EQ(s.cy, 0);
    POINT q = DPointToPoint(tagDPOINT{0.25, c.value});
    EXPECT_EQ(q.y, c.rounded);
    SIZE t = DSizeToSize(tagDSIZE{c.value, c.value});
    EXPECT_EQ(t.cx, c.rounded);
    EXPECT_EQ(t.cy, c.rounded);
    tagDPOINT arr[2] = {{c.value, 0}, {0, c.value}};
    POINT out[2];
    // The array conversion applies the same rule to each element.
    DPointToPoint(arr, out, 2);
    EXPECT_EQ(out[0].x, c.rounded);
    EXPECT_EQ(out[1].y, c.rounded);
  }
}

// ---- Integer points: 32-bit arithmetic that wraps ----------------------

const int kExtremes[] = {INT_MIN, INT_MIN + 1, -46341, -3, -2, -1, 0, 1, 2, 3, 46341, INT_MAX - 1, INT_MAX};

// Each pair is checked against exact 64-bit arithmetic cut to its low 32 bits, so sums,
// differences and products must wrap rather than saturate.
TEST(IntegerPoints, SumsProductsAndMirrorsWrapAsThirtyTwoBitIntegers) {
  for (int a : kExtremes) {
    for (int b : kExtremes) {
      SCOPED_TRACE(testing::Message() << a << " " << b);
      POINT sum = POINT{a, b} + POINT{b, a};
      EXPECT_EQ(sum.x, Wrap32(U(a) + U(b)));
      EXPECT_EQ(sum.y, Wrap32(U(a) + U(b)));
      POINT diff = POINT{a, b} - POINT{b, a};
      EXPECT_EQ(diff.x, Wrap32(U(a) - U(b)));
      EXPECT_EQ(diff.y, Wrap32(U(b) - U(a)));
      // DotProduct of (a, b) and (b, a) is ab + ba, that is 2ab.
      EXPECT_EQ(DotProduct(a, b, b, a), Wrap32(U(a) * U(b) * 2));
      EXPECT_EQ(DotProduct(a, 1, a, b), Wrap32(U(a) * U(a) + U(b)));
      // The cross product of (a, b) and (a, 3) is a * 3 - b * a.
      EXPECT_EQ(CrossProduct(a, b, a, 3), Wrap32(U(a) * 3 - U(b) * U(a)));
      // A vector crossed with itself gives 0 even when the products wrap, since both products wrap
      // alike.
      EXPECT_EQ(CrossProduct(a, a, b, b), 0);
      // Mirroring (a, 0) through (b, a) gives (2b - a, 2a).
      POINT m = MirrorPoint(POINT{a, 0}, POINT{b, a});
      EXPECT_EQ(m.x, Wrap32(2 * U(b) - U(a)));
      EXPECT_EQ(m.y, Wrap32(2 * U(a)));
    }
  }
}

// floor((a + b) / 2) computed in 64 bits.
int FloorHalf(int a, int b) {
  int64_t s = int64_t{a} + b;
  // Integer division truncates toward zero, so a negative sum uses -((-s + 1) / 2): s = -3 gives
  // -((3 + 1) / 2) = -2, the floor of -1.5.
  return static_cast<int>(s >= 0 ? s / 2 : -((-s + 1) / 2));
}

TEST(IntegerPoints, HalfSumIsTheFloorOfTheMeanWithoutOverflow) {
  // -3 / 2 floors to -2, not to the truncated -1.
  EXPECT_EQ(HalfSum(-1, -2), -2);
  EXPECT_EQ(HalfSum(2147483647, 2147483647), 2147483647);
  EXPECT_EQ(HalfSum(INT_MIN, INT_MIN), INT_MIN);
  // INT_MIN + INT_MAX is -1, whose half floors to -1.
  EXPECT_EQ(HalfSum(INT_MIN, INT_MAX), -1);
  for (int a : kExtremes)
    for (int b : kExtremes) EXPECT_EQ(HalfSum(a, b), FloorHalf(a, b)) << a << " " << b;
  // A fixed seed makes any failing pair repeat; ASSERT stops at the first failing pair to keep the
  // output short.
  std::mt19937 rng(40);
  std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
  for (int i = 0; i < 20000; ++i) {
    int a = any(rng), b = any(rng);
    ASSERT_EQ(HalfSum(a, b), FloorHalf(a, b)) << a << " " << b;
  }
  // x is the floor of ((2^31 - 1) + (2^31 - 2)) / 2, which is INT_MAX - 1, reached without
  // overflow; y is the floor of -3 / 2, which is -2.
  POINT mid = GetMidPoint(POINT{INT_MAX, -3}, POINT{INT_MAX - 1, 0});
  EXPECT_EQ(mid.x, INT_MAX - 1);
  EXPECT_EQ(mid.y, -2);
}

TEST(IntegerPoints, LengthIsRoundedAndSaturates) {
  struct Case {
    int x, y, length;
  } cases[] = {
      {3, 4, 5},
      {1, 1, 1},  // 1.414... + 0.5, truncated
      {1, 2, 2},
      {0, 0, 0},
      {INT_MIN, 0, INT_MAX},  // 2^31 is beyond the range
      {INT_MAX, 0, INT_MAX},
      {INT_MIN, INT_MIN, INT_MAX},
      {-1518500249, -1518500249, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
    // The expected values show the length rounded by adding 0.5 and truncating, and clamped to
    // INT_MAX when it does not fit.
    EXPECT_EQ(GetLength(POINT{c.x, c.y}), c.length);
    EXPECT_EQ(GetLength(SIZE{c.x, c.y}), c.length);
  }
}

// ---- DoubleMod ------------------------------------------------------------

TEST(DoubleMod, RemainderWithTheSignOfA) {
  // The expected results are a - n b with n the quotient truncated toward zero, so the remainder
  // keeps a's sign, as 7.5 and -2 giving 1.5 shows; b = 0 returns a as it is.
  struct Case {
    double a, b, mod;
  } cases[] = {
      {7.5, 2, 1.5},
      {-7.5, 2, -1.5},
      {7.5, -2, 1.5},
      {7.5, 0, 7.5},
      {-0.0, 0, -0.0},
      {5, kInf, 5},  // 5 - 0 inf would be NaN
      {-5, -kInf, -5},
      // Quotients beyond the 32-bit range take the exact remainder; a
      // saturated n would leave most of a standing.
      {1e10 + 0.5, 1, 0.5},
      {-1e10 - 0.5, 1, -0.5},
      {1e300, 3, std::fmod(1e300, 3)},
      {4294967296.0 * 3 + 1, 3, 1},
      {2147483647.5, 1, 0.5},  // n = 2147483647 still fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    double got = DoubleMod(c.a, c.b);
    EXPECT_EQ(got, c.mod);
    // signbit tells -0.0 from 0.0, which EXPECT_EQ treats as equal.
    EXPECT_EQ(std::signbit(got), std::signbit(c.mod));
  }
  // An infinite or NaN a, or a NaN b, gives NaN.
  EXPECT_TRUE(std::isnan(DoubleMod(kInf, 2)));
  EXPECT_TRUE(std::isnan(DoubleMod(kNaN, 2)));
  EXPECT_TRUE(std::isnan(DoubleMod(2, kNaN)));
}

TEST(NotANumber, OperationsReturnWithoutATrap) {
  CdSize v(kNaN, 1.0);
  EXPECT_EQ(GetUnitSize(v).IsZero(), 1);  // the length is not > 0
  // Turning (NaN, 1) a quarter turn gives (-1, NaN), and the NaN converts to 0 by the rounding
  // rule.
  EXPECT_EQ(RotateVector90(v, 1).ToPoint().cy, 0);
  EXPECT_TRUE(std::isnan(GetAngle(v)));
  // 2^31 times the square root of 2 is past the range, so the length saturates.
  EXPECT_EQ(GetLength(POINT{INT_MIN, INT_MIN}), INT_MAX);
  CdPoint pts[2] = {{kInf, 0.0}, {0.0, 0.0}};
  // inf + (0 - inf) / 2 is NaN, which converts to 0.
  EXPECT_EQ(GetCenterPoint(pts, 2).ToPoint().x, 0);
}

}  // namespace
