#pragma once
// The glyph inventory: for every vary-form code that the rule tables and the
// ligature tables can output (and every first-pass code that a ligature
// joins), the forms its glyph draws.  One code draws one glyph: it may stand
// for several forms (the initial and the medial j, or a form of each script),
// but its forms in one position look alike, so a form that a selector asks
// for and that looks otherwise than the default has a code of its own.  The
// rule tables, the ligature tables and any display font are checked against
// it by the tests.
#include "platform/windef.h"

namespace quorvik {

enum class GlyphKind : BYTE {
  kLetter,    // a positional form or variant of one letter
  kCircle,    // a circle letter joined with the vowel after it
  kLigature,  // first-pass forms joined into one glyph
};

enum class GlyphPosition : BYTE { kIsolated, kInitial, kMedial, kFinal, kAny };

struct GlyphParts {
  WORD code[3];  // first-pass codes in order; 0 after the last
};

struct GlyphForm {
  WORD code;               // vary-form code
  GlyphKind kind;
  int script;              // 0 traditional, 1 Todo; -1 for a ligature
  WORD letter;             // the letter, or the consonant of a circle form
  WORD vowel;              // the vowel of a circle form
  GlyphPosition position;  // of the whole glyph in its word
  WORD fvs;                // the selector that asks for this form (of a circle form: on its vowel), or 0
  GlyphParts parts;        // of a ligature
  const char* noto;        // the glyph of Noto Sans Mongolian that draws the same form, or null
  const char* note;        // what else chooses the form, or why the code is ours
};

constexpr GlyphForm Form(WORD code, int script, WORD letter, GlyphPosition position, WORD fvs,
                         const char* noto, const char* note = "") {
  return {code, GlyphKind::kLetter, script, letter, 0, position, fvs, {{0, 0, 0}}, noto, note};
}

constexpr GlyphForm Circle(WORD code, int script, WORD letter, WORD vowel, GlyphPosition position, WORD fvs,
                           const char* noto, const char* note = "") {
  return {code, GlyphKind::kCircle, script, letter, vowel, position, fvs, {{0, 0, 0}}, noto, note};
}

constexpr GlyphForm Ligature(WORD code, GlyphParts parts, const char* noto = nullptr) {
  return {code, GlyphKind::kLigature, -1, 0, 0, GlyphPosition::kAny, 0, parts, noto, ""};
}

// The whole inventory, ascending by code.
const GlyphForm* GlyphInventory();
int GlyphInventoryCount();

// The forms of one code: [*first, *last), empty when the code has none.
void FindGlyphForms(WORD code, const GlyphForm** first, const GlyphForm** last);

// The glyphs of Noto Sans Mongolian that draw a code where one glyph must
// stand for all its rows: the named form of the medial, else the initial,
// final or isolated rows, traditional before Todo; a ligature the font
// lacks draws its parts' glyphs in a row.  Fills `names` (null after the
// last) and gives their count; 0: the code draws a box.
int DrawingGlyphNames(WORD code, const char* names[3]);

}  // namespace quorvik
