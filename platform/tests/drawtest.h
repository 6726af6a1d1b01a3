#pragma once
// What the drawing tests share: a fixture that puts the screen, the system
// colours, the records and the caret back and checks that every drawing
// object made was freed, and a memory DC with a bitmap selected.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/paint.h"
#include "platform/region.h"

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override { m_live = PlatformLiveGdiObjectCount(); }
  void TearDown() override {
    PlatformSetScreenCaps(nullptr);
    PlatformResetSysColors();
    PlatformRecordDrawCalls(FALSE);
    DestroyCaret();
    EXPECT_EQ(PlatformLiveGdiObjectCount(), m_live) << "a drawing object or DC was left alive";
  }
  long m_live = 0;
};

// A memory DC with a bitmap of the screen's depth selected, filled with a colour.
struct MemoryCanvas {
  MemoryCanvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~MemoryCanvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  PlatformPixels Pixels() const { return PlatformGetBitmapPixels(bitmap); }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

inline LOGFONTA TestFont(LONG height, LONG escapement = 0, BYTE charset = ANSI_CHARSET) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfEscapement = escapement;
  lf.lfCharSet = charset;
  std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
  return lf;
}

// A picture as rows of characters, one a pixel, for readable expectations.
inline std::string Picture(const PlatformPixels& p, const std::vector<std::pair<COLORREF, char>>& legend,
                           char other = '?') {
  std::string out;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      char c = other;
      for (const auto& l : legend)
        if (p.At(x, y) == l.first) c = l.second;
      out += c;
    }
    out += '\n';
  }
  return out;
}

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& o, const RECT& r) {
  return o << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
