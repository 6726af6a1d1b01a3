#pragma once
// The drawing backend's pieces: a surface of 32-bit pixels, sets of
// rectangles for clips and update regions, pixel formats, and the font
// backend that measures characters and draws glyphs.  A second backend (real
// fonts, a real display) plugs in behind FontBackend and shows surfaces as
// they are; nothing here knows about handles or DCs.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace platform_gdi {

// Pixels 0x00RRGGBB (a 32-bit DIB's blue, green, red, 0 in memory), rows
// top-down; kUnpainted for a pixel nothing has drawn.
constexpr uint32_t kUnpainted = PLATFORM_UNPAINTED_PIXEL;

struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  void Reset(int w, int h, uint32_t fill);
  // A new size; the pixels that stay inside keep their place, new ones take `fill`.
  void Resize(int w, int h, uint32_t fill);
  uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  bool Holds(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

inline uint32_t PixelOf(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF ColorOf(uint32_t p) {
  if (p & 0xFF000000u) return p;  // unpainted stays what it is
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}
// The colour a pixel keeps at a depth: 16 bits keep 5 bits a channel, 8 bits
// 3-3-2, 1 bit black or white (white when the channels' mean is 128 or
// more); the kept bits are widened by repeating their high bits.
uint32_t Quantize(uint32_t pixel, int bitsPixel);

// The surface as tests read it.
PlatformPixels PixelsOf(const Surface& s, int bitsPixel);

// The surface as a PNG file's bytes (8-bit RGB; unpainted pixels magenta).
std::string EncodePng(const Surface& s);

// ---- Sets of rectangles ----
// Disjoint rectangles; a rectangle is left <= x < right, top <= y < bottom.
typedef std::vector<RECT> RectList;

inline bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
RECT Intersection(const RECT& a, const RECT& b);
RECT Bounds(const RectList& rects);  // (0, 0, 0, 0) when empty
// The set cut to the rectangle, or to another set.
RectList Intersect(const RectList& rects, const RECT& r);
RectList Intersect(const RectList& a, const RectList& b);
// Takes a rectangle out of the set.
void Subtract(RectList& rects, const RECT& r);
// Adds a rectangle (the set stays disjoint).
void Add(RectList& rects, const RECT& r);
void Offset(RectList& rects, int dx, int dy);
bool Holds(const RectList& rects, int x, int y);
// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int RegionType(const RectList& rects);

// ---- Drawing primitives over a surface, inside a clip ----
void FillRects(Surface& s, const RectList& clip, const RECT& r, uint32_t pixel);
inline void Plot(Surface& s, const RectList& clip, int x, int y, uint32_t pixel) {
  if (s.Holds(x, y) && Holds(clip, x, y)) s.At(x, y) = pixel;
}

// ---- Fonts ----
// Measures characters and draws glyphs.  A character is a byte, a lead
// byte << 8 | trail byte in a double-byte character set, or a UTF-16 code
// unit marked with kUnicodeCharacter (the wide text calls).
constexpr UINT kUnicodeCharacter = 0x80000000u;
class FontBackend {
 public:
  virtual ~FontBackend() = default;
  // The metrics of the font on a device (`face`: the catalogue's, or null).
  virtual TEXTMETRICA Metrics(const LOGFONTA& font, const PlatformDeviceCaps& caps, const PlatformFontFace* face) = 0;
  // A character's advance.
  virtual int Width(const LOGFONTA& font, const PlatformDeviceCaps& caps, UINT character) = 0;
  // Draws a character with its baseline origin at (x, y), turned by the
  // font's escapement, in `text` (and its cell in `background` when
  // `opaque`); colours between the two are kept at the surface's depth.
  virtual void DrawGlyph(Surface& s, const RectList& clip, const LOGFONTA& font, const PlatformDeviceCaps& caps,
                         UINT character, int x, int y, uint32_t text, uint32_t background, bool opaque,
                         int bitsPixel) = 0;
};
// The deterministic backend itself (what faces without a real font keep).
FontBackend& BoxFonts();
// The backend in use: the deterministic one (gdi.h's formulas, box glyphs)
// unless another was installed.
FontBackend& Fonts();
// Installs a backend (null: the deterministic one again); the caller keeps
// it alive while it is installed.
void SetFonts(FontBackend* backend);

bool IsDoubleByteCharset(BYTE charset);
inline bool IsLeadByte(BYTE b) { return b >= 0x81 && b <= 0xFE; }
BYTE CharsetOf(const LOGFONTA& lf);
// The face of a LOGFONT, up to its zero or its 32 bytes.
std::string FaceOf(const LOGFONTA& lf);
// Face names compared ignoring case over code page 936 characters: only
// single-byte letters fold, never the trail byte of a double-byte character.
bool SameFace(const std::string& a, const std::string& b);

}  // namespace platform_gdi
