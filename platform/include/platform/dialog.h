#pragma once
// Modal dialogs made from templates, and the controls they hold: push
// buttons and check boxes, static texts, the list view, and hosted
// components.
//
// A module registers its dialog templates (texts in UTF-8, held as code page
// 936).  CDialog::DoModal makes the dialog and its controls from the template,
// calls OnInitDialog and then asks the replaceable dialog driver to run it:
// the driver acts as the user (clicks buttons, selects items, double clicks,
// resizes) until the dialog ends.  Tests install a driver that runs a script
// for each dialog and logs what was shown.  With no driver a dialog is
// cancelled once it has been initialised.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wnd.h"

typedef intptr_t INT_PTR;

// ---- Control styles and notifications ---------------------------------------------
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_TYPEMASK 0x0000000FL
#define BN_CLICKED 0

#define SS_LEFT 0x00000000L
#define SS_ETCHEDHORZ 0x00000010L

#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L

#define LVS_REPORT 0x0001
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVCFMT_LEFT 0x0000
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIF_TEXT 0x0001
#define LVIF_STATE 0x0008
#define LVIF_PARAM 0x0004
#define LVNI_ALL 0x0000
#define LVNI_SELECTED 0x0002
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)

// The notification of a list view item whose state changed.
struct tagNMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
typedef tagNMLISTVIEW NMLISTVIEW;
typedef tagNMLISTVIEW* LPNMLISTVIEW;

// ---- Templates --------------------------------------------------------------------

// One control of a dialog template.  Coordinates are dialog units.  A control
// of class "ActiveX" hosts the component whose class id `clsid` names.
struct PlatformDialogItem {
  const char* className;  // "Button", "Static", "SysListView32", "ActiveX"
  const char* utf8Text;   // may be null
  int id;                 // -1 for a static without an id
  DWORD style;
  int x, y, cx, cy;
  const char* clsid;      // "{...}" for "ActiveX", else null
};

struct PlatformDialogTemplate {
  UINT id;
  const char* utf8Caption;
  DWORD style;
  int cx, cy;  // dialog units
  const PlatformDialogItem* items;
  size_t itemCount;
};

extern "C" {
// Registers a module's template (copied; texts converted once).  A template
// registered again under the same module and id replaces the old one.
PLATFORM_API void PlatformRegisterDialogTemplate(HINSTANCE module, const PlatformDialogTemplate* dialog);
}

// Registers `tmpl` (a PlatformDialogTemplate) for this module when it loads.
#define PLATFORM_DIALOG_TEMPLATE(tmpl)                                                  \
  static const bool platform_dialog_registered_##tmpl = [] {                             \
    PlatformRegisterDialogTemplate(PLATFORM_THIS_MODULE(), &tmpl);                      \
    return true;                                                                         \
  }()

// Dialog units to pixels: the dialog font's average character is 6 x 13
// pixels, a dialog unit a quarter of its width and an eighth of its height.
PLATFORM_API void PlatformMapDialogRect(RECT& rect);

// ---- Controls -----------------------------------------------------------------------

class PLATFORM_API CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)

 public:
  int GetCheck() const { return m_nCheck; }
  void SetCheck(int check) { m_nCheck = check; }
  // The user's click: nothing when the button is hidden or disabled (FALSE);
  // else an automatic check box toggles and the parent gets the command.
  BOOL Click();
  // BM_GETCHECK answers the check state, BM_SETCHECK sets it from wParam.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_nCheck = BST_UNCHECKED;
};

class PLATFORM_API CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)

 public:
  DWORD SetExtendedStyle(DWORD style);
  DWORD GetExtendedStyle() const { return m_dwExStyle; }

  int InsertColumn(int column, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1);
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  int GetColumnWidth(int column) const;
  std::string GetColumnHeading(int column) const;

  // Inserts an item at `item` (cut to the count); its index, or -1.
  int InsertItem(int item, LPCSTR text);
  BOOL SetItemText(int item, int subItem, LPCSTR text);
  std::string GetItemText(int item, int subItem) const;
  BOOL SetItemData(int item, uintptr_t data);
  uintptr_t GetItemData(int item) const;
  BOOL DeleteAllItems();
  int GetItemCount() const { return static_cast<int>(m_items.size()); }

  // Sets the state bits of `mask`; the parent is told of each item whose
  // state changed (LVN_ITEMCHANGED).  Item -1 means every item.
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const;
  UINT GetSelectedCount() const;
  // The next item after `start` (-1: from the first) with the flags; -1 when none.
  int GetNextItem(int start, int flags) const;

  // The user's click on an item with Ctrl held or not: without, the item
  // alone is selected and focused; with, its selection toggles.
  void ClickItem(int item, BOOL control);

 private:
  struct Item {
    std::vector<std::string> texts;
    UINT state = 0;
    uintptr_t data = 0;
  };
  struct Column {
    std::string heading;
    int width;
  };
  void NotifyChanged(int item, UINT oldState, UINT newState);

  DWORD m_dwExStyle = 0;
  std::vector<Column> m_columns;
  std::vector<Item> m_items;
};

// Combo box messages.
#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_GETCOUNT 0x0146
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_GETCURSEL 0x0147
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_SORT 0x0100L

// A combo box: a list of strings under its text (the window text).  It
// answers its messages in DefWindowProc, so that a derived class's message
// map comes first.  CB_GETLBTEXT copies item wParam and its NUL into the
// buffer at lParam, which must hold CB_GETLBTEXTLEN + 1 bytes.  With
// CBS_SORT an added string goes where it sorts (ASCII case ignored).
// CB_SETCURSEL selects an item (-1: none) and shows it as the text;
// CB_SELECTSTRING selects the first item after wParam (-1: from the top,
// round to the start) that begins with the text at lParam, ASCII case
// ignored, and leaves the selection alone when there is none (CB_ERR).
class PLATFORM_API CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)

 public:
  // The index of the new last item, or CB_ERR for a null string.
  int AddString(LPCSTR text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
  int SelectString(int start, LPCSTR text) {
    return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  // The item's text; empty (and CB_ERR) outside the list.
  int GetLBText(int index, std::string& text) const;

  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::vector<std::string> m_items;
  int m_nCurSel = CB_ERR;
};

// ---- Data exchange ---------------------------------------------------------------------
// A dialog's members to its controls (m_bSaveAndValidate FALSE) or back
// (TRUE).  A check that fails has told the user why; Fail stops the
// exchange, and UpdateData answers FALSE with the control focused.
class CDialog;
class PLATFORM_API CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  // The control `id`, which later checks concern; null when there is none.
  CWnd* PrepareCtrl(int id);
  [[noreturn]] void Fail();

  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  CWnd* m_pLastCtrl = nullptr;
};

// The combo box's text: loading selects the first item that begins with
// `value` (the text of none when none does); saving reads its text.
PLATFORM_API void DDX_CBString(CDataExchange* dx, int id, std::string& value);
// A check box's state.
PLATFORM_API void DDX_Check(CDataExchange* dx, int id, int& value);
// Saving: a text longer than `maxChars` bytes is refused with the
// framework's message ("Please enter no more than N characters.").
PLATFORM_API void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars);

// ---- Dialogs ----------------------------------------------------------------------------

class PLATFORM_API CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  // The template `templateId` of `module` (0: of any module that registered one).
  explicit CDialog(UINT templateId, CWnd* parent = nullptr, HINSTANCE module = nullptr);
  ~CDialog() override;

  // Makes the dialog from its template, runs it and destroys it.  The end
  // code (IDOK, IDCANCEL, ...), or -1 when the dialog could not be made (no
  // template, a component that cannot be created, OnInitDialog giving -1).
  virtual INT_PTR DoModal();
  void EndDialog(int result);
  UINT GetTemplateId() const { return m_nTemplateId; }
  CWnd* GetParentWnd() const { return m_pParentWnd; }
  BOOL IsEnded() const { return m_bEnded; }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // WM_NEXTDLGCTL (editctrl.h) moves the focus; the rest as any window.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Runs DoDataExchange in the direction given; FALSE when a check failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

 protected:
  // After the controls are made: the members into the controls
  // (UpdateData (FALSE)); FALSE or TRUE as focus was set, -1 ends the
  // dialog before it shows.
  virtual BOOL OnInitDialog();
  // The controls back into the members (UpdateData (TRUE)), then the end
  // with IDOK; a failed check keeps the dialog open.
  virtual void OnOK();
  virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }
  virtual void OnCancel();
  // Makes control `id` of the template into `control` instead of a window of
  // the template's class (the framework's control binding).  Call it before
  // DoModal, from the constructor.
  void BindControl(int id, CWnd* control);

 private:
  BOOL CreateFromTemplate();

  UINT m_nTemplateId;
  CWnd* m_pParentWnd;
  HINSTANCE m_hModule;
  int m_nResult = IDCANCEL;
  BOOL m_bEnded = FALSE;
  std::map<int, CWnd*> m_bound;
  std::vector<std::unique_ptr<CWnd>> m_owned;
};

// ---- Driver ------------------------------------------------------------------------------

class PLATFORM_API PlatformDialogDriver {
 public:
  virtual ~PlatformDialogDriver();
  // Runs an initialised dialog as its user: acts on it until it ends (or
  // returns with it open, which cancels it).
  virtual void RunDialog(CDialog& dialog) = 0;
  // A dialog that could not be made, for the log.
  virtual void DialogFailed(UINT templateId) { (void)templateId; }
  // A dialog that ran ended with `result`, for the log.
  virtual void DialogEnded(CDialog& dialog, int result) {
    (void)dialog;
    (void)result;
  }
};

// Installs a driver (0: none) and returns the one it replaces.
PLATFORM_API PlatformDialogDriver* PlatformSetDialogDriver(PlatformDialogDriver* driver);

// A driver for tests: runs the scripted actions in order, one per dialog (a
// dialog without a script is cancelled), and logs every dialog when it
// ends (a dialog that could not be made with result -1).  It installs
// itself while it lives.
class PLATFORM_API PlatformScriptedDialogs : public PlatformDialogDriver {
 public:
  struct Shown {
    UINT templateId;
    std::string caption;  // the window text when it ended (code page 936)
    int result;           // the end code; -1 when it could not be made
  };
  PlatformScriptedDialogs();
  ~PlatformScriptedDialogs() override;
  void Script(std::function<void(CDialog&)> action) { m_script.push_back(std::move(action)); }
  void RunDialog(CDialog& dialog) override;
  void DialogFailed(UINT templateId) override;
  void DialogEnded(CDialog& dialog, int result) override;

  std::vector<Shown> m_shown;

 private:
  std::deque<std::function<void(CDialog&)>> m_script;
  PlatformDialogDriver* m_previous;
};

// Helpers for scripts: the button of `dialog` with `id` clicked (FALSE when
// there is none or it is hidden or disabled).
PLATFORM_API BOOL PlatformClickButton(CDialog& dialog, int id);
