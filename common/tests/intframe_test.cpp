// The integer matrix and parallelogram frame, against the double classes and
// at the ends of the integer range.
#include "pellax/intframe.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>

#include "pellax/transform.h"

namespace {

// The 32-bit result of an exact 64-bit value, wrapped.
int Wrap32(int64_t v) { return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The exact product, as an unsigned 64-bit value that sums of two of them
// wrap in without overflow; its low 32 bits are those of the wrapped product.
uint64_t Product(int a, int b) { return static_cast<uint64_t>(int64_t{a} * b); }

// Compares all four edges and, on a mismatch, puts both rectangles into the failure message, so a
// failing case shows its values.
testing::AssertionResult SameRect(const RECT& got, const RECT& want) {
  if (got.left == want.left && got.top == want.top && got.right == want.right && got.bottom == want.bottom)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got (" << got.left << ", " << got.top << ", " << got.right << ", "
                                     << got.bottom << "), want (" << want.left << ", " << want.top << ", "
                                     << want.right << ", " << want.bottom << ")";
}

// Like SameRect but for points: returning an AssertionResult lets EXPECT_TRUE print both points
// when they differ.
testing::AssertionResult SamePoint(POINT got, POINT want) {
  if (got.x == want.x && got.y == want.y) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got (" << got.x << ", " << got.y << "), want (" << want.x << ", " << want.y
                                     << ")";
}

// ---- CMatrix -----------------------------------------------------------------

TEST(CMatrix, IdentityFieldsAndPredicates) {
  // A default-constructed matrix is expected to be the identity, so Apply gives its argument back
  // unchanged.
  CMatrix m;
  EXPECT_EQ(m.IsIdentity(), 1);
  EXPECT_TRUE(SamePoint(m.Apply(3, 4), POINT{3, 4}));
  // The two-point constructor takes u then v, the same order as the four ints (u.x, u.y, v.x,
  // v.y).
  EXPECT_TRUE(IsSameMatrix(CMatrix(POINT{1, 2}, POINT{3, 4}), CMatrix(1, 2, 3, 4)));
  CMatrix copy(CMatrix(1, 2, 3, 4));
  EXPECT_TRUE(SamePoint(copy.GetU(), POINT{1, 2}));
  EXPECT_TRUE(SamePoint(copy.GetV(), POINT{3, 4}));
  // The determinant is u.x * v.y - u.y * v.x, here 1 * 4 - 2 * 3 = -2.
  EXPECT_EQ(copy.GetDeterminant(), -2);
  copy.SetU(0, 0);
  // Only u is zeroed so far, so IsZero must still be 0; it needs both vectors zero.
  EXPECT_EQ(copy.IsZero(), 0);
  copy.SetV(0, 0);
  EXPECT_EQ(copy.IsZero(), 1);
  // A zero matrix has determinant 0 and so also counts as singular.
  EXPECT_EQ(copy.IsSingular(), 1);
  copy.SetIdentity();
  EXPECT_EQ(copy.IsIdentity(), 1);
  // IsIdentity and IsSameMatrix compare all four.
  EXPECT_EQ(CMatrix(1, 0, 0, 2).IsIdentity(), 0);
  // u = (1, 1) differs from the identity only in u.y, so a single off-diagonal field is enough to
  // fail.
  EXPECT_EQ(CMatrix(1, 1, 0, 1).IsIdentity(), 0);
  EXPECT_EQ(IsSameMatrix(CMatrix(1, 2, 3, 4), CMatrix(1, 2, 3, 5)), 0);
  // u = (1, 2) and v = (2, 4) are parallel: 1 * 4 - 2 * 2 = 0.
  EXPECT_EQ(CMatrix(1, 2, 2, 4).IsSingular(), 1);
}

TEST(CMatrix, ApplyInIntegersAndInDoubles) {
  // Apply(x, y) is x u + y v: (1, 0) gives u itself, and (2, -1) gives (4 + 1, 2 - 3) = (5, -1).
  CMatrix m(2, 1, -1, 3);
  EXPECT_TRUE(SamePoint(m.Apply(1, 0), POINT{2, 1}));
  EXPECT_TRUE(SamePoint(m.Apply(2, -1), POINT{5, -1}));
  EXPECT_TRUE(SamePoint(m.Apply(0.5, 0.5), POINT{1, 2}));    // (0.5, 2) rounds half away from zero
  EXPECT_TRUE(SamePoint(m.Apply(-0.5, 0.0), POINT{-1, -1}));  // (-1, -0.5)
  // 1e10 u is far beyond the int range, so both coordinates are expected to saturate to INT_MAX
  // instead of wrapping.
  EXPECT_TRUE(SamePoint(m.Apply(1e10, 0.0), POINT{INT_MAX, INT_MAX}));
}

TEST(CMatrix, IsInsideInEitherOrientation) {
  struct Case {
    // inside is 1 for points of the closed square spanned by (2, 0) and (0, 2), edges and corners
    // included, and 0 for points one step outside it.
    int x, y, inside;
  } cases[] = {
      {0, 0, 1}, {2, 2, 1}, {1, 2, 1}, {2, 0, 1}, {1, 1, 1}, {3, 1, 0}, {-1, 1, 0}, {1, 3, 0}, {1, -1, 0},
  };
  // reversed swaps u and v, which makes its determinant negative; equal answers for both show that
  // IsInside does not depend on orientation.
  CMatrix forward(2, 0, 0, 2), reversed(0, 2, 2, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_EQ(forward.IsInside(c.x, c.y), c.inside);
    EXPECT_EQ(reversed.IsInside(c.x, c.y), c.inside);
  }
  // Singular: only the line through (0, 0).
  CMatrix singular(1, 0, 2, 0);
  // Both vectors lie on the x axis, so (100, 0) counts as inside although it lies far beyond both
  // of them.
  EXPECT_EQ(singular.IsInside(100, 0), 1);
  EXPECT_EQ(singular.IsInside(1, 1), 0);
}

TEST(CMatrix, BoundRect) {
  // The bound spans 0, u, v and u + v: x runs from min(0, 3, -2, 1) = -2 to 3, and y from min(0,
  // -1, 5, 4) = -1 to 5.
  EXPECT_TRUE(SameRect(CMatrix(3, -1, -2, 5).GetBoundRect(), RECT{-2, -1, 3, 5}));
  EXPECT_TRUE(SameRect(CMatrix().GetBoundRect(), RECT{0, 0, 1, 1}));
  // With all-negative vectors the origin becomes the bottom-right corner and u + v = (-4, -6) the
  // top-left.
  EXPECT_TRUE(SameRect(CMatrix(-1, -2, -3, -4).GetBoundRect(), RECT{-4, -6, 0, 0}));
}

// ---- CParallelogram ----------------------------------------------------------

TEST(CParallelogram, ConstructorsAndFields) {
  // A RECT becomes origin (left, top), u = (width, 0) and v = (0, height), here (20, 0) and (0,
  // 40).
  CParallelogram fromRect(RECT{10, 20, 30, 60});
  EXPECT_TRUE(SamePoint(fromRect.GetOrigin(), POINT{10, 20}));
  EXPECT_TRUE(SamePoint(fromRect.GetU(), POINT{20, 0}));
  EXPECT_TRUE(SamePoint(fromRect.GetV(), POINT{0, 40}));
  EXPECT_TRUE(SameRect(fromRect.ToRect(), RECT{10, 20, 30, 60}));
  EXPECT_EQ(IsSameParallelogram(fromRect, CParallelogram(10, 20, 30, 60)), 1);
  // The six-int form puts u and v first and the origin last, unlike the four-int form, which reads
  // like a RECT.
  EXPECT_EQ(IsSameParallelogram(fromRect, CParallelogram(20, 0, 0, 40, 10, 20)), 1);
  EXPECT_EQ(IsSameParallelogram(fromRect, CParallelogram(POINT{10, 20}, POINT{20, 0}, POINT{0, 40})), 1);
  // IsSameParallelogram compares the origin as well as both vectors, so one unit off in either is
  // a mismatch.
  EXPECT_EQ(IsSameParallelogram(fromRect, CParallelogram(20, 0, 0, 40, 10, 21)), 0);
  EXPECT_EQ(IsSameParallelogram(fromRect, CParallelogram(20, 0, 1, 40, 10, 20)), 0);

  CParallelogram f;
  f.Set(1, 2, 3, 4, 5, 6);
  EXPECT_TRUE(SamePoint(f.GetOrigin(), POINT{5, 6}));
  f.Set(POINT{7, 8}, POINT{1, 0}, POINT{0, 1});
  EXPECT_TRUE(SamePoint(f.GetOrigin(), POINT{7, 8}));
  f.SetOrigin(-1, -2);
  f.SetU(4, 0);
  f.SetV(0, -3);
  EXPECT_EQ(f.IsAxisAligned(), 1);
  // 4 * (-3) - 0 * 0 = -12: negative, so IsPositive is 0, but nonzero, so the frame is not
  // singular.
  EXPECT_EQ(f.GetDeterminant(), -12);
  EXPECT_EQ(f.IsPositive(), 0);
  EXPECT_EQ(f.IsSingular(), 0);
  EXPECT_EQ(f.IsZero(), 0);
  // Both offsets add to the origin, (-1 + 10 + 1, -2 + 20 + 1) = (10, 19), and leave the vectors
  // as they were.
  f.Offset(10, 20);
  f.Offset(SIZE{1, 1});
  EXPECT_TRUE(SamePoint(f.GetOrigin(), POINT{10, 19}));
  EXPECT_TRUE(SamePoint(f.GetU(), POINT{4, 0}));
  f.SetU(0, 0);
  f.SetV(0, 0);
  EXPECT_EQ(f.IsZero(), 1);
  EXPECT_EQ(f.IsSingular(), 1);
}

TEST(CParallelogram, CornersBoundsAndInside) {
  CParallelogram f(3, -1, -2, 5, 10, 20);
  // The corners run origin, origin + u, origin + u + v, origin + v, with u = (3, -1), v = (-2, 5)
  // and origin (10, 20).
  const POINT corners[] = {{10, 20}, {13, 19}, {11, 24}, {8, 25}};
  struct Case {
    int n, corner;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {6, 2}, {-1, 3}, {-2, 2}, {-3, 1}, {4, 0}, {INT_MIN, 0}, {INT_MAX, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_TRUE(SamePoint(f.GetCorner(c.n), corners[c.corner]));
  }
  EXPECT_TRUE(SameRect(f.GetBoundRect(), RECT{8, 19, 13, 25}));
  EXPECT_EQ(f.IsInside(10, 20), 1);
  EXPECT_EQ(f.IsInside(11, 24), 1);
  // (11, 22) is origin + 9/13 u + 7/13 v, both fractions inside 0..1; (13, 25) is the bound's
  // corner but needs 18/13 v, so it lies outside.
  EXPECT_EQ(f.IsInside(11, 22), 1);
  EXPECT_EQ(f.IsInside(0, 0), 0);
  EXPECT_EQ(f.IsInside(13, 25), 0);
}

TEST(CParallelogram, FractionsThroughTheDoubleFrame) {
  CParallelogram f(3, 0, 0, 3, 0, 0);
  // GetPointAt(a, b) is origin + a u + b v: 0.5 (3, 0) + 0.5 (0, 3) = (1.5, 1.5).
  EXPECT_TRUE(SamePoint(f.GetPointAt(0.5, 0.5), POINT{2, 2}));  // 1.5 rounds away from zero
  EXPECT_TRUE(SamePoint(f.GetPointAt(-0.5, 0.5), POINT{-2, 2}));

  CParallelogram g(2, 0, 1, 1, 10, 20);
  // Starting at 9 shows that the call really wrote both outputs.
  double a = 9, b = 9;
  // (13, 22) - (10, 20) = (3, 2) = a (2, 0) + b (1, 1) gives b = 2 and a = (3 - 2) / 2 = 0.5.
  EXPECT_EQ(g.GetCoordinates(13, 22, &a, &b), 1);
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(b, 2);
  // The vector form leaves the origin out.
  EXPECT_EQ(g.GetCoordinates(SIZE{3, 2}, &a, &b), 1);
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(b, 2);
  // Null outputs are accepted; only the return value is produced.
  EXPECT_EQ(g.GetCoordinates(13, 22, nullptr, nullptr), 1);
  POINT wu{9, 9}, wv{9, 9};
  EXPECT_EQ(g.GetComponents(3, 2, &wu, &wv), 1);
  EXPECT_TRUE(SamePoint(wu, POINT{1, 0}));  // 0.5 u = (1, 0)
  EXPECT_TRUE(SamePoint(wv, POINT{2, 2}));  // 2 v
  EXPECT_EQ(g.GetComponents(3, 2, nullptr, nullptr), 1);
  // a u = (5/3, 0) and b v = (1/3, 2/3) round each on its own.
  CParallelogram h(3, 0, 1, 2, 0, 0);
  // Solving 3a + b = 2 and 2b = 1 gives a = b = 0.5, so a u = (1.5, 0) and b v = (0.5, 1) round to
  // (2, 0) and (1, 1), whose sum (3, 1) is not the input.
  EXPECT_EQ(h.GetComponents(2, 1, &wu, &wv), 1);
  EXPECT_TRUE(SamePoint(wu, POINT{2, 0}));
  EXPECT_TRUE(SamePoint(wv, POINT{1, 1}));

  CParallelogram singular(1, 2, 2, 4, 0, 0);
  // a and b still hold 0.5 and 2 from above, so the zeros show that a singular frame resets the
  // outputs rather than leaving them.
  EXPECT_EQ(singular.GetCoordinates(3, 1, &a, &b), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(singular.GetCoordinates(SIZE{3, 1}, &a, &b), 0);
  EXPECT_EQ(singular.GetComponents(3, 1, &wu, &wv), 0);
  EXPECT_TRUE(SamePoint(wu, POINT{0, 0}));
  EXPECT_TRUE(SamePoint(wv, POINT{0, 0}));
}

TEST(IntegerFrames, AgreeWithTheDoubleClassesOnSmallIntegers) {
  // A fixed seed keeps the 1000 cases the same on every run; the range -20..20 keeps every product
  // exact in doubles and far from int overflow, so the classes must agree exactly.
  std::mt19937 gen(41);
  std::uniform_int_distribution<int> small(-20, 20);
  for (int i = 0; i < 1000; ++i) {
    int ux = small(gen), uy = small(gen), vx = small(gen), vy = small(gen), ox = small(gen), oy = small(gen);
    int x = small(gen) * 2, y = small(gen) * 2;
    SCOPED_TRACE(testing::Message() << "u (" << ux << ", " << uy << ") v (" << vx << ", " << vy << ") o (" << ox
                                    << ", " << oy << ") p (" << x << ", " << y << ")");
    CMatrix m(ux, uy, vx, vy);
    CdMatrix dm(ux, uy, vx, vy);
    ASSERT_EQ(m.GetDeterminant(), dm.GetDeterminant());
    ASSERT_EQ(m.IsSingular(), dm.IsSingular());
    ASSERT_EQ(m.IsInside(x, y), dm.IsInside(CdSize(x, y)));
    POINT image = m.Apply(x, y);
    // The double matrix's image is rounded back with ToPoint before the comparison.
    ASSERT_TRUE(SamePoint(image, CdPoint(dm.Apply(CdSize(x, y))).ToPoint()));
    ASSERT_TRUE(IsSameMatrix(dm.ToMatrix(), m));
    RECT bound = m.GetBoundRect();
    ASSERT_TRUE(SameRect(bound, dm.GetBoundRect().ToIntRect()));

    CParallelogram f(ux, uy, vx, vy, ox, oy);
    CdParallelogram df(f);
    ASSERT_EQ(IsSameParallelogram(df.ToParallelogram(), f), 1);
    ASSERT_EQ(f.GetDeterminant(), df.GetDeterminant());
    ASSERT_EQ(f.IsPositive(), df.IsPositive());
    ASSERT_EQ(f.IsInside(x, y), df.IsInside(CdPoint(x, y)));
    ASSERT_TRUE(SameRect(f.GetBoundRect(), df.GetBoundRect().ToIntRect()));
    for (int n = 0; n < 4; ++n) ASSERT_TRUE(SamePoint(f.GetCorner(n), df.GetCorner(n).ToPoint()));
    double a1, b1, a2, b2;
    ASSERT_EQ(f.GetCoordinates(x, y, &a1, &b1), df.GetCoordinates(CdPoint(x, y), &a2, &b2));
    // The coordinates are compared with exact double equality, not within a tolerance.
    ASSERT_EQ(a1, a2);
    ASSERT_EQ(b1, b2);
    ASSERT_TRUE(SamePoint(f.GetPointAt(0.25, -1.5), df.GetPointAt(0.25, -1.5).ToPoint()));
  }
}

TEST(IntegerFrames, TheEndsOfTheRangeWrap) {
  // Every result below is the exact one wrapped to 32 bits; the sanitizer
  // build checks that no signed overflow happens on the way.
  const int lo = INT_MIN, hi = INT_MAX;
  // Both ends of the int range, their neighbours and the values around zero; every pair of ux and
  // vy is tried, 49 pairs in all.
  const int values[] = {lo, lo + 1, -1, 0, 1, hi - 1, hi};
  for (int ux : values)
    for (int vy : values) {
      // u.y and v.x are pinned at the ends of the range, so the products in the determinant and in
      // Apply overflow 32 bits for most pairs.
      const int uy = hi, vx = lo, x = ux, y = vy;
      SCOPED_TRACE(testing::Message() << "ux " << ux << " vy " << vy);
      CMatrix m(ux, uy, vx, vy);
      // Product keeps each exact product in 64 bits, and their difference wrapped to 32 bits is
      // the expected determinant.
      ASSERT_EQ(m.GetDeterminant(), Wrap32(static_cast<int64_t>(Product(ux, vy) - Product(uy, vx))));
      POINT p = m.Apply(x, y);
      ASSERT_EQ(p.x, Wrap32(static_cast<int64_t>(Product(x, ux) + Product(y, vx))));
      ASSERT_EQ(p.y, Wrap32(static_cast<int64_t>(Product(x, uy) + Product(y, vy))));
      // The result is not checked; the call only has to run without signed overflow.
      m.IsInside(x, y);
      RECT b = m.GetBoundRect();
      // v.x = INT_MIN is always on the left, u.y = INT_MAX at the bottom.
      ASSERT_EQ(b.left, Wrap32(int64_t{vx} + (ux < 0 ? ux : 0)));
      ASSERT_EQ(b.right, ux >= 0 ? ux : 0);
      ASSERT_EQ(b.top, vy < 0 ? vy : 0);
      ASSERT_EQ(b.bottom, Wrap32(int64_t{uy} + (vy >= 0 ? vy : 0)));

      CParallelogram f(ux, uy, vx, vy, x, y);
      RECT r = f.ToRect();
      // ToRect's far corner is origin + u + v, wrapped, and GetCorner(2) must give the same point.
      ASSERT_EQ(r.right, Wrap32(int64_t{x} + ux + vx));
      ASSERT_EQ(r.bottom, Wrap32(int64_t{y} + uy + vy));
      POINT end = f.GetCorner(2);
      ASSERT_EQ(end.x, r.right);
      ASSERT_EQ(end.y, r.bottom);
      RECT bound = f.GetBoundRect();
      ASSERT_EQ(bound.bottom, Wrap32(int64_t{y} + uy + (vy >= 0 ? vy : 0)));
      f.Offset(hi, lo);
      ASSERT_EQ(f.GetOrigin().x, Wrap32(int64_t{x} + hi));
      ASSERT_EQ(f.GetOrigin().y, Wrap32(int64_t{y} + lo));
      // What goes through doubles saturates in RoundDouble; these only have
      // to run clean.
      f.IsInside(lo, hi);
      f.GetPointAt(1e6, -1e6);
      double a, bb;
      f.GetCoordinates(lo, hi, &a, &bb);
      f.GetCoordinates(SIZE{hi, lo}, &a, &bb);
      POINT wu, wv;
      f.GetComponents(lo, hi, &wu, &wv);
      m.Apply(-1e300, 0.5);
      CdMatrix(ux, uy, vx, vy).GetComponents(lo, hi, &wu, nullptr);
      // Width INT_MAX - INT_MIN wraps to -1, and height INT_MIN - INT_MAX wraps to 1.
      CParallelogram from(RECT{lo, hi, hi, lo});
      ASSERT_EQ(from.GetU().x, -1);
      ASSERT_EQ(from.GetV().y, 1);
    }
  // 1e300 times INT_MAX is far past the int range, so x saturates to INT_MAX and y to INT_MIN.
  EXPECT_TRUE(SamePoint(CMatrix(hi, 0, 0, hi).Apply(1e300, -1e300), POINT{hi, lo}));
  EXPECT_TRUE(SamePoint(CParallelogram(1, 0, 0, 1, 0, 0).GetPointAt(-1e300, 1e300), POINT{lo, hi}));
}

}  // namespace
