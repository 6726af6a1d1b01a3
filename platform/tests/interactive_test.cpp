// Dialogs and message boxes a person answers: the nested loop, the keys and
// clicks of a dialog, the owner kept out meanwhile, and the plain look of
// the controls.
#include "platform/interactive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/display.h"
#include "platform/document.h"
#include "platform/framework.h"
#include "platform/editctrl.h"
#include "platform/filedialog.h"
#include "platform/module.h"
#include "platform/msgloop.h"
#include "platform/paint.h"
#include "testing/TempFolder.h"

namespace {

constexpr UINT kDialog = 9301;
// The wParam of each posted step is its index in Helper::m_steps; lParam is not read.
constexpr UINT kAct = WM_USER + 77;  // a step of the test, posted to the helper window

// The tests reach the controls by these ids: 10 is the edit, 11 the check box, 12 the report list,
// and the static has -1 because nothing looks it up. The tab stops run in template order (edit,
// check box, list, OK, Cancel), which is why Shift+Tab from the edit is expected to wrap round to
// Cancel.
const PlatformDialogItem kItems[] = {
    {"Static", "名称:", -1, WS_CHILD | WS_VISIBLE, 5, 5, 40, 8, nullptr},
    {"Edit", nullptr, 10, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 15, 90, 12, nullptr},
    {"Button", "区分大小写(&C)", 11, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 5, 32, 90, 10, nullptr},
    {"SysListView32", nullptr, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, 5, 45, 90, 40, nullptr},
    {"Button", "确定", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 105, 5, 40, 14, nullptr},
    {"Button", "取消", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 105, 23, 40, 14, nullptr},
};
// The item count is computed from the array, so adding a control to kItems needs no other change
// here.
const PlatformDialogTemplate kTemplate = {kDialog, "查找", WS_POPUP | WS_CAPTION, 150, 90, kItems,
                                          sizeof(kItems) / sizeof(kItems[0])};
// FindDialog's constructor finds this template by kDialog and PLATFORM_THIS_MODULE(), so the id
// given here and the one passed there must agree.
PLATFORM_DIALOG_TEMPLATE(kTemplate);

// A window outside the dialog whose posted steps act while the dialog runs
// (a step is not input, so the loop lets it through).
class Helper : public CWnd {
 public:
  // The steps are captured from the test body and usually refer to its locals by reference, so
  // they may only run while the test's DoModal or MessageBoxA is still on the stack.
  std::vector<std::function<void()>> m_steps;
  // A kAct message whose index lies in range runs that step. Any other message, including a kAct
  // with an index past the end, goes to CWnd's default. In turn mode the next index is posted only
  // after the step has run. With three steps, PostInTurn posts 0, step 0 posts 1 and step 1 posts
  // 2, but step 2 posts nothing because 3 is not below 3.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kAct && wParam < m_steps.size()) {
      m_steps[wParam]();
      if (m_inTurn && wParam + 1 < m_steps.size()) PostMessage(GetSafeHwnd(), kAct, wParam + 1, 0);
      return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
  }
  // Posts the steps, to run one after the other once the loop takes them.
  void PostSteps() {
    // Cleared so that the steps do not chain. Left set from an earlier PostInTurn, each posted
    // step would also post its successor, and every step but the first would run twice.
    m_inTurn = false;
    for (size_t i = 0; i < m_steps.size(); ++i) PostMessage(GetSafeHwnd(), kAct, i, 0);
  }
  // Posts the first step; each step posts the next once it ran, so that the
  // input a step posts arrives before the next step runs.
  void PostInTurn() {
    // Only the first index is posted here. The rest follow from DefWindowProc, each one queued
    // behind whatever input the step before it posted.
    m_inTurn = true;
    PostMessage(GetSafeHwnd(), kAct, 0, 0);
  }
  // This is written only by PostSteps and PostInTurn and read when a step finishes. A test that
  // posts kAct itself gets no chaining, because the field starts out false.
  bool m_inTurn = false;
};

// The dialog is built from kTemplate. Its list gets three rows before the base OnInitDialog runs,
// and m_onInit is called after it, when the controls exist and the check box already reflects
// m_check.
class FindDialog : public CDialog {
 public:
  explicit FindDialog(CWnd* owner) : CDialog(kDialog, owner, PLATFORM_THIS_MODULE()) {}
  // Called once from OnInitDialog with the dialog itself; an empty function does nothing.
  std::function<void(FindDialog&)> m_onInit;
  // DDX_Check pushes this value into control 11 when the dialog opens. After a dialog that ends
  // with OK, the test expects it to hold the box's final state, 1 when ticked.
  int m_check = 0;

 protected:
  BOOL OnInitDialog() override {
    // The list is filled before the base call, so the rows are there by the time any step clicks
    // them.
    auto* list = DYNAMIC_DOWNCAST(CListCtrl, GetDlgItem(12));
    list->InsertColumn(0, "code", LVCFMT_LEFT, 80);
    // Inserting at GetItemCount() appends, so the rows keep indices 0, 1 and 2 in this order.
    for (const char* item : {"A1A1", "A1A2", "A1A3"}) list->InsertItem(list->GetItemCount(), item);
    // The base call runs DoDataExchange (moving m_check into the box), and its result decides
    // whether focus goes to the first tab stop, which the first test expects to be the edit.
    const BOOL r = CDialog::OnInitDialog();
    // Runs after the base call, so a step posted from here finds the dialog's data already
    // exchanged.
    if (m_onInit) m_onInit(*this);
    return r;
  }
  // Only the check box is exchanged; the edit's text and the list's selection are read straight
  // from the controls by the tests.
  void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, 11, m_check); }
};

// Input is posted to control HWNDs, so tests go through this helper rather than through the CWnd
// pointers.
HWND Item(CDialog& d, int id) { return d.GetDlgItem(id)->GetSafeHwnd(); }

// The height of a list row: the dialog font's line and 4 pixels.
int RowHeight() {
  // The font is described by hand to match the one the list rows are drawn with. If the dialog's
  // font changes, this has to change with it, or every row position worked out below misses its
  // row.
  LOGFONTA lf{};
  lf.lfHeight = -12;
  lf.lfCharSet = GB2312_CHARSET;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Shell Dlg");
  CFont font;
  font.CreateFontIndirect(&lf);
  CDC dc;
  // A memory DC compatible with the screen is enough for measuring; no window is involved.
  dc.CreateCompatibleDC(nullptr);
  // The font has to be selected into the DC, or GetTextMetrics would report the DC's default font.
  dc.SelectObject(&font);
  TEXTMETRICA tm{};
  dc.GetTextMetrics(&tm);
  // If tmHeight is 16, for example, a row is 20 pixels high, and the tests aim at row k of a list
  // at y = 1 + k * 20 + 10.
  return static_cast<int>(tm.tmHeight) + 4;
}

// The lParam of 1 is a repeat count of one. Only WM_KEYDOWN is posted, with no key-up and no
// WM_CHAR, so whatever a key does must happen on the key-down.
void Key(HWND to, UINT key) { PostMessage(to, WM_KEYDOWN, key, 1); }
// The default point (3, 3) lies just inside a control's top-left corner. The press and the release
// go to the same point, so together they make one whole click.
void Click(HWND to, int x = 3, int y = 3) {
  // MAKELONG packs x into the low word and y into the high word, as client coordinates of the
  // target window.
  PostMessage(to, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(x, y));
  PostMessage(to, WM_LBUTTONUP, 0, MAKELONG(x, y));
}

// Each test gets a visible owner frame for its dialogs and a hidden helper that carries the
// scripted steps.
class Interactive : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loop is reset before any window exists, so nothing queued by an earlier test reaches
    // these windows.
    PlatformResetMessageLoop();
    // Switched on for every test here and off again in TearDown, so no test leaves it on.
    PlatformUseInteractiveDialogs(TRUE);
    ASSERT_TRUE(m_owner.Create("Frame", "owner", WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    // The 1-by-1 helper is not shown and is not the dialog's owner; its kAct messages are not
    // input, which is why they still get through while a dialog is modal.
    ASSERT_TRUE(m_helper.Create("Helper", "", 0, RECT{0, 0, 1, 1}, nullptr, 0));
  }
  // The windows are destroyed in the reverse order of their creation, and the loop is reset last
  // so that steps or keys still queued are not delivered in the next test.
  void TearDown() override {
    PlatformUseInteractiveDialogs(FALSE);
    m_helper.DestroyWindow();
    m_owner.DestroyWindow();
    PlatformResetMessageLoop();
  }
  CWnd m_owner;
  Helper m_helper;
};

TEST_F(Interactive, KeysAndClicksFillTheDialogAndEnterPressesTheDefaultButton) {
  FindDialog dialog(&m_owner);
  // Starting at TRUE makes the check fail if the step that reads the owner never runs.
  BOOL ownerEnabledMeanwhile = TRUE;
  HWND focusAtStart = nullptr, edit = nullptr;
  std::string typed;
  // -1 is also what GetNextItem returns when no row is selected.
  int selected = -1;
  const int row = RowHeight();
  // Steps 0 and 1 are posted directly, without PostInTurn. Step 2 is posted by step 1 only after
  // its input, so the key presses and the click are handled before step 2 reads the results.
  dialog.m_onInit = [&](FindDialog& d) {
    m_helper.m_steps = {
        [&] {
          // Read before any input is posted, so this records the focus as the dialog opened.
          focusAtStart = ::GetFocus();
          edit = Item(d, 10);
        },
        [&] {
          PostMessage(Item(d, 10), WM_CHAR, 'a', 1);
          PostMessage(Item(d, 10), WM_CHAR, 'b', 1);
          // Tab moves the focus from the edit to the check box, and Space then ticks it, which is
          // what makes m_check come back as 1.
          Key(Item(d, 10), VK_TAB);  // to the check box
          Key(Item(d, 11), VK_SPACE);
          // For a row height of 20 this is y = 1 + 20 + 20 + 10 = 51, with the border pixel, the
          // heading and the first row above it. VK_DOWN then selects index 2.
          Click(Item(d, 12), 5, 1 + row + row + row / 2);  // the second row, under the heading
          Key(Item(d, 12), VK_DOWN);                        // the third
          // Posting this last queues step 2 behind all the input above.
          PostMessage(m_helper.GetSafeHwnd(), kAct, 2, 0);
        },
        [&] {
          // Read while the dialog is still running, when the owner is expected to be disabled.
          ownerEnabledMeanwhile = m_owner.IsWindowEnabled();
          typed = d.GetDlgItem(10)->GetWindowText();
          selected = DYNAMIC_DOWNCAST(CListCtrl, d.GetDlgItem(12))->GetNextItem(-1, LVNI_SELECTED);
          // The focus is on the list after the click. Enter there still presses the default
          // button, so DoModal returns IDOK.
          Key(::GetFocus(), VK_RETURN);
        },
    };
    PostMessage(m_helper.GetSafeHwnd(), kAct, 0, 0);
    PostMessage(m_helper.GetSafeHwnd(), kAct, 1, 0);
  };
  // The data exchange on OK has already written m_check by the time DoModal returns.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(focusAtStart, edit) << "the first control that takes the focus";
  EXPECT_EQ(typed, "ab");
  EXPECT_EQ(selected, 2);
  EXPECT_FALSE(ownerEnabledMeanwhile);
  // The owner is enabled again once the modal loop has ended.
  EXPECT_TRUE(m_owner.IsWindowEnabled());
  EXPECT_EQ(dialog.m_check, 1);
}

TEST_F(Interactive, TheDialogEndsAsTheUserSays) {
  // Each case gives the input posted from OnInitDialog and the value DoModal must return.
  struct Case {
    const char* name;
    std::function<void(FindDialog&)> act;
    INT_PTR result;
  } cases[] = {
      {"Escape", [](FindDialog& d) { Key(Item(d, 10), VK_ESCAPE); }, IDCANCEL},
      {"the window manager's close", [](FindDialog& d) { PostMessage(d.GetSafeHwnd(), WM_CLOSE, 0, 0); },
       IDCANCEL},
      {"a click on Cancel", [](FindDialog& d) { Click(Item(d, IDCANCEL)); }, IDCANCEL},
      {"a press released outside the button does nothing",
       [](FindDialog& d) {
         // Pressed inside Cancel but released 20 pixels to its left: no click results, and the
         // press only gives Cancel the focus.
         PostMessage(Item(d, IDCANCEL), WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(3, 3));
         PostMessage(Item(d, IDCANCEL), WM_LBUTTONUP, 0, MAKELONG(-20, 3));
         Key(Item(d, IDCANCEL), VK_TAB);     // the press focused Cancel: on to the edit
         Key(Item(d, IDCANCEL), VK_RETURN);  // the default button
       },
       IDOK},
      {"Shift+Tab from the edit reaches Cancel",
       [](FindDialog& d) {
         // This is held only for the Tab below; the loop clears it after every case so that later
         // cases type unshifted.
         PlatformSetKeyState(VK_SHIFT, TRUE);
         Key(Item(d, 10), VK_TAB);
         Key(Item(d, 10), VK_RETURN);
       },
       IDCANCEL},
      {"a quit", [](FindDialog&) { PostQuitMessage(3); }, IDCANCEL},
  };
  // Each case gets a fresh loop and a fresh dialog, so a key left over from one case cannot end
  // the next.
  for (const Case& c : cases) {
    PlatformResetMessageLoop();
    FindDialog dialog(&m_owner);
    dialog.m_onInit = c.act;
    EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
    // Cleared after every case, not just the Shift one, because a failing case could otherwise
    // leave Shift down.
    PlatformSetKeyState(VK_SHIFT, FALSE);
    EXPECT_TRUE(m_owner.IsWindowEnabled()) << c.name;
  }
  // The quit reaches the loop outside.
  PlatformResetMessageLoop();
  // The quit is run once more, outside the table, to check that it outlives the dialog: DoModal
  // ends, and the same quit then reaches the caller's own GetMessage.
  FindDialog dialog(&m_owner);
  dialog.m_onInit = [](FindDialog&) { PostQuitMessage(3); };
  dialog.DoModal();
  MSG msg{};
  // GetMessage returns FALSE only for WM_QUIT, and its wParam carries the exit code passed to
  // PostQuitMessage.
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(Interactive, InputForTheOwnerIsDroppedWithABeepForAClick) {
  PlatformScriptedMessageBoxes beeps;  // logs the beep; the dialog driver stays
  FindDialog dialog(&m_owner);
  std::vector<UINT> ownerGot;
  // A second top-level window that records which input messages reach it. While the dialog is
  // modal, none of them may.
  class Owner : public CWnd {
   public:
    std::vector<UINT>* got = nullptr;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      // Messages are logged only once `got` is set, so anything the window receives during Create
      // is left out.
      if (got && (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_CHAR)) got->push_back(message);
      return CWnd::DefWindowProc(message, wParam, lParam);
    }
  } owner;
  ASSERT_TRUE(owner.Create("Frame", "other", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
  owner.got = &ownerGot;
  dialog.m_onInit = [&](FindDialog& d) {
    // Posted before the Escape, so these are queued ahead of it and handled while the dialog still
    // runs.
    PostMessage(owner.GetSafeHwnd(), WM_KEYDOWN, 'A', 1);
    PostMessage(owner.GetSafeHwnd(), WM_CHAR, 'a', 1);
    PostMessage(owner.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    Key(Item(d, 10), VK_ESCAPE);
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(ownerGot.empty());
  // Three messages were dropped but only one beep is expected, the one for the button press; the
  // key and the character are dropped without a sound.
  EXPECT_EQ(beeps.m_beeps.size(), 1u);
  // The window is destroyed here, before the local object goes out of scope.
  owner.DestroyWindow();
}

// Each case posts its keys before MessageBoxA, and they wait in the queue until the box's own loop
// takes them.
TEST_F(Interactive, MessageBoxesAnswerWithTheirButtons) {
  struct Case {
    const char* name;
    UINT type;
    std::vector<UINT> keys;  // to the focus, in turn
    int answer;
  } cases[] = {
      {"Enter on OK", MB_OK, {VK_RETURN}, IDOK},
      {"Escape on OK alone", MB_OK, {VK_ESCAPE}, IDOK},
      {"the second button as default", MB_YESNOCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
      {"Escape on Yes, No, Cancel", MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
      {"Escape on Yes or No waits, Tab moves on", MB_YESNO, {VK_ESCAPE, VK_TAB, VK_SPACE}, IDNO},
      {"Retry or Cancel", MB_RETRYCANCEL | MB_ICONWARNING, {VK_TAB, VK_RETURN}, IDCANCEL},
      {"Abort, Retry, Ignore: the third", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {VK_RETURN}, IDIGNORE},
  };
  // Each case resets the loop and rebuilds the steps, so no key from an earlier box reaches this
  // one.
  for (const Case& c : cases) {
    PlatformResetMessageLoop();
    m_helper.m_steps.clear();
    // The key is captured by value because the loop variable is gone by the time the step runs.
    for (UINT key : c.keys) m_helper.m_steps.push_back([key] { Key(::GetFocus(), key); });
    m_helper.PostSteps();
    // MessageBoxA takes narrow text, so the UTF-8 literal is converted to code page 936 first.
    const std::string text = PlatformUtf8ToCodePage("是否保存文件？", 936);
    // In the Yes/No case Escape does nothing because there is no Cancel; Tab then moves from Yes
    // to No and Space presses it, so the box answers IDNO.
    EXPECT_EQ(MessageBoxA(m_owner.GetSafeHwnd(), text.c_str(), "Tavrel", c.type), c.answer) << c.name;
    EXPECT_TRUE(m_owner.IsWindowEnabled()) << c.name;
  }
  // Closed by the window manager: Cancel where there is one.
  PlatformResetMessageLoop();
  // The box's window is found as the parent of the focused button, and WM_CLOSE is posted to it as
  // the window manager would.
  m_helper.m_steps = {[] { PostMessage(CWnd::FromHandle(::GetFocus())->GetParent()->GetSafeHwnd(), WM_CLOSE, 0, 0); }};
  m_helper.PostSteps();
  // A null caption is passed to check that it is accepted; closing a box that has a Cancel button
  // answers IDCANCEL.
  EXPECT_EQ(MessageBoxA(m_owner.GetSafeHwnd(), "x", nullptr, MB_OKCANCEL), IDCANCEL);
}

// A pixel of what the dialog shows, and the colour it should have.
struct PaintProbe {
  // `what` names the probe in the failure message, `expected` is the colour it must have, and
  // `shown` is the pixel read from the composed image.
  const char* what;
  COLORREF expected;
  COLORREF shown;
};

// The state is set in OnInitDialog, the pixels are read in a step while the dialog is up, and the
// checks run after DoModal, once the dialog has gone.
TEST_F(Interactive, ControlsArePaintedPlainly) {
  FindDialog dialog(&m_owner);
  const int row = RowHeight();
  std::vector<PaintProbe> probes;
  dialog.m_onInit = [&](FindDialog& d) {
    // Row 1 is selected and the box ticked before the first paint, so the very first frame shows
    // both.
    DYNAMIC_DOWNCAST(CListCtrl, d.GetDlgItem(12))->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    DYNAMIC_DOWNCAST(CButton, d.GetDlgItem(11))->SetCheck(BST_CHECKED);
    m_helper.m_steps = {
        [&] {
          // The dialog and each child are updated so that no paint is still pending when the
          // pixels are composed.
          d.UpdateWindow();
          for (CWnd* child : d.GetChildren()) child->UpdateWindow();
          const PlatformPixels shown = PlatformGetComposedPixels(d.GetSafeHwnd());
          // When the variable is set, the image is also saved as dialog.png in that folder for a
          // person to look at; the checks do not depend on it.
          if (const char* dir = std::getenv("MONGOL_INTERACTIVE_PNG"))
            PlatformWriteComposedPng(d.GetSafeHwnd(), (std::string(dir) + "/dialog.png").c_str());
          // The composed pixels are in the dialog's client coordinates, so a point in a control's
          // client area is taken to the screen and back into the dialog's coordinates.
          auto at = [&](HWND control, int x, int y) {
            POINT p{x, y};
            ::ClientToScreen(control, &p);
            ::ScreenToClient(d.GetSafeHwnd(), &p);
            return shown.At(p.x, p.y);
          };
          RECT list;
          ::GetClientRect(Item(d, 12), &list);
          // List points sit at x = right - 4, to the right of the text, and at y = 1 + k * row +
          // row / 2, the middle of row k, where row 0 is the heading.
          probes = {
              {"the dialog's face", RGB(240, 240, 240), at(d.GetSafeHwnd(), shown.width - 3, 2)},
              {"the edit's inside", RGB(255, 255, 255), at(Item(d, 10), 20, 5)},
              {"the focused edit's frame", RGB(0, 120, 215), at(Item(d, 10), 0, 0)},
              {"the check box's frame", RGB(109, 109, 109), at(Item(d, 11), 0, 8)},
              {"the check box's mark", RGB(0, 0, 0), at(Item(d, 11), 6, 8)},
              {"the list's heading", RGB(240, 240, 240), at(Item(d, 12), list.right - 4, 1 + row / 2)},
              {"the first row", RGB(255, 255, 255), at(Item(d, 12), list.right - 4, 1 + row + row / 2)},
              {"the selected second row", RGB(0, 120, 215), at(Item(d, 12), list.right - 4, 1 + 2 * row + row / 2)},
              {"the default button's frame", RGB(0, 120, 215), at(Item(d, IDOK), 1, 1)},
              {"a push button's frame", RGB(122, 122, 122), at(Item(d, IDCANCEL), 0, 0)},
              {"a push button's face", RGB(225, 225, 225), at(Item(d, IDCANCEL), 4, 4)},
          };
        },
        [&] { Key(Item(d, 10), VK_ESCAPE); },
    };
    // Both steps are queued together: the first takes the probes, and the second, already behind
    // it, closes the dialog.
    m_helper.PostSteps();
  };
  dialog.DoModal();
  // An empty vector means the step never ran; stopping here avoids a loop that checks nothing.
  ASSERT_FALSE(probes.empty());
  for (const PaintProbe& p : probes) EXPECT_EQ(p.shown, p.expected) << p.what;
}

TEST_F(Interactive, AnEditShowsItsSelectionAndCaretAndTheFirstFieldStartsSelected) {
  FindDialog dialog(&m_owner);
  // The values start at 99 so that an EM_GETSEL that never ran cannot pass as (0, 8).
  std::pair<DWORD, DWORD> selectedAtStart{99, 99};
  std::vector<PaintProbe> probes;
  dialog.m_onInit = [&](FindDialog& d) {
    // The text is two letters, four blanks and two letters, 8 characters in all, so the whole-text
    // selection the first field starts with is (0, 8).
    d.GetDlgItem(10)->SetWindowText("ab    cd");
    m_helper.m_steps = {
        [&] {
          auto* edit = DYNAMIC_DOWNCAST(CEdit, d.GetDlgItem(10));
          // EM_GETSEL writes the start and the end through the two pointers it is given.
          edit->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&selectedAtStart.first),
                            reinterpret_cast<LPARAM>(&selectedAtStart.second));
          // With start 6 and end 2, the selection covers characters 2 to 5 and the caret stands at
          // 2, the edge it was dragged to.
          edit->SetSel(6, 2);  // the blanks, the caret before them
          d.UpdateWindow();
          for (CWnd* child : d.GetChildren()) child->UpdateWindow();
          const PlatformPixels shown = PlatformGetComposedPixels(d.GetSafeHwnd());
          if (const char* dir = std::getenv("MONGOL_INTERACTIVE_PNG"))
            PlatformWriteComposedPng(d.GetSafeHwnd(), (std::string(dir) + "/edit-selection.png").c_str());
          auto at = [&](int x, int y) {
            POINT p{x, y};
            ::ClientToScreen(edit->GetSafeHwnd(), &p);
            ::ScreenToClient(d.GetSafeHwnd(), &p);
            return shown.At(p.x, p.y);
          };
          RECT r;
          edit->GetClientRect(&r);
          const int middle = r.bottom / 2;
          // PosFromChar(3) is the left edge of the second blank; 2 pixels further in lies inside
          // it, and inside the selection.
          const int blanks = edit->PosFromChar(3) + 2;  // inside a blank's box
          probes = {
              {"the selected blanks", RGB(0, 120, 215), at(blanks, middle)},
              {"the caret before them", RGB(0, 0, 0), at(edit->PosFromChar(2), middle)},
              {"the field after the text", RGB(255, 255, 255), at(r.right - 4, middle)},
          };
        },
        [&] { Key(Item(d, 10), VK_ESCAPE); },
    };
    m_helper.PostSteps();
  };
  dialog.DoModal();
  // The selection is read before SetSel changes it, so this is the state the field had when the
  // dialog opened.
  EXPECT_EQ(selectedAtStart, std::make_pair(DWORD{0}, DWORD{8}));
  ASSERT_FALSE(probes.empty());
  for (const PaintProbe& p : probes) EXPECT_EQ(p.shown, p.expected) << p.what;
}

// This id must differ from kDialog, since each dialog finds its template by its id.
constexpr UINT kDrawnDialog = 9302;
// The group box encloses the owner-drawn static (20), a vertical scroll bar (21) and a list in
// list mode (22); only the group box has id -1, which is how the test finds it.
const PlatformDialogItem kDrawnItems[] = {
    {"Button", "框", -1, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 2, 2, 146, 86, nullptr},
    {"Static", nullptr, 20, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 8, 12, 40, 20, nullptr},
    {"ScrollBar", nullptr, 21, WS_CHILD | WS_VISIBLE | SBS_VERT, 50, 12, 10, 40, nullptr},
    {"SysListView32", nullptr, 22, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_LIST, 66, 12, 78, 40, nullptr},
};
const PlatformDialogTemplate kDrawnTemplate = {kDrawnDialog, "画", WS_POPUP | WS_CAPTION, 150, 90, kDrawnItems,
                                               sizeof(kDrawnItems) / sizeof(kDrawnItems[0])};
PLATFORM_DIALOG_TEMPLATE(kDrawnTemplate);

// A static that fills itself red through its owner drawing.
class RedStatic : public CStatic {
 public:
  // Called for the SS_OWNERDRAW static; it fills the whole item rectangle, so any pixel inside the
  // control should come out red.
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    CBrush red(RGB(255, 0, 0));
    ::FillRect(item->hDC, &item->rcItem, red);
  }
  // Reached through the message map below; the test expects exactly one click.
  void OnLButtonDown(UINT, POINT) { ++clicks; }
  int clicks = 0;
  DECLARE_MESSAGE_MAP()
};
// Without this entry, WM_LBUTTONDOWN would never reach OnLButtonDown.
BEGIN_MESSAGE_MAP(RedStatic, CStatic)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class DrawnDialog : public CDialog {
 public:
  explicit DrawnDialog(CWnd* owner) : CDialog(kDrawnDialog, owner, PLATFORM_THIS_MODULE()) {}
  std::function<void(DrawnDialog&)> m_onInit;
  // m_static and m_list are attached to controls 20 and 22 by DDX_Control, and can only be used
  // after that has happened.
  RedStatic m_static;
  CListCtrl m_list;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, 20, m_static);
    DDX_Control(dx, 22, m_list);
  }
  BOOL OnInitDialog() override {
    // The base call comes first here because it runs DoDataExchange, which attaches m_list;
    // inserting items before it would use an unattached control.
    const BOOL r = CDialog::OnInitDialog();
    // More items than a column holds: they go on in a second column.
    for (const char* item : {"a", "b", "c", "d", "e", "f"}) m_list.InsertItem(m_list.GetItemCount(), item);
    if (m_onInit) m_onInit(*this);
    return r;
  }
};

// Step 0 clicks and posts step 1; step 1 reads the selection and the pixels and closes the dialog.
TEST_F(Interactive, OwnerDrawnStaticsAndListColumnsArePaintedAndClicked) {
  DrawnDialog dialog(&m_owner);
  const int row = RowHeight();
  std::vector<COLORREF> shownList;
  COLORREF staticInside = 0, frame = 0;
  std::vector<int> selected;
  dialog.m_onInit = [&](DrawnDialog& d) {
    RECT list;
    d.m_list.GetClientRect(&list);
    // The list mode has no heading, so a column holds (height - 2) / row items. For a height of 62
    // and a row of 20 that is 3: items 0 to 2 in the first column and 3 to 5 in the second.
    const int rows = (list.bottom - 2) / row;
    m_helper.m_steps = {
        [&, rows] {
          // An ASSERT inside a step only leaves that step; the test then goes on.
          ASSERT_LT(rows, 6) << "the list needs a second column";
          // The first item of the second column, with Ctrl: both selected.
          Click(Item(d, 22), 5, 1 + row / 2);
          PlatformSetKeyState(VK_CONTROL, TRUE);
          // The second column is taken to start 41 pixels in (one border pixel and a 40-pixel
          // column), so x = 46. With Ctrl held, this click adds item `rows` to the selection.
          Click(Item(d, 22), 1 + 40 + 5, 1 + row / 2);
          // A click on the static inside the group box reaches its handler.
          Click(Item(d, 20), 5, 5);
          // Step 1 is posted after the three clicks, so they are handled first.
          PostMessage(m_helper.GetSafeHwnd(), kAct, 1, 0);
        },
        [&, rows] {
          // Ctrl is released before anything is checked, so it does not stay down after a failure.
          PlatformSetKeyState(VK_CONTROL, FALSE);
          // Each call looks for the next selected item after i, until -1 marks the end.
          for (int i = d.m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = d.m_list.GetNextItem(i, LVNI_SELECTED))
            selected.push_back(i);
          EXPECT_EQ(selected, (std::vector<int>{0, rows}));
          d.UpdateWindow();
          for (CWnd* child : d.GetChildren()) child->UpdateWindow();
          const PlatformPixels shown = PlatformGetComposedPixels(d.GetSafeHwnd());
          if (const char* dir = std::getenv("MONGOL_INTERACTIVE_PNG"))
            PlatformWriteComposedPng(d.GetSafeHwnd(), (std::string(dir) + "/drawn.png").c_str());
          auto at = [&](HWND control, int x, int y) {
            POINT p{x, y};
            ::ClientToScreen(control, &p);
            ::ScreenToClient(d.GetSafeHwnd(), &p);
            return shown.At(p.x, p.y);
          };
          staticInside = at(Item(d, 20), 10, 10);
          RECT box;
          // The group box is the only control with id -1; the pixel taken is the bottom-left
          // corner of its window rectangle.
          d.GetDlgItem(-1)->GetWindowRect(&box);
          frame = shown.At(box.left, box.bottom - 1);
          // The probes are the first row of column one (x = 30), the first row of column two (x =
          // 41 + 30) and the row below it. The first two are selected, the third is not.
          shownList = {at(Item(d, 22), 30, 1 + row / 2), at(Item(d, 22), 41 + 30, 1 + row / 2),
                       at(Item(d, 22), 41 + 30, 1 + row + row / 2)};
          Key(Item(d, 22), VK_ESCAPE);
        },
    };
    // Only step 0 is posted; step 0 posts step 1 itself, after its clicks.
    PostMessage(m_helper.GetSafeHwnd(), kAct, 0, 0);
  };
  dialog.DoModal();
  EXPECT_EQ(staticInside, RGB(255, 0, 0));
  EXPECT_EQ(frame, RGB(122, 122, 122)) << "the group box's frame";
  EXPECT_EQ(dialog.m_static.clicks, 1);
  const std::vector<COLORREF> expected = {RGB(0, 120, 215), RGB(0, 120, 215), RGB(255, 255, 255)};
  EXPECT_EQ(shownList, expected) << "the selected first items of both columns, the one under them not";
}

// A view of three pages, each a black band as many tens of pixels high as
// its number.
class BandsView : public CView {
 public:
  // Printing stops before page 4, whatever the maximum page is at that point.
  void OnPrepareDC(CDC*, CPrintInfo* info) override {
    if (info->m_nCurPage > 3) info->m_bContinuePrinting = FALSE;
  }
  // Page n draws a band 100 * n pixels high from the top: page 2 covers y from 0 to 200.
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    CBrush black(RGB(0, 0, 0));
    const RECT band{0, 0, 400, static_cast<LONG>(info->m_nCurPage) * 100};
    dc->FillRect(&band, &black);
    // The maximum page is set only once page 3 has been drawn, and from then on paging past it has
    // no effect.
    if (info->m_nCurPage == 3) info->SetMaxPage(3);
  }
  // Counted once for each preview that ends, whether by a key, a close or a button.
  void OnEndPrintPreview(CDC* dc, CPrintInfo* info) override {
    ++ended;
    CView::OnEndPrintPreview(dc, info);
  }
  // Only a real print is counted; a preview also passes through here, with m_bPreview set.
  BOOL OnPreparePrinting(CPrintInfo* info) override {
    if (!info->m_bPreview) ++printed;
    return CView::OnPreparePrinting(info);
  }
  int ended = 0;
  int printed = 0;  // print commands that reached the view
};

// Dispatches everything queued, without waiting and without translating, and returns once the
// queue is empty.
void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

TEST_F(Interactive, APreviewShowsItsPagesInAWindowUntilTheUserEndsIt) {
  BandsView view;
  ASSERT_TRUE(view.Create("BandsView", "", WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 0));
  auto title = [](int page) {
    return PlatformUtf8ToCodePage("打印预览 - 第 " + std::to_string(page) + " 页", 936);
  };
  // Two passes over the same view, one ending the preview with Escape and one with WM_CLOSE, to
  // check that each closes it completely.
  for (UINT end : {static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_CLOSE)}) {
    // SendMessage runs the command at once, and Pump then handles what the command posted.
    view.SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    Pump();
    ASSERT_NE(view.GetPrintPreview(), nullptr);
    // The preview window has the focus once it is shown, which is how the test finds it.
    CWnd* window = CWnd::GetFocus();
    ASSERT_NE(window, nullptr);
    const HWND shown = window->GetSafeHwnd();
    EXPECT_EQ(window->GetWindowText(), title(1));
    // Turning pages: past the last one nothing changes.
    for (UINT key : {VK_NEXT, VK_NEXT, VK_NEXT}) PostMessage(shown, WM_KEYDOWN, key, 1);
    Pump();
    // Three Page Downs from page 1 stop at page 3, because page 3 set the maximum.
    EXPECT_EQ(window->GetWindowText(), title(3));
    PostMessage(shown, WM_KEYDOWN, VK_PRIOR, 1);
    Pump();
    EXPECT_EQ(window->GetWindowText(), title(2));
    // The page is drawn over the grey, its band black at its top.
    window->UpdateWindow();
    const PlatformPixels pixels = PlatformGetComposedPixels(shown);
    ASSERT_GT(pixels.width, 0);
    // The point (2, 40) lies below the tool bar and to the left of the page, where only the grey
    // shows.
    EXPECT_EQ(pixels.At(2, 40), RGB(128, 128, 128));  // below the tool bar
    bool black = false, white = false;
    // The page must show both its white and its black band somewhere in the window.
    for (COLORREF c : pixels.pixels) {
      black = black || c == RGB(0, 0, 0);
      white = white || c == RGB(255, 255, 255);
    }
    EXPECT_TRUE(black && white);
    if (end == WM_KEYDOWN) {
      PostMessage(shown, WM_KEYDOWN, VK_ESCAPE, 1);
    } else {
      PostMessage(shown, WM_CLOSE, 0, 0);
    }
    Pump();
    EXPECT_EQ(view.GetPrintPreview(), nullptr);
    EXPECT_FALSE(IsWindow(shown));
  }
  // One end per pass: the key and the close both went through OnEndPrintPreview.
  EXPECT_EQ(view.ended, 2);
  view.DestroyWindow();
}

// ---- The file dialog ----

const char kFileFilter[] = "Tessin (*.kql)|*.kql|All (*.*)|*.*||";
// The file list shows the byte that is not UTF-8 as '?', so this file is expected as "bad?.kql".
const std::string kBadName = "bad\xFF.kql";             // no UTF-8
const std::string kChineseName = "\xE4\xB8\xAD\xE6\x96\x87.kql";  // 中文.kql in UTF-8

// Names in the file dialog and its messages are compared in code page 936, so the expected strings
// are converted the same way.
std::string Gbk(const std::string& utf8) { return PlatformUtf8ToCodePage(utf8, 936); }

// The file dialog's window: where the focus is (it starts in the name field).
CWnd* FileDialogShown() {
  // This relies on the focus lying in a direct child of the dialog, as it does in the name field
  // and the list; with no focus it returns nullptr.
  CWnd* focus = CWnd::GetFocus();
  return focus != nullptr ? focus->GetParent() : nullptr;
}
// The dialog's `nth` child of a class.
CWnd* ChildOf(CWnd* dialog, const char* className, int nth = 0) {
  for (CWnd* child : dialog->GetChildren())
    if (child->GetClassName() == className && nth-- == 0) return child;
  // Reached when the dialog has no more than `nth` children of the class. Because && skips nth--
  // unless the class matches, only matching children are counted: nth = 1 returns the second
  // Static, whatever lies in between.
  return nullptr;
}
// The folder list is the dialog's first report list; it is not checked for null.
CListCtrl* FolderListOf(CWnd* dialog) { return DYNAMIC_DOWNCAST(CListCtrl, ChildOf(dialog, "SysListView32")); }
HWND NameFieldOf(CWnd* dialog) { return ChildOf(dialog, "Edit")->GetSafeHwnd(); }
// The folder shown above the list: the second static text.
std::string FolderShownIn(CWnd* dialog) { return ChildOf(dialog, "Static", 1)->GetWindowText(); }
// The file dialog's list holds only the rows it can show, as the long-folder test relies on, so
// this returns the visible names from the top down.
std::vector<std::string> ItemsOf(CListCtrl* list) {
  std::vector<std::string> items;
  for (int i = 0; i < list->GetItemCount(); ++i) items.push_back(list->GetItemText(i, 0));
  return items;
}
// Each byte goes through BYTE, so bytes from 0x80 up are sent as 128 to 255 instead of being
// sign-extended into a huge WPARAM.
void TypeInto(HWND to, const std::string& text) {
  for (char c : text) PostMessage(to, WM_CHAR, static_cast<BYTE>(c), 1);
}
// A click on the list's row `row`, or a double click (rows under no heading).
void ClickRow(CListCtrl* list, int row, bool twice) {
  // This list has no heading, so row k is aimed at y = 1 + k * row + row / 2; for a row of 20, row
  // 4 is at y = 91.
  const LPARAM at = MAKELONG(8, 1 + row * RowHeight() + RowHeight() / 2);
  const HWND to = list->GetSafeHwnd();
  PostMessage(to, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessage(to, WM_LBUTTONUP, 0, at);
  // A single click stops here; a double click follows it with the sequence a real mouse sends, a
  // double-click press and then a release.
  if (!twice) return;
  PostMessage(to, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessage(to, WM_LBUTTONUP, 0, at);
}

// A folder of Tessin files, a text file, a file whose name is no UTF-8 and
// one with a Chinese name, a hidden file, and two subfolders.
class InteractiveFiles : public Interactive {
 protected:
  // Besides what the class comment lists, "Zed" is an empty folder; its place after "sub/" shows
  // that the sort ignores case.
  void SetUp() override {
    Interactive::SetUp();
    ASSERT_TRUE(m_folder.ok());
    // "sub/inner.kql" comes last, and its folder is made just before it is written.
    for (const std::string& name : {std::string("b.kql"), std::string("a.kql"), std::string("c.txt"), kBadName,
                                     kChineseName, std::string(".hidden.kql"), std::string("sub/inner.kql")}) {
      if (name == "sub/inner.kql") {
        // The folder has to exist first, because an ofstream does not create folders.
        ASSERT_EQ(::mkdir(m_folder.Path("sub").c_str(), 0700), 0);
      }
      // The temporary stream writes one byte and closes at the end of the statement.
      std::ofstream(m_folder.Path(name)) << "x";
    }
    // Made after the files, so the listing cannot depend on the order of creation.
    ASSERT_EQ(::mkdir(m_folder.Path("Zed").c_str(), 0700), 0);
  }
  struct Outcome {
    INT_PTR result;
    std::string path;
  };
  // The dialog in `open` mode started in the folder, the user acting by the
  // steps in turn.
  Outcome Run(BOOL open, std::vector<std::function<void()>> steps, const std::string& folder = std::string()) {
    // Each run starts from a fresh loop and a new dialog, so nothing left from the previous run
    // can act on this one.
    PlatformResetMessageLoop();
    CFileDialog dialog(open, "kql", "*.kql", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFileFilter, nullptr);
    // An empty `folder` means the test's own temporary folder.
    dialog.m_ofn.lpstrInitialDir = folder.empty() ? m_folder.path().c_str() : folder.c_str();
    // Steps run in turn, so the input posted by one step is handled before the next step looks at
    // the dialog.
    m_helper.m_steps = std::move(steps);
    m_helper.PostInTurn();
    const INT_PTR result = dialog.DoModal();
    // GetPathName is read after DoModal; the cancelled cases expect it to be empty.
    return Outcome{result, dialog.GetPathName()};
  }
  testsupport::TempFolder m_folder{"InteractiveFiles-"};
};

TEST_F(InteractiveFiles, TheFolderShowsItsSubfoldersThenTheFilesOfTheFilterInCodePage936) {
  std::string folderShown, innerFolderShown, folderAfterBackspace;
  std::vector<std::string> tessinFiles, allFiles, innerFiles, afterBackspace;
  std::vector<COLORREF> rows;
  const Outcome outcome = Run(TRUE, {
      [&] {
        CWnd* d = FileDialogShown();
        folderShown = FolderShownIn(d);
        tessinFiles = ItemsOf(FolderListOf(d));
        // Down on the closed filter box selects the second filter, the one that shows all files.
        Key(ChildOf(d, "ComboBox")->GetSafeHwnd(), VK_DOWN);  // the second filter
      },
      [&] {
        CWnd* d = FileDialogShown();
        allFiles = ItemsOf(FolderListOf(d));
        // Row 0 is "sub/", so the double click goes into it.
        ClickRow(FolderListOf(d), 0, true);
      },
      [&] {
        CWnd* d = FileDialogShown();
        innerFolderShown = FolderShownIn(d);
        innerFiles = ItemsOf(FolderListOf(d));
        // Backspace in the list goes back up to the folder above.
        Key(FolderListOf(d)->GetSafeHwnd(), VK_BACK);
      },
      [&] {
        CWnd* d = FileDialogShown();
        folderAfterBackspace = FolderShownIn(d);
        afterBackspace = ItemsOf(FolderListOf(d));
        d->UpdateWindow();
        for (CWnd* child : d->GetChildren()) child->UpdateWindow();
        if (const char* dir = std::getenv("MONGOL_INTERACTIVE_PNG"))
          PlatformWriteComposedPng(d->GetSafeHwnd(), (std::string(dir) + "/filedialog.png").c_str());
        const PlatformPixels shown = PlatformGetComposedPixels(d->GetSafeHwnd());
        CListCtrl* list = FolderListOf(d);
        RECT r;
        list->GetClientRect(&r);
        // The colour is read at the right edge of rows 0 and 1, away from the text.
        for (int row : {0, 1}) {
          POINT p{r.right - 4, 1 + row * RowHeight() + RowHeight() / 2};
          ::ClientToScreen(list->GetSafeHwnd(), &p);
          ::ScreenToClient(d->GetSafeHwnd(), &p);
          rows.push_back(shown.At(p.x, p.y));
        }
        Key(NameFieldOf(d), VK_ESCAPE);
      },
  });
  EXPECT_EQ(outcome.result, IDCANCEL);
  EXPECT_EQ(folderShown, m_folder.path());
  // The folders come first, then the names matching *.kql. The hidden file and c.txt are left out,
  // the bad byte shows as '?', and the Chinese name is in code page 936.
  const std::vector<std::string> tessin = {"sub/", "Zed/", "a.kql", "b.kql", "bad?.kql", Gbk("中文.kql")};
  EXPECT_EQ(tessinFiles, tessin);
  const std::vector<std::string> all = {"sub/", "Zed/", "a.kql", "b.kql", "bad?.kql", "c.txt", Gbk("中文.kql")};
  EXPECT_EQ(allFiles, all);
  EXPECT_EQ(innerFolderShown, m_folder.Path("sub"));
  EXPECT_EQ(innerFiles, std::vector<std::string>{"inner.kql"});
  EXPECT_EQ(folderAfterBackspace, m_folder.path());
  EXPECT_EQ(afterBackspace, all) << "the filter chosen stays";
  const std::vector<COLORREF> painted = {RGB(0, 120, 215), RGB(255, 255, 255)};
  // Coming back up, the folder just left is the selected row, and that is row 0.
  EXPECT_EQ(rows, painted) << "the folder just left is selected";
}

TEST_F(InteractiveFiles, AFileIsOpenedByItsOwnBytesFromTheListOrTheNameField) {
  struct Case {
    const char* name;
    std::vector<std::function<void()>> steps;
    INT_PTR result;
    std::string path;
  };
  // Both helpers look the control up afresh each time they are called, because a step runs after
  // the dialog has changed folders.
  auto list = [] { return FolderListOf(FileDialogShown()); };
  auto field = [] { return NameFieldOf(FileDialogShown()); };
  // Under the *.kql filter, row 4 is "bad?.kql" (after sub/, Zed/, a.kql and b.kql), and the last
  // row is the Chinese name. The result must be the file's own bytes, not the text the list
  // displays.
  const Case cases[] = {
      {"a double click on the name that is no UTF-8", {[=] { ClickRow(list(), 4, true); }}, IDOK,
       m_folder.Path(kBadName)},
      {"End in the list, then Enter: the Chinese name",
       {[=] {
         // End selects the last row and Enter opens it.
         Key(list()->GetSafeHwnd(), VK_END);
         Key(list()->GetSafeHwnd(), VK_RETURN);
       }},
       IDOK, m_folder.Path(kChineseName)},
      {"Enter on a folder goes into it, then a double click opens",
       {[=] {
          // Enter on a folder goes into it instead of closing the dialog; the next step then finds
          // inner.kql at row 0 inside sub.
          ClickRow(list(), 0, false);
          Key(list()->GetSafeHwnd(), VK_RETURN);
        },
        [=] { ClickRow(list(), 0, true); }},
       IDOK, m_folder.Path("sub/inner.kql")},
      {"a path typed",
       {[=] {
         // A typed path is taken relative to the folder the dialog shows.
         TypeInto(field(), "sub/inner.kql");
         Key(field(), VK_RETURN);
       }},
       IDOK, m_folder.Path("sub/inner.kql")},
      {"a folder typed, then a name without its extension",
       {[=] {
          // Enter on a typed folder name goes into that folder.
          TypeInto(field(), "sub");
          Key(field(), VK_RETURN);
        },
        [=] {
          // The name has no extension, so the default extension "kql" is added before the file is
          // looked for.
          TypeInto(field(), "inner");
          Key(field(), VK_RETURN);
        }},
       IDOK, m_folder.Path("sub/inner.kql")},
      {"a Chinese name typed", {[=] {
         TypeInto(field(), Gbk("中文.kql"));
         Key(field(), VK_RETURN);
       }},
       IDOK, m_folder.Path(kChineseName)},
      {"the up button, then the folder's name typed",
       {[=] { Click(ChildOf(FileDialogShown(), "Button")->GetSafeHwnd()); },
        [=] {
          // After the up button the dialog shows the parent folder, so the test folder's last
          // component is typed in front of the file name; for a folder path "/t/F" that gives
          // "F/a.kql".
          const std::string folder = m_folder.path();
          Click(field());  // the focus back from the button
          TypeInto(field(), folder.substr(folder.rfind('/') + 1) + "/a.kql");
          Key(field(), VK_RETURN);
        }},
       IDOK, m_folder.Path("a.kql")},
      {"a double click below the last item opens nothing",
       {[=] {
         // Row 2 is a.kql, and row 8 lies past the last of the six rows. The single click alone
         // does not open a.kql, and the double click in the empty space opens nothing, so Escape
         // cancels with an empty path.
         ClickRow(list(), 2, false);
         ClickRow(list(), 8, true);
         Key(field(), VK_ESCAPE);
       }},
       IDCANCEL, ""},
      {"Cancel", {[=] { Click(FileDialogShown()->GetDlgItem(IDCANCEL)->GetSafeHwnd()); }}, IDCANCEL, ""},
  };
  // Every case runs in open mode from the test folder, and the owner has to be enabled again after
  // each one.
  for (const Case& c : cases) {
    const Outcome outcome = Run(TRUE, c.steps);
    EXPECT_EQ(outcome.result, c.result) << c.name;
    EXPECT_EQ(outcome.path, c.path) << c.name;
    EXPECT_TRUE(m_owner.IsWindowEnabled()) << c.name;
  }
}

// More files than the list has rows: the list turns to show the one the
// keys select, and the wheel turns it.
TEST_F(InteractiveFiles, AFolderLongerThanTheListTurnsWithTheKeysAndTheWheel) {
  // A separate folder, so that only these 40 files are listed.
  testsupport::TempFolder many("InteractiveMany-");
  ASSERT_TRUE(many.ok());
  // The numbers are zero-padded, so the names sort in number order: name(7) is "f07.kql", and
  // name(39) comes last.
  auto name = [](int i) {
    char text[24];
    std::snprintf(text, sizeof text, "f%02d.kql", i);
    return std::string(text);
  };
  for (int i = 0; i < 40; ++i) std::ofstream(many.Path(name(i))) << "x";
  std::vector<std::string> atStart, atEnd, afterWheel, afterHome;
  auto list = [] { return FolderListOf(FileDialogShown()); };
  const Outcome outcome = Run(TRUE,
                              {[&] {
                                 atStart = ItemsOf(list());
                                 Key(list()->GetSafeHwnd(), VK_END);
                               },
                               [&] {
                                 atEnd = ItemsOf(list());
                                 // The high word of wParam carries the wheel delta; +120 is one
                                 // notch away from the user, which is expected to turn the list
                                 // back by three rows.
                                 PostMessage(list()->GetSafeHwnd(), WM_MOUSEWHEEL, MAKELONG(0, 120), 0);
                               },
                               [&] {
                                 afterWheel = ItemsOf(list());
                                 Key(list()->GetSafeHwnd(), VK_HOME);
                               },
                               [&] {
                                 afterHome = ItemsOf(list());
                                 Key(list()->GetSafeHwnd(), VK_END);
                                 // The End key selected f39, which put its name in the name field,
                                 // so Enter there opens it.
                                 Key(NameFieldOf(FileDialogShown()), VK_RETURN);
                               }},
                              many.path());
  // ItemsOf returns only the visible rows, so its size at the start is the number of rows the list
  // shows.
  const int rows = static_cast<int>(atStart.size());
  ASSERT_GT(rows, 3);
  ASSERT_LT(rows, 40);
  EXPECT_EQ(atStart.front(), name(0));
  ASSERT_EQ(atEnd.size(), atStart.size());
  // With 10 visible rows, End shows f30 to f39.
  EXPECT_EQ(atEnd.front(), name(40 - rows));
  EXPECT_EQ(atEnd.back(), name(39));
  ASSERT_FALSE(afterWheel.empty());
  // With 10 visible rows, one notch turns the list back three rows, so f27 is at the top.
  EXPECT_EQ(afterWheel.front(), name(40 - rows - 3));
  EXPECT_EQ(afterHome, atStart);
  EXPECT_EQ(outcome.result, IDOK);
  EXPECT_EQ(outcome.path, many.Path(name(39)));
}

TEST_F(InteractiveFiles, SavingAddsTheExtensionAndAsksBeforeReplacingAFile) {
  std::string question, fieldAgain, folderAgain;
  auto field = [] { return NameFieldOf(FileDialogShown()); };
  // "a" gets the default extension and becomes a.kql, which exists, so with OFN_OVERWRITEPROMPT a
  // question box comes up.
  auto typeA = [=] {
    TypeInto(field(), "a");
    Key(field(), VK_RETURN);
  };
  // The question's text, as the message box shows it.
  auto readQuestion = [&] { question = ChildOf(FileDialogShown(), "Static")->GetWindowText(); };
  struct Case {
    const char* name;
    std::vector<std::function<void()>> steps;
    INT_PTR result;
    std::string path;
    bool asked;
  };
  // A new name saves at once with .kql added. Yes on the question, its default button, saves over
  // a.kql. No (Tab, then Space) goes back to the dialog, where the last step records the field and
  // the folder before cancelling.
  const Case cases[] = {
      {"a new name",
       {[=] {
         TypeInto(field(), "new");
         Key(field(), VK_RETURN);
       }},
       IDOK, m_folder.Path("new.kql"), false},
      {"an existing name, answered Yes", {typeA, readQuestion, [] { Key(::GetFocus(), VK_RETURN); }}, IDOK,
       m_folder.Path("a.kql"), true},
      {"an existing name, answered No: asked again where it was, then cancelled",
       {typeA, readQuestion, [] { Key(::GetFocus(), VK_TAB); }, [] { Key(::GetFocus(), VK_SPACE); },
        [&] {
          // Once the question is answered No, the focus is back in the name field, which now holds
          // the name with its extension.
          fieldAgain = CWnd::GetFocus()->GetWindowText();
          folderAgain = FolderShownIn(FileDialogShown());
          Key(::GetFocus(), VK_ESCAPE);
        }},
       IDCANCEL, "", true},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a case without a question expects "" instead of finding the
    // previous text.
    question.clear();
    const Outcome outcome = Run(FALSE, c.steps);
    EXPECT_EQ(outcome.result, c.result) << c.name;
    EXPECT_EQ(outcome.path, c.path) << c.name;
    // The question is the full path followed by a fixed sentence, both in code page 936.
    EXPECT_EQ(question, c.asked ? m_folder.Path("a.kql") + Gbk(" 已存在。\n要替换它吗？") : "") << c.name;
  }
  // Only the No case sets these two values.
  EXPECT_EQ(fieldAgain, "a.kql");
  EXPECT_EQ(folderAgain, m_folder.path());
}

// The preview's tool bar answers the mouse as the program's loop hands it
// the messages: a press and a release over a button click it, a release
// away from it does not.
TEST_F(Interactive, ThePreviewsButtonsAreClickedWithTheMouse) {
  BandsView view;
  ASSERT_TRUE(view.Create("BandsView", "", WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 0));
  const auto gbk = [](const char* utf8) { return PlatformUtf8ToCodePage(utf8, 936); };
  view.SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
  Pump();
  ASSERT_NE(view.GetPrintPreview(), nullptr);
  CWnd* window = CWnd::GetFocus();
  ASSERT_NE(window, nullptr);
  const HWND shown = window->GetSafeHwnd();
  // The button is found by its caption in code page 936; a caption with no match gives nullptr,
  // which the loop below asserts against.
  const auto button = [&](const char* utf8) -> HWND {
    for (CWnd* child : window->GetChildren())
      if (child->GetWindowText() == gbk(utf8)) return child->GetSafeHwnd();
    return nullptr;
  };
  // The messages as the loop takes them: each walks the windows' own
  // translation first.
  const auto route = [] {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) PlatformRouteMessage(&msg);
  };
  struct Case {
    const char* press;
    POINT release;  // in the button
    const char* title;
  };
  // The second case releases 5 pixels to the left of the button, so the page stays at 2; the third
  // goes back to page 1.
  const Case cases[] = {
      {"下一页(N)", POINT{5, 5}, "打印预览 - 第 2 页"},
      {"下一页(N)", POINT{-5, 5}, "打印预览 - 第 2 页"},
      {"上一页(V)", POINT{5, 5}, "打印预览 - 第 1 页"},
  };
  for (const Case& c : cases) {
    const HWND b = button(c.press);
    ASSERT_NE(b, nullptr) << c.press;
    PostMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(5, 5));
    // Each coordinate goes through WORD before MAKELONG, so x = -5 is packed as 0xFFFB and the
    // window reads it back as -5.
    PostMessage(b, WM_LBUTTONUP, 0, MAKELONG(static_cast<WORD>(c.release.x), static_cast<WORD>(c.release.y)));
    route();
    EXPECT_EQ(window->GetWindowText(), gbk(c.title)) << c.press << " " << c.release.x;
  }
  // The close button ends the preview in the same way the keys did.
  PostMessage(button("关闭(C)"), WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(5, 5));
  PostMessage(button("关闭(C)"), WM_LBUTTONUP, 0, MAKELONG(5, 5));
  route();
  EXPECT_EQ(view.GetPrintPreview(), nullptr);
  EXPECT_FALSE(IsWindow(shown));
  view.DestroyWindow();
}

// Three passes over the same view, ended by the close button, the print button and Escape; in each
// pass every button is pressed and the titles and enabled states are checked after each press.
TEST_F(Interactive, EachButtonOfThePreviewsToolBarChangesItsState) {
  PlatformScriptedDialogs dialogs;  // the print dialog the print button leads to is cancelled
  // A screen of 800 by 600, where a window the page's shape at most of its
  // height would be narrower than the tool bar.
  struct SmallScreen {
    // The fields give 96 by 96 dots per inch, an 800 by 600 screen and 32 bits of colour. Holding
    // them in an object means the destructor restores the default screen even when an ASSERT
    // leaves the test early.
    SmallScreen() {
      const PlatformDeviceCaps caps{96, 96, 800, 600, 32};
      PlatformSetScreenCaps(&caps);
    }
    ~SmallScreen() { PlatformSetScreenCaps(nullptr); }
  } smallScreen;
  BandsView view;
  ASSERT_TRUE(view.Create("BandsView", "", WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 0));
  const auto gbk = [](const char* utf8) { return PlatformUtf8ToCodePage(utf8, 936); };
  const auto title = [&](const char* pages) { return gbk((std::string("打印预览 - 第 ") + pages + " 页").c_str()); };
  // The print pass counts on the scripted dialogs cancelling the print dialog, so nothing blocks,
  // and it is expected to raise `printed` by exactly one.
  for (const char* last : {"关闭(C)", "打印(P)...", "Esc"}) {
    view.SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    Pump();
    ASSERT_NE(view.GetPrintPreview(), nullptr);
    CWnd* window = CWnd::GetFocus();
    ASSERT_NE(window, nullptr);
    const HWND shown = window->GetSafeHwnd();
    const auto button = [&](const char* utf8) -> CButton* {
      for (CWnd* child : window->GetChildren())
        if (child->GetWindowText() == gbk(utf8)) return DYNAMIC_DOWNCAST(CButton, child);
      return nullptr;
    };
    // How wide the page's black band is drawn: the scale it is shown at.
    const auto pageArea = [&] {
      window->UpdateWindow();
      const PlatformPixels p = PlatformGetComposedPixels(shown);
      // Below the tool bar the first row with any black is the top of the band, and its count of
      // black pixels is the band's width as shown, which grows with the zoom.
      for (int y = 30; y < p.height; ++y) {  // below the tool bar
        int black = 0;
        for (int x = 0; x < p.width; ++x) black += p.At(x, y) == RGB(0, 0, 0) ? 1 : 0;
        if (black > 0) return black;
      }
      return 0;
    };
    // The pages side by side: the runs of white across the window's middle.
    const auto pagesAcross = [&] {
      window->UpdateWindow();
      const PlatformPixels p = PlatformGetComposedPixels(shown);
      // Counts the places where a run of white starts along the middle row: one page gives 1, two
      // pages with grey between them give 2.
      int runs = 0;
      bool in = false;
      const int y = p.height / 2;
      for (int x = 0; x < p.width; ++x) {
        const bool white = p.At(x, y) == RGB(255, 255, 255);
        if (white && !in) ++runs;
        in = white;
      }
      return runs;
    };
    std::vector<std::string> names;
    RECT client;
    window->GetClientRect(&client);
    // Every child lies within the top 28 pixels and inside the client width; on the 800 by 600
    // screen this holds only if the window is made at least as wide as its tool bar.
    for (CWnd* child : window->GetChildren()) {
      RECT r;
      child->GetWindowRect(&r);
      window->ScreenToClient(&r);
      EXPECT_LE(r.bottom, 28);  // along the window's top
      EXPECT_LE(r.right, client.right) << "the window is as wide as its tool bar";
      names.push_back(child->GetWindowText());
    }
    // These seven captions appear in this order when the preview opens.
    EXPECT_EQ(names, (std::vector<std::string>{gbk("打印(P)..."), gbk("下一页(N)"), gbk("上一页(V)"), gbk("两页(T)"),
                                               gbk("放大(I)"), gbk("缩小(O)"), gbk("关闭(C)")}));
    // On page 1 at the smallest zoom, the previous-page and zoom-out buttons start disabled.
    EXPECT_FALSE(button("上一页(V)")->IsWindowEnabled());
    EXPECT_FALSE(button("缩小(O)")->IsWindowEnabled());
    const int onePage = pageArea();
    struct Step {
      const char* press;
      std::string title;
      bool nextEnabled;
    };
    // After 两页(T) a button captioned 一页(O) is found, which brings back single pages. On two pages
    // from page 2 the title is "2-3" and next is disabled; going back one page gives "1-2".
    const std::vector<Step> steps{
        {"下一页(N)", title("2"), true},
        {"下一页(N)", title("3"), false},  // the last page
        {"上一页(V)", title("2"), true},
        {"两页(T)", title("2-3"), false},
        {"上一页(V)", title("1-2"), true},
        {"一页(O)", title("1"), true},
    };
    for (const Step& st : steps) {
      CButton* b = button(st.press);
      ASSERT_NE(b, nullptr) << st.press;
      // The title and the next button's state are checked right after Click returns, so the press
      // has to take effect before Click returns.
      b->Click();
      EXPECT_EQ(window->GetWindowText(), st.title) << st.press;
      EXPECT_EQ(button("下一页(N)")->IsWindowEnabled() != FALSE, st.nextEnabled) << st.press;
    }
    // Two pages stand side by side; zooming in shows more of one, zooming
    // out as much as before.
    EXPECT_EQ(pagesAcross(), 1);
    button("两页(T)")->Click();
    EXPECT_EQ(pagesAcross(), 2);
    button("一页(O)")->Click();
    EXPECT_EQ(pageArea(), onePage);
    button("放大(I)")->Click();
    EXPECT_GT(pageArea(), onePage * 3 / 2);  // twice as wide, as far as the window shows
    EXPECT_TRUE(button("缩小(O)")->IsWindowEnabled());
    // After two steps in, zooming in is disabled, and two steps out bring back the starting width
    // with zoom-out disabled again.
    button("放大(I)")->Click();
    EXPECT_FALSE(button("放大(I)")->IsWindowEnabled());
    button("缩小(O)")->Click();
    button("缩小(O)")->Click();
    EXPECT_EQ(pageArea(), onePage);
    EXPECT_FALSE(button("缩小(O)")->IsWindowEnabled());

    // Read just before the last action, so that only a print started by this action is counted.
    const int printedBefore = view.printed;
    if (std::string(last) == "Esc") {
      PostMessage(shown, WM_KEYDOWN, VK_ESCAPE, 1);
    } else {
      button(last)->Click();
    }
    Pump();
    EXPECT_EQ(view.GetPrintPreview(), nullptr) << last;
    EXPECT_FALSE(IsWindow(shown)) << last;
    // Only the print button reaches OnPreparePrinting outside a preview; the close button and
    // Escape add nothing.
    EXPECT_EQ(view.printed - printedBefore, std::string(last) == "打印(P)..." ? 1 : 0) << last;
  }
  // Three passes, three ends: the print button ended its preview as well.
  EXPECT_EQ(view.ended, 3);
  view.DestroyWindow();
}

}  // namespace
