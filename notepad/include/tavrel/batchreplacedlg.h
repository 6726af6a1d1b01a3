#pragma once
// The batch-removal dialog ("批量删除", template 139): it edits the
// special-character table and the list of strings that the batch removal
// deletes from the text ("BatchReplace.dat", current folder: each string's
// bytes followed by one CR).
#include <string>

#include "platform/dialog.h"
#include "tavrel/browscode.h"

#define IDD_REPLACE_SPECIAL_CODE 139
#define IDC_SPECIAL_STRING_LIST 1011
#define IDC_SPECIAL_HEX_CODE 1013
#define IDC_SPECIAL_TAKE_CODE 1014
#define IDC_SPECIAL_ADD_CODE 1015
#define IDC_SPECIAL_CODE_TABLE 1016
#define IDC_SPECIAL_DELETE_CODE 1017
#define IDC_SPECIAL_STRING 1018
#define IDC_SPECIAL_SCROLLBAR 1019
#define IDC_SPECIAL_ADD_STRING 1020
#define IDC_SPECIAL_REMOVE_STRING 1021

#define BATCH_REPLACE_FILE "BatchReplace.dat"

class CReplaceSpecialCodeDlg : public CDialog {
  DECLARE_DYNAMIC(CReplaceSpecialCodeDlg)

 public:
  explicit CReplaceSpecialCodeDlg(CWnd* parent = nullptr);

  // Four hexadecimal digits once read with the check.
  std::string m_strHexCode;
  CBrowsCode m_codeTable;
  // The string being composed (code page 936 and GB18030 bytes).
  std::string m_strAddString;
  CListCtrl m_list;

  // Whether a text is exactly four digits 0-9, A-F or a-f.
  static bool IsHexCode(const std::string& text);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Saves the list (unless it failed to load), then ends as cancelled.
  void OnCancel() override;

  void OnAddToTable();
  void OnDeleteFromTable();
  void OnTakePickedCode();
  void OnAddToList();
  void OnRemoveFromList();

  DECLARE_MESSAGE_MAP()

 private:
  // The code the controls hold after the check; false when it failed.
  bool ReadCode(WORD& code);
  void LoadList();
  void SaveList();
  void Message(const char* utf8Text, const char* utf8Caption);

  bool m_bListLoaded = false;
};
