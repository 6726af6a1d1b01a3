#pragma once
// The edit control ("Edit") and the up-down control ("msctls_updown32").
//
// An edit holds one line of text (its window text) with a selection and a
// text limit (EM_LIMITTEXT, 32767 bytes until set).  Typed characters
// (WM_CHAR) replace the selection; with ES_NUMBER anything but a digit is
// refused with a beep, and so is a character that would pass the limit.
// A typed change tells the parent (WM_COMMAND with EN_CHANGE).
//
// An up-down control steps a position within its range (lower 100, upper 0
// until set, so that up lowers the number as the system's control does).
// A click on an arrow (or an arrow key with UDS_ARROWKEYS) first tells the
// parent through WM_NOTIFY with UDN_DELTAPOS and an NMUPDOWN; the parent
// offers it to the control's OnChildNotify before its own handlers, and the
// position moves only when the answer is 0.
#include "platform/dialog.h"

#define ES_LEFT 0x0000L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NUMBER 0x2000L

#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_NEXTDLGCTL 0x0028
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5

#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)

// What UDN_DELTAPOS carries: the position before the step and the step.
struct tagNMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
typedef tagNMUPDOWN NMUPDOWN;
typedef tagNMUPDOWN* LPNMUPDOWN;

class PLATFORM_API CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)

 public:
  // The text limit in bytes; 0 sets the largest one.
  void SetLimitText(UINT limit) { SendMessage(EM_LIMITTEXT, limit); }
  UINT GetLimitText() { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
  // The selection from `start` to `end` bytes (cut to the text; -1 as start
  // selects nothing, as end the rest of the text).
  void SetSel(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
  void GetSel(int& start, int& end) const {
    start = m_nSelStart;
    end = m_nSelEnd;
  }
  // The user types a character (WM_CHAR).
  void Type(char c) { SendMessage(WM_CHAR, static_cast<BYTE>(c)); }

  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Asks the parent for its colours (WM_CTLCOLOREDIT), then paints.
  void OnPaint() override;

 private:
  void NotifyChange();
  UINT m_nLimit = 32767;
  int m_nSelStart = 0;
  int m_nSelEnd = 0;
};

class PLATFORM_API CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)

 public:
  void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  void GetRange32(int& lower, int& upper) const {
    lower = m_nLower;
    upper = m_nUpper;
  }
  int SetPos32(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
  int GetPos32() const { return m_nPos; }
  // The buddy window; answers the previous one.
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
  // The user clicks the up (TRUE) or the down arrow; FALSE when the control
  // is hidden or disabled.
  BOOL ClickArrow(BOOL up);

  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_nLower = 100;
  int m_nUpper = 0;
  int m_nPos = 0;
  HWND m_hBuddy = nullptr;
};
