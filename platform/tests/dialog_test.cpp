// Modal dialogs from templates, their controls, the scripted driver, key
// state and double clicks.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/editctrl.h"
#include "platform/module.h"
#include "platform/msgloop.h"

namespace {

// The dialogs below ask for their templates by these ids.
constexpr UINT kTestDialog = 9101;
constexpr UINT kComponentDialog = 9102;

// Each item gives class, text, id, style, then x, y, width and height in dialog units, and a last
// field set only for the ActiveX item. Item 101 starts disabled, and item 102 lacks WS_VISIBLE and
// so starts hidden.
const PlatformDialogItem kItems[] = {
    {"SysListView32", nullptr, 100, WS_CHILD | WS_VISIBLE | LVS_REPORT, 5, 5, 100, 50, nullptr},
    {"Button", "取得(&G)", 101, WS_CHILD | WS_VISIBLE | WS_DISABLED, 110, 5, 40, 14, nullptr},
    {"Button", "关闭", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 110, 25, 40, 14, nullptr},
    {"Button", "hidden", 102, WS_CHILD, 110, 45, 40, 14, nullptr},
    {"Button", "auto", 103, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 60, 40, 10, nullptr},
    {"Static", "原有版本", -1, WS_CHILD | WS_VISIBLE, 5, 72, 40, 8, nullptr},
};
// The dialog is 160 by 90 dialog units, which comes to the 240 by 146 pixel client area checked
// below.
const PlatformDialogTemplate kTemplate = {kTestDialog, "测试", WS_POPUP | WS_CAPTION, 160, 90, kItems,
                                          sizeof(kItems) / sizeof(kItems[0])};
PLATFORM_DIALOG_TEMPLATE(kTemplate);

// The dialog's one control names a component that nothing registers, so the dialog cannot be built
// (see FailsWhenItCannotBeMade).
const PlatformDialogItem kComponentItems[] = {
    {"ActiveX", nullptr, 205, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"},
};
const PlatformDialogTemplate kComponentTemplate = {kComponentDialog, "c", WS_POPUP, 60, 60, kComponentItems, 1};
PLATFORM_DIALOG_TEMPLATE(kComponentTemplate);

// A dialog that records what reached it.
class TestDialog : public CDialog {
 public:
  TestDialog() : CDialog(kTestDialog, nullptr, PLATFORM_THIS_MODULE()) {}
  // Counts the init calls and keeps the caption as it stands at init, before any script runs.
  BOOL OnInitDialog() override {
    ++m_inits;
    m_initCaption = GetWindowText();
    return CDialog::OnInitDialog();
  }
  // Treats every notification as an NMLISTVIEW and keeps only LVN_ITEMCHANGED, recording the item
  // and its old and new state.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
    auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
    if (nm->hdr.code == LVN_ITEMCHANGED) m_changes.push_back({nm->iItem, nm->uOldState, nm->uNewState});
    return TRUE;
  }
  // Records the command id and still calls the base, so IDOK goes on to end the dialog.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    m_commands.push_back(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
  void OnSize(UINT, int cx, int cy) override { m_sizes.push_back({cx, cy}); }
  void OnLButtonDblClk(UINT flags, POINT) override { m_doubleClicks.push_back(flags); }

  struct Change {
    int item;
    UINT oldState, newState;
  };
  int m_inits = 0;
  std::string m_initCaption;
  std::vector<Change> m_changes;
  std::vector<UINT> m_commands;
  std::vector<std::pair<int, int>> m_sizes;
  std::vector<UINT> m_doubleClicks;
};

// With no scripted driver, DoModal runs OnInitDialog once, returns IDCANCEL and destroys the
// window.
TEST(Dialog, WithoutDriverIsCancelledAfterInit) {
  TestDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_inits, 1);
  EXPECT_EQ(dlg.m_initCaption, "\xB2\xE2\xCA\xD4");  // 测试 in code page 936
  EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);             // destroyed again
}

TEST(Dialog, ControlsComeFromTheTemplate) {
  // The driver runs the script once the dialog is up and records in m_shown each dialog's template
  // id, its caption as it was when the dialog closed, and its result.
  PlatformScriptedDialogs driver;
  TestDialog dlg;
  driver.Script([](CDialog& d) {
    auto* list = DYNAMIC_DOWNCAST(CListCtrl, d.GetDlgItem(100));
    ASSERT_NE(list, nullptr);
    RECT r;
    list->GetWindowRect(&r);
    // Dialog units 5, 5, 100 x 50 at a base of 6 x 13 pixels.
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.top, 8);
    EXPECT_EQ(r.right, 158);
    EXPECT_EQ(r.bottom, 89);
    CWnd* get = d.GetDlgItem(101);
    ASSERT_NE(DYNAMIC_DOWNCAST(CButton, get), nullptr);
    EXPECT_EQ(get->GetWindowText(), "\xC8\xA1\xB5\xC3(&G)");
    EXPECT_FALSE(get->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(102)->IsWindowVisible());
    RECT c;
    d.GetClientRect(&c);
    // 160 * 6 / 4 = 240 and 90 * 13 / 8 = 146.25, which becomes 146.
    EXPECT_EQ(c.right, 240);
    EXPECT_EQ(c.bottom, 146);
    d.SetWindowText("after");
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);  // the script left it open
  ASSERT_EQ(driver.m_shown.size(), 1u);
  EXPECT_EQ(driver.m_shown[0].templateId, kTestDialog);
  EXPECT_EQ(driver.m_shown[0].caption, "after");
  EXPECT_EQ(driver.m_shown[0].result, IDCANCEL);
}

// PlatformClickButton returns FALSE and sends no WM_COMMAND for a disabled, hidden or missing id.
// Each click that does go through reaches OnCommand, which gives the order 103, 101, IDOK.
TEST(Dialog, ButtonsClickOnlyWhenVisibleAndEnabled) {
  PlatformScriptedDialogs driver;
  TestDialog dlg;
  driver.Script([&](CDialog& d) {
    EXPECT_FALSE(PlatformClickButton(d, 101));  // disabled
    EXPECT_FALSE(PlatformClickButton(d, 102));  // hidden
    EXPECT_FALSE(PlatformClickButton(d, 555));  // none
    EXPECT_TRUE(dlg.m_commands.empty());
    auto* check = DYNAMIC_DOWNCAST(CButton, d.GetDlgItem(103));
    // Click on an auto check box both checks it and sends its command.
    EXPECT_TRUE(check->Click());
    EXPECT_EQ(check->GetCheck(), BST_CHECKED);
    d.GetDlgItem(101)->EnableWindow(TRUE);
    EXPECT_TRUE(PlatformClickButton(d, 101));
    EXPECT_FALSE(d.IsEnded());
    EXPECT_TRUE(PlatformClickButton(d, IDOK));
    EXPECT_TRUE(d.IsEnded());
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_commands, (std::vector<UINT>{103, 101, IDOK}));
  EXPECT_EQ(driver.m_shown.at(0).result, IDOK);
}

TEST(Dialog, ListViewTellsItsParentOfEveryStateChange) {
  PlatformScriptedDialogs driver;
  TestDialog dlg;
  driver.Script([&](CDialog& d) {
    auto* list = DYNAMIC_DOWNCAST(CListCtrl, d.GetDlgItem(100));
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    EXPECT_EQ(list->InsertColumn(0, "a", LVCFMT_LEFT, 30), 0);
    EXPECT_EQ(list->InsertColumn(1, "b", LVCFMT_LEFT, 40), 1);
    EXPECT_EQ(list->GetColumnWidth(1), 40);
    EXPECT_EQ(list->InsertItem(0, "x"), 0);
    // After this insert and the next one at 0, the rows are w, x, y, so x is at index 1 and y at
    // index 2, with an empty second column.
    EXPECT_EQ(list->InsertItem(7, "y"), 1);  // past the end: appended
    EXPECT_EQ(list->InsertItem(0, "w"), 0);
    list->SetItemText(1, 1, "x2");
    list->SetItemData(1, 42);
    EXPECT_EQ(list->GetItemText(1, 0), "x");
    EXPECT_EQ(list->GetItemText(1, 1), "x2");
    EXPECT_EQ(list->GetItemText(2, 1), "");
    EXPECT_EQ(list->GetItemData(1), 42u);
    EXPECT_TRUE(dlg.m_changes.empty());  // inserting changes no state

    // A state change that alters the item sends one LVN_ITEMCHANGED to the dialog.
    list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_EQ(dlg.m_changes.size(), 1u);
    EXPECT_EQ(dlg.m_changes[0].newState, UINT(LVIS_SELECTED | LVIS_FOCUSED));
    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);  // no change, no notification
    EXPECT_EQ(dlg.m_changes.size(), 1u);

    // After this click, items 0 and 2 are selected and only 2 has the focus. GetNextItem walks the
    // selection from -1 to 0, then to 2, then to -1 at the end.
    list->ClickItem(2, TRUE);  // Ctrl: adds to the selection, moves the focus
    EXPECT_EQ(list->GetSelectedCount(), 2u);
    EXPECT_EQ(list->GetItemState(0, LVIS_FOCUSED), 0u);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(list->GetNextItem(0, LVNI_SELECTED), 2);
    EXPECT_EQ(list->GetNextItem(2, LVNI_SELECTED), -1);
    list->ClickItem(1, FALSE);  // alone
    EXPECT_EQ(list->GetSelectedCount(), 1u);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 1);
    // Item -1 applies the state to every item.
    list->SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(list->GetSelectedCount(), 3u);
    size_t before = dlg.m_changes.size();
    // Clearing the list sends no LVN_ITEMCHANGED. Once the list is empty, SetItemState on item 0
    // fails.
    EXPECT_TRUE(list->DeleteAllItems());
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetSelectedCount(), 0u);
    EXPECT_EQ(dlg.m_changes.size(), before);
    EXPECT_FALSE(list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED));
  });
  dlg.DoModal();
}

TEST(Dialog, ResizeAndDoubleClicks) {
  PlatformScriptedDialogs driver;
  TestDialog dlg;
  driver.Script([&](CDialog& d) {
    d.MoveWindow(0, 0, 300, 200);
    // WM_SIZE is sent only when the size changes, with the size passed to MoveWindow.
    d.MoveWindow(10, 10, 300, 200);  // moved only: no WM_SIZE
    EXPECT_EQ(dlg.m_sizes, (std::vector<std::pair<int, int>>{{300, 200}}));

    // Point (20, 20) falls inside the list view's 8 to 158 by 8 to 89 pixel rectangle, so the list
    // gets the double click. Point (290, 190) lies outside every control in the resized dialog.
    PlatformDoubleClick(&d, POINT{20, 20});  // on the list view: not the dialog's
    EXPECT_TRUE(dlg.m_doubleClicks.empty());
    PlatformSetKeyState(VK_CONTROL, TRUE);
    PlatformSetKeyState(VK_SHIFT, TRUE);
    PlatformDoubleClick(&d, POINT{290, 190});
    PlatformReleaseAllKeys();
    PlatformDoubleClick(&d, POINT{290, 190});
    ASSERT_EQ(dlg.m_doubleClicks.size(), 2u);
    // The click flags come from the key state set through PlatformSetKeyState, so the first click
    // carries Ctrl and Shift and the second, after PlatformReleaseAllKeys, only MK_LBUTTON.
    EXPECT_EQ(dlg.m_doubleClicks[0], UINT(MK_LBUTTON | MK_CONTROL | MK_SHIFT));
    EXPECT_EQ(dlg.m_doubleClicks[1], UINT(MK_LBUTTON));
    // A hidden control lets the click through to the dialog.
    d.GetDlgItem(100)->ShowWindow(SW_HIDE);
    PlatformDoubleClick(&d, POINT{20, 20});
    EXPECT_EQ(dlg.m_doubleClicks.size(), 3u);
  });
  dlg.DoModal();
}

// GetKeyState sets bit 15 while a key is held and flips bit 0 on each new press. A repeated press
// while held does not flip it, and codes outside the key range, such as -1 and 300, return 0.
TEST(KeyState, HighBitWhileHeldLowBitToggles) {
  PlatformReleaseAllKeys();
  SHORT start = GetKeyState(VK_MENU);
  EXPECT_EQ(start & 0x8000, 0);
  PlatformSetKeyState(VK_MENU, TRUE);
  EXPECT_NE(GetKeyState(VK_MENU) & 0x8000, 0);
  EXPECT_NE((GetKeyState(VK_MENU) & 1), (start & 1));
  PlatformSetKeyState(VK_MENU, TRUE);  // still held: no second toggle
  EXPECT_NE((GetKeyState(VK_MENU) & 1), (start & 1));
  PlatformSetKeyState(VK_MENU, FALSE);
  EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(300), 0);
}

TEST(Dialog, FailsWhenItCannotBeMade) {
  PlatformScriptedDialogs driver;
  CDialog missing(4242);
  // A template id with no template and a dialog whose component cannot be made both return -1.
  // Both are still recorded in m_shown with that result.
  EXPECT_EQ(missing.DoModal(), -1);
  // A component nobody registered.
  CDialog component(kComponentDialog);
  EXPECT_EQ(component.DoModal(), -1);
  ASSERT_EQ(driver.m_shown.size(), 2u);
  EXPECT_EQ(driver.m_shown[0].templateId, 4242u);
  EXPECT_EQ(driver.m_shown[0].result, -1);
  EXPECT_EQ(driver.m_shown[1].templateId, kComponentDialog);
  EXPECT_EQ(driver.m_shown[1].result, -1);
}

// Loading the same icon id twice gives the same handle, which maps back to its id, and another id
// gives another handle. SetIcon on a CWnd with no window returns the previous icon, here null, and
// keeps the large and small icons apart.
TEST(Icons, SameResourceSameHandle) {
  HICON a = LoadIconA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(207));
  HICON b = LoadIconA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(207));
  EXPECT_EQ(a, b);
  EXPECT_EQ(PlatformIconId(a), 207u);
  EXPECT_NE(LoadIconA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(208)), a);
  CWnd w;
  EXPECT_EQ(w.SetIcon(a, TRUE), nullptr);
  EXPECT_EQ(w.GetIcon(TRUE), a);
  EXPECT_EQ(w.GetIcon(FALSE), nullptr);
}

}  // namespace

namespace {

constexpr UINT kOwnerDrawDialog = 9103;
// The group box spans the whole 100 by 60 unit area and frames the static, the two scroll bars and
// the list. Item 302 has no SBS_VERT, so it is a horizontal bar.
const PlatformDialogItem kOwnerDrawItems[] = {
    {"Button", nullptr, -1, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0, 100, 60, nullptr},
    {"Static", nullptr, 300, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 4, 4, 40, 20, nullptr},
    {"ScrollBar", nullptr, 301, WS_CHILD | WS_VISIBLE | SBS_VERT, 50, 4, 10, 40, nullptr},
    {"ScrollBar", nullptr, 302, WS_CHILD | WS_VISIBLE, 4, 30, 40, 10, nullptr},
    {"SysListView32", nullptr, 303, WS_CHILD | WS_VISIBLE | LVS_LIST, 4, 44, 40, 12, nullptr},
};
const PlatformDialogTemplate kOwnerDrawTemplate = {kOwnerDrawDialog, "o", WS_POPUP, 120, 70, kOwnerDrawItems,
                                                   sizeof(kOwnerDrawItems) / sizeof(kOwnerDrawItems[0])};
PLATFORM_DIALOG_TEMPLATE(kOwnerDrawTemplate);

// A static that draws itself, attached by data exchange.
class SelfDrawn : public CStatic {
 public:
  // Keeps a copy of each DRAWITEMSTRUCT, because the struct itself does not outlive the call.
  void DrawItem(LPDRAWITEMSTRUCT item) override { drawn.push_back(*item); }
  void OnLButtonDblClk(UINT, POINT) override { ++clicks; }
  std::vector<DRAWITEMSTRUCT> drawn;
  int clicks = 0;
};

class OwnerDrawDialog : public CDialog {
 public:
  OwnerDrawDialog() : CDialog(kOwnerDrawDialog, nullptr, PLATFORM_THIS_MODULE()) {}
  // Attaches controls 300 and 303 to the member objects. When m_missing is set, it also asks for
  // 399, which the template does not have.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, 300, m_static);
    DDX_Control(dx, 303, m_list);
    if (m_missing) DDX_Control(dx, 399, m_other);
  }
  // Records each scroll message with the id of the bar whose handle comes in lParam, then lets the
  // dialog handle it as usual.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_VSCROLL || message == WM_HSCROLL)
      m_scrolls.push_back({message, CWnd::FromHandle(reinterpret_cast<HWND>(lParam))->GetDlgCtrlID()});
    return CDialog::WindowProc(message, wParam, lParam);
  }
  void OnLButtonDblClk(UINT, POINT) override { ++m_clicks; }
  SelfDrawn m_static;
  CListCtrl m_list;
  CStatic m_other;
  bool m_missing = false;
  std::vector<std::pair<UINT, int>> m_scrolls;
  int m_clicks = 0;
};

}  // namespace

TEST(Dialog, DataExchangeAttachesControlsThatDrawThemselvesAndScrollBarsSendByKind) {
  PlatformScriptedDialogs driver;
  driver.Script([&](CDialog& d) {
    auto& dialog = static_cast<OwnerDrawDialog&>(d);
    // GetDlgItem returns the members themselves, so their overrides, such as DrawItem, are the
    // ones that run.
    ASSERT_EQ(d.GetDlgItem(300), &dialog.m_static);
    ASSERT_EQ(d.GetDlgItem(303), &dialog.m_list);
    EXPECT_TRUE(d.UpdateData(TRUE)) << "attached once, later exchanges leave it";
    EXPECT_EQ(d.GetDlgItem(300), &dialog.m_static);
    // The static paints through its parent's WM_DRAWITEM, which it answers.
    dialog.m_static.Invalidate();
    dialog.m_static.UpdateWindow();
    for (int id : {301, 302}) {
      CScrollBar* bar = DYNAMIC_DOWNCAST(CScrollBar, d.GetDlgItem(id));
      ASSERT_NE(bar, nullptr);
      // The fields are size, mask, range 0 to 10, page 2 and positions 0. This gives SB_LINEDOWN
      // room to move.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 10, 2, 0, 0};
      bar->SetScrollInfo(&info);
      EXPECT_TRUE(PlatformScrollBarAction(bar->GetSafeHwnd(), SB_CTL, SB_LINEDOWN, 0));
    }
    // Items leave the list one at a time.
    for (const char* s : {"a", "b", "c"}) dialog.m_list.InsertItem(dialog.m_list.GetItemCount(), s);
    // After b goes, a and c remain, so index 2 is past the end and c is at index 1.
    EXPECT_TRUE(dialog.m_list.DeleteItem(1));
    EXPECT_FALSE(dialog.m_list.DeleteItem(2));
    EXPECT_EQ(dialog.m_list.GetItemText(1, 0), "c");
  });
  OwnerDrawDialog dialog;
  dialog.DoModal();
  ASSERT_FALSE(dialog.m_static.drawn.empty());
  const DRAWITEMSTRUCT& item = dialog.m_static.drawn.back();
  EXPECT_EQ(item.CtlType, static_cast<UINT>(ODT_STATIC));
  EXPECT_EQ(item.CtlID, 300u);
  EXPECT_EQ(item.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
  EXPECT_NE(item.hDC, nullptr);
  EXPECT_EQ(item.rcItem.right, 60);   // 40 dialog units
  // The rectangle is in the control's own coordinates: 40 units * 6 / 4 = 60 wide, and 24 * 13 / 8
  // - 4 * 13 / 8 rounds to 39 - 7 = 32 high.
  EXPECT_EQ(item.rcItem.bottom, 32);  // 4 to 24 dialog units: 7 to 39 pixels
  // Each action sends its code, then SB_ENDSCROLL: vertical, then horizontal.
  const std::vector<std::pair<UINT, int>> scrolls = {
      {WM_VSCROLL, 301}, {WM_VSCROLL, 301}, {WM_HSCROLL, 302}, {WM_HSCROLL, 302}};
  EXPECT_EQ(dialog.m_scrolls, scrolls);

  // A control the template lacks fails the exchange and stays unattached.
  OwnerDrawDialog missing;
  missing.m_missing = true;
  // A failed exchange ends the dialog with IDCANCEL, not -1.
  EXPECT_EQ(missing.DoModal(), IDCANCEL);
  EXPECT_EQ(missing.m_other.GetSafeHwnd(), nullptr);
}

TEST(Dialog, GroupBoxesLetTheMouseThroughToWhatTheyFrame) {
  PlatformScriptedDialogs driver;
  driver.Script([](CDialog& d) {
    RECT r;
    d.GetDlgItem(300)->GetWindowRect(&r);
    // The static lies inside the group box but gets the click itself. At (120, 50) the box is the
    // only control, and the click goes past it to the dialog.
    PlatformDoubleClick(&d, POINT{r.left + 2, r.top + 2});  // the static, inside the box
    PlatformDoubleClick(&d, POINT{120, 50});                 // the box alone: the dialog
  });
  OwnerDrawDialog dialog;
  dialog.DoModal();
  EXPECT_EQ(dialog.m_static.clicks, 1);
  EXPECT_EQ(dialog.m_clicks, 1);
}

// ---- The dialog keys and the mouse moving the focus ----

namespace {

constexpr UINT kFocusDialog = 9104;
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
// WS_GROUP starts a new group and WS_TABSTOP marks a Tab stop. Radio buttons 305 to 307 share
// 304's group without Tab stops; 306 is hidden and 303 is disabled.
const PlatformDialogItem kFocusItems[] = {
    {"Static", "&Name:", -1, kShown, 5, 5, 30, 8, nullptr},
    {"Edit", "abc", 301, kShown | WS_TABSTOP, 40, 5, 60, 12, nullptr},
    {"Button", "&Check", 302, kShown | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 5, 20, 60, 10, nullptr},
    {"Button", "&Off", 303, kShown | WS_DISABLED | WS_TABSTOP, 70, 20, 40, 14, nullptr},
    {"Button", "&Up", 304, kShown | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 40, 40, 10, nullptr},
    {"Button", "&Down", 305, kShown | BS_AUTORADIOBUTTON, 5, 52, 40, 10, nullptr},
    {"Button", "&Hidden", 306, WS_CHILD | BS_AUTORADIOBUTTON, 5, 64, 40, 10, nullptr},
    {"Button", "&Left", 307, kShown | BS_AUTORADIOBUTTON, 5, 76, 40, 10, nullptr},
    {"ComboBox", nullptr, 308, kShown | CBS_DROPDOWN | WS_GROUP | WS_TABSTOP, 50, 40, 60, 40, nullptr},
    {"Button", "&Go", IDOK, kShown | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 120, 5, 40, 14, nullptr},
    {"Button", "Cancel", IDCANCEL, kShown | WS_TABSTOP, 120, 22, 40, 14, nullptr},
};
const PlatformDialogTemplate kFocusTemplate = {kFocusDialog, "focus", WS_POPUP | WS_CAPTION, 170, 95, kFocusItems,
                                               sizeof(kFocusItems) / sizeof(kFocusItems[0])};
PLATFORM_DIALOG_TEMPLATE(kFocusTemplate);

// A dialog that logs the buttons clicked and stays open for OK.
class FocusDialog : public CDialog {
 public:
  FocusDialog() : CDialog(kFocusDialog, nullptr, PLATFORM_THIS_MODULE()) {}
  // Records each BN_CLICKED id and handles IDOK here, so a press of Go leaves the dialog open for
  // the later cases.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) m_clicked.push_back(LOWORD(wParam));
    if (LOWORD(wParam) == IDOK) return TRUE;
    return CDialog::OnCommand(wParam, lParam);
  }
  std::vector<int> m_clicked;
};

// A message through the walk before dispatch, as the loop delivers it.
void Deliver(UINT message, WPARAM wParam, LPARAM lParam = 1, HWND to = nullptr) {
  // Without a target, the message goes to the window that has the focus, as a key typed by the
  // user would.
  MSG msg{to != nullptr ? to : ::GetFocus(), message, wParam, lParam, 0, {0, 0}, 0};
  PlatformDeliverMessage(&msg);
}

// Returns 0 when no window has the focus.
int FocusedId() {
  CWnd* f = CWnd::GetFocus();
  return f != nullptr ? f->GetDlgCtrlID() : 0;
}

std::pair<int, int> EditSel(CWnd* edit) {
  DWORD start = 0, end = 0;
  // EM_GETSEL writes the selection's start and end through the two pointers.
  edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {static_cast<int>(start), static_cast<int>(end)};
}

// Runs the dialog with `body` as the user's doing.
void RunFocusDialog(const std::function<void(FocusDialog&)>& body) {
  // The driver exists only for this call, so each test gets its own script and its own record of
  // shown dialogs.
  PlatformScriptedDialogs dialogs;
  FocusDialog dlg;
  dialogs.Script([&](CDialog& d) { body(dynamic_cast<FocusDialog&>(d)); });
  dlg.DoModal();
}

}  // namespace

TEST(DialogKeys, TabFollowsTheTabStopsAndSelectsAnEditsText) {
  RunFocusDialog([](FocusDialog& d) {
    CWnd* edit = d.GetDlgItem(301);
    struct Case {
      int from;
      bool shift;
      int to;
    } cases[] = {
        {301, false, 302},     {302, false, 304},      // the disabled button is passed
        {304, false, 308},     {IDOK, false, IDCANCEL}, {IDCANCEL, false, 301},  // round to the start
        {301, true, IDCANCEL}, {304, true, 302},
    };
    for (const Case& c : cases) {
      d.GetDlgItem(c.from)->SetFocus();
      // Shift is set only for the one key and cleared right after, so it does not carry into the
      // next case.
      PlatformSetKeyState(VK_SHIFT, c.shift ? TRUE : FALSE);
      Deliver(WM_KEYDOWN, VK_TAB);
      PlatformSetKeyState(VK_SHIFT, FALSE);
      EXPECT_EQ(FocusedId(), c.to) << c.from << (c.shift ? " back" : "");
    }
    // Tab to the edit selects its text; a click in it places the caret.
    edit->SendMessage(EM_SETSEL, 1, 1);
    d.GetDlgItem(IDCANCEL)->SetFocus();
    Deliver(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(EditSel(edit), std::make_pair(0, 3));
    d.GetDlgItem(302)->SetFocus();
    Deliver(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(4, 5), edit->GetSafeHwnd());
    Deliver(WM_LBUTTONUP, 0, MAKELONG(4, 5), edit->GetSafeHwnd());
    EXPECT_EQ(FocusedId(), 301);
    EXPECT_EQ(EditSel(edit), std::make_pair(0, 0));
  });
}

TEST(DialogKeys, ArrowsMoveWithinAGroupAndCheckRadioButtons) {
  RunFocusDialog([](FocusDialog& d) {
    auto check = [&](int id) { return d.GetDlgItem(id)->SendMessage(BM_GETCHECK) == BST_CHECKED; };
    d.GetDlgItem(304)->SetFocus();
    struct Case {
      UINT key;
      int to;
    } cases[] = {
        {VK_DOWN, 305}, {VK_RIGHT, 307},  // the hidden one is passed
        {VK_DOWN, 304},                   // round within the group
        {VK_UP, 307},   {VK_LEFT, 305},
    };
    for (const Case& c : cases) {
      d.m_clicked.clear();
      Deliver(WM_KEYDOWN, c.key);
      EXPECT_EQ(FocusedId(), c.to) << c.key;
      EXPECT_TRUE(check(c.to)) << c.key;
      EXPECT_EQ(d.m_clicked, std::vector<int>{c.to}) << c.key;
      for (int other : {304, 305, 307}) {
        if (other != c.to) {
          EXPECT_FALSE(check(other)) << c.key << " " << other;
        }
      }
    }
    // A group of one keeps the focus; an edit keeps its arrows.
    d.GetDlgItem(302)->SetFocus();
    // The only other member of 302's group is the disabled 303, so Down leaves the focus where it
    // is.
    Deliver(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(FocusedId(), 302);
    CWnd* edit = d.GetDlgItem(301);
    edit->SetFocus();
    edit->SendMessage(EM_SETSEL, 0, 0);
    // An edit keeps arrow keys for itself: the caret moves from 0 to 1 and the focus stays.
    Deliver(WM_KEYDOWN, VK_RIGHT);
    EXPECT_EQ(FocusedId(), 301);
    EXPECT_EQ(EditSel(edit), std::make_pair(1, 1));
  });
}

TEST(DialogKeys, MnemonicsMoveTheFocusAndPressButtons) {
  RunFocusDialog([](FocusDialog& d) {
    CWnd* edit = d.GetDlgItem(301);
    struct Case {
      const char* what;
      int focusFirst;
      UINT message;
      BYTE character;
      int wantFocus;
      std::vector<int> wantClicked;
    } cases[] = {
        {"Alt and a label's letter: the control after it", 302, WM_SYSCHAR, 'n', 301, {}},
        {"Alt and a check box's letter", 301, WM_SYSCHAR, 'C', 302, {302}},
        {"Alt and a radio button's letter", 301, WM_SYSCHAR, 'd', 305, {305}},
        {"Alt and a push button's letter", 301, WM_SYSCHAR, 'g', IDOK, {IDOK}},
        {"a disabled button's letter does nothing", 301, WM_SYSCHAR, 'o', 301, {}},
        {"a hidden button's letter does nothing", 301, WM_SYSCHAR, 'h', 301, {}},
        {"the bare letter from a button", 302, WM_CHAR, 'u', 304, {304}},
        {"the bare letter in an edit is typed", 301, WM_CHAR, 'u', 301, {}},
    };
    for (const Case& c : cases) {
      // Text and caret are reset before each case, so only the last case's typed u remains, giving
      // abcu.
      edit->SetWindowText("abc");
      d.GetDlgItem(c.focusFirst)->SetFocus();
      edit->SendMessage(EM_SETSEL, 3, 3);
      d.m_clicked.clear();
      Deliver(c.message, c.character);
      EXPECT_EQ(FocusedId(), c.wantFocus) << c.what;
      EXPECT_EQ(d.m_clicked, c.wantClicked) << c.what;
    }
    EXPECT_EQ(edit->GetWindowText(), "abcu");
    // The label's letter selected the edit's text.
    d.GetDlgItem(302)->SetFocus();
    // The label's mnemonic moves the focus into the edit and selects all four characters.
    Deliver(WM_SYSCHAR, 'n');
    EXPECT_EQ(EditSel(edit), std::make_pair(0, 4));
  });
}

TEST(DialogKeys, APressFocusesTheControlOrTheFieldInsideIt) {
  RunFocusDialog([](FocusDialog& d) {
    CWnd* comboEdit = d.GetDlgItem(308)->GetDlgItem(PLATFORM_COMBO_EDIT_ID);
    ASSERT_NE(comboEdit, nullptr);
    struct Case {
      const char* what;
      CWnd* pressed;
      int wantFocus;
    } cases[] = {
        {"a check box", d.GetDlgItem(302), 302},
        {"a disabled button keeps the focus where it was", d.GetDlgItem(303), 302},
        {"the field of a combo box", comboEdit, PLATFORM_COMBO_EDIT_ID},
        {"a push button", d.GetDlgItem(IDCANCEL), IDCANCEL},
    };
    for (const Case& c : cases) {
      Deliver(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(2, 2), c.pressed->GetSafeHwnd());
      Deliver(WM_LBUTTONUP, 0, MAKELONG(2, 2), c.pressed->GetSafeHwnd());
      EXPECT_EQ(FocusedId(), c.wantFocus) << c.what;
    }
    // Typing goes into the combo box's field once it is pressed.
    Deliver(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(2, 2), comboEdit->GetSafeHwnd());
    // The WM_CHAR goes to the focused field, and the combo box's own text then reads q.
    Deliver(WM_CHAR, 'q');
    EXPECT_EQ(d.GetDlgItem(308)->GetWindowText(), "q");
  });
}
