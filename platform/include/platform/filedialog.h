#pragma once
// The common file dialog: the user picks a file to open or a name to save
// under.  Like message boxes and dialogs it asks a replaceable driver, which
// acts as the user: it gets the request (mode, filters, initial name ...)
// and answers with a path and a filter index, or cancels.  Tests install a
// scripted driver; while the display is open and no other driver is
// installed, the display's own dialog serves (interactive.h).  With no
// driver every file dialog is cancelled.
//
// What the dialog does itself with the driver's answer, as the system's
// dialog does: a relative path is taken from the current folder; a name
// without an extension gets the extension of the chosen filter (its first
// pattern, when that is "*.ext") or else the default extension; in save mode
// with OFN_OVERWRITEPROMPT an existing file is asked about (a message box
// with Yes and No; No asks the driver again); in open mode with
// OFN_FILEMUSTEXIST a missing file, and with OFN_PATHMUSTEXIST a missing
// folder, is told in a message box and the driver asked again.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/windef.h"

class CWnd;
typedef intptr_t INT_PTR;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

// Errors of CommDlgExtendedError.
#define FNERR_BUFFERTOOSMALL 0x3003

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  // Pairs of description and pattern list ("*.a;*.b"), each ended by a 0,
  // the whole ended by another 0.
  LPCSTR lpstrFilter;
  // The chosen pair, from 1 (0 reads as 1); receives the one the user chose.
  DWORD nFilterIndex;
  // The initial name in, the chosen path out (nMaxFile bytes of room).
  LPSTR lpstrFile;
  DWORD nMaxFile;
  // Receives the file name without its folder when not null.
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  // Where the file name and its extension start in lpstrFile.
  WORD nFileOffset;
  WORD nFileExtension;
  // Without the dot, e.g. "kql".
  LPCSTR lpstrDefExt;
};
typedef OPENFILENAMEA* LPOPENFILENAMEA;

extern "C" {
// TRUE with the chosen path; FALSE when cancelled or when the path does not
// fit (CommDlgExtendedError tells which: 0 for a cancel).
PLATFORM_API BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
PLATFORM_API BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
PLATFORM_API DWORD CommDlgExtendedError();
}

// What a file dialog asks its user.
struct PlatformFileDialogRequest {
  BOOL open = TRUE;  // open mode, else save mode
  HWND owner = nullptr;
  std::string title;
  std::string initialDir;
  std::string initialName;
  std::string defaultExt;
  std::vector<std::pair<std::string, std::string>> filters;  // description, patterns
  DWORD filterIndex = 1;                                     // from 1
  DWORD flags = 0;
};

class PLATFORM_API PlatformFileDialogDriver {
 public:
  virtual ~PlatformFileDialogDriver();
  // Acts as the user: TRUE with a path and the chosen filter index (from
  // 1), FALSE to cancel.  `path` and `filterIndex` come in as the request's,
  // or, when the dialog asks again after refusing an answer, as that answer.
  virtual BOOL ChooseFile(const PlatformFileDialogRequest& request, std::string& path, DWORD& filterIndex) = 0;
};

// Installs a driver (0: none) and returns the one it replaces.
PLATFORM_API PlatformFileDialogDriver* PlatformSetFileDialogDriver(PlatformFileDialogDriver* driver);

// A driver for tests: answers from a script (a dialog without a script is
// cancelled) and logs every request.  It installs itself while it lives.
class PLATFORM_API PlatformScriptedFileDialogs : public PlatformFileDialogDriver {
 public:
  PlatformScriptedFileDialogs();
  ~PlatformScriptedFileDialogs() override;
  // The next dialog chooses `path` with filter `filterIndex` (0: the one
  // the dialog starts with).
  void Choose(const std::string& path, DWORD filterIndex = 0) { m_script.push_back({true, path, filterIndex}); }
  void Cancel() { m_script.push_back({false, std::string(), 0}); }
  BOOL ChooseFile(const PlatformFileDialogRequest& request, std::string& path, DWORD& filterIndex) override;

  std::vector<PlatformFileDialogRequest> m_requests;

 private:
  struct Step {
    bool choose;
    std::string path;
    DWORD filterIndex;
  };
  std::deque<Step> m_script;
  PlatformFileDialogDriver* m_previous;
};

// The framework's file dialog.  The filter is given with '|' between the
// pieces and "||" at its end, e.g. "Text (*.txt)|*.txt|All (*.*)|*.*||".
class PLATFORM_API CFileDialog {
 public:
  CFileDialog(BOOL openFileDialog, LPCSTR defaultExt = nullptr, LPCSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
              CWnd* parent = nullptr);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;
  virtual ~CFileDialog();

  // IDOK with a path, IDCANCEL otherwise.
  virtual INT_PTR DoModal();
  // The chosen path; its name; its name without the extension; the
  // extension without the dot.
  std::string GetPathName() const;
  std::string GetFileName() const;
  std::string GetFileTitle() const;
  std::string GetFileExt() const;

  // Set before DoModal; m_ofn.nFilterIndex holds the chosen filter after it.
  OPENFILENAMEA m_ofn;

 private:
  BOOL m_bOpenFileDialog;
  std::string m_strFilter;
  std::string m_strDefExt;
  char m_szFileName[4096];
  char m_szFileTitle[256];
};
