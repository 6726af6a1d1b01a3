// The edit and up-down controls, notifications offered to the child that
// sent them, the combo box's selection and the dialog's data exchange.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/editctrl.h"
#include "platform/gdi.h"
#include "platform/module.h"
#include "platform/msgbox.h"

namespace {

// A parent that logs the notifications that reach its own handler and
// answers them with `m_answer`.
class LoggingParent : public CWnd {
 public:
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    m_seen.push_back(*reinterpret_cast<const NMUPDOWN*>(lParam));
    *result = m_answer;
    return TRUE;
  }
  std::vector<NMUPDOWN> m_seen;
  LRESULT m_answer = 0;
};

// An up-down control that takes its own notifications when told to.
class TakingSpin : public CSpinButtonCtrl {
 public:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    ++m_offered;
    if (!m_take) return CSpinButtonCtrl::OnChildNotify(message, wParam, lParam, result);
    *result = m_result;
    return TRUE;
  }
  int m_offered = 0;
  bool m_take = false;
  LRESULT m_result = 0;
};

TEST(UpDown, ClicksNotifyAndMoveOnlyWhenAllowed) {
  LoggingParent parent;
  ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
  TakingSpin spin;
  ASSERT_TRUE(spin.Create("msctls_updown32", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 11, 16}, &parent, 207));
  int lower = 0, upper = 0;
  spin.GetRange32(lower, upper);
  EXPECT_EQ(lower, 100);  // the default range is reversed
  EXPECT_EQ(upper, 0);

  spin.SetPos32(10);
  ASSERT_TRUE(spin.ClickArrow(TRUE));
  ASSERT_EQ(parent.m_seen.size(), 1u);
  EXPECT_EQ(parent.m_seen[0].hdr.code, UDN_DELTAPOS);
  EXPECT_EQ(parent.m_seen[0].hdr.idFrom, 207u);
  EXPECT_EQ(parent.m_seen[0].hdr.hwndFrom, spin.GetSafeHwnd());
  EXPECT_EQ(parent.m_seen[0].iPos, 10);
  EXPECT_EQ(parent.m_seen[0].iDelta, -1);  // up under the reversed range
  EXPECT_EQ(spin.GetPos32(), 9);
  EXPECT_EQ(spin.m_offered, 1);

  // A parent answering non-zero keeps the position.
  parent.m_answer = 1;
  spin.ClickArrow(FALSE);
  EXPECT_EQ(spin.GetPos32(), 9);
  parent.m_answer = 0;

  // The child that takes its notification decides alone.
  spin.m_take = true;
  spin.m_result = 1;
  spin.ClickArrow(FALSE);
  EXPECT_EQ(parent.m_seen.size(), 2u);
  EXPECT_EQ(spin.GetPos32(), 9);
  spin.m_result = 0;
  spin.ClickArrow(FALSE);
  EXPECT_EQ(spin.GetPos32(), 10);
  spin.m_take = false;

  // A range in order: up raises, and the ends hold.
  spin.SetRange32(INT_MIN, INT_MAX);
  spin.SetPos32(INT_MAX);
  spin.ClickArrow(TRUE);
  EXPECT_EQ(parent.m_seen.back().iDelta, 1);
  EXPECT_EQ(spin.GetPos32(), INT_MAX);
  // Arrow keys only with UDS_ARROWKEYS.
  spin.SendMessage(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(spin.GetPos32(), INT_MAX);
  spin.ModifyStyle(0, UDS_ARROWKEYS);
  spin.SendMessage(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(spin.GetPos32(), INT_MAX - 1);

  // The buddy: the previous one answered, a window that went is none.
  auto* edit = new CEdit;
  ASSERT_TRUE(edit->Create("Edit", "", WS_CHILD, RECT{0, 0, 10, 10}, &parent, 206));
  EXPECT_EQ(spin.SetBuddy(edit), nullptr);
  EXPECT_EQ(spin.GetBuddy(), edit);
  EXPECT_EQ(spin.SetBuddy(nullptr), edit);
  spin.SetBuddy(edit);
  delete edit;
  EXPECT_EQ(spin.GetBuddy(), nullptr);
  EXPECT_EQ(spin.SetBuddy(nullptr), nullptr);
}

TEST(Edit, LimitSelectionTextAndTyping) {
  PlatformScriptedMessageBoxes boxes;
  CWnd parent;
  ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
  CEdit edit;
  ASSERT_TRUE(edit.Create("Edit", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 14}, &parent, 206));
  EXPECT_EQ(edit.GetLimitText(), 32767u);
  edit.SetLimitText(0);
  EXPECT_EQ(edit.GetLimitText(), 0x7FFFFFFEu);
  edit.SetLimitText(5);

  edit.SetWindowText("abc");
  struct Sel {
    int start, end, wantStart, wantEnd;
  } sels[] = {{0, -1, 0, 3}, {2, 1, 1, 2}, {-5, 99, 0, 3}, {1, 1, 1, 1}, {-1, 0, 1, 1}};
  for (const Sel& s : sels) {
    edit.SetSel(s.start, s.end);
    int a = -9, b = -9;
    edit.GetSel(a, b);
    EXPECT_EQ(a, s.wantStart) << s.start << "," << s.end;
    EXPECT_EQ(b, s.wantEnd) << s.start << "," << s.end;
  }
  // Typing replaces the selection; without ES_NUMBER letters are fine.
  edit.SetSel(1, 2);
  edit.Type('X');
  EXPECT_EQ(edit.GetWindowText(), "aXc");
  edit.Type('\b');
  EXPECT_EQ(edit.GetWindowText(), "ac");
  for (char c : std::string("defg")) edit.Type(c);
  EXPECT_EQ(edit.GetWindowText(), "adefc");  // the fifth byte fills the limit, the sixth is refused
  EXPECT_EQ(boxes.m_beeps.size(), 1u);
  edit.ModifyStyle(0, ES_NUMBER);
  edit.SetSel(0, -1);
  edit.Type('x');
  edit.Type('7');
  EXPECT_EQ(edit.GetWindowText(), "7");
  EXPECT_EQ(boxes.m_beeps.size(), 2u);

  char small[3];
  EXPECT_EQ(edit.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("12345678")), TRUE);  // past the limit: set whole
  EXPECT_EQ(edit.SendMessage(WM_GETTEXTLENGTH), 8);
  EXPECT_EQ(edit.SendMessage(WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 2);
  EXPECT_STREQ(small, "12");
}

TEST(ComboBox, SortedListAndSelection) {
  CWnd parent;
  ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
  CComboBox combo;
  ASSERT_TRUE(
      combo.Create("ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, RECT{0, 0, 50, 100}, &parent, 1023));
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  EXPECT_EQ(combo.AddString("beta"), 0);
  EXPECT_EQ(combo.AddString("Alpha"), 0);
  EXPECT_EQ(combo.SetCurSel(1), 1);  // beta
  EXPECT_EQ(combo.AddString("alphabet"), 1);
  EXPECT_EQ(combo.GetCurSel(), 2);  // still beta, moved down
  EXPECT_EQ(combo.GetWindowText(), "beta");

  EXPECT_EQ(combo.SelectString(-1, "ALPHA"), 0);  // from the top, case ignored
  EXPECT_EQ(combo.GetWindowText(), "Alpha");
  EXPECT_EQ(combo.SelectString(0, "alpha"), 1);  // after item 0
  EXPECT_EQ(combo.SelectString(1, "alpha"), 0);  // round to the start
  EXPECT_EQ(combo.SelectString(-1, "gamma"), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), 0);  // unchanged
  EXPECT_EQ(combo.SetCurSel(-1), CB_ERR);
  EXPECT_EQ(combo.GetWindowText(), "");
  combo.ResetContent();
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  EXPECT_EQ(combo.SelectString(-1, ""), CB_ERR);
}

TEST(FontEnumeration, GivesEachFaceItsType) {
  PlatformFontFace raster{"Raster", {GB2312_CHARSET}, FF_MODERN, 32, 255};
  raster.fontType = RASTER_FONTTYPE;
  PlatformFontFace trueType{"Outline", {GB2312_CHARSET}, FF_MODERN, 32, 255};
  PlatformSetFontCatalogue({raster, trueType});
  std::vector<std::pair<std::string, DWORD>> seen;
  LOGFONTA all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(
      nullptr, &all,
      [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) {
        reinterpret_cast<std::vector<std::pair<std::string, DWORD>>*>(data)->emplace_back(lf->lfFaceName, type);
        return 1;
      },
      reinterpret_cast<LPARAM>(&seen), 0);
  PlatformResetFontCatalogue();
  const std::vector<std::pair<std::string, DWORD>> expected{{"Raster", RASTER_FONTTYPE},
                                                             {"Outline", TRUETYPE_FONTTYPE}};
  EXPECT_EQ(seen, expected);
}

// A dialog whose members go to its controls and back.
const PlatformDialogItem kItems[] = {
    {"ComboBox", nullptr, 10, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 50, 50, nullptr},
    {"Button", "check", 11, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 60, 50, 10, nullptr},
    {"Edit", nullptr, 12, WS_CHILD | WS_VISIBLE, 0, 80, 50, 10, nullptr},
    {"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE, 60, 0, 30, 10, nullptr},
};
const PlatformDialogTemplate kTemplate = {4711, "exchange", WS_POPUP, 100, 100, kItems, 4};
PLATFORM_DIALOG_TEMPLATE(kTemplate);

class ExchangeDialog : public CDialog {
 public:
  ExchangeDialog() : CDialog(4711) {}
  std::string m_text;
  int m_check = 0;

 protected:
  BOOL OnInitDialog() override {
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(10));
    combo->AddString("one");
    combo->AddString("three");
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_CBString(dx, 10, m_text);
    DDV_MaxChars(dx, m_text, 4);
    DDX_Check(dx, 11, m_check);
  }
};

TEST(DataExchange, MembersToControlsAndBackWithChecks) {
  PlatformScriptedDialogs dialogs;
  PlatformScriptedMessageBoxes boxes;
  bool loaded = false, stayedOpen = false, combo12 = false;
  dialogs.Script([&](CDialog& d) {
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, d.GetDlgItem(10));
    auto* check = DYNAMIC_DOWNCAST(CButton, d.GetDlgItem(11));
    loaded = combo->GetWindowText() == "three" && check->GetCheck() == BST_CHECKED;
    combo12 = DYNAMIC_DOWNCAST(CEdit, d.GetDlgItem(12)) != nullptr;
    // Five bytes fail the check: the box, and the dialog stays open with
    // the combo box focused.
    combo->SetCurSel(combo->AddString("seven"));
    check->Click();
    PlatformClickButton(d, IDOK);
    stayedOpen = !d.IsEnded() && CWnd::GetFocus() == combo;
    combo->SelectString(-1, "one");
    PlatformClickButton(d, IDOK);
  });
  ExchangeDialog dlg;
  dlg.m_text = "th";
  dlg.m_check = 1;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(combo12);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_EQ(boxes.m_boxes[0].text, PlatformUtf8ToCodePage("请输入不超过 4 个字符。", 936));
  EXPECT_EQ(dlg.m_text, "one");
  EXPECT_EQ(dlg.m_check, 0);
}

TEST(DataExchange, NextControlMessageMovesTheFocusInsideTheDialog) {
  PlatformScriptedDialogs dialogs;
  bool moved = false, ignored = false;
  dialogs.Script([&](CDialog& d) {
    CWnd* edit = d.GetDlgItem(12);
    ::SetFocus(nullptr);
    d.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit->GetSafeHwnd()), FALSE);
    ignored = CWnd::GetFocus() == nullptr;  // lParam FALSE: wParam is no handle
    d.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit->GetSafeHwnd()), TRUE);
    moved = CWnd::GetFocus() == edit;
  });
  ExchangeDialog dlg;
  dlg.DoModal();
  EXPECT_TRUE(ignored);
  EXPECT_TRUE(moved);
}

}  // namespace
