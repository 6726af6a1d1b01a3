// Blits with ternary raster operations, and DIB rows in and out.
#include <algorithm>
#include <cstring>

#include "dibrows.h"
#include "gdistate.h"

using namespace platform_gdi;

namespace platform_gdi {

// The ternary operation's result for every bit of p, s, d at once: the
// union over the table's set bits of the bits whose (p, s, d) select it.
uint32_t ApplyRop(BYTE rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t out = 0;
  // Bit i of the table is the result for one (p, s, d) combination, with p as bit 2 of i, s as bit
  // 1 and d as bit 0; each set bit adds the positions that match it. For example, 0xCC sets bits
  // 2, 3, 6 and 7, which all have s set, so the union is exactly s.
  for (int i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    const uint32_t mp = (i & 4) ? p : ~p, ms = (i & 2) ? s : ~s, md = (i & 1) ? d : ~d;
    out |= mp & ms & md;
  }
  // The complemented operands set the top byte, so only the 24 colour bits are kept.
  return out & 0xFFFFFFu;
}

}  // namespace platform_gdi

namespace {

// Shifting by 2 lines up each table entry that has s clear with the same entry that has s set, and
// 0x33 picks the s-clear entries. Any difference means the source matters. For 0xF0, (0x3C ^ 0xF0)
// & 0x33 is 0, so no source is needed; for 0xCC the result is 0x33.
bool NeedsSource(BYTE rop) { return ((rop >> 2) ^ rop) & 0x33; }

// Only the destination DC must exist. The call is recorded before any other check, and each
// visited destination pixel is then mapped back to one source pixel by sampling at pixel centres.
bool Stretch(HDC dc, int x, int y, int cx, int cy, HDC source, int x1, int y1, int cx1, int cy1, DWORD rop, int kind) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return false;
  // The ternary operation's table is bits 16 to 23 of the raster-operation value.
  const BYTE code = static_cast<BYTE>(rop >> 16);
  DcObject* sd = source ? FindDc(s, source) : nullptr;
  // The call fails only when the operation reads the source and the source handle is null or
  // unknown.
  const bool ok = !NeedsSource(code) || sd;
  // Recording comes before the failure return, so refused calls are also logged, with result
  // FALSE.
  if (PlatformDrawCall* c = RecordDraw(s, kind, dc, d)) {
    c->x = x;
    c->y = y;
    c->cx = cx;
    c->cy = cy;
    c->sourceDc = source;
    c->sourceDcKind = sd ? sd->kind : PLATFORM_DC_NONE;
    c->srcX = x1;
    c->srcY = y1;
    c->srcCx = cx1;
    c->srcCy = cy1;
    c->rop = rop;
    c->result = ok ? TRUE : FALSE;
  }
  if (!ok) return false;
  Target t = TargetOf(s, *d);
  // A DC without a surface, or a zero extent, succeeds without drawing.
  if (!t.surface || cx == 0 || cy == 0) return true;
  Target st;
  if (NeedsSource(code)) {
    st = TargetOf(s, *sd);
    if (!st.surface || cx1 == 0 || cy1 == 0) return true;
  }
  COLORREF brush = 0;
  BrushColor(s, d->state.brush, &brush);
  // Pattern, text and background are quantized to the destination depth, so the operation combines
  // values the surface could hold.
  const uint32_t pattern = Quantize(PixelOf(brush), t.bitsPixel);
  const uint32_t text = Quantize(PixelOf(d->state.text), t.bitsPixel);
  const uint32_t back = Quantize(PixelOf(d->state.bk), t.bitsPixel);
  // The source DC's background at the source depth is what colour-to-monochrome conversion
  // compares against.
  const uint32_t sourceBack = sd ? Quantize(PixelOf(sd->state.bk), st.bitsPixel) : 0;
  // The extents are widened before negation so that a size of INT32_MIN doesn't overflow.
  const long long w = cx < 0 ? -static_cast<long long>(cx) : cx, h = cy < 0 ? -static_cast<long long>(cy) : cy;
  const long long sw = cx1 < 0 ? -static_cast<long long>(cx1) : cx1, sh = cy1 < 0 ? -static_cast<long long>(cy1) : cy1;
  // Only the destination pixels inside the surface and the clip are visited.
  const RECT dest = cx > 0 ? RECT{x, 0, static_cast<LONG>(std::min<long long>(x + w, INT32_MAX)), 0}
                           : RECT{static_cast<LONG>(std::max<long long>(x - w, INT32_MIN)), 0, x, 0};
  // A negative height covers rows y - h up to y - 1, and a negative width does the same for
  // columns; both ends are clamped to the int range.
  const RECT destRows = cy > 0 ? RECT{0, y, 0, static_cast<LONG>(std::min<long long>(y + h, INT32_MAX))}
                               : RECT{0, static_cast<LONG>(std::max<long long>(y - h, INT32_MIN)), 0, y};
  const RECT area{dest.left, destRows.top, dest.right, destRows.bottom};
  for (const RECT& c : Intersect(t.clip, area)) {
    for (int py = c.top; py < c.bottom; ++py) {
      // j counts rows from the rectangle's starting edge; with a negative cy, row y - 1 has j = 0,
      // which mirrors the copy.
      const long long j = cy > 0 ? py - static_cast<long long>(y) : static_cast<long long>(y) - 1 - py;
      long long sy = 0;
      if (NeedsSource(code)) {
        // The centre of row j, at j + 0.5, is scaled by sh / h and floored. With h = 4 and sh = 2,
        // j = 0..3 gives k = 0, 0, 1, 1; with h = 2 and sh = 4, j = 0, 1 gives k = 1, 3.
        const long long k = ((2 * j + 1) * sh) / (2 * h);
        sy = cy1 > 0 ? y1 + k : y1 - 1 - k;
        // A source row outside the source surface skips the whole destination row and leaves those
        // pixels as they were.
        if (sy < 0 || sy >= st.surface->height) continue;
      }
      for (int px = c.left; px < c.right; ++px) {
        uint32_t src = 0;
        if (NeedsSource(code)) {
          const long long i = cx > 0 ? px - static_cast<long long>(x) : static_cast<long long>(x) - 1 - px;
          const long long k = ((2 * i + 1) * sw) / (2 * w);
          const long long sx = cx1 > 0 ? x1 + k : x1 - 1 - k;
          // A source column outside the surface likewise leaves that one destination pixel
          // untouched.
          if (sx < 0 || sx >= st.surface->width) continue;
          src = st.surface->At(static_cast<int>(sx), static_cast<int>(sy)) & 0xFFFFFFu;
          // A monochrome source drawn in colour maps set pixels to the destination DC's background
          // colour and clear pixels to its text colour.
          if (st.bitsPixel == 1 && t.bitsPixel != 1) {
            src = src ? back : text;
          } else if (st.bitsPixel != 1 && t.bitsPixel == 1) {
            // A colour source drawn in monochrome turns pixels equal to the source's background
            // white and every other pixel black.
            src = src == sourceBack ? 0xFFFFFFu : 0u;
          }
        }
        uint32_t& dst = t.surface->At(px, py);
        // The operation can yield colours the depth can't store, so the result is quantized again.
        dst = Quantize(ApplyRop(code, pattern, src, dst & 0xFFFFFFu), t.bitsPixel);
      }
    }
  }
  return true;
}

// Depths 16, 24 and 32 are always accepted; 1 is accepted only on request.
bool KnownDibDepth(int bits, bool withOne) { return bits == 16 || bits == 24 || bits == 32 || (withOne && bits == 1); }

}  // namespace

extern "C" {

BOOL BitBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int x1, int y1, DWORD rop) {
  if (cx < 0 || cy < 0) cx = cy = 0;  // nothing to copy
  // With the source size equal to the destination size, Stretch's sampling is the identity: k =
  // ((2i + 1) * w) / (2w) = i.
  return Stretch(dc, x, y, cx, cy, source, x1, y1, cx, cy, rop, PLATFORM_DRAW_BITBLT) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int x1, int y1, int cx1, int cy1, DWORD rop) {
  // Negative sizes pass through unchanged here, so either side may be mirrored.
  return Stretch(dc, x, y, cx, cy, source, x1, y1, cx1, cy1, rop, PLATFORM_DRAW_STRETCHBLT) ? TRUE : FALSE;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage) {
  // A null header or a palette usage other than RGB returns 0 before anything is recorded.
  if (!info || usage != DIB_RGB_COLORS) return 0;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  auto b = s.bitmaps.find(Key(bitmap));
  BITMAPINFOHEADER& hd = info->bmiHeader;
  // The header is recorded as the caller passed it, before this call overwrites it, even when the
  // DC or bitmap is unknown.
  if (PlatformDrawCall* c = RecordDraw(s, PLATFORM_DRAW_GETDIBITS, dc, d)) {
    c->bitmap = bitmap;
    c->srcY = static_cast<int>(start);
    c->srcCy = static_cast<int>(lines);
    c->bitCount = hd.biBitCount;
    c->dibWidth = hd.biWidth;
    c->dibHeight = hd.biHeight;
  }
  if (!d || b == s.bitmaps.end()) return 0;
  const Surface& px = b->second.surface;
  // A bit count of 0 is a query: the header receives the bitmap's own size and depth, the height
  // is returned and no pixels are written.
  if (hd.biBitCount == 0) {
    hd.biSize = sizeof(BITMAPINFOHEADER);
    hd.biWidth = px.width;
    hd.biHeight = px.height;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(b->second.bitsPixel);
    hd.biCompression = BI_RGB;
    hd.biSizeImage = static_cast<DWORD>(DibStride(px.width, b->second.bitsPixel) * static_cast<size_t>(px.height));
    hd.biClrUsed = 0;
    hd.biClrImportant = 0;
    return px.height;
  }
  if (!KnownDibDepth(hd.biBitCount, true) || hd.biCompression != BI_RGB) return 0;
  // A negative height asks for top-down rows, and the sign is kept in the height written back.
  const bool topDown = hd.biHeight < 0;
  hd.biWidth = px.width;
  hd.biHeight = topDown ? -px.height : px.height;
  hd.biPlanes = 1;
  const size_t stride = DibStride(px.width, hd.biBitCount);
  hd.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(px.height));
  // The 1-bit palette is fixed: index 0 is black and index 1 is white.
  if (hd.biBitCount == 1) {
    info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    info->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
  }
  // A null buffer still receives the completed header and returns the full height.
  if (!bits) return px.height;
  if (start >= static_cast<UINT>(px.height)) return 0;
  const UINT n = std::min<UINT>(lines, static_cast<UINT>(px.height) - start);
  BYTE* out = static_cast<BYTE*>(bits);
  for (UINT k = 0; k < n; ++k) {
    const int scan = static_cast<int>(start + k);
    // In a bottom-up DIB, scan 0 is the surface's last row; top-down scans read rows in order.
    const int row = topDown ? scan : px.height - 1 - scan;
    BYTE* line = out + stride * k;
    // Zeroing the whole stride first also clears the row's padding bytes.
    std::memset(line, 0, stride);
    for (int x = 0; x < px.width; ++x) WriteDibPixel(line, x, hd.biBitCount, px.At(x, row) & 0xFFFFFFu);
  }
  return static_cast<int>(n);
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return 0;
  // Besides a known depth and uncompressed rows, the header needs a positive width and a height
  // that is neither zero nor INT32_MIN.
  const bool ok = bits && info && usage == DIB_RGB_COLORS && KnownDibDepth(info->bmiHeader.biBitCount, true) &&
                  info->bmiHeader.biCompression == BI_RGB && info->bmiHeader.biWidth > 0 &&
                  info->bmiHeader.biHeight != 0 && info->bmiHeader.biHeight != INT32_MIN;
  // The call is recorded before validation; srcCx and srcCy hold the start scan and line count.
  if (PlatformDrawCall* c = RecordDraw(s, PLATFORM_DRAW_SETDIBITSTODEVICE, dc, d)) {
    c->x = x;
    c->y = y;
    c->cx = static_cast<int>(width);
    c->cy = static_cast<int>(height);
    c->srcX = xSrc;
    c->srcY = ySrc;
    c->srcCx = static_cast<int>(startScan);
    c->srcCy = static_cast<int>(lines);
    if (info) {
      c->bitCount = info->bmiHeader.biBitCount;
      c->dibWidth = info->bmiHeader.biWidth;
      c->dibHeight = info->bmiHeader.biHeight;
    }
  }
  if (!ok) return 0;
  Target t = TargetOf(s, *d);
  const DibCopy copy{x, y, width, height, xSrc, ySrc, startScan, lines, static_cast<const BYTE*>(bits), info};
  const int drawn = CopyDibRows(t.surface, t.bitsPixel, t.clip, copy);
  // The lock has been held since the call was recorded, so the last record is this call's; it is
  // given the number of rows drawn.
  if (PlatformDrawCall* c = s.recordingDraw ? &s.drawRecord.back() : nullptr) c->result = drawn;
  return drawn;
}

}  // extern "C"
