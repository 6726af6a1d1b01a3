#pragma once
// The application's command line: what CWinApp::ParseCommandLine makes of
// the program's arguments and ProcessShellCommand carries out.
//
// An argument is a switch only when it is '/' or '-' followed by one of the
// known names (any case): Embedding, Automation, Regserver, Unregserver,
// Unregister, p, pt, dde.  Every other argument is a file name, so a path
// like "/home/u/a.kql" is opened, not taken for a switch.  Empty arguments
// are skipped.
#include <string>

#include "platform/windef.h"

class PLATFORM_API CCommandLineInfo {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

  CCommandLineInfo() = default;
  virtual ~CCommandLineInfo();

  // One argument: `param` without its '/' or '-' when `flag`, `last` for
  // the last argument.  The base applies the rules above.
  virtual void ParseParam(LPCSTR param, BOOL flag, BOOL last);
  // TRUE for a switch name this parser knows (compared ignoring ASCII case).
  static BOOL IsKnownSwitch(LPCSTR name);

  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  int m_nShellCommand = FileNew;
  std::string m_strFileName;
  // For /pt: the printer, its driver and its port, after the file name.
  std::string m_strPrinterName;
  std::string m_strDriverName;
  std::string m_strPortName;

 private:
  void ParseFlag(const std::string& name);
  void ParseNotFlag(const std::string& param);
  void ParseLast(BOOL last);
};
