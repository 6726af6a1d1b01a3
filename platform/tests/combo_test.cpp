// The combo box (own edit, items, drop-down state, owner drawing, keys),
// subclassing, radio groups and the integer exchange of dialogs, the dialog
// keys, DrawText and the edge metrics.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/editctrl.h"
#include "platform/gdi.h"
#include "platform/ime.h"
#include "platform/module.h"
#include "platform/mouse.h"
#include "platform/msgloop.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "platform/scrollbar.h"

namespace {

// A parent that logs every control notification (id, code) that reaches it.
class NotifiedParent : public CWnd {
 public:
  // Only command messages with a nonzero lParam, which carries the control's handle, are logged.
  // The low word of wParam is the control id and the high word the notification code.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (lParam != 0) m_seen.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }
  std::vector<std::pair<int, int>> m_seen;
};

// A combo box that draws and measures its own items, and logs them.
class DrawingCombo : public CComboBox {
 public:
  // Keeps a copy of each DRAWITEMSTRUCT so tests can inspect its id, state and rectangle after the
  // call.
  void DrawItem(LPDRAWITEMSTRUCT item) override { m_drawn.push_back(*item); }
  // Item id -1 is the selection field and gets 17 pixels; every list item gets 23.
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
  // Index 9 is past the end of the four items and gives CB_ERR; null text is refused as well.
  EXPECT_EQ(combo.InsertString(9, "x"), CB_ERR);
  EXPECT_EQ(combo.InsertString(0, nullptr), CB_ERR);
  combo.SetCurSel(2);
  EXPECT_EQ(combo.DeleteString(0), 3);  // the count left; the selection follows its item
  // Deleting item 0 while item 2 ("c") was selected moves the selection to index 1.
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_EQ(combo.DeleteString(3), CB_ERR);
  EXPECT_EQ(combo.DeleteString(1), 2);  // the selected item goes: no selection
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  std::string text;
  combo.GetLBText(1, text);
  EXPECT_EQ(text, "d");
  // A start of -1 searches from the beginning. "D" matches "d" at index 1, which becomes the
  // selection and the window text.
  EXPECT_EQ(combo.SelectString(-1, "D"), 1);
  EXPECT_EQ(combo.GetWindowText(), "d");
  EXPECT_EQ(combo.GetChildren().size(), 0u);  // a drop-down list has no edit
}

// A CBS_DROPDOWN combo makes its own edit child with PLATFORM_COMBO_EDIT_ID, 100 - 20 = 80 pixels
// wide. Each typed character sends the parent one CBN_EDITCHANGE with the combo's id 7.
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
  // A buffer size of 2 holds one byte and the terminator, so the call copies "a" and returns 1.
  EXPECT_EQ(combo.SendMessage(WM_GETTEXT, 2, reinterpret_cast<LPARAM>(buffer)), 1);  // the bytes copied
  EXPECT_STREQ(buffer, "a");

  combo.AddString("one");
  combo.SetCurSel(0);  // the program's selection is shown in the edit, without a notification
  EXPECT_EQ(edit->GetWindowText(), "one");
  EXPECT_EQ(parent.m_seen.size(), 2u);
}

// On a closed drop-down list, Up and Down move the selection and send CBN_SELCHANGE; Up on the
// first item sends nothing. F4 toggles the list. Esc cancels and Enter confirms the open list,
// each followed by CBN_CLOSEUP.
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
    // Each step starts with an empty log, so only the codes caused by that one key are compared.
    PlatformPressKey(combo.GetSafeHwnd(), steps[i].key, 1);
    std::vector<int> codes;
    for (const auto& seen : parent.m_seen) codes.push_back(seen.second);
    EXPECT_EQ(combo.GetDroppedState(), steps[i].dropped) << i;
    EXPECT_EQ(combo.GetCurSel(), steps[i].sel) << i;
    EXPECT_EQ(codes, steps[i].codes) << i;
  }
  // ClickItem works only while the list is open; on a closed combo it returns false.
  EXPECT_FALSE(combo.ClickItem(2));  // only in the open list
  combo.ShowDropDown(TRUE);
  parent.m_seen.clear();
  EXPECT_TRUE(combo.ClickItem(2));
  EXPECT_EQ(combo.GetWindowText(), "three");
  const std::vector<std::pair<int, int>> clicked{{4, CBN_SELCHANGE}, {4, CBN_SELENDOK}, {4, CBN_CLOSEUP}};
  EXPECT_EQ(parent.m_seen, clicked);
}

// Creating an owner-drawn combo measures the field (-1) and one item (0) at once. PaintItem builds
// a DRAWITEMSTRUCT and hands it to DrawItem, for an item or for the field (-1, marked
// ODS_COMBOBOXEDIT). It returns false for an index past the end.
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
  // 20 is the field height set above, plus 23 for item 0, so item 1 starts at 43.
  EXPECT_EQ(combo.m_drawn[0].rcItem.top, 20 + 23);  // below the field and the first item
  EXPECT_EQ(combo.m_drawn[0].rcItem.right, 120);
  EXPECT_EQ(combo.m_drawn[0].hwndItem, combo.GetSafeHwnd());
  EXPECT_EQ(combo.m_drawn[1].itemID, static_cast<UINT>(-1));
  EXPECT_TRUE(combo.m_drawn[1].itemState & ODS_COMBOBOXEDIT);

  CComboBox plain;
  ASSERT_TRUE(plain.Create("ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST, RECT{0, 0, 50, 20}, &parent, 6));
  // The plain combo is not owner-drawn, so PaintItem returns false.
  EXPECT_FALSE(plain.PaintItem(nullptr, 0, 0));

  // Painting draws the selection field: the owner's way, or the text.
  combo.m_drawn.clear();
  // WM_PAINT draws only the selection field: one DrawItem for the selected item when owner-drawn,
  // otherwise the item's text through ExtTextOut.
  combo.SetCurSel(1);
  combo.SendMessage(WM_PAINT);
  ASSERT_EQ(combo.m_drawn.size(), 1u);
  EXPECT_EQ(combo.m_drawn[0].itemID, 1u);
  EXPECT_TRUE(combo.m_drawn[0].itemState & ODS_COMBOBOXEDIT);
  plain.ShowWindow(SW_SHOW);
  plain.AddString("shown");
  plain.SetCurSel(0);
  // Draw-call recording captures the ExtTextOut calls so the painted text can be checked. It is
  // switched off after reading so later drawing is not recorded.
  PlatformRecordDrawCalls(TRUE);
  plain.SendMessage(WM_PAINT);
  std::vector<std::string> texts;
  for (const PlatformDrawCall& c : PlatformDrawCalls())
    if (c.kind == PLATFORM_DRAW_EXTTEXTOUT) texts.push_back(c.text);
  PlatformRecordDrawCalls(FALSE);
  EXPECT_EQ(texts, std::vector<std::string>{"shown"});
}

// ---- The open list ------------------------------------------------------------------------------

// A top-level parent at a screen place, with a drop-down list made as high
// as `madeHeight` holding `items` items, and a button under the field.
class ListParts {
 public:
  // Builds a top-level 200 by 200 parent at the given screen point. The combo sits at (10,10) and
  // is made madeHeight high. A button spans y 40 to 60 so that an open list lies over it. Items
  // are named "item N". The log is cleared so that setup notifications are not counted.
  void Make(POINT at, int madeHeight, int items, DWORD style = CBS_DROPDOWNLIST) {
    ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{at.x, at.y, at.x + 200, at.y + 200}, nullptr, 0));
    ASSERT_TRUE(combo.Create("ComboBox", "", WS_CHILD | WS_VISIBLE | style, RECT{10, 10, 110, 10 + madeHeight},
                             &parent, 4));
    ASSERT_TRUE(under.Create("Button", "under", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 40, 110, 60}, &parent,
                             5));
    for (int i = 0; i < items; ++i) combo.AddString(("item " + std::to_string(i)).c_str());
    parent.m_seen.clear();
  }
  // Returns the logged notification codes without their ids and empties the log.
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const auto& seen : parent.m_seen) codes.push_back(seen.second);
    parent.m_seen.clear();
    return codes;
  }
  // The screen rectangle of the open list, or all zeros while no list window exists.
  RECT ListRect() {
    RECT r{};
    if (combo.GetListWindow() != nullptr) ::GetWindowRect(combo.GetListWindow()->GetSafeHwnd(), &r);
    return r;
  }
  // A click at the middle of item `index` of the open list.
  void ClickItem(int index) {
    const HWND list = combo.GetListWindow()->GetSafeHwnd();
    const int row = index - combo.GetTopIndex();
    // row is the item's place among the visible rows. y = 1 for the list's frame, plus row × item
    // height, plus half an item height. x = 20 lies inside the list.
    PlatformMouseClick(list, POINT{20, 1 + row * combo.GetItemHeight(0) + combo.GetItemHeight(0) / 2}, 0);
  }

  NotifiedParent parent;
  CComboBox combo;
  CButton under;
};

// Joins the gtest fixture with ListParts, so TEST_F bodies can call Make and use parent, combo and
// under directly.
class OpenList : public ::testing::Test, public ListParts {};

// Although it was made 150 high, the closed combo is only as high as its field. A point at y 50 in
// the parent therefore hits the button, and no list window exists yet.
TEST_F(OpenList, TheClosedComboIsItsFieldAndWhatLiesUnderItTakesTheClicks) {
  Make(POINT{0, 0}, 150, 3);
  RECT r;
  combo.GetWindowRect(&r);
  EXPECT_EQ(r.bottom - r.top, combo.GetItemHeight(-1));
  EXPECT_EQ(parent.ChildWindowFromPoint(POINT{20, 50}), &under);
  EXPECT_EQ(combo.GetListWindow(), nullptr);
  // The field's height set later is the combo's height too.
  combo.SetItemHeight(-1, 24);
  combo.GetWindowRect(&r);
  EXPECT_EQ(r.bottom - r.top, 24);
}

// Each way opens the list, moves the selection with Down, then closes it. While the list is open
// the combo holds the capture. After closing, the list window is destroyed and the capture
// released. Enter, F4, Alt+Up and the message keep Down's choice of 1. Esc, a click beside the
// list and a second button click go back to 0, sending CBN_SELCHANGE before CBN_SELENDCANCEL. A
// click on item 2 chooses 2.
TEST_F(OpenList, OpensAndClosesEachWayWithItsNotifications) {
  Make(POINT{0, 0}, 150, 3);
  const HWND h = combo.GetSafeHwnd();
  struct Way {
    const char* what;
    std::function<void()> open, close;
    std::vector<int> closeCodes;
    int selAfter;  // the selection was 0 when the list opened; Down moved it to 1
  };
  const auto key = [h](UINT k) { return [h, k] { PlatformPressKey(h, k, 1); }; };
  // Bit 29 of lParam marks the key as pressed with Alt held.
  const auto altKey = [h](UINT k) { return [h, k] { ::SendMessageA(h, WM_SYSKEYDOWN, k, 1L << 29); }; };
  const auto show = [this](BOOL on) { return [this, on] { combo.ShowDropDown(on); }; };
  // x = 95 lies in the rightmost 20 pixels of the 100-wide field, where the drop button is.
  const auto button = [h] { PlatformMouseClick(h, POINT{95, 10}, 0); };
  const std::vector<Way> ways{
      {"F4, Enter", key(VK_F4), key(VK_RETURN), {CBN_SELENDOK, CBN_CLOSEUP}, 1},
      {"Alt+Down, Esc", altKey(VK_DOWN), key(VK_ESCAPE), {CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}, 0},
      {"the button, a click on an item", button, [this] { ClickItem(2); },
       {CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, 2},
      {"the message, a click beside the list", show(TRUE),
       [this] { PlatformMouseClick(parent.GetSafeHwnd(), POINT{150, 190}, 0); },
       {CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}, 0},
      {"F4, F4", key(VK_F4), key(VK_F4), {CBN_CLOSEUP}, 1},
      {"Alt+Down, Alt+Up", altKey(VK_DOWN), altKey(VK_UP), {CBN_CLOSEUP}, 1},
      {"the button twice", button, button, {CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}, 0},
      {"the message, the message", show(TRUE), show(FALSE), {CBN_CLOSEUP}, 1},
  };
  for (const Way& w : ways) {
    combo.SetCurSel(0);
    parent.m_seen.clear();
    w.open();
    EXPECT_TRUE(combo.GetDroppedState()) << w.what;
    EXPECT_EQ(Codes(), std::vector<int>{CBN_DROPDOWN}) << w.what;
    ASSERT_NE(combo.GetListWindow(), nullptr) << w.what;
    EXPECT_EQ(combo.GetListWindow()->GetClassName(), PLATFORM_COMBO_LIST_CLASS) << w.what;
    EXPECT_TRUE(combo.GetListWindow()->IsWindowVisible()) << w.what;
    EXPECT_EQ(::GetCapture(), h) << w.what;
    PlatformPressKey(h, VK_DOWN, 1);  // moves the selection in the open list
    EXPECT_EQ(Codes(), std::vector<int>{CBN_SELCHANGE}) << w.what;
    const HWND list = combo.GetListWindow()->GetSafeHwnd();
    w.close();
    EXPECT_FALSE(combo.GetDroppedState()) << w.what;
    EXPECT_EQ(Codes(), w.closeCodes) << w.what;  // nothing from the button under the list either
    EXPECT_FALSE(IsWindow(list)) << w.what;
    EXPECT_EQ(combo.GetListWindow(), nullptr) << w.what;
    EXPECT_EQ(::GetCapture(), nullptr) << w.what;
    EXPECT_EQ(combo.GetCurSel(), w.selAfter) << w.what;
  }
}

// The open list lines up with the field's left and right edges and is tall enough for three items
// plus one frame pixel above and below. It opens below the field when there is room, and above it
// when the field sits 60 pixels from the screen's foot.
TEST_F(OpenList, OpensBelowTheComboOrAboveItWhenTheScreenEnds) {
  const int screen = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_GT(screen, 300);
  struct Case {
    const char* what;
    int y;
    bool below;
  } cases[] = {{"room below", 50, true}, {"at the screen's foot", screen - 60, false}};
  for (const Case& c : cases) {
    // Each case builds its own parts at its own screen height and closes the list before they are
    // destroyed.
    ListParts t;
    t.Make(POINT{30, c.y}, 150, 3);
    t.combo.ShowDropDown(TRUE);
    RECT field;
    ::GetWindowRect(t.combo.GetSafeHwnd(), &field);
    const RECT list = t.ListRect();
    EXPECT_EQ(list.left, field.left) << c.what;
    EXPECT_EQ(list.right, field.right) << c.what;
    EXPECT_EQ(list.bottom - list.top, 3 * t.combo.GetItemHeight(0) + 2) << c.what;  // all three items and the frame
    if (c.below) {
      EXPECT_EQ(list.top, field.bottom) << c.what;
    } else {
      EXPECT_EQ(list.bottom, field.top) << c.what;
    }
    t.combo.ShowDropDown(FALSE);
  }
}

// With 30 items and eight visible rows, keys move the selection and scroll just enough to keep it
// visible; the bar and the wheel move only the top row. Down 7 times: selection 7, top 0. One
// more: 8, top 1. Page Down adds 7, to 15, with top 8. Bar line: top 9. Bar page: 17. Thumb at 30
// clamps to 30 - 8 = 22. Wheel up: 19. Page Up: 8, top 8. Home: 0. End: 29, top 22.
TEST_F(OpenList, ALongListScrollsAndKeepsTheSelectionInView) {
  Make(POINT{0, 0}, 20, 30);  // made as high as the field: the list shows eight
  combo.SetCurSel(0);
  combo.ShowDropDown(TRUE);
  const HWND list = combo.GetListWindow()->GetSafeHwnd();
  EXPECT_EQ(ListRect().bottom - ListRect().top, 8 * combo.GetItemHeight(0) + 2);
  EXPECT_TRUE(PlatformIsScrollBarShown(list, SB_VERT));
  const HWND h = combo.GetSafeHwnd();
  struct Step {
    const char* what;
    std::function<void()> act;
    int sel, top;
  };
  const std::vector<Step> steps{
      {"Down to the eighth", [&] { for (int i = 0; i < 7; ++i) PlatformPressKey(h, VK_DOWN, 1); }, 7, 0},
      {"Down past the last row", [&] { PlatformPressKey(h, VK_DOWN, 1); }, 8, 1},
      {"Page Down", [&] { PlatformPressKey(h, VK_NEXT, 1); }, 15, 8},
      {"the bar's line down", [&] { PlatformScrollBarAction(list, SB_VERT, SB_LINEDOWN, 0); }, 15, 9},
      {"the bar's page down", [&] { PlatformScrollBarAction(list, SB_VERT, SB_PAGEDOWN, 0); }, 15, 17},
      {"the bar's thumb", [&] { PlatformScrollBarAction(list, SB_VERT, SB_THUMBPOSITION, 30); }, 15, 22},
      {"the wheel up a notch", [&] { ::SendMessageA(list, WM_MOUSEWHEEL, MAKELONG(0, WHEEL_DELTA), 0); }, 15, 19},
      {"Page Up", [&] { PlatformPressKey(h, VK_PRIOR, 1); }, 8, 8},
      {"Home", [&] { PlatformPressKey(h, VK_HOME, 1); }, 0, 0},
      {"End", [&] { PlatformPressKey(h, VK_END, 1); }, 29, 22},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(combo.GetCurSel(), s.sel) << s.what;
    EXPECT_EQ(combo.GetTopIndex(), s.top) << s.what;
    // After every step, the scroll bar's position must equal the top index.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info)) << s.what;
    EXPECT_EQ(info.nPos, s.top) << s.what;
  }
  // The program's selection is brought into view too.
  combo.SetCurSel(3);
  // SetCurSel(3) while the top was 22 scrolls the list so that item 3 is the top row.
  EXPECT_EQ(combo.GetTopIndex(), 3);
  PlatformPressKey(h, VK_END, 1);
  // A click on the list's third row chooses the item shown there.
  combo.SendMessage(WM_MOUSEWHEEL, MAKELONG(0, -WHEEL_DELTA), 0);  // the wheel over the field: no further
  // The list is already at its last top row, and the wheel over the field scrolls no further, so
  // the top stays 22.
  EXPECT_EQ(combo.GetTopIndex(), 22);
  // With the top at 22, item 24 is the third visible row.
  ClickItem(24);
  EXPECT_EQ(combo.GetCurSel(), 24);
  EXPECT_EQ(combo.GetWindowText(), "item 24");
}

// Painting the open list's own window calls DrawItem once per item. Each row lies inside the
// one-pixel frame, at top = 1 + i × 23. The current item is marked ODS_SELECTED, and hwndItem is
// the combo rather than the list.
TEST_F(OpenList, OwnerDrawnItemsAreDrawnInTheListsWindow) {
  DrawingCombo drawn;
  ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
  ASSERT_TRUE(drawn.Create("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                           RECT{0, 0, 120, 100}, &parent, 5));
  for (const char* item : {"a", "b"}) drawn.AddString(item);
  drawn.SetCurSel(1);
  drawn.ShowDropDown(TRUE);
  ASSERT_NE(drawn.GetListWindow(), nullptr);
  drawn.m_drawn.clear();
  drawn.GetListWindow()->SendMessage(WM_PAINT);
  ASSERT_EQ(drawn.m_drawn.size(), 2u);
  for (UINT i = 0; i < 2; ++i) {
    const DRAWITEMSTRUCT& d = drawn.m_drawn[i];
    EXPECT_EQ(d.itemID, i);
    EXPECT_EQ(d.rcItem.top, 1 + static_cast<int>(i) * 23);  // the list's own rows, inside its frame
    EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, 23);
    EXPECT_EQ(d.itemState, i == 1 ? static_cast<UINT>(ODS_SELECTED) : 0u);
    EXPECT_EQ(d.hwndItem, drawn.GetSafeHwnd());
  }
  drawn.DestroyWindow();  // with its list
  EXPECT_EQ(::GetCapture(), nullptr);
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
// The template id 4712 is the one KeyDialog passes to CDialog. The item count is computed from the
// array, so adding an item needs no other change.
const PlatformDialogTemplate kKeyTemplate = {4712, "keys", WS_POPUP, 100, 100, kKeyItems,
                                             sizeof kKeyItems / sizeof kKeyItems[0]};
// Registers the template so that CDialog(4712) can find it when the dialog is created.
PLATFORM_DIALOG_TEMPLATE(kKeyTemplate);

class KeyDialog : public CDialog {
 public:
  KeyDialog() : CDialog(4712) {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // Counts clicks of button 27, then leaves the command to CDialog, which handles OK and Cancel.
    if (LOWORD(wParam) == 27 && HIWORD(wParam) == BN_CLICKED) ++m_other;
    return CDialog::OnCommand(wParam, lParam);
  }
  // These starting values are loaded into the controls when the dialog opens: 12 into edit 20,
  // radio index 1 (button b), and "hello" into the combo's edit.
  int m_number = 12;
  int m_radio = 1;
  int m_other = 0;
  std::string m_text = "hello";

 protected:
  // The exchange runs in this order: the combo text, the integer with its 1 to 99 range check,
  // then the radio group starting at control 24. A failed check keeps the dialog open, shows one
  // message box, and puts the focus on the failing control.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 21, m_text);
    DDX_Text(dx, 20, m_number);
    DDV_MinMaxInt(dx, m_number, 1, 99);
    DDX_Radio(dx, 24, m_radio);
  }
};

TEST(DialogKeys, TabOrderEnterAndEscape) {
  // The scripted dialogs run the script while DoModal is active. The scripted message boxes record
  // boxes and beeps instead of showing them.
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
    // Shift is held only for this one Tab and released at once, so the later keys are plain.
    PlatformSetKeyState(VK_SHIFT, TRUE);
    PlatformPressKeyAtFocus(VK_TAB);
    order.push_back(focusId());
    PlatformSetKeyState(VK_SHIFT, FALSE);
    // Enter on a focused push button presses it, not the default one.
    d.GetDlgItem(27)->SetFocus();
    PlatformPressKeyAtFocus(VK_RETURN);
    // Enter on button 27 only clicks it: the dialog must still be open here, and m_other becomes
    // 1.
    beforeEnter = d.IsEnded() ? 1 : 0;
    // Enter elsewhere presses the default button.
    d.GetDlgItem(20)->SetFocus();
    // Enter from edit 20 presses the default OK button, so DoModal returns IDOK.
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

// While the combo's list is open, Esc and Enter go to the combo and close the list, and the dialog
// stays open. Once the list is closed, Esc cancels the dialog.
TEST(DialogKeys, EnterAndEscapeWithAComboListOpenCloseTheListNotTheDialog) {
  PlatformScriptedDialogs dialogs;
  std::vector<std::string> seen;
  dialogs.Script([&](CDialog& d) {
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, d.GetDlgItem(21));
    ASSERT_NE(combo, nullptr);
    combo->AddString("x");
    // Focus goes to the combo's own edit, so the keys pressed at the focus arrive through the
    // edit.
    combo->GetChildren().front()->SetFocus();  // its own edit
    for (UINT key : {VK_ESCAPE, VK_RETURN}) {
      PlatformPressKey(combo->GetSafeHwnd(), VK_F4, 1);
      PlatformPressKeyAtFocus(key);
      seen.push_back(std::string(d.IsEnded() ? "ended" : "open") + (combo->GetDroppedState() ? ", dropped" : ""));
    }
    PlatformPressKeyAtFocus(VK_ESCAPE);  // the list closed: the dialog's again
  });
  KeyDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(seen, (std::vector<std::string>{"open", "open"}));
}

// Each text is set into edit 20 before OK is pressed. Conversion accepts spaces around the number
// and a leading plus sign, and rejects letters, empty text, trailing characters and values too
// large for an int. The range check then rejects 0 and 100. Messages are compared after converting
// the UTF-8 text to code page 936, since the boxes hold bytes of that code page.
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
      // Checks the starting values from the dialog's fields: 12, radio index 1 checking b, and
      // "hello" in the combo's edit.
      loaded = d.GetDlgItem(20)->GetWindowText() == "12" && a->GetCheck() == BST_UNCHECKED &&
               b->GetCheck() == BST_CHECKED && comboEdit->GetWindowText() == "hello";
      // The expected result "!hello" shows the typed character goes in before the existing text.
      PlatformTypeText(comboEdit->GetSafeHwnd(), "!", 1);
      // Control 26 has WS_GROUP, so it starts its own group and clicking it leaves b checked.
      // Clicking a then clears b, so m_radio reads 0.
      other->Click();  // another group: the first stays as it is
      a->Click();
      loaded = loaded && b->GetCheck() == BST_UNCHECKED && other->GetCheck() == BST_CHECKED;
      d.GetDlgItem(20)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text));
      PlatformClickButton(d, IDOK);
      // On a failed check the dialog must not end, and the focus must be on edit 20, the control
      // that failed.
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

// SubclassDlgItem fails for a missing id, or when the object already has a window. On success the
// old window is destroyed. The new one takes its place in the sibling order (index 1), its id,
// style, rectangle and items, and gets a new own edit. The focus that was in the old edit moves to
// the new combo.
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
  // With DT_CALCRECT nothing is drawn: the rectangle keeps its top-left corner and shrinks to the
  // text's extent, ignoring the alignment flags, and the text height is returned.
  EXPECT_EQ(DrawTextA(dc, "abc", -1, &r, DT_CALCRECT | DT_CENTER | DT_VCENTER), size.cy);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, 10 + size.cx);
  EXPECT_EQ(r.bottom, 5 + size.cy);

  PlatformRecordDrawCalls(TRUE);
  RECT box{10, 5, 210, 45};
  // Centred in a 200 by 40 box, the text is placed at x = 10 + (200 - cx)/2, y = 5 + (40 - cy)/2,
  // with a clip rectangle.
  DrawTextA(dc, "abc", 3, &box, DT_CENTER | DT_VCENTER);
  // Right and bottom alignment puts the text at 210 - cx, 45 - cy. DT_NOCLIP means no rectangle is
  // passed to ExtTextOut.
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
  // A null device context draws nothing and returns 0.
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
  // The edge is set back to 2 so later tests see the default again.
  PlatformSetSystemMetric(SM_CXEDGE, 2);
}

}  // namespace
