// The view class: its messages, its contract with the document, focus,
// cursors, sizing, the paper, broadcasting to views, and what it does
// before it has its text and after its document is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewCells.h"
#include "ViewFixture.h"
#include "ViewSteps.h"
#include "kesmo/VkWTextView.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "testing/DocumentText.h"

namespace {

using viewtest::Cells;
using viewtest::ViewWithDocument;

// A view that records what the document and the messages asked of it.
class CRecordingView : public CVkWTextView {
  // Lets a document template create this view from RUNTIME_CLASS, as the close and broadcast tests
  // do.
  DECLARE_DYNCREATE(CRecordingView)

 public:
  // Logs each notification as "replaced position removed now" and then forwards it, so the view
  // still updates its layout while EveryEditReachesBothViews counts the entries that begin with
  // "replaced".
  int OnTextReplaced(int position, int removed, int now, int* before, int* after) override {
    Calls.push_back("replaced " + std::to_string(position) + " " + std::to_string(removed) + " " +
                    std::to_string(now));
    return CVkWTextView::OnTextReplaced(position, removed, now, before, after);
  }
  // Logs "sel anchor caret" before forwarding. The edit test requires the last logged call to be a
  // sel entry, which proves the document sets the selection after its text notifications.
  void SetSelOffsets(int anchor, int caret) override {
    Calls.push_back("sel " + std::to_string(anchor) + " " + std::to_string(caret));
    CVkWTextView::SetSelOffsets(anchor, caret);
  }
  // Answers from the ReadOnly field, so UndoAndRedoOfAReadOnlyViewBeep can switch read-only on and
  // off without touching the document.
  BOOL IsReadOnly() override { return ReadOnly; }
  // The three replace overrides only record the dialog handle. RegisteredMessagesRoundTrip can
  // then count which messages got through, and nothing in the text is replaced.
  void ReplaceFindRepeat(HWND dialog) override { Replaced.push_back(dialog); }
  void ReplaceCurrent(HWND dialog) override { Replaced.push_back(dialog); }
  void ReplaceAll(HWND dialog) override { Replaced.push_back(dialog); }

  // Cleared by the tests just before the step they watch, so only that step's calls are counted.
  std::vector<std::string> Calls;
  std::vector<HWND> Replaced;
  // FALSE by default, so a view stays editable until a test sets this.
  BOOL ReadOnly = FALSE;
};
IMPLEMENT_DYNCREATE(CRecordingView, CVkWTextView)

// A document of another class, for the broadcast scopes.
class COtherDoc : public CVkWTextDoc {
  // A runtime class of its own, derived from CVkWTextDoc. Scope 1 can then tell d2 apart from d1,
  // yet still match d2 when asked for the base class.
  DECLARE_DYNCREATE(COtherDoc)
};
IMPLEMENT_DYNCREATE(COtherDoc, CVkWTextDoc)

LPARAM LParam(int low, int high) { return static_cast<LPARAM>((static_cast<DWORD>(high) << 16) | static_cast<WORD>(low)); }

using testsupport::TextOf;

// Two recording views of one document, laid out the same way.
class TwoViews : public ::testing::Test {
 protected:
  void SetUp() override {
    // The document is a fixture member, so it must not delete itself when its views are removed in
    // TearDown.
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    for (CRecordingView* v : {&a, &b}) {
      doc.AddView(v);
      // Both views get the same 160 by 200 rectangle, so they wrap the text at the same places.
      v->Create("VkWTextView", "", WS_VISIBLE, RECT{0, 0, 160, 200}, nullptr, 0);
      v->OnInitialUpdate();
    }
    std::vector<tagVkCode> cells = Cells("alpha beta gamma delta\nepsilon zeta eta theta");
    // Pasting through the document rather than the buffer notifies both views and leaves one
    // undoable step, which CanUndo relies on later.
    doc.EditCodes(EDITOP_PASTE, 0, 0, 0, cells.data(), static_cast<int>(cells.size()), &a, TRUE);
  }
  void TearDown() override {
    doc.RemoveView(&a);
    doc.RemoveView(&b);
  }
  // Hands the fixture's document to the helper, so each case can pass just a view.
  void ExpectAsFresh(CVkWTextView& v) { viewtest::ExpectLayoutAsFresh(doc, v); }

  CVkWTextDoc doc;
  CRecordingView a, b;
};

}  // namespace

TEST_F(TwoViews, EveryEditReachesBothViews) {
  // Each case pairs an edit made through view a with the number of replaced notifications each
  // view must get and a's caret afterwards.
  struct Case {
    const char* name;
    void (*edit)(CVkWTextDoc& doc, CVkWTextView& a);
    int notifications;
    int caretAfter;  // the editing view's collapsed selection
  } cases[] = {
      {"typing",
       [](CVkWTextDoc& d, CVkWTextView& v) {
         std::vector<tagVkCode> x = Cells("xy");
         // Types "xy" at offset 2 and removes nothing, so the caret lands at 2 + 2 = 4.
         d.EditCodes(EDITOP_TYPE, 2, 0, 2, x.data(), 2, &v, TRUE);
       },
       1, 4},
      {"deletion",
       [](CVkWTextDoc& d, CVkWTextView& v) { d.EditCodes(EDITOP_DELETE, 0, 3, 0, nullptr, 0, &v, TRUE); }, 1, 0},
      {"replacement",
       [](CVkWTextDoc& d, CVkWTextView& v) {
         std::vector<tagVkCode> x = Cells("ALPHA!");
         // Replaces the five codes of "alpha" with six, so the caret ends at 0 + 6 = 6.
         d.EditCodes(EDITOP_REPLACESEL, 0, 5, 0, x.data(), 6, &v, TRUE);
       },
       1, 6},
      {"a drop after its source",
       [](CVkWTextDoc& d, CVkWTextView& v) {
         std::vector<tagVkCode> x = Cells("alpha");
         // Moves codes 0 to 5 to offset 10. The case expects two notifications per view and the
         // caret at 10.
         d.EditCodes(EDITOP_DROP, 0, 5, 10, x.data(), 5, &v, TRUE);
       },
       2, 10},
      {"undo of typing",
       [](CVkWTextDoc& d, CVkWTextView& v) {
         std::vector<tagVkCode> x = Cells("xy");
         d.EditCodes(EDITOP_TYPE, 2, 0, 2, x.data(), 2, &v, TRUE);
         // Typing plus its undo makes two notifications, and the caret returns to 2.
         v.Undo();
       },
       2, 2},
      {"redo of typing",
       [](CVkWTextDoc& d, CVkWTextView& v) {
         std::vector<tagVkCode> x = Cells("xy");
         d.EditCodes(EDITOP_TYPE, 2, 0, 2, x.data(), 2, &v, TRUE);
         v.Undo();
         // Typing, undo and redo make three notifications, and the caret is back at 4.
         v.Redo();
       },
       3, 4},
  };
  for (const Case& c : cases) {
    // The other view selects "theta" (the last five codes).
    const int count = doc.GetCodeCount();
    // b's range lies after every edited offset, so the check at the end proves selections shift
    // with the text that precedes them.
    b.SetSelOffsets(count - 5, count);
    a.SetSelOffsets(1, 3);
    // Paints first so the update regions are empty. A non-empty region after the edit can then
    // only come from the edit.
    PlatformPaintPendingWindows();
    a.Calls.clear();
    b.Calls.clear();
    c.edit(doc, a);
    for (CRecordingView* v : {&a, &b}) {
      int replaced = 0;
      // rfind with position 0 is a prefix test.
      for (const std::string& call : v->Calls) replaced += call.rfind("replaced", 0) == 0;
      if (c.notifications > 0) {
        EXPECT_EQ(replaced, c.notifications) << c.name;
      }
      EXPECT_GE(replaced, 1) << c.name;
      ASSERT_FALSE(v->Calls.empty());
      EXPECT_EQ(v->Calls.back().rfind("sel", 0), 0u) << c.name;  // the selection is set last
      ExpectAsFresh(*v);
      // Each view, editing or not, must have invalidated something.
      EXPECT_FALSE(PlatformGetUpdateRegion(v->GetSafeHwnd()).empty()) << c.name;
    }
    int an = 0, ca = 0;
    a.GetSelOffsets(&an, &ca);
    EXPECT_EQ(an, ca) << c.name;
    if (c.caretAfter >= 0) {
      EXPECT_EQ(ca, c.caretAfter) << c.name;
    }
    b.GetSelOffsets(&an, &ca);
    // The text under b's selection must still read "theta", whichever edit ran.
    EXPECT_EQ(TextOf(doc, an, ca), "theta") << c.name;  // moved with its text
    // Back to the text every case starts from.
    std::vector<tagVkCode> cells = Cells("alpha beta gamma delta\nepsilon zeta eta theta");
    // Replaces the whole document, removing GetCodeCount codes from 0, so the next case starts
    // from the same text.
    doc.EditCodes(EDITOP_PASTE, 0, doc.GetCodeCount(), 0, cells.data(), static_cast<int>(cells.size()), &a, TRUE);
  }
}

TEST_F(TwoViews, FocusElsewhereCollapsesTheSelection) {
  a.SetSelOffsets(8, 2);  // made backwards: the anchor comes first
  int an = 0, ca = 0;
  a.GetSelOffsets(&an, &ca);
  EXPECT_EQ(an, 8);
  EXPECT_EQ(ca, 2);
  // A non-empty selection can be copied.
  EXPECT_TRUE(a.CanCopy());
  a.SetFocus();
  PlatformCaret caret{};
  ASSERT_TRUE(PlatformGetCaret(&caret));
  EXPECT_EQ(caret.owner, a.GetSafeHwnd());
  // Moving the focus to b and back must collapse a's selection onto its caret at 2, not onto the
  // anchor at 8.
  b.SetFocus();
  a.SetFocus();
  a.GetSelOffsets(&an, &ca);
  EXPECT_EQ(an, 2);
  EXPECT_EQ(ca, 2);
  EXPECT_FALSE(a.CanCopy());
  ASSERT_TRUE(PlatformGetCaret(&caret));
  EXPECT_EQ(caret.owner, a.GetSafeHwnd());
  // The platform caret must sit where the view computes its caret's origin.
  const POINT origin = a.CaretOrigin(a.Caret);
  EXPECT_EQ(caret.position.x, origin.x);
  EXPECT_EQ(caret.position.y, origin.y);
  ::SetFocus(nullptr);
}

TEST_F(TwoViews, SelectionOffsetsAreClampedAndRangesOrdered) {
  const int count = doc.GetCodeCount();
  struct Case {
    int anchor, caret, wantAnchor, wantCaret;
  } cases[] = {{-5, 3, 0, 3}, {2, count + 9, 2, count}, {-1, -1, 0, 0}, {count + 1, 4, count, 4}};
  for (const Case& c : cases) {
    a.SetSelOffsets(c.anchor, c.caret);
    int an = -1, ca = -1;
    a.GetSelOffsets(&an, &ca);
    EXPECT_EQ(an, c.wantAnchor);
    EXPECT_EQ(ca, c.wantCaret);
  }
  CVkPos s, e;
  int so = -1, eo = -1, n = -1;
  a.SetSelOffsets(9, 4);
  // GetSelRange orders the range. For anchor 9 and caret 4 the start is the caret, the offsets are
  // 4 and 9, and the length is 9 - 4 = 5.
  a.GetSelRange(a.Anchor, a.Caret, &s, &e, &so, &eo, &n);
  EXPECT_TRUE(s == a.Caret);
  EXPECT_EQ(so, 4);
  EXPECT_EQ(eo, 9);
  EXPECT_EQ(n, 5);
  a.GetSelRange(a.Anchor, a.Caret, nullptr, nullptr, nullptr, nullptr, nullptr);  // every output may be null
}

TEST_F(TwoViews, TheEndOfAWrappedLineIsTheStartOfTheNext) {
  ASSERT_GT(a.Layout.GetLineCount(), 2);  // the first paragraph wraps at this width
  const int length = a.Layout.GetLineLength(0);
  const CVkPos end(0, length), next(1, 0);
  EXPECT_TRUE(a.IsSameOffset(end, next));
  EXPECT_TRUE(a.IsSameOffset(next, end));
  EXPECT_FALSE(a.IsSameOffset(CVkPos(0, length - 1), next));
  EXPECT_FALSE(a.IsSameOffset(CVkPos(0, 0), CVkPos(2, 0)));
}

TEST_F(TwoViews, UndoAndRedoOfAReadOnlyViewBeep) {
  // Records beeps in m_beeps instead of making a sound.
  PlatformScriptedMessageBoxes boxes;
  // The SetUp paste is the one undoable step.
  EXPECT_TRUE(a.CanUndo());
  EXPECT_FALSE(a.CanRedo());
  a.ReadOnly = TRUE;
  EXPECT_FALSE(a.CanUndo());
  const int count = doc.GetCodeCount();
  // Refused while read-only: the count stays the same and one beep is recorded.
  a.Undo();
  EXPECT_EQ(doc.GetCodeCount(), count);
  EXPECT_EQ(boxes.m_beeps.size(), 1u);
  a.ReadOnly = FALSE;
  a.Undo();
  // Undoing the paste empties the document, which is what makes redo possible.
  EXPECT_EQ(doc.GetCodeCount(), 0);
  EXPECT_TRUE(a.CanRedo());
  a.ReadOnly = TRUE;
  EXPECT_FALSE(a.CanRedo());
  // Redo is refused the same way, and the second beep is recorded.
  a.Redo();
  EXPECT_EQ(doc.GetCodeCount(), 0);
  EXPECT_EQ(boxes.m_beeps.size(), 2u);
}

TEST_F(TwoViews, RegisteredMessagesRoundTrip) {
  const struct {
    const char* name;
    UINT number;
  } names[] = {{"VkWTextViewSetProStyle", g_nMsgSetProStyle},
               {"VkWTextViewSetProTextWrap", g_nMsgSetProTextWrap},
               {"VkWTextViewSetProNotDisplayVaryCode", g_nMsgSetProNotDisplayVaryCode},
               {"VkWTextViewReplaceFindRepeat", g_nMsgReplaceFindRepeat},
               {"VkWTextViewReplaceCurrent", g_nMsgReplaceCurrent},
               {"VkWTextViewReplaceAll", g_nMsgReplaceAll},
               {"VkWTextViewInsertVkCodeText", g_nMsgInsertVkCodeText},
               {"VkWTextViewInsertText", g_nMsgInsertText}};
  for (const auto& n : names) {
    // Numbers from RegisterWindowMessage start at 0xC000.
    EXPECT_GE(n.number, 0xC000u) << n.name;
    // Registering the same name again gives the same number, so another window can reach the view
    // by its message's name.
    EXPECT_EQ(RegisterWindowMessage(n.name), n.number) << n.name;
  }
  // The settings at their current values: no reformat, no invalidation.
  PlatformPaintPendingWindows();
  viewtest::StepLog steps(a);
  // These are the view's values at this point, so each message must change nothing.
  EXPECT_EQ(a.SendMessage(g_nMsgSetProStyle, 0, 0), 0);
  EXPECT_EQ(a.SendMessage(g_nMsgSetProTextWrap, 2, 0), 0);
  EXPECT_EQ(a.SendMessage(g_nMsgSetProNotDisplayVaryCode, 0, 0), 0);
  EXPECT_TRUE(steps.steps.empty());
  EXPECT_TRUE(PlatformGetUpdateRegion(a.GetSafeHwnd()).empty());
  // A wrap mode beyond 0-2 is refused whole, not narrowed to a valid one.
  a.SendMessage(g_nMsgSetProTextWrap, static_cast<WPARAM>(0x100000001ULL), 0);
  a.SendMessage(g_nMsgSetProTextWrap, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(a.WrapMode, 2);
  EXPECT_TRUE(steps.steps.empty());
  // New values take effect.
  a.SendMessage(g_nMsgSetProStyle, 5, 7);
  EXPECT_EQ(a.Vertical, 1);
  EXPECT_EQ(a.Direction, 1);
  EXPECT_TRUE(a.IsVertical());
  a.SendMessage(g_nMsgSetProTextWrap, 0, 0);
  EXPECT_EQ(a.WrapMode, 0);
  a.SendMessage(g_nMsgSetProNotDisplayVaryCode, 3, 0);
  EXPECT_EQ(a.NotDisplayVaryCode, 1);
  // The replace messages pass on only a live window.
  CWnd dialog;
  // "#32770" is the system dialog class, so the handle is a real live window.
  dialog.Create("#32770", "", 0, RECT{0, 0, 10, 10}, nullptr, 0);
  for (UINT m : {g_nMsgReplaceFindRepeat, g_nMsgReplaceCurrent, g_nMsgReplaceAll}) {
    EXPECT_EQ(a.SendMessage(m, reinterpret_cast<WPARAM>(dialog.GetSafeHwnd()), 0), 0);
    EXPECT_EQ(a.SendMessage(m, 0, 0), 0);
    // 0 and 0x1234 are not windows, so only the first send of each message reaches Replaced.
    EXPECT_EQ(a.SendMessage(m, 0x1234, 0), 0);
  }
  // One entry for each of the three messages, all the dialog.
  EXPECT_EQ(a.Replaced, std::vector<HWND>(3, dialog.GetSafeHwnd()));
  // The insert messages with nothing to insert.
  const int count = doc.GetCodeCount();
  // With zero parameters both insert messages leave the code count as it was.
  EXPECT_EQ(a.SendMessage(g_nMsgInsertVkCodeText, 0, 0), 0);
  EXPECT_EQ(a.SendMessage(g_nMsgInsertText, 0, 0), 0);
  EXPECT_EQ(doc.GetCodeCount(), count);
}

TEST_F(TwoViews, TheCursorFollowsTheHitTestAndTheOrientation) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW), ibeam = LoadCursor(nullptr, IDC_IBEAM);
  // The vertical I-beam comes from this module's resources, not from the system.
  HCURSOR lying = LoadCursor(PLATFORM_THIS_MODULE(), MAKEINTRESOURCE(IDC_VERTICAL_IBEAM));
  ASSERT_TRUE(lying);
  PlatformCursorInfo info;
  ASSERT_TRUE(PlatformGetCursorInfo(lying, &info));
  EXPECT_EQ(info.width, 32);
  EXPECT_EQ(info.height, 32);
  EXPECT_EQ(info.hotSpot.x, 10);
  EXPECT_EQ(info.hotSpot.y, 10);
  struct Case {
    bool otherWindow;
    UINT hitTest;
    int vertical;
    HCURSOR want;
  } cases[] = {
      {false, HTCLIENT, 0, ibeam}, {false, HTCLIENT, 1, lying}, {false, HTCAPTION, 1, arrow},
      {false, 100, 0, arrow},      {false, HTHSCROLL, 0, arrow}, {false, HTVSCROLL, 1, arrow},
      {true, HTCLIENT, 1, arrow},  {false, HTNOWHERE, 1, lying},
  };
  for (const Case& c : cases) {
    a.SetProStyle(c.vertical, 0);
    // Clears the cursor, so whatever GetCursor returns was set by the message.
    SetCursor(nullptr);
    CWnd* window = c.otherWindow ? static_cast<CWnd*>(&b) : &a;
    // The packed lParam holds the hit test in the low word and the mouse message in the high word,
    // as WM_SETCURSOR carries them.
    const LRESULT r = a.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(window->GetSafeHwnd()),
                                    LParam(c.hitTest, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), c.want) << c.hitTest << " " << c.vertical;
    // The return value is checked only where the view answers itself; other windows and scroll
    // bars are left unchecked.
    if (!c.otherWindow && c.hitTest != HTHSCROLL && c.hitTest != HTVSCROLL) {
      EXPECT_EQ(r, TRUE) << c.hitTest;
    }
  }
}

TEST(ViewClass, SizingFollowsTheModuleWideMaximisedFlag) {
  ViewWithDocument t(200, 200);
  CVkWTextView& v = t.view;
  t.SetText("one two three four five six seven eight nine ten");
  struct Case {
    BOOL flagBefore;
    bool zoomed;
    bool reformats;
  } cases[] = {{FALSE, false, true}, {TRUE, false, false}, {FALSE, true, true}, {TRUE, true, false}};
  int width = 120;
  viewtest::StepLog steps(v);
  for (const Case& c : cases) {
    CVkWTextView::s_bMaximized = c.flagBefore;
    v.ModifyStyle(WS_MAXIMIZE, c.zoomed ? WS_MAXIMIZE : 0);
    steps.Clear();
    v.MoveWindow(0, 0, width, 200);
    // Alternating 120 and 150 makes each MoveWindow a real change of size.
    width = width == 120 ? 150 : 120;
    EXPECT_EQ(!steps.steps.empty() && steps.steps.front() == "Reformat", c.reformats) << c.flagBefore << c.zoomed;
    EXPECT_EQ(CVkWTextView::s_bMaximized, c.zoomed ? TRUE : FALSE);
  }
  // The flag is shared by every view in the module, so it is reset for the tests that follow.
  CVkWTextView::s_bMaximized = FALSE;
}

TEST(ViewClass, TheInitialUpdateLaysOutWhileMaximised) {
  // Set before the view is made. The initial update must lay out anyway: "abc\ndef" gives two
  // lines.
  CVkWTextView::s_bMaximized = TRUE;
  ViewWithDocument t(200, 200);
  t.SetText("abc\ndef");
  EXPECT_EQ(t.view.Layout.GetLineCount(), 2);
  CVkWTextView::s_bMaximized = FALSE;
}

TEST(ViewClass, ThePaperIsTheBackgroundColour) {
  ViewWithDocument t(120, 80);
  t.SetText("abc");
  PlatformPaintPendingWindows();
  t.view.SetBackgroundColor(RGB(10, 200, 30));
  // Changing the colour drops the cached line bitmaps.
  EXPECT_EQ(t.view.LineBitmaps.GetCount(), 0);
  PAINTSTRUCT ps;
  // The invalidation erases: the view answers the erase itself.
  HDC dc = BeginPaint(t.view.GetSafeHwnd(), &ps);
  EXPECT_FALSE(ps.fErase);
  EndPaint(t.view.GetSafeHwnd(), &ps);
  (void)dc;
  t.view.InvalidateRect(nullptr, TRUE);
  PlatformPaintPendingWindows();
  const PlatformPixels p = PlatformGetWindowPixels(t.view.GetSafeHwnd());
  // Below the text the paper shows the new colour.
  EXPECT_EQ(p.At(100, 70), RGB(10, 200, 30));
  EXPECT_EQ(t.view.GetDrawColor(4), 0u);
}

TEST(ViewClass, FillComboFromListTakesNullArguments) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create("ComboBox", "old", 0, RECT{0, 0, 50, 20}, nullptr, 0));
  combo.AddString("stale");
  CStringList items;
  items.AddTail("first");
  items.AddTail("second");
  // The old item "stale" goes, both list items are added, and the edit text becomes "typed".
  FillComboFromList(combo.GetSafeHwnd(), &items, "typed");
  ASSERT_EQ(combo.GetCount(), 2);
  char text[16];
  combo.SendMessage(CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "second");
  EXPECT_EQ(combo.GetWindowText(), "typed");
  // A null list only empties the box and sets the empty text.
  FillComboFromList(combo.GetSafeHwnd(), nullptr, "");
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.GetWindowText(), "");
  FillComboFromList(nullptr, &items, "nothing");  // no combo box: nothing
}

namespace {

// Every message the view maps, sent as a window gets them.
void SendEveryMappedMessage(CVkWTextView& v) {
  HWND h = v.GetSafeHwnd();
  // The size is packed as 90 wide and 70 high, as WM_SIZE carries it.
  v.SendMessage(WM_SIZE, SIZE_RESTORED, LParam(90, 70));
  v.SetFocus();
  v.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(h), LParam(HTCLIENT, WM_MOUSEMOVE));
  v.SendMessage(WM_KEYDOWN, VK_RIGHT, 1);
  v.SendMessage(WM_CHAR, 'a', 1);
  v.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, LParam(5, 5));
  v.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, LParam(9, 5));
  v.SendMessage(WM_LBUTTONUP, 0, LParam(9, 5));
  v.SendMessage(WM_LBUTTONDBLCLK, 0, LParam(9, 5));
  v.SendMessage(WM_HSCROLL, 1, 0);
  v.SendMessage(WM_VSCROLL, 1, 0);
  v.SendMessage(g_nMsgSetProStyle, 1, 1);
  v.SendMessage(g_nMsgSetProTextWrap, 0, 0);
  v.SendMessage(g_nMsgSetProNotDisplayVaryCode, 1, 0);
  v.SendMessage(g_nMsgReplaceFindRepeat, reinterpret_cast<WPARAM>(h), 0);
  v.SendMessage(g_nMsgReplaceCurrent, reinterpret_cast<WPARAM>(h), 0);
  v.SendMessage(g_nMsgReplaceAll, reinterpret_cast<WPARAM>(h), 0);
  v.SendMessage(g_nMsgInsertVkCodeText, 0, 0);
  v.SendMessage(g_nMsgInsertText, 0, 0);
  v.InvalidateRect(nullptr, TRUE);
  PlatformPaintPendingWindows();  // WM_ERASEBKGND and WM_PAINT
  ::SetFocus(nullptr);            // WM_KILLFOCUS
  // Direct calls as well as messages, since these have no message of their own.
  v.SetSelOffsets(2, 5);
  v.SelectAll();
}

}  // namespace

TEST(ViewClass, MessagesBeforeTheInitialUpdateKeepTheirSettings) {
  CVkWTextDoc doc;
  doc.m_bAutoDelete = FALSE;
  doc.OnNewDocument();
  CVkWTextView v;
  doc.AddView(&v);
  v.Create("VkWTextView", "", WS_VISIBLE, RECT{0, 0, 80, 60}, nullptr, 0);
  // Keys, clicks, selections and settings all arrive before the view has any layout.
  SendEveryMappedMessage(v);
  EXPECT_EQ(v.Layout.GetLineCount(), 0);  // nothing laid out yet
  // Set by the g_nMsgSetProStyle(1, 1) that SendEveryMappedMessage sends.
  EXPECT_EQ(v.Vertical, 1);
  EXPECT_EQ(v.WrapMode, 0);
  EXPECT_EQ(v.NotDisplayVaryCode, 1);
  // Neither the arrow key, the click, the drag, SetSelOffsets nor SelectAll moved the selection,
  // because there was no layout to move it in.
  EXPECT_TRUE(v.Anchor == CVkPos(0, 0) && v.Caret == CVkPos(0, 0));
  // The initial update lays out with the settings given.
  std::vector<tagVkCode> cells = Cells("abc\ndef");
  // Spliced straight into the buffer, so the view learns of the text only through its initial
  // update.
  doc.GetCodeBuffer().SpliceCodes(0, 0, cells.data(), static_cast<int>(cells.size()));
  v.OnInitialUpdate();
  EXPECT_EQ(v.Layout.GetLineCount(), 2);
  // The settings given before the update reached the layout's parameters.
  EXPECT_EQ(v.LayoutParams.Vertical, 1);
  EXPECT_EQ(v.LayoutParams.WrapMode, 0);
  doc.RemoveView(&v);
}

TEST(ViewClass, MessagesAfterTheDocumentClosedTouchNothing) {
  // Allocated with new, since m_bAutoDelete is left at its default and OnCloseDocument deletes it.
  auto* doc = new CVkWTextDoc;
  doc->OnNewDocument();
  CVkWTextView v;
  doc->AddView(&v);
  v.Create("VkWTextView", "", WS_VISIBLE, RECT{0, 0, 80, 60}, nullptr, 0);
  v.OnInitialUpdate();
  std::vector<tagVkCode> cells = Cells("abc def ghi\njkl");
  doc->EditCodes(EDITOP_PASTE, 0, 0, 0, cells.data(), static_cast<int>(cells.size()), &v, TRUE);
  v.SetSelOffsets(1, 4);
  doc->OnCloseDocument();  // deletes the document; the view's window goes, the view stays
  EXPECT_FALSE(v.GetSafeHwnd());
  EXPECT_EQ(v.GetDocument(), nullptr);
  EXPECT_EQ(v.Layout.Text, nullptr);
  // A new window so the messages below can be delivered at all.
  v.Create("VkWTextView", "", WS_VISIBLE, RECT{0, 0, 80, 60}, nullptr, 0);
  SendEveryMappedMessage(v);  // reads nothing of the freed buffer (under the sanitizer)
  EXPECT_EQ(v.Layout.GetLineCount(), 0);
  // The style message still sets the field even with no document.
  EXPECT_EQ(v.Vertical, 1);
  v.DestroyWindow();
}

TEST(ViewClass, ClosingADocumentDestroysItsFramesAndViews) {
  CWinApp app("close");
  auto* tmpl = new CSingleDocTemplate(1, RUNTIME_CLASS(CVkWTextDoc), RUNTIME_CLASS(CFrameWnd),
                                      RUNTIME_CLASS(CRecordingView));
  app.AddDocTemplate(tmpl);
  CDocument* doc = tmpl->CreateNewDocument();
  ASSERT_TRUE(doc);
  doc->OnNewDocument();
  CFrameWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
  ASSERT_TRUE(frame);
  // Creates and shows the view, as an application's new document would.
  tmpl->InitialUpdateFrame(frame, doc, TRUE);
  HWND frameWindow = frame->GetSafeHwnd();
  HWND viewWindow = frame->GetActiveView()->GetSafeHwnd();
  ASSERT_TRUE(IsWindow(viewWindow));
  doc->OnCloseDocument();  // frame, view and document delete themselves
  EXPECT_FALSE(IsWindow(frameWindow));
  EXPECT_FALSE(IsWindow(viewWindow));
  POSITION p = tmpl->GetFirstDocPosition();
  // The template no longer lists the closed document.
  EXPECT_EQ(p, nullptr);
}

// Two templates, their documents and views, and a main frame.
TEST(ViewClass, BroadcastReachesTheViewsOfEachScope) {
  struct Sink {
    std::vector<CView*> got;
  };
  // Static so the local class CountingView can reach it; a local class cannot use the enclosing
  // function's automatic variables.
  static Sink sink;
  static UINT probe = RegisterWindowMessage("ViewClassTestProbe");
  struct CountingView : CRecordingView {
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      if (m == probe) sink.got.push_back(this);
      return CRecordingView::WindowProc(m, w, l);
    }
  };
  CWinApp app("broadcast");
  // Scopes 0-2 with no template reach nothing, as inside the control.
  for (int scope : {0, 1, 2}) EXPECT_FALSE(BroadcastViewMessage(scope, nullptr, nullptr, probe, 0, 0)) << scope;
  auto* t1 = new CSingleDocTemplate(1, RUNTIME_CLASS(CVkWTextDoc), RUNTIME_CLASS(CFrameWnd),
                                    RUNTIME_CLASS(CVkWTextView));
  auto* t2 = new CSingleDocTemplate(2, RUNTIME_CLASS(COtherDoc), RUNTIME_CLASS(CFrameWnd),
                                    RUNTIME_CLASS(CRecordingView));
  app.AddDocTemplate(t1);
  app.AddDocTemplate(t2);
  CVkWTextDoc d1;
  COtherDoc d2;
  // Stack documents must not delete themselves when their views are removed.
  d1.m_bAutoDelete = d2.m_bAutoDelete = FALSE;
  t1->AddDocument(&d1);
  t2->AddDocument(&d2);
  CountingView v1, v2;  // v1 shows d1, v2 shows d2
  d1.AddView(&v1);
  d2.AddView(&v2);
  CFrameWnd main;
  main.Create(nullptr, "main");
  v1.Create("VkWTextView", "", 0, RECT{0, 0, 50, 50}, nullptr, 0);
  // Only v2 is a child of the main frame.
  v2.Create("VkWTextView", "", 0, RECT{0, 0, 50, 50}, &main, 0);
  app.m_pMainWnd = &main;
  struct Case {
    int scope;
    CRuntimeClass* docClass;
    CRuntimeClass* viewClass;
    std::vector<CView*> want;
  } cases[] = {
      {0, nullptr, nullptr, {&v1, &v2}},
      {1, RUNTIME_CLASS(COtherDoc), nullptr, {&v2}},
      {1, RUNTIME_CLASS(CVkWTextDoc), nullptr, {&v1, &v2}},  // a kind of text document too
      {2, nullptr, RUNTIME_CLASS(CRecordingView), {&v1, &v2}},
      {2, nullptr, RUNTIME_CLASS(CVkWTextView), {&v1, &v2}},
      {3, nullptr, nullptr, {}},  // the main frame has no active view yet
      {5, nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    sink.got.clear();
    // The return value is TRUE exactly when some view was reached.
    EXPECT_EQ(BroadcastViewMessage(c.scope, c.docClass, c.viewClass, probe, 0, 0), !c.want.empty()) << c.scope;
    EXPECT_EQ(sink.got, c.want) << c.scope;
  }
  // The main frame's active view: scope 3 checks its document, 4 only the view.
  main.SetActiveView(&v2, FALSE);
  struct ActiveCase {
    int scope;
    CRuntimeClass* docClass;
    CRuntimeClass* viewClass;
    bool reaches;
  } active[] = {
      {3, RUNTIME_CLASS(COtherDoc), RUNTIME_CLASS(CRecordingView), true},
      {3, RUNTIME_CLASS(COtherDoc), nullptr, true},
      {3, RUNTIME_CLASS(CFrameWnd), nullptr, false},
      {4, RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CRecordingView), true},
      {4, nullptr, RUNTIME_CLASS(CFrameWnd), false},
  };
  for (const ActiveCase& c : active) {
    sink.got.clear();
    EXPECT_EQ(BroadcastViewMessage(c.scope, c.docClass, c.viewClass, probe, 0, 0), c.reaches ? TRUE : FALSE)
        << c.scope;
    // At most the single active view is reached.
    EXPECT_EQ(sink.got.size(), c.reaches ? 1u : 0u) << c.scope;
  }
  // Detaches everything before the stack objects are destroyed in reverse order.
  main.SetActiveView(nullptr, FALSE);
  app.m_pMainWnd = nullptr;
  d1.RemoveView(&v1);
  d2.RemoveView(&v2);
  t1->RemoveDocument(&d1);
  t2->RemoveDocument(&d2);
}
