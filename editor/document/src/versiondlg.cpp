// The version list and the version comparison window.
#include "kesmo/VersionDialogs.h"

#include <ctime>

#include "kesmo/VersionDiffViewer.h"
#include "ostrel/Ostrel.h"
#include "platform/codepage.h"
#include "platform/module.h"
#include "platform/stringtable.h"

namespace {

const PlatformStringEntry kVersionStrings[] = {
    {IDS_VERSION_DATE, "日期"},
    {IDS_VERSION_AUTHOR, "修改人"},
};
PLATFORM_STRING_TABLE(kVersionStrings);

const PlatformDialogItem kVersionListItems[] = {
    {"Static", "原有版本", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 40, 8, nullptr},
    {"Static", nullptr, -1, WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 50, 11, 171, 1, nullptr},
    {"SysListView32", nullptr, IDC_VERSION_LIST,
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 7, 20, 214, 121, nullptr},
    {"Button", "取得(&G)", IDC_VERSION_GET, WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON, 228, 20,
     50, 14, nullptr},
    {"Button", "比较(&C)", IDC_VERSION_COMPARE, WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON, 228,
     38, 50, 14, nullptr},
    {"Button", "详细信息(&I)", IDC_VERSION_DETAILS, WS_CHILD | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON, 228, 56, 50,
     14, nullptr},
    {"Button", "保存版本(&S)...", IDC_VERSION_SAVE, WS_CHILD | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON, 228, 74, 50,
     14, nullptr},
    {"Button", "文件关闭时自动保存版本(&A)", IDC_VERSION_AUTOSAVE,
     WS_CHILD | WS_DISABLED | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 146, 150, 10, nullptr},
    {"Button", "关闭", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 228, 142, 50, 14, nullptr},
};
const PlatformDialogTemplate kVersionListTemplate = {
    IDD_VERSION_LIST, "版本控制", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 285, 163, kVersionListItems,
    sizeof(kVersionListItems) / sizeof(kVersionListItems[0])};
PLATFORM_DIALOG_TEMPLATE(kVersionListTemplate);

const PlatformDialogItem kVersionCompareItems[] = {
    {"ActiveX", nullptr, IDC_DIFF_VIEWER, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 7, 7, 380, 284,
     VERSION_DIFF_VIEWER_CLSID_TEXT},
    {"Button", "关闭", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 330, 298, 57, 14, nullptr},
};
const PlatformDialogTemplate kVersionCompareTemplate = {
    IDD_VERSION_COMPARE, "版本比较结果", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 394, 319,
    kVersionCompareItems, sizeof(kVersionCompareItems) / sizeof(kVersionCompareItems[0])};
PLATFORM_DIALOG_TEMPLATE(kVersionCompareTemplate);

}  // namespace

// Treats the value as seconds for time_t and formats it in local time as date plus the locale's
// time; a failed conversion, or a result over 63 characters (strftime then returns 0), gives an
// empty string.
std::string FormatVersionTime(DWORD time) {
  std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return std::string();
  char text[64];
  size_t n = std::strftime(text, sizeof(text), "%Y-%m-%d %X", &local);
  return std::string(text, n);
}

// ---- Version list ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CVersionListDlg, CDialog)
ON_COMMAND(IDC_VERSION_GET, OnGet)
ON_COMMAND(IDC_VERSION_COMPARE, OnCompare)
END_MESSAGE_MAP()

CVersionListDlg::CVersionListDlg(CWnd* parent) : CDialog(IDD_VERSION_LIST, parent, PLATFORM_THIS_MODULE()) {
  BindControl(IDC_VERSION_LIST, &m_list);
}

BOOL CVersionListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  RECT client;
  m_list.GetClientRect(&client);
  // Each of the two columns takes half the list's client width, so together they fill it.
  const int half = (client.right - client.left) / 2;
  HINSTANCE module = PLATFORM_THIS_MODULE();
  m_list.InsertColumn(0, PlatformGetString(module, IDS_VERSION_AUTHOR), LVCFMT_LEFT, half);
  m_list.InsertColumn(1, PlatformGetString(module, IDS_VERSION_DATE), LVCFMT_LEFT, half);
  FillList(FALSE);
  return TRUE;
}

// Rows run from the last entry of m_versions to the first. Unless all is set, an entry whose
// author equals that of the entry just after it is skipped. For authors [A, A, B] at 0..2: B(2)
// shown, A(1) shown, A(0) skipped. Item data keeps the m_versions index, so rows map back despite
// the skipped ones.
void CVersionListDlg::FillList(BOOL all) {
  m_list.DeleteAllItems();
  std::string previous;
  for (int v = static_cast<int>(m_versions.size()) - 1; v >= 0; --v) {
    const CVersionInfo& info = m_versions[static_cast<size_t>(v)];
    if (all || info.m_strAuthor != previous) {
      int item = m_list.InsertItem(m_list.GetItemCount(), info.m_strAuthor.c_str());
      m_list.SetItemText(item, 1, FormatVersionTime(info.m_time).c_str());
      m_list.SetItemData(item, static_cast<uintptr_t>(v));
    }
    // Updated for skipped entries too, so a whole run of one author collapses to its latest entry.
    previous = info.m_strAuthor;
  }
  // The top row, the latest version shown, starts selected and focused.
  if (m_list.GetItemCount() > 0) m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Get is enabled for exactly one selected row and Compare for exactly two; every other item-change
// count disables both.
BOOL CVersionListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (static_cast<int>(wParam) == IDC_VERSION_LIST && header != nullptr && header->code == LVN_ITEMCHANGED) {
    const UINT selected = m_list.GetSelectedCount();
    if (CWnd* get = GetDlgItem(IDC_VERSION_GET)) get->EnableWindow(selected == 1);
    if (CWnd* compare = GetDlgItem(IDC_VERSION_COMPARE)) compare->EnableWindow(selected == 2);
    if (result != nullptr) *result = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

void CVersionListDlg::OnLButtonDblClk(UINT flags, POINT point) {
  // Only a double-click with Ctrl, Shift and Alt all held lists every version, including repeated
  // authors.
  if (PlatformKeyHeld(VK_CONTROL) && PlatformKeyHeld(VK_SHIFT) && PlatformKeyHeld(VK_MENU)) FillList(TRUE);
  CDialog::OnLButtonDblClk(flags, point);
}

void CVersionListDlg::OnGet() {
  // The chosen index comes from item data, not the row number, because FillList may skip entries.
  const int item = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (item < 0) return;
  m_nChosenVersion = static_cast<int>(m_list.GetItemData(item));
  m_nResult = resultGet;
  EndDialog(IDOK);
}

void CVersionListDlg::OnCompare() {
  // Rows stand in descending index order, so the first selected row holds the larger index. The
  // later version goes in slot 0, the order CVersionCompareDlg requires (A >= B).
  const int first = m_list.GetNextItem(-1, LVNI_SELECTED);
  const int second = first < 0 ? -1 : m_list.GetNextItem(first, LVNI_SELECTED);
  // Also covers no selection, since second is then -1.
  if (second < 0) return;
  m_nCompareVersions[0] = static_cast<int>(m_list.GetItemData(first));
  m_nCompareVersions[1] = static_cast<int>(m_list.GetItemData(second));
  m_nResult = resultCompare;
  EndDialog(IDOK);
}

void CVersionListDlg::OnOK() {
  // Closing clears any earlier choice so the caller sees resultNone.
  m_nResult = resultNone;
  EndDialog(IDOK);
}

// ---- Diff viewer window ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDiffViewerInterface, CWnd)

CLSID CDiffViewerInterface::GetClsid() { return CLSID_VersionDiffViewer; }

BOOL CDiffViewerInterface::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(GetClsid(), text, style, rect, parent, id);
}

BOOL CDiffViewerInterface::ShowVersionDiff(LPCSTR documentPath, short later, short earlier) {
  // A null path is sent as an empty string; the BSTR is freed after the call whatever it returns.
  BSTR path = PlatformAnsiToBstr(documentPath ? documentPath : "");
  HRESULT hr = InvokeHelper(DISPID_SHOWVERSIONDIFF, DISPATCH_METHOD, VT_EMPTY, nullptr,
                            VTS_(VTS_BSTR VTS_I2 VTS_I2), static_cast<LPCOLESTR>(path), later, earlier);
  SysFreeString(path);
  return SUCCEEDED(hr);
}

// ---- Comparison window --------------------------------------------------------------

CVersionCompareDlg::CVersionCompareDlg(LPCSTR documentPath, int a, int b, CWnd* parent)
    : CDialog(IDD_VERSION_COMPARE, parent, PLATFORM_THIS_MODULE()),
      m_strDocPath(documentPath ? documentPath : ""),
      m_nVersionA(a),
      m_nVersionB(b),
      m_hIcon(LoadIconA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(IDI_VERSION_COMPARE))) {
  BindControl(IDC_DIFF_VIEWER, &m_viewer);
}

BOOL CVersionCompareDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  // The version numbers index this list, read afresh from the document's history.
  CEditHistory history;
  history.SetDocPath(m_strDocPath.c_str());
  std::vector<CVersionInfo> versions;
  history.GetVersionList(versions);
  // Both numbers must name versions of the list, the later one first.
  const int count = static_cast<int>(versions.size());
  // A <= 0x7FFF keeps the short casts below from wrapping. Example: count 5, A 3, B 1 is known; A
  // 5 or B 4 is not, and then neither the title nor the viewer changes.
  const bool known = m_nVersionB >= 0 && m_nVersionA >= m_nVersionB && m_nVersionA < count && m_nVersionA <= 0x7FFF;
  if (known) {
    // Static, so each word is converted once and reused by every dialog.
    static const std::string edition = PlatformUtf8ToCodePage("版", 936);
    static const std::string andWord = PlatformUtf8ToCodePage("和", 936);
    // Title reads: time of A, the word, the "and" word, time of B, the word.
    std::string title = FormatVersionTime(versions[static_cast<size_t>(m_nVersionA)].m_time) + edition + andWord +
                        FormatVersionTime(versions[static_cast<size_t>(m_nVersionB)].m_time) + edition;
    SetWindowText(title.c_str());
  }
  m_viewer.ModifyStyle(WS_BORDER, 0);
  // The viewer is asked only for a known pair of an existing, non-empty path; m_bShown keeps its
  // earlier value otherwise.
  if (known && !m_strDocPath.empty() && IsFileExist(m_strDocPath.c_str()))
    m_bShown = m_viewer.ShowVersionDiff(m_strDocPath.c_str(), static_cast<short>(m_nVersionA),
                                        static_cast<short>(m_nVersionB));
  return TRUE;
}

// Keeps a 10-pixel margin: the close button sits at the bottom right and the viewer fills the rest
// above it with a 10-pixel gap. Example cx 400, cy 300, button 57x14: button at (333, 276); viewer
// at (10, 10), 380 wide, 256 high.
void CVersionCompareDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  CWnd* close = GetDlgItem(IDOK);
  // Nothing moves while the close button has no window.
  if (close == nullptr) return;
  const RECT inner{10, 10, cx - 10, cy - 10};
  RECT button;
  close->GetWindowRect(&button);
  const int width = button.right - button.left, height = button.bottom - button.top;
  close->MoveWindow(inner.right - width, inner.bottom - height, width, height);
  // The viewer is skipped while it has no window of its own.
  if (m_viewer.GetSafeHwnd() != nullptr) {
    const int bottom = inner.bottom - height - 10;
    m_viewer.MoveWindow(inner.left, inner.top, inner.right - inner.left, bottom - inner.top);
  }
}
