// The file dialog on the display: a dialog of the platform's own controls
// over one folder at a time, run by the display's modal loop.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "docpath.h"
#include "fileshared.h"
#include "uidraw.h"
#include "uifont.h"
#include "platform/codepage.h"
#include "platform/editctrl.h"
#include "platform/findfile.h"
#include "platform/interactivedialogs.h"
#include "platform/msgloop.h"

namespace {

constexpr int kFileDlgUp = 1101;
constexpr int kFileDlgFolder = 1102;
constexpr int kFileDlgList = 1103;
constexpr int kFileDlgName = 1104;
constexpr int kFileDlgType = 1105;

// One entry of the folder: its name as the file system has it, the name as
// the dialog shows it (code page 936), and whether it is a folder.
struct FolderEntry {
  std::string real;
  std::string shown;
  bool folder;
};

// A name of the file system (UTF-8) as the dialog shows it: in code page
// 936, with a '?' for each character that cannot show (or byte that is no
// UTF-8).
std::string ShownName(const std::string& utf8) { return PlatformUtf8ToCodePage(utf8, 936); }

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string WorkingFolder() {
  char cwd[4096];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string("/");
}

// Whether a shown name matches one of the filter's patterns ("*.a;*.b").
bool MatchesFilter(const std::string& patterns, const std::string& shown) {
  size_t from = 0;
  for (;;) {
    const size_t semicolon = patterns.find(';', from);
    std::string pattern = patterns.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from);
    pattern.erase(0, pattern.find_first_not_of(' '));
    pattern.erase(pattern.find_last_not_of(' ') + 1);
    if (!pattern.empty() && platform_file::matchesPattern(pattern, shown)) return true;
    if (semicolon == std::string::npos) return false;
    from = semicolon + 1;
  }
}

// The height of a row of the list as the display paints it: a line of the
// dialog font and 4 pixels.
int FolderRowHeight(CWnd* list) {
  CClientDC dc(list);
  dc.SelectObject(platform_ui::DialogFont());
  return platform_ui::LineHeight(dc) + 4;
}

class FileDialogWindow;

// The folder's entries.  A double click acts on the item the click before
// it selected.
class FolderList : public CListCtrl {
 public:
  FileDialogWindow* m_dialog = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class FileDialogWindow : public CDialog {
 public:
  FileDialogWindow(const PlatformFileDialogRequest& request, CWnd* owner)
      : CDialog(0, owner), m_request(request) {}

  // Makes the window over the folder `path` lies in (else the request's or
  // the working folder), with the name of `path` in the name field.
  BOOL Make(const std::string& path, DWORD filterIndex);
  // The entry selected in the list: into a folder, or a file chosen.
  void Activate();
  // Turns the list by `rows` (up when negative).
  void Scroll(int rows);

  bool m_chosen = false;
  std::string m_path;
  DWORD m_filterIndex = 1;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;

 private:
  // Shows `folder`; FALSE, nothing changed, when it cannot be listed.
  BOOL Go(const std::string& folder);
  void GoUp();
  // The list's items from the first row shown on.
  void Refill();
  int VisibleRows();
  // Selects entry `index` (cut to the entries), turning the list to show it.
  void Select(int index);
  // The name field shows `real` (a name of the file system).
  void ShowName(const std::string& real);
  // A path taken: a folder is gone into, anything else chosen.
  void Take(const std::string& path);

  const PlatformFileDialogRequest& m_request;
  std::string m_folder;
  std::vector<FolderEntry> m_entries;
  int m_top = 0;
  int m_selected = -1;
  bool m_filling = false;
  // The name field's text as last set from a real name, and that name: the
  // text chosen unchanged means the real name, whatever its code page 936
  // form lost.
  std::string m_fieldShown;
  std::string m_fieldReal;

  CWnd m_lookIn;
  CWnd m_folderText;
  CButton m_up;
  FolderList m_list;
  CWnd m_nameLabel;
  CEdit m_name;
  CButton m_ok;
  CWnd m_typeLabel;
  CComboBox m_type;
  CButton m_cancel;
};

LRESULT FolderList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDBLCLK && m_dialog != nullptr) {
    // Only on an item: below the last one there is nothing to open.
    const int row = (static_cast<SHORT>(HIWORD(lParam)) - 1) / FolderRowHeight(this);
    if (row >= 0 && row < GetItemCount()) m_dialog->Activate();
    return 0;
  }
  if (message == WM_MOUSEWHEEL && m_dialog != nullptr) {
    m_dialog->Scroll(-3 * static_cast<SHORT>(HIWORD(wParam)) / 120);
    return 0;
  }
  return CListCtrl::WindowProc(message, wParam, lParam);
}

BOOL FileDialogWindow::Make(const std::string& path, DWORD filterIndex) {
  const bool open = m_request.open != FALSE;
  const std::string caption =
      !m_request.title.empty() ? m_request.title : ShownName(open ? "打开" : "另存为");
  const int width = 500, height = 320, margin = 12, buttonW = 80;
  if (!Create("#32770", caption.c_str(), WS_POPUP | WS_CAPTION, RECT{0, 0, width, height}, nullptr, 0))
    return FALSE;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const int right = width - margin, field = 96;
  m_lookIn.Create("Static", ShownName(open ? "查找范围(&I):" : "保存在(&I):").c_str(), child,
                  RECT{margin, 14, field - 4, 30}, this, static_cast<UINT>(-1));
  m_folderText.Create("Static", "", child, RECT{field, 14, right - buttonW - 8, 30}, this, kFileDlgFolder);
  m_up.Create("Button", ShownName("上一级").c_str(), child | WS_TABSTOP | BS_PUSHBUTTON,
              RECT{right - buttonW, 10, right, 33}, this, kFileDlgUp);
  m_list.m_dialog = this;
  m_list.Create("SysListView32", "", child | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                RECT{margin, 42, right, 242}, this, kFileDlgList);
  m_nameLabel.Create("Static", ShownName("文件名(&N):").c_str(), child, RECT{margin, 256, field - 4, 272}, this,
                     static_cast<UINT>(-1));
  m_name.Create("Edit", "", child | WS_TABSTOP | ES_AUTOHSCROLL, RECT{field, 252, right - buttonW - 8, 275}, this,
                kFileDlgName);
  m_ok.Create("Button", ShownName(open ? "打开(&O)" : "保存(&S)").c_str(), child | WS_TABSTOP | BS_DEFPUSHBUTTON,
              RECT{right - buttonW, 252, right, 275}, this, IDOK);
  m_typeLabel.Create("Static", ShownName(open ? "文件类型(&T):" : "保存类型(&T):").c_str(), child,
                     RECT{margin, 288, field - 4, 304}, this, static_cast<UINT>(-1));
  m_type.Create("ComboBox", "", child | WS_TABSTOP | CBS_DROPDOWNLIST, RECT{field, 284, right - buttonW - 8, 307},
                this, kFileDlgType);
  m_cancel.Create("Button", ShownName("取消").c_str(), child | WS_TABSTOP | BS_PUSHBUTTON,
                  RECT{right - buttonW, 284, right, 307}, this, IDCANCEL);
  for (const auto& filter : m_request.filters) m_type.AddString(filter.first.c_str());
  m_filterIndex = filterIndex >= 1 && filterIndex <= m_request.filters.size() ? filterIndex : 1;
  if (!m_request.filters.empty()) m_type.SetCurSel(static_cast<int>(m_filterIndex) - 1);

  // The folder to start in, and the name the field starts with.
  std::string name = path;
  std::string folder = !m_request.initialDir.empty() ? m_request.initialDir : WorkingFolder();
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    folder = path[0] == '/' ? platform_file::folderPart(path) : Joined(folder, path.substr(0, slash));
    name = path.substr(slash + 1);
  }
  if (!Go(platform_doc::FullPath(folder)) && !Go(WorkingFolder()) && !Go("/")) return FALSE;
  // A pattern is no name to choose.
  if (name.find_first_of("*?") == std::string::npos) ShowName(name);
  ModifyStyle(0, WS_VISIBLE);
  m_name.SetFocus();
  return TRUE;
}

BOOL FileDialogWindow::Go(const std::string& folder) {
  WIN32_FIND_DATAA data{};
  HANDLE search = FindFirstFileA(Joined(folder, "*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return FALSE;
  const std::string patterns =
      m_filterIndex >= 1 && m_filterIndex <= m_request.filters.size() ? m_request.filters[m_filterIndex - 1].second
                                                                        : std::string("*.*");
  std::vector<FolderEntry> entries;
  do {
    const std::string real = data.cFileName;
    if (real.empty() || real[0] == '.') continue;  // ".", ".." and hidden entries
    FolderEntry entry{real, ShownName(real), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
    if (entry.folder || MatchesFilter(patterns, entry.shown)) entries.push_back(std::move(entry));
  } while (FindNextFileA(search, &data));
  FindClose(search);
  // The search sorted them by name: the folders go first, in that order.
  std::stable_partition(entries.begin(), entries.end(), [](const FolderEntry& e) { return e.folder; });
  m_folder = folder;
  m_entries = std::move(entries);
  m_top = 0;
  m_selected = -1;
  m_folderText.SetWindowText(ShownName(folder).c_str());
  Refill();
  return TRUE;
}

void FileDialogWindow::GoUp() {
  if (m_folder == "/") {
    MessageBeep(MB_OK);
    return;
  }
  const std::string from = m_folder.substr(m_folder.rfind('/') + 1);
  if (!Go(platform_file::folderPart(m_folder))) return;
  // The folder just left is selected.
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].folder && m_entries[i].real == from) Select(static_cast<int>(i));
}

int FileDialogWindow::VisibleRows() {
  RECT r;
  m_list.GetClientRect(&r);
  return std::max<int>((r.bottom - 2) / FolderRowHeight(&m_list), 1);
}

void FileDialogWindow::Refill() {
  m_filling = true;
  m_list.DeleteAllItems();
  const int rows = VisibleRows();
  const int count = static_cast<int>(m_entries.size());
  for (int i = m_top; i < count && i < m_top + rows; ++i) {
    const FolderEntry& e = m_entries[static_cast<size_t>(i)];
    m_list.InsertItem(i - m_top, (e.folder ? e.shown + "/" : e.shown).c_str());
  }
  if (m_selected >= m_top && m_selected < m_top + rows)
    m_list.SetItemState(m_selected - m_top, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_filling = false;
}

void FileDialogWindow::Scroll(int rows) {
  const int last = std::max<int>(static_cast<int>(m_entries.size()) - VisibleRows(), 0);
  const int top = std::min(std::max(m_top + rows, 0), last);
  if (top == m_top) return;
  m_top = top;
  Refill();
}

void FileDialogWindow::Select(int index) {
  if (m_entries.empty()) return;
  index = std::min(std::max(index, 0), static_cast<int>(m_entries.size()) - 1);
  m_selected = index;
  const int rows = VisibleRows();
  if (index < m_top) m_top = index;
  if (index >= m_top + rows) m_top = index - rows + 1;
  Refill();
  const FolderEntry& e = m_entries[static_cast<size_t>(index)];
  if (!e.folder) ShowName(e.real);
}

void FileDialogWindow::ShowName(const std::string& real) {
  m_fieldReal = real;
  m_fieldShown = ShownName(real);
  m_name.SetWindowText(m_fieldShown.c_str());
  m_name.SetSel(0, -1);
}

void FileDialogWindow::Activate() {
  if (m_selected < 0 || m_selected >= static_cast<int>(m_entries.size())) return;
  Take(Joined(m_folder, m_entries[static_cast<size_t>(m_selected)].real));
}

void FileDialogWindow::Take(const std::string& path) {
  if (platform_file::isFolder(path)) {
    if (Go(path)) {
      ShowName("");
    } else {
      MessageBeep(MB_OK);
    }
    return;
  }
  m_path = path;
  m_chosen = true;
  EndDialog(IDOK);
}

void FileDialogWindow::OnOK() {
  const std::string text = m_name.GetWindowText();
  if ((CWnd::GetFocus() == &m_list && m_selected >= 0) || text.empty()) {
    if (m_selected >= 0) {
      Activate();
    } else {
      MessageBeep(MB_OK);
    }
    return;
  }
  if (text == m_fieldShown && !m_fieldReal.empty()) {
    Take(Joined(m_folder, m_fieldReal));
    return;
  }
  const std::string typed = PlatformCodePageToUtf8(text, 936);
  Take(platform_doc::FullPath(typed[0] == '/' ? typed : Joined(m_folder, typed)));
}

BOOL FileDialogWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (id == kFileDlgUp && HIWORD(wParam) == BN_CLICKED) {
    GoUp();
    return TRUE;
  }
  if (id == kFileDlgType && HIWORD(wParam) == CBN_SELCHANGE) {
    const int chosen = m_type.GetCurSel();
    if (chosen >= 0) m_filterIndex = static_cast<DWORD>(chosen) + 1;
    Go(m_folder);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL FileDialogWindow::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
  if (!m_filling && change != nullptr && change->hdr.idFrom == static_cast<uintptr_t>(kFileDlgList) &&
      change->hdr.code == LVN_ITEMCHANGED && (change->uNewState & LVIS_SELECTED) != 0 &&
      (change->uOldState & LVIS_SELECTED) == 0) {
    m_selected = m_top + change->iItem;
    const FolderEntry& e = m_entries[static_cast<size_t>(m_selected)];
    if (!e.folder) ShowName(e.real);
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

BOOL FileDialogWindow::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->hwnd == m_list.GetSafeHwnd()) {
    const int rows = VisibleRows();
    switch (msg->wParam) {
      case VK_BACK: GoUp(); return TRUE;
      case VK_UP: Select(m_selected - 1); return TRUE;
      case VK_DOWN: Select(m_selected + 1); return TRUE;
      case VK_PRIOR: Select(m_selected - rows); return TRUE;
      case VK_NEXT: Select(m_selected + rows); return TRUE;
      case VK_HOME: Select(0); return TRUE;
      case VK_END: Select(static_cast<int>(m_entries.size()) - 1); return TRUE;
      default: break;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

}  // namespace

BOOL PlatformInteractiveFileDialogs::ChooseFile(const PlatformFileDialogRequest& request, std::string& path,
                                                DWORD& filterIndex) {
  CWnd* owner = IsWindow(request.owner) ? CWnd::FromHandle(request.owner) : nullptr;
  FileDialogWindow window(request, owner);
  if (!window.Make(path, filterIndex)) return FALSE;
  PlatformInteractiveDialogs().RunDialog(window);
  const bool chosen = window.m_chosen;
  window.DestroyWindow();
  if (!chosen) return FALSE;
  path = window.m_path;
  filterIndex = window.m_filterIndex;
  return TRUE;
}
