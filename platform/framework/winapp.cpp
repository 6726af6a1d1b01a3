// The application object: its command line, shell commands, document
// opening and recent-file list, its document templates, message loop,
// profile and printer.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include <unistd.h>

#include "docpath.h"
#include "platform/frame.h"
#include "platform/menu.h"
#include "platform/codepage.h"
#include "platform/msgloop.h"
#include "platform/print.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/wndmsg.h"
#include "position.h"
#include "wndstate.h"

// ---- The command line ----------------------------------------------------------------

namespace {

// The switch names IsKnownSwitch accepts, matched case-insensitively. An argument marked with '/'
// or '-' whose rest is not among them reaches ParseParam whole, marker included, as a plain
// parameter.
const char* const kKnownSwitches[] = {"Embedding", "Automation", "Regserver", "Unregserver",
                                      "Unregister", "p",          "pt",        "dde"};

// Compares through lstrcmpiA, so case is ignored: "/P" and "/p" both choose FilePrint.
bool SameName(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

}  // namespace

CCommandLineInfo::~CCommandLineInfo() = default;

// A null name is never a switch. Otherwise the name must equal one of kKnownSwitches apart from
// case.
BOOL CCommandLineInfo::IsKnownSwitch(LPCSTR name) {
  if (name == nullptr) return FALSE;
  for (const char* known : kKnownSwitches)
    if (lstrcmpiA(name, known) == 0) return TRUE;
  return FALSE;
}

// A null parameter counts as empty text. ParseLast runs after every parameter, but its rules act
// only when `last` is TRUE, so they see the state left by the whole command line.
void CCommandLineInfo::ParseParam(LPCSTR param, BOOL flag, BOOL last) {
  const std::string text = param ? param : "";
  if (flag)
    ParseFlag(text);
  else
    ParseNotFlag(text);
  ParseLast(last);
}

// Names not listed change nothing. Embedding and Automation only set their flags and hide the
// splash; they turn the shell command into FileNothing later, in ParseLast.
void CCommandLineInfo::ParseFlag(const std::string& name) {
  if (SameName(name, "pt")) {
    m_nShellCommand = FilePrintTo;
  } else if (SameName(name, "p")) {
    m_nShellCommand = FilePrint;
  } else if (SameName(name, "Unregserver") || SameName(name, "Unregister")) {
    m_nShellCommand = AppUnregister;
  } else if (SameName(name, "Regserver")) {
    m_nShellCommand = AppRegister;
  } else if (SameName(name, "dde")) {
    m_nShellCommand = FileDDE;
  } else if (SameName(name, "Embedding")) {
    m_bRunEmbedded = TRUE;
    m_bShowSplash = FALSE;
  } else if (SameName(name, "Automation")) {
    m_bRunAutomated = TRUE;
    m_bShowSplash = FALSE;
  }
}

// The first non-empty plain parameter is the file name. After /pt, the next three fill printer,
// driver and port in that order, and any further ones are dropped. For "/pt doc.txt P D Port":
// file doc.txt, printer P, driver D, port Port.
void CCommandLineInfo::ParseNotFlag(const std::string& param) {
  if (param.empty()) return;
  if (m_strFileName.empty())
    m_strFileName = param;
  else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty())
    m_strPrinterName = param;
  else if (m_nShellCommand == FilePrintTo && m_strDriverName.empty())
    m_strDriverName = param;
  else if (m_nShellCommand == FilePrintTo && m_strPortName.empty())
    m_strPortName = param;
}

// A file name with no shell command turns FileNew into FileOpen. Embedded or automated runs then
// override whatever command was chosen with FileNothing, because that check comes second.
void CCommandLineInfo::ParseLast(BOOL last) {
  if (!last) return;
  if (m_nShellCommand == FileNew && !m_strFileName.empty()) m_nShellCommand = FileOpen;
  if (m_bRunEmbedded || m_bRunAutomated) m_nShellCommand = FileNothing;
}

// Each argument is copied, and a null entry is kept as an empty string so the count stays argc.
// ParseCommandLine later skips empty entries.
void CWinApp::SetCommandLine(int argc, const char* const* argv) {
  m_args.clear();
  for (int i = 0; i < argc; ++i) m_args.emplace_back(argv[i] ? argv[i] : "");
}

// Empty arguments are dropped first, so the a[0] read below always has a character, and `last`
// means the last non-empty argument. The pointers stay valid because m_args is not changed during
// the loop.
void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  std::vector<const std::string*> args;
  for (const std::string& a : m_args)
    if (!a.empty()) args.push_back(&a);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = *args[i];
    const BOOL last = i + 1 == args.size();
    const bool marked = a[0] == '/' || a[0] == '-';
    // The marker is stripped only for a known switch. "-x" goes on as the plain parameter "-x" and
    // may become the file name.
    if (marked && CCommandLineInfo::IsKnownSwitch(a.c_str() + 1))
      info.ParseParam(a.c_str() + 1, TRUE, last);
    else
      info.ParseParam(a.c_str(), FALSE, last);
  }
  // With no usable argument, one empty plain parameter still delivers `last`, so ParseLast runs.
  // ParseNotFlag ignores the empty text.
  if (args.empty()) info.ParseParam("", FALSE, TRUE);
}

// TRUE lets the program go on to run. FALSE ends it, including after a shell print.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      // The command is routed first; OnFileNew runs only when no handler took ID_FILE_NEW. Success
      // is judged by whether a main window exists afterwards.
      if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr)) OnFileNew();
      return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(info.m_strFileName.c_str()) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
      // The document must open before printing. ID_FILE_PRINT_DIRECT makes CView::OnFilePrint set
      // m_bDirect, so DoPreparePrinting skips the print dialog and the current printer is used.
      // The printer named by /pt is made current first, and SendMessage prints before this
      // returns.
      if (OpenDocumentFile(info.m_strFileName.c_str()) == nullptr) return FALSE;
      if (info.m_nShellCommand == CCommandLineInfo::FilePrintTo && !info.m_strPrinterName.empty())
        PlatformSetCurrentPrinter(info.m_strPrinterName.c_str());
      if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
      return FALSE;  // printed from the shell: the program ends
    case CCommandLineInfo::FileNothing:
      return TRUE;
    default:  // registering, unregistering and DDE (which this system lacks) end the program
      return FALSE;
  }
}

// Only the first template is used, and only when it is a CSingleDocTemplate. An empty path is
// treated like null, which makes a new untitled document.
CDocument* CWinApp::OpenDocumentFile(LPCSTR path) {
  POSITION pos = GetFirstDocTemplatePosition();
  CDocTemplate* tmpl = pos ? GetNextDocTemplate(pos) : nullptr;
  auto* single = DYNAMIC_DOWNCAST(CSingleDocTemplate, tmpl);
  if (single == nullptr) return nullptr;
  return single->OpenDocumentFile(path && *path ? path : nullptr);
}

void CWinApp::OnFileNew() { OpenDocumentFile(nullptr); }

// Without a main window nothing happens. Otherwise WM_CLOSE is sent and handled before this
// returns.
void CWinApp::OnAppExit() {
  if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_CLOSE);
}

// ---- Profile key and recent files --------------------------------------------------------

namespace {
// Holds the recent-file entries File1 to FileN, where N is m_nMaxMRU.
const char kRecentSection[] = "Recent File List";
}

// A null or empty key is ignored and the earlier key kept. Once a key is set, every profile call
// goes to the registry.
void CWinApp::SetRegistryKey(LPCSTR key) {
  if (key == nullptr || *key == 0) return;
  m_strRegistryKey = key;
}

// Empty when no key is set. Key "Vendor" and app name "Editor" give "Software\Vendor\Editor"; an
// empty app name gives "...\App".
std::string CWinApp::GetAppRegistryKeyPath() const {
  if (m_strRegistryKey.empty()) return std::string();
  return "Software\\" + m_strRegistryKey + "\\" + (m_strAppName.empty() ? std::string("App") : m_strAppName);
}

namespace {

// The section's key under the application's, made when `create`; null when
// it is missing or cannot be made.  A section name holding '\\' would
// reach another key: none is given.
HKEY SectionKey(const std::string& appKey, LPCSTR section, bool create) {
  // The section must be non-empty and hold no backslash; otherwise null.
  if (section == nullptr || *section == 0 || std::strchr(section, '\\') != nullptr) return nullptr;
  const std::string path = appKey + "\\" + section;
  HKEY key = nullptr;
  // Creating opens with KEY_ALL_ACCESS and makes any missing part of the path; reading opens an
  // existing key for KEY_READ only. The caller must close a key this returns.
  const LSTATUS status = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                  nullptr, &key, nullptr)
                                : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
  return status == ERROR_SUCCESS ? key : nullptr;
}

}  // namespace

// This reads through PlatformRegistryGetDword without opening a key itself. A null entry or
// section, a backslash, or a failed read returns def as UINT: def -1 becomes 0xFFFFFFFF.
UINT CWinApp::RegistryGetInt(LPCSTR section, LPCSTR entry, int def) {
  DWORD value = 0;
  if (entry == nullptr || section == nullptr || std::strchr(section, '\\') != nullptr ||
      !PlatformRegistryGetDword(HKEY_CURRENT_USER, (GetAppRegistryKeyPath() + "\\" + section).c_str(), entry, value))
    return static_cast<UINT>(def);
  return value;
}

// The section key is created if missing. The value is stored as a DWORD, so -1 is stored as
// 0xFFFFFFFF. The key is closed on every path.
BOOL CWinApp::RegistryWriteInt(LPCSTR section, LPCSTR entry, int value) {
  HKEY key = SectionKey(GetAppRegistryKeyPath(), section, true);
  if (key == nullptr || entry == nullptr) {
    if (key) RegCloseKey(key);
    return FALSE;
  }
  const DWORD v = static_cast<DWORD>(value);
  const LSTATUS status = RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// A null def gives an empty string.
std::string CWinApp::RegistryGetString(LPCSTR section, LPCSTR entry, LPCSTR def) {
  std::string value;
  if (entry == nullptr || section == nullptr || std::strchr(section, '\\') != nullptr ||
      !PlatformRegistryGetString(HKEY_CURRENT_USER, (GetAppRegistryKeyPath() + "\\" + section).c_str(), entry,
                                 value))
    return def ? def : "";
  return value;
}

// There are three modes. A null entry deletes the whole section, a null value deletes one value,
// and otherwise a REG_SZ is written. Deleting something already missing counts as success.
BOOL CWinApp::RegistryWriteString(LPCSTR section, LPCSTR entry, LPCSTR value) {
  if (entry == nullptr) {  // the whole section goes
    if (section == nullptr || *section == 0 || std::strchr(section, '\\') != nullptr) return FALSE;
    const LSTATUS status = RegDeleteTreeA(HKEY_CURRENT_USER, (GetAppRegistryKeyPath() + "\\" + section).c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  }
  // The key is created only when writing. A deletion merely opens it.
  HKEY key = SectionKey(GetAppRegistryKeyPath(), section, value != nullptr);
  // A missing key while deleting means there is nothing to remove, which is TRUE if a section was
  // given. A key that cannot be made for a write gives FALSE.
  if (key == nullptr) return value == nullptr && section != nullptr;  // nothing to remove
  LSTATUS status;
  if (value == nullptr) {
    status = RegDeleteValueA(key, entry);
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  } else {
    // The length counts the terminating NUL.
    status = RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                            static_cast<DWORD>(std::strlen(value) + 1));
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// The count is capped at 16 to match the ID_FILE_MRU_FILE1 to FILE16 commands. Empty and repeated
// entries are skipped in order. File1 "a", File2 "", File3 "a", File4 "b" give {"a", "b"}.
void CWinApp::LoadStdProfileSettings(UINT maxMRU) {
  m_nMaxMRU = std::min<UINT>(maxMRU, 16);
  m_recentFiles.clear();
  for (UINT i = 1; i <= m_nMaxMRU; ++i) {
    const std::string entry = "File" + std::to_string(i);
    std::string path = GetProfileString(kRecentSection, entry.c_str(), "");
    if (path.empty() || std::find(m_recentFiles.begin(), m_recentFiles.end(), path) != m_recentFiles.end())
      continue;
    m_recentFiles.push_back(path);
  }
}

// Every slot up to m_nMaxMRU is written. Slots past the list's end get a null value, which in the
// registry deletes that value, so shortened lists leave no old entries to be read back.
void CWinApp::SaveStdProfileSettings() {
  for (UINT i = 1; i <= m_nMaxMRU; ++i) {
    const std::string entry = "File" + std::to_string(i);
    const bool has = i <= m_recentFiles.size();
    WriteProfileString(kRecentSection, entry.c_str(), has ? m_recentFiles[i - 1].c_str() : nullptr);
  }
}

// Nothing is recorded when the maximum is zero. The full path is moved to the front with any copy
// removed, the list is cut to the maximum, and it is saved at once.
void CWinApp::AddToRecentFileList(LPCSTR path) {
  if (m_nMaxMRU == 0 || path == nullptr || *path == 0) return;
  const std::string full = platform_doc::FullPath(path);
  m_recentFiles.erase(std::remove(m_recentFiles.begin(), m_recentFiles.end(), full), m_recentFiles.end());
  m_recentFiles.insert(m_recentFiles.begin(), full);
  if (m_recentFiles.size() > m_nMaxMRU) m_recentFiles.resize(m_nMaxMRU);
  SaveStdProfileSettings();
}

// An index out of range is ignored.
void CWinApp::RemoveFromRecentFileList(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_recentFiles.size()) return;
  m_recentFiles.erase(m_recentFiles.begin() + index);
  SaveStdProfileSettings();
}

// The command id maps to an index: ID_FILE_MRU_FILE1 + 2 opens the third entry. Out of range
// returns FALSE, while any valid index returns TRUE whether or not the open works. The path is
// copied because opening changes the list.
BOOL CWinApp::OnOpenRecentFile(UINT id) {
  const int index = static_cast<int>(id) - ID_FILE_MRU_FILE1;
  if (index < 0 || static_cast<size_t>(index) >= m_recentFiles.size()) return FALSE;
  const std::string path = m_recentFiles[static_cast<size_t>(index)];
  // A cancel at the question whether to save the open document leaves the
  // entry: its file was never tried.
  POSITION pos = GetFirstDocTemplatePosition();
  CDocTemplate* tmpl = pos ? GetNextDocTemplate(pos) : nullptr;
  auto* single = DYNAMIC_DOWNCAST(CSingleDocTemplate, tmpl);
  // The entry is dropped only when the open failed for a reason other than the refusal
  // LastOpenRefused reports.
  if (OpenDocumentFile(path.c_str()) == nullptr && !(single != nullptr && single->LastOpenRefused())) {
    // The list may have changed meanwhile: drop the entry by its path.
    auto it = std::find(m_recentFiles.begin(), m_recentFiles.end(), path);
    if (it != m_recentFiles.end()) RemoveFromRecentFileList(static_cast<int>(it - m_recentFiles.begin()));
  }
  return TRUE;
}

void CWinApp::OnRecentFileCommand(UINT id) { OnOpenRecentFile(id); }

// A file in the current directory is shown by name alone. For a file at the root, slash is 0 and
// max(slash, 1) compares "/" with the working directory.
std::string CWinApp::RecentFileMenuName(const std::string& path, size_t width) {
  const std::string name = platform_doc::FileNameOf(path);
  const size_t slash = path.rfind('/');
  char here[4096];
  if (slash != std::string::npos && getcwd(here, sizeof here) != nullptr &&
      path.substr(0, std::max<size_t>(slash, 1)) == here)
    return name;
  // Otherwise the whole path is shown if it fits. Only then are leading folders dropped one at a
  // time.
  if (path.size() <= width) return path;
  if (slash == std::string::npos) return name;
  // The root stays; the folders after it go from the first on.
  const std::string root = path[0] == '/' ? "/" : "";
  for (size_t from = root.size(); from < slash;) {
    const size_t next = path.find('/', from);
    if (next == std::string::npos || next >= slash) break;
    from = next + 1;
    // For "/home/u/docs/a.txt" (18) with width 15: "/.../u/docs/a.txt" is 17, too long, then
    // "/.../docs/a.txt" is 15 and is returned.
    const std::string shortened = root + "..." + path.substr(next);
    if (shortened.size() <= width) return shortened;
  }
  const std::string least = root + ".../" + name;
  // If even ".../name" is too wide, the bare name is used whatever its length.
  return least.size() <= width ? least : name;
}

// Without a menu, or for any id but FILE1, this only enables the item and sets its text. FILE1
// inside a menu rebuilds all the entries in place.
void CWinApp::OnUpdateRecentFileMenu(CCmdUI* cmdUI) {
  const UINT index = cmdUI->m_nID - ID_FILE_MRU_FILE1;
  const bool has = index < m_recentFiles.size();
  HMENU menu = cmdUI->m_hMenu;
  if (menu == nullptr || cmdUI->m_nID != ID_FILE_MRU_FILE1) {
    cmdUI->Enable(has);
    if (has) cmdUI->SetText(m_recentFiles[index].c_str());
    return;
  }
  // The placeholder's text, up to 255 characters, is captured once and shown again whenever the
  // list is empty.
  if (m_strRecentPlaceholder.empty()) {
    char text[256] = "";
    ::GetMenuStringA(menu, cmdUI->m_nIndex, text, sizeof text, MF_BYPOSITION);
    m_strRecentPlaceholder = text;
  }
  // The entries shown last time go; the list as it is now takes their place.
  for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE16; ++id) ::DeleteMenu(menu, id, MF_BYCOMMAND);
  // The loop above also removed the placeholder, which carries ID_FILE_MRU_FILE1, so the entries
  // go where it stood.
  const UINT at = cmdUI->m_nIndex;
  if (m_recentFiles.empty()) {
    ::InsertMenuA(menu, at, MF_BYPOSITION | MF_STRING, ID_FILE_MRU_FILE1, m_strRecentPlaceholder.c_str());
  }
  for (size_t i = 0; i < m_recentFiles.size(); ++i) {
    std::string shown;
    // Each '&' is doubled so it shows literally instead of marking an accelerator.
    for (char c : RecentFileMenuName(m_recentFiles[i])) shown += c == '&' ? std::string("&&") : std::string(1, c);
    const std::string number = std::to_string(i + 1);
    // The first nine entries get mnemonics "&1" to "&9"; later ones get a plain number, such as
    // "10 a.txt".
    const std::string text = (i < 9 ? "&" + number : number) + " " + shown;
    ::InsertMenuA(menu, at + static_cast<UINT>(i), MF_BYPOSITION | MF_STRING,
                  ID_FILE_MRU_FILE1 + static_cast<UINT>(i), text.c_str());
  }
  cmdUI->Enable(has);
  // The index moves to the last inserted item, so a walk by m_nIndex resumes past the new entries.
  // Four files at position 2 give 5; an empty list counts its one placeholder. The maximum is
  // reread because the item count changed.
  cmdUI->m_nIndex = at + static_cast<UINT>(std::max<size_t>(m_recentFiles.size(), 1)) - 1;
  cmdUI->m_nIndexMax = static_cast<UINT>(std::max(::GetMenuItemCount(menu), 0));
}

// Routes the recent-file range, print setup and exit to the application.
BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnRecentFileCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnUpdateRecentFileMenu)
ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

// ---- The single document's opening ----------------------------------------------------

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible) {
  // There is only one document. The existing one is reused once its user has settled any unsaved
  // changes; otherwise a document and a frame are created. m_bOpenRefused is reset on each call
  // and set only by that refusal.
  CDocument* doc = m_pOnlyDoc;
  CFrameWnd* frame = nullptr;
  bool created = false;
  BOOL wasModified = FALSE;
  m_bOpenRefused = FALSE;
  if (doc != nullptr) {
    if (!doc->SaveModified()) {
      m_bOpenRefused = TRUE;
      return nullptr;
    }
    // Remembered so the flag can be restored if the open fails without touching the document.
    wasModified = doc->IsModified();
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    // The frame is taken from the document's first view; a document without a view gives null.
    frame = view ? view->GetParentFrame() : nullptr;
  } else {
    doc = CreateNewDocument();
    if (doc == nullptr) {
      AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
      return nullptr;
    }
    created = true;
    frame = CreateNewFrame(doc, nullptr);
    if (frame == nullptr) {
      AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
      // A view that joined the document and went with the frame took an
      // auto-delete document with it; one still listed is deleted here.
      if (m_pOnlyDoc == doc) delete doc;
      return nullptr;
    }
  }
  // A null path makes the document new and untitled. If that fails, a newly made frame is
  // destroyed, which also ends its document.
  if (path == nullptr) {
    doc->SetTitle(AfxLoadFrameworkString(AFX_IDS_UNTITLED).c_str());
    if (!doc->OnNewDocument()) {
      if (created) frame->DestroyWindow();
      return nullptr;
    }
  } else {
    // A reused document still modified here was kept so by its user (No at
    // the question): the flag starts clear, so that after a failure it tells
    // whether the open itself touched the document.
    if (!created) doc->SetModifiedFlag(FALSE);
    if (!doc->OnOpenDocument(path)) {
      if (created) {
        frame->DestroyWindow();  // the document goes with its last view
      } else if (!doc->IsModified()) {
        doc->SetModifiedFlag(wasModified);  // the open failed before it touched the document
      } else {
        // The open changed the reused document before it failed: it becomes
        // an empty untitled one.
        doc->SetTitle(AfxLoadFrameworkString(AFX_IDS_UNTITLED).c_str());
        doc->OnNewDocument();
      }
      return nullptr;
    }
    // The path is recorded only after a successful open.
    doc->SetPathName(path);
  }
  // The new frame becomes main window only when the application of the document class's module has
  // none yet.
  CWinApp* app = PlatformModuleApp(PlatformModuleOf(doc->GetRuntimeClass()));
  if (created && app != nullptr && app->m_pMainWnd == nullptr) app->m_pMainWnd = frame;
  InitialUpdateFrame(frame, doc, makeVisible);
  return doc;
}

// ---- The application object ----------------------------------------------------------

namespace {

// Guards Apps() and the m_pMainWnd writes in ForgetMainWindow.
std::mutex g_appLock;
// Each module's application objects in the order they were made; the last
// is the module's.
// Any thread, under g_appLock.
std::map<HINSTANCE, std::vector<CWinApp*>>& Apps() {
  // The map lives on the heap and is never destroyed, so application objects torn down late can
  // still unregister.
  static auto* apps = new std::map<HINSTANCE, std::vector<CWinApp*>>();
  return *apps;
}

}  // namespace

// Returns the module's newest application object, or null when there is none.
CWinApp* PlatformModuleApp(HINSTANCE module) {
  std::lock_guard<std::mutex> g(g_appLock);
  auto found = Apps().find(module);
  return found == Apps().end() || found->second.empty() ? nullptr : found->second.back();
}

namespace platform_wnd {

// Clears m_pMainWnd in every registered application, of every module, that points at `window`.
void ForgetMainWindow(CWnd* window) {
  std::lock_guard<std::mutex> g(g_appLock);
  for (auto& module : Apps())
    for (CWinApp* app : module.second)
      if (app->m_pMainWnd == window) app->m_pMainWnd = nullptr;
}

}  // namespace platform_wnd

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp::CWinApp(LPCSTR appName, HINSTANCE module)
    : m_hInstance(module), m_strAppName(appName ? appName : ""), m_strProfileName(PlatformProfileNameOf(module)) {
  // Registration makes this object the module's application until a later one is constructed.
  std::lock_guard<std::mutex> g(g_appLock);
  Apps()[module].push_back(this);
}

// The object leaves its module's list, then deletes every template handed to AddDocTemplate, which
// therefore takes ownership.
CWinApp::~CWinApp() {
  {
    std::lock_guard<std::mutex> g(g_appLock);
    std::vector<CWinApp*>& apps = Apps()[m_hInstance];
    apps.erase(std::remove(apps.begin(), apps.end(), this), apps.end());
  }
  for (CDocTemplate* tmpl : m_templates) delete tmpl;
}

// Null and repeated templates are ignored, so each is deleted once.
void CWinApp::AddDocTemplate(CDocTemplate* tmpl) {
  if (tmpl != nullptr && std::find(m_templates.begin(), m_templates.end(), tmpl) == m_templates.end())
    m_templates.push_back(tmpl);
}

// Positions are index + 1. With two templates, First gives 1; Next returns the first and sets 2,
// then returns the second and sets null.
POSITION CWinApp::GetFirstDocTemplatePosition() const { return platform_pos::First(m_templates); }

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const { return platform_pos::Next(m_templates, pos); }

// ---- The application's message loop ----------------------------------------------------

int CWinApp::Run() {
  // OnIdle runs once each time the queue is found empty after a message; the flag stops repeats
  // while GetMessageA waits. The loop ends on WM_QUIT and returns its wParam.
  MSG msg;
  bool idle = true;
  for (;;) {
    if (idle && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      OnIdle(0);
      idle = false;
    }
    if (!GetMessageA(&msg, nullptr, 0, 0)) break;
    PlatformRouteMessage(&msg);
    idle = true;
  }
  return static_cast<int>(msg.wParam);
}

// This skips a main window that is missing, gone or being destroyed. The window is checked again
// because WM_IDLEUPDATECMDUI handlers may destroy it.
BOOL CWinApp::OnIdle(LONG) {
  CWnd* main = GetMainWnd();
  if (main == nullptr || !IsWindow(main->GetSafeHwnd()) || main->IsBeingDestroyed()) return FALSE;
  main->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  if (IsWindow(main->GetSafeHwnd())) PlatformSendIdleUpdate(main);
  return FALSE;
}

BOOL CWinApp::PumpMessage() { return PlatformPumpMessage(); }

// ---- The application's profile ------------------------------------------------------------

std::string CWinApp::GetProfilePath() const {
  // With no profile folder the path is empty.
  const std::string folder = PlatformProfileFolder();
  return folder.empty() ? std::string() : folder + "/" + m_strProfileName;
}

// With a registry key (SetRegistryKey) the settings live in the registry.
UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int def) {
  // The registry is used only once SetRegistryKey has set a key; otherwise the profile file is
  // used.
  if (!m_strRegistryKey.empty()) return RegistryGetInt(section, entry, def);
  return static_cast<UINT>(PlatformProfileGetInt(GetProfilePath(), section, entry, def));
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value) {
  if (!m_strRegistryKey.empty()) return RegistryWriteInt(section, entry, value);
  // In the file, integers are stored as decimal text.
  return PlatformProfileWrite(GetProfilePath(), section, entry, std::to_string(value).c_str());
}

std::string CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR def) {
  if (!m_strRegistryKey.empty()) return RegistryGetString(section, entry, def);
  return PlatformProfileGetString(GetProfilePath(), section, entry, def);
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
  if (!m_strRegistryKey.empty()) return RegistryWriteString(section, entry, value);
  return PlatformProfileWrite(GetProfilePath(), section, entry, value);
}

// ---- The application's printer ----

BOOL CWinApp::CreatePrinterDC(CDC& dc) {
  // A DC that already holds a handle is refused rather than replaced. Otherwise the current
  // printer's DC is attached.
  if (dc.GetSafeHdc()) return FALSE;
  return dc.Attach(PlatformCreatePrinterDC(nullptr));
}

// The dialog's result is not used.
void CWinApp::OnFilePrintSetup() {
  CPrintDialog dialog(TRUE, m_pMainWnd);
  dialog.DoModal();
}
