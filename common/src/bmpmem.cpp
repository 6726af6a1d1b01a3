// The bitmap memory block: a bitmap's description and rows in a movable
// block, and bitmaps made back from some of its rows.
#include <cstdint>
#include <cstring>

#include "ostrel/Ostrel.h"
#include "pellax/winfuncs.h"
#include "platform/memory.h"

namespace {

// Fields in the order they follow the 2-byte marker in the block, at byte offsets 2, 6, 10, 14 and
// 16, which gives the 18-byte header.
struct BlockHeader {
  LONG width;
  LONG height;
  LONG bytesPerRow;
  WORD planes;
  WORD bitsPixel;
};

// Little-endian reads done byte by byte, so neither the host's byte order nor the alignment of `p`
// matters.
WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// The four bytes are joined as a DWORD and then converted, so a top byte of 0x80 or more gives a
// negative LONG; ReadHeader then rejects it as a size.
LONG Long(const BYTE* p) {
  return static_cast<LONG>(static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
                           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24));
}

// Reads and checks the header of a locked block of `size` bytes: every
// field sound and all the rows inside the block (in 64-bit arithmetic, so
// that no product wraps).
bool ReadHeader(const BYTE* p, SIZE_T size, BlockHeader& h) {
  if (p == nullptr || size < PELLAX_BMP_HEADER_SIZE || Word(p) != PELLAX_BMP_MARKER) return false;
  h.width = Long(p + 2);
  h.height = Long(p + 6);
  h.bytesPerRow = Long(p + 10);
  h.planes = Word(p + 14);
  h.bitsPixel = Word(p + 16);
  // Checked before the 64-bit products below, so the casts to uint64_t never see a negative value.
  if (h.width < 1 || h.height < 1 || h.planes < 1) return false;
  switch (h.bitsPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  // Bytes one row needs, rounded up to whole bytes: a width of 10 at 4 bits per pixel needs (40 +
  // 7) / 8 = 5.
  const uint64_t rowBytes = (static_cast<uint64_t>(h.width) * h.bitsPixel + 7) / 8;
  if (h.bytesPerRow < 1 || static_cast<uint64_t>(h.bytesPerRow) < rowBytes) return false;
  const uint64_t rows = static_cast<uint64_t>(h.planes) * static_cast<uint64_t>(h.bytesPerRow) *
                        static_cast<uint64_t>(h.height);
  return PELLAX_BMP_HEADER_SIZE + rows <= size;
}

}  // namespace

HGLOBAL SaveBmpToMem(HBITMAP bitmap) {
  BITMAP bm{};
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return nullptr;
  if (bm.bmWidth < 0 || bm.bmHeight < 0 || bm.bmWidthBytes < 0) return nullptr;
  const uint64_t rows = static_cast<uint64_t>(bm.bmPlanes) * static_cast<uint64_t>(bm.bmWidthBytes) *
                        static_cast<uint64_t>(bm.bmHeight);
  if (rows > 0x7FFFFFFFu) return nullptr;  // GetBitmapBits counts in a LONG

  const WORD buffer = AllocBuff(0, 1024);
  if (buffer == 0) return nullptr;
  // Fields are written in the block's order; the && chain stops at the first failed write and
  // leaves ok false.
  bool ok = WriteShort(buffer, static_cast<short>(PELLAX_BMP_MARKER)) && WriteLong(buffer, bm.bmWidth) &&
            WriteLong(buffer, bm.bmHeight) && WriteLong(buffer, bm.bmWidthBytes) &&
            WriteShort(buffer, static_cast<short>(bm.bmPlanes)) &&
            WriteShort(buffer, static_cast<short>(bm.bmBitsPixel));
  // A bitmap with no row bytes (zero planes, row width or height) is saved as a header alone;
  // otherwise the rows go through a temporary block, and GetBitmapBits must deliver exactly the
  // full count.
  if (ok && rows > 0) {
    CGlobalBlock temp(GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(rows)));
    CGlobalLock<BYTE> bits(temp.Get());
    ok = bits.Get() != nullptr &&
         GetBitmapBits(bitmap, static_cast<LONG>(rows), bits.Get()) == static_cast<LONG>(rows) &&
         WriteBuff(buffer, bits.Get(), static_cast<DWORD>(rows));
  }
  HGLOBAL block = nullptr;
  if (!ok) {
    FreeBuff(buffer, nullptr);  // closes the buffer and drops what it holds
    return nullptr;
  }
  // A false return from FreeBuff gives null and no block.
  if (!FreeBuff(buffer, &block)) return nullptr;
  GlobalUnlock(block);
  return block;
}

void GetMemBmpExt(HGLOBAL block, int* width, int* height) {
  BlockHeader h{};
  bool sound = false;
  if (block != nullptr) {
    const SIZE_T size = GlobalSize(block);
    // A zero size (a dead handle) locks nothing, and ReadHeader rejects the null pointer.
    CGlobalLock<BYTE> p(size > 0 ? block : nullptr);
    sound = ReadHeader(p.Get(), size, h);
  }
  if (width != nullptr) *width = sound ? h.width : 0;
  if (height != nullptr) *height = sound ? h.height : 0;
}

HBITMAP ReadBmpFromMem(HGLOBAL block, int firstRow, int rowCount) {
  if (block == nullptr) return nullptr;
  const SIZE_T size = GlobalSize(block);
  if (size == 0) return nullptr;  // a dead handle, or a block too small anyway
  CGlobalLock<BYTE> p(block);
  BlockHeader h{};
  if (!ReadHeader(p.Get(), size, h)) return nullptr;
  if (firstRow < 0 || firstRow >= h.height) return nullptr;
  const int available = h.height - firstRow;
  // Height 10, firstRow 7: a count of -1 or 5 becomes 3, and a count of 2 stays 2.
  const int count = (rowCount < 0 || rowCount > available) ? available : rowCount;
  if (count == 0) return nullptr;

  // Start of `firstRow`: with 1 plane, 40 bytes per row and firstRow 3 this is 18 + 120 = 138.
  const uint64_t offset = PELLAX_BMP_HEADER_SIZE + static_cast<uint64_t>(h.planes) *
                                                       static_cast<uint64_t>(h.bytesPerRow) *
                                                       static_cast<uint64_t>(firstRow);
  BITMAP bm{};
  bm.bmType = 0;
  bm.bmWidth = h.width;
  // Only `count` rows are described, so later rows in the block are left out.
  bm.bmHeight = count;
  bm.bmWidthBytes = h.bytesPerRow;
  bm.bmPlanes = h.planes;
  bm.bmBitsPixel = h.bitsPixel;
  bm.bmBits = p.Get() + offset;
  return CreateBitmapIndirect(&bm);
}
