// The editor control's document, frame and view inside a control, made by a
// test host through the component layer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kesmo/ActiveXDocControl.h"
#include "kesmo/ControlFrame.h"
#include "kesmo/ControlModule.h"
#include "kesmo/VersionDiffViewer.h"
#include "kesmo/VkWEditDoc.h"
#include "kesmo/MngFontDlg.h"
#include "kesmo/VkWEditView.h"
#include "platform/codepage.h"
#include "platform/realfonts.h"
#include "platform/dialog.h"
#include "platform/stringtable.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/msgloop.h"
#include "testing/BarPictures.h"
#include "testing/Hex.h"
#include "testing/Reference.h"
#include "testing/TempFolder.h"
#include "zentor/VkCode.h"

namespace {

using testsupport::ExpectPicturesOfTheirOwn;
using testsupport::ImageCells;
using testsupport::PictureCells;
using testsupport::TempFolder;
using testsupport::WriteWholeFile;

const CLSID kTestControlClsid = {0x3C0E5D11, 0x7A42, 0x4B19, {0x8E, 0x6D, 0x10, 0x2F, 0xA7, 0x55, 0xC3, 0x0B}};

// The control a test host makes: the edit document in the control's frame.
class CTestControl : public CActiveXDocControl {
 public:
  explicit CTestControl(CRuntimeClass* viewClass = RUNTIME_CLASS(CVkWEditView)) {
    KesmoModuleStart();
    SetDocTemplate(new CControlDocTemplate(RUNTIME_CLASS(CVkWEditDoc), RUNTIME_CLASS(CMainFrame), viewClass));
  }
  static IUnknown* Make() { return static_cast<CTestControl*>(new CTestControl)->GetIDispatch(FALSE); }

  int OnCreate(LPCREATESTRUCT create) {
    // A module that could not start makes no control window.
    if (!KesmoModuleStarted()) return -1;
    return CActiveXDocControl::OnCreate(create);
  }

  CMainFrame* Frame() const { return DYNAMIC_DOWNCAST(CMainFrame, GetDocFrame()); }
  CVkWEditView* View() const {
    CFrameWnd* frame = GetDocFrame();
    return frame ? DYNAMIC_DOWNCAST(CVkWEditView, frame->GetActiveView()) : nullptr;
  }
  CVkWEditDoc* Doc() const {
    CVkWEditView* view = View();
    return view ? DYNAMIC_DOWNCAST(CVkWEditDoc, view->GetDocument()) : nullptr;
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestControl, CActiveXDocControl)
ON_WM_CREATE()
END_MESSAGE_MAP()

// A class object registered once for the program, revoked when it ends.
struct Registration {
  Registration(REFCLSID clsid, PlatformClassFactory::CreateFn create)
      : result(KesmoRegisterControlClass(clsid, create, &cookie)) {}
  ~Registration() {
    if (cookie != 0) CoRevokeClassObject(cookie);
  }
  DWORD cookie = 0;
  HRESULT result;
};

void RegisterTestControl() {
  static const Registration registered(kTestControlClsid, &CTestControl::Make);
  ASSERT_EQ(registered.result, S_OK);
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
    CVkWEditView* view = control->View();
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

// The check mark the frame's own update handler gives command `id`.  An
// update routed through the frame asks its active view first, whose marks
// show the view's own state; these show the frame's stored copy.
int CheckOf(CFrameWnd* frame, UINT id) {
  CCmdUI ui;
  ui.m_nID = id;
  frame->CWnd::OnCmdMsg(id, static_cast<int>(CN_UPDATE_COMMAND_UI), &ui, nullptr);
  return ui.m_nCheck;
}

TEST_F(ControlTest, FormatAndWrapCommandsMoveTheFramesCheckMarksAndLeaveTheView) {
  TestHost host;
  ASSERT_TRUE(host.ok);
  CMainFrame* frame = host.Control()->Frame();
  CVkWEditView* view = host.Control()->View();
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
  CMainFrame frame;
  const CVkWEditFrameSettings& settings = frame;
  for (const Case& c : cases) {
    int v = 7, d = 7;
    settings.GetFormatFlags(c.index, &v, &d);
    EXPECT_EQ(v, c.vertical) << c.index;
    EXPECT_EQ(d, c.direction) << c.index;
  }
  settings.GetFormatFlags(1, nullptr, nullptr);  // no outputs: nothing written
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

// Every button of the two bars shows a picture of its own: the tool bar the
// framework's pictures of its commands (their top 15 rows), the symbol bar
// each symbol's mark drawn from the real fonts, in its place on the line.
TEST_F(ControlTest, EveryButtonOfTheBarsShowsAPictureOfItsOwn) {
  TestHost host;
  ASSERT_TRUE(host.ok);
  CMainFrame* frame = host.Control()->Frame();
  CToolBar& tools = frame->GetToolBar();
  const CImageList* toolImages = tools.GetToolBarCtrl().GetImageList();
  ASSERT_NE(toolImages, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < tools.GetCount(); ++i) {
    const UINT id = tools.GetItemID(i);
    if (id == ID_SEPARATOR) continue;
    const char* const* picture = PlatformCommandPicture(id);
    ASSERT_NE(picture, nullptr) << id;
    EXPECT_EQ(ImageCells(*toolImages, static_cast<int>(names.size())), PictureCells(picture, 16, 15)) << id;
    names.push_back("command " + std::to_string(id));
  }
  EXPECT_EQ(names.size(), 7u);
  ExpectPicturesOfTheirOwn(*toolImages, names);

  PlatformTextPicture probe;
  REQUIRE_REFERENCE(PlatformDrawRealText(PLATFORM_REAL_SERIF_SC, "\u3013", 16, 0, &probe) &&
                        PlatformDrawRealText(PLATFORM_REAL_SANS, "S", 16, 0, &probe),
                    "Noto Serif CJK SC and Liberation Sans");
  const CImageList& symbols = frame->GetSymbolImages();
  names.clear();
  for (const CControlSymbol& s : g_ControlSymbols) names.push_back("symbol " + std::to_string(s.id));
  ExpectPicturesOfTheirOwn(symbols, names);

  // Where a symbol's ink lies in its 22 x 21 image: its box's rows and its
  // shape ('=' a line at least four times as wide as high, '-' wider than
  // high, '|' higher than wide, ' ' any).
  struct Case {
    UINT id;
    const char* what;
    int lowestTop, highestBottom;  // the box's top row at least, its bottom row (past the ink) at most
    char shape;
  };
  const Case cases[] = {
      {61448, "an arrow up", 0, 21, '|'},      {61555, "an arrow to the right", 0, 21, '-'},
      {61561, "a line high up", 0, 6, '='},    {61562, "two dashes in a line", 6, 15, '='},
      {61563, "two ellipses in a line", 6, 15, '='}, {61564, "a closing quote high up", 0, 10, ' '},
      {61565, "a full stop low down", 11, 21, ' '},  {61566, "a comma low down", 11, 21, ' '},
  };
  for (const Case& c : cases) {
    int index = -1;
    for (int i = 0; i < CONTROL_SYMBOL_COUNT; ++i)
      if (g_ControlSymbols[i].id == c.id) index = i;
    ASSERT_GE(index, 0) << c.id;
    int left = 22, right = 0, top = 21, bottom = 0;
    for (int y = 0; y < 21; ++y) {
      for (int x = 0; x < 22; ++x) {
        if (symbols.GetPixel(index, x, y) == GetSysColor(COLOR_BTNFACE)) continue;
        left = std::min(left, x), right = std::max(right, x + 1), top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
    }
    SCOPED_TRACE(std::string(c.what) + ": ink in columns " + std::to_string(left) + "-" + std::to_string(right) +
                 ", rows " + std::to_string(top) + "-" + std::to_string(bottom));
    ASSERT_LT(left, right);
    EXPECT_GE(top, c.lowestTop);
    EXPECT_LE(bottom, c.highestBottom);
    if (c.shape == '=') {
      EXPECT_GE(right - left, 4 * (bottom - top));
    } else if (c.shape == '-') {
      EXPECT_GT(right - left, bottom - top);
    } else if (c.shape == '|') {
      EXPECT_GT(bottom - top, right - left);
    }
  }
}

// ---- Symbol buttons and the font command ----------------------------------------------------------

// The control as the frame reaches it: a log of its calls.
struct SinkLog : CVkWEditControlSink {
  std::vector<std::string> calls;
  void FireTextChanged() override { calls.push_back("changed"); }
  void FireEndPrintPreview() override { calls.push_back("end preview"); }
  void ShowSymbolToolBar(BOOL) override { calls.push_back("symbol bar"); }
  CWnd* SetFocus() override {
    calls.push_back("focus");
    return nullptr;
  }
  void InsertString(const char* text) override { calls.push_back(std::string("insert ") + text); }
};

TEST_F(ControlTest, SymbolButtonsGiveTheFocusThenInsertTheirBytesThroughTheControl) {
  TestHost host;
  ASSERT_TRUE(host.ok);
  CMainFrame* frame = host.Control()->Frame();
  ASSERT_NE(frame, nullptr);
  // Without the back pointer nothing happens (and nothing crashes).
  frame->SendMessage(WM_COMMAND, 61447, 0);

  SinkLog sink;
  frame->m_pControl = &sink;
  struct Case {
    UINT id;
    const char* bytes;  // null: no button carries the id
  };
  const Case cases[] = {
      {61447, "\xA1\xBC\xA1\xBD"}, {61448, "\xAA\xAC"}, {61449, "\xAA\xAD"},  // 61449 has no prompt
      {61550, "\xAA\xA7"}, {61551, "\xAA\xAB"}, {61552, "\xAA\xA8"}, {61553, "\xAA\xA9\xAA\xAA"},
      {61554, "\xAA\xA1\xAA\xA3"}, {61555, "\xAA\xA2"}, {61556, "\xAA\xA5"}, {61557, "\xAA\xA4"},
      {61558, "\xAA\xA6"}, {61559, "\xA1\xFE"}, {61560, "\xA1\xB6\xA1\xB7"}, {61561, "\xA3\xFE"},
      {61562, "\xA1\xAA\xA1\xAA"}, {61563, "\xA1\xAD\xA1\xAD"}, {61564, "\xA1\xB1"}, {61565, "\xA1\xA3"},
      {61566, "\xAA\xB1"}, {61450, nullptr}, {61549, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    sink.calls.clear();
    frame->SendMessage(WM_COMMAND, c.id, 0);
    std::vector<std::string> expected{"focus"};
    if (c.bytes != nullptr) expected.push_back(std::string("insert ") + c.bytes);
    EXPECT_EQ(sink.calls, expected);
  }
  // A click on the shown symbol bar does the same.
  CToolBar& symbols = frame->GetSymbolBar();
  frame->ShowControlBar(&symbols, TRUE, FALSE);
  sink.calls.clear();
  EXPECT_TRUE(symbols.ClickButton(symbols.CommandToIndex(61449)));
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"focus", "insert \xAA\xAD"}));
  // The prompts of the buttons are the module's texts.
  EXPECT_STREQ(PlatformGetString(PLATFORM_THIS_MODULE(), 61447),
               PlatformUtf8ToCodePage("Tessin“〖〗”符号", 936).c_str());
  EXPECT_EQ(PlatformGetString(PLATFORM_THIS_MODULE(), 61449), nullptr);
}

TEST_F(ControlTest, TheFontCommandTakesFaceAndLigatureButNotTheSize) {
  TestHost host;
  ASSERT_TRUE(host.ok);
  CMainFrame* frame = host.Control()->Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_STREQ(frame->GetFrameFaceName(), "");
  EXPECT_FALSE(frame->GetFrameForcedLigature()) << "a new frame starts without forced ligatures";
  const std::string longest(31, 'M');
  const std::string tooLong(32, 'N');
  // The frame's own handler: routed through the frame, the command reaches
  // the active edit view first, whose font command takes the size too.
  auto frameFont = [frame] { frame->CWnd::OnCmdMsg(ID_CONTROL_FONT, CN_COMMAND, nullptr, nullptr); };
  PlatformScriptedDialogs dialogs;
  PlatformScriptedMessageBoxes boxes;
  int givenSize = 0;
  dialogs.Script([&](CDialog& d) {
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, d.GetDlgItem(IDC_MNG_FACE));
    ASSERT_NE(combo, nullptr);
    givenSize = static_cast<CMngFontDlg&>(d).FontSize;
    combo->SetCurSel(combo->AddString(longest.c_str()));
    PlatformClickButton(d, IDC_MNG_LIGATURE);
    auto* spin = DYNAMIC_DOWNCAST(CSpinButtonCtrl, d.GetDlgItem(IDC_MNG_SIZE_SPIN));
    ASSERT_NE(spin, nullptr);
    spin->ClickArrow(TRUE);
    PlatformClickButton(d, IDOK);
  });
  frameFont();
  EXPECT_EQ(givenSize, 14);
  EXPECT_EQ(std::string(frame->GetFrameFaceName()), longest);
  EXPECT_TRUE(frame->GetFrameForcedLigature());
  EXPECT_EQ(frame->GetFrameFontSize(), 14) << "the dialog's size is not taken";

  // A face of 32 bytes does not fit: the dialog refuses it and is cancelled.
  dialogs.Script([&](CDialog& d) {
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, d.GetDlgItem(IDC_MNG_FACE));
    ASSERT_NE(combo, nullptr);
    combo->SetCurSel(combo->AddString(tooLong.c_str()));
    PlatformClickButton(d, IDOK);
    PlatformClickButton(d, IDCANCEL);
  });
  frameFont();
  EXPECT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_EQ(std::string(frame->GetFrameFaceName()), longest);
  EXPECT_TRUE(frame->GetFrameForcedLigature());

  // The view's own writes are cut to 31 bytes at a character boundary.
  frame->SetFrameFaceName(tooLong.c_str());
  EXPECT_EQ(std::string(frame->GetFrameFaceName()), std::string(31, 'N'));
  frame->SetFrameFaceName((std::string(30, 'A') + "\xC3\xC9").c_str());  // a pair across byte 31
  EXPECT_EQ(std::string(frame->GetFrameFaceName()), std::string(30, 'A'));
  frame->SetFrameFaceName(nullptr);
  EXPECT_STREQ(frame->GetFrameFaceName(), "");
}

// ---- Key routing --------------------------------------------------------------------------------

// Who acted on a key, in order.
std::vector<std::string>* g_acts = nullptr;
void Act(const std::string& who) {
  if (g_acts != nullptr) g_acts->push_back(who);
}
using testsupport::Hex;

// An accelerator table standing in for a module's: it asks the platform
// before it translates and reports a key it translated, as every table does.
struct StandInTable {
  struct Entry {
    UINT key;
    bool ctrl, shift;
    const char* command;
  };
  std::vector<Entry> entries;
  bool Translate(const MSG& msg, const std::string& owner) const {
    if (msg.message != WM_KEYDOWN || !PlatformAcceleratorMayTranslate(&msg)) return false;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    for (const Entry& e : entries) {
      if (e.key == msg.wParam && e.ctrl == ctrl && e.shift == shift) {
        PlatformAcceleratorTranslated(&msg);
        Act(owner + " " + e.command);
        return true;
      }
    }
    return false;
  }
};

// The notepad's table (no Select All) and the edit view's table 128.
const StandInTable kNotepadTable{{{'C', true, false, "copy"},     {'X', true, false, "cut"},
                                  {'V', true, false, "paste"},    {'Z', true, false, "undo"},
                                  {'N', true, false, "new"},      {'O', true, false, "open"},
                                  {'S', true, false, "save"},     {VK_F1 + 5, false, false, "next pane"},
                                  {VK_F1 + 5, false, true, "prev pane"}, {'F', true, false, "find"},
                                  {'H', true, false, "replace"},  {'Y', true, false, "redo"},
                                  {'P', true, false, "print"}}};
const StandInTable kViewTable{{{'A', true, false, "select-all"},   {'C', true, false, "copy"},
                               {'F', true, false, "find"},         {'G', true, false, "goto"},
                               {'H', true, false, "replace"},      {'N', true, false, "new"},
                               {'O', true, false, "open"},         {'P', true, false, "print"},
                               {'S', true, false, "save"},         {'V', true, false, "paste"},
                               {VK_BACK, false, false, "undo-alt"}, {VK_DELETE, false, true, "cut"},
                               {VK_F1 + 2, false, false, "find-down"}, {VK_F1 + 2, false, true, "find-up"},
                               {VK_F1 + 5, false, false, "next pane"}, {VK_F1 + 5, false, true, "prev pane"},
                               {VK_INSERT, true, false, "copy"},   {VK_INSERT, false, true, "paste"},
                               {'X', true, false, "cut"},          {'Y', true, false, "redo"},
                               {'Z', true, false, "undo"}}};

// The edit view with the table applied on every key-down, as the view does.
class CRoutingView : public CVkWEditView {
  DECLARE_DYNCREATE(CRoutingView)

 public:
  void OnKeyDown(UINT key, UINT repeat, UINT flags) {
    const MSG msg{GetSafeHwnd(), WM_KEYDOWN, key, 1, 0, {0, 0}, 0};
    if (kViewTable.Translate(msg, "view")) return;
    Act("view key " + Hex(key));
    CVkWEditView::OnKeyDown(key, repeat, flags);
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRoutingView, CVkWEditView)
BEGIN_MESSAGE_MAP(CRoutingView, CVkWEditView)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

// A control with a keyboard filter standing in for the control's own: Tab
// and the arrow, Home and End keys, and characters, go straight to the view.
class CRoutingControl : public CTestControl {
 public:
  CRoutingControl() : CTestControl(RUNTIME_CLASS(CRoutingView)) {}
  static IUnknown* Make() { return static_cast<CRoutingControl*>(new CRoutingControl)->GetIDispatch(FALSE); }
  BOOL PreTranslateMessage(MSG* msg) override {
    CVkWEditView* view = View();
    if (view == nullptr) return FALSE;
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_TAB || (msg->wParam >= VK_END && msg->wParam <= VK_DOWN))) {
      Act("filter key " + Hex(msg->wParam));
      view->ForwardKeyDown(static_cast<UINT>(msg->wParam), 1, 0);
      return TRUE;
    }
    if (msg->message == WM_CHAR) {
      Act("filter char " + Hex(msg->wParam));
      view->ForwardChar(static_cast<UINT>(msg->wParam), 1, 0);
      return TRUE;
    }
    return FALSE;
  }
};

const CLSID kRoutingControlClsid = {0x3C0E5D12, 0x7A42, 0x4B19, {0x8E, 0x6D, 0x10, 0x2F, 0xA7, 0x55, 0xC3, 0x0C}};

// The host's windows: a frame that may apply a table, and a view that may
// turn Tab into text, over the site.
class CHostWindow : public CWnd {
 public:
  const StandInTable* table = nullptr;
  bool tabIsText = false;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (tabIsText && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
      Act("host view tab");
      return TRUE;
    }
    return table != nullptr && table->Translate(*msg, "host");
  }
};

struct RoutingHost {
  CHostWindow frame, view;
  CWnd site;
  explicit RoutingHost(bool notepadLike) {
    static const Registration registered(kRoutingControlClsid, &CRoutingControl::Make);
    EXPECT_EQ(registered.result, S_OK);
    frame.Create("HostFrame", "", WS_VISIBLE, RECT{0, 0, 640, 480}, nullptr, 0);
    view.Create("HostView", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 480}, &frame, AFX_IDW_PANE_FIRST);
    if (notepadLike) {
      frame.table = &kNotepadTable;
      view.tabIsText = true;
    }
    site.CreateControl(kRoutingControlClsid, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &view, 101);
  }
  CVkWEditView* View() const {
    auto* control = dynamic_cast<CRoutingControl*>(site.GetHostedWindow());
    return control ? control->View() : nullptr;
  }
};

struct Key {
  const char* name;
  UINT key;
  bool ctrl, shift;
};
const Key kKeys[] = {
    {"Tab", VK_TAB, false, false},         {"Ctrl+A", 'A', true, false},     {"Ctrl+C", 'C', true, false},
    {"Shift+Delete", VK_DELETE, false, true}, {"F3", VK_F1 + 2, false, false}, {"Left", VK_LEFT, false, false},
    {"Page Down", VK_NEXT, false, false},  {"a", 'A', false, false},
};

enum HostKind { kNotepadLike, kNoTable, kSentToView };

// Who acts on the key in that host.
std::vector<std::string> Route(HostKind kind, const Key& k) {
  RoutingHost host(kind != kNoTable);
  CVkWEditView* view = host.View();
  EXPECT_NE(view, nullptr);
  if (view == nullptr) return {};
  view->SetFocus();
  std::vector<std::string> acts;
  g_acts = &acts;
  PlatformSetKeyState(VK_CONTROL, k.ctrl);
  PlatformSetKeyState(VK_SHIFT, k.shift);
  if (kind == kSentToView) {
    view->SendMessage(WM_KEYDOWN, k.key, 1);
  } else {
    PostMessage(view->GetSafeHwnd(), WM_KEYDOWN, k.key, 1);
  }
  Pump();
  PlatformReleaseAllKeys();
  g_acts = nullptr;
  return acts;
}

TEST_F(ControlTest, KeysMeetTheHostFirstThenTheFilterThenTheViewAndOneTableAtMost) {
  using V = std::vector<std::string>;
  struct Row {
    const char* key;
    V notepadLike, noTable, sentToView;
  };
  const Row rows[] = {
      {"Tab", V{"host view tab"}, V{"filter key 09"}, V{"view key 09"}},
      // The host's table has no entry for Ctrl+A, Shift+Delete or F3: they
      // go on to the view's table; Ctrl+C the host's table translates, and
      // the view's does not again.
      {"Ctrl+A", V{"view select-all", "filter char 01"}, V{"view select-all", "filter char 01"}, V{"view select-all"}},
      {"Ctrl+C", V{"host copy"}, V{"view copy", "filter char 03"}, V{"view copy"}},
      {"Shift+Delete", V{"view cut"}, V{"view cut"}, V{"view cut"}},
      {"F3", V{"view find-down"}, V{"view find-down"}, V{"view find-down"}},
      {"Left", V{"filter key 25"}, V{"filter key 25"}, V{"view key 25"}},
      {"Page Down", V{"view key 22"}, V{"view key 22"}, V{"view key 22"}},
      {"a", V{"view key 41", "filter char 61"}, V{"view key 41", "filter char 61"}, V{"view key 41"}},
  };
  for (const Row& row : rows) {
    const Key* key = nullptr;
    for (const Key& k : kKeys)
      if (std::string(k.name) == row.key) key = &k;
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(Route(kNotepadLike, *key), row.notepadLike) << row.key << " in a notepad-like host";
    EXPECT_EQ(Route(kNoTable, *key), row.noTable) << row.key << " in a host without a table";
    EXPECT_EQ(Route(kSentToView, *key), row.sentToView) << row.key << " sent to the view";
  }
}

TEST_F(ControlTest, TheFiltersLeftMovesTheViewsCaret) {
  RoutingHost host(false);
  CVkWEditView* view = host.View();
  ASSERT_NE(view, nullptr);
  CVkWEditDoc* doc = DYNAMIC_DOWNCAST(CVkWEditDoc, view->GetDocument());
  ASSERT_NE(doc, nullptr);
  std::vector<tagVkCode> cells(3);
  for (int i = 0; i < 3; ++i) {
    cells[static_cast<size_t>(i)].Type = VKCODE_ASCII;
    cells[static_cast<size_t>(i)].Code = static_cast<WORD>('a' + i);
  }
  doc->EditCodes(EDITOP_PASTE, 0, 0, 0, cells.data(), 3, view, TRUE);
  view->SendMessage(g_nMsgSetProStyle, 0, 0);  // rows: Left moves back along the line
  view->SetFocus();
  view->SetSel(CVkPos(0, 2), CVkPos(0, 2), FALSE, nullptr);
  PostMessage(view->GetSafeHwnd(), WM_KEYDOWN, VK_LEFT, 1);
  Pump();
  EXPECT_TRUE(view->Caret == CVkPos(0, 1)) << "the filter's Left reached the view's caret: " << view->Caret.Line
                                           << "," << view->Caret.Column << " of " << doc->GetCodeBuffer().GetCount();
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
