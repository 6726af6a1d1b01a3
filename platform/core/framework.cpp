// The framework's object model: run-time classes, message maps, command
// routing and update handlers, and the framework's texts and message boxes.
#include "platform/framework.h"

#include <unistd.h>

#include <mutex>
#include <new>

#include "platform/exception.h"
#include "platform/module.h"
#include "platform/stringtable.h"

// ---- Run-time classes ----------------------------------------------------------

CObject* CRuntimeClass::CreateObject() const {
  // A class without a creation function cannot be created, so it yields null.
  if (m_pfnCreateObject == nullptr) return nullptr;
  // An allocation failure becomes null, whether it is thrown as std::bad_alloc or as a
  // CMemoryException pointer (which is deleted here). Any other exception passes on to the caller.
  try {
    return m_pfnCreateObject();
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (CMemoryException* e) {
    e->Delete();
    return nullptr;
  }
}

// The walk goes from this class up through m_pBaseClass, so a class counts as derived from itself.
// A null base argument is never matched and gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

// CObject's record has no base, which ends every IsDerivedFrom walk. It has no creation function
// either, so CreateObject on it gives null.
CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

CObject::~CObject() = default;
CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
void CObject::Serialize(CArchive&) {}
// GetRuntimeClass is virtual, so the test starts from the object's own most-derived class.
BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

// ---- Command targets ---------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::~CCmdTarget() = default;

// The root of every map chain. It has no base map and holds only the end entry, so a lookup that
// reaches it finds nothing more.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches this map's entries, then each base map in turn, and returns the first hit. A class's
// own entry therefore hides a base entry for the same command. The ID range is inclusive: an entry
// for 100 to 103 takes 102.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
  for (; map != nullptr; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  // Commands and their update requests are both WM_COMMAND entries; the notification code tells
  // them apart.
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), WM_COMMAND, static_cast<UINT>(code), id);
  if (e == nullptr) return FALSE;
  // With handlerInfo, the caller only asks whether a handler exists. It receives the target and
  // the handler, and nothing is called.
  if (handlerInfo != nullptr) {
    handlerInfo->pTarget = this;
    handlerInfo->pmf = e->pfn;
    return TRUE;
  }
  // Each entry's handler was kept as AFX_PMSG from the type its signature
  // names; it is called as that type.
  switch (e->nSig) {
    case AfxSig_vv:
      (this->*(e->pfn))();
      return TRUE;
    case AfxSig_vw:
      (this->*AfxHandlerAs<void (CCmdTarget::*)(UINT)>(e->pfn))(id);
      return TRUE;
    case AfxSig_bw:
      return (this->*AfxHandlerAs<BOOL (CCmdTarget::*)(UINT)>(e->pfn))(id);
    case AfxSig_cmdui: {
      // An update entry needs the CCmdUI passed in extra; without it, the command is reported as
      // not handled.
      auto* ui = static_cast<CCmdUI*>(extra);
      if (ui == nullptr) return FALSE;
      // The handler may set m_bContinueRouting to let the request go on to other targets, in which
      // case FALSE is returned.
      ui->m_bContinueRouting = FALSE;
      (this->*AfxHandlerAs<void (CCmdTarget::*)(CCmdUI*)>(e->pfn))(ui);
      return !ui->m_bContinueRouting;
    }
    // Any other signature is reported as not handled.
    default:
      return FALSE;
  }
}

// ---- Command update ---------------------------------------------------------------

CCmdUI::~CCmdUI() = default;

void CCmdUI::Enable(BOOL on) {
  m_bEnabled = on ? TRUE : FALSE;
  // Records that a handler set the state; DoUpdate reads this to decide whether to apply its
  // default.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) { m_nCheck = check; }

void CCmdUI::SetRadio(BOOL on) {
  m_bRadio = on ? TRUE : FALSE;
  // A radio mark also sets the check state, 1 for on and 0 for off.
  m_nCheck = on ? 1 : 0;
}

void CCmdUI::SetText(LPCSTR text) { m_strText = text ? text : ""; }

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  // Separators and the like carry no command.
  if (target == nullptr || m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;
  // Cleared first, so that only an Enable call made by this update's own handler counts.
  m_bEnableChanged = FALSE;
  BOOL handled = target->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
  // When no handler set the state, the item is enabled only if some target has a command handler
  // for it. The query form of OnCmdMsg finds that handler without calling it.
  if (disableIfNoHandler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info = {nullptr, nullptr};
    Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  // The result tells whether an update handler took the request; it is not the enabled state.
  return handled;
}

// ---- Texts and message boxes --------------------------------------------------------

namespace {

// Entries are looked up by id through PlatformGetString once PLATFORM_STRING_TABLE registers them.
// %1 marks where AfxFormatString1 puts its argument.
const PlatformStringEntry kFrameworkStrings[] = {
    {AFX_IDS_UNTITLED, "无标题"},
    {AFX_IDP_INVALID_FILENAME, "无效的文件名。"},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "打开文档失败。"},
    {AFX_IDP_FAILED_TO_SAVE_DOC, "保存文档失败。"},
    {AFX_IDP_ASK_TO_SAVE, "是否保存对 %1 的更改？"},
    {AFX_IDP_FAILED_TO_CREATE_DOC, "建立空文档失败。"},
    {AFX_IDP_FAILED_INVALID_FORMAT, "文件 %1 的格式不正确。"},
    {AFX_IDP_FAILED_INVALID_PATH, "找不到 %1，请检查路径和文件名。"},
    {AFX_IDP_FAILED_DISK_FULL, "磁盘已满，无法写入 %1。"},
    {AFX_IDP_FAILED_ACCESS_READ, "无法读取 %1：访问被拒绝。"},
    {AFX_IDP_FAILED_ACCESS_WRITE, "无法写入 %1：访问被拒绝，文件可能是只读的。"},
    {AFX_IDP_FAILED_IO_ERROR_READ, "读取 %1 时出错。"},
    {AFX_IDP_FAILED_IO_ERROR_WRITE, "写入 %1 时出错。"},
    {AFX_IDP_FAILED_MEMORY_ALLOC, "内存不足。"},
    // The message pane's idle text, and the prompts of the framework's
    // commands (the status text, then the tool tip).
    {AFX_IDS_IDLEMESSAGE, "就绪"},
    {ID_FILE_NEW, "新建一个文档\n新建"},
    {ID_FILE_OPEN, "打开一个已有的文档\n打开"},
    {ID_FILE_CLOSE, "关闭当前文档\n关闭"},
    {ID_FILE_SAVE, "保存当前文档\n保存"},
    {ID_FILE_SAVE_AS, "用新的名字保存当前文档\n另存为"},
    {ID_FILE_PRINT_SETUP, "改变打印机和打印选项\n页面设置"},
    {ID_FILE_PRINT, "打印当前文档\n打印"},
    {ID_FILE_PRINT_PREVIEW, "显示整页的打印效果\n打印预览"},
    {0xE110, "打开这个文档"},  // the recent files
    {0xE111, "打开这个文档"},
    {0xE112, "打开这个文档"},
    {0xE113, "打开这个文档"},
    {0xE141, "退出程序，并提示保存文档\n退出"},
    {ID_EDIT_CLEAR, "删除选中的内容\n删除"},
    {ID_EDIT_COPY, "复制选中的内容到剪贴板\n复制"},
    {ID_EDIT_CUT, "剪切选中的内容到剪贴板\n剪切"},
    {ID_EDIT_FIND, "查找指定的文字\n查找"},
    {ID_EDIT_PASTE, "插入剪贴板的内容\n粘贴"},
    {ID_EDIT_REPLACE, "用另外的文字替换指定的文字\n替换"},
    {ID_EDIT_SELECT_ALL, "选择整个文档\n全选"},
    {ID_EDIT_UNDO, "撤消上一次操作\n撤消"},
    {ID_EDIT_REDO, "重做上一次撤消的操作\n重做"},
    {0xE800, "显示或隐藏工具栏\n工具栏"},
    {0xE801, "显示或隐藏状态栏\n状态栏"},
    // The status bar's key indicators.
    {0xE701, "大写"},
    {0xE702, "数字"},
    {0xE703, "滚动"},
};
PLATFORM_STRING_TABLE(kFrameworkStrings);

// The application's name.  Any thread, under g_appNameLock.
std::mutex g_appNameLock;
std::string& AppName() {
  // The string is never deleted, so the name stays usable even from other static destructors.
  static auto* name = new std::string();
  return *name;
}

std::string ProgramFileName() {
  char path[4096];
  // readlink does not end the text with a NUL, so only its n bytes are used. A failure gives an
  // empty name, and a longer path is cut to 4095 bytes.
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return std::string();
  std::string full(path, static_cast<size_t>(n));
  size_t slash = full.rfind('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

}  // namespace

std::string AfxLoadFrameworkString(UINT id) {
  // An id that no table holds gives an empty string.
  LPCSTR s = PlatformGetString(PLATFORM_THIS_MODULE(), id);
  return s ? std::string(s) : std::string();
}

void AfxFormatString1(std::string& out, UINT id, LPCSTR arg) {
  out = AfxLoadFrameworkString(id);
  // Only the first %1 is replaced, and a null argument leaves nothing in its place. For
  // AFX_IDP_FAILED_DISK_FULL with a.txt, the result reads 磁盘已满，无法写入 a.txt。
  size_t at = out.find("%1");
  if (at != std::string::npos) out.replace(at, 2, arg ? arg : "");
}

std::string AfxGetAppName() {
  std::lock_guard<std::mutex> g(g_appNameLock);
  // An empty name is filled from the program's file name, so setting an empty or null name brings
  // that default back on the next call.
  if (AppName().empty()) AppName() = ProgramFileName();
  return AppName();
}

void AfxSetAppName(LPCSTR name) {
  std::lock_guard<std::mutex> g(g_appNameLock);
  AppName() = name ? name : "";
}

int AfxMessageBox(LPCSTR text, UINT type, UINT) {
  std::string caption = AfxGetAppName();
  // The help id is not used. The caption is the application's name, and a null text shows as
  // empty.
  return MessageBoxA(nullptr, text ? text : "", caption.c_str(), type);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT helpId) {
  std::string text = AfxLoadFrameworkString(idPrompt);
  // A help id of -1 stands for the prompt's own id.
  return AfxMessageBox(text.c_str(), type, helpId == (UINT)-1 ? idPrompt : helpId);
}
