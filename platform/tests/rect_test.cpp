// Rectangle helpers of the base types.
#include <gtest/gtest.h>

#include <climits>

#include "platform/windef.h"

namespace {

// Each case moves a copy of its rectangle and checks all four fields: {1, 2, 3, 4} moved by 10,
// -20 gives 11, -18, 13, -16.
TEST(OffsetRect, MovesBothCornersAndWrapsAtTheIntegerRange) {
  struct Case {
    RECT rect;
    int dx, dy;
    RECT moved;
  } cases[] = {
      {{1, 2, 3, 4}, 10, -20, {11, -18, 13, -16}},
      {{-5, -5, 5, 5}, 0, 0, {-5, -5, 5, 5}},
      // Sums beyond the range wrap rather than overflow.
      {{INT_MAX, 0, INT_MIN, 0}, 1, -1, {INT_MIN, -1, INT_MIN + 1, -1}},
      {{0, INT_MIN, 0, INT_MAX}, INT_MIN, -1, {INT_MIN, INT_MAX, INT_MIN, INT_MAX - 1}},
  };
  for (const Case& c : cases) {
    // OffsetRect changes the rectangle in place, so each case works on a copy and the table stays
    // as written.
    RECT r = c.rect;
    EXPECT_EQ(OffsetRect(&r, c.dx, c.dy), TRUE);
    EXPECT_EQ(r.left, c.moved.left);
    EXPECT_EQ(r.top, c.moved.top);
    EXPECT_EQ(r.right, c.moved.right);
    EXPECT_EQ(r.bottom, c.moved.bottom);
  }
  // A null rectangle is refused with FALSE.
  EXPECT_EQ(OffsetRect(nullptr, 1, 1), FALSE);
}

}  // namespace

TEST(IntersectRect, OverlapOrTheEmptyRectangle) {
  struct Case {
    RECT a, b, out;
    BOOL meets;
  } cases[] = {
      {{0, 0, 10, 10}, {5, -5, 20, 7}, {5, 0, 10, 7}, TRUE},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, FALSE},  // touching edges share no pixel
      {{0, 0, 10, 10}, {3, 3, 3, 8}, {0, 0, 0, 0}, FALSE},     // an empty one meets nothing
      {{-5, -5, 5, 5}, {-10, -10, 10, 10}, {-5, -5, 5, 5}, TRUE},
  };
  for (const Case& c : cases) {
    // Seeded with non-zero values, so a FALSE case shows that {0, 0, 0, 0} is written rather than
    // the old contents left in place.
    RECT out{1, 2, 3, 4};
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.meets);
    EXPECT_EQ(out.left, c.out.left);
    EXPECT_EQ(out.top, c.out.top);
    EXPECT_EQ(out.right, c.out.right);
    EXPECT_EQ(out.bottom, c.out.bottom);
  }
  RECT out;
  EXPECT_FALSE(IntersectRect(&out, nullptr, &cases[0].a));
  // A null pointer counts as empty.
  EXPECT_TRUE(IsRectEmpty(nullptr));
  EXPECT_FALSE(IsRectEmpty(&cases[0].a));
}
