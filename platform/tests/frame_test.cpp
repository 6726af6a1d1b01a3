// Frames making their views from a creation context, templates and their
// documents, the application's iterators, and application objects per module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frame.h"

namespace {

// Holds events in the order they happen, recorded by the classes below; each test compares the
// whole list, and SetUp clears it.
std::vector<std::string> g_log;

class TestDoc : public CDocument {
  // The dynamic-creation macros let a template build this class from its RUNTIME_CLASS.
  DECLARE_DYNCREATE(TestDoc)
 public:
  ~TestDoc() override { g_log.push_back("doc gone"); }
};
IMPLEMENT_DYNCREATE(TestDoc, CDocument)

class TestView : public CView {
  DECLARE_DYNCREATE(TestView)
 public:
  ~TestView() override { g_log.push_back("view gone"); }
  // Logs whether the view is already tied to a document when the update arrives, then runs the
  // base update.
  void OnInitialUpdate() override {
    g_log.push_back(std::string("initial update") + (GetDocument() ? " with doc" : ""));
    CView::OnInitialUpdate();
  }
  void OnSize(UINT, int cx, int cy) override { g_log.push_back("view size " + std::to_string(cx) + "x" + std::to_string(cy)); }
  // Reached through the message map entry below, not as a virtual override.
  void OnSetFocus(CWnd*) { g_log.push_back("view focus"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestView, CView)
BEGIN_MESSAGE_MAP(TestView, CView)
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

// A view whose creation fails.
class RefusingView : public CView {
  DECLARE_DYNCREATE(RefusingView)
 public:
  ~RefusingView() override { g_log.push_back("refused view gone"); }
  // Returning -1 from the create handler makes the window's creation fail.
  int OnCreate(LPCREATESTRUCT) { return -1; }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RefusingView, CView)
BEGIN_MESSAGE_MAP(RefusingView, CView)
ON_WM_CREATE()
END_MESSAGE_MAP()

class TestFrame : public CFrameWnd {
  DECLARE_DYNCREATE(TestFrame)
 public:
  ~TestFrame() override { g_log.push_back("frame gone"); }
};
IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    // Focus is reset before and after each test so that one test's focus can't carry into the
    // next.
    g_log.clear();
    ::SetFocus(nullptr);
  }
  void TearDown() override { ::SetFocus(nullptr); }
};

}  // namespace

TEST_F(Frames, TemplateMakesDocumentFrameAndViewAndTheyGoTogether) {
  CSingleDocTemplate tmpl(100, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView));
  CDocument* doc = tmpl.CreateNewDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetDocTemplate(), &tmpl);
  // Making the frame also makes the view, joins it to the document and sizes it, logged as
  // 640x480. That size is the only event logged, and no view is active yet.
  CFrameWnd* frame = tmpl.CreateNewFrame(doc, nullptr);
  ASSERT_NE(frame, nullptr);
  // The view joined the document and was sized to the frame before any update.
  ASSERT_EQ(doc->GetViewCount(), 1);
  POSITION vp = doc->GetFirstViewPosition();
  CView* view = doc->GetNextView(vp);
  EXPECT_EQ(view->GetParent(), frame);
  EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_EQ(view->GetParentFrame(), frame);
  EXPECT_EQ(g_log, std::vector<std::string>{"view size 640x480"});
  EXPECT_EQ(frame->GetActiveView(), nullptr);

  g_log.clear();
  // With TRUE the frame is shown: the view gets its initial update and then focus, and it becomes
  // the active view.
  tmpl.InitialUpdateFrame(frame, doc, TRUE);
  EXPECT_EQ(g_log, (std::vector<std::string>{"initial update with doc", "view focus"}));
  EXPECT_EQ(frame->GetActiveView(), view);
  EXPECT_EQ(frame->GetActiveFrame(), frame);
  EXPECT_EQ(frame->GetActiveDocument(), doc);
  EXPECT_EQ(CWnd::GetFocus(), view);

  // The frame keeps its view over its client area.
  g_log.clear();
  // Resizing the frame resizes the view to match.
  frame->MoveWindow(0, 0, 300, 200);
  EXPECT_EQ(g_log, std::vector<std::string>{"view size 300x200"});

  // Destroying the frame takes the view, and the view its document.
  g_log.clear();
  // Destruction runs view first, then the document as its last view goes, then the frame. The
  // template forgets the document and focus is cleared.
  frame->DestroyWindow();
  EXPECT_EQ(g_log, (std::vector<std::string>{"view gone", "doc gone", "frame gone"}));
  EXPECT_EQ(tmpl.GetFirstDocPosition(), nullptr);
  EXPECT_EQ(::GetFocus(), nullptr);
}

TEST_F(Frames, AViewThatCannotBeMadeFailsItsFrame) {
  CSingleDocTemplate tmpl(100, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(RefusingView));
  CDocument* doc = tmpl.CreateNewDocument();
  ASSERT_NE(doc, nullptr);
  // Keeps the document alive when its only view fails, so it can be used again below and deleted
  // by hand.
  doc->m_bAutoDelete = FALSE;
  // The refused view is destroyed, then the frame, and no view stays with the document.
  EXPECT_EQ(tmpl.CreateNewFrame(doc, nullptr), nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"refused view gone", "frame gone"}));
  EXPECT_EQ(doc->GetViewCount(), 0);
  // A class that is no frame, or none at all.
  CSingleDocTemplate wrong(100, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestView), nullptr);
  EXPECT_EQ(wrong.CreateNewFrame(doc, nullptr), nullptr);
  CSingleDocTemplate noDoc(100, RUNTIME_CLASS(TestView), nullptr, nullptr);
  EXPECT_EQ(noDoc.CreateNewDocument(), nullptr);
  delete doc;
}

TEST_F(Frames, ApplicationIteratesTemplatesDocumentsAndViews) {
  // Constructing the application makes it the current one for this module.
  CWinApp app("test");
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(app.GetFirstDocTemplatePosition(), nullptr);
  auto* one = new CSingleDocTemplate(1, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView));
  auto* two = new CSingleDocTemplate(2, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView));
  app.AddDocTemplate(one);
  app.AddDocTemplate(two);
  // Adding a template that is already present does nothing, so the walk shows template 1 only
  // once.
  app.AddDocTemplate(one);  // once only
  CDocument* doc = one->CreateNewDocument();
  CFrameWnd* f1 = one->CreateNewFrame(doc, nullptr);
  // Makes a second frame with its own view on the same document; the walk finds both views in the
  // order they were made.
  CFrameWnd* f2 = one->CreateNewFrame(doc, f1);  // a second view of the same document
  ASSERT_NE(f2, nullptr);
  CDocument* second = one->CreateNewDocument();  // a second document is made ...
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetDocTemplate(), nullptr);  // ... but the single template keeps its first
  EXPECT_EQ(doc->GetDocTemplate(), one);
  delete second;

  std::vector<std::string> walk;
  // Walks templates, their documents and each document's views with POSITION cursors. Each GetNext
  // call advances its cursor and leaves it null after the last item.
  for (POSITION tp = app.GetFirstDocTemplatePosition(); tp != nullptr;) {
    CDocTemplate* t = app.GetNextDocTemplate(tp);
    walk.push_back("template " + std::to_string(t->m_nIDResource));
    for (POSITION dp = t->GetFirstDocPosition(); dp != nullptr;) {
      CDocument* d = t->GetNextDoc(dp);
      for (POSITION vp = d->GetFirstViewPosition(); vp != nullptr;) {
        CView* v = d->GetNextView(vp);
        walk.push_back(v->GetParent() == f1 ? "view in 1" : "view in 2");
      }
    }
  }
  EXPECT_EQ(walk, (std::vector<std::string>{"template 1", "view in 1", "view in 2", "template 2"}));

  // The main window is the module's and is forgotten when destroyed.
  app.m_pMainWnd = f1;
  EXPECT_EQ(AfxGetMainWnd(), f1);
  // Destroying the main window clears the module's main-window pointer, while the document keeps
  // the view in f2.
  f1->DestroyWindow();
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(doc->GetViewCount(), 1);
  f2->DestroyWindow();  // the last view: the document goes
}

TEST_F(Frames, ApplicationObjectsBelongToTheirModules) {
  // The application from the previous test is gone, so none is current.
  EXPECT_EQ(AfxGetApp(), nullptr);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  CWinApp mine;
  CWnd main;
  ASSERT_TRUE(main.Create("Frame", "", 0, RECT{0, 0, 10, 10}, nullptr, 0));
  mine.m_pMainWnd = &main;
  {
    CWinApp later;  // while it lives it is the module's
    EXPECT_EQ(AfxGetApp(), &later);
  }
  // Once the inner application is destroyed, the outer one is current again.
  EXPECT_EQ(AfxGetApp(), &mine);
  // The probe library carries its own application and main window. Each symbol is cast through a
  // plain function-pointer type to its exported signature.
  HMODULE probe = LoadLibraryA("libplatform_probe.so");
  ASSERT_NE(probe, nullptr) << PlatformLastModuleError();
  auto probeApp = reinterpret_cast<CWinApp* (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(probe, "ProbeApp")));
  auto probeMain = reinterpret_cast<CWnd* (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(probe, "ProbeMainWnd")));
  ASSERT_NE(probeApp, nullptr);
  ASSERT_NE(probeMain, nullptr);
  CWinApp* theirs = probeApp();
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(theirs, &mine);
  EXPECT_EQ(theirs->m_strAppName, "probe");
  // PlatformModuleApp maps a loaded module to its application object.
  EXPECT_EQ(PlatformModuleApp(probe), theirs);
  CWnd* theirMain = probeMain();
  EXPECT_NE(theirMain, nullptr);
  EXPECT_NE(theirMain, &main);
  // The library's main window does not replace this module's.
  EXPECT_EQ(AfxGetMainWnd(), &main);
  FreeLibrary(probe);
}
