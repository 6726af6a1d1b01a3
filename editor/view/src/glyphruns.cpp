// The choice of the glyphs of a run: each code measured between its
// neighbours, its display code taken from its vary-code type, and the glyphs
// gathered into the outputs that the painting draws one by one.
#include "kesmo/GlyphRuns.h"

#include <algorithm>
#include <cstring>

#include "zentor/VkVary.h"

// Matches the face against the IDS_FACE_BLIB string ignoring case, or against the prefix string by
// a case-sensitive comparison of its start. Each test runs only when its string is not empty, so
// an empty prefix cannot match every face.
BOOL IsBLibraryFace(const char* face) {
  if (!face) return FALSE;
  const char* blib = KesmoFaceString(IDS_FACE_BLIB);
  const char* prefix = KesmoFaceString(IDS_FACE_BLIB_PREFIX);
  if (*blib && lstrcmpiA(face, blib) == 0) return TRUE;
  return *prefix && std::strncmp(face, prefix, std::strlen(prefix)) == 0;
}

// Walks the codes from RunStart for RunLength codes, measuring each between its neighbours, and
// collects the glyphs into runs that share one font. Plan.End is At moved by the whole advance.
// With no font manager or an empty run, the plan has no runs and ends at At.
CGlyphRunPlan PlanGlyphRuns(const CGlyphRunSource& source, const CLayoutParams& params) {
  CGlyphRunPlan plan;
  plan.End = source.At;
  CFontManager* fonts = params.FontManager;
  if (!fonts || source.RunLength <= 0) return plan;
  const tagVkCode* codes = source.Codes;
  const int count = source.Count, runStart = source.RunStart, runLength = source.RunLength;
  const int ascent = source.Ascent, lineHeight = source.LineHeight;
  const bool vertical = source.Vertical != FALSE;
  const bool rtl = !vertical && source.Direction;
  const int x0 = source.At.x, y0 = source.At.y;
  // The first code's attribute decides the underline for every run of the plan.
  const bool underline = codes[runStart].Attribute == 1;

  struct Glyph {
    LONG x, y;
    WORD code;
    int width;  // of the glyph measured alone
  };
  std::vector<Glyph> glyphs;  // of the pending output, in the order of the codes
  // Counts every code since the last output, drawn or not; cases 0 and 1 use it to tell whether
  // the code before went out in the same output.
  int pendingCodes = 0;
  const CFontCacheEntry* pendingFont = nullptr;
  // In right-to-left rows, bandStart is the band's right edge and moves leftward.
  long long bandStart = vertical ? y0 : x0, bandLength = 0;

  // For example, right-to-left with bandStart 100 and bandLength 30 gives left 70 and right 100.
  auto bandRect = [&]() -> RECT {
    const LONG a = static_cast<LONG>(bandStart), b = static_cast<LONG>(bandLength);
    if (vertical) return RECT{x0, a, x0 + source.Width, a + b};
    return rtl ? RECT{a - b, y0, a, y0 + source.Height} : RECT{a, y0, a + b, y0 + source.Height};
  };
  // Does nothing when no code is pending. Each glyph's step is the distance to the next glyph, so
  // the last glyph steps its width measured alone.
  auto output = [&]() {
    if (pendingCodes == 0) return;
    CGlyphRun run;
    run.Font = pendingFont;
    run.Band = bandRect();
    run.Text = source.Text;
    run.Back = source.Back;
    run.Underline = underline;
    if (underline && vertical) {
      run.UnderlineFrom = POINT{x0 + source.Width - 3, run.Band.top};
      run.UnderlineTo = POINT{x0 + source.Width - 3, run.Band.bottom};
    } else if (underline) {
      run.UnderlineFrom = POINT{run.Band.left, y0 + source.Height - 2};
      run.UnderlineTo = POINT{run.Band.right, y0 + source.Height - 2};
    }
    if (rtl) std::reverse(glyphs.begin(), glyphs.end());  // the leftmost glyph first
    for (size_t k = 0; k < glyphs.size(); ++k) {
      const Glyph& g = glyphs[k];
      int step = g.width;
      // For example, glyphs at x 10 and 25 give the first glyph a step of 15.
      if (k + 1 < glyphs.size()) step = vertical ? glyphs[k + 1].y - g.y : glyphs[k + 1].x - g.x;
      run.Glyphs.push_back(CPlacedGlyph{POINT{g.x, g.y}, g.code, step});
    }
    plan.Runs.push_back(std::move(run));
    glyphs.clear();
    pendingCodes = 0;
    // For example, a left-to-right band starting at 0 with length 40 makes the next band start at
    // 40.
    bandStart += rtl ? -bandLength : bandLength;
    bandLength = 0;
  };
  // With null neighbours this gives a code's width measured alone.
  auto measure = [&](const tagVkCode& c, const tagVkCode* before, const tagVkCode* after) {
    return static_cast<int>(fonts
                                ->MeasureCode(params.DC, c, before, after, params.Vertical, params.HideVaryCode,
                                              params.Printing, fonts->FindSpec(c.Type, c.SubType))
                                .cx);
  };

  long long s = 0;  // advance of the run's codes so far
  for (int i = runStart; i < runStart + runLength; ++i) {
    const tagVkCode& c = codes[i];
    const tagVkCode* prev = i > 0 ? codes + i - 1 : nullptr;
    // The code after may lie past the run, though still inside the code array.
    const tagVkCode* next = i < count - 1 ? codes + i + 1 : nullptr;
    CKindFontSpec* spec = fonts->FindSpec(c.Type, c.SubType);
    const int a = static_cast<int>(fonts
                                       ->MeasureCode(params.DC, c, prev, next, params.Vertical, params.HideVaryCode,
                                                     params.Printing, spec)
                                       .cx);
    // The low byte of t is the kind; bit 0x200 is tested in case 0.
    const WORD t = VkCodeGetVaryCodeType(c, prev, next, params.Printing, 0);
    const int kind = t & 0xFF;
    // Controls only advance, and so do joiners unless nominal forms are
    // shown.
    bool draw = kind < 4 || (kind == 4 && params.HideVaryCode);
    // A code whose spec is missing or whose fonts cannot be made still advances but draws nothing.
    if (draw && (!spec || !spec->EnsureFonts(params.DC))) draw = false;

    const CFontCacheEntry* font = nullptr;
    int ox = 0, oy = 0;
    if (draw) {
      const int m = c.Type == VKCODE_MONGOLIAN ? ascent / 2 - spec->Unscale(ascent / 2) : 0;
      if (vertical && (c.Property & VKPROP_NOROTATE)) {
        font = spec->Horizontal;
        // Centres an unturned glyph across the line. For example, ascent 20, lineHeight 30, a 10
        // and m 0 give ox 0.
        ox = ascent - (lineHeight + a) / 2 - m;
        oy = font->CellAscent;
        // For faces that IsBLibraryFace accepts, the glyph is raised by 15% of the cell height.
        if (IsBLibraryFace(spec->Face)) oy -= static_cast<int>(0.15 * (font->CellAscent + font->CellDescent));
      } else if (vertical) {
        font = spec->VerticalFont;
        ox = -m;
      } else {
        font = spec->Horizontal;
        oy = m;
      }
      // With no font, the code only advances.
      if (!font) draw = false;
    }
    // Columns output every code alone; rows a stretch of one font.
    if (vertical || (draw && font != pendingFont)) output();
    // pendingFont stays on the last drawn font while undrawn codes pass.
    if (draw && font != pendingFont) pendingFont = font;

    if (draw) {
      WORD g = 0;
      int alone = a;
      long long shift = 0;
      // With HideVaryCode, every kind takes the display code with argument 0 from the code itself.
      if (params.HideVaryCode) {
        g = VkCodeGetDisplayCode(c, 0);
      } else {
        switch (kind) {
          case 0:
            g = VkCodeGetDisplayCode(c, 1);
            alone = measure(c, nullptr, nullptr);
            if (t & 0x200) {
              // The code before shares this glyph: drawn here only when the
              // code before went out with other text, from where it began.
              if (pendingCodes > 0 || !prev)
                draw = false;
              else
                shift = -measure(*prev, i > 1 ? codes + i - 2 : nullptr, &c);
            }
            break;
          case 1:  // drawn by the glyph before, unless that went out with other text
            if (pendingCodes > 0 || !prev) {
              draw = false;
            } else {
              g = VkCodeGetDisplayCode(*prev, 1);
              alone = measure(*prev, nullptr, nullptr);
              // This places the wider glyph of the code before so that it ends where this code
              // ends. For example, a 8 and alone 12 give shift -4.
              shift = a - alone;
            }
            break;
          case 2:  // the glyph of the code after
            // With no code after, nothing is drawn for this code.
            if (!next) {
              draw = false;
            } else {
              g = VkCodeGetDisplayCode(*next, 1);
              alone = measure(*next, nullptr, nullptr);
            }
            break;
          default:
            g = VkCodeGetDisplayCode(c, 0);
            break;
        }
      }
      if (draw) {
        Glyph glyph{};
        // s is the start of this code, and shift moves the glyph back over the code before.
        const long long along = s + shift;
        if (vertical) {
          glyph.x = x0 + (lineHeight - ascent) + ox;
          glyph.y = static_cast<LONG>(y0 + along + oy);
        } else {
          // In right-to-left rows, the glyph's right edge sits at x0 - along. For example, x0 200,
          // along 10 and alone 12 give x 178.
          glyph.x = static_cast<LONG>(rtl ? x0 - (along + alone) + ox : x0 + along + ox);
          glyph.y = y0 + ascent + oy;
        }
        glyph.code = g;
        glyph.width = alone;
        glyphs.push_back(glyph);
      }
    }
    // Every code advances the band and s, whether it is drawn or not.
    ++pendingCodes;
    bandLength += a;
    s += a;
  }
  // After this flush, bandStart has moved by the advance of every code in the run.
  output();
  if (vertical)
    plan.End.y = static_cast<LONG>(bandStart);
  else
    plan.End.x = static_cast<LONG>(bandStart);
  return plan;
}
