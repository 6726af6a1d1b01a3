#pragma once
// Plain value classes: rectangles, sizes and points in 32-bit or 16-bit
// integers.  No operation normalises a rectangle; widths and heights may be
// negative.  The 32-bit arithmetic wraps around instead of overflowing.
#include "pellax/export.h"
#include "platform/windef.h"

class PELLAX_API CRectLong {
 public:
  CRectLong(LONG l = 0, LONG t = 0, LONG r = 0, LONG b = 0);
  LONG GetWidth() const;   // right - left
  LONG GetHeight() const;  // bottom - top
  void SetRect(LONG l, LONG t, LONG r, LONG b);
  void OffsetRect(LONG dx, LONG dy);  // dx to left and right, dy to top and bottom

  LONG left, top, right, bottom;
};

class PELLAX_API CDCSRect {
 public:
  CDCSRect(LONG l = 0, LONG t = 0, LONG r = 0, LONG b = 0);
  LONG GetWidth() const;
  LONG GetHeight() const;
  void SetRect(LONG l, LONG t, LONG r, LONG b);
  void OffsetRect(LONG dx, LONG dy);

  LONG left, top, right, bottom;
};

// The same operations on 16-bit values, with 16-bit results.
class PELLAX_API CRectShort {
 public:
  CRectShort(SHORT l = 0, SHORT t = 0, SHORT r = 0, SHORT b = 0);
  SHORT GetWidth() const;
  SHORT GetHeight() const;
  void SetRect(SHORT l, SHORT t, SHORT r, SHORT b);
  void OffsetRect(SHORT dx, SHORT dy);

  SHORT left, top, right, bottom;
};

class PELLAX_API CSizeLong {
 public:
  CSizeLong(LONG x = 0, LONG y = 0);
  LONG cx, cy;
};

class PELLAX_API CSizeShort {
 public:
  CSizeShort(SHORT x = 0, SHORT y = 0);
  SHORT cx, cy;
};

class PELLAX_API CPointLong {
 public:
  CPointLong(LONG px = 0, LONG py = 0);
  LONG x, y;
};

class PELLAX_API CPointShort {
 public:
  CPointShort(SHORT px = 0, SHORT py = 0);
  SHORT x, y;
};
