#pragma once
// The double twins of the integer polylines of polyline.h, with the same
// rules for counts, ranges, clamping, blocks, copies and results:
//   CdPolylineEx    one polyline of tagDPOINT vertices;
//   CdPolyPolyline  an ordered set of CdPolylineEx members with a combine type;
//   CdPolyline      the plain double polyline on a heap array.
// They also take integer input (converted exactly), give integer output (each
// coordinate through RoundDouble) and can be transformed.
//
// A closed polyline counts its first and last points as the same point when
// they are within 0.0001 of each other in each coordinate (EqualPoint).
// Regions and drawing work on the points rounded to integers.
#include "pellax/dpoint.h"
#include "pellax/drect.h"
#include "pellax/export.h"
#include "pellax/polyline.h"
#include "pellax/transform.h"
#include "platform/gdi.h"
#include "platform/windef.h"

class CdPolyline;

class PELLAX_API CdPolylineEx {
 public:
  CdPolylineEx();
  CdPolylineEx(const CdPolylineEx& other);
  CdPolylineEx(const CPolylineEx& other);
  CdPolylineEx(const CPolyline& plain);
  CdPolylineEx(const CdPolyline& plain);
  // A count of 0 or less gives an empty polyline; a null array count points
  // (0, 0).
  CdPolylineEx(const POINT* points, int count, int closed);
  CdPolylineEx(const tagDPOINT* points, int count, int closed);
  ~CdPolylineEx();

  void ToDPolyline(CdPolyline& plain) const;

  CdPolylineEx& operator=(const CdPolylineEx& other);
  CdPolylineEx& operator=(const CPolylineEx& other);
  // Same closed flag, count and exactly equal coordinates.
  bool operator==(const CdPolylineEx& other) const;
  bool operator!=(const CdPolylineEx& other) const;

  int GetPointNum() const;
  int IsClosedFigure() const;
  tagDPOINT* GetTmpPointPtr() const;

  // (0, 0) for an index outside the range.
  tagDPOINT GetPoint(int index) const;
  // (0, 0) when empty.
  tagDPOINT GetLastPoint() const;
  // min(count, GetPointNum() - start) points from start, rounded for POINT.
  void GetPoint(POINT* destination, int count, int start) const;
  void GetPoint(tagDPOINT* destination, int count, int start) const;
  int GetPoint(POINT** points, int count, int start) const;
  int GetPoint(tagDPOINT** points, int count, int start) const;

  int GetLineSegNum() const;
  void GetLineSeg(int index, tagDPOINT& first, tagDPOINT& second) const;

  void SetClose(int closed);
  int SetPolyline(const POINT* points, int count, int closed);
  int SetPolyline(const tagDPOINT* points, int count, int closed);
  void SetPoint(POINT point, int index);
  void SetPoint(tagDPOINT point, int index);
  void SetPoint(const POINT* points, int count, int start);
  void SetPoint(const tagDPOINT* points, int count, int start);

  void DeletePoint(int index);
  void DeletePoint(int start, int count);
  int InsertPoint(POINT point, int index);
  int InsertPoint(tagDPOINT point, int index);
  int InsertPoint(const POINT* points, int count, int index);
  int InsertPoint(const tagDPOINT* points, int count, int index);
  // All points of another polyline (which may be this one).
  int InsertPoint(const CdPolylineEx& other, int index);
  int AppendPoint(POINT point);
  int AppendPoint(tagDPOINT point);
  int AppendPoint(const POINT* points, int count);
  int AppendPoint(const tagDPOINT* points, int count);
  int AppendPoly(const CdPolylineEx& other);
  void RemoveAll();

  // Reverses the order of the points.
  void ReverseNode();
  void OffsetPoly(double dx, double dy);
  void OffsetPoly(tagDPOINT delta);
  void OffsetPoly(tagDSIZE delta);
  // Every point p becomes transform.Apply(p).
  void TransformPoly(const CTransform& transform);

  tagDRECT GetFrameRect() const;
  int PtInBorder(tagDPOINT point, double tolerance) const;
  // On the rounded points and the rounded point.
  int PtInPolyline(tagDPOINT point, int fillMode) const;
  void DrawFrame(CDC* dc) const;
  int IsRectIntersect(const CdRect& rc, int cornerTest, int fillMode) const;

 private:
  friend struct pellax::PolylineAccess;
  int m_nPointNum;
  tagDPOINT* m_pPoints;
  int m_bClosed;
};

class PELLAX_API CdPolyPolyline {
 public:
  CdPolyPolyline();
  CdPolyPolyline(const CdPolyPolyline& other);
  CdPolyPolyline(const CPolyPolyline& other);
  CdPolyPolyline(const CdPolylineEx* members, int count, int combineType);
  CdPolyPolyline(const CPolylineEx* members, int count, int combineType);
  CdPolyPolyline(const POINT* points, const int* counts, int memberCount, int combineType);
  CdPolyPolyline(const tagDPOINT* points, const int* counts, int memberCount, int combineType);
  ~CdPolyPolyline();

  CdPolyPolyline& operator=(const CdPolyPolyline& other);
  CdPolyPolyline& operator=(const CPolyPolyline& other);
  bool operator==(const CdPolyPolyline& other) const;
  bool operator!=(const CdPolyPolyline& other) const;

  int GetPolyNum() const;
  int GetTotalPointNum() const;
  int GetPartialPointNum(int start, int count) const;
  int GetCombineType() const;
  void SetCombineType(int combineType);
  int GetLineSegNum() const;

  // The member itself, or a spare empty member emptied on every call that
  // names no member.
  CdPolylineEx& GetPolyline(int index);
  CdPolylineEx& GetLastPolyline();
  void GetPolyline(CdPolylineEx* destination, int count, int start) const;
  void GetPolyline(CPolylineEx* destination, int count, int start) const;
  int GetPolyline(CdPolylineEx** members, int count, int start) const;
  int GetPolyline(CPolylineEx** members, int count, int start) const;
  void GetPolyline(tagDPOINT* points, int* counts, int count, int start) const;
  void GetPolyline(POINT* points, int* counts, int count, int start) const;
  int GetPolyline(tagDPOINT** points, int** counts, int count, int start) const;
  int GetPolyline(POINT** points, int** counts, int count, int start) const;
  // Destroys and frees a block of members that GetPolyline handed out.
  static void ReleasePolylines(CdPolylineEx* members, int count);
  static void ReleasePolylines(CPolylineEx* members, int count);

  CdPolylineEx* GetTmpPolyPtr() const;

  int SetPolyPolyline(const CdPolylineEx* members, int count, int combineType);
  int SetPolyPolyline(const CPolylineEx* members, int count, int combineType);
  void SetPolyline(const CdPolylineEx& member, int index);
  void SetPolyline(const CPolylineEx& member, int index);
  void SetPolyline(const CdPolylineEx* members, int count, int start);
  void SetPolyline(const CPolylineEx* members, int count, int start);

  void DeletePolyline(int index);
  void DeletePolyline(int start, int count);
  int InsertPolyline(const CdPolylineEx& member, int index);
  int InsertPolyline(const CPolylineEx& member, int index);
  int InsertPolyline(const CdPolylineEx* members, int count, int index);
  int InsertPolyline(const CPolylineEx* members, int count, int index);
  int AppendPolyline(const CdPolylineEx& member);
  int AppendPolyline(const CPolylineEx& member);
  int AppendPolyline(const CdPolylineEx* members, int count);
  int AppendPolyline(const CPolylineEx* members, int count);
  // count empty members.
  int AppendPolyline(int count);
  // All members of another set (which may be this one).
  int InsertPolyPolyline(const CdPolyPolyline& other, int index);
  int AppendPolyPolyline(const CdPolyPolyline& other);
  // The member at index (0 .. GetPolyNum() - 1) replaced by all members of
  // the other set, in one step: on failure nothing changes.
  int ReplacePoly(const CdPolyPolyline& other, int index);
  void RemoveAll();

  void OffsetPoly(double dx, double dy);
  void OffsetPoly(tagDPOINT delta);
  void OffsetPoly(tagDSIZE delta);
  void TransformPoly(const CTransform& transform);

  tagDRECT GetFrameRect() const;
  int PtInBorder(tagDPOINT point, double tolerance, int* member, int* segment) const;
  int PtInPolyline(tagDPOINT point, int fillMode) const;
  void DrawFrame(CDC* dc) const;
  int IsRectIntersect(const CdRect& rc) const;

 private:
  friend struct pellax::PolylineAccess;
  int m_nPolyNum;
  CdPolylineEx* m_pPolys;
  int m_nCombineType;
  CdPolylineEx m_spare;
};

// The plain double polyline.  Copies and conversions between plain polylines
// leave the result open.
class PELLAX_API CdPolyline {
 public:
  CdPolyline();
  CdPolyline(const tagDPOINT* points, int count);
  CdPolyline(const POINT* points, int count);
  CdPolyline(const CPolyline& plain);
  CdPolyline(const CdPolyline& other);
  CdPolyline& operator=(const CdPolyline& other);
  ~CdPolyline();

  void SetPolyline(const tagDPOINT* points, int count, int closed);
  void SetPolyline(const POINT* points, int count, int closed);
  void SetPointNum(int count);
  int GetPointNum() const;
  int IsClosedFigure() const;
  // Point 0 for an index outside the range, (0, 0) when empty.
  tagDPOINT GetPoint(int index) const;
  void GetPoint(tagDPOINT* destination, int count, int start) const;
  // Rounded.
  void GetPoint(POINT* destination, int count, int start) const;
  void SetPoint(tagDPOINT point, int index);
  void SetPoint(const tagDPOINT* points, int count, int start);
  void DeletePoint(int start, int count);
  void InsertPoint(const tagDPOINT* points, int count, int index);
  void AppendPoint(const tagDPOINT* points, int count);
  void OffsetPoly(double dx, double dy);
  void OffsetPoly(tagDPOINT delta);
  void OffsetPoly(tagDSIZE delta);
  // An open plain polyline of the rounded points.
  void ToPolyline(CPolyline& plain) const;
  bool operator==(const CdPolyline& other) const;
  bool operator!=(const CdPolyline& other) const;

 private:
  friend struct pellax::PolylineAccess;
  int m_nPointNum;
  tagDPOINT* m_pPoints;
  int m_bClosed;
};
