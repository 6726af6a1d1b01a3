// The edit view: construction, commands and their update handlers, the
// context menu, accelerators, insertion, characters, statistics, the
// plain-text copy, underline and font settings.
#include <gtest/gtest.h>

#include "platform/msgloop.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ViewCells.h"
#include "ViewFixture.h"
#include "ViewSteps.h"
#include "kesmo/MngFontDlg.h"
#include "kesmo/VkWEditView.h"
#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/dialog.h"
#include "platform/editctrl.h"
#include "platform/memory.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "testing/DocumentText.h"
#include "testing/DocumentView.h"
#include "testing/Gbk.h"
#include "testing/TempFolder.h"
#include "testing/TessinCells.h"

namespace {

using viewtest::Cell;
using viewtest::Cells;
using viewtest::Mongolian;

using testsupport::Gbk;

// The control as the view sees it: counts what it is told.
struct FakeControl : CVkWEditControlSink {
  // textChanged counts FireTextChanged calls. Tests zero it after setting up their text and then
  // compare it with the number of change notices one action should send, so an edit that tells
  // twice or not at all shows up.
  int textChanged = 0;
  int endPreview = 0;
  // Each show flag the view passes is kept in call order. A test can then tell a single call with
  // TRUE apart from no call at all, which a plain counter could not.
  std::vector<BOOL> symbolBar;
  void FireTextChanged() override { ++textChanged; }
  void FireEndPrintPreview() override { ++endPreview; }
  void ShowSymbolToolBar(BOOL show) override { symbolBar.push_back(show); }
  // No window is returned, so a view that asks the control to take the focus gets null back.
  CWnd* SetFocus() override { return nullptr; }
  // Insertion requests sent to the control are dropped. The tests insert only through the view's
  // own message and methods.
  void InsertString(const char*) override {}
};

// The frame's settings on the view's parent window.
class FakeFrame : public CWnd, public CVkWEditFrameSettings {
 public:
  // format starts at 2, which the table in GetFormatFlags maps to vertical 1, direction 1.
  // EditView's SetUp sets it to 0 for rows.
  int format = 2;
  int fontSize = 14;
  int rowGap = 0;
  // face holds at most 31 bytes plus a terminating 0. SetFrameFaceName zero-fills it and copies at
  // most sizeof face - 1 bytes, so the last byte always stays 0.
  char face[32] = {};
  BOOL ligature = FALSE;
  // saves counts SaveSettings calls. The font tests expect exactly one per size or gap change, two
  // from SetFontInfo, and none from an initial update.
  int saves = 0;
  int GetLanguageFormat() const override { return format; }
  void GetFormatFlags(int index, int* vertical, int* direction) const override {
    // Row index is the language format; the columns are vertical and direction. So 0 gives (0,0),
    // 1 gives (1,0), 2 gives (1,1) and 3 gives (0,1).
    static const int flags[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    *vertical = *direction = 0;
    // Both outputs are zeroed first, so an index outside 0..3 (the settings test uses 7) yields
    // vertical 0 and direction 0 rather than stale values.
    if (index < 0 || index > 3) return;
    *vertical = flags[index][0];
    *direction = flags[index][1];
  }
  int GetFrameFontSize() const override { return fontSize; }
  void SetFrameFontSize(int points) override { fontSize = points; }
  int GetFrameRowGap() const override { return rowGap; }
  void SetFrameRowGap(int gap) override { rowGap = gap; }
  const char* GetFrameFaceName() const override { return face; }
  void SetFrameFaceName(const char* f) override {
    std::memset(face, 0, sizeof face);
    std::strncpy(face, f, sizeof face - 1);
  }
  BOOL GetFrameForcedLigature() const override { return ligature; }
  void SetFrameForcedLigature(BOOL on) override { ligature = on; }
  void SaveSettings() override { ++saves; }
};

// The view logs every command sent to it.
class LoggingEditView : public CVkWEditView {
 public:
  // The low word of each WM_COMMAND's wParam (the command id) is logged before the base handler
  // runs. The log therefore shows commands even when their update handler then refuses them.
  std::vector<UINT> commands;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(LOWORD(wParam));
    return CVkWEditView::OnCommand(wParam, lParam);
  }
};

// Ctrl, Shift and Alt are cleared in the platform key state, so a modifier held by one step or
// test never leaks into the next.
void ReleaseKeys() {
  for (int key : {VK_CONTROL, VK_SHIFT, VK_MENU}) PlatformSetKeyState(key, FALSE);
}

// An edit view in a frame with its document, told to a fake control; wide
// rows so that short texts are one line each.
class EditView : public ::testing::Test, public testsupport::DocumentWithView<LoggingEditView> {
 protected:
  // The clipboard is emptied and the modifier keys released, so every test starts from the same
  // outside state.
  void SetUp() override {
    PlatformResetClipboard();
    ReleaseKeys();
    // The frame is made first because the view is created as its child and reads its settings from
    // this parent window.
    ASSERT_TRUE(frame.Create("Frame", "", WS_VISIBLE, RECT{0, 0, 600, 300}, nullptr, 0));
    frame.format = 0;  // rows
    // The control sink is set before the view is shown, so any notice sent while it is being shown
    // already reaches the counters.
    view.Control = &control;
    ASSERT_TRUE(Show(RECT{0, 0, 600, 300}, WS_CHILD | WS_VISIBLE, &frame, 1, "VkWEditView"));
  }
  // The view's window goes before the frame's.
  void TearDown() override {
    Close();
    ReleaseKeys();
    PlatformResetClipboard();
    view.DestroyWindow();
  }
  // The whole text replaced as an edit (shaped, undoable).
  void SetText(const std::string& tessin) {
    // TessinCells turns the escaped text into cells. The edit then shapes them as a real paste
    // would.
    std::vector<tagVkCode> cells = TessinCells(tessin);
    // An empty list goes through EDITOP_DELETE over the whole range 0..count, because there are no
    // cells to paste.
    doc.EditCodes(cells.empty() ? EDITOP_DELETE : EDITOP_PASTE, 0, doc.GetCodeCount(), 0, cells.data(),
                  static_cast<int>(cells.size()), &view, TRUE);
    // The undo buffer, the modified flag and the notice count are all reset. The text set here is
    // thus the baseline: nothing to undo, an unmodified document, and zero notices. The "plain"
    // state expects undo disabled for this reason.
    doc.GetUndoBuffer().Reset();
    doc.SetModifiedFlag(FALSE);
    control.textChanged = 0;
  }
  // Cells put into the buffer as they stand.
  void PutCells(const std::vector<tagVkCode>& cells) {
    CCodeBuffer& buffer = doc.GetCodeBuffer();
    // SpliceCodes replaces the whole buffer without shaping, so markers and display codes stay
    // exactly as given.
    buffer.SpliceCodes(0, buffer.GetCount(), cells.data(), static_cast<int>(cells.size()));
    // The splice does not touch the view's layout, so the paragraphs are rebuilt and the view
    // reformatted by hand. Without this the view would still show the old text.
    view.Layout.RebuildParagraphs();
    view.Reformat(TRUE, TRUE, TRUE, TRUE, FALSE, FALSE);
  }
  // testsupport::TextOf writes line breaks as "\r\n", which is why expected texts here read
  // "abc\r\n..." where SetText was given "\n".
  std::string Text() { return testsupport::TextOf(doc); }
  int Caret() {
    // GetSelOffsets reports the anchor first and the caret second. Caret returns only the second,
    // which is the end that moves.
    int a = 0, c = 0;
    view.GetSelOffsets(&a, &c);
    return c;
  }
  std::pair<int, int> Sel() {
    int a = 0, c = 0;
    view.GetSelOffsets(&a, &c);
    return {a, c};
  }
  // The command goes through SendMessage, so it passes the logging OnCommand and the
  // update-handler routing. A disabled command is therefore logged but does nothing.
  void Command(UINT id) { view.SendMessage(WM_COMMAND, id, 0); }
  LRESULT Insert(const InsertStringBlock* block) {
    // The registered insertion message carries the block pointer in lParam. The result is what the
    // handler returns: 0 when accepted or ignored, -1 when read-only, as InsertionBlocks checks.
    return view.SendMessage(g_nMsgInsertString2View, 0, reinterpret_cast<LPARAM>(block));
  }
  // All modifiers are released, only the listed ones held, and WM_KEYDOWN sent with repeat count
  // 1. Then all are released again. Key(VK_F3, {VK_SHIFT}) thus runs with Shift alone down and
  // leaves no key held.
  void Key(UINT key, std::vector<int> held = {}) {
    ReleaseKeys();
    for (int k : held) PlatformSetKeyState(k, TRUE);
    view.SendMessage(WM_KEYDOWN, key, 1);
    ReleaseKeys();
  }

  // boxes scripts message boxes and records both the shown boxes (m_boxes) and the beeps
  // (m_beeps). Tests clear m_beeps before each action they check.
  PlatformScriptedMessageBoxes boxes;
  FakeFrame frame;
  FakeControl control;
};

}  // namespace

// The registered message id must equal RegisterWindowMessage of the same string. That call returns
// one id for one string within a session, so view and senders agree without sharing a variable.
TEST(EditViewClass, ConstructionSettings) {
  CVkWEditView view;
  EXPECT_TRUE(view.ParaMarks.empty());
  EXPECT_EQ(view.Control, nullptr);
  EXPECT_EQ(view.FaceName[0], 0);
  EXPECT_EQ(view.ForcedLigature, 0);
  EXPECT_EQ(view.FontSize, 14);
  EXPECT_EQ(view.ReadOnly, 0);
  EXPECT_EQ(view.Vertical, 1);
  EXPECT_EQ(view.Direction, 1);
  EXPECT_EQ(view.RowGap, 0);
  EXPECT_NE(g_nMsgInsertString2View, 0u);
  EXPECT_EQ(g_nMsgInsertString2View, RegisterWindowMessage("KzEX_InsertString2View"));
  EXPECT_TRUE(view.IsKindOf(RUNTIME_CLASS(CVkWTextView)));
  // Dynamic creation must yield a CVkWEditView. The object is deleted through its CObject pointer.
  CObject* made = RUNTIME_CLASS(CVkWEditView)->CreateObject();
  EXPECT_NE(DYNAMIC_DOWNCAST(CVkWEditView, made), nullptr);
  delete made;
}

// ---- The update handlers and the commands ----

TEST_F(EditView, EachCommandsUpdateHandlerFollowsTheState) {
  // Each State combines the conditions the update handlers look at. Each flag is set up
  // independently in the loop below.
  struct State {
    const char* name;
    bool selection, readOnly, empty, clipboard, undo;
  };
  const State states[] = {
      {"plain", false, false, false, false, false},
      {"selection", true, false, false, false, false},
      {"selection, read-only", true, true, false, false, false},
      {"empty text", false, false, true, false, false},
      {"clipboard", false, false, false, true, false},
      {"clipboard, read-only", false, true, false, true, false},
      {"undo", false, false, false, false, true},
      {"undo, read-only", false, true, false, false, true},
  };
  // -1: no update handler.
  auto expected = [](UINT id, const State& s) -> int {
    // Worked case: "selection, read-only" expects copy enabled (1) but cut, delete and the case
    // commands disabled (0). Redo is always 0 because SetText resets the undo buffer and nothing
    // is undone here. Find next, up and down stay enabled even on an empty text.
    switch (id) {
      case ID_EDIT_COPY:
      case ID_EDIT_COPY_PLAIN_TEXT:
        return s.selection;
      case ID_EDIT_CUT:
      case ID_EDIT_CLEAR:
      case ID_CASE_UPPER:
      case ID_CASE_LOWER:
      case ID_CASE_CAPITALIZE:
      case ID_CASE_TOGGLE:
        return s.selection && !s.readOnly;
      case ID_EDIT_PASTE:
        return s.clipboard && !s.readOnly;
      case ID_EDIT_SELECT_ALL:
      case ID_EDIT_FIND:
        return !s.empty;
      case ID_EDIT_UNDO:
        return s.undo && !s.readOnly;
      case ID_EDIT_REDO:
        return 0;
      case ID_EDIT_FIND_NEXT:
      case ID_EDIT_FIND_UP:
      case ID_EDIT_FIND_DOWN:
        return 1;
      case ID_EDIT_REPLACE:
        return !s.empty && !s.readOnly;
      case ID_SHOW_SYMBOL_BAR:
        return !s.readOnly;
      default:
        return -1;
    }
  };
  // Ids that the lambda does not name map to -1. These include ID_EDIT_GOTO, the font, underline
  // and phrase ids and four plain numbers. Each must not be both handled and given an enable
  // state.
  const UINT ids[] = {ID_EDIT_COPY, ID_EDIT_COPY_PLAIN_TEXT, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL,
                      ID_EDIT_CLEAR, ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_FIND, ID_EDIT_FIND_NEXT, ID_EDIT_FIND_UP,
                      ID_EDIT_FIND_DOWN, ID_EDIT_REPLACE, ID_EDIT_GOTO, ID_CASE_UPPER, ID_CASE_LOWER,
                      ID_CASE_CAPITALIZE, ID_CASE_TOGGLE, ID_SET_MNG_FONT, ID_TOGGLE_UNDERLINE,
                      ID_SHOW_SYMBOL_BAR, ID_PARA_MARK_FIRST, ID_PARA_MARK_LAST, 49488, 49491, 49504, 49506};
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    // ReadOnly is cleared while the text, insertion and selection are set up, so the setup is not
    // refused. Only then is it set to the state's value.
    view.ReadOnly = 0;
    SetText(s.empty ? "" : "abc");
    // After SetText the caret sits at 0, so "x" goes in front and leaves one step to undo.
    if (s.undo) view.InsertString("x");
    if (s.selection) view.SetSelOffsets(0, 2);
    if (s.clipboard) PlatformSetClipboardText("clip");
    else PlatformResetClipboard();
    view.ReadOnly = s.readOnly;
    for (UINT id : ids) {
      SCOPED_TRACE(id);
      CCmdUI ui;
      ui.m_nID = id;
      // OnCmdMsg with CN_UPDATE_COMMAND_UI runs the update handler alone. handled is TRUE only
      // when one exists for the id.
      const BOOL handled = view.OnCmdMsg(id, static_cast<int>(CN_UPDATE_COMMAND_UI), &ui, nullptr);
      const int want = expected(id, s);
      if (want < 0) {
        // For ids without a handler it is enough that none of them both claimed the message and
        // set an enable state.
        EXPECT_FALSE(handled && ui.m_bEnableChanged);
      } else {
        EXPECT_TRUE(handled);
        EXPECT_EQ(ui.m_bEnabled, want);
      }
    }
  }
}

// Each ID_SHOW_NOMINAL_CODES command flips NotDisplayVaryCode, 0 to 1 and back to 0. The update
// handler must then show the same value as its check mark.
TEST_F(EditView, TheNominalCodesCommandTogglesItsFlagAndCheckMark) {
  SetText("abc");
  for (int expect : {1, 0}) {
    Command(ID_SHOW_NOMINAL_CODES);
    EXPECT_EQ(view.NotDisplayVaryCode, expect);
    CCmdUI ui;
    ui.m_nID = ID_SHOW_NOMINAL_CODES;
    view.OnCmdMsg(ID_SHOW_NOMINAL_CODES, static_cast<int>(CN_UPDATE_COMMAND_UI), &ui, nullptr);
    EXPECT_EQ(ui.m_nCheck, expect);
  }
}

TEST_F(EditView, CommandsRunThroughTheirUpdateHandlers) {
  // Each case holds the command, the state before it, and what must follow: text, selection,
  // number of notices and number of beeps.
  struct Case {
    const char* name;
    UINT id;
    bool readOnly;
    bool undo;  // an insertion of "x" at the end to undo first
    std::pair<int, int> sel;
    std::string text;
    std::pair<int, int> selAfter;
    int textChanged;
    size_t beeps;
  };
  // Worked case "undo": "x" is appended to "abc", giving "abcx" with the caret at 4. The undo
  // restores "abc", leaves the caret at 3 and tells the control once. Disabled commands change
  // nothing and beep 0 times, because the update handler stops them before the command runs.
  const Case cases[] = {
      {"select all", ID_EDIT_SELECT_ALL, false, false, {1, 1}, "abc", {0, 3}, 0, 0},
      {"undo", ID_EDIT_UNDO, false, true, {4, 4}, "abc", {3, 3}, 1, 0},
      {"undo with nothing to undo is disabled", ID_EDIT_UNDO, false, false, {1, 1}, "abc", {1, 1}, 0, 0},
      {"undo, read-only, is disabled", ID_EDIT_UNDO, true, true, {4, 4}, "abcx", {4, 4}, 0, 0},
      {"cut without a selection is disabled", ID_EDIT_CUT, false, false, {1, 1}, "abc", {1, 1}, 0, 0},
      {"cut of a selection", ID_EDIT_CUT, false, false, {0, 2}, "c", {0, 0}, 1, 0},
      {"cut, read-only, is disabled", ID_EDIT_CUT, true, false, {0, 2}, "abc", {0, 2}, 0, 0},
      {"delete, read-only, is disabled", ID_EDIT_CLEAR, true, false, {0, 2}, "abc", {0, 2}, 0, 0},
      {"symbol bar, read-only, is disabled", ID_SHOW_SYMBOL_BAR, true, false, {1, 1}, "abc", {1, 1}, 0, 0},
      {"phrase beyond the phrases", ID_PARA_MARK_FIRST + 5, false, false, {1, 1}, "abc", {1, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.ReadOnly = 0;
    SetText("abc");
    // Two phrases, "a" and "b", so ID_PARA_MARK_FIRST + 5 names a phrase that does not exist and
    // inserts nothing.
    view.ParaMarks = "a;b";
    if (c.undo) {
      // The caret goes to the end first, so "x" is appended and the undo case starts from "abcx".
      view.SetSelOffsets(3, 3);
      view.InsertString("x");
    }
    view.SetSelOffsets(c.sel.first, c.sel.second);
    view.ReadOnly = c.readOnly;
    // Counters are cleared after the setup's own insertion, so only the command's notices and
    // beeps are compared.
    control.textChanged = 0;
    boxes.m_beeps.clear();
    Command(c.id);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(Sel(), c.selAfter);
    EXPECT_EQ(control.textChanged, c.textChanged);
    EXPECT_EQ(boxes.m_beeps.size(), c.beeps);
  }
}

// Calling the handlers directly skips their update handlers. Each must still refuse on its own
// when read-only: one beep, no change, no notice.
TEST_F(EditView, ReadOnlyUndoRedoAndUnderlineCalledDirectlyChangeNothing) {
  SetText("abc");
  view.SetSelOffsets(3, 3);
  view.InsertString("x");
  // One undo leaves a redo available, so the read-only redo below has something it could do.
  view.OnEditUndo();
  ASSERT_EQ(Text(), "abc");
  control.textChanged = 0;
  view.SetSelOffsets(0, 2);
  view.ReadOnly = 1;
  struct Case {
    const char* name;
    // A pointer to member function lets one loop call undo, redo and underline the same way.
    void (CVkWEditView::*run)();
  } cases[] = {
      {"undo", &CVkWEditView::OnEditUndo},
      {"redo", &CVkWEditView::OnEditRedo},
      {"underline", &CVkWEditView::OnToggleUnderline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.m_beeps.clear();
    (view.*c.run)();
    EXPECT_EQ(Text(), "abc");
    // The first cell's attribute staying 0 shows the underline was not applied to the selected
    // cells 0..2.
    EXPECT_EQ(WORD{doc.GetCodeAt(0)->Attribute}, 0);
    EXPECT_EQ(control.textChanged, 0);
    EXPECT_EQ(boxes.m_beeps.size(), 1u);
  }
  view.ReadOnly = 0;
  // Back to writable, the redo still restores "abcx" with one notice. The refused attempts left
  // the undo state as it was.
  view.OnEditRedo();
  EXPECT_EQ(Text(), "abcx");
  EXPECT_EQ(control.textChanged, 1);
}

TEST_F(EditView, TheSymbolBarCommandShowsTheControlsBar) {
  SetText("abc");
  // The command asks the control to show its bar (one TRUE) and the focus ends on the view.
  Command(ID_SHOW_SYMBOL_BAR);
  EXPECT_EQ(control.symbolBar, std::vector<BOOL>{TRUE});
  EXPECT_EQ(CWnd::GetFocus(), &view);
  // Without a control the handler has nothing to tell, so the record still holds one call.
  view.Control = nullptr;
  view.OnShowSymbolBar();  // nothing to show
  view.Control = &control;
  EXPECT_EQ(control.symbolBar.size(), 1u);
}

TEST_F(EditView, PrintingAnEmptyTextDoesNothingAndAPreviewIsClaimedOnlyWhileOpen) {
  // An empty text gives no preview: DoPrintPreview returns FALSE and none is held.
  EXPECT_FALSE(view.DoPrintPreview());
  EXPECT_EQ(view.GetPrintPreview(), nullptr);
  SetText("abc");
  // The preview is set up by the command and opens from the loop; with no
  // preview driver it closes there at once, and the control is told.
  EXPECT_TRUE(view.DoPrintPreview());
  EXPECT_NE(view.GetPrintPreview(), nullptr);
  EXPECT_EQ(control.endPreview, 0);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(view.GetPrintPreview(), nullptr);
  EXPECT_EQ(control.endPreview, 1);
}

// ---- Keys and accelerators ----

TEST_F(EditView, EachAcceleratorSendsItsCommandToTheView) {
  struct Case {
    UINT key;
    std::vector<int> held;
    UINT id;
  };
  const Case cases[] = {
      {'A', {VK_CONTROL}, 57642},         {'C', {VK_CONTROL}, 57634},       {'F', {VK_CONTROL}, 57636},
      {'G', {VK_CONTROL}, 49451},         {'H', {VK_CONTROL}, 57641},       {'N', {VK_CONTROL}, 57600},
      {'O', {VK_CONTROL}, 57601},         {'P', {VK_CONTROL}, 57607},       {'S', {VK_CONTROL}, 57603},
      {'V', {VK_CONTROL}, 57637},         {VK_BACK, {VK_MENU}, 57643},      {VK_DELETE, {VK_SHIFT}, 57635},
      {VK_F3, {}, 49449},                 {VK_F3, {VK_SHIFT}, 49448},       {VK_F6, {}, 57680},
      {VK_F6, {VK_SHIFT}, 57681},         {VK_INSERT, {VK_CONTROL}, 57634}, {VK_INSERT, {VK_SHIFT}, 57637},
      {'X', {VK_CONTROL}, 57635},         {'Y', {VK_CONTROL}, 57644},       {'Z', {VK_CONTROL}, 57643},
  };
  // Guards the table size, so a dropped or duplicated row is caught and not just skipped.
  EXPECT_EQ(sizeof cases / sizeof cases[0], 21u);
  SetText("abc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    view.commands.clear();
    // Each key with its modifiers must produce exactly one command, and that command must be the
    // case's id.
    Key(c.key, c.held);
    EXPECT_EQ(view.commands, std::vector<UINT>{c.id});
  }
  // Keys without an accelerator reach the text view: Right moves the caret.
  view.SetSelOffsets(0, 0);
  view.commands.clear();
  // Right with nothing held is no accelerator. It produces no command and moves the caret from 0
  // to 1.
  Key(VK_RIGHT);
  EXPECT_TRUE(view.commands.empty());
  EXPECT_EQ(Caret(), 1);
  Key('A');  // no Ctrl: no command
  EXPECT_TRUE(view.commands.empty());
}

TEST_F(EditView, AcceleratorsActOnTheText) {
  // Each accelerator here acts on the text, not only sends its id: Ctrl+A selects 0..3 from a
  // caret at 1.
  SetText("abc");
  view.SetSelOffsets(1, 1);
  Key('A', {VK_CONTROL});
  EXPECT_EQ(Sel(), std::make_pair(0, 3));
  view.SetSelOffsets(3, 3);
  view.InsertString("x");
  control.textChanged = 0;
  // Alt+Backspace undoes the insertion, Ctrl+Y redoes it and Ctrl+Z undoes it again, each with one
  // notice, three in all.
  Key(VK_BACK, {VK_MENU});
  EXPECT_EQ(Text(), "abc");
  Key('Y', {VK_CONTROL});
  EXPECT_EQ(Text(), "abcx");
  Key('Z', {VK_CONTROL});
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(control.textChanged, 3);
  // Ctrl+N reaches no handler inside the view: nothing happens.
  Key('N', {VK_CONTROL});
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(control.textChanged, 3);
}

TEST_F(EditView, CtrlSSavesThroughTheDocument) {
  // The temporary folder holds a file with "old", so an unchanged file proves the save did not
  // run.
  testsupport::TempFolder folder;
  const std::string path = folder.Path("saved.kql");
  testsupport::WriteWholeFile(path, "old");
  doc.SetPathName(path.c_str());
  SetText("abc");
  // Unmodified, the document's update handler refuses the save.
  Key('S', {VK_CONTROL});
  // SetText cleared the modified flag, so the document's update handler disables the save and the
  // file keeps "old".
  EXPECT_EQ(testsupport::ReadWholeFile(path), "old");
  doc.SetModifiedFlag(TRUE);
  // Once modified, Ctrl+S writes the text through the document's path and clears the modified
  // flag.
  Key('S', {VK_CONTROL});
  EXPECT_EQ(testsupport::ReadWholeFile(path), "abc");
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(EditView, DeleteAndBackspaceTellTheControlWhenTheTextWasNotEmpty) {
  struct Case {
    const char* name;
    std::string text;
    UINT key;
    std::vector<int> held;
    int textChanged;
  };
  // The caret is put at the end for every case. Delete at the end of "abc" removes nothing yet
  // still tells once, so the notice follows from the text not being empty rather than from a
  // removal.
  const Case cases[] = {
      {"Delete on an empty text", "", VK_DELETE, {}, 0},
      {"Backspace on an empty text", "", VK_BACK, {}, 0},
      {"Delete at the end of a text", "abc", VK_DELETE, {}, 1},
      {"Backspace in a text", "abc", VK_BACK, {}, 1},
      // Shift+Delete is the cut command, which tells once; it needs a
      // selection to run.
      {"Shift+Delete without a selection", "abc", VK_DELETE, {VK_SHIFT}, 0},
      {"Right", "abc", VK_RIGHT, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText(c.text);
    view.SetSelOffsets(doc.GetCodeCount(), doc.GetCodeCount());
    view.commands.clear();
    Key(c.key, c.held);
    EXPECT_EQ(control.textChanged, c.textChanged);
  }
  // With a selection Shift+Delete becomes the cut command, logged once and telling once.
  SetText("abc");
  view.SetSelOffsets(0, 2);
  view.commands.clear();
  Key(VK_DELETE, {VK_SHIFT});
  EXPECT_EQ(view.commands, std::vector<UINT>{ID_EDIT_CUT});
  EXPECT_EQ(control.textChanged, 1);
  // A text of cells that give no byte counts as empty.
  PutCells({Mongolian(0x20, 0x0041)});
  // The count is cleared after PutCells, so only the Delete's notice, if any, is counted.
  control.textChanged = 0;
  Key(VK_DELETE);
  EXPECT_EQ(control.textChanged, 0);
}

// ForwardKeyDown skips the accelerator table, so Ctrl+A sends no command and the caret stays at 1.
// Right still reaches the text view and moves the caret to 2.
TEST_F(EditView, ForwardedKeysSkipTheAccelerators) {
  SetText("abc");
  view.SetSelOffsets(1, 1);
  PlatformSetKeyState(VK_CONTROL, TRUE);
  view.ForwardKeyDown('A', 1, 0);
  ReleaseKeys();
  EXPECT_TRUE(view.commands.empty());
  EXPECT_EQ(Sel(), std::make_pair(1, 1));
  view.ForwardKeyDown(VK_RIGHT, 1, 0);
  EXPECT_EQ(Caret(), 2);
}

// ---- Characters ----

TEST_F(EditView, EveryCharacterPathInsertsOnceAndTellsAsItShould) {
  // Each path types at the end of "abc". Two WM_CHAR bytes join into one double-byte cell with a
  // single notice. ForwardChar inserts but sends no notice. Shift+Enter through ForwardChar
  // inserts nothing, while Enter inserts a line break.
  struct Case {
    const char* name;
    std::function<void(CVkWEditView&)> type;
    std::string text;
    int textChanged;
  };
  const Case cases[] = {
      {"WM_CHAR dispatched", [](CVkWEditView& v) { v.SendMessage(WM_CHAR, 'x', 1); }, "abcx", 1},
      {"a double-byte character as two WM_CHAR",
       [](CVkWEditView& v) {
         v.SendMessage(WM_CHAR, 0xB0, 1);
         v.SendMessage(WM_CHAR, 0xA1, 1);
       },
       "abc\xB0\xA1", 1},
      {"WM_IME_CHAR", [](CVkWEditView& v) { v.SendMessage(WM_IME_CHAR, 0xB0A1, 1); }, "abc\xB0\xA1", 1},
      {"the default procedure's own WM_CHAR",
       [](CVkWEditView& v) { v.DefWindowProc(WM_CHAR, 'y', 1); }, "abcy", 1},
      {"ForwardChar", [](CVkWEditView& v) { v.ForwardChar('z', 1, 0); }, "abcz", 0},
      {"ForwardChar of Shift+Enter",
       [](CVkWEditView& v) {
         PlatformSetKeyState(VK_SHIFT, TRUE);
         v.ForwardChar(13, 1, 0);
         ReleaseKeys();
       },
       "abc", 0},
      {"ForwardChar of Enter", [](CVkWEditView& v) { v.ForwardChar(13, 1, 0); }, "abc\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetText resets the notice count, so every case counts from 0.
    SetText("abc");
    view.SetSelOffsets(3, 3);
    c.type(view);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(control.textChanged, c.textChanged);
  }
}

TEST_F(EditView, ReadOnlyCharactersBeepAndChangeNothing) {
  SetText("abc");
  view.ReadOnly = 1;
  // All four character paths are tried read-only. Each must beep once on its own, not once for the
  // whole loop.
  const std::vector<std::function<void()>> paths = {
      [&] { view.SendMessage(WM_CHAR, 'x', 1); },
      [&] { view.SendMessage(WM_IME_CHAR, 0xB0A1, 1); },
      [&] { view.DefWindowProc(WM_CHAR, 'x', 1); },
      [&] { view.ForwardChar('x', 1, 0); },
  };
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(i);
    boxes.m_beeps.clear();
    paths[i]();
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(control.textChanged, 0);
    EXPECT_EQ(boxes.m_beeps.size(), 1u);
  }
}

// ---- Insertion ----

TEST_F(EditView, InsertionBlocks) {
  // kText is 4 bytes (x, y, a line break, z). In each block the first field is the length and the
  // second the split, from which the caret is placed. With the caret at 1 and split 4, all four
  // cells count and the caret ends at 1 + 4 = 5. With split 2 only x and y count and it ends at 3.
  static const char kText[] = "xy\nz";
  struct Case {
    const char* name;
    bool readOnly;
    InsertStringBlock block;
    bool nullBlock;
    LRESULT result;
    std::string text;
    int caret;
    bool modified;
  };
  // Worked cases: length 2 with split 99 clamps the split to 2, so the caret is at 3. A huge
  // length is clamped to the text, so the caret is at 5. A negative split counts as 0, so the
  // caret stays at 1. Length 0, a negative length, a null text, a null block or an empty text
  // insert nothing and leave the document unmodified. Read-only returns -1 and beeps.
  const Case cases[] = {
      {"the whole text", false, {4, 4, kText, 0}, false, 0, "axy\r\nzbc", 5, true},
      {"a split before the line break counts its first bytes", false, {4, 2, kText, 0}, false, 0, "axy\r\nzbc", 3,
       true},
      {"a split of 0", false, {4, 0, kText, 0}, false, 0, "axy\r\nzbc", 1, true},
      {"a length shorter than the text counts the first bytes, inserts all", false, {2, 2, kText, 0}, false, 0,
       "axy\r\nzbc", 3, true},
      {"a huge length is clamped", false, {0x7FFFFFFF, 0x7FFFFFFF, kText, 0}, false, 0, "axy\r\nzbc", 5, true},
      {"a negative split counts as 0", false, {4, -5, kText, 0}, false, 0, "axy\r\nzbc", 1, true},
      {"a split beyond the length counts as the length", false, {2, 99, kText, 0}, false, 0, "axy\r\nzbc", 3, true},
      {"length 0", false, {0, 0, kText, 0}, false, 0, "abc", 1, false},
      {"a negative length", false, {-3, 0, kText, 0}, false, 0, "abc", 1, false},
      {"a null text", false, {4, 4, nullptr, 0}, false, 0, "abc", 1, false},
      {"a null block", false, {0, 0, nullptr, 0}, true, 0, "abc", 1, false},
      {"an empty text with a length", false, {5, 5, "", 0}, false, 0, "abc", 1, false},
      {"read-only", true, {4, 4, kText, 0}, false, -1, "abc", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.ReadOnly = 0;
    SetText("abc");
    view.SetSelOffsets(1, 1);
    view.ReadOnly = c.readOnly;
    boxes.m_beeps.clear();
    // The null-block case sends a null pointer in lParam rather than a block with null fields.
    EXPECT_EQ(Insert(c.nullBlock ? nullptr : &c.block), c.result);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(Sel(), std::make_pair(c.caret, c.caret));
    EXPECT_EQ(doc.IsModified(), c.modified);
    EXPECT_EQ(boxes.m_beeps.size(), c.readOnly ? 1u : 0u);
    EXPECT_EQ(control.textChanged, 0);  // the callers tell
  }
}

TEST_F(EditView, InsertionReplacesTheSelectionAndKeepsTheLayoutAsAFullReformatWould) {
  SetText("abc\ndef\nghi");
  // The backwards selection 6..1 covers "bc", the break and "de". Replacing it with "X\nY" leaves
  // "aX", a break and "Yf", with the caret after Y at 4.
  view.SetSelOffsets(6, 1);  // backwards
  // The log starts after SetText, so it holds only the steps of the insertion.
  viewtest::StepLog steps(view);
  view.InsertString("X\nY");
  EXPECT_EQ(Text(), "aX\r\nYf\r\nghi");
  EXPECT_EQ(Sel(), std::make_pair(4, 4));
  EXPECT_EQ(view.ScrollPos.x, 0);
  viewtest::ExpectLayoutAsFresh(doc, view);
  // No relayout of every line was asked for.
  EXPECT_EQ(steps.Count("Relayout"), 0);
  // AppendString goes to the end first.
  view.SetSelOffsets(0, 2);
  view.AppendString("!");
  EXPECT_EQ(Text(), "aX\r\nYf\r\nghi!");
  EXPECT_EQ(Caret(), doc.GetCodeCount());
  // A null text inserts nothing.
  view.InsertString(nullptr);
  EXPECT_EQ(Text(), "aX\r\nYf\r\nghi!");
  // A null text leaves the caret where the append put it: the third paragraph "ghi!", after its
  // four cells.
  EXPECT_EQ(view.GetCaretParaPos(), CVkPos(2, 4));
}

TEST_F(EditView, TheInsertionEndsWhereAFullReformatWould) {
  // Long lines in rows without wrapping, scrolled along and down, the
  // caret on a lower line.
  std::string text;
  for (int i = 0; i < 40; ++i) text += std::string(120, static_cast<char>('a' + i % 26)) + "\n";
  SetText(text);
  // Wrapping is turned off, so each 120-letter line stays one long display line and horizontal
  // scrolling applies.
  view.SetProTextWrap(0);
  const int at = 30 * 121 + 100;
  view.SetSelOffsets(at, at);
  view.ScrollTo(300, 25, FALSE);
  viewtest::StepLog steps(view);
  view.InsertString("XY");
  // Two cells inserted at 3730 put the caret at 3732.
  EXPECT_EQ(Sel(), std::make_pair(at + 2, at + 2));
  EXPECT_EQ(view.ScrollPos.x, 0);  // a full reformat scrolls back to the lines' start
  const POINT scroll = view.ScrollPos;
  EXPECT_EQ(steps.Count("Relayout"), 0);
  // A full reformat now finds nothing to change.
  view.Reformat(TRUE, TRUE, TRUE, TRUE, TRUE, TRUE);
  EXPECT_EQ(view.ScrollPos.x, scroll.x);
  EXPECT_EQ(view.ScrollPos.y, scroll.y);
  EXPECT_EQ(Sel(), std::make_pair(at + 2, at + 2));
  viewtest::ExpectLayoutAsFresh(doc, view);
}

// ---- The context menu and the phrases ----

TEST_F(EditView, TheContextMenuListsThePhrasesAndInsertsTheChosenOne) {
  PlatformScriptedMenus menus;
  SetText("abc");
  // Empty pieces between semicolons are dropped, so "a;;b;" gives two phrases. ID_PARA_MARK_FIRST
  // + 1 picks "b".
  view.ParaMarks = "a;;b;";
  view.SetSelOffsets(1, 2);
  menus.Pick(ID_PARA_MARK_FIRST + 1);
  view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.GetSafeHwnd()), MAKELONG(30, 40));
  ASSERT_EQ(menus.Shown().size(), 1u);
  const PlatformShownMenu& shown = menus.Shown()[0];
  EXPECT_EQ(shown.owner, view.GetSafeHwnd());
  EXPECT_EQ(shown.point.x, 30);
  EXPECT_EQ(shown.point.y, 40);
  EXPECT_TRUE(shown.flags & TPM_RIGHTBUTTON);
  std::vector<UINT> ids;
  for (const auto& item : shown.items) ids.push_back(item.id);
  // Sixteen fixed items, zeros for separators, then one id per phrase. Items 16 and 17 carry the
  // phrase texts.
  const std::vector<UINT> expected = {57634, 32811, 57637, 57635, 57632, 57642, 0,     57643, 57644, 0,
                                      57636, 57641, 49451, 0,     32812, 0,     32776, 32777};
  EXPECT_EQ(ids, expected);  // the underline is taken out
  EXPECT_EQ(shown.items[16].text, "a");
  EXPECT_EQ(shown.items[17].text, "b");
  EXPECT_EQ(shown.items[0].text, Gbk("复制(&C)"));
  EXPECT_EQ(shown.items[14].text, Gbk("Tessin特殊符号(&M)..."));
  // b replaced the selection after a line break; the caret after it.
  EXPECT_EQ(Text(), "a\r\nbc");
  // The selection 1..2 is replaced by a break and "b", giving "a\r\nbc". The caret lands after the
  // inserted cells at 3.
  EXPECT_EQ(Sel(), std::make_pair(3, 3));
  EXPECT_EQ(control.textChanged, 1);
  // The phrase string itself is not rewritten by listing or inserting.
  EXPECT_EQ(view.ParaMarks, "a;;b;");
  // The next menu shows them again, unchanged.
  view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.GetSafeHwnd()), MAKELONG(30, 40));
  ASSERT_EQ(menus.Shown().size(), 2u);
  EXPECT_EQ(menus.Shown()[1].items.size(), 18u);
  EXPECT_EQ(menus.Shown()[1].items[17].text, "b");
}

// The context menu asked for by the mouse shows at the click's screen
// point; from the keyboard (the menu key, Shift+F10, or a point of -1, -1)
// at the caret.
TEST_F(EditView, TheContextMenuShowsAtTheClickOrFromTheKeyboardAtTheCaret) {
  PlatformScriptedMenus menus;
  // The frame is moved to 100, 50, so client and screen points differ. The release at client 30,
  // 40 must show at screen 130, 90.
  frame.MoveWindow(100, 50, 600, 300);
  SetText("abc\ndef");
  view.SetFocus();
  view.SetSelOffsets(5, 5);
  // The caret origin is taken in client coordinates and turned into a screen point, which is where
  // every keyboard case must show the menu.
  POINT caret = view.CaretOrigin(view.Caret);
  ASSERT_GT(caret.y, 0) << "the caret is on the second line";
  view.ClientToScreen(&caret);
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool shift;
    POINT at;
  } cases[] = {
      {"the right button's release", WM_RBUTTONUP, 0, MAKELONG(30, 40), false, POINT{130, 90}},
      {"the menu key", WM_KEYDOWN, VK_APPS, 1, false, caret},
      {"Shift+F10", WM_KEYDOWN, VK_F1 + 9, 1, true, caret},
      {"no point", WM_CONTEXTMENU, 0, MAKELONG(-1, -1), false, caret},
  };
  for (const Case& c : cases) {
    const size_t before = menus.Shown().size();
    PlatformSetKeyState(VK_SHIFT, c.shift);
    // WM_CONTEXTMENU carries the view's handle in wParam; the other messages use the case's own
    // wParam.
    view.SendMessage(c.message, c.message == WM_CONTEXTMENU ? reinterpret_cast<WPARAM>(view.GetSafeHwnd()) : c.wParam,
                     c.lParam);
    PlatformSetKeyState(VK_SHIFT, FALSE);
    ASSERT_EQ(menus.Shown().size(), before + 1) << c.what;
    EXPECT_EQ(menus.Shown().back().point.x, c.at.x) << c.what;
    EXPECT_EQ(menus.Shown().back().point.y, c.at.y) << c.what;
  }
}

TEST_F(EditView, TheContextMenuShowsAtMostThirtyTwoPhrasesAndNoneForEmptyMarks) {
  PlatformScriptedMenus menus;
  SetText("abc");
  std::string marks;
  // Forty phrases p0..p39 are given, but only the first 32 are listed. So 16 fixed items plus 32,
  // with the phrase ids running from 32776 to 32807 and the last text "p31".
  for (int i = 0; i < 40; ++i) marks += "p" + std::to_string(i) + ";";
  view.ParaMarks = marks;
  view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.GetSafeHwnd()), 0);
  ASSERT_EQ(menus.Shown().size(), 1u);
  const auto& items = menus.Shown()[0].items;
  ASSERT_EQ(items.size(), 16u + 32u);
  EXPECT_EQ(items[16].id, 32776u);
  EXPECT_EQ(items.back().id, 32807u);
  EXPECT_EQ(items.back().text, "p31");
  for (const char* empty : {"", ";", ";;;"}) {
    view.ParaMarks = empty;
    view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.GetSafeHwnd()), 0);
    // With no phrase left after splitting, the separator before the phrases goes too: 15 items,
    // ending at 32812.
    EXPECT_EQ(menus.Shown().back().items.size(), 15u) << empty;
    EXPECT_EQ(menus.Shown().back().items.back().id, 32812u) << empty;
  }
}

TEST_F(EditView, TheContextMenuItemStates) {
  PlatformScriptedMenus menus;
  struct Case {
    const char* name;
    std::string text;
    std::pair<int, int> sel;
    bool readOnly, clipboard, undo;
    std::vector<UINT> enabled;
  };
  const Case cases[] = {
      {"empty text", "", {0, 0}, false, false, false, {32812}},
      {"text", "abc", {1, 1}, false, false, false, {57642, 57636, 57641, 49451, 32812}},
      {"selection and clipboard",
       "abc",
       {0, 2},
       false,
       true,
       false,
       {57634, 32811, 57637, 57635, 57632, 57642, 57636, 57641, 49451, 32812}},
      // Read-only: cut, delete and paste stay offered; the update handlers
      // refuse them.
      {"read-only", "abc", {0, 2}, true, true, true, {57634, 32811, 57637, 57635, 57632, 57642, 57636, 57641, 49451}},
      {"undo", "abc", {1, 1}, false, false, true, {57642, 57643, 57636, 57641, 49451, 32812}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.ReadOnly = 0;
    SetText(c.text);
    if (c.undo) view.InsertString("x");
    view.SetSelOffsets(c.sel.first, c.sel.second);
    if (c.clipboard) PlatformSetClipboardText("clip");
    else PlatformResetClipboard();
    view.ReadOnly = c.readOnly;
    view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.GetSafeHwnd()), 0);
    std::vector<UINT> enabled;
    // Separators (id 0) and grayed items are skipped, so the list holds only the items the user
    // could pick.
    for (const auto& item : menus.Shown().back().items)
      if (item.id != 0 && !(item.state & MF_GRAYED)) enabled.push_back(item.id);
    EXPECT_EQ(enabled, c.enabled);
  }
}

TEST_F(EditView, AReadOnlyPickOfCutIsRefusedByTheUpdateHandler) {
  PlatformScriptedMenus menus;
  SetText("abc");
  view.SetSelOffsets(0, 2);
  view.ReadOnly = 1;
  menus.Pick(ID_EDIT_CUT);
  view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.GetSafeHwnd()), 0);
  // The menu pick is sent as a command and logged, but the cut's update handler refuses it
  // read-only. The text and notice count stay unchanged.
  EXPECT_EQ(view.commands, std::vector<UINT>{ID_EDIT_CUT});  // picked, sent, refused
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(control.textChanged, 0);
  // Not read-only, the same pick runs the cut.
  view.ReadOnly = 0;
  menus.Pick(ID_EDIT_CUT);
  view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.GetSafeHwnd()), 0);
  EXPECT_EQ(control.textChanged, 1);
}

TEST_F(EditView, ARightClickAfterTheFocusMovedActsOnTheEarlierSelection) {
  PlatformScriptedMenus menus;
  CWnd other;
  ASSERT_TRUE(other.Create("Test", "", WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, 0));
  SetText("abcdef");
  view.SetFocus();
  view.SetSelOffsets(1, 4);
  other.SetFocus();
  // Moving the focus away collapses the selection 1..4 to its caret at 4.
  ASSERT_EQ(Sel(), std::make_pair(4, 4));  // collapsed when the focus left
  // From the keyboard: the point is in client coordinates.
  view.SendMessage(WM_CONTEXTMENU, 0, MAKELONG(5, 6));
  EXPECT_EQ(Sel(), std::make_pair(1, 4));
  const PlatformShownMenu& shown = menus.Shown().back();
  EXPECT_FALSE(shown.items[0].state & MF_GRAYED);  // copy offered
  POINT screen{5, 6};
  view.ClientToScreen(&screen);
  EXPECT_EQ(shown.point.x, screen.x);
  EXPECT_EQ(shown.point.y, screen.y);
  ::SetFocus(nullptr);
}

// ---- Statistics ----

TEST_F(EditView, CountingCharacters) {
  // The cells are x, two Mongolian letters, a space, one more Mongolian letter, and a break.
  tagVkCode space = Cell(' ');
  const std::vector<tagVkCode> cells = {Cell('x'), Mongolian(0x20, 0xB041), Mongolian(0x21, 0xB042), space,
                                        Mongolian(0x22, 0xB043), Cell('\n')};
  PutCells(cells);
  struct Case {
    const char* name;
    std::pair<int, int> sel;
    tagTextStatistics counts;
  };
  // Fields run Total, Mongolian, NonMongolian, Control, Other, MongolianWord. With no selection
  // the whole text counts: 6 cells, 3 Mongolian, x non-Mongolian, the break as control, the space
  // as other, and two Mongolian words split by the space. The run 0..5 still counts 2 words, so a
  // word ending at the selection's end counts.
  const Case cases[] = {
      {"the whole text", {0, 0}, {6, 3, 1, 1, 1, 2}},
      {"a selection", {2, 5}, {3, 2, 0, 0, 1, 2}},
      {"a backwards selection", {5, 2}, {3, 2, 0, 0, 1, 2}},
      {"a run at the end", {0, 5}, {5, 3, 1, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.SetSelOffsets(c.sel.first, c.sel.second);
    tagTextStatistics s;
    CVkWEditView::ClearTextStatistics(&s);
    view.CountCharacters(&s);
    EXPECT_EQ(s.TotalCount, c.counts.TotalCount);
    EXPECT_EQ(s.MongolianCount, c.counts.MongolianCount);
    EXPECT_EQ(s.NonMongolianCount, c.counts.NonMongolianCount);
    EXPECT_EQ(s.ControlCount, c.counts.ControlCount);
    EXPECT_EQ(s.OtherCount, c.counts.OtherCount);
    EXPECT_EQ(s.MongolianWordCount, c.counts.MongolianWordCount);
  }
  // The word count adds to what the record holds; null does nothing.
  view.SetSelOffsets(0, 0);
  // The class counts are overwritten (Total is 6, not 15), but the word count is added to: 100 + 2
  // = 102.
  tagTextStatistics s{9, 9, 9, 9, 9, 100};
  view.CountCharacters(&s);
  EXPECT_EQ(s.TotalCount, 6);
  EXPECT_EQ(s.MongolianWordCount, 102);
  // A null record is ignored by both calls without a crash.
  view.CountCharacters(nullptr);
  CVkWEditView::ClearTextStatistics(nullptr);
}

TEST_F(EditView, EachCellTypeCountsInItsClass) {
  struct Case {
    BYTE type, subType;
    WORD code;
    int tagTextStatistics::*field;
  };
  // The class is chosen by type and subtype. An ASCII space with subtype 0 is "other", with
  // subtype 1 it is non-Mongolian, and unknown types 8 and 200 also go to "other". Only a
  // Mongolian cell adds a word.
  const Case cases[] = {
      {VKCODE_NONE, 0, 0, &tagTextStatistics::NonMongolianCount},
      {VKCODE_CONTROL, VKSUB_TAB, 9, &tagTextStatistics::ControlCount},
      {VKCODE_ASCII, 0, 'a', &tagTextStatistics::NonMongolianCount},
      {VKCODE_ASCII, 0, ' ', &tagTextStatistics::OtherCount},
      {VKCODE_ASCII, 1, ' ', &tagTextStatistics::NonMongolianCount},
      {VKCODE_WDBC, VKSUB_CHINESE, 0xB0A1, &tagTextStatistics::NonMongolianCount},
      {VKCODE_BLIB, 0, 0xA1A1, &tagTextStatistics::NonMongolianCount},
      {VKCODE_CORLIN, 0, 0x8140, &tagTextStatistics::NonMongolianCount},
      {VKCODE_EXTFONT, 0, 1, &tagTextStatistics::NonMongolianCount},
      {VKCODE_MONGOLIAN, 0, 0x20, &tagTextStatistics::MongolianCount},
      {8, 0, 0, &tagTextStatistics::OtherCount},
      {200, 0, 0, &tagTextStatistics::OtherCount},
  };
  for (const Case& c : cases) {
    // Type and subtype are folded into one trace number, so each row is named by both together.
    SCOPED_TRACE(static_cast<int>(c.type) * 1000 + c.subType);
    tagVkCode cell{};
    cell.Type = c.type;
    cell.SubType = c.subType;
    cell.Code = c.code;
    PutCells({cell});
    tagTextStatistics s;
    CVkWEditView::ClearTextStatistics(&s);
    view.CountCharacters(&s);
    EXPECT_EQ(s.TotalCount, 1);
    EXPECT_EQ(s.*(c.field), 1);
    // Each cell must land in exactly one of the four classes.
    EXPECT_EQ(s.MongolianCount + s.NonMongolianCount + s.ControlCount + s.OtherCount, 1);
    EXPECT_EQ(s.MongolianWordCount, c.type == VKCODE_MONGOLIAN ? 1 : 0);
  }
}

// ---- The plain-text copy ----

TEST_F(EditView, PlainTextCopyBytes) {
  // A marker is a Mongolian cell whose display code is VKVARY_HIDDEN. wide turns an ASCII 'a' into
  // a double-byte cell with its own display code.
  auto marker = [](WORD code) { return Mongolian(code, VKVARY_HIDDEN); };
  tagVkCode wide = Cell('a');
  wide.Type = VKCODE_WDBC;
  wide.VaryCode = 0xB0A1;
  struct Case {
    const char* name;
    std::vector<tagVkCode> cells;
    std::string bytes;
  };
  // Copied bytes are display codes, high byte first: 0xB041 gives "\xB0\x41". The soft hyphen's
  // marker and its display code both give "\xFD\xA1". Selectors, markers and codes outside the
  // display ranges give no bytes at all.
  const Case cases[] = {
      // The reader's tab has code and display code 0.
      {"ASCII, a line break and a tab", {Cell('a'), Cell('\n'), TessinCells("\t")[0], Cell('b')}, "a\r\n\tb"},
      {"a double-byte cell", {wide}, "\xB0\xA1"},
      {"Mongolian display codes", {Mongolian(0x20, 0xB041), Mongolian(0x21, 0xB3FE)}, "\xB0\x41\xB3\xFE"},
      {"the soft hyphen and its display code", {marker(0x00AD), Mongolian(0x20, 0xB0EE)}, "\xFD\xA1\xFD\xA1"},
      {"the vowel separator and its display code", {marker(0x000E), Mongolian(0x20, 0xB04E)}, "\xFD\xA2\xFD\xA2"},
      {"selectors give nothing",
       {Mongolian(0x0B, 0xB04B), Mongolian(0x0D, 0xB04D), Mongolian(0x20, 0xB05B), Mongolian(0x20, 0xB05F)},
       ""},
      {"markers and codes outside the display ranges give nothing",
       {marker(0x20), Mongolian(0x20, VKVARY_MERGED_PREV), Mongolian(0x20, 0xB0F1), Mongolian(0x20, 0xB1E5),
        Mongolian(0x20, 0x0104)},
       ""},
      {"the edges of the display ranges",
       {Mongolian(0x20, 0xB040), Mongolian(0x20, 0xB1F4), Mongolian(0x20, 0xB240)},
       "\xB0\x40\xB1\xF4\xB2\x40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<tagVkCode> cells = c.cells;
    // A trailing 'z' is added so the selection of the case's n cells never reaches the end of the
    // buffer.
    cells.push_back(Cell('z'));
    PutCells(cells);
    for (bool backwards : {false, true}) {
      const int n = static_cast<int>(c.cells.size());
      view.SetSelOffsets(backwards ? n : 0, backwards ? 0 : n);
      // The clipboard holds "old" before each copy. An empty result must therefore come from the
      // copy emptying it, and CF_TEXT must be offered only when bytes were produced.
      PlatformSetClipboardText("old");
      Command(ID_EDIT_COPY_PLAIN_TEXT);
      EXPECT_EQ(PlatformClipboardText(), c.bytes) << backwards;
      EXPECT_EQ(IsClipboardFormatAvailable(CF_TEXT), !c.bytes.empty()) << backwards;
    }
  }
  EXPECT_TRUE(boxes.m_boxes.empty());
}

TEST_F(EditView, PlainTextCopyFailures) {
  SetText("abc");
  // Without a selection the clipboard is emptied and stays empty.
  view.SetSelOffsets(1, 1);
  PlatformSetClipboardText("old");
  view.OnEditCopyPlainText();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  // A busy clipboard: the box, nothing changed.
  view.SetSelOffsets(0, 2);
  PlatformSetClipboardText("old");
  // The next clipboard open fails, so the copy shows its box and "old" stays.
  PlatformFailClipboardOpens(1);
  view.OnEditCopyPlainText();
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  EXPECT_EQ(boxes.m_boxes[0].text, Gbk("打开剪贴板失败！"));
  EXPECT_EQ(PlatformClipboardText(), "old");
  // No memory for the block: the box, and the clipboard closed again.
  PlatformFailNextAllocations(1);
  view.OnEditCopyPlainText();
  PlatformFailNextAllocations(0);
  ASSERT_EQ(boxes.m_boxes.size(), 2u);
  EXPECT_EQ(boxes.m_boxes[1].text, Gbk("分配内存时出错！\n错误原因：内存不足！"));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  // Opening and closing succeeds, which shows the failed copy did not leave the clipboard open.
  // The next copy then gives "ab".
  ASSERT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
  view.OnEditCopyPlainText();
  EXPECT_EQ(PlatformClipboardText(), "ab");
}

// ---- Underline ----

TEST_F(EditView, UnderlineTogglesBothWaysByTheFirstCell) {
  SetText("abcd");
  auto attributes = [&] {
    std::vector<int> a;
    for (int i = 0; i < doc.GetCodeCount(); ++i) a.push_back(doc.GetCodeAt(i)->Attribute);
    return a;
  };
  // No selection: the toggle is not offered and a direct call changes no cell.
  EXPECT_FALSE(view.CanToggleUnderline());
  view.OnToggleUnderline();  // no selection: nothing
  EXPECT_EQ(attributes(), (std::vector<int>{0, 0, 0, 0}));
  // Backwards 3..1 underlines cells 1 and 2, and the selection is then reported forwards as 1..3.
  view.SetSelOffsets(3, 1);
  EXPECT_TRUE(view.CanToggleUnderline());
  view.OnToggleUnderline();
  EXPECT_EQ(attributes(), (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(Sel(), std::make_pair(1, 3));  // the same cells stay selected
  // The first selected cell underlined: all of them lose it.
  view.SetSelOffsets(1, 4);
  view.OnToggleUnderline();
  EXPECT_EQ(attributes(), (std::vector<int>{0, 0, 0, 0}));
  // Not underlined first: all of them get it.
  view.SetSelOffsets(0, 3);
  view.OnToggleUnderline();
  EXPECT_EQ(attributes(), (std::vector<int>{1, 1, 1, 0}));
  // The underline sends no change notice, yet its undo puts every attribute back.
  EXPECT_EQ(control.textChanged, 0);
  view.OnEditUndo();
  EXPECT_EQ(attributes(), (std::vector<int>{0, 0, 0, 0}));
  // The command has no update handler, so it runs without a check and underlines 0..3 again.
  Command(ID_TOGGLE_UNDERLINE);  // the command has no update handler
  EXPECT_EQ(attributes(), (std::vector<int>{1, 1, 1, 0}));
}

// ---- Font settings ----

TEST_F(EditView, TheFrameSettingsAreTakenAtEveryInitialUpdate) {
  // Formats 0 to 3 follow the frame's table, and 7 falls back to 0, 0. Each initial update takes
  // size, gap, face and ligature from the frame and sets the Mongolian font id from the face (5).
  // It never saves.
  struct Case {
    int format;
    int vertical, direction;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 0, 1}, {7, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    frame.format = c.format;
    frame.fontSize = 20;
    frame.rowGap = 3;
    frame.SetFrameFaceName(MngFaceName(5));
    frame.ligature = TRUE;
    frame.saves = 0;
    view.OnInitialUpdate();
    EXPECT_EQ(view.Vertical, c.vertical);
    EXPECT_EQ(view.Direction, c.direction);
    EXPECT_EQ(view.FontSize, 20);
    EXPECT_EQ(view.RowGap, 3);
    EXPECT_STREQ(view.FaceName, MngFaceName(5));
    EXPECT_EQ(view.ForcedLigature, 1);
    EXPECT_EQ(view.Layout.FontManager.DefaultSize, PointsToPixels(20));
    EXPECT_EQ(doc.GetCodeBuffer().GetMngFontID(), 5);
    EXPECT_EQ(frame.saves, 0);
  }
  // Out-of-range frame values are kept within their bounds.
  frame.fontSize = 0;
  frame.rowGap = -4;
  view.OnInitialUpdate();
  EXPECT_EQ(view.FontSize, 1);
  EXPECT_EQ(view.RowGap, 0);
}

TEST(EditViewClass, WithoutAFrameTheViewKeepsItsOwnSettings) {
  CVkWTextDoc doc;
  doc.m_bAutoDelete = FALSE;
  doc.OnNewDocument();
  CVkWEditView view;
  // The view is added to the document before its window exists. With no parent frame,
  // OnInitialUpdate keeps the constructor's direction values and the size set by hand.
  doc.AddView(&view);
  ASSERT_TRUE(view.Create("VkWEditView", "", WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
  view.FontSize = 30;
  view.SetFontName(MngFaceName(12));
  view.OnInitialUpdate();
  EXPECT_EQ(view.Vertical, 1);
  EXPECT_EQ(view.Direction, 1);
  EXPECT_EQ(view.FontSize, 30);
  EXPECT_EQ(view.Layout.FontManager.DefaultSize, PointsToPixels(30));
  EXPECT_EQ(doc.GetCodeBuffer().GetMngFontID(), 12);
  view.SetFontSize(31);  // no frame to tell
  EXPECT_EQ(view.FontSize, 31);
  // The view is removed from the document before both go out of scope.
  doc.RemoveView(&view);
}

TEST_F(EditView, FontSizeAndRowGap) {
  SetText("abc\ndef");
  view.SetSelOffsets(5, 5);
  // The current size changes nothing.
  viewtest::StepLog steps(view);
  // Setting the current size 14 runs no reformat, keeps the caret at 5 and saves nothing.
  view.SetFontSize(14);
  EXPECT_EQ(steps.Count("Reformat"), 0);
  EXPECT_EQ(Caret(), 5);
  EXPECT_EQ(frame.saves, 0);
  struct Case {
    int points, kept;
  } cases[] = {{20, 20}, {0, 1}, {501, 500}, {-7, 1}, {0x7FFFFFFF, 500}, {14, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    view.SetSelOffsets(5, 5);
    frame.saves = 0;
    view.SetFontSize(c.points);
    EXPECT_EQ(view.FontSize, c.kept);
    EXPECT_EQ(frame.fontSize, c.kept);
    EXPECT_EQ(view.Layout.FontManager.DefaultSize, PointsToPixels(c.kept));
    EXPECT_EQ(view.LineHeight, view.Layout.FontManager.GetLineHeight());
    EXPECT_EQ(Sel(), std::make_pair(0, 0));
    EXPECT_EQ(frame.saves, 1);
  }
  for (int gap : {4, -3, 0}) {
    SCOPED_TRACE(gap);
    view.SetSelOffsets(5, 5);
    frame.saves = 0;
    // Unlike the font size, the row gap resets the selection and saves even when unchanged: -3 is
    // kept as 0, and the following 0 still saves once.
    view.SetRowGap(gap);
    EXPECT_EQ(view.RowGap, std::max(gap, 0));
    EXPECT_EQ(frame.rowGap, std::max(gap, 0));
    EXPECT_EQ(Sel(), std::make_pair(0, 0));
    EXPECT_EQ(frame.saves, 1);
  }
}

TEST_F(EditView, FacesReshapeTheTextAndUndoStillWorks) {
  // Four Mongolian escapes; the third cell's shape shows whether ligatures join it to the one
  // before.
  const std::string amla = MongolianEscape(0x20) + MongolianEscape(0x2E) + MongolianEscape(0x2F) +
                           MongolianEscape(0x20);
  SetText(amla);
  ASSERT_EQ(doc.GetCodeCount(), 4);
  EXPECT_NE(WORD{doc.GetCodeAt(2)->VaryCode}, VKVARY_MERGED_PREV);
  const std::string before = Text();
  // Font 5 joins m and l with forced ligatures; the frame learns the face.
  view.SetFontInfo(MngFaceName(5), 16, TRUE);
  EXPECT_STREQ(frame.face, MngFaceName(5));
  EXPECT_EQ(frame.ligature, TRUE);
  EXPECT_EQ(frame.fontSize, 16);
  EXPECT_EQ(frame.saves, 2);
  EXPECT_EQ(WORD{doc.GetCodeAt(2)->VaryCode}, VKVARY_MERGED_PREV);
  EXPECT_EQ(Text(), before);
  // An edit, then its undo, with the new face.
  view.SetSelOffsets(4, 4);
  view.InsertString("x");
  view.OnEditUndo();
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(WORD{doc.GetCodeAt(2)->VaryCode}, VKVARY_MERGED_PREV);
  // Back to the plain face: the name only changes the view.
  frame.saves = 0;
  // SetFontName with the plain face changes the view and saves once, but leaves the frame's face
  // name at 5. The third cell is reshaped without the merge.
  view.SetFontName(MngFaceName(0));
  EXPECT_STREQ(frame.face, MngFaceName(5));
  EXPECT_EQ(frame.saves, 1);
  EXPECT_NE(WORD{doc.GetCodeAt(2)->VaryCode}, VKVARY_MERGED_PREV);
  // The redo after a face change still brings back the insertion, giving before + "x".
  view.OnEditRedo();
  EXPECT_EQ(Text(), before + "x");
}

TEST_F(EditView, AFaceOverThirtyOneBytesIsCutAtACharacterBoundary) {
  // 30 bytes plus one two-byte GBK character make 32. Cutting to 31 would split the character, so
  // the name keeps 30.
  const std::string face = std::string(30, 'F') + Gbk("蒙");  // 32 bytes
  view.SetFontName(face);
  EXPECT_EQ(std::string(view.FaceName), std::string(30, 'F'));
  // A plain 40-byte name is cut at 31 bytes in both the view and the frame.
  view.SetFontInfo(std::string(40, 'G'), 14, FALSE);
  EXPECT_EQ(std::string(view.FaceName), std::string(31, 'G'));
  EXPECT_EQ(std::string(frame.face), std::string(31, 'G'));
  view.SetFontName("");
  EXPECT_EQ(view.FaceName[0], 0);
}

TEST_F(EditView, TheFontDialogSetsFaceSizeAndLigature) {
  PlatformScriptedDialogs dialogs;
  SetText("abc");
  // The scripted dialog writes "24" into the size field and presses OK. Size 24 then reaches the
  // view and the frame.
  dialogs.Script([](CDialog& d) {
    DYNAMIC_DOWNCAST(CEdit, d.GetDlgItem(IDC_MNG_SIZE))->SetWindowText("24");
    PlatformClickButton(d, IDOK);
  });
  Command(ID_SET_MNG_FONT);
  EXPECT_EQ(view.FontSize, 24);
  EXPECT_EQ(frame.fontSize, 24);
  // Cancel leaves the size at 24.
  dialogs.Script([](CDialog& d) { PlatformClickButton(d, IDCANCEL); });
  view.OnSetMngFont();
  EXPECT_EQ(view.FontSize, 24);
}

TEST_F(EditView, AnEditBeforeAFaceChangeIsUndoneInTheNewFacesShapes) {
  const std::string amla = MongolianEscape(0x20) + MongolianEscape(0x2E) + MongolianEscape(0x2F) +
                           MongolianEscape(0x20);
  SetText(amla);
  const std::string before = Text();
  view.SetSelOffsets(4, 4);
  // Appending a fifth Mongolian cell makes the word longer before the face changes.
  view.InsertString(MongolianEscape(0x20).c_str());  // the word grows
  view.SetFontInfo(MngFaceName(5), 14, TRUE);
  ASSERT_EQ(WORD{doc.GetCodeAt(2)->VaryCode}, VKVARY_MERGED_PREV);
  // The undo removes the fifth cell and shapes what remains with the new face, so the third cell
  // stays merged and the layout matches a fresh one.
  view.OnEditUndo();
  EXPECT_EQ(Text(), before);
  ASSERT_EQ(doc.GetCodeCount(), 4);
  EXPECT_EQ(WORD{doc.GetCodeAt(2)->VaryCode}, VKVARY_MERGED_PREV);
  viewtest::ExpectLayoutAsFresh(doc, view);
  // The redo brings back five cells, still shaped with the new face.
  view.OnEditRedo();
  EXPECT_EQ(doc.GetCodeCount(), 5);
  EXPECT_EQ(WORD{doc.GetCodeAt(2)->VaryCode}, VKVARY_MERGED_PREV);
}
