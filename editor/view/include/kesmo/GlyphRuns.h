#pragma once
// The glyphs a run of a line's codes is drawn with: which display code each
// code shows (its contextual form, the form of a neighbour that shares it,
// or nothing), with which font, at which point, and how the run falls into
// the text outputs of one font each.  Choosing them draws nothing, so that
// the choice can be checked apart from the drawing.
#include <vector>

#include "kesmo/FontManager.h"
#include "kesmo/TextLayout.h"
#include "platform/gdi.h"
#include "zentor/VkCode.h"

// A run of a line to be drawn: codes RunStart .. RunStart + RunLength - 1 of
// the line's Count codes, all in one colour pair and attribute, from the pen
// position At in a line box Width by Height (in rows right to left, At.x is
// the box's right edge).
struct CGlyphRunSource {
  const tagVkCode* Codes = nullptr;
  int Count = 0;
  int RunStart = 0;
  int RunLength = 0;
  BOOL Vertical = FALSE;   // lines are columns
  BOOL Direction = FALSE;  // rows run right to left
  POINT At{0, 0};
  int Width = 0;
  int Height = 0;
  int Ascent = 0;
  int LineHeight = 0;
  COLORREF Text = 0;
  COLORREF Back = 0;
};

// One glyph as it is output.
struct CPlacedGlyph {
  POINT At;     // the reference point the glyph is drawn at
  WORD Code;    // its display code: two bytes (high first) with the top bit set, else one
  int Advance;  // to the next glyph of its output; the glyph's own width for the last
};

// One text output: the glyphs of one font, drawn over their band filled
// with the back colour and clipped to it; underlined along the band when
// the run's codes carry the underline attribute.
struct CGlyphRun {
  const CFontCacheEntry* Font = nullptr;  // null: the font the DC holds
  RECT Band{0, 0, 0, 0};
  std::vector<CPlacedGlyph> Glyphs;  // in the order drawn: left to right in rows
  COLORREF Text = 0;
  COLORREF Back = 0;
  bool Underline = false;
  // The underline, 2 pixels wide in the text colour: along the band near
  // the bottom of the line box in rows, near its right edge in columns.
  POINT UnderlineFrom{0, 0};
  POINT UnderlineTo{0, 0};
};

struct CGlyphRunPlan {
  std::vector<CGlyphRun> Runs;  // in the order output
  POINT End{0, 0};              // the pen position past the run
};

// Chooses the outputs of a run, measuring its codes with params' font
// manager (nothing without one): in columns one output per code, in rows
// one per stretch of codes of one font.  Controls, and joiners unless
// nominal forms are shown, only advance.
CGlyphRunPlan PlanGlyphRuns(const CGlyphRunSource& source, const CLayoutParams& params);

// A face of the B-library fonts, whose upright glyphs sit higher.
BOOL IsBLibraryFace(const char* face);
