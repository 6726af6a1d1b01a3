// Builders of rotations, shears, scalings, reflections and translations, and
// the parameters of a matrix.
#include "pellax/transformbuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "transform_support.h"

namespace {

const double kPi = 3.141592653589793;

using pellax_test::NearMatrix;
using pellax_test::NearPoint;

// Applies the matrix to a vector and wraps the image as a point, so NearPoint can compare it;
// because the vector has no origin, this measures only the linear part of the map.
CdPoint Image(const CdMatrix& m, CdSize w) { return CdPoint(m.Apply(w)); }

TEST(MatrixBuilders, TheMatricesOfTheBasicMaps) {
  struct Case {
    const char* what;
    CdMatrix m, want;
  } cases[] = {
      {"rotate pi/2", RotateMatrix(kPi / 2), CdMatrix(0.0, 1.0, -1.0, 0.0)},
      {"rotate 90 degrees", RotateMatrixDeg(90), CdMatrix(0.0, 1.0, -1.0, 0.0)},
      {"rotate from (1, 0) to (0, -2)", RotateMatrix(CdSize(1.0, 0.0), CdSize(0.0, -2.0)), RotateMatrix(-kPi / 2)},
      {"shear x pi/4", ShearXMatrix(kPi / 4), CdMatrix(1.0, 0.0, 1.0, 1.0)},
      {"shear x 45 degrees", ShearXMatrixDeg(45), CdMatrix(1.0, 0.0, 1.0, 1.0)},
      {"shear y pi/4", ShearYMatrix(kPi / 4), CdMatrix(1.0, 1.0, 0.0, 1.0)},
      {"shear y -45 degrees", ShearYMatrixDeg(-45), CdMatrix(1.0, -1.0, 0.0, 1.0)},
      {"scale", ScaleMatrix(2, 3), CdMatrix(2.0, 0.0, 0.0, 3.0)},
      {"scale by a vector", ScaleMatrix(CdSize(-1.0, 0.5)), CdMatrix(-1.0, 0.0, 0.0, 0.5)},
      {"reflect in (1, 1)", ReflectMatrix(CdSize(1.0, 1.0)), CdMatrix(0.0, 1.0, 1.0, 0.0)},
      {"reflect in the x axis", ReflectMatrix(CdSize(5.0, 0.0)), CdMatrix(1.0, 0.0, 0.0, -1.0)},
      {"reflect in a zero axis", ReflectMatrix(CdSize(0.0, 0.0)), CdMatrix(-1.0, 0.0, 0.0, -1.0)},
      {"compose (2, 3, 0, 0)", ComposeMatrix(tagDMATRIXPARAM{2, 3, 0, 0}), ScaleMatrix(2, 3)},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the case name to any failure inside this iteration.
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(NearMatrix(c.m, c.want, 1e-15));
  }
  // Tables of matrices alone cannot tell which pair is which column, so these two images fix the
  // column order.
  EXPECT_TRUE(NearPoint(Image(RotateMatrix(kPi / 2), CdSize(1.0, 0.0)), CdPoint(0.0, 1.0), 1e-15));
  EXPECT_TRUE(NearPoint(Image(ShearXMatrix(kPi / 4), CdSize(0.0, 1.0)), CdPoint(1.0, 1.0), 1e-15));
}

// With a = (1, 2) and b = (3, 1), the shear must send a to b, leave the direction b - a = (2, -1)
// unchanged and keep area, since its determinant is 1.
TEST(MatrixBuilders, ShearMapsAToBAndKeepsTheDirection) {
  CdSize a(1.0, 2.0), b(3.0, 1.0);
  CdMatrix m = ShearMatrix(a, b);
  EXPECT_TRUE(NearPoint(Image(m, a), CdPoint(b), 1e-14));
  EXPECT_TRUE(NearPoint(Image(m, b - a), CdPoint(b - a), 1e-14));
  EXPECT_NEAR(m.GetDeterminant(), 1, 1e-14);
  // a parallel to b - a: P = (b - a, a) is singular, and the result is P
  // followed by Q.
  CdSize pa(1.0, 1.0), pb(3.0, 3.0);
  // Here pa = (1, 1) and pb - pa = (2, 2) are parallel, so P = (b - a, a) has determinant 0. A
  // tolerance of 0 means ShearMatrix must return exactly Multiply(p, q) in this case.
  CdMatrix p(pb - pa, pa), q(pb - pa, pb);
  EXPECT_TRUE(NearMatrix(ShearMatrix(pa, pb), Multiply(p, q), 0));
}

TEST(MatrixBuilders, ScaleAlongTwoDirectionsAndConjugate) {
  CdSize u(1.0, 1.0), v(-1.0, 2.0);
  // u is scaled by 3 and v by 0.5 even though u and v are not perpendicular; only their images are
  // checked.
  CdMatrix m = ScaleMatrix(u, 3, v, 0.5);
  EXPECT_TRUE(NearPoint(Image(m, u), CdPoint(u * 3), 1e-14));
  EXPECT_TRUE(NearPoint(Image(m, v), CdPoint(v * 0.5), 1e-14));
  // Along the axes it is the plain scaling.
  EXPECT_TRUE(NearMatrix(ScaleMatrix(CdSize(1.0, 0.0), 2, CdSize(0.0, 1.0), 3), ScaleMatrix(2, 3), 0));

  // The scaling by 2 along x, seen in the frame of the quarter turn, is the
  // scaling by 2 along y.
  CdMatrix c = ConjugateMatrix(ScaleMatrix(2, 1), RotateMatrixDeg(90));
  EXPECT_TRUE(NearMatrix(c, ScaleMatrix(1, 2), 1e-15));
  CdMatrix p(1.0, 2.0, 0.0, 1.0), q(2.0, 1.0, 1.0, 1.0);
  // The tolerance-bounded equality spells out the convention: ConjugateMatrix(p, q) is
  // Multiply(Multiply(GetInverse(q), p), q), with q's inverse taken first.
  EXPECT_TRUE(NearMatrix(ConjugateMatrix(p, q), Multiply(Multiply(GetInverse(q), p), q), 1e-15));
}

// The expected parameters are checked for the failing cases too. So DecomposeMatrix fills the
// output even when it returns 0 for a singular matrix. In the "singular" case u = (0, 2) gives
// scaleX = |u| = 2 and rotation = pi/2, the direction of u.
TEST(DecomposeMatrix, ParametersOfSpecialMatrices) {
  struct Case {
    const char* what;
    CdMatrix m;
    int ok;
    tagDMATRIXPARAM want;
  } cases[] = {
      {"zero", CdMatrix(0.0, 0.0, 0.0, 0.0), 0, {0, 1, 0, -kPi / 2}},
      {"u zero", CdMatrix(0.0, 0.0, -1.0, 0.0), 0, {0, 1, 0, kPi / 2}},
      {"singular", CdMatrix(0.0, 2.0, 0.0, 4.0), 0, {2, 0, 0, kPi / 2}},
      {"scale", ScaleMatrix(2, 3), 1, {2, 3, 0, 0}},
      {"rotation", RotateMatrixDeg(30), 1, {1, 1, 0, kPi / 6}},
      {"shear", CdMatrix(1.0, 0.0, 1.0, 1.0), 1, {1, 1, kPi / 4, 0}},
      // A negative determinant gives 1 as well, with a negative scaleY and
      // the skew of the mirror image.
      {"mirroring", CdMatrix(1.0, 0.0, 1.0, -1.0), 1, {1, -1, kPi / 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every field starts at 9, so each expectation proves that the field was written and not left
    // over.
    tagDMATRIXPARAM p{9, 9, 9, 9};
    EXPECT_EQ(DecomposeMatrix(c.m, &p), c.ok);
    EXPECT_NEAR(p.scaleX, c.want.scaleX, 1e-15);
    EXPECT_NEAR(p.scaleY, c.want.scaleY, 1e-15);
    EXPECT_NEAR(p.skew, c.want.skew, 1e-15);
    EXPECT_NEAR(p.rotation, c.want.rotation, 1e-15);
    // A null output pointer is accepted and gives the same return value.
    EXPECT_EQ(DecomposeMatrix(c.m, nullptr), c.ok);
  }
}

TEST(DecomposeMatrix, ANegativeDeterminantDoesNotComposeBack) {
  // Kept as it stands: the parameters of ((1, 0), (1, -1)) compose to
  // ((1, 0), (-1, -1)).
  tagDMATRIXPARAM p;
  // The decomposition of this mirroring is {1, -1, pi/4, 0}, as in the table above.
  ASSERT_EQ(DecomposeMatrix(CdMatrix(1.0, 0.0, 1.0, -1.0), &p), 1);
  // Composing {1, -1, pi/4, 0} gives back v = (-1, -1), not (1, -1), so a round trip holds only
  // for a positive determinant.
  EXPECT_TRUE(NearMatrix(ComposeMatrix(p), CdMatrix(1.0, 0.0, -1.0, -1.0), 1e-15));
}

TEST(DecomposeMatrix, ComposeGivesAPositiveMatrixBack) {
  // A fixed seed makes the 500 random matrices the same on every run.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> entry(-10.0, 10.0);
  int tried = 0;
  while (tried < 500) {
    CdMatrix m(entry(gen), entry(gen), entry(gen), entry(gen));
    // Rejected matrices do not count toward the 500. A determinant of at least 0.5 keeps each
    // matrix clear of singular and mirroring ones.
    if (m.GetDeterminant() < 0.5) continue;
    ++tried;
    tagDMATRIXPARAM p;
    ASSERT_EQ(DecomposeMatrix(m, &p), 1);
    EXPECT_GT(p.scaleX, 0);
    EXPECT_GT(p.scaleY, 0);
    // tan of the skew loses precision as the skew nears a right angle.
    double t = DotProduct(m.GetU(), m.GetV()) / m.GetDeterminant();
    // The factor 1 + t*t is the derivative of tan. For t = 1 and scaleY = 2, the tolerance is
    // 1e-13 + 4e-15.
    double tol = 1e-13 + 1e-15 * (1 + t * t) * std::fabs(p.scaleY);
    ASSERT_TRUE(NearMatrix(ComposeMatrix(p), m, tol)) << tried;
  }
}

TEST(FrameBuilders, TheFramesOfEveryBuilder) {
  // Frames map points rather than vectors. The half turn about (10, 10) sends (11, 10) to (9, 10)
  // and fixes the centre itself.
  EXPECT_TRUE(NearPoint(RotateFrame(CdPoint(10.0, 10.0), kPi).Apply(CdPoint(11.0, 10.0)), CdPoint(9.0, 10.0), 1e-14));
  EXPECT_TRUE(NearPoint(RotateFrame(CdPoint(10.0, 10.0), kPi).Apply(CdPoint(10.0, 10.0)), CdPoint(10.0, 10.0), 1e-14));
  // MirrorFrame is the point reflection through (1, 2), so the origin goes to (2, 4).
  EXPECT_TRUE(NearPoint(MirrorFrame(CdPoint(1.0, 2.0)).Apply(CdPoint(0.0, 0.0)), CdPoint(2.0, 4.0), 0));
  EXPECT_TRUE(NearPoint(ReflectFrame(CdPoint(0.0, 0.0), CdPoint(1.0, 1.0)).Apply(CdPoint(2.0, 0.0)), CdPoint(0.0, 2.0), 1e-15));
  // The mirror in the line through (0, 1) and (1, 1): y = 1.
  EXPECT_TRUE(NearPoint(ReflectFrame(CdPoint(0.0, 1.0), CdPoint(1.0, 1.0)).Apply(CdPoint(5.0, 3.0)), CdPoint(5.0, -1.0), 1e-15));
  // The point-and-direction form must match the two-point form of the line above.
  EXPECT_TRUE(NearPoint(ReflectFrame(CdPoint(0.0, 1.0), CdSize(1.0, 0.0)).Apply(CdPoint(5.0, 3.0)), CdPoint(5.0, -1.0), 1e-15));
  EXPECT_TRUE(NearPoint(ReflectFrame(CdSize(1.0, 0.0)).Apply(CdPoint(5.0, 3.0)), CdPoint(5.0, -3.0), 0));
  // The scaling about (1, 1) multiplies the offset (1, 1) by (2, 3), which gives (1 + 2, 1 + 3) =
  // (3, 4).
  EXPECT_TRUE(NearPoint(ScaleFrame(CdPoint(1.0, 1.0), CdSize(2.0, 3.0)).Apply(CdPoint(2.0, 2.0)), CdPoint(3.0, 4.0), 0));
  EXPECT_TRUE(NearPoint(ScaleFrame(CdSize(2.0, 3.0)).Apply(CdPoint(2.0, 2.0)), CdPoint(4.0, 6.0), 0));
  EXPECT_TRUE(NearPoint(TranslateFrame(CdPoint(3.0, -4.0)).Apply(CdPoint(1.0, 1.0)), CdPoint(4.0, -3.0), 0));
  EXPECT_TRUE(NearPoint(TranslateFrame(CdSize(3.0, -4.0)).Apply(CdPoint(1.0, 1.0)), CdPoint(4.0, -3.0), 0));
  // A translation leaves the first column at exactly (1, 0).
  EXPECT_EQ(TranslateFrame(CdSize(3.0, -4.0)).GetU().cx, 1);
  // The offset from (0, 1) is (0, 1), so x gains tan(pi/4) * 1 = 1.
  EXPECT_TRUE(NearPoint(ShearXFrame(CdPoint(0.0, 1.0), kPi / 4).Apply(CdPoint(0.0, 2.0)), CdPoint(1.0, 2.0), 1e-15));
  EXPECT_TRUE(NearPoint(ShearYFrame(CdPoint(1.0, 0.0), kPi / 4).Apply(CdPoint(2.0, 0.0)), CdPoint(2.0, 1.0), 1e-15));

  // AboutPoint of a frame keeps p whatever the frame's origin.
  CdParallelogram f(CdPoint(100.0, -50.0), CdSize(2.0, 1.0), CdSize(-1.0, 3.0));
  CdPoint p(7.0, 3.0);
  CdParallelogram about = AboutPoint(p, f);
  // AboutPoint takes only U and V from f and ignores its origin (100, -50). So p is fixed, and p +
  // (1, 0) moves to p + U.
  EXPECT_TRUE(NearPoint(about.Apply(p), p, 1e-14));
  EXPECT_TRUE(NearPoint(about.Apply(p + CdSize(1.0, 0.0)), p + CdSize(2.0, 1.0), 1e-14));
  EXPECT_EQ(IsSameParallelogram(about, AboutPoint(p, CdMatrix(f.GetU(), f.GetV()))), 1);
}

// The degree forms must equal the radian forms scaled by g_dPiDiv180, and the forms without a
// centre must equal the forms centred at the origin.
TEST(FrameBuilders, DegreeFormsAndFormsWithoutACentre) {
  const double deg = 37;
  const CdPoint k(3.0, -2.0), o(0.0, 0.0);
  struct Case {
    const char* what;
    CdParallelogram got, want;
  } cases[] = {
      {"rotate", RotateFrameDeg(k, deg), RotateFrame(k, deg * g_dPiDiv180)},
      {"shear x", ShearXFrameDeg(k, deg), ShearXFrame(k, deg * g_dPiDiv180)},
      {"shear y", ShearYFrameDeg(k, deg), ShearYFrame(k, deg * g_dPiDiv180)},
      {"rotate at 0", RotateFrameDeg(deg), RotateFrame(o, deg * g_dPiDiv180)},
      {"shear x at 0", ShearXFrameDeg(deg), ShearXFrame(o, deg * g_dPiDiv180)},
      {"shear y at 0", ShearYFrameDeg(deg), ShearYFrame(o, deg * g_dPiDiv180)},
      {"rotate, radians at 0", RotateFrame(0.5), RotateFrame(o, 0.5)},
      {"shear x, radians at 0", ShearXFrame(0.5), ShearXFrame(o, 0.5)},
      {"shear y, radians at 0", ShearYFrame(0.5), ShearYFrame(o, 0.5)},
      {"scale at 0", ScaleFrame(CdSize(2.0, 5.0)), ScaleFrame(o, CdSize(2.0, 5.0))},
      {"reflect at 0", ReflectFrame(CdSize(1.0, 2.0)), ReflectFrame(o, CdSize(1.0, 2.0))},
      {"matrix about k", AboutPoint(k, RotateMatrix(0.5)), RotateFrame(k, 0.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsSameParallelogram(c.got, c.want), 1);
  }
  // A tolerance of 0 requires the degree matrices to reach exactly the same doubles as deg *
  // g_dPiDiv180.
  EXPECT_TRUE(NearMatrix(RotateMatrixDeg(deg), RotateMatrix(deg * g_dPiDiv180), 0));
  EXPECT_TRUE(NearMatrix(ShearXMatrixDeg(deg), ShearXMatrix(deg * g_dPiDiv180), 0));
  EXPECT_TRUE(NearMatrix(ShearYMatrixDeg(deg), ShearYMatrix(deg * g_dPiDiv180), 0));
}

TEST(FrameBuilders, EveryBuilderWithACentreKeepsTheCentre) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> coord(-100.0, 100.0), angle(-3.0, 3.0);
  // There are 100 random centres, angles and vectors, all from a fixed seed.
  for (int i = 0; i < 100; ++i) {
    CdPoint k(coord(gen), coord(gen));
    double a = angle(gen);
    CdSize s(coord(gen), coord(gen));
    // The list covers the two-point reflection through k and k + s, and AboutPoint with both a
    // matrix and a parallelogram whose own origin is random.
    CdParallelogram frames[] = {
        RotateFrame(k, a),     RotateFrameDeg(k, a * 30), ShearXFrame(k, a / 2), ShearXFrameDeg(k, a * 10),
        ShearYFrame(k, a / 2), ShearYFrameDeg(k, a * 10), ScaleFrame(k, s),      ReflectFrame(k, s),
        ReflectFrame(k, k + s), MirrorFrame(k),           AboutPoint(k, CdMatrix(s, CdSize(a, 1.0))),
        AboutPoint(k, CdParallelogram(CdPoint(coord(gen), coord(gen)), s, CdSize(1.0, a))),
    };
    for (const CdParallelogram& f : frames) {
      CdPoint image = f.Apply(k);
      // The rounding grows with the matrix entries (up to 100) and k.
      double tol = 1e-13 * (1 + std::fabs(k.x) + std::fabs(k.y)) * (1 + std::fabs(s.cx) + std::fabs(s.cy));
      // ASSERT stops at the first centre that moves and reports its iteration.
      ASSERT_TRUE(NearPoint(image, k, tol)) << i;
    }
  }
}

}  // namespace
