#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory.h"

TEST(GlobalMemory, GrowsKeepingContentsAndZeroFillsNewRoom) {
  HGLOBAL h = GlobalAlloc(GHND, 4);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  std::memcpy(p, "abcd", 4);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), 4096u);
  p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
  for (int i = 4; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, FailureHookAndStaleHandles) {
  long before = PlatformLiveBlockCount();
  PlatformFailNextAllocations(1);
  EXPECT_EQ(GlobalAlloc(GHND, 10), nullptr);
  HGLOBAL h = GlobalAlloc(GHND, 10);
  ASSERT_NE(h, nullptr);
  PlatformFailNextAllocations(1);
  EXPECT_EQ(GlobalReAlloc(h, 100, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(h), 10u);  // unchanged after a failed growth
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);  // a freed handle is no block
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(PlatformLiveBlockCount(), before);
}
