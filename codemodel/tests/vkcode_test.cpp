// The character cell: its layout and the text kind tests.
#include <gtest/gtest.h>

#include "zentor/VkCode.h"

namespace {

TEST(VkCodeLayout, PackedSeventeenBytes) {
  EXPECT_EQ(17u, sizeof(tagVkCode));
  EXPECT_EQ(0u, offsetof(tagVkCode, Type));
  EXPECT_EQ(1u, offsetof(tagVkCode, SubType));
  EXPECT_EQ(2u, offsetof(tagVkCode, Code));
  EXPECT_EQ(4u, offsetof(tagVkCode, VaryCode));
  EXPECT_EQ(6u, offsetof(tagVkCode, Kind));
  EXPECT_EQ(7u, offsetof(tagVkCode, Script));
  EXPECT_EQ(8u, offsetof(tagVkCode, WordClass));
  EXPECT_EQ(9u, offsetof(tagVkCode, Property));
  EXPECT_EQ(13u, offsetof(tagVkCode, Reserved));
  EXPECT_EQ(15u, offsetof(tagVkCode, Attribute));
  tagVkCode cells[3];
  EXPECT_EQ(34, reinterpret_cast<char*>(&cells[2]) - reinterpret_cast<char*>(&cells[0]));
}

TEST(VkCodeTextKind, Tests) {
  struct Case {
    int kind;
    int tessin, ardel, gbk;
  } cases[] = {
      {VKTEXT_DEFAULT, 1, 0, 1}, {0x0041, 0, 0, 0}, {0x80A0, 1, 1, 0}, {0x8080, 1, 1, 0},
      {0x8020, 0, 1, 0},         {0x8001, 0, 0, 1}, {0x8000, 0, 0, 0}, {0x00FF, 0, 0, 0},
      {-1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(c.tessin, VkIsTextTessin(c.kind));
    EXPECT_EQ(c.ardel, VkIsTextArdel(c.kind));
    EXPECT_EQ(c.gbk, VkIsTextGBK(c.kind));
  }
}

}  // namespace
