// The real-font backend: the face table, metrics against FreeType's own,
// glyphs at both escapements, boxes for what a font lacks, and the faults a
// font can bring (missing, substituted or refused families, bad heights).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "drawtest.h"
#include "platform/codepage.h"
#include "platform/realfonts.h"
#include "testing/Reference.h"
#include "testing/TempFolder.h"

namespace {

std::string Cp936(const char* utf8) { return PlatformUtf8ToCodePage(utf8, 936); }
const std::string kBig5Ming = "\xB2\xD3\xA9\xFA\xC5\xE9";

// Builds the request with escapement and orientation equal. At most LF_FACESIZE - 1 face bytes are
// copied into a zeroed struct, so the field always keeps a terminator; a 40-byte name keeps its
// first 31 bytes.
LOGFONTA Font(const std::string& face, BYTE charset, LONG height, LONG escapement = 0) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfCharSet = charset;
  std::memcpy(lf.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
  return lf;
}

// Each face and charset pair must give the listed family. The cases show that case and a leading
// '@' are ignored, and that a name longer than a table entry can map to no family. They also show
// that an empty face falls back by charset: 0 gives sans, 136 gives the traditional serif, and 1
// or 134 give the simplified serif.
TEST(RealFontFaces, TheTableMapsTheSystemsFaces) {
  // Fills the whole face field with no terminator inside it.
  std::string unterminated(LF_FACESIZE, 'A');
  const struct {
    std::string face;
    BYTE charset;
    int family;
  } cases[] = {
      {"Arial", 0, PLATFORM_REAL_SANS},
      {"aRIAL", 0, PLATFORM_REAL_SANS},
      {"@Arial", 0, PLATFORM_REAL_SANS},
      {Cp936("宋体"), 134, PLATFORM_REAL_SERIF_SC},
      {"@" + Cp936("宋体"), 134, PLATFORM_REAL_SERIF_SC},
      {"R-VN", 134, PLATFORM_REAL_SERIF_SC},
      {"Tormel_GBK", 134, PLATFORM_REAL_SERIF_SC},
      {"MS Shell Dlg", 134, PLATFORM_REAL_SERIF_SC},
      {kBig5Ming, 136, PLATFORM_REAL_SERIF_TC},
      {"Ulvar Plain", 134, PLATFORM_REAL_MONGOLIAN},
      {Cp936("蒙文"), 134, PLATFORM_REAL_MONGOLIAN},
      {Cp936("蒙文白体"), 134, PLATFORM_REAL_MONGOLIAN},
      {Cp936("白蒙文"), 134, PLATFORM_REAL_NONE},
      {"Lurin_S", 134, PLATFORM_REAL_NONE},
      {"OQ-TM", 134, PLATFORM_REAL_NONE},
      {"DramelA", 134, PLATFORM_REAL_NONE},
      {"DramelC", 134, PLATFORM_REAL_NONE},
      {"SomeExternalFont", 2, PLATFORM_REAL_NONE},
      {"Arial Black", 0, PLATFORM_REAL_NONE},
      {"System", 134, PLATFORM_REAL_SERIF_SC},
      {"", 0, PLATFORM_REAL_SANS},
      {"", 136, PLATFORM_REAL_SERIF_TC},
      {"", 1, PLATFORM_REAL_SERIF_SC},
      {unterminated, 0, PLATFORM_REAL_NONE},  // read no further than a face field holds
  };
  for (const auto& c : cases) {
    // The buffer runs 8 bytes past a face field and is filled with 'Z'. A reader that went past
    // LF_FACESIZE would then see a different name and a different result.
    char field[LF_FACESIZE + 8];
    std::memset(field, 'Z', sizeof field);  // what lies after an unterminated face
    // No face here is longer than LF_FACESIZE, so the copy always fits. A terminator is written
    // only when the face is shorter than the field.
    std::memcpy(field, c.face.data(), std::min(c.face.size(), sizeof field));
    if (c.face.size() < LF_FACESIZE) field[c.face.size()] = 0;
    // On failure the face is printed back in UTF-8 so the name is readable.
    EXPECT_EQ(PlatformRealFamilyOfFace(field, c.charset), c.family) << PlatformCodePageToUtf8(c.face, 936);
  }
}

// A FreeType face of its own, opened from the file the backend found, to
// measure beside it.
class OwnFace {
 public:
  // Opens the same file and face index that the backend chose. The tests check face() for null
  // before using it.
  OwnFace(const PlatformRealFamilyInfo& info) {
    if (FT_Init_FreeType(&lib_) == 0) FT_New_Face(lib_, info.file.c_str(), info.index, &face_);
  }
  // The face is released before its library, since the face belongs to that library.
  ~OwnFace() {
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
  }
  // Copying is deleted so that two objects never release the same handles.
  OwnFace(const OwnFace&) = delete;
  OwnFace& operator=(const OwnFace&) = delete;
  FT_Face face() const { return face_; }
  // Must be called before Ascent, Descent or Advance, which all read the size set here.
  void SetEm(int ppem) const { FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(ppem), static_cast<FT_UInt>(ppem)); }
  // Size metrics are in 26.6 fixed point, and +63 >> 6 rounds up to whole pixels. For example,
  // 1000 (15.625 px) becomes 16.
  int Ascent() const { return static_cast<int>((face_->size->metrics.ascender + 63) >> 6); }
  // The descender is negative, so it is negated before rounding up. For example, -250 (3.9 px)
  // becomes 4.
  int Descent() const { return static_cast<int>((-face_->size->metrics.descender + 63) >> 6); }
  // Uses the light hinting target, as the glyph rendering below does. A failed load gives -1, so a
  // comparison fails instead of matching 0.
  int Advance(FT_UInt glyph) const {
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_TARGET_LIGHT) != 0) return -1;
    // Rounds the 26.6 advance to the nearest pixel: 544 (8.5 px) gives (544 + 32) >> 6 = 9.
    return static_cast<int>((face_->glyph->advance.x + 32) >> 6);
  }
  // A code point the face lacks maps to glyph index 0, so its notdef advance is measured.
  int AdvanceOf(FT_ULong codePoint) const { return Advance(FT_Get_Char_Index(face_, codePoint)); }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

// Switches the process to the real-font backend for each test and back to deterministic fonts
// afterwards, so other suites keep their metrics.
class RealFonts : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    std::string why;
    // Returns whether every family of the table was found. `why` collects the reason, which is
    // passed along with the requirement.
    const BOOL all = PlatformUseRealFonts(&why);
    REQUIRE_REFERENCE(all, "a font of the face table (" + why + ")");
  }
  // Restores the deterministic fonts before the base teardown, the reverse of the order used in
  // SetUp.
  void TearDown() override {
    PlatformUseDeterministicFonts();
    DrawTest::TearDown();
  }

  // The metrics and the widths of some characters of a font.
  struct Measured {
    TEXTMETRICA tm{};
    std::vector<int> widths;
  };
  // Measures through the drawing API on a memory DC. Widths are read one character at a time, and
  // each starts at -1 so that a failed call is recorded as -1 rather than left unset. The old
  // object is selected back before the font is deleted.
  static Measured Measure(const LOGFONTA& lf, const std::vector<UINT>& characters) {
    Measured m;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsA(dc, &m.tm);
    for (UINT c : characters) {
      int w = -1;
      GetCharWidthA(dc, c, c, &w);
      m.widths.push_back(w);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return m;
  }
};

// Pairs a face with characters given in its charset's encoding (a double-byte code as lead << 8 |
// trail) and their code points at the same indices.
struct MappedFace {
  std::string face;
  BYTE charset;
  int family;
  std::vector<UINT> characters;  // in the character set
  std::vector<FT_ULong> unicode;  // the same characters
};

// One face per family. 0xE9 in charset 0 is U+00E9, so both lists hold the same value for it.
std::vector<MappedFace> MappedFaces() {
  return {
      {"Arial", 0, PLATFORM_REAL_SANS, {'A', 'W', 'i', ' ', 0xE9}, {'A', 'W', 'i', ' ', 0xE9}},
      {Cp936("宋体"), 134, PLATFORM_REAL_SERIF_SC, {'a', 0xD6D0, 0xA1A3, 0xA3A1}, {'a', 0x4E2D, 0x3002, 0xFF01}},
      {kBig5Ming, 136, PLATFORM_REAL_SERIF_TC, {'a', 0xA4A4, 0xA4E5}, {'a', 0x4E2D, 0x6587}},
      {"Ulvar Plain", 134, PLATFORM_REAL_MONGOLIAN, {'a', '1'}, {'a', '1'}},
  };
}

TEST_F(RealFonts, MetricsAreFreeTypesAtEveryHeightInBothOrientations) {
  for (const MappedFace& f : MappedFaces()) {
    const PlatformRealFamilyInfo info = PlatformRealFamilyState(f.family);
    OwnFace own(info);
    ASSERT_NE(own.face(), nullptr) << info.file;
    for (LONG height : {-12L, -19L, -25L, -40L, 20L, 33L}) {
      // A cell height asks for the em whose ascender and descender fill it.
      const long long cell = static_cast<long long>(own.face()->ascender) - own.face()->descender;
      // A negative height is the em in pixels. A positive one is a cell height, scaled to an em
      // and rounded. With units_per_EM 2048 and a cell of 2288 units, height 20 gives (40960 +
      // 1144) / 2288 = 18.
      const int ppem = height < 0 ? -height : static_cast<int>((height * own.face()->units_per_EM + cell / 2) / cell);
      own.SetEm(ppem);
      // An escapement of 2700 tenths of a degree turns the text; the metrics must not change with
      // it.
      for (LONG escapement : {0L, 2700L}) {
        const std::string name = info.family + " at " + std::to_string(height) + " turned " +
                                 std::to_string(escapement);
        const Measured m = Measure(Font(f.face, f.charset, height, escapement), f.characters);
        EXPECT_EQ(m.tm.tmAscent, own.Ascent()) << name;
        EXPECT_EQ(m.tm.tmDescent, own.Descent()) << name;
        // The height must be exactly the sum of the separately rounded ascent and descent.
        EXPECT_EQ(m.tm.tmHeight, own.Ascent() + own.Descent()) << name;
        EXPECT_EQ(m.tm.tmCharSet, f.charset) << name;
        for (size_t i = 0; i < f.characters.size(); ++i)
          EXPECT_EQ(m.widths[i], own.AdvanceOf(f.unicode[i])) << name << " character " << std::hex << f.characters[i];
      }
    }
  }
}

// The widest character is taken over the character set, not from the font
// header: a CJK font's header counts glyphs that widen every Chinese cell.
TEST_F(RealFonts, MaximumWidthIsTheWidestCharacterOfTheCharset) {
  // For each case the reported maximum width is compared with an advance computed here over the
  // charset's characters.
  const struct {
    std::string face;
    BYTE charset;
    int family;
    UINT codePage;
  } cases[] = {
      {"Arial", 0, PLATFORM_REAL_SANS, 0},
      {Cp936("宋体"), 134, PLATFORM_REAL_SERIF_SC, 936},
  };
  for (const auto& c : cases) {
    const PlatformRealFamilyInfo info = PlatformRealFamilyState(c.family);
    OwnFace own(info);
    ASSERT_NE(own.face(), nullptr);
    own.SetEm(19);
    int widest = 0;
    // A character the face lacks maps to glyph 0, so the box's advance also competes for the
    // widest.
    auto take = [&](FT_ULong u) {
      const FT_UInt g = FT_Get_Char_Index(own.face(), u);
      widest = std::max(widest, own.Advance(g));  // glyph 0 (the box) for a missing one
    };
    // For charset 0, code points 0x20 to 0xFF are taken as they are.
    if (c.codePage == 0) {
      for (FT_ULong u = 0x20; u <= 0xFF; ++u) take(u);
    } else {
      // For code page 936: printable ASCII, U+20AC, then every lead byte 0x81 to 0xFE with every
      // trail byte 0x40 to 0xFE except 0x7F, which is 126 × 190 pairs.
      for (FT_ULong u = 0x20; u <= 0x7E; ++u) take(u);
      take(0x20AC);
      for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
          if (trail == 0x7F) continue;
          const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
          WCHAR w = 0;
          // A pair that does not convert to one unit, or that converts to '?', counts as lacking
          // and takes glyph 0's advance.
          if (MultiByteToWideChar(936, 0, pair, 2, &w, 1) == 1 && w != '?') {
            take(w);
          } else {
            take(0);
          }
        }
    }
    // Height -19 asks for the same em of 19 that SetEm used above.
    const Measured m = Measure(Font(c.face, c.charset, -19), {});
    EXPECT_EQ(m.tm.tmMaxCharWidth, widest) << info.family;
    // max_advance_width is in font units. FT_MulFix with the 16.16 x_scale gives 26.6, which is
    // then rounded to pixels; the backend may not exceed this.
    const int header = static_cast<int>((FT_MulFix(own.face()->max_advance_width, own.face()->size->metrics.x_scale) + 32) >> 6);
    EXPECT_LE(m.tm.tmMaxCharWidth, header) << info.family;
  }
}

// The ink of text drawn black on white, as levels of grey (0 paper).
std::vector<int> Ink(const PlatformPixels& p) {
  std::vector<int> ink;
  // Only green is read: the text is black on white, so each channel carries the same grey.
  for (COLORREF c : p.pixels) ink.push_back(255 - GetGValue(c));
  return ink;
}

// The pixels of a canvas on which `draw` drew with the font, black on
// white, transparent, at the baseline.
template <typename Draw>
PlatformPixels DrawnWith(const LOGFONTA& lf, int w, int h, int bits, Draw draw) {
  // A depth other than 32 is set before the canvas exists, so the canvas takes that depth. It is
  // reset with nullptr only after the pixels are read.
  if (bits != 32) {
    PlatformDeviceCaps caps{96, 96, 1920, 1080, bits};
    PlatformSetScreenCaps(&caps);
  }
  MemoryCanvas canvas(w, h);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(canvas.dc, font);
  // Transparent mode changes only the inked pixels. Baseline alignment makes (x, y) the glyph
  // origin, the point that FreeType's bitmap_left and bitmap_top are measured from.
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextAlign(canvas.dc, TA_BASELINE);
  draw(canvas.dc);
  SelectObject(canvas.dc, old);
  DeleteObject(font);
  PlatformPixels p = canvas.Pixels();
  if (bits != 32) PlatformSetScreenCaps(nullptr);
  return p;
}

// Draws the narrow text with no clipping rectangle and no spacing array.
PlatformPixels Drawn(const LOGFONTA& lf, const std::string& text, int x, int y, int w, int h, int bits = 32) {
  return DrawnWith(lf, w, h, bits, [&](HDC dc) {
    ExtTextOutA(dc, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
  });
}

// For each case, the upright drawing is compared pixel for pixel with FreeType's rendering at an
// em of 30, and the drawing at escapement 2700 with the upright one turned.
TEST_F(RealFonts, GlyphsAreFreeTypesGreyAndTurnedPixelForPixel) {
  const struct {
    std::string face;
    BYTE charset;
    int family;
    std::string text;
    FT_ULong unicode;
  } cases[] = {
      {"Arial", 0, PLATFORM_REAL_SANS, "g", 'g'},
      {Cp936("宋体"), 134, PLATFORM_REAL_SERIF_SC, Cp936("蒙"), 0x8499},
      {kBig5Ming, 136, PLATFORM_REAL_SERIF_TC, "\xA4\xA4", 0x4E2D},
  };
  // The baseline origin sits inside a 64-pixel square so the whole glyph fits.
  const int kSize = 64, kX = 20, kY = 40;
  for (const auto& c : cases) {
    OwnFace own(PlatformRealFamilyState(c.family));
    own.SetEm(30);
    ASSERT_EQ(FT_Load_Char(own.face(), c.unicode, FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER), 0);
    const FT_GlyphSlot slot = own.face()->glyph;
    const std::vector<int> upright = Ink(Drawn(Font(c.face, c.charset, -30), c.text, kX, kY, kSize, kSize));
    const std::vector<int> turned = Ink(Drawn(Font(c.face, c.charset, -30, 2700), c.text, kX, kY, kSize, kSize));
    int grey = 0, differ = 0, turnedDiffer = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // bitmap_left is the offset right of the origin and bitmap_top the rows above the
        // baseline, which places the bitmap's row 0 at kY - bitmap_top.
        const int col = x - kX - slot->bitmap_left, row = y - kY + slot->bitmap_top;
        const bool inside = col >= 0 && row >= 0 && col < static_cast<int>(slot->bitmap.width) &&
                            row < static_cast<int>(slot->bitmap.rows);
        // Outside the glyph bitmap there must be no ink.
        const int expected = inside ? slot->bitmap.buffer[row * slot->bitmap.pitch + col] : 0;
        const int got = upright[static_cast<size_t>(y * kSize + x)];
        if (got != expected) ++differ;
        // Partial coverage counts as grey, which proves the edges are anti-aliased.
        if (got > 0 && got < 255) ++grey;
        // Turned a quarter clockwise about the baseline origin: the cell
        // (u, v) lands on (kX - v - 1, kY + u).
        const int u = x - kX, v = y - kY;
        // For example, u 3 and v -5 (three right, five above the baseline) land on (24, 43). Only
        // cells inside the canvas are compared.
        const int tx = kX - v - 1, ty = kY + u;
        if (tx >= 0 && ty >= 0 && tx < kSize && ty < kSize && turned[static_cast<size_t>(ty * kSize + tx)] != got)
          ++turnedDiffer;
      }
    EXPECT_EQ(differ, 0) << c.text;
    EXPECT_GT(grey, 10) << c.text << ": anti-aliased edges";
    EXPECT_EQ(turnedDiffer, 0) << c.text;
  }
}

TEST_F(RealFonts, BlendedColoursKeepTheSurfacesDepth) {
  // The last argument, 16, draws on a 16-bit surface.
  const PlatformPixels p = Drawn(Font(Cp936("宋体"), 134, -30), Cp936("蒙"), 10, 40, 64, 64, 16);
  int grey = 0;
  for (COLORREF c : p.pixels) {
    // A 5-bit channel widened by repeating its top three bits keeps them in its low three. For
    // example, 10110 becomes 10110101 (0xB5), with low bits 101 equal to the top bits 101.
    EXPECT_EQ(GetRValue(c) & 7, GetRValue(c) >> 5) << std::hex << c;  // 5 bits widened by their high bits
    // Counting the blended values shows that the check above met more than pure black and white.
    if (GetRValue(c) != 0 && GetRValue(c) != 255) ++grey;
  }
  EXPECT_GT(grey, 0);
}

// Hollow boxes: the ink of a box is its outline, nothing inside.
bool IsHollowBox(const std::vector<int>& ink, int size, int* width) {
  // First the bounding box of all nonzero ink.
  int left = size, right = -1, top = size, bottom = -1;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (ink[static_cast<size_t>(y * size + x)]) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // Fewer than three pixels either way cannot have an inside, so it is no box.
  if (right < left + 2 || bottom < top + 2) return false;
  *width = right - left + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const bool edge = x == left || x == right || y == top || y == bottom;
      // Every edge pixel must be full ink (255), and every pixel inside must be less than full.
      if ((ink[static_cast<size_t>(y * size + x)] == 255) != edge) return false;
    }
  return true;
}

TEST_F(RealFonts, WhatAFontLacksIsAHollowBoxOfTheNotdefAdvance) {
  OwnFace sc(PlatformRealFamilyState(PLATFORM_REAL_SERIF_SC));
  OwnFace mongolian(PlatformRealFamilyState(PLATFORM_REAL_MONGOLIAN));
  sc.SetEm(30);
  mongolian.SetEm(30);
  // Clears the Mongolian code table.
  PlatformRegisterMongolianGlyphs(nullptr, 0);  // as in a process without the Mongolian library
  const struct {
    std::string face;
    std::string text;
    const OwnFace* own;
  } cases[] = {
      {Cp936("宋体"), "\xB0", &sc},              // a lone lead byte at the end of the text
      {Cp936("宋体"), "\xB0\x20", &sc},          // a lead byte before a byte that is no trail
      {Cp936("宋体"), "\xAA\xA1", &sc},          // a user-defined code: no glyph in the font
      {"Ulvar Plain", "\xB0\x40", &mongolian},   // a display code with no registered glyph
  };
  for (const auto& c : cases) {
    const int size = 64;
    // All cases use charset 134.
    const std::vector<int> ink = Ink(Drawn(Font(c.face, 134, -30), c.text, 10, 40, size, size));
    int width = 0;
    EXPECT_TRUE(IsHollowBox(ink, size, &width)) << std::hex << static_cast<int>(static_cast<BYTE>(c.text[0]));
    // The box is two pixels narrower than the notdef advance; an advance of 30 gives a box 28
    // wide.
    EXPECT_EQ(width, c.own->Advance(0) - 2);
    // The measured code is lead << 8 | trail, or lead << 8 for a single byte; "\xB0\x20" gives
    // 0xB020.
    const Measured m = Measure(Font(c.face, 134, -30), {static_cast<UINT>(static_cast<BYTE>(c.text[0])) << 8 |
                                                         static_cast<BYTE>(c.text.size() > 1 ? c.text[1] : 0)});
    // Only a complete two-byte code has its width checked against the notdef advance.
    if (c.text.size() == 2 && c.text[1] != ' ') {
      EXPECT_EQ(m.widths[0], c.own->Advance(0));
    }
  }
}

// The same drawn from UTF-16 code units.
PlatformPixels DrawnWide(const LOGFONTA& lf, const std::vector<WCHAR>& units, int x, int y, int w, int h) {
  // Same setup as Drawn, but the text goes through the UTF-16 entry point.
  return DrawnWith(lf, w, h, 32, [&](HDC dc) {
    ExtTextOutW(dc, x, y, 0, nullptr, units.data(), static_cast<UINT>(units.size()), nullptr);
  });
}

TEST_F(RealFonts, CodeUnitsDrawByTheirCodePointAndWhatTheFaceLacksIsTheBox) {
  OwnFace sc(PlatformRealFamilyState(PLATFORM_REAL_SERIF_SC));
  sc.SetEm(30);
  const LOGFONTA lf = Font(Cp936("宋体"), 134, -30);
  const int size = 64;
  // A character of code page 936 draws as its bytes do.
  EXPECT_EQ(Ink(DrawnWide(lf, {0x8499}, 10, 40, size, size)), Ink(Drawn(lf, Cp936("蒙"), 10, 40, size, size)));
  // One the code page lacks but the face has (U+3400) draws its glyph, no box.
  int width = 0;
  const std::vector<int> extension = Ink(DrawnWide(lf, {0x3400}, 10, 40, size, size));
  // The face has this glyph, so a box here would not come from the font.
  ASSERT_NE(FT_Get_Char_Index(sc.face(), 0x3400), 0u);
  EXPECT_FALSE(IsHollowBox(extension, size, &width));
  // It must also leave some ink, not a blank cell.
  EXPECT_NE(extension, std::vector<int>(extension.size(), 0));
  // A lone surrogate is no character: the fallback.
  EXPECT_TRUE(IsHollowBox(Ink(DrawnWide(lf, {0xD800}, 10, 40, size, size)), size, &width));
  // This width comes from the lone-surrogate box just above.
  EXPECT_EQ(width, sc.Advance(0) - 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  const WCHAR lone = 0xD800;
  SIZE extent{};
  // Measuring must agree with drawing: the lone surrogate advances by the notdef glyph.
  GetTextExtentPoint32W(dc, &lone, 1, &extent);
  EXPECT_EQ(extent.cx, sc.Advance(0));
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

TEST_F(RealFonts, RegisteredMongolianGlyphsDrawByName) {
  OwnFace own(PlatformRealFamilyState(PLATFORM_REAL_MONGOLIAN));
  own.SetEm(25);
  // The call takes a non-const pointer, so the literal is cast. Both names must exist in the font
  // for the comparisons to mean anything.
  const FT_UInt a = FT_Get_Name_Index(own.face(), const_cast<char*>("u1820.ini"));
  const FT_UInt l = FT_Get_Name_Index(own.face(), const_cast<char*>("u182F.med"));
  ASSERT_NE(a, 0u);
  ASSERT_NE(l, 0u);
  // Each code lists up to three glyph names, ended by nullptr.
  const PlatformMongolianGlyph table[] = {
      {0xB040, {"u1820.ini", nullptr, nullptr}},
      {0xB041, {"u1820.ini", "u182F.med", nullptr}},  // a ligature drawn as its parts
      {0xB042, {"u1820.ini", "no.such.glyph", nullptr}},
  };
  PlatformRegisterMongolianGlyphs(table, 3);
  // 0xB043 is not in the table.
  const Measured m = Measure(Font("Ulvar Plain", 134, -25), {0xB040, 0xB041, 0xB042, 0xB043});
  EXPECT_EQ(m.widths[0], own.Advance(a));
  // A code with several names advances by the sum of their advances.
  EXPECT_EQ(m.widths[1], own.Advance(a) + own.Advance(l));
  EXPECT_EQ(m.widths[2], own.Advance(0));  // a name the font lacks: the box
  EXPECT_EQ(m.widths[3], own.Advance(0));  // not registered
  // Two glyphs in a row draw as the two codes drawn one after the other.
  const std::vector<int> pair = Ink(Drawn(Font("Ulvar Plain", 134, -25), "\xB0\x41", 10, 40, 96, 64));
  // The pair was drawn under the old table. These single-glyph codes are then drawn after each
  // other for comparison.
  const PlatformMongolianGlyph parts[] = {{0xB040, {"u1820.ini", nullptr, nullptr}},
                                          {0xB043, {"u182F.med", nullptr, nullptr}}};
  PlatformRegisterMongolianGlyphs(parts, 2);
  const std::vector<int> apart = Ink(Drawn(Font("Ulvar Plain", 134, -25), "\xB0\x40\xB0\x43", 10, 40, 96, 64));
  EXPECT_EQ(pair, apart);
  // Clears the table so that later tests do not see these codes.
  PlatformRegisterMongolianGlyphs(nullptr, 0);
}

TEST_F(RealFonts, HeightsZeroAndBeyondTheLimitTakeTheDefaultAndTheLimit) {
  const struct {
    LONG height, same;
  } cases[] = {{0, 16}, {5000, 2048}, {-5000, -2048}, {INT_MIN, -2048}, {INT_MAX, 2048}};
  for (const auto& c : cases) {
    const Measured a = Measure(Font(Cp936("宋体"), 134, c.height), {0xD6D0});
    const Measured b = Measure(Font(Cp936("宋体"), 134, c.same), {0xD6D0});
    EXPECT_EQ(a.tm.tmHeight, b.tm.tmHeight) << c.height;
    EXPECT_EQ(a.tm.tmMaxCharWidth, b.tm.tmMaxCharWidth) << c.height;
    EXPECT_EQ(a.widths, b.widths) << c.height;
  }
}

TEST_F(RealFonts, FacesOfNoFamilyKeepTheDeterministicMetricsAndBoxes) {
  const std::vector<UINT> chars{'a', 0xD6D0};
  // "Lurin_S" maps to no family, so the real backend must match the deterministic one byte for
  // byte.
  const Measured real = Measure(Font("Lurin_S", 134, -19), chars);
  PlatformUseDeterministicFonts();
  const Measured box = Measure(Font("Lurin_S", 134, -19), chars);
  EXPECT_EQ(std::memcmp(&real.tm, &box.tm, sizeof box.tm), 0);
  EXPECT_EQ(real.widths, box.widths);
}

// A family fontconfig would replace by another, or a file FreeType refuses,
// counts as missing: a note, and its faces keep the deterministic metrics.
TEST_F(RealFonts, MissingSubstitutedOrRefusedFamiliesAreNotedAndDrawBoxes) {
  testsupport::TempFolder dir("realfonts");
  const std::string junk = dir.path() + "/junk.ttf";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // used.
  std::ofstream(junk) << "not a font at all";
  const struct {
    std::string source;
    const char* note;
  } cases[] = {{"Qzx No Such Family", "is not installed (fontconfig offers"}, {junk, "FreeType refuses"}};
  // The deterministic metrics are measured first, as the reference for a family that goes missing.
  PlatformUseDeterministicFonts();
  const Measured box = Measure(Font("Arial", 0, -19), {'a', 'W'});
  for (const auto& c : cases) {
    // The source is a family name or a file path.
    PlatformSetRealFamilySource(PLATFORM_REAL_SANS, c.source);
    std::string why;
    // One missing family makes the call return false. The reason must carry the note for the case
    // and the family's name.
    EXPECT_FALSE(PlatformUseRealFonts(&why));
    EXPECT_NE(why.find(c.note), std::string::npos) << why;
    EXPECT_NE(why.find("Liberation Sans"), std::string::npos) << why;
    EXPECT_TRUE(PlatformUsesRealFonts());  // the other families still draw
    EXPECT_FALSE(PlatformRealFamilyState(PLATFORM_REAL_SANS).found);
    const Measured m = Measure(Font("Arial", 0, -19), {'a', 'W'});
    EXPECT_EQ(std::memcmp(&m.tm, &box.tm, sizeof box.tm), 0);
    EXPECT_EQ(m.widths, box.widths);
    EXPECT_TRUE(PlatformRealFamilyState(PLATFORM_REAL_SERIF_SC).found);
  }
  // An empty source brings back the family's normal lookup, so every family is found again.
  PlatformSetRealFamilySource(PLATFORM_REAL_SANS, "");
  EXPECT_TRUE(PlatformUseRealFonts(nullptr));
}

// A text drawn in a family for a picture, while the process keeps drawing
// with the deterministic fonts: FreeType's glyphs side by side, the ink's
// box and the em square's split at the baseline.
TEST(RealText, ATextDrawsInItsFamilyWhileTheProcessKeepsItsFonts) {
  PlatformUseDeterministicFonts();
  PlatformTextPicture one;
  // A picture of "I" at 20 pixels with no spacing is drawn while the process stays on
  // deterministic fonts.
  REQUIRE_REFERENCE(PlatformDrawRealText(PLATFORM_REAL_SANS, "I", 20, 0, &one), "Liberation Sans");
  EXPECT_FALSE(PlatformUsesRealFonts());
  OwnFace own(PlatformRealFamilyState(PLATFORM_REAL_SANS));
  own.SetEm(20);
  ASSERT_EQ(FT_Load_Char(own.face(), 'I', FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER), 0);
  const FT_GlyphSlot slot = own.face()->glyph;
  ASSERT_EQ(one.width, static_cast<int>(slot->bitmap.width));
  ASSERT_EQ(one.height, static_cast<int>(slot->bitmap.rows));
  EXPECT_EQ(one.top, slot->bitmap_top);
  std::vector<BYTE> ink;
  // Copies the rows without their pitch padding, so they can be compared as width × rows bytes.
  for (unsigned r = 0; r < slot->bitmap.rows; ++r)
    for (unsigned c = 0; c < slot->bitmap.width; ++c) ink.push_back(slot->bitmap.buffer[r * slot->bitmap.pitch + c]);
  EXPECT_EQ(one.coverage, ink);
  const long long above = own.face()->ascender, below = -static_cast<long long>(own.face()->descender);
  EXPECT_EQ(one.emAbove + one.emBelow, 20);
  // The em is split at the baseline in proportion to the ascender. With 1854 units above and 434
  // below, 20 × 1854 + 1144 = 38224, and 38224 / 2288 gives 16 above and 4 below.
  EXPECT_EQ(one.emAbove, static_cast<int>((20 * above + (above + below) / 2) / (above + below)));

  // Two of them: the second an advance (and the spacing) further on.
  const int advance = own.Advance(FT_Get_Char_Index(own.face(), 'I'));
  for (int spacing : {0, 3}) {
    PlatformTextPicture two;
    ASSERT_TRUE(PlatformDrawRealText(PLATFORM_REAL_SANS, "II", 20, spacing, &two));
    // The picture runs from the first glyph's left edge to the second glyph's right edge.
    EXPECT_EQ(two.width, advance + spacing + one.width) << spacing;
    EXPECT_EQ(two.height, one.height);
    // Only the top row is checked, where the second glyph starts at advance + spacing.
    for (int c = 0; c < one.width; ++c)
      EXPECT_EQ(two.coverage[static_cast<size_t>(advance + spacing + c)], one.coverage[static_cast<size_t>(c)]);
  }

  const struct {
    const char* what;
    int family;
    const char* text;
    int pixels, spacing;
  } refused[] = {
      {"a character the font lacks", PLATFORM_REAL_SANS, "I\u3013", 20, 0},
      {"a face of no family", PLATFORM_REAL_NONE, "I", 20, 0},
      {"no text", PLATFORM_REAL_SANS, "", 20, 0},
      {"no size", PLATFORM_REAL_SANS, "I", 0, 0},
      {"a size past 256", PLATFORM_REAL_SANS, "I", 257, 0},
      {"a negative spacing", PLATFORM_REAL_SANS, "II", 20, -1},
  };
  for (const auto& r : refused) {
    // The picture starts filled, so a refusal must be seen to empty it.
    PlatformTextPicture picture = one;
    EXPECT_FALSE(PlatformDrawRealText(r.family, r.text, r.pixels, r.spacing, &picture)) << r.what;
    EXPECT_EQ(picture.width, 0) << r.what;
    EXPECT_TRUE(picture.coverage.empty()) << r.what;
  }
  PlatformTextPicture space;
  // A space succeeds with no ink, a width of 0, and the same em split as "I".
  EXPECT_TRUE(PlatformDrawRealText(PLATFORM_REAL_SANS, " ", 20, 0, &space));
  EXPECT_EQ(space.width, 0) << "no ink";
  EXPECT_EQ(space.emAbove, one.emAbove);
  EXPECT_FALSE(PlatformUsesRealFonts());
}

}  // namespace
