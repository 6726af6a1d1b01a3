// The find, replace and go-to dialogs and their templates.
#include "kesmo/FindDlg.h"

#include <climits>

#include "kesmo/VkWTextView.h"
#include "platform/editctrl.h"
#include "platform/module.h"

namespace {

// The style every visible child starts from; the constants below and the templates add their own
// flags to it.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Only the first check box of a run adds WS_GROUP (match case). The other check boxes follow it in
// the same tab group.
constexpr DWORD kCheck = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
// The line-break buttons and check box are made hidden and disabled, and
// nothing shows them.
constexpr DWORD kHiddenButton = WS_CHILD | WS_DISABLED | BS_PUSHBUTTON | WS_TABSTOP;
// In both templates this box takes the same rectangle as the ignore-FVS check box below it. It
// never shows, so the two do not overlap on screen.
constexpr DWORD kHiddenCheck = WS_CHILD | WS_DISABLED | BS_AUTOCHECKBOX | WS_TABSTOP;
// The combo is owner-drawn, yet CBS_HASSTRINGS keeps each item's text in the control. That stored
// text is what DDX_CBString and the history fill read back.
constexpr DWORD kTextCombo =
    kChild | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP;
// The shared frame of the three dialogs. DS_SETFONT is the standard dialog style that uses a font
// carried by the template.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Each item's four numbers are x, y, width and height in dialog units. Up comes before Down, so a
// radio index of 0 means up and 1 means down, as Load and Store map them. WS_GROUP on IDOK ends
// the direction group.
const PlatformDialogItem kFindItems[] = {
    {"Static", "查找内容(&N)：", -1, kChild | SS_LEFT, 7, 9, 52, 8, nullptr},
    {"ComboBox", nullptr, IDC_FIND_TEXT, kTextCombo, 60, 7, 130, 13, nullptr},
    {"Button", "<-插入回车(&R)", IDC_FIND_INSERT_BREAK, kHiddenButton, 60, 22, 60, 14, nullptr},
    {"Button", "区分大小写(&C)", IDC_FIND_MATCH_CASE, kCheck | WS_GROUP, 7, 40, 90, 10, nullptr},
    {"Button", "忽略回车符(&I)", IDC_FIND_IGNORE_BREAKS, kHiddenCheck, 7, 52, 90, 10, nullptr},
    {"Button", "忽略自由变体选择符(&V)", IDC_FIND_IGNORE_FVS, kCheck, 7, 52, 100, 10, nullptr},
    {"Button", "区分全半角字符(&S)", IDC_FIND_MATCH_WIDTH, kCheck, 7, 64, 90, 10, nullptr},
    {"Button", "整字匹配(&W)", IDC_FIND_WHOLE_WORD, kCheck, 7, 76, 90, 10, nullptr},
    {"Button", "方向", -1, kChild | BS_GROUPBOX, 112, 38, 78, 40, nullptr},
    {"Button", "向上查找(&U)", IDC_FIND_UP, kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 118, 50, 64, 10,
     nullptr},
    {"Button", "向下查找(&D)", IDC_FIND_DOWN, kChild | BS_AUTORADIOBUTTON, 118, 62, 64, 10, nullptr},
    {"Button", "查找下一个(&F)", IDOK, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 198, 7, 60, 14, nullptr},
    {"Button", "关闭", IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 198, 24, 60, 14, nullptr},
};
// The count is worked out from the array, so adding or removing an item needs no other change. The
// dialog is 265 by 92 dialog units.
const PlatformDialogTemplate kFindDialog = {IDD_FIND, "查找", kDialogStyle, 265, 92, kFindItems,
                                            sizeof kFindItems / sizeof kFindItems[0]};
PLATFORM_DIALOG_TEMPLATE(kFindDialog);

// The scope radios run Selection, Whole, Before, After, which gives ScopeIndex 0 to 3. The
// switches in LoadFromSettings and StoreToSettings use these indices. OnCommand treats a click on
// any id from IDC_REPLACE_SELECTION through IDC_REPLACE_AFTER as a scope change.
const PlatformDialogItem kReplaceItems[] = {
    {"Static", "查找内容(&N):", -1, kChild | SS_LEFT, 7, 9, 52, 8, nullptr},
    {"ComboBox", nullptr, IDC_FIND_TEXT, kTextCombo, 60, 7, 130, 13, nullptr},
    {"Button", "<-插入回车(&M)", IDC_REPLACE_INSERT_FIND_BREAK, kHiddenButton, 60, 22, 60, 14, nullptr},
    {"Static", "替换内容(&P):", -1, kChild | SS_LEFT, 7, 27, 52, 8, nullptr},
    {"ComboBox", nullptr, IDC_REPLACE_TEXT, kTextCombo, 60, 25, 130, 13, nullptr},
    {"Button", "<-插入回车(&H)", IDC_REPLACE_INSERT_BREAK, kHiddenButton, 60, 40, 60, 14, nullptr},
    {"Button", "区分大小写(&C)", IDC_FIND_MATCH_CASE, kCheck | WS_GROUP, 7, 58, 90, 10, nullptr},
    {"Button", "忽略回车符(&I)", IDC_FIND_IGNORE_BREAKS, kHiddenCheck, 7, 70, 90, 10, nullptr},
    {"Button", "忽略自由变体选择符(&V)", IDC_FIND_IGNORE_FVS, kCheck, 7, 70, 100, 10, nullptr},
    {"Button", "区分全半角字符(&S)", IDC_FIND_MATCH_WIDTH, kCheck, 7, 82, 90, 10, nullptr},
    {"Button", "整字匹配(&W)", IDC_FIND_WHOLE_WORD, kCheck, 7, 94, 90, 10, nullptr},
    {"Button", "方向", -1, kChild | BS_GROUPBOX, 112, 56, 78, 34, nullptr},
    {"Button", "向上查找(&U)", IDC_FIND_UP, kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 118, 66, 64, 10,
     nullptr},
    {"Button", "向下查找(&D)", IDC_FIND_DOWN, kChild | BS_AUTORADIOBUTTON, 118, 77, 64, 10, nullptr},
    {"Button", "范围", -1, kChild | BS_GROUPBOX, 7, 108, 183, 40, nullptr},
    {"Button", "选定内容(&L)", IDC_REPLACE_SELECTION, kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 13,
     119, 80, 10, nullptr},
    {"Button", "整个文档(&O)", IDC_REPLACE_WHOLE, kChild | BS_AUTORADIOBUTTON, 100, 119, 80, 10, nullptr},
    {"Button", "文档的前半部分(&E)", IDC_REPLACE_BEFORE, kChild | BS_AUTORADIOBUTTON, 13, 133, 80, 10, nullptr},
    {"Button", "文档的后半部分(&X)", IDC_REPLACE_AFTER, kChild | BS_AUTORADIOBUTTON, 100, 133, 80, 10, nullptr},
    {"Button", "查找下一个(&F)", IDOK, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 198, 7, 60, 14, nullptr},
    {"Button", "替换(&R)", IDC_REPLACE_CURRENT, kChild | BS_PUSHBUTTON | WS_TABSTOP, 198, 24, 60, 14, nullptr},
    {"Button", "全部替换(&A)", IDC_REPLACE_ALL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 198, 41, 60, 14, nullptr},
    {"Button", "关闭", IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 198, 58, 60, 14, nullptr},
};
// The replace dialog is 265 by 155 dialog units, taller than the find dialog to fit the replace
// row and the scope box.
const PlatformDialogTemplate kReplaceDialog = {IDD_REPLACE, "替换", kDialogStyle, 265, 155, kReplaceItems,
                                               sizeof kReplaceItems / sizeof kReplaceItems[0]};
PLATFORM_DIALOG_TEMPLATE(kReplaceDialog);

// ES_NUMBER lets only digits be typed, so DDX_Text reads a non-negative number or nothing.
constexpr DWORD kNumber = kChild | ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// There is no UDS_AUTOBUDDY, so OnInitDialog pairs each spin with its edit. UDS_ALIGNRIGHT then
// places the spin against that edit's right side.
constexpr DWORD kSpin = kChild | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
// The go-to spins' range.
constexpr int kSpinLowest = 1;
constexpr int kSpinHighest = 32767;

// The radio group runs from IDC_GOTO_BY_PARAGRAPH to the WS_GROUP on IDC_GOTO_LINE, so both mode
// radios share one group. By paragraph is index 0 and by line is index 1.
const PlatformDialogItem kGotoItems[] = {
    {"Button", "按段字定位(&P)", IDC_GOTO_BY_PARAGRAPH, kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 7,
     70, 10, nullptr},
    {"Static", "段号(&A):", -1, kChild | SS_LEFT, 17, 22, 36, 8, nullptr},
    {"Edit", nullptr, IDC_GOTO_PARAGRAPH, kNumber, 55, 20, 50, 12, nullptr},
    {"msctls_updown32", nullptr, IDC_GOTO_PARAGRAPH_SPIN, kSpin, 105, 20, 10, 12, nullptr},
    {"Static", "字号(&W):", -1, kChild | SS_LEFT, 17, 38, 36, 8, nullptr},
    {"Edit", nullptr, IDC_GOTO_CHAR, kNumber, 55, 36, 50, 12, nullptr},
    {"msctls_updown32", nullptr, IDC_GOTO_CHAR_SPIN, kSpin, 105, 36, 10, 12, nullptr},
    {"Button", "按行列定位(&R)", IDC_GOTO_BY_LINE, kChild | BS_AUTORADIOBUTTON, 7, 54, 70, 10, nullptr},
    {"Static", "行号(&O):", -1, kChild | SS_LEFT, 17, 69, 36, 8, nullptr},
    {"Edit", nullptr, IDC_GOTO_LINE, kNumber | WS_GROUP, 55, 67, 50, 12, nullptr},
    {"msctls_updown32", nullptr, IDC_GOTO_LINE_SPIN, kSpin, 105, 67, 10, 12, nullptr},
    {"Static", "列号(&C):", -1, kChild | SS_LEFT, 17, 85, 36, 8, nullptr},
    {"Edit", nullptr, IDC_GOTO_COLUMN, kNumber, 55, 83, 50, 12, nullptr},
    {"msctls_updown32", nullptr, IDC_GOTO_COLUMN_SPIN, kSpin, 105, 83, 10, 12, nullptr},
    {"Button", "定位", IDOK, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 130, 7, 50, 14, nullptr},
    {"Button", "关闭", IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 130, 24, 50, 14, nullptr},
};
// The go-to dialog is 187 by 102 dialog units.
const PlatformDialogTemplate kGotoDialog = {IDD_GOTO, "定位", kDialogStyle, 187, 102, kGotoItems,
                                            sizeof kGotoItems / sizeof kGotoItems[0]};
PLATFORM_DIALOG_TEMPLATE(kGotoDialog);

}  // namespace

// ---- Shared options --------------------------------------------------------------------------

void CFindOptionsMembers::Load(const CFindSettings& settings) {
  // The members are check-box states, filled from the settings before the controls are shown.
  MatchCase = settings.Options.IsCase();
  IgnoreBreaks = settings.Options.IsFiltedCR();
  IgnoreFvs = settings.Options.IsFiltedFVS();
  MatchWidth = settings.Options.IsSBCOrDBC();
  WholeWord = settings.Options.IsWord();
  // Down maps to 1 and up to 0, matching the order of the two radios in both templates.
  DirectionIndex = settings.IsSearchDown() ? 1 : 0;
}

void CFindOptionsMembers::Store(CFindSettings& settings) const {
  // The check states are compared with 0, so any nonzero state stores a set option.
  settings.Options.SetCase(MatchCase != 0);
  settings.Options.SetFiltedCR(IgnoreBreaks != 0);
  settings.Options.SetFiltedFVS(IgnoreFvs != 0);
  settings.Options.SetSBCOrDBC(MatchWidth != 0);
  settings.Options.SetWord(WholeWord != 0);
  // Any index except 1 stores an upward search, including -1 when no radio is checked.
  settings.SetSearchDown(DirectionIndex == 1);
}

// Both the find and the replace dialog call this from DoDataExchange. It works for both because
// they use the same control ids for these options.
void CFindOptionsMembers::Exchange(CDataExchange* dx) {
  DDX_Check(dx, IDC_FIND_MATCH_CASE, MatchCase);
  DDX_Check(dx, IDC_FIND_IGNORE_BREAKS, IgnoreBreaks);
  DDX_Check(dx, IDC_FIND_IGNORE_FVS, IgnoreFvs);
  DDX_Check(dx, IDC_FIND_MATCH_WIDTH, MatchWidth);
  DDX_Check(dx, IDC_FIND_WHOLE_WORD, WholeWord);
  DDX_Radio(dx, IDC_FIND_UP, DirectionIndex);
}

// ---- Find ------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CFindDlg, CDialog)

CFindDlg::CFindDlg(CWnd* parent) : CDialog(IDD_FIND, parent, PLATFORM_THIS_MODULE()) {
  BindControl(IDC_FIND_INSERT_BREAK, &InsertBreakButton);
}

// A null settings pointer leaves every member as it was.
void CFindDlg::LoadFromSettings(const CFindSettings* settings) {
  if (settings == nullptr) return;
  Load(*settings);
  FindText = settings->GetFindText();
  // The history is copied into History here and reaches the combo only through RefillHistory.
  settings->GetFindHistory(History);
}

// Only the options and the find text are written back. History is never stored from here.
void CFindDlg::StoreToSettings(CFindSettings* settings) {
  if (settings == nullptr) return;
  Store(*settings);
  settings->SetFindText(FindText);
}

void CFindDlg::RefillHistory() { FillComboFromList(FindCombo.GetSafeHwnd(), &History, FindText); }

// Find Next can be pressed only while the find text is not empty. For example, clearing the combo
// disables it on the next edit change.
void CFindDlg::UpdateControls() {
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!FindText.empty());
}

// The combo must be attached before ResetContent, UpdateData and the history fill, all of which
// act on it. UpdateControls runs last so the OK button reflects the FindText that was just loaded.
BOOL CFindDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  FindCombo.AttachDlgItem(IDC_FIND_TEXT, this);
  FindCombo.ResetContent();
  // With FALSE, the exchange copies the members into the controls: the check boxes, the direction
  // radio and the combo text.
  UpdateData(FALSE);
  ::SetWindowText(FindCombo.GetSafeHwnd(), FindText.c_str());
  RefillHistory();
  UpdateControls();
  return TRUE;
}

void CFindDlg::DoDataExchange(CDataExchange* dx) {
  Exchange(dx);
  DDX_CBString(dx, IDC_FIND_TEXT, FindText);
}

// Edits to the find combo and changes of its selection re-read every control and re-check the OK
// button. These notifications return TRUE, so the base class does not handle them.
BOOL CFindDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int code = HIWORD(wParam);
  if (LOWORD(wParam) == IDC_FIND_TEXT && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
    UpdateData(TRUE);
    UpdateControls();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---- Replace ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CReplaceDlg, CDialog)

CReplaceDlg::CReplaceDlg(CWnd* parent) : CDialog(IDD_REPLACE, parent, PLATFORM_THIS_MODULE()) {
  BindControl(IDC_REPLACE_INSERT_BREAK, &InsertBreakReplaceButton);
  BindControl(IDC_REPLACE_INSERT_FIND_BREAK, &InsertBreakFindButton);
}

// The find and replace histories are loaded into their own copies, and RefillHistory puts both
// into the combos.
void CReplaceDlg::LoadFromSettings(const CFindSettings* settings) {
  if (settings == nullptr) return;
  Load(*settings);
  FindText = settings->GetFindText();
  ReplaceText = settings->GetReplaceText();
  settings->GetFindHistory(FindHistoryCopy);
  settings->GetReplaceHistory(ReplaceHistoryCopy);
  // Any scope not named here, such as FINDSCOPE_ALL, maps to index 1, the whole-document radio.
  switch (settings->GetScope()) {
    case FINDSCOPE_SELECTION: ScopeIndex = 0; break;
    case FINDSCOPE_BEFORE: ScopeIndex = 2; break;
    case FINDSCOPE_AFTER: ScopeIndex = 3; break;
    default: ScopeIndex = 1; break;
  }
}

// Any index other than 0, 2 or 3 stores FINDSCOPE_ALL, including -1 when no scope radio is
// checked.
void CReplaceDlg::StoreToSettings(CFindSettings* settings) {
  if (settings == nullptr) return;
  Store(*settings);
  settings->SetFindText(FindText);
  settings->SetReplaceText(ReplaceText);
  switch (ScopeIndex) {
    case 0: settings->SetScope(FINDSCOPE_SELECTION); break;
    case 2: settings->SetScope(FINDSCOPE_BEFORE); break;
    case 3: settings->SetScope(FINDSCOPE_AFTER); break;
    default: settings->SetScope(FINDSCOPE_ALL); break;
  }
}

void CReplaceDlg::RefillHistory() {
  FillComboFromList(FindCombo.GetSafeHwnd(), &FindHistoryCopy, FindText);
  FillComboFromList(ReplaceCombo.GetSafeHwnd(), &ReplaceHistoryCopy, ReplaceText);
}

// Find Next and Replace are enabled only for the whole-document scope with a non-empty find text.
// Replace All is not touched here. For example, with scope Selection and find text "a", both
// buttons are disabled.
void CReplaceDlg::UpdateControls() {
  const BOOL enable = ScopeIndex == 1 && !FindText.empty();
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(enable);
  if (CWnd* current = GetDlgItem(IDC_REPLACE_CURRENT)) current->EnableWindow(enable);
}

// Both combos are attached before they are cleared and filled, because RefillHistory works through
// their window handles.
BOOL CReplaceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  FindCombo.AttachDlgItem(IDC_FIND_TEXT, this);
  ReplaceCombo.AttachDlgItem(IDC_REPLACE_TEXT, this);
  FindCombo.ResetContent();
  ReplaceCombo.ResetContent();
  RefillHistory();
  UpdateControls();
  return TRUE;
}

void CReplaceDlg::DoDataExchange(CDataExchange* dx) {
  Exchange(dx);
  DDX_CBString(dx, IDC_FIND_TEXT, FindText);
  DDX_CBString(dx, IDC_REPLACE_TEXT, ReplaceText);
  DDX_Radio(dx, IDC_REPLACE_SELECTION, ScopeIndex);
}

// The controls are read first, so the view receives the dialog's current values. The dialog's own
// window handle goes in wParam. When OwnerView is not a CVkWTextView, or is null, the message is
// broadcast to views of that class instead.
void CReplaceDlg::SendToView(UINT message) {
  UpdateData(TRUE);
  const WPARAM self = reinterpret_cast<WPARAM>(GetSafeHwnd());
  if (auto* view = DYNAMIC_DOWNCAST(CVkWTextView, OwnerView))
    view->SendMessage(message, self, 0);
  else
    BroadcastViewMessage(2, nullptr, RUNTIME_CLASS(CVkWTextView), message, self, 0);
}

// CDialog::OnOK is not called, so Find Next sends its message and leaves the dialog open.
void CReplaceDlg::OnOK() { SendToView(g_nMsgReplaceFindRepeat); }

// Find-text edits, a cancelled combo selection and scope clicks re-read the controls and re-check
// the buttons. Replace and Replace All send their own messages to the view. Everything else,
// including IDOK and IDCANCEL, goes to the base class.
BOOL CReplaceDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if ((id == IDC_FIND_TEXT && (code == CBN_EDITCHANGE || code == CBN_SELENDCANCEL)) ||
      (id >= IDC_REPLACE_SELECTION && id <= IDC_REPLACE_AFTER && code == BN_CLICKED)) {
    UpdateData(TRUE);
    UpdateControls();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_REPLACE_CURRENT) {
    SendToView(g_nMsgReplaceCurrent);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_REPLACE_ALL) {
    SendToView(g_nMsgReplaceAll);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---- Go to -----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGotoDlg, CDialog)

CGotoDlg::CGotoDlg(CWnd* parent) : CDialog(IDD_GOTO, parent, PLATFORM_THIS_MODULE()) {
  BindControl(IDC_GOTO_PARAGRAPH, &ParagraphEdit);
  BindControl(IDC_GOTO_LINE, &LineEdit);
  BindControl(IDC_GOTO_CHAR, &CharEdit);
  BindControl(IDC_GOTO_COLUMN, &ColumnEdit);
  BindControl(IDC_GOTO_PARAGRAPH_SPIN, &ParagraphSpin);
  BindControl(IDC_GOTO_LINE_SPIN, &LineSpin);
  BindControl(IDC_GOTO_CHAR_SPIN, &CharSpin);
  BindControl(IDC_GOTO_COLUMN_SPIN, &ColumnSpin);
}

void CGotoDlg::SetPositions(const CVkPos& paragraphPos, const CVkPos& layoutPos) {
  ParagraphNumber = paragraphPos.Line + 1;
  CharNumber = paragraphPos.Column + 1;
  LineNumber = layoutPos.Line + 1;
  ColumnNumber = layoutPos.Column + 1;
}

// Each number is turned back to zero-based. A null pointer skips that pair of numbers.
void CGotoDlg::GetPositions(CVkPos* paragraphPos, CVkPos* layoutPos) {
  if (paragraphPos != nullptr) paragraphPos->Set(ParagraphNumber - 1, CharNumber - 1);
  if (layoutPos != nullptr) layoutPos->Set(LineNumber - 1, ColumnNumber - 1);
}

// Mode 0 enables the paragraph and character fields. Any other index, including -1, enables the
// line and column fields instead.
void CGotoDlg::UpdateControls() {
  const BOOL byParagraph = ModeIndex == 0;
  for (int id : {IDC_GOTO_PARAGRAPH, IDC_GOTO_PARAGRAPH_SPIN, IDC_GOTO_CHAR, IDC_GOTO_CHAR_SPIN})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(byParagraph);
  for (int id : {IDC_GOTO_LINE, IDC_GOTO_LINE_SPIN, IDC_GOTO_COLUMN, IDC_GOTO_COLUMN_SPIN})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!byParagraph);
}

BOOL CGotoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::pair<CNumSpinButtonCtrl*, CNumEdit*> pairs[] = {
      {&ParagraphSpin, &ParagraphEdit}, {&CharSpin, &CharEdit}, {&LineSpin, &LineEdit}, {&ColumnSpin, &ColumnEdit}};
  // The spins step within 1 to 32767; the numbers typed may go further
  // (the data exchange checks them).  The edits carry the spins' range,
  // which is what holds a stepped number at either end.
  for (const auto& pair : pairs) {
    // Each spin is bound to its edit first, so its arrows step the number shown in that edit.
    pair.first->SetBuddy(pair.second);
    // UDM_SETRANGE32 takes the lower bound in wParam and the upper bound in lParam.
    pair.first->SendMessage(UDM_SETRANGE32, kSpinLowest, kSpinHighest);
    pair.second->SetRange(TRUE, kSpinLowest, kSpinHighest);
  }
  UpdateControls();
  return TRUE;
}

// All four numbers must be at least 1, and each is checked in either mode, including the ones in
// disabled edits. The mode radio is read between the character and column numbers.
void CGotoDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_GOTO_PARAGRAPH, ParagraphNumber);
  DDV_MinMaxInt(dx, ParagraphNumber, 1, INT_MAX);
  DDX_Text(dx, IDC_GOTO_LINE, LineNumber);
  DDV_MinMaxInt(dx, LineNumber, 1, INT_MAX);
  DDX_Text(dx, IDC_GOTO_CHAR, CharNumber);
  DDV_MinMaxInt(dx, CharNumber, 1, INT_MAX);
  DDX_Radio(dx, IDC_GOTO_BY_PARAGRAPH, ModeIndex);
  DDX_Text(dx, IDC_GOTO_COLUMN, ColumnNumber);
  DDV_MinMaxInt(dx, ColumnNumber, 1, INT_MAX);
}

// Switching mode reads the controls, which stores the new ModeIndex, then re-enables the matching
// edits and spins.
BOOL CGotoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && (id == IDC_GOTO_BY_PARAGRAPH || id == IDC_GOTO_BY_LINE)) {
    UpdateData(TRUE);
    UpdateControls();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}
