#pragma once
// The notepad's application object.
#include <string>

#include "platform/oleserver.h"

class CTavrelApp : public CWinApp {
 public:
  CTavrelApp();

  // Start-up: settings, the template, the automation server, the shell
  // registrations, the command line, the main window.
  BOOL InitInstance() override;
  // Remembers the path (empty for none) for the view, then opens it.
  CDocument* OpenDocumentFile(LPCSTR path) override;
  // 0 when start-up ended by design (registering, unregistering, printing,
  // automation), 1 when it failed.
  int ExitInstance() override { return m_nExitCode; }

  const std::string& GetLastOpenedPath() const { return m_strLastOpenedPath; }

  COleTemplateServer m_server;
  std::string m_strLastOpenedPath;
  int m_nExitCode = 0;

  DECLARE_MESSAGE_MAP()
};
