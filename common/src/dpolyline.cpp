// Double polylines: each operation hands its fields to the shared templates.
#include "pellax/dpolyline.h"

#include "polycore.h"

using pellax::LineOf;
using pellax::PlainOf;
using pellax::PolySetCore;
using pellax::SetOf;

// ---- CdPolylineEx ----------------------------------------------------------------

CdPolylineEx::CdPolylineEx() : m_nPointNum(0), m_pPoints(nullptr), m_bClosed(0) {}
CdPolylineEx::CdPolylineEx(const CdPolylineEx& other) : CdPolylineEx() {
  // Delegating to the default constructor first means Assign starts from a null buffer and a zero
  // count. If Assign returns zero, the closed flag is still copied from other.
  if (!LineOf(*this).Assign(LineOf(other))) m_bClosed = other.m_bClosed;
}
CdPolylineEx::CdPolylineEx(const CPolylineEx& other) : CdPolylineEx() {
  // The source's flag is read through IsClosedFigure rather than a field; it is copied only on a
  // zero return from Assign, as above.
  if (!LineOf(*this).Assign(LineOf(other))) m_bClosed = other.IsClosedFigure();
}
CdPolylineEx::CdPolylineEx(const CPolyline& plain) : CdPolylineEx() {
  // The source's points, count and closed flag are read through PlainOf's view. On the zero-return
  // path, closed is stored as exactly 0 or 1.
  const auto source = PlainOf(plain);
  if (!LineOf(*this).Set(source.p, source.n, source.closed)) m_bClosed = source.closed != 0;
}
CdPolylineEx::CdPolylineEx(const CdPolyline& plain) : CdPolylineEx() {
  const auto source = PlainOf(plain);
  if (!LineOf(*this).Set(source.p, source.n, source.closed)) m_bClosed = source.closed != 0;
}
CdPolylineEx::CdPolylineEx(const POINT* points, int count, int closed) : CdPolylineEx() {
  // The caller's flag is normalised to 0 or 1 when Set returns zero; on the other path, Set
  // receives it unchanged.
  if (!LineOf(*this).Set(points, count, closed)) m_bClosed = closed != 0;
}
CdPolylineEx::CdPolylineEx(const tagDPOINT* points, int count, int closed) : CdPolylineEx() {
  if (!LineOf(*this).Set(points, count, closed)) m_bClosed = closed != 0;
}
// The buffer is released through the same RemoveAll that callers use, not by a delete here.
CdPolylineEx::~CdPolylineEx() { LineOf(*this).RemoveAll(); }

// The closed flag goes to the plain polyline as well. CdPolyline::ToPolyline, by contrast, always
// passes 0.
void CdPolylineEx::ToDPolyline(CdPolyline& plain) const { PlainOf(plain).Set(m_pPoints, m_nPointNum, m_bClosed); }

CdPolylineEx& CdPolylineEx::operator=(const CdPolylineEx& other) {
  // Unlike the copy constructor, the result of Assign is not checked, and the closed flag gets no
  // separate write here.
  LineOf(*this).Assign(LineOf(other));
  return *this;
}
CdPolylineEx& CdPolylineEx::operator=(const CPolylineEx& other) {
  LineOf(*this).Assign(LineOf(other));
  return *this;
}
bool CdPolylineEx::operator==(const CdPolylineEx& other) const { return LineOf(*this).Equals(LineOf(other)); }
bool CdPolylineEx::operator!=(const CdPolylineEx& other) const { return !(*this == other); }

int CdPolylineEx::GetPointNum() const { return m_nPointNum; }
int CdPolylineEx::IsClosedFigure() const { return m_bClosed; }
// This returns the object's own buffer, not a copy, so writes through it change this polyline. It
// is null for a default-constructed polyline.
tagDPOINT* CdPolylineEx::GetTmpPointPtr() const { return m_pPoints; }

tagDPOINT CdPolylineEx::GetPoint(int index) const { return LineOf(*this).Get(index); }
// The index is m_nPointNum - 1, which is -1 on an empty polyline; Get decides what that index
// yields.
tagDPOINT CdPolylineEx::GetLastPoint() const { return LineOf(*this).Get(m_nPointNum - 1); }
void CdPolylineEx::GetPoint(POINT* destination, int count, int start) const {
  LineOf(*this).Read(destination, count, start);
}
void CdPolylineEx::GetPoint(tagDPOINT* destination, int count, int start) const {
  LineOf(*this).Read(destination, count, start);
}
int CdPolylineEx::GetPoint(POINT** points, int count, int start) const {
  // This passes the address of the caller's pointer on to ReadNew and returns ReadNew's result as
  // it stands.
  return LineOf(*this).ReadNew(points, count, start);
}
int CdPolylineEx::GetPoint(tagDPOINT** points, int count, int start) const {
  return LineOf(*this).ReadNew(points, count, start);
}

int CdPolylineEx::GetLineSegNum() const { return LineOf(*this).SegmentCount(); }
void CdPolylineEx::GetLineSeg(int index, tagDPOINT& first, tagDPOINT& second) const {
  LineOf(*this).Segment(index, first, second);
}

// Any nonzero argument is stored as 1.
void CdPolylineEx::SetClose(int closed) { m_bClosed = closed != 0; }
int CdPolylineEx::SetPolyline(const POINT* points, int count, int closed) {
  return LineOf(*this).Set(points, count, closed);
}
int CdPolylineEx::SetPolyline(const tagDPOINT* points, int count, int closed) {
  return LineOf(*this).Set(points, count, closed);
}
// A single point goes through the range writer as a one-element array at the address of the
// by-value parameter.
void CdPolylineEx::SetPoint(POINT point, int index) { LineOf(*this).Write(&point, 1, index); }
void CdPolylineEx::SetPoint(tagDPOINT point, int index) { LineOf(*this).Write(&point, 1, index); }
void CdPolylineEx::SetPoint(const POINT* points, int count, int start) { LineOf(*this).Write(points, count, start); }
void CdPolylineEx::SetPoint(const tagDPOINT* points, int count, int start) {
  LineOf(*this).Write(points, count, start);
}

void CdPolylineEx::DeletePoint(int index) { LineOf(*this).Delete(index, 1); }
void CdPolylineEx::DeletePoint(int start, int count) { LineOf(*this).Delete(start, count); }
int CdPolylineEx::InsertPoint(POINT point, int index) { return LineOf(*this).Insert(&point, 1, index); }
int CdPolylineEx::InsertPoint(tagDPOINT point, int index) { return LineOf(*this).Insert(&point, 1, index); }
int CdPolylineEx::InsertPoint(const POINT* points, int count, int index) {
  return LineOf(*this).Insert(points, count, index);
}
int CdPolylineEx::InsertPoint(const tagDPOINT* points, int count, int index) {
  return LineOf(*this).Insert(points, count, index);
}
int CdPolylineEx::InsertPoint(const CdPolylineEx& other, int index) {
  // Only other's points are inserted; its closed flag is not consulted.
  return LineOf(*this).Insert(other.m_pPoints, other.m_nPointNum, index);
}
// Appending is an insert at index m_nPointNum, just past the last point.
int CdPolylineEx::AppendPoint(POINT point) { return LineOf(*this).Insert(&point, 1, m_nPointNum); }
int CdPolylineEx::AppendPoint(tagDPOINT point) { return LineOf(*this).Insert(&point, 1, m_nPointNum); }
int CdPolylineEx::AppendPoint(const POINT* points, int count) {
  return LineOf(*this).Insert(points, count, m_nPointNum);
}
int CdPolylineEx::AppendPoint(const tagDPOINT* points, int count) {
  return LineOf(*this).Insert(points, count, m_nPointNum);
}
int CdPolylineEx::AppendPoly(const CdPolylineEx& other) {
  return LineOf(*this).Insert(other.m_pPoints, other.m_nPointNum, m_nPointNum);
}
void CdPolylineEx::RemoveAll() { LineOf(*this).RemoveAll(); }

void CdPolylineEx::ReverseNode() { LineOf(*this).Reverse(); }
void CdPolylineEx::OffsetPoly(double dx, double dy) { LineOf(*this).Offset(tagDPOINT{dx, dy}); }
void CdPolylineEx::OffsetPoly(tagDPOINT delta) { LineOf(*this).Offset(delta); }
// The size is repacked as a tagDPOINT because Offset takes a point-typed delta.
void CdPolylineEx::OffsetPoly(tagDSIZE delta) { LineOf(*this).Offset(tagDPOINT{delta.cx, delta.cy}); }
void CdPolylineEx::TransformPoly(const CTransform& transform) {
  // Each point is wrapped as a CdPoint, passed through Apply and written back in place. The loop
  // runs over m_nPointNum, so an empty polyline does nothing.
  for (int k = 0; k < m_nPointNum; ++k) m_pPoints[k] = transform.Apply(CdPoint(m_pPoints[k]));
}

tagDRECT CdPolylineEx::GetFrameRect() const { return LineOf(*this).FrameRect(); }
// The tolerance is passed to InBorder unchanged; this overload reports no segment index, unlike
// the CdPolyPolyline form.
int CdPolylineEx::PtInBorder(tagDPOINT point, double tolerance) const {
  return LineOf(*this).InBorder(point, tolerance);
}
int CdPolylineEx::PtInPolyline(tagDPOINT point, int fillMode) const { return LineOf(*this).Inside(point, fillMode); }
void CdPolylineEx::DrawFrame(CDC* dc) const { LineOf(*this).Draw(dc); }
int CdPolylineEx::IsRectIntersect(const CdRect& rc, int cornerTest, int fillMode) const {
  // cornerTest and fillMode are passed through to TouchesRect unchanged.
  return LineOf(*this).TouchesRect(rc, cornerTest, fillMode);
}

// ---- CdPolyPolyline --------------------------------------------------------------

CdPolyPolyline::CdPolyPolyline() : m_nPolyNum(0), m_pPolys(nullptr), m_nCombineType(2) {}
// A copy that cannot get its blocks has no members but the combine type.
CdPolyPolyline::CdPolyPolyline(const CdPolyPolyline& other) : CdPolyPolyline() {
  SetOf(*this).Set(other.m_pPolys, other.m_nPolyNum);
  m_nCombineType = other.m_nCombineType;
}
CdPolyPolyline::CdPolyPolyline(const CPolyPolyline& other) : CdPolyPolyline() {
  // The int-point set is read through its accessors (block pointer, count, combine type) rather
  // than its fields.
  SetOf(*this).Set(other.GetTmpPolyPtr(), other.GetPolyNum());
  m_nCombineType = other.GetCombineType();
}
CdPolyPolyline::CdPolyPolyline(const CdPolylineEx* members, int count, int combineType) : CdPolyPolyline() {
  SetOf(*this).Set(members, count);
  // The combine type is stored as given, after the member copy, whatever Set returned.
  m_nCombineType = combineType;
}
CdPolyPolyline::CdPolyPolyline(const CPolylineEx* members, int count, int combineType) : CdPolyPolyline() {
  SetOf(*this).Set(members, count);
  m_nCombineType = combineType;
}
CdPolyPolyline::CdPolyPolyline(const POINT* points, const int* counts, int memberCount, int combineType)
    : CdPolyPolyline() {
  // The flat point array and the per-member counts go to SetPoints together with the member count.
  SetOf(*this).SetPoints(points, counts, memberCount);
  m_nCombineType = combineType;
}
CdPolyPolyline::CdPolyPolyline(const tagDPOINT* points, const int* counts, int memberCount, int combineType)
    : CdPolyPolyline() {
  SetOf(*this).SetPoints(points, counts, memberCount);
  m_nCombineType = combineType;
}
// Releases all members through RemoveAll, the same path the public RemoveAll uses.
CdPolyPolyline::~CdPolyPolyline() { SetOf(*this).RemoveAll(); }

CdPolyPolyline& CdPolyPolyline::operator=(const CdPolyPolyline& other) {
  // This goes through SetPolyPolyline, so when Set fails the combine type keeps its old value.
  SetPolyPolyline(other.m_pPolys, other.m_nPolyNum, other.m_nCombineType);
  return *this;
}
CdPolyPolyline& CdPolyPolyline::operator=(const CPolyPolyline& other) {
  SetPolyPolyline(other.GetTmpPolyPtr(), other.GetPolyNum(), other.GetCombineType());
  return *this;
}
bool CdPolyPolyline::operator==(const CdPolyPolyline& other) const {
  // The combine types are compared first; the members are compared only when those match.
  return m_nCombineType == other.m_nCombineType && SetOf(*this).Equals(SetOf(other));
}
bool CdPolyPolyline::operator!=(const CdPolyPolyline& other) const { return !(*this == other); }

int CdPolyPolyline::GetPolyNum() const { return m_nPolyNum; }
int CdPolyPolyline::GetTotalPointNum() const {
  // The point count of all members, from PartialPoints over 0..m_nPolyNum, passes through
  // Saturated before it is returned as an int.
  return SetOf(*this).Saturated(SetOf(*this).PartialPoints(0, m_nPolyNum));
}
int CdPolyPolyline::GetPartialPointNum(int start, int count) const {
  return SetOf(*this).Saturated(SetOf(*this).PartialPoints(start, count));
}
int CdPolyPolyline::GetCombineType() const { return m_nCombineType; }
void CdPolyPolyline::SetCombineType(int combineType) { m_nCombineType = combineType; }
int CdPolyPolyline::GetLineSegNum() const {
  int sum = 0;
  // Adds each member's SegmentCount in turn; an empty set returns 0.
  SetOf(*this).ForEach([&sum](const pellax::PolylineCore<tagDPOINT>& line) { sum += line.SegmentCount(); });
  return sum;
}

CdPolylineEx& CdPolyPolyline::GetPolyline(int index) {
  // Returns a reference, not a copy, so edits made through it change this set.
  return PolySetCore<CdPolylineEx>::MemberOrSpare(*this, index);
}
CdPolylineEx& CdPolyPolyline::GetLastPolyline() {
  // The index passed is m_nPolyNum - 1, which is -1 when the set is empty.
  return PolySetCore<CdPolylineEx>::MemberOrSpare(*this, m_nPolyNum - 1);
}
void CdPolyPolyline::GetPolyline(CdPolylineEx* destination, int count, int start) const {
  SetOf(*this).Read(destination, count, start);
}
void CdPolyPolyline::GetPolyline(CPolylineEx* destination, int count, int start) const {
  SetOf(*this).Read(destination, count, start);
}
int CdPolyPolyline::GetPolyline(CdPolylineEx** members, int count, int start) const {
  return SetOf(*this).ReadNew(members, count, start);
}
int CdPolyPolyline::GetPolyline(CPolylineEx** members, int count, int start) const {
  return SetOf(*this).ReadNew(members, count, start);
}
void CdPolyPolyline::GetPolyline(tagDPOINT* points, int* counts, int count, int start) const {
  SetOf(*this).ReadPoints(points, counts, count, start);
}
void CdPolyPolyline::GetPolyline(POINT* points, int* counts, int count, int start) const {
  SetOf(*this).ReadPoints(points, counts, count, start);
}
int CdPolyPolyline::GetPolyline(tagDPOINT** points, int** counts, int count, int start) const {
  // This passes the addresses of both caller pointers on to ReadPointsNew and returns its result.
  return SetOf(*this).ReadPointsNew(points, counts, count, start);
}
int CdPolyPolyline::GetPolyline(POINT** points, int** counts, int count, int start) const {
  return SetOf(*this).ReadPointsNew(points, counts, count, start);
}
// These hand the array and count to pellax::ReleaseMembers; no member of this object is used.
void CdPolyPolyline::ReleasePolylines(CdPolylineEx* members, int count) { pellax::ReleaseMembers(members, count); }
void CdPolyPolyline::ReleasePolylines(CPolylineEx* members, int count) { pellax::ReleaseMembers(members, count); }

// Returns the object's own member array, not a copy; it is null for a default-constructed set.
CdPolylineEx* CdPolyPolyline::GetTmpPolyPtr() const { return m_pPolys; }

int CdPolyPolyline::SetPolyPolyline(const CdPolylineEx* members, int count, int combineType) {
  // The combine type changes only when Set succeeds, so a zero return leaves the old type in
  // place.
  if (!SetOf(*this).Set(members, count)) return 0;
  m_nCombineType = combineType;
  return 1;
}
int CdPolyPolyline::SetPolyPolyline(const CPolylineEx* members, int count, int combineType) {
  if (!SetOf(*this).Set(members, count)) return 0;
  m_nCombineType = combineType;
  return 1;
}
// A single member is written as a one-element range at the address of the caller's object.
void CdPolyPolyline::SetPolyline(const CdPolylineEx& member, int index) { SetOf(*this).Write(&member, 1, index); }
void CdPolyPolyline::SetPolyline(const CPolylineEx& member, int index) { SetOf(*this).Write(&member, 1, index); }
void CdPolyPolyline::SetPolyline(const CdPolylineEx* members, int count, int start) {
  SetOf(*this).Write(members, count, start);
}
void CdPolyPolyline::SetPolyline(const CPolylineEx* members, int count, int start) {
  SetOf(*this).Write(members, count, start);
}

void CdPolyPolyline::DeletePolyline(int index) { SetOf(*this).Delete(index, 1); }
void CdPolyPolyline::DeletePolyline(int start, int count) { SetOf(*this).Delete(start, count); }
int CdPolyPolyline::InsertPolyline(const CdPolylineEx& member, int index) {
  return SetOf(*this).Insert(&member, 1, index);
}
int CdPolyPolyline::InsertPolyline(const CPolylineEx& member, int index) {
  return SetOf(*this).Insert(&member, 1, index);
}
int CdPolyPolyline::InsertPolyline(const CdPolylineEx* members, int count, int index) {
  return SetOf(*this).Insert(members, count, index);
}
int CdPolyPolyline::InsertPolyline(const CPolylineEx* members, int count, int index) {
  return SetOf(*this).Insert(members, count, index);
}
int CdPolyPolyline::AppendPolyline(const CdPolylineEx& member) { return SetOf(*this).Insert(&member, 1, m_nPolyNum); }
int CdPolyPolyline::AppendPolyline(const CPolylineEx& member) { return SetOf(*this).Insert(&member, 1, m_nPolyNum); }
int CdPolyPolyline::AppendPolyline(const CdPolylineEx* members, int count) {
  return SetOf(*this).Insert(members, count, m_nPolyNum);
}
int CdPolyPolyline::AppendPolyline(const CPolylineEx* members, int count) {
  return SetOf(*this).Insert(members, count, m_nPolyNum);
}
int CdPolyPolyline::AppendPolyline(int count) {
  // The null source is cast so that the CdPolylineEx overload of Insert is chosen; a bare nullptr
  // would match both member types. count members are inserted at the end.
  return SetOf(*this).Insert(static_cast<const CdPolylineEx*>(nullptr), count, m_nPolyNum);
}
int CdPolyPolyline::InsertPolyPolyline(const CdPolyPolyline& other, int index) {
  // Only other's members are copied; its combine type is not taken.
  return SetOf(*this).Insert(other.m_pPolys, other.m_nPolyNum, index);
}
int CdPolyPolyline::AppendPolyPolyline(const CdPolyPolyline& other) {
  return SetOf(*this).Insert(other.m_pPolys, other.m_nPolyNum, m_nPolyNum);
}
int CdPolyPolyline::ReplacePoly(const CdPolyPolyline& other, int index) {
  // This passes other's member array and count, with index, to Replace and returns its result.
  return SetOf(*this).Replace(other.m_pPolys, other.m_nPolyNum, index);
}
void CdPolyPolyline::RemoveAll() { SetOf(*this).RemoveAll(); }

// Both scalar forms and the size form funnel into the tagDPOINT overload.
void CdPolyPolyline::OffsetPoly(double dx, double dy) { OffsetPoly(tagDPOINT{dx, dy}); }
void CdPolyPolyline::OffsetPoly(tagDPOINT delta) {
  // delta is captured by value, and each member's core receives the same shift.
  SetOf(*this).ForEach([delta](pellax::PolylineCore<tagDPOINT> line) { line.Offset(delta); });
}
void CdPolyPolyline::OffsetPoly(tagDSIZE delta) { OffsetPoly(tagDPOINT{delta.cx, delta.cy}); }
void CdPolyPolyline::TransformPoly(const CTransform& transform) {
  // Each member applies the transform through its own TransformPoly, point by point.
  for (int k = 0; k < m_nPolyNum; ++k) m_pPolys[k].TransformPoly(transform);
}

tagDRECT CdPolyPolyline::GetFrameRect() const { return SetOf(*this).FrameRect(); }
// The member and segment out-pointers go straight to InBorder, which fills them.
int CdPolyPolyline::PtInBorder(tagDPOINT point, double tolerance, int* member, int* segment) const {
  return SetOf(*this).InBorder(point, tolerance, member, segment);
}
int CdPolyPolyline::PtInPolyline(tagDPOINT point, int fillMode) const { return SetOf(*this).Inside(point, fillMode); }
void CdPolyPolyline::DrawFrame(CDC* dc) const {
  // Members are drawn to dc one after another, in array order.
  SetOf(*this).ForEach([dc](const pellax::PolylineCore<tagDPOINT>& line) { line.Draw(dc); });
}
int CdPolyPolyline::IsRectIntersect(const CdRect& rc) const { return SetOf(*this).TouchesRect(rc); }

// ---- CdPolyline ------------------------------------------------------------------

CdPolyline::CdPolyline() : m_nPointNum(0), m_pPoints(nullptr), m_bClosed(0) {}
// Both point-array constructors pass 0 for closed, so the new polyline starts open.
CdPolyline::CdPolyline(const tagDPOINT* points, int count) : CdPolyline() { PlainOf(*this).Set(points, count, 0); }
CdPolyline::CdPolyline(const POINT* points, int count) : CdPolyline() { PlainOf(*this).Set(points, count, 0); }
CdPolyline::CdPolyline(const CPolyline& plain) : CdPolyline() {
  const auto source = PlainOf(plain);
  // The points and count are read through PlainOf's view; the source's closed flag is not used.
  PlainOf(*this).Set(source.p, source.n, 0);
}
// Delegating first leaves m_pPoints null and the count zero before operator= calls Set.
CdPolyline::CdPolyline(const CdPolyline& other) : CdPolyline() { *this = other; }
CdPolyline& CdPolyline::operator=(const CdPolyline& other) {
  // 0 is passed for closed, so the copy is open whatever other's flag is.
  PlainOf(*this).Set(other.m_pPoints, other.m_nPointNum, 0);
  return *this;
}
// The buffer is freed with delete[] directly; for an empty polyline the pointer is null, and
// deleting it does nothing.
CdPolyline::~CdPolyline() { delete[] m_pPoints; }

void CdPolyline::SetPolyline(const tagDPOINT* points, int count, int closed) {
  PlainOf(*this).Set(points, count, closed);
}
void CdPolyline::SetPolyline(const POINT* points, int count, int closed) { PlainOf(*this).Set(points, count, closed); }
// The new count is handed to Resize.
void CdPolyline::SetPointNum(int count) { PlainOf(*this).Resize(count); }
int CdPolyline::GetPointNum() const { return m_nPointNum; }
int CdPolyline::IsClosedFigure() const { return m_bClosed; }
tagDPOINT CdPolyline::GetPoint(int index) const { return PlainOf(*this).Get(index); }
void CdPolyline::GetPoint(tagDPOINT* destination, int count, int start) const {
  PlainOf(*this).Read(destination, count, start);
}
void CdPolyline::GetPoint(POINT* destination, int count, int start) const {
  PlainOf(*this).Read(destination, count, start);
}
void CdPolyline::SetPoint(tagDPOINT point, int index) { PlainOf(*this).Write(&point, 1, index); }
void CdPolyline::SetPoint(const tagDPOINT* points, int count, int start) {
  PlainOf(*this).Write(points, count, start);
}
void CdPolyline::DeletePoint(int start, int count) { PlainOf(*this).Delete(start, count); }
void CdPolyline::InsertPoint(const tagDPOINT* points, int count, int index) {
  PlainOf(*this).Insert(points, count, index);
}
void CdPolyline::AppendPoint(const tagDPOINT* points, int count) {
  // Appending is an insert at index m_nPointNum, after the last point.
  PlainOf(*this).Insert(points, count, m_nPointNum);
}
void CdPolyline::OffsetPoly(double dx, double dy) { PlainOf(*this).Offset(tagDPOINT{dx, dy}); }
void CdPolyline::OffsetPoly(tagDPOINT delta) { PlainOf(*this).Offset(delta); }
void CdPolyline::OffsetPoly(tagDSIZE delta) { PlainOf(*this).Offset(tagDPOINT{delta.cx, delta.cy}); }
// 0 is passed as the closed flag, unlike CdPolylineEx::ToDPolyline, which forwards its own.
void CdPolyline::ToPolyline(CPolyline& plain) const { PlainOf(plain).Set(m_pPoints, m_nPointNum, 0); }
// Equality is decided by Equals on the two PlainOf views.
bool CdPolyline::operator==(const CdPolyline& other) const { return PlainOf(*this).Equals(PlainOf(other)); }
bool CdPolyline::operator!=(const CdPolyline& other) const { return !(*this == other); }
