#pragma once
// Real fonts: glyphs and metrics of installed fonts through FreeType, found
// with fontconfig, in place of the deterministic backend (gdi.h).  A process
// stays deterministic unless it asks for real fonts.
//
// One face table maps the faces the system names (code page 936 bytes,
// compared ignoring ASCII case; a leading '@' is dropped) to real families:
//   "Arial"                                        Liberation Sans
//   "宋体", "R-VN", "Tormel_GBK", "MS Shell Dlg"   Noto Serif CJK SC
//   the Big5 bytes B2 D3 A9 FA C5 E9 (細明體)      Noto Serif CJK TC
//   "Ulvar Plain", any face beginning with "蒙文"  Noto Sans Mongolian
//   "System" and the empty face                    by character set: 0
//                                                  Liberation Sans, 136
//                                                  Noto Serif CJK TC, else
//                                                  Noto Serif CJK SC
//   any other face ("Lurin_S", "OQ-TM", the
//   Dramel faces, external fonts)                  none
// A face of no family, or of a family that is missing (fontconfig would give
// another family in its place, or FreeType refuses the file), keeps the
// deterministic backend's metrics and box glyphs: never another font's
// metrics in silence.  EnumFontFamiliesExA keeps listing the catalogue.
//
// A font of a family: lfHeight < 0 is the em in pixels, > 0 the cell height
// (ascent + descent), 0 a cell height of 16; heights beyond 2048 are 2048.
// Ascent, descent and advances are FreeType's with light hinting, in whole
// pixels; tmMaxCharWidth is the widest advance over the characters of the
// font's character set (not the font header's maximum, which a CJK font
// sets for glyphs no code page reaches).  Bytes become characters by the
// character set: 134 (and DEFAULT_CHARSET) code page 936, 136 Big5, any
// other Latin-1.  A character the font lacks (a lone lead byte, an invalid
// pair, a code with no glyph) advances by the font's .notdef glyph and
// draws a hollow box.  Glyphs are anti-aliased, blended into the surface;
// escapement 2700 turns them a quarter clockwise about the baseline origin,
// pixel for pixel the glyph drawn at 0.
//
// Noto Sans Mongolian draws the Mongolian display codes (lead bytes
// 0xB0-0xB3) by the glyph names that libQuorvik.so registers when it is
// loaded (PlatformRegisterMongolianGlyphs); without them, or for a display
// code registered with no glyph, a hollow box.
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/windef.h"

// Switches the process to real fonts.  TRUE when every family of the face
// table has its font; FALSE otherwise, with what is missing in `why` (when
// given).  With some families missing the process still draws with the
// ones it found (the faces of the others keep the box); with none found, or
// without FreeType, it stays deterministic.
PLATFORM_API BOOL PlatformUseRealFonts(std::string* why);
// Back to the deterministic backend (the real one stays loaded).
PLATFORM_API void PlatformUseDeterministicFonts();
PLATFORM_API BOOL PlatformUsesRealFonts();

// The families of the face table.
enum PlatformRealFamily {
  PLATFORM_REAL_SANS = 0,        // Liberation Sans
  PLATFORM_REAL_SERIF_SC = 1,    // Noto Serif CJK SC
  PLATFORM_REAL_SERIF_TC = 2,    // Noto Serif CJK TC
  PLATFORM_REAL_MONGOLIAN = 3,   // Noto Sans Mongolian
  PLATFORM_REAL_FAMILY_COUNT = 4,
  PLATFORM_REAL_NONE = -1,       // the box
};

// The family a face resolves to, by the table above.
PLATFORM_API int PlatformRealFamilyOfFace(const char* face, BYTE charset);

// What a family was found as.
struct PlatformRealFamilyInfo {
  std::string family;  // the family asked for
  BOOL found = FALSE;  // loaded: its faces draw with it
  std::string file;    // the font file and the face's index in it
  int index = 0;
  std::string note;    // why it is missing
};
// The state after PlatformUseRealFonts (found FALSE before it).
PLATFORM_API PlatformRealFamilyInfo PlatformRealFamilyState(int family);

// Test hook: where a family is taken from at the next PlatformUseRealFonts
// (which then loads every family afresh): a family name for fontconfig, or
// a font file's absolute path; empty gives the table's family again.
PLATFORM_API void PlatformSetRealFamilySource(int family, const std::string& source);

// A text drawn in a family of the face table, whatever fonts the process
// draws with: the family's font is found the first time (as
// PlatformUseRealFonts finds it) and the process's drawing stays as it is.
struct PlatformTextPicture {
  int width = 0;   // the ink's box, in pixels
  int height = 0;
  int top = 0;     // rows of the ink's box above the baseline
  int emAbove = 0;  // rows of the em square above and below the baseline
  int emBelow = 0;
  std::vector<BYTE> coverage;  // width x height, rows top-down: 0 paper to 255 ink
};
// `utf8` at an em of `pixels` (1-256), its glyphs side by side by their
// advances with light hinting and `spacing` pixels more between each two
// (0-64), anti-aliased.  FALSE, with an empty picture,
// when the family is missing, the text is empty, or a character has no glyph
// in the family's font.  A text of glyphs without ink (spaces) gives TRUE
// and a box of width and height 0.
PLATFORM_API BOOL PlatformDrawRealText(int family, const char* utf8, int pixels, int spacing,
                                       PlatformTextPicture* picture);

// One Mongolian display code and the glyphs of Noto Sans Mongolian that
// draw it, by name, in a row (a ligature the font lacks drawn as its parts);
// no names: a box.
struct PlatformMongolianGlyph {
  WORD displayCode;
  const char* names[3];  // null after the last
};
// Replaces the registered table (count 0: none); the names are copied.
PLATFORM_API void PlatformRegisterMongolianGlyphs(const PlatformMongolianGlyph* glyphs, int count);
