// The notepad's application object and its start-up.
#include "TavrelApp.h"

#include <cstdio>

#include "KesmoIds.h"
#include "MainFrm.h"
#include "Resource.h"
#include "TavrelDoc.h"
#include "TavrelView.h"
#include "platform/codepage.h"
#include "platform/stringtable.h"

BEGIN_MESSAGE_MAP(CTavrelApp, CWinApp)
ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

CTavrelApp::CTavrelApp() : CWinApp("Tavrel") {}

BOOL CTavrelApp::InitInstance() {
  // 1-3: the common controls, OLE and control containment need no start-up
  // of their own here: the component layer is always ready.
  if (!CWinApp::InitInstance()) return FALSE;
  if (LPCSTR name = PlatformGetString(m_hInstance, AFX_IDS_APP_TITLE)) m_strAppName = name;

  // 4-5: the settings and the recent-file list.
  SetRegistryKey(PlatformUtf8ToCodePage("应用程序向导生成的本地应用程序", 936).c_str());
  LoadStdProfileSettings(4);

  // 6-7: the template and its automation class.
  auto* tmpl = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTavrelDoc), RUNTIME_CLASS(CMainFrame),
                                      RUNTIME_CLASS(CTavrelView));
  AddDocTemplate(tmpl);
  m_server.ConnectTemplate(CLSID_TavrelDocument, tmpl, FALSE);

  // 8: the shell's file types (there is no dynamic data exchange to enable).
  PlatformRegisterShellFileTypes(this);

  // 9-10: the command line; started for automation, the class objects are
  // registered and start-up ends without a window.
  CCommandLineInfo info;
  ParseCommandLine(info);
  if (info.m_bRunEmbedded || info.m_bRunAutomated) {
    m_server.RegisterAll();
    std::printf(
        "tavrel: the document's class objects are registered in this process only; no other program can reach "
        "them here.\n");
    return TRUE;
  }

  // 11: registering or unregistering.
  if (info.m_nShellCommand == CCommandLineInfo::AppUnregister) {
    PlatformUnregisterShellFileTypes(this);
    m_server.Unregister();
    AfxOleUnregisterTypeLib(m_hInstance, IDR_TYPELIB);
  } else {
    m_server.UpdateRegistry();
    AfxOleRegisterTypeLib(m_hInstance, IDR_TYPELIB);
  }

  // 12: the shell command.  A file that cannot be opened leaves an untitled
  // text rather than no window.
  const bool opens = info.m_nShellCommand == CCommandLineInfo::FileNew ||
                     info.m_nShellCommand == CCommandLineInfo::FileOpen;
  if (!ProcessShellCommand(info)) {
    if (!opens || m_pMainWnd != nullptr) return FALSE;  // printed, registered: the program ends
    info.m_nShellCommand = CCommandLineInfo::FileNew;
    if (!ProcessShellCommand(info)) {
      m_nExitCode = 1;
      return FALSE;
    }
  }

  // 13: the main window shown, accepting dropped files.
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  DragAcceptFiles(m_pMainWnd->GetSafeHwnd(), TRUE);
  return TRUE;
}

CDocument* CTavrelApp::OpenDocumentFile(LPCSTR path) {
  m_strLastOpenedPath = path ? path : "";
  return CWinApp::OpenDocumentFile(path);
}
