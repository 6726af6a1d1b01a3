#pragma once
// Builders of particular transforms: rotations, shears, scalings and
// reflections as a CdMatrix and as a CdParallelogram about a centre;
// translations; a matrix applied about a point; the conjugate of one matrix
// by another; and the four parameters of a matrix (two scales, a skew and a
// rotation) in both directions.
//
// Angles are in radians; the functions whose names end in Deg take degrees
// and multiply them by g_dPiDiv180 first.  "A followed by B" applies A
// first, as in pellax/transform.h.
#include "pellax/dpoint.h"
#include "pellax/export.h"
#include "pellax/transform.h"

// The input of ComposeMatrix and the output of DecomposeMatrix.
struct tagDMATRIXPARAM {
  double scaleX;
  double scaleY;
  double skew;      // radians
  double rotation;  // radians
};

// ---- Matrices --------------------------------------------------------------
// u = (cos a, sin a), v = (-sin a, cos a).
PELLAX_API CdMatrix RotateMatrix(double a);
PELLAX_API CdMatrix RotateMatrixDeg(double degrees);
// The rotation by GetAngle(to) - GetAngle(from), not brought into a range.
PELLAX_API CdMatrix RotateMatrix(CdSize from, CdSize to);
// u = (1, 0), v = (tan a, 1).
PELLAX_API CdMatrix ShearXMatrix(double a);
PELLAX_API CdMatrix ShearXMatrixDeg(double degrees);
// u = (1, tan a), v = (0, 1).
PELLAX_API CdMatrix ShearYMatrix(double a);
PELLAX_API CdMatrix ShearYMatrixDeg(double degrees);
// The shear that keeps the direction b - a and maps a to b: the inverse of
// P = (b - a, a) followed by Q = (b - a, b).  When a and b - a are parallel P
// is singular and the result is P followed by Q.
PELLAX_API CdMatrix ShearMatrix(CdSize a, CdSize b);
// u = (sx, 0), v = (0, sy).
PELLAX_API CdMatrix ScaleMatrix(double sx, double sy);
PELLAX_API CdMatrix ScaleMatrix(CdSize s);
// Scales by su along u and by sv along v: the inverse of P = (u, v) followed
// by Q = (su u, sv v).
PELLAX_API CdMatrix ScaleMatrix(CdSize u, double su, CdSize v, double sv);
// The mirror in the line along axis: u and v are the unit vectors mirrored
// with MirrorVector.  A zero axis gives the half turn.
PELLAX_API CdMatrix ReflectMatrix(CdSize axis);
// The inverse of q, followed by p, followed by q: p acting in the frame of q.
PELLAX_API CdMatrix ConjugateMatrix(CdMatrix p, CdMatrix q);
// ScaleMatrix(scaleX, scaleY), followed by ShearXMatrix(skew), followed by
// RotateMatrix(rotation).
PELLAX_API CdMatrix ComposeMatrix(tagDMATRIXPARAM m);
// The parameters of x = (u, v), written to m unless m is null:
//   u zero:              (0, 1, 0, GetAngle(v) - pi/2), result 0;
//   determinant zero:    (|u|, 0, 0, GetAngle(u)), result 0;
//   otherwise:           (|u|, det / |u|, GetSkewAngle(), GetAngle(u)), 1.
// For a positive determinant ComposeMatrix of the parameters gives x back
// (up to rounding).  For a negative one the result is 1 as well, but the
// parameters make another matrix: scaleY is negative while GetSkewAngle
// measures the skew with the determinant's magnitude, so the skew has the
// wrong sign.  Of ((1, 0), (1, -1)) come (1, -1, pi/4, 0), which compose to
// ((1, 0), (-1, -1)).
PELLAX_API int DecomposeMatrix(CdMatrix x, tagDMATRIXPARAM* m);

// ---- Frames ----------------------------------------------------------------
// A frame with a centre k has the matrix named and the origin
// k - M.Apply(k), so that k stays fixed (CTransform::ToParallelogram); the
// forms without a centre turn about (0, 0).
PELLAX_API CdParallelogram RotateFrame(double a);
PELLAX_API CdParallelogram RotateFrame(CdPoint k, double a);
PELLAX_API CdParallelogram RotateFrameDeg(double degrees);
PELLAX_API CdParallelogram RotateFrameDeg(CdPoint k, double degrees);
PELLAX_API CdParallelogram ShearXFrame(double a);
PELLAX_API CdParallelogram ShearXFrame(CdPoint k, double a);
PELLAX_API CdParallelogram ShearXFrameDeg(double degrees);
PELLAX_API CdParallelogram ShearXFrameDeg(CdPoint k, double degrees);
PELLAX_API CdParallelogram ShearYFrame(double a);
PELLAX_API CdParallelogram ShearYFrame(CdPoint k, double a);
PELLAX_API CdParallelogram ShearYFrameDeg(double degrees);
PELLAX_API CdParallelogram ShearYFrameDeg(CdPoint k, double degrees);
PELLAX_API CdParallelogram ScaleFrame(CdSize s);
PELLAX_API CdParallelogram ScaleFrame(CdPoint k, CdSize s);
// The mirror in the line through k (or (0, 0)) along axis.
PELLAX_API CdParallelogram ReflectFrame(CdSize axis);
PELLAX_API CdParallelogram ReflectFrame(CdPoint k, CdSize axis);
// The mirror in the line through p1 and p2.
PELLAX_API CdParallelogram ReflectFrame(CdPoint p1, CdPoint p2);
// The point reflection through k.
PELLAX_API CdParallelogram MirrorFrame(CdPoint k);
// m about k.
PELLAX_API CdParallelogram AboutPoint(CdPoint k, CdMatrix m);
// f's matrix about p: x goes to p + M (x - p); f's own origin plays no part.
PELLAX_API CdParallelogram AboutPoint(CdPoint p, CdParallelogram f);
// The identity matrix with the origin p, or (d.cx, d.cy).
PELLAX_API CdParallelogram TranslateFrame(CdPoint p);
PELLAX_API CdParallelogram TranslateFrame(CdSize d);
