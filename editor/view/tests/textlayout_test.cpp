#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ViewCells.h"
#include "kesmo/TextLayout.h"

void PrintTo(const CVkPos& p, std::ostream* os) { *os << "(" << p.Line << ", " << p.Column << ")"; }

namespace {

using viewtest::SetLines;
using viewtest::SetText;

typedef std::pair<int, int> Pair;
Pair P(const CVkPos& p) { return {p.Line, p.Column}; }

class Layout : public ::testing::Test {
 protected:
  void Make(const std::string& text, const std::vector<std::vector<int>>& lines = {}) {
    SetText(buffer, text);
    layout.Text = &buffer;
    layout.RebuildParagraphs();
    SetLines(layout, lines);
  }
  // Wrapped lines, with and without breaks, spaces and tabs, an empty
  // paragraph and a last paragraph without a break:
  //   line 0 "abc "   1 "def\t"   2 "gh\n"   (paragraph 0, offsets 0-10)
  //   line 3 "ij "    4 "kl\n"               (paragraph 1, offsets 11-16)
  //   line 5 "\n"                            (paragraph 2, offset 17)
  //   line 6 "mn"                            (paragraph 3, offsets 18-19)
  void MakeFixture() { Make("abc def\tgh\nij kl\n\nmn", {{4, 4, 3}, {3, 3}, {1}, {2}}); }

  CCodeBuffer buffer;
  CTextLayout layout;
};

}  // namespace

TEST_F(Layout, AnEmptyTextIsOneEmptyParagraphWithOneEmptyLine) {
  Make("");
  ASSERT_EQ(layout.GetParagraphCount(), 1);
  EXPECT_EQ(layout.GetParagraphLength(0), 0);
  EXPECT_EQ(layout.GetParagraphLineCount(0), 1);
  EXPECT_EQ(layout.GetLineCount(), 1);
  EXPECT_EQ(layout.GetEndPos(), CVkPos(0, 0));
  EXPECT_EQ(layout.OffsetToPos(0), CVkPos(0, 0));
  EXPECT_EQ(layout.PosToOffset(CVkPos(0, 0)), 0);
  EXPECT_EQ(layout.NextPos(CVkPos(0, 0)), CVkPos(0, 0));
  EXPECT_EQ(layout.WordRightPos(CVkPos(0, 0)), CVkPos(0, 0));
  CVkPos s, e;
  layout.GetWordAt(CVkPos(0, 0), s, e);
  EXPECT_EQ(s, CVkPos(0, 0));
  EXPECT_EQ(e, CVkPos(0, 0));
}

TEST_F(Layout, AFinalLineBreakAddsAnEmptyParagraph) {
  Make("ab\n");
  ASSERT_EQ(layout.GetParagraphCount(), 2);
  EXPECT_EQ(layout.GetParagraphStart(1), 3);
  EXPECT_EQ(layout.GetParagraphLength(1), 0);
  EXPECT_EQ(layout.OffsetToPos(3), CVkPos(1, 0));
  EXPECT_EQ(layout.OffsetToPos(2), CVkPos(0, 2));
  EXPECT_EQ(layout.GetEndPos(), CVkPos(1, 0));
  EXPECT_EQ(layout.GetParagraphEndPos(), CVkPos(1, 0));
  EXPECT_EQ(layout.NextPos(CVkPos(0, 2)), CVkPos(1, 0));  // never the column after the break
  EXPECT_EQ(layout.PrevPos(CVkPos(1, 0)), CVkPos(0, 2));
  EXPECT_EQ(layout.LineEndPos(CVkPos(0, 0)), CVkPos(0, 2));
}

TEST_F(Layout, CountsAndLineInfo) {
  MakeFixture();
  EXPECT_EQ(layout.GetParagraphCount(), 4);
  EXPECT_EQ(layout.GetLineCount(), 7);
  EXPECT_EQ(layout.GetTextLength(), 20);
  struct Case {
    int line, start, count, extent, brk;
  } cases[] = {{0, 0, 4, 40, 0}, {1, 4, 4, 40, 0}, {2, 8, 3, 30, 1}, {3, 11, 3, 30, 0},
               {4, 14, 3, 30, 1}, {5, 17, 1, 10, 1}, {6, 18, 2, 20, 0}};
  for (const Case& c : cases) {
    int start = -1, count = -1, extent = -1, brk = -1;
    layout.GetLineInfo(c.line, &start, &count, &extent, &brk);
    EXPECT_EQ(start, c.start) << c.line;
    EXPECT_EQ(count, c.count) << c.line;
    EXPECT_EQ(extent, c.extent) << c.line;
    EXPECT_EQ(brk, c.brk) << c.line;
    EXPECT_EQ(layout.GetLineStart(c.line), c.start);
    EXPECT_EQ(layout.GetLineLength(c.line), c.count);
  }
  for (Pair c : {Pair{-3, 0}, Pair{0, 0}, Pair{6, 6}, Pair{7, 6}, Pair{100, 6}}) EXPECT_EQ(layout.ClampLine(c.first), c.second);
  for (Pair c : {Pair{-1, 0}, Pair{3, 3}, Pair{4, 3}}) EXPECT_EQ(layout.ClampParagraph(c.first), c.second);
  EXPECT_EQ(layout.GetEndPos(), CVkPos(6, 2));
  EXPECT_EQ(layout.GetParagraphEndPos(), CVkPos(3, 2));
  EXPECT_EQ(layout.FindParagraphOfOffset(10), 0);
  EXPECT_EQ(layout.FindParagraphOfOffset(11), 1);
  EXPECT_EQ(layout.FindParagraphOfOffset(-1), -1);
  EXPECT_EQ(layout.FindParagraphOfLine(4), 1);
  EXPECT_EQ(layout.FindParagraphOfLine(5), 2);
  EXPECT_EQ(layout.GetParagraph(0)->FindLine(7), 1);
  EXPECT_EQ(layout.GetParagraph(0)->FindLine(8), 2);
  EXPECT_EQ(layout.GetParagraph(0)->FindLine(-1), -1);
}

TEST_F(Layout, OffsetsAndPositions) {
  MakeFixture();
  struct Case {
    int offset;
    Pair pos, paragraphPos;
  } cases[] = {
      {0, {0, 0}, {0, 0}},   {3, {0, 3}, {0, 3}},   {4, {1, 0}, {0, 4}},  // a wrap: the next line's start
      {8, {2, 0}, {0, 8}},   {10, {2, 2}, {0, 10}}, {11, {3, 0}, {1, 0}}, {14, {4, 0}, {1, 3}},
      {16, {4, 2}, {1, 5}},  {17, {5, 0}, {2, 0}},  {18, {6, 0}, {3, 0}}, {20, {6, 2}, {3, 2}},
      {-5, {0, 0}, {0, 0}},  {99, {6, 2}, {3, 2}},  // clamped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(P(layout.OffsetToPos(c.offset)), c.pos) << c.offset;
    EXPECT_EQ(P(layout.OffsetToParagraphPos(c.offset)), c.paragraphPos) << c.offset;
    EXPECT_EQ(P(layout.ParagraphPosToPos(CVkPos(c.paragraphPos.first, c.paragraphPos.second))), c.pos) << c.offset;
    EXPECT_EQ(P(layout.PosToParagraphPos(CVkPos(c.pos.first, c.pos.second))), c.paragraphPos) << c.offset;
  }
  // Every offset goes to a position and back.
  for (int offset = 0; offset <= 20; ++offset) {
    CVkPos pos = layout.OffsetToPos(offset);
    EXPECT_EQ(layout.PosToOffset(pos), offset);
    EXPECT_EQ(layout.ClampPos(pos), pos);
    CVkPos pp = layout.OffsetToParagraphPos(offset);
    EXPECT_EQ(layout.GetParagraphStart(pp.Line) + pp.Column, offset);
    EXPECT_EQ(layout.PosToParagraphPos(pos), pp) << offset;
  }
  // The end of a wrapped line and the next line's start name one offset.
  EXPECT_EQ(layout.PosToOffset(CVkPos(0, 4)), layout.PosToOffset(CVkPos(1, 0)));
  EXPECT_EQ(P(layout.PosToParagraphPos(CVkPos(0, 4))), (Pair{0, 4}));

  // Positions outside the layout are clamped first.
  struct Clamp {
    Pair in, pos;
    int offset;
  } clamps[] = {{{0, 9}, {0, 4}, 4}, {{-1, -1}, {0, 0}, 0}, {{9, 9}, {6, 2}, 20}, {{5, 3}, {5, 1}, 18}};
  for (const Clamp& c : clamps) {
    CVkPos in(c.in.first, c.in.second);
    EXPECT_EQ(P(layout.ClampPos(in)), c.pos);
    EXPECT_EQ(layout.PosToOffset(in), c.offset);
  }
  EXPECT_EQ(P(layout.ClampParagraphPos(CVkPos(7, 0))), (Pair{3, 0}));
  EXPECT_EQ(P(layout.ClampParagraphPos(CVkPos(1, 9))), (Pair{1, 6}));
  EXPECT_EQ(P(layout.ParagraphPosToPos(CVkPos(7, 0))), (Pair{6, 0}));
  EXPECT_EQ(P(layout.ParagraphPosToPos(CVkPos(0, 99))), (Pair{2, 3}));  // after the break
  EXPECT_EQ(P(layout.PosToParagraphPos(CVkPos(-2, 1))), (Pair{0, 1}));
}

TEST_F(Layout, CaretSteps) {
  MakeFixture();
  struct Case {
    Pair from, prev, next, lineEnd;
  } cases[] = {
      {{0, 0}, {0, 0}, {0, 1}, {0, 4}},
      {{0, 2}, {0, 1}, {0, 3}, {0, 4}},
      {{0, 3}, {0, 2}, {0, 4}, {0, 4}},  // the last code of a wrapped line: to its end
      {{0, 4}, {0, 3}, {1, 1}, {0, 4}},  // the end of a wrapped line is the next line's start
      {{1, 0}, {0, 3}, {1, 1}, {1, 4}},
      {{2, 2}, {2, 1}, {3, 0}, {2, 2}},  // before a break: to the next line's start
      {{3, 0}, {2, 2}, {3, 1}, {3, 3}},  // to the previous line's length - 1
      {{5, 0}, {4, 2}, {6, 0}, {5, 0}},
      {{6, 0}, {5, 0}, {6, 1}, {6, 2}},
      {{6, 2}, {6, 1}, {6, 2}, {6, 2}},  // the end stays
      {{9, 9}, {9, 8}, {9, 9}, {9, 2}},  // past the end: unchanged
  };
  for (const Case& c : cases) {
    CVkPos from(c.from.first, c.from.second);
    EXPECT_EQ(P(layout.PrevPos(from)), c.prev) << c.from.first << "," << c.from.second;
    EXPECT_EQ(P(layout.NextPos(from)), c.next) << c.from.first << "," << c.from.second;
    EXPECT_EQ(P(layout.LineEndPos(from)), c.lineEnd) << c.from.first << "," << c.from.second;
    EXPECT_EQ(P(layout.LineStartPos(from)), (Pair{c.from.first, 0}));
  }
  EXPECT_EQ(P(layout.PrevPos(CVkPos(0, -1))), (Pair{0, -1}));  // before the start: unchanged
}

TEST_F(Layout, WordSteps) {
  MakeFixture();
  struct Case {
    Pair from, left, right;
  } cases[] = {
      {{0, 0}, {0, 0}, {1, 0}},  // over "abc" and the space after it
      {{0, 2}, {0, 0}, {1, 0}},
      {{0, 3}, {0, 0}, {1, 0}},  // on the space
      {{1, 0}, {0, 0}, {2, 0}},  // back over the space; forward over "def" and the tab
      {{1, 3}, {1, 0}, {2, 0}},  // on the tab
      {{2, 0}, {1, 0}, {2, 2}},  // back over the tab; forward to the break
      {{2, 2}, {2, 0}, {3, 0}},  // at the break: on to the next paragraph
      {{3, 0}, {2, 2}, {4, 0}},  // the end of a wrapped line reads as the next line's start
      {{4, 2}, {4, 0}, {5, 0}},
      {{5, 0}, {4, 2}, {6, 0}},
      {{6, 0}, {5, 0}, {6, 2}},
      {{6, 2}, {6, 0}, {6, 2}},
  };
  for (const Case& c : cases) {
    CVkPos from(c.from.first, c.from.second);
    EXPECT_EQ(P(layout.WordLeftPos(from)), c.left) << c.from.first << "," << c.from.second;
    EXPECT_EQ(P(layout.WordRightPos(from)), c.right) << c.from.first << "," << c.from.second;
  }
}

TEST_F(Layout, WordAt) {
  Make("ab cd.\tef\ngh", {{4, 6}, {}});  // "ab c" | "d.\tef\n" | "gh"
  struct Case {
    Pair at, start, end;
  } cases[] = {
      {{0, 0}, {0, 0}, {0, 2}},  // a word from its start
      {{0, 1}, {0, 0}, {0, 2}},  // from its inside
      {{0, 2}, {0, 2}, {0, 2}},  // a space selects nothing
      {{0, 3}, {0, 3}, {1, 1}},  // a word across a wrap
      {{1, 0}, {0, 3}, {1, 1}},
      {{1, 1}, {1, 1}, {1, 2}},  // punctuation: the code itself
      {{1, 2}, {1, 2}, {1, 2}},  // a tab selects nothing
      {{1, 5}, {1, 5}, {1, 5}},  // nor does a line break
      {{2, 2}, {2, 0}, {2, 2}},  // the end of the text: the word before it
  };
  for (const Case& c : cases) {
    CVkPos s, e;
    layout.GetWordAt(CVkPos(c.at.first, c.at.second), s, e);
    EXPECT_EQ(P(s), c.start) << c.at.first << "," << c.at.second;
    EXPECT_EQ(P(e), c.end) << c.at.first << "," << c.at.second;
  }
}

TEST_F(Layout, BuildParagraphs) {
  struct Case {
    std::string text;
    int start, count, addFinal, base;
    std::vector<Pair> paragraphs;  // Start, Count
  } cases[] = {
      {"ab\ncd", 0, 5, 1, 0, {{0, 3}, {3, 2}}},
      {"ab\n", 0, 3, 1, 0, {{0, 3}, {3, 0}}},
      {"ab\n", 0, 3, 0, 0, {{0, 3}}},
      {"", 0, 0, 1, 0, {{0, 0}}},
      {"", 0, 0, 0, 0, {}},
      {"\n\n", 0, 2, 1, 0, {{0, 1}, {1, 1}, {2, 0}}},
      {"ab\ncd\nef", 3, 3, 1, 100, {{100, 3}, {103, 0}}},
      {"ab\ncd\nef", 3, 99, 1, 10, {{10, 3}, {13, 2}}},  // the count is limited to the text
      {"ab\ncd\nef", -4, 3, 0, 0, {{0, 3}}},             // so is the start
      {"ab", 99, 5, 1, 7, {{7, 0}}},                     // an empty range at the end
  };
  for (const Case& c : cases) {
    std::vector<tagVkCode> cells = viewtest::Cells(c.text);
    CLayoutParagraphArray out;
    CTextLayout::BuildParagraphs(cells.empty() ? nullptr : cells.data(), static_cast<int>(cells.size()), c.start,
                                 c.count, c.addFinal, c.base, out);
    std::vector<Pair> got;
    for (const auto& p : out) {
      got.push_back({p->Start, p->Count});
      EXPECT_EQ(p->GetLineCount(), 0);
      EXPECT_EQ(p->FirstLine, 0);
    }
    EXPECT_EQ(got, c.paragraphs) << c.text << " " << c.start;
  }
}

TEST_F(Layout, RebuildAndReset) {
  MakeFixture();
  layout.ShiftMark.FromParagraph = 1;
  layout.ShiftMark.OffsetDelta = 5;
  layout.ShiftMark.Normalize();
  SetText(buffer, "x\ny");
  layout.RebuildParagraphs();
  EXPECT_FALSE(layout.ShiftMark.IsSet);
  EXPECT_EQ(layout.GetParagraphCount(), 2);
  EXPECT_EQ(layout.GetParagraphStart(1), 2);

  layout.ChunkLength = 5;
  layout.ChunkExtent = 50;
  layout.Reset();
  EXPECT_EQ(layout.Text, nullptr);
  EXPECT_EQ(layout.GetParagraphCount(), 0);
  EXPECT_EQ(layout.ChunkLength, 0);
  EXPECT_EQ(layout.ChunkExtent, 0);
}

// After the paragraphs are rebuilt and before the line layout the
// paragraphs have no lines; the view can already set a selection then.
TEST_F(Layout, ParagraphsWithoutLinesReadAsEmptyLines) {
  SetText(buffer, "ab\ncd");
  layout.Text = &buffer;
  layout.RebuildParagraphs();
  ASSERT_EQ(layout.GetParagraphCount(), 2);
  EXPECT_EQ(layout.GetLineCount(), 0);
  for (int line : {-1, 0, 1, 5}) EXPECT_EQ(layout.ClampLine(line), 0) << line;
  int start = -1, count = -1, extent = -1, brk = -1;
  layout.GetLineInfo(0, &start, &count, &extent, &brk);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(extent, 0);
  EXPECT_EQ(brk, 0);
  layout.GetLineInfo(5, &start, &count, nullptr, nullptr);  // the last paragraph's start
  EXPECT_EQ(start, 3);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(layout.GetEndPos(), CVkPos(0, 0));
  for (int offset = -1; offset <= 6; ++offset) EXPECT_EQ(layout.OffsetToPos(offset), CVkPos(0, 0)) << offset;
  EXPECT_EQ(layout.PosToOffset(CVkPos(3, 3)), 0);
  EXPECT_EQ(layout.ClampPos(CVkPos(3, 3)), CVkPos(0, 0));
  EXPECT_EQ(layout.NextPos(CVkPos(0, 0)), CVkPos(0, 0));
  CVkPos s, e;
  layout.GetWordAt(CVkPos(0, 0), s, e);
  EXPECT_EQ(s, CVkPos(0, 0));

  // A layout without any paragraph.
  CTextLayout none;
  EXPECT_EQ(none.ClampLine(4), 0);
  EXPECT_EQ(none.ClampParagraph(4), 0);
  EXPECT_EQ(none.GetLineLength(0), 0);
  EXPECT_EQ(none.GetEndPos(), CVkPos(0, 0));
  EXPECT_EQ(none.GetParagraphEndPos(), CVkPos(0, 0));
  EXPECT_EQ(none.OffsetToPos(3), CVkPos(0, 0));
  EXPECT_EQ(none.PosToOffset(CVkPos(1, 1)), 0);
  EXPECT_EQ(none.PosToParagraphPos(CVkPos(1, 1)), CVkPos(0, 0));
  EXPECT_EQ(none.ParagraphPosToPos(CVkPos(1, 1)), CVkPos(0, 0));
  EXPECT_EQ(none.PrevPos(CVkPos(0, 1)), CVkPos(0, 0));
  EXPECT_EQ(none.WordLeftPos(CVkPos(0, 1)), CVkPos(0, 1));
  EXPECT_EQ(none.WordRightPos(CVkPos(-1, 0)), CVkPos(-1, 0));
  none.GetWordAt(CVkPos(0, 0), s, e);
  none.RebuildParagraphs();  // no text
  EXPECT_EQ(none.GetParagraphCount(), 0);
}

TEST_F(Layout, StartsAndFirstLinesAreReadThroughTheShiftMark) {
  MakeFixture();
  // An edit made paragraph 1 two codes and one line longer; the later
  // paragraphs keep their stored values.
  layout.ShiftMark.FromParagraph = 2;
  layout.ShiftMark.OffsetDelta = 2;
  layout.ShiftMark.LineDelta = 1;
  layout.ShiftMark.Normalize();
  EXPECT_EQ(layout.GetParagraph(3)->Start, 18);
  EXPECT_EQ(layout.GetParagraphStart(3), 20);
  EXPECT_EQ(layout.GetParagraphStart(1), 11);
  EXPECT_EQ(layout.GetParagraphFirstLine(3), 7);
  EXPECT_EQ(layout.GetLineCount(), 8);
  EXPECT_EQ(layout.GetTextLength(), 22);
  EXPECT_EQ(layout.GetLineStart(7), 20);
  EXPECT_EQ(P(layout.OffsetToPos(21)), (Pair{7, 1}));
  EXPECT_EQ(layout.FindParagraphOfOffset(19), 2);
  EXPECT_EQ(layout.FindParagraphOfLine(7), 3);
}
