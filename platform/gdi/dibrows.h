#pragma once
// DIB rows: their layout, their pixels, and copying a rectangle of them onto
// a surface inside a clip.
#include <cstddef>
#include <cstdint>

#include "surface.h"

namespace platform_gdi {

// Bytes of one DIB row (rows are padded to 4 bytes).
size_t DibStride(LONG width, int bitsPixel);
// A DIB pixel as a surface pixel; `row` is the row's first byte.
uint32_t ReadDibPixel(const BYTE* row, LONG x, int bits, const BITMAPINFO* info);
void WriteDibPixel(BYTE* row, LONG x, int bits, uint32_t pixel);

// A rectangle of DIB rows to copy: `bits` holds `lines` scan lines from
// `startScan` on, described by `info` (1, 16, 24 or 32 bits, BI_RGB,
// positive width, height neither 0 nor INT32_MIN); the rectangle is `width`
// by `height` at (x, y) on the surface and (xSrc, ySrc) in the DIB, whose
// y counts from the bottom row for a bottom-up DIB.
struct DibCopy {
  int x, y;
  DWORD width, height;
  int xSrc, ySrc;
  UINT startScan, lines;
  const BYTE* bits;
  const BITMAPINFO* info;
};

// Copies the rectangle's pixels that lie in the DIB, in the given lines, on
// the surface and in the clip, converted to the surface's depth; answers
// the number of the rectangle's rows that lie in the DIB and in the given
// lines, whether or not they reach the surface.  A null surface draws
// nothing.  A 32-bit DIB onto a surface deeper than 16 bits and a 16-bit
// DIB onto one of 16 bits or more copy whole spans of rows clip rectangle
// by clip rectangle; every other pair goes pixel by pixel.
int CopyDibRows(Surface* surface, int bitsPixel, const RectList& clip, const DibCopy& copy);
// The pixel-by-pixel copy every pair can take: the reference the spans
// must match.
int CopyDibRowsByPixel(Surface* surface, int bitsPixel, const RectList& clip, const DibCopy& copy);

}  // namespace platform_gdi
