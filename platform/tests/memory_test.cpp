#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// Large blocks live in mappings of their own, small ones on the heap: a
// block resized across the line, in its mapping, or within it after
// shrinking keeps its bytes, reads zeros in the room added and stays
// reachable through its handle.
TEST(GlobalMemory, ResizesAcrossLargeAndSmallKeepContentsAndZeroFill) {
  const SIZE_T MB = SIZE_T{1} << 20;
  const struct {
    SIZE_T from, to;
  } kResizes[] = {
      {100, 9 * MB},          // heap to a mapping
      {9 * MB, 200},          // a mapping to the heap
      {5 * MB, 5 * MB + 77},  // within the mapping's last huge page
      {5 * MB, 13 * MB},      // to a larger mapping
      {13 * MB, 4 * MB},      // shrunk within its mapping
      {4 * MB - 1, 4 * MB},   // just across the line
  };
  for (const auto& r : kResizes) {
    HGLOBAL h = GlobalAlloc(GHND, r.from);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    for (SIZE_T i = 0; i < r.from; i += 4093) ASSERT_EQ(p[i], 0) << r.from << " at " << i;
    for (SIZE_T i = 0; i < r.from; ++i) p[i] = static_cast<unsigned char>(i % 251 + 1);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, r.to, GMEM_MOVEABLE | GMEM_ZEROINIT), h) << r.from << " to " << r.to;
    ASSERT_EQ(GlobalSize(h), r.to);
    p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_EQ(GlobalHandle(p), h);
    const SIZE_T kept = r.from < r.to ? r.from : r.to;
    for (SIZE_T i = 0; i < kept; ++i) ASSERT_EQ(p[i], i % 251 + 1) << r.from << " to " << r.to << " at " << i;
    for (SIZE_T i = kept; i < r.to; ++i) ASSERT_EQ(p[i], 0) << r.from << " to " << r.to << " at " << i;
    // Shrunk and grown again: the room that held bytes before reads zeros.
    for (SIZE_T i = 0; i < r.to; ++i) p[i] = 0xEE;
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, r.to / 2, GMEM_MOVEABLE), h);
    ASSERT_EQ(GlobalReAlloc(h, r.to, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    p = static_cast<unsigned char*>(GlobalLock(h));
    for (SIZE_T i = 0; i < r.to / 2; ++i) ASSERT_EQ(p[i], 0xEE) << i;
    for (SIZE_T i = r.to / 2; i < r.to; ++i) ASSERT_EQ(p[i], 0) << r.to << " regrown, at " << i;
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
}

// A fixed block that is locked may not move: it is never grown, and when it
// shrinks (also from a mapping of its own to a heap-sized block) its bytes
// stay where the lock pointed.
TEST(GlobalMemory, ALockedFixedBlockStaysWhereItIs) {
  const SIZE_T MB = SIZE_T{1} << 20;
  const struct {
    SIZE_T from, to;
  } kShrinks[] = {{9 * MB, 200}, {9 * MB, 5 * MB}, {1000, 10}};
  for (const auto& r : kShrinks) {
    HGLOBAL h = GlobalAlloc(GPTR, r.from);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    for (SIZE_T i = 0; i < r.from; ++i) p[i] = static_cast<unsigned char>(i % 251 + 1);
    EXPECT_EQ(GlobalReAlloc(h, r.from + 1, GMEM_ZEROINIT), nullptr) << r.from;
    ASSERT_EQ(GlobalReAlloc(h, r.to, 0), h) << r.from << " to " << r.to;
    EXPECT_EQ(GlobalSize(h), r.to);
    ASSERT_EQ(GlobalLock(h), p) << r.from << " to " << r.to;
    for (SIZE_T i = 0; i < r.to; ++i) ASSERT_EQ(p[i], i % 251 + 1) << r.from << " to " << r.to << " at " << i;
    GlobalUnlock(h);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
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

TEST(GlobalMemory, NthAllocationFailsAndTheHookSaysWhetherItWasReached) {
  const long before = PlatformLiveBlockCount();
  PlatformFailNthNextAllocation(3);
  HGLOBAL a = GlobalAlloc(GHND, 8), b = GlobalAlloc(GHND, 8);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(GlobalReAlloc(b, 64, GMEM_MOVEABLE), nullptr);  // the third
  HGLOBAL c = GlobalAlloc(GHND, 8);
  EXPECT_NE(c, nullptr);  // only the one fails
  EXPECT_EQ(PlatformFailNthNextAllocation(0), 0);  // spent
  PlatformFailNthNextAllocation(5);
  HGLOBAL d = GlobalAlloc(GHND, 8);
  EXPECT_EQ(PlatformFailNthNextAllocation(0), 4);  // not reached: the operation ran through
  for (HGLOBAL h : {a, b, c, d}) GlobalFree(h);
  EXPECT_EQ(PlatformLiveBlockCount(), before);
}

// One owner: the block goes with it, locked or not, moved or replaced; a
// released block is the caller's.
TEST(GlobalBlock, OwnsMovesReleasesAndTakesTheBytesOut) {
  const long before = PlatformLiveBlockCount();
  {
    CGlobalBlock block(GlobalAlloc(GHND, 4));
    ASSERT_TRUE(block);
    GlobalLock(block.Get());  // left locked: still freed
    CGlobalBlock moved(std::move(block));
    EXPECT_FALSE(block);
    EXPECT_EQ(PlatformLiveBlockCount(), before + 1);
    moved = CGlobalBlock(GlobalAlloc(GHND, 4));  // the first goes
    EXPECT_EQ(PlatformLiveBlockCount(), before + 1);
    HGLOBAL& out = moved.Out();  // an out-parameter frees what was held
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(PlatformLiveBlockCount(), before);
    out = GlobalAlloc(GHND, 4);
  }
  EXPECT_EQ(PlatformLiveBlockCount(), before);

  HGLOBAL h = GlobalAlloc(GHND, 6);
  {
    CGlobalLock<char> lock(h);
    ASSERT_NE(lock.Get(), nullptr);
    std::memcpy(lock.Get(), "abc\0de", 6);
    EXPECT_EQ(GlobalFlags(h), 1u);
  }
  EXPECT_EQ(GlobalFlags(h), 0u);  // the guard unlocked it
  EXPECT_EQ(CGlobalBlock(h).TakeBytes(5), std::string("abc\0d", 5));
  EXPECT_EQ(PlatformLiveBlockCount(), before);
  // Never more than the block holds; no block gives nothing.
  EXPECT_EQ(CGlobalBlock(GlobalAlloc(GHND, 2)).TakeBytes(10), std::string(2, '\0'));
  EXPECT_EQ(CGlobalBlock().TakeBytes(3), "");
  HGLOBAL words = GlobalAlloc(GHND, 3 * sizeof(short));
  static_cast<short*>(GlobalLock(words))[2] = 7;
  GlobalUnlock(words);
  EXPECT_EQ(CGlobalBlock(words).TakeItems<short>(9), (std::vector<short>{0, 0, 7}));

  CGlobalBlock kept(GlobalAlloc(GHND, 1));
  HGLOBAL released = kept.Release();
  EXPECT_FALSE(kept);
  EXPECT_EQ(GlobalFree(released), nullptr);
  EXPECT_EQ(PlatformLiveBlockCount(), before);
}
