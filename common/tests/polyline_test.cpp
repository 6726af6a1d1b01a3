// The rules both polyline families share, run over each of them, and the
// integer family's own.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "pellax/dpolyline.h"
#include "pellax/polyline.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/region.h"
#include "polyline_support.h"

namespace {

using pellax_test::BlockCountTest;
using pellax_test::DoubleFamily;
using pellax_test::FailEachAllocation;
using pellax_test::IntFamily;
using pellax_test::MakeLine;
using pellax_test::MakeSet;
using pellax_test::MembersOf;
using pellax_test::Points;
using pellax_test::PointsOf;
using pellax_test::Pts;
using pellax_test::Square;
using pellax_test::Xy;

// A typed fixture with nothing of its own: deriving from BlockCountTest makes every test below, in
// both families, also check that the live global block count is back where it started and that no
// allocation failure hook stays armed.
template <class F>
class PolylineFamilyTest : public BlockCountTest {};

using Families = ::testing::Types<IntFamily, DoubleFamily>;
// Each TYPED_TEST below runs once with IntFamily and once with DoubleFamily; TypeParam then
// supplies the family's Line, Set, Plain, Point and Rect types and its Pt maker.
TYPED_TEST_SUITE(PolylineFamilyTest, Families);

// The block behind a polyline's points holds exactly its points.
template <class Line>
void ExpectExactBlock(const Line& line) {
  // An empty polyline holds no block at all, so its pointer must be null and there is no handle to
  // look up.
  if (line.GetPointNum() == 0) {
    EXPECT_EQ(line.GetTmpPointPtr(), nullptr);
    return;
  }
  // GlobalHandle maps the point pointer back to its block; a null handle means the points do not
  // start a global block.
  HGLOBAL block = GlobalHandle(line.GetTmpPointPtr());
  ASSERT_NE(block, nullptr);
  // The block must hold no slack after growth or shrinking: three POINTs, for example, must give
  // exactly 3 * sizeof(POINT) bytes.
  EXPECT_EQ(GlobalSize(block), sizeof(*line.GetTmpPointPtr()) * static_cast<size_t>(line.GetPointNum()));
}

}  // namespace

// A closed polyline of two points counts two segments (out and back), while two equal points
// closed give one; a last point equal to the first adds no closing segment, so open and closed
// both give 3 there.
TYPED_TEST(PolylineFamilyTest, SegmentsOpenClosedAndRepeatedFirstPoint) {
  using F = TypeParam;
  struct Case {
    Pts points;
    int closed;
    int segments;
  } cases[] = {
      {{}, 1, 0},
      {{{5, 5}}, 1, 0},
      {{{0, 0}, {10, 0}}, 0, 1},
      {{{0, 0}, {10, 0}}, 1, 2},  // there and back
      {{{0, 0}, {0, 0}}, 1, 1},
      {{{0, 0}, {10, 0}, {0, 10}}, 0, 2},
      {{{0, 0}, {10, 0}, {0, 10}}, 1, 3},
      {{{0, 0}, {10, 0}, {0, 10}, {0, 0}}, 1, 3},  // the first point repeated
      {{{0, 0}, {10, 0}, {0, 10}, {0, 0}}, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points.size() << " points, closed " << c.closed);
    const typename F::Line line = MakeLine<F>(c.points, c.closed);
    ASSERT_EQ(line.GetLineSegNum(), c.segments);
    const int n = static_cast<int>(c.points.size());
    // The loop runs from -1 to the segment count inclusive, so both out-of-range indices are tried
    // as well as each real segment.
    for (int i = -1; i <= c.segments; ++i) {
      typename F::Point a = F::Pt(7, 7), b = F::Pt(7, 7);
      line.GetLineSeg(i, a, b);
      // Out-of-range indices must overwrite the (7, 7) starting values with (0, 0), so the call
      // writes its outputs even when the index fails.
      if (i < 0 || i == c.segments) {
        EXPECT_EQ(Xy(a), Xy(F::Pt(0, 0)));
        EXPECT_EQ(Xy(b), Xy(F::Pt(0, 0)));
      } else {
        EXPECT_EQ(Xy(a), c.points[static_cast<size_t>(i)]);
        // Segment i joins point i to point (i + 1) % n, so the closing segment of a closed figure
        // wraps to point 0: with three points closed, segment 2 runs from point 2 to point 0.
        EXPECT_EQ(Xy(b), c.points[static_cast<size_t>((i + 1) % n)]);
      }
    }
  }
}

// The points are checked both by value and by the exact size of the block that holds them.
TYPED_TEST(PolylineFamilyTest, ConstructionStoresPointsInAnExactFixedBlock) {
  using F = TypeParam;
  const Pts abc = {{1, 2}, {3, 4}, {-5, 6}};
  const typename F::Line line = MakeLine<F>(abc, 1);
  EXPECT_EQ(PointsOf(line), abc);
  EXPECT_EQ(line.IsClosedFigure(), 1);
  ExpectExactBlock(line);

  // A null array gives points (0, 0); a count of 0 or less none.
  const typename F::Line zeros(static_cast<const typename F::Point*>(nullptr), 2, 0);
  // A null source with a count still makes that many points, each (0, 0).
  EXPECT_EQ(PointsOf(zeros), (Pts{{0, 0}, {0, 0}}));
  // Counts of zero or less give no points and a null pointer, but the closed flag passed in is
  // still kept.
  for (int count : {0, -1, INT_MIN}) {
    const typename F::Line none(Points<F>(abc).data(), count, 1);
    EXPECT_EQ(none.GetPointNum(), 0);
    EXPECT_EQ(none.GetTmpPointPtr(), nullptr);
    EXPECT_EQ(none.IsClosedFigure(), 1);
  }

  // Copies are deep.
  typename F::Line copy(line);
  // The copy compares equal yet owns a separate block, and changing one of its points leaves the
  // original untouched.
  EXPECT_TRUE(copy == line);
  EXPECT_NE(copy.GetTmpPointPtr(), line.GetTmpPointPtr());
  copy.SetPoint(F::Pt(9, 9), 0);
  EXPECT_TRUE(copy != line);
  EXPECT_EQ(PointsOf(line), abc);
}

// index runs from 0 to the point count; index equal to the count appends, anything outside fails
// with 0 and changes nothing.
TYPED_TEST(PolylineFamilyTest, InsertPointTable) {
  using F = TypeParam;
  const Pts abc = {{1, 1}, {2, 2}, {3, 3}};
  const Pts pq = {{8, 8}, {9, 9}};
  struct Case {
    const char* what;
    int index;
    bool null;
    int count;
    int result;
    Pts after;
  } cases[] = {
      {"two at 1", 1, false, 2, 1, {{1, 1}, {8, 8}, {9, 9}, {2, 2}, {3, 3}}},
      {"at 0", 0, false, 2, 1, {{8, 8}, {9, 9}, {1, 1}, {2, 2}, {3, 3}}},
      {"at the end", 3, false, 1, 1, {{1, 1}, {2, 2}, {3, 3}, {8, 8}}},
      // Without a source the new places keep what the move left there;
      // places beyond the old end read (0, 0).
      {"null at 1", 1, true, 2, 1, {{1, 1}, {2, 2}, {3, 3}, {2, 2}, {3, 3}}},
      {"null at 2", 2, true, 2, 1, {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {3, 3}}},
      {"null at the end", 3, true, 2, 1, {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {0, 0}}},
      {"index -1", -1, false, 1, 0, abc},
      {"index past the end", 4, false, 1, 0, abc},
      {"count 0", 1, false, 0, 0, abc},
      {"negative count", 1, false, -3, 0, abc},
      {"count beyond int", 1, false, INT_MAX, 0, abc},
  };
  // The source points (8, 8) and (9, 9) are made once and shared by every case.
  const std::vector<typename F::Point> source = Points<F>(pq);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    typename F::Line line = MakeLine<F>(abc, 0);
    // With a null source the old points after the index are moved up and the new places keep what
    // was there: inserting two at 2 into (1,1) (2,2) (3,3) moves (3,3) to place 4, place 2 keeps
    // (3,3) and place 3, beyond the old end, reads (0, 0).
    EXPECT_EQ(line.InsertPoint(c.null ? nullptr : source.data(), c.count, c.index), c.result);
    EXPECT_EQ(PointsOf(line), c.after);
    // Every case, the failing ones included, must leave a block of exactly the resulting point
    // count.
    ExpectExactBlock(line);
  }
  // On an empty polyline, index 0 equals the count, so the insert succeeds and allocates the first
  // block.
  typename F::Line line;
  EXPECT_EQ(line.InsertPoint(F::Pt(4, 4), 0), 1);  // the first block
  EXPECT_EQ(line.AppendPoint(F::Pt(5, 5)), 1);
  EXPECT_EQ(line.AppendPoint(source.data(), 2), 1);
  // Index 5 is past the end of the four points, so this insert fails and the list stays as checked
  // below.
  EXPECT_EQ(line.InsertPoint(F::Pt(6, 6), 5), 0);
  EXPECT_EQ(PointsOf(line), (Pts{{4, 4}, {5, 5}, {8, 8}, {9, 9}}));
}

// Deleting and writing clamp the count to the points that remain, while a start outside 0 .. count
// - 1 or a count of zero or less does nothing.
TYPED_TEST(PolylineFamilyTest, DeleteAndSetPointClampToTheEnd) {
  using F = TypeParam;
  const Pts abcd = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  struct Case {
    int start, count;
    Pts after;
  } deletes[] = {
      {1, 2, {{1, 1}, {4, 4}}}, {2, 10, {{1, 1}, {2, 2}}}, {0, 4, {}},   {-1, 2, abcd},
      {4, 1, abcd},             {1, 0, abcd},              {1, -2, abcd},
  };
  // Each case starts from a fresh four-point line, so every deletion is checked on its own; the
  // block must shrink to the exact new size.
  for (const auto& c : deletes) {
    SCOPED_TRACE(testing::Message() << "delete " << c.start << ", " << c.count);
    typename F::Line line = MakeLine<F>(abcd, 1);
    line.DeletePoint(c.start, c.count);
    EXPECT_EQ(PointsOf(line), c.after);
    ExpectExactBlock(line);
  }
  typename F::Line one = MakeLine<F>(abcd, 1);
  // The single-point deletion removes point 3; -1 is ignored, and the second 3 is now past the end
  // of three points, so it does nothing either.
  one.DeletePoint(3);
  one.DeletePoint(-1);
  one.DeletePoint(3);
  EXPECT_EQ(PointsOf(one), (Pts{{1, 1}, {2, 2}, {3, 3}}));

  // The write source (7, 7) (8, 8) (9, 9) overwrites points in place; the count stays four.
  const std::vector<typename F::Point> xy = Points<F>({{7, 7}, {8, 8}, {9, 9}});
  struct Write {
    int start, count;
    Pts after;
  } writes[] = {
      {1, 2, {{1, 1}, {7, 7}, {8, 8}, {4, 4}}},
      {2, 3, {{1, 1}, {2, 2}, {7, 7}, {8, 8}}},  // cut at the last point
      {4, 1, abcd},
      {-1, 1, abcd},
      {0, 0, abcd},
  };
  for (const auto& c : writes) {
    SCOPED_TRACE(testing::Message() << "write " << c.start << ", " << c.count);
    typename F::Line line = MakeLine<F>(abcd, 1);
    // SetPoint never grows the line: starting at 2 with a count of 3 writes only points 2 and 3.
    line.SetPoint(xy.data(), c.count, c.start);
    EXPECT_EQ(PointsOf(line), c.after);
  }
  typename F::Line line = MakeLine<F>(abcd, 1);
  // A null source changes nothing, a single point at index 4 is outside the range, and only the
  // write at 3 lands.
  line.SetPoint(static_cast<const typename F::Point*>(nullptr), 2, 0);
  line.SetPoint(F::Pt(5, 5), 4);
  line.SetPoint(F::Pt(6, 6), 3);
  EXPECT_EQ(PointsOf(line), (Pts{{1, 1}, {2, 2}, {3, 3}, {6, 6}}));
  // RemoveAll frees the block but leaves the closed flag as it was.
  line.RemoveAll();
  EXPECT_EQ(line.GetTmpPointPtr(), nullptr);
  EXPECT_EQ(line.IsClosedFigure(), 1);
}

// Reading clamps like writing: the single-point read gives (0, 0) for any index outside the range.
TYPED_TEST(PolylineFamilyTest, ReadingPointsOutAndTheBlocksHandedOut) {
  using F = TypeParam;
  const Pts abcd = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  const typename F::Line line = MakeLine<F>(abcd, 0);
  EXPECT_EQ(Xy(line.GetPoint(3)), (pellax_test::XY{4, 4}));
  // Index 4 equals the count, so it already counts as outside.
  EXPECT_EQ(Xy(line.GetPoint(4)), (pellax_test::XY{0, 0}));
  EXPECT_EQ(Xy(line.GetPoint(-1)), (pellax_test::XY{0, 0}));

  std::vector<typename F::Point> out(4, F::Pt(-9, -9));
  // From start 2 only two points remain, so the copy stops there and out[2] and out[3] keep their
  // -9 values.
  line.GetPoint(out.data(), 3, 2);
  EXPECT_EQ(PointsOf(out.data(), 4), (Pts{{3, 3}, {4, 4}, {-9, -9}, {-9, -9}}));
  // A start outside the range, or a count of 0, copies nothing, so out[0] still holds (3, 3) from
  // the earlier read.
  line.GetPoint(out.data(), 3, 4);  // outside: nothing
  line.GetPoint(out.data(), 0, 0);
  EXPECT_EQ(Xy(out[0]), (pellax_test::XY{3, 3}));

  typename F::Point* block = nullptr;
  // The pointer form allocates a new global block for the clamped count: ten asked for from start
  // 1 gives the three points left, and the caller owns the block.
  ASSERT_EQ(line.GetPoint(&block, 10, 1), 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(GlobalHandle(block)), 3 * sizeof(typename F::Point));
  EXPECT_EQ(PointsOf(block, 3), (Pts{{2, 2}, {3, 3}, {4, 4}}));
  // GlobalFree returns null when it frees the block, which also shows the handed-out pointer began
  // a real global block.
  EXPECT_EQ(GlobalFree(GlobalHandle(block)), nullptr);

  // A start outside the range: 1, the pointer left; nothing remaining: null.
  typename F::Point sentinel{};
  // The sentinel shows whether the call touched the out pointer.
  block = &sentinel;
  EXPECT_EQ(line.GetPoint(&block, 2, 4), 1);
  EXPECT_EQ(block, &sentinel);
  // A count of 0 still succeeds but sets the pointer to null, unlike the start outside the range
  // just above, which leaves it alone.
  EXPECT_EQ(line.GetPoint(&block, 0, 1), 1);
  EXPECT_EQ(block, nullptr);
  // Only a null place for the pointer is refused, with 0.
  EXPECT_EQ(line.GetPoint(static_cast<typename F::Point**>(nullptr), 2, 0), 0);

  // With the one allocation failing, the call gives 0 and leaves the caller's pointer as it was.
  PlatformFailNextAllocations(1);
  block = &sentinel;
  EXPECT_EQ(line.GetPoint(&block, 2, 0), 0);
  EXPECT_EQ(block, &sentinel);
}

// A source inside the polyline's own block (or the polyline itself) is read
// before the block changes.
TYPED_TEST(PolylineFamilyTest, SourcesInTheirOwnBlock) {
  using F = TypeParam;
  // Each block uses a fresh line so the cases do not affect one another.
  const Pts abcd = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  {
    typename F::Line line = MakeLine<F>(abcd, 0);
    // The source points into the block that SetPolyline replaces, so it must be read before the
    // old block goes.
    EXPECT_EQ(line.SetPolyline(line.GetTmpPointPtr() + 1, 2, 1), 1);
    EXPECT_EQ(PointsOf(line), (Pts{{2, 2}, {3, 3}}));
  }
  {
    typename F::Line line = MakeLine<F>(abcd, 0);
    // The result shows the source was read as the four old points: copying from the moved block
    // would give other values in places 2 .. 5.
    EXPECT_EQ(line.InsertPoint(line.GetTmpPointPtr(), 4, 2), 1);
    EXPECT_EQ(PointsOf(line), (Pts{{1, 1}, {2, 2}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {3, 3}, {4, 4}}));
  }
  {
    typename F::Line line = MakeLine<F>(abcd, 0);
    // The point is passed by reference to an element of the block that the insert reallocates.
    EXPECT_EQ(line.InsertPoint(line.GetTmpPointPtr()[3], 0), 1);
    EXPECT_EQ(PointsOf(line), (Pts{{4, 4}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  }
  {
    typename F::Line line = MakeLine<F>(abcd, 0);
    // The ranges overlap, and the result (1,1) (1,1) (2,2) (3,3) is what a move gives; a forward
    // copy point by point would give (1,1) four times.
    line.SetPoint(line.GetTmpPointPtr(), 3, 1);  // overlapping ranges
    EXPECT_EQ(PointsOf(line), (Pts{{1, 1}, {1, 1}, {2, 2}, {3, 3}}));
  }
  {
    typename F::Line line = MakeLine<F>(abcd, 1);
    typename F::Line& self = line;
    // Self-assignment through a reference must keep both the points and the closed flag.
    line = self;
    EXPECT_EQ(PointsOf(line), abcd);
    EXPECT_EQ(line.IsClosedFigure(), 1);
  }
}

// Equality compares the closed flag, the point count and every point.
TYPED_TEST(PolylineFamilyTest, EqualityAndTheClosedFlag) {
  using F = TypeParam;
  const Pts abc = {{1, 1}, {2, 2}, {3, 3}};
  const typename F::Line a = MakeLine<F>(abc, 1);
  EXPECT_TRUE(a == MakeLine<F>(abc, 1));
  EXPECT_TRUE(a != MakeLine<F>(abc, 0));
  EXPECT_TRUE(a != MakeLine<F>({{1, 1}, {2, 2}}, 1));
  EXPECT_TRUE(a != MakeLine<F>({{1, 1}, {2, 2}, {3, 4}}, 1));
  typename F::Line b = MakeLine<F>(abc, 0);
  // Any nonzero value sets the flag to exactly 1, so b then equals a.
  b.SetClose(5);
  EXPECT_EQ(b.IsClosedFigure(), 1);
  EXPECT_TRUE(a == b);
  // A default-constructed line compares equal to one built from no points and left open.
  EXPECT_TRUE(typename F::Line() == MakeLine<F>({}, 0));
}

// The frame is the smallest rectangle around the points: left and right from the least and
// greatest x, top and bottom from the least and greatest y.
TYPED_TEST(PolylineFamilyTest, FrameRectangleAndBorder) {
  using F = TypeParam;
  // With no points, only the sum of the four edges is checked, and it must be 0.
  const typename F::Rect none = typename F::Line().GetFrameRect();
  EXPECT_EQ(none.left + none.top + none.right + none.bottom, 0);
  // For (3,-4) (-7,9) (5,2): x runs from -7 to 5 and y from -4 to 9.
  const typename F::Rect r = MakeLine<F>({{3, -4}, {-7, 9}, {5, 2}}, 0).GetFrameRect();
  EXPECT_EQ(r.left, -7);
  EXPECT_EQ(r.top, -4);
  EXPECT_EQ(r.right, 5);
  EXPECT_EQ(r.bottom, 9);

  // The square (0, 0) .. (10, 10): 1 + the index of the first segment near
  // the point.
  struct Case {
    int closed;
    pellax_test::XY p;
    double tolerance;
    int hit;
  } cases[] = {
      {1, {5, 0}, 0.5, 1},   {1, {10, 5}, 0.5, 2},  {1, {5, 11}, 0.5, 0}, {1, {5, 11}, 1.0, 3},
      {1, {0, 5}, 0.5, 4},   {0, {0, 5}, 0.5, 0},   // the closing edge of an open polyline is none
      {1, {0, 0}, 0.0, 1},   // a corner: the first of its two segments
      {1, {5, 5}, 4.0, 0},   {1, {5, 5}, 5.0, 1},
  };
  // A distance equal to the tolerance counts: the centre (5, 5) is 5 from every edge, so 4.0
  // misses and 5.0 hits segment 0, giving 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.p.first << ", " << c.p.second << ") within " << c.tolerance);
    const typename F::Line square = MakeLine<F>(Square(0, 0, 10, 10), c.closed);
    // The point (5, 11) is 1 from the bottom edge, segment 2, so 0.5 gives 0 and 1.0 gives 3; the
    // left edge gives 4 only when the square is closed.
    EXPECT_EQ(square.PtInBorder(F::Pt(static_cast<int>(c.p.first), static_cast<int>(c.p.second)), c.tolerance),
              c.hit);
  }
}

// OffsetPoly takes either two numbers or a point, and for a set it moves each member's points.
TYPED_TEST(PolylineFamilyTest, OffsetMovesEveryPoint) {
  using F = TypeParam;
  typename F::Line line = MakeLine<F>({{1, 2}, {3, 4}}, 0);
  line.OffsetPoly(10, 20);
  EXPECT_EQ(PointsOf(line), (Pts{{11, 22}, {13, 24}}));
  line.OffsetPoly(F::Pt(-11, -22));
  EXPECT_EQ(PointsOf(line), (Pts{{0, 0}, {2, 2}}));

  // The set's members are one point and two points; after the offset, each keeps its count.
  typename F::Set set = MakeSet<F>({{{1, 1}}, {{2, 2}, {3, 3}}});
  set.OffsetPoly(1, -1);
  EXPECT_EQ(MembersOf(set), (std::vector<Pts>{{{2, 0}}, {{3, 1}, {4, 2}}}));
}

// The integer family adds offsets with wrap-around: INT_MAX + 1 reads INT_MIN and INT_MIN - 1
// reads INT_MAX, and the opposite offset brings them back.
TEST(CPolylineEx, IntegerOffsetsWrap) {
  CPolylineEx line = MakeLine<IntFamily>({{INT_MAX, INT_MIN}}, 0);
  // The SIZE form is checked here and the POINT form on the next offset.
  line.OffsetPoly(SIZE{1, -1});
  EXPECT_EQ(PointsOf(line), (Pts{{INT_MIN, INT_MAX}}));
  line.OffsetPoly(POINT{-1, 1});
  EXPECT_EQ(PointsOf(line), (Pts{{INT_MAX, INT_MIN}}));
}

// Each call below needs one allocation, so FailEachAllocation, which returns the count an
// operation made when it ran through, must return 1, and the line must not change after the
// failing run.
TYPED_TEST(PolylineFamilyTest, AllocatingOperationsFailWithNothingChanged) {
  using F = TypeParam;
  using Line = typename F::Line;
  const std::vector<typename F::Point> xy = Points<F>({{7, 7}, {8, 8}});
  Line line = MakeLine<F>({{1, 1}, {2, 2}, {3, 3}}, 1);
  // The runs that succeed change line, so each later operation starts from what the one before
  // left.
  EXPECT_EQ(FailEachAllocation(line, [&](Line& l) { return l.SetPolyline(xy.data(), 2, 0); }), 1);
  EXPECT_EQ(FailEachAllocation(line, [&](Line& l) { return l.InsertPoint(xy.data(), 2, 1); }), 1);
  EXPECT_EQ(FailEachAllocation(line, [&](Line& l) { return l.InsertPoint(xy[0], 0); }), 1);
  EXPECT_EQ(FailEachAllocation(line, [&](Line& l) { return l.AppendPoint(xy.data(), 2); }), 1);
  EXPECT_EQ(FailEachAllocation(line, [&](Line& l) { return l.AppendPoint(xy[1]); }), 1);
  const Line other = MakeLine<F>({{5, 5}}, 0);
  // Assignment returns nothing, so the lambda turns the result into the 1 or 0 that
  // FailEachAllocation expects.
  EXPECT_EQ(FailEachAllocation(line, [&](Line& l) {
              l = other;
              return l == other ? 1 : 0;
            }),
            1);

  // The void operations that rebuild the block change nothing when it
  // cannot be had, or (deleting) close up in the old block.
  line = MakeLine<F>({{1, 1}, {2, 2}, {3, 3}}, 1);
  // The failing allocation makes SetPoint, which returns nothing, leave all three points
  // unchanged.
  PlatformFailNextAllocations(1);
  line.SetPoint(xy.data(), 2, 0);
  EXPECT_EQ(PointsOf(line), (Pts{{1, 1}, {2, 2}, {3, 3}}));
  PlatformFailNextAllocations(1);
  // The deletion still takes place without a new block; the old, larger block is kept.
  line.DeletePoint(0, 1);
  EXPECT_EQ(PointsOf(line), (Pts{{2, 2}, {3, 3}}));
  PlatformFailNextAllocations(0);
  // Once allocations succeed again, the append rebuilds the block, and it must again be exactly
  // the size of the points.
  line.AppendPoint(xy[0]);
  EXPECT_EQ(PointsOf(line), (Pts{{2, 2}, {3, 3}, {7, 7}}));
  ExpectExactBlock(line);
}

// ---- Sets ------------------------------------------------------------------------

TYPED_TEST(PolylineFamilyTest, SetConstructionFromPointsAndCounts) {
  using F = TypeParam;
  // A negative count makes an empty member and uses no points, so the fourth member takes the
  // points (3,3) (4,4) (5,5).
  const std::vector<typename F::Point> xy = Points<F>({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
  const int counts[] = {2, 0, -4, 3};
  // The last argument is the combine type, kept as given; members built from counts are open.
  typename F::Set set(xy.data(), counts, 4, 7);
  EXPECT_EQ(set.GetCombineType(), 7);
  EXPECT_EQ(MembersOf(set), (std::vector<Pts>{{{1, 1}, {2, 2}}, {}, {}, {{3, 3}, {4, 4}, {5, 5}}}));
  EXPECT_EQ(set.GetPolyline(3).IsClosedFigure(), 0);
  EXPECT_EQ(set.GetTotalPointNum(), 5);
  // GetPartialPointNum adds up the points of count members from start, clamped to the end: from 2
  // with 100 only members 2 and 3 count, 0 + 3; a start outside the range gives 0.
  EXPECT_EQ(set.GetPartialPointNum(1, 2), 0);
  EXPECT_EQ(set.GetPartialPointNum(2, 100), 3);
  EXPECT_EQ(set.GetPartialPointNum(4, 1), 0);
  EXPECT_EQ(set.GetPartialPointNum(-1, 1), 0);

  // Null counts give empty members; a null point array points (0, 0).
  typename F::Set empties(xy.data(), nullptr, 2, 2);
  EXPECT_EQ(MembersOf(empties), (std::vector<Pts>{{}, {}}));
  // A null point array with counts 2 and 0 makes one member of two (0, 0) points and one empty
  // member.
  typename F::Set zeros(static_cast<const typename F::Point*>(nullptr), counts, 2, 2);
  EXPECT_EQ(MembersOf(zeros), (std::vector<Pts>{{{0, 0}, {0, 0}}, {}}));
  // A negative member count gives no members and no block.
  typename F::Set none(xy.data(), counts, -1, 2);
  EXPECT_EQ(none.GetPolyNum(), 0);
  EXPECT_EQ(none.GetTmpPolyPtr(), nullptr);

  // From members: copies, or empty members for a null array.
  const typename F::Line members[] = {MakeLine<F>({{1, 1}}, 1), MakeLine<F>({{2, 2}}, 0)};
  // Members given as lines are copied deeply, each getting its own point block.
  typename F::Set copied(members, 2, 3);
  EXPECT_TRUE(copied.GetPolyline(0) == members[0]);
  EXPECT_TRUE(copied.GetPolyline(1) == members[1]);
  EXPECT_NE(copied.GetPolyline(0).GetTmpPointPtr(), members[0].GetTmpPointPtr());
  // A null member array with count 2 makes two empty members.
  typename F::Set blank(static_cast<const typename F::Line*>(nullptr), 2, 3);
  EXPECT_EQ(MembersOf(blank), (std::vector<Pts>{{}, {}}));
  // A default set has combine type 2, the same value MakeSet uses by default.
  EXPECT_EQ(typename F::Set().GetCombineType(), 2);
}

// The set's insert, delete and write keep the rules of the point operations, with members in place
// of points.
TYPED_TEST(PolylineFamilyTest, SetMembersInsertDeleteAndWrite) {
  using F = TypeParam;
  using Set = typename F::Set;
  const std::vector<Pts> abc = {{{1, 1}}, {{2, 2}}, {{3, 3}}};
  const typename F::Line pq[] = {MakeLine<F>({{8, 8}}, 1), MakeLine<F>({{9, 9}}, 1)};
  struct Case {
    const char* what;
    int index;
    bool null;
    int count;
    int result;
    std::vector<Pts> after;
  } inserts[] = {
      {"two at 1", 1, false, 2, 1, {{{1, 1}}, {{8, 8}}, {{9, 9}}, {{2, 2}}, {{3, 3}}}},
      {"at the end", 3, false, 1, 1, {{{1, 1}}, {{2, 2}}, {{3, 3}}, {{8, 8}}}},
      {"null at 1", 1, true, 2, 1, {{{1, 1}}, {{2, 2}}, {{3, 3}}, {{2, 2}}, {{3, 3}}}},
      {"null at 2", 2, true, 2, 1, {{{1, 1}}, {{2, 2}}, {{3, 3}}, {}, {{3, 3}}}},
      {"null at the end", 3, true, 1, 1, {{{1, 1}}, {{2, 2}}, {{3, 3}}, {}}},
      {"index past the end", 4, false, 1, 0, abc},
      {"count 0", 0, false, 0, 0, abc},
      {"count beyond int", 0, false, INT_MAX, 0, abc},
  };
  // Every case starts from a fresh set of three one-point members.
  for (const auto& c : inserts) {
    SCOPED_TRACE(c.what);
    Set set = MakeSet<F>(abc);
    // With a null source, inserting two at 2 moves member 2 to place 4, place 2 keeps its copy of
    // (3,3), and place 3, beyond the old end, is an empty member.
    EXPECT_EQ(set.InsertPolyline(c.null ? static_cast<const typename F::Line*>(nullptr) : pq, c.count, c.index), c.result);
    EXPECT_EQ(MembersOf(set), c.after);
  }
  struct Delete {
    int start, count;
    std::vector<Pts> after;
  } deletes[] = {{1, 5, {{{1, 1}}}}, {0, 3, {}}, {3, 1, abc}, {0, 0, abc}, {-2, 3, abc}};
  // Deleting clamps to the end ({1, 5} keeps only member 0), and a negative start deletes nothing
  // even if its range would reach members.
  for (const auto& c : deletes) {
    SCOPED_TRACE(testing::Message() << "delete " << c.start << ", " << c.count);
    Set set = MakeSet<F>(abc);
    set.DeletePolyline(c.start, c.count);
    EXPECT_EQ(MembersOf(set), c.after);
    // When the last member goes, the member block is freed as well.
    if (c.after.empty()) {
      EXPECT_EQ(set.GetTmpPolyPtr(), nullptr);
    }
  }
  Set set = MakeSet<F>(abc);
  set.DeletePolyline(0);
  // After deleting member 0, two members remain, so only pq[0] is written, to member 1.
  set.SetPolyline(pq, 5, 1);  // cut at the last member
  EXPECT_EQ(MembersOf(set), (std::vector<Pts>{{{2, 2}}, {{8, 8}}}));
  // Index 2 equals the member count, so writing pq[0] there does nothing and only the write to
  // member 0 lands.
  set.SetPolyline(pq[1], 0);
  set.SetPolyline(pq[0], 2);
  EXPECT_EQ(MembersOf(set), (std::vector<Pts>{{{9, 9}}, {{8, 8}}}));
  EXPECT_EQ(set.AppendPolyline(pq[0]), 1);
  EXPECT_EQ(set.AppendPolyline(pq, 2), 1);
  EXPECT_EQ(set.InsertPolyline(pq[1], 0), 1);
  EXPECT_EQ(set.GetPolyNum(), 6);
  // A closed member of one point has no segments, so six such members give 0.
  EXPECT_EQ(set.GetLineSegNum(), 0);  // one point each
  set.RemoveAll();
  EXPECT_EQ(set.GetPolyNum(), 0);
  EXPECT_EQ(set.GetTmpPolyPtr(), nullptr);
}

// As with points, a member source inside the set's own block is read before the block changes.
TYPED_TEST(PolylineFamilyTest, SetSourcesInTheirOwnBlock) {
  using F = TypeParam;
  const std::vector<Pts> abc = {{{1, 1}}, {{2, 2}}, {{3, 3}}};
  {
    typename F::Set set = MakeSet<F>(abc);
    // The combine type passed with the members replaces the old one.
    EXPECT_EQ(set.SetPolyPolyline(set.GetTmpPolyPtr() + 1, 2, 4), 1);
    EXPECT_EQ(MembersOf(set), (std::vector<Pts>{{{2, 2}}, {{3, 3}}}));
    EXPECT_EQ(set.GetCombineType(), 4);
  }
  {
    typename F::Set set = MakeSet<F>(abc);
    // The result shows the three old members were copied before members 1 and 2 moved up.
    EXPECT_EQ(set.InsertPolyline(set.GetTmpPolyPtr(), 3, 1), 1);
    EXPECT_EQ(MembersOf(set), (std::vector<Pts>{{{1, 1}}, {{1, 1}}, {{2, 2}}, {{3, 3}}, {{2, 2}}, {{3, 3}}}));
  }
  {
    typename F::Set set = MakeSet<F>(abc);
    // The reference to member 0 points into the block that the append reallocates.
    EXPECT_EQ(set.AppendPolyline(set.GetPolyline(0)), 1);
    EXPECT_EQ(MembersOf(set), (std::vector<Pts>{{{1, 1}}, {{2, 2}}, {{3, 3}}, {{1, 1}}}));
  }
  {
    typename F::Set set = MakeSet<F>(abc);
    // The ranges overlap and, as with points, the result is what a move gives.
    set.SetPolyline(set.GetTmpPolyPtr(), 2, 1);
    EXPECT_EQ(MembersOf(set), (std::vector<Pts>{{{1, 1}}, {{1, 1}}, {{2, 2}}}));
  }
  {
    typename F::Set set = MakeSet<F>(abc, 5);
    const typename F::Set& self = set;
    // Self-assignment keeps the members and the combine type 5.
    set = self;
    EXPECT_EQ(MembersOf(set), abc);
    EXPECT_EQ(set.GetCombineType(), 5);
  }
}

// The set has three members, the middle one empty, with 5 points in all.
TYPED_TEST(PolylineFamilyTest, SetHandsOutMembersAndPoints) {
  using F = TypeParam;
  using Line = typename F::Line;
  using Point = typename F::Point;
  const typename F::Set set = MakeSet<F>({{{1, 1}, {2, 2}}, {}, {{3, 3}, {4, 4}, {5, 5}}});

  Line into[2];
  // The copy into a caller's array clamps to the two members from index 1, and each copy keeps its
  // closed flag.
  set.GetPolyline(into, 5, 1);
  EXPECT_EQ(PointsOf(into[0]), Pts{});
  EXPECT_EQ(PointsOf(into[1]), (Pts{{3, 3}, {4, 4}, {5, 5}}));
  EXPECT_EQ(into[1].IsClosedFigure(), 1);

  Line* members = nullptr;
  // The pointer form allocates a block of three lines for the nine asked for and deep-copies each
  // member.
  ASSERT_EQ(set.GetPolyline(&members, 9, 0), 1);
  ASSERT_NE(members, nullptr);
  EXPECT_EQ(GlobalSize(GlobalHandle(members)), 3 * sizeof(Line));
  EXPECT_EQ(PointsOf(members[2]), (Pts{{3, 3}, {4, 4}, {5, 5}}));
  EXPECT_NE(members[2].GetTmpPointPtr(), set.GetTmpPolyPtr()[2].GetTmpPointPtr());
  // ReleasePolylines frees both each member's points and the block of lines; leaving either would
  // fail the fixture's block count.
  F::Set::ReleasePolylines(members, 3);  // with the members' own points

  Line sentinel;
  members = &sentinel;
  // A start outside the range leaves the pointer alone; a count of 0 sets it to null, as with
  // points.
  EXPECT_EQ(set.GetPolyline(&members, 1, 3), 1);
  EXPECT_EQ(members, &sentinel);
  EXPECT_EQ(set.GetPolyline(&members, 0, 0), 1);
  EXPECT_EQ(members, nullptr);
  F::Set::ReleasePolylines(static_cast<Line*>(nullptr), 0);

  Point points[5];
  int counts[3] = {-1, -1, -1};
  // The point and count form fills one count for each member copied, here 0 and 3, and leaves
  // counts[2] untouched.
  set.GetPolyline(points, counts, 2, 1);
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(counts[2], -1);
  EXPECT_EQ(PointsOf(points, 3), (Pts{{3, 3}, {4, 4}, {5, 5}}));

  // The counts array holds one count for each member copied.
  Point* pointBlock = nullptr;
  int* countBlock = nullptr;
  // The count block holds one int per member and the point block holds the points of all of them,
  // 2 + 0 + 3 = 5.
  ASSERT_EQ(set.GetPolyline(&pointBlock, &countBlock, 10, 0), 1);
  EXPECT_EQ(GlobalSize(GlobalHandle(countBlock)), 3 * sizeof(int));
  EXPECT_EQ(GlobalSize(GlobalHandle(pointBlock)), 5 * sizeof(Point));
  EXPECT_EQ((std::vector<int>(countBlock, countBlock + 3)), (std::vector<int>{2, 0, 3}));
  EXPECT_EQ(PointsOf(pointBlock, 5), (Pts{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
  GlobalFree(GlobalHandle(pointBlock));
  GlobalFree(GlobalHandle(countBlock));

  // A member without points: no point block, one count.
  ASSERT_EQ(set.GetPolyline(&pointBlock, &countBlock, 1, 1), 1);
  EXPECT_EQ(pointBlock, nullptr);
  ASSERT_NE(countBlock, nullptr);
  EXPECT_EQ(countBlock[0], 0);
  GlobalFree(GlobalHandle(countBlock));

  Point pointSentinel{};
  int countSentinel = 0;
  pointBlock = &pointSentinel;
  countBlock = &countSentinel;
  // A start outside the range leaves both pointers alone; a negative count still succeeds and sets
  // both to null.
  EXPECT_EQ(set.GetPolyline(&pointBlock, &countBlock, 1, 3), 1);
  EXPECT_EQ(pointBlock, &pointSentinel);
  EXPECT_EQ(countBlock, &countSentinel);
  EXPECT_EQ(set.GetPolyline(&pointBlock, &countBlock, -2, 0), 1);
  EXPECT_EQ(pointBlock, nullptr);
  EXPECT_EQ(countBlock, nullptr);
  // A null place for either pointer is refused, with 0.
  EXPECT_EQ(set.GetPolyline(&pointBlock, static_cast<int**>(nullptr), 1, 0), 0);

  // Failing the first or second allocation gives 0 and sets both pointers to null, unlike the
  // single-block point copy, which leaves the pointer alone.
  for (int failing = 1; failing <= 2; ++failing) {
    PlatformFailNthNextAllocation(failing);
    pointBlock = &pointSentinel;
    countBlock = &countSentinel;
    EXPECT_EQ(set.GetPolyline(&pointBlock, &countBlock, 3, 0), 0);
    EXPECT_EQ(pointBlock, nullptr);
    EXPECT_EQ(countBlock, nullptr);
  }
  // Copying members fails at any of its allocations without a leak.
  for (int failing = 1; failing <= 3; ++failing) {
    // Three allocations can fail here: the block of lines and the point blocks of the two members
    // with points; each failure leaves the sentinel in place and no block behind.
    PlatformFailNthNextAllocation(failing);
    members = &sentinel;
    EXPECT_EQ(set.GetPolyline(&members, 3, 0), 0);
    EXPECT_EQ(members, &sentinel);
  }
  PlatformFailNthNextAllocation(0);
}

// An index outside the range gives a spare line held by the set rather than a member.
TYPED_TEST(PolylineFamilyTest, MemberOutsideTheRangeIsAnEmptiedSpare) {
  using F = TypeParam;
  typename F::Set set = MakeSet<F>({{{1, 1}}});
  // The spare is handed out empty and open; whatever is put into it stays only until it is handed
  // out again.
  typename F::Line& spare = set.GetPolyline(1);
  EXPECT_EQ(spare.GetPointNum(), 0);
  spare.AppendPoint(F::Pt(5, 5));
  spare.SetClose(1);
  // Index -1 hands out the same spare as index 1, emptied again and with its closed flag cleared.
  typename F::Line& again = set.GetPolyline(-1);
  EXPECT_EQ(&again, &spare);
  EXPECT_EQ(again.GetPointNum(), 0);
  EXPECT_EQ(again.IsClosedFigure(), 0);
  // These points stay in the spare until the set is destroyed, and the fixture's block count shows
  // that they are freed then.
  spare.AppendPoint(F::Pt(6, 6));  // freed with the set
  EXPECT_EQ(set.GetPolyNum(), 1);
  EXPECT_EQ(&set.GetPolyline(0), set.GetTmpPolyPtr());
  // The spare is not counted among the members, and copying the set does not carry it over.
  typename F::Set copy(set);  // the spare is no member
  EXPECT_EQ(copy.GetPolyNum(), 1);
}

// Set equality compares the combine type and every member in order, empty ones included.
TYPED_TEST(PolylineFamilyTest, SetEqualityFrameAndBorder) {
  using F = TypeParam;
  const typename F::Set a = MakeSet<F>({Square(0, 0, 10, 10), {}, Square(20, -5, 30, 5)}, 3);
  EXPECT_TRUE(a == MakeSet<F>({Square(0, 0, 10, 10), {}, Square(20, -5, 30, 5)}, 3));
  EXPECT_TRUE(a != MakeSet<F>({Square(0, 0, 10, 10), {}, Square(20, -5, 30, 5)}, 2));
  // Dropping the empty member makes the sets unequal even though the points are the same.
  EXPECT_TRUE(a != MakeSet<F>({Square(0, 0, 10, 10), Square(20, -5, 30, 5)}, 3));

  // The frame covers every member: x from 0 to 30, y from -5 to 10.
  const typename F::Rect r = a.GetFrameRect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, -5);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 10);
  // A set whose members have no points gives a frame whose edges sum to 0.
  const typename F::Rect none = MakeSet<F>({{}, {}}).GetFrameRect();
  EXPECT_EQ(none.left + none.top + none.right + none.bottom, 0);

  int member = -1, segment = -1;
  // The outputs are zero-based: (20, 0) lies on the closing edge from (20, 5) to (20, -5) of the
  // third member, index 2, which is its segment 3.
  EXPECT_EQ(a.PtInBorder(F::Pt(20, 0), 0.5, &member, &segment), 1);
  EXPECT_EQ(member, 2);
  EXPECT_EQ(segment, 3);
  EXPECT_EQ(a.PtInBorder(F::Pt(10, 10), 0.0, nullptr, nullptr), 1);
  member = segment = -1;
  // The point (15, 0) lies between the squares, 5 from each, so it misses; the outputs keep their
  // -1 values.
  EXPECT_EQ(a.PtInBorder(F::Pt(15, 0), 1.0, &member, &segment), 0);
  EXPECT_EQ(member, -1);
  EXPECT_EQ(segment, -1);
  // The two squares have four segments each and the empty member has none: 8 in all.
  EXPECT_EQ(a.GetLineSegNum(), 8);
}

// In a set, one allocation makes the member block and one more makes each member's points, so the
// expected counts below follow from the members involved.
TYPED_TEST(PolylineFamilyTest, SetAllocatingOperationsFailWithNothingChanged) {
  using F = TypeParam;
  using Set = typename F::Set;
  const typename F::Line pq[] = {MakeLine<F>({{8, 8}, {8, 9}}, 1), MakeLine<F>({{9, 9}}, 1)};
  const Set other = MakeSet<F>({{{4, 4}}, {{5, 5}, {6, 6}}}, 9);
  Set set = MakeSet<F>({{{1, 1}}, {{2, 2}, {2, 3}}, {{3, 3}}});
  // A block for the members and one for each member's points.
  EXPECT_EQ(FailEachAllocation(set, [&](Set& s) { return s.SetPolyPolyline(pq, 2, 4); }), 3);
  // Inserting from pq: one block for the members and one for each of the two new members' points,
  // 3.
  EXPECT_EQ(FailEachAllocation(set, [&](Set& s) { return s.InsertPolyline(pq, 2, 1); }), 3);
  // With a null source the new places keep copies of the moved members (2,2)-(2,3) and (3,3),
  // whose points also need blocks: again 3.
  EXPECT_EQ(FailEachAllocation(set, [&](Set& s) { return s.InsertPolyline(static_cast<const typename F::Line*>(nullptr), 2, 1); }), 3);
  // Appending one member: the member block plus that member's points, 2.
  EXPECT_EQ(FailEachAllocation(set, [&](Set& s) { return s.AppendPolyline(pq[0]); }), 2);
  // Assignment from other: its two members plus the member block, 3.
  EXPECT_EQ(FailEachAllocation(set, [&](Set& s) {
              s = other;
              return s == other ? 1 : 0;
            }),
            3);
  // After the assignment above, set equals other; SetPolyline returns nothing, so equality to this
  // copy is the only sign that a failure changed nothing.
  const Set before(set);
  for (int failing = 1; failing <= 3; ++failing) {
    PlatformFailNthNextAllocation(failing);
    set.SetPolyline(pq, 2, 0);
    EXPECT_TRUE(set == before);
  }
  PlatformFailNthNextAllocation(0);
  // Deleting closes up in the old block when no smaller one can be had.
  PlatformFailNextAllocations(1);
  // The set is still other's two members, so deleting member 0 leaves (5,5) (6,6).
  set.DeletePolyline(0);
  EXPECT_EQ(MembersOf(set), (std::vector<Pts>{{{5, 5}, {6, 6}}}));
}

// ---- Plain polylines ---------------------------------------------------------------

TYPED_TEST(PolylineFamilyTest, PlainPolylines) {
  using F = TypeParam;
  using Plain = typename F::Plain;
  // The plain polylines follow simpler rules: points with no block checks, and a closed flag that
  // copies do not carry.
  const std::vector<typename F::Point> abc = Points<F>({{1, 1}, {2, 2}, {3, 3}});
  // Built from points and a count, a plain polyline is open.
  Plain plain(abc.data(), 3);
  EXPECT_EQ(PointsOf(plain), (Pts{{1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(plain.IsClosedFigure(), 0);
  // Unlike the polylines above, an index outside the range gives point 0, while an empty plain
  // polyline gives (0, 0).
  EXPECT_EQ(Xy(plain.GetPoint(7)), (pellax_test::XY{1, 1}));  // point 0
  EXPECT_EQ(Xy(Plain().GetPoint(0)), (pellax_test::XY{0, 0}));
  EXPECT_EQ(PointsOf(Plain(static_cast<const typename F::Point*>(nullptr), 2)), (Pts{{0, 0}, {0, 0}}));

  // SetPolyline takes the closed flag, and the flag is then set.
  plain.SetPolyline(abc.data(), 2, 1);
  EXPECT_EQ(plain.IsClosedFigure(), 1);
  const Plain copy(plain);
  EXPECT_EQ(PointsOf(copy), (Pts{{1, 1}, {2, 2}}));
  // Copying and assigning make open polylines, so the assigned one equals the copy but not its
  // closed source.
  EXPECT_EQ(copy.IsClosedFigure(), 0);  // copies are open
  Plain assigned;
  assigned = plain;
  EXPECT_EQ(assigned.IsClosedFigure(), 0);
  EXPECT_TRUE(assigned == copy);
  EXPECT_TRUE(assigned != plain);

  // Growing the count adds (0, 0) points; shrinking cuts from the end.
  plain.SetPointNum(4);
  EXPECT_EQ(PointsOf(plain), (Pts{{1, 1}, {2, 2}, {0, 0}, {0, 0}}));
  plain.SetPointNum(1);
  EXPECT_EQ(PointsOf(plain), (Pts{{1, 1}}));
  // A negative count leaves no points.
  plain.SetPointNum(-1);
  EXPECT_EQ(plain.GetPointNum(), 0);

  plain.SetPolyline(abc.data(), 3, 0);
  // Inserting (1,1) (2,2) at 1 into (1,1) (2,2) (3,3) gives (1,1) (1,1) (2,2) (2,2) (3,3).
  plain.InsertPoint(abc.data(), 2, 1);
  EXPECT_EQ(PointsOf(plain), (Pts{{1, 1}, {1, 1}, {2, 2}, {2, 2}, {3, 3}}));
  plain.InsertPoint(abc.data(), 1, 6);  // past the end: nothing
  plain.DeletePoint(1, 2);
  plain.AppendPoint(abc.data() + 2, 1);
  EXPECT_EQ(PointsOf(plain), (Pts{{1, 1}, {2, 2}, {3, 3}, {3, 3}}));
  plain.SetPoint(F::Pt(9, 9), 3);
  // Writing five points from index 2 is clamped to the two places left, giving (1,1) (2,2) (1,1)
  // (2,2) before the offset.
  plain.SetPoint(abc.data(), 5, 2);
  plain.OffsetPoly(1, 1);
  EXPECT_EQ(PointsOf(plain), (Pts{{2, 2}, {3, 3}, {2, 2}, {3, 3}}));
  std::vector<typename F::Point> out(2, F::Pt(0, 0));
  // Only one point remains from index 3, so out[1] keeps (0, 0).
  plain.GetPoint(out.data(), 5, 3);
  EXPECT_EQ(PointsOf(out.data(), 2), (Pts{{3, 3}, {0, 0}}));
  // A source inside the plain polyline itself.
  const Plain& self = plain;
  // Self-assignment and a point read from the polyline itself must leave the points intact.
  plain = self;
  plain.SetPoint(plain.GetPoint(0), 1);
  EXPECT_EQ(PointsOf(plain), (Pts{{2, 2}, {2, 2}, {2, 2}, {3, 3}}));
}

// ToPolyline carries the points and the closed flag, and a CPolylineEx built back from the plain
// polyline equals the original.
TEST(CPolylineEx, ConvertsToAndFromThePlainPolyline) {
  CPolylineEx line = MakeLine<IntFamily>({{1, 2}, {3, 4}}, 1);
  CPolyline plain;
  // The plain polyline keeps the closed flag here, unlike a copy between plain polylines.
  line.ToPolyline(plain);
  EXPECT_EQ(PointsOf(plain), (Pts{{1, 2}, {3, 4}}));
  EXPECT_EQ(plain.IsClosedFigure(), 1);
  EXPECT_TRUE(CPolylineEx(plain) == line);
}

// ---- Regions and drawing -----------------------------------------------------------

TYPED_TEST(PolylineFamilyTest, PtInPolylineByThePixelCentre) {
  using F = TypeParam;
  // The square (0, 0) .. (10, 10) holds the pixels 0 .. 9 across and down.
  struct Case {
    // Point (x, y) is tested at the centre of its pixel, so (10, 5) lies past the right edge at 10
    // and (9, 9) lies inside.
    Pts points;
    int closed;
    int x, y;
    int fillMode;
    int inside;
  } cases[] = {
      {Square(0, 0, 10, 10), 1, 0, 0, ALTERNATE, 1},
      {Square(0, 0, 10, 10), 1, 9, 9, WINDING, 1},
      {Square(0, 0, 10, 10), 1, 10, 5, ALTERNATE, 0},
      {Square(0, 0, 10, 10), 1, 5, 10, ALTERNATE, 0},
      {Square(0, 0, 10, 10), 1, -1, 5, ALTERNATE, 0},
      {Square(0, 0, 10, 10), 0, 5, 5, ALTERNATE, 0},  // open: no inside even within the outline
      {Square(0, 0, 10, 10), 1, 5, 5, 0, 0},          // no such fill mode
      {Square(0, 0, 10, 10), 1, 5, 5, 3, 0},
      {{{0, 0}, {10, 10}}, 1, 5, 5, ALTERNATE, 0},    // fewer than 3 points
      // A square wound twice (the outer edge, then the inner one the same
      // way round): inside the inner one the winding number is 2.
      {{{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}},
       1, 15, 15, ALTERNATE, 0},
      {{{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}},
       1, 15, 15, WINDING, 1},
      {{{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}},
       1, 5, 15, ALTERNATE, 1},
  };
  // Fill modes other than ALTERNATE and WINDING, open outlines and outlines of fewer than three
  // points all give 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points.size() << " points, (" << c.x << ", " << c.y << "), mode "
                                    << c.fillMode);
    // The doubly wound square shows the fill modes differ: inside the inner square the crossing
    // count is even, so ALTERNATE gives 0, while the winding number 2 is nonzero, so WINDING gives
    // 1.
    EXPECT_EQ(MakeLine<F>(c.points, c.closed).PtInPolyline(F::Pt(c.x, c.y), c.fillMode), c.inside);
  }
}

// MakeSet closes each square and uses combine type 2.
TYPED_TEST(PolylineFamilyTest, SetIsInsideAnOddNumberOfMembers) {
  using F = TypeParam;
  // Nested squares: the point (25, 25) lies in all three, (12, 12) in two,
  // (2, 2) in one, (45, 45) in none.
  const typename F::Set set = MakeSet<F>({Square(0, 0, 50, 50), Square(10, 10, 40, 40), Square(20, 20, 30, 30)});
  // The point (55, 55) lies in no square; (12, 12) in two gives 0 even with WINDING.
  struct Case {
    int x, y, inside;
  } cases[] = {{25, 25, 1}, {12, 12, 0}, {2, 2, 1}, {55, 55, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    // Both fill modes must give the same answer, since each square alone is inside by either rule
    // and the set then counts members.
    EXPECT_EQ(set.PtInPolyline(F::Pt(c.x, c.y), ALTERNATE), c.inside);
    EXPECT_EQ(set.PtInPolyline(F::Pt(c.x, c.y), WINDING), c.inside);
  }
}

// A rectangle touches when a point lies inside it or on its border, when a segment crosses it, or,
// with the corner test on, when it lies wholly inside a closed outline.
TYPED_TEST(PolylineFamilyTest, IsRectIntersectPointsCornersAndSegments) {
  using F = TypeParam;
  const Pts big = Square(0, 0, 100, 100);
  struct Case {
    const char* what;
    Pts points;
    int closed;
    CdRect rc;
    int corner;
    int touch;
  } cases[] = {
      {"a point inside", {{5, 5}, {200, 200}}, 0, CdRect(0, 0, 10, 10), 0, 1},
      {"a point on the border", {{10, 5}, {200, 200}}, 0, CdRect(0, 0, 10, 10), 0, 1},
      {"wholly inside, corner test", big, 1, CdRect(40, 40, 60, 60), 1, 1},
      {"wholly inside, no corner test", big, 1, CdRect(40, 40, 60, 60), 0, 0},
      {"wholly inside an open outline", big, 0, CdRect(40, 40, 60, 60), 1, 0},
      {"a segment crosses", {{-5, 5}, {15, 5}}, 0, CdRect(0, 0, 10, 10), 0, 1},
      {"the closing edge crosses", {{-5, 5}, {-5, -20}, {20, -20}, {20, 5}}, 1, CdRect(0, 0, 10, 10), 0, 1},
      {"the missing closing edge", {{-5, 5}, {-5, -20}, {20, -20}, {20, 5}}, 0, CdRect(0, 0, 10, 10), 0, 0},
      {"apart", big, 1, CdRect(200, 200, 210, 210), 1, 0},
  };
  // The closing edge counts only when the figure is closed; an open outline has no inside for the
  // corner test either.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument, ALTERNATE, is the fill mode for the inside test.
    EXPECT_EQ(MakeLine<F>(c.points, c.closed).IsRectIntersect(c.rc, c.corner, ALTERNATE), c.touch);
  }
  // A set: any member, with the corner test on.
  const typename F::Set set = MakeSet<F>({Square(200, 200, 210, 210), big});
  // The set's call without the extra arguments finds the rectangle inside the second member, so
  // its corner test is on.
  EXPECT_EQ(set.IsRectIntersect(CdRect(40, 40, 60, 60)), 1);
  EXPECT_EQ(set.IsRectIntersect(CdRect(150, 150, 160, 160)), 0);
  // An empty set touches nothing.
  EXPECT_EQ(typename F::Set().IsRectIntersect(CdRect(0, 0, 10, 10)), 0);
}

namespace {

// A memory DC whose drawing calls are recorded, its current position at
// (-3, 4) so that moving back can be seen.
class RecordedDc {
 public:
  // The current position is set before recording starts, so the move does not appear among the
  // calls.
  RecordedDc() {
    dc_.CreateCompatibleDC(nullptr);
    // Drawing must end with the position back at (-3, 4); these values make that visible in the
    // record and through Position.
    MoveToEx(dc_.GetSafeHdc(), -3, 4, nullptr);
    PlatformRecordDrawCalls(TRUE);
  }
  // Recording stops with the object, so later drawing is not recorded.
  ~RecordedDc() { PlatformRecordDrawCalls(FALSE); }
  CDC* Get() { return &dc_; }
  POINT Position() const {
    POINT p{0, 0};
    GetCurrentPositionEx(dc_.GetSafeHdc(), &p);
    return p;
  }
  // Each call as its kind and points (a move as its one point).
  std::vector<std::pair<int, Pts>> Calls() const {
    // Each recorded call becomes its kind and its points, so whole sequences can be compared with
    // the expected ones.
    std::vector<std::pair<int, Pts>> out;
    // A move is recorded with its own x and y, not a point list, so it is turned into a one-point
    // list here.
    for (const PlatformDrawCall& c : PlatformDrawCalls()) {
      if (c.kind == PLATFORM_DRAW_MOVETO)
        out.push_back({c.kind, Pts{{c.x, c.y}}});
      else
        out.push_back({c.kind, PointsOf(c.points.data(), static_cast<int>(c.points.size()))});
    }
    return out;
  }

 private:
  CDC dc_;
};

}  // namespace

// A closed figure is drawn as the polyline, then a line from the last point back to the first, and
// the old position is restored.
TYPED_TEST(PolylineFamilyTest, DrawFrameThroughTheRecordOfCalls) {
  using F = TypeParam;
  using Calls = std::vector<std::pair<int, Pts>>;
  const Pts tri = {{0, 0}, {10, 0}, {0, 10}};
  struct Case {
    const char* what;
    Pts points;
    int closed;
    Calls calls;
  } cases[] = {
      {"closed", tri, 1,
       {{PLATFORM_DRAW_POLYLINE, tri},
        {PLATFORM_DRAW_MOVETO, {{0, 10}}},
        {PLATFORM_DRAW_LINETO, {{0, 10}, {0, 0}}},
        {PLATFORM_DRAW_MOVETO, {{-3, 4}}}}},
      {"open", tri, 0, {{PLATFORM_DRAW_POLYLINE, tri}}},
      {"closed of two points", {{0, 0}, {5, 5}}, 1, {{PLATFORM_DRAW_POLYLINE, {{0, 0}, {5, 5}}}}},
      {"one point", {{1, 1}}, 1, {}},
  };
  // Each case gets a fresh recording DC, so its record holds only that case's calls.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedDc dc;
    MakeLine<F>(c.points, c.closed).DrawFrame(dc.Get());
    EXPECT_EQ(dc.Calls(), c.calls);
    // Every case, including the ones that draw nothing, must leave the position at (-3, 4).
    EXPECT_EQ(pellax_test::Xy(dc.Position()), (pellax_test::XY{-3, 4}));
  }
  RecordedDc dc;
  // The expected record below holds only the set's calls, so neither a null pointer nor a CDC with
  // no DC created draws anything.
  MakeLine<F>(tri, 1).DrawFrame(nullptr);
  CDC none;
  MakeLine<F>(tri, 1).DrawFrame(&none);
  // The members are drawn in order and the empty one is skipped; although MakeSet closes them,
  // two-point members get no closing line.
  MakeSet<F>({{{1, 1}, {2, 2}}, {}, {{3, 3}, {4, 4}}}).DrawFrame(dc.Get());  // members in order
  EXPECT_EQ(dc.Calls(), (Calls{{PLATFORM_DRAW_POLYLINE, {{1, 1}, {2, 2}}}, {PLATFORM_DRAW_POLYLINE, {{3, 3}, {4, 4}}}}));
}
