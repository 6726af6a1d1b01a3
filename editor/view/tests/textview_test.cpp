/*
 * Tests how a text view's layout, line-bitmap cache and refresh steps follow document edits and
 * display settings. The fixture opens a new document and attaches two views, a and b, each sized
 * 200x300 and initialised. Edits go through the document's EditCodes with a as the editing view.
 * Each test then checks a different part of that path: that both views match a fresh layout after
 * random edits in every wrap mode; that the cache keeps, drops or moves line bitmaps by the line
 * delta; which steps each setting runs, and in what order; and how null notifications and the
 * client-area geometry behave.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ViewCells.h"
#include "ViewFixture.h"
#include "ViewSteps.h"
#include "kesmo/VkWTextView.h"

namespace {

using viewtest::Cells;

using viewtest::AllLines;
using viewtest::Line;

// Builds one VKCODE_MONGOLIAN cell with the given code, then fills its derived fields with the
// three VkCodeSet calls.
tagVkCode Mng(WORD code) {
  tagVkCode c{};
  c.Type = VKCODE_MONGOLIAN;
  c.Code = code;
  VkCodeSetVaryCode(c);
  VkCodeSetKind(c);
  VkCodeSetProperty(c);
  return c;
}

class TextView : public ::testing::Test {
 protected:
  void SetUp() override {
    // The document is a member of the fixture, not a heap object, so it must not delete itself
    // when its views go.
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    // Set before the views are initialised, so both views lay out with this ligature and font from
    // their first update.
    doc.GetCodeBuffer().SetMngFontLigature(1);
    doc.GetCodeBuffer().SetMngFontID(12);
    for (CVkWTextView* v : {&a, &b}) {
      doc.AddView(v);
      v->MoveWindow(0, 0, 200, 300);
      v->OnInitialUpdate();
    }
  }
  // Detaches both views so the document holds no pointers to them when the fixture's members are
  // destroyed.
  void TearDown() override {
    doc.RemoveView(&a);
    doc.RemoveView(&b);
  }
  void ExpectAsFresh(CVkWTextView& v) { viewtest::ExpectLayoutAsFresh(doc, v); }
  // Returns 1 to 6 cells. Each cell is a space, a line break or an 'x' with a chance of 1 in 6
  // each; otherwise it is a VKCODE_MONGOLIAN cell from the table, where 0x20 is listed twice and
  // so is drawn twice as often.
  std::vector<tagVkCode> RandomCells(std::mt19937& rng) {
    std::vector<tagVkCode> cells;
    const int n = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) {
      switch (rng() % 6) {
        case 0: cells.push_back(Cells(" ")[0]); break;
        case 1: cells.push_back(Cells("\n")[0]); break;
        case 2: cells.push_back(Cells("x")[0]); break;
        default: {
          static const WORD letters[] = {0x20, 0x20, 0x0B, 0x21, 0x26, 0x2D};
          cells.push_back(Mng(letters[rng() % 6]));
        }
      }
    }
    return cells;
  }

  CVkWTextDoc doc;
  CVkWTextView a, b;
};

}  // namespace

TEST_F(TextView, TwoViewsFollowRandomEditsInEveryMode) {
  // A fixed seed makes the same 1800 edits on every run, so a failure can be repeated.
  std::mt19937 rng(21);
  struct Setting {
    int mode, hide, vertical, width;
  } settings[] = {{2, 0, 0, 200}, {1, 0, 0, 60}, {0, 0, 0, 200}, {2, 1, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 90}};
  for (const Setting& s : settings) {
    // Only view b gets the setting; view a keeps the fixture's settings, so every edit is checked
    // under two configurations at once.
    b.MoveWindow(0, 0, s.width, s.width);
    b.SetProStyle(s.vertical, s.vertical);
    b.SetProTextWrap(s.mode);
    b.SetProNotDisplayVaryCode(s.hide);
    b.Reformat(TRUE, TRUE, TRUE, TRUE, FALSE, FALSE);
    for (int i = 0; i < 300; ++i) {
      const int count = doc.GetCodeCount();
      // The position runs from 0 to count inclusive, so inserting after the last code is also
      // tried.
      const int at = count ? static_cast<int>(rng() % static_cast<unsigned>(count + 1)) : 0;
      // From 0 to 3 codes are deleted, but never past the end: for count 5 and at 4, a draw of 3
      // gives min(3, 1) = 1.
      const int del = std::min(static_cast<int>(rng() % 4), count - at);
      // Two draws in three insert cells; the third only deletes.
      std::vector<tagVkCode> cells = rng() % 3 ? RandomCells(rng) : std::vector<tagVkCode>();
      // No cells and no deletion would be no edit, so nothing is checked.
      if (cells.empty() && del == 0) continue;
      const std::vector<Line> before = AllLines(b.Layout);
      const int oldLength = b.Layout.GetTextLength();
      // The cache's window starts some lines before the edit, and each of
      // its lines holds a bitmap numbered by its line.
      const int windowStart = std::max(0, b.Layout.OffsetToPos(at).Line - 20);
      // The cache is reset and filled before the edit, so afterwards each bitmap's number shows
      // which old line it came from.
      b.LineBitmaps.FreeAll();
      b.LineBitmaps.FirstCachedLine = windowStart;
      for (int l = windowStart; l < std::min<int>(windowStart + CLineDibCache::SlotCount, static_cast<int>(before.size())); ++l)
        b.LineBitmaps.Store(l, viewtest::NumberedBlock(l));
      // With no cells the edit is a pure delete; otherwise it is a paste that replaces del codes
      // at at.
      doc.EditCodes(cells.empty() ? EDITOP_DELETE : EDITOP_PASTE, at, del, at, cells.data(),
                    static_cast<int>(cells.size()), &a, TRUE);
      // Both the editing view and the other view must end up equal to a layout built from scratch.
      ExpectAsFresh(a);
      ExpectAsFresh(b);
      // What the line-bitmap cache was told, read from the bitmaps it kept:
      // lines before the first changed one keep theirs, the changed lines
      // have none, and the lines after them hold the bitmaps of the old
      // lines they are, moved by the delta.  The layout agrees: the lines
      // outside the changed range are the old ones.
      const std::vector<Line> after = AllLines(b.Layout);
      // shift is how far the start offsets of the lines after the edit move.
      const int shift = b.Layout.GetTextLength() - oldLength;
      const int windowEnd = std::min<int>(windowStart + CLineDibCache::SlotCount, static_cast<int>(after.size()));
      ASSERT_EQ(b.LineBitmaps.FirstCachedLine, windowStart);  // the edit moved no line before the window
      // first stops at the first line in the window whose bitmap no longer carries its own number,
      // which is the first changed line.
      int first = windowStart;
      while (first < windowEnd && viewtest::BlockNumber(b.LineBitmaps.Get(first)) == first) ++first;
      // The changed lines hold no bitmap, so last runs over them to the first line that has one
      // again.
      int last = first;
      while (last < windowEnd && !b.LineBitmaps.Get(last)) ++last;
      int delta = static_cast<int>(after.size()) - static_cast<int>(before.size());
      if (last < windowEnd) {
        // That line must carry old line last - delta. Then last steps back onto the final changed
        // line.
        ASSERT_EQ(viewtest::BlockNumber(b.LineBitmaps.Get(last)) + delta, last);
        --last;
      } else {
        last = static_cast<int>(after.size()) - 1;  // the changed lines run past the window
      }
      // Each later line in the window holds its old line's bitmap, or none when that old line lay
      // past the window: with windowStart 0 and delta -2, line SlotCount-1 came from old line
      // SlotCount+1, so BlockNumber must give -1.
      for (int l = last + 1; l < windowEnd; ++l) {
        const int old = l - delta;
        ASSERT_EQ(viewtest::BlockNumber(b.LineBitmaps.Get(l)), old < windowStart + CLineDibCache::SlotCount ? old : -1)
            << l;
      }
      // Lines before the change must be equal to their old selves.
      for (int l = 0; l < first && l < static_cast<int>(before.size()); ++l) ASSERT_TRUE(after[l] == before[l]) << l;
      // Lines after the change equal old line l - delta with its start moved by shift.
      for (int l = last + 1; l < static_cast<int>(after.size()); ++l) {
        Line old = before[static_cast<size_t>(l - delta)];
        old.start += shift;
        ASSERT_TRUE(after[static_cast<size_t>(l)] == old) << l;
      }
      int an = 0, ca = 0;
      a.GetSelOffsets(&an, &ca);
      ASSERT_EQ(an, ca);  // the editing view's selection collapses behind the new cells
    }
  }
}

TEST_F(TextView, SettingsAtTheirCurrentValuesDoNothing) {
  // Steps are logged from view a, whose settings are still those of the fixture.
  viewtest::StepLog steps(a);
  // Style (0,0), wrap 2 and hide 0 are the view's current values, so none of these calls may run a
  // step.
  a.SetProStyle(0, 0);
  a.SetProTextWrap(2);
  a.SetProNotDisplayVaryCode(0);
  a.SetProTextWrap(3);  // refused: the mode stays
  a.SetProTextWrap(-1);
  EXPECT_TRUE(steps.steps.empty());
  EXPECT_EQ(a.WrapMode, 2);
  a.SetProNotDisplayVaryCode(7);  // any non-zero flag is 1
  EXPECT_EQ(a.NotDisplayVaryCode, 1);
  // The flag is also copied into the layout's parameters.
  EXPECT_EQ(a.LayoutParams.HideVaryCode, 1);
}

TEST_F(TextView, ReformatCallersRunTheirSteps) {
  // Text of 15 codes with a break, so the selection 5..13 runs across lines.
  std::vector<tagVkCode> cells = Cells("abc def ghi\njkl");
  doc.EditCodes(EDITOP_PASTE, 0, 0, 0, cells.data(), static_cast<int>(cells.size()), &a, TRUE);
  a.SetSelOffsets(5, 13);
  // What SetSel asks of the parts that come later.
  const std::vector<std::string> sel = {"UpdateScrollBars", "UpdateCaretPos", "UpdateCaretPos", "UpdateStatusPane"};
  // Builds the expected order: the caller's own steps, then SetSel's four steps when it resets the
  // selection, then the remaining steps.
  auto steps = [&](std::vector<std::string> before, bool withSel, std::vector<std::string> rest) {
    if (withSel) before.insert(before.end(), sel.begin(), sel.end());
    before.insert(before.end(), rest.begin(), rest.end());
    return before;
  };
  struct Case {
    const char* name;
    void (*call)(CVkWTextView&, viewtest::StepLog&);
    std::vector<std::string> steps;
  } cases[] = {
      {"wrap mode", [](CVkWTextView& v, viewtest::StepLog&) { v.SetProTextWrap(0); },
       steps({"Reformat"}, true, {"Relayout", "UpdateCaretPos", "UpdateScrollBars"})},
      {"nominal forms", [](CVkWTextView& v, viewtest::StepLog&) { v.SetProNotDisplayVaryCode(1); },
       steps({"Reformat"}, true, {"Relayout", "UpdateCaretPos", "UpdateScrollBars"})},
      {"direction only", [](CVkWTextView& v, viewtest::StepLog&) { v.SetProStyle(0, 1); },
       steps({"Reformat"}, false, {"UpdateCaretPos", "UpdateScrollBars"})},
      {"turned, mode 0", [](CVkWTextView& v, viewtest::StepLog&) { v.SetProStyle(1, 1); },
       steps({"Reformat"}, false, {"RecreateCaret", "UpdateCaretPos", "UpdateScrollBars"})},
      {"turned in a wrap mode relays out",
       [](CVkWTextView& v, viewtest::StepLog& log) {
         // Switching to wrap mode 1 and clearing the log first means only the SetProStyle steps
         // are compared, so this case differs from "turned, mode 0" only in its wrap mode.
         v.SetProTextWrap(1);
         log.Clear();
         v.SetProStyle(0, 0);
       },
       steps({"Reformat"}, true, {"Relayout", "RecreateCaret", "UpdateCaretPos", "UpdateScrollBars"})},
  };
  viewtest::StepLog log(a);
  // All cases share view a and run in order, so each starts from the settings the previous one
  // left, e.g. "turned, mode 0" runs in wrap mode 0 from the first case.
  for (const Case& c : cases) {
    log.Clear();
    // Two bitmaps are stored before each call so that the count of 0 afterwards shows the caller
    // dropped them.
    for (int l = 0; l < 2; ++l) a.LineBitmaps.Store(l, viewtest::NumberedBlock(l));
    c.call(a, log);
    EXPECT_EQ(log.steps, c.steps) << c.name;
    EXPECT_EQ(a.LineBitmaps.GetCount(), 0) << c.name;  // every caller drops the bitmaps
    int an = 0, ca = 0;
    a.GetSelOffsets(&an, &ca);
    EXPECT_EQ(an, 5) << c.name;  // the selection stays on its codes
    EXPECT_EQ(ca, 13) << c.name;
  }
}

TEST_F(TextView, NotificationsBeforeTheTextAndWithNullCounts) {
  // A view never added to the document has no text, so a replace notification returns 0 and runs
  // no step.
  CVkWTextView lone;
  viewtest::StepLog steps(lone);
  EXPECT_EQ(lone.OnTextReplaced(0, 0, 3, nullptr, nullptr), 0);  // no text yet: ignored
  EXPECT_TRUE(steps.steps.empty());
  std::vector<tagVkCode> cells = Cells("abc");
  // Splicing into the buffer directly tells no view; the insert notification that follows, with
  // null pointers, must still bring view a up to date and return 1.
  doc.GetCodeBuffer().SpliceCodes(0, 0, cells.data(), 3);
  EXPECT_EQ(a.OnTextInserted(0, 3, nullptr, nullptr), 1);
  ExpectAsFresh(a);
}

TEST_F(TextView, GeometryOfTheClientArea) {
  a.MaxCodeWidth = 16;
  a.LineHeight = 20;
  a.RowGap = 4;
  // The expected values fit a visible count of 192 / (20 + 4) = 8.
  a.MoveWindow(0, 0, 300, 200);
  a.RecalcLayoutRect();
  EXPECT_EQ(a.TextAreaSize.cx, 300);
  EXPECT_EQ(a.TextAreaSize.cy, 192);
  EXPECT_EQ(a.LineBoxSize.cx, 284);
  EXPECT_EQ(a.VisibleLineCount(), 8);
  a.LineHeight = a.RowGap = 0;  // a pitch of 0 counts as 1
  a.MoveWindow(0, 0, 5, 7);
  a.RecalcLayoutRect();
  // In a window 5 pixels wide the line box still gets 16 pixels, one MaxCodeWidth.
  EXPECT_EQ(a.LineBoxSize.cx, 16);
  EXPECT_EQ(a.VisibleLineCount(), 7);
}
