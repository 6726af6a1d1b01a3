// Integer polylines: each operation hands its fields to the shared templates.
#include "pellax/polyline.h"

#include "pellax/dpolyline.h"
#include "polycore.h"

using pellax::LineOf;
using pellax::PlainOf;
using pellax::PolySetCore;
using pellax::SetOf;

// ---- CPolylineEx -----------------------------------------------------------------

CPolylineEx::CPolylineEx() : m_nPointNum(0), m_pPoints(nullptr), m_bClosed(0) {}
// Starts from the empty state of the default constructor, so Assign writes into an object that
// holds no points yet. Only when Assign returns zero is m_bClosed set here, from other; otherwise
// the flag is left as Assign leaves it.
CPolylineEx::CPolylineEx(const CPolylineEx& other) : CPolylineEx() {
  if (!LineOf(*this).Assign(LineOf(other))) m_bClosed = other.m_bClosed;
}
// Reads the plain polyline's point pointer, count and closed flag through its PlainOf view, then
// fills this object from them as the pointer-and-count constructor does.
CPolylineEx::CPolylineEx(const CPolyline& plain) : CPolylineEx() {
  const auto source = PlainOf(plain);
  // Runs only when Set returns zero; closed != 0 folds any nonzero flag, e.g. 5, to 1.
  if (!LineOf(*this).Set(source.p, source.n, source.closed)) m_bClosed = source.closed != 0;
}
// Converts from the double polyline through the same Assign as the copy constructor; on a zero
// result the closed flag comes from other.IsClosedFigure().
CPolylineEx::CPolylineEx(const CdPolylineEx& other) : CPolylineEx() {
  if (!LineOf(*this).Assign(LineOf(other))) m_bClosed = other.IsClosedFigure();
}
CPolylineEx::CPolylineEx(const POINT* points, int count, int closed) : CPolylineEx() {
  if (!LineOf(*this).Set(points, count, closed)) m_bClosed = closed != 0;
}
// Releases the point storage through the shared RemoveAll, the same call the public RemoveAll
// makes.
CPolylineEx::~CPolylineEx() { LineOf(*this).RemoveAll(); }

// Hands this object's point array, count and closed flag to plain's Set, so the closed state goes
// across, unlike CPolyline's own assignment, which always passes 0.
void CPolylineEx::ToPolyline(CPolyline& plain) const { PlainOf(plain).Set(m_pPoints, m_nPointNum, m_bClosed); }

// Unlike the copy constructor, assignment leaves m_bClosed to Assign alone and never sets it here,
// whatever Assign returns; that return value is dropped.
CPolylineEx& CPolylineEx::operator=(const CPolylineEx& other) {
  LineOf(*this).Assign(LineOf(other));
  return *this;
}
// Assigns from a double polyline through the same Assign as the converting constructor, leaving
// m_bClosed to Assign as the integer assignment does.
CPolylineEx& CPolylineEx::operator=(const CdPolylineEx& other) {
  LineOf(*this).Assign(LineOf(other));
  return *this;
}
// Equality rests entirely on Equals over the two views, and operator!= is its negation, so the two
// never both hold.
bool CPolylineEx::operator==(const CPolylineEx& other) const { return LineOf(*this).Equals(LineOf(other)); }
bool CPolylineEx::operator!=(const CPolylineEx& other) const { return !(*this == other); }

int CPolylineEx::GetPointNum() const { return m_nPointNum; }
int CPolylineEx::IsClosedFigure() const { return m_bClosed; }
// Returns the internal array itself, not a copy, so it stays owned by this object; after default
// construction it is null.
POINT* CPolylineEx::GetTmpPointPtr() const { return m_pPoints; }

POINT CPolylineEx::GetPoint(int index) const { return LineOf(*this).Get(index); }
void CPolylineEx::GetPoint(POINT* destination, int count, int start) const {
  LineOf(*this).Read(destination, count, start);
}
// This overload passes the caller's pointer to ReadNew and returns its int result, while the void
// overload above reads into a buffer the caller supplies.
int CPolylineEx::GetPoint(POINT** points, int count, int start) const {
  return LineOf(*this).ReadNew(points, count, start);
}

int CPolylineEx::GetLineSegNum() const { return LineOf(*this).SegmentCount(); }
void CPolylineEx::GetLineSeg(int index, POINT& first, POINT& second) const {
  LineOf(*this).Segment(index, first, second);
}

// Only the flag changes and the points are untouched; any nonzero value is stored as 1.
void CPolylineEx::SetClose(int closed) { m_bClosed = closed != 0; }
// Replaces points and closed state in one call and returns Set's result, without the fallback the
// constructors use when Set returns zero.
int CPolylineEx::SetPolyline(const POINT* points, int count, int closed) {
  return LineOf(*this).Set(points, count, closed);
}
// The single-point overload passes the address of its by-value parameter as a one-element array,
// which stays valid for the length of the call.
void CPolylineEx::SetPoint(POINT point, int index) { LineOf(*this).Write(&point, 1, index); }
void CPolylineEx::SetPoint(const POINT* points, int count, int start) { LineOf(*this).Write(points, count, start); }

// Deleting one point is the range form with a count of 1.
void CPolylineEx::DeletePoint(int index) { LineOf(*this).Delete(index, 1); }
void CPolylineEx::DeletePoint(int start, int count) { LineOf(*this).Delete(start, count); }
int CPolylineEx::InsertPoint(POINT point, int index) { return LineOf(*this).Insert(&point, 1, index); }
int CPolylineEx::InsertPoint(const POINT* points, int count, int index) {
  return LineOf(*this).Insert(points, count, index);
}
// Appending is an insert at index m_nPointNum, one past the last point; on an empty polyline that
// index is 0.
int CPolylineEx::AppendPoint(POINT point) { return LineOf(*this).Insert(&point, 1, m_nPointNum); }
int CPolylineEx::AppendPoint(const POINT* points, int count) { return LineOf(*this).Insert(points, count, m_nPointNum); }
void CPolylineEx::RemoveAll() { LineOf(*this).RemoveAll(); }

// All three offsets reduce to one POINT delta; the SIZE form maps cx to x and cy to y, so SIZE{3,
// -2} moves every point by (3, -2).
void CPolylineEx::OffsetPoly(int dx, int dy) { LineOf(*this).Offset(POINT{dx, dy}); }
void CPolylineEx::OffsetPoly(POINT delta) { LineOf(*this).Offset(delta); }
void CPolylineEx::OffsetPoly(SIZE delta) { LineOf(*this).Offset(POINT{delta.cx, delta.cy}); }

RECT CPolylineEx::GetFrameRect() const { return LineOf(*this).FrameRect(); }
int CPolylineEx::PtInBorder(POINT point, double tolerance) const { return LineOf(*this).InBorder(point, tolerance); }
int CPolylineEx::PtInPolyline(POINT point, int fillMode) const { return LineOf(*this).Inside(point, fillMode); }
void CPolylineEx::DrawFrame(CDC* dc) const { LineOf(*this).Draw(dc); }
int CPolylineEx::IsRectIntersect(const CdRect& rc, int cornerTest, int fillMode) const {
  return LineOf(*this).TouchesRect(rc, cornerTest, fillMode);
}

// ---- CPolyPolyline ----------------------------------------------------------------

CPolyPolyline::CPolyPolyline() : m_nPolyNum(0), m_pPolys(nullptr), m_nCombineType(2) {}
// A copy that cannot get its blocks has no members but the combine type.
CPolyPolyline::CPolyPolyline(const CPolyPolyline& other) : CPolyPolyline() {
  SetOf(*this).Set(other.m_pPolys, other.m_nPolyNum);
  m_nCombineType = other.m_nCombineType;
}
// The double set is read through its public accessors rather than its fields, and the combine type
// is taken whatever Set returns.
CPolyPolyline::CPolyPolyline(const CdPolyPolyline& other) : CPolyPolyline() {
  SetOf(*this).Set(other.GetTmpPolyPtr(), other.GetPolyNum());
  m_nCombineType = other.GetCombineType();
}
// combineType is stored as given with no range check; the default constructor's value is 2.
CPolyPolyline::CPolyPolyline(const CPolylineEx* members, int count, int combineType) : CPolyPolyline() {
  SetOf(*this).Set(members, count);
  m_nCombineType = combineType;
}
// points and counts go to SetPoints together with memberCount, and the combine type is set
// afterward whatever SetPoints returns.
CPolyPolyline::CPolyPolyline(const POINT* points, const int* counts, int memberCount, int combineType)
    : CPolyPolyline() {
  SetOf(*this).SetPoints(points, counts, memberCount);
  m_nCombineType = combineType;
}
CPolyPolyline::~CPolyPolyline() { SetOf(*this).RemoveAll(); }

// Goes through SetPolyPolyline, so the combine type changes only when the members could be set;
// otherwise this object keeps its old combine type.
CPolyPolyline& CPolyPolyline::operator=(const CPolyPolyline& other) {
  SetPolyPolyline(other.m_pPolys, other.m_nPolyNum, other.m_nCombineType);
  return *this;
}
// Same rule as the other assignment: the combine type is copied only when Set returns nonzero.
CPolyPolyline& CPolyPolyline::operator=(const CdPolyPolyline& other) {
  if (SetOf(*this).Set(other.GetTmpPolyPtr(), other.GetPolyNum())) m_nCombineType = other.GetCombineType();
  return *this;
}
// The combine types are compared first, so sets with equal members but different combine types are
// unequal without any member comparison.
bool CPolyPolyline::operator==(const CPolyPolyline& other) const {
  return m_nCombineType == other.m_nCombineType && SetOf(*this).Equals(SetOf(other));
}
bool CPolyPolyline::operator!=(const CPolyPolyline& other) const { return !(*this == other); }

int CPolyPolyline::GetPolyNum() const { return m_nPolyNum; }
// Counts the points of all m_nPolyNum members through PartialPoints and passes the total through
// Saturated before returning it as int; GetPartialPointNum does the same for a range.
int CPolyPolyline::GetTotalPointNum() const { return SetOf(*this).Saturated(SetOf(*this).PartialPoints(0, m_nPolyNum)); }
int CPolyPolyline::GetPartialPointNum(int start, int count) const {
  return SetOf(*this).Saturated(SetOf(*this).PartialPoints(start, count));
}
int CPolyPolyline::GetCombineType() const { return m_nCombineType; }
void CPolyPolyline::SetCombineType(int combineType) { m_nCombineType = combineType; }
// Adds each member's SegmentCount; an empty set gives 0.
int CPolyPolyline::GetLineSegNum() const {
  int sum = 0;
  SetOf(*this).ForEach([&sum](const pellax::PolylineCore<POINT>& line) { sum += line.SegmentCount(); });
  return sum;
}

// Unlike the const overloads, this returns a reference chosen by MemberOrSpare, which receives the
// whole set and the index.
CPolylineEx& CPolyPolyline::GetPolyline(int index) { return PolySetCore<CPolylineEx>::MemberOrSpare(*this, index); }
void CPolyPolyline::GetPolyline(CPolylineEx* destination, int count, int start) const {
  SetOf(*this).Read(destination, count, start);
}
// The pointer-to-pointer overloads pass the caller's pointer to the ...New readers and return
// their int result.
int CPolyPolyline::GetPolyline(CPolylineEx** members, int count, int start) const {
  return SetOf(*this).ReadNew(members, count, start);
}
void CPolyPolyline::GetPolyline(POINT* points, int* counts, int count, int start) const {
  SetOf(*this).ReadPoints(points, counts, count, start);
}
int CPolyPolyline::GetPolyline(POINT** points, int** counts, int count, int start) const {
  return SetOf(*this).ReadPointsNew(points, counts, count, start);
}
// Forwards to pellax::ReleaseMembers and reads no field of this object.
void CPolyPolyline::ReleasePolylines(CPolylineEx* members, int count) { pellax::ReleaseMembers(members, count); }

CPolylineEx* CPolyPolyline::GetTmpPolyPtr() const { return m_pPolys; }

// Returns 0 without touching the combine type when Set fails, and 1 after storing combineType when
// it succeeds.
int CPolyPolyline::SetPolyPolyline(const CPolylineEx* members, int count, int combineType) {
  if (!SetOf(*this).Set(members, count)) return 0;
  m_nCombineType = combineType;
  return 1;
}
// Writes one member from the address of the reference, taken as a one-element array.
void CPolyPolyline::SetPolyline(const CPolylineEx& member, int index) { SetOf(*this).Write(&member, 1, index); }
void CPolyPolyline::SetPolyline(const CPolylineEx* members, int count, int start) {
  SetOf(*this).Write(members, count, start);
}

void CPolyPolyline::DeletePolyline(int index) { SetOf(*this).Delete(index, 1); }
void CPolyPolyline::DeletePolyline(int start, int count) { SetOf(*this).Delete(start, count); }
int CPolyPolyline::InsertPolyline(const CPolylineEx& member, int index) { return SetOf(*this).Insert(&member, 1, index); }
int CPolyPolyline::InsertPolyline(const CPolylineEx* members, int count, int index) {
  return SetOf(*this).Insert(members, count, index);
}
// Appends by inserting at m_nPolyNum, after the last member.
int CPolyPolyline::AppendPolyline(const CPolylineEx& member) { return SetOf(*this).Insert(&member, 1, m_nPolyNum); }
int CPolyPolyline::AppendPolyline(const CPolylineEx* members, int count) {
  return SetOf(*this).Insert(members, count, m_nPolyNum);
}
void CPolyPolyline::RemoveAll() { SetOf(*this).RemoveAll(); }

// The int and SIZE forms build a POINT and call the POINT form, which offsets each member in turn.
void CPolyPolyline::OffsetPoly(int dx, int dy) { OffsetPoly(POINT{dx, dy}); }
void CPolyPolyline::OffsetPoly(POINT delta) {
  SetOf(*this).ForEach([delta](pellax::PolylineCore<POINT> line) { line.Offset(delta); });
}
void CPolyPolyline::OffsetPoly(SIZE delta) { OffsetPoly(POINT{delta.cx, delta.cy}); }

RECT CPolyPolyline::GetFrameRect() const { return SetOf(*this).FrameRect(); }
int CPolyPolyline::PtInBorder(POINT point, double tolerance, int* member, int* segment) const {
  return SetOf(*this).InBorder(point, tolerance, member, segment);
}
int CPolyPolyline::PtInPolyline(POINT point, int fillMode) const { return SetOf(*this).Inside(point, fillMode); }
// Draws each member's frame in member order on the same dc.
void CPolyPolyline::DrawFrame(CDC* dc) const {
  SetOf(*this).ForEach([dc](const pellax::PolylineCore<POINT>& line) { line.Draw(dc); });
}
// Unlike CPolylineEx::IsRectIntersect, this passes no corner-test or fill-mode argument.
int CPolyPolyline::IsRectIntersect(const CdRect& rc) const { return SetOf(*this).TouchesRect(rc); }

// ---- CPolyline -------------------------------------------------------------------

CPolyline::CPolyline() : m_nPointNum(0), m_pPoints(nullptr), m_bClosed(0) {}
// A polyline built from points alone is open: Set gets 0 for closed.
CPolyline::CPolyline(const POINT* points, int count) : CPolyline() { PlainOf(*this).Set(points, count, 0); }
// Delegates to the default constructor first, so the assignment starts from a null array and a
// zero count.
CPolyline::CPolyline(const CPolyline& other) : CPolyline() { *this = other; }
CPolyline& CPolyline::operator=(const CPolyline& other) {
  // other's closed flag is not passed on: Set always receives 0, so the result is open.
  PlainOf(*this).Set(other.m_pPoints, other.m_nPointNum, 0);
  return *this;
}
// Frees the array with delete[] directly, unlike CPolylineEx, which goes through RemoveAll.
CPolyline::~CPolyline() { delete[] m_pPoints; }

void CPolyline::SetPolyline(const POINT* points, int count, int closed) { PlainOf(*this).Set(points, count, closed); }
void CPolyline::SetPointNum(int count) { PlainOf(*this).Resize(count); }
int CPolyline::GetPointNum() const { return m_nPointNum; }
int CPolyline::IsClosedFigure() const { return m_bClosed; }
POINT CPolyline::GetPoint(int index) const { return PlainOf(*this).Get(index); }
void CPolyline::GetPoint(POINT* destination, int count, int start) const {
  PlainOf(*this).Read(destination, count, start);
}
void CPolyline::SetPoint(POINT point, int index) { PlainOf(*this).Write(&point, 1, index); }
void CPolyline::SetPoint(const POINT* points, int count, int start) { PlainOf(*this).Write(points, count, start); }
void CPolyline::DeletePoint(int start, int count) { PlainOf(*this).Delete(start, count); }
void CPolyline::InsertPoint(const POINT* points, int count, int index) { PlainOf(*this).Insert(points, count, index); }
// Appends at index m_nPointNum, after the last point.
void CPolyline::AppendPoint(const POINT* points, int count) { PlainOf(*this).Insert(points, count, m_nPointNum); }
void CPolyline::OffsetPoly(int dx, int dy) { PlainOf(*this).Offset(POINT{dx, dy}); }
// Equality rests on Equals over the two plain views; operator!= below negates it.
bool CPolyline::operator==(const CPolyline& other) const { return PlainOf(*this).Equals(PlainOf(other)); }
bool CPolyline::operator!=(const CPolyline& other) const { return !(*this == other); }
