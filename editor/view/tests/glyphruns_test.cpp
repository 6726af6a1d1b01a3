// The choice of a run's glyphs, apart from the drawing: which display code
// each code shows, with which font, at which point, and how the codes fall
// into outputs, on the deterministic font backend (LineHeight 25,
// LineAscent 19; 'a' 10 pixels wide, 'b' 9, a Chinese character 20).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ViewFixture.h"
#include "kesmo/GlyphRuns.h"
#include "zentor/VkVary.h"

namespace {

using viewtest::Cell;
using viewtest::Cells;
using viewtest::Chinese;
using viewtest::Mongolian;
using viewtest::ViewWithDocument;

const COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

using viewtest::kLetter;
using viewtest::kLigature;
using viewtest::kMergedNext;
using viewtest::kMergedPrev;

tagVkCode Underlined(tagVkCode c) {
  c.Attribute = 1;
  return c;
}

// One output as "band l,t,r,b turned|upright: x,y=code+advance ..." with
// " underline x,y-x,y" when it is underlined.
std::string Describe(const CGlyphRun& run) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "band %ld,%ld,%ld,%ld %s:", static_cast<long>(run.Band.left),
                static_cast<long>(run.Band.top), static_cast<long>(run.Band.right),
                static_cast<long>(run.Band.bottom), !run.Font ? "none" : run.Font->IsTurned ? "turned" : "upright");
  std::string s = buf;
  for (const CPlacedGlyph& g : run.Glyphs) {
    std::snprintf(buf, sizeof buf, " %ld,%ld=%X+%d", static_cast<long>(g.At.x), static_cast<long>(g.At.y), g.Code,
                  g.Advance);
    s += buf;
  }
  if (run.Underline) {
    std::snprintf(buf, sizeof buf, " underline %ld,%ld-%ld,%ld", static_cast<long>(run.UnderlineFrom.x),
                  static_cast<long>(run.UnderlineFrom.y), static_cast<long>(run.UnderlineTo.x),
                  static_cast<long>(run.UnderlineTo.y));
    s += buf;
  }
  return s;
}

TEST(GlyphRuns, EachCodeGetsItsGlyphFontAndPlace) {
  struct Case {
    const char* name;
    int vertical, direction;
    std::vector<tagVkCode> cells;
    int runStart, runLength;  // -1: every cell
    POINT at;
    COLORREF text, back;
    std::vector<std::string> runs;
    POINT end;
  } cases[] = {
      // Rows: one output per stretch of one font, each advance the distance
      // to the next glyph; a tab only advances (4 x 9).
      {"Latin", 0, 0, Cells("ab\tc"), 0, -1, {0, 0}, kBlack, kWhite,
       {"band 0,0,65,25 upright: 0,19=61+10 10,19=62+45 55,19=63+10"}, {65, 0}},
      {"Chinese between Latin", 0, 0, {Cell('a'), Chinese(0xB0A1), Cell('b')}, 0, -1, {0, 0}, kBlack, kWhite,
       {"band 0,0,10,25 upright: 0,19=61+10", "band 10,0,30,25 upright: 10,19=B0A1+20",
        "band 30,0,39,25 upright: 30,19=62+9"},
       {39, 0}},
      {"a run starting inside the line", 0, 0, Cells("abc"), 1, 2, {10, 0}, kBlack, kWhite,
       {"band 10,0,29,25 upright: 10,19=62+9 19,19=63+10"}, {29, 0}},
      // Right to left from the box's right edge: the leftmost glyph first.
      {"right to left", 0, 1, Cells("ab"), 0, -1, {100, 0}, kBlack, kWhite,
       {"band 81,0,100,25 upright: 81,19=62+9 90,19=61+10"}, {81, 0}},
      // A selected tab alone: its gap in the run's colours, no glyph.
      {"a selected control", 0, 0, Cells("ab\tc"), 2, 1, {19, 0}, kWhite, kBlack, {"band 19,0,55,25 none:"},
       {55, 0}},
      // Columns output every code alone; turned glyphs sit their baseline
      // lineHeight - ascent from the left edge, a Chinese character stands
      // upright in the horizontal font, centred across the line.
      {"columns", 1, 0, {Cell('a'), Cell('b'), Chinese(0xB0A1)}, 0, -1, {0, 0}, kBlack, kWhite,
       {"band 0,0,25,10 turned: 6,0=61+10", "band 0,10,25,19 turned: 6,10=62+9",
        "band 0,19,25,39 upright: 3,34=B0A1+20"},
       {0, 39}},
      {"columns ignore the direction", 1, 1, Cells("ab"), 0, -1, {0, 0}, kBlack, kWhite,
       {"band 0,0,25,10 turned: 6,0=61+10", "band 0,10,25,19 turned: 6,10=62+9"}, {0, 19}},
      // Mongolian: the font is 4/3 of the size, its baseline 2 lower.
      {"a Mongolian letter", 0, 0, {kLetter}, 0, -1, {0, 0}, kBlack, kWhite,
       {"band 0,0,25,25 upright: 0,21=B142+25"}, {25, 0}},
      {"a ligature drawn at its first code", 0, 0, {kLigature, kMergedPrev}, 0, -1, {0, 0}, kBlack, kWhite,
       {"band 0,0,26,25 upright: 0,21=B143+26"}, {26, 0}},
      {"a ligature drawn at its second code", 0, 0, {kMergedNext, kLetter}, 0, -1, {0, 0}, kBlack, kWhite,
       {"band 0,0,25,25 upright: 0,21=B142+25"}, {25, 0}},
      // A selection splits the pair: each part draws the whole glyph from
      // where the pair begins, inside its own band.
      {"first code of a split ligature", 0, 0, {kLigature, kMergedPrev}, 0, 1, {0, 0}, kBlack, kWhite,
       {"band 0,0,20,25 upright: 0,21=B143+26"}, {20, 0}},
      {"second code of a split ligature", 0, 0, {kLigature, kMergedPrev}, 1, 1, {20, 0}, kWhite, kBlack,
       {"band 20,0,26,25 upright: 0,21=B143+26"}, {26, 0}},
      {"first code of a split pair drawn at its second", 0, 0, {kMergedNext, kLetter}, 0, 1, {0, 0}, kBlack,
       kWhite, {"band 0,0,6,25 upright: 0,21=B142+25"}, {6, 0}},
      {"second code of a split pair drawn at its second", 0, 0, {kMergedNext, kLetter}, 1, 1, {6, 0}, kWhite,
       kBlack, {"band 6,0,25,25 upright: 0,21=B142+25"}, {25, 0}},
      // In columns both codes of a ligature draw it where the pair begins,
      // turned, the baseline 2 further left.
      {"a ligature in columns", 1, 0, {kLigature, kMergedPrev}, 0, -1, {0, 0}, kBlack, kWhite,
       {"band 0,0,25,20 turned: 4,0=B143+26", "band 0,20,25,26 turned: 4,0=B143+26"}, {0, 26}},
      // Underlined codes: near the bottom of the line box in rows, near its
      // right edge in columns, along each band.
      {"underlined row", 0, 0, {Underlined(Cell('b')), Underlined(Cell('c'))}, 0, -1, {0, 0}, kBlack, kWhite,
       {"band 0,0,19,25 upright: 0,19=62+9 9,19=63+10 underline 0,23-19,23"}, {19, 0}},
      {"underlined column", 1, 0, {Underlined(Cell('b')), Underlined(Cell('c'))}, 0, -1, {0, 0}, kBlack, kWhite,
       {"band 0,0,25,9 turned: 6,0=62+9 underline 22,0-22,9", "band 0,9,25,19 turned: 6,9=63+10 underline 22,9-22,19"},
       {0, 19}},
  };
  for (const Case& c : cases) {
    ViewWithDocument t(c.vertical ? 100 : 300, c.vertical ? 300 : 100);
    CVkWTextView& v = t.view;
    v.SetProStyle(c.vertical, c.direction);
    CGlyphRunSource source;
    source.Codes = c.cells.data();
    source.Count = static_cast<int>(c.cells.size());
    source.RunStart = c.runStart;
    source.RunLength = c.runLength < 0 ? source.Count : c.runLength;
    source.Vertical = c.vertical;
    source.Direction = c.direction;
    source.At = c.at;
    source.Width = v.LineBitmapSize().cx;
    source.Height = v.LineBitmapSize().cy;
    source.Ascent = v.LineAscent;
    source.LineHeight = v.LineHeight;
    source.Text = c.text;
    source.Back = c.back;
    ASSERT_EQ(c.vertical ? source.Width : source.Height, 25) << c.name;
    const CGlyphRunPlan plan = PlanGlyphRuns(source, v.LayoutParams);
    std::vector<std::string> runs;
    for (const CGlyphRun& run : plan.Runs) {
      runs.push_back(Describe(run));
      EXPECT_EQ(run.Text, c.text) << c.name;
      EXPECT_EQ(run.Back, c.back) << c.name;
    }
    EXPECT_EQ(runs, c.runs) << c.name;
    EXPECT_EQ(plan.End.x, c.end.x) << c.name;
    EXPECT_EQ(plan.End.y, c.end.y) << c.name;
  }
}

TEST(GlyphRuns, NominalFormsShowEveryCodeAndControlsOnlyAdvance) {
  ViewWithDocument t(300, 100);
  CVkWTextView& v = t.view;
  v.SetProNotDisplayVaryCode(1);
  const std::vector<tagVkCode> cells = {kLigature, kMergedPrev, Cell('\t'), Cell('a')};
  CGlyphRunSource source;
  source.Codes = cells.data();
  source.Count = static_cast<int>(cells.size());
  source.RunLength = source.Count;
  source.Width = v.LineBitmapSize().cx;
  source.Height = v.LineBitmapSize().cy;
  source.Ascent = v.LineAscent;
  source.LineHeight = v.LineHeight;
  const CGlyphRunPlan plan = PlanGlyphRuns(source, v.LayoutParams);
  // Each Mongolian code its own nominal glyph, a twelfth of the widest code
  // wider; the tab leaves a gap before 'a' in the next font's output.
  const WORD first = VkCodeGetDisplayCode(kLigature, 0), second = VkCodeGetDisplayCode(kMergedPrev, 0);
  const int w1 = 25 + (first & 1) + 20 / 12;
  ASSERT_EQ(plan.Runs.size(), 2u);
  ASSERT_EQ(plan.Runs[0].Glyphs.size(), 2u);
  EXPECT_EQ(plan.Runs[0].Glyphs[0].Code, first);
  EXPECT_EQ(plan.Runs[0].Glyphs[0].Advance, w1);
  EXPECT_EQ(plan.Runs[0].Glyphs[1].Code, second);
  EXPECT_EQ(plan.Runs[0].Glyphs[1].At.x, w1);
  ASSERT_EQ(plan.Runs[1].Glyphs.size(), 1u);
  EXPECT_EQ(plan.Runs[1].Glyphs[0].Code, WORD{'a'});
  EXPECT_EQ(plan.Runs[1].Glyphs[0].At.x, plan.Runs[1].Band.right - 10);
  EXPECT_EQ(plan.End.x, plan.Runs[1].Band.right);
}

TEST(GlyphRuns, NothingWithoutAFontManagerOrCodes) {
  const std::vector<tagVkCode> cells = Cells("ab");
  CGlyphRunSource source;
  source.Codes = cells.data();
  source.Count = 2;
  source.RunLength = 2;
  source.At = POINT{7, 3};
  CLayoutParams none;
  CGlyphRunPlan plan = PlanGlyphRuns(source, none);
  EXPECT_TRUE(plan.Runs.empty());
  EXPECT_EQ(plan.End.x, 7);
  EXPECT_EQ(plan.End.y, 3);
  ViewWithDocument t(300, 100);
  source.RunLength = 0;
  plan = PlanGlyphRuns(source, t.view.LayoutParams);
  EXPECT_TRUE(plan.Runs.empty());
  EXPECT_EQ(plan.End.x, 7);
}

}  // namespace
