// Builders of rotations, shears, scalings, reflections and translations, and
// the parameters of a matrix.
#include "pellax/transformbuild.h"

#include <cmath>

namespace {

// pi/2, used by DecomposeMatrix when the u column has zero length.
const double kHalfPi = 0.5 * 3.141592653589793;

// Turns a matrix into a frame that keeps k fixed, through CTransform::ToParallelogram.
CdParallelogram FrameAbout(CdPoint k, CdMatrix m) { return CTransform(k, m).ToParallelogram(); }

}  // namespace

// ---- Matrices --------------------------------------------------------------
CdMatrix RotateMatrix(double a) {
  // Columns (c, s) and (-s, c), so a = pi/2 sends (1,0) to about (0,1); cos(pi/2) is not exactly 0
  // in doubles.
  double c = std::cos(a), s = std::sin(a);
  return CdMatrix(c, s, -s, c);
}

CdMatrix RotateMatrixDeg(double degrees) { return RotateMatrix(degrees * g_dPiDiv180); }
// Only the difference of the two angles is used; the lengths of from and to play no part.
CdMatrix RotateMatrix(CdSize from, CdSize to) { return RotateMatrix(GetAngle(to) - GetAngle(from)); }
// v becomes (tan a, 1), so x shifts by y*tan a; a = pi/4 sends (0,1) to about (1,1).
CdMatrix ShearXMatrix(double a) { return CdMatrix(1.0, 0.0, std::tan(a), 1.0); }
CdMatrix ShearXMatrixDeg(double degrees) { return ShearXMatrix(degrees * g_dPiDiv180); }
CdMatrix ShearYMatrix(double a) { return CdMatrix(1.0, std::tan(a), 0.0, 1.0); }
CdMatrix ShearYMatrixDeg(double degrees) { return ShearYMatrix(degrees * g_dPiDiv180); }

CdMatrix ShearMatrix(CdSize a, CdSize b) {
  CdSize d = b - a;
  // Inverse of the (d, a) matrix, then (d, b): d stays fixed and a goes to b. a=(0,1), b=(1,1)
  // give d=(1,0) and an x shear sending (0,1) to (1,1).
  return MultiplyInverse(CdMatrix(d, a), CdMatrix(d, b));
}

CdMatrix ScaleMatrix(double sx, double sy) { return CdMatrix(sx, 0.0, 0.0, sy); }
CdMatrix ScaleMatrix(CdSize s) { return ScaleMatrix(s.cx, s.cy); }

CdMatrix ScaleMatrix(CdSize u, double su, CdSize v, double sv) {
  // Undoes the (u, v) basis, then sends u to su*u and v to sv*v.
  return MultiplyInverse(CdMatrix(u, v), CdMatrix(u * su, v * sv));
}

CdMatrix ReflectMatrix(CdSize axis) {
  return CdMatrix(MirrorVector(CdSize(1.0, 0.0), axis), MirrorVector(CdSize(0.0, 1.0), axis));
}

// Applies q's inverse, then p, then q.
CdMatrix ConjugateMatrix(CdMatrix p, CdMatrix q) { return Multiply(MultiplyInverse(q, p), q); }

CdMatrix ComposeMatrix(tagDMATRIXPARAM m) {
  // Applied in order: scale, then x shear by skew, then rotation.
  return Multiply(Multiply(ScaleMatrix(m.scaleX, m.scaleY), ShearXMatrix(m.skew)), RotateMatrix(m.rotation));
}

int DecomposeMatrix(CdMatrix x, tagDMATRIXPARAM* m) {
  // Scale(2,3) gives sx=2, sy=6/2=3, rotation 0 and skew 0, and returns 1.
  tagDMATRIXPARAM p{0, 1.0, 0, 0};
  int ok = 0;
  double sx = GetLength(x.GetU());
  // A zero u leaves only v to give the rotation, its angle minus pi/2; the result is 0 and the
  // other fields keep their braced values.
  if (sx == 0) {
    p.rotation = GetAngle(x.GetV()) - kHalfPi;
  } else {
    // The determinant equals |u| times the signed component of v across u, so dividing by sx gives
    // that component.
    double sy = x.GetDeterminant() / sx;
    p = tagDMATRIXPARAM{sx, 0, 0, GetAngle(x.GetU())};
    if (sy != 0) {
      p.scaleY = sy;
      p.skew = x.GetSkewAngle();
      ok = 1;
    }
  }
  // m may be null, and the return value alone then reports success.
  if (m) *m = p;
  return ok;
}

// ---- Frames ----------------------------------------------------------------
CdParallelogram RotateFrame(double a) { return RotateFrame(CdPoint(), a); }
CdParallelogram RotateFrame(CdPoint k, double a) { return FrameAbout(k, RotateMatrix(a)); }
CdParallelogram RotateFrameDeg(double degrees) { return RotateFrameDeg(CdPoint(), degrees); }
CdParallelogram RotateFrameDeg(CdPoint k, double degrees) { return FrameAbout(k, RotateMatrixDeg(degrees)); }
CdParallelogram ShearXFrame(double a) { return ShearXFrame(CdPoint(), a); }
CdParallelogram ShearXFrame(CdPoint k, double a) { return FrameAbout(k, ShearXMatrix(a)); }
CdParallelogram ShearXFrameDeg(double degrees) { return ShearXFrameDeg(CdPoint(), degrees); }
CdParallelogram ShearXFrameDeg(CdPoint k, double degrees) { return FrameAbout(k, ShearXMatrixDeg(degrees)); }
CdParallelogram ShearYFrame(double a) { return ShearYFrame(CdPoint(), a); }
CdParallelogram ShearYFrame(CdPoint k, double a) { return FrameAbout(k, ShearYMatrix(a)); }
CdParallelogram ShearYFrameDeg(double degrees) { return ShearYFrameDeg(CdPoint(), degrees); }
CdParallelogram ShearYFrameDeg(CdPoint k, double degrees) { return FrameAbout(k, ShearYMatrixDeg(degrees)); }
CdParallelogram ScaleFrame(CdSize s) { return ScaleFrame(CdPoint(), s); }
CdParallelogram ScaleFrame(CdPoint k, CdSize s) { return FrameAbout(k, ScaleMatrix(s)); }
CdParallelogram ReflectFrame(CdSize axis) { return ReflectFrame(CdPoint(), axis); }
CdParallelogram ReflectFrame(CdPoint k, CdSize axis) { return FrameAbout(k, ReflectMatrix(axis)); }
// The axis passes through p1 in the direction of p2 - p1.
CdParallelogram ReflectFrame(CdPoint p1, CdPoint p2) { return ReflectFrame(p1, p2 - p1); }
// Scaling by -1 about k is a half turn sending k + w to k - w.
CdParallelogram MirrorFrame(CdPoint k) { return FrameAbout(k, ScaleMatrix(-1.0, -1.0)); }
CdParallelogram AboutPoint(CdPoint k, CdMatrix m) { return FrameAbout(k, m); }

// Only f's columns are used; its origin is ignored.
CdParallelogram AboutPoint(CdPoint p, CdParallelogram f) { return FrameAbout(p, CdMatrix(f.GetU(), f.GetV())); }

// Identity matrix with origin p, so every point moves by p.
CdParallelogram TranslateFrame(CdPoint p) { return CdParallelogram(p, CdMatrix()); }
CdParallelogram TranslateFrame(CdSize d) { return TranslateFrame(CdPoint(d.cx, d.cy)); }
