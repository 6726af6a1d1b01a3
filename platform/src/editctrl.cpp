// The edit control and the up-down control.
#include "platform/editctrl.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/richedit.h"
#include "wndstate.h"

// ---- Edit -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CEdit, CWnd)

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The length is taken once, before any edit, so the limit check in WM_CHAR compares against the
  // text as it stood before the keystroke.
  const int length = static_cast<int>(m_strText.size());
  switch (message) {
    case EM_LIMITTEXT:
      // A zero or oversized request means the largest limit, 0x7FFFFFFE; any other value is kept
      // as given. For example, 10 lets ten bytes in and 0 lets 0x7FFFFFFE in.
      m_nLimit = wParam == 0 || wParam > 0x7FFFFFFE ? 0x7FFFFFFE : static_cast<UINT>(wParam);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(m_nLimit);
    case EM_SETSEL: {
      // wParam goes through intptr_t so that a -1 packed into the unsigned WPARAM comes back as -1
      // and reaches the check below.
      int start = static_cast<int>(static_cast<intptr_t>(wParam)), end = static_cast<int>(lParam);
      if (start == -1) {  // no selection: the caret stays where the selection ended
        m_nSelStart = m_nSelEnd;
        return 0;
      }
      // An end that is negative or past the text means the end of the text. The start is clamped
      // to 0..length and the pair is ordered. So on a 10-byte text, start 5 and end 2 select 2..5,
      // and start 3 and end -1 select 3..10.
      if (end < 0 || end > length) end = length;
      start = std::min(std::max(start, 0), length);
      m_nSelStart = std::min(start, end);
      m_nSelEnd = std::max(start, end);
      return 0;
    }
    case EM_GETSEL:
      // Either pointer may be zero, and then that half is skipped; the return value packs both
      // ends as well.
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(m_nSelStart);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(m_nSelEnd);
      return MAKELONG(m_nSelStart, m_nSelEnd);
    case WM_SETTEXT:
      CWnd::DefWindowProc(message, wParam, lParam);
      // The selection goes back to 0..0, which lies inside any new text however short.
      m_nSelStart = m_nSelEnd = 0;
      return TRUE;
    case WM_LBUTTONDOWN:  // a click puts the keyboard here
      SetFocus();
      return 0;
    case WM_GETTEXTLENGTH:
      return length;
    case WM_GETTEXT:
      return platform_wnd::CopyWindowText(m_strText, wParam, lParam);
    case WM_CHAR: {
      const BYTE c = static_cast<BYTE>(wParam);
      if (c == '\b') {  // deletes the selection, else the byte before the caret
        int from = m_nSelStart;
        // With nothing selected, the range widens one byte to the left. With the caret at 4, byte
        // 3 goes and the caret lands on 3. With the caret at 0, nothing is removed and no
        // EN_CHANGE is sent.
        if (m_nSelStart == m_nSelEnd && from > 0) --from;
        const bool changed = from != m_nSelEnd;
        m_strText.erase(static_cast<size_t>(from), static_cast<size_t>(m_nSelEnd - from));
        m_nSelStart = m_nSelEnd = from;
        if (changed) NotifyChange();
        return 0;
      }
      // A byte is refused when it is a control byte, when it is a non-digit in an ES_NUMBER
      // control, or when replacing the selection by one byte would exceed m_nLimit. With limit 5
      // and a 5-byte text, an empty selection gives 6 > 5 and beeps; with two bytes selected it
      // gives 4 and is accepted.
      const bool refused = c < 0x20 || ((m_dwStyle & ES_NUMBER) && (c < '0' || c > '9')) ||
                           static_cast<UINT>(length - (m_nSelEnd - m_nSelStart) + 1) > m_nLimit;
      if (refused) {
        MessageBeep(MB_OK);
        return 0;
      }
      // The selection, possibly empty, is replaced by the one byte, and the caret lands just after
      // it.
      m_strText.replace(static_cast<size_t>(m_nSelStart), static_cast<size_t>(m_nSelEnd - m_nSelStart), 1,
                        static_cast<char>(c));
      m_nSelStart = m_nSelEnd = m_nSelStart + 1;
      NotifyChange();
      return 0;
    }
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}

// The parent chooses the colours first (WM_CTLCOLOREDIT).
void CEdit::OnPaint() {
  // The parent's reply is discarded, and the device context is released as soon as the send
  // returns.
  if (m_pParent != nullptr) {
    HDC dc = ::GetDC(GetSafeHwnd());
    m_pParent->SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(GetSafeHwnd()));
    ::ReleaseDC(GetSafeHwnd(), dc);
  }
  CWnd::OnPaint();
}

// Typing changed the text: the parent is told (EN_CHANGE).
void CEdit::NotifyChange() {
  // The control id goes in the low word and EN_CHANGE in the high word, with this window as
  // lParam; with no parent, nothing is sent.
  if (m_pParent != nullptr)
    m_pParent->SendMessage(WM_COMMAND, static_cast<WPARAM>(MAKELONG(m_nID, EN_CHANGE)),
                           reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// ---- Up-down -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  // The change goes through UDM_SETBUDDY, which DefWindowProc below handles; the previous handle
  // is mapped back to a CWnd, or null when there was none.
  HWND old = reinterpret_cast<HWND>(
      SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->GetSafeHwnd() : nullptr)));
  return old ? CWnd::FromHandle(old) : nullptr;
}

// A buddy whose window no longer exists reads as none.
CWnd* CSpinButtonCtrl::GetBuddy() const { return IsWindow(m_hBuddy) ? CWnd::FromHandle(m_hBuddy) : nullptr; }

BOOL CSpinButtonCtrl::ClickArrow(BOOL up) {
  // A hidden or disabled control ignores the click and returns FALSE; otherwise the result is TRUE
  // even when the parent cancels the step.
  if (!IsWindowVisible() || !IsWindowEnabled()) return FALSE;
  // Up moves toward the upper end of the range, whichever way round it is.
  const int delta = (up ? 1 : -1) * (m_nLower > m_nUpper ? -1 : 1);
  NMUPDOWN nm{NMHDR{GetSafeHwnd(), m_nID, UDN_DELTAPOS}, m_nPos, delta};
  LRESULT refused = 0;
  // The parent sees the current position and the proposed delta. A nonzero reply cancels the step.
  // It may also rewrite nm.iDelta, and the rewritten value is the one that gets applied.
  if (m_pParent != nullptr) refused = m_pParent->SendMessage(WM_NOTIFY, m_nID, reinterpret_cast<LPARAM>(&nm));
  if (refused == 0) {
    // The sum is taken in long long, so position plus delta cannot overflow int, and the bounds
    // are ordered first. With range 0..10, position 10 and delta +1, the sum 11 clamps to 10.
    const long long lo = std::min(m_nLower, m_nUpper), hi = std::max(m_nLower, m_nUpper);
    const long long pos = static_cast<long long>(m_nPos) + nm.iDelta;
    m_nPos = static_cast<int>(std::min(std::max(pos, lo), hi));
  }
  return TRUE;
}

LRESULT CSpinButtonCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UDM_SETRANGE32:
      // The intptr_t cast keeps a negative lower bound negative. Either order of the bounds is
      // accepted, and the current position is not clamped to the new range.
      m_nLower = static_cast<int>(static_cast<intptr_t>(wParam));
      m_nUpper = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam != 0) *reinterpret_cast<int*>(wParam) = m_nLower;
      if (lParam != 0) *reinterpret_cast<int*>(lParam) = m_nUpper;
      return 0;
    case UDM_SETPOS32: {
      const int old = m_nPos;
      // The new position is stored without clamping to the range, and the old one is returned.
      m_nPos = static_cast<int>(lParam);
      return old;
    }
    case UDM_GETPOS32:
      return m_nPos;
    case UDM_SETBUDDY: {
      // The old buddy is reported only if it is still a window, and a handle that is not a window
      // clears the buddy.
      HWND old = IsWindow(m_hBuddy) ? m_hBuddy : nullptr;
      HWND buddy = reinterpret_cast<HWND>(wParam);
      m_hBuddy = IsWindow(buddy) ? buddy : nullptr;
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(GetBuddy() ? m_hBuddy : nullptr);
    case WM_KEYDOWN:
      // Only with UDS_ARROWKEYS do the up and down keys step the value; every other key goes to
      // the base handler.
      if ((m_dwStyle & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) {
        ClickArrow(wParam == VK_UP);
        return 0;
      }
      return CWnd::DefWindowProc(message, wParam, lParam);
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}
