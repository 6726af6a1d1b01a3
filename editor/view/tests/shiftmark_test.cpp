#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "kesmo/TextLayout.h"

namespace {

CLayoutShiftMark Mark(int from, int offsetDelta, int lineDelta) {
  CLayoutShiftMark m;
  m.FromParagraph = from;
  m.OffsetDelta = offsetDelta;
  m.LineDelta = lineDelta;
  m.Normalize();
  return m;
}

// Paragraphs of the given code and line counts, with true stored values.
void Fill(CTextLayout& layout, const std::vector<int>& counts, const std::vector<int>& lines) {
  layout.Paragraphs.clear();
  int start = 0, first = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    auto p = std::make_unique<CLayoutParagraph>(start, counts[i]);
    p->FirstLine = first;
    for (int k = 0; k < lines[i]; ++k) p->Lines.push_back(std::make_unique<CLayoutLine>());
    start += counts[i];
    first += lines[i];
    layout.Paragraphs.push_back(std::move(p));
  }
}

std::vector<int> StoredStarts(const CTextLayout& layout) {
  std::vector<int> v;
  for (const auto& p : layout.Paragraphs) v.push_back(p->Start);
  return v;
}

}  // namespace

TEST(ShiftMark, NormalizeCopyAndDeltas) {
  CLayoutShiftMark m;
  EXPECT_EQ(m.IsSet, 0);
  m.FromParagraph = 4;
  m.Normalize();  // no delta: cleared
  EXPECT_EQ(m.IsSet, 0);
  EXPECT_EQ(m.FromParagraph, 0);

  CLayoutShiftMark a = Mark(3, -2, 1);
  EXPECT_EQ(a.IsSet, 1);
  EXPECT_EQ(a.GetOffsetDelta(2), 0);
  EXPECT_EQ(a.GetOffsetDelta(3), -2);
  EXPECT_EQ(a.GetLineDelta(9), 1);

  CLayoutShiftMark raw;
  raw.IsSet = 1;  // set, but nothing to shift
  raw.FromParagraph = 5;
  CLayoutShiftMark copy(raw);
  EXPECT_EQ(copy.IsSet, 0);
  EXPECT_EQ(copy.FromParagraph, 0);
  raw.IsSet = 0;  // not set, but with a delta
  raw.LineDelta = 2;
  copy = raw;
  EXPECT_EQ(copy.IsSet, 1);
  EXPECT_EQ(copy.FromParagraph, 5);
  copy.Clear();
  EXPECT_EQ(copy.IsSet + copy.FromParagraph + copy.OffsetDelta + copy.LineDelta, 0);
}

TEST(ShiftMark, FollowsRemovedAndInsertedParagraphs) {
  struct Case {
    int from, p, removed, inserted, result;
  } cases[] = {
      {5, 2, 2, 0, 3},  // behind the removed paragraphs 3-4
      {4, 2, 2, 0, 3},  // inside them: the first paragraph after p
      {3, 2, 2, 0, 3},
      {2, 2, 2, 0, 2},  // at or before p: unchanged
      {1, 2, 1, 1, 1},
      {5, 2, 0, 3, 8},
      {4, 2, 2, 3, 6},
      {3, 2, 0, 0, 3},
  };
  for (const Case& c : cases) {
    CLayoutShiftMark m = Mark(c.from, 1, 0);
    m.AdjustForParagraphs(c.p, c.removed, c.inserted);
    EXPECT_EQ(m.FromParagraph, c.result) << c.from << " " << c.p << " " << c.removed << " " << c.inserted;
  }
  CLayoutShiftMark unset;
  unset.FromParagraph = 5;  // not set: left alone
  unset.AdjustForParagraphs(0, 3, 0);
  EXPECT_EQ(unset.FromParagraph, 5);
}

TEST(ShiftMark, ApplyWritesTheDeltasAndMovesTheMark) {
  CTextLayout layout;
  Fill(layout, {2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1});
  CLayoutShiftMark m = Mark(2, 10, 3);
  layout.ApplyShiftMark(2, 4, m);
  EXPECT_EQ(StoredStarts(layout), (std::vector<int>{0, 2, 14, 16, 8, 10}));
  EXPECT_EQ(layout.GetParagraph(3)->FirstLine, 6);
  EXPECT_EQ(m.FromParagraph, 4);
  EXPECT_EQ(m.OffsetDelta, 10);

  layout.ApplyShiftMark(4, 99, m);  // stops at the count
  EXPECT_EQ(StoredStarts(layout), (std::vector<int>{0, 2, 14, 16, 18, 20}));
  EXPECT_EQ(m.FromParagraph, 6);

  CLayoutShiftMark beyond = Mark(6, 1, 0);  // starts past the paragraphs: nothing
  layout.ApplyShiftMark(0, 6, beyond);
  EXPECT_EQ(StoredStarts(layout), (std::vector<int>{0, 2, 14, 16, 18, 20}));
  EXPECT_EQ(beyond.FromParagraph, 6);
}

// A mark that starts after `to` covers none of from .. to - 1: those
// paragraphs are true already, and the mark must not move back onto them.
TEST(ShiftMark, ApplyingOverAnEmptyRangeLeavesTheMark) {
  CTextLayout layout;
  Fill(layout, {2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1});
  struct Case {
    int from, to;
  } cases[] = {{1, 3}, {4, 2}, {0, 0}, {4, 4}};
  for (const Case& c : cases) {
    CLayoutShiftMark m = Mark(4, 7, 2);
    layout.ApplyShiftMark(c.from, c.to, m);
    EXPECT_EQ(m.FromParagraph, 4) << c.from << " " << c.to;
    EXPECT_EQ(m.OffsetDelta, 7);
    EXPECT_EQ(StoredStarts(layout), (std::vector<int>{0, 2, 4, 6, 8, 10}));
    EXPECT_EQ(layout.GetParagraphStart(3), 6);
    EXPECT_EQ(layout.GetParagraphStart(5), 10);
  }
}

TEST(ShiftMark, MergeWritesTheCheaperSide) {
  struct Case {
    CLayoutShiftMark mark, incoming;
    int from, offsetDelta, lineDelta;
    std::vector<int> stored;
  } cases[] = {
      // Few paragraphs behind the later mark: it is written into them.
      {Mark(1, 5, 1), Mark(8, 2, 0), 1, 5, 1, {0, 2, 4, 6, 8, 10, 12, 14, 18, 20}},
      // Many behind it: the earlier one is written up to it and they add up.
      {Mark(1, 5, 1), Mark(3, 2, 1), 3, 7, 2, {0, 7, 9, 6, 8, 10, 12, 14, 16, 18}},
      {Mark(3, 2, 1), Mark(1, 5, 1), 3, 7, 2, {0, 7, 9, 6, 8, 10, 12, 14, 16, 18}},
      {Mark(4, 2, 1), Mark(4, -2, 1), 4, 0, 2, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},  // the same start
      {Mark(4, 2, 0), Mark(4, -2, 0), 0, 0, 0, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},  // cancelled
      {CLayoutShiftMark(), Mark(2, 3, 0), 2, 3, 0, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
      {Mark(2, 3, 0), CLayoutShiftMark(), 2, 3, 0, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
  };
  for (const Case& c : cases) {
    CTextLayout layout;
    Fill(layout, std::vector<int>(10, 2), std::vector<int>(10, 1));
    CLayoutShiftMark mark = c.mark;
    layout.MergeShiftMarks(mark, c.incoming);
    EXPECT_EQ(mark.FromParagraph, c.from);
    EXPECT_EQ(mark.OffsetDelta, c.offsetDelta);
    EXPECT_EQ(mark.LineDelta, c.lineDelta);
    EXPECT_EQ(mark.IsSet, c.offsetDelta != 0 || c.lineDelta != 0);
    EXPECT_EQ(StoredStarts(layout), c.stored) << c.mark.FromParagraph << " " << c.incoming.FromParagraph;
  }
}

// Edits as the incremental relayout makes them: the paragraphs up to the
// edited one are made true, a range of paragraphs is replaced by new ones,
// and the shift of everything behind them is merged into the pending mark.
// Read through the mark, every start and first line must be what laying
// out the whole text again gives.
TEST(ShiftMark, RandomEditsReadTheSameAsApplyingEachAtOnce) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    auto draw = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<int> counts, lines;  // the truth
    const int n = draw(1, 30);
    for (int i = 0; i < n; ++i) {
      counts.push_back(draw(1, 9));
      lines.push_back(draw(1, 3));
    }
    CTextLayout layout;
    Fill(layout, counts, lines);

    for (int edit = 0; edit < 60; ++edit) {
      const int size = static_cast<int>(counts.size());
      const int pA = draw(0, size - 1);
      const int pB = draw(pA, std::min(size - 1, pA + 3));
      const int made = draw(1, 4);  // paragraphs that replace pA .. pB

      // The pending shift is written into the paragraphs up to pA.
      layout.ApplyShiftMark(layout.ShiftMark.FromParagraph, pA + 1, layout.ShiftMark);
      const int start = layout.GetParagraph(pA)->Start;
      const int first = layout.GetParagraph(pA)->FirstLine;
      ASSERT_EQ(layout.GetParagraphStart(pA), start);

      int oldCodes = 0, oldLines = 0;
      for (int p = pA; p <= pB; ++p) {
        oldCodes += counts[static_cast<size_t>(p)];
        oldLines += lines[static_cast<size_t>(p)];
      }
      std::vector<int> newCounts, newLines;
      int newCodes = 0, newLineTotal = 0;
      for (int i = 0; i < made; ++i) {
        newCounts.push_back(draw(1, 9));
        newLines.push_back(draw(1, 3));
        newCodes += newCounts.back();
        newLineTotal += newLines.back();
      }

      // The layout: pA .. pB replaced by new paragraphs with true values.
      layout.Paragraphs.erase(layout.Paragraphs.begin() + pA, layout.Paragraphs.begin() + pB + 1);
      int s = start, f = first;
      for (int i = 0; i < made; ++i) {
        auto para = std::make_unique<CLayoutParagraph>(s, newCounts[static_cast<size_t>(i)]);
        para->FirstLine = f;
        for (int k = 0; k < newLines[static_cast<size_t>(i)]; ++k) para->Lines.push_back(std::make_unique<CLayoutLine>());
        s += newCounts[static_cast<size_t>(i)];
        f += newLines[static_cast<size_t>(i)];
        layout.Paragraphs.insert(layout.Paragraphs.begin() + pA + i, std::move(para));
      }
      CLayoutShiftMark m = Mark(pA + made, newCodes - oldCodes, newLineTotal - oldLines);
      layout.ShiftMark.AdjustForParagraphs(pA, pB - pA, made - 1);
      layout.MergeShiftMarks(layout.ShiftMark, m);

      // The truth.
      counts.erase(counts.begin() + pA, counts.begin() + pB + 1);
      lines.erase(lines.begin() + pA, lines.begin() + pB + 1);
      counts.insert(counts.begin() + pA, newCounts.begin(), newCounts.end());
      lines.insert(lines.begin() + pA, newLines.begin(), newLines.end());

      int trueStart = 0, trueFirst = 0;
      ASSERT_EQ(layout.GetParagraphCount(), static_cast<int>(counts.size()));
      for (int p = 0; p < layout.GetParagraphCount(); ++p) {
        ASSERT_EQ(layout.GetParagraphStart(p), trueStart) << "seed " << seed << " edit " << edit << " paragraph " << p;
        ASSERT_EQ(layout.GetParagraphFirstLine(p), trueFirst) << "seed " << seed << " edit " << edit << " paragraph " << p;
        trueStart += counts[static_cast<size_t>(p)];
        trueFirst += lines[static_cast<size_t>(p)];
      }
      ASSERT_EQ(layout.GetLineCount(), trueFirst);
    }
  }
}
