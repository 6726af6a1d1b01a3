// The batch-removal dialog.
#include "tavrel/batchreplacedlg.h"

#include <cstdlib>
#include <vector>

#include "DataFile.h"
#include "platform/codepage.h"
#include "platform/editctrl.h"
#include "platform/module.h"
#include "platform/msgbox.h"

namespace {

// Shared styles for the template's items: every item is a visible child, and the buttons and edits
// also take a tab stop.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// Items in dialog units. The top group box holds the owner-drawn code table, its scroll bar and
// the hex-code row. The lower group box holds the string edit, the list and their buttons. The ids
// are the ones DoDataExchange and the command map bind to.
const PlatformDialogItem kItems[] = {
    {"Button", nullptr, -1, kChild | BS_GROUPBOX, 5, 0, 244, 92, nullptr},
    {"Static", nullptr, IDC_SPECIAL_CODE_TABLE, kChild | SS_OWNERDRAW, 16, 6, 216, 62, nullptr},
    {"ScrollBar", nullptr, IDC_SPECIAL_SCROLLBAR, kChild | SBS_VERT, 231, 6, 10, 63, nullptr},
    {"Edit", nullptr, IDC_SPECIAL_HEX_CODE, kEdit, 15, 74, 42, 14, nullptr},
    {"Static", "输入UNICODE\n（HEX）", -1, kChild | SS_LEFT, 62, 73, 52, 18, nullptr},
    {"Button", "添加到字表", IDC_SPECIAL_ADD_CODE, kButton, 128, 74, 50, 14, nullptr},
    {"Button", "从字表中删除", IDC_SPECIAL_DELETE_CODE, kButton, 189, 74, 50, 14, nullptr},
    {"Button", nullptr, -1, kChild | BS_GROUPBOX, 5, 92, 244, 120, nullptr},
    {"Static", "组合删除\n的字符串：", -1, kChild | SS_LEFT, 11, 103, 42, 17, nullptr},
    {"Edit", nullptr, IDC_SPECIAL_STRING, kEdit, 53, 102, 120, 14, nullptr},
    {"Button", "从字表中添加", IDC_SPECIAL_TAKE_CODE, kButton, 186, 102, 56, 14, nullptr},
    {"SysListView32", nullptr, IDC_SPECIAL_STRING_LIST,
     kChild | WS_BORDER | WS_TABSTOP | LVS_LIST | LVS_SHOWSELALWAYS | LVS_ALIGNLEFT, 12, 121, 167, 84, nullptr},
    {"Button", "添加到列表", IDC_SPECIAL_ADD_STRING, kButton, 186, 121, 56, 14, nullptr},
    {"Button", "从列表中删除", IDC_SPECIAL_REMOVE_STRING, kButton, 186, 141, 56, 14, nullptr},
    {"Button", "退出", IDCANCEL, kButton, 190, 192, 50, 14, nullptr},
};
// A 254 x 215 dialog-unit popup under the same id the constructor passes, so the dialog is built
// from this in-memory template.
const PlatformDialogTemplate kTemplate = {IDD_REPLACE_SPECIAL_CODE,
                                          "批量删除",
                                          WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                          254,
                                          215,
                                          kItems,
                                          sizeof(kItems) / sizeof(kItems[0])};
PLATFORM_DIALOG_TEMPLATE(kTemplate);

// Shown when the hex field fails IsHexCode, and also when OnAddToTable gets a code the table file
// cannot hold.
const char kCheckMessage[] = "请输入4位16进制数字！（例如：5715 [圕]）";

// The check's message: owned by no window.
void ShowCheckMessage() {
  MessageBoxA(nullptr, tavrel::Ansi(kCheckMessage).c_str(), tavrel::Ansi("提示").c_str(), MB_OK);
}

}  // namespace

IMPLEMENT_DYNAMIC(CReplaceSpecialCodeDlg, CDialog)

BEGIN_MESSAGE_MAP(CReplaceSpecialCodeDlg, CDialog)
ON_COMMAND(IDC_SPECIAL_ADD_CODE, OnAddToTable)
ON_COMMAND(IDC_SPECIAL_DELETE_CODE, OnDeleteFromTable)
ON_COMMAND(IDC_SPECIAL_TAKE_CODE, OnTakePickedCode)
ON_COMMAND(IDC_SPECIAL_ADD_STRING, OnAddToList)
ON_COMMAND(IDC_SPECIAL_REMOVE_STRING, OnRemoveFromList)
END_MESSAGE_MAP()

CReplaceSpecialCodeDlg::CReplaceSpecialCodeDlg(CWnd* parent)
    : CDialog(IDD_REPLACE_SPECIAL_CODE, parent, PLATFORM_THIS_MODULE()) {}

// Accepts exactly four hex digits of either case, so "12a" and "12345" fail. Every accepted text
// therefore fits in a WORD.
bool CReplaceSpecialCodeDlg::IsHexCode(const std::string& text) {
  if (text.size() != 4) return false;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!hex) return false;
  }
  return true;
}

void CReplaceSpecialCodeDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_SPECIAL_HEX_CODE, m_strHexCode);
  // The check runs only in the save direction. When UpdateData(TRUE) meets a bad code, Fail aborts
  // the exchange, so the string and list exchanges after it are not reached and ReadCode gets
  // false.
  if (dx->m_bSaveAndValidate && !IsHexCode(m_strHexCode)) {
    ShowCheckMessage();
    dx->Fail();
  }
  DDX_Control(dx, IDC_SPECIAL_CODE_TABLE, m_codeTable);
  DDX_Text(dx, IDC_SPECIAL_STRING, m_strAddString);
  DDX_Control(dx, IDC_SPECIAL_STRING_LIST, m_list);
}

BOOL CReplaceSpecialCodeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The scroll bar stands beside the table, as high as it.
  if (CWnd* bar = GetDlgItem(IDC_SPECIAL_SCROLLBAR)) {
    RECT table, own;
    m_codeTable.GetWindowRect(&table);
    bar->GetWindowRect(&own);
    bar->MoveWindow(table.right, table.top, own.right - own.left, table.bottom - table.top);
  }
  // The table and list are filled after CDialog::OnInitDialog has run the load-direction exchange
  // that attaches m_codeTable and m_list. That direction skips the hex check.
  m_codeTable.LoadCodes();
  LoadList();
  return TRUE;
}

// Owned by the dialog, unlike ShowCheckMessage; both texts go through Ansi into code page 936.
void CReplaceSpecialCodeDlg::Message(const char* utf8Text, const char* utf8Caption) {
  MessageBoxA(GetSafeHwnd(), tavrel::Ansi(utf8Text).c_str(), tavrel::Ansi(utf8Caption).c_str(), MB_OK);
}

// Gives false when the hex field is invalid (the message has already been shown) or when strtoul
// reads no digits.
bool CReplaceSpecialCodeDlg::ReadCode(WORD& code) {
  if (!UpdateData(TRUE)) return false;
  const std::string text = "0x" + m_strHexCode;
  char* end = nullptr;
  // UpdateData(TRUE) has already proved four hex digits, so the value cannot pass 0xFFFF. For
  // example, "5715" becomes "0x5715", which gives 0x5715.
  const unsigned long value = std::strtoul(text.c_str(), &end, 16);
  if (end == text.c_str()) {
    Message("非法的16进制数字！", "错误");
    return false;
  }
  code = static_cast<WORD>(value);
  return true;
}

void CReplaceSpecialCodeDlg::OnAddToTable() {
  WORD code = 0;
  if (!ReadCode(code)) return;
  // CR and LF separate the file's entries and 0 is "no code": none of them
  // would come back as an entry.
  if (code == 0x0000 || code == 0x000A || code == 0x000D) {
    ShowCheckMessage();
    return;
  }
  m_codeTable.AddCode(code);
}

// A valid code not in the table still rewrites the file with its codes unchanged. Any copies that
// are present are all removed.
void CReplaceSpecialCodeDlg::OnDeleteFromTable() {
  WORD code = 0;
  if (ReadCode(code)) m_codeTable.DeleteCode(code);
}

void CReplaceSpecialCodeDlg::OnTakePickedCode() {
  // The edit is read directly rather than through UpdateData(TRUE). Otherwise the hex check would
  // block picking whenever the code field is empty or invalid.
  if (CWnd* edit = GetDlgItem(IDC_SPECIAL_STRING)) m_strAddString = edit->GetWindowText();
  const WORD code = m_codeTable.GetCurrentCode();
  // 0 means no cell is picked, so nothing is appended.
  if (code == 0) return;
  const WCHAR unit = code;
  char bytes[8];
  BOOL usedDefault = FALSE;
  // Code page 54936 is GB18030; one UTF-16 unit needs at most four bytes, well inside the 8-byte
  // buffer.
  const int n = WideCharToMultiByte(54936, 0, &unit, 1, bytes, sizeof bytes, nullptr, &usedDefault);
  // A lone surrogate has no GB18030 form; its '?' would remove every
  // question mark of the text.
  if (n > 0 && !usedDefault) m_strAddString.append(bytes, static_cast<size_t>(n));
  // Writes the lengthened string back to the edit. This is the load direction, so no hex check
  // runs.
  UpdateData(FALSE);
}

void CReplaceSpecialCodeDlg::OnAddToList() {
  // This is the same direct read as in OnTakePickedCode. For example, "ab\r\ncd" adds two items,
  // "ab" and "cd". An empty edit adds nothing.
  if (CWnd* edit = GetDlgItem(IDC_SPECIAL_STRING)) m_strAddString = edit->GetWindowText();
  // A string holding line breaks goes in as the pieces the file reads back.
  for (const std::string& piece : tavrel::SplitAtLineBreaks(m_strAddString))
    m_list.InsertItem(m_list.GetItemCount(), piece.c_str());
}

void CReplaceSpecialCodeDlg::OnRemoveFromList() {
  // All selected indices are collected first, in ascending order, before any item is deleted.
  std::vector<int> selected;
  for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED))
    selected.push_back(i);
  int deleted = 0;
  // Each deletion shifts the later items up by one. So selections 2 and 5 delete item 2 and then
  // item 4 (that is, 5 - 1).
  for (int index : selected) m_list.DeleteItem(index - deleted++);
}

// The list is written to the file here, before the dialog closes.
void CReplaceSpecialCodeDlg::OnCancel() {
  SaveList();
  CDialog::OnCancel();
}

void CReplaceSpecialCodeDlg::LoadList() {
  m_list.DeleteAllItems();
  std::vector<std::string> strings;
  // Records whether the read worked. SaveList checks this flag so that a failed load never
  // overwrites the file with an empty list.
  m_bListLoaded = tavrel::ReadBatchList(strings) != FALSE;
  if (!m_bListLoaded) {
    Message("装载失败！\n错误原因：打开文件 [ BatchReplace.dat ] 失败。", "错误");
    return;
  }
  for (const std::string& s : strings) m_list.InsertItem(m_list.GetItemCount(), s.c_str());
}

void CReplaceSpecialCodeDlg::SaveList() {
  // A list that could not be read is not written over the file.
  if (!m_bListLoaded || m_list.GetSafeHwnd() == nullptr) return;
  std::vector<std::string> strings;
  // Strings are taken from column 0, in list order; WriteBatchList ends each with a CR.
  for (int i = 0; i < m_list.GetItemCount(); ++i) strings.push_back(m_list.GetItemText(i, 0));
  // A failed save only reports the error; OnCancel still closes the dialog.
  if (!tavrel::WriteBatchList(strings)) Message("保存失败！\n错误原因：打开文件 [ BatchReplace.dat ] 失败。", "错误");
}
