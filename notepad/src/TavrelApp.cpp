// The notepad's application object and its start-up.
#include "TavrelApp.h"

#include <cstdio>

#include "KesmoIds.h"
#include "MainFrm.h"
#include "Resource.h"
#include "TavrelDoc.h"
#include "TavrelView.h"
#include "platform/codepage.h"
#include "platform/com.h"
#include "platform/stringtable.h"

namespace {

// The editor control reached by its class id, as the form view will make
// it; when it cannot be, what is wrong and how to set it right, for the one
// box start-up shows before it ends.  Empty when the control is there.
std::string ControlMissing() {
  IClassFactory* factory = nullptr;
  const HRESULT hr =
      CoGetClassObject(CLSID_Kesmo, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (SUCCEEDED(hr) && factory != nullptr) {
    factory->Release();
    return std::string();
  }
  const char* what = hr == REGDB_E_CLASSNOTREG ? "编辑控件没有注册，无法建立文档。"
                     : hr == CO_E_DLLNOTFOUND  ? "编辑控件已注册，但它的库无法载入（已移动或删除），无法建立文档。"
                                               : "编辑控件无法建立，无法建立文档。";
  return PlatformUtf8ToCodePage(std::string(what) +
                                    "\n\n请先注册编辑控件，再启动本程序：\n"
                                    "build/normal/bin/platform_regsvr build/normal/lib/libKesmo.so\n"
                                    "（bash scripts/run.sh 会先注册，再启动本程序。）",
                                936);
}

}  // namespace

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
  // Without the control no document can be made: one box that says why,
  // rather than the framework's two about a document it could not make.
  if (opens) {
    const std::string missing = ControlMissing();
    if (!missing.empty()) {
      AfxMessageBox(missing.c_str(), MB_ICONSTOP);
      m_nExitCode = 1;
      return FALSE;
    }
  }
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
