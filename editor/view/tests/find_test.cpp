// Find, replace and go-to: the module's settings and histories, the view's
// searches in both directions with each option, replacing (current, all,
// by the control's method) with underlines and undo, and the go-to target.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FindFixture.h"
#include "kesmo/FindDlg.h"
#include "kesmo/KeyComposer.h"
#include "kesmo/VkWTextView.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "testing/Gbk.h"
#include "testing/TessinCells.h"

namespace {

using testsupport::Gbk;

// Shorthand for the MongolianEscape text of one inner code, so the case tables below can build
// Mongolian cells inline.
std::string Mng(int inner) { return MongolianEscape(inner); }

// Copies a CStringList from head to tail into a vector so that histories can be compared in order
// with EXPECT_EQ; an empty list gives an empty vector, since GetHeadPosition then returns null.
std::vector<std::string> ListOf(const CStringList& list) {
  std::vector<std::string> v;
  for (POSITION p = list.GetHeadPosition(); p != nullptr;) v.push_back(list.GetNext(p));
  return v;
}

// The values set before Reset are chosen to differ from what Reset restores, so each expectation
// proves that Reset changed it back.
TEST(FindSettings, ResetValuesAndHistories) {
  CFindSettings s;
  s.Options.SetSBCOrDBC(0);
  s.SetFindText("x");
  s.SetScope(3);
  s.SetSearchDown(FALSE);
  s.Reset();
  EXPECT_EQ(s.Options.IsCase(), 1);
  EXPECT_EQ(s.Options.IsWord(), 0);
  EXPECT_EQ(s.Options.IsSBCOrDBC(), 1);  // unlike the options' own default
  EXPECT_EQ(s.Options.IsFiltedCR(), 0);
  EXPECT_EQ(s.Options.IsFiltedFVS(), 1);
  EXPECT_TRUE(s.IsFindTextEmpty());
  EXPECT_TRUE(s.IsSearchDown());
  EXPECT_EQ(s.GetScope(), FINDSCOPE_ALL);

  // Eleven distinct patterns: the oldest leaves; reusing one brings it to the top.
  for (int i = 1; i <= 11; ++i) {
    // Each new pattern goes to the front of the history and the history holds ten, so after p1 to
    // p11 the list reads p11 down to p2 and p1 is gone.
    s.SetFindText("p" + std::to_string(i));
    s.AddFindHistory();
  }
  CStringList list;
  list.AddTail("stale");
  s.GetFindHistory(list);  // emptied first
  // Newest first, matching the order in which GetFindHistory hands the entries back.
  std::vector<std::string> expected;
  for (int i = 11; i >= 2; --i) expected.push_back("p" + std::to_string(i));
  EXPECT_EQ(ListOf(list), expected);
  // Before this call the list is p11, p10, p9, p8, p7, p6, p5, p4, p3, p2; p5 moves to the front,
  // giving p5, p11, p10, p9, p8, so index 4 is p8 and the count stays at ten.
  s.SetFindText("p5");
  s.AddFindHistory();
  EXPECT_EQ(ListOf(s.FindHistory).front(), "p5");
  EXPECT_EQ(s.FindHistory.GetCount(), 10);
  EXPECT_EQ(ListOf(s.FindHistory)[4], "p8");
  // Exact comparison: another case is another entry.
  s.SetFindText("P5");
  // P5 differs from p5 only in case, so it is added as a new front entry and pushes p5 to index 1.
  s.AddFindHistory();
  EXPECT_EQ(ListOf(s.FindHistory)[1], "p5");
  // An empty pattern never enters; an empty replacement does, once.
  s.SetFindText("");
  s.AddFindHistory();
  // The front is still P5, which shows that the empty pattern was not added.
  EXPECT_EQ(ListOf(s.FindHistory).front(), "P5");
  s.SetReplaceText("");
  s.AddReplaceHistory();
  // The second add of the same empty replacement does not make a second entry.
  s.AddReplaceHistory();
  EXPECT_EQ(ListOf(s.ReplaceHistory), std::vector<std::string>{""});
  // Reset also clears both histories, not only the options and texts.
  s.Reset();
  EXPECT_EQ(s.FindHistory.GetCount(), 0);
  EXPECT_EQ(s.ReplaceHistory.GetCount(), 0);
}

// Fixture helpers built on the base's view, message-box recorder (boxes) and dialog script
// (dialogs); each test works through the global g_FindSettings.
class Find : public viewtest::FindViewTest {
 protected:
  // Texts of the message boxes recorded so far, in the order they were shown; tests clear m_boxes
  // between cases so that each case sees only its own.
  std::vector<std::string> Boxes() {
    std::vector<std::string> v;
    for (const auto& b : boxes.m_boxes) v.push_back(b.text);
    return v;
  }
  // One replace dialog: `act` runs on it open, then it is closed.
  void WithReplaceDialog(const std::function<void(CReplaceDlg&)>& act) {
    // The script must be set before view.Replace() opens the dialog. If the downcast fails, the
    // ASSERT returns from the handler before act runs.
    dialogs.Script([&](CDialog& d) {
      auto* dlg = DYNAMIC_DOWNCAST(CReplaceDlg, &d);
      ASSERT_NE(dlg, nullptr);
      act(*dlg);
      PlatformClickButton(d, IDCANCEL);
    });
    view.Replace();
  }
  // In an open replace dialog: the texts typed, a scope chosen, a button pressed.
  static void Fill(CReplaceDlg& d, const std::string& find, const std::string& replace, int scopeId) {
    d.FindCombo.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(find.c_str()));
    d.ReplaceCombo.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(replace.c_str()));
    PlatformClickButton(d, scopeId);
  }

};

TEST_F(Find, BothDirectionsWithEachOption) {
  struct Case {
    const char* name;
    std::string text;
    int anchor, caret;
    std::string pattern;
    std::function<void(CVkFindState&)> options;
    bool down;
    int from, to;  // -1: not found
  };
  auto none = [](CVkFindState&) {};
  // Worked case: in "xabab" the caret at 4 splits the match at 3..5, so searching forwards finds
  // no whole match after the caret and wraps to 1..3. Searching backwards in "abab" from 3 skips
  // the split match 2..4 and takes 0..2.
  const std::vector<Case> cases{
      {"a match across the caret, forwards", "abc", 1, 1, "ab", none, true, 0, 2},
      {"a match across the caret, backwards", "abc", 1, 1, "ab", none, false, 0, 2},
      {"a match split by the caret, forwards", "xabab", 4, 4, "ab", none, true, 1, 3},
      {"a match split by the caret, backwards", "abab", 3, 3, "ab", none, false, 0, 2},
      {"from the end, an earlier match", "xaxa", 4, 4, "a", none, true, 1, 2},
      {"up from the start goes on from the end", "axa", 0, 0, "a", none, false, 2, 3},
      {"down from a selected match", "aXa", 0, 1, "a", none, true, 2, 3},
      {"up from a selected match", "aXa", 2, 3, "a", none, false, 0, 1},
      {"the caret before the anchor", "aXa", 1, 0, "a", none, true, 2, 3},
      {"case told apart", "ABC", 0, 0, "ab", none, true, -1, -1},
      {"case ignored", "ABC", 0, 0, "ab", [](CVkFindState& o) { o.SetCase(0); }, true, 0, 2},
      {"case ignored, up", "xABC", 4, 4, "ab", [](CVkFindState& o) { o.SetCase(0); }, false, 1, 3},
      {"whole words", "abc ab", 0, 0, "ab", [](CVkFindState& o) { o.SetWord(1); }, true, 4, 6},
      {"whole words, up", "ab abc", 6, 6, "ab", [](CVkFindState& o) { o.SetWord(1); }, false, 0, 2},
      {"any part of a word", "abc ab", 0, 0, "ab", none, true, 0, 2},
      {"widths told apart", "\xA3\xE1", 0, 0, "a", none, true, -1, -1},
      {"widths alike", "\xA3\xE1", 0, 0, "a", [](CVkFindState& o) { o.SetSBCOrDBC(0); }, true, 0, 1},
      // The selector goes into the cell of the letter before it.
      {"free variation selectors skipped", Mng(0x20) + Mng(0x0B) + Mng(0x21), 0, 0, Mng(0x20) + Mng(0x21), none,
       true, 0, 2},
      {"free variation selectors counted", Mng(0x20) + Mng(0x0B) + Mng(0x21), 0, 0, Mng(0x20) + Mng(0x21),
       [](CVkFindState& o) { o.SetFiltedFVS(0); }, true, -1, -1},
      {"nothing to find", "abc", 0, 0, "z", none, false, -1, -1},
  };
  // Each case resets the global settings first, so options from one case never carry into the
  // next. The options lambda then runs over the reset defaults (case told apart, widths told
  // apart, selectors skipped).
  for (const Case& c : cases) {
    SetText(c.text);
    g_FindSettings.Reset();
    c.options(g_FindSettings.Options);
    g_FindSettings.SetFindText(c.pattern);
    g_FindSettings.SetSearchDown(c.down);
    // Anchor first, then caret: in "the caret before the anchor" the selection 1..0 is still
    // searched from its end.
    view.SetSelOffsets(c.anchor, c.caret);
    boxes.m_boxes.clear();
    view.FindNext(nullptr);
    // A miss leaves the selection exactly as set and shows the not-found message once.
    if (c.from < 0) {
      EXPECT_EQ(Sel(), std::make_pair(c.anchor, c.caret)) << c.name;
      EXPECT_EQ(Boxes(), std::vector<std::string>{Gbk("找不到匹配的字符串！")}) << c.name;
    } else {
      EXPECT_EQ(Sel(), std::make_pair(c.from, c.to)) << c.name;  // the caret at the match's end
      EXPECT_TRUE(Boxes().empty()) << c.name;                   // the view wraps without asking
    }
  }
}

TEST_F(Find, EmptyPatternsAndTheWrapQuestions) {
  SetText("abc");
  view.SetSelOffsets(1, 1);
  // No pattern: find next does nothing at all.
  view.FindNext(nullptr);
  EXPECT_EQ(Sel(), std::make_pair(1, 1));
  EXPECT_TRUE(Boxes().empty());
  // A pattern that reads as no cells finds nothing.
  g_FindSettings.SetFindText("\x0E\x0F");  // an escape with nothing in it
  // GetFindPattern allocates the cell array with new[], so the caller owns it and releases it with
  // delete[]; n receives the cell count.
  tagVkCode* cells = nullptr;
  int n = -1;
  view.GetFindPattern(&cells, &n, 0);
  delete[] cells;
  ASSERT_EQ(n, 0);
  // The fourth argument decides whether a miss is reported. Only the forward call passes TRUE,
  // which is why one box results from the two misses.
  EXPECT_FALSE(view.FindForward(nullptr, 1, FALSE, TRUE));
  EXPECT_FALSE(view.FindBackward(nullptr, 1, FALSE, FALSE));
  EXPECT_EQ(Boxes().size(), 1u);  // reported once, as asked

  // Asked, No stops at the end; Yes goes round.
  g_FindSettings.SetFindText("a");
  // Answer sets the reply to the next question. With the caret at 1 and the only "a" at 0,
  // searching forwards reaches the end and asks; IDNO stops there, and IDYES wraps round to 0..1.
  boxes.Answer(IDNO);
  EXPECT_FALSE(view.FindForward(nullptr, 1, TRUE, FALSE));
  boxes.Answer(IDYES);
  EXPECT_TRUE(view.FindForward(nullptr, 1, TRUE, FALSE));
  EXPECT_EQ(Sel(), std::make_pair(0, 1));
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[1], Gbk("已到达文件尾部，是否继续从文件头部开始查找？"));
  // "c" lies at 2..3, behind nothing before the caret at 1, so the backward search reaches the
  // start, asks, and wraps to find it at the end.
  g_FindSettings.SetFindText("c");
  view.SetSelOffsets(1, 1);
  boxes.Answer(IDYES);
  EXPECT_TRUE(view.FindBackward(nullptr, 1, TRUE, FALSE));
  EXPECT_EQ(Boxes().back(), Gbk("已到达文件头部，是否继续从文件尾部开始查找？"));
  EXPECT_EQ(Sel(), std::make_pair(2, 3));
  // Status 0 never wraps and asks nothing.
  view.SetSelOffsets(3, 3);
  const size_t before = Boxes().size();
  // From the very end with status 0 the search fails at once, even though "a" exists at 0.
  EXPECT_FALSE(view.FindForward(nullptr, 0, TRUE, FALSE));
  EXPECT_EQ(Boxes().size(), before);
}

TEST_F(Find, SelectedTextAndPatterns) {
  SetText("ab" + Mng(0x20) + "\xD6\xD0");
  std::string t;
  view.GetSelText(&t);
  EXPECT_TRUE(t.empty());
  EXPECT_FALSE(view.HasSelText());
  // Offsets count cells, not bytes: 4..1 covers b, the Mongolian cell and the two-byte character,
  // each a single cell.
  view.SetSelOffsets(4, 1);
  view.GetSelText(&t);
  EXPECT_EQ(t, "b" + Mng(0x20) + "\xD6\xD0");
  EXPECT_TRUE(view.HasSelText());
}

// Worked case: in "aaa" the first "aa" at 0..2 is replaced and the scan resumes at 2, where only
// one "a" is left, giving "ba". With the selection 2..6, only the "ab" inside "XabY" is replaced.
TEST_F(Find, ReplaceAllOverEachScope) {
  struct Case {
    const char* name;
    std::string text;
    int anchor, caret;
    int scopeId;
    std::string find, replace;
    std::string result;
    int count;  // 0: not found
  };
  const std::vector<Case> cases{
      {"the whole text", "aXa", 0, 0, IDC_REPLACE_WHOLE, "a", "bb", "bbXbb", 2},
      {"an empty replacement", "aXa", 0, 0, IDC_REPLACE_WHOLE, "a", "", "X", 2},
      {"matches never overlap", "aaa", 0, 0, IDC_REPLACE_WHOLE, "aa", "b", "ba", 1},
      {"the selection", "abXabYab", 2, 6, IDC_REPLACE_SELECTION, "ab", "c", "abXcYab", 1},
      {"before the caret, a match split by it left alone", "abXab", 4, 4, IDC_REPLACE_BEFORE, "ab", "c", "cXab", 1},
      {"after the caret, a match split by it left alone", "abXab", 1, 1, IDC_REPLACE_AFTER, "ab", "c", "abXc", 1},
      {"after the caret, nothing whole", "abXab", 4, 4, IDC_REPLACE_AFTER, "ab", "c", "abXab", 0},
      {"nothing found", "abc", 0, 0, IDC_REPLACE_WHOLE, "z", "c", "abc", 0},
  };
  for (const Case& c : cases) {
    SetText(c.text);
    view.SetSelOffsets(c.anchor, c.caret);
    boxes.m_boxes.clear();
    WithReplaceDialog([&](CReplaceDlg& d) {
      Fill(d, c.find, c.replace, c.scopeId);
      PlatformClickButton(d, IDC_REPLACE_ALL);
    });
    EXPECT_EQ(Text(), c.result) << c.name;
    // The success message carries the number of replacements; when nothing matched, the not-found
    // message is shown instead.
    const std::string box = c.count ? Gbk(("一共完成了 " + std::to_string(c.count) + " 处替换！").c_str())
                                    : Gbk("找不到匹配的字符串！");
    EXPECT_EQ(Boxes(), std::vector<std::string>{box}) << c.name;
    // One undo step brings the text back.
    if (c.count) {
      // A whole replace-all is a single undo step, so one Undo restores the original text.
      view.Undo();
      EXPECT_EQ(Text(), c.text) << c.name;
    }
  }
  // Both texts entered their histories, the empty replacement too.
  EXPECT_EQ(ListOf(g_FindSettings.FindHistory).front(), "z");
  // Replacements entered across the cases were bb, empty, b, then c five times; repeats collapse
  // and the newest comes first, giving c, b, empty, bb.
  EXPECT_EQ(ListOf(g_FindSettings.ReplaceHistory), (std::vector<std::string>{"c", "b", "", "bb"}));
}

TEST_F(Find, ReplacementsTakeTheUnderlineOfTheirMatchAndUndoBringsBothBack) {
  SetText("aXaYa");
  doc.GetCodeAt(0)->Attribute = 1;  // the first a underlined, and the Y
  doc.GetCodeAt(3)->Attribute = 1;
  WithReplaceDialog([&](CReplaceDlg& d) {
    Fill(d, "a", "bc", IDC_REPLACE_WHOLE);
    PlatformClickButton(d, IDC_REPLACE_ALL);
  });
  ASSERT_EQ(Text(), "bcXbcYbc");
  // Each "bc" takes the underline of the "a" it replaces: the first "a" was underlined, so cells 0
  // and 1 are; the Y shifts from 3 to 5 and keeps its own underline.
  const std::vector<int> underlined{1, 1, 0, 0, 0, 1, 0, 0};
  for (int i = 0; i < doc.GetCodeCount(); ++i) EXPECT_EQ(int{doc.GetCodeAt(i)->Attribute}, underlined[i]) << i;
  view.Undo();
  ASSERT_EQ(Text(), "aXaYa");
  const std::vector<int> before{1, 0, 0, 1, 0};
  for (int i = 0; i < doc.GetCodeCount(); ++i) EXPECT_EQ(int{doc.GetCodeAt(i)->Attribute}, before[i]) << i;

  // ReplaceSel gives the replacement the first selected cell's underline.
  view.SetSelOffsets(0, 2);
  tagVkCode* cells = nullptr;
  int n = 0;
  // The pattern is converted according to the view's paste kind into a new[] array that the caller
  // frees after ReplaceSel.
  StringToCodes(view.GetPasteKind(), "qr", 2, &cells, &n);
  view.ReplaceSel(cells, n);
  delete[] cells;
  // The selection 0..2 covered "aX", and its first cell was underlined, so both q and r carry the
  // underline.
  EXPECT_EQ(Text(), "qraYa");
  EXPECT_EQ(int{doc.GetCodeAt(0)->Attribute}, 1);
  EXPECT_EQ(int{doc.GetCodeAt(1)->Attribute}, 1);
}

TEST_F(Find, ReplaceCurrentReplacesOnlyASelectedMatchThenFindsTheNext) {
  SetText("aXaXa");
  view.SetSelOffsets(1, 1);
  WithReplaceDialog([&](CReplaceDlg& d) {
    Fill(d, "a", "b", IDC_REPLACE_WHOLE);
    // With the caret at 1 and no selection, the first press selects the next match at 2..3 without
    // replacing it; the second press replaces that selected match and moves on to 4..5.
    PlatformClickButton(d, IDC_REPLACE_CURRENT);  // not the pattern: only the next match
    EXPECT_EQ(Text(), "aXaXa");
    EXPECT_EQ(Sel(), std::make_pair(2, 3));
    PlatformClickButton(d, IDC_REPLACE_CURRENT);  // replaced, and on
    EXPECT_EQ(Text(), "aXbXa");
    EXPECT_EQ(Sel(), std::make_pair(4, 5));
    PlatformClickButton(d, IDOK);  // find next, the dialog stays open
    EXPECT_FALSE(d.IsEnded());
    // Find next from 4..5 finds no match after the caret and wraps to the first "a" at 0..1.
    EXPECT_EQ(Sel(), std::make_pair(0, 1));
  });
}

TEST_F(Find, ReadOnlyViewsBeepAndChangeNothingButFind) {
  SetText("aXa");
  // With readOnly set, both replace buttons leave the text and selection alone, while find still
  // moves the selection.
  view.readOnly = TRUE;
  view.SetSelOffsets(0, 1);
  WithReplaceDialog([&](CReplaceDlg& d) {
    Fill(d, "a", "b", IDC_REPLACE_WHOLE);
    PlatformClickButton(d, IDC_REPLACE_CURRENT);
    PlatformClickButton(d, IDC_REPLACE_ALL);
    EXPECT_EQ(Sel(), std::make_pair(0, 1));
    PlatformClickButton(d, IDOK);  // find works
    EXPECT_EQ(Sel(), std::make_pair(2, 3));
  });
  EXPECT_EQ(view.ReplaceString("a"), -1);  // nothing looked for
  EXPECT_EQ(Text(), "aXa");
  // Three beeps are recorded, each with type 0, and no message box is shown.
  EXPECT_EQ(boxes.m_beeps, (std::vector<UINT>{0, 0, 0}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Find, ReplaceStringWorksOnTheWholeTextAndLeavesTheHistories) {
  SetText("abXab");
  g_FindSettings.SetReplaceText("c");
  g_FindSettings.SetScope(FINDSCOPE_BEFORE);
  view.SetSelOffsets(1, 1);
  // An empty pattern returns -1 and shows nothing.
  EXPECT_EQ(view.ReplaceString(""), -1);  // nothing
  EXPECT_EQ(Text(), "abXab");
  EXPECT_TRUE(Boxes().empty());
  // The scope stored as BEFORE with the caret at 1 would leave the first "ab" split, yet both are
  // replaced: the call searches the whole text, stores the pattern, resets the scope to ALL, and
  // adds nothing to either history.
  EXPECT_EQ(view.ReplaceString("ab"), 2);
  EXPECT_EQ(Text(), "cXc");
  EXPECT_EQ(g_FindSettings.GetFindText(), "ab");
  EXPECT_EQ(g_FindSettings.GetScope(), FINDSCOPE_ALL);
  EXPECT_TRUE(g_FindSettings.FindHistory.IsEmpty());
  EXPECT_TRUE(g_FindSettings.ReplaceHistory.IsEmpty());
  EXPECT_EQ(Boxes(), std::vector<std::string>{Gbk("一共完成了 2 处替换！")});
  EXPECT_EQ(view.ReplaceString("zz"), 0);
  EXPECT_EQ(Boxes().back(), Gbk("找不到匹配的字符串！"));
  // A caller that reports the counts itself: the same replacements, no
  // message.
  const size_t shown = Boxes().size();
  const std::string nothing;
  // With an empty replacement and FALSE as the third argument, both "c" cells in "cXc" are removed
  // and the count 2 is returned without a message; a second call finds none and returns 0.
  EXPECT_EQ(view.ReplaceString("c", &nothing, FALSE), 2);
  EXPECT_EQ(Text(), "X");
  EXPECT_EQ(view.ReplaceString("c", &nothing, FALSE), 0);
  EXPECT_EQ(Boxes().size(), shown);
}

TEST_F(Find, TheReplaceMessagesActOnlyForALiveReplaceDialog) {
  SetText("aXa");
  g_FindSettings.SetFindText("a");
  g_FindSettings.SetReplaceText("b");
  CWnd other;
  ASSERT_TRUE(other.Create("Static", "", 0, RECT{0, 0, 1, 1}, nullptr, 0));
  CWnd gone;
  ASSERT_TRUE(gone.Create("Static", "", 0, RECT{0, 0, 1, 1}, nullptr, 0));
  const HWND goneHandle = gone.GetSafeHwnd();
  // The selection is captured before the messages, so that any movement they cause would show.
  const std::pair<int, int> selection = Sel();
  gone.DestroyWindow();
  // Handles tried: null, a live window that is not a dialog, a destroyed window, the view itself,
  // and an integer cast to a handle; every message is ignored for each of them.
  for (HWND h : {static_cast<HWND>(nullptr), other.GetSafeHwnd(), goneHandle, view.GetSafeHwnd(),
                 reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234))}) {
    for (UINT message : {g_nMsgReplaceAll, g_nMsgReplaceCurrent, g_nMsgReplaceFindRepeat})
      view.SendMessage(message, reinterpret_cast<WPARAM>(h), 0);
  }
  EXPECT_EQ(Text(), "aXa");
  EXPECT_EQ(Sel(), selection);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Find, GoToTargets) {
  SetText("ab\r\ncd");
  struct Case {
    int mode;
    CVkPos paragraph, layout;
    CVkPos target;
  };
  const std::vector<Case> cases{
      {0, CVkPos(2, 0), CVkPos(), CVkPos(1, 0)},   // paragraph 3 of two: the start of the last
      {0, CVkPos(0, 1), CVkPos(), CVkPos(0, 1)},
      {0, CVkPos(0, 99), CVkPos(), CVkPos(0, 2)},  // never after the line break
      {0, CVkPos(1, 99), CVkPos(), CVkPos(1, 2)},
      {1, CVkPos(), CVkPos(0, 99), CVkPos(0, 2)},
      {1, CVkPos(), CVkPos(0, 3), CVkPos(0, 2)},
      {1, CVkPos(), CVkPos(5, 1), CVkPos(1, 1)},
      {1, CVkPos(), CVkPos(1, 99), CVkPos(1, 2)},
  };
  // Mode 0 uses the paragraph position and mode 1 the layout position. A line past the last one
  // clamps to the last line, and a column past the end clamps to that line's length, never past
  // the line break: (0,99) gives (0,2) and (5,1) gives (1,1).
  for (const Case& c : cases) {
    const CVkPos t = view.GoToTarget(c.mode, c.paragraph, c.layout);
    EXPECT_EQ(t.Line, c.target.Line) << c.mode << " " << c.paragraph.Line << "," << c.paragraph.Column << " "
                                     << c.layout.Line << "," << c.layout.Column;
    EXPECT_EQ(t.Column, c.target.Column) << c.mode << " " << c.paragraph.Line << "," << c.paragraph.Column << " "
                                         << c.layout.Line << "," << c.layout.Column;
  }
}

}  // namespace
