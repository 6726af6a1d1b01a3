// Copying DIB rows onto a surface: the span copies give the same pixels and
// the same count of rows as the pixel-by-pixel copy, for random DIBs,
// rectangles, given lines and clips.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dibrows.h"

namespace {

using platform_gdi::CopyDibRows;
using platform_gdi::CopyDibRowsByPixel;
using platform_gdi::DibCopy;
using platform_gdi::RectList;
using platform_gdi::Surface;

struct Depths {
  int dib;
  int surface;
};

// The pairs that copy spans, and some that go pixel by pixel either way.
const Depths kDepths[] = {{32, 32}, {32, 24}, {16, 16}, {16, 24}, {16, 32}, {32, 16}, {24, 32}, {1, 32}, {32, 1}};

int Between(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

TEST(DibRowsTest, SpansMatchThePixelByPixelCopy) {
  std::mt19937 rng(22);
  for (const Depths& depths : kDepths) {
    for (int trial = 0; trial < 600; ++trial) {
      SCOPED_TRACE(testing::Message() << depths.dib << "-bit DIB onto " << depths.surface << " bits, trial " << trial);
      // A DIB whose every byte is random, the unused top byte of a 32-bit
      // pixel and the unused high bit of a 5-5-5 pixel included.
      const int dibW = Between(rng, 1, 40), dibH = Between(rng, 1, 30);
      const bool topDown = Between(rng, 0, 1) == 1;
      std::vector<BYTE> infoBytes(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD));
      BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(infoBytes.data());
      info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info->bmiHeader.biWidth = dibW;
      info->bmiHeader.biHeight = topDown ? -dibH : dibH;
      info->bmiHeader.biPlanes = 1;
      info->bmiHeader.biBitCount = static_cast<WORD>(depths.dib);
      info->bmiHeader.biCompression = BI_RGB;
      info->bmiColors[0] = RGBQUAD{10, 20, 30, 0};
      info->bmiColors[1] = RGBQUAD{200, 150, 100, 0};
      DibCopy copy{};
      copy.startScan = static_cast<UINT>(Between(rng, 0, dibH + 2));
      copy.lines = static_cast<UINT>(Between(rng, 0, dibH + 2));
      std::vector<BYTE> bits(platform_gdi::DibStride(dibW, depths.dib) * copy.lines + 1);
      for (BYTE& b : bits) b = static_cast<BYTE>(Between(rng, 0, 255));
      copy.bits = bits.data();
      copy.info = info;
      copy.x = Between(rng, -12, 50);
      copy.y = Between(rng, -12, 40);
      copy.width = static_cast<DWORD>(Between(rng, 0, 50));
      copy.height = static_cast<DWORD>(Between(rng, 0, 40));
      copy.xSrc = Between(rng, -6, dibW + 4);
      copy.ySrc = Between(rng, -6, dibH + 4);

      // A surface of random pixels (some never painted) and a clip of up to
      // four rectangles, some reaching past the surface's edges.
      Surface surface;
      surface.Reset(Between(rng, 0, 45), Between(rng, 0, 35), 0);
      for (uint32_t& p : surface.pixels)
        p = Between(rng, 0, 7) == 0 ? platform_gdi::kUnpainted : static_cast<uint32_t>(rng()) & 0xFFFFFFu;
      RectList clip;
      const int pieces = Between(rng, 0, 4);
      for (int k = 0; k < pieces; ++k) {
        const int left = Between(rng, -5, surface.width + 2), top = Between(rng, -5, surface.height + 2);
        platform_gdi::Add(clip, RECT{left, top, left + Between(rng, 0, 30), top + Between(rng, 0, 25)});
      }
      Surface spans = surface, reference = surface;

      const int rows = CopyDibRows(&spans, depths.surface, clip, copy);
      EXPECT_EQ(rows, CopyDibRowsByPixel(&reference, depths.surface, clip, copy));
      EXPECT_EQ(spans.pixels, reference.pixels);
      EXPECT_EQ(CopyDibRows(nullptr, depths.surface, clip, copy), rows) << "without a surface";
      if (testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
