// The edit view's commands: the message map with the update handlers, the
// context menu with the paragraph-mark phrases, the accelerator table, the
// plain-text copy, the underline, the statistics and printing.
#include <algorithm>
#include <cstring>
#include <memory>

#include "kesmo/VkWEditView.h"

#include "kesmo/TextExchange.h"
#include "platform/clipboard.h"
#include "platform/cursor.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/stringtable.h"
#include "platform/waitcursor.h"

// The two ids under which the string table below lists its texts; ModuleString looks each text up
// by one of these ids.
#define IDS_OPEN_CLIPBOARD_FAILED 5201
#define IDS_OUT_OF_MEMORY 5202

namespace {

// The message texts OnEditCopyPlainText shows, one for a clipboard that cannot be opened and one
// for a failed allocation, each found through ModuleString by its id.
const PlatformStringEntry kEditViewStrings[] = {
    {IDS_OPEN_CLIPBOARD_FAILED, "打开剪贴板失败！"},
    {IDS_OUT_OF_MEMORY, "分配内存时出错！\n错误原因：内存不足！"},
};
PLATFORM_STRING_TABLE(kEditViewStrings);

// The context menu: one pop-up.
const PlatformMenuTemplateItem kContextMenuItems[] = {
    {MF_POPUP, 0, nullptr},
    {MF_STRING, ID_EDIT_COPY, "复制(&C)"},
    {MF_STRING, ID_EDIT_COPY_PLAIN_TEXT, "复制为纯文本(&O)"},
    {MF_STRING, ID_EDIT_PASTE, "粘贴(&P)"},
    {MF_STRING, ID_EDIT_CUT, "剪切(&T)"},
    {MF_STRING, ID_EDIT_CLEAR, "删除(&D)"},
    {MF_STRING, ID_EDIT_SELECT_ALL, "全选(&A)"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_EDIT_UNDO, "撤消(&U)"},
    {MF_STRING, ID_EDIT_REDO, "重新执行(&R)"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_EDIT_FIND, "查找(&F)"},
    {MF_STRING, ID_EDIT_REPLACE, "替换(&E)"},
    {MF_STRING, ID_EDIT_GOTO, "定位(&G)"},
    {MF_STRING, ID_TOGGLE_UNDERLINE, "下划线(&N)"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_SHOW_SYMBOL_BAR, "Tessin特殊符号(&M)..."},
    {MF_END, 0, nullptr},
};
// The first item is the pop-up that OnContextMenu gets with GetSubMenu(menu, 0), and the items up
// to MF_END fill it; the item count comes from the array's size, so adding an item needs no other
// change here.
const PlatformMenuTemplate kContextMenu = {IDR_EDIT_CONTEXT_MENU, kContextMenuItems,
                                           sizeof kContextMenuItems / sizeof kContextMenuItems[0]};
PLATFORM_MENU_TEMPLATE(kContextMenu);

// Several keys share one command: Ctrl+Insert with Ctrl+C for copy, Shift+Insert with Ctrl+V for
// paste, Shift+Delete with Ctrl+X for cut, and Alt+Backspace with Ctrl+Z for undo.
const ACCEL kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'A', ID_EDIT_SELECT_ALL},
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, 'F', ID_EDIT_FIND},
    {FVIRTKEY | FCONTROL, 'G', ID_EDIT_GOTO},
    {FVIRTKEY | FCONTROL, 'H', ID_EDIT_REPLACE},
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
    {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'P', ID_FILE_PRINT},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
    {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
    {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
    {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {FVIRTKEY, VK_F3, ID_EDIT_FIND_DOWN},
    {FVIRTKEY | FSHIFT, VK_F3, ID_EDIT_FIND_UP},
    {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
    {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, 'Y', ID_EDIT_REDO},
    {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
};
const PlatformAcceleratorTemplate kAcceleratorTable = {IDR_EDIT_ACCELERATORS, kAccelerators,
                                                       sizeof kAccelerators / sizeof kAccelerators[0]};
PLATFORM_ACCELERATOR_TEMPLATE(kAcceleratorTable);

// The buffer starts zeroed, so an id that loads nothing gives an empty string, and a longer text
// is cut to fit the 256 bytes with its terminating zero.
std::string ModuleString(UINT id) {
  char buffer[256] = {};
  LoadStringA(PLATFORM_THIS_MODULE(), id, buffer, sizeof buffer);
  return buffer;
}


// The plain bytes of one cell.
void AppendPlainBytes(const tagVkCode& cell, std::string* out) {
  // VaryCode supplies the output bytes; Code is read only to pick out the two hidden Mongolian
  // cells below.
  const WORD v = cell.VaryCode;
  const WORD code = cell.Code;
  // Two kinds of Mongolian cell become fixed byte pairs, and cells in the listed VaryCode ranges
  // or rejected by IsMongolianDisplayCode add nothing; every other Mongolian cell falls through to
  // the general rule.
  if (cell.Type == VKCODE_MONGOLIAN) {
    if ((v == VKVARY_HIDDEN && code == 0x00AD) || v == 0xB0EE) {
      out->append("\xFD\xA1");
      return;
    }
    if ((v == VKVARY_HIDDEN && code == 0x000E) || v == 0xB04E) {
      out->append("\xFD\xA2");
      return;
    }
    if ((v >= 0xB04B && v <= 0xB04D) || (v >= 0xB05B && v <= 0xB05F) || !IsMongolianDisplayCode(v)) return;
  }
  // A nonzero high byte is tested before the line-break and tab cases, so such a cell always gives
  // its two bytes, high first; otherwise a VaryCode of 0x0041 gives the single byte 0x41, and a
  // cell whose VaryCode is zero, other than a line break or tab, adds nothing.
  const BYTE hi = static_cast<BYTE>(v >> 8), lo = static_cast<BYTE>(v & 0xFF);
  if (hi != 0) {
    out->push_back(static_cast<char>(hi));
    out->push_back(static_cast<char>(lo));
  } else if (VkCodeIsKindLineBreak(cell)) {
    out->append("\r\n");
  } else if (cell.Type == VKCODE_CONTROL && cell.SubType == VKSUB_TAB) {
    out->push_back('\t');  // a tab's display code is no byte of its own
  } else if (lo != 0) {
    out->push_back(static_cast<char>(lo));
  }
}

}  // namespace

// Each command is paired with an update handler that enables its item; commands listed without
// one, such as ID_EDIT_GOTO or ID_TOGGLE_UNDERLINE, are left to MFC's default, which enables any
// item that has a command handler.
BEGIN_MESSAGE_MAP(CVkWEditView, CVkWTextView)
ON_WM_CONTEXTMENU()
ON_WM_KEYDOWN()
ON_REGISTERED_MESSAGE(g_nMsgInsertString2View, OnInsertString2View)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateNeedsSelection)
ON_COMMAND(ID_EDIT_COPY_PLAIN_TEXT, OnEditCopyPlainText)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY_PLAIN_TEXT, OnUpdateNeedsSelection)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateNeedsEditableSelection)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
ON_UPDATE_COMMAND_UI(ID_EDIT_SELECT_ALL, OnUpdateNeedsText)
ON_COMMAND(ID_EDIT_CLEAR, OnEditClear)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateNeedsEditableSelection)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
ON_COMMAND(ID_EDIT_REDO, OnEditRedo)
ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateEditRedo)
ON_COMMAND(ID_EDIT_FIND, OnEditFind)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, OnUpdateNeedsText)
ON_COMMAND(ID_EDIT_FIND_NEXT, OnFindNext)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND_NEXT, OnUpdateAlways)
ON_COMMAND(ID_EDIT_FIND_UP, OnFindUp)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND_UP, OnUpdateAlways)
ON_COMMAND(ID_EDIT_FIND_DOWN, OnFindDown)
ON_UPDATE_COMMAND_UI(ID_EDIT_FIND_DOWN, OnUpdateAlways)
ON_COMMAND(ID_EDIT_REPLACE, OnEditReplace)
ON_UPDATE_COMMAND_UI(ID_EDIT_REPLACE, OnUpdateEditReplace)
ON_COMMAND(ID_EDIT_GOTO, OnEditGoto)
ON_COMMAND(ID_CASE_UPPER, OnCaseUpper)
ON_UPDATE_COMMAND_UI(ID_CASE_UPPER, OnUpdateNeedsEditableSelection)
ON_COMMAND(ID_CASE_LOWER, OnCaseLower)
ON_UPDATE_COMMAND_UI(ID_CASE_LOWER, OnUpdateNeedsEditableSelection)
ON_COMMAND(ID_CASE_CAPITALIZE, OnCaseCapitalize)
ON_UPDATE_COMMAND_UI(ID_CASE_CAPITALIZE, OnUpdateNeedsEditableSelection)
ON_COMMAND(ID_CASE_TOGGLE, OnCaseToggle)
ON_UPDATE_COMMAND_UI(ID_CASE_TOGGLE, OnUpdateNeedsEditableSelection)
ON_COMMAND(ID_SHOW_NOMINAL_CODES, OnShowNominalCodes)
ON_UPDATE_COMMAND_UI(ID_SHOW_NOMINAL_CODES, OnUpdateShowNominalCodes)
ON_COMMAND(ID_SET_MNG_FONT, OnSetMngFont)
ON_COMMAND(ID_TOGGLE_UNDERLINE, OnToggleUnderline)
ON_COMMAND(ID_SHOW_SYMBOL_BAR, OnShowSymbolBar)
ON_UPDATE_COMMAND_UI(ID_SHOW_SYMBOL_BAR, OnUpdateShowSymbolBar)
ON_COMMAND_RANGE(ID_PARA_MARK_FIRST, ID_PARA_MARK_LAST, OnParaMarkPhrase)
// The language formats and wrap modes are the frame's commands; their check
// marks are the view's, since the view can be turned without the frame
// (the control's Vertical property, the registered messages), and the
// frame's own marks only stand in when no view is active.
ON_UPDATE_COMMAND_UI_RANGE(ID_LANGUAGE_FORMAT_FIRST, ID_LANGUAGE_FORMAT_LAST, OnUpdateLanguageFormat)
ON_UPDATE_COMMAND_UI_RANGE(ID_WRAP_MODE_FIRST, ID_WRAP_MODE_LAST, OnUpdateWrapMode)
END_MESSAGE_MAP()

// ---- Commands ----

void CVkWEditView::OnEditCopy() { CVkWTextView::Copy(); }

// Cut, paste, clear and replace call FireTextChanged right after the edit without checking whether
// the text changed, unlike undo, redo and the phrase insert below.
void CVkWEditView::OnEditCut() {
  CVkWTextView::Cut();
  FireTextChanged();
}

void CVkWEditView::OnEditPaste() {
  CVkWTextView::Paste();
  FireTextChanged();
}

void CVkWEditView::OnEditSelectAll() { SelectAll(); }

void CVkWEditView::OnEditClear() {
  CVkWTextView::DeleteForward();
  FireTextChanged();
}

// Undo and redo of a read-only view change nothing and tell nobody; the
// text view's own undo and redo give the one beep.
void CVkWEditView::OnEditUndo() {
  Undo();
  if (!ReadOnly) FireTextChanged();
}

void CVkWEditView::OnEditRedo() {
  Redo();
  if (!ReadOnly) FireTextChanged();
}

// SetFocus puts the keyboard focus back on the view once Find returns; GoTo and the symbol bar
// below do the same.
void CVkWEditView::OnEditFind() {
  CVkWTextView::Find();
  SetFocus();
}

void CVkWEditView::OnFindNext() { CVkWTextView::FindNext(nullptr); }
void CVkWEditView::OnFindUp() { CVkWTextView::FindUp(nullptr); }
void CVkWEditView::OnFindDown() { CVkWTextView::FindDown(nullptr); }

void CVkWEditView::OnEditReplace() {
  CVkWTextView::Replace();
  FireTextChanged();
}

void CVkWEditView::OnEditGoto() {
  CVkWTextView::GoTo();
  SetFocus();
}

// The case number passed to ConvertCase follows the command: 0 upper, 1 lower, 2 capitalize, 3
// toggle.
void CVkWEditView::OnCaseUpper() { CVkWTextView::ConvertCase(0); }
void CVkWEditView::OnCaseLower() { CVkWTextView::ConvertCase(1); }
void CVkWEditView::OnCaseCapitalize() { CVkWTextView::ConvertCase(2); }
void CVkWEditView::OnCaseToggle() { CVkWTextView::ConvertCase(3); }

// Flips NotDisplayVaryCode through its setter; OnUpdateShowNominalCodes shows the same flag as the
// item's check mark.
void CVkWEditView::OnShowNominalCodes() { SetProNotDisplayVaryCode(!NotDisplayVaryCode); }

// Without a Control the command does nothing, including leaving the focus where it is.
void CVkWEditView::OnShowSymbolBar() {
  if (!Control) return;
  Control->ShowSymbolToolBar(TRUE);
  SetFocus();
}

// Splits ParaMarks at each ';' and keeps only nonempty pieces, in order: "a;;b;" gives {"a", "b"},
// and an empty ParaMarks gives no phrases.
std::vector<std::string> CVkWEditView::Phrases() const {
  std::vector<std::string> phrases;
  size_t from = 0;
  // The <= lets the piece after the last ';' be read; the loop ends once `from` passes the end, at
  // size + 1.
  while (from <= ParaMarks.size()) {
    size_t to = ParaMarks.find(';', from);
    if (to == std::string::npos) to = ParaMarks.size();
    if (to > from) phrases.push_back(ParaMarks.substr(from, to - from));
    from = to + 1;
  }
  return phrases;
}

void CVkWEditView::OnParaMarkPhrase(UINT id) {
  const std::vector<std::string> phrases = Phrases();
  // The phrase is found again from ParaMarks when the command arrives, and an id past the phrase
  // count, or below the range, is ignored.
  if (id < ID_PARA_MARK_FIRST || id - ID_PARA_MARK_FIRST >= phrases.size()) return;
  // A line feed, which the reader takes as a line break, then the phrase.
  const std::string text = "\n" + phrases[id - ID_PARA_MARK_FIRST];
  // SendMessage returns only after the view has handled the block, so the block may point into the
  // local string.
  const int n = static_cast<int>(text.size());
  InsertStringBlock block{n, n, text.c_str(), 0};
  // The change notice fires only when the number of codes differs after the insert.
  const int before = CodeCount();
  SendMessage(g_nMsgInsertString2View, 0, reinterpret_cast<LPARAM>(&block));
  if (CodeCount() != before) FireTextChanged();
}

// ---- Update handlers ----

BOOL CVkWEditView::HasCodes() const { return CodeCount() > 0; }

// Commands that read the selection need CanCopy; those that also change it need a view that is not
// ReadOnly as well.
void CVkWEditView::OnUpdateNeedsSelection(CCmdUI* ui) { ui->Enable(CanCopy()); }
void CVkWEditView::OnUpdateNeedsEditableSelection(CCmdUI* ui) { ui->Enable(CanCopy() && !ReadOnly); }
void CVkWEditView::OnUpdateEditPaste(CCmdUI* ui) { ui->Enable(CanPaste() && !ReadOnly); }
void CVkWEditView::OnUpdateNeedsText(CCmdUI* ui) { ui->Enable(HasCodes()); }
void CVkWEditView::OnUpdateEditUndo(CCmdUI* ui) { ui->Enable(CanUndo()); }
void CVkWEditView::OnUpdateEditRedo(CCmdUI* ui) { ui->Enable(CanRedo()); }
void CVkWEditView::OnUpdateAlways(CCmdUI* ui) { ui->Enable(TRUE); }
void CVkWEditView::OnUpdateEditReplace(CCmdUI* ui) { ui->Enable(HasCodes() && !ReadOnly); }
// The item is checked while NotDisplayVaryCode is set.
void CVkWEditView::OnUpdateShowNominalCodes(CCmdUI* ui) { ui->SetCheck(NotDisplayVaryCode ? 1 : 0); }
void CVkWEditView::OnUpdateShowSymbolBar(CCmdUI* ui) { ui->Enable(!ReadOnly); }

int CVkWEditView::LanguageFormatIndex() const {
  // The frame's language formats: (vertical, direction) (0, 0), (1, 0),
  // (1, 1), (0, 1).
  if (Vertical) return Direction ? 2 : 1;
  return Direction ? 3 : 0;
}

// Only the item at ID_LANGUAGE_FORMAT_FIRST plus the index is checked; a vertical view with
// Direction set checks ID_LANGUAGE_FORMAT_FIRST + 2.
void CVkWEditView::OnUpdateLanguageFormat(CCmdUI* ui) {
  ui->SetCheck(ui->m_nID == static_cast<UINT>(ID_LANGUAGE_FORMAT_FIRST + LanguageFormatIndex()) ? 1 : 0);
}

// WrapMode is used directly as the offset, so WrapMode 0 checks ID_WRAP_MODE_FIRST and any other
// item in the range is unchecked.
void CVkWEditView::OnUpdateWrapMode(CCmdUI* ui) {
  ui->SetCheck(ui->m_nID == static_cast<UINT>(ID_WRAP_MODE_FIRST + WrapMode) ? 1 : 0);
}

// ---- The context menu ----

void CVkWEditView::OnContextMenu(CWnd* window, POINT point) {
  CVkWTextView::OnSetCursor(this, HTCAPTION, 0);  // the arrow
  // WM_CONTEXTMENU passes (-1, -1) when the menu is asked for from the keyboard; otherwise the
  // point is already in screen coordinates.
  if (point.x == -1 && point.y == -1) {
    // From the keyboard: the menu shows at the caret.
    point = HasText() ? CaretOrigin(Caret) : POINT{0, 0};
    ClientToScreen(&point);
  } else if (window == nullptr) {
    ClientToScreen(&point);
  }
  // Loads the template above; its sub-menu 0 is the pop-up that gets shown.
  HMENU menu = LoadMenu(PLATFORM_THIS_MODULE(), MAKEINTRESOURCE(IDR_EDIT_CONTEXT_MENU));
  HMENU popup = GetSubMenu(menu, 0);
  if (!popup) {
    DestroyMenu(menu);
    return;
  }
  const std::vector<std::string> phrases = Phrases();
  if (!phrases.empty()) {
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    // At most as many phrases as the id range holds are added, from the first; with 12 phrases and
    // a range of 10 ids the last two are left out.
    const size_t shown = std::min<size_t>(phrases.size(), ID_PARA_MARK_LAST - ID_PARA_MARK_FIRST + 1);
    for (size_t i = 0; i < shown; ++i)
      AppendMenu(popup, MF_STRING, ID_PARA_MARK_FIRST + i, phrases[i].c_str());
  }
  // A right click after the focus went elsewhere acts on the selection the
  // view had then.
  if (!CanCopy() && KillFocusAnchor != KillFocusCaret) SetSelOffsets(KillFocusAnchor, KillFocusCaret);

  // Enables or grays an item of the pop-up by its command id.
  auto enable = [popup](UINT id, bool on) { EnableMenuItem(popup, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  const bool selection = CanCopy() != 0;
  for (UINT id : {ID_EDIT_COPY, ID_EDIT_COPY_PLAIN_TEXT, ID_EDIT_CUT, ID_EDIT_CLEAR}) enable(id, selection);
  // The underline item is removed from every menu shown here, so the context menu never offers it.
  RemoveMenu(popup, ID_TOGGLE_UNDERLINE, MF_BYCOMMAND);
  enable(ID_SHOW_SYMBOL_BAR, !ReadOnly);
  enable(ID_EDIT_PASTE, CanPaste() != 0);
  for (UINT id : {ID_EDIT_FIND, ID_EDIT_REPLACE, ID_EDIT_GOTO, ID_EDIT_SELECT_ALL}) enable(id, HasCodes() != 0);
  enable(ID_EDIT_UNDO, CanUndo() != 0);
  enable(ID_EDIT_REDO, CanRedo() != 0);
  // The pick passes the view's update handler before it runs, so that a
  // read-only view does not cut, delete or paste though the menu offers it.
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, GetSafeHwnd(), nullptr);
  // Destroying the loaded menu also destroys its pop-up, after TrackPopupMenu has returned with
  // the menu closed.
  DestroyMenu(menu);
}

// ---- Plain text, underline, statistics ----

std::string CVkWEditView::PlainTextOfSelection() const {
  // The selection's cells in order, each turned into bytes by AppendPlainBytes; an empty
  // selection, or a view without text, gives an empty string.
  std::string bytes;
  int start = 0, count = 0;
  GetSelRange(Anchor, Caret, nullptr, nullptr, &start, nullptr, &count);
  for (int i = 0; i < count && HasText(); ++i) AppendPlainBytes(*Layout.Text->GetAt(start + i), &bytes);
  return bytes;
}

void CVkWEditView::OnEditCopyPlainText() {
  CWaitCursor wait;
  // When the clipboard cannot be opened the message is shown and the clipboard's contents stay as
  // they were.
  if (!OpenClipboard(GetSafeHwnd())) {
    AfxMessageBox(ModuleString(IDS_OPEN_CLIPBOARD_FAILED).c_str());
    return;
  }
  // The clipboard is emptied before the selection is checked, so a copy with nothing selected
  // leaves it empty.
  EmptyClipboard();
  const std::string bytes = CanCopy() ? PlainTextOfSelection() : std::string();
  if (!bytes.empty()) {
    // One byte more than the text for the terminating zero that CF_TEXT needs.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    if (!block) {
      AfxMessageBox(ModuleString(IDS_OUT_OF_MEMORY).c_str());
    } else {
      {
        // The lock lives in its own scope so the block is unlocked again before SetClipboardData
        // takes it.
        CGlobalLock<char> lock(block);
        std::memcpy(lock.Get(), bytes.data(), bytes.size());
        lock.Get()[bytes.size()] = 0;
      }
      // Once SetClipboardData succeeds the clipboard owns the block; it is freed here only when
      // that call fails.
      if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
    }
  }
  CloseClipboard();
}

void CVkWEditView::OnToggleUnderline() {
  // The control calls this past the update handlers: a read-only text is
  // refused here.
  if (ReadOnly) {
    MessageBeep(0);
    return;
  }
  CVkWTextDoc* doc = GetDocument();
  if (!HasText() || !doc) return;
  CWaitCursor wait;
  int start = 0, count = 0;
  GetSelRange(Anchor, Caret, nullptr, nullptr, &start, nullptr, &count);
  // An empty selection changes nothing and makes no edit.
  if (count <= 0) return;
  std::unique_ptr<tagVkCode[]> cells(new tagVkCode[static_cast<size_t>(count)]);
  std::copy(Layout.Text->GetAt(start), Layout.Text->GetAt(start) + count, cells.get());
  // The first cell decides for the whole selection: if its Attribute is nonzero every cell gets 0,
  // otherwise every cell gets 1, so a mixed selection ends up uniform.
  const WORD first = cells[0].Attribute;
  const WORD attribute = first != 0 ? 0 : 1;
  for (int i = 0; i < count; ++i) cells[static_cast<size_t>(i)].Attribute = attribute;
  // The changed copy replaces the same range at the same start as one attribute edit.
  doc->EditCodes(EDITOP_ATTRIBUTE, start, count, start, cells.get(), count, this, TRUE);
}

void CVkWEditView::ClearTextStatistics(tagTextStatistics* stats) {
  // All six counters are set to zero.
  if (stats) *stats = tagTextStatistics{0, 0, 0, 0, 0, 0};
}

void CVkWEditView::CountCharacters(tagTextStatistics* stats) {
  if (!stats) return;
  int start = 0, count = 0;
  // With a selection only its codes are counted; without one the whole text is counted from offset
  // 0.
  if (CanCopy()) {
    CWaitCursor wait;
    GetSelRange(Anchor, Caret, nullptr, nullptr, &start, nullptr, &count);
  } else {
    count = CodeCount();
  }
  int mongolian = 0, nonMongolian = 0, control = 0, other = 0, words = 0;
  bool inWord = false;
  for (int i = 0; i < count; ++i) {
    const tagVkCode& c = *Layout.Text->GetAt(start + i);
    const bool isMongolian = c.Type == VKCODE_MONGOLIAN;
    const WORD code = c.Code;
    // Each cell lands in exactly one count: Mongolian, then control, then types above Mongolian or
    // a plain ASCII space as other, and everything else as non-Mongolian.
    if (isMongolian)
      ++mongolian;
    else if (c.Type == VKCODE_CONTROL)
      ++control;
    else if (c.Type > VKCODE_MONGOLIAN || (c.Type == VKCODE_ASCII && c.SubType == 0 && code == 0x0020))
      ++other;
    else
      ++nonMongolian;
    // A word is a run of adjacent Mongolian cells, ended by any other cell including a space:
    // Mongolian, Mongolian, space, Mongolian gives two words.
    if (isMongolian && !inWord) ++words;
    inWord = isMongolian;
  }
  stats->TotalCount = count;
  stats->MongolianCount = mongolian;
  stats->NonMongolianCount = nonMongolian;
  stats->ControlCount = control;
  stats->OtherCount = other;
  // The word count is added to the value already there while the other fields are overwritten, so
  // the caller clears the record with ClearTextStatistics to get the words of one call.
  stats->MongolianWordCount += words;
}

// ---- Printing ----

void CVkWEditView::DoPrint() {
  // A text without codes is not printed, and the focus is not moved.
  if (!HasCodes()) return;
  OnFilePrint();
  SetFocus();
}

BOOL CVkWEditView::DoPrintPreview() {
  // Without codes no preview starts and FALSE is returned.
  if (!HasCodes()) return FALSE;
  OnFilePrintPreview();
  SetFocus();
  // The preview is modeless: TRUE only while one that started is still
  // open (its driver acts once the command has returned).
  return GetPrintPreview() != nullptr ? TRUE : FALSE;
}
