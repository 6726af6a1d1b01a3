// Rectangle and polygon regions: the pixel-centre rule, shared edges and
// the fill modes.
#include <algorithm>
#include <cmath>
#include <random>

#include "drawtest.h"

namespace {

class Region : public DrawTest {};

std::string Mask(HRGN r, int w, int h) {
  std::string out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out += PtInRegion(r, x, y) ? '#' : '.';
    out += '\n';
  }
  return out;
}

}  // namespace

TEST_F(Region, PixelCentresDecideAndACentreOnAnEdgeCountsAsLeftOfIt) {
  // Two triangles share the square's diagonal, which runs through the
  // centres of the pixels (k, k): those count as left of it, so the lower
  // left triangle holds them and the upper right one does not.
  const POINT upper[] = {{0, 0}, {4, 0}, {4, 4}};
  const POINT lower[] = {{0, 0}, {4, 4}, {0, 4}};
  HRGN a = CreatePolygonRgn(upper, 3, ALTERNATE);
  HRGN b = CreatePolygonRgn(lower, 3, WINDING);
  EXPECT_EQ(Mask(a, 5, 5), ".###.\n..##.\n...#.\n.....\n.....\n");
  EXPECT_EQ(Mask(b, 5, 5), "#....\n##...\n###..\n####.\n.....\n");
  // Right and bottom edges of a rectangle-shaped polygon hold no pixel.
  const POINT square[] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
  HRGN s = CreatePolygonRgn(square, 4, ALTERNATE);
  EXPECT_EQ(Mask(s, 4, 4), "....\n.##.\n.##.\n....\n");
  RECT box;
  EXPECT_EQ(GetRgnBox(s, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{1, 1, 3, 3}));
  EXPECT_EQ(GetRgnBox(a, &box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{1, 0, 4, 3}));
  for (HRGN r : {a, b, s}) DeleteObject(r);
}

TEST_F(Region, TrianglesOfAFanNeverBothHoldAPixelAndTogetherHoldThePolygon) {
  std::mt19937 random(22);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // A polygon that is star-shaped around its centre, and its fan of
    // triangles from the centre, which share every inner edge.
    const POINT centre{static_cast<LONG>(random() % 7) + 10, static_cast<LONG>(random() % 7) + 10};
    std::vector<std::pair<double, POINT>> ring;
    // Four to nine corners, each in its own sector, far enough out that
    // rounding keeps them in order and every gap below half a turn.
    const int n = 4 + static_cast<int>(random() % 6);
    for (int i = 0; i < n; ++i) {
      const double angle = (i + (random() % 100) / 200.0) * 2 * 3.14159265358979 / n;
      const double radius = 5 + random() % 8;
      ring.push_back({angle, POINT{centre.x + static_cast<LONG>(std::lround(radius * std::cos(angle))),
                                   centre.y + static_cast<LONG>(std::lround(radius * std::sin(angle)))}});
    }
    std::vector<POINT> outline;
    for (const auto& p : ring) outline.push_back(p.second);
    HRGN whole = CreatePolygonRgn(outline.data(), n, ALTERNATE);
    std::vector<HRGN> fan;
    for (int i = 0; i < n; ++i) {
      const POINT t[] = {centre, outline[static_cast<size_t>(i)], outline[static_cast<size_t>((i + 1) % n)]};
      fan.push_back(CreatePolygonRgn(t, 3, i % 2 ? WINDING : ALTERNATE));
    }
    for (int y = -4; y < 32; ++y) {
      for (int x = -4; x < 32; ++x) {
        int holders = 0;
        for (HRGN t : fan) holders += PtInRegion(t, x, y) ? 1 : 0;
        ASSERT_LE(holders, 1) << x << ", " << y;
        ASSERT_EQ(holders == 1, PtInRegion(whole, x, y) != FALSE) << x << ", " << y;
      }
    }
    DeleteObject(whole);
    for (HRGN t : fan) DeleteObject(t);
  }
}

TEST_F(Region, TheFillModesDifferWhereThePolygonWindsTwice) {
  // A five-pointed star drawn in one line: its middle is wound twice.
  const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE);
  HRGN winding = CreatePolygonRgn(star, 5, WINDING);
  EXPECT_FALSE(PtInRegion(alternate, 10, 10));
  EXPECT_TRUE(PtInRegion(winding, 10, 10));
  EXPECT_TRUE(PtInRegion(alternate, 10, 3));  // a point of the star
  EXPECT_TRUE(PtInRegion(winding, 10, 3));
  EXPECT_FALSE(PtInRegion(winding, 10, 18));  // between two points
  // A square gone round twice is held by WINDING only.
  const POINT twice[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
  HRGN a2 = CreatePolygonRgn(twice, 8, ALTERNATE);
  HRGN w2 = CreatePolygonRgn(twice, 8, WINDING);
  EXPECT_FALSE(PtInRegion(a2, 2, 2));
  EXPECT_TRUE(PtInRegion(w2, 2, 2));
  for (HRGN r : {alternate, winding, a2, w2}) DeleteObject(r);
}

TEST_F(Region, BadInputMakesNoRegion) {
  const POINT p[] = {{0, 0}, {4, 0}, {4, 4}};
  EXPECT_EQ(CreatePolygonRgn(p, 3, 0), nullptr);
  EXPECT_EQ(CreatePolygonRgn(p, 3, 3), nullptr);
  EXPECT_EQ(CreatePolygonRgn(nullptr, 3, ALTERNATE), nullptr);
  EXPECT_EQ(CreatePolygonRgn(p, 1, ALTERNATE), nullptr);
  EXPECT_EQ(CreatePolygonRgn(p, -5, ALTERNATE), nullptr);
  HRGN line = CreatePolygonRgn(p, 2, ALTERNATE);  // no area
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Mask(line, 5, 5), ".....\n.....\n.....\n.....\n.....\n");
  RECT box;
  EXPECT_EQ(GetRgnBox(line, &box), NULLREGION);
  DeleteObject(line);
  EXPECT_FALSE(PtInRegion(line, 0, 0));  // deleted
  EXPECT_EQ(GetRgnBox(line, &box), ERROR);
  EXPECT_FALSE(DeleteObject(line));
  // Huge coordinates do not overflow the edge arithmetic.
  const POINT huge[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
  HRGN h = CreatePolygonRgn(huge, 3, WINDING);
  EXPECT_TRUE(PtInRegion(h, 0, 0));
  EXPECT_FALSE(PtInRegion(h, 1999999999, 1999999999));
  DeleteObject(h);
}

TEST_F(Region, RectangleRegionsAndPolygonsClipDrawing) {
  CRgn rect;
  ASSERT_TRUE(rect.CreateRectRgn(3, 2, 1, 0));  // corners in any order
  EXPECT_TRUE(rect.PtInRegion(1, 0));
  EXPECT_FALSE(rect.PtInRegion(3, 1));
  EXPECT_EQ(CRgn::FromHandle(rect), &rect);

  MemoryCanvas canvas(5, 5);
  const POINT lower[] = {{0, 0}, {4, 4}, {0, 4}};
  CRgn triangle;
  ASSERT_TRUE(triangle.CreatePolygonRgn(lower, 3, ALTERNATE));
  EXPECT_EQ(SelectObject(canvas.dc, triangle), reinterpret_cast<HGDIOBJ>(COMPLEXREGION));
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT all{0, 0, 5, 5};
  FillRect(canvas.dc, &all, black);
  EXPECT_EQ(Picture(canvas.Pixels(), {{RGB(0, 0, 0), '#'}, {RGB(255, 255, 255), '.'}}),
            "#....\n##...\n###..\n####.\n.....\n");
}
