// Growing global blocks in granules: the granule and its spare, zero-filled
// new room, exact sizes, freeing, bad sizes and running out of memory.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/exception.h"
#include "platform/memory.h"
#include "testing/MemoryFailure.h"
#include "zentor/VkGlobal.h"

namespace {

struct Buffer {
  HGLOBAL block = nullptr;
  LPVOID locked = nullptr;
  int capacity = 0;
  int granule = 0;

  int Set(int needed, int hint, int elementSize, int exact) {
    return VkGlobalSetBufferSize(block, locked, capacity, granule, needed, hint, elementSize, exact);
  }
  ~Buffer() {
    if (block) {
      GlobalUnlock(block);
      GlobalFree(block);
    }
  }
  bool AllZero(int fromElement, int toElement, int elementSize) const {
    const char* p = static_cast<const char*>(locked);
    for (int i = fromElement * elementSize; i < toElement * elementSize; ++i)
      if (p[i]) return false;
    return true;
  }
};

TEST(VkGlobalSetBufferSize, GrowthInGranules) {
  struct Case {
    int storedGranule, needed, hint;
    int capacity, granule;
  } cases[] = {
      {0, 1, 0, 4096, 4096},        // the smallest granule
      {0, 0, 0, 4096, 4096},        // even for nothing, one granule
      {0, 4096, 0, 8192, 4096},     // one granule to spare
      {0, 4095, 0, 4096, 4096},
      {8192, 1, 0, 8192, 8192},     // a stored granule above 4096 serves
      {2048, 1, 0, 4096, 4096},     // one below does not
      {0, 10, 3, 12, 3},            // a hint rules: 3 x (10 / 3 + 1)
      {0, 9, 3, 12, 3},
      {0, 7, 1, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.storedGranule << " " << c.needed << " " << c.hint);
    Buffer b;
    b.granule = c.storedGranule;
    EXPECT_EQ(1, b.Set(c.needed, c.hint, 17, 0));
    ASSERT_NE(nullptr, b.block);
    EXPECT_EQ(c.capacity, b.capacity);
    EXPECT_EQ(c.granule, b.granule);
    EXPECT_EQ(static_cast<SIZE_T>(c.capacity) * 17, GlobalSize(b.block));
    EXPECT_EQ(b.locked, GlobalLock(b.block));
    GlobalUnlock(b.block);
    EXPECT_TRUE(b.AllZero(0, c.capacity, 17));
  }
}

TEST(VkGlobalSetBufferSize, GrowingKeepsDataAndZeroesNewRoom) {
  Buffer b;
  ASSERT_EQ(1, b.Set(1, 0, 2, 0));
  ASSERT_EQ(4096, b.capacity);
  std::memset(b.locked, 0xAB, 4096 * 2);
  LPVOID before = b.locked;
  // Large enough: nothing changes.
  EXPECT_EQ(1, b.Set(4000, 0, 2, 0));
  EXPECT_EQ(1, b.Set(4096, 0, 2, 0));
  EXPECT_EQ(4096, b.capacity);
  EXPECT_EQ(before, b.locked);
  // One more element: the block grows to two granules, the new room is zero.
  EXPECT_EQ(1, b.Set(4097, 0, 2, 0));
  EXPECT_EQ(8192, b.capacity);
  EXPECT_EQ(8192u * 2, GlobalSize(b.block));
  EXPECT_EQ(1u, GlobalFlags(b.block) & 0xFF);  // locked once, as before
  const BYTE* p = static_cast<const BYTE*>(b.locked);
  EXPECT_EQ(0xAB, p[0]);
  EXPECT_EQ(0xAB, p[4096 * 2 - 1]);
  EXPECT_TRUE(b.AllZero(4096, 8192, 2));
}

TEST(VkGlobalSetBufferSize, LargeEnoughBlockIsLeftUnlocked) {
  Buffer b;
  ASSERT_EQ(1, b.Set(1, 0, 1, 0));
  GlobalUnlock(b.block);
  EXPECT_EQ(1, b.Set(100, 0, 1, 0));
  EXPECT_EQ(0u, GlobalFlags(b.block) & 0xFF);
  // Growth locks it again.
  EXPECT_EQ(1, b.Set(5000, 0, 1, 0));
  EXPECT_EQ(1u, GlobalFlags(b.block) & 0xFF);
  EXPECT_EQ(b.locked, GlobalLock(b.block));
  GlobalUnlock(b.block);
}

TEST(VkGlobalSetBufferSize, ExactSizes) {
  Buffer b;
  ASSERT_EQ(1, b.Set(1, 0, 4, 0));
  std::memset(b.locked, 0x11, 4096 * 4);
  // Shrinking to exactly 10 elements zeroes nothing.
  EXPECT_EQ(1, b.Set(10, 0, 4, 1));
  EXPECT_EQ(10, b.capacity);
  EXPECT_EQ(0, b.granule);
  EXPECT_EQ(40u, GlobalSize(b.block));
  EXPECT_EQ(0x11, static_cast<BYTE*>(b.locked)[39]);
  // Growing to exactly 12 zeroes the two new elements only.
  EXPECT_EQ(1, b.Set(12, 0, 4, 1));
  EXPECT_EQ(12, b.capacity);
  EXPECT_EQ(0x11, static_cast<BYTE*>(b.locked)[39]);
  EXPECT_TRUE(b.AllZero(10, 12, 4));
  // Exact on a new block.
  Buffer n;
  EXPECT_EQ(1, n.Set(3, 7, 4, 1));
  EXPECT_EQ(3, n.capacity);
  EXPECT_EQ(7, n.granule);
  EXPECT_EQ(12u, GlobalSize(n.block));
}

TEST(VkGlobalSetBufferSize, ExactZeroOrLessFrees) {
  for (int needed : {0, -5}) {
    long live = PlatformLiveBlockCount();
    Buffer b;
    ASSERT_EQ(1, b.Set(100, 0, 1, 0));
    EXPECT_EQ(live + 1, PlatformLiveBlockCount());
    EXPECT_EQ(1, b.Set(needed, 16, 1, 1));
    EXPECT_EQ(nullptr, b.block);
    EXPECT_EQ(nullptr, b.locked);
    EXPECT_EQ(0, b.capacity);
    EXPECT_EQ(16, b.granule);
    EXPECT_EQ(live, PlatformLiveBlockCount());
    // Freeing nothing is no fault.
    EXPECT_EQ(1, b.Set(0, 0, 1, 1));
  }
}

TEST(VkGlobalSetBufferSize, BadSizes) {
  // A negative size without the exact flag fails and changes nothing.
  Buffer b;
  EXPECT_EQ(0, b.Set(-1, 0, 1, 0));
  EXPECT_EQ(nullptr, b.block);
  ASSERT_EQ(1, b.Set(10, 0, 1, 0));
  HGLOBAL block = b.block;
  EXPECT_EQ(0, b.Set(-1, 0, 1, 0));
  EXPECT_EQ(block, b.block);
  EXPECT_EQ(4096, b.capacity);
  // An element size below 1 counts as 1.
  Buffer z;
  EXPECT_EQ(1, z.Set(1, 0, 0, 0));
  EXPECT_EQ(4096u, GlobalSize(z.block));
  Buffer m;
  EXPECT_EQ(1, m.Set(1, 0, -3, 0));
  EXPECT_EQ(4096u, GlobalSize(m.block));
  // A capacity record larger than the block does not stop it growing.
  Buffer r;
  ASSERT_EQ(1, r.Set(1, 0, 1, 0));
  r.capacity = 100000;
  EXPECT_EQ(1, r.Set(5000, 0, 1, 0));
  EXPECT_EQ(8192u, GlobalSize(r.block));
}

using testsupport::RaisesMemoryException;

TEST(VkGlobalSetBufferSize, OutOfMemory) {
  Buffer b;
  PlatformFailNextAllocations(1);
  EXPECT_TRUE(RaisesMemoryException([&] { b.Set(1, 0, 1, 0); }));
  PlatformFailNextAllocations(0);
  EXPECT_EQ(nullptr, b.block);
  EXPECT_EQ(nullptr, b.locked);

  // A failed growth keeps the old block, its text and its record.
  ASSERT_EQ(1, b.Set(1, 0, 1, 0));
  static_cast<char*>(b.locked)[0] = 'k';
  HGLOBAL block = b.block;
  PlatformFailNextAllocations(1);
  EXPECT_TRUE(RaisesMemoryException([&] { b.Set(5000, 0, 1, 0); }));
  PlatformFailNextAllocations(0);
  EXPECT_EQ(block, b.block);
  EXPECT_EQ(4096, b.capacity);
  EXPECT_EQ('k', static_cast<char*>(b.locked)[0]);
  EXPECT_EQ(1u, GlobalFlags(b.block) & 0xFF);

  // More elements than an int can count.
  Buffer huge;
  EXPECT_TRUE(RaisesMemoryException([&] { huge.Set(0x7FFFFFF0, 0, 1, 0); }));
  EXPECT_EQ(nullptr, huge.block);
}

}  // namespace
