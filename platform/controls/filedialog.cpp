// The common file dialog through a replaceable driver.
#include "platform/filedialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "fileshared.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "platform/wnd.h"

namespace {

// The driver that shows file dialogs.  Any thread may set or read it; it is
// atomic.
std::atomic<PlatformFileDialogDriver*> g_filedialogDriver{nullptr};
// Each thread has its own.
thread_local DWORD g_lastError = 0;

// The pairs of a filter of 0-separated pieces ended by an empty piece.
std::vector<std::pair<std::string, std::string>> FiltersOf(LPCSTR filter) {
  // "Text\0*.txt\0\0" gives one pair; a null filter gives none.
  std::vector<std::pair<std::string, std::string>> pairs;
  if (filter == nullptr) return pairs;
  const char* p = filter;
  while (*p != 0) {
    std::string description = p;
    p += description.size() + 1;
    if (*p == 0) break;  // a description without patterns ends the list
    std::string patterns = p;
    p += patterns.size() + 1;
    pairs.emplace_back(std::move(description), std::move(patterns));
  }
  return pairs;
}

size_t NameStart(const std::string& path) {
  const size_t slash = path.rfind('/');
  // Only '/' separates folders: "/a/b.txt" gives 3.
  return slash == std::string::npos ? 0 : slash + 1;
}

// Where the extension starts (after the dot), or npos when the name has none.
size_t ExtensionStart(const std::string& path) {
  const size_t name = NameStart(path);
  const size_t dot = path.rfind('.');
  // A dot in a folder name or at the very end is not an extension: "/a.d/file" and "x." both give
  // npos.
  if (dot == std::string::npos || dot < name || dot + 1 == path.size()) return std::string::npos;
  return dot + 1;
}

// The extension a filter's first pattern gives ("*.kql" -> "kql"), or "".
std::string FilterExtension(const std::string& patterns) {
  const std::string first = patterns.substr(0, patterns.find(';'));
  if (first.size() < 3 || first.compare(0, 2, "*.") != 0) return std::string();
  const std::string ext = first.substr(2);
  // Wildcards or a second dot, as in "*.*" or "*.tar.gz", give no extension.
  if (ext.find_first_of("*?.") != std::string::npos) return std::string();
  return ext;
}

bool Exists(const std::string& path, bool folder) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // A failed stat counts as absent; a folder never counts as a file.
  return folder ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode);
}

int Ask(const PlatformFileDialogRequest& r, const std::string& path, const char* utf8, UINT type) {
  // The path is followed by a fixed message converted to code page 936; the caption is the
  // request's title, or a default that depends on open or save.
  const std::string text = path + PlatformUtf8ToCodePage(utf8, 936);
  const std::string caption = !r.title.empty() ? r.title : PlatformUtf8ToCodePage(r.open ? "打开" : "另存为", 936);
  return MessageBoxA(r.owner, text.c_str(), caption.c_str(), type);
}

BOOL Run(LPOPENFILENAMEA ofn, BOOL open) {
  // The error is reset on each call, so CommDlgExtendedError reports only the latest one.
  g_lastError = 0;
  // A missing buffer fails with error 0, the same as a cancel.
  if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) return FALSE;
  PlatformFileDialogRequest r;
  r.open = open;
  r.owner = ofn->hwndOwner;
  r.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
  r.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
  r.initialName = std::string(ofn->lpstrFile, ::strnlen(ofn->lpstrFile, ofn->nMaxFile));
  r.defaultExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  r.filters = FiltersOf(ofn->lpstrFilter);
  // A filter index of 0 is treated as the first filter.
  r.filterIndex = ofn->nFilterIndex == 0 ? 1 : ofn->nFilterIndex;
  r.flags = ofn->Flags;
  PlatformFileDialogDriver* driver = g_filedialogDriver.load();
  if (driver == nullptr) return FALSE;
  std::string path;
  DWORD index = r.filterIndex;
  // A choice refused below is offered again as the start of the next ask.
  std::string refused;
  DWORD refusedIndex = 0;
  for (;;) {
    path = refused.empty() ? r.initialName : refused;
    index = refused.empty() ? r.filterIndex : refusedIndex;
    // The driver declining, or returning an empty path, ends the call with FALSE.
    if (!driver->ChooseFile(r, path, index) || path.empty()) return FALSE;
    // An index out of range falls back to 1, or to the requested index when there are no filters.
    if (index == 0 || index > r.filters.size()) index = r.filters.empty() ? r.filterIndex : 1;
    if (path[0] != '/') {
      char cwd[4096];
      const std::string base =
          !r.initialDir.empty() ? r.initialDir : (::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".");
      // A relative path is joined to the initial folder, or else to the working folder.
      path = base + "/" + path;
    }
    // A name without an extension takes the chosen filter's: "report" under "*.kql" becomes
    // "report.kql"; otherwise the default extension is used.
    if (ExtensionStart(path) == std::string::npos) {
      std::string ext = index >= 1 && index <= r.filters.size() ? FilterExtension(r.filters[index - 1].second) : "";
      if (ext.empty()) ext = r.defaultExt;
      if (!ext.empty()) path += "." + ext;
    }
    refused = path;
    refusedIndex = index;
    if ((r.flags & OFN_PATHMUSTEXIST) && !Exists(platform_file::folderPart(path), true)) {
      Ask(r, path, "\n路径不存在。\n请检查路径是否正确。", MB_OK | MB_ICONWARNING);
      continue;
    }
    if (open && (r.flags & OFN_FILEMUSTEXIST) && !Exists(path, false)) {
      Ask(r, path, "\n找不到文件。\n请检查文件名是否正确。", MB_OK | MB_ICONWARNING);
      continue;
    }
    // The overwrite prompt applies to saving only; any answer but Yes asks again.
    if (!open && (r.flags & OFN_OVERWRITEPROMPT) && Exists(path, false) &&
        Ask(r, path, " 已存在。\n要替换它吗？", MB_YESNO | MB_ICONWARNING) != IDYES)
      continue;
    break;
  }
  if (path.size() + 1 > ofn->nMaxFile) {
    g_lastError = FNERR_BUFFERTOOSMALL;
    if (ofn->nMaxFile >= 2) {
      const size_t need = path.size() + 1;
      // The needed size is written into the first two bytes, low byte first: 300 gives 44 and 1.
      ofn->lpstrFile[0] = static_cast<char>(need & 0xFF);
      ofn->lpstrFile[1] = static_cast<char>((need >> 8) & 0xFF);
    }
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  ofn->nFilterIndex = index;
  const size_t name = NameStart(path), ext = ExtensionStart(path);
  ofn->nFileOffset = static_cast<WORD>(name);
  // With no extension, the offset points at the terminator.
  ofn->nFileExtension = static_cast<WORD>(ext == std::string::npos ? path.size() : ext);
  ofn->Flags &= ~static_cast<DWORD>(OFN_READONLY);
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
    const std::string title = path.substr(name);
    // The title is cut to fit its buffer and always terminated.
    const size_t n = std::min(title.size(), static_cast<size_t>(ofn->nMaxFileTitle - 1));
    std::memcpy(ofn->lpstrFileTitle, title.data(), n);
    ofn->lpstrFileTitle[n] = 0;
  }
  return TRUE;
}

}  // namespace

PlatformFileDialogDriver::~PlatformFileDialogDriver() = default;

PlatformFileDialogDriver* PlatformSetFileDialogDriver(PlatformFileDialogDriver* driver) {
  // The previous driver is returned so the caller can put it back.
  return g_filedialogDriver.exchange(driver);
}

// The object installs itself and restores the previous driver when destroyed, so nested ones must
// be destroyed in reverse order.
PlatformScriptedFileDialogs::PlatformScriptedFileDialogs() : m_previous(PlatformSetFileDialogDriver(this)) {}

PlatformScriptedFileDialogs::~PlatformScriptedFileDialogs() { PlatformSetFileDialogDriver(m_previous); }

BOOL PlatformScriptedFileDialogs::ChooseFile(const PlatformFileDialogRequest& request, std::string& path,
                                             DWORD& filterIndex) {
  // Every request is recorded, even after the script has run out.
  m_requests.push_back(request);
  if (m_script.empty()) return FALSE;
  const Step step = m_script.front();
  m_script.pop_front();
  if (!step.choose) return FALSE;
  path = step.path;
  // A step's filter index of 0 keeps the index that was offered.
  if (step.filterIndex != 0) filterIndex = step.filterIndex;
  return TRUE;
}

extern "C" {

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, TRUE); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, FALSE); }
DWORD CommDlgExtendedError() { return g_lastError; }

}  // extern "C"

// ---- CFileDialog -------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExt, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : m_ofn(), m_bOpenFileDialog(openFileDialog) {
  m_szFileName[0] = 0;
  m_szFileTitle[0] = 0;
  if (fileName != nullptr) {
    std::strncpy(m_szFileName, fileName, sizeof m_szFileName - 1);
    m_szFileName[sizeof m_szFileName - 1] = 0;
  }
  if (filter != nullptr) {
    m_strFilter = filter;
    // "Text|*.txt|" becomes "Text\0*.txt\0", and the added '\0' ends the list.
    for (char& c : m_strFilter)
      if (c == '|') c = 0;
    m_strFilter += '\0';  // the list always ends in an empty piece
  }
  if (defaultExt != nullptr) m_strDefExt = defaultExt;
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
  // lpstrFilter points into m_strFilter, so that string must not change while m_ofn is in use.
  m_ofn.lpstrFilter = filter != nullptr ? m_strFilter.c_str() : nullptr;
  m_ofn.nFilterIndex = 1;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof m_szFileName;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
  m_ofn.lpstrDefExt = defaultExt != nullptr ? m_strDefExt.c_str() : nullptr;
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
  const BOOL ok = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  // A cancelled or failed dialog leaves an empty path name.
  if (!ok) m_szFileName[0] = 0;
  return ok ? IDOK : IDCANCEL;
}

std::string CFileDialog::GetPathName() const { return m_ofn.lpstrFile != nullptr ? m_ofn.lpstrFile : ""; }

std::string CFileDialog::GetFileName() const {
  const std::string path = GetPathName();
  return path.substr(NameStart(path));
}

std::string CFileDialog::GetFileTitle() const {
  const std::string name = GetFileName();
  const size_t ext = ExtensionStart(name);
  // ext - 1 drops the dot: "a.b.kql" gives "a.b".
  return ext == std::string::npos ? name : name.substr(0, ext - 1);
}

std::string CFileDialog::GetFileExt() const {
  const std::string path = GetPathName();
  const size_t ext = ExtensionStart(path);
  return ext == std::string::npos ? std::string() : path.substr(ext);
}
