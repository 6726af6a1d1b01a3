#pragma once
// The dialogs of the version history: the version list, from which the user
// gets an old version back or picks two to compare, and the comparison
// window, which hosts the diff viewer and hands it the document path and the
// two version numbers.
#include <string>
#include <vector>

#include "kesmo/EditHistory.h"
#include "platform/dialog.h"

// Template and control ids.
constexpr UINT IDD_VERSION_LIST = 219;
constexpr int IDC_VERSION_LIST = 209;
constexpr int IDC_VERSION_GET = 1070;
constexpr int IDC_VERSION_COMPARE = 1071;
constexpr int IDC_VERSION_DETAILS = 1072;
constexpr int IDC_VERSION_SAVE = 1007;
constexpr int IDC_VERSION_AUTOSAVE = 1034;
constexpr UINT IDD_VERSION_COMPARE = 202;
constexpr int IDC_DIFF_VIEWER = 205;
constexpr UINT IDI_VERSION_COMPARE = 207;
// Column headings of the version list.
constexpr UINT IDS_VERSION_DATE = 5045;
constexpr UINT IDS_VERSION_AUTHOR = 5046;

// The diff viewer's method: (document path, later version, earlier version).
constexpr DISPID DISPID_SHOWVERSIONDIFF = 1;

class CVersionListDlg : public CDialog {
 public:
  enum Result { resultNone = 0, resultGet = 1, resultCompare = 2 };

  explicit CVersionListDlg(CWnd* parent = nullptr);

  std::vector<CVersionInfo> m_versions;  // filled by the caller, version 0 first
  int m_nResult = resultNone;
  int m_nChosenVersion = -1;
  int m_nCompareVersions[2] = {-1, -1};

  CListCtrl& GetList() { return m_list; }
  // Empties the list and adds the versions newest first: every one when
  // `all`, else only the newest of each run of one author (and none whose
  // author is empty when it opens the list).
  void FillList(BOOL all);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnLButtonDblClk(UINT flags, POINT point) override;
  void OnGet();
  void OnCompare();
  void OnOK() override;

  CListCtrl m_list;

  DECLARE_MESSAGE_MAP()
};

// The window that wraps the diff viewer.
class CDiffViewerInterface : public CWnd {
  DECLARE_DYNCREATE(CDiffViewerInterface)

 public:
  // The viewer's class id.
  static CLSID GetClsid();
  using CWnd::Create;
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Shows the difference of two versions of the document; FALSE when the
  // viewer refused or none is hosted.
  BOOL ShowVersionDiff(LPCSTR documentPath, short later, short earlier);
};

class CVersionCompareDlg : public CDialog {
 public:
  // Versions a >= b of the document at `documentPath`.
  CVersionCompareDlg(LPCSTR documentPath, int a, int b, CWnd* parent = nullptr);

  CDiffViewerInterface& GetViewer() { return m_viewer; }
  // TRUE when the viewer was asked to show the two versions.
  BOOL HasShownDiff() const { return m_bShown; }

 protected:
  BOOL OnInitDialog() override;
  void OnSize(UINT type, int cx, int cy) override;

  CDiffViewerInterface m_viewer;
  std::string m_strDocPath;
  int m_nVersionA;
  int m_nVersionB;
  HICON m_hIcon;
  BOOL m_bShown = FALSE;
};

// The time of a version as the dialogs show it: "%Y-%m-%d %X", local time.
std::string FormatVersionTime(DWORD time);
