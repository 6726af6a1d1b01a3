// A program's main frame from its resources (menu, accelerators, title),
// closing, size limits, dropped files and bar commands; the dropped-files
// block; the colour dialog; the form view.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/colordlg.h"
#include "platform/editctrl.h"
#include "platform/formview.h"
#include "platform/frame.h"
#include "platform/ime.h"
#include "platform/mouse.h"
#include "platform/msgloop.h"
#include "platform/msgbox.h"
#include "platform/statusbar.h"
#include "platform/stringtable.h"
#include "testing/FolderTest.h"

namespace {

// One id names the string, the menu, the accelerator table and the document template, which finds
// its resources by it.
const UINT kRes = 7300;
// The document template's fields, separated by newlines.
const PlatformStringEntry kStrings[] = {{kRes, "Prog\n\nProg\nProg Files (*.x)\n.x\nProg.Doc\nProg.Doc"}};
PLATFORM_STRING_TABLE(kStrings);
// The pop-up's items follow it up to the MF_END entry, which closes the list and is not counted:
// the pop-up holds four items, separator included, as the first test checks.
const PlatformMenuTemplateItem kMenuItems[] = {
    {MF_POPUP, 0, "文件(&F)"},          {MF_STRING, ID_FILE_NEW, "新建"}, {MF_STRING, ID_EDIT_UNDO, "撤消"},
    {MF_SEPARATOR, 0, nullptr},        {MF_STRING, ID_VIEW_TOOLBAR, "工具栏"},
    {MF_STRING | MF_END, 0, nullptr},
};
const PlatformMenuTemplate kMenu = {kRes, kMenuItems, sizeof kMenuItems / sizeof kMenuItems[0]};
PLATFORM_MENU_TEMPLATE(kMenu);
// Ctrl+N sends ID_FILE_NEW, which FrameApp's message map sends to OnNew.
const ACCEL kAccels[] = {{FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW}};
const PlatformAcceleratorTemplate kAccel = {kRes, kAccels, 1};
PLATFORM_ACCELERATOR_TEMPLATE(kAccel);

// Filled by the document and the application; SetUp clears it after making the first document, so
// a test sees only its own steps.
std::vector<std::string> g_log;
// What SaveModified answers; FALSE makes the closing test's first close be refused.
BOOL g_answer = TRUE;

class FrameDoc : public CDocument {
  DECLARE_DYNCREATE(FrameDoc)
 public:
  BOOL OnOpenDocument(LPCSTR path) override {
    g_log.push_back(std::string("open ") + path);
    return TRUE;
  }
  BOOL SaveModified() override {
    g_log.push_back("save modified?");
    return g_answer;
  }
};
IMPLEMENT_DYNCREATE(FrameDoc, CDocument)

class FrameView : public CView {
  DECLARE_DYNCREATE(FrameView)
};
IMPLEMENT_DYNCREATE(FrameView, CView)

class LimitedFrame : public CFrameWnd {
  DECLARE_DYNCREATE(LimitedFrame)
 public:
  // The bars are made after the base frame; failing either returns -1, which fails the frame's
  // creation.
  int OnCreate(LPCREATESTRUCT create) {
    if (CFrameWnd::OnCreate(create) == -1) return -1;
    if (!m_toolBar.Create(this) || !m_status.Create(this)) return -1;
    return 0;
  }
  // The minimum track size that the closing test reads back through WM_GETMINMAXINFO.
  void OnGetMinMaxInfo(MINMAXINFO* info) override { info->ptMinTrackSize = POINT{300, 200}; }
  CToolBar m_toolBar;
  CStatusBar m_status;
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(LimitedFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(LimitedFrame, CFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

class FrameApp : public CWinApp {
 public:
  // Registers one single-document template tying kRes to this document, frame and view, so
  // OpenDocumentFile(nullptr) makes all three.
  FrameApp() : CWinApp("Prog") {
    AddDocTemplate(new CSingleDocTemplate(kRes, RUNTIME_CLASS(FrameDoc), RUNTIME_CLASS(LimitedFrame),
                                          RUNTIME_CLASS(FrameView)));
  }
  // The closing test may already have destroyed the frame and cleared m_pMainWnd, hence the check.
  ~FrameApp() override {
    if (m_pMainWnd != nullptr) m_pMainWnd->DestroyWindow();
  }
  // Logs before OnFileNew, which asks the open document's SaveModified, so "file new" comes before
  // "save modified?".
  void OnNew() {
    g_log.push_back("file new");
    OnFileNew();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FrameApp, CWinApp)
ON_COMMAND(ID_FILE_NEW, OnNew)
END_MESSAGE_MAP()

class AppFrame : public testsupport::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    g_log.clear();
    g_answer = TRUE;
    // A null path makes a new untitled document together with its main frame.
    ASSERT_NE(m_app.OpenDocumentFile(nullptr), nullptr);
    m_frame = static_cast<LimitedFrame*>(m_app.m_pMainWnd);
    ASSERT_NE(m_frame, nullptr);
    // Drops what making the first document logged.
    g_log.clear();
  }
  FrameApp m_app;
  LimitedFrame* m_frame = nullptr;
};

}  // namespace

TEST_F(AppFrame, ResourcesGiveMenuAcceleratorsAndTitle) {
  HMENU menu = m_frame->GetMenu();
  ASSERT_TRUE(IsMenu(menu));
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 4);
  // A new document's title is the untitled string followed by " - Prog".
  EXPECT_EQ(m_frame->GetWindowText(), AfxLoadFrameworkString(AFX_IDS_UNTITLED) + " - Prog");

  // Ctrl+N reaches the application through the frame's table.
  PlatformSetKeyState(VK_CONTROL, TRUE);
  MSG msg{};
  // The key is addressed to the view; routing still finds the frame's accelerator table and
  // reaches the application's command.
  msg.hwnd = m_frame->GetActiveView()->GetSafeHwnd();
  msg.message = WM_KEYDOWN;
  msg.wParam = 'N';
  EXPECT_TRUE(PlatformRouteMessage(&msg));
  PlatformSetKeyState(VK_CONTROL, FALSE);
  EXPECT_EQ(g_log, (std::vector<std::string>{"file new", "save modified?"}));

  // The pop-up's update: nobody handles Undo, the bar command is checked.
  m_frame->OnInitMenuPopup(GetSubMenu(menu, 0));
  EXPECT_EQ(GetMenuState(menu, ID_EDIT_UNDO, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, ID_FILE_NEW, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(GetMenuState(menu, ID_VIEW_TOOLBAR, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));

  // The bar commands hide and show the bars.
  m_frame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
  EXPECT_FALSE(m_frame->m_toolBar.IsWindowVisible());
  m_frame->OnInitMenuPopup(GetSubMenu(menu, 0));
  EXPECT_EQ(GetMenuState(menu, ID_VIEW_TOOLBAR, MF_BYCOMMAND) & MF_CHECKED, 0u);
  m_frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
  EXPECT_FALSE(m_frame->m_status.IsWindowVisible());
  m_frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
  EXPECT_TRUE(m_frame->m_status.IsWindowVisible());

  // A new menu replaces the old, which the caller owns.
  HMENU old = m_frame->SetMenu(nullptr);
  EXPECT_EQ(old, menu);
  EXPECT_EQ(m_frame->GetMenu(), nullptr);
  DestroyMenu(old);
}

TEST_F(AppFrame, CloseAsksTheDocumentAndLimitsComeFromTheFrame) {
  MINMAXINFO info{};
  m_frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 300);
  EXPECT_EQ(info.ptMinTrackSize.y, 200);

  // SaveModified refuses, so the close stops and the frame's window stays.
  g_answer = FALSE;
  m_frame->SendMessage(WM_CLOSE);
  EXPECT_TRUE(IsWindow(m_frame->GetSafeHwnd()));
  g_answer = TRUE;
  m_frame->SendMessage(WM_CLOSE);
  // An accepted close destroys the frame and clears the application's main window.
  EXPECT_EQ(m_app.m_pMainWnd, nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"save modified?", "save modified?"}));
}

TEST_F(AppFrame, DroppedFilesOpenWhenAcceptedAndOddNamesAreSkipped) {
  const std::string file = Path("d.x");
  std::ofstream(file) << "x";
  ::mkdir(Path("folder").c_str(), 0700);
  // A frame takes no drops until DragAcceptFiles says that it accepts them.
  EXPECT_FALSE(PlatformDropFiles(m_frame, {file}, POINT{1, 2})) << "not accepting files yet";
  DragAcceptFiles(m_frame->GetSafeHwnd(), TRUE);
  // The folder and the missing file are skipped; only the real file is opened, after the document
  // has been asked to save.
  EXPECT_TRUE(PlatformDropFiles(m_frame, {Path("folder"), Path("missing.x"), file}, POINT{1, 2}));
  EXPECT_EQ(g_log, (std::vector<std::string>{"save modified?", "open " + file}));
  // The title follows the document that was opened.
  EXPECT_EQ(m_frame->GetWindowText(), "d.x - Prog");
}

// Whatever window said it accepts files, the next window made in its place
// accepts none until it says so itself.
TEST_F(AppFrame, AWindowThatGoesStopsAcceptingFiles) {
  CWnd child;
  ASSERT_TRUE(child.Create("Pane", "", WS_CHILD, RECT{0, 0, 1, 1}, m_frame, 7));
  DragAcceptFiles(child.GetSafeHwnd(), TRUE);
  EXPECT_TRUE(PlatformAcceptsFiles(child.GetSafeHwnd()));
  child.DestroyWindow();
  // The new window reuses id 7 and the same parent, so only the destroyed window's own
  // registration could carry over.
  ASSERT_TRUE(child.Create("Pane", "", WS_CHILD, RECT{0, 0, 1, 1}, m_frame, 7));
  EXPECT_FALSE(PlatformAcceptsFiles(child.GetSafeHwnd()));
  child.DestroyWindow();
}

// A click gives the keyboard to the window clicked where that window takes
// it: a view and an edit do, a tool bar does not.
TEST_F(AppFrame, AClickMovesTheFocusToTheViewOrEditClickedButNotToTheToolBar) {
  CView* view = m_frame->GetActiveView();
  ASSERT_NE(view, nullptr);
  CEdit editControl;
  CEdit* edit = &editControl;
  ASSERT_TRUE(edit->Create("Edit", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 40, 20}, m_frame, 301));
  struct Step {
    const char* clicked;
    CWnd* window;
    CWnd* focus;  // afterwards
  };
  // A click on the tool bar leaves the keyboard where it was, whether that was the edit or the
  // view.
  const Step steps[] = {
      {"edit", edit, edit},
      {"tool bar", &m_frame->m_toolBar, edit},
      {"view", view, view},
      {"tool bar again", &m_frame->m_toolBar, view},
      {"edit again", edit, edit},
      {"view again", view, view},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.clicked);
    PlatformMouseClick(s.window->GetSafeHwnd(), POINT{3, 3}, 0);
    EXPECT_EQ(GetFocus(), s.focus->GetSafeHwnd());
  }
  // A second view of the frame becomes the active one when clicked.
  FrameView other;
  // A second view of the same frame, not the one the document template made.
  ASSERT_TRUE(other.Create("View", nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, m_frame, 302));
  PlatformMouseClick(other.GetSafeHwnd(), POINT{3, 3}, 0);
  EXPECT_EQ(m_frame->GetActiveView(), &other);
  EXPECT_EQ(GetFocus(), other.GetSafeHwnd());
  // The first view becomes active again before the second is destroyed.
  m_frame->SetActiveView(view, FALSE);
  other.DestroyWindow();
  edit->DestroyWindow();
}

namespace {

// A window that answers WM_MOUSEACTIVATE with `answer` (0: passes it on as
// the default does) and logs the presses that reach it.
class Answering : public CWnd {
 public:
  // Zero leaves WM_MOUSEACTIVATE to CWnd::WindowProc.
  LRESULT answer = 0;
  std::vector<std::string> log;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MOUSEACTIVATE) {
      // The high word of lParam carries the mouse message that caused the question, logged so the
      // test can check it.
      log.push_back("activate? " + std::to_string(HIWORD(lParam)));
      if (answer != 0) return answer;
    }
    if (message == WM_LBUTTONDOWN) log.push_back("down");
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

TEST(MouseActivate, TheAnswerSaysWhetherTheTopWindowActivatesAndThePressArrives) {
  struct Case {
    LRESULT child, top;  // 0: no answer of its own
    bool activated, arrives;
  };
  // child and top are each window's own answer (0 for none); activated says whether the focus
  // moves to the top window, and arrives says whether WM_LBUTTONDOWN reaches the child.
  const Case cases[] = {
      {MA_ACTIVATE, 0, true, true},
      {MA_ACTIVATEANDEAT, 0, true, false},
      {MA_NOACTIVATE, 0, false, true},
      {MA_NOACTIVATEANDEAT, 0, false, false},
      // Without an answer of its own the child gives its parent's.
      {0, 0, true, true},
      {0, MA_NOACTIVATEANDEAT, false, false},
      {0, MA_ACTIVATEANDEAT, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.child) + " " + std::to_string(c.top));
    // Fresh windows for each case, so no answer or log carries over.
    CWnd elsewhere;
    Answering top, child;
    ASSERT_TRUE(elsewhere.Create("Pane", "", WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, 0));
    ASSERT_TRUE(top.Create("Frame", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
    ASSERT_TRUE(child.Create("Pane", "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, &top, 1));
    child.answer = c.child;
    top.answer = c.top;
    // The focus starts elsewhere, so a focus on top afterwards shows that the press activated it.
    elsewhere.SetFocus();
    PlatformMouseDown(child.GetSafeHwnd(), POINT{2, 2}, 0);
    const std::string asked = "activate? " + std::to_string(WM_LBUTTONDOWN);
    std::vector<std::string> log{asked};
    if (c.arrives) log.push_back("down");
    EXPECT_EQ(child.log, log);
    // The top window is asked only when the child has no answer of its own.
    EXPECT_EQ(top.log, c.child == 0 ? std::vector<std::string>{asked} : std::vector<std::string>{});
    EXPECT_EQ(GetFocus(), c.activated ? top.GetSafeHwnd() : elsewhere.GetSafeHwnd());
    PlatformMouseUp(child.GetSafeHwnd(), POINT{2, 2}, 0);
    // A click on the top-level window itself asks nothing, nor does one in
    // a disabled window (as a modal dialog's owner is).
    top.log.clear();
    PlatformMouseDown(top.GetSafeHwnd(), POINT{80, 80}, 0);
    EXPECT_EQ(top.log, (std::vector<std::string>{"down"}));
    PlatformMouseUp(top.GetSafeHwnd(), POINT{80, 80}, 0);
    // With its top window disabled, the child is not asked: the press still arrives and the focus
    // stays elsewhere.
    top.EnableWindow(FALSE);
    child.log.clear();
    elsewhere.SetFocus();
    PlatformMouseDown(child.GetSafeHwnd(), POINT{2, 2}, 0);
    EXPECT_EQ(child.log, (std::vector<std::string>{"down"}));
    EXPECT_EQ(GetFocus(), elsewhere.GetSafeHwnd());
    PlatformMouseUp(child.GetSafeHwnd(), POINT{2, 2}, 0);
  }
}

TEST(DropFiles, BlocksAreReadWithinTheirSize) {
  struct Case {
    const char* label;
    std::vector<BYTE> list;  // after the header
    DWORD offset;            // 0: right after the header
    BOOL wide;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"two names", {'a', 0, 'b', 'c', 0, 0}, 0, FALSE, {"a", "bc"}},
      {"empty list", {0}, 0, FALSE, {}},
      {"last name unterminated", {'a', 0, 'b', 'c'}, 0, FALSE, {"a"}},
      {"list without the final 0", {'a', 0}, 0, FALSE, {"a"}},
      {"offset inside the header", {'a', 0, 0}, 4, FALSE, {}},
      {"offset past the block", {'a', 0, 0}, 1000, FALSE, {}},
      {"wide names", {'a', 0, 0, 0, 0x2D, 0x4E, 0, 0, 0, 0}, 0, TRUE, {"a", "\xD6\xD0"}},
      {"wide name ending in an odd byte", {'a', 0, 'b'}, 0, TRUE, {}},
  };
  for (const Case& c : cases) {
    // The block holds exactly the header and the list, so any read past the list would leave the
    // block.
    const size_t size = sizeof(DROPFILES) + c.list.size();
    HGLOBAL block = GlobalAlloc(GHND, size);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    // The header's first field is the list's offset, followed by the drop point, the non-client
    // flag and whether the names are UTF-16.
    DROPFILES header{c.offset ? c.offset : static_cast<DWORD>(sizeof(DROPFILES)), {3, 4}, FALSE, c.wide};
    std::memcpy(bytes, &header, sizeof header);
    if (!c.list.empty()) std::memcpy(bytes + sizeof header, c.list.data(), c.list.size());
    GlobalUnlock(block);
    HDROP drop = reinterpret_cast<HDROP>(block);
    // Index 0xFFFFFFFF asks for the number of names.
    ASSERT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), c.names.size()) << c.label;
    for (UINT i = 0; i < c.names.size(); ++i) {
      char name[8];
      // Each expected name fits the 8-byte buffer; the return is the name's length without the
      // terminator.
      EXPECT_EQ(DragQueryFileA(drop, i, name, sizeof name), c.names[i].size()) << c.label;
      EXPECT_EQ(std::string(name), c.names[i]) << c.label;
    }
    // The index just past the last name gives 0.
    EXPECT_EQ(DragQueryFileA(drop, static_cast<UINT>(c.names.size()), nullptr, 0), 0u) << c.label;
    DragFinish(drop);
  }
  // A block too small for its header, and none at all.
  HGLOBAL tiny = GlobalAlloc(GHND, 3);
  EXPECT_EQ(DragQueryFileA(reinterpret_cast<HDROP>(tiny), 0xFFFFFFFFu, nullptr, 0), 0u);
  GlobalFree(tiny);
  EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
  // A name is cut to the buffer, and a point is read back.
  HDROP drop = PlatformMakeDrop({"/long/name"}, POINT{5, 6});
  char small[5];
  // A 5-byte buffer takes four characters and the terminator, and the return counts the four
  // characters copied.
  EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 4u);
  EXPECT_STREQ(small, "/lon");
  POINT p{};
  // The point given to PlatformMakeDrop comes back unchanged.
  EXPECT_TRUE(DragQueryPoint(drop, &p));
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 6);
  DragFinish(drop);
}

TEST(ColorDialog, ShowsTheInitialColourAndGivesTheChosenOne) {
  // Collects the message boxes the dialog shows; they are counted at the end.
  PlatformScriptedMessageBoxes boxes;
  PlatformScriptedDialogs dialogs;
  std::vector<std::string> shown;
  // The first script serves the first DoModal, and the second script serves the cancelled one.
  dialogs.Script([&](CDialog& d) {
    for (int id : {PLATFORM_IDC_COLOR_RED, PLATFORM_IDC_COLOR_GREEN, PLATFORM_IDC_COLOR_BLUE})
      shown.push_back(d.GetDlgItem(id)->GetWindowText());
    d.GetDlgItem(PLATFORM_IDC_COLOR_GREEN)->SetWindowText("256");
    // 256 is above a colour component's range, so OK is refused.
    PlatformClickButton(d, IDOK);  // refused: the dialog stays
    EXPECT_FALSE(d.IsEnded());
    // An empty field is refused as well.
    d.GetDlgItem(PLATFORM_IDC_COLOR_GREEN)->SetWindowText("");
    PlatformClickButton(d, IDOK);
    EXPECT_FALSE(d.IsEnded());
    d.GetDlgItem(PLATFORM_IDC_COLOR_RED)->SetWindowText("18");
    d.GetDlgItem(PLATFORM_IDC_COLOR_GREEN)->SetWindowText("52");
    d.GetDlgItem(PLATFORM_IDC_COLOR_BLUE)->SetWindowText("86");
    PlatformClickButton(d, IDOK);
  });
  dialogs.Script([&](CDialog& d) { PlatformClickButton(d, IDCANCEL); });

  CColorDialog dlg(RGB(255, 255, 255), CC_FULLOPEN);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shown, (std::vector<std::string>{"255", "255", "255"}));
  EXPECT_EQ(dlg.GetColor(), RGB(18, 52, 86));
  // One box for each refused OK.
  EXPECT_EQ(boxes.m_boxes.size(), 2u);

  CColorDialog cancelled(RGB(1, 2, 3));
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  // Cancel keeps the initial colour.
  EXPECT_EQ(cancelled.GetColor(), RGB(1, 2, 3));
}

TEST(ColorDialog, AFieldIsEditedByTheKeysAfterAClickOrTab) {
  // What the user does, delivered as the loop delivers it: a press at x in
  // the red field, a key at the focus (Shift held or not), or text typed.
  struct Step {
    // kPress clicks at x = value in the red field; kKey and kShiftKey press value at the focus
    // with Shift up or held; kType types text at the focus.
    enum { kPress, kKey, kShiftKey, kType } kind;
    int value;
    const char* text;
  };
  // Every case turns the red field's "255" into "240": the first selects everything and types over
  // it; in the second, the click at x=1 and Right leave the caret after the 2, two Deletes remove
  // "55", and "40" is typed; in the third, Shift+Tab returns to the field from the next one, and
  // typing replaces its text.
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"a click, Home, Shift+End and typing",
       {{Step::kPress, 40, nullptr}, {Step::kKey, VK_HOME, nullptr}, {Step::kShiftKey, VK_END, nullptr},
        {Step::kType, 0, "240"}}},
      {"a click, Right, Delete and typing",
       {{Step::kPress, 1, nullptr}, {Step::kKey, VK_RIGHT, nullptr}, {Step::kKey, VK_DELETE, nullptr},
        {Step::kKey, VK_DELETE, nullptr}, {Step::kType, 0, "40"}}},
      {"Tab into the field and typing",
       {{Step::kPress, 4, nullptr}, {Step::kKey, VK_TAB, nullptr}, {Step::kShiftKey, VK_TAB, nullptr},
        {Step::kType, 0, "240"}}},
  };
  for (const Case& c : cases) {
    PlatformScriptedMessageBoxes boxes;
    PlatformScriptedDialogs dialogs;
    std::string red;
    dialogs.Script([&](CDialog& d) {
      CWnd* field = d.GetDlgItem(PLATFORM_IDC_COLOR_RED);
      for (const Step& s : c.steps) {
        if (s.kind == Step::kPress) {
          for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP}) {
            // lParam holds x in its low word and y = 5 in its high word.
            MSG msg{field->GetSafeHwnd(), message, MK_LBUTTON, MAKELONG(s.value, 5), 0, {0, 0}, 0};
            PlatformDeliverMessage(&msg);
          }
        } else if (s.kind == Step::kType) {
          // Typing goes to whichever window has the focus by then.
          PlatformTypeText(::GetFocus(), s.text, static_cast<int>(std::strlen(s.text)));
        } else {
          // Shift is held for this key only and released right after.
          PlatformSetKeyState(VK_SHIFT, s.kind == Step::kShiftKey ? TRUE : FALSE);
          PlatformPressKeyAtFocus(static_cast<UINT>(s.value));
          PlatformSetKeyState(VK_SHIFT, FALSE);
        }
      }
      red = field->GetWindowText();
      // Enter at the focus ends the dialog with OK.
      PlatformPressKeyAtFocus(VK_RETURN);
    });
    CColorDialog dlg(RGB(255, 255, 255));
    EXPECT_EQ(dlg.DoModal(), IDOK) << c.what;
    EXPECT_EQ(red, "240") << c.what;
    EXPECT_EQ(dlg.GetColor(), RGB(240, 255, 255)) << c.what;
    // No message box appears, since 240 is in range.
    EXPECT_TRUE(boxes.m_boxes.empty()) << c.what;
  }
}

namespace {

const UINT kForm = 7310;
// Positions and sizes are in dialog units: the edit spans x 1 to 121, and the button sits below
// it.
const PlatformDialogItem kFormItems[] = {
    {"Edit", nullptr, 11, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 1, 0, 120, 41, nullptr},
    {"Button", "B", 12, WS_CHILD | WS_VISIBLE, 1, 42, 20, 10, nullptr},
};
const PlatformDialogTemplate kFormTemplate = {kForm, nullptr, WS_CHILD, 125, 47, kFormItems, 2};
PLATFORM_DIALOG_TEMPLATE(kFormTemplate);
const PlatformDialogItem kBadItems[] = {
    {"ActiveX", nullptr, 11, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, "{00000000-0000-0000-0000-00000000ABCD}"},
};
// A template whose only control has a class that nothing makes.
const PlatformDialogTemplate kBadTemplate = {kForm + 1, nullptr, WS_CHILD, 20, 20, kBadItems, 1};
PLATFORM_DIALOG_TEMPLATE(kBadTemplate);

class TestForm : public CFormView {
  DECLARE_DYNAMIC(TestForm)

 public:
  // Binding before Create makes the template's control 11 be m_edit itself.
  explicit TestForm(UINT id) : CFormView(id) { BindControl(11, &m_edit); }
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 11, m_text); }
  CEdit m_edit;
  std::string m_text = "hello";
};
IMPLEMENT_DYNAMIC(TestForm, CFormView)

}  // namespace

TEST(FormView, MakesTheTemplatesControlsWithItsWindow) {
  TestForm form(kForm);
  // Dialog units become pixels by 6/4 across and 13/8 down, so the 125 by 47 template gives 125 ×
  // 6 / 4 and 47 × 13 / 8 through MulDiv.
  EXPECT_EQ(form.GetTotalSize().cx, MulDiv(125, 6, 4));
  EXPECT_EQ(form.GetTotalSize().cy, MulDiv(47, 13, 8));
  ASSERT_TRUE(form.Create("View", nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 1));
  ASSERT_EQ(form.GetDlgItem(11), &form.m_edit) << "the bound object is the control";
  ASSERT_NE(form.GetDlgItem(12), nullptr);
  RECT r;
  form.m_edit.GetWindowRect(&r);
  // The edit's left and right edges, 1 and 1 + 120 units, are scaled the same way.
  EXPECT_EQ(r.left, MulDiv(1, 6, 4));
  EXPECT_EQ(r.right, MulDiv(121, 6, 4));
  // OnInitialUpdate sends m_text to the edit; UpdateData(TRUE) below reads the edit back into
  // m_text.
  form.OnInitialUpdate();
  EXPECT_EQ(form.m_edit.GetWindowText(), "hello");
  form.m_edit.SetWindowText("typed");
  EXPECT_TRUE(form.UpdateData(TRUE));
  EXPECT_EQ(form.m_text, "typed");

  // A control that cannot be made (an unregistered class) fails the view.
  TestForm bad(kForm + 1);
  EXPECT_FALSE(bad.Create("View", nullptr, WS_CHILD, RECT{0, 0, 10, 10}, nullptr, 2));
  TestForm none(999);
  // No template has id 999, so the view cannot be made.
  EXPECT_FALSE(none.Create("View", nullptr, WS_CHILD, RECT{0, 0, 10, 10}, nullptr, 3));
}
