#pragma once
// Polylines with integer vertices:
//   CPolylineEx    one polyline, open or closed, its points in a fixed global
//                  memory block of its own;
//   CPolyPolyline  an ordered set of CPolylineEx members, in a fixed global
//                  block of members constructed in place, with a combine type;
//   CPolyline      the plain polyline on a heap array, which the other two
//                  convert to and from.
// Their double twins are in dpolyline.h.
//
// Rules every class keeps:
// - Results of type int are 1 for success, 0 for failure.  An allocation
//   that fails gives 0 and leaves the object as it was; void operations
//   ignore indexes and starts outside the range, negative counts and null
//   arrays.
// - Copies are deep: every polyline owns its points, every set its members.
//   A source may be the object itself or lie inside its own block: it is
//   copied before the block changes.
// - A null point array stands for points (0, 0); places that growth adds and
//   that neither the caller nor a move fills read (0, 0) too.
// - A closed polyline has an edge from its last point back to its first,
//   unless the two coincide.
// - Arrays and members handed out by the allocating forms are fixed global
//   blocks that the caller owns: point and count arrays go back with
//   GlobalFree(GlobalHandle(p)); member arrays with ReleasePolylines, which
//   also frees the members' own points.
// - Offsets add as 32-bit integers that wrap.
#include "pellax/drect.h"
#include "pellax/export.h"
#include "platform/gdi.h"
#include "platform/windef.h"

class CPolyline;
class CdPolylineEx;
class CdPolyPolyline;

namespace pellax {
struct PolylineAccess;
}

class PELLAX_API CPolylineEx {
 public:
  CPolylineEx();
  // A copy that cannot get its block is empty (with the closed flag).
  CPolylineEx(const CPolylineEx& other);
  CPolylineEx(const CPolyline& plain);
  // Each coordinate through RoundDouble.
  CPolylineEx(const CdPolylineEx& other);
  // A count of 0 or less gives an empty polyline; a null array count points
  // (0, 0).
  CPolylineEx(const POINT* points, int count, int closed);
  ~CPolylineEx();

  // The plain polyline receives the same points and closed flag.
  void ToPolyline(CPolyline& plain) const;

  // As SetPolyline; nothing changes when the new block cannot be had.
  CPolylineEx& operator=(const CPolylineEx& other);
  CPolylineEx& operator=(const CdPolylineEx& other);
  // Same closed flag, count and points.
  bool operator==(const CPolylineEx& other) const;
  bool operator!=(const CPolylineEx& other) const;

  int GetPointNum() const;
  int IsClosedFigure() const;
  // The points themselves; null when empty.
  POINT* GetTmpPointPtr() const;

  // (0, 0) for an index outside the range.
  POINT GetPoint(int index) const;
  // Copies min(count, GetPointNum() - start) points from start.
  void GetPoint(POINT* destination, int count, int start) const;
  // The same range in a new block stored in *points (null when nothing
  // remains); a start outside the range returns 1 and leaves *points as it
  // is; 0 when the block cannot be had or points is null.
  int GetPoint(POINT** points, int count, int start) const;

  // Fewer than 2 points: none; open: count - 1; closed: count, or count - 1
  // when the first and last points are equal.
  int GetLineSegNum() const;
  // Segment index runs from point index to the next, the last one of a
  // closed polyline back to point 0; (0, 0) for both ends outside the range.
  void GetLineSeg(int index, POINT& first, POINT& second) const;

  void SetClose(int closed);
  // count points (none for 0 or less) and the closed flag.
  int SetPolyline(const POINT* points, int count, int closed);
  void SetPoint(POINT point, int index);
  // The count is cut at the last point.
  void SetPoint(const POINT* points, int count, int start);

  void DeletePoint(int index);
  // count is cut at the last point.
  void DeletePoint(int start, int count);
  // index from 0 to GetPointNum(); 0 for another index or count < 1.  With a
  // null array the new places keep what the move left there.
  int InsertPoint(POINT point, int index);
  int InsertPoint(const POINT* points, int count, int index);
  int AppendPoint(POINT point);
  int AppendPoint(const POINT* points, int count);
  void RemoveAll();

  void OffsetPoly(int dx, int dy);
  void OffsetPoly(POINT delta);
  void OffsetPoly(SIZE delta);

  // Smallest x and y, largest x and y; (0, 0, 0, 0) when empty.
  RECT GetFrameRect() const;
  // 1 + the index of the first segment within tolerance of point, else 0.
  int PtInBorder(POINT point, double tolerance) const;
  // Inside by the fill mode (ALTERNATE or WINDING) at the pixel (x, y); 0
  // for an open polyline, fewer than 3 points or another mode.
  int PtInPolyline(POINT point, int fillMode) const;
  // Polyline through the points; the closing edge of a closed polyline of
  // more than 2 points with the current position kept.  Nothing for a null
  // DC or fewer than 2 points.
  void DrawFrame(CDC* dc) const;
  // A point inside rc (borders included); with cornerTest on a closed
  // polyline, a corner of rc inside the polyline by fillMode; a segment
  // touching rc.
  int IsRectIntersect(const CdRect& rc, int cornerTest, int fillMode) const;

 private:
  friend struct pellax::PolylineAccess;
  int m_nPointNum;
  POINT* m_pPoints;
  int m_bClosed;
};

class PELLAX_API CPolyPolyline {
 public:
  // No members, combine type 2.
  CPolyPolyline();
  CPolyPolyline(const CPolyPolyline& other);
  CPolyPolyline(const CdPolyPolyline& other);
  // count members, copies of the given ones (empty ones for a null array).
  CPolyPolyline(const CPolylineEx* members, int count, int combineType);
  // Member i receives the next counts[i] points of the array (none for
  // counts[i] <= 0; empty members for null counts).
  CPolyPolyline(const POINT* points, const int* counts, int memberCount, int combineType);
  ~CPolyPolyline();

  CPolyPolyline& operator=(const CPolyPolyline& other);
  CPolyPolyline& operator=(const CdPolyPolyline& other);
  // Same member count, combine type and members in order.
  bool operator==(const CPolyPolyline& other) const;
  bool operator!=(const CPolyPolyline& other) const;

  int GetPolyNum() const;
  int GetTotalPointNum() const;
  // The points of min(count, GetPolyNum() - start) members from start; 0
  // for a start outside the range.
  int GetPartialPointNum(int start, int count) const;
  // Stored and handed back; no operation interprets it.
  int GetCombineType() const;
  void SetCombineType(int combineType);
  int GetLineSegNum() const;

  // The member itself.  With no such member: a spare empty member of this
  // set, emptied on every such call.
  CPolylineEx& GetPolyline(int index);
  // Copies of min(count, GetPolyNum() - start) members from start into the
  // caller's members.
  void GetPolyline(CPolylineEx* destination, int count, int start) const;
  // The same copies in a new block of members in *members (null when
  // nothing remains), released with ReleasePolylines; a start outside the
  // range returns 1 and leaves *members as it is.
  int GetPolyline(CPolylineEx** members, int count, int start) const;
  // Each member's point count into counts, its points one after another
  // into points.
  void GetPolyline(POINT* points, int* counts, int count, int start) const;
  // Both arrays in new blocks: GetPartialPointNum(start, count) points and
  // one count for each member copied.  Nothing to copy gives two null
  // pointers and 1; a failure two null pointers and 0; a start outside the
  // range 1 with both left as they are.
  int GetPolyline(POINT** points, int** counts, int count, int start) const;
  // Destroys the members of a block that GetPolyline handed out and frees
  // it; count is the number of members it holds.
  static void ReleasePolylines(CPolylineEx* members, int count);

  // The members themselves; null when there are none.
  CPolylineEx* GetTmpPolyPtr() const;

  // count members (none for 0 or less), copies of the given ones.
  int SetPolyPolyline(const CPolylineEx* members, int count, int combineType);
  void SetPolyline(const CPolylineEx& member, int index);
  // The count is cut at the last member.
  void SetPolyline(const CPolylineEx* members, int count, int start);

  void DeletePolyline(int index);
  void DeletePolyline(int start, int count);
  // index from 0 to GetPolyNum(); 0 for another index or count < 1.  With a
  // null array the new places hold what the move left there (empty ones at
  // the end).
  int InsertPolyline(const CPolylineEx& member, int index);
  int InsertPolyline(const CPolylineEx* members, int count, int index);
  int AppendPolyline(const CPolylineEx& member);
  int AppendPolyline(const CPolylineEx* members, int count);
  void RemoveAll();

  void OffsetPoly(int dx, int dy);
  void OffsetPoly(POINT delta);
  void OffsetPoly(SIZE delta);

  // Over the points of all members; (0, 0, 0, 0) when there are none.
  RECT GetFrameRect() const;
  // 1 when a member's border is within tolerance, with that member's index
  // and the segment's index stored where the pointers are not null.
  int PtInBorder(POINT point, double tolerance, int* member, int* segment) const;
  // Inside an odd number of members.
  int PtInPolyline(POINT point, int fillMode) const;
  void DrawFrame(CDC* dc) const;
  // Any member's IsRectIntersect(rc, 1, ALTERNATE).
  int IsRectIntersect(const CdRect& rc) const;

 private:
  friend struct pellax::PolylineAccess;
  int m_nPolyNum;
  CPolylineEx* m_pPolys;
  int m_nCombineType;
  // What GetPolyline(index) hands out for an index with no member.
  CPolylineEx m_spare;
};

// The plain polyline.  Copies between plain polylines take the points and
// leave the copy open.
class PELLAX_API CPolyline {
 public:
  // Open and empty.
  CPolyline();
  // Open; a null array gives count points (0, 0).
  CPolyline(const POINT* points, int count);
  CPolyline(const CPolyline& other);
  CPolyline& operator=(const CPolyline& other);
  ~CPolyline();

  // Resizes to count points and copies them; stores the closed flag.
  void SetPolyline(const POINT* points, int count, int closed);
  // Keeps the first min(old count, count) points; new places read (0, 0);
  // count <= 0 empties it.
  void SetPointNum(int count);
  int GetPointNum() const;
  int IsClosedFigure() const;
  // Point 0 for an index outside the range, (0, 0) when empty.
  POINT GetPoint(int index) const;
  void GetPoint(POINT* destination, int count, int start) const;
  void SetPoint(POINT point, int index);
  void SetPoint(const POINT* points, int count, int start);
  void DeletePoint(int start, int count);
  // index from 0 to the count.
  void InsertPoint(const POINT* points, int count, int index);
  void AppendPoint(const POINT* points, int count);
  void OffsetPoly(int dx, int dy);
  // Both closed or both open, same count, every point equal.
  bool operator==(const CPolyline& other) const;
  bool operator!=(const CPolyline& other) const;

 private:
  friend struct pellax::PolylineAccess;
  int m_nPointNum;
  POINT* m_pPoints;
  int m_bClosed;
};
