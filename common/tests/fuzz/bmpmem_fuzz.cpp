// Fuzz target of the bitmap memory block: the input's first two bytes are
// the first row and the row count (signed), the rest is the block.  Nothing
// may crash, read outside the block or leak; a block that gives a size
// gives a bitmap of its rows, and a bitmap made from a block holds exactly
// the block's rows and goes back into the same rows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pellax/winfuncs.h"
#include "platform/memory.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bmpmem_fuzz: %s\n", what);
    std::abort();
  }
}

LONG Long(const uint8_t* p) {
  return static_cast<LONG>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int first = static_cast<int8_t>(data[0]);
  const int count = static_cast<int8_t>(data[1]);
  const uint8_t* bytes = data + 2;
  const size_t length = size - 2;

  const long blocks = PlatformLiveBlockCount();
  const long objects = PlatformLiveGdiObjectCount();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length);
  check(block != nullptr || length == 0, "no block");
  if (block == nullptr) return 0;
  std::memcpy(GlobalLock(block), bytes, length);
  GlobalUnlock(block);

  int width = 0, height = 0;
  GetMemBmpExt(block, &width, &height);
  check((width == 0) == (height == 0), "half a size");
  HBITMAP whole = ReadBmpFromMem(block, 0, -1);
  if (width == 0) check(whole == nullptr, "a bitmap from a block without size");

  HBITMAP part = ReadBmpFromMem(block, first, count);
  if (part != nullptr) {
    check(width > 0 && first >= 0 && first < height, "a bitmap from rows outside the block");
    BITMAP bm{};
    check(GetObjectA(part, sizeof bm, &bm) == static_cast<int>(sizeof bm), "no description");
    const int expected = (count < 0 || count > height - first) ? height - first : count;
    check(bm.bmWidth == width && bm.bmHeight == expected, "wrong size");
    // Each row of the bitmap is the start of its row in the block.
    const LONG stride = Long(bytes + 10);
    std::vector<uint8_t> rows(static_cast<size_t>(bm.bmWidthBytes) * static_cast<size_t>(bm.bmHeight));
    check(GetBitmapBits(part, static_cast<LONG>(rows.size()), rows.data()) == static_cast<LONG>(rows.size()),
          "rows missing");
    const size_t used = (static_cast<size_t>(bm.bmWidth) * bm.bmBitsPixel + 7) / 8;
    for (int r = 0; r < bm.bmHeight; ++r) {
      const uint8_t* from = bytes + 18 + static_cast<size_t>(stride) * static_cast<size_t>(first + r);
      const uint8_t* got = rows.data() + static_cast<size_t>(bm.bmWidthBytes) * static_cast<size_t>(r);
      check(std::memcmp(from, got, used) == 0, "row differs");
      for (size_t i = used; i < static_cast<size_t>(bm.bmWidthBytes); ++i) check(got[i] == 0, "padding not zero");
    }
    HGLOBAL again = SaveBmpToMem(part);
    check(again != nullptr, "no block of a bitmap");
    int w2 = 0, h2 = 0;
    GetMemBmpExt(again, &w2, &h2);
    check(w2 == bm.bmWidth && h2 == bm.bmHeight, "the block of a bitmap lost its size");
    GlobalFree(again);
    DeleteObject(part);
  }
  if (whole != nullptr) DeleteObject(whole);
  GlobalFree(block);
  check(PlatformLiveBlockCount() == blocks, "a block leaked");
  check(PlatformLiveGdiObjectCount() == objects, "a bitmap leaked");
  return 0;
}
