#pragma once
// The framework's frame windows, document templates and application object.
//
// A frame window makes its view from a creation context (the view's
// run-time class and the document it shows) when it is created, and keeps
// the view over its whole client area.  A document template makes the
// documents, frames and views of one kind and lists its documents; the
// application object lists the templates.
//
// The application object and its main window belong to a module: each
// library or program that has an application object has its own, and
// AfxGetApp and AfxGetMainWnd answer those of the module they are called
// from.
#include <string>
#include <vector>

#include "platform/bars.h"
#include "platform/cmdline.h"
#include "platform/cursor.h"
#include "platform/document.h"
#include "platform/dropfiles.h"
#include "platform/menu.h"
#include "platform/module.h"
#include "platform/msgloop.h"

class CDocTemplate;
class CStatusBar;
class CControlBar;

#define AFX_IDW_PANE_FIRST 0xE900
// The frame's message pane shows wParam's string (lParam 0) or lParam's text.
#define WM_SETMESSAGESTRING 0x0362
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define CW_USEDEFAULT ((LONG)0x80000000)

// What a frame needs to make its view.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;  // null: no view
  CDocument* m_pCurrentDoc = nullptr;        // the document the view shows, or null
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class PLATFORM_API CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  // The default rectangle: (CW_USEDEFAULT, CW_USEDEFAULT, 0, 0), which a
  // frame takes as (0, 0, 640, 480).
  static const RECT rectDefault;

  CFrameWnd();
  ~CFrameWnd() override;

  using CWnd::Create;
  // Makes the frame window; with a context that names a view class, its
  // view too (id AFX_IDW_PANE_FIRST, sized to the client area).  FALSE when
  // the frame or its view could not be made.
  BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
              CWnd* parent = nullptr, LPCSTR menuName = nullptr, DWORD exStyle = 0,
              CCreateContext* context = nullptr);
  // Create with no title, the default rectangle and the resource id kept.
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);

  // The frame whose view is active: this one.
  virtual CFrameWnd* GetActiveFrame() { return this; }
  CView* GetActiveView() const { return m_pViewActive; }
  // The frame's status bar (its child AFX_IDW_STATUS_BAR), or null.
  CStatusBar* GetMessageBar() const;
  // Makes `view` the active view; with `notify`, the view gets the focus.
  virtual void SetActiveView(CView* view, BOOL notify = TRUE);
  // The active view's document, or null.
  virtual CDocument* GetActiveDocument();

  // Makes a view of the context's class as child `id`, showing the context's
  // document; null when it cannot be made.  The frame's views are deleted
  // when their windows are destroyed.
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
  // After the frame and its view are made: the first pane becomes the active
  // view (when none is), every view in the frame gets its initial update,
  // and with `makeVisible` the frame is shown and the active view gets the
  // focus.
  virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
  // Stacks the visible bars (bars.h) along the top and the bottom of the
  // client area, in the order they were made, and keeps the first pane over
  // what is left.  Nothing while the frame is being destroyed.
  virtual void RecalcLayout(BOOL notify = TRUE);

  void OnSize(UINT type, int cx, int cy) override;
  int OnCreate(LPCREATESTRUCT create);
  // WM_SETFOCUS: the focus goes on to the active view, where typing goes.
  void OnSetFocus(CWnd* oldWnd);

  UINT m_nIDHelp = 0;

  // ---- Creation, routing and bars ----
  // Create asks this before the window is made: the styles, the extended
  // style and the rectangle may be changed; FALSE stops the creation.  The
  // frame's own adds WS_EX_CLIENTEDGE.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  DWORD GetExStyle() const { return m_dwExStyle; }
  // Commands and their updates go to the active view (and its document),
  // then to the frame's own handlers, then to the application object of the
  // module that defines the frame's class.
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
  // The sides (CBRS_ALIGN_...) bars may dock at.
  void EnableDocking(DWORD style) { m_dwDockStyle = style & CBRS_ALIGN_ANY; }
  DWORD GetDockingStyle() const { return m_dwDockStyle; }
  // Docks the bar on the first side that both allow, top first; FALSE, and
  // not docked, when there is none.
  BOOL DockControlBar(CControlBar* bar);
  // Shows or hides the bar, then lays the frame out again (at once: `delay`
  // is taken as FALSE).
  void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
  // The key indicators' update: enabled while their key is toggled on.
  void OnUpdateKeyIndicator(CCmdUI* cmdUI);

  // ---- Menu, accelerators, title ----
  // LoadFrame takes them from the resources of the frame class's module
  // with the frame's resource number: the menu and the accelerator table of
  // that number, and the title from the first field of its string (up to
  // the first '\n').  The frame owns its menu and destroys it with itself.
  HMENU GetMenu() const { return m_hMenu; }
  // The frame's menu (null: none); the one before, which the caller now owns.
  HMENU SetMenu(HMENU menu);
  HACCEL GetAccelerators() const { return m_hAccelTable; }
  const std::string& GetTitle() const { return m_strTitle; }
  void SetTitle(LPCSTR title) { m_strTitle = title ? title : ""; }
  // The window text of a top-level frame from the active document's title:
  // "<document> - <title>", or the title alone without a document.  A frame
  // inside another window keeps its text.
  virtual void OnUpdateFrameTitle(BOOL addToTitle);
  // Runs the update handlers of the pop-up's command items through the
  // frame's route (items nobody handles are grayed), as before the pop-up
  // opens.  A handler may change the items (the recent-file list puts its
  // entries in); the update goes on after the items it dealt with.
  void OnInitMenuPopup(HMENU popup);
  // Keys first meet the frame's accelerators.
  BOOL PreTranslateMessage(MSG* msg) override;

  // ---- The message pane (the status bar's first pane) ----
  // While a menu is open it shows the prompt of the item highlighted (the
  // first line of the command's string, WM_MENUSELECT); when the menus
  // close, and at the idle update once nothing else was asked, the idle
  // text (AFX_IDS_IDLEMESSAGE).
  // The prompt of a command id: the first line of its string in the frame
  // class's module, else the framework's; "" for none.
  virtual std::string GetMessageString(UINT id) const;
  // Shows a text, or an id's prompt, in the message pane (nothing without
  // a status bar).
  void SetMessageText(LPCSTR text);
  void SetMessageText(UINT id);

  // ---- Messages ----
  // WM_CLOSE: the document of the active view is asked SaveModified; when
  // it may close, the window is closed.
  LRESULT OnCloseMessage(WPARAM wParam, LPARAM lParam);
  // WM_GETMINMAXINFO: OnGetMinMaxInfo, whose base leaves the limits.
  virtual void OnGetMinMaxInfo(MINMAXINFO* info) { (void)info; }
  // WM_DROPFILES: each name (with DragQueryFile) opened by the frame's
  // application with OpenDocumentFile, names of no file skipped; the block
  // is freed.
  virtual void OnDropFiles(HDROP drop);
  // The show and hide commands of the tool bar (ID_VIEW_TOOLBAR) and the
  // status bar (ID_VIEW_STATUS_BAR), checked while the bar is visible.
  BOOL OnBarCheck(UINT id);
  void OnUpdateControlBarMenu(CCmdUI* cmdUI);
  void OnDestroy();

 protected:
  virtual BOOL OnCreateClient(LPCREATESTRUCT create, CCreateContext* context);

  CView* m_pViewActive = nullptr;
  DWORD m_dwExStyle = 0;
  DWORD m_dwDockStyle = 0;
  HMENU m_hMenu = nullptr;
  HACCEL m_hAccelTable = nullptr;
  std::string m_strTitle;
  friend class CView;

 private:
  LRESULT OnMinMaxMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnDropFilesMessage(WPARAM wParam, LPARAM lParam);
  // WM_INITMENUPOPUP: OnInitMenuPopup.  WM_SYSCOMMAND: the display's menu
  // bar runs (SC_KEYMENU, SC_MOUSEMENU).
  LRESULT OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSysCommandMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnMenuSelectMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetMessageStringMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnIdleUpdateCmdUIMessage(WPARAM wParam, LPARAM lParam);
  // The prompt the pane should show, and the one it shows (0: none yet).
  UINT m_nIDTracking = AFX_IDS_IDLEMESSAGE;
  UINT m_nIDLastMessage = 0;
  // The frame's bar (a direct child) with `id`, or null.
  CControlBar* BarOf(UINT id) const;

  DECLARE_MESSAGE_MAP()
};

// Makes and lists the documents of one kind, with their frames and views.
class PLATFORM_API CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)

 public:
  ~CDocTemplate() override;
  CDocTemplate(const CDocTemplate&) = delete;
  CDocTemplate& operator=(const CDocTemplate&) = delete;

  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& pos) const = 0;
  // The document becomes this template's (CDocument::GetDocTemplate).
  virtual void AddDocument(CDocument* doc);
  virtual void RemoveDocument(CDocument* doc);

  // A new document of the template's class, added to the template; null
  // when it cannot be made.
  virtual CDocument* CreateNewDocument();
  // A new frame of the template's class with a view of its view class on
  // `doc`; null when it cannot be made.
  virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
  virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);

  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;

 protected:
  CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
  // A new frame object of the template's class (its window not made yet,
  // deleting itself once it is destroyed), with `context` filled to make a
  // view of the template's view class on `doc`; null when it cannot be made.
  CFrameWnd* NewFrameObject(CDocument* doc, CFrameWnd* other, CCreateContext& context);
};

// A template of one document at a time.
class PLATFORM_API CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)

 public:
  CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                     CRuntimeClass* viewClass);
  // Its document, if any, is let go (it has no template afterwards).
  ~CSingleDocTemplate() override;

  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& pos) const override;
  // Nothing happens while the template has its document already.
  void AddDocument(CDocument* doc) override;
  void RemoveDocument(CDocument* doc) override;
  // Opens `path` (null: a new document) in the template's one document:
  // made with its frame the first time, else reused once SaveModified lets
  // it go.  A new document runs OnNewDocument, a file OnOpenDocument and
  // takes its path (joining the recent-file list).  Then the frame's
  // initial update; the first frame made becomes the application's main
  // window.  Null when the document may not close, or cannot be made or
  // opened: a document and frame made for the call are destroyed again, a
  // reused document that the failed open left untouched stays as it was,
  // one it changed becomes a new document.
  // Not virtual: a template of another kind opens in its own way under
  // the same name.
  CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE);
  // TRUE when the last OpenDocumentFile gave null because the open
  // document may not close (its user cancelled): the file was not tried.
  BOOL LastOpenRefused() const { return m_bOpenRefused; }

 protected:
  CDocument* m_pOnlyDoc = nullptr;

 private:
  BOOL m_bOpenRefused = FALSE;
};

class PLATFORM_API CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // The application object of `module`, which the default argument takes
  // from the code that makes it.  While it lives it is the module's
  // (a later one made in the same module takes over until it goes).
  explicit CWinApp(LPCSTR appName = nullptr, HINSTANCE module = PLATFORM_THIS_MODULE());
  // Deletes its templates and leaves its module.
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The application owns the template from now on.
  void AddDocTemplate(CDocTemplate* tmpl);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;

  // A cursor resource of the application's module, by number.
  HCURSOR LoadCursor(UINT id) const { return ::LoadCursorA(m_hInstance, MAKEINTRESOURCEA(id)); }
  HCURSOR LoadStandardCursor(LPCSTR name) const { return ::LoadCursorA(nullptr, name); }

  virtual CWnd* GetMainWnd() { return m_pMainWnd; }

  // The message loop (msgloop.h): messages until WM_QUIT, whose code it
  // answers.  Each time the queue has emptied, OnIdle runs once.
  virtual int Run();
  // The idle time's work: WM_IDLEUPDATECMDUI (wParam TRUE) to the main
  // window and every window inside it, so that its bars and message pane
  // show the present state.  FALSE: no more idle work wanted.
  virtual BOOL OnIdle(LONG count);
  // One message taken and dispatched; FALSE on WM_QUIT.
  virtual BOOL PumpMessage();
  // The module profile (profile.h): the file m_strProfileName in the
  // profile folder.  GetProfileInt and GetProfileString give `def` for a
  // missing entry; the writes answer FALSE, with the file as it was, when
  // they fail.
  UINT GetProfileInt(LPCSTR section, LPCSTR entry, int def);
  BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
  std::string GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR def = nullptr);
  BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
  // The whole path of the profile file; "" when there is no profile folder.
  std::string GetProfilePath() const;
  // A DC of the current printer (print.h) into `dc`, which must hold none;
  // FALSE when it cannot be made.
  BOOL CreatePrinterDC(CDC& dc);
  // The print set-up dialog (ID_FILE_PRINT_SETUP): OK makes the printer
  // chosen the current one.
  void OnFilePrintSetup();

  // Cleared when the window is destroyed.
  CWnd* m_pMainWnd = nullptr;
  HINSTANCE m_hInstance;
  std::string m_strAppName;
  // The profile's file name, from the module's ("Kesmo.ini" for libKesmo.so).
  std::string m_strProfileName;

  // ---- Start-up and the command line (cmdline.h) ----
  // The program's start and end; the base starts successfully and ends
  // with code 0.
  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  // The arguments after the program's name, kept for ParseCommandLine.
  void SetCommandLine(int argc, const char* const* argv);
  const std::vector<std::string>& GetCommandLineArgs() const { return m_args; }
  // Gives every argument to info.ParseParam (a known switch without its
  // '/' or '-' and with `flag` TRUE); empty arguments are skipped.
  void ParseCommandLine(CCommandLineInfo& info);
  // Carries out the parsed command: FileNew the New command (ID_FILE_NEW
  // through the application's route), FileOpen OpenDocumentFile, FilePrint
  // and FilePrintTo open the file and send ID_FILE_PRINT_DIRECT to the main
  // window; the register, unregister and DDE commands, and printing, end
  // the program: FALSE, as does a New or an open that fails.  FileNothing
  // is TRUE.
  BOOL ProcessShellCommand(CCommandLineInfo& info);
  // Opens `path` through the first template (null: a new document).  A
  // failed open of a file in the recent-file list drops it from the list.
  virtual CDocument* OpenDocumentFile(LPCSTR path);
  // A new document of the first template (ID_FILE_NEW).
  void OnFileNew();
  // Closes the main window (ID_APP_EXIT), which asks to save first.
  void OnAppExit();

  // ---- Profile key and recent files ----
  // The key under which the settings are kept: from then on the profile
  // calls read and write the registry (registry.h), section `s` being the
  // key HKEY_CURRENT_USER\Software\<key>\<application name>\<s>.  A
  // value of another type reads as missing.
  void SetRegistryKey(LPCSTR key);
  // The key of the application's settings, "Software\<key>\<name>"; "" without a key.
  std::string GetAppRegistryKeyPath() const;
  const std::string& GetRegistryKey() const { return m_strRegistryKey; }
  // Reads the recent-file list of `maxMRU` entries (at most 16) from the
  // section "Recent File List", values File1 .. FileN, newest first;
  // empty values are skipped.
  void LoadStdProfileSettings(UINT maxMRU = 4);
  // Writes the recent-file list back (every value, empty ones removed).
  void SaveStdProfileSettings();
  // The path (made absolute) becomes the newest entry of the list, which
  // keeps each path once and drops the oldest beyond its size; written at
  // once.  Nothing without a list.
  virtual void AddToRecentFileList(LPCSTR path);
  // Removes entry `index` (0 the newest) and writes the list.
  void RemoveFromRecentFileList(int index);
  const std::vector<std::string>& GetRecentFileList() const { return m_recentFiles; }
  // ID_FILE_MRU_FILE1 + n: opens entry n.
  BOOL OnOpenRecentFile(UINT id);
  // Enabled exactly when the list has the entry.  In a menu, the item
  // ID_FILE_MRU_FILE1 stands for the whole list: the entries take its
  // place, "&1 name", "&2 name", ... (ID_FILE_MRU_FILE1 + n), each path
  // shortened as RecentFileMenuName does; with no entries the item keeps
  // its first text, grayed.
  void OnUpdateRecentFileMenu(CCmdUI* cmdUI);
  // How the menu shows a listed path: a file of the current folder by its
  // name; a path longer than `width` bytes with "..." in place of its first
  // folders after the root, as many as it takes to fit ("/.../b/c.kql"),
  // or by its name when even "/.../c.kql" does not fit.
  static std::string RecentFileMenuName(const std::string& path, size_t width = 30);

 protected:
  std::string m_strRegistryKey;

 private:
  UINT RegistryGetInt(LPCSTR section, LPCSTR entry, int def);
  BOOL RegistryWriteInt(LPCSTR section, LPCSTR entry, int value);
  std::string RegistryGetString(LPCSTR section, LPCSTR entry, LPCSTR def);
  BOOL RegistryWriteString(LPCSTR section, LPCSTR entry, LPCSTR value);
  void OnRecentFileCommand(UINT id);
  std::vector<CDocTemplate*> m_templates;
  std::vector<std::string> m_args;
  std::vector<std::string> m_recentFiles;
  UINT m_nMaxMRU = 0;
  std::string m_strRecentPlaceholder;  // the menu item's text before the list replaced it

  DECLARE_MESSAGE_MAP()
};

#define ID_FILE_MRU_FILE1 0xE110  // 57616, up to ID_FILE_MRU_FILE16
#define ID_FILE_MRU_FILE16 0xE11F
#define ID_APP_EXIT 0xE141        // 57665
#define ID_VIEW_TOOLBAR 0xE800    // 59392
#define ID_VIEW_STATUS_BAR 0xE801 // 59393

// The application object of a module, or null.
PLATFORM_API CWinApp* PlatformModuleApp(HINSTANCE module);

// The calling module's application object and its main window.
inline CWinApp* AfxGetApp() { return PlatformModuleApp(PLATFORM_THIS_MODULE()); }
inline CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->GetMainWnd() : nullptr;
}
