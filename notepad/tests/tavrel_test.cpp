// The notepad end to end, on a stand-in control: start-up, the command
// line, the file commands in each file type, closing, the enabling of the
// commands, the print preview's menu and bars, the recent-file list, and
// the reading of byte-order-mark files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeKesmo.h"
#include "NotepadRun.h"
#include "KesmoIds.h"
#include "MainFrm.h"
#include "Resource.h"
#include "TavrelApp.h"
#include "TavrelDoc.h"
#include "TavrelMain.h"
#include "TavrelView.h"
#include "platform/codepage.h"
#include "platform/typelib.h"
#include "platform/colordlg.h"
#include "platform/dialog.h"
#include "platform/filedialog.h"
#include "platform/framework.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "platform/registry.h"
#include "testing/BarPictures.h"
#include "platform/statusbar.h"
#include "testing/EnvVar.h"
#include "testing/FolderTest.h"
#include "testing/TempFolder.h"

namespace {

class Notepad : public NotepadRun {
 protected:
  void SetUp() override {
    NotepadRun::SetUp();
    FakeKesmo::Register();
    PlatformSetKeyState(VK_CONTROL, FALSE);
  }
  void TearDown() override {
    Close();
    FakeKesmo::Revoke();
    NotepadRun::TearDown();
  }
  FakeKesmo& Ctrl() const { return *FakeKesmo::Last(); }
  // A key pressed in the control's window.
  BOOL Key(UINT key, bool ctrl = false) { return RouteKey(View()->m_ctrl.GetSafeHwnd(), key, ctrl); }
  std::vector<std::string> CallsSince(size_t from) const {
    return std::vector<std::string>(Ctrl().m_calls.begin() + static_cast<long>(from), Ctrl().m_calls.end());
  }
  std::string FrameTitle() const { return Frame()->GetWindowText(); }
};

}  // namespace

TEST_F(Notepad, StartsWithAnUntitledTextInACentredWindowWithMenuAndBars) {
  PlatformScriptedMessageBoxes boxes;
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(FrameTitle(), Gbk("未命名 - Tavrel"));
  EXPECT_TRUE(PlatformAcceptsFiles(frame->GetSafeHwnd()));

  RECT r;
  frame->GetWindowRect(&r);
  const int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(r.left, sx / 2 - 300);
  EXPECT_EQ(r.top, sy / 2 - 200);
  EXPECT_EQ(r.right - r.left, 600);
  EXPECT_EQ(r.bottom - r.top, 400);
  MINMAXINFO limits{};
  frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, 300);
  EXPECT_EQ(limits.ptMinTrackSize.y, 200);

  HMENU menu = frame->GetMenu();
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 12);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 9), static_cast<UINT>(ID_FILE_MRU_FILE1));
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 1)), 14);
  char text[64];
  GetMenuString(menu, ID_EDIT_SELECT_ALL_TEXT, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(text), Gbk("全选\tCtrl+A(&A)"));

  EXPECT_EQ(frame->m_wndToolBar.GetCount(), 21);
  EXPECT_EQ(frame->m_wndToolBar.GetToolBarCtrl().GetImageList()->GetImageCount(), 15) << "one picture for each of the fifteen buttons";
  EXPECT_EQ(frame->m_wndToolBar.GetButtonSize().cx, 23);
  EXPECT_TRUE(frame->m_wndToolBar.GetBarStyle() & CBRS_GRIPPER);
  EXPECT_EQ(frame->m_wndStatusBar.GetPaneCount(), 4);
  EXPECT_EQ(frame->m_wndStatusBar.GetItemID(3), static_cast<UINT>(ID_INDICATOR_SCRL));

  // The control is told the notepad's settings, then gets the focus.
  EXPECT_EQ(Ctrl().m_calls, (std::vector<std::string>{"Set 31 1", "Set 8 0", "Set 7 0", "SetFocus"}));
  EXPECT_TRUE(boxes.m_boxes.empty());
}

TEST_F(Notepad, AcceleratorsEnterAndTabReachTheControlOnce) {
  ASSERT_TRUE(Start());
  struct Case {
    UINT key;
    bool ctrl;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {'C', true, {"Copy"}},           {'X', true, {"Cut"}},     {'V', true, {"Paste"}},
      {'Z', true, {"Undo"}},           {'Y', true, {"Redo"}},    {'F', true, {"Find"}},
      {'H', true, {"Replace"}},        {'P', true, {"Print"}},   {VK_RETURN, false, {"InsertString \n"}},
      {VK_TAB, false, {"InsertString \t"}},
      // No accelerator selects all: the key is left to the control.
      {'A', true, {}},
  };
  // The commands that depend on the control's state are allowed.
  for (DISPID p : {9, 17, 18, 19}) Ctrl().m_bools[p] = TRUE;
  for (const Case& c : cases) {
    const size_t from = Ctrl().m_calls.size();
    const BOOL taken = Key(c.key, c.ctrl);
    EXPECT_EQ(CallsSince(from), c.calls) << c.key;
    EXPECT_EQ(taken, !c.calls.empty()) << c.key;
  }
  // The menu item does select all.
  const size_t from = Ctrl().m_calls.size();
  Command(ID_EDIT_SELECT_ALL_TEXT);
  EXPECT_EQ(CallsSince(from), (std::vector<std::string>{"SelectAll"}));
}

namespace {

// A menu driver standing for a person who moves over items of the menu
// before closing it: each is highlighted (WM_MENUSELECT to the owner) and
// the message pane is read while the menu is open.
class Hovering : public PlatformMenuDriver {
 public:
  Hovering(CStatusBar& bar, std::vector<std::pair<UINT, UINT>> items) : m_bar(bar), m_items(std::move(items)) {
    m_previous = PlatformSetMenuDriver(this);
  }
  ~Hovering() override { PlatformSetMenuDriver(m_previous); }
  UINT TrackPopupMenu(const PlatformShownMenu& menu) override {
    for (const auto& item : m_items) {
      ::SendMessage(menu.owner, WM_MENUSELECT, MAKELONG(item.first, item.second), 1);
      m_seen.push_back(PlatformCodePageToUtf8(m_bar.GetPaneText(0), 936));
    }
    return 0;
  }
  std::vector<std::string> m_seen;

 private:
  CStatusBar& m_bar;
  std::vector<std::pair<UINT, UINT>> m_items;
  PlatformMenuDriver* m_previous;
};

}  // namespace

// The status bar: the idle text once the program is idle, the prompt of
// the menu item under the pointer while a menu is open, the idle text again
// when it closes, and the lock indicators from the keys' states.
TEST_F(Notepad, TheStatusBarShowsTheIdleTextPromptsAndTheLockKeys) {
  ASSERT_TRUE(Start());
  CStatusBar& bar = Frame()->m_wndStatusBar;
  auto panes = [&] {
    std::vector<std::string> texts;
    for (int i = 0; i < bar.GetPaneCount(); ++i) texts.push_back(PlatformCodePageToUtf8(bar.GetPaneText(i), 936));
    return texts;
  };
  using Texts = std::vector<std::string>;
  PlatformSetKeyToggled(VK_CAPITAL, FALSE);
  PlatformSetKeyToggled(VK_NUMLOCK, FALSE);
  PlatformSetKeyToggled(VK_SCROLL, FALSE);
  m_app->OnIdle(0);
  EXPECT_EQ(panes(), (Texts{"就绪", "", "", ""}));
  struct Case {
    bool caps, num, scroll;
    Texts shown;
  } cases[] = {
      {true, false, false, {"就绪", "大写", "", ""}},
      {false, true, true, {"就绪", "", "数字", "滚动"}},
      {false, false, false, {"就绪", "", "", ""}},
  };
  for (const Case& c : cases) {
    PlatformSetKeyToggled(VK_CAPITAL, c.caps);
    PlatformSetKeyToggled(VK_NUMLOCK, c.num);
    PlatformSetKeyToggled(VK_SCROLL, c.scroll);
    m_app->OnIdle(0);
    EXPECT_EQ(panes(), c.shown);
  }

  // Over New (the framework's prompt), Font (the notepad's own), a pop-up
  // and a separator (none).
  Hovering hover(bar, {{ID_FILE_NEW, MF_STRING},
                       {ID_SET_FONT, MF_STRING},
                       {0, MF_POPUP},
                       {0, MF_SEPARATOR},
                       {ID_EDIT_SELECT_ALL_TEXT, MF_STRING}});
  HMENU menu = GetSubMenu(Frame()->GetMenu(), 0);
  TrackPopupMenu(menu, TPM_LEFTALIGN, 10, 10, 0, Frame()->GetSafeHwnd(), nullptr);
  EXPECT_EQ(hover.m_seen, (Texts{"新建一个文档", "改变字体", "", "", "选择整个文档"}));
  EXPECT_EQ(panes()[0], "就绪") << "the menu closed";

}

TEST_F(Notepad, CommandLines) {
  const std::string file = Path("a.kql");
  WriteAll(file, "abc");
  const std::string clsidKey = "CLSID\\" + PlatformGuidToString(CLSID_TavrelDocument);
  struct Case {
    std::vector<std::string> args;
    BOOL started;
    bool window;
    std::string opened;  // the control's file afterwards
  };
  const Case cases[] = {
      {{file}, TRUE, true, file},
      {{"-Regserver"}, FALSE, false, ""},
      {{"/Embedding"}, TRUE, false, ""},
      {{"-automation"}, TRUE, false, ""},
      {{"/dde"}, FALSE, false, ""},
      {{"", file, ""}, TRUE, true, file},
      // A missing file is told, and an untitled text is left.
      {{Path("missing.kql")}, TRUE, true, ""},
      {{dir_}, TRUE, true, ""},
  };
  for (const Case& c : cases) {
    PlatformScriptedMessageBoxes boxes;
    const std::string label = c.args.empty() ? "" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(Start(c.args), c.started) << label;
    EXPECT_EQ(Frame() != nullptr, c.window) << label;
    if (Frame() != nullptr) {
      EXPECT_EQ(Ctrl().m_fileName, c.opened) << label;
      EXPECT_EQ(View()->m_strPath, c.opened) << label;
    }
    Close();
  }

  // Registering writes the program's keys; unregistering removes them.
  std::string value;
  ASSERT_FALSE(Start({"/Regserver"}));
  EXPECT_TRUE(PlatformRegistryGetString(HKEY_CLASSES_ROOT, ".kql", nullptr, value));
  EXPECT_EQ(value, "Tavrel.Document");
  EXPECT_TRUE(PlatformRegistryGetString(HKEY_CLASSES_ROOT, "Tavrel.Document\\shell\\print\\command", nullptr, value));
  EXPECT_EQ(value, "\"" + PlatformProgramPath() + "\" /p \"%1\"");
  EXPECT_TRUE(PlatformRegistryGetString(HKEY_CLASSES_ROOT, (clsidKey + "\\ProgID").c_str(), nullptr, value));
  EXPECT_TRUE(PlatformRegistryGetString(HKEY_CLASSES_ROOT,
                                        ("TypeLib\\" + PlatformGuidToString(LIBID_Tavrel) + "\\1.0").c_str(), nullptr,
                                        value));
  EXPECT_EQ(value, "Tavrel");
  // The registered type library loads by its id, with the program's
  // interface in it.
  ITypeLib* library = nullptr;
  ASSERT_EQ(LoadRegTypeLib(LIBID_Tavrel, 1, 0, 0, &library), S_OK);
  ITypeInfo* info = nullptr;
  EXPECT_EQ(library->GetTypeInfoOfGuid(IID_ITavrel, &info), S_OK);
  if (info != nullptr) info->Release();
  library->Release();
  EXPECT_FALSE(Start({"/Unregister"}));
  EXPECT_FALSE(PlatformRegistryGetString(HKEY_CLASSES_ROOT, ".kql", nullptr, value));
  EXPECT_FALSE(PlatformRegistryGetString(HKEY_CLASSES_ROOT, "Tavrel.Document", nullptr, value));
  EXPECT_FALSE(PlatformRegistryGetString(HKEY_CLASSES_ROOT, (clsidKey + "\\ProgID").c_str(), nullptr, value));
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, ("TypeLib\\" + PlatformGuidToString(LIBID_Tavrel)).c_str(), 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
}

TEST_F(Notepad, OpenEditAndSaveInEachFileTypeByteExact) {
  ASSERT_TRUE(Start());
  PlatformScriptedFileDialogs files;
  PlatformScriptedMessageBoxes boxes;
  struct Case {
    const char* name;
    DWORD filter;
    std::string bytes;
    short type;
    std::string saved;  // what Save writes of the text opened
  };
  const std::string wide = std::string("\xFF\xFE", 2) + std::string("a\0\x01\x18\x2D\x4E", 6);
  // Unicode text holds U+1801 as the control's quadruple.
  const std::string quad = std::string("\xFF\xFE", 2) + std::string("a\0\x7F\0 \0\x21\x18\x7F\0\x2D\x4E", 12);
  const Case cases[] = {
      {"t.kql", 1, "plain", kTessinFile, "plain"},
      {"u.txt", 2, wide, kUcsFile, wide},
      {"w.wqx", 3, wide, kUnicodeFile, quad},
      {"x.xml", 3, wide, kUnicodeFile, quad},
  };
  for (const Case& c : cases) {
    const std::string path = Path(c.name);
    WriteAll(path, c.bytes);
    files.Choose(path, c.filter);
    Command(ID_FILE_OPEN);
    EXPECT_EQ(View()->m_strPath, path) << c.name;
    EXPECT_EQ(View()->m_nFileType, c.type) << c.name;
    EXPECT_EQ(ReadAll(path), c.bytes) << c.name << ": opening leaves the file as it was";
    EXPECT_EQ(Ctrl().m_fileName, path) << c.name;
    EXPECT_FALSE(Ctrl().m_bools[10]) << c.name;
    EXPECT_EQ(FrameTitle(), path + " - Tavrel") << c.name;
    // Saved unchanged, it is written as it came but for Unicode text's
    // quadruples; an edit is saved in the type.
    Command(ID_FILE_SAVE);
    EXPECT_EQ(ReadAll(path), c.saved) << c.name;
    Key(VK_TAB);
    Command(ID_FILE_SAVE);
    EXPECT_EQ(ReadAll(path), c.type == kTessinFile ? c.saved + "\t" : c.saved + std::string("\t\0", 2)) << c.name;
  }
  EXPECT_TRUE(files.m_requests.size() == 4 && files.m_requests[0].open);
  EXPECT_EQ(files.m_requests[0].defaultExt, "kql");
  EXPECT_EQ(files.m_requests[0].initialName, "*.kql");
  ASSERT_EQ(files.m_requests[0].filters.size(), 3u);
  EXPECT_EQ(files.m_requests[0].filters[2].second, "*.wqx;*.xml");
  EXPECT_TRUE(boxes.m_boxes.empty());
}

// The control takes Mongolian in UTF-16 only as its quadruple 0x007F, a,
// U + 0x20, 0x007F: a UCS or Unicode file hands it each Mongolian character
// so, and the control's own quadruples as they stand.
TEST_F(Notepad, UcsAndUnicodeFilesHandTheControlMongolianAsItsQuadruples) {
  ASSERT_TRUE(Start());
  PlatformScriptedFileDialogs files;
  PlatformScriptedMessageBoxes boxes;
  constexpr char16_t Q = 0x7F;
  auto quad = [](char16_t b, char16_t a = 0x20) { return std::u16string{Q, a, b, Q}; };
  struct Case {
    const char* label;
    std::u16string file;
    std::u16string handed;
  };
  const Case cases[] = {
      {"the block's ends", u"\u1800\u18AF", quad(0x1820) + quad(0x18CF)},
      {"letters between Chinese and Latin", u"\u4E2D\u1820\u1821a", u"\u4E2D" + quad(0x1840) + quad(0x1841) + u"a"},
      {"the narrow space and the joiners", u"\u202F\u200C\u200D", quad(0x18CD) + quad(0x183E) + quad(0x183F)},
      {"neighbours of the block", u"\u17FF\u18B0\u200B\u200E\u202E\u2030", u"\u17FF\u18B0\u200B\u200E\u202E\u2030"},
      {"the control's quadruples", quad(0x1840, 0x2B) + quad(0x1850) + quad(0x18CF, 0x2D),
       quad(0x1840, 0x2B) + quad(0x1850) + quad(0x18CF, 0x2D)},
      {"a quadruple beyond the block", quad(0x18D0), quad(0x18D0)},
      {"0x007F before a letter", std::u16string{Q, 0x1820}, std::u16string{Q} + quad(0x1840)},
      {"no selector byte", std::u16string{Q, 0x21, 0x1840, Q}, std::u16string{Q, 0x21} + quad(0x1860) + u"\u007F"},
      {"a quadruple cut at the end", std::u16string{Q, 0x20, 0x1840}, std::u16string{Q, 0x20} + quad(0x1860)},
  };
  for (const Case& c : cases) {
    for (DWORD filter : {2, 3}) {
      const std::string path = Path(filter == 2 ? "m.txt" : "m.wqx");
      std::string bytes("\xFF\xFE", 2);
      for (char16_t u : c.file) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
      }
      WriteAll(path, bytes);
      files.Choose(path, filter);
      Command(ID_FILE_OPEN);
      EXPECT_EQ(Ctrl().m_text, c.handed) << c.label << ", filter " << filter;
      EXPECT_EQ(ReadAll(path), bytes) << c.label << ", filter " << filter;
    }
  }
  EXPECT_TRUE(boxes.m_boxes.empty());
}

// A file chosen as UCS text that does not start with FF FE is no UCS text:
// the framework's message for a file of the wrong format tells so, and the
// text, its file and the view stay as they were.  A Unicode-type file
// without the mark is left unloaded without a word.
TEST_F(Notepad, AUcsFileWithoutItsMarkIsToldAndChangesNothing) {
  PlatformScriptedFileDialogs files;
  const std::string first = Path("first.kql");
  WriteAll(first, "one");
  ASSERT_TRUE(Start({first}));
  Key(VK_RETURN);
  const std::u16string text = Ctrl().m_text;
  const std::string title = FrameTitle();
  struct Case {
    const char* name;
    std::string bytes;
    DWORD filter;
    bool told;
  };
  const Case cases[] = {
      {"nomark.txt", std::string("a\0b\0", 4), 2, true},
      {"bigendian.txt", std::string("\xFE\xFF\0a", 4), 2, true},
      {"empty.txt", "", 2, true},
      {"onebyte.txt", "\xFF", 2, true},
      {"nomark.wqx", std::string("a\0b\0", 4), 3, false},
  };
  for (const Case& c : cases) {
    PlatformScriptedMessageBoxes boxes;
    const std::string path = Path(c.name);
    WriteAll(path, c.bytes);
    const size_t from = Ctrl().m_calls.size();
    files.Choose(path, c.filter);
    Command(ID_FILE_OPEN);
    if (c.told) {
      std::string message;
      AfxFormatString1(message, AFX_IDP_FAILED_INVALID_FORMAT, path.c_str());
      ASSERT_EQ(boxes.m_boxes.size(), 1u) << c.name;
      EXPECT_EQ(boxes.m_boxes[0].text, message) << c.name;
      EXPECT_EQ(boxes.m_boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION)) << c.name;
    } else {
      EXPECT_TRUE(boxes.m_boxes.empty()) << c.name;
    }
    EXPECT_EQ(CallsSince(from), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(Ctrl().m_text, text) << c.name;
    EXPECT_TRUE(Ctrl().m_bools[10]) << c.name << ": the text is still modified";
    EXPECT_EQ(Ctrl().m_fileName, first) << c.name;
    EXPECT_EQ(View()->m_strPath, first) << c.name;
    EXPECT_EQ(View()->m_nFileType, kTessinFile) << c.name;
    EXPECT_EQ(FrameTitle(), title) << c.name;
    EXPECT_EQ(ReadAll(path), c.bytes) << c.name;
  }
}

TEST_F(Notepad, FaultsOfTheFileCommands) {
  PlatformScriptedFileDialogs files;
  PlatformScriptedMessageBoxes boxes;
  const std::string first = Path("first.kql");
  WriteAll(first, "one");
  ASSERT_TRUE(Start({first}));
  // A file opened through the application is the one Save writes.
  EXPECT_EQ(View()->m_strPath, first);
  Key(VK_RETURN);
  Command(ID_FILE_SAVE);
  EXPECT_EQ(ReadAll(first), "one\n");
  EXPECT_TRUE(files.m_requests.empty());

  // A missing file chosen in the dialog is told and changes nothing.
  files.Choose(Path("gone.kql"), 1);
  Command(ID_FILE_OPEN);
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_EQ(boxes.m_boxes[0].text, Gbk("文件 [ ") + Path("gone.kql") + Gbk(" ] 不存在"));
  EXPECT_EQ(View()->m_strPath, first);

  // A file the control fails to open leaves the path and type as they were,
  // so Save does not write this text over it.
  const std::string refused = Path("refused.kql");
  WriteAll(refused, "theirs");
  files.Choose(refused, 2);
  Command(ID_FILE_OPEN);
  EXPECT_EQ(View()->m_strPath, first);
  EXPECT_EQ(View()->m_nFileType, kTessinFile);
  Command(ID_FILE_SAVE);
  EXPECT_EQ(ReadAll(refused), "theirs");

  // Files without the mark, or not readable, change neither text nor file.
  const std::string plain = Path("plain.xml");
  WriteAll(plain, "<x/>");
  Ctrl().m_text = u"kept";
  files.Choose(plain, 3);
  Command(ID_FILE_OPEN);
  EXPECT_EQ(Ctrl().m_text, u"kept");
  EXPECT_EQ(ReadAll(plain), "<x/>");
  EXPECT_EQ(View()->m_strPath, first);

  // A Unicode file opened through the application takes the mark's path;
  // ".txt" makes it UCS text.
  for (const char* name : {"drop.txt", "drop.wqx"}) {
    const std::string path = Path(name);
    WriteAll(path, std::string("\xFF\xFE" "b\0", 4));
    DragAcceptFiles(Frame()->GetSafeHwnd(), TRUE);
    ASSERT_TRUE(PlatformDropFiles(Frame(), {path}, POINT{1, 1}));
    EXPECT_EQ(View()->m_strPath, path) << name;
    EXPECT_EQ(View()->m_nFileType, std::string(name) == "drop.txt" ? kUcsFile : kUnicodeFile) << name;
    EXPECT_EQ(Ctrl().m_text, u"b") << name;
    EXPECT_EQ(ReadAll(path), std::string("\xFF\xFE" "b\0", 4)) << name;
  }
}

TEST_F(Notepad, ClosingAsksWhenModifiedAndKeepsTheWindowUnlessItMayClose) {
  PlatformScriptedFileDialogs files;
  struct Case {
    const char* label;
    std::vector<int> answers;
    bool cancelSaveAs;
    bool closed;
    bool saved;
  };
  const Case cases[] = {
      {"unmodified", {}, false, true, false},
      {"cancel", {IDCANCEL}, false, false, false},
      {"no", {IDNO}, false, true, false},
      {"yes, saved", {IDYES}, false, true, true},
      {"yes, then the save as is cancelled", {IDYES}, true, false, false},
  };
  for (const Case& c : cases) {
    PlatformScriptedMessageBoxes boxes;
    for (int a : c.answers) boxes.Answer(a);
    ASSERT_TRUE(Start());
    if (!c.answers.empty()) Key(VK_RETURN);
    const std::string target = Path(std::string("closed-") + std::to_string(&c - cases) + ".kql");
    if (c.cancelSaveAs)
      files.Cancel();
    else if (c.saved)
      files.Choose(target, 1);
    FakeKesmo& ctrl = Ctrl();
    ctrl.AddRef();  // kept past the window for the checks below
    Frame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(m_app->m_pMainWnd == nullptr, c.closed) << c.label;
    ASSERT_EQ(boxes.m_boxes.size(), c.answers.size()) << c.label;
    if (!c.answers.empty()) {
      EXPECT_EQ(boxes.m_boxes[0].text, Gbk("是否保存所作的修改？")) << c.label;
      EXPECT_EQ(boxes.m_boxes[0].caption, Gbk("提示")) << c.label;
      EXPECT_EQ(boxes.m_boxes[0].type, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION)) << c.label;
    }
    EXPECT_EQ(ReadAll(target) == "\n", c.saved) << c.label;
    if (!c.closed) {
      EXPECT_TRUE(ctrl.m_bools[10]) << c.label;
    }
    // No marks the text unmodified, so the control asks nothing more.
    if (c.label == std::string("no")) {
      EXPECT_FALSE(ctrl.m_bools[10]);
    }
    ctrl.Release();
    EXPECT_EQ(files.m_requests.size(), c.saved || c.cancelSaveAs ? 1u : 0u) << c.label;
    files.m_requests.clear();
    Close();
  }
}

TEST_F(Notepad, SaveAfterNewAsksForANameAndSaveAsChoosesTheType) {
  PlatformScriptedFileDialogs files;
  ASSERT_TRUE(Start());
  Command(ID_FILE_NEW);
  EXPECT_EQ(FrameTitle(), Gbk("未命名 - Tavrel"));
  const std::string ucs = Path("second.kql");  // the filter, not the extension, decides
  files.Choose(ucs, 2);
  Key(VK_RETURN);
  Command(ID_FILE_SAVE);
  ASSERT_EQ(files.m_requests.size(), 1u);
  EXPECT_FALSE(files.m_requests[0].open);
  EXPECT_EQ(files.m_requests[0].filters[2].second, "*.wqx");
  EXPECT_EQ(View()->m_nFileType, kUcsFile);
  EXPECT_EQ(ReadAll(ucs), std::string("\xFF\xFE\n\0", 4));
  Key(VK_TAB);
  Command(ID_FILE_SAVE);
  EXPECT_EQ(files.m_requests.size(), 1u) << "Save writes again without asking";
  EXPECT_EQ(ReadAll(ucs), std::string("\xFF\xFE\n\0\t\0", 6));
  EXPECT_EQ(FrameTitle(), ucs + " - Tavrel");
  // New forgets the path, not the type.
  Command(ID_FILE_NEW);
  EXPECT_EQ(View()->m_strPath, "");
  EXPECT_EQ(View()->m_nFileType, kUcsFile);
}

// Open and Save As start in the folder of the text's file; a text without
// a file leaves the dialog in the working folder.  Each is owned by the
// frame.
TEST_F(Notepad, TheFileDialogsStartInTheFolderOfTheText) {
  PlatformScriptedFileDialogs files;  // no script: each dialog is cancelled
  const std::string path = Path("here.kql");
  WriteAll(path, "abc");
  ASSERT_TRUE(Start({path}));
  Command(ID_FILE_OPEN);
  Command(ID_FILE_SAVE_AS);
  Command(ID_FILE_NEW);
  Command(ID_FILE_OPEN);
  ASSERT_EQ(files.m_requests.size(), 3u);
  EXPECT_EQ(files.m_requests[0].initialDir, dir_);
  EXPECT_EQ(files.m_requests[1].initialDir, dir_);
  EXPECT_EQ(files.m_requests[2].initialDir, "");
  for (const PlatformFileDialogRequest& r : files.m_requests) EXPECT_EQ(r.owner, Frame()->GetSafeHwnd());
}

TEST_F(Notepad, CommandsAreEnabledFromTheControlsStateOnEveryPass) {
  ASSERT_TRUE(Start());
  HMENU edit = GetSubMenu(Frame()->GetMenu(), 1);
  struct Case {
    UINT id;
    DISPID property;  // 0: always enabled
  };
  const Case cases[] = {{ID_EDIT_UNDO, 17},          {ID_EDIT_REDO, 18},  {ID_EDIT_CUT, 9},
                        {ID_EDIT_COPY, 9},           {ID_EDIT_PASTE, 19}, {ID_EDIT_DELETE_SELECTION, 9},
                        {ID_EDIT_SELECT_ALL_TEXT, 0}, {ID_EDIT_CLEAR_ALL, 0}, {ID_EDIT_FIND, 0},
                        {ID_EDIT_REPLACE, 0}};
  for (BOOL state : {FALSE, TRUE, FALSE}) {
    for (DISPID p : {9, 17, 18, 19}) Ctrl().m_bools[p] = state;
    Frame()->OnInitMenuPopup(edit);
    for (const Case& c : cases) {
      const bool grayed = (GetMenuState(edit, c.id, MF_BYCOMMAND) & MF_GRAYED) != 0;
      EXPECT_EQ(grayed, c.property != 0 && !state) << c.id << " with " << state;
    }
    // The tool bar asks the same handlers.
    Frame()->m_wndToolBar.OnUpdateCmdUI(Frame(), TRUE);
    EXPECT_EQ(Frame()->m_wndToolBar.IsButtonEnabled(Frame()->m_wndToolBar.CommandToIndex(ID_EDIT_UNDO)), state);
  }
  // The background colour: the dialog opens white, its colour goes to the control.
  PlatformScriptedDialogs dialogs;
  std::string shown;
  dialogs.Script([&](CDialog& d) {
    shown = d.GetDlgItem(PLATFORM_IDC_COLOR_GREEN)->GetWindowText();
    d.GetDlgItem(PLATFORM_IDC_COLOR_RED)->SetWindowText("1");
    PlatformClickButton(d, IDOK);
  });
  const size_t from = Ctrl().m_calls.size();
  Command(ID_SET_BACKGROUND_COLOR);
  EXPECT_EQ(shown, "255");
  EXPECT_EQ(CallsSince(from), (std::vector<std::string>{"SetBackgroundColor ffff01"}));
}

TEST_F(Notepad, PrintPreviewHidesMenuAndBarsAndItsEndRestoresThemAll) {
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  Command(ID_VIEW_STATUS_BAR);  // the user hides the status bar first
  EXPECT_FALSE(frame->m_wndStatusBar.IsWindowVisible());
  Command(ID_FILE_PRINT_PREVIEW);
  EXPECT_EQ(frame->GetMenu(), nullptr);
  EXPECT_FALSE(frame->m_wndToolBar.IsWindowVisible());
  EXPECT_FALSE(frame->m_wndStatusBar.IsWindowVisible());
  Ctrl().Fire(2);
  ASSERT_NE(frame->GetMenu(), nullptr);
  EXPECT_EQ(GetMenuItemCount(frame->GetMenu()), 4);
  EXPECT_TRUE(frame->m_wndToolBar.IsWindowVisible());
  EXPECT_TRUE(frame->m_wndStatusBar.IsWindowVisible());
}

TEST_F(Notepad, RecentFilesAcrossTwoRuns) {
  PlatformScriptedMessageBoxes boxes;
  const std::string a = Path("a.kql"), b = Path("b.kql");
  WriteAll(a, "a");
  WriteAll(b, "b");
  ASSERT_TRUE(Start({a}));
  ASSERT_TRUE(PlatformDropFiles(Frame(), {b}, POINT{0, 0}));
  EXPECT_EQ(View()->m_strPath, b);
  EXPECT_EQ(m_app->GetRecentFileList(), (std::vector<std::string>{b, a}));
  Close();

  ASSERT_TRUE(Start());
  EXPECT_EQ(m_app->GetRecentFileList(), (std::vector<std::string>{b, a}));
  Command(ID_FILE_MRU_FILE1 + 1);
  EXPECT_EQ(View()->m_strPath, a);
  EXPECT_EQ(Ctrl().m_fileName, a);
  // A listed file that is gone is told and drops out.
  std::remove(b.c_str());
  Command(ID_FILE_MRU_FILE1 + 1);
  EXPECT_EQ(m_app->GetRecentFileList(), (std::vector<std::string>{a}));
  EXPECT_EQ(View()->m_strPath, a);
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
}

// The File menu opened from the bar as a user opens it, the picked item
// carried out, in a run after the one that opened the files.
TEST_F(Notepad, TheFileMenuListsTheRecentFilesOfTheLastRunAndOpensThePickedOne) {
  PlatformScriptedMessageBoxes boxes;
  const std::string a = Path("a.kql"), b = Path("b.kql"), c = Path("c.kql");
  for (const std::string& f : {a, b, c}) WriteAll(f, "x");
  // Opens the menu, carries out `pick` (0: none) and answers the texts shown.
  const auto openFileMenu = [this](UINT pick) {
    PlatformScriptedMenus menus;
    menus.Pick(pick);
    Frame()->SendMessage(WM_SYSCOMMAND, SC_MOUSEMENU, 0);
    MSG msg;
    while (PeekMessage(&msg, Frame()->GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessage(&msg);
    std::vector<std::string> texts;
    if (!menus.Shown().empty())
      for (const PlatformShownMenuItem& item : menus.Shown().back().items)
        texts.push_back(item.text + (item.state & MF_GRAYED ? " grayed" : ""));
    return texts;
  };
  const auto recentItems = [](const std::vector<std::string>& texts) {
    // The list's items lie between the last two separators.
    return texts.size() >= 12 ? std::vector<std::string>(texts.begin() + 9, texts.end() - 2)
                              : std::vector<std::string>();
  };
  ASSERT_TRUE(Start());
  EXPECT_EQ(recentItems(openFileMenu(0)), (std::vector<std::string>{Gbk("最近的文件") + " grayed"}));
  for (const std::string& f : {a, b, c}) ASSERT_NE(m_app->OpenDocumentFile(f.c_str()), nullptr);
  Close();

  ASSERT_TRUE(Start());
  const std::vector<std::string> listed = {"&1 " + CWinApp::RecentFileMenuName(c),
                                           "&2 " + CWinApp::RecentFileMenuName(b),
                                           "&3 " + CWinApp::RecentFileMenuName(a)};
  const std::vector<std::string> shown = openFileMenu(ID_FILE_MRU_FILE1 + 2);
  EXPECT_EQ(recentItems(shown), listed);
  EXPECT_EQ(shown.size(), 14u);
  EXPECT_EQ(Ctrl().m_fileName, a);
  EXPECT_EQ(m_app->GetRecentFileList(), (std::vector<std::string>{a, c, b}));
  // A file that is gone is told and leaves the list.
  std::remove(b.c_str());
  openFileMenu(ID_FILE_MRU_FILE1 + 2);
  EXPECT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_EQ(recentItems(openFileMenu(0)), (std::vector<std::string>{"&1 " + CWinApp::RecentFileMenuName(a),
                                                                    "&2 " + CWinApp::RecentFileMenuName(c)}));
}

TEST(UnicodeFiles, AreReadWithinTheirSize) {
  testsupport::TempFolder folder("tavrel-unicode-");
  using Fault = TavrelUnicodeFault;
  struct Case {
    const char* label;
    std::string bytes;
    BOOL read;
    std::u16string units;
    Fault fault;
  };
  const Case cases[] = {
      {"empty", "", FALSE, u"", Fault::kNoMark},
      {"one byte", "\xFF", FALSE, u"", Fault::kNoMark},
      {"the mark alone", "\xFF\xFE", TRUE, u"", Fault::kNone},
      {"no mark", std::string("a\0", 2), FALSE, u"", Fault::kNoMark},
      {"odd length: the last byte dropped", std::string("\xFF\xFE" "a\0b", 5), TRUE, u"a", Fault::kNone},
      {"U+0000 units dropped, not cutting", std::string("\xFF\xFE" "a\0\0\0b\0", 8), TRUE, u"ab", Fault::kNone},
      {"Mongolian units kept", std::string("\xFF\xFE\x20\x18\x2D\x4E", 6), TRUE, u"\u1820\u4E2D", Fault::kNone},
  };
  for (const Case& c : cases) {
    const std::string path = folder.Path("f");
    WriteAll(path, c.bytes);
    std::u16string units = u"old";
    Fault fault = Fault::kTooBig;
    EXPECT_EQ(TavrelReadUnicodeFile(path, kTavrelMaxUnicodeFile, units, &fault), c.read) << c.label;
    EXPECT_EQ(units, c.units) << c.label;
    EXPECT_EQ(fault, c.fault) << c.label;
  }
  std::u16string units;
  Fault fault = Fault::kNone;
  WriteAll(folder.Path("big"), std::string("\xFF\xFE" "abcd", 6));
  EXPECT_FALSE(TavrelReadUnicodeFile(folder.Path("big"), 5, units, &fault));
  EXPECT_EQ(fault, Fault::kTooBig);
  EXPECT_FALSE(TavrelReadUnicodeFile(folder.path(), kTavrelMaxUnicodeFile, units, &fault));
  EXPECT_EQ(fault, Fault::kUnreadable);
  EXPECT_FALSE(TavrelReadUnicodeFile(folder.Path("missing"), kTavrelMaxUnicodeFile, units, &fault));
  EXPECT_EQ(fault, Fault::kUnreadable);
}

// Every button of the tool bar shows a picture of its own; the framework's
// commands show the framework's pictures of them.
TEST_F(Notepad, EveryToolBarButtonShowsAPictureOfItsOwn) {
  PlatformScriptedMessageBoxes boxes;
  ASSERT_TRUE(Start());
  CToolBar& bar = Frame()->m_wndToolBar;
  const CImageList* images = bar.GetToolBarCtrl().GetImageList();
  ASSERT_NE(images, nullptr);
  std::vector<std::string> names;
  int framework = 0;
  for (int i = 0; i < bar.GetCount(); ++i) {
    const UINT id = bar.GetItemID(i);
    if (id == ID_SEPARATOR) continue;
    if (const char* const* picture = PlatformCommandPicture(id)) {
      EXPECT_EQ(testsupport::ImageCells(*images, static_cast<int>(names.size())),
                testsupport::PictureCells(picture, 16, 16))
          << id;
      ++framework;
    }
    names.push_back("command " + std::to_string(id));
  }
  EXPECT_EQ(framework, 12) << "all but delete, font and background colour are the framework's";
  testsupport::ExpectPicturesOfTheirOwn(*images, names);
}

TEST_F(Notepad, WithoutADisplayTheWindowGoesIntoAPictureWhosePathIsPrinted) {
  const std::string file = Path("shown.kql");
  WriteAll(file, "text");
  const std::string png = Path("window.png");
  testsupport::EnvVar target("TAVREL_PNG", png.c_str());
  const char* argv[] = {"tavrel", file.c_str()};
  testing::internal::CaptureStdout();
  EXPECT_EQ(TavrelMain(2, argv, false), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), png + "\n");
  const std::string bytes = ReadAll(png);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");

  // Without the control there is no window, and the run fails.
  FakeKesmo::Revoke();
  PlatformScriptedMessageBoxes boxes;
  testsupport::EnvVar other("TAVREL_PNG", Path("none.png").c_str());
  EXPECT_EQ(TavrelMain(2, argv, false), 1);
  EXPECT_FALSE(std::ifstream(Path("none.png")).good());
}

// The view's two commands of the special characters: the batch-removal
// dialog, made afresh each time, and the batch removal, which hands each
// string of the list to the control with an empty replacement and no
// report of its own, then shows the counts the control answered in one
// message.
TEST_F(Notepad, TheSpecialCharacterCommandsOpenTheDialogAndRemoveTheListsStrings) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  PlatformScriptedMessageBoxes boxes;
  PlatformScriptedDialogs dialogs;
  ASSERT_TRUE(Start());
  for (int run = 0; run < 2; ++run) {
    dialogs.Script([](CDialog& d) { PlatformClickButton(d, IDCANCEL); });
    Command(ID_DELETE_SPECIAL_SYMBOLS);
  }
  ASSERT_EQ(dialogs.m_shown.size(), 2u);
  for (const auto& shown : dialogs.m_shown) EXPECT_EQ(shown.templateId, 139u);

  WriteAll(dir_ + "/BatchReplace.dat", Gbk("甲乙") + "\r" + "x\r");
  Ctrl().m_text.clear();
  for (unsigned char b : "x" + Gbk("甲乙") + "y" + Gbk("甲乙")) Ctrl().m_text.push_back(b);
  const size_t from = Ctrl().m_calls.size();
  Command(ID_BATCH_DELETE_SPECIAL);
  EXPECT_EQ(CallsSince(from), (std::vector<std::string>{"ReplaceString " + Gbk("甲乙") + " [] quiet",
                                                        "ReplaceString x [] quiet"}));
  EXPECT_EQ(Ctrl().m_text, u"y");
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_EQ(boxes.m_boxes[0].text,
            "[ " + Gbk("甲乙") + " ] " + Gbk("一共完成了 2 处替换！") + "\n[ x ] " + Gbk("一共完成了 1 处替换！"));
  ASSERT_EQ(chdir(here), 0);
}

// Without the control behind its class id, start-up shows one box that
// says what is wrong and the command that registers the control, then
// ends with a failure; a class whose library is gone is told apart.
TEST(NotepadWithoutControl, StartUpSaysWhatIsMissingAndHowToRegisterInOneBox) {
  struct Case {
    const char* name;
    const char* library;  // registered as the control's server; null: none
    const char* says;
  };
  const Case cases[] = {
      {"not registered", nullptr, "编辑控件没有注册"},
      {"library gone", "/nonexistent/libKesmo.so", "它的库无法载入"},
  };
  for (const Case& c : cases) {
    testsupport::TempFolder folder;
    testsupport::EnvVar config("XDG_CONFIG_HOME", folder.path().c_str());
    if (c.library != nullptr) {
      const std::string key = "CLSID\\" + PlatformGuidToString(CLSID_Kesmo) + "\\InprocServer32";
      ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, c.library, 0), ERROR_SUCCESS) << c.name;
    }
    PlatformScriptedMessageBoxes boxes;
    CTavrelApp app;
    EXPECT_FALSE(app.InitInstance()) << c.name;
    EXPECT_EQ(app.m_pMainWnd, nullptr) << c.name;
    EXPECT_NE(app.ExitInstance(), 0) << c.name;
    ASSERT_EQ(boxes.m_boxes.size(), 1u) << c.name;
    const std::string& text = boxes.m_boxes[0].text;
    EXPECT_NE(text.find(Gbk(c.says)), std::string::npos) << c.name;
    EXPECT_NE(text.find("platform_regsvr build/normal/lib/libKesmo.so"), std::string::npos) << c.name;
  }
}
