// Rectangle helpers of the base types.
#include <gtest/gtest.h>

#include <climits>

#include "platform/windef.h"

namespace {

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
    RECT r = c.rect;
    EXPECT_EQ(OffsetRect(&r, c.dx, c.dy), TRUE);
    EXPECT_EQ(r.left, c.moved.left);
    EXPECT_EQ(r.top, c.moved.top);
    EXPECT_EQ(r.right, c.moved.right);
    EXPECT_EQ(r.bottom, c.moved.bottom);
  }
  EXPECT_EQ(OffsetRect(nullptr, 1, 1), FALSE);
}

}  // namespace
