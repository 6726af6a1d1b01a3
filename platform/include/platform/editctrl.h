#pragma once
// The edit control ("Edit") and the up-down control ("msctls_updown32").
//
// An edit holds one line of text (its window text, code page 936) with a
// caret and a selection: the anchor where the selection began and the
// active end where the caret stands.  Positions are bytes, and a double-byte
// character is one step: its lead and trail byte are never split.  The
// text limit (EM_LIMITTEXT) is 32767 bytes until set.
//
// The user's keys: Left and Right step a character (Ctrl: a word), Home and
// End go to either end, and with Shift each of them moves the active end
// only, extending the selection.  Delete and Backspace remove the selection,
// else the character after or before the caret.  Typed characters (WM_CHAR;
// a double-byte one as its two bytes or as WM_IME_CHAR) replace the
// selection; with ES_NUMBER anything but a digit is refused with a beep,
// and so is text that would pass the limit.  Ctrl+A selects everything;
// Ctrl+C (or Ctrl+Insert), Ctrl+X (Shift+Delete) and Ctrl+V (Shift+Insert)
// copy, cut and paste through the clipboard as CF_TEXT, as WM_COPY, WM_CUT
// and WM_PASTE do; WM_CLEAR deletes the selection.  With ES_READONLY the
// text stays as it is (a change beeps), the caret still moves and copies.
//
// The mouse: a press places the caret (Shift: moves the active end), a drag
// with the button held extends the selection, a double click selects the
// word under the pointer.  The text scrolls sideways to keep the caret in
// view when it is wider than the field.
//
// A change by the user or EM_REPLACESEL tells the parent (WM_COMMAND with
// EN_CHANGE).  WM_GETDLGCODE answers that the edit takes characters and
// arrows and that the dialog may select its text (DLGC_HASSETSEL).
//
// An up-down control steps a position within its range (lower 100, upper 0
// until set, so that up lowers the number as the system's control does).
// A click on an arrow (or an arrow key with UDS_ARROWKEYS) first tells the
// parent through WM_NOTIFY with UDN_DELTAPOS and an NMUPDOWN; the parent
// offers it to the control's OnChildNotify before its own handlers, and the
// position moves only when the answer is 0.
#include <string>

#include "platform/dialog.h"
#include "platform/richedit.h"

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
  // The selection from `start` (the anchor) to `end` (the caret) bytes, cut
  // to the text and moved off the middle of a double-byte character; -1 as
  // start selects nothing and leaves the caret, -1 as end (or past the
  // text) means the end of the text.
  void SetSel(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
  // The selection's first and last byte (start <= end).
  void GetSel(int& start, int& end) const;
  // The caret: the active end of the selection.
  int GetCaret() const;
  // Replaces the selection with `text`, as EM_REPLACESEL.
  void ReplaceSel(LPCSTR text) { SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text)); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
  void Clear() { SendMessage(WM_CLEAR); }
  // The user types a character (WM_CHAR).
  void Type(char c) { SendMessage(WM_CHAR, static_cast<BYTE>(c)); }

  // Where the text lies, in the dialog font: the client x of the left of the
  // character at byte `offset` (the text's length: its end), the sideways
  // scroll applied; and the character boundary nearest to client x.
  int PosFromChar(int offset) const;
  int CharFromPos(int x) const;
  // The text, the selection highlighted and, when `focused`, the caret, into
  // `dc` (its font selected) over the client rectangle `client`.
  void PaintContent(HDC dc, const RECT& client, COLORREF textColour, BOOL focused) const;

  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Asks the parent for its colours (WM_CTLCOLOREDIT), then paints.
  void OnPaint() override;

 private:
  LRESULT OnKey(UINT key);
  LRESULT OnTyped(WPARAM code);
  void NotifyChange();
  // The selection replaced by `text`; `user` applies the checks of typing
  // (read-only, ES_NUMBER, the limit), each refusal beeping.  FALSE when
  // nothing changed.
  bool Replace(std::string text, bool user);
  void CopySelection() const;
  void PasteClipboard();
  // Caret to `offset`; the anchor follows unless `extend`.
  void MoveCaret(int offset, bool extend);
  // Keeps the anchor and caret on character boundaries within the text.
  void Normalise();
  // Scrolls so that the caret is in view.
  void ScrollToCaret();
  int TextWidth(int bytes) const;
  int FieldWidth() const;

  UINT m_nLimit = 32767;
  int m_nAnchor = 0;
  int m_nCaret = 0;
  int m_nScroll = 0;        // pixels of text scrolled off the left
  BYTE m_nPendingLead = 0;  // a typed lead byte waiting for its trail byte
  bool m_bDragging = false;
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
