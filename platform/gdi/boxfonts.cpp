// The box fonts: the deterministic font backend, whose glyphs are boxes of
// the metrics gdi.h gives by formula, and the choice of the backend in place
// (a real one, such as the FreeType backend, installs itself over it).
#include "surface.h"

#include <atomic>
#include <cstdlib>

namespace platform_gdi {

bool IsDoubleByteCharset(BYTE charset) { return charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET; }
BYTE CharsetOf(const LOGFONTA& lf) { return lf.lfCharSet == DEFAULT_CHARSET ? GB2312_CHARSET : lf.lfCharSet; }

namespace {

int BaseHeight(const LOGFONTA& lf) { return lf.lfHeight == 0 ? 16 : std::abs(static_cast<int>(lf.lfHeight)); }
int ScaleWidth(int w, const PlatformDeviceCaps& caps) { return MulDiv(w, caps.logPixelsX, caps.logPixelsY); }

class DeterministicFonts : public FontBackend {
 public:
  TEXTMETRICA Metrics(const LOGFONTA& lf, const PlatformDeviceCaps& caps, const PlatformFontFace* face) override {
    TEXTMETRICA tm{};
    const int h = BaseHeight(lf);
    const BYTE charset = CharsetOf(lf);
    tm.tmHeight = h;
    tm.tmAscent = h - h / 4;
    tm.tmDescent = h / 4;
    tm.tmAveCharWidth = ScaleWidth(h / 2, caps);
    tm.tmMaxCharWidth = ScaleWidth(IsDoubleByteCharset(charset) ? h + 1 : h / 2 + 1, caps);
    tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm.tmDigitizedAspectX = caps.logPixelsX;
    tm.tmDigitizedAspectY = caps.logPixelsY;
    tm.tmFirstChar = face ? face->firstChar : 32;
    tm.tmLastChar = face ? face->lastChar : 255;
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = ' ';
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    tm.tmPitchAndFamily = lf.lfPitchAndFamily;
    tm.tmCharSet = charset;
    return tm;
  }

  int Width(const LOGFONTA& lf, const PlatformDeviceCaps& caps, UINT c) override {
    const int h = BaseHeight(lf);
    if (c & kUnicodeCharacter) {
      // A code unit is as wide as a single-byte code below 0x80, else as a
      // double-byte character whose trail is its low byte.
      const UINT unit = c & 0xFFFF;
      return ScaleWidth((unit < 0x80 ? h / 2 : h) + static_cast<int>(unit & 1), caps);
    }
    if (c > 0xFF && IsDoubleByteCharset(CharsetOf(lf)) && IsLeadByte(static_cast<BYTE>(c >> 8)))
      return ScaleWidth(h + static_cast<int>(c & 1), caps);
    return ScaleWidth(h / 2 + static_cast<int>(c & 1), caps);
  }

  // The box of gdi.h: text-space cells (u along the text, v down from the
  // baseline) u in [0, w), v in [-ascent, descent); at escapement 2700 the
  // cell (u, v) is the pixel (x - v - 1, y + u).
  void DrawGlyph(Surface& s, const RectList& clip, const LOGFONTA& lf, const PlatformDeviceCaps& caps, UINT c, int x,
                 int y, uint32_t text, uint32_t background, bool opaque, int) override {
    const int h = BaseHeight(lf);
    const int ascent = h - h / 4, descent = h / 4;
    const int w = Width(lf, caps, c);
    if (w <= 0 || h <= 0) return;
    const bool turned = lf.lfEscapement == 2700;
    for (int v = -ascent; v < descent; ++v) {
      for (int u = 0; u < w; ++u) {
        const bool edge = u == 0 || u == w - 1 || v == -ascent || v == descent - 1;
        if (!edge && !opaque) continue;
        const int px = turned ? x - v - 1 : x + u;
        const int py = turned ? y + u : y + v;
        Plot(s, clip, px, py, edge ? text : background);
      }
    }
  }
};

// The font backend put in, if any.  Any thread may set or read it; it is
// atomic.
std::atomic<FontBackend*> g_installed{nullptr};

}  // namespace

FontBackend& BoxFonts() {
  static DeterministicFonts* deterministic = new DeterministicFonts();
  return *deterministic;
}

FontBackend& Fonts() {
  FontBackend* installed = g_installed.load();
  return installed ? *installed : BoxFonts();
}

void SetFonts(FontBackend* backend) { g_installed.store(backend); }

}  // namespace platform_gdi
