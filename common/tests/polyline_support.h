#pragma once
// The two polyline families side by side, so that one typed test runs over
// both, and the helpers their tests share.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pellax/dpolyline.h"
#include "pellax/polyline.h"
#include "platform/memory.h"

namespace pellax_test {

struct IntFamily {
  using Line = CPolylineEx;
  using Set = CPolyPolyline;
  using Plain = CPolyline;
  using Point = POINT;
  using Rect = RECT;
  static Point Pt(int x, int y) { return POINT{x, y}; }
};

struct DoubleFamily {
  using Line = CdPolylineEx;
  using Set = CdPolyPolyline;
  using Plain = CdPolyline;
  using Point = tagDPOINT;
  using Rect = tagDRECT;
  static Point Pt(int x, int y) { return tagDPOINT{static_cast<double>(x), static_cast<double>(y)}; }
};

using XY = std::pair<double, double>;
using Pts = std::vector<XY>;

inline XY Xy(POINT p) { return {p.x, p.y}; }
inline XY Xy(tagDPOINT p) { return {p.x, p.y}; }

// The points of a polyline, a plain polyline or an array.
template <class Line>
Pts PointsOf(const Line& line) {
  Pts out;
  for (int k = 0; k < line.GetPointNum(); ++k) out.push_back(Xy(line.GetPoint(k)));
  return out;
}
template <class P>
Pts PointsOf(const P* points, int count) {
  Pts out;
  for (int k = 0; k < count; ++k) out.push_back(Xy(points[k]));
  return out;
}

// The family's points from integer pairs.
template <class F>
std::vector<typename F::Point> Points(const Pts& xy) {
  std::vector<typename F::Point> out;
  for (const XY& p : xy) out.push_back(F::Pt(static_cast<int>(p.first), static_cast<int>(p.second)));
  return out;
}

template <class F>
typename F::Line MakeLine(const Pts& xy, int closed) {
  const std::vector<typename F::Point> points = Points<F>(xy);
  return typename F::Line(points.data(), static_cast<int>(points.size()), closed);
}

// The members' points, one list each.
template <class Set>
std::vector<Pts> MembersOf(const Set& set) {
  std::vector<Pts> out;
  for (int k = 0; k < set.GetPolyNum(); ++k) out.push_back(PointsOf(set.GetTmpPolyPtr()[k]));
  return out;
}

template <class F>
typename F::Set MakeSet(const std::vector<Pts>& members, int combineType = 2) {
  typename F::Set set;
  for (const Pts& m : members) set.AppendPolyline(MakeLine<F>(m, 1));
  set.SetCombineType(combineType);
  return set;
}

// Four corners of a rectangle as a closed polyline.
inline Pts Square(int left, int top, int right, int bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// Every global block is back at the end of each test, and no failure hook
// stays armed.
class BlockCountTest : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = PlatformLiveBlockCount(); }
  void TearDown() override {
    PlatformFailNextAllocations(0);
    PlatformFailNthNextAllocation(0);
    EXPECT_EQ(PlatformLiveBlockCount(), blocks_);
  }
  long blocks_ = 0;
};

// Runs op with the n-th allocation failing, for n = 1, 2, ... until op runs
// through without reaching the armed failure; each failed run must give 0
// and leave the object equal to what it was.  Returns how many allocations
// op made when it ran through.
template <class Object, class Op>
int FailEachAllocation(Object& object, Op op) {
  for (int n = 1;; ++n) {
    const Object before(object);
    PlatformFailNthNextAllocation(n);
    const int result = op(object);
    const bool ranThrough = PlatformFailNthNextAllocation(0) > 0;
    if (ranThrough) {
      EXPECT_EQ(result, 1) << "with no failure";
      return n - 1;
    }
    EXPECT_EQ(result, 0) << "allocation " << n << " failed";
    EXPECT_TRUE(object == before) << "allocation " << n << " failed";
    if (result != 0 || !(object == before)) return -1;
  }
}

}  // namespace pellax_test
