// What the double polylines add to the shared rules, and the two families
// compared on integer-valued points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "pellax/dpolyline.h"
#include "pellax/polyline.h"
#include "pellax/transformbuild.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/region.h"
#include "polyline_support.h"

namespace {

using pellax_test::BlockCountTest;
using pellax_test::DoubleFamily;
using pellax_test::IntFamily;
using pellax_test::MakeLine;
using pellax_test::MakeSet;
using pellax_test::MembersOf;
using pellax_test::PointsOf;
using pellax_test::Pts;
using pellax_test::Xy;

// Adds nothing to BlockCountTest; it only groups these tests under their own name.
class DoublePolylineTest : public BlockCountTest {};

// Passes the vector's points and the closed flag straight to the constructor.
CdPolylineEx Line(const std::vector<tagDPOINT>& points, int closed) {
  return CdPolylineEx(points.data(), static_cast<int>(points.size()), closed);
}

}  // namespace

TEST_F(DoublePolylineTest, ClosingPointWithinTheTolerance) {
  struct Case {
    double dx;
    int segments;
  } cases[] = {{0.0, 3}, {0.00005, 3}, {-0.0001, 3}, {0.001, 4}, {0.00011, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    // When the last point lies within 0.0001 of the first, a closed polyline adds no closing
    // segment and has 3 segments; at 0.00011 it gets one, so 4; the bound is inclusive, as -0.0001
    // shows.
    const CdPolylineEx line = Line({{0, 0}, {10, 0}, {0, 10}, {c.dx, 0}}, 1);
    EXPECT_EQ(line.GetLineSegNum(), c.segments);
    // An open polyline has one segment fewer than its points, whatever the last point is.
    EXPECT_EQ(Line({{0, 0}, {10, 0}, {0, 10}, {c.dx, 0}}, 0).GetLineSegNum(), 3);
  }
}

TEST_F(DoublePolylineTest, IntegerOutputIsRounded) {
  const CdPolylineEx line = Line({{0, 0}, {1, 1}, {1.5, -2.5}, {-0.5, 2.49}}, 0);
  POINT out[3] = {{9, 9}, {9, 9}, {9, 9}};
  // Three points are asked for from index 2, but only two exist, so out[2] keeps its 9s and the
  // copied points are rounded half away from zero.
  line.GetPoint(out, 3, 2);
  EXPECT_EQ(PointsOf(out, 3), (Pts{{2, -3}, {-1, 2}, {9, 9}}));
  POINT* block = nullptr;
  // The allocating form sizes its block to the two points actually copied, and the caller frees it
  // through GlobalHandle and GlobalFree.
  ASSERT_EQ(line.GetPoint(&block, 3, 2), 1);
  EXPECT_EQ(GlobalSize(GlobalHandle(block)), 2 * sizeof(POINT));
  EXPECT_EQ(PointsOf(block, 2), (Pts{{2, -3}, {-1, 2}}));
  GlobalFree(GlobalHandle(block));

  // To the integer polyline and back.
  const CPolylineEx rounded(line);
  // Converting to CPolylineEx rounds each point: (1.5, -2.5) becomes (2, -3).
  EXPECT_EQ(PointsOf(rounded), (Pts{{0, 0}, {1, 1}, {2, -3}, {-1, 2}}));
  CPolylineEx assigned;
  assigned = line;
  EXPECT_TRUE(assigned == rounded);
  // The way back is exact because the rounded coordinates are whole numbers.
  CdPolylineEx back(rounded);
  EXPECT_EQ(PointsOf(back), PointsOf(rounded));
  back = rounded;
  EXPECT_EQ(PointsOf(back), PointsOf(rounded));

  CdPolyline plain;
  // ToDPolyline copies into the plain double polyline without rounding.
  line.ToDPolyline(plain);
  EXPECT_EQ(PointsOf(plain), PointsOf(line));
  CPolyline intPlain;
  plain.ToPolyline(intPlain);
  EXPECT_EQ(PointsOf(intPlain), PointsOf(rounded));
  POINT plainOut[2];
  plain.GetPoint(plainOut, 2, 2);
  EXPECT_EQ(PointsOf(plainOut, 2), (Pts{{2, -3}, {-1, 2}}));
}

TEST_F(DoublePolylineTest, ConversionsKeepOrDropTheClosedFlag) {
  const POINT ints[] = {{1, 2}, {3, 4}};
  const CPolylineEx closedInt(ints, 2, 1);
  CPolyline plainInt;
  closedInt.ToPolyline(plainInt);
  EXPECT_EQ(CdPolylineEx(closedInt).IsClosedFigure(), 1);
  // Converting the plain integer polyline into a CdPolylineEx still yields a closed figure.
  EXPECT_EQ(CdPolylineEx(plainInt).IsClosedFigure(), 1);
  EXPECT_EQ(CdPolylineEx(ints, 2, 1).IsClosedFigure(), 1);
  CdPolyline plainDouble;
  CdPolylineEx(ints, 2, 1).ToDPolyline(plainDouble);
  EXPECT_EQ(plainDouble.IsClosedFigure(), 1);
  EXPECT_EQ(CdPolylineEx(plainDouble).IsClosedFigure(), 1);
  // Between plain polylines the result is open.
  EXPECT_EQ(CdPolyline(plainInt).IsClosedFigure(), 0);
  EXPECT_EQ(PointsOf(CdPolyline(plainInt)), (Pts{{1, 2}, {3, 4}}));
  EXPECT_EQ(PointsOf(CdPolyline(ints, 2)), (Pts{{1, 2}, {3, 4}}));
  CPolyline roundedPlain;
  plainDouble.ToPolyline(roundedPlain);
  // ToPolyline from the plain double polyline gives an open result as well.
  EXPECT_EQ(roundedPlain.IsClosedFigure(), 0);
  CdPolyline assigned;
  assigned.SetPolyline(ints, 2, 1);
  EXPECT_EQ(assigned.IsClosedFigure(), 1);
  EXPECT_TRUE(assigned == plainDouble);
  // The three offset forms add (0.5, 0), (0, 0.25) and (0.5, -0.25), (1, 0) in all, so (1, 2) and
  // (3, 4) become (2, 2) and (4, 4).
  assigned.OffsetPoly(tagDSIZE{0.5, 0});
  assigned.OffsetPoly(tagDPOINT{0, 0.25});
  assigned.OffsetPoly(0.5, -0.25);
  EXPECT_EQ(PointsOf(assigned), (Pts{{2, 2}, {4, 4}}));
}

TEST_F(DoublePolylineTest, IntegerInputIsExact) {
  const POINT ints[] = {{7, 8}, {9, 10}};
  CdPolylineEx line = Line({{0.5, 0.5}}, 0);
  EXPECT_EQ(line.InsertPoint(ints, 2, 0), 1);
  EXPECT_EQ(line.InsertPoint(POINT{1, 1}, 1), 1);
  EXPECT_EQ(line.AppendPoint(POINT{2, 2}), 1);
  EXPECT_EQ(line.AppendPoint(ints, 1), 1);
  // Inserting at an index puts the new points before the point then at that index, so (1, 1) lands
  // between (7, 8) and (9, 10).
  EXPECT_EQ(PointsOf(line), (Pts{{7, 8}, {1, 1}, {9, 10}, {0.5, 0.5}, {2, 2}, {7, 8}}));
  line.SetPoint(POINT{3, 3}, 0);
  // Two points set from index 4 overwrite (2, 2) and (7, 8).
  line.SetPoint(ints, 2, 4);
  EXPECT_EQ(PointsOf(line), (Pts{{3, 3}, {1, 1}, {9, 10}, {0.5, 0.5}, {7, 8}, {9, 10}}));
  EXPECT_EQ(line.SetPolyline(ints, 2, 1), 1);
  EXPECT_EQ(PointsOf(line), (Pts{{7, 8}, {9, 10}}));
  // A negative count empties the line and still returns 1, and the closed flag follows the 0
  // passed here.
  EXPECT_EQ(line.SetPolyline(ints, -1, 0), 1);
  EXPECT_EQ(line.GetPointNum(), 0);
  EXPECT_EQ(line.IsClosedFigure(), 0);
}

TEST_F(DoublePolylineTest, ReverseLastPointAndAppendingPolylines) {
  CdPolylineEx five = Line({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 1);
  five.ReverseNode();
  EXPECT_EQ(PointsOf(five), (Pts{{5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}}));
  CdPolylineEx none;
  none.ReverseNode();
  EXPECT_EQ(none.GetPointNum(), 0);
  // An empty line's last point reads as (0, 0).
  EXPECT_EQ(Xy(none.GetLastPoint()), (pellax_test::XY{0, 0}));
  // After reversal the last point is the original first, (1, 1).
  EXPECT_EQ(Xy(five.GetLastPoint()), (pellax_test::XY{1, 1}));

  CdPolylineEx two = Line({{1, 1}, {2, 2}}, 0);
  // Appending the line to itself yields its two points twice, so the source is the line as it was
  // before the call.
  EXPECT_EQ(two.AppendPoly(two), 1);  // itself
  EXPECT_EQ(PointsOf(two), (Pts{{1, 1}, {2, 2}, {1, 1}, {2, 2}}));
  // Inserting (9, 9) at 1 gives five points, and inserting the line at 5, its own count, appends
  // those five points.
  EXPECT_EQ(two.InsertPoint(Line({{9, 9}}, 0), 1), 1);
  EXPECT_EQ(two.InsertPoint(two, 5), 1);
  EXPECT_EQ(PointsOf(two), (Pts{{1, 1}, {9, 9}, {2, 2}, {1, 1}, {2, 2}, {1, 1}, {9, 9}, {2, 2}, {1, 1}, {2, 2}}));
  EXPECT_EQ(two.InsertPoint(none, 0), 0);  // nothing to insert
  // Index 11 is past the count of 10, so nothing is inserted and 0 is returned.
  EXPECT_EQ(two.InsertPoint(two, 11), 0);
}

TEST_F(DoublePolylineTest, TransformPolyMatchesApplyPointByPoint) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> coord(-1000, 1000);
  std::vector<tagDPOINT> points(17);
  for (tagDPOINT& p : points) p = {coord(rng), coord(rng)};
  // A rotation composed with a scale that has a negative factor gives a matrix with no special
  // structure, so the general case is covered.
  const CTransform t(CdPoint(12.5, -3.0), Multiply(RotateMatrixDeg(30), ScaleMatrix(2, -0.5)));
  CdPolylineEx line = Line(points, 1);
  line.TransformPoly(t);
  for (int k = 0; k < 17; ++k) {
    const CdPoint want = t.Apply(CdPoint(points[static_cast<size_t>(k)]));
    // Exact equality: TransformPoly must round exactly as Apply does on each point.
    EXPECT_EQ(line.GetPoint(k).x, want.x);
    EXPECT_EQ(line.GetPoint(k).y, want.y);
  }
  // The second member holds the last 7 points, so its indexes are offset from the line's by 10.
  const std::vector<tagDPOINT> tail(points.begin() + 10, points.end());
  CdPolyPolyline set;
  set.AppendPolyline(Line(points, 0));
  set.AppendPolyline(Line(tail, 1));
  set.TransformPoly(t);
  for (int k = 0; k < 7; ++k) {
    const CdPoint want = t.Apply(CdPoint(tail[static_cast<size_t>(k)]));
    EXPECT_EQ(set.GetPolyline(1).GetPoint(k).x, want.x);
    EXPECT_EQ(set.GetPolyline(1).GetPoint(k).y, want.y);
  }
  // The first member, transformed as part of the set, matches the line transformed alone.
  EXPECT_EQ(PointsOf(set.GetPolyline(0)), PointsOf(line));
}

TEST_F(DoublePolylineTest, SetAdditions) {
  CdPolyPolyline set;
  // AppendPolyline with a count adds that many empty members.
  EXPECT_EQ(set.AppendPolyline(3), 1);
  EXPECT_EQ(set.GetPolyNum(), 3);
  EXPECT_EQ(set.GetTotalPointNum(), 0);
  // Adding zero members returns 0.
  EXPECT_EQ(set.AppendPolyline(0), 0);
  // An empty member has no point storage, so its pointer is null.
  EXPECT_EQ(set.GetLastPolyline().GetTmpPointPtr(), nullptr);
  EXPECT_EQ(&set.GetLastPolyline(), &set.GetPolyline(2));

  CdPolyPolyline empty;
  // On an empty set GetLastPolyline still returns a member, member 0, which holds no points.
  CdPolylineEx& spare = empty.GetLastPolyline();
  EXPECT_EQ(&spare, &empty.GetPolyline(0));
  EXPECT_EQ(spare.GetPointNum(), 0);

  const CdPolyPolyline three = MakeSet<DoubleFamily>({{{1, 1}}, {{2, 2}}, {{3, 3}}});
  const CdPolyPolyline other = MakeSet<DoubleFamily>({{{8, 8}}, {{9, 9}}});
  struct Case {
    const char* what;
    int index;
    int result;
    std::vector<Pts> after;
  } replaces[] = {
      {"at 1", 1, 1, {{{1, 1}}, {{8, 8}}, {{9, 9}}, {{3, 3}}}},
      {"at the last", 2, 1, {{{1, 1}}, {{2, 2}}, {{8, 8}}, {{9, 9}}}},
      {"past the end", 3, 0, {{{1, 1}}, {{2, 2}}, {{3, 3}}}},
      {"negative", -1, 0, {{{1, 1}}, {{2, 2}}, {{3, 3}}}},
  };
  for (const auto& c : replaces) {
    SCOPED_TRACE(c.what);
    CdPolyPolyline s(three);
    // ReplacePoly removes the member at the index and puts all of the other set's members in its
    // place; at 1, {(2, 2)} gives way to {(8, 8)} and {(9, 9)}.
    EXPECT_EQ(s.ReplacePoly(other, c.index), c.result);
    EXPECT_EQ(MembersOf(s), c.after);
  }
  CdPolyPolyline s(three);
  // Replacing by an empty set only removes member 0, and it counts as success.
  EXPECT_EQ(s.ReplacePoly(CdPolyPolyline(), 0), 1);  // replaced by nothing
  EXPECT_EQ(MembersOf(s), (std::vector<Pts>{{{2, 2}}, {{3, 3}}}));
  EXPECT_EQ(s.ReplacePoly(s, 1), 1);  // by itself
  EXPECT_EQ(MembersOf(s), (std::vector<Pts>{{{2, 2}}, {{2, 2}}, {{3, 3}}}));
  // Inserting the set into itself at 0 doubles its 3 members to 6.
  EXPECT_EQ(s.InsertPolyPolyline(s, 0), 1);
  EXPECT_EQ(s.GetPolyNum(), 6);
  EXPECT_EQ(s.AppendPolyPolyline(other), 1);
  // Inserting an empty set returns 0 and changes nothing.
  EXPECT_EQ(s.InsertPolyPolyline(CdPolyPolyline(), 0), 0);
  EXPECT_EQ(MembersOf(s), (std::vector<Pts>{{{2, 2}}, {{2, 2}}, {{3, 3}}, {{2, 2}}, {{2, 2}}, {{3, 3}}, {{8, 8}}, {{9, 9}}}));

  // ReplacePoly fails as one step: the member stays.
  CdPolyPolyline failing(three);
  // Failing the first, then the second, then the third allocation of ReplacePoly makes it return 0
  // each time, with the set unchanged.
  for (int n = 1; n <= 3; ++n) {
    PlatformFailNthNextAllocation(n);
    EXPECT_EQ(failing.ReplacePoly(other, 1), 0);
    EXPECT_TRUE(failing == three);
  }
  PlatformFailNthNextAllocation(0);
}

TEST_F(DoublePolylineTest, TheAdditionsFailWithNothingChanged) {
  using pellax_test::FailEachAllocation;
  CdPolylineEx line = Line({{1, 1}, {2, 2}}, 1);
  const CdPolylineEx other = Line({{5, 5}}, 0);
  const POINT ints[] = {{7, 7}};
  EXPECT_EQ(FailEachAllocation(line, [&](CdPolylineEx& l) { return l.InsertPoint(other, 1); }), 1);
  EXPECT_EQ(FailEachAllocation(line, [&](CdPolylineEx& l) { return l.AppendPoly(l); }), 1);
  EXPECT_EQ(FailEachAllocation(line, [&](CdPolylineEx& l) { return l.SetPolyline(ints, 1, 0); }), 1);

  using Set = CdPolyPolyline;
  Set set = MakeSet<DoubleFamily>({{{1, 1}}, {{2, 2}, {3, 3}}});
  const Set more = MakeSet<DoubleFamily>({{{4, 4}}, {}});
  const CPolylineEx intMembers[] = {CPolylineEx(ints, 1, 1), CPolylineEx()};
  EXPECT_EQ(FailEachAllocation(set, [&](Set& s) { return s.InsertPolyPolyline(more, 1); }), 2);
  EXPECT_EQ(FailEachAllocation(set, [&](Set& s) { return s.AppendPolyPolyline(s); }), 4);
  EXPECT_EQ(FailEachAllocation(set, [&](Set& s) { return s.AppendPolyline(2); }), 1);
  EXPECT_EQ(FailEachAllocation(set, [&](Set& s) { return s.ReplacePoly(more, 0); }), 2);
  EXPECT_EQ(FailEachAllocation(set, [&](Set& s) { return s.SetPolyPolyline(intMembers, 2, 5); }), 2);

  // A copy that cannot get its block is empty, with the flag or combine type.
  PlatformFailNextAllocations(1);
  const CdPolylineEx copy(line);
  EXPECT_EQ(copy.GetPointNum(), 0);
  line.SetClose(1);
  PlatformFailNextAllocations(1);
  // Even when the copy cannot get its block, the closed flag is copied.
  EXPECT_EQ(CdPolylineEx(line).IsClosedFigure(), 1);
  PlatformFailNextAllocations(1);
  const CPolyPolyline intCopy(set);
  EXPECT_EQ(intCopy.GetPolyNum(), 0);
  // The combine type is copied even though no member is.
  EXPECT_EQ(intCopy.GetCombineType(), 5);
}

TEST_F(DoublePolylineTest, SetsConvertBetweenTheFamilies) {
  const CPolyPolyline ints = MakeSet<IntFamily>({{{1, 2}, {3, 4}}, {}}, 6);
  const CdPolyPolyline doubles(ints);
  EXPECT_EQ(MembersOf(doubles), (std::vector<Pts>{{{1, 2}, {3, 4}}, {}}));
  // The combine type 6 carries over to the other family.
  EXPECT_EQ(doubles.GetCombineType(), 6);
  CdPolyPolyline halves = MakeSet<DoubleFamily>({{{1, 2}}}, 3);
  // (1, 2) moved by (0.5, -0.5) is (1.5, 1.5), which rounds to (2, 2).
  halves.OffsetPoly(tagDPOINT{0.5, -0.5});
  const CPolyPolyline rounded(halves);
  EXPECT_EQ(MembersOf(rounded), (std::vector<Pts>{{{2, 2}}}));
  EXPECT_EQ(rounded.GetCombineType(), 3);
  CPolyPolyline assigned;
  assigned = halves;
  EXPECT_TRUE(assigned == rounded);
  CdPolyPolyline back;
  back = ints;
  EXPECT_TRUE(back == doubles);

  // Members of the other family, in and out.
  CdPolyPolyline set(ints.GetTmpPolyPtr(), 2, 1);
  EXPECT_TRUE(set.GetPolyline(0) == doubles.GetTmpPolyPtr()[0]);
  // SetPolyPolyline replaces every member with those given.
  EXPECT_EQ(set.SetPolyPolyline(rounded.GetTmpPolyPtr(), 1, 4), 1);
  EXPECT_EQ(MembersOf(set), (std::vector<Pts>{{{2, 2}}}));
  EXPECT_EQ(set.InsertPolyline(ints.GetTmpPolyPtr()[0], 0), 1);
  EXPECT_EQ(set.AppendPolyline(ints.GetTmpPolyPtr(), 2), 1);
  EXPECT_EQ(set.AppendPolyline(rounded.GetTmpPolyPtr()[0]), 1);
  // Member 1 is overwritten with the empty integer member, giving the five members below.
  set.SetPolyline(ints.GetTmpPolyPtr()[1], 1);
  EXPECT_EQ(MembersOf(set), (std::vector<Pts>{{{1, 2}, {3, 4}}, {}, {{1, 2}, {3, 4}}, {}, {{2, 2}}}));

  CPolylineEx into[2];
  // Converting out to integer members rounds each point.
  halves.GetPolyline(into, 2, 0);
  EXPECT_EQ(PointsOf(into[0]), (Pts{{2, 2}}));
  CPolylineEx* members = nullptr;
  ASSERT_EQ(halves.GetPolyline(&members, 1, 0), 1);
  EXPECT_EQ(PointsOf(members[0]), (Pts{{2, 2}}));
  // ReleasePolylines frees the member array that GetPolyline allocated.
  CdPolyPolyline::ReleasePolylines(members, 1);
  POINT* points = nullptr;
  int* counts = nullptr;
  // This form returns all points flattened into one block and a count per member in another, and
  // each block is freed separately.
  ASSERT_EQ(halves.GetPolyline(&points, &counts, 1, 0), 1);
  EXPECT_EQ(PointsOf(points, 1), (Pts{{2, 2}}));
  EXPECT_EQ(counts[0], 1);
  GlobalFree(GlobalHandle(points));
  GlobalFree(GlobalHandle(counts));
  POINT fixed[1];
  int fixedCount = 0;
  halves.GetPolyline(fixed, &fixedCount, 1, 0);
  EXPECT_EQ(PointsOf(fixed, 1), (Pts{{2, 2}}));
  EXPECT_EQ(fixedCount, 1);

  const tagDPOINT dpoints[] = {{0.5, 0.5}, {1.5, 1.5}};
  const int dcounts[] = {1, 1};
  // Two counts of 1 make two one-point members, and the double values stay unrounded.
  const CdPolyPolyline fromDoubles(dpoints, dcounts, 2, 2);
  EXPECT_EQ(MembersOf(fromDoubles), (std::vector<Pts>{{{0.5, 0.5}}, {{1.5, 1.5}}}));
}

// ---- The two families on integer-valued points ----------------------------------------

namespace {

std::vector<POINT> RandomPoints(std::mt19937& rng, int count, int range) {
  // Coordinates are uniform over -range to range, both ends included.
  std::uniform_int_distribution<int> coord(-range, range);
  std::vector<POINT> points(static_cast<size_t>(count));
  for (POINT& p : points) p = {coord(rng), coord(rng)};
  return points;
}

// A path whose every segment has a whole length, the closing edge of a
// closed polyline included: steps along the axes or along 3-4-5 triangles,
// then one step back to the first point's x, so that the closing edge is
// vertical.  The integer segment measures distances over its rounded
// length, so only on such paths do the two families measure alike.
std::vector<POINT> WholeLengthPath(std::mt19937& rng, int steps) {
  static const POINT kSteps[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {3, 4}, {-4, 3}, {4, -3}, {-3, -4}};
  std::uniform_int_distribution<int> pick(0, 7), scale(1, 4), coord(-10, 10);
  std::vector<POINT> points = {{coord(rng), coord(rng)}};
  for (int k = 0; k < steps; ++k) {
    const POINT d = kSteps[pick(rng)];
    const int s = scale(rng);
    points.push_back({points.back().x + d.x * s, points.back().y + d.y * s});
  }
  // With no steps the path is a single point and gets no extra step.
  if (steps > 0) points.push_back({points.front().x, points.back().y});
  return points;
}

}  // namespace

TEST_F(DoublePolylineTest, BothFamiliesAgreeOnSegmentsFrameAndBorder) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> size(0, 8);
  int hits = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<POINT> points = WholeLengthPath(rng, size(rng));
    // A copy of the first point at the end checks that both families treat a repeated closing
    // point alike.
    if (!points.empty() && round % 3 == 0) points.push_back(points.front());  // a repeated first point
    const int closed = round % 2;
    const CPolylineEx ints(points.data(), static_cast<int>(points.size()), closed);
    const CdPolylineEx doubles(points.data(), static_cast<int>(points.size()), closed);
    // ASSERT here, because the segment loop below relies on both counts matching.
    ASSERT_EQ(ints.GetLineSegNum(), doubles.GetLineSegNum());
    for (int i = 0; i < ints.GetLineSegNum(); ++i) {
      POINT a, b;
      tagDPOINT c, d;
      ints.GetLineSeg(i, a, b);
      doubles.GetLineSeg(i, c, d);
      EXPECT_EQ(Xy(a), Xy(c));
      EXPECT_EQ(Xy(b), Xy(d));
    }
    // On whole-number points both families must report the same frame.
    const RECT r = ints.GetFrameRect();
    const tagDRECT dr = doubles.GetFrameRect();
    EXPECT_EQ(r.left, dr.left);
    EXPECT_EQ(r.top, dr.top);
    EXPECT_EQ(r.right, dr.right);
    EXPECT_EQ(r.bottom, dr.bottom);
    // Points about the vertices, on the border and off it.
    for (const POINT& vertex : points) {
      for (const POINT& d : RandomPoints(rng, 4, 3)) {
        const POINT p = {vertex.x + d.x, vertex.y + d.y};
        // A tolerance of 0 tests the exact border, and 1 and 2.5 test bands around it.
        for (double tolerance : {0.0, 1.0, 2.5}) {
          const int hit = ints.PtInBorder(p, tolerance);
          EXPECT_EQ(hit, doubles.PtInBorder(PointToDPoint(p), tolerance));
          hits += hit != 0;
        }
      }
    }
  }
  EXPECT_GT(hits, 1000);  // the border was met often enough to tell
}

namespace {

// The crossings of the ray from the pixel centre (x + 0.5, y + 0.5) to the
// right, counted in integers on the doubled grid: an edge is crossed when
// the centre's y lies between its ends (never on one: the centre's doubled
// y is odd) and the edge's x at that y is at or right of the centre's.  The
// sum of the crossed edges' directions is the winding number; the parity
// of their count the alternate rule.
struct Crossings {
  // The number of crossed edges, whose parity decides the alternate rule.
  int count = 0;
  // +1 for each crossed edge whose y rises and -1 for each whose y falls.
  int winding = 0;
};

Crossings CountCrossings(const std::vector<POINT>& polygon, int x, int y) {
  Crossings c;
  // Doubling puts the pixel centre at odd values and every vertex at even ones, so no vertex ever
  // shares the centre's y and no tie rule is needed.
  const long long cx = 2LL * x + 1, cy = 2LL * y + 1;
  const size_t n = polygon.size();
  for (size_t k = 0; k < n; ++k) {
    // The modulo wraps the last edge back to the first point, closing the polygon.
    const POINT a = polygon[k], b = polygon[(k + 1) % n];
    const long long ay = 2LL * a.y, by = 2LL * b.y;
    if (!(std::min(ay, by) < cy && cy < std::max(ay, by))) continue;
    // The edge's doubled x at cy, compared with cx without dividing:
    // ax2 + (cy - ay) (bx2 - ax2) / (by - ay) >= cx.
    const long long ax = 2LL * a.x, bx = 2LL * b.x, dy = by - ay;
    // Multiplied through by dy instead of dividing; dy's sign flips the inequality, so the next
    // line picks >= or <= by it. Example: a = (0, 0), b = (0, 2) gives ay = 0, by = 4; for pixel
    // (-1, 0), cx = -1 and cy = 1, so lhs = 1 * 4 + 1 * 0 = 4, and the edge is crossed.
    const long long lhs = (ax - cx) * dy + (cy - ay) * (bx - ax);
    if (dy > 0 ? lhs >= 0 : lhs <= 0) {
      ++c.count;
      c.winding += dy > 0 ? 1 : -1;
    }
  }
  return c;
}

}  // namespace

TEST_F(DoublePolylineTest, PtInPolylineOfRandomPolygonsAgainstCrossingCounts) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> size(3, 9);
  // Taken before any polyline is tested, so the count at the end shows whether GDI objects were
  // left behind.
  const long gdiObjects = PlatformLiveGdiObjectCount();
  int insideAlternate = 0, insideWinding = 0, differ = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const std::vector<POINT> polygon = RandomPoints(rng, size(rng), 12);
    const CPolylineEx ints(polygon.data(), static_cast<int>(polygon.size()), 1);
    const CdPolylineEx doubles(polygon.data(), static_cast<int>(polygon.size()), 1);
    // Pixel centres run from -12.5 to 12.5, half a unit past the vertices' range on every side, so
    // points outside every polygon are tested too.
    for (int y = -13; y <= 12; ++y) {
      for (int x = -13; x <= 12; ++x) {
        const Crossings want = CountCrossings(polygon, x, y);
        // A nonzero winding number is inside under the WINDING rule.
        const int alternate = want.count % 2, winding = want.winding != 0;
        const POINT p = {x, y};
        ASSERT_EQ(ints.PtInPolyline(p, ALTERNATE), alternate) << "(" << x << ", " << y << ")";
        ASSERT_EQ(ints.PtInPolyline(p, WINDING), winding) << "(" << x << ", " << y << ")";
        ASSERT_EQ(doubles.PtInPolyline(PointToDPoint(p), ALTERNATE), alternate);
        ASSERT_EQ(doubles.PtInPolyline(PointToDPoint(p), WINDING), winding);
        insideAlternate += alternate;
        insideWinding += winding;
        differ += alternate != winding;
      }
    }
  }
  EXPECT_EQ(PlatformLiveGdiObjectCount(), gdiObjects);  // every region deleted
  // The polygons crossed themselves often enough for the rules to differ.
  EXPECT_GT(insideAlternate, 1000);
  EXPECT_GT(differ, 100);
  // An odd crossing count always has a nonzero winding number, so winding inside covers alternate
  // inside, and with differences present it must count more.
  EXPECT_GT(insideWinding, insideAlternate);
}

TEST_F(DoublePolylineTest, DoublePointsAreRoundedBeforeTheRegion) {
  // The rounded square (0, 0) .. (10, 10), the rounded point (10, 5) outside
  // and (9, 5) inside.
  const CdPolylineEx square = Line({{0.4, -0.4}, {9.5, 0.0}, {10.0, 10.49}, {-0.49, 10.0}}, 1);
  // 9.5 rounds to 10, whose pixel lies right of the square, so it is outside; 9.49 rounds to 9,
  // inside.
  EXPECT_EQ(square.PtInPolyline(tagDPOINT{9.5, 5.0}, ALTERNATE), 0);
  EXPECT_EQ(square.PtInPolyline(tagDPOINT{9.49, 5.0}, ALTERNATE), 1);
  EXPECT_EQ(square.PtInPolyline(tagDPOINT{-0.49, 5.0}, WINDING), 1);
  // -0.49 rounds to 0, inside; -0.5 rounds away from zero to -1, outside.
  EXPECT_EQ(square.PtInPolyline(tagDPOINT{-0.5, 5.0}, WINDING), 0);
}

TEST_F(DoublePolylineTest, BothFamiliesAgreeOnInsideAndRectangles) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> size(1, 7), coord(-15, 15), extent(0, 12);
  int touching = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const std::vector<POINT> points = RandomPoints(rng, size(rng), 12);
    // Two rounds in three build closed polylines, and the rest open ones.
    const int closed = round % 3 != 0;
    const CPolylineEx ints(points.data(), static_cast<int>(points.size()), closed);
    const CdPolylineEx doubles(points.data(), static_cast<int>(points.size()), closed);
    for (int k = 0; k < 20; ++k) {
      const int left = coord(rng), top = coord(rng);
      // Extents may be 0, so degenerate rectangles are tested too.
      const CdRect rc(left, top, left + extent(rng), top + extent(rng));
      for (int corner : {0, 1}) {
        for (int mode : {ALTERNATE, WINDING}) {
          const int touch = ints.IsRectIntersect(rc, corner, mode);
          EXPECT_EQ(touch, doubles.IsRectIntersect(rc, corner, mode));
          touching += touch;
        }
      }
      const POINT p = {left, top};
      EXPECT_EQ(ints.PtInPolyline(p, ALTERNATE), doubles.PtInPolyline(PointToDPoint(p), ALTERNATE));
    }
  }
  EXPECT_GT(touching, 1000);

  // Sets: the parity of the members' answers, in both families alike.
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    CPolyPolyline ints;
    for (int m = 0; m < 4; ++m) {
      const std::vector<POINT> polygon = RandomPoints(rng, 3 + m, 12);
      ints.AppendPolyline(CPolylineEx(polygon.data(), static_cast<int>(polygon.size()), 1));
    }
    // Built from the integer set, so both sets hold the same whole-number members.
    const CdPolyPolyline doubles(ints);
    for (int k = 0; k < 30; ++k) {
      const POINT p = {coord(rng), coord(rng)};
      for (int mode : {ALTERNATE, WINDING}) {
        int members = 0;
        for (int m = 0; m < 4; ++m) members += ints.GetPolyline(m).PtInPolyline(p, mode) != 0;
        EXPECT_EQ(ints.PtInPolyline(p, mode), members % 2);
        EXPECT_EQ(doubles.PtInPolyline(PointToDPoint(p), mode), members % 2);
      }
      const CdRect rc(p.x, p.y, p.x + 3, p.y + 2);
      // The default arguments of IsRectIntersect must also agree between the families.
      EXPECT_EQ(ints.IsRectIntersect(rc), doubles.IsRectIntersect(rc));
    }
  }
}
