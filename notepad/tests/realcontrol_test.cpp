// The notepad on the real editor control: the control's library registers
// itself in the test's private registry, and the notepad reaches it by its
// class id, as the program does.  What the stand-in control cannot show is
// checked here: the template's property stream, files opened, edited and
// saved through the control, the keys the control takes, the batch
// removal deleting the listed strings from the control's text, and the
// Mongolian of UCS and Unicode files reaching the control's cells.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "MainFrm.h"
#include "NotepadRun.h"
#include "Resource.h"
#include "TavrelApp.h"
#include "TavrelView.h"
#include "platform/codepage.h"
#include "platform/clipboard.h"
#include "platform/com.h"
#include "platform/dialog.h"
#include "platform/filedialog.h"
#include "platform/menu.h"
#include "platform/module.h"
#include "platform/mouse.h"
#include "platform/msgbox.h"
#include "platform/msgloop.h"
#include "platform/stream.h"
#include "RealControlRegistration.h"
#include "testing/EnvVar.h"
#include "testing/FolderTest.h"

namespace {

class RealControl : public NotepadRun {
 protected:
  void SetUp() override {
    NotepadRun::SetUp();
    PlatformResetMessageLoop();
    PlatformReleaseAllKeys();
    // Into the configuration folder the program reads.
    RegisterTheRealControl();
    if (HasFatalFailure()) return;
    ASSERT_NE(getcwd(m_previous, sizeof m_previous), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    Close();
    ASSERT_EQ(chdir(m_previous), 0);
    PlatformResetMessageLoop();
    PlatformReleaseAllKeys();
    NotepadRun::TearDown();
  }
  // The control's whole text, read by dispatch id as any host would.
  std::string Text() {
    BSTR text = nullptr;
    View()->m_ctrl.InvokeHelper(67, DISPATCH_METHOD, VT_BSTR, &text, VTS_(VTS_NONE));
    const std::string bytes = PlatformBstrToAnsi(text);
    SysFreeString(text);
    return bytes;
  }
  BOOL Bool(DISPID id) {
    BOOL value = FALSE;
    View()->m_ctrl.InvokeHelper(id, DISPATCH_PROPERTYGET, VT_BOOL, &value, VTS_(VTS_NONE));
    return value;
  }
  // A key pressed where the focus is, then the characters it posted.
  BOOL Key(UINT key, bool ctrl = false) {
    const BOOL taken = RouteKey(GetFocus(), key, ctrl);
    MSG posted;
    while (PeekMessage(&posted, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&posted);
      DispatchMessage(&posted);
    }
    return taken;
  }

  char m_previous[4096] = {};
};

}  // namespace

TEST_F(RealControl, StartsOnTheControlWhichKeepsTheTemplatesPropertiesAsTheyCame) {
  PlatformScriptedMessageBoxes boxes;
  ASSERT_TRUE(Start());
  ASSERT_NE(View(), nullptr);
  IDispatch* control = View()->m_ctrl.GetControlDispatch();
  ASSERT_NE(control, nullptr);
  // The form's 26 bytes were loaded: Vertical TRUE, ShowHscroll TRUE.
  BOOL vertical = FALSE;
  View()->m_ctrl.InvokeHelper(36, DISPATCH_PROPERTYGET, VT_BOOL, &vertical, VTS_(VTS_NONE));
  EXPECT_TRUE(vertical);
  EXPECT_TRUE(Bool(31));
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(boxes.m_boxes.empty());
}

TEST_F(RealControl, OpensEditsAndSavesATessinFileThroughTheControl) {
  PlatformScriptedMessageBoxes boxes;
  const std::string path = dir_ + "/a.kql";
  WriteAll(path, Gbk("甲乙") + "abc");
  ASSERT_TRUE(Start({path}));
  EXPECT_EQ(Text(), Gbk("甲乙") + "abc");
  EXPECT_FALSE(Bool(10));
  EXPECT_EQ(View()->m_ctrl.GetTextFileName(), path);
  // Typing at the start of the text: the control takes the character.
  View()->m_ctrl.SetFocus();
  Key(VK_HOME, true);
  MSG msg{};
  msg.hwnd = GetFocus();
  msg.message = WM_CHAR;
  msg.wParam = 'x';
  DispatchMessage(&msg);
  EXPECT_EQ(Text(), "x" + Gbk("甲乙") + "abc");
  EXPECT_TRUE(Bool(10));
  Command(ID_FILE_SAVE);
  EXPECT_EQ(ReadAll(path), "x" + Gbk("甲乙") + "abc");
  EXPECT_FALSE(Bool(10));
}

TEST_F(RealControl, TheBatchRemovalDeletesTheListedStringsFromTheControlsText) {
  PlatformScriptedMessageBoxes boxes;
  const std::string path = dir_ + "/b.kql";
  WriteAll(path, "a-b*c-d*e");
  WriteAll("BatchReplace.dat", "-\r*\r");
  ASSERT_TRUE(Start({path}));
  ASSERT_EQ(Text(), "a-b*c-d*e");
  Command(ID_BATCH_DELETE_SPECIAL);
  EXPECT_EQ(Text(), "abcde");
  // One message after the batch, a line for each string's count in the
  // words the control's ReplaceString reports one string with.
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_EQ(boxes.m_boxes[0].text, "[ - ] " + Gbk("一共完成了 2 处替换！") + "\n[ * ] " + Gbk("一共完成了 2 处替换！"));
  EXPECT_EQ(boxes.m_boxes[0].caption, Gbk("批量删除"));
  // A second batch finds nothing left.
  Command(ID_BATCH_DELETE_SPECIAL);
  ASSERT_EQ(boxes.m_boxes.size(), 2u);
  EXPECT_EQ(boxes.m_boxes[1].text, "[ - ] " + Gbk("找不到匹配的字符串！") + "\n[ * ] " + Gbk("找不到匹配的字符串！"));
}

// After the replace dialog held "X" as its replacement, the batch removal
// still deletes: the view hands the control an empty replacement.
TEST_F(RealControl, AfterAReplaceWithXTheBatchRemovalInsertsNothing) {
  PlatformScriptedMessageBoxes boxes;
  PlatformScriptedDialogs dialogs;
  const std::string path = dir_ + "/c.kql";
  WriteAll(path, "a-bq*c");
  WriteAll("BatchReplace.dat", "-\r*\r");
  ASSERT_TRUE(Start({path}));
  // The replace dialog (4001): "q" by "X" over the whole text, then closed.
  dialogs.Script([](CDialog& d) {
    const std::string find = "q", replacement = "X";
    d.GetDlgItem(1000)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(find.c_str()));
    d.GetDlgItem(1009)->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(replacement.c_str()));
    PlatformClickButton(d, 1014);
    PlatformClickButton(d, 1018);
    PlatformClickButton(d, IDCANCEL);
  });
  Command(ID_EDIT_REPLACE);
  ASSERT_EQ(dialogs.m_shown.size(), 1u);
  EXPECT_EQ(dialogs.m_shown[0].templateId, 4001u);
  ASSERT_EQ(Text(), "a-bX*c");
  const size_t before = boxes.m_boxes.size();
  Command(ID_BATCH_DELETE_SPECIAL);
  EXPECT_EQ(Text(), "abXc");
  EXPECT_EQ(boxes.m_boxes.size(), before + 1);
}

// Ctrl+A end to end: the notepad's frame has no accelerator for it, and a
// key meets one accelerator table at most, the host's first, so the
// control's view does not apply its own: nothing is selected and nothing
// typed.  The menu item selects the whole text.
// A key the notepad's accelerators do not hold goes on to the control's
// own: Ctrl+A selects all, as the menu item does.
TEST_F(RealControl, CtrlASelectsAllAsTheMenuItemDoes) {
  const std::string path = dir_ + "/d.kql";
  WriteAll(path, "abc");
  ASSERT_TRUE(Start({path}));
  View()->m_ctrl.SetFocus();
  Key('A', true);
  EXPECT_TRUE(Bool(9));
  EXPECT_EQ(Text(), "abc");
  Key('X');
  EXPECT_EQ(Text(), "x") << "the whole text was selected";
  Command(ID_EDIT_SELECT_ALL_TEXT);
  EXPECT_TRUE(Bool(9));
}

// New asks whether to save the changed text first; Cancel there keeps the
// text as it was: on its file, under its title, still changed, and Ctrl+S
// writes it to that file.
TEST_F(RealControl, NewCancelledAtTheSaveQuestionKeepsTheTextOnItsFile) {
  PlatformScriptedMessageBoxes boxes;
  const std::string path = dir_ + "/n.kql";
  WriteAll(path, "abc");
  ASSERT_TRUE(Start({path}));
  View()->m_ctrl.SetFocus();
  Key(VK_HOME, true);
  Key('X');
  ASSERT_EQ(Text(), "xabc");
  const std::string title = Frame()->GetWindowText();
  boxes.Answer(IDCANCEL);
  Command(ID_FILE_NEW);
  ASSERT_EQ(boxes.m_boxes.size(), 1u) << "the save question";
  EXPECT_EQ(Text(), "xabc");
  EXPECT_TRUE(Bool(10)) << "still changed";
  EXPECT_EQ(View()->m_ctrl.GetTextFileName(), path);
  EXPECT_EQ(View()->m_strPath, path);
  EXPECT_EQ(Frame()->GetWindowText(), title);
  View()->m_ctrl.SetFocus();
  Key('S', true);
  EXPECT_EQ(ReadAll(path), "xabc");
  EXPECT_FALSE(Bool(10));
  EXPECT_EQ(boxes.m_boxes.size(), 1u) << "Ctrl+S asks nothing";
}

namespace {

// What the user sees and hears of a command: the text (with an x typed
// after the command, which shows what it selected), the file on disk, the
// clipboard, the message boxes, dialogs and file dialogs it asked, and its
// beeps.
struct Outcome {
  std::string text, file, clipboard;
  std::vector<std::string> boxes;
  std::vector<UINT> dialogs;
  size_t fileDialogs = 0, beeps = 0;
  bool operator==(const Outcome& o) const {
    return text == o.text && file == o.file && clipboard == o.clipboard && boxes == o.boxes &&
           dialogs == o.dialogs && fileDialogs == o.fileDialogs && beeps == o.beeps;
  }
  bool operator!=(const Outcome& o) const { return !(*this == o); }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "text \"" << o.text << "\" file \"" << o.file << "\" clipboard \"" << o.clipboard << "\" boxes "
      << o.boxes.size() << " dialogs";
  for (UINT d : o.dialogs) out << " " << d;
  return out << " file dialogs " << o.fileDialogs << " beeps " << o.beeps;
}

// The shortcut a menu item's text shows after its tab ("Ctrl+X", "F3",
// "Shift+F3"), as a virtual key and its modifiers; FALSE for an item that
// shows none.
BOOL ShortcutOf(const std::string& text, UINT& key, bool& ctrl, bool& shift) {
  const size_t tab = text.find('\t');
  if (tab == std::string::npos) return FALSE;
  std::string keys = text.substr(tab + 1);
  keys = keys.substr(0, keys.find('('));  // the mnemonic
  ctrl = shift = false;
  for (;;) {
    if (keys.compare(0, 5, "Ctrl+") == 0) {
      ctrl = true;
      keys.erase(0, 5);
    } else if (keys.compare(0, 6, "Shift+") == 0) {
      shift = true;
      keys.erase(0, 6);
    } else {
      break;
    }
  }
  if (keys.size() == 1) {
    key = static_cast<UINT>(keys[0]);
    return TRUE;
  }
  if (keys.size() >= 2 && keys[0] == 'F') {
    key = VK_F1 + static_cast<UINT>(std::atoi(keys.c_str() + 1)) - 1;
    return TRUE;
  }
  return FALSE;
}

class Shortcuts : public RealControl {
 protected:
  // A run on "abc" with "b" selected and "Q" on the clipboard, the text
  // changed by one edit and a second one undone; then `act`.
  Outcome Run(const std::function<void()>& act) {
    const std::string path = dir_ + "/g.kql";
    WriteAll(path, "abc");
    PlatformScriptedMessageBoxes boxes;
    PlatformScriptedDialogs dialogs;
    PlatformScriptedFileDialogs files;
    Outcome o;
    if (!Start({path})) {
      ADD_FAILURE() << "no start";
      return o;
    }
    View()->m_ctrl.SetFocus();
    Key(VK_END, true);
    Key('D');
    Key(VK_HOME, true);
    Key('E');
    Command(ID_EDIT_UNDO);  // something to undo and something to redo
    Key(VK_DOWN);  // the form's text runs in columns: Down goes on along the text
    PlatformSetKeyState(VK_SHIFT, TRUE);
    Key(VK_DOWN);
    PlatformSetKeyState(VK_SHIFT, FALSE);
    PlatformSetClipboardText("Q");
    act();
    Key('X');
    o.text = Text();
    o.file = ReadAll(path);
    o.clipboard = PlatformClipboardText();
    for (const auto& b : boxes.m_boxes) o.boxes.push_back(b.text);
    for (const auto& d : dialogs.m_shown) o.dialogs.push_back(d.templateId);
    o.fileDialogs = files.m_requests.size();
    o.beeps = boxes.m_beeps.size();
    Close();
    return o;
  }
};

}  // namespace

// Every shortcut the notepad's menus show does what its menu item does:
// pressed at the control, it reaches the notepad's accelerators or, for a
// key they do not hold, the control's own.
TEST_F(Shortcuts, EveryShortcutTheMenusShowDoesWhatItsItemDoes) {
  const Outcome nothing = Run([] {});
  ASSERT_TRUE(Start());
  HMENU bar = Frame()->GetMenu();
  ASSERT_NE(bar, nullptr);
  struct Item {
    UINT id;
    std::string text;
  };
  std::vector<Item> items;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    HMENU popup = GetSubMenu(bar, i);
    for (int j = 0; popup != nullptr && j < GetMenuItemCount(popup); ++j) {
      char text[256] = {};
      GetMenuStringA(popup, static_cast<UINT>(j), text, sizeof text, MF_BYPOSITION);
      items.push_back(Item{GetMenuItemID(popup, j), text});
    }
  }
  Close();
  int shortcuts = 0;
  for (const Item& item : items) {
    UINT key = 0;
    bool ctrl = false, shift = false;
    if (!ShortcutOf(item.text, key, ctrl, shift)) continue;
    ++shortcuts;
    const Outcome pressed = Run([&] {
      PlatformSetKeyState(VK_SHIFT, shift);
      Key(key, ctrl);
      PlatformSetKeyState(VK_SHIFT, FALSE);
    });
    const Outcome chosen = Run([&] { Command(item.id); });
    const std::string name = PlatformCodePageToUtf8(item.text, 936);
    EXPECT_EQ(pressed, chosen) << name;
    EXPECT_NE(pressed, nothing) << name << " did something";
  }
  EXPECT_GE(shortcuts, 12);
}

// The control's own shortcuts that the notepad's accelerators do not hold
// reach the control's view: each does what the view's command does.
TEST_F(Shortcuts, TheControlsOwnShortcutsDoWhatTheViewsCommandsDo) {
  const Outcome nothing = Run([] {});
  struct Case {
    const char* name;
    UINT key;
    bool ctrl, shift;
    UINT command;
    bool seen;  // F3 finds nothing when nothing was looked for before
  } cases[] = {
      {"Ctrl+G", 'G', true, false, 49451, true},     // go to
      {"F3", VK_F1 + 2, false, false, 49449, false},  // find on
      {"Shift+Delete", VK_DELETE, false, true, ID_EDIT_CUT, true},
  };
  for (const Case& c : cases) {
    const Outcome pressed = Run([&] {
      PlatformSetKeyState(VK_SHIFT, c.shift);
      Key(c.key, c.ctrl);
      PlatformSetKeyState(VK_SHIFT, FALSE);
    });
    const Outcome sent = Run([&] { ::SendMessage(GetFocus(), WM_COMMAND, c.command, 0); });
    EXPECT_EQ(pressed, sent) << c.name;
    if (c.seen) {
      EXPECT_NE(pressed, nothing) << c.name << " did something";
    }
  }
}

// Keys pressed at the control go the message loop's way: the walk before
// dispatch, translation into characters, then the view types them.
TEST_F(RealControl, KeysTypedThroughTheLoopReachTheText) {
  const std::string path = dir_ + "/e.kql";
  WriteAll(path, "abc");
  ASSERT_TRUE(Start({path}));
  View()->m_ctrl.SetFocus();
  Key(VK_HOME, true);
  Key('X');
  Key('Y');
  EXPECT_EQ(Text(), "xyabc");
}

// The focus given to the main frame (as the display gives it when the
// window becomes active) goes on to the active view, the form's control
// and the control's own view, where typing goes.
TEST_F(RealControl, TheFocusGivenToTheFrameReachesTheControlsView) {
  const std::string path = dir_ + "/f.kql";
  WriteAll(path, "abc");
  ASSERT_TRUE(Start({path}));
  Frame()->SetFocus();
  CWnd* focus = CWnd::FromHandle(GetFocus());
  ASSERT_NE(focus, nullptr);
  EXPECT_STREQ(focus->GetRuntimeClass()->m_lpszClassName, "CVkWEditView");
  Key(VK_END, true);
  Key('Z');
  EXPECT_EQ(Text(), "abcz");
}

// A click on the control's view brings the keyboard there from wherever it
// was; a click on the tool bar leaves it where it is.
TEST_F(RealControl, AClickOnTheControlsViewAfterTheToolBarTakesTheKeyboard) {
  const std::string path = dir_ + "/g.kql";
  WriteAll(path, "abc");
  ASSERT_TRUE(Start({path}));
  Frame()->SetFocus();
  const HWND view = GetFocus();
  ASSERT_STREQ(CWnd::FromHandle(view)->GetRuntimeClass()->m_lpszClassName, "CVkWEditView");
  // The keyboard is elsewhere in the window.
  Frame()->m_wndStatusBar.SetFocus();
  const HWND elsewhere = GetFocus();
  ASSERT_NE(elsewhere, view);
  PlatformMouseClick(Frame()->m_wndToolBar.GetSafeHwnd(), POINT{2, 2}, 0);
  EXPECT_EQ(GetFocus(), elsewhere);
  PlatformMouseClick(view, POINT{5, 5}, 0);
  EXPECT_EQ(GetFocus(), view);
  PlatformMouseClick(Frame()->m_wndToolBar.GetSafeHwnd(), POINT{2, 2}, 0);
  EXPECT_EQ(GetFocus(), view);
  Key(VK_END, true);
  Key('Z');
  EXPECT_EQ(Text(), "abcz");
}

// ---- Mongolian in UCS and Unicode files -------------------------------------

namespace {

const char16_t kQuad = 0x007F;

// The control's own UTF-16 form of a Mongolian character without a
// variation selector: 0x007F, 0x20, the Unicode value of its inner code plus
// 0x20, 0x007F.
std::u16string Quadruple(unsigned inner) {
  return {kQuad, 0x20, static_cast<char16_t>(0x1800 + inner + 0x20), kQuad};
}

// Every character of the Mongolian block, each a word of its own, so that
// no variation selector joins the letter before it.
std::u16string MongolianBlockAsCells() {
  std::u16string text;
  for (unsigned inner = 0; inner <= 0xAF; ++inner) text += Quadruple(inner) + u" ";
  return text;
}

std::string Utf16File(const std::u16string& units) {
  std::string bytes("\xFF\xFE", 2);
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

class RealControlUnicode : public RealControl {
 protected:
  // The control's whole text in its own UTF-16 form, one quadruple for each
  // Mongolian cell.
  std::u16string Units() {
    BSTR text = nullptr;
    View()->m_ctrl.InvokeHelper(69, DISPATCH_METHOD, VT_BSTR, &text, VTS_(VTS_NONE));
    const std::u16string units = text ? std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text))
                                      : std::u16string();
    SysFreeString(text);
    return units;
  }
  // A file the control writes: the cells of `units`, saved as `type`.
  void WrittenByTheControl(const std::string& path, const std::u16string& units, short type) {
    ASSERT_TRUE(Start());
    View()->m_ctrl.SetUnicodeString(units);
    ASSERT_EQ(Units(), units) << "the control holds the cells";
    View()->m_ctrl.SaveFileAs(path, type);
    Close();
  }
};

}  // namespace

// What the control saves as UCS text (each Mongolian character its Unicode
// value) or as Unicode text (its quadruple), and a UTF-16 file of another
// program, open through the file dialog as the cells they hold.
TEST_F(RealControlUnicode, UcsAndUnicodeFilesOpenWithTheirMongolianCells) {
  PlatformScriptedMessageBoxes boxes;
  PlatformScriptedFileDialogs files;
  const std::u16string block = MongolianBlockAsCells();
  struct Case {
    const char* name;
    DWORD filter;
    short writtenAs;  // by the control; -1: the file is `units` as they stand
    std::u16string units;
    std::u16string cells;
  };
  const Case cases[] = {
      {"block.txt", 2, kUcsFile, block, block},
      {"block.wqx", 3, kUnicodeFile, block, block},
      {"other.txt", 2, -1, u"A\u1820\u1821 \u202F\u200C\u200D\u18AF\u4E2D",
       u"A" + Quadruple(0x20) + Quadruple(0x21) + u" " + Quadruple(0xAD) + Quadruple(0x1E) + Quadruple(0x1F) +
           Quadruple(0xAF) + u"\u4E2D"},
      {"other.xml", 3, -1, u"\u1800\u180E\u1810", Quadruple(0x00) + Quadruple(0x0E) + Quadruple(0x10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    if (c.writtenAs < 0) {
      WriteAll(path, Utf16File(c.units));
    } else {
      WrittenByTheControl(path, c.units, c.writtenAs);
    }
    const std::string bytes = ReadAll(path);
    ASSERT_TRUE(Start());
    files.Choose(path, c.filter);
    Command(ID_FILE_OPEN);
    EXPECT_EQ(Units(), c.cells);
    EXPECT_EQ(View()->m_strPath, path);
    EXPECT_EQ(ReadAll(path), bytes) << "opening leaves the file as it was";
    Close();
  }
  EXPECT_TRUE(boxes.m_boxes.empty());
}

// A UCS file the control saved, named on the command line, opens as the
// cells it was saved from.
TEST_F(RealControlUnicode, AUcsFileOnTheCommandLineOpensWithItsMongolianCells) {
  PlatformScriptedMessageBoxes boxes;
  const std::string path = Path("block.txt");
  const std::u16string block = MongolianBlockAsCells();
  WrittenByTheControl(path, block, kUcsFile);
  ASSERT_TRUE(Start({path}));
  EXPECT_EQ(View()->m_nFileType, kUcsFile);
  EXPECT_EQ(Units(), block);
  EXPECT_TRUE(boxes.m_boxes.empty());
}
