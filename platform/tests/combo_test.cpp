// The combo box (own edit, items, drop-down state, owner drawing, keys),
// subclassing, radio groups and the integer exchange of dialogs, the dialog
// keys, DrawText and the edge metrics.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/editctrl.h"
#include "platform/gdi.h"
#include "platform/ime.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/paint.h"

namespace {

// A parent that logs every control notification (id, code) that reaches it.
class NotifiedParent : public CWnd {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (lParam != 0) m_seen.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }
  std::vector<std::pair<int, int>> m_seen;
};

// A combo box that draws and measures its own items, and logs them.
class DrawingCombo : public CComboBox {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override { m_drawn.push_back(*item); }
  void MeasureItem(LPMEASUREITEMSTRUCT item) override {
    m_measured.push_back(item->itemID);
    item->itemHeight = item->itemID == static_cast<UINT>(-1) ? 17 : 23;
  }
  std::vector<DRAWITEMSTRUCT> m_drawn;
  std::vector<UINT> m_measured;
};

TEST(ComboBox, ItemsInsertedDeletedAndSelected) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create("ComboBox", "", WS_VISIBLE | CBS_DROPDOWNLIST, RECT{0, 0, 100, 20}, nullptr, 3));
  EXPECT_EQ(combo.AddString("b"), 0);
  EXPECT_EQ(combo.InsertString(0, "a"), 0);
  EXPECT_EQ(combo.InsertString(-1, "d"), 2);  // -1: at the end
  EXPECT_EQ(combo.InsertString(2, "c"), 2);
  EXPECT_EQ(combo.InsertString(9, "x"), CB_ERR);
  EXPECT_EQ(combo.InsertString(0, nullptr), CB_ERR);
  combo.SetCurSel(2);
  EXPECT_EQ(combo.DeleteString(0), 3);  // the count left; the selection follows its item
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_EQ(combo.DeleteString(3), CB_ERR);
  EXPECT_EQ(combo.DeleteString(1), 2);  // the selected item goes: no selection
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  std::string text;
  combo.GetLBText(1, text);
  EXPECT_EQ(text, "d");
  EXPECT_EQ(combo.SelectString(-1, "D"), 1);
  EXPECT_EQ(combo.GetWindowText(), "d");
  EXPECT_EQ(combo.GetChildren().size(), 0u);  // a drop-down list has no edit
}

TEST(ComboBox, DropDownHasItsOwnEditFirstWhoseTypingIsAnEditChange) {
  NotifiedParent parent;
  ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
  CComboBox combo;
  ASSERT_TRUE(combo.Create("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, RECT{0, 0, 100, 20}, &parent, 7));
  ASSERT_EQ(combo.GetChildren().size(), 1u);
  CWnd* edit = combo.GetChildren().front();
  EXPECT_EQ(edit->GetDlgCtrlID(), PLATFORM_COMBO_EDIT_ID);
  EXPECT_NE(DYNAMIC_DOWNCAST(CEdit, edit), nullptr);
  RECT r;
  edit->GetWindowRect(&r);
  EXPECT_EQ(r.right, 80);  // the drop button keeps its 20 pixels

  PlatformTypeText(edit->GetSafeHwnd(), "ab", 2);
  EXPECT_EQ(combo.GetWindowText(), "ab");
  const std::vector<std::pair<int, int>> typed{{7, CBN_EDITCHANGE}, {7, CBN_EDITCHANGE}};
  EXPECT_EQ(parent.m_seen, typed);
  char buffer[8];
  EXPECT_EQ(combo.SendMessage(WM_GETTEXT, 2, reinterpret_cast<LPARAM>(buffer)), 1);  // the bytes copied
  EXPECT_STREQ(buffer, "a");

  combo.AddString("one");
  combo.SetCurSel(0);  // the program's selection is shown in the edit, without a notification
  EXPECT_EQ(edit->GetWindowText(), "one");
  EXPECT_EQ(parent.m_seen.size(), 2u);
}

TEST(ComboBox, KeysAndClicksOfTheList) {
  NotifiedParent parent;
  ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
  CComboBox combo;
  ASSERT_TRUE(combo.Create("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{0, 0, 100, 20}, &parent, 4));
  for (const char* item : {"one", "two", "three"}) combo.AddString(item);
  struct Step {
    UINT key;
    BOOL dropped;
    int sel;
    std::vector<int> codes;
  };
  const std::vector<Step> steps{
      {VK_DOWN, FALSE, 0, {CBN_SELCHANGE}},
      {VK_DOWN, FALSE, 1, {CBN_SELCHANGE}},
      {VK_UP, FALSE, 0, {CBN_SELCHANGE}},
      {VK_UP, FALSE, 0, {}},  // nothing above the first
      {VK_F4, TRUE, 0, {CBN_DROPDOWN}},
      {VK_ESCAPE, FALSE, 0, {CBN_SELENDCANCEL, CBN_CLOSEUP}},
      {VK_F4, TRUE, 0, {CBN_DROPDOWN}},
      {VK_RETURN, FALSE, 0, {CBN_SELENDOK, CBN_CLOSEUP}},
      {VK_F4, TRUE, 0, {CBN_DROPDOWN}},
      {VK_F4, FALSE, 0, {CBN_CLOSEUP}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    parent.m_seen.clear();
    PlatformPressKey(combo.GetSafeHwnd(), steps[i].key, 1);
    std::vector<int> codes;
    for (const auto& seen : parent.m_seen) codes.push_back(seen.second);
    EXPECT_EQ(combo.GetDroppedState(), steps[i].dropped) << i;
    EXPECT_EQ(combo.GetCurSel(), steps[i].sel) << i;
    EXPECT_EQ(codes, steps[i].codes) << i;
  }
  EXPECT_FALSE(combo.ClickItem(2));  // only in the open list
  combo.ShowDropDown(TRUE);
  parent.m_seen.clear();
  EXPECT_TRUE(combo.ClickItem(2));
  EXPECT_EQ(combo.GetWindowText(), "three");
  const std::vector<std::pair<int, int>> clicked{{4, CBN_SELCHANGE}, {4, CBN_SELENDOK}, {4, CBN_CLOSEUP}};
  EXPECT_EQ(parent.m_seen, clicked);
}

TEST(ComboBox, OwnerDrawnItemsAreMeasuredAndDrawnByTheControlThroughItsParent) {
  NotifiedParent parent;
  ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
  DrawingCombo combo;
  ASSERT_TRUE(combo.Create("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                           RECT{0, 0, 120, 20}, &parent, 5));
  const std::vector<UINT> measured{static_cast<UINT>(-1), 0};
  EXPECT_EQ(combo.m_measured, measured);
  EXPECT_EQ(combo.GetItemHeight(-1), 17);
  EXPECT_EQ(combo.GetItemHeight(0), 23);
  combo.SetItemHeight(-1, 20);
  EXPECT_EQ(combo.GetItemHeight(-1), 20);
  combo.AddString("a");
  combo.AddString("b");
  HDC dc = GetDC(nullptr);
  EXPECT_TRUE(combo.PaintItem(dc, 1, ODS_SELECTED));
  EXPECT_TRUE(combo.PaintItem(dc, -1, 0));  // the selection field with no selection
  EXPECT_FALSE(combo.PaintItem(dc, 2, 0));
  ReleaseDC(nullptr, dc);
  ASSERT_EQ(combo.m_drawn.size(), 2u);
  EXPECT_EQ(combo.m_drawn[0].itemID, 1u);
  EXPECT_EQ(combo.m_drawn[0].itemState, static_cast<UINT>(ODS_SELECTED));
  EXPECT_EQ(combo.m_drawn[0].rcItem.top, 20 + 23);  // below the field and the first item
  EXPECT_EQ(combo.m_drawn[0].rcItem.right, 120);
  EXPECT_EQ(combo.m_drawn[0].hwndItem, combo.GetSafeHwnd());
  EXPECT_EQ(combo.m_drawn[1].itemID, static_cast<UINT>(-1));
  EXPECT_TRUE(combo.m_drawn[1].itemState & ODS_COMBOBOXEDIT);

  CComboBox plain;
  ASSERT_TRUE(plain.Create("ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST, RECT{0, 0, 50, 20}, &parent, 6));
  EXPECT_FALSE(plain.PaintItem(nullptr, 0, 0));

  // Painting draws the selection field: the owner's way, or the text.
  combo.m_drawn.clear();
  combo.SetCurSel(1);
  combo.SendMessage(WM_PAINT);
  ASSERT_EQ(combo.m_drawn.size(), 1u);
  EXPECT_EQ(combo.m_drawn[0].itemID, 1u);
  EXPECT_TRUE(combo.m_drawn[0].itemState & ODS_COMBOBOXEDIT);
  plain.ShowWindow(SW_SHOW);
  plain.AddString("shown");
  plain.SetCurSel(0);
  PlatformRecordDrawCalls(TRUE);
  plain.SendMessage(WM_PAINT);
  std::vector<std::string> texts;
  for (const PlatformDrawCall& c : PlatformDrawCalls())
    if (c.kind == PLATFORM_DRAW_EXTTEXTOUT) texts.push_back(c.text);
  PlatformRecordDrawCalls(FALSE);
  EXPECT_EQ(texts, std::vector<std::string>{"shown"});
}

// ---- Subclassing, dialog data and keys ---------------------------------------------------------

const PlatformDialogItem kKeyItems[] = {
    {"Edit", nullptr, 20, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 50, 10, nullptr},
    {"ComboBox", nullptr, 21, WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | WS_TABSTOP, 0, 12, 50, 12, nullptr},
    {"Edit", nullptr, 22, WS_CHILD | WS_TABSTOP, 0, 26, 50, 10, nullptr},  // hidden
    {"Edit", nullptr, 23, WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP, 0, 38, 50, 10, nullptr},
    {"Button", "a", 24, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 50, 50, 10, nullptr},
    {"Button", "b", 25, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 62, 50, 10, nullptr},
    {"Button", "frame", -1, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 74, 50, 10, nullptr},
    {"Button", "c", 26, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, 0, 86, 50, 10, nullptr},
    {"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 0, 30, 10, nullptr},
    {"Button", "Other", 27, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 60, 12, 30, 10, nullptr},
    {"Button", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 24, 30, 10, nullptr},
};
const PlatformDialogTemplate kKeyTemplate = {4712, "keys", WS_POPUP, 100, 100, kKeyItems,
                                             sizeof kKeyItems / sizeof kKeyItems[0]};
PLATFORM_DIALOG_TEMPLATE(kKeyTemplate);

class KeyDialog : public CDialog {
 public:
  KeyDialog() : CDialog(4712) {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == 27 && HIWORD(wParam) == BN_CLICKED) ++m_other;
    return CDialog::OnCommand(wParam, lParam);
  }
  int m_number = 12;
  int m_radio = 1;
  int m_other = 0;
  std::string m_text = "hello";

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 21, m_text);
    DDX_Text(dx, 20, m_number);
    DDV_MinMaxInt(dx, m_number, 1, 99);
    DDX_Radio(dx, 24, m_radio);
  }
};

TEST(DialogKeys, TabOrderEnterAndEscape) {
  PlatformScriptedDialogs dialogs;
  PlatformScriptedMessageBoxes boxes;
  std::vector<int> order;
  int beforeEnter = -1;
  dialogs.Script([&](CDialog& d) {
    d.GetDlgItem(20)->SetFocus();
    auto focusId = [] { return CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0; };
    // Tab skips the hidden and the disabled controls and comes round.
    for (int i = 0; i < 5; ++i) {
      PlatformPressKeyAtFocus(VK_TAB);
      order.push_back(focusId());
    }
    PlatformSetKeyState(VK_SHIFT, TRUE);
    PlatformPressKeyAtFocus(VK_TAB);
    order.push_back(focusId());
    PlatformSetKeyState(VK_SHIFT, FALSE);
    // Enter on a focused push button presses it, not the default one.
    d.GetDlgItem(27)->SetFocus();
    PlatformPressKeyAtFocus(VK_RETURN);
    beforeEnter = d.IsEnded() ? 1 : 0;
    // Enter elsewhere presses the default button.
    d.GetDlgItem(20)->SetFocus();
    PlatformPressKeyAtFocus(VK_RETURN);
  });
  KeyDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // 20 -> combo 21 -> radio 24 -> OK -> 27 -> round to 20; Shift+Tab back to 27.
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ(order[0], 21);
  EXPECT_EQ(order[1], 24);
  EXPECT_EQ(order[2], IDOK);
  EXPECT_EQ(order[3], 27);
  EXPECT_EQ(order[4], 20);
  EXPECT_EQ(order[5], 27);
  EXPECT_EQ(beforeEnter, 0);
  EXPECT_EQ(dlg.m_other, 1);

  // Esc cancels; Enter on a disabled default button beeps and keeps the dialog open.
  dialogs.Script([&](CDialog& d) {
    d.GetDlgItem(IDOK)->EnableWindow(FALSE);
    d.GetDlgItem(20)->SetFocus();
    PlatformPressKeyAtFocus(VK_RETURN);
    beforeEnter = d.IsEnded() ? 1 : 0;
    PlatformPressKeyAtFocus(VK_ESCAPE);
  });
  KeyDialog second;
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  EXPECT_EQ(beforeEnter, 0);
  EXPECT_EQ(boxes.m_beeps.size(), 1u);
}

TEST(DialogData, IntegersAndRadioGroups) {
  struct Case {
    const char* text;
    bool ok;
    int value;
    const char* message;  // UTF-8
  };
  const Case cases[] = {
      {"42", true, 42, nullptr},
      {"  +7 ", true, 7, nullptr},
      {"abc", false, 0, "请输入一个整数。"},
      {"", false, 0, "请输入一个整数。"},
      {"12x", false, 0, "请输入一个整数。"},
      {"99999999999", false, 0, "请输入一个整数。"},
      {"0", false, 0, "请输入一个介于 1 和 99 之间的整数。"},
      {"100", false, 0, "请输入一个介于 1 和 99 之间的整数。"},
  };
  for (const Case& c : cases) {
    PlatformScriptedDialogs dialogs;
    PlatformScriptedMessageBoxes boxes;
    bool loaded = false, staysOpen = false;
    dialogs.Script([&](CDialog& d) {
      auto* a = DYNAMIC_DOWNCAST(CButton, d.GetDlgItem(24));
      auto* b = DYNAMIC_DOWNCAST(CButton, d.GetDlgItem(25));
      auto* other = DYNAMIC_DOWNCAST(CButton, d.GetDlgItem(26));
      CWnd* comboEdit = d.GetDlgItem(21)->GetChildren().front();
      loaded = d.GetDlgItem(20)->GetWindowText() == "12" && a->GetCheck() == BST_UNCHECKED &&
               b->GetCheck() == BST_CHECKED && comboEdit->GetWindowText() == "hello";
      PlatformTypeText(comboEdit->GetSafeHwnd(), "!", 1);
      other->Click();  // another group: the first stays as it is
      a->Click();
      loaded = loaded && b->GetCheck() == BST_UNCHECKED && other->GetCheck() == BST_CHECKED;
      d.GetDlgItem(20)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text));
      PlatformClickButton(d, IDOK);
      staysOpen = !d.IsEnded() && CWnd::GetFocus() == d.GetDlgItem(20);
    });
    KeyDialog dlg;
    const INT_PTR result = dlg.DoModal();
    EXPECT_TRUE(loaded) << c.text;
    if (c.ok) {
      EXPECT_EQ(result, IDOK) << c.text;
      EXPECT_EQ(dlg.m_number, c.value) << c.text;
      EXPECT_EQ(dlg.m_radio, 0) << c.text;
      EXPECT_EQ(dlg.m_text, "!hello") << c.text;
      EXPECT_TRUE(boxes.m_boxes.empty()) << c.text;
    } else {
      EXPECT_TRUE(staysOpen) << c.text;
      ASSERT_EQ(boxes.m_boxes.size(), 1u) << c.text;
      EXPECT_EQ(boxes.m_boxes[0].text, PlatformUtf8ToCodePage(c.message, 936)) << c.text;
    }
  }
}

TEST(Subclassing, TheObjectTakesTheControlsPlaceAndItems) {
  CWnd parent;
  ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
  CWnd before, after;
  CComboBox original;
  ASSERT_TRUE(before.Create("Static", "", WS_CHILD, RECT{0, 0, 5, 5}, &parent, 1));
  ASSERT_TRUE(original.Create("ComboBox", "x", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | WS_TABSTOP,
                              RECT{3, 4, 103, 24}, &parent, 2));
  ASSERT_TRUE(after.Create("Static", "", WS_CHILD, RECT{0, 0, 5, 5}, &parent, 3));
  original.AddString("kept");
  original.GetChildren().front()->SetFocus();
  DrawingCombo taking;
  EXPECT_FALSE(taking.SubclassDlgItem(9, &parent));  // no such control
  ASSERT_TRUE(taking.SubclassDlgItem(2, &parent));
  EXPECT_FALSE(IsWindow(original.GetSafeHwnd()));
  EXPECT_FALSE(taking.SubclassDlgItem(2, &parent));  // a window already
  ASSERT_EQ(parent.GetChildren().size(), 3u);
  EXPECT_EQ(parent.GetChildren()[1], &taking);
  EXPECT_EQ(parent.GetDlgItem(2), &taking);
  EXPECT_EQ(taking.GetStyle(), static_cast<DWORD>(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | WS_TABSTOP));
  RECT r;
  taking.GetWindowRect(&r);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.bottom, 24);
  EXPECT_EQ(taking.GetCount(), 1);
  ASSERT_EQ(taking.GetChildren().size(), 1u);  // a new own edit
  EXPECT_EQ(CWnd::GetFocus(), &taking);
}

// ---- Text in a rectangle, metrics ----------------------------------------------------------

TEST(DrawText, MeasuresAndPlacesOneLine) {
  HDC dc = GetDC(nullptr);
  LOGFONTA lf{};
  lf.lfHeight = 20;
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32A(dc, "abc", 3, &size));
  RECT r{10, 5, 200, 45};
  EXPECT_EQ(DrawTextA(dc, "abc", -1, &r, DT_CALCRECT | DT_CENTER | DT_VCENTER), size.cy);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, 10 + size.cx);
  EXPECT_EQ(r.bottom, 5 + size.cy);

  PlatformRecordDrawCalls(TRUE);
  RECT box{10, 5, 210, 45};
  DrawTextA(dc, "abc", 3, &box, DT_CENTER | DT_VCENTER);
  DrawTextA(dc, "abc", 3, &box, DT_RIGHT | DT_BOTTOM | DT_NOCLIP);
  std::vector<PlatformDrawCall> texts;
  for (const PlatformDrawCall& c : PlatformDrawCalls())
    if (c.kind == PLATFORM_DRAW_EXTTEXTOUT) texts.push_back(c);
  PlatformRecordDrawCalls(FALSE);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].x, 10 + (200 - size.cx) / 2);
  EXPECT_EQ(texts[0].y, 5 + (40 - size.cy) / 2);
  EXPECT_TRUE(texts[0].hasRect);
  EXPECT_EQ(texts[0].text, "abc");
  EXPECT_EQ(texts[1].x, 210 - size.cx);
  EXPECT_EQ(texts[1].y, 45 - size.cy);
  EXPECT_FALSE(texts[1].hasRect);
  EXPECT_EQ(DrawTextA(nullptr, "abc", 3, &box, 0), 0);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
}

TEST(SystemMetrics, EdgesAreTwoUntilSet) {
  EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CYEDGE), 2);
  PlatformSetSystemMetric(SM_CXEDGE, 3);
  EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 3);
  PlatformSetSystemMetric(SM_CXEDGE, 2);
}

}  // namespace
