#pragma once
// What a font backend of real fonts (FreeType) asks of drawing, beside the
// FontBackend it implements (surface.h): the face table, which names the
// family a face is drawn in, and the glyphs registered for the Mongolian
// display codes (realfonts.h tells both).  Drawing owns them, so that they
// hold whichever backend draws.
#include <string>
#include <vector>

#include "platform/realfonts.h"
#include "surface.h"

namespace platform_gdi {

// The character set a font's bytes are read in: 134 (and DEFAULT_CHARSET)
// code page 936, the other double-byte sets their own, any other Latin-1
// (ANSI_CHARSET).
BYTE CharsetClass(BYTE charset);

// The family of the face table a face resolves to (a PlatformRealFamily,
// PLATFORM_REAL_NONE for none); a leading '@' is dropped.
int RealFamilyOfFace(const std::string& face, BYTE charset);

// The glyph names registered for a display code, in a row; false when the
// code has none.
bool RegisteredGlyphNames(WORD displayCode, std::vector<std::string>& names);
// Counts the registrations: a backend that measured registered glyphs
// measures again once it changed.
unsigned RegisteredGlyphsGeneration();

}  // namespace platform_gdi
