#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewCells.h"
#include "kesmo/FontManager.h"
#include "kesmo/TextLayout.h"
#include "zentor/VkVary.h"

namespace {

using viewtest::Cells;
using viewtest::SetText;

using viewtest::Mongolian;
using viewtest::kLigature;  // draws itself and the code after it
const tagVkCode kJoined = viewtest::kMergedPrev;

struct Line {
  int start, count, extent, brk;
  bool operator==(const Line& o) const {
    return start == o.start && count == o.count && extent == o.extent && brk == o.brk;
  }
};
void PrintTo(const Line& l, std::ostream* os) {
  *os << "{" << l.start << "," << l.count << "," << l.extent << "," << l.brk << "}";
}
std::vector<Line> Lines(const CLayoutLineArray& lines) {
  std::vector<Line> v;
  for (const auto& l : lines) v.push_back({l->Start, l->Count, l->Extent, l->EndsWithBreak});
  return v;
}
std::vector<int> Counts(const CLayoutLineArray& lines) {
  std::vector<int> v;
  for (const auto& l : lines) v.push_back(l->Count);
  return v;
}

class LineBreaking : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts.SetDefaults(VKTEXT_DEFAULT);
    fonts.RecomputeMetrics(nullptr);
    params.FontManager = &fonts;
    w = layout.MeasureCode(Cells("a")[0], nullptr, nullptr, params).cx;
    ASSERT_GT(w, 0);
  }
  std::vector<int> Wrap(const std::vector<tagVkCode>& cells, int mode, int extent, int hide = 0) {
    params.WrapMode = mode;
    params.MaxLineExtent = extent;
    params.HideVaryCode = hide;
    CLayoutLineArray lines;
    const int n = static_cast<int>(cells.size());
    layout.LayoutLines(cells.data(), n, 0, n, 0, 512, params, lines);
    return Counts(lines);
  }
  std::vector<int> Chunks(const std::vector<tagVkCode>& cells, int chunk, int hide = 0) {
    params.WrapMode = 0;
    params.HideVaryCode = hide;
    CLayoutLineArray lines;
    const int n = static_cast<int>(cells.size());
    layout.LayoutLines(cells.data(), n, 0, n, 0, chunk, params, lines);
    for (const auto& l : lines) EXPECT_EQ(l->Extent, 0);  // chunks are not measured
    return Counts(lines);
  }

  CFontManager fonts;
  CLayoutParams params;
  CTextLayout layout;
  int w = 0;  // the width of a Latin letter
};

}  // namespace

TEST_F(LineBreaking, ChunkLengthFollowsTheWidestCode) {
  struct Case {
    int maxCodeWidth, length, extent;
  } cases[] = {
      {100, 317, 31700}, {40, 512, 20480}, {31767, 1, 31767}, {40000, 1, 40000},
      {0, 512, 512},  // no font gave a width: it counts as 1
  };
  for (const Case& c : cases) {
    fonts.MaxCodeWidth = c.maxCodeWidth;
    layout.ComputeChunk(params);
    EXPECT_EQ(layout.ChunkLength, c.length) << c.maxCodeWidth;
    EXPECT_EQ(layout.ChunkExtent, c.extent) << c.maxCodeWidth;
  }
  CLayoutParams none;  // no font manager at all
  layout.ComputeChunk(none);
  EXPECT_EQ(layout.ChunkLength, 512);
}

TEST_F(LineBreaking, ChunksOfAParagraph) {
  std::vector<tagVkCode> long700 = Cells(std::string(699, 'a') + "\n");
  EXPECT_EQ(Chunks(long700, 317), (std::vector<int>{317, 317, 66}));
  params.WrapMode = 0;
  CLayoutLineArray lines;
  layout.LayoutLines(long700.data(), 700, 0, 700, 0, 317, params, lines);
  EXPECT_EQ(Lines(lines), (std::vector<Line>{{0, 317, 0, 0}, {317, 317, 0, 0}, {634, 66, 0, 1}}));
  EXPECT_EQ(Chunks({}, 5), (std::vector<int>{0}));  // an empty paragraph has one empty line
  EXPECT_EQ(Chunks(Cells("abcde"), 5), (std::vector<int>{5}));
  EXPECT_EQ(Chunks(Cells("abcdef"), 5), (std::vector<int>{5, 1}));
}

TEST_F(LineBreaking, AChunkNeverBeginsWithACodeDrawnByItsNeighbour) {
  // a a a LIG joined a: the boundary after 4 codes falls on the joined code.
  std::vector<tagVkCode> cells = Cells("aaa");
  cells.push_back(kLigature);
  cells.push_back(kJoined);
  cells.push_back(Cells("a")[0]);
  struct Case {
    int chunk, hide;
    std::vector<int> counts;
  } cases[] = {
      {4, 0, {3, 3}},        // the boundary moves one code back
      {4, 1, {4, 2}},        // nominal forms: it stays
      {1, 0, {1, 1, 1, 1, 1, 1}},  // a chunk of one code keeps it
      {5, 0, {5, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Chunks(cells, c.chunk, c.hide), c.counts) << c.chunk << " " << c.hide;
}

TEST_F(LineBreaking, WrapModesOneAndTwo) {
  struct Case {
    const char* name;
    std::string text;
    int mode, extentInCodes, extentPlus;
    std::vector<int> counts;
  } cases[] = {
      {"mode 1 splits the overflowing word", "aaa bbbb", 1, 6, 0, {6, 2}},
      {"mode 2 moves the word on", "aaa bbbb", 2, 6, 0, {4, 4}},
      {"a word that begins the line is split", "bbbbbbbbbb", 2, 6, 0, {6, 4}},
      {"exact fill keeps every code", "aaaaaa", 2, 6, 0, {6}},
      {"one pixel less breaks", "aaaaaa", 2, 6, -1, {5, 1}},
      {"a code wider than the line takes it alone", "abc", 1, 1, -1, {1, 1, 1}},
      {"the break belongs to its line", "aaaaaa\n", 2, 6, 0, {7}},
      {"an empty paragraph has one empty line", "", 2, 6, 0, {0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Wrap(Cells(c.text), c.mode, c.extentInCodes * w + c.extentPlus), c.counts) << c.name;
}

TEST_F(LineBreaking, WrappedLinesCarryTheirExtents) {
  params.WrapMode = 2;
  params.MaxLineExtent = 6 * w;
  std::vector<tagVkCode> cells = Cells("aaa aaaa\n");
  CLayoutLineArray lines;
  layout.LayoutLines(cells.data(), 9, 0, 9, 0, 512, params, lines);
  const int space = layout.MeasureCode(cells[3], &cells[2], &cells[4], params).cx;
  EXPECT_EQ(Lines(lines), (std::vector<Line>{{0, 4, 3 * w + space, 0}, {4, 5, 4 * w, 1}}));
}

TEST_F(LineBreaking, AJoinedPairSteppingBack) {
  // a LIG joined: the joined code overflows and its partner moves on with it.
  std::vector<tagVkCode> cells = Cells("a");
  cells.push_back(kLigature);
  cells.push_back(kJoined);
  const int lig = layout.MeasureCode(kLigature, &cells[0], &kJoined, params).cx;
  EXPECT_EQ(Wrap(cells, 1, w + lig), (std::vector<int>{1, 2}));
  // A line narrower than the pair: the pair takes a line together (stepping
  // back would leave it empty), in either mode and without looping.
  std::vector<tagVkCode> pair = {kLigature, kJoined, kLigature, kJoined};
  EXPECT_EQ(Wrap(pair, 1, 1), (std::vector<int>{1, 1, 1, 1}));  // each code alone: too wide
  const int first = layout.MeasureCode(kLigature, nullptr, &kJoined, params).cx;
  EXPECT_EQ(Wrap(pair, 1, first), (std::vector<int>{2, 2}));
  EXPECT_EQ(Wrap(pair, 2, first), (std::vector<int>{2, 2}));
}

TEST_F(LineBreaking, AJoinedCodeWithoutItsPartnerMeasuresNominal) {
  // Alone on its line (or first on it) a joined code is a letter of its own:
  // its nominal form, never the narrow share of a glyph it has not got.
  const int alone = layout.MeasureCode(kJoined, nullptr, nullptr, params).cx;
  const int joined = layout.MeasureCode(kJoined, &kLigature, nullptr, params).cx;
  const int nominal = layout.MeasureCode(Mongolian(0x22, VkCodeGetDisplayCode(kJoined, 0)), nullptr, nullptr, params).cx;
  EXPECT_EQ(alone, nominal);
  EXPECT_LT(joined, alone);
}

TEST_F(LineBreaking, WrappedLinesStepFromTheirStart) {
  // From code 3 of the cells: lines count from there, base added.
  std::vector<tagVkCode> cells = Cells("xyzaaaaaa\n");
  params.WrapMode = 1;
  params.MaxLineExtent = 4 * w;
  CLayoutLineArray lines;
  layout.LayoutLines(cells.data(), 10, 3, 7, 3, 512, params, lines);
  EXPECT_EQ(Lines(lines), (std::vector<Line>{{3, 4, 4 * w, 0}, {7, 3, 2 * w, 1}}));
}

TEST_F(LineBreaking, AnUnknownModeLeavesNoLines) {
  for (int mode : {-1, 3, 100}) EXPECT_TRUE(Wrap(Cells("abc"), mode, 100).empty()) << mode;
}

TEST_F(LineBreaking, MeasureLineReportsTheBreak) {
  params.WrapMode = 2;
  params.MaxLineExtent = 100 * w;
  std::vector<tagVkCode> cells = Cells("aa\naa");
  int extent = -1, brk = -1;
  EXPECT_EQ(layout.MeasureLine(cells.data(), 5, 0, 5, params, &extent, &brk), 3);
  EXPECT_EQ(extent, 2 * w);
  EXPECT_EQ(brk, 1);
  EXPECT_EQ(layout.MeasureLine(cells.data(), 5, 3, 2, params, &extent, &brk), 2);
  EXPECT_EQ(brk, 0);
}

// ---- Full and incremental relayout on a text buffer ----

namespace {

class Relayout : public LineBreaking {
 protected:
  void Make(const std::string& text, int mode, int extentInCodes) {
    SetText(buffer, text);
    view.Text = &buffer;
    view.RebuildParagraphs();
    params.WrapMode = mode;
    params.MaxLineExtent = extentInCodes * w;
    view.Relayout(params);
  }
  // Replaces `deleted` codes at `position` by the text, as the document does.
  BOOL Edit(int position, int deleted, const std::string& text) {
    std::vector<tagVkCode> cells = Cells(text);
    int before = 0, after = 0;
    const int d = buffer.ReplaceCodes(position, deleted, cells.data(), static_cast<int>(cells.size()), before, after);
    return view.RelayoutReplaced(position, deleted, static_cast<int>(cells.size()) + d, before, after, params, &first,
                                 &last, &delta);
  }
  // Paragraphs and lines read through the mark equal a fresh layout's.
  void ExpectAsFresh() {
    CTextLayout fresh;
    fresh.Text = &buffer;
    fresh.RebuildParagraphs();
    fresh.Relayout(params);
    ASSERT_EQ(view.GetParagraphCount(), fresh.GetParagraphCount());
    for (int p = 0; p < fresh.GetParagraphCount(); ++p) {
      EXPECT_EQ(view.GetParagraphStart(p), fresh.GetParagraphStart(p)) << p;
      EXPECT_EQ(view.GetParagraphLength(p), fresh.GetParagraphLength(p)) << p;
      EXPECT_EQ(view.GetParagraphFirstLine(p), fresh.GetParagraphFirstLine(p)) << p;
      EXPECT_EQ(Lines(view.GetParagraph(p)->Lines), Lines(fresh.GetParagraph(p)->Lines)) << p;
    }
  }

  CCodeBuffer buffer;
  CTextLayout view;
  int first = -1, last = -1, delta = -1;
};

}  // namespace

TEST_F(Relayout, TypingOnALaterLineReportsThatLine) {
  // Lines of "aaa " "bbb " "ccc": typing a letter at the end of "ccc" leaves
  // the line before as it was, so the typing line is the first reported.
  Make("aaa bbb ccc", 2, 5);
  ASSERT_EQ(view.GetLineCount(), 3);
  ASSERT_TRUE(Edit(11, 0, "c"));
  ExpectAsFresh();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(delta, 0);
  // A word that now fits on the line before moves back: the line before is
  // reported too.
  ASSERT_TRUE(Edit(8, 4, "c"));  // "aaa bbb c"
  ExpectAsFresh();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(delta, -1);
}

TEST_F(Relayout, DeletionsLeaveTheEmptyFinalParagraph) {
  Make("ab\n", 2, 10);
  ASSERT_TRUE(Edit(0, 3, ""));
  ExpectAsFresh();
  ASSERT_EQ(view.GetParagraphCount(), 1);
  EXPECT_EQ(view.GetParagraphLength(0), 0);
  EXPECT_EQ(view.GetLineCount(), 1);

  Make("a\nb\n", 2, 10);
  ASSERT_TRUE(Edit(2, 2, ""));
  ExpectAsFresh();
  ASSERT_EQ(view.GetParagraphCount(), 2);
  EXPECT_EQ(view.GetParagraphLength(0), 2);
  EXPECT_EQ(view.GetParagraphLength(1), 0);
}

TEST_F(Relayout, LaterParagraphsMoveOnlyThroughTheMark) {
  std::string text = "head\n";
  for (int i = 0; i < 50; ++i) text += "para\n";
  for (int mode : {0, 1, 2}) {
    Make(text, mode, 3);
    const int stored = view.GetParagraph(30)->Start;
    const int storedLine = view.GetParagraph(30)->FirstLine;
    ASSERT_TRUE(Edit(1, 0, "xx\nyyyyy"));
    ExpectAsFresh();
    EXPECT_EQ(view.GetParagraph(30 + 1)->Start, stored) << mode;
    EXPECT_EQ(view.GetParagraph(30 + 1)->FirstLine, storedLine) << mode;
    EXPECT_TRUE(view.ShiftMark.IsSet);
    view.Relayout(params);  // a full relayout writes the shift in and clears the mark
    EXPECT_FALSE(view.ShiftMark.IsSet);
    EXPECT_EQ(view.GetParagraph(31)->Start, stored + 8);
    ExpectAsFresh();
  }
}

TEST_F(Relayout, ANotificationThatDoesNotFitRebuilds) {
  struct Case {
    const char* name;
    int position, deleted, inserted, before, after;
  } cases[] = {
      {"negative position", -1, 0, 0, 0, 0},   {"negative count", 0, -1, 0, 0, 0},
      {"negative inserted", 0, 0, -2, 0, 0},   {"before past the position", 1, 0, 0, 2, 0},
      {"range past the old text", 7, 3, 3, 0, 0}, {"new count wrong", 0, 0, 1, 0, 0},
      {"negative after", 0, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    Make("abc de\nfg", 2, 3);
    EXPECT_FALSE(view.RelayoutReplaced(c.position, c.deleted, c.inserted, c.before, c.after, params, &first, &last,
                                       &delta))
        << c.name;
    ExpectAsFresh();
    EXPECT_EQ(first, 0) << c.name;
    EXPECT_EQ(last, view.GetLastLine()) << c.name;
    EXPECT_EQ(delta, 0) << c.name;
  }
}

// The lines of a range, measured at once, against lines found one by one
// with MeasureLine, which measures code by code: random paragraphs of
// Latin words, spaces, tabs, Chinese, GB symbols and Mongolian words with
// joined pairs, in both wrap modes, with and without contextual forms, in
// rows and columns, at extents from below one code to whole paragraphs.
TEST_F(LineBreaking, LinesMeasuredAtOnceEqualLinesMeasuredCodeByCode) {
  tagVkCode chinese{}, symbol{};
  chinese.Type = symbol.Type = VKCODE_WDBC;
  chinese.SubType = VKSUB_CHINESE;
  chinese.Code = chinese.VaryCode = 0xB0A1;
  symbol.SubType = VKSUB_SYMBOL;
  symbol.Code = symbol.VaryCode = 0xA1A3;
  for (tagVkCode* c : {&chinese, &symbol}) {
    VkCodeSetKind(*c);
    VkCodeSetProperty(*c);
  }
  unsigned seed = 777;
  const auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
  };
  CFontManager single;
  single.SetDefaults(VKTEXT_DEFAULT);
  single.RecomputeMetrics(nullptr);
  for (int round = 0; round < 400; ++round) {
    std::vector<tagVkCode> cells;
    const int words = 1 + next(30);
    for (int k = 0; k < words; ++k) {
      const int kind = next(5);
      const int length = 1 + next(kind == 4 ? 12 : 8);
      for (int i = 0; i < length; ++i) {
        switch (kind) {
          case 0: cells.push_back(Cells("abcdefghij")[static_cast<size_t>(next(10))]); break;
          case 1: cells.push_back(chinese); break;
          case 2: cells.push_back(symbol); break;
          default:
            if (i + 1 < length && next(3) == 0) {
              cells.push_back(kLigature);
              cells.push_back(kJoined);
              ++i;
            } else {
              cells.push_back(Mongolian(static_cast<WORD>(0x20 + next(8)), static_cast<WORD>(0xB041 + next(60))));
            }
        }
      }
      cells.push_back(Cells(next(6) == 0 ? "\t" : " ")[0]);
    }
    if (next(2)) cells.push_back(Cells("\n")[0]);
    const int n = static_cast<int>(cells.size());
    const int start = next(2) ? 0 : next(n);
    params.WrapMode = 1 + next(2);
    params.HideVaryCode = next(4) == 0;
    params.Vertical = next(2);
    const int extents[] = {1, w, 3 * w, 10 * w, 40 * w, 1000 * w};
    params.MaxLineExtent = extents[next(6)] + next(w);

    params.FontManager = &fonts;
    CLayoutLineArray lines;
    layout.LayoutLines(cells.data(), n, start, n - start, 0, 512, params, lines);

    params.FontManager = &single;
    std::vector<Line> byCode;
    int position = start;
    do {
      int extent = 0, brk = 0;
      const int count = layout.MeasureLine(cells.data(), n, position, n - position, params, &extent, &brk);
      byCode.push_back({position - start, count, extent, brk});
      if (count <= 0) break;
      position += count;
    } while (position < n);
    ASSERT_EQ(Lines(lines), byCode) << "round " << round << " mode " << params.WrapMode << " extent "
                                    << params.MaxLineExtent;
    // The font settings end in the same order.
    ASSERT_EQ(fonts.Specs.size(), single.Specs.size());
    for (size_t k = 0; k < fonts.Specs.size(); ++k) ASSERT_EQ(fonts.Specs[k]->Id, single.Specs[k]->Id) << k;
  }
}
