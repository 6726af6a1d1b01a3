// Double matrices, transforms about a centre and parallelogram frames.
#include "pellax/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <random>

#include "pellax/transformbuild.h"
#include "transform_support.h"

namespace {

const double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using pellax_test::NearMatrix;
using pellax_test::NearPoint;

// A tolerance of 0 asks for all four entries to be equal, and a NaN entry still fails.
testing::AssertionResult SameMatrix(const CdMatrix& got, const CdMatrix& want) { return NearMatrix(got, want, 0); }

// Largest absolute value of the four entries; the property tests multiply this for a matrix and
// for its inverse to scale their tolerances.
double MaxEntry(const CdMatrix& m) {
  return std::max({std::fabs(m.GetU().cx), std::fabs(m.GetU().cy), std::fabs(m.GetV().cx), std::fabs(m.GetV().cy)});
}

// ---- CdMatrix ----------------------------------------------------------------

TEST(CdMatrix, ConstructorsAndFieldAccess) {
  // The default matrix is the identity, and four numbers are taken as u.cx, u.cy, v.cx, v.cy, as
  // two CdSize columns are.
  EXPECT_TRUE(SameMatrix(CdMatrix(), CdMatrix(1.0, 0.0, 0.0, 1.0)));
  EXPECT_TRUE(SameMatrix(CdMatrix(1, 2, 3, 4), CdMatrix(CdSize(1.0, 2.0), CdSize(3.0, 4.0))));
  CdMatrix m(1.5, 2.5, 3.5, 4.5);
  EXPECT_EQ(m.GetU().cx, 1.5);
  EXPECT_EQ(m.GetV().cy, 4.5);
  // GetV of a matrix that is not const reaches the stored v.
  m.GetV().cx = -7;
  EXPECT_EQ(m.GetV().cx, -7);
  // The const overload must read the -7 written through the mutable one, so that write reached the
  // stored v.
  const CdMatrix& cm = m;
  EXPECT_EQ(cm.GetV().cx, -7);
  // Set replaces both columns and SetU then only u, so v keeps (7, 6) from Set while u becomes
  // (0.5, 0.25).
  m.Set(CdSize(9.0, 8.0), CdSize(7.0, 6.0));
  m.SetU(CdSize(0.5, 0.25));
  EXPECT_TRUE(SameMatrix(m, CdMatrix(0.5, 0.25, 7.0, 6.0)));
  m.SetIdentity();
  EXPECT_EQ(m.IsIdentity(), 1);
}

TEST(CdMatrix, Predicates) {
  // Each row holds a matrix and the expected 1 or 0 of each predicate, in the order of the
  // EXPECT_EQ calls below.
  struct Case {
    CdMatrix m;
    // Axis alignment and the identity are exact tests: the row with 1e-300 in u.cy is neither, and
    // (2, 0, 0, 0) is axis aligned yet singular, neither positive nor negative.
    int identity, axis, positiveAxis, zero, positive, negative, singular;
  } cases[] = {
      {CdMatrix(), 1, 1, 1, 0, 1, 0, 0},
      {CdMatrix(2.0, 0.0, 0.0, 3.0), 0, 1, 1, 0, 1, 0, 0},
      {CdMatrix(-2.0, 0.0, 0.0, 3.0), 0, 1, 0, 0, 0, 1, 0},
      {CdMatrix(2.0, 0.0, 0.0, 0.0), 0, 1, 0, 0, 0, 0, 1},
      {CdMatrix(0.0, 0.0, 0.0, 0.0), 0, 1, 0, 1, 0, 0, 1},
      {CdMatrix(0.0, 1.0, 1.0, 0.0), 0, 0, 0, 0, 0, 1, 0},
      {CdMatrix(1.0, 2.0, 2.0, 4.0), 0, 0, 0, 0, 0, 0, 1},
      {CdMatrix(1.0, 1e-300, 0.0, 1.0), 0, 0, 0, 0, 1, 0, 0},
      // NaN is neither positive, negative nor singular, and nothing traps.
      {CdMatrix(kNaN, 0.0, 0.0, 1.0), 0, 1, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "u (" << c.m.GetU().cx << ", " << c.m.GetU().cy << ") v (" << c.m.GetV().cx
                                    << ", " << c.m.GetV().cy << ")");
    EXPECT_EQ(c.m.IsIdentity(), c.identity);
    EXPECT_EQ(c.m.IsAxisAligned(), c.axis);
    EXPECT_EQ(c.m.IsPositiveAxisAligned(), c.positiveAxis);
    EXPECT_EQ(c.m.IsZero(), c.zero);
    EXPECT_EQ(c.m.IsPositive(), c.positive);
    EXPECT_EQ(c.m.IsNegative(), c.negative);
    EXPECT_EQ(c.m.IsSingular(), c.singular);
  }
  // With u (1, 2) and v (3, 4) the determinant is u.cx v.cy - v.cx u.cy = 1 * 4 - 3 * 2 = -2.
  EXPECT_EQ(CdMatrix(1.0, 2.0, 3.0, 4.0).GetDeterminant(), -2);
}

TEST(CdMatrix, InvertSwapsTheDiagonalAndRefusesASingularMatrix) {
  // A diagonal matrix inverts entry by entry: 2 and 4 become 0.5 and 0.25, exact in binary.
  CdMatrix m(2.0, 0.0, 0.0, 4.0);
  EXPECT_EQ(m.Invert(), 1);
  EXPECT_TRUE(SameMatrix(m, CdMatrix(0.5, 0.0, 0.0, 0.25)));

  CdMatrix general(1.0, 2.0, 3.0, 4.0);  // determinant -2
  EXPECT_EQ(general.Invert(), 1);
  // As columns, the inverse is (1 / -2) times (4, -2) and (-3, 1), which gives u (-2, 1) and v
  // (1.5, -0.5), all exact.
  EXPECT_TRUE(SameMatrix(general, CdMatrix(-2.0, 1.0, 1.5, -0.5)));

  CdMatrix singular(1.0, 2.0, 2.0, 4.0);
  // Invert reports 0 for a zero determinant and leaves the matrix as it was; GetInverse then
  // returns it unchanged.
  EXPECT_EQ(singular.Invert(), 0);
  EXPECT_TRUE(SameMatrix(singular, CdMatrix(1.0, 2.0, 2.0, 4.0)));
  EXPECT_TRUE(SameMatrix(singular.GetInverse(), singular));
  EXPECT_TRUE(SameMatrix(GetInverse(singular), singular));

  // Not finite entries give not finite results, without a trap.
  CdMatrix nan(kNaN, 0.0, 0.0, 1.0);
  // Invert still reports 1: a NaN determinant is not treated as singular, as in the Predicates
  // row.
  EXPECT_EQ(nan.Invert(), 1);
  EXPECT_TRUE(std::isnan(nan.GetU().cx));
  CdMatrix inf(kInf, 0.0, 0.0, 1.0);
  inf.Invert();
  // Only the first entry is checked, and 0 is expected, as 1 over infinity is in IEEE arithmetic.
  EXPECT_EQ(inf.GetU().cx, 0);
}

TEST(CdMatrix, InverseApplyOfASingularMatrixAppliesTheMatrix) {
  CdMatrix singular(1.0, 2.0, 2.0, 4.0);
  CdSize w(1.0, 1.0);
  // Without an inverse, InverseApply falls back to the matrix itself: (1, 1) gives u + v = (1, 2)
  // + (2, 4) = (3, 6).
  EXPECT_TRUE(IsSameSize(singular.InverseApply(w), singular.Apply(w)));
  EXPECT_TRUE(IsSameSize(singular.InverseApply(w), CdSize(3.0, 6.0)));
  EXPECT_TRUE(IsSameSize(CdMatrix(2.0, 0.0, 0.0, 4.0).InverseApply(CdSize(1.0, 1.0)), CdSize(0.5, 0.25)));
}

TEST(CdMatrix, ApplyTakesUAndVAsColumns) {
  CdMatrix m(1.0, 2.0, 3.0, 4.0);
  EXPECT_TRUE(IsSameSize(m.Apply(CdSize(1.0, 0.0)), CdSize(1.0, 2.0)));
  EXPECT_TRUE(IsSameSize(m.Apply(CdSize(0.0, 1.0)), CdSize(3.0, 4.0)));
  // Apply forms x u + y v: 2 (1, 2) - (3, 4) = (-1, 0).
  EXPECT_TRUE(IsSameSize(m.Apply(CdSize(2.0, -1.0)), CdSize(-1.0, 0.0)));
  EXPECT_TRUE(IsSameSize(m.ApplyXY(2, -1), CdSize(-1.0, 0.0)));
}

TEST(CdMatrix, ComposeIsThisFollowedByTheOther) {
  CdMatrix rotate = RotateMatrixDeg(90), scale = ScaleMatrix(2, 1);
  CdMatrix rs = rotate;
  // rs rotates first: (1, 0) turns to (0, 1), which the x scale leaves alone. sr scales first: (1,
  // 0) doubles to (2, 0) and turns to (0, 2).
  rs.Compose(scale);
  EXPECT_TRUE(NearPoint(CdPoint(rs.Apply(CdSize(1.0, 0.0))), CdPoint(0.0, 1.0), 1e-15));
  CdMatrix sr = scale;
  sr.Compose(rotate);
  EXPECT_TRUE(NearPoint(CdPoint(sr.Apply(CdSize(1.0, 0.0))), CdPoint(0.0, 2.0), 1e-15));
  EXPECT_TRUE(SameMatrix(Multiply(rotate, scale), rs));
  EXPECT_TRUE(SameMatrix(Multiply(scale, rotate), sr));

  // A matrix composed with itself: the other comes by value, so it is the
  // matrix as it stood.
  CdMatrix m(1.0, 2.0, 3.0, 4.0);
  m.Compose(m);
  // Each new column is the old matrix applied to the old column: u becomes 1 u + 2 v = (7, 10) and
  // v becomes 3 u + 4 v = (15, 22).
  EXPECT_TRUE(SameMatrix(m, CdMatrix(7.0, 10.0, 15.0, 22.0)));
  CdMatrix n(1.0, 2.0, 3.0, 4.0);
  n.ComposeInverse(n);
  EXPECT_TRUE(NearMatrix(n, CdMatrix(), 1e-15));
}

TEST(CdMatrix, DivideAndMultiplyInverse) {
  CdMatrix a(1.0, 2.0, 3.0, 4.0), b(2.0, 0.0, 0.0, 4.0), singular(1.0, 2.0, 2.0, 4.0);
  EXPECT_TRUE(SameMatrix(Divide(a, b), Multiply(a, b.GetInverse())));
  // Divide(a, b) applies a and then the inverse diag(0.5, 0.25): u (1, 2) goes to (0.5, 0.5) and v
  // (3, 4) to (1.5, 1).
  EXPECT_TRUE(SameMatrix(Divide(a, b), CdMatrix(0.5, 0.5, 1.5, 1.0)));
  EXPECT_TRUE(SameMatrix(MultiplyInverse(b, a), Multiply(b.GetInverse(), a)));
  // MultiplyInverse(b, a) applies the inverse of b first: (1, 0) scales to (0.5, 0), which a maps
  // to 0.5 (1, 2) = (0.5, 1); (0, 1) gives 0.25 (3, 4) = (0.75, 1).
  EXPECT_TRUE(SameMatrix(MultiplyInverse(b, a), CdMatrix(0.5, 1.0, 0.75, 1.0)));
  CdMatrix c = a;
  c.ComposeInverse(b);
  EXPECT_TRUE(SameMatrix(c, Divide(a, b)));
  // Without an inverse the singular matrix itself is used.
  EXPECT_TRUE(SameMatrix(Divide(a, singular), Multiply(a, singular)));
  EXPECT_TRUE(SameMatrix(MultiplyInverse(singular, a), Multiply(singular, a)));
}

TEST(CdMatrix, SameMatrixIsExact) {
  EXPECT_EQ(IsSameMatrix(CdMatrix(1, 2, 3, 4), CdMatrix(1.0, 2.0, 3.0, 4.0)), 1);
  EXPECT_EQ(IsNotSameMatrix(CdMatrix(1, 2, 3, 4), CdMatrix(1.0, 2.0, 3.0, 4.0)), 0);
  // Near 4 doubles are about 8.9e-16 apart, so 4.0 + 1e-15 rounds to the next double above 4.
  EXPECT_EQ(IsSameMatrix(CdMatrix(1, 2, 3, 4), CdMatrix(1.0, 2.0, 3.0, 4.0 + 1e-15)), 0);
  EXPECT_EQ(IsNotSameMatrix(CdMatrix(1, 2, 3, 4), CdMatrix(1.0, 2.0, 3.0, 4.0 + 1e-15)), 1);
  // NaN equals nothing, itself included.
  CdMatrix nan(kNaN, 0.0, 0.0, 1.0);
  EXPECT_EQ(IsSameMatrix(nan, nan), 0);
}

TEST(CdMatrix, PowerRaisesTheMatrixOrItsInverse) {
  CdMatrix r30 = RotateMatrixDeg(30);
  // Powers of a rotation add the angle: -2 gives -60 degrees and 5 gives 150.
  EXPECT_TRUE(NearMatrix(Power(r30, -2), RotateMatrixDeg(-60), 1e-15));
  EXPECT_TRUE(NearMatrix(Power(r30, 5), RotateMatrixDeg(150), 1e-15));
  EXPECT_TRUE(SameMatrix(Power(r30, 0), CdMatrix()));
  EXPECT_TRUE(SameMatrix(Power(r30, 1), r30));
  EXPECT_TRUE(SameMatrix(Power(r30, -1), r30.GetInverse()));
  // Powers of 2 are exact in doubles, so 1024 and 0.125 compare exactly.
  EXPECT_TRUE(SameMatrix(Power(CdMatrix(2.0, 0.0, 0.0, 1.0), 10), CdMatrix(1024.0, 0.0, 0.0, 1.0)));
  EXPECT_TRUE(SameMatrix(Power(CdMatrix(2.0, 0.0, 0.0, 1.0), -3), CdMatrix(0.125, 0.0, 0.0, 1.0)));
  CdMatrix shear(1.0, 0.0, 1.0, 1.0);
  // This shear with v (1, 1) has n-th power v (n, 1), so 7 and -7 come out with no rounding.
  EXPECT_TRUE(SameMatrix(Power(shear, 7), CdMatrix(1.0, 0.0, 7.0, 1.0)));
  EXPECT_TRUE(SameMatrix(Power(shear, -7), CdMatrix(1.0, 0.0, -7.0, 1.0)));
  // A singular matrix is raised as it is for a negative exponent.
  CdMatrix singular(1.0, 2.0, 2.0, 4.0);
  EXPECT_TRUE(SameMatrix(Power(singular, -2), Multiply(singular, singular)));
  CdMatrix m = shear;
  m.Power(3);
  EXPECT_TRUE(SameMatrix(m, CdMatrix(1.0, 0.0, 3.0, 1.0)));
}

TEST(CdMatrix, PowerOfTheExtremeExponents) {
  // The swap of the coordinates is its own inverse: its even powers are the
  // identity, its odd ones itself.  |INT_MIN| is taken without overflow and
  // without 2^31 compositions.
  CdMatrix swap(0.0, 1.0, 1.0, 0.0);
  auto start = std::chrono::steady_clock::now();
  // INT_MIN is even, so the swap goes to the identity; INT_MAX and INT_MIN + 1 are odd.
  EXPECT_TRUE(SameMatrix(Power(swap, INT_MIN), CdMatrix()));
  EXPECT_TRUE(SameMatrix(Power(swap, INT_MAX), swap));
  EXPECT_TRUE(SameMatrix(Power(swap, INT_MIN + 1), swap));
  // The shear's n-th power holds n in v.cx, so INT_MIN must come back as exactly -2147483648.
  EXPECT_TRUE(SameMatrix(Power(CdMatrix(1.0, 0.0, 1.0, 1.0), INT_MIN), CdMatrix(1.0, 0.0, -2147483648.0, 1.0)));
  // Growth and decay to infinity and zero, without a trap.
  CdMatrix big = Power(CdMatrix(2.0, 0.0, 0.0, 1.0), INT_MAX);
  // 2 to the power INT_MAX is beyond the double range, so u.cx ends infinite; below, the reverse
  // underflows to 0 while v.cy stays 1.
  EXPECT_FALSE(std::isfinite(big.GetU().cx));
  CdMatrix small = Power(CdMatrix(2.0, 0.0, 0.0, 1.0), INT_MIN);
  EXPECT_EQ(small.GetU().cx, 0);
  EXPECT_EQ(small.GetV().cy, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(CdMatrix, CoordinatesAndComponents) {
  CdMatrix m(2.0, 0.0, 1.0, 1.0);
  double a = 9, b = 9;
  // With u (2, 0) and v (1, 1), (3, 1) = a u + b v: the y part gives b = 1, then 2a + 1 = 3 gives
  // a = 1, so a u = (2, 0) and b v = (1, 1).
  EXPECT_EQ(m.GetCoordinates(CdSize(3.0, 1.0), &a, &b), 1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  CdSize wu, wv;
  EXPECT_EQ(m.GetComponents(CdSize(3.0, 1.0), &wu, &wv), 1);
  EXPECT_TRUE(IsSameSize(wu, CdSize(2.0, 0.0)));
  EXPECT_TRUE(IsSameSize(wv, CdSize(1.0, 1.0)));
  // For (5, 2): b = 2, then 2a + 2 = 5 gives a = 1.5.
  EXPECT_EQ(m.GetCoordinates(5, 2, &a, &b), 1);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, 2);
  // Null pointers are skipped.
  EXPECT_EQ(m.GetCoordinates(CdSize(3.0, 1.0), nullptr, &b), 1);
  EXPECT_EQ(m.GetCoordinates(CdSize(3.0, 1.0), &a, nullptr), 1);
  EXPECT_EQ(m.GetComponents(CdSize(3.0, 1.0), nullptr, nullptr), 1);

  // Singular: 0 with zero coordinates and components.
  CdMatrix singular(1.0, 2.0, 2.0, 4.0);
  // a and b held 1 from before, so reading 0 shows the singular case writes zeros.
  EXPECT_EQ(singular.GetCoordinates(CdSize(3.0, 1.0), &a, &b), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(singular.GetComponents(CdSize(3.0, 1.0), &wu, &wv), 0);
  EXPECT_TRUE(wu.IsZero());
  EXPECT_TRUE(wv.IsZero());
}

TEST(CdMatrix, IntegerComponentsAddUpToTheVector) {
  struct Case {
    CdMatrix m;
    int x, y;
    int ok;
    POINT wu;
    // On each row wu + wv gives back (x, y) in wrapping int arithmetic; for diag(3, 3) and (5, 4),
    // a u = (5, 0) leaves (0, 4).
    SIZE wv;
  } cases[] = {
      {CdMatrix(2.0, 0.0, 1.0, 1.0), 3, 1, 1, {2, 0}, {1, 1}},
      // a = 2/3: a u = (2, 2/3) rounds to (2, 1), and wv takes the rest.
      {CdMatrix(3.0, 1.0, 0.0, 3.0), 2, 0, 1, {2, 1}, {0, -1}},
      {CdMatrix(3.0, 0.0, 0.0, 3.0), 5, 4, 1, {5, 0}, {0, 4}},
      // Singular: nothing along u, everything in wv.
      {CdMatrix(1.0, 2.0, 2.0, 4.0), 7, -3, 0, {0, 0}, {7, -3}},
      // The integer difference wraps.
      {CdMatrix(-1.0, 0.0, 0.0, 1.0), INT_MIN, 0, 1, {INT_MIN, 0}, {0, 0}},
      // a u = (INT_MAX, INT_MAX); INT_MIN - INT_MAX wraps to 1.
      {CdMatrix(1.0, 1.0, 0.0, 1.0), INT_MAX, INT_MIN, 1, {INT_MAX, INT_MAX}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    // Both outputs start at 99, so each row, the singular one included, proves they are written;
    // null pointers must give the same result.
    POINT wu{99, 99};
    SIZE wv{99, 99};
    EXPECT_EQ(c.m.GetComponents(c.x, c.y, &wu, &wv), c.ok);
    EXPECT_EQ(wu.x, c.wu.x);
    EXPECT_EQ(wu.y, c.wu.y);
    EXPECT_EQ(wv.cx, c.wv.cx);
    EXPECT_EQ(wv.cy, c.wv.cy);
    EXPECT_EQ(c.m.GetComponents(c.x, c.y, nullptr, nullptr), c.ok);
  }
}

TEST(CdMatrix, IsInsideIncludesTheBordersInEitherOrientation) {
  struct Case {
    CdSize w;
    int inside;
  } cases[] = {
      {{0.0, 0.0}, 1},  {{2.0, 0.0}, 1},   {{2.0, 2.0}, 1},  {{0.0, 2.0}, 1},  // corners
      {{1.0, 2.0}, 1},  {{2.0, 1.0}, 1},   {{1.0, 1.0}, 1},                    // edges, middle
      {{3.0, 1.0}, 0},  {{-0.5, 1.0}, 0},  {{1.0, 2.5}, 0},  {{1.0, -1e-9}, 0},
      {{kNaN, 1.0}, 0}, {{1.0, kInf}, 0},
  };
  // reversed swaps u and v: the same 2 by 2 square with a negative determinant, so each row
  // expects one answer for both.
  CdMatrix forward(2.0, 0.0, 0.0, 2.0), reversed(0.0, 2.0, 2.0, 0.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.w.cx << ", " << c.w.cy << ")");
    EXPECT_EQ(forward.IsInside(c.w), c.inside);
    EXPECT_EQ(reversed.IsInside(c.w), c.inside);
  }
  // A sheared frame: the corners and the far edge.
  CdMatrix sheared(2.0, 0.0, 1.0, 1.0);
  // The corners are (0, 0), (2, 0), (3, 1) and (1, 1): (2, 1) lies on the top edge, while (0, 1)
  // needs a = -0.5.
  EXPECT_EQ(sheared.IsInside(CdSize(3.0, 1.0)), 1);
  EXPECT_EQ(sheared.IsInside(CdSize(2.0, 1.0)), 1);
  EXPECT_EQ(sheared.IsInside(CdSize(0.0, 1.0)), 0);
  // A singular matrix accepts only what lies on its line through (0, 0)
  // (both cross products zero), however far.
  CdMatrix singular(1.0, 0.0, 2.0, 0.0);
  EXPECT_EQ(singular.IsInside(CdSize(100.0, 0.0)), 1);
  EXPECT_EQ(singular.IsInside(CdSize(-5.0, 0.0)), 1);
  EXPECT_EQ(singular.IsInside(CdSize(1.0, 0.5)), 0);
}

TEST(CdMatrix, BoundRectSumsTheNegativeAndThePositiveParts) {
  struct Case {
    CdMatrix m;
    // For u (3, -1) and v (-2, 5): left = 0 + (-2) and top = -1 + 0 sum the negative parts, right
    // = 3 + 0 and bottom = 0 + 5 the positive ones.
    double left, top, right, bottom;
  } cases[] = {
      {CdMatrix(3.0, -1.0, -2.0, 5.0), -2, -1, 3, 5},
      {CdMatrix(), 0, 0, 1, 1},
      {CdMatrix(-1.0, -2.0, -3.0, -4.0), -4, -6, 0, 0},
      {CdMatrix(0.0, 0.0, 0.0, 0.0), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CdRect r = c.m.GetBoundRect();
    EXPECT_EQ(r.TopLeft().x, c.left);
    EXPECT_EQ(r.TopLeft().y, c.top);
    EXPECT_EQ(r.BottomRight().x, c.right);
    EXPECT_EQ(r.BottomRight().y, c.bottom);
  }
}

TEST(CdMatrix, Angles) {
  struct Case {
    CdMatrix m;
    // The sign follows v's component along u: with u (1, 0), v (1, 1) and (1, -1) give pi / 4, v
    // (-1, 1) gives -pi / 4.
    double skew;
  } cases[] = {
      {CdMatrix(1.0, 0.0, 1.0, 1.0), kPi / 4},
      {CdMatrix(1.0, 0.0, -1.0, 1.0), -kPi / 4},
      {CdMatrix(2.0, 0.0, 0.0, 3.0), 0},
      {CdMatrix(0.0, 1.0, 1.0, 0.0), 0},             // perpendicular, mirroring
      {CdMatrix(1.0, 0.0, 1.0, -1.0), kPi / 4},      // the magnitude of the determinant
      {CdMatrix(1.0, 2.0, 2.0, 4.0), 1.5707963267948966},  // singular
      {CdMatrix(0.0, 0.0, 0.0, 0.0), 1.5707963267948966},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.m.GetSkewAngle(), c.skew, 1e-15);

  CdMatrix m(2.0, 0.0, 0.0, 3.0);
  // Both cases agree with the angle turned from u to v: (2, 0) to (0, 3) is +pi / 2, (0, 1) to (1,
  // 0) is -pi / 2.
  EXPECT_NEAR(m.GetAxisAngle(), kPi / 2, 1e-15);
  EXPECT_NEAR(CdMatrix(0.0, 1.0, 1.0, 0.0).GetAxisAngle(), -kPi / 2, 1e-15);
  // The unit vector at pi / 2 is (0, 1), which diag(2, 3) takes to (0, 3); at 180 degrees (-1, 0)
  // goes to (-2, 0).
  EXPECT_TRUE(NearPoint(CdPoint(m.GetUnitImage(kPi / 2)), CdPoint(0.0, 3.0), 1e-15));
  EXPECT_TRUE(NearPoint(CdPoint(m.GetUnitImageDeg(180)), CdPoint(-2.0, 0.0), 1e-15));
  // At 45 degrees (sqrt 2 / 2, sqrt 2 / 2) scales to (sqrt 2, 1.5 sqrt 2).
  EXPECT_TRUE(NearPoint(CdPoint(m.GetUnitImageDeg(45)), CdPoint(std::sqrt(2.0), 1.5 * std::sqrt(2.0)), 1e-15));
  // The direction whose image is (2, 3) is 45 degrees.
  EXPECT_NEAR(m.GetInverseAngle(CdSize(2.0, 3.0)), kPi / 4, 1e-15);
  EXPECT_NEAR(m.GetInverseAngleDeg(CdSize(2.0, 3.0)), 45, 1e-12);
  EXPECT_NEAR(m.GetInverseAngleDeg(CdSize(0.0, -3.0)), -90, 1e-12);
}

TEST(CdMatrix, ToMatrixRoundsEachEntryAndSaturates) {
  // Entries round to the nearest int with halves away from zero, 2.5 to 3 and -2.5 to -3; 1e300
  // saturates at INT_MAX and NaN becomes 0.
  CMatrix m = CdMatrix(2.5, -2.5, 1e300, kNaN).ToMatrix();
  EXPECT_TRUE(IsSameMatrix(m, CMatrix(3, -3, INT_MAX, 0)));
  // -inf saturates at INT_MIN, 0.49 rounds to 0 and -0.5 to -1.
  EXPECT_TRUE(IsSameMatrix(CdMatrix(-kInf, 0.49, -0.5, 7.0).ToMatrix(), CMatrix(INT_MIN, 0, -1, 7)));
}

// ---- CTransform --------------------------------------------------------------

TEST(CTransform, MapsAboutItsCentre) {
  CTransform t(CdPoint(10.0, 10.0), RotateMatrixDeg(90));
  // The offset (1, 0) from the centre turns to (0, 1), so (11, 10) goes to (10, 11).
  EXPECT_TRUE(NearPoint(t.Apply(CdPoint(11.0, 10.0)), CdPoint(10.0, 11.0), 1e-14));
  EXPECT_TRUE(NearPoint(t.Apply(CdPoint(10.0, 10.0)), CdPoint(10.0, 10.0), 0));
  EXPECT_TRUE(NearPoint(t.InverseApply(CdPoint(10.0, 11.0)), CdPoint(11.0, 10.0), 1e-14));
  EXPECT_TRUE(NearPoint(CdPoint(t.ApplyToVector(CdSize(1.0, 0.0))), CdPoint(0.0, 1.0), 1e-15));
  EXPECT_TRUE(NearPoint(CdPoint(t.InverseApplyToVector(CdSize(0.0, 1.0))), CdPoint(1.0, 0.0), 1e-15));
  EXPECT_EQ(t.IsPositive(), 1);
  EXPECT_EQ(t.IsSingular(), 0);
  EXPECT_NEAR(t.GetDeterminant(), 1, 1e-15);

  CTransform def;
  EXPECT_TRUE(IsSamePoint(def.GetCenter(), CdPoint()));
  EXPECT_EQ(def.GetMatrix().IsIdentity(), 1);
  def.SetCenter(CdPoint(1.0, 2.0));
  def.SetMatrix(ScaleMatrix(2, 2));
  // About centre (1, 2), (2, 3) is offset (1, 1), doubled to (2, 2), giving (3, 4).
  EXPECT_TRUE(IsSamePoint(def.Apply(CdPoint(2.0, 3.0)), CdPoint(3.0, 4.0)));
}

TEST(CTransform, InvertKeepsTheCentre) {
  CTransform t(CdPoint(3.0, 4.0), ScaleMatrix(2, 4));
  // A point fixed by the map is fixed by its inverse, so the centre stays.
  CTransform inverse = t.GetInverse();
  EXPECT_TRUE(IsSamePoint(inverse.GetCenter(), CdPoint(3.0, 4.0)));
  EXPECT_TRUE(SameMatrix(inverse.GetMatrix(), CdMatrix(0.5, 0.0, 0.0, 0.25)));
  EXPECT_EQ(t.Invert(), 1);
  EXPECT_TRUE(SameMatrix(t.GetMatrix(), inverse.GetMatrix()));
  CTransform singular(CdPoint(1.0, 1.0), CdMatrix(1.0, 2.0, 2.0, 4.0));
  EXPECT_EQ(singular.Invert(), 0);
  EXPECT_TRUE(SameMatrix(singular.GetMatrix(), CdMatrix(1.0, 2.0, 2.0, 4.0)));
  // InverseApply goes on with the matrix itself.
  EXPECT_TRUE(IsSamePoint(singular.InverseApply(CdPoint(2.0, 1.0)), singular.Apply(CdPoint(2.0, 1.0))));
}

TEST(CTransform, ComposeMovesTheCentreAndActsAboutTheMovedCentre) {
  // Composition moves the centre to its image and composes the matrices: it
  // is not "this followed by t".  The identity about (0, 0), composed with
  // the half turn about (10, 0), is the half turn about (20, 0).
  const CTransform halfTurn(CdPoint(10.0, 0.0), RotateMatrix(kPi));
  CTransform t;
  // Compose returns how far the centre moved: from (0, 0) to its image under halfTurn, (20, 0).
  CdSize moved = t.Compose(halfTurn);
  EXPECT_TRUE(NearPoint(CdPoint(moved), CdPoint(20.0, 0.0), 1e-14));
  EXPECT_TRUE(NearPoint(t.GetCenter(), CdPoint(20.0, 0.0), 1e-14));
  EXPECT_TRUE(NearMatrix(t.GetMatrix(), RotateMatrix(kPi), 1e-15));
  // t is now the half turn about (20, 0): (0, 0), 20 to its left, goes to (40, 0).
  EXPECT_TRUE(NearPoint(t.Apply(CdPoint(0.0, 0.0)), CdPoint(40.0, 0.0), 1e-13));
  EXPECT_TRUE(NearPoint(halfTurn.Apply(CdPoint(0.0, 0.0)), CdPoint(20.0, 0.0), 1e-13));

  // The same rule with a frame.
  CTransform s;
  moved = s.Compose(halfTurn.ToParallelogram());
  EXPECT_TRUE(NearPoint(CdPoint(moved), CdPoint(20.0, 0.0), 1e-13));
  EXPECT_TRUE(NearPoint(s.Apply(CdPoint(0.0, 0.0)), CdPoint(40.0, 0.0), 1e-13));

  // A transform composed with itself uses itself as it stood.
  CTransform twice(CdPoint(1.0, 0.0), ScaleMatrix(2, 2));
  moved = twice.Compose(twice);
  EXPECT_TRUE(IsSamePoint(CdPoint(moved), CdPoint(0.0, 0.0)));  // the centre is its own image
  // The second factor is the transform as it stood, so scale 2 times 2 gives scale 4.
  EXPECT_TRUE(SameMatrix(twice.GetMatrix(), ScaleMatrix(4, 4)));
}

TEST(CTransform, ToParallelogramMapsAsTheTransform) {
  CTransform t(CdPoint(3.0, -2.0), CdMatrix(1.0, 2.0, -1.0, 0.5));
  // Both frames must have the transform's matrix as u and v and map every point as the transform
  // does.
  CdParallelogram f = t.ToParallelogram();
  CdParallelogram g(t);
  EXPECT_EQ(IsSameParallelogram(f, g), 1);
  EXPECT_TRUE(SameMatrix(CdMatrix(f.GetU(), f.GetV()), t.GetMatrix()));
  for (CdPoint p : {CdPoint(0.0, 0.0), CdPoint(3.0, -2.0), CdPoint(7.5, 11.0), CdPoint(-4.0, 2.25)})
    EXPECT_TRUE(NearPoint(f.Apply(p), t.Apply(p), 1e-13));
}

// ---- CdParallelogram ---------------------------------------------------------

TEST(CdParallelogram, Constructors) {
  struct Case {
    const char* what;
    // The frame from two corners gets u = (x2 - x1, 0) and v = (0, y2 - y1); an inverted rectangle
    // keeps its left and top as origin, so u is negative.
    CdParallelogram f;
    CdPoint origin;
    CdSize u, v;
  } cases[] = {
      {"default", CdParallelogram(), {0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}},
      {"origin and matrix", CdParallelogram(CdPoint(1.0, 2.0), CdMatrix(3, 4, 5, 6)), {1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}},
      {"origin, u and v", CdParallelogram(CdPoint(1.0, 2.0), CdSize(3.0, 4.0), CdSize(5.0, 6.0)), {1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}},
      {"two corners", CdParallelogram(1.0, 2.0, 4.0, 0.0), {1.0, 2.0}, {3.0, 0.0}, {0.0, -2.0}},
      {"rectangle", CdParallelogram(CdRect(10.0, 20.0, 30.0, 60.0)), {10.0, 20.0}, {20.0, 0.0}, {0.0, 40.0}},
      {"inverted rectangle", CdParallelogram(CdRect(30.0, 20.0, 10.0, 60.0)), {30.0, 20.0}, {-20.0, 0.0}, {0.0, 40.0}},
      {"transform", CdParallelogram(CTransform(CdPoint(1.0, 1.0), ScaleMatrix(2, 3))), {-1.0, -2.0}, {2.0, 0.0}, {0.0, 3.0}},
      {"integer frame", CdParallelogram(CParallelogram(1, 2, 3, 4, INT_MIN, INT_MAX)), {-2147483648.0, 2147483647.0}, {1.0, 2.0}, {3.0, 4.0}},
  };
  // A transform's origin is its image of (0, 0): (1, 1) + (-2, -3) = (-1, -2); the integer frame
  // takes u, v and then the origin.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(IsSamePoint(c.f.GetOrigin(), c.origin));
    EXPECT_TRUE(IsSameSize(c.f.GetU(), c.u));
    EXPECT_TRUE(IsSameSize(c.f.GetV(), c.v));
  }
}

TEST(CdParallelogram, FieldsAndIdentity) {
  CdParallelogram f;
  EXPECT_EQ(f.IsIdentity(), 1);
  f.SetOrigin(CdPoint(0.0, 1e-300));
  // Identity is an exact test, so an origin of 1e-300 breaks it.
  EXPECT_EQ(f.IsIdentity(), 0);
  f.SetIdentity();
  EXPECT_EQ(f.IsIdentity(), 1);
  f.Set(CdPoint(1.0, 1.0), CdSize(2.0, 0.0), CdSize(0.0, -3.0));
  EXPECT_EQ(f.IsAxisAligned(), 1);
  // Determinant 2 * -3 = -6: axis aligned but not positive, as v points down.
  EXPECT_EQ(f.GetDeterminant(), -6);
  EXPECT_EQ(f.IsPositive(), 0);
  EXPECT_EQ(f.IsSingular(), 0);
  EXPECT_EQ(f.IsZero(), 0);
  f.SetU(CdSize(0.0, 0.0));
  f.SetV(CdSize(0.0, 0.0));
  EXPECT_EQ(f.IsZero(), 1);
  EXPECT_EQ(f.IsSingular(), 1);
  // The Offsets add (2, 3) and (-1, 0.5) to the origin (1, 1), giving (2, 4.5).
  f.Offset(2.0, 3.0);
  f.Offset(CdSize(-1.0, 0.5));
  EXPECT_TRUE(IsSamePoint(f.GetOrigin(), CdPoint(2.0, 4.5)));
}

TEST(CdParallelogram, MapsAndCoordinates) {
  CdParallelogram f(CdPoint(10.0, 20.0), CdSize(2.0, 0.0), CdSize(1.0, 1.0));
  // Apply adds x u + y v to the origin: (10, 20) + (2, 0) + (1, 1) = (13, 21).
  EXPECT_TRUE(IsSamePoint(f.Apply(CdPoint(1.0, 1.0)), CdPoint(13.0, 21.0)));
  EXPECT_TRUE(IsSamePoint(f.Apply(1.0, 1.0), CdPoint(13.0, 21.0)));
  EXPECT_TRUE(IsSamePoint(f.GetPointAt(0.5, 2.0), CdPoint(13.0, 22.0)));
  EXPECT_TRUE(IsSamePoint(f.InverseApply(CdPoint(13.0, 21.0)), CdPoint(1.0, 1.0)));
  EXPECT_TRUE(IsSameSize(f.ApplyToVector(CdSize(1.0, 1.0)), CdSize(3.0, 1.0)));
  EXPECT_TRUE(IsSameSize(f.InverseApplyToVector(CdSize(3.0, 1.0)), CdSize(1.0, 1.0)));
  double a = 9, b = 9;
  EXPECT_EQ(f.GetCoordinates(CdPoint(13.0, 22.0), &a, &b), 1);
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(f.GetCoordinates(CdPoint(13.0, 22.0), nullptr, nullptr), 1);
  EXPECT_TRUE(IsSamePoint(f.GetCenterPoint(), CdPoint(11.5, 20.5)));

  // IsInside works relative to the origin, borders included.
  EXPECT_EQ(f.IsInside(CdPoint(10.0, 20.0)), 1);
  EXPECT_EQ(f.IsInside(CdPoint(13.0, 21.0)), 1);
  // (12, 20.5) is (2, 0.5) from the origin: b = 0.5 and 2a + 0.5 = 2 give a = 0.75.
  EXPECT_EQ(f.IsInside(CdPoint(12.0, 20.5)), 1);
  EXPECT_EQ(f.IsInside(CdPoint(1.0, 1.0)), 0);

  CdParallelogram singular(CdPoint(1.0, 1.0), CdSize(1.0, 2.0), CdSize(2.0, 4.0));
  // Reports 0 and zeroes a and b; below, InverseApply of (2, 2) gives the matrix applied to (2, 2)
  // - (1, 1), u + v = (3, 6), with no origin added back.
  EXPECT_EQ(singular.GetCoordinates(CdPoint(5.0, 5.0), &a, &b), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  // InverseApply goes on with the matrix, about the origin.
  EXPECT_TRUE(IsSamePoint(singular.InverseApply(CdPoint(2.0, 2.0)), CdPoint(3.0, 6.0)));
}

TEST(CdParallelogram, CornersByNumber) {
  CdParallelogram f(CdPoint(1.0, 1.0), CdSize(2.0, 0.0), CdSize(1.0, 3.0));
  const CdPoint corners[] = {{1.0, 1.0}, {3.0, 1.0}, {4.0, 4.0}, {2.0, 4.0}};
  struct Case {
    int n, corner;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {6, 2}, {-1, 3}, {-2, 2}, {-3, 1},
               {-4, 0}, {-5, 3}, {INT_MAX, 3}, {INT_MIN, 0}, {INT_MIN + 1, 1}};
  // n runs around the corners modulo 4, negative n backwards from corner 0, so -1 and -5 are
  // corner 3; INT_MAX leaves 3 and INT_MIN 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_TRUE(IsSamePoint(f.GetCorner(c.n), corners[c.corner]));
  }
}

TEST(CdParallelogram, RectanglesOfTheFrame) {
  CdParallelogram f(CdPoint(10.0, 20.0), CdSize(3.0, -1.0), CdSize(-2.0, 5.0));
  CdRect bound = f.GetBoundRect();
  // u (3, -1) and v (-2, 5) span (-2, -1) to (3, 5), offset by the origin (10, 20).
  EXPECT_TRUE(bound == CdRect(8.0, 19.0, 13.0, 25.0));
  // ToRect spans origin to origin + u + v, not reordered.
  CdParallelogram g(CdPoint(5.0, 5.0), CdSize(-2.0, 0.0), CdSize(0.0, -3.0));
  EXPECT_TRUE(g.ToRect() == CdRect(5.0, 5.0, 3.0, 2.0));
  EXPECT_TRUE(CdParallelogram(CdRect(1.0, 2.0, 3.0, 4.0)).ToRect() == CdRect(1.0, 2.0, 3.0, 4.0));
}

TEST(CdParallelogram, ToParallelogramRoundsEachNumber) {
  CdParallelogram f(CdPoint(1.5, -1.5), CdSize(0.49, 2.5), CdSize(1e300, kNaN));
  CParallelogram p = f.ToParallelogram();
  // The origin rounds to (2, -2), u to (0, 3) and v to (INT_MAX, 0); the integer frame lists u, v
  // and then the origin.
  EXPECT_TRUE(IsSameParallelogram(p, CParallelogram(0, 3, INT_MAX, 0, 2, -2)));
}

TEST(CdParallelogram, InvertTakesTheOriginAlong) {
  CdParallelogram f(CdPoint(4.0, 8.0), CdSize(2.0, 0.0), CdSize(0.0, 4.0));
  EXPECT_EQ(f.Invert(), 1);
  EXPECT_TRUE(IsSameSize(f.GetU(), CdSize(0.5, 0.0)));
  EXPECT_TRUE(IsSameSize(f.GetV(), CdSize(0.0, 0.25)));
  // The new origin is minus the inverse matrix applied to the old one: -(0.5 * 4, 0.25 * 8) = (-2,
  // -2).
  EXPECT_TRUE(IsSamePoint(f.GetOrigin(), CdPoint(-2.0, -2.0)));
  // So the inverted frame sends the old origin (4, 8) to (0, 0).
  EXPECT_TRUE(IsSamePoint(f.Apply(CdPoint(4.0, 8.0)), CdPoint(0.0, 0.0)));
  // Singular: nothing changes, the origin neither.
  CdParallelogram singular(CdPoint(4.0, 8.0), CdSize(1.0, 2.0), CdSize(2.0, 4.0));
  // A singular frame keeps matrix and origin, and GetInverse returns it as it is.
  EXPECT_EQ(singular.Invert(), 0);
  EXPECT_EQ(IsSameParallelogram(singular, CdParallelogram(CdPoint(4.0, 8.0), CdSize(1.0, 2.0), CdSize(2.0, 4.0))), 1);
  EXPECT_EQ(IsSameParallelogram(singular.GetInverse(), singular), 1);
  EXPECT_EQ(IsSameParallelogram(GetInverse(singular), singular), 1);
}

TEST(CdParallelogram, ComposeIsThisFollowedByTheOther) {
  CdParallelogram shift = TranslateFrame(CdSize(10.0, 0.0));
  CdParallelogram turn = RotateFrameDeg(90);
  CdParallelogram st = Multiply(shift, turn);
  CdParallelogram ts = Multiply(turn, shift);
  // Multiply(shift, turn) shifts first: (1, 0) moves to (11, 0) and turns to (0, 11); the other
  // order gives (0, 1) and then (10, 1).
  EXPECT_TRUE(NearPoint(st.Apply(CdPoint(1.0, 0.0)), CdPoint(0.0, 11.0), 1e-14));
  EXPECT_TRUE(NearPoint(ts.Apply(CdPoint(1.0, 0.0)), CdPoint(10.0, 1.0), 1e-14));
  CdParallelogram c = shift;
  c.Compose(turn);
  EXPECT_EQ(IsSameParallelogram(c, st), 1);
  // With itself: the frame as it stood.
  CdParallelogram twice = shift;
  twice.Compose(twice);
  EXPECT_TRUE(IsSamePoint(twice.GetOrigin(), CdPoint(20.0, 0.0)));

  CdParallelogram f(CdPoint(1.0, 2.0), CdSize(2.0, 0.0), CdSize(1.0, 1.0));
  CdParallelogram g(CdPoint(-3.0, 1.0), CdSize(0.0, 4.0), CdSize(-2.0, 0.0));
  EXPECT_EQ(IsSameParallelogram(Divide(f, g), Multiply(f, g.GetInverse())), 1);
  EXPECT_EQ(IsSameParallelogram(MultiplyInverse(f, g), Multiply(f.GetInverse(), g)), 1);
  CdParallelogram h = f;
  h.ComposeInverse(g);
  EXPECT_EQ(IsSameParallelogram(h, Divide(f, g)), 1);
  CdPoint p(0.25, -7.0);
  // Divide(f, g) maps a point by f and then by g's inverse.
  EXPECT_TRUE(NearPoint(Divide(f, g).Apply(p), g.InverseApply(f.Apply(p)), 1e-13));
}

TEST(CdParallelogram, Power) {
  CdParallelogram shift = TranslateFrame(CdPoint(1.0, -2.0));
  // The n-th power of a shift by (1, -2) shifts by n (1, -2): 5 gives (5, -10), -3 gives (-3, 6).
  EXPECT_TRUE(IsSamePoint(Power(shift, 5).GetOrigin(), CdPoint(5.0, -10.0)));
  EXPECT_TRUE(IsSamePoint(Power(shift, -3).GetOrigin(), CdPoint(-3.0, 6.0)));
  // Both coordinates for INT_MIN are exact in doubles.
  EXPECT_TRUE(IsSamePoint(Power(shift, INT_MIN).GetOrigin(), CdPoint(-2147483648.0, 4294967296.0)));
  EXPECT_EQ(Power(shift, 0).IsIdentity(), 1);
  EXPECT_EQ(IsSameParallelogram(Power(shift, 1), shift), 1);
  EXPECT_EQ(IsSameParallelogram(Power(shift, -1), shift.GetInverse()), 1);
  CdParallelogram turn = RotateFrameDeg(CdPoint(5.0, 5.0), 30);
  CdParallelogram back = Power(turn, -2);
  // Rotations about the same centre add their angles, so power -2 of 30 degrees turns as -60 does.
  EXPECT_TRUE(NearPoint(back.Apply(CdPoint(6.0, 5.0)), RotateFrameDeg(CdPoint(5.0, 5.0), -60).Apply(CdPoint(6.0, 5.0)), 1e-14));
  // A singular frame is raised as it is.
  CdParallelogram singular(CdPoint(1.0, 0.0), CdSize(1.0, 0.0), CdSize(0.0, 0.0));
  CdParallelogram p = singular;
  p.Power(-2);
  EXPECT_EQ(IsSameParallelogram(p, Multiply(singular, singular)), 1);
}

// ---- Properties on random matrices and frames --------------------------------

struct RandomFrames {
  // A fixed seed gives each test the same draws on every run with the same standard library.
  std::mt19937 gen{20240601};
  std::uniform_real_distribution<double> entry{-10.0, 10.0};

  // Entries in [-10, 10] and a determinant at least 0.5 in magnitude.
  CdMatrix Matrix() {
    for (;;) {
      CdMatrix m(entry(gen), entry(gen), entry(gen), entry(gen));
      // Redraws until the determinant reaches 0.5, so each inverse entry stays within 10 / 0.5 =
      // 20.
      if (std::fabs(m.GetDeterminant()) >= 0.5) return m;
    }
  }
  CdPoint Point() { return CdPoint(entry(gen), entry(gen)); }
};

TEST(TransformProperties, InversesUndoTheMap) {
  RandomFrames r;
  for (int i = 0; i < 500; ++i) {
    CdMatrix m = r.Matrix();
    CdMatrix inverse = m.GetInverse();
    // The rounding error of a product with the inverse grows with the entries
    // of both.
    double tol = 1e-14 * MaxEntry(m) * MaxEntry(inverse) * 4;
    // For entries near 10 and inverse entries near 20, tol is 1e-14 * 10 * 20 * 4 = 8e-12.
    ASSERT_TRUE(NearMatrix(Multiply(m, inverse), CdMatrix(), tol)) << i;
    ASSERT_TRUE(NearMatrix(Multiply(inverse, m), CdMatrix(), tol)) << i;
    ASSERT_TRUE(NearMatrix(Divide(m, m), CdMatrix(), tol)) << i;

    CdPoint p = r.Point(), c = r.Point();
    // ptol is 40 times tol, 3.2e-10 for the example above.
    double ptol = tol * 40;
    CdSize w(p);
    ASSERT_TRUE(NearPoint(CdPoint(m.InverseApply(m.Apply(w))), p, ptol)) << i;
    // The transform takes c as centre and the frame as origin; each must undo its own map.
    CTransform t(c, m);
    ASSERT_TRUE(NearPoint(t.InverseApply(t.Apply(p)), p, ptol)) << i;
    CdParallelogram f(c, m);
    ASSERT_TRUE(NearPoint(f.InverseApply(f.Apply(p)), p, ptol)) << i;
    ASSERT_TRUE(NearPoint(f.GetInverse().Apply(f.Apply(p)), p, ptol)) << i;
  }
}

TEST(TransformProperties, TheFrameOfATransformMapsAsTheTransform) {
  RandomFrames r;
  for (int i = 0; i < 300; ++i) {
    CTransform t(r.Point(), r.Matrix());
    CdParallelogram f = t.ToParallelogram();
    // Both ways of building the frame must match the transform at four random points.
    CdParallelogram g(t);
    for (int k = 0; k < 4; ++k) {
      CdPoint p = r.Point();
      ASSERT_TRUE(NearPoint(f.Apply(p), t.Apply(p), 1e-12)) << i;
      ASSERT_TRUE(NearPoint(g.Apply(p), t.Apply(p), 1e-12)) << i;
    }
  }
}

TEST(TransformProperties, BoundRectHoldsTheCornersAndTouchesEachSide) {
  RandomFrames r;
  for (int i = 0; i < 300; ++i) {
    CdParallelogram f(r.Point(), r.Matrix());
    CdRect b = f.GetBoundRect();
    bool left = false, top = false, right = false, bottom = false;
    // Each corner must lie in the bound rect and each side must be met by some corner, so the rect
    // is tight.
    for (int n = 0; n < 4; ++n) {
      CdPoint c = f.GetCorner(n);
      const double tol = 1e-12;
      ASSERT_TRUE(c.x >= b.TopLeft().x - tol && c.x <= b.BottomRight().x + tol) << i;
      ASSERT_TRUE(c.y >= b.TopLeft().y - tol && c.y <= b.BottomRight().y + tol) << i;
      left |= std::fabs(c.x - b.TopLeft().x) <= tol;
      right |= std::fabs(c.x - b.BottomRight().x) <= tol;
      top |= std::fabs(c.y - b.TopLeft().y) <= tol;
      bottom |= std::fabs(c.y - b.BottomRight().y) <= tol;
    }
    ASSERT_TRUE(left && top && right && bottom) << i;
  }
}

TEST(TransformProperties, IsInsideAgreesWithTheCoordinates) {
  RandomFrames r;
  // Each coordinate lands in (0, 1) with chance one half, so about a quarter of points fall
  // inside.
  std::uniform_real_distribution<double> coord(-0.5, 1.5);
  int inside = 0, outside = 0;
  for (int i = 0; i < 300; ++i) {
    CdParallelogram f(r.Point(), r.Matrix());
    for (int k = 0; k < 10; ++k) {
      double a = coord(r.gen), b = coord(r.gen);
      // Away from the borders only: there rounding decides.
      const double margin = 1e-6;
      if (std::fabs(a) < margin || std::fabs(a - 1) < margin || std::fabs(b) < margin || std::fabs(b - 1) < margin)
        continue;
      CdPoint p = f.GetPointAt(a, b);
      double ga, gb;
      // GetCoordinates must give back the a and b the point was built from.
      ASSERT_EQ(f.GetCoordinates(p, &ga, &gb), 1);
      ASSERT_NEAR(ga, a, 1e-9);
      ASSERT_NEAR(gb, b, 1e-9);
      int want = a > 0 && a < 1 && b > 0 && b < 1;
      ASSERT_EQ(f.IsInside(p), want) << i << " a " << a << " b " << b;
      (want ? inside : outside) += 1;
    }
  }
  // With about 3000 points and a quarter inside, both counts should far exceed 100.
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 100);
}

}  // namespace
