/*
 * Tests the rectangle, size and point value classes. Width and height are right minus left and
 * bottom minus top, with no normalising. Default construction gives all-zero fields. Sums that
 * leave the 32-bit or 16-bit range wrap in that width.
 */
#include <gtest/gtest.h>

#include <climits>

#include "pellax/values.h"

// The two 32-bit rectangle classes behave alike: one table for both.
template <class R>
class RectLongTest : public ::testing::Test {};
using RectLongTypes = ::testing::Types<CRectLong, CDCSRect>;
TYPED_TEST_SUITE(RectLongTest, RectLongTypes);

// One typed test runs the same table on CRectLong and CDCSRect. In the last row the width is
// INT_MIN - INT_MAX, which wraps to 1, and the height is INT_MAX - INT_MIN, which wraps to -1.
TYPED_TEST(RectLongTest, WidthHeightSetAndOffsetNeverNormalise) {
  struct Case {
    LONG l, t, r, b, width, height;
  } cases[] = {
      {10, 20, 5, 8, -5, -12},                        // not normalised
      {0, 0, 100, 50, 100, 50},
      {INT_MIN, 0, INT_MAX, 0, -1, 0},                // wraps instead of overflowing
      {INT_MAX, INT_MIN, INT_MIN, INT_MAX, 1, -1},
  };
  for (const Case& c : cases) {
    TypeParam r(c.l, c.t, c.r, c.b);
    EXPECT_EQ(r.GetWidth(), c.width) << c.l << "," << c.r;
    EXPECT_EQ(r.GetHeight(), c.height) << c.t << "," << c.b;
  }
  TypeParam r;
  // OR-ing the four fields gives zero only when every one of them is zero.
  EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
  r.SetRect(1, 2, 3, 4);
  r.OffsetRect(10, -20);
  EXPECT_EQ(r.left, 11);
  EXPECT_EQ(r.top, -18);
  EXPECT_EQ(r.right, 13);
  EXPECT_EQ(r.bottom, -16);
  r.OffsetRect(INT_MAX, 0);  // wraps around
  // 11 plus INT_MAX is 0x8000000A as a DWORD, which read as a LONG is INT_MIN + 10.
  EXPECT_EQ(r.left, static_cast<LONG>(11u + static_cast<DWORD>(INT_MAX)));
  TypeParam copy;
  copy = r;
  EXPECT_EQ(copy.right, r.right);
}

TEST(RectShort, SixteenBitResults) {
  CRectShort r(10, 20, 5, 8);
  EXPECT_EQ(r.GetWidth(), -5);
  EXPECT_EQ(r.GetHeight(), -12);
  r.SetRect(-32768, 0, 32767, 0);
  // The true width of 32767 - (-32768) is 65535, which does not fit in 16 bits and comes back as
  // -1.
  EXPECT_EQ(r.GetWidth(), -1);  // 65535 in 16 bits
  r.OffsetRect(1, 2);
  EXPECT_EQ(r.left, -32767);
  EXPECT_EQ(r.right, -32768);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.bottom, 2);
}

TEST(SizesAndPoints, FieldsInOrderDefaultZero) {
  CSizeLong sl(3, -4);
  CSizeShort ss(5, -6);
  CPointLong pl(7, -8);
  CPointShort ps(9, -10);
  EXPECT_EQ(sl.cx + sl.cy + ss.cx + ss.cy, -2);
  // Weighting x by ten tells the field order apart: 7*10 - 8 = 62, whereas swapped fields would
  // give -8*10 + 7 = -73.
  EXPECT_EQ(pl.x * 10 + pl.y, 62);
  EXPECT_EQ(ps.x * 10 + ps.y, 80);
  CPointShort zero;
  EXPECT_EQ(zero.x | zero.y, 0);
}
