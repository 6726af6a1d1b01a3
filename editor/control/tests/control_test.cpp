// The editor control's document, frame and view inside a control, made by a
// test host through the component layer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kesmo/ActiveXDocControl.h"
#include "kesmo/ControlFrame.h"
#include "kesmo/ControlModule.h"
#include "kesmo/VersionDiffViewer.h"
#include "kesmo/VkWEditDoc.h"
#include "kesmo/VkWTextView.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/msgloop.h"
#include "testing/TempFolder.h"
#include "zentor/VkCode.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteWholeFile;

const CLSID kTestControlClsid = {0x3C0E5D11, 0x7A42, 0x4B19, {0x8E, 0x6D, 0x10, 0x2F, 0xA7, 0x55, 0xC3, 0x0B}};

// The control a test host makes: the edit document in the control's frame.
class CTestControl : public CActiveXDocControl {
 public:
  CTestControl() {
    KesmoModuleStart();
    SetDocTemplate(new CControlDocTemplate(RUNTIME_CLASS(CVkWEditDoc), RUNTIME_CLASS(CMainFrame),
                                           RUNTIME_CLASS(CVkWTextView)));
  }
  static IUnknown* Make() { return static_cast<CTestControl*>(new CTestControl)->GetIDispatch(FALSE); }

  int OnCreate(LPCREATESTRUCT create) {
    // A module that could not start makes no control window.
    if (!KesmoModuleStarted()) return -1;
    return CActiveXDocControl::OnCreate(create);
  }

  CMainFrame* Frame() const { return DYNAMIC_DOWNCAST(CMainFrame, GetDocFrame()); }
  CVkWTextView* View() const {
    CFrameWnd* frame = GetDocFrame();
    return frame ? DYNAMIC_DOWNCAST(CVkWTextView, frame->GetActiveView()) : nullptr;
  }
  CVkWEditDoc* Doc() const {
    CVkWTextView* view = View();
    return view ? DYNAMIC_DOWNCAST(CVkWEditDoc, view->GetDocument()) : nullptr;
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestControl, CActiveXDocControl)
ON_WM_CREATE()
END_MESSAGE_MAP()

// The class object, registered once for the program.
void RegisterTestControl() {
  static const HRESULT registered = [] {
    DWORD cookie = 0;
    return KesmoRegisterControlClass(kTestControlClsid, &CTestControl::Make, &cookie);
  }();
  ASSERT_EQ(registered, S_OK);
}

// A host: a top-level window with a site for the control.
struct TestHost {
  CWnd window;
  CWnd site;
  TestHost(int width = 300, int height = 200) {
    RegisterTestControl();
    window.Create("Host", "", WS_VISIBLE, RECT{0, 0, 640, 480}, nullptr, 0);
    ok = site.CreateControl(kTestControlClsid, "", WS_CHILD | WS_VISIBLE, RECT{10, 20, 10 + width, 20 + height},
                            &window, 100);
  }
  CTestControl* Control() const { return dynamic_cast<CTestControl*>(site.GetHostedWindow()); }
  // The control's frame with its tool bar and status bar shown.
  CMainFrame* FrameWithBars() const {
    CMainFrame* frame = Control() ? Control()->Frame() : nullptr;
    if (frame != nullptr) {
      frame->ShowControlBar(&frame->GetToolBar(), TRUE, FALSE);
      frame->ShowControlBar(&frame->GetStatusBar(), TRUE, FALSE);
    }
    return frame;
  }
  bool ok = false;
};

RECT RectOf(const CWnd* w) {
  RECT r;
  w->GetWindowRect(&r);
  return r;
}
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Takes and routes every message due, as the host's loop would.
void Pump() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) PlatformRouteMessage(&msg);
}

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformResetMessageLoop();
    PlatformReleaseAllKeys();
    ASSERT_EQ(1, VkCodeIsLibraryReady());
  }
  void TearDown() override {
    PlatformResetMessageLoop();
    PlatformReleaseAllKeys();
  }
};

TEST_F(ControlTest, AHostMakesTheControlWithItsDocumentFrameAndViewByClassId) {
  TestHost host;
  ASSERT_TRUE(host.ok);
  CTestControl* control = host.Control();
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(SameRect(RectOf(control), RECT{0, 0, 300, 200}));
  EXPECT_EQ(control->GetBorderStyle(), 1);
  EXPECT_TRUE(control->IsInPlaceActive());

  CMainFrame* frame = control->Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetParent(), control);
  EXPECT_TRUE(SameRect(RectOf(frame), RECT{0, 0, 300, 200}));
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(frame->GetStyle() & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(frame->GetStyle() & (WS_THICKFRAME | WS_BORDER), 0u);
  EXPECT_EQ(frame->GetExStyle() & 0x20300u, 0u) << "the frame's own client edge is taken off";
  EXPECT_EQ(frame->GetWindowText(), "");

  ASSERT_NE(control->View(), nullptr);
  ASSERT_NE(control->Doc(), nullptr);
  EXPECT_EQ(control->Doc()->GetTitle(), AfxLoadFrameworkString(AFX_IDS_UNTITLED));
  EXPECT_EQ(control->Doc()->GetPathName(), "");
  EXPECT_EQ(control->GetDocTemplate()->GetLastPath(), "");

  // The bars: all hidden by the frame's flags, the view over the whole frame.
  EXPECT_FALSE(frame->GetToolBar().IsWindowVisible());
  EXPECT_FALSE(frame->GetStatusBar().IsWindowVisible());
  EXPECT_FALSE(frame->GetSymbolBar().IsWindowVisible());
  EXPECT_TRUE(SameRect(RectOf(control->View()), RECT{0, 0, 300, 200}));
  EXPECT_EQ(frame->GetToolBar().GetDlgCtrlID(), AFX_IDW_TOOLBAR);
  EXPECT_EQ(frame->GetSymbolBar().GetDlgCtrlID(), AFX_IDW_TOOLBAR);
  EXPECT_EQ(frame->GetStatusBar().GetDlgCtrlID(), AFX_IDW_STATUS_BAR);
}

TEST_F(ControlTest, AResizeOfTheSiteCoversTheClientAreaAtOnce) {
  TestHost host;
  ASSERT_TRUE(host.ok);
  CTestControl* control = host.Control();
  CMainFrame* frame = host.FrameWithBars();
  ASSERT_NE(frame, nullptr);
  struct Case {
    int width, height;
    RECT expected;  // the frame's
  };
  const Case cases[] = {
      {500, 400, {0, 0, 500, 400}},
      {1, 1, {0, 0, 1, 1}},
      {0, 0, {0, 0, 0, 0}},
      {70000, 90000, {0, 0, 32767, 32767}},  // past 16 bits: clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    host.site.MoveWindow(10, 20, c.width, c.height);
    EXPECT_TRUE(SameRect(RectOf(control), RECT{0, 0, c.width, c.height}));
    EXPECT_TRUE(SameRect(RectOf(frame), c.expected));
  }
  host.site.MoveWindow(10, 20, 400, 300);
  // The tool bar along the top, the status bar along the bottom, the view between.
  const RECT tool = RectOf(&frame->GetToolBar());
  const RECT status = RectOf(&frame->GetStatusBar());
  const RECT view = RectOf(control->View());
  EXPECT_EQ(tool.top, 0);
  EXPECT_EQ(tool.right, 400);
  EXPECT_EQ(status.bottom, 300);
  EXPECT_EQ(view.top, tool.bottom);
  EXPECT_EQ(view.bottom, status.top);
  EXPECT_EQ(view.right, 400);
}

TEST_F(ControlTest, TheToolBarFollowsTheDocument300MillisecondsLaterAndNotBefore) {
  PlatformTestClock clock;
  TestHost host;
  ASSERT_TRUE(host.ok);
  CTestControl* control = host.Control();
  CMainFrame* frame = host.FrameWithBars();
  ASSERT_NE(frame, nullptr);
  CToolBar& bar = frame->GetToolBar();
  CStatusBar& status = frame->GetStatusBar();
  ASSERT_EQ(bar.GetCount(), 9);
  const int save = bar.CommandToIndex(ID_FILE_SAVE);
  const int newFile = bar.CommandToIndex(ID_FILE_NEW);
  const int open = bar.CommandToIndex(ID_FILE_OPEN);
  ASSERT_GE(save, 0);
  // Before any update every button is as loaded: enabled.
  EXPECT_TRUE(bar.IsButtonEnabled(newFile));

  control->Doc()->SetModifiedFlag(TRUE);
  PlatformSetKeyState(VK_CAPITAL, TRUE);
  PlatformSetKeyState(VK_CAPITAL, FALSE);  // Caps Lock toggled on
  clock.Advance(299);
  Pump();
  EXPECT_TRUE(bar.IsButtonEnabled(newFile)) << "nothing before 300 ms";
  EXPECT_EQ(status.GetPaneText(1), "\xB4\xF3\xD0\xB4");  // the pane still shows its name as set
  clock.Advance(1);
  Pump();
  EXPECT_TRUE(bar.IsButtonEnabled(save)) << "Save follows the modified flag";
  EXPECT_FALSE(bar.IsButtonEnabled(newFile)) << "nobody handles New inside the control";
  EXPECT_FALSE(bar.IsButtonEnabled(open));
  EXPECT_EQ(status.GetPaneText(1), "\xB4\xF3\xD0\xB4");  // "大写" while Caps Lock is on
  EXPECT_EQ(status.GetPaneText(2), "");                  // Num Lock off
  EXPECT_EQ(status.GetItemID(3), static_cast<UINT>(ID_INDICATOR_SCRL));

  control->Doc()->SetModifiedFlag(FALSE);
  PlatformSetKeyState(VK_CAPITAL, TRUE);
  PlatformSetKeyState(VK_CAPITAL, FALSE);  // Caps Lock off again
  clock.Advance(300);
  Pump();
  EXPECT_FALSE(bar.IsButtonEnabled(save));
  EXPECT_EQ(status.GetPaneText(1), "");
}

TEST_F(ControlTest, TwoControlsSetUpOnceAndOneOutlivesTheOther) {
  PlatformTestClock clock;
  auto first = std::make_unique<TestHost>();
  TestHost second;
  ASSERT_TRUE(first->ok);
  ASSERT_TRUE(second.ok);
  EXPECT_TRUE(CActiveXDocControl::IsDocManagerInitialised());
  EXPECT_EQ(CActiveXDocControl::DocManagerInitialisations(), 1);
  EXPECT_NE(first->Control()->Doc(), second.Control()->Doc());
  first.reset();  // the whole host goes, and its control with it

  CTestControl* control = second.Control();
  ASSERT_NE(control, nullptr);
  CMainFrame* frame = control->Frame();
  ASSERT_NE(frame, nullptr);
  frame->ShowControlBar(&frame->GetToolBar(), TRUE, FALSE);
  control->Doc()->SetModifiedFlag(TRUE);
  clock.Advance(300);
  Pump();
  EXPECT_TRUE(frame->GetToolBar().IsButtonEnabled(frame->GetToolBar().CommandToIndex(ID_FILE_SAVE)));
  second.site.MoveWindow(0, 0, 120, 90);
  EXPECT_TRUE(SameRect(RectOf(frame), RECT{0, 0, 120, 90}));
}

TEST_F(ControlTest, TheFrameIsTheModulesMainWindowUntilItIsDestroyed) {
  // The test program links the control's code: its application object is
  // the one the template sees.
  CWinApp app("control");
  auto host = std::make_unique<TestHost>();
  ASSERT_TRUE(host->ok);
  CMainFrame* frame = host->Control()->Frame();
  EXPECT_EQ(AfxGetMainWnd(), frame);
  host.reset();
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

// ---- Opening files ----------------------------------------------------------------------------

struct OpenCase {
  const char* name;
  // Makes what the path names in `folder`; the path to open.
  std::string (*make)(const TempFolder& folder);
  bool opens;         // a document comes back
  bool boxes;         // the document reports an error
  bool keepsPath;     // the document's path is the one opened
};

std::string MakeText(const TempFolder& f) {
  WriteWholeFile(f.Path("a.kql"), "abc");
  return f.Path("a.kql");
}

const OpenCase kOpenCases[] = {
    {"empty", [](const TempFolder&) { return std::string(); }, true, false, false},
    {"missing", [](const TempFolder& f) { return f.Path("none.kql"); }, true, false, false},
    {"folder",
     [](const TempFolder& f) {
       mkdir(f.Path("dir").c_str(), 0755);
       return f.Path("dir");
     },
     true, false, false},
    {"link to a folder",
     [](const TempFolder& f) {
       mkdir(f.Path("dir").c_str(), 0755);
       symlink(f.Path("dir").c_str(), f.Path("link").c_str());
       return f.Path("link");
     },
     true, false, false},
    // Attributes 0x11 are not exactly the folder's: the document is asked to
    // open it, fails, and the document becomes a new untitled one.
    {"read-only folder",
     [](const TempFolder& f) {
       mkdir(f.Path("ro").c_str(), 0555);
       return f.Path("ro");
     },
     false, true, false},
    {"text", MakeText, true, false, true},
    {"read-only text",
     [](const TempFolder& f) {
       const std::string p = MakeText(f);
       chmod(p.c_str(), 0444);
       return p;
     },
     true, false, true},
};

TEST_F(ControlTest, OpenDocumentFileOverAText) {
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    TestHost host;
    ASSERT_TRUE(host.ok);
    CTestControl* control = host.Control();
    CControlDocTemplate* tmpl = control->GetDocTemplate();
    // A text is open first: whatever happens next, no old text or path stays
    // beside a new one.
    WriteWholeFile(folder.Path("old.kql"), "old text");
    ASSERT_NE(tmpl->OpenDocumentFile(folder.Path("old.kql").c_str(), TRUE), nullptr);
    CVkWEditDoc* doc = control->Doc();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetCodeBuffer().GetCount(), 8);

    const std::string path = c.make(folder);
    PlatformScriptedMessageBoxes boxes;
    CDocument* result = tmpl->OpenDocumentFile(path.c_str(), TRUE);
    EXPECT_EQ(result != nullptr, c.opens);
    EXPECT_EQ(!boxes.m_boxes.empty(), c.boxes);
    EXPECT_EQ(tmpl->GetLastPath(), path);
    EXPECT_EQ(control->Doc(), doc) << "one document object for the control's life";
    EXPECT_EQ(control->Frame(), control->GetDocFrame());
    EXPECT_FALSE(doc->IsModified());
    CVkWTextView* view = control->View();
    ASSERT_NE(view, nullptr);
    if (c.keepsPath) {
      EXPECT_EQ(doc->GetPathName(), path);
      EXPECT_EQ(doc->GetTitle(), "a.kql");
      EXPECT_EQ(doc->GetCodeBuffer().GetCount(), 3);
    } else {
      EXPECT_EQ(doc->GetPathName(), "");
      EXPECT_EQ(doc->GetTitle(), AfxLoadFrameworkString(AFX_IDS_UNTITLED));
      EXPECT_EQ(doc->GetCodeBuffer().GetCount(), 0);
    }
    // The view laid out what the document now holds.
    CTextLayout fresh;
    fresh.Text = &doc->GetCodeBuffer();
    fresh.RebuildParagraphs();
    EXPECT_EQ(view->Layout.GetParagraphCount(), fresh.GetParagraphCount());
    chmod(folder.Path("ro").c_str(), 0755);
  }
}

TEST_F(ControlTest, CancelOnTheSaveQuestionKeepsTheText) {
  TempFolder folder;
  TestHost host;
  ASSERT_TRUE(host.ok);
  CControlDocTemplate* tmpl = host.Control()->GetDocTemplate();
  const std::string text = MakeText(folder);
  ASSERT_NE(tmpl->OpenDocumentFile(text.c_str(), TRUE), nullptr);
  CVkWEditDoc* doc = host.Control()->Doc();
  doc->SetModifiedFlag(TRUE);
  WriteWholeFile(folder.Path("b.kql"), "bbbbb");
  PlatformScriptedMessageBoxes boxes;
  boxes.Answer(IDCANCEL);
  EXPECT_EQ(tmpl->OpenDocumentFile(folder.Path("b.kql").c_str(), TRUE), nullptr);
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_EQ(doc->GetPathName(), text);
  EXPECT_EQ(doc->GetCodeBuffer().GetCount(), 3);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(ControlTest, AFrameThatCannotBeMadeIsReportedAndLeavesNoDocument) {
  // A template whose frame class cannot be made by run-time class.
  CControlDocTemplate tmpl(RUNTIME_CLASS(CVkWEditDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CVkWTextView));
  tmpl.m_pFrameClass = RUNTIME_CLASS(CWnd);
  CWnd parent;
  parent.Create("Parent", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0);
  PlatformScriptedMessageBoxes boxes;
  EXPECT_EQ(tmpl.CreateDocFrame(&parent), nullptr);
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_EQ(boxes.m_boxes[0].text, AfxLoadFrameworkString(AFX_IDP_FAILED_TO_CREATE_DOC));
  EXPECT_EQ(tmpl.GetFirstDocPosition(), nullptr);
  EXPECT_TRUE(parent.GetChildren().empty());
}

// ---- The frame's commands ----------------------------------------------------------------------

// The check mark an update of command `id` through the frame gives.
int CheckOf(CFrameWnd* frame, UINT id) {
  CCmdUI ui;
  ui.m_nID = id;
  ui.DoUpdate(frame, TRUE);
  return ui.m_nCheck;
}

TEST_F(ControlTest, FormatAndWrapCommandsMoveTheFramesCheckMarksAndLeaveTheView) {
  TestHost host;
  ASSERT_TRUE(host.ok);
  CMainFrame* frame = host.Control()->Frame();
  CVkWTextView* view = host.Control()->View();
  ASSERT_NE(frame, nullptr);
  const int vertical = view->IsVertical();
  EXPECT_EQ(frame->m_nLanguageFormat, 2);
  struct Case {
    UINT command;
    int format, wrap;
  };
  const Case cases[] = {
      {49491, 3, 0}, {49488, 0, 0}, {49506, 0, 2}, {49504, 0, 0}, {49505, 0, 1}, {49489, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    frame->SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(frame->m_nLanguageFormat, c.format);
    EXPECT_EQ(frame->m_nWrapMode, c.wrap);
    for (UINT id = ID_FORMAT_FIRST; id <= ID_FORMAT_LAST; ++id)
      EXPECT_EQ(CheckOf(frame, id), id == ID_FORMAT_FIRST + static_cast<UINT>(c.format) ? 1 : 0) << id;
    for (UINT id = ID_WRAP_FIRST; id <= ID_WRAP_LAST; ++id)
      EXPECT_EQ(CheckOf(frame, id), id == ID_WRAP_FIRST + static_cast<UINT>(c.wrap) ? 1 : 0) << id;
    EXPECT_EQ(view->IsVertical(), vertical) << "no view hears the broadcast inside the control";
  }
}

TEST_F(ControlTest, FormatFlagsOfEveryIndex) {
  struct Case {
    int index, vertical, direction;
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 0, 1}, {4, 0, 0}, {-1, 0, 0}, {0x7FFFFFFF, 0, 0}};
  for (const Case& c : cases) {
    int v = 7, d = 7;
    CMainFrame::GetFormatFlags(c.index, &v, &d);
    EXPECT_EQ(v, c.vertical) << c.index;
    EXPECT_EQ(d, c.direction) << c.index;
  }
  CMainFrame::GetFormatFlags(1, nullptr, nullptr);  // no outputs: nothing written
}

TEST_F(ControlTest, TheSymbolBarCarriesTheTwentySymbolsAndTheirImages) {
  TestHost host;
  ASSERT_TRUE(host.ok);
  CMainFrame* frame = host.Control()->Frame();
  CToolBar& symbols = frame->GetSymbolBar();
  ASSERT_EQ(symbols.GetCount(), CONTROL_SYMBOL_COUNT);
  for (int i = 0; i < CONTROL_SYMBOL_COUNT; ++i) EXPECT_EQ(symbols.GetItemID(i), g_ControlSymbols[i].id);
  EXPECT_EQ(symbols.GetButtonSize().cy, 21 + 7);
  ASSERT_EQ(symbols.GetToolBarCtrl().GetImageList(), &frame->GetSymbolImages());
  // 480 pixels cut into images 22 wide: 21 of them, the 20 symbols first.
  EXPECT_EQ(frame->GetSymbolImages().GetImageCount(), 21);
  // The faces' grey is the system's button face colour.
  EXPECT_EQ(frame->GetSymbolImages().GetPixel(0, 0, 0), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ControlSymbolBytes(61447), std::string("\xA1\xBC\xA1\xBD"));
  EXPECT_EQ(ControlSymbolBytes(61449), std::string("\xAA\xAD"));
  EXPECT_EQ(ControlSymbolBytes(61500), nullptr);

  // The tool bar of the file and edit commands, separators included.
  const UINT expected[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_CUT,
                           ID_EDIT_COPY, ID_EDIT_PASTE, ID_SEPARATOR, 57607};
  CToolBar& tools = frame->GetToolBar();
  ASSERT_EQ(tools.GetCount(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(tools.GetItemID(i), expected[i]) << i;
  EXPECT_EQ(tools.GetButtonStyle(3), static_cast<UINT>(TBBS_SEPARATOR));
  EXPECT_EQ(tools.GetButtonSize().cx, 16 + 7);
}

// ---- The module start -------------------------------------------------------------------------

// Runs in a child program of its own (this program started again with the
// variable set), where the module has not started yet.
TEST(ControlModule, UnboundMongolianLibraryChildPart) {
  if (std::getenv("KESMO_UNBOUND_CHILD") == nullptr) GTEST_SKIP() << "runs in the child process";
  ASSERT_EQ(0, VkCodeBindMongolianLibrary("/nonexistent/libQuorvik.so"));
  ASSERT_EQ(0, VkCodeIsLibraryReady());
  EXPECT_FALSE(KesmoModuleStart());
  DWORD cookie = 1;
  EXPECT_EQ(KesmoRegisterControlClass(kTestControlClsid, &CTestControl::Make, &cookie), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(cookie, 0u);
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(kTestControlClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  // A control made directly gets no window.
  CWnd parent;
  parent.Create("Parent", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0);
  CTestControl* control = new CTestControl;
  EXPECT_FALSE(control->Create("OleControl", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &parent, 1));
  EXPECT_EQ(control->GetDocFrame(), nullptr);
  control->ExternalRelease();
  EXPECT_EQ(CoCreateInstance(CLSID_VersionDiffViewer, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);

  // Once the library is bound, the next request starts the module.
  ASSERT_EQ(1, VkCodeBindMongolianLibrary(QUORVIK_LIBRARY));
  EXPECT_TRUE(KesmoModuleStart());
  EXPECT_TRUE(KesmoModuleStart());  // once
  ASSERT_EQ(CoCreateInstance(CLSID_VersionDiffViewer, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  object->Release();
  EXPECT_EQ(KesmoRegisterControlClass(kTestControlClsid, &CTestControl::Make, &cookie), S_OK);
  TestHost host;
  EXPECT_TRUE(host.ok);
  EXPECT_NE(host.Control()->Frame(), nullptr);
}

TEST(ControlModule, WithoutTheMongolianLibraryThereIsNoControlAndNoCrash) {
  if (std::getenv("KESMO_UNBOUND_CHILD") != nullptr) GTEST_SKIP() << "the child's own run";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("KESMO_UNBOUND_CHILD", "1", 1);
    execl("/proc/self/exe", "control_tests", "--gtest_filter=ControlModule.UnboundMongolianLibraryChildPart",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
