#pragma once
// The find (template 4000), replace (4001) and go-to (4002) dialogs.  The
// find and go-to dialogs are modal and act after they close; the replace
// dialog is modal too but acts while open, by sending the view's registered
// replace messages with its own window handle.
#include <string>

#include "kesmo/FindSettings.h"
#include "kesmo/NumEdit.h"
#include "kesmo/TessinTextComboBox.h"
#include "kesmo/VkPos.h"
#include "platform/dialog.h"

#define IDD_FIND 4000
#define IDD_REPLACE 4001
#define IDD_GOTO 4002

// Controls of the find and replace dialogs.
#define IDC_FIND_TEXT 1000
#define IDC_FIND_INSERT_BREAK 1001
#define IDC_FIND_UP 1002
#define IDC_FIND_DOWN 1003
#define IDC_FIND_MATCH_CASE 1004
#define IDC_FIND_WHOLE_WORD 1005
#define IDC_FIND_MATCH_WIDTH 1006
#define IDC_FIND_IGNORE_BREAKS 1007
#define IDC_FIND_IGNORE_FVS 1008
#define IDC_REPLACE_TEXT 1009
#define IDC_REPLACE_INSERT_BREAK 1010
#define IDC_REPLACE_INSERT_FIND_BREAK 1011
#define IDC_REPLACE_SELECTION 1013
#define IDC_REPLACE_WHOLE 1014
#define IDC_REPLACE_BEFORE 1015
#define IDC_REPLACE_AFTER 1016
#define IDC_REPLACE_CURRENT 1017
#define IDC_REPLACE_ALL 1018
// Controls of the go-to dialog.
#define IDC_GOTO_BY_PARAGRAPH 1018
#define IDC_GOTO_BY_LINE 1019
#define IDC_GOTO_PARAGRAPH 1020
#define IDC_GOTO_CHAR 1021
#define IDC_GOTO_PARAGRAPH_SPIN 1022
#define IDC_GOTO_CHAR_SPIN 1023
#define IDC_GOTO_LINE 1024
#define IDC_GOTO_COLUMN 1025
#define IDC_GOTO_LINE_SPIN 1026
#define IDC_GOTO_COLUMN_SPIN 1027

// The string of the view's match count boxes.
#define IDS_FIND_MATCH_COUNT 5019
#define IDS_REPLACE_COUNT 5020

class CVkWTextView;

// What the find and replace dialogs share: the five options and the
// direction, and their exchange with the settings and the controls.
struct CFindOptionsMembers {
  int MatchCase = 1;
  int IgnoreBreaks = 0;
  int IgnoreFvs = 1;
  int MatchWidth = 1;
  int WholeWord = 0;
  int DirectionIndex = 1;
  void Load(const CFindSettings& settings);
  void Store(CFindSettings& settings) const;
  void Exchange(CDataExchange* dx);
};

class CFindDlg : public CDialog, public CFindOptionsMembers {
  DECLARE_DYNAMIC(CFindDlg)

 public:
  explicit CFindDlg(CWnd* parent = nullptr);

  virtual void LoadFromSettings(const CFindSettings* settings);
  virtual void StoreToSettings(CFindSettings* settings);
  // The combo gets the history and the pattern.
  virtual void RefillHistory();
  // "查找下一个" is enabled while there is a pattern.
  virtual void UpdateControls();

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CButton InsertBreakButton;
  std::string FindText;
  CStringList History;
  CTessinTextComboBox FindCombo;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
};

class CReplaceDlg : public CDialog, public CFindOptionsMembers {
  DECLARE_DYNAMIC(CReplaceDlg)

 public:
  explicit CReplaceDlg(CWnd* parent = nullptr);

  virtual void LoadFromSettings(const CFindSettings* settings);
  virtual void StoreToSettings(CFindSettings* settings);
  virtual void RefillHistory();
  // "查找下一个" and "替换" are enabled for the whole document and a pattern.
  virtual void UpdateControls();

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  CButton InsertBreakReplaceButton;
  CButton InsertBreakFindButton;
  CTessinTextComboBox ReplaceCombo;
  CTessinTextComboBox FindCombo;
  std::string FindText;
  std::string ReplaceText;
  int ScopeIndex = 1;
  CStringList FindHistoryCopy;
  CStringList ReplaceHistoryCopy;
  CWnd* OwnerView = nullptr;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // "查找下一个" finds through the view and keeps the dialog open.
  void OnOK() override;

 private:
  // The controls read, then `message` to the view with this dialog's handle.
  void SendToView(UINT message);
};

class CGotoDlg : public CDialog {
  DECLARE_DYNAMIC(CGotoDlg)

 public:
  explicit CGotoDlg(CWnd* parent = nullptr);

  // The numbers from the caret's paragraph and layout positions (1-based).
  virtual void SetPositions(const CVkPos& paragraphPos, const CVkPos& layoutPos);
  virtual void GetPositions(CVkPos* paragraphPos, CVkPos* layoutPos);
  // The edits and spins of the mode chosen enabled, the others disabled.
  virtual void UpdateControls();

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int ParagraphNumber = 0;
  int LineNumber = 0;
  int CharNumber = 0;
  int ModeIndex = 1;
  int ColumnNumber = 0;

  CNumEdit ParagraphEdit, LineEdit, CharEdit, ColumnEdit;
  CNumSpinButtonCtrl ParagraphSpin, LineSpin, CharSpin, ColumnSpin;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
};
