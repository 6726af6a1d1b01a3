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

#include "platform/ownerdraw.h"
#include "platform/wnd.h"

typedef intptr_t INT_PTR;
struct HDC__;
typedef HDC__* HDC;
#ifndef VK_F4
#define VK_F4 0x73
#endif

// ---- Control styles and notifications ---------------------------------------------
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_AUTORADIOBUTTON 0x00000009L
// BS_GROUPBOX and BS_TYPEMASK are wnd.h's (the mouse passes through group boxes).
#define BN_CLICKED 0

#define SS_LEFT 0x00000000L
#define SS_OWNERDRAW 0x0000000DL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_TYPEMASK 0x0000001FL

// Scroll bar control styles: SBS_VERT makes a vertical bar (WM_VSCROLL).
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L

#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L

#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_ALIGNTOP 0x0000
#define LVS_ALIGNLEFT 0x0800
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

// What a control wants of the dialog keys (WM_GETDLGCODE): the dialog
// manager leaves a control the arrows (DLGC_WANTARROWS) and the characters
// (DLGC_WANTCHARS) it wants, and selects the whole text of one with
// DLGC_HASSETSEL that the keyboard gives the focus to.
#define WM_GETDLGCODE 0x0087
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// ---- Templates --------------------------------------------------------------------

// One control of a dialog template.  Coordinates are dialog units.  A control
// of class "ActiveX" hosts the component whose class id `clsid` names.
struct PlatformDialogItem {
  const char* className;  // "Button", "Static", "Edit", "ScrollBar", "SysListView32", "ActiveX"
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
// Gives the "ActiveX" item `itemId` of a registered template the initial
// data its component loads before its window is made (the component's
// persisted properties, copied).  FALSE when there is no such item.
PLATFORM_API BOOL PlatformRegisterDialogItemData(HINSTANCE module, UINT templateId, int itemId, const BYTE* data,
                                                 size_t size);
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
  // else an automatic check box toggles, an automatic radio button is
  // checked and the others of its group unchecked, and the parent gets the
  // command (a group box sends none).
  BOOL Click();
  // BM_GETCHECK answers the check state, BM_SETCHECK sets it from wParam;
  // WM_GETDLGCODE answers DLGC_BUTTON with the kind of button (a group box:
  // DLGC_STATIC).
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CheckInGroup();
  int m_nCheck = BST_UNCHECKED;
};

// A list view.  Its items have one text per column; the selection may hold
// several items.  On a display LVS_REPORT shows a row an item under the
// column headings, LVS_LIST (and any other view) fills columns of items
// from the top down, then to the right.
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
  // Removes one item; the items after it move up.  FALSE outside the list.
  BOOL DeleteItem(int item);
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

// Combo box messages, styles and notifications.
#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_TYPEMASK 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBN_SELCHANGE 1
#define CBN_EDITCHANGE 5
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10
// The id of a drop-down combo box's own edit control.
#define PLATFORM_COMBO_EDIT_ID 1001

// A static control.  One with SS_OWNERDRAW paints by asking its parent
// (WM_DRAWITEM, ODT_STATIC), which offers the question to the control
// first, so that a control class draws itself through DrawItem.
class PLATFORM_API CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)

 public:
  // The framework's draws nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // Owner-drawn: WM_DRAWITEM to the parent with ODA_DRAWENTIRE, the client
  // rectangle and the paint DC; any other static paints as any window.
  void OnPaint() override;
};

// A control asks its parent for its colours before it paints (wParam the
// DC, lParam the control); the answer is a brush.
#define WM_CTLCOLOREDIT 0x0133
#define CTLCOLOR_EDIT 1

// A combo box: a list of strings under its text.  It answers its messages
// in DefWindowProc, so that a derived class's message map comes first.
//
// A drop-down combo box (CBS_DROPDOWN) makes its own edit control
// (PLATFORM_COMBO_EDIT_ID) as its first child, over the client area less
// the 20-pixel drop button; its text is the combo's text, and typing into
// it sends CBN_EDITCHANGE to the combo's parent.  A drop-down list
// (CBS_DROPDOWNLIST) has no edit.
//
// CB_ADDSTRING appends (with CBS_SORT: goes where it sorts, ASCII case
// ignored) and answers the index; CB_INSERTSTRING inserts at wParam (-1: at
// the end); CB_DELETESTRING removes item wParam and answers the count left;
// each answers CB_ERR for a null string or an index outside the list.
// CB_GETLBTEXT copies item wParam and its NUL into the buffer at lParam,
// which must hold CB_GETLBTEXTLEN + 1 bytes.  CB_SETCURSEL selects an item
// (-1: none) and shows it as the text; CB_SELECTSTRING selects the first
// item after wParam (-1: from the top, round to the start) that begins with
// the text at lParam, ASCII case ignored, and leaves the selection alone
// when there is none (CB_ERR).  Neither notifies.
//
// CB_SHOWDROPDOWN opens (wParam TRUE) or closes the list, CB_GETDROPPEDSTATE
// tells whether it is open.  CB_SETITEMHEIGHT sets the height of the
// selection field (wParam -1) or of the list items (0).  With
// CBS_OWNERDRAWFIXED the parent is asked both heights when the combo is made
// (WM_MEASUREITEM, item -1 then 0), and every item is drawn by the parent
// (WM_DRAWITEM), which a control class answers itself through DrawItem.
//
// The user's keys on the combo: F4 or Alt+Down (Alt+Up) opens or closes the
// list; Up, Down, Page Up, Page Down, Home and End select another item
// (CBN_SELCHANGE); with the list open, Enter closes it keeping the
// selection (CBN_SELENDOK) and Esc closes it with the selection it had when
// it opened (CBN_SELENDCANCEL).  A press on the drop button (anywhere on a
// drop-down list) opens or closes the list.
//
// A drop-down combo box or list is as high as its selection field: the
// height it was made with beyond the field is the list's.  The open list is
// a pop-up window of its own (class PLATFORM_COMBO_LIST_CLASS, of the
// combo's width) below the combo, or above it when the screen has no room
// below; it shows as many items as that height holds (at least eight, or
// all when fewer) and scrolls the rest with its scroll bar, the wheel and
// the keys, keeping the selection in view.  While it is open it holds the
// mouse: a click on an item chooses it (CBN_SELCHANGE, CBN_SELENDOK), a
// press anywhere else closes it as Esc does.  Every close ends with
// CBN_CLOSEUP.
#define PLATFORM_COMBO_LIST_CLASS "ComboLBox"
class PlatformComboList;
class PLATFORM_API CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)

 public:
  CComboBox();
  ~CComboBox() override;
  // The index of the new item, or CB_ERR for a null string.
  int AddString(LPCSTR text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int InsertString(int index, LPCSTR text) {
    return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
  }
  int DeleteString(int index) { return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index))); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  int GetCurSel() { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
  int SelectString(int start, LPCSTR text) {
    return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
  }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show)); }
  BOOL GetDroppedState() { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
  int SetItemHeight(int index, UINT height) {
    return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)));
  }
  int GetItemHeight(int index) { return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(index))); }
  // The item's text; empty (and CB_ERR) outside the list.
  int GetLBText(int index, std::string& text) const;

  // Owner drawing, reached through the parent's WM_DRAWITEM and
  // WM_MEASUREITEM; the framework's draw nothing and keep the height.
  virtual void DrawItem(LPDRAWITEMSTRUCT item) { (void)item; }
  virtual void MeasureItem(LPMEASUREITEMSTRUCT item) { (void)item; }
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The user clicks item `index` of the open list: it is selected and shown
  // (CBN_SELCHANGE), the list closes (CBN_SELENDOK, CBN_CLOSEUP).  FALSE
  // when the list is closed or the index outside it.
  BOOL ClickItem(int index);
  // Item `index` (-1: the selection field) drawn into `dc` as the combo
  // paints it: through WM_DRAWITEM to the parent with the item's rectangle
  // (the selection field at the top, list items below it one item height
  // each) and `state` (ODS_ bits).  FALSE when the combo is not owner-drawn.
  BOOL PaintItem(HDC dc, int index, UINT state);
  // The open list's window, or null while it is closed.
  CWnd* GetListWindow() const;
  // The first item the open list shows.
  int GetTopIndex() const { return m_nTopIndex; }

  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Enter and Esc with the list open are the list's, not the dialog's.
  BOOL PreTranslateMessage(MSG* msg) override;
  // The selection field (unless the own edit shows it: owner-drawn through
  // PaintItem, else the text) and the drop button, on any display.  The
  // open list paints itself in its own window.
  void OnPaint() override;

 protected:
  void OnCreated() override;
  void OnSubclassed(CWnd* old) override;

 private:
  friend class PlatformComboList;
  void Notify(int code);
  void OpenList();
  void CloseList(int code);
  void ShowText(const std::string& text);
  CWnd* OwnEdit() const;
  bool DropsDown() const;
  // The selection becomes `index` (shown and notified when it changed).
  void Select(int index);
  // The items the open list shows at once; the list keeps `index` in view.
  int VisibleRows() const;
  void ScrollTo(int top);
  void KeepInView(int index);
  void SendDrawItem(HDC dc, int index, UINT state, const RECT& rect);

  std::vector<std::string> m_items;
  int m_nCurSel = CB_ERR;
  BOOL m_bDropped = FALSE;
  int m_nFieldHeight = 20;
  int m_nItemHeight = 20;
  int m_nListHeight = 0;  // the height made beyond the field
  int m_nTopIndex = 0;
  int m_nSelAtOpen = CB_ERR;
  std::unique_ptr<CWnd> m_pEdit;
  std::unique_ptr<PlatformComboList> m_pList;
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
// `value` (the text of none when none does); saving reads its text
// (WM_GETTEXT, so that a combo class answers with its own).
PLATFORM_API void DDX_CBString(CDataExchange* dx, int id, std::string& value);
// A check box's state.
PLATFORM_API void DDX_Check(CDataExchange* dx, int id, int& value);
// Attaches `control` to the dialog's control `id` (SubclassDlgItem) the
// first time, in either direction; nothing once it has its window.  A
// missing control fails the exchange.
PLATFORM_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// A control's text as it stands (WM_SETTEXT, WM_GETTEXT).
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, std::string& value);
// A control's text as a decimal int.  Saving: blanks around an optional
// sign and digits; anything else, or a number beyond 32 bits, is refused
// with the framework's message "请输入一个整数。".
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, int& value);
// A radio group: the buttons from `firstId` (which starts the group) up to
// the next control with WS_GROUP.  Loading checks button `value` (none for
// an index outside) and unchecks the others; saving gives the index of the
// checked one, -1 when none is.
PLATFORM_API void DDX_Radio(CDataExchange* dx, int firstId, int& value);
// Saving: a text longer than `maxChars` bytes is refused with the
// framework's message "请输入不超过 N 个字符。".
PLATFORM_API void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars);
// Saving: a value outside [minValue, maxValue] is refused with the
// framework's message "请输入一个介于 MIN 和 MAX 之间的整数。".
PLATFORM_API void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);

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
  // The owner of the next DoModal.
  void SetParentWnd(CWnd* parent) { m_pParentWnd = parent; }
  BOOL IsEnded() const { return m_bEnded; }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // WM_NEXTDLGCTL (editctrl.h) moves the focus: with lParam TRUE to the
  // control whose handle wParam is; with lParam FALSE to the next (wParam
  // 0) or the previous (wParam non-zero) visible, enabled control with
  // WS_TABSTOP, round the dialog.  The rest as any window.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The dialog keys, for any window of the dialog (its messages pass here
  // last): Tab and Shift+Tab move the focus as WM_NEXTDLGCTL; Enter presses
  // the default button (a focused push button, else the one with
  // BS_DEFPUSHBUTTON, else IDOK) when it is visible and enabled, else
  // beeps; Esc is IDCANCEL.  Each is taken, so no character follows it.
  // The arrows move the focus within the group of the focused control
  // (from a control with WS_GROUP to the next one, round; an automatic
  // radio button reached is clicked) unless the control wants them.  Alt
  // with a letter or digit (WM_SYSCHAR), or the bare character when the
  // focused control does not want characters, goes to the control whose
  // text marks it with '&' (a static text: the next control after it that
  // takes the focus), searched from the focused one on: a button is
  // focused and clicked, any other control focused.  A press of the left
  // button focuses the control under it, or the field inside it, when it
  // can take the focus; the press goes on to it.  Whenever the keyboard
  // moves the focus to a control with DLGC_HASSETSEL, its whole text is
  // selected.
  BOOL PreTranslateMessage(MSG* msg) override;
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
  CWnd* FocusControl() const;
  CWnd* NextTabStop(bool previous) const;
  // The focus to `control` by the keyboard: its text selected when it
  // lets the dialog do so.
  void KeyboardFocus(CWnd* control);
  CWnd* NextInGroup(bool previous) const;
  BOOL Mnemonic(BYTE character);
  void FocusOnPress(CWnd* pressed);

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
