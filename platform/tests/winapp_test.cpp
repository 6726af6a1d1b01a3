// The application's command line, its shell commands, the single
// document's opening and the recent-file list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/codepage.h"
#include "platform/frame.h"
#include "platform/menu.h"
#include "platform/msgloop.h"
#include "platform/msgbox.h"
#include "platform/oleserver.h"
#include "platform/stringtable.h"
#include "platform/typelib.h"
#include "platform/registry.h"
#include "testing/FolderTest.h"

namespace {

// The CCommandLineInfo fields the parsing cases compare, copied out so the parser's object can go
// with the application that filled it.
struct Parsed {
  int command;
  std::string file;
  BOOL embedded;
  BOOL automated;
  std::string printer;
};

// Parses with a fresh application each time, so no case sees what an earlier one set; args hold
// only the arguments, and an empty list means none.
Parsed Parse(const std::vector<const char*>& args) {
  CWinApp app("CmdLine");
  app.SetCommandLine(static_cast<int>(args.size()), args.data());
  CCommandLineInfo info;
  app.ParseCommandLine(info);
  return Parsed{info.m_nShellCommand, info.m_strFileName, info.m_bRunEmbedded, info.m_bRunAutomated,
                info.m_strPrinterName};
}

// The cases show the rules: a switch is a known word after '/' or '-', matched without case. Any
// other argument is a file name, including a lone '/' and an unknown dashed word. -pt takes the
// file, then printer, driver and port. /Embedding and -automation ask for no file command but set
// their flags, and -automation keeps the file name.
TEST(CommandLine, SwitchesAreKnownNamesAndEverythingElseIsAFile) {
  struct Case {
    std::vector<const char*> args;
    Parsed want;
  };
  const Case cases[] = {
      {{}, {CCommandLineInfo::FileNew, "", FALSE, FALSE, ""}},
      {{""}, {CCommandLineInfo::FileNew, "", FALSE, FALSE, ""}},
      {{"a.kql"}, {CCommandLineInfo::FileOpen, "a.kql", FALSE, FALSE, ""}},
      // A path starting with '/' is a file, not a switch.
      {{"/home/u/a.kql"}, {CCommandLineInfo::FileOpen, "/home/u/a.kql", FALSE, FALSE, ""}},
      {{"-notaswitch"}, {CCommandLineInfo::FileOpen, "-notaswitch", FALSE, FALSE, ""}},
      {{"/p"}, {CCommandLineInfo::FilePrint, "", FALSE, FALSE, ""}},
      {{"/P", "/tmp/x.kql"}, {CCommandLineInfo::FilePrint, "/tmp/x.kql", FALSE, FALSE, ""}},
      {{"-pt", "x.kql", "Printer A", "drv", "port"}, {CCommandLineInfo::FilePrintTo, "x.kql", FALSE, FALSE, "Printer A"}},
      {{"/dde"}, {CCommandLineInfo::FileDDE, "", FALSE, FALSE, ""}},
      {{"/Regserver"}, {CCommandLineInfo::AppRegister, "", FALSE, FALSE, ""}},
      {{"-REGSERVER"}, {CCommandLineInfo::AppRegister, "", FALSE, FALSE, ""}},
      {{"/Unregserver"}, {CCommandLineInfo::AppUnregister, "", FALSE, FALSE, ""}},
      {{"/unregister"}, {CCommandLineInfo::AppUnregister, "", FALSE, FALSE, ""}},
      {{"/Embedding"}, {CCommandLineInfo::FileNothing, "", TRUE, FALSE, ""}},
      {{"-automation", "a.kql"}, {CCommandLineInfo::FileNothing, "a.kql", FALSE, TRUE, ""}},
      // Empty arguments are skipped, the first file name wins.
      {{"", "b.kql", "", "c.kql"}, {CCommandLineInfo::FileOpen, "b.kql", FALSE, FALSE, ""}},
      {{"/"}, {CCommandLineInfo::FileOpen, "/", FALSE, FALSE, ""}},
  };
  for (const Case& c : cases) {
    std::string label;
    // Brackets show each argument, so an empty one is still visible in a failure message, e.g.
    // [][b.kql].
    for (const char* a : c.args) label += std::string("[") + a + "]";
    const Parsed got = Parse(c.args);
    EXPECT_EQ(got.command, c.want.command) << label;
    EXPECT_EQ(got.file, c.want.file) << label;
    EXPECT_EQ(got.embedded, c.want.embedded) << label;
    EXPECT_EQ(got.automated, c.want.automated) << label;
    EXPECT_EQ(got.printer, c.want.printer) << label;
  }
}

// ---- A document that counts what the framework asks of it -------------------------

std::vector<std::string> g_log;
// What ShellDoc::SaveModified answers: TRUE lets the framework replace the document, FALSE acts as
// a cancel at the question.
BOOL g_mayClose = TRUE;

// One id serves both the string table and the template, so the template finds its
// newline-separated document string.
const UINT kShellRes = 7128;
// The fields the registration test checks are the extension .shl, the file type Shell.Document and
// its name Shell Document.
const PlatformStringEntry kShellStrings[] = {
    {kShellRes, "Shell\n\nShell\nShell Files (*.shl)\n.shl\nShell.Document\nShell Document"}};
PLATFORM_STRING_TABLE(kShellStrings);
// Library Shell version 1.0, interface IShell and class ShellDoc, each with its own GUID; the
// registration test looks each of them up by these ids.
const PlatformTypeLibrary kShellLibrary = {
    {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}}, "Shell", 1, 0,
    {0x44444444, 0x5555, 0x6666, {1, 2, 3, 4, 5, 6, 7, 8}}, "IShell",
    {0x77777777, 0x8888, 0x9999, {1, 2, 3, 4, 5, 6, 7, 8}}, "ShellDoc"};
// Runs the registration at static initialization, before any test; index 1 is the one
// AfxOleRegisterTypeLib is later given.
const bool kShellLibraryRegistered = [] {
  PlatformRegisterServerTypeLib(PLATFORM_THIS_MODULE(), 1, &kShellLibrary);
  return true;
}();

// Logs each call the framework makes, so tests can check which steps ran and in which order.
class ShellDoc : public CDocument {
  DECLARE_DYNCREATE(ShellDoc)
 public:
  BOOL OnNewDocument() override {
    g_log.push_back("new");
    return CDocument::OnNewDocument();
  }
  // Reads nothing: the file only has to exist.
  BOOL OnOpenDocument(LPCSTR path) override {
    // Logged before the file is tried, so a failed open still shows in the log.
    g_log.push_back(std::string("open ") + path);
    std::ifstream in(path);
    return in.good() ? TRUE : FALSE;
  }
  // Asks no one: g_mayClose stands for the user's answer.
  BOOL SaveModified() override {
    g_log.push_back("save modified?");
    return g_mayClose;
  }
};
IMPLEMENT_DYNCREATE(ShellDoc, CDocument)

class ShellView : public CView {
  DECLARE_DYNCREATE(ShellView)
};
IMPLEMENT_DYNCREATE(ShellView, CView)

// A view whose window cannot be made once it has joined its document.
class FailingView : public CView {
  DECLARE_DYNCREATE(FailingView)
 public:
  // The base handler runs first, so the view has joined its document before -1 makes the window's
  // creation fail; the test then expects no document, no main window and one failure box.
  int OnCreate(LPCREATESTRUCT create) {
    CView::OnCreate(create);
    return -1;
  }
  // OnCreate is not an override; only the ON_WM_CREATE entry below routes window creation to it.
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(FailingView, CView)
BEGIN_MESSAGE_MAP(FailingView, CView)
ON_WM_CREATE()
END_MESSAGE_MAP()

// A frame of this module, whose commands and updates reach the test's
// application.
class ShellFrame : public CFrameWnd {
  DECLARE_DYNCREATE(ShellFrame)
};
IMPLEMENT_DYNCREATE(ShellFrame, CFrameWnd)

class ShellApp : public CWinApp {
 public:
  // One single-document template; the failure and menu tests swap in FailingView or ShellFrame.
  explicit ShellApp(CRuntimeClass* view = RUNTIME_CLASS(ShellView), CRuntimeClass* frame = RUNTIME_CLASS(CFrameWnd))
      : CWinApp("Shell") {
    AddDocTemplate(new CSingleDocTemplate(kShellRes, RUNTIME_CLASS(ShellDoc), frame, view));
  }
  ~ShellApp() override {
    // Destroys the frame so each application made in a loop starts without one left from the last.
    if (m_pMainWnd != nullptr) m_pMainWnd->DestroyWindow();
  }
  // The template's first document, or nullptr when none is open, as after a failed creation.
  CDocument* Doc() {
    POSITION pos = GetFirstDocTemplatePosition();
    CDocTemplate* t = GetNextDocTemplate(pos);
    POSITION d = t->GetFirstDocPosition();
    return d ? t->GetNextDoc(d) : nullptr;
  }
};

// Points XDG_CONFIG_HOME at the test's folder for each test, so what is kept under it is written
// inside that folder and starts empty.
class ShellTest : public testsupport::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Whether it was set at all is kept apart from its text, so TearDown can unset it rather than
    // set it empty.
    m_hadXdg = old != nullptr;
    if (old) m_oldXdg = old;
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    // The globals outlive each test; a test that set g_mayClose to FALSE must not leave it so.
    g_log.clear();
    g_mayClose = TRUE;
  }
  void TearDown() override {
    if (m_hadXdg)
      setenv("XDG_CONFIG_HOME", m_oldXdg.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  std::string MakeFile(const std::string& name) {
    // One byte is enough: ShellDoc only checks that the file can be opened.
    std::ofstream(Path(name)) << "x";
    return Path(name);
  }
  // The same steps as at program start: set the command line, parse it, then carry out the shell
  // command, whose result says whether the program goes on.
  BOOL Run(ShellApp& app, const std::vector<const char*>& args) {
    app.SetCommandLine(static_cast<int>(args.size()), args.data());
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    return app.ProcessShellCommand(info);
  }

 private:
  bool m_hadXdg = false;
  std::string m_oldXdg;
};

}  // namespace

TEST_F(ShellTest, NewAndOpenMakeTheMainWindowOnceAndReuseIt) {
  ShellApp app;
  ASSERT_TRUE(Run(app, {}));
  CWnd* main = app.m_pMainWnd;
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->IsWindowVisible());
  ASSERT_NE(app.Doc(), nullptr);
  EXPECT_EQ(app.Doc()->GetTitle(), AfxLoadFrameworkString(AFX_IDS_UNTITLED));

  const std::string file = MakeFile("a.kql");
  ASSERT_NE(app.OpenDocumentFile(file.c_str()), nullptr);
  EXPECT_EQ(app.m_pMainWnd, main) << "the one frame is reused";
  EXPECT_EQ(app.Doc()->GetPathName(), file);
  EXPECT_EQ(app.Doc()->GetTitle(), "a.kql");
  // "new" comes from the empty command line, then the question before the open replaces that
  // document, then the open itself.
  EXPECT_EQ(g_log, (std::vector<std::string>{"new", "save modified?", "open " + file}));

  // The document may not close: nothing is opened.
  g_mayClose = FALSE;
  // With FALSE at the question nothing is opened, and the path stays the first file's.
  EXPECT_EQ(app.OpenDocumentFile(MakeFile("b.kql").c_str()), nullptr);
  EXPECT_EQ(app.Doc()->GetPathName(), file);
}

// A reused document that its user kept modified (No at the question) and
// that a failed open never touched keeps its text, path and flag.
TEST_F(ShellTest, AFailedOpenKeepsADocumentItNeverTouched) {
  ShellApp app;
  const std::string file = MakeFile("a.kql");
  ASSERT_NE(app.OpenDocumentFile(file.c_str()), nullptr);
  app.Doc()->SetModifiedFlag(TRUE);
  g_log.clear();
  // The question is answered yes, but the file is missing, so OnOpenDocument fails; the document
  // keeps its modified flag and path.
  EXPECT_EQ(app.OpenDocumentFile(Path("missing.kql").c_str()), nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"save modified?", "open " + Path("missing.kql")}));
  EXPECT_TRUE(app.Doc()->IsModified());
  EXPECT_EQ(app.Doc()->GetPathName(), file);
}

TEST_F(ShellTest, AFrameThatCannotBeMadeLeavesNoDocument) {
  // Catches message boxes instead of showing them, so the failure box can be counted and read.
  PlatformScriptedMessageBoxes boxes;
  ShellApp app(RUNTIME_CLASS(FailingView));
  EXPECT_EQ(app.OpenDocumentFile(nullptr), nullptr);
  EXPECT_EQ(app.Doc(), nullptr);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_EQ(boxes.m_boxes[0].text, AfxLoadFrameworkString(AFX_IDP_FAILED_TO_CREATE_DOC));
}

// result is what ProcessShellCommand returns, TRUE meaning the program goes on; window is whether
// a main window was made. Registering, unregistering and /dde end at once. /p makes a window to
// print in, then ends. /Embedding goes on with no window.
TEST_F(ShellTest, ShellCommandsThatEndTheProgram) {
  struct Case {
    std::vector<const char*> args;
    BOOL result;
    bool window;
  };
  const std::string file = MakeFile("c.kql");
  const std::string missing = Path("missing.kql");
  const Case cases[] = {
      {{file.c_str()}, TRUE, true},
      {{missing.c_str()}, FALSE, false},
      {{"/Regserver"}, FALSE, false},
      {{"/Unregister"}, FALSE, false},
      {{"/dde"}, FALSE, false},
      {{"/Embedding"}, TRUE, false},
      {{"/p", file.c_str()}, FALSE, true},
  };
  for (const Case& c : cases) {
    ShellApp app;
    EXPECT_EQ(Run(app, c.args), c.result) << c.args[0];
    EXPECT_EQ(app.m_pMainWnd != nullptr, c.window) << c.args[0];
  }
}

// Five files opened with room for four leave 5, 4, 3, 2, newest first. Reopening 3 moves it to the
// front: 3, 5, 4, 2, which is files[2], files[4], files[3], files[1].
TEST_F(ShellTest, RecentFilesKeepFourNewestFirstAcrossRuns) {
  std::vector<std::string> files;
  for (const char* name : {"1.kql", "2.kql", "3.kql", "4.kql", "5.kql"}) files.push_back(MakeFile(name));
  {
    ShellApp app;
    app.SetRegistryKey("Test Key");
    // Sets room for four entries and reads the list kept under the key just set.
    app.LoadStdProfileSettings(4);
    EXPECT_TRUE(app.GetRecentFileList().empty());
    for (const std::string& f : files) ASSERT_NE(app.OpenDocumentFile(f.c_str()), nullptr);
    // Opening one already listed moves it to the front.
    ASSERT_NE(app.OpenDocumentFile(files[2].c_str()), nullptr);
    EXPECT_EQ(app.GetRecentFileList(), (std::vector<std::string>{files[2], files[4], files[3], files[1]}));
  }
  {
    // A new application with the same key reads the list the first one left.
    ShellApp second;
    second.SetRegistryKey("Test Key");
    second.LoadStdProfileSettings(4);
    EXPECT_EQ(second.GetRecentFileList(), (std::vector<std::string>{files[2], files[4], files[3], files[1]}));

    // A cancel at the open document's question keeps the entry.
    ASSERT_NE(second.OpenDocumentFile(files[2].c_str()), nullptr);
    g_mayClose = FALSE;
    // ID_FILE_MRU_FILE1 + 1 is the second entry, files[4]; the command is handled, but the cancel
    // leaves the list as it was.
    EXPECT_TRUE(second.OnCmdMsg(ID_FILE_MRU_FILE1 + 1, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(second.GetRecentFileList(), (std::vector<std::string>{files[2], files[4], files[3], files[1]}));
    g_mayClose = TRUE;

    // A listed file that no longer opens drops out of the list.
    std::remove(files[4].c_str());
    CCmdUI ui;
    ui.m_nID = ID_FILE_MRU_FILE1 + 1;
    // The update still shows the removed file, enabled and by its full path; only carrying the
    // command out finds it gone.
    ui.DoUpdate(&second, TRUE);
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_strText, files[4]);
    // The open fails, so files[4] is dropped and files[2], files[3], files[1] remain.
    EXPECT_TRUE(second.OnCmdMsg(ID_FILE_MRU_FILE1 + 1, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(second.GetRecentFileList(), (std::vector<std::string>{files[2], files[3], files[1]}));
    // With three entries left, the fourth item has nothing to open and is disabled.
    ui.m_nID = ID_FILE_MRU_FILE1 + 3;
    ui.DoUpdate(&second, TRUE);
    EXPECT_FALSE(ui.m_bEnabled);
  }
  // The list lives in the registry; a value that is no string is skipped.
  std::string value;
  // The key joins the registry key, the application's name and Recent File List; File1 holds the
  // newest entry.
  EXPECT_TRUE(PlatformRegistryGetString(HKEY_CURRENT_USER, "Software\\Test Key\\Shell\\Recent File List", "File1",
                                        value));
  EXPECT_EQ(value, files[2]);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Test Key\\Shell\\Recent File List", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  const DWORD number = 7;
  // File2 held files[3]; as a number it is skipped on load, leaving files[2] and files[1].
  RegSetValueExA(key, "File2", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  ShellApp third;
  third.SetRegistryKey("Test Key");
  third.LoadStdProfileSettings(4);
  EXPECT_EQ(third.GetRecentFileList(), (std::vector<std::string>{files[2], files[1]}));
  // Another key keeps another list.
  ShellApp other;
  // A different key, even one with path characters in it, starts with an empty list, not Test
  // Key's.
  other.SetRegistryKey("Other/../Key");
  other.LoadStdProfileSettings(4);
  EXPECT_TRUE(other.GetRecentFileList().empty());
}

// The cases put the menu width at 30 characters. The 30-character path stays whole, while a
// 32-character one loses leading folders, replaced by '/...', until what remains fits, here 25
// characters. A name too long to fit even alone is shown alone, as is a file of the current
// folder.
TEST(RecentFileNames, ShortenedToTheMenuWidthKeepingTheRootAndTheName) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::string near = std::string(here) + "/a-rather-long-name-for-a-file-in-the-folder.kql";
  struct Case {
    std::string path;
    std::string shown;
  };
  const Case cases[] = {
      {"/home/u/a.kql", "/home/u/a.kql"},
      {"/aaaaaaaaaa/bbbbbbbbbb/cc/xy.kql", "/.../bbbbbbbbbb/cc/xy.kql"},
      {"/aaaaaaaaaa/bbbbbbbbbb/cccccccccc/x.kql", "/.../cccccccccc/x.kql"},
      {"/aaaaaaaaaa/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb/x.kql", "/.../x.kql"},
      {"/aaaa/a-name-much-too-long-for-the-menu.kql", "a-name-much-too-long-for-the-menu.kql"},
      {near, "a-rather-long-name-for-a-file-in-the-folder.kql"},
  };
  for (const Case& c : cases) EXPECT_EQ(CWinApp::RecentFileMenuName(c.path), c.shown) << c.path;
  // A file of a folder inside the current one is not shown by its name alone.
  EXPECT_NE(CWinApp::RecentFileMenuName(std::string(here) + "/sub/b.kql"), "b.kql");
  // The full path when it fits exactly.
  EXPECT_EQ(CWinApp::RecentFileMenuName("/aaaaaaaaaa/bbbbbbbbbb/c/x.kql"), "/aaaaaaaaaa/bbbbbbbbbb/c/x.kql");
}

namespace {

// Opens the frame's first bar menu through the driver and carries out the
// command picked (none for 0); answers the items shown, with " grayed" after
// the texts of grayed ones.
std::vector<std::string> OpenFileMenu(CWnd* frame, UINT pick) {
  // Records each menu shown and answers it with pick, so no one has to click.
  PlatformScriptedMenus menus;
  menus.Pick(pick);
  frame->SendMessage(WM_SYSCOMMAND, SC_MOUSEMENU, 0);
  MSG msg;
  while (PeekMessage(&msg, frame->GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessage(&msg);
  std::vector<std::string> shown;
  if (menus.Shown().empty()) return shown;
  for (const PlatformShownMenuItem& item : menus.Shown().back().items)
    shown.push_back(item.text + (item.state & MF_GRAYED ? " grayed" : ""));
  return shown;
}

}  // namespace

TEST_F(ShellTest, TheFileMenuListsTheRecentFilesInPlaceOfItsItemAndOpensThePickedOne) {
  PlatformScriptedMessageBoxes boxes;
  const std::string a = MakeFile("a.kql"), b = MakeFile("b&c.kql");
  // A non-ASCII placeholder converted to code page 936; the grayed cases expect it back unchanged.
  const std::string placeholder = PlatformUtf8ToCodePage("最近的文件", 936);
  ShellApp app(RUNTIME_CLASS(ShellView), RUNTIME_CLASS(ShellFrame));
  app.SetRegistryKey("Menu Key");
  app.LoadStdProfileSettings(4);
  ASSERT_TRUE(Run(app, {}));
  CWnd* frame = app.m_pMainWnd;
  ASSERT_NE(frame, nullptr);
  // Item 100 is expected grayed, as nothing handles it; the ID_FILE_MRU_FILE1 item marks where the
  // recent files go.
  HMENU bar = CreateMenu(), file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 100, "open");
  AppendMenu(file, MF_STRING, ID_FILE_MRU_FILE1, placeholder.c_str());
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING, ID_APP_EXIT, "exit");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<uintptr_t>(file), "file");
  // SetMenu hands back the frame's earlier menu, which is destroyed here.
  if (HMENU old = static_cast<CFrameWnd*>(frame)->SetMenu(bar)) DestroyMenu(old);

  // No files yet: the item stays, grayed.
  EXPECT_EQ(OpenFileMenu(frame, 0), (std::vector<std::string>{"open grayed", placeholder + " grayed", "", "exit"}));
  ASSERT_NE(app.OpenDocumentFile(a.c_str()), nullptr);
  ASSERT_NE(app.OpenDocumentFile(b.c_str()), nullptr);
  const std::string shownA = CWinApp::RecentFileMenuName(a);
  std::string shownB;
  // A lone '&' in a menu text marks the next letter as its key, so the shown name doubles it.
  for (char c : CWinApp::RecentFileMenuName(b)) shownB += c == '&' ? "&&" : std::string(1, c);
  // Every entry, numbered; the second one picked opens its file.
  EXPECT_EQ(OpenFileMenu(frame, ID_FILE_MRU_FILE1 + 1),
            (std::vector<std::string>{"open grayed", "&1 " + shownB, "&2 " + shownA, "", "exit"}));
  // b is newest, so it is &1; picking the second entry opened a.
  EXPECT_EQ(app.Doc()->GetPathName(), a);
  // The expanded items stay in the popup after it closes: open, then the two entries.
  EXPECT_EQ(GetMenuItemID(file, 2), static_cast<UINT>(ID_FILE_MRU_FILE1 + 1));

  // A listed file that is gone drops out when picked; the menu shrinks to
  // what is left, and back to its item when nothing is.
  std::remove(b.c_str());
  // The menu is shown before the pick, so b, though gone, is still listed; picking it drops it,
  // leaving only a.
  EXPECT_EQ(OpenFileMenu(frame, ID_FILE_MRU_FILE1 + 1),
            (std::vector<std::string>{"open grayed", "&1 " + shownA, "&2 " + shownB, "", "exit"}));
  EXPECT_EQ(app.GetRecentFileList(), (std::vector<std::string>{a}));
  std::remove(a.c_str());
  EXPECT_EQ(OpenFileMenu(frame, ID_FILE_MRU_FILE1),
            (std::vector<std::string>{"open grayed", "&1 " + shownA, "", "exit"}));
  EXPECT_TRUE(app.GetRecentFileList().empty());
  // With the list empty, the placeholder comes back grayed and the popup has its four items again.
  EXPECT_EQ(OpenFileMenu(frame, ID_FILE_MRU_FILE1),
            (std::vector<std::string>{"open grayed", placeholder + " grayed", "", "exit"}));
  EXPECT_EQ(GetMenuItemCount(file), 4);
}

namespace {
// The key lines of the registry file.
std::vector<std::string> RegistryKeys() {
  // Lines starting with '[' are the key lines of the registry file.
  std::ifstream in(PlatformRegistryPath());
  std::vector<std::string> keys;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] == '[') keys.push_back(line);
  return keys;
}
std::string Value(const std::string& key, LPCSTR name = nullptr) {
  std::string v;
  return PlatformRegistryGetString(HKEY_CLASSES_ROOT, key.c_str(), name, v) ? v : "<none>";
}
}  // namespace

TEST_F(ShellTest, RegisteringWritesExactlyTheProgramsKeysAndUnregisteringRemovesThem) {
  ShellApp app;
  POSITION pos = app.GetFirstDocTemplatePosition();
  COleTemplateServer server;
  server.ConnectTemplate(kShellLibrary.classId, app.GetNextDocTemplate(pos), TRUE);
  // Keys already there before registering are left out of the check below.
  const std::vector<std::string> before = RegistryKeys();
  ASSERT_TRUE(PlatformRegisterShellFileTypes(&app));
  ASSERT_TRUE(server.UpdateRegistry());
  ASSERT_TRUE(AfxOleRegisterTypeLib(PLATFORM_THIS_MODULE(), 1));
  const std::string exe = PlatformProgramPath();
  const std::string clsid = PlatformGuidToString(kShellLibrary.classId);
  const std::string lib = "TypeLib\\" + PlatformGuidToString(kShellLibrary.libraryId) + "\\1.0";
  const std::string iface = "Interface\\" + PlatformGuidToString(kShellLibrary.interfaceId);
  // The document string's fields name the extension and file type; the print command uses the /p
  // switch the parser knows.
  const std::vector<std::pair<std::string, std::string>> want = {
      {".shl", "Shell.Document"},
      {"Shell.Document", "Shell Document"},
      {"Shell.Document\\shell\\open\\command", "\"" + exe + "\" \"%1\""},
      {"Shell.Document\\shell\\print\\command", "\"" + exe + "\" /p \"%1\""},
      {"Shell.Document\\CLSID", clsid},
      {"CLSID\\" + clsid, "Shell Document"},
      {"CLSID\\" + clsid + "\\ProgID", "Shell.Document"},
      {"CLSID\\" + clsid + "\\LocalServer32", "\"" + exe + "\""},
      {lib, "Shell"},
      {lib + "\\0\\linux", exe},
      {lib + "\\FLAGS", "0"},
      {lib + "\\HELPDIR", ""},
      {iface, "IShell"},
      {iface + "\\TypeLib", PlatformGuidToString(kShellLibrary.libraryId)},
  };
  for (const auto& kv : want) EXPECT_EQ(Value(kv.first), kv.second) << kv.first;
  EXPECT_EQ(Value(iface + "\\TypeLib", "Version"), "1.0");
  // Every key line is one of these or a key above one: no DDE keys, nothing else.
  for (const std::string& line : RegistryKeys()) {
    if (std::find(before.begin(), before.end(), line) != before.end()) continue;
    // Drops the text up to the first backslash and the last character, so a line '[R\CLSID]' gives
    // 'CLSID'.
    const std::string key = line.substr(line.find('\\') + 1, line.size() - line.find('\\') - 2);
    bool known = false;
    for (const auto& kv : want)
      if (lstrcmpiA(kv.first.substr(0, key.size()).c_str(), key.c_str()) == 0) known = true;
    EXPECT_TRUE(known) << line;
    EXPECT_EQ(line.find("ddeexec"), std::string::npos) << line;
  }

  // The registered library loads by its id: its interface and its class.
  ITypeLib* library = nullptr;
  ASSERT_EQ(LoadRegTypeLib(kShellLibrary.libraryId, 1, 0, 0, &library), S_OK);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(library->GetTypeInfoOfGuid(kShellLibrary.interfaceId, &info), S_OK);
  BSTR name = nullptr;
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(PlatformBstrToAnsi(name), "IShell");
  SysFreeString(name);
  info->Release();
  EXPECT_EQ(library->GetTypeInfoOfGuid(kShellLibrary.classId, &info), S_OK);
  if (info != nullptr) info->Release();
  library->Release();

  // The class object answers in this process only.
  ASSERT_TRUE(server.RegisterAll());
  IDispatch* object = nullptr;
  ASSERT_EQ(CoCreateInstance(kShellLibrary.classId, nullptr, CLSCTX_ALL, IID_IDispatch,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  // Starts at 1 so that 0 shows the call wrote it.
  UINT count = 1;
  EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  object->Release();
  EXPECT_NE(app.Doc(), nullptr) << "the object's document was made";

  PlatformUnregisterShellFileTypes(&app);
  server.Unregister();
  AfxOleUnregisterTypeLib(PLATFORM_THIS_MODULE(), 1);
  std::vector<std::string> after = RegistryKeys();
  // Keys above ours that the registry made on the way ("TypeLib", "CLSID",
  // "Interface") may stay; none of ours does.
  for (const std::string& line : after) {
    // After unregistering, no key line names Shell or the library's GUID.
    EXPECT_EQ(line.find("Shell"), std::string::npos) << line;
    EXPECT_EQ(line.find(PlatformGuidToString(kShellLibrary.libraryId)), std::string::npos) << line;
  }
}

TEST_F(ShellTest, ALibraryRegistersItselfByItsEntries) {
  std::string why;
  // The probe lies beside the test program.
  const std::string program = PlatformProgramPath();
  // Keeps the path up to and including the last '/', so the probe is looked for beside the
  // program.
  const std::string probe = program.substr(0, program.rfind('/') + 1) + "libplatform_probe.so";
  HKEY key = nullptr;
  EXPECT_EQ(PlatformRegisterServer(probe.c_str(), FALSE, &why), S_OK) << why;
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Probe", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // TRUE unregisters; the key the probe made is gone afterwards.
  EXPECT_EQ(PlatformRegisterServer(probe.c_str(), TRUE, &why), S_OK) << why;
  EXPECT_NE(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Probe", &key), ERROR_SUCCESS);
  // A library that cannot be loaded, and one without the entries.
  EXPECT_EQ(PlatformRegisterServer(Path("none.so").c_str(), FALSE, &why), E_FAIL);
  EXPECT_NE(why.find("cannot load"), std::string::npos);
  // A library that loads but has no such entry fails, with why naming DllRegisterServer.
  EXPECT_EQ(PlatformRegisterServer("libplatform.so", FALSE, &why), E_FAIL);
  EXPECT_NE(why.find("DllRegisterServer"), std::string::npos);
}
