// The glyph of each Mongolian display code, handed to the platform's real
// fonts when the library is loaded: widths are per display code and columns
// draw each code alone, so one code draws one glyph of Noto Sans Mongolian.
#include <vector>

#include "glyphs.h"
#include "platform/realfonts.h"
#include "varyform.h"

namespace quorvik {
namespace {

// Lower is preferred.
int PositionRank(GlyphPosition p) {
  switch (p) {
    case GlyphPosition::kMedial: return 0;
    case GlyphPosition::kInitial: return 1;
    case GlyphPosition::kFinal: return 2;
    case GlyphPosition::kIsolated: return 3;
    case GlyphPosition::kAny: break;
  }
  return 4;
}

// The form whose Noto glyph draws the code, null when no row names one.
const GlyphForm* NamedForm(WORD code) {
  const GlyphForm* first = nullptr;
  const GlyphForm* last = nullptr;
  FindGlyphForms(code, &first, &last);
  const GlyphForm* best = nullptr;
  for (const GlyphForm* f = first; f != last; ++f) {
    if (!f->noto) continue;
    if (!best || PositionRank(f->position) < PositionRank(best->position) ||
        (PositionRank(f->position) == PositionRank(best->position) && f->script == 0 && best->script != 0))
      best = f;
  }
  return best;
}

}  // namespace

int DrawingGlyphNames(WORD code, const char* names[3]) {
  names[0] = names[1] = names[2] = nullptr;
  if (const GlyphForm* f = NamedForm(code)) {
    names[0] = f->noto;
    return 1;
  }
  const GlyphForm* first = nullptr;
  const GlyphForm* last = nullptr;
  FindGlyphForms(code, &first, &last);
  if (first == last || first->kind != GlyphKind::kLigature) return 0;
  int n = 0;
  for (WORD part : first->parts.code) {
    if (part == 0) break;
    if (part == 0xFFFD) continue;  // the vowel that the circle form before it draws
    const GlyphForm* p = NamedForm(part);
    if (!p) {
      names[0] = names[1] = names[2] = nullptr;
      return 0;  // a part with no glyph: the ligature is a box
    }
    names[n++] = p->noto;
  }
  return n;
}

namespace {

// Registers every code of the inventory at load (the platform copies the
// names, so the table outlives an unloaded library harmlessly).
struct Registration {
  Registration() {
    std::vector<PlatformMongolianGlyph> table;
    for (int i = 0; i < GlyphInventoryCount(); ++i) {
      const WORD code = GlyphInventory()[i].code;
      if (i > 0 && GlyphInventory()[i - 1].code == code) continue;
      PlatformMongolianGlyph g{DisplayCodeOf(code), {nullptr, nullptr, nullptr}};
      if (g.displayCode == 0) continue;
      DrawingGlyphNames(code, g.names);
      table.push_back(g);
    }
    PlatformRegisterMongolianGlyphs(table.data(), static_cast<int>(table.size()));
  }
};
const Registration g_registration;

}  // namespace
}  // namespace quorvik
