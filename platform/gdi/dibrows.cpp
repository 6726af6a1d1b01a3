// DIB rows: reading and writing their pixels, and copying them onto a
// surface, pixel by pixel or, where no conversion but widening is needed, a
// span of a row at a time.
#include "dibrows.h"

#include <algorithm>
#include <cstring>

namespace platform_gdi {

size_t DibStride(LONG width, int bitsPixel) {
  return ((static_cast<size_t>(width) * static_cast<size_t>(bitsPixel) + 31) / 32) * 4;
}

namespace {

// A 5-bit channel widened to 8 by repeating its high bits.
inline uint32_t Widen5(uint32_t c) { return (c << 3) | (c >> 2); }

// A 5-5-5 DIB pixel as a surface pixel.
inline uint32_t Pixel555(uint32_t v) {
  return (Widen5((v >> 10) & 31) << 16) | (Widen5((v >> 5) & 31) << 8) | Widen5(v & 31);
}

struct DibShape {
  bool topDown;
  long long width, height;
  size_t stride;
};

DibShape ShapeOf(const BITMAPINFOHEADER& hd) {
  const bool topDown = hd.biHeight < 0;
  return DibShape{topDown, hd.biWidth, topDown ? -static_cast<long long>(hd.biHeight) : hd.biHeight,
                  DibStride(hd.biWidth, hd.biBitCount)};
}

// The rectangle's row j as a scan line of the DIB (bottom-up: counted from
// the bottom row; top-down: from the top row).
inline long long ScanOf(const DibCopy& c, const DibShape& d, long long j) {
  return d.topDown ? c.ySrc + j : c.ySrc + (static_cast<long long>(c.height) - 1 - j);
}

inline bool ScanGiven(const DibCopy& c, const DibShape& d, long long scan) {
  return scan >= 0 && scan < d.height && scan >= c.startScan && scan < static_cast<long long>(c.startScan) + c.lines;
}

}  // namespace

uint32_t ReadDibPixel(const BYTE* row, LONG x, int bits, const BITMAPINFO* info) {
  switch (bits) {
    case 1: {
      const RGBQUAD& q = info->bmiColors[(row[x / 8] >> (7 - x % 8)) & 1];
      return (static_cast<uint32_t>(q.rgbRed) << 16) | (static_cast<uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
    }
    case 16:
      return Pixel555(row[2 * x] | (static_cast<uint32_t>(row[2 * x + 1]) << 8));
    case 24: {
      const BYTE* p = row + 3 * static_cast<size_t>(x);
      return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
    default: {
      const BYTE* p = row + 4 * static_cast<size_t>(x);
      return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
  }
}

void WriteDibPixel(BYTE* row, LONG x, int bits, uint32_t p) {
  const BYTE r = static_cast<BYTE>(p >> 16), g = static_cast<BYTE>(p >> 8), b = static_cast<BYTE>(p);
  switch (bits) {
    case 1:
      if (p & 0xFFFFFFu) row[x / 8] = static_cast<BYTE>(row[x / 8] | (0x80 >> (x % 8)));
      else row[x / 8] = static_cast<BYTE>(row[x / 8] & ~(0x80 >> (x % 8)));
      break;
    case 16: {
      const unsigned v = (static_cast<unsigned>(r >> 3) << 10) | (static_cast<unsigned>(g >> 3) << 5) | (b >> 3);
      row[2 * x] = static_cast<BYTE>(v);
      row[2 * x + 1] = static_cast<BYTE>(v >> 8);
      break;
    }
    case 24: {
      BYTE* q = row + 3 * static_cast<size_t>(x);
      q[0] = b;
      q[1] = g;
      q[2] = r;
      break;
    }
    default: {
      BYTE* q = row + 4 * static_cast<size_t>(x);
      q[0] = b;
      q[1] = g;
      q[2] = r;
      q[3] = 0;
      break;
    }
  }
}

int CopyDibRowsByPixel(Surface* surface, int bitsPixel, const RectList& clip, const DibCopy& c) {
  const DibShape d = ShapeOf(c.info->bmiHeader);
  const int bits = c.info->bmiHeader.biBitCount;
  int drawn = 0;
  for (long long j = 0; j < static_cast<long long>(c.height); ++j) {
    const long long scan = ScanOf(c, d, j);
    if (!ScanGiven(c, d, scan)) continue;
    ++drawn;
    const long long py = c.y + j;
    if (!surface || py < 0 || py >= surface->height) continue;
    const BYTE* line = c.bits + d.stride * static_cast<size_t>(scan - c.startScan);
    for (long long i = 0; i < static_cast<long long>(c.width); ++i) {
      const long long sx = c.xSrc + i, px = c.x + i;
      if (sx < 0 || sx >= d.width || px < 0 || px >= surface->width) continue;
      if (!Holds(clip, static_cast<int>(px), static_cast<int>(py))) continue;
      surface->At(static_cast<int>(px), static_cast<int>(py)) =
          Quantize(ReadDibPixel(line, static_cast<LONG>(sx), bits, c.info), bitsPixel);
    }
  }
  return drawn;
}

int CopyDibRows(Surface* surface, int bitsPixel, const RectList& clip, const DibCopy& c) {
  const int bits = c.info->bmiHeader.biBitCount;
  // At these depths the surface keeps what the DIB pixel widens to:
  // Quantize leaves a 32-bit DIB's channels alone above 16 bits, and a 5-5-5
  // pixel widened to 8 bits a channel keeps its 5 high bits at 16.
  const bool spans = (bits == 32 && bitsPixel > 16) || (bits == 16 && bitsPixel >= 16);
  if (!spans) return CopyDibRowsByPixel(surface, bitsPixel, clip, c);
  const DibShape d = ShapeOf(c.info->bmiHeader);
  // The given lines are one run of scans, so the rows that show them are one
  // run [jFirst, jEnd) of the rectangle's rows.
  const long long h = c.height;
  const long long scanFirst = std::max<long long>(0, c.startScan);
  const long long scanEnd = std::min<long long>(d.height, static_cast<long long>(c.startScan) + c.lines);
  long long jFirst = 0, jEnd = 0;
  if (d.topDown) {
    jFirst = scanFirst - c.ySrc;
    jEnd = scanEnd - c.ySrc;
  } else {
    jFirst = c.ySrc + h - scanEnd;
    jEnd = c.ySrc + h - scanFirst;
  }
  jFirst = std::max<long long>(jFirst, 0);
  jEnd = std::min(jEnd, h);
  if (jFirst >= jEnd) return 0;
  const int drawn = static_cast<int>(jEnd - jFirst);
  if (!surface) return drawn;
  // The surface's part of the rectangle that shows DIB columns and given rows.
  const long long left = std::max({static_cast<long long>(c.x), static_cast<long long>(c.x) - c.xSrc, 0LL});
  const long long right = std::min({static_cast<long long>(c.x) + static_cast<long long>(c.width),
                                    static_cast<long long>(c.x) - c.xSrc + d.width,
                                    static_cast<long long>(surface->width)});
  const long long top = std::max<long long>(c.y + jFirst, 0);
  const long long bottom = std::min<long long>(c.y + jEnd, surface->height);
  if (left >= right || top >= bottom) return drawn;
  const RECT area{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                  static_cast<LONG>(bottom)};
  for (const RECT& r : clip) {
    const RECT a = Intersection(r, area);
    if (IsEmpty(a)) continue;
    const size_t n = static_cast<size_t>(a.right - a.left);
    const long long sx = static_cast<long long>(a.left) - c.x + c.xSrc;
    for (int py = a.top; py < a.bottom; ++py) {
      const long long scan = ScanOf(c, d, static_cast<long long>(py) - c.y);
      const BYTE* line = c.bits + d.stride * static_cast<size_t>(scan - c.startScan);
      uint32_t* out = &surface->At(a.left, py);
      if (bits == 32) {
        // Blue, green, red, unused in memory: the pixel less its top byte.
        const BYTE* in = line + 4 * static_cast<size_t>(sx);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(out, in, 4 * n);
        for (size_t i = 0; i < n; ++i) out[i] &= 0xFFFFFFu;
#else
        for (size_t i = 0; i < n; ++i, in += 4)
          out[i] = static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
                   (static_cast<uint32_t>(in[2]) << 16);
#endif
      } else {
        const BYTE* in = line + 2 * static_cast<size_t>(sx);
        for (size_t i = 0; i < n; ++i, in += 2) out[i] = Pixel555(in[0] | (static_cast<uint32_t>(in[1]) << 8));
      }
    }
  }
  return drawn;
}

}  // namespace platform_gdi
