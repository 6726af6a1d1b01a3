// Frame windows and document templates (the application objects of the
// modules are winapp.cpp's).
#include "platform/frame.h"

#include <algorithm>

#include <sys/stat.h>

#include "menuwindow.h"
#include "platform/stringtable.h"
#include "platform/statusbar.h"
#include "position.h"
#include "wndstate.h"

namespace {

// Sends every view among the window's descendants its initial update.
void InitialUpdateViews(CWnd* window) {
  const std::vector<CWnd*> children = window->GetChildren();  // a view may add or remove windows
  for (CWnd* child : children) {
    if (CView* view = DYNAMIC_DOWNCAST(CView, child)) view->OnInitialUpdate();
    // The recursion reaches views nested anywhere below the window, depth first, so a view is
    // updated before any views inside it.
    InitialUpdateViews(child);
  }
}

}  // namespace

// The search starts at the parent, so a frame never finds itself; the result is null when no
// ancestor is a frame.
CFrameWnd* CWnd::GetParentFrame() const {
  for (CWnd* w = m_pParent; w != nullptr; w = w->GetParent())
    if (CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, w)) return frame;
  return nullptr;
}

// ---- Templates --------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocTemplate::CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {}

CDocTemplate::~CDocTemplate() = default;

// This only points the document back at this template; the base class keeps no list of its
// documents.
void CDocTemplate::AddDocument(CDocument* doc) { doc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* doc) {
  // The check keeps a document that has since been linked to another template from losing that
  // link.
  if (doc->m_pDocTemplate == this) doc->m_pDocTemplate = nullptr;
}

// Documents come from the runtime class's CreateObject. An object of the wrong class is deleted
// and null is returned, so a caller gets either null or a document linked to this template.
CDocument* CDocTemplate::CreateNewDocument() {
  if (m_pDocClass == nullptr) return nullptr;
  CObject* object = m_pDocClass->CreateObject();
  CDocument* doc = DYNAMIC_DOWNCAST(CDocument, object);
  if (doc == nullptr) {
    delete object;
    return nullptr;
  }
  AddDocument(doc);
  return doc;
}

// Fills the context that frame creation passes down to OnCreateClient and CreateView: the view
// class, the document, this template and another frame. The frame deletes itself, so the caller
// must never delete it, whether LoadFrame succeeds or fails.
CFrameWnd* CDocTemplate::NewFrameObject(CDocument* doc, CFrameWnd* other, CCreateContext& context) {
  if (m_pFrameClass == nullptr) return nullptr;
  context = CCreateContext();
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = doc;
  context.m_pNewDocTemplate = this;
  context.m_pCurrentFrame = other;
  CObject* object = m_pFrameClass->CreateObject();
  CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, object);
  if (frame == nullptr) {
    delete object;
    return nullptr;
  }
  frame->m_bAutoDelete = TRUE;
  return frame;
}

// Returns a frame whose view is already built, or null. InitialUpdateFrame is still needed to show
// the frame and to give its views their initial update.
CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other) {
  CCreateContext context;
  CFrameWnd* frame = NewFrameObject(doc, other, context);
  // A frame that fails to be made has deleted itself.
  if (frame == nullptr || !frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW, nullptr, &context)) return nullptr;
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
  if (frame != nullptr) frame->InitialUpdateFrame(doc, makeVisible);
}

IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                       CRuntimeClass* viewClass)
    : CDocTemplate(resourceId, docClass, frameClass, viewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  // Unlinks the sole document so that it does not keep pointing at a destroyed template.
  if (m_pOnlyDoc != nullptr) CDocTemplate::RemoveDocument(m_pOnlyDoc);
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
  // Position 0 stands for the sole document; null means the template has no document.
  return m_pOnlyDoc == nullptr ? nullptr : platform_pos::PositionOf(0);
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& pos) const {
  // Any position other than the first gives null, and pos always becomes null, so an iteration
  // visits at most one document.
  CDocument* doc = pos == platform_pos::PositionOf(0) ? m_pOnlyDoc : nullptr;
  pos = nullptr;
  return doc;
}

void CSingleDocTemplate::AddDocument(CDocument* doc) {
  // A second document is ignored rather than replacing the first; the old one must be removed
  // before another can be added.
  if (doc == nullptr || m_pOnlyDoc != nullptr) return;
  CDocTemplate::AddDocument(doc);
  m_pOnlyDoc = doc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* doc) {
  if (doc == nullptr || doc != m_pOnlyDoc) return;
  CDocTemplate::RemoveDocument(doc);
  m_pOnlyDoc = nullptr;
}

// ---- Frames ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
ON_MESSAGE(WM_CLOSE, OnCloseMessage)
ON_MESSAGE(WM_GETMINMAXINFO, OnMinMaxMessage)
ON_MESSAGE(WM_DROPFILES, OnDropFilesMessage)
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMessage)
ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMessage)
ON_MESSAGE(WM_MENUSELECT, OnMenuSelectMessage)
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageStringMessage)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUIMessage)
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCSTR,
                       DWORD exStyle, CCreateContext* context) {
  // Only left is tested for CW_USEDEFAULT, so rectDefault becomes a 640 by 480 window at the
  // origin.
  const RECT r = rect.left == CW_USEDEFAULT ? RECT{0, 0, 640, 480} : rect;
  // The CREATESTRUCTA fields in order are params, instance, menu, parent, cy, cx, y, x, style,
  // name, class and extended style. With r = {0,0,640,480}, cy is 480 and cx is 640.
  CREATESTRUCTA cs{context, nullptr, nullptr, parent ? parent->GetSafeHwnd() : nullptr,
                   static_cast<int>(r.bottom - r.top), static_cast<int>(r.right - r.left), static_cast<int>(r.top),
                   static_cast<int>(r.left), static_cast<LONG>(style), title, className ? className : "Frame",
                   exStyle};
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();  // a frame the framework made goes as it would when destroyed
    return FALSE;
  }
  // The rectangle is rebuilt from cs, so changes that PreCreateWindow makes to position, size,
  // style or class take effect. The extended style is kept here because the CWnd::Create call does
  // not take one.
  m_dwExStyle = cs.dwExStyle;
  return CWnd::Create(cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style),
                      RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy}, parent, 0, context);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // Every frame gets a sunken client edge unless a subclass overrides this method.
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  return TRUE;
}

// Commands go first to the active view, then to the frame's own map, then to the application of
// the frame's module; the first handler that takes the command ends the routing.
BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  if (m_pViewActive != nullptr && m_pViewActive->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  CWinApp* app = PlatformModuleApp(PlatformModuleOf(GetRuntimeClass()));
  return app != nullptr && app->OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CFrameWnd::DockControlBar(CControlBar* bar) {
  if (bar == nullptr) return FALSE;
  // Only the sides that both the bar and the frame allow count, and the first of top, bottom, left
  // and right is chosen. For example, a bar allowing bottom and left, on a frame that allows every
  // side, docks at the bottom.
  const DWORD sides = bar->GetDockingStyle() & m_dwDockStyle;
  bar->m_bDocked = FALSE;
  for (DWORD side : {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT}) {
    if (sides & side) {
      // Every alignment bit is cleared before the chosen one is set, so a bar never holds two
      // sides. A bar with no shared side stays undocked and gets FALSE.
      bar->m_dwBarStyle = (bar->m_dwBarStyle & ~static_cast<DWORD>(CBRS_ALIGN_ANY)) | side;
      bar->m_bDocked = TRUE;
      break;
    }
  }
  RecalcLayout();
  return bar->m_bDocked;
}

// The last argument is ignored and the layout is redone at once. A bar that has no window is left
// alone.
void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL) {
  if (bar == nullptr || bar->GetSafeHwnd() == nullptr) return;
  bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
  RecalcLayout();
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* cmdUI) {
  int key = 0;
  switch (cmdUI->m_nID) {
    case ID_INDICATOR_CAPS: key = VK_CAPITAL; break;
    case ID_INDICATOR_NUM: key = VK_NUMLOCK; break;
    case ID_INDICATOR_SCRL: key = VK_SCROLL; break;
    // An id inside the range that is not one of these three is left for other handlers.
    default: cmdUI->ContinueRouting(); return;
  }
  // The low bit of GetKeyState is the toggle state, so the indicator is enabled while that lock is
  // on.
  cmdUI->Enable((GetKeyState(key) & 1) != 0);
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  // One resource id names the help context, the title string, the menu and the accelerators.
  m_nIDHelp = resourceId;
  const HINSTANCE module = PlatformModuleOf(GetRuntimeClass());
  if (LPCSTR text = PlatformGetString(module, resourceId)) {
    const std::string all = text;
    // The title is the text up to the first newline. Text without a newline is used whole, because
    // npos makes substr take everything.
    m_strTitle = all.substr(0, all.find('\n'));
  }
  // The menu is loaded before Create but stored in m_hMenu only once creation succeeds; after
  // that, OnDestroy destroys it.
  HMENU menu = ::LoadMenuA(module, MAKEINTRESOURCEA(resourceId));
  m_hAccelTable = ::LoadAcceleratorsA(module, MAKEINTRESOURCEA(resourceId));
  // A frame that fails to be made may have deleted itself: nothing of it is
  // touched afterwards.
  if (!Create(nullptr, m_strTitle.c_str(), style, rectDefault, parent, nullptr, 0, context)) {
    if (menu != nullptr) ::DestroyMenu(menu);
    return FALSE;
  }
  m_hMenu = menu;
  return TRUE;
}

void CFrameWnd::OnSetFocus(CWnd* oldWnd) {
  CWnd::OnSetFocus(oldWnd);
  // Focus given to the frame is passed on to the active view, if that view has a window.
  if (m_pViewActive != nullptr && m_pViewActive->GetSafeHwnd() != nullptr) m_pViewActive->SetFocus();
}

// Only the stored handle is swapped. The old handle is returned without being destroyed, so the
// caller then owns it.
HMENU CFrameWnd::SetMenu(HMENU menu) {
  HMENU old = m_hMenu;
  m_hMenu = menu;
  return old;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL) {
  if (GetParent() != nullptr) return;  // a frame inside another window keeps its text
  CDocument* doc = GetActiveDocument();
  // For example, document "a.txt" and frame title "Editor" give "a.txt - Editor". An untitled or
  // absent document leaves just "Editor".
  if (doc != nullptr && !doc->GetTitle().empty())
    SetWindowText((doc->GetTitle() + " - " + m_strTitle).c_str());
  else
    SetWindowText(m_strTitle.c_str());
}

namespace {

// A menu item's state as update handlers set it.
class MenuItemCmdUI : public CCmdUI {
 public:
  // Each update changes both the CCmdUI state and the real menu item. Enable and check find the
  // item by command id.
  explicit MenuItemCmdUI(HMENU menu) { m_hMenu = menu; }
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    ::EnableMenuItem(m_hMenu, m_nID, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  }
  void SetCheck(int check) override {
    CCmdUI::SetCheck(check);
    ::CheckMenuItem(m_hMenu, m_nID, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
  }
  // The item keeps its id and its grayed and checked states.
  void SetText(LPCSTR text) override {
    CCmdUI::SetText(text);
    // The item is found by position because ModifyMenu replaces the whole item. A state of -1
    // means there is no item at that index. Pop-ups and separators are left unchanged.
    const UINT state = ::GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION);
    if (state == static_cast<UINT>(-1) || (state & (MF_POPUP | MF_SEPARATOR))) return;
    ::ModifyMenuA(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)),
                  m_nID, m_strText.c_str());
  }
};

}  // namespace

void CFrameWnd::OnInitMenuPopup(HMENU popup) {
  // A failed count of -1 becomes zero, so the loop does nothing.
  UINT count = static_cast<UINT>(std::max(::GetMenuItemCount(popup), 0));
  for (UINT i = 0; i < count; ++i) {
    const UINT id = ::GetMenuItemID(popup, static_cast<int>(i));
    if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators and pop-ups
    MenuItemCmdUI ui(popup);
    ui.m_nID = id;
    ui.m_nIndex = i;
    ui.m_nIndexMax = count;
    ui.DoUpdate(this, TRUE);
    // A handler may have changed the items (the recent-file list does).
    i = ui.m_nIndex;
    // The loop goes on from whatever index the handler left, and never past the menu's present
    // count. For example, a handler that inserts items and moves m_nIndex past them makes the loop
    // skip those items.
    count = std::min(ui.m_nIndexMax, static_cast<UINT>(std::max(::GetMenuItemCount(popup), 0)));
  }
}

LRESULT CFrameWnd::OnInitMenuPopupMessage(WPARAM wParam, LPARAM) {
  OnInitMenuPopup(reinterpret_cast<HMENU>(wParam));
  return 0;
}

LRESULT CFrameWnd::OnSysCommandMessage(WPARAM wParam, LPARAM lParam) {
  // The system uses the low four bits of a system command, so they are masked off before
  // comparing.
  switch (wParam & 0xFFF0) {
    case SC_KEYMENU:
      platform_menu::TrackBar(GetSafeHwnd(), -1, static_cast<UINT>(lParam));
      return 0;
    case SC_MOUSEMENU:
      platform_menu::TrackBar(GetSafeHwnd(), static_cast<int>(lParam), 0);
      return 0;
    default:
      return Default();
  }
}

std::string CFrameWnd::GetMessageString(UINT id) const {
  // Id 0 means there is no prompt. The module's own strings are tried first, then the framework's,
  // and only the part before the first newline is shown as status text.
  if (id == 0) return std::string();
  LPCSTR own = PlatformGetString(PlatformModuleOf(GetRuntimeClass()), id);
  std::string text = own != nullptr ? std::string(own) : AfxLoadFrameworkString(id);
  const size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

// The message bar is the child with the status bar id, and only if it is a CStatusBar. Otherwise
// the result is null, which makes SetMessageText do nothing.
CStatusBar* CFrameWnd::GetMessageBar() const { return DYNAMIC_DOWNCAST(CStatusBar, GetDlgItem(AFX_IDW_STATUS_BAR)); }

void CFrameWnd::SetMessageText(LPCSTR text) {
  if (CStatusBar* bar = GetMessageBar()) bar->SetPaneText(0, text, TRUE);
}

void CFrameWnd::SetMessageText(UINT id) {
  // Remembering the id lets idle processing skip setting the same text again.
  m_nIDLastMessage = id;
  SetMessageText(GetMessageString(id).c_str());
}

LRESULT CFrameWnd::OnMenuSelectMessage(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), flags = HIWORD(wParam);
  if (flags == 0xFFFF && lParam == 0) {
    m_nIDTracking = AFX_IDS_IDLEMESSAGE;  // the menus closed
  } else if (flags & (MF_POPUP | MF_SEPARATOR)) {
    m_nIDTracking = 0;  // a pop-up or a separator has no prompt
  } else {
    m_nIDTracking = id;
  }
  // The message is sent rather than posted, so the status text changes at once while the menu is
  // still open.
  SendMessage(WM_SETMESSAGESTRING, m_nIDTracking, 0);
  return 0;
}

LRESULT CFrameWnd::OnSetMessageStringMessage(WPARAM wParam, LPARAM lParam) {
  if (lParam != 0) {
    // Literal text has no id, so the last id is cleared. The next idle pass then puts back the
    // prompt of m_nIDTracking, unless that id is also 0.
    m_nIDLastMessage = 0;
    SetMessageText(reinterpret_cast<LPCSTR>(lParam));
  } else {
    SetMessageText(static_cast<UINT>(wParam));
  }
  return 0;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUIMessage(WPARAM, LPARAM) {
  // The text is refreshed only when the tracked id differs from the one shown, so idle passes do
  // nothing once the two agree.
  if (GetMessageBar() != nullptr && m_nIDTracking != m_nIDLastMessage) SetMessageText(m_nIDTracking);
  return 0;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  // Accelerators are tried on key-down messages only. A match is used up here; anything else goes
  // to the base class.
  if (msg != nullptr && m_hAccelTable != nullptr && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) &&
      ::TranslateAcceleratorA(GetSafeHwnd(), m_hAccelTable, msg))
    return TRUE;
  return CWnd::PreTranslateMessage(msg);
}

LRESULT CFrameWnd::OnCloseMessage(WPARAM, LPARAM) {
  CDocument* doc = GetActiveDocument();
  // If SaveModified returns FALSE, the close is cancelled and the window stays open.
  if (doc != nullptr && !doc->SaveModified()) return 0;
  return Default();  // may delete this frame
}

LRESULT CFrameWnd::OnMinMaxMessage(WPARAM, LPARAM lParam) {
  OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
  return 0;
}

LRESULT CFrameWnd::OnDropFilesMessage(WPARAM wParam, LPARAM) {
  OnDropFiles(reinterpret_cast<HDROP>(wParam));
  return 0;
}

void CFrameWnd::OnDropFiles(HDROP drop) {
  std::vector<std::string> names;
  // Index 0xFFFFFFFF asks for the number of files. With a null buffer, the call gives the length
  // of a name without its terminator.
  const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::string name(::DragQueryFileA(drop, i, nullptr, 0), '\0');
    if (name.empty()) continue;
    ::DragQueryFileA(drop, i, &name[0], static_cast<UINT>(name.size() + 1));
    names.push_back(name);
  }
  ::DragFinish(drop);
  // The names are copied before this point because DragFinish frees the drop handle.
  CWinApp* app = PlatformModuleApp(PlatformModuleOf(GetRuntimeClass()));
  if (app == nullptr) return;
  for (const std::string& name : names) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // folders and missing names
    app->OpenDocumentFile(name.c_str());
  }
}

// The view-menu command ids are also the bars' control ids. A bar is found whether it is shown or
// hidden.
CControlBar* CFrameWnd::BarOf(UINT id) const {
  for (CWnd* child : GetChildren())
    if (CControlBar* bar = DYNAMIC_DOWNCAST(CControlBar, child))
      if (static_cast<UINT>(bar->GetDlgCtrlID()) == id) return bar;
  return nullptr;
}

BOOL CFrameWnd::OnBarCheck(UINT id) {
  CControlBar* bar = BarOf(id);
  if (bar == nullptr) return FALSE;
  // This toggles the bar: a hidden bar is shown and a shown one is hidden. FALSE, when there is no
  // such bar, lets the command go on routing.
  ShowControlBar(bar, (bar->GetStyle() & WS_VISIBLE) == 0, FALSE);
  return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* cmdUI) {
  CControlBar* bar = BarOf(cmdUI->m_nID);
  if (bar == nullptr) {
    cmdUI->ContinueRouting();
    return;
  }
  cmdUI->SetCheck((bar->GetStyle() & WS_VISIBLE) != 0);
}

void CFrameWnd::OnDestroy() {
  // The handle is cleared after the menu is destroyed, so a later destroy never frees it twice.
  if (m_hMenu != nullptr) ::DestroyMenu(m_hMenu);
  m_hMenu = nullptr;
  CWnd::OnDestroy();
}

int CFrameWnd::OnCreate(LPCREATESTRUCT create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  // The create structure's parameter is read as the CCreateContext that was given to creation.
  auto* context = create ? static_cast<CCreateContext*>(create->lpCreateParams) : nullptr;
  // Without a view class the client area stays empty and creation still succeeds. A view that
  // fails to build fails the whole frame.
  if (!OnCreateClient(create, context)) return -1;
  // The layout runs once the view exists, so the view fills the space the bars leave.
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  if (context == nullptr || context->m_pNewViewClass == nullptr) return TRUE;
  return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  if (context == nullptr || context->m_pNewViewClass == nullptr) return nullptr;
  CObject* object = context->m_pNewViewClass->CreateObject();
  CWnd* view = DYNAMIC_DOWNCAST(CWnd, object);
  if (view == nullptr) {
    delete object;
    return nullptr;
  }
  // This is set before Create so that a view which fails deletes itself. The control id lets
  // GetDlgItem find the pane later.
  view->m_bAutoDelete = TRUE;
  // A view whose creation fails has deleted itself.
  if (!view->Create("View", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{0, 0, 0, 0}, this, id, context))
    return nullptr;
  return view;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
  // Only the pointer is stored. Focus moves only when notify is set.
  m_pViewActive = view;
  if (notify && view != nullptr) view->SetFocus();
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible) {
  // A frame with no active view takes the first pane as its view if that pane is a view, without
  // moving focus yet.
  if (m_pViewActive == nullptr) {
    if (CView* view = DYNAMIC_DOWNCAST(CView, GetDlgItem(AFX_IDW_PANE_FIRST))) SetActiveView(view, FALSE);
  }
  // The title is set and the views are updated before the window is shown, so the window appears
  // with its content ready.
  OnUpdateFrameTitle(TRUE);
  InitialUpdateViews(this);
  if (makeVisible) {
    ShowWindow(SW_SHOW);
    if (m_pViewActive != nullptr) m_pViewActive->SetFocus();
  }
}

void CFrameWnd::RecalcLayout(BOOL) {
  // Nothing is laid out before the window exists or while it is being destroyed.
  if (GetSafeHwnd() == nullptr || IsBeingDestroyed()) return;
  RECT client;
  GetClientRect(&client);
  LONG top = client.top, bottom = client.bottom;
  const std::vector<CWnd*> children = GetChildren();  // moving a bar may make or remove windows
  for (CWnd* child : children) {
    CControlBar* bar = DYNAMIC_DOWNCAST(CControlBar, child);
    if (bar == nullptr || (bar->GetStyle() & WS_VISIBLE) == 0) continue;
    // Each visible bar's height is clamped to the space left. For example, a 300-high client area
    // with a 30-high top bar and a 20-high bottom bar leaves the pane from 30 to 280, 250 high. A
    // negative height becomes 0.
    const LONG height = std::min<LONG>(std::max(bar->CalcHeight(), 0), std::max<LONG>(bottom - top, 0));
    // Bottom-aligned bars stack upward from the bottom. All other bars, including left and right
    // ones, stack downward from the top.
    if (bar->GetBarStyle() & CBRS_ALIGN_BOTTOM) {
      bar->MoveWindow(0, bottom - height, client.right, height);
      bottom -= height;
    } else {
      bar->MoveWindow(0, top, client.right, height);
      top += height;
    }
  }
  CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
  if (pane == nullptr) return;
  // The first pane takes the remaining band at full width.
  pane->MoveWindow(0, top, client.right, bottom - top);
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // Every size change lays out the bars and the pane again.
  RecalcLayout();
}
