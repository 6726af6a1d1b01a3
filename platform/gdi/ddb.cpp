// Device-dependent bitmaps: bitmaps made from rows at 1, 4, 8, 16, 24 or 32
// bits a pixel, and the rows of any bitmap.
//
// A bitmap's pixels live in its surface as colours; rows convert to and from
// them by depth: 1 bit black (0) or white (1), the high bit first; 4 bits a
// grey level n * 0x11; 8 bits red, green and blue in 3, 3 and 2 bits from the
// high bits down; 16 bits 5-5-5, the low 5 bits blue, little-endian; 24 bits
// blue, green, red; 32 bits blue, green, red and a fourth byte.  Rows given
// to CreateBitmap are kept as well, so that the bits query gives them back
// exactly (the fourth byte, a 16-bit pixel's top bit, the bits past the
// width) as long as nothing has drawn over them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gdistate.h"

using namespace platform_gdi;

namespace {

bool KnownDepth(UINT bitsPixel) {
  switch (bitsPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
  }
}

// Bytes of a row, padded to an even count (BITMAP's bmWidthBytes).
size_t EvenStride(int width, int bitsPixel) {
  return ((static_cast<size_t>(width) * static_cast<size_t>(bitsPixel) + 15) / 16) * 2;
}
// Bytes a row's pixels take.
size_t RowBytes(int width, int bitsPixel) {
  return (static_cast<size_t>(width) * static_cast<size_t>(bitsPixel) + 7) / 8;
}

uint32_t Widen5(uint32_t c) { return (c << 3) | (c >> 2); }
uint32_t Widen3(uint32_t c) { return (c << 5) | (c << 2) | (c >> 1); }
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// The colour of pixel x of a row.
uint32_t Decode(const BYTE* row, int x, int bitsPixel) {
  switch (bitsPixel) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFu : 0u;
    case 4: {
      const uint32_t n = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
      return Rgb(n * 0x11, n * 0x11, n * 0x11);
    }
    case 8: {
      const uint32_t v = row[x];
      return Rgb(Widen3(v >> 5), Widen3((v >> 2) & 7), (v & 3) * 0x55);
    }
    case 16: {
      const uint32_t v = static_cast<uint32_t>(row[2 * x]) | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
      return Rgb(Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31));
    }
    case 24: return Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: return Rgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
  }
}

// Writes pixel x of a row (a row that starts zeroed, for the packed depths).
void Encode(BYTE* row, int x, int bitsPixel, uint32_t pixel) {
  const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  switch (bitsPixel) {
    case 1:
      if (r + g + b >= 384) row[x / 8] = static_cast<BYTE>(row[x / 8] | (0x80 >> (x % 8)));
      break;
    case 4: {
      const uint32_t n = (r + g + b + 25) / 51;  // the nearest of the 16 grey levels
      row[x / 2] = static_cast<BYTE>(row[x / 2] | (n << (x % 2 ? 0 : 4)));
      break;
    }
    case 8: row[x] = static_cast<BYTE>(((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6)); break;
    case 16: {
      const uint32_t v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      row[2 * x] = static_cast<BYTE>(v);
      row[2 * x + 1] = static_cast<BYTE>(v >> 8);
      break;
    }
    case 24:
      row[3 * x] = static_cast<BYTE>(b);
      row[3 * x + 1] = static_cast<BYTE>(g);
      row[3 * x + 2] = static_cast<BYTE>(r);
      break;
    default:
      row[4 * x] = static_cast<BYTE>(b);
      row[4 * x + 1] = static_cast<BYTE>(g);
      row[4 * x + 2] = static_cast<BYTE>(r);
      row[4 * x + 3] = 0;
      break;
  }
}

// Makes a bitmap from rows `sourceStride` bytes apart (none: all zero).
HBITMAP MakeBitmap(int width, int height, UINT planes, UINT bitsPixel, const BYTE* rows, size_t sourceStride) {
  if (width <= 0 || height <= 0 || planes != 1 || !KnownDepth(bitsPixel)) return nullptr;
  if (static_cast<long long>(width) * height > (256ll << 20) / 4) return nullptr;
  const int depth = static_cast<int>(bitsPixel);
  const size_t stride = EvenStride(width, depth);
  const size_t used = RowBytes(width, depth);
  std::vector<BYTE> kept(stride * static_cast<size_t>(height), 0);
  if (rows) {
    for (int y = 0; y < height; ++y)
      std::memcpy(kept.data() + stride * static_cast<size_t>(y), rows + sourceStride * static_cast<size_t>(y), used);
  }
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  const uintptr_t h = NewBitmap(s, width, height, depth, 0);
  BitmapObject& b = s.bitmaps[h];
  for (int y = 0; y < height; ++y) {
    const BYTE* row = kept.data() + stride * static_cast<size_t>(y);
    for (int x = 0; x < width; ++x) b.surface.At(x, y) = Decode(row, x, depth);
  }
  b.keptRows = std::move(kept);
  return HandleOf<HBITMAP>(h);
}

// The rows of a bitmap's pixels at its depth.
std::vector<BYTE> EncodeRows(const BitmapObject& b) {
  const Surface& sf = b.surface;
  const size_t stride = EvenStride(sf.width, b.bitsPixel);
  std::vector<BYTE> rows(stride * static_cast<size_t>(sf.height), 0);
  for (int y = 0; y < sf.height; ++y) {
    BYTE* row = rows.data() + stride * static_cast<size_t>(y);
    for (int x = 0; x < sf.width; ++x) Encode(row, x, b.bitsPixel, sf.At(x, y) & 0xFFFFFFu);
  }
  return rows;
}

// True while the surface still shows the kept rows.
bool ShowsKeptRows(const BitmapObject& b) {
  if (b.keptRows.empty()) return false;
  const Surface& sf = b.surface;
  const size_t stride = EvenStride(sf.width, b.bitsPixel);
  for (int y = 0; y < sf.height; ++y) {
    const BYTE* row = b.keptRows.data() + stride * static_cast<size_t>(y);
    for (int x = 0; x < sf.width; ++x)
      if (sf.At(x, y) != Decode(row, x, b.bitsPixel)) return false;
  }
  return true;
}

}  // namespace

extern "C" {

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || !KnownDepth(bitsPerPixel)) return nullptr;
  return MakeBitmap(width, height, planes, bitsPerPixel, static_cast<const BYTE*>(bits),
                    EvenStride(width, static_cast<int>(bitsPerPixel)));
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap) {
  if (!bitmap || bitmap->bmType != 0 || bitmap->bmWidth <= 0 || !KnownDepth(bitmap->bmBitsPixel)) return nullptr;
  if (bitmap->bmWidthBytes < 0 ||
      static_cast<size_t>(bitmap->bmWidthBytes) < RowBytes(bitmap->bmWidth, bitmap->bmBitsPixel))
    return nullptr;
  return MakeBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel,
                    static_cast<const BYTE*>(bitmap->bmBits), static_cast<size_t>(bitmap->bmWidthBytes));
}

LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits) {
  if (!bits || bytes <= 0) return 0;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  auto b = s.bitmaps.find(Key(bitmap));
  if (b == s.bitmaps.end()) return 0;
  const std::vector<BYTE> rows = ShowsKeptRows(b->second) ? b->second.keptRows : EncodeRows(b->second);
  const size_t n = std::min(rows.size(), static_cast<size_t>(bytes));
  std::memcpy(bits, rows.data(), n);
  return static_cast<LONG>(n);
}

}  // extern "C"
