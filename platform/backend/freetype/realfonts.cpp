// The real-font backend: FreeType glyphs of the fonts that fontconfig finds
// for the face table's families (realfonts.h), behind the font backend
// (fontbackend.h), which gives it the face table and the registered glyphs.
// Every call comes in under the drawing state's lock; the backend keeps a
// lock of its own for the calls that switch from outside it.
#include "platform/realfonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SIZES_H
#include FT_ADVANCES_H
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/codepage.h"
#include "fontbackend.h"

namespace platform_gdi {
namespace {

const char* const kFamilyNames[PLATFORM_REAL_FAMILY_COUNT] = {
    "Liberation Sans", "Noto Serif CJK SC", "Noto Serif CJK TC", "Noto Sans Mongolian"};

// A LOGFONT height of 0 is taken as a cell height of 16 pixels, and any height is clamped to plus
// or minus 2048 before an em is derived from it.
constexpr int kDefaultCellHeight = 16;  // lfHeight 0, as the deterministic backend has it
constexpr int kMaxHeight = 2048;

// Mongolian display codes are double-byte characters with these leads, 0xB0 to 0xB3. They draw
// from registered glyph-name sequences rather than from a Unicode mapping.
bool IsMongolianDisplayLead(BYTE lead) { return lead >= 0xB0 && lead <= 0xB3; }

// ---- Characters to Unicode ----

// Big5 pairs (lead 0x81-0xFE, trail 0x40-0xFE) through glibc's iconv,
// built once; 0 where a pair is no character.
const std::vector<uint32_t>& Big5Table() {
  // The table is built on the first call and never freed. It has 126 leads by 191 trails; for
  // example, the pair A4 40 sits at (0xA4-0x81)*191 + 0 = 6685.
  static const std::vector<uint32_t>* table = [] {
    auto* t = new std::vector<uint32_t>(126 * 191, 0);
    iconv_t cd = iconv_open("UTF-32LE", "BIG5");
    // If iconv has no Big5 converter, the table stays all zero, so every Big5 pair reads as no
    // character.
    if (cd == reinterpret_cast<iconv_t>(-1)) return t;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        unsigned char out[8] = {};
        char* src = in;
        char* dst = reinterpret_cast<char*>(out);
        size_t srcLeft = 2, dstLeft = sizeof out;
        // The converter state is reset before each pair, so a pair that failed or left a shift
        // state cannot affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A pair counts only when iconv consumes both bytes and writes exactly one 4-byte UTF-32
        // unit. The low three little-endian bytes then hold the code point.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0 ||
            dstLeft != sizeof out - 4)
          continue;
        (*t)[static_cast<size_t>(lead - 0x81) * 191 + static_cast<size_t>(trail - 0x40)] =
            static_cast<uint32_t>(out[0]) | static_cast<uint32_t>(out[1]) << 8 | static_cast<uint32_t>(out[2]) << 16;
      }
    }
    iconv_close(cd);
    return t;
  }();
  return *table;
}

// The code point of a character of the character set, 0 for none (a lone
// lead byte, an invalid pair).
uint32_t ToUnicode(BYTE charset, UINT c) {
  // Wide text calls pass a UTF-16 unit flagged with kUnicodeCharacter. It is used as is, with no
  // character set involved.
  if (c & kUnicodeCharacter) {
    // A code unit of the wide text calls; a lone surrogate is no character.
    const uint32_t unit = c & 0xFFFF;
    return unit >= 0xD800 && unit <= 0xDFFF ? 0 : unit;
  }
  const bool dbcs = IsDoubleByteCharset(charset);
  // If the high byte is not a lead byte of a double-byte set, only the low byte counts. For
  // example, 0x141 under charset 0 becomes 0x41.
  if (c > 0xFF && !(dbcs && IsLeadByte(static_cast<BYTE>(c >> 8)))) c &= 0xFF;  // by its low byte
  // Single-byte sets map each byte straight to the Latin-1 code point of the same value.
  if (!dbcs) return c;
  if (c < 0x80) return c;
  if (c <= 0xFF) {
    if (IsLeadByte(static_cast<BYTE>(c))) return 0;
    // Big5 has no single characters above 0x7F; code page 936 may, for example 0x80, which is
    // converted below.
    if (charset == CHINESEBIG5_CHARSET) return 0;
    char b = static_cast<char>(c);
    WCHAR w = 0;
    return MultiByteToWideChar(936, 0, &b, 1, &w, 1) == 1 ? w : 0;
  }
  const BYTE lead = static_cast<BYTE>(c >> 8), trail = static_cast<BYTE>(c);
  if (trail < 0x40 || trail > 0xFE) return 0;
  if (charset == CHINESEBIG5_CHARSET)
    return Big5Table()[static_cast<size_t>(lead - 0x81) * 191 + static_cast<size_t>(trail - 0x40)];
  // For code page 936 pairs, a trail of 0x7F is refused, and a '?' from the converter is taken as
  // an unmapped pair rather than a question mark.
  if (trail == 0x7F) return 0;
  const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  WCHAR w = 0;
  if (MultiByteToWideChar(936, 0, pair, 2, &w, 1) != 1 || w == '?') return 0;
  return w;
}

// ---- Families, sizes and glyphs ----

struct GlyphImage {
  // loaded means the advance was tried once and rendered means the bitmap was tried once; neither
  // is retried after a failure. advance is in whole pixels.
  bool loaded = false;
  bool rendered = false;
  int advance = 0;
  int left = 0, top = 0, width = 0, rows = 0;  // of the bitmap, from the pen position
  std::vector<uint8_t> gray;
};

// How a character draws: up to three glyphs in a row, or the box.
struct Drawing {
  // glyphs holds up to three glyph indices drawn one after another with the pen moved by each
  // glyph's advance. advance is their sum, or the advance of glyph 0 for the box.
  FT_UInt glyphs[3] = {0, 0, 0};
  int count = 0;  // 0: the box
  int advance = 0;
};

// A face is opened once per family, and all instances of that family share it, each through its
// own FT_Size.
struct Family {
  std::string source;  // a family name for fontconfig, or a file path
  FT_Face face = nullptr;
  PlatformRealFamilyInfo info;
  // Per character set class: glyphs of its characters, one for each
  // distinct advance in font units (tmMaxCharWidth is the widest of them).
  std::map<BYTE, std::vector<FT_UInt>> widest;
};

// An instance is one family at one pixel size for one character set class. It caches glyph images
// by glyph index and drawings by character code; both are filled lazily.
struct Instance {
  int family = 0;
  BYTE charset = 0;
  FT_Size size = nullptr;
  TEXTMETRICA tm{};
  std::unordered_map<FT_UInt, GlyphImage> glyphs;
  std::unordered_map<UINT, Drawing> characters;
};

// Every character of a character set (its class: 136 Big5, 134 code page
// 936, 0 Latin-1), skipping the Mongolian display codes where `mongolian`.
template <typename F>
void ForEachCharacter(BYTE charset, bool mongolian, F f) {
  if (!IsDoubleByteCharset(charset)) {
    // Single-byte sets cover 0x20 to 0xFF. Double-byte sets cover ASCII, then every lead 0x81-0xFE
    // with the trails each set allows: Big5 skips trails 0x7F-0xA0 and code page 936 skips 0x7F.
    for (UINT c = 0x20; c <= 0xFF; ++c) f(c);
    return;
  }
  for (UINT c = 0x20; c <= 0x7E; ++c) f(c);
  if (charset == GB2312_CHARSET) f(0x80);
  for (UINT lead = 0x81; lead <= 0xFE; ++lead) {
    if (mongolian && IsMongolianDisplayLead(static_cast<BYTE>(lead))) continue;
    for (UINT trail = 0x40; trail <= 0xFE; ++trail) {
      if (charset == CHINESEBIG5_CHARSET && trail > 0x7E && trail < 0xA1) continue;
      if (charset == GB2312_CHARSET && trail == 0x7F) continue;
      f(lead << 8 | trail);
    }
  }
}

class RealFonts : public FontBackend {
 public:
  // Each family starts with only its display name set; files, faces and notes come from Load.
  RealFonts() {
    for (int i = 0; i < PLATFORM_REAL_FAMILY_COUNT; ++i) families_[i].info.family = kFamilyNames[i];
  }

  std::mutex& Lock() { return lock_; }

  // A new source takes effect at the next Load. loaded_ is cleared, so PlatformUseRealFonts or
  // DrawText reloads every family.
  void SetSource(int family, const std::string& source) {
    if (family < 0 || family >= PLATFORM_REAL_FAMILY_COUNT) return;
    families_[family].source = source;
    loaded_ = false;
  }

  // Finds and opens every family afresh; the number found.
  int Load() {
    // Unload drops every instance and face first, so no size outlives its face. The FreeType
    // library itself is kept across loads.
    Unload();
    loaded_ = true;
    if (!library_ && FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      for (Family& f : families_) f.info.note = f.info.family + ": FreeType could not be started";
      return 0;
    }
    const bool fontconfig = FcInit() == FcTrue;
    int found = 0;
    for (int i = 0; i < PLATFORM_REAL_FAMILY_COUNT; ++i) {
      Family& f = families_[i];
      const std::string wanted = f.source.empty() ? kFamilyNames[i] : f.source;
      const std::string label = f.source.empty() ? wanted : std::string(kFamilyNames[i]) + " (from " + wanted + ")";
      // A source starting with '/' is a file path and is opened directly at face index 0, without
      // fontconfig.
      if (wanted[0] == '/') {
        f.info.file = wanted;
        f.info.index = 0;
      } else if (!fontconfig) {
        f.info.note = label + ": fontconfig could not be started; its faces draw boxes";
        continue;
      } else if (!Match(wanted, label, f.info)) {
        continue;
      }
      // Only scalable faces are kept, since every instance sets its size in pixels through
      // FT_Set_Pixel_Sizes.
      if (FT_New_Face(library_, f.info.file.c_str(), f.info.index, &f.face) != 0 || !FT_IS_SCALABLE(f.face)) {
        if (f.face) FT_Done_Face(f.face);
        f.face = nullptr;
        f.info.note = label + ": FreeType refuses " + f.info.file + "; its faces draw boxes";
        continue;
      }
      // found counts the families whose face opened. A family left without a face makes Make
      // return null, so its LOGFONTs fall back to the box fonts.
      f.info.found = TRUE;
      ++found;
    }
    // Only the files are needed: fontconfig is closed again (nothing of it
    // stays allocated for the rest of the process).
    if (fontconfig) FcFini();
    return found;
  }

  bool Loaded() const { return loaded_; }

  PlatformRealFamilyInfo Info(int family) const {
    if (family < 0 || family >= PLATFORM_REAL_FAMILY_COUNT) return PlatformRealFamilyInfo{};
    return families_[family].info;
  }

  TEXTMETRICA Metrics(const LOGFONTA& lf, const PlatformDeviceCaps& caps, const PlatformFontFace* face) override {
    std::lock_guard<std::mutex> g(lock_);
    // A null instance means the LOGFONT names no real family or a family whose face is missing.
    // The box fonts answer instead.
    Instance* in = Find(lf, caps);
    if (!in) return BoxFonts().Metrics(lf, caps, face);
    // The size metrics come from the cached instance. The fields that depend only on the LOGFONT,
    // the device or the face table are filled per call; a weight of 0 reports FW_NORMAL.
    TEXTMETRICA tm = in->tm;
    tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm.tmDigitizedAspectX = caps.logPixelsX;
    tm.tmDigitizedAspectY = caps.logPixelsY;
    tm.tmFirstChar = face ? face->firstChar : 32;
    tm.tmLastChar = face ? face->lastChar : 255;
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    tm.tmPitchAndFamily = lf.lfPitchAndFamily;
    tm.tmCharSet = CharsetOf(lf);
    return tm;
  }

  int Width(const LOGFONTA& lf, const PlatformDeviceCaps& caps, UINT c) override {
    std::lock_guard<std::mutex> g(lock_);
    Instance* in = Find(lf, caps);
    if (!in) return BoxFonts().Width(lf, caps, c);
    // The advance is that of the character's whole glyph sequence, or of glyph 0 when the
    // character draws as the box.
    return DrawingOf(*in, c).advance;
  }

  void DrawGlyph(Surface& s, const RectList& clip, const LOGFONTA& lf, const PlatformDeviceCaps& caps, UINT c, int x,
                 int y, uint32_t text, uint32_t background, bool opaque, int bitsPixel) override {
    std::lock_guard<std::mutex> g(lock_);
    Instance* in = Find(lf, caps);
    if (!in) {
      BoxFonts().DrawGlyph(s, clip, lf, caps, c, x, y, text, background, opaque, bitsPixel);
      return;
    }
    const Drawing d = DrawingOf(*in, c);
    // An escapement of 2700 tenths of a degree turns the text a quarter clockwise; any other
    // escapement draws upright.
    const Place place{x, y, lf.lfEscapement == 2700};
    const int ascent = in->tm.tmAscent, descent = in->tm.tmDescent;
    // The opaque background covers the character's advance from the ascent above the baseline to
    // the descent below it, before any ink.
    if (opaque) FillCells(s, clip, place, 0, -ascent, d.advance, descent, background);
    if (d.count == 0) {
      // The hollow box: three quarters of the em high on the baseline.
      const int w = d.advance, h = std::max(1, static_cast<int>(in->tm.tmHeight - in->tm.tmInternalLeading) * 3 / 4);
      const int u0 = w >= 4 ? 1 : 0, u1 = w >= 4 ? w - 1 : w;
      if (u1 <= u0) return;
      // The four strokes are the top row at -h, the bottom row just above the baseline, and the
      // left and right columns between them.
      FillCells(s, clip, place, u0, -h, u1, -h + 1, text);
      FillCells(s, clip, place, u0, -1, u1, 0, text);
      FillCells(s, clip, place, u0, -h, u0 + 1, 0, text);
      FillCells(s, clip, place, u1 - 1, -h, u1, 0, text);
      return;
    }
    int pen = 0;
    for (int i = 0; i < d.count; ++i) {
      // Glyphs of a sequence are placed by their own rounded advances, matching the sum that
      // DrawingOf stored as the character's width.
      const GlyphImage& image = Rendered(*in, d.glyphs[i]);
      Blend(s, clip, place, pen, image, text, bitsPixel);
      pen += image.advance;
    }
  }

  // PlatformDrawRealText: the code points of a text in a family at an em of
  // `pixels`, `spacing` apart, the family found first when nothing was
  // loaded yet.
  bool DrawText(int family, const std::vector<uint32_t>& text, int pixels, int spacing, PlatformTextPicture& out) {
    std::lock_guard<std::mutex> g(lock_);
    // This path can run before PlatformUseRealFonts, so it loads the families itself when no load
    // has happened since the last source change.
    if (!loaded_) Load();
    if (family < 0 || family >= PLATFORM_REAL_FAMILY_COUNT || !families_[family].face || text.empty()) return false;
    Instance* in = Plain(family, pixels);
    if (!in) return false;
    FT_Face f = families_[family].face;
    struct Placed {
      const GlyphImage* image;
      int pen;
    };
    std::vector<Placed> placed;
    int pen = 0;
    for (uint32_t u : text) {
      const FT_UInt gid = FT_Get_Char_Index(f, u);
      // A code point the face lacks fails the whole text, rather than drawing it as a box.
      if (gid == 0) return false;
      const GlyphImage& image = Rendered(*in, gid);  // stays in place: the map's nodes do not move
      placed.push_back(Placed{&image, pen});
      pen += image.advance + spacing;
    }
    // The ink's box, x to the right of the pen's start, y up from the baseline.
    int left = INT32_MAX, right = INT32_MIN, top = INT32_MIN, bottom = INT32_MAX;
    for (const Placed& p : placed) {
      if (p.image->width <= 0 || p.image->rows <= 0) continue;
      left = std::min(left, p.pen + p.image->left);
      right = std::max(right, p.pen + p.image->left + p.image->width);
      top = std::max(top, p.image->top);
      bottom = std::min(bottom, p.image->top - p.image->rows);
    }
    const long long above = f->ascender, below = -static_cast<long long>(f->descender);
    // The em is split by the face's ascender-to-descender ratio with rounding. For example,
    // ascender 880, descender -120 and 20 pixels give (20*880+500)/1000 = 18 above and 2 below.
    out.emAbove = above + below > 0 ? static_cast<int>((pixels * above + (above + below) / 2) / (above + below)) : pixels;
    out.emBelow = pixels - out.emAbove;
    // A text with no ink at all, such as spaces, succeeds with only the em split set and no
    // coverage.
    if (left >= right) return true;
    out.width = right - left;
    out.height = top - bottom;
    out.top = top;
    out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    for (const Placed& p : placed) {
      const GlyphImage& image = *p.image;
      for (int r = 0; r < image.rows; ++r) {
        for (int c = 0; c < image.width; ++c) {
          // Each glyph row is placed by its distance below the box's top, and each column by its
          // pen position relative to the box's left edge.
          const size_t at = static_cast<size_t>(top - image.top + r) * static_cast<size_t>(out.width) +
                            static_cast<size_t>(p.pen + image.left + c - left);
          // Overlapping glyphs keep the larger coverage, so kerning-free overlaps never add up
          // past 255.
          out.coverage[at] = std::max(out.coverage[at], image.gray[static_cast<size_t>(r) * image.width + c]);
        }
      }
    }
    return true;
  }

 private:
  // Where text-space cells (u along the text, v down from the baseline) go:
  // (x + u, y + v) at escapement 0; turned a quarter clockwise, the cell
  // (u, v) is the pixel (x - v - 1, y + u), as the deterministic boxes.
  struct Place {
    int x, y;
    bool turned;
    // Rectangles are half-open in cells. When turned, the cell range v0 to v1 maps to the pixel
    // columns x-v1 to x-v0, so v0 = -5, v1 = 0 at x = 10 covers columns 10 to 15.
    RECT Cells(long long u0, long long v0, long long u1, long long v1) const {
      auto clampInt = [](long long v) {
        // The results are computed in 64-bit and clamped to the 32-bit range, so a far-off pen
        // position cannot overflow before clipping.
        return static_cast<LONG>(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, v)));
      };
      if (!turned) return RECT{clampInt(x + u0), clampInt(y + v0), clampInt(x + u1), clampInt(y + v1)};
      return RECT{clampInt(x - v1), clampInt(y + u0), clampInt(x - v0), clampInt(y + u1)};
    }
  };

  static RECT Visible(const Surface& s, const RECT& r) { return Intersection(r, RECT{0, 0, s.width, s.height}); }

  static void FillCells(Surface& s, const RectList& clip, const Place& p, int u0, int v0, int u1, int v1,
                        uint32_t pixel) {
    FillRects(s, clip, Visible(s, p.Cells(u0, v0, u1, v1)), pixel);
  }

  // Only the three low bytes are blended, each rounded: text 255 over 0 at coverage 128 gives
  // (255*128+127)/255 = 128. The high byte of the result is 0.
  static uint32_t Mix(uint32_t fg, uint32_t bg, unsigned a) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const unsigned f = (fg >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
      out |= ((f * a + b * (255 - a) + 127) / 255) << shift;
    }
    return out;
  }

  static void Blend(Surface& s, const RectList& clip, const Place& p, int pen, const GlyphImage& image,
                    uint32_t text, int bitsPixel) {
    if (image.width <= 0 || image.rows <= 0) return;
    // Both the bitmap box and each pixel's inverse mapping use 64-bit values, so the index into
    // gray stays within the rows and columns of the clipped box.
    const long long u0 = static_cast<long long>(pen) + image.left, v0 = -static_cast<long long>(image.top);
    const RECT box = Visible(s, p.Cells(u0, v0, u0 + image.width, v0 + image.rows));
    if (IsEmpty(box)) return;
    for (const RECT& r : Intersect(clip, box)) {
      for (int py = r.top; py < r.bottom; ++py) {
        for (int px = r.left; px < r.right; ++px) {
          // The bitmap's column and row of this pixel.
          const long long u = p.turned ? static_cast<long long>(py) - p.y : static_cast<long long>(px) - p.x;
          // Inverting the turned placement: pixel (px, py) = (x-v-1, y+u), so u = py-y and v =
          // x-1-px.
          const long long v = p.turned ? static_cast<long long>(p.x) - 1 - px : static_cast<long long>(py) - p.y;
          const unsigned a = image.gray[static_cast<size_t>(v - v0) * static_cast<size_t>(image.width) +
                                        static_cast<size_t>(u - u0)];
          if (a == 0) continue;
          uint32_t& dst = s.At(px, py);
          // Full coverage writes the text colour directly. Partial coverage mixes it with the
          // pixel beneath and passes the result through Quantize for the surface's bit depth.
          if (a == 255) {
            dst = text;
            continue;
          }
          const uint32_t under = (dst & 0xFF000000u) ? 0xFFFFFFu : dst;  // unpainted counts as paper
          dst = Quantize(Mix(text, under, a), bitsPixel);
        }
      }
    }
  }

  // fontconfig's font for a family; false (and the note) when it would give
  // another family in its place.
  static bool Match(const std::string& family, const std::string& label, PlatformRealFamilyInfo& info) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) {
      info.note = label + ": fontconfig failed; its faces draw boxes";
      return false;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // The request asks for the regular, upright face of the family, after the configuration's and
    // the default substitutions.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
      info.note = label + ": fontconfig finds no font; its faces draw boxes";
      return false;
    }
    bool same = false;
    std::string offered;
    FcChar8* name = nullptr;
    // The match is accepted when any of its family names equals the requested one, ignoring case.
    // The first name is reported in the note when none does.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      const std::string n = reinterpret_cast<const char*>(name);
      if (i == 0) offered = n;
      if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) same = true;
    }
    FcChar8* file = nullptr;
    int index = 0;
    if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      info.file = reinterpret_cast<const char*>(file);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) info.index = index;
    } else if (same) {
      same = false;
      offered = "a font without a file";
    }
    FcPatternDestroy(match);
    if (!same) info.note = label + " is not installed (fontconfig offers " + offered + "); its faces draw boxes";
    return same;
  }

  void Unload() {
    for (auto& i : instances_)
      if (i.second->size) FT_Done_Size(i.second->size);
    instances_.clear();
    for (auto& i : plain_)
      if (i.second->size) FT_Done_Size(i.second->size);
    plain_.clear();
    last_ = nullptr;
    for (Family& f : families_) {
      if (f.face) FT_Done_Face(f.face);
      f.face = nullptr;
      f.widest.clear();
      const std::string name = f.info.family;
      // The info is reset to its defaults except for the family's display name, which the
      // constructor set and which Load's notes need.
      f.info = PlatformRealFamilyInfo{};
      f.info.family = name;
    }
  }

  // The instance of a LOGFONT on a device, null for a face of no family or
  // of a missing one.
  Instance* Find(const LOGFONTA& lf, const PlatformDeviceCaps& caps) {
    // When the registered glyphs change, every LOGFONT instance is dropped, since drawings of
    // display codes and widths depend on them. Plain instances are kept.
    const unsigned generation = RegisteredGlyphsGeneration();
    if (generation != generation_) {
      // The registered glyphs changed: what was measured of them is stale.
      for (auto& i : instances_) {
        if (i.second->size) FT_Done_Size(i.second->size);
      }
      instances_.clear();
      last_ = nullptr;
      generation_ = generation;
    }
    // A one-entry cache: the same LOGFONT, compared byte for byte, at the same resolutions returns
    // the previous instance. A null result is not reused, because the last_ test fails.
    if (last_ && std::memcmp(&lastFont_, &lf, sizeof lf) == 0 && lastCaps_.logPixelsX == caps.logPixelsX &&
        lastCaps_.logPixelsY == caps.logPixelsY)
      return last_;
    Instance* in = Make(lf, caps);
    lastFont_ = lf;
    lastCaps_ = caps;
    last_ = in;
    return in;
  }

  Instance* Make(const LOGFONTA& lf, const PlatformDeviceCaps& caps) {
    const std::string face = FaceOf(lf);
    const int family = RealFamilyOfFace(face, lf.lfCharSet);
    if (family < 0 || !families_[family].face) return nullptr;
    FT_Face f = families_[family].face;
    // A negative height is the em in pixels; a positive one is a cell height. Both are clamped to
    // 2048 pixels.
    long long height = lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight;
    height = std::max<long long>(-kMaxHeight, std::min<long long>(kMaxHeight, height));
    long long ppemY = -height;
    if (height > 0) {
      // A cell height: the em whose ascender and descender fill it.
      const long long cell = static_cast<long long>(f->ascender) - f->descender;
      // For example, a cell of 20 pixels in a face with 2048 units per em, ascender 1854 and
      // descender -434 gives (20*2048+1144)/2288 = 18 pixels per em.
      ppemY = cell > 0 ? (height * f->units_per_EM + cell / 2) / cell : height;
    }
    ppemY = std::max<long long>(1, ppemY);
    // The horizontal em follows the resolution ratio: 18 at 120 by 96 dots per inch gives
    // (18*120+48)/96 = 23.
    const long long ppemX =
        caps.logPixelsY > 0 ? std::max<long long>(1, (ppemY * caps.logPixelsX + caps.logPixelsY / 2) / caps.logPixelsY)
                            : ppemY;
    const BYTE charset = CharsetClass(lf.lfCharSet);
    // Instances are shared by every LOGFONT that reaches the same family, pixel sizes and
    // character set class, whatever its other fields.
    const auto key = std::make_tuple(family, static_cast<int>(ppemX), static_cast<int>(ppemY), charset);
    auto found = instances_.find(key);
    if (found != instances_.end()) return found->second.get();
    auto in = std::make_unique<Instance>();
    in->family = family;
    in->charset = charset;
    if (FT_New_Size(f, &in->size) != 0) return nullptr;
    // The new size must be active before it is set. Otherwise FT_Set_Pixel_Sizes would change
    // whichever size another instance last activated.
    FT_Activate_Size(in->size);
    if (FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(ppemX), static_cast<FT_UInt>(ppemY)) != 0) {
      FT_Done_Size(in->size);
      return nullptr;
    }
    const FT_Size_Metrics& m = f->size->metrics;
    TEXTMETRICA& tm = in->tm;
    // The size metrics are in 26.6 fixed point. The ascent and descent round up, so that the cell
    // holds both, while the line gap rounds to nearest.
    tm.tmAscent = static_cast<LONG>((m.ascender + 63) >> 6);
    tm.tmDescent = static_cast<LONG>((-m.descender + 63) >> 6);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(ppemY));
    tm.tmExternalLeading = std::max<LONG>(0, static_cast<LONG>((m.height + 32) >> 6) - tm.tmHeight);
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // A version of 0xFFFF marks a face without an OS/2 table. The average width then falls back to
    // the advance of 'x'.
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
      tm.tmAveCharWidth = static_cast<LONG>((FT_MulFix(os2->xAvgCharWidth, m.x_scale) + 32) >> 6);
    else
      tm.tmAveCharWidth = DrawingOf(*in, 'x').advance;
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = ' ';
    // The widest advance is measured after the other metrics, with the instance not yet stored in
    // instances_.
    tm.tmMaxCharWidth = WidestOf(*in);
    Instance* raw = in.get();
    instances_[key] = std::move(in);
    return raw;
  }

  // The widest advance over the characters of the instance's character set.
  int WidestOf(Instance& in) {
    Family& fam = families_[in.family];
    // Mongolian display codes are left out of the per-family glyph list, because their drawings
    // come from registered glyphs that may change, and are measured per instance below.
    const bool mongolian = in.family == PLATFORM_REAL_MONGOLIAN && IsDoubleByteCharset(in.charset);
    auto w = fam.widest.find(in.charset);
    if (w == fam.widest.end()) {
      std::map<FT_Fixed, FT_UInt> byAdvance;
      // Each glyph is visited once, even when many characters share it. Glyph 0, for characters
      // the face lacks, counts too, because those characters draw as the box with its advance.
      std::vector<bool> seen(static_cast<size_t>(fam.face->num_glyphs) + 1, false);
      ForEachCharacter(in.charset, mongolian, [&](UINT c) {
        const uint32_t u = ToUnicode(in.charset, c);
        const FT_UInt gid = u ? FT_Get_Char_Index(fam.face, u) : 0;
        if (gid < seen.size() && seen[gid]) return;
        if (gid < seen.size()) seen[gid] = true;
        FT_Fixed advance = 0;
        // The map keeps the first glyph of each distinct unscaled advance, so few glyphs need
        // hinting per size. Hinted advances can round differently, so all of them are measured.
        if (FT_Get_Advance(fam.face, gid, FT_LOAD_NO_SCALE, &advance) == 0) byAdvance.emplace(advance, gid);
      });
      std::vector<FT_UInt> glyphs;
      for (const auto& a : byAdvance) glyphs.push_back(a.second);
      w = fam.widest.emplace(in.charset, std::move(glyphs)).first;
    }
    int widest = 0;
    for (FT_UInt gid : w->second) widest = std::max(widest, Loaded(in, gid).advance);
    if (mongolian) {
      for (UINT lead = 0xB0; lead <= 0xB3; ++lead)
        for (UINT trail = 0x40; trail <= 0xFE; ++trail) widest = std::max(widest, DrawingOf(in, lead << 8 | trail).advance);
    }
    return widest;
  }

  const Drawing& DrawingOf(Instance& in, UINT c) {
    auto found = in.characters.find(c);
    if (found != in.characters.end()) return found->second;
    Drawing d;
    FT_Face f = families_[in.family].face;
    // Only double-byte codes with a display lead, in the Mongolian family under a double-byte
    // character set, take the named-glyph path; wide-call characters never do.
    const bool display = in.family == PLATFORM_REAL_MONGOLIAN && IsDoubleByteCharset(in.charset) &&
                         !(c & kUnicodeCharacter) && c > 0xFF &&
                         IsMongolianDisplayLead(static_cast<BYTE>(c >> 8));
    if (display) {
      std::vector<std::string> names;
      if (RegisteredGlyphNames(static_cast<WORD>(c), names)) {
        for (const std::string& name : names) {
          const FT_UInt gid = FT_Get_Name_Index(f, name.c_str());
          // A name the face lacks, or a fourth name, turns the whole character into the box,
          // instead of a partial sequence.
          if (gid == 0 || d.count == 3) {
            d.count = 0;
            break;
          }
          d.glyphs[d.count++] = gid;
        }
      }
    } else {
      const uint32_t u = ToUnicode(in.charset, c);
      const FT_UInt gid = u ? FT_Get_Char_Index(f, u) : 0;
      if (gid) d.glyphs[d.count++] = gid;
    }
    if (d.count == 0) d.advance = Loaded(in, 0).advance;
    for (int i = 0; i < d.count; ++i) d.advance += Loaded(in, d.glyphs[i]).advance;
    // The returned reference stays valid, since unordered_map does not move its elements when it
    // rehashes.
    return in.characters.emplace(c, d).first->second;
  }

  // An instance of a family at an em of `pixels` without the metrics of a
  // LOGFONT (PlatformDrawRealText's); null when FreeType refuses the size.
  Instance* Plain(int family, int pixels) {
    // Plain instances are keyed by family and em only, have no metrics or character set, and
    // survive changes of the registered glyphs.
    const auto key = std::make_pair(family, pixels);
    auto found = plain_.find(key);
    if (found != plain_.end()) return found->second.get();
    auto in = std::make_unique<Instance>();
    in->family = family;
    FT_Face f = families_[family].face;
    if (FT_New_Size(f, &in->size) != 0) return nullptr;
    FT_Activate_Size(in->size);
    if (FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(pixels), static_cast<FT_UInt>(pixels)) != 0) {
      FT_Done_Size(in->size);
      return nullptr;
    }
    return plain_.emplace(key, std::move(in)).first->second.get();
  }

  // The glyph loaded with light hinting: its advance in whole pixels.
  GlyphImage& Loaded(Instance& in, FT_UInt gid) {
    GlyphImage& image = in.glyphs[gid];
    if (image.loaded) return image;
    image.loaded = true;
    FT_Face f = families_[in.family].face;
    // All instances of a family share one face, so this instance's size is activated before every
    // load to give the right scaling.
    FT_Activate_Size(in.size);
    // The advance is rounded from 26.6 fixed point. A failed load leaves it 0 and the glyph marked
    // loaded, so it is not tried again.
    if (FT_Load_Glyph(f, gid, FT_LOAD_TARGET_LIGHT) == 0) image.advance = static_cast<int>((f->glyph->advance.x + 32) >> 6);
    return image;
  }

  // The glyph loaded and drawn in 256 levels of grey.
  const GlyphImage& Rendered(Instance& in, FT_UInt gid) {
    GlyphImage& image = Loaded(in, gid);
    if (image.rendered) return image;
    image.rendered = true;
    FT_Face f = families_[in.family].face;
    FT_Activate_Size(in.size);
    // The glyph is loaded again, since the face's glyph slot may hold another glyph when the
    // advance came from the cache.
    if (FT_Load_Glyph(f, gid, FT_LOAD_TARGET_LIGHT) != 0 || FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0)
      return image;
    const FT_Bitmap& b = f->glyph->bitmap;
    // Only 8-bit grey bitmaps with 256 levels are kept. Any other result leaves the image empty,
    // and Blend and DrawText skip it.
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.num_grays != 256) return image;
    image.left = f->glyph->bitmap_left;
    image.top = f->glyph->bitmap_top;
    image.width = static_cast<int>(b.width);
    image.rows = static_cast<int>(b.rows);
    image.gray.resize(static_cast<size_t>(b.width) * b.rows);
    for (unsigned r = 0; r < b.rows; ++r) {
      // A negative pitch stores the rows bottom-up. Row r is read from the opposite end, so gray
      // is always top-down with no padding.
      const unsigned char* row = b.pitch >= 0 ? b.buffer + static_cast<size_t>(r) * static_cast<size_t>(b.pitch)
                                              : b.buffer + static_cast<size_t>(b.rows - 1 - r) *
                                                               static_cast<size_t>(-b.pitch);
      std::memcpy(&image.gray[static_cast<size_t>(r) * b.width], row, b.width);
    }
    return image;
  }

  std::mutex lock_;
  // The library is started by the first Load and kept for the rest of the backend's life.
  FT_Library library_ = nullptr;
  bool loaded_ = false;
  Family families_[PLATFORM_REAL_FAMILY_COUNT];
  // The key is the family, the horizontal and vertical pixels per em, and the character set class.
  std::map<std::tuple<int, int, int, BYTE>, std::unique_ptr<Instance>> instances_;
  std::map<std::pair<int, int>, std::unique_ptr<Instance>> plain_;
  unsigned generation_ = 0;
  // The last-used instance, with the LOGFONT and device resolutions it was found for; it points
  // into instances_, and each clear of instances_ resets it.
  Instance* last_ = nullptr;
  LOGFONTA lastFont_{};
  PlatformDeviceCaps lastCaps_{};
};

// The switch between the box fonts and the real ones.  Any thread, under
// g_switchLock; the backend keeps its own lock for its state.
std::mutex g_switchLock;
RealFonts* Backend() {
  // Created on the first call and never destroyed.
  static RealFonts* backend = new RealFonts();
  return backend;
}
// Set under g_switchLock; atomic, so any thread may read it.
std::atomic<bool> g_real{false};

}  // namespace
}  // namespace platform_gdi

using namespace platform_gdi;

BOOL PlatformUseRealFonts(std::string* why) {
  std::lock_guard<std::mutex> g(g_switchLock);
  RealFonts* backend = Backend();
  int found = 0;
  std::string notes;
  {
    // The switch lock is taken before the backend's lock, here and in every path that holds both.
    std::lock_guard<std::mutex> b(backend->Lock());
    // Families load once here; a new source forces a fresh load on the next call.
    if (!backend->Loaded()) backend->Load();
    for (int i = 0; i < PLATFORM_REAL_FAMILY_COUNT; ++i) {
      const PlatformRealFamilyInfo info = backend->Info(i);
      if (info.found) {
        ++found;
      } else {
        if (!notes.empty()) notes += "\n";
        notes += info.note;
      }
    }
  }
  // Real fonts are used as soon as one family is found. For example, with three of four found the
  // real backend is set but FALSE is returned, and why carries the missing family's note.
  SetFonts(found ? backend : nullptr);
  g_real.store(found > 0);
  if (found == 0) notes += "\nno real font found: the fonts stay boxes";
  if (why) *why = notes;
  return found == PLATFORM_REAL_FAMILY_COUNT ? TRUE : FALSE;
}

void PlatformUseDeterministicFonts() {
  std::lock_guard<std::mutex> g(g_switchLock);
  // Only the font table's backend is switched; the real fonts stay loaded for a later switch back.
  SetFonts(nullptr);
  g_real.store(false);
}

BOOL PlatformUsesRealFonts() { return g_real.load() ? TRUE : FALSE; }

BOOL PlatformDrawRealText(int family, const char* utf8, int pixels, int spacing, PlatformTextPicture* picture) {
  if (!picture) return FALSE;
  *picture = PlatformTextPicture{};
  // Ems run from 1 to 256 pixels and spacing from 0 to 64. Outside these ranges the empty picture
  // is returned.
  if (!utf8 || pixels < 1 || pixels > 256 || spacing < 0 || spacing > 64) return FALSE;
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  // The count includes the terminating null, so an empty string gives 1 and fails.
  if (units <= 1) return FALSE;
  std::vector<WCHAR> wide(static_cast<size_t>(units));
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), units);
  std::vector<uint32_t> text;
  for (int i = 0; i + 1 < units; ++i) {
    const uint32_t u = wide[static_cast<size_t>(i)];
    const uint32_t next = wide[static_cast<size_t>(i) + 1];
    if (u >= 0xD800 && u < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
      // A high-low surrogate pair combines into one code point: D83D followed by DE00 gives
      // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Any other unit passes through unchanged.
      text.push_back(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
      ++i;
    } else {
      text.push_back(u);
    }
  }
  RealFonts* backend = Backend();
  if (backend->DrawText(family, text, pixels, spacing, *picture)) return TRUE;
  *picture = PlatformTextPicture{};
  return FALSE;
}

PlatformRealFamilyInfo PlatformRealFamilyState(int family) {
  RealFonts* backend = Backend();
  std::lock_guard<std::mutex> b(backend->Lock());
  // Reads the state of the last load without loading; before any load, only the family name is
  // set.
  return backend->Info(family);
}

void PlatformSetRealFamilySource(int family, const std::string& source) {
  RealFonts* backend = Backend();
  std::lock_guard<std::mutex> b(backend->Lock());
  // The source is used at the next load; the faces already open stay until then.
  backend->SetSource(family, source);
}
