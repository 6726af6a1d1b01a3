// The find, replace and go-to dialogs, scripted as a user works them: keys
// into the fields, the combo's list, Tab, the buttons and the boxes.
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
#include "platform/ime.h"
#include "platform/msgbox.h"
#include "platform/msgloop.h"
#include "testing/Gbk.h"

namespace {

using testsupport::Gbk;

class Dialogs : public viewtest::FindViewTest {
 protected:
  static void Type(CTessinTextComboBox& combo, const std::string& text) {
    combo.Field.SetFocus();
    PlatformTypeText(combo.Field.GetSafeHwnd(), text.data(), static_cast<int>(text.size()));
  }
  static int FocusId() {
    CWnd* f = CWnd::GetFocus();
    // The field stands for its combo box.
    if (f != nullptr && f->GetDlgCtrlID() == IDC_TESSIN_COMBO_FIELD && f->GetParent()) f = f->GetParent();
    return f ? f->GetDlgCtrlID() : 0;
  }
  static bool Shown(CDialog& d, int id) { return d.GetDlgItem(id)->IsWindowVisible() != 0; }
  static bool Enabled(CDialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled() != 0; }

};

TEST_F(Dialogs, FindTypeAPatternPressEnterAndFindAgain) {
  SetText("xabyab");
  view.SetSelOffsets(0, 0);
  dialogs.Script([&](CDialog& d) {
    auto& dlg = dynamic_cast<CFindDlg&>(d);
    EXPECT_EQ(d.GetWindowText(), Gbk("查找"));
    EXPECT_EQ(d.GetDlgItem(IDC_FIND_MATCH_CASE)->GetWindowText(), Gbk("区分大小写(&C)"));
    EXPECT_FALSE(Shown(d, IDC_FIND_INSERT_BREAK));
    EXPECT_FALSE(Shown(d, IDC_FIND_IGNORE_BREAKS));
    EXPECT_TRUE(Shown(d, IDC_FIND_IGNORE_FVS));
    EXPECT_EQ(d.GetDlgItem(IDC_FIND_TEXT), &dlg.FindCombo);
    EXPECT_TRUE(dlg.FindCombo.HasField());
    // The options as the settings have them; "down" chosen.
    EXPECT_EQ(d.GetDlgItem(IDC_FIND_MATCH_CASE)->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(d.GetDlgItem(IDC_FIND_MATCH_WIDTH)->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(d.GetDlgItem(IDC_FIND_WHOLE_WORD)->SendMessage(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(d.GetDlgItem(IDC_FIND_DOWN)->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_FALSE(Enabled(d, IDOK));  // no pattern yet
    Type(dlg.FindCombo, "ab");
    EXPECT_TRUE(Enabled(d, IDOK));
    PlatformPressKeyAtFocus(VK_RETURN);
    EXPECT_TRUE(d.IsEnded());
  });
  view.Find();
  EXPECT_EQ(Sel(), std::make_pair(1, 3));
  EXPECT_EQ(g_FindSettings.GetFindText(), "ab");
  ASSERT_EQ(g_FindSettings.FindHistory.GetCount(), 1);

  // Again: the selection is the pattern, the history fills the list; Enter finds the next.
  dialogs.Script([&](CDialog& d) {
    auto& dlg = dynamic_cast<CFindDlg&>(d);
    std::string t;
    dlg.FindCombo.Field.GetText(t);
    EXPECT_EQ(t, "ab");
    EXPECT_EQ(dlg.FindCombo.GetCount(), 1);
    dlg.FindCombo.Field.SetFocus();
    PlatformPressKeyAtFocus(VK_RETURN);
  });
  view.Find();
  EXPECT_EQ(Sel(), std::make_pair(4, 6));

  // Cancel keeps the selection's text as the pattern and finds nothing.
  view.SetSelOffsets(0, 1);
  dialogs.Script([&](CDialog& d) { PlatformClickButton(d, IDCANCEL); });
  view.Find();
  EXPECT_EQ(g_FindSettings.GetFindText(), "x");
  EXPECT_EQ(Sel(), std::make_pair(0, 1));
  EXPECT_TRUE(boxes.m_boxes.empty());
}

TEST_F(Dialogs, FindComboKeysInADialog) {
  SetText("one two three");
  for (const char* p : {"three", "two", "one"}) {
    g_FindSettings.SetFindText(p);
    g_FindSettings.AddFindHistory();
  }
  g_FindSettings.SetFindText("two");
  view.SetSelOffsets(0, 0);
  dialogs.Script([&](CDialog& d) {
    auto& combo = dynamic_cast<CFindDlg&>(d).FindCombo;
    ASSERT_EQ(combo.GetCount(), 3);  // one, two, three
    combo.Field.SetFocus();
    // Tab and Shift+Tab move through the dialog and come back.
    PlatformPressKeyAtFocus(VK_TAB);
    EXPECT_EQ(FocusId(), IDC_FIND_MATCH_CASE);
    PlatformSetKeyState(VK_SHIFT, TRUE);
    PlatformPressKeyAtFocus(VK_TAB);
    PlatformSetKeyState(VK_SHIFT, FALSE);
    EXPECT_EQ(FocusId(), IDC_FIND_TEXT);
    // Down opens the list on the first entry, F4 in it is passed on, two Downs reach the third.
    PlatformPressKeyAtFocus(VK_DOWN);
    EXPECT_TRUE(combo.GetDroppedState());
    EXPECT_EQ(combo.GetCurSel(), 0);
    PlatformPressKeyAtFocus(VK_DOWN);
    PlatformPressKeyAtFocus(VK_DOWN);
    EXPECT_EQ(combo.GetCurSel(), 2);
    // Enter on the third entry takes it without closing the dialog.
    PlatformPressKeyAtFocus(VK_RETURN);
    EXPECT_FALSE(d.IsEnded());
    EXPECT_FALSE(combo.GetDroppedState());
    std::string first;
    combo.GetLBText(0, first);
    EXPECT_EQ(first, "three");
    // Tab with the list open closes it and moves on.
    PlatformPressKeyAtFocus(VK_F4);
    EXPECT_TRUE(combo.GetDroppedState());
    PlatformPressKeyAtFocus(VK_TAB);
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(FocusId(), IDC_FIND_MATCH_CASE);
    // The pattern went into the dialog: Enter (now on the check box) finds.
    PlatformPressKeyAtFocus(VK_RETURN);
  });
  view.Find();
  EXPECT_EQ(g_FindSettings.GetFindText(), "three");
  EXPECT_EQ(Sel(), std::make_pair(8, 13));
}

TEST_F(Dialogs, ReplaceWhileOpenThenUndoReplaceAllInOneStep) {
  SetText("aXaYa");
  doc.GetCodeAt(4)->Attribute = 1;  // the last a underlined
  view.SetSelOffsets(0, 0);
  std::vector<std::string> seenBoxes;
  dialogs.Script([&](CDialog& d) {
    auto& dlg = dynamic_cast<CReplaceDlg&>(d);
    EXPECT_EQ(d.GetWindowText(), Gbk("替换"));
    EXPECT_FALSE(Shown(d, IDC_REPLACE_INSERT_BREAK));
    EXPECT_FALSE(Shown(d, IDC_REPLACE_INSERT_FIND_BREAK));
    EXPECT_FALSE(Shown(d, IDC_FIND_IGNORE_BREAKS));
    EXPECT_EQ(d.GetDlgItem(IDC_REPLACE_WHOLE)->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_FALSE(Enabled(d, IDOK));
    EXPECT_FALSE(Enabled(d, IDC_REPLACE_CURRENT));
    EXPECT_TRUE(Enabled(d, IDC_REPLACE_ALL));
    Type(dlg.FindCombo, "a");
    EXPECT_TRUE(Enabled(d, IDOK));
    EXPECT_TRUE(Enabled(d, IDC_REPLACE_CURRENT));
    // Tab from the pattern reaches the replacement.
    PlatformPressKeyAtFocus(VK_TAB);
    EXPECT_EQ(FocusId(), IDC_REPLACE_TEXT);
    PlatformTypeText(dlg.ReplaceCombo.Field.GetSafeHwnd(), "bc", 2);
    // Enter finds next and keeps the dialog open.
    PlatformPressKeyAtFocus(VK_RETURN);
    EXPECT_FALSE(d.IsEnded());
    EXPECT_EQ(Sel(), std::make_pair(0, 1));
    PlatformClickButton(d, IDC_REPLACE_CURRENT);
    EXPECT_EQ(Text(), "bcXaYa");
    EXPECT_EQ(Sel(), std::make_pair(3, 4));
    // Only the whole document allows find next and replace.
    PlatformClickButton(d, IDC_REPLACE_BEFORE);
    EXPECT_FALSE(Enabled(d, IDOK));
    EXPECT_FALSE(Enabled(d, IDC_REPLACE_CURRENT));
    PlatformClickButton(d, IDC_REPLACE_WHOLE);
    PlatformClickButton(d, IDC_REPLACE_ALL);
    EXPECT_EQ(Text(), "bcXbcYbc");
    for (const auto& b : boxes.m_boxes) seenBoxes.push_back(b.text);
    // The dialog shows both histories.
    EXPECT_EQ(dlg.FindCombo.GetCount(), 1);
    EXPECT_EQ(dlg.ReplaceCombo.GetCount(), 1);
    PlatformClickButton(d, IDCANCEL);
  });
  view.Replace();
  EXPECT_EQ(seenBoxes, std::vector<std::string>{Gbk("一共完成了 2 处替换！")});
  EXPECT_EQ(int{doc.GetCodeAt(6)->Attribute}, 1);
  EXPECT_EQ(int{doc.GetCodeAt(7)->Attribute}, 1);
  EXPECT_EQ(int{doc.GetCodeAt(3)->Attribute}, 0);
  view.Undo();
  EXPECT_EQ(Text(), "bcXaYa");
  EXPECT_EQ(int{doc.GetCodeAt(5)->Attribute}, 1);
  EXPECT_EQ(int{doc.GetCodeAt(3)->Attribute}, 0);
  EXPECT_EQ(dialogs.m_shown.back().result, IDCANCEL);
}

TEST_F(Dialogs, TheReplacementIsReachedByAClickTabOrItsMnemonicAndReplaces) {
  // Each way to the replacement field, from the pattern field with the
  // focus; messages go through the loop's walk as the user's would.
  auto route = [](HWND to, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{to, message, wParam, lParam, 0, {0, 0}, 0};
    PlatformRouteMessage(&msg);
    MSG next{};
    while (PeekMessageA(&next, nullptr, 0, 0, PM_REMOVE)) PlatformRouteMessage(&next);
  };
  struct Case {
    const char* what;
    std::function<void(CReplaceDlg&)> reach;
  } cases[] = {
      {"a click",
       [&](CReplaceDlg& dlg) {
         const HWND field = dlg.ReplaceCombo.Field.GetSafeHwnd();
         route(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(5, 5));
         route(field, WM_LBUTTONUP, 0, MAKELONG(5, 5));
       }},
      {"Tab", [&](CReplaceDlg&) { route(::GetFocus(), WM_KEYDOWN, VK_TAB, 1); }},
      {"Alt+P",
       [&](CReplaceDlg&) {
         PlatformSetKeyState(VK_MENU, TRUE);
         route(::GetFocus(), WM_SYSKEYDOWN, 'P', 1 | (1L << 29));
         PlatformSetKeyState(VK_MENU, FALSE);
       }},
  };
  for (const Case& c : cases) {
    SetText("aXaYa");
    view.SetSelOffsets(0, 0);
    g_FindSettings.Reset();
    dialogs.Script([&](CDialog& d) {
      auto& dlg = dynamic_cast<CReplaceDlg&>(d);
      Type(dlg.FindCombo, "a");
      c.reach(dlg);
      EXPECT_EQ(FocusId(), IDC_REPLACE_TEXT) << c.what;
      // Typing goes where the focus is.
      const std::string typed = "bc";
      PlatformTypeText(::GetFocus(), typed.data(), static_cast<int>(typed.size()));
      PlatformClickButton(d, IDOK);  // finds the first
      PlatformClickButton(d, IDC_REPLACE_CURRENT);
      PlatformClickButton(d, IDCANCEL);
    });
    view.Replace();
    EXPECT_EQ(Text(), "bcXaYa") << c.what;
    EXPECT_EQ(g_FindSettings.GetReplaceText(), "bc") << c.what;
  }
}

TEST_F(Dialogs, GoToInBothModesWithClampingAndBadEntries) {
  SetText("ab\r\ncd");
  view.SetSelOffsets(4, 4);  // after "c": paragraph 2 character 2, line 2 column 2
  dialogs.Script([&](CDialog& d) {
    EXPECT_EQ(d.GetWindowText(), Gbk("定位"));
    EXPECT_EQ(d.GetDlgItem(IDC_GOTO_PARAGRAPH)->GetWindowText(), "2");
    EXPECT_EQ(d.GetDlgItem(IDC_GOTO_CHAR)->GetWindowText(), "2");
    EXPECT_EQ(d.GetDlgItem(IDC_GOTO_LINE)->GetWindowText(), "2");
    EXPECT_EQ(d.GetDlgItem(IDC_GOTO_COLUMN)->GetWindowText(), "2");
    EXPECT_EQ(d.GetDlgItem(IDC_GOTO_BY_LINE)->SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_FALSE(Enabled(d, IDC_GOTO_PARAGRAPH));
    EXPECT_FALSE(Enabled(d, IDC_GOTO_CHAR_SPIN));
    EXPECT_TRUE(Enabled(d, IDC_GOTO_LINE));
    EXPECT_TRUE(Enabled(d, IDC_GOTO_COLUMN_SPIN));
    int lower = 0, upper = 0;
    dynamic_cast<CGotoDlg&>(d).LineSpin.GetRange32(lower, upper);
    EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(1, 32767));
    // Not a number, then 0: the framework's messages, the dialog stays open.
    d.GetDlgItem(IDC_GOTO_LINE)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x1"));
    PlatformClickButton(d, IDOK);
    EXPECT_FALSE(d.IsEnded());
    d.GetDlgItem(IDC_GOTO_LINE)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("0"));
    PlatformClickButton(d, IDOK);
    EXPECT_FALSE(d.IsEnded());
    // Line 1, column 40: stops before the break.
    d.GetDlgItem(IDC_GOTO_LINE)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1"));
    d.GetDlgItem(IDC_GOTO_COLUMN)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("40"));
    PlatformClickButton(d, IDOK);
  });
  view.GoTo();
  ASSERT_EQ(boxes.m_boxes.size(), 2u);
  EXPECT_EQ(boxes.m_boxes[0].text, Gbk("请输入一个整数。"));
  EXPECT_EQ(boxes.m_boxes[1].text, Gbk("请输入一个介于 1 和 2147483647 之间的整数。"));
  EXPECT_EQ(Sel(), std::make_pair(2, 2));

  // By paragraph: paragraph 3 of two, character 1: the start of the last.
  dialogs.Script([&](CDialog& d) {
    PlatformClickButton(d, IDC_GOTO_BY_PARAGRAPH);
    EXPECT_TRUE(Enabled(d, IDC_GOTO_PARAGRAPH));
    EXPECT_FALSE(Enabled(d, IDC_GOTO_LINE));
    d.GetDlgItem(IDC_GOTO_PARAGRAPH)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("3"));
    d.GetDlgItem(IDC_GOTO_CHAR)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1"));
    d.GetDlgItem(IDC_GOTO_CHAR)->SetFocus();
    PlatformPressKeyAtFocus(VK_RETURN);  // the default button
  });
  view.GoTo();
  EXPECT_EQ(Sel(), std::make_pair(3, 3));

  // Paragraph 1, a character past its end: before its break.
  dialogs.Script([&](CDialog& d) {
    PlatformClickButton(d, IDC_GOTO_BY_PARAGRAPH);
    d.GetDlgItem(IDC_GOTO_PARAGRAPH)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1"));
    d.GetDlgItem(IDC_GOTO_CHAR)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("9"));
    PlatformClickButton(d, IDOK);
  });
  view.GoTo();
  EXPECT_EQ(Sel(), std::make_pair(2, 2));
}

TEST_F(Dialogs, GoToSpinsRaiseWithTheUpArrowAndStayInTheirRange) {
  SetText("ab\r\ncd");
  view.SetSelOffsets(4, 4);
  struct Case {
    int edit, spin;
    const char* text;
    BOOL up;
    const char* shown;
  };
  const Case cases[] = {
      {IDC_GOTO_LINE, IDC_GOTO_LINE_SPIN, "2", TRUE, "3"},
      {IDC_GOTO_LINE, IDC_GOTO_LINE_SPIN, "2", FALSE, "1"},
      {IDC_GOTO_LINE, IDC_GOTO_LINE_SPIN, "1", FALSE, "1"},
      {IDC_GOTO_LINE, IDC_GOTO_LINE_SPIN, "32767", TRUE, "32767"},
      {IDC_GOTO_COLUMN, IDC_GOTO_COLUMN_SPIN, "7", TRUE, "8"},
      {IDC_GOTO_COLUMN, IDC_GOTO_COLUMN_SPIN, "1", FALSE, "1"},
      {IDC_GOTO_COLUMN, IDC_GOTO_COLUMN_SPIN, "32766", TRUE, "32767"},
      {IDC_GOTO_PARAGRAPH, IDC_GOTO_PARAGRAPH_SPIN, "2", TRUE, "3"},
      {IDC_GOTO_PARAGRAPH, IDC_GOTO_PARAGRAPH_SPIN, "1", FALSE, "1"},
      {IDC_GOTO_PARAGRAPH, IDC_GOTO_PARAGRAPH_SPIN, "32767", TRUE, "32767"},
      {IDC_GOTO_CHAR, IDC_GOTO_CHAR_SPIN, "5", FALSE, "4"},
      {IDC_GOTO_CHAR, IDC_GOTO_CHAR_SPIN, "32767", TRUE, "32767"},
  };
  dialogs.Script([&](CDialog& d) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.edit) + " from " + c.text + (c.up ? " up" : " down"));
      const bool byParagraph = c.edit == IDC_GOTO_PARAGRAPH || c.edit == IDC_GOTO_CHAR;
      PlatformClickButton(d, byParagraph ? IDC_GOTO_BY_PARAGRAPH : IDC_GOTO_BY_LINE);
      d.GetDlgItem(c.edit)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text));
      auto* spin = DYNAMIC_DOWNCAST(CSpinButtonCtrl, d.GetDlgItem(c.spin));
      ASSERT_NE(spin, nullptr);
      ASSERT_TRUE(spin->ClickArrow(c.up));
      EXPECT_EQ(d.GetDlgItem(c.edit)->GetWindowText(), c.shown);
    }
    // Two clicks up from line 1 and one down, then go there.
    PlatformClickButton(d, IDC_GOTO_BY_LINE);
    d.GetDlgItem(IDC_GOTO_LINE)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1"));
    d.GetDlgItem(IDC_GOTO_COLUMN)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1"));
    auto* spin = DYNAMIC_DOWNCAST(CSpinButtonCtrl, d.GetDlgItem(IDC_GOTO_LINE_SPIN));
    ASSERT_NE(spin, nullptr);
    for (BOOL up : {TRUE, TRUE, FALSE}) spin->ClickArrow(up);
    EXPECT_EQ(d.GetDlgItem(IDC_GOTO_LINE)->GetWindowText(), "2");
    PlatformClickButton(d, IDOK);
  });
  view.GoTo();
  EXPECT_TRUE(boxes.m_boxes.empty());
  EXPECT_EQ(Sel(), std::make_pair(3, 3));  // line 2, column 1
}

}  // namespace
