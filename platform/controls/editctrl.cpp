// The edit control and the up-down control.
#include "platform/editctrl.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "platform/msgloop.h"
#include "platform/richedit.h"
#include "uifont.h"
#include "wndstate.h"

// ---- Edit -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CEdit, CWnd)

namespace {

// The text's inset from the client edges: PosFromChar and CharFromPos add or subtract it, and
// FieldWidth takes it off both sides, so a client 100 pixels wide leaves a field 94 wide.
constexpr int kEditTextLeft = 3;  // the text's left edge inside the field, and its right margin

// The boundary of the character before / after byte `at` of code page 936
// text; a lead byte with its trail byte is one character.
int EditPrevChar(const std::string& text, int at) {
  // The walk starts at byte 0 because a trail byte cannot be told from a lead byte when reading
  // backward; `before` holds the start of the last character that starts before `at`. With "a", a
  // two-byte pair and "b" (bytes 0 to 3), at = 3 steps i through 0, 1, 3 and returns 1; at = 0
  // returns 0.
  int i = 0, before = 0;
  while (i < at) {
    before = i;
    i += PlatformIsGbkLeadByte(static_cast<BYTE>(text[static_cast<size_t>(i)])) &&
                 static_cast<size_t>(i) + 1 < text.size()
             ? 2
             : 1;
  }
  return before;
}

int EditNextChar(const std::string& text, int at) {
  // This finds the first boundary after `at`. A lead byte in the last position counts as one byte,
  // so i never passes the end. In the same example, at = 1 steps i through 0, 1, 3 and returns 3.
  int i = 0;
  while (i <= at && static_cast<size_t>(i) < text.size())
    i += PlatformIsGbkLeadByte(static_cast<BYTE>(text[static_cast<size_t>(i)])) &&
                 static_cast<size_t>(i) + 1 < text.size()
             ? 2
             : 1;
  return std::min(i, static_cast<int>(text.size()));
}

// The boundary at or before `at`.
int EditSnap(const std::string& text, int at) {
  // A position is kept only if stepping forward from the previous boundary lands on it. Otherwise
  // it sits on a trail byte and falls back: at = 2 gives previous 1, next 3, which is not 2, so
  // the result is 1.
  at = std::min(std::max(at, 0), static_cast<int>(text.size()));
  return EditNextChar(text, EditPrevChar(text, at)) == at ? at : EditPrevChar(text, at);
}

// Words are runs of anything but blanks.
bool EditBlankAt(const std::string& text, int at) {
  // A position out of range counts as not blank, so the word loops stop at either end of the text.
  return at >= 0 && static_cast<size_t>(at) < text.size() && (text[static_cast<size_t>(at)] == ' ' ||
                                                              text[static_cast<size_t>(at)] == '\t');
}

// Ctrl+Left: back over blanks, then to the start of the word.
int EditWordLeft(const std::string& text, int at) {
  while (at > 0 && EditBlankAt(text, EditPrevChar(text, at))) at = EditPrevChar(text, at);
  while (at > 0 && !EditBlankAt(text, EditPrevChar(text, at))) at = EditPrevChar(text, at);
  // In "ab  cd", from 6 the first loop does nothing and the second stops at 4; from 4 the first
  // loop goes back to 2 and the second goes to 0.
  return at;
}

// Ctrl+Right: over the rest of the word and the blanks after it.
int EditWordRight(const std::string& text, int at) {
  // In "ab  cd", from 0 the first loop stops at 2 and the second at 4.
  const int n = static_cast<int>(text.size());
  while (at < n && !EditBlankAt(text, at)) at = EditNextChar(text, at);
  while (at < n && EditBlankAt(text, at)) at = EditNextChar(text, at);
  return at;
}

// A memory DC with the font the field is painted in, for measuring.
struct EditMeasure {
  // A new memory DC is built on each use, so each width costs a DC; the selected font must match
  // the painted one or the caret and hit-testing drift from the text.
  EditMeasure() {
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(platform_ui::DialogFont());
  }
  int Width(const std::string& text, int bytes) {
    // This is the width of the first `bytes` bytes; zero or less returns 0 without measuring.
    return bytes <= 0 ? 0 : static_cast<int>(dc.GetTextExtent(text.c_str(), bytes).cx);
  }
  CDC dc;
};

}  // namespace

// Anchor and caret may be in either order, and may lie past the end after the text shrank, so the
// result is ordered and clamped to the length.
void CEdit::GetSel(int& start, int& end) const {
  const int n = static_cast<int>(m_strText.size());
  start = std::min(std::min(m_nAnchor, m_nCaret), n);
  end = std::min(std::max(m_nAnchor, m_nCaret), n);
}

int CEdit::GetCaret() const { return std::min(m_nCaret, static_cast<int>(m_strText.size())); }

// Both ends snap back to character boundaries and into range. DefWindowProc runs this before every
// message.
void CEdit::Normalise() {
  m_nAnchor = EditSnap(m_strText, m_nAnchor);
  m_nCaret = EditSnap(m_strText, m_nCaret);
}

int CEdit::TextWidth(int bytes) const {
  EditMeasure measure;
  return measure.Width(m_strText, std::min(bytes, static_cast<int>(m_strText.size())));
}

int CEdit::FieldWidth() const {
  RECT r;
  GetClientRect(&r);
  return std::max<int>(r.right - 2 * kEditTextLeft, 1);
}

// This turns a byte offset into a client x: the margin, plus the prefix width, minus the scroll.
int CEdit::PosFromChar(int offset) const { return kEditTextLeft + TextWidth(offset) - m_nScroll; }

int CEdit::CharFromPos(int x) const {
  EditMeasure measure;
  const int n = static_cast<int>(m_strText.size());
  // `target` is x in the text's own pixels. Every boundary up to and including the end is
  // measured, and the nearest wins; ties keep the earlier one. With 'a' and 'b' 6 pixels each, no
  // scroll and x = 9, the target is 6 and the result is 1.
  const int target = x - kEditTextLeft + m_nScroll;
  int best = 0, bestDistance = INT_MAX;
  for (int at = 0;; at = EditNextChar(m_strText, at)) {
    const int distance = std::abs(measure.Width(m_strText, at) - target);
    if (distance < bestDistance) {
      best = at;
      bestDistance = distance;
    }
    if (at >= n) break;
  }
  return best;
}

void CEdit::ScrollToCaret() {
  const int width = FieldWidth();
  const int caret = TextWidth(GetCaret()), total = TextWidth(static_cast<int>(m_strText.size()));
  // The caret is past the right edge, so it is brought to the last column. Width 94 and caret at
  // 120 give a scroll of 27.
  if (caret - m_nScroll >= width) m_nScroll = caret - width + 1;
  // The caret is left of the view, so it becomes the left edge.
  if (caret < m_nScroll) m_nScroll = caret;
  // No blank past the text's end while the text could fill the field.
  m_nScroll = std::max(std::min(m_nScroll, std::max(total - width + 1, 0)), 0);
  // Applied again after the clamp, so the caret is still inside the field when the clamp lowered
  // the scroll.
  if (caret - m_nScroll >= width) m_nScroll = caret - width + 1;
}

void CEdit::MoveCaret(int offset, bool extend) {
  // Only the caret moves when `extend` is set, which is how Shift and dragging grow a selection
  // from a fixed anchor.
  m_nCaret = EditSnap(m_strText, offset);
  if (!extend) m_nAnchor = m_nCaret;
  ScrollToCaret();
  Invalidate();
}

// The selection is replaced by `text`. A `user` edit also obeys read-only and ES_NUMBER and beeps;
// both kinds obey the limit. The result is true, and EN_CHANGE is sent, only when the text
// changed.
bool CEdit::Replace(std::string text, bool user) {
  int start = 0, end = 0;
  GetSel(start, end);
  if (user && (m_dwStyle & ES_READONLY)) {
    MessageBeep(MB_OK);
    return false;
  }
  if (user && (m_dwStyle & ES_NUMBER) &&
      std::any_of(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; })) {
    MessageBeep(MB_OK);
    return false;
  }
  // What passes the limit is cut off at a character boundary.
  const size_t room = m_nLimit - std::min<size_t>(m_nLimit, m_strText.size() - static_cast<size_t>(end - start));
  if (text.size() > room) {
    // The cut is snapped so no pair is split. With "ab" and then a pair at byte 2, a room of 3
    // keeps 2 bytes.
    text.resize(static_cast<size_t>(EditSnap(text, static_cast<int>(room))));
    if (user) MessageBeep(MB_OK);
    // When nothing fits, the call returns false with the selection left in place.
    if (text.empty()) return false;
  }
  // Deleting an empty selection changes nothing, so no EN_CHANGE is sent.
  if (text.empty() && start == end) return false;
  m_strText.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
  // The caret and anchor collapse just after the inserted text.
  m_nAnchor = m_nCaret = start + static_cast<int>(text.size());
  ScrollToCaret();
  Invalidate();
  NotifyChange();
  return true;
}

void CEdit::CopySelection() const {
  int start = 0, end = 0;
  GetSel(start, end);
  // An empty selection leaves the clipboard as it was.
  if (start == end || !OpenClipboard(GetSafeHwnd())) return;
  EmptyClipboard();
  const size_t n = static_cast<size_t>(end - start);
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n + 1)) {
    if (auto* p = static_cast<char*>(GlobalLock(block))) {
      std::memcpy(p, m_strText.data() + start, n);
      p[n] = '\0';
      GlobalUnlock(block);
    }
    // Once the clipboard accepts the block it owns it; only a refused block is freed here.
    if (SetClipboardData(CF_TEXT, block) == nullptr) GlobalFree(block);
  }
  CloseClipboard();
}

void CEdit::PasteClipboard() {
  if (!OpenClipboard(GetSafeHwnd())) return;
  std::string text;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    if (const auto* p = static_cast<const char*>(GlobalLock(block))) {
      // The length is bounded by the block size, so an unterminated block is not read past.
      text.assign(p, strnlen(p, GlobalSize(block)));
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  // One line: the text stops at its first line break.
  text = text.substr(0, text.find_first_of("\r\n"));
  // This goes through the user path, so read-only, ES_NUMBER and the limit apply to pasted text
  // too.
  if (!text.empty()) Replace(text, true);
}

// Only navigation and editing keys from WM_KEYDOWN are handled here; printable characters arrive
// separately through WM_CHAR and OnTyped.
LRESULT CEdit::OnKey(UINT key) {
  const bool shift = PlatformKeyHeld(VK_SHIFT), ctrl = PlatformKeyHeld(VK_CONTROL);
  int start = 0, end = 0;
  GetSel(start, end);
  const int n = static_cast<int>(m_strText.size());
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
      const bool left = key == VK_LEFT;
      int to = 0;
      if (ctrl) {
        // Word moves start from the caret, not from either side of the selection.
        to = left ? EditWordLeft(m_strText, m_nCaret) : EditWordRight(m_strText, m_nCaret);
      } else if (!shift && start != end) {
        to = left ? start : end;  // the selection collapses to its side
      } else {
        to = left ? EditPrevChar(m_strText, m_nCaret) : EditNextChar(m_strText, m_nCaret);
      }
      MoveCaret(to, shift);
      return 0;
    }
    case VK_HOME:
    case VK_END:
      MoveCaret(key == VK_HOME ? 0 : n, shift);
      return 0;
    case VK_DELETE:
      if (shift) {
        // Shift+Delete cuts.
        SendMessage(WM_CUT);
        return 0;
      }
      if (start == end) {
        if (start >= n) return 0;
        // With no selection, the caret steps over one character so the selection covers it, and
        // the empty replace below deletes it.
        m_nCaret = EditNextChar(m_strText, start);  // the character after the caret
      }
      Replace(std::string(), true);
      return 0;
    case VK_INSERT:
      // Ctrl+Insert copies and Shift+Insert pastes.
      if (ctrl) SendMessage(WM_COPY);
      else if (shift) SendMessage(WM_PASTE);
      return 0;
    default:
      return CWnd::DefWindowProc(WM_KEYDOWN, key, 0);
  }
}

LRESULT CEdit::OnTyped(WPARAM code) {
  const BYTE c = static_cast<BYTE>(code);
  // A lead byte is held across WM_CHAR messages, and whatever byte comes next completes the pair.
  if (m_nPendingLead != 0) {  // the trail byte of a double-byte character
    const char pair[2] = {static_cast<char>(m_nPendingLead), static_cast<char>(c)};
    m_nPendingLead = 0;
    Replace(std::string(pair, 2), true);
    return 0;
  }
  switch (c) {
    case '\b': {
      int start = 0, end = 0;
      GetSel(start, end);
      if (start == end) {
        if (start == 0) return 0;
        // The anchor steps back one character so the empty replace removes that character.
        m_nAnchor = EditPrevChar(m_strText, start);  // the character before the caret
      }
      Replace(std::string(), true);
      return 0;
    }
    case 0x01:  // Ctrl+A
      m_nAnchor = 0;
      MoveCaret(static_cast<int>(m_strText.size()), true);
      return 0;
    case 0x03: SendMessage(WM_COPY); return 0;   // Ctrl+C
    case 0x16: SendMessage(WM_PASTE); return 0;  // Ctrl+V
    case 0x18: SendMessage(WM_CUT); return 0;    // Ctrl+X
    default: break;
  }
  // Remaining control characters, such as Enter, Tab and Escape, are refused with a beep.
  if (c < 0x20) {
    MessageBeep(MB_OK);
    return 0;
  }
  // Nothing is inserted until the trail byte arrives.
  if (PlatformIsGbkLeadByte(c)) {
    m_nPendingLead = c;
    return 0;
  }
  Replace(std::string(1, static_cast<char>(c)), true);
  return 0;
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The text may have been set behind the edit's back (SetWindowText).
  Normalise();
  // The length is read after Normalise, so every case sees clamped positions.
  const int length = static_cast<int>(m_strText.size());
  switch (message) {
    case EM_LIMITTEXT:
      // A limit of 0, or one past 0x7FFFFFFE, means the largest limit.
      m_nLimit = wParam == 0 || wParam > 0x7FFFFFFE ? 0x7FFFFFFE : static_cast<UINT>(wParam);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(m_nLimit);
    case EM_SETSEL: {
      // The start goes through intptr_t so a -1 in wParam keeps its sign.
      const int start = static_cast<int>(static_cast<intptr_t>(wParam)), end = static_cast<int>(lParam);
      if (start == -1) {  // no selection: the caret stays where it is
        m_nAnchor = m_nCaret;
      } else {
        m_nAnchor = EditSnap(m_strText, start);
        // An end that is negative or past the text means the end, so EM_SETSEL(0, -1) selects
        // everything with the caret at the end.
        m_nCaret = EditSnap(m_strText, end < 0 || end > length ? length : end);
      }
      ScrollToCaret();
      Invalidate();
      return 0;
    }
    case EM_GETSEL: {
      int start = 0, end = 0;
      GetSel(start, end);
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      // The packed result holds each end in 16 bits.
      return MAKELONG(start, end);
    }
    case EM_REPLACESEL:
      // A program's replace skips the read-only and digit checks but still obeys the limit.
      Replace(lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : "", false);
      return 0;
    case WM_COPY:
      CopySelection();
      return 0;
    case WM_CUT:
    case WM_CLEAR: {
      int start = 0, end = 0;
      GetSel(start, end);
      if (start == end) return 0;
      if (m_dwStyle & ES_READONLY) {
        MessageBeep(MB_OK);
        return 0;
      }
      if (message == WM_CUT) CopySelection();
      Replace(std::string(), true);
      return 0;
    }
    case WM_PASTE:
      PasteClipboard();
      return 0;
    case WM_SETTEXT:
      CWnd::DefWindowProc(message, wParam, lParam);
      // After new text, the selection and scroll go back to the start.
      m_nAnchor = m_nCaret = m_nScroll = 0;
      Invalidate();
      return TRUE;
    case WM_GETTEXTLENGTH:
      return length;
    case WM_GETTEXT:
      return platform_wnd::CopyWindowText(m_strText, wParam, lParam);
    case WM_GETDLGCODE:
      // These flags keep the dialog manager from taking the field's characters and arrow keys.
      return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case WM_KEYDOWN:
      return OnKey(static_cast<UINT>(wParam));
    case WM_CHAR:
      return OnTyped(wParam);
    case WM_IME_CHAR: {
      // The lead byte is in the high byte and the trail byte in the low byte; a zero lead means a
      // single-byte character.
      const BYTE lead = static_cast<BYTE>(wParam >> 8), trail = static_cast<BYTE>(wParam);
      if (lead == 0 && trail == 0) return CWnd::DefWindowProc(message, wParam, lParam);
      if (lead == 0) return OnTyped(trail);
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      // A full pair is inserted at once, without m_nPendingLead.
      Replace(std::string(pair, 2), true);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (::GetFocus() != GetSafeHwnd()) ::SetFocus(GetSafeHwnd());
      // The SHORT cast keeps a negative x when the pointer is left of the field.
      MoveCaret(CharFromPos(static_cast<SHORT>(LOWORD(lParam))), (wParam & MK_SHIFT) != 0);
      m_bDragging = true;
      ::SetCapture(GetSafeHwnd());
      return 0;
    }
    case WM_MOUSEMOVE:
      if (m_bDragging && (wParam & MK_LBUTTON)) MoveCaret(CharFromPos(static_cast<SHORT>(LOWORD(lParam))), true);
      return 0;
    case WM_LBUTTONUP:
      if (m_bDragging && ::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
      m_bDragging = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      // The word under the pointer (or the run of blanks).
      int at = CharFromPos(static_cast<SHORT>(LOWORD(lParam)));
      // A click past the end picks the last character.
      if (at == length && at > 0) at = EditPrevChar(m_strText, at);
      const bool blank = EditBlankAt(m_strText, at);
      int from = at, to = at;
      // Both ends grow over characters of the same kind as the one clicked. In "ab  cd", a double
      // click at 1 selects 0 to 2.
      while (from > 0 && EditBlankAt(m_strText, EditPrevChar(m_strText, from)) == blank)
        from = EditPrevChar(m_strText, from);
      while (to < length && EditBlankAt(m_strText, to) == blank) to = EditNextChar(m_strText, to);
      m_nAnchor = from;
      MoveCaret(to, true);
      return 0;
    }
    // Repaint, because the caret and highlight are drawn only while focused.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      return CWnd::DefWindowProc(message, wParam, lParam);
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}

void CEdit::PaintContent(HDC dc, const RECT& client, COLORREF textColour, BOOL focused) const {
  const int n = static_cast<int>(m_strText.size());
  int start = 0, end = 0;
  GetSel(start, end);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const int h = std::max<int>(tm.tmHeight, 1);
  // The text is centred vertically: a client 20 high with tmHeight 14 gives y = 3.
  const int y = (client.bottom - h) / 2;
  const int saved = SaveDC(dc);
  // The clip keeps scrolled text off the 2-pixel border.
  IntersectClipRect(dc, 2, 1, client.right - 2, client.bottom - 1);
  SetBkMode(dc, TRANSPARENT);
  auto fill = [dc](const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  };
  // Three runs: before, in and after the selection, the one in highlighted
  // while the field has the focus.
  const int bounds[4] = {0, focused ? start : n, focused ? end : n, n};
  for (int k = 0; k < 3; ++k) {
    const int from = bounds[k], to = bounds[k + 1];
    if (to <= from) continue;
    const int x = PosFromChar(from);
    // The highlight is filled first, and the transparent text is drawn over it.
    if (k == 1) fill(RECT{x, y, PosFromChar(to), y + h}, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, k == 1 ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColour);
    ExtTextOutA(dc, x, y, 0, nullptr, m_strText.c_str() + from, static_cast<UINT>(to - from), nullptr);
  }
  if (focused) {
    const int x = PosFromChar(GetCaret());
    // The caret is a 1-pixel black bar the height of the text.
    fill(RECT{x, y, x + 1, y + h}, RGB(0, 0, 0));
  }
  RestoreDC(dc, saved);
}

// The parent chooses the colours first (WM_CTLCOLOREDIT).
void CEdit::OnPaint() {
  if (m_pParent != nullptr) {
    HDC dc = ::GetDC(GetSafeHwnd());
    // The parent gets a separate window DC that is released right after; its reply is not used
    // here.
    m_pParent->SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(GetSafeHwnd()));
    ::ReleaseDC(GetSafeHwnd(), dc);
  }
  CWnd::OnPaint();
}

// A change of the text: the parent is told (EN_CHANGE).
void CEdit::NotifyChange() {
  // The control id goes in the low word, EN_CHANGE in the high word, and the handle in lParam.
  if (m_pParent != nullptr)
    m_pParent->SendMessage(WM_COMMAND, static_cast<WPARAM>(MAKELONG(m_nID, EN_CHANGE)),
                           reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// ---- Up-down -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  // Going through UDM_SETBUDDY applies the same validity check as a sent message.
  HWND old = reinterpret_cast<HWND>(
      SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->GetSafeHwnd() : nullptr)));
  return old ? CWnd::FromHandle(old) : nullptr;
}

CWnd* CSpinButtonCtrl::GetBuddy() const { return IsWindow(m_hBuddy) ? CWnd::FromHandle(m_hBuddy) : nullptr; }

BOOL CSpinButtonCtrl::ClickArrow(BOOL up) {
  // A hidden or disabled control sends no notification and returns FALSE.
  if (!IsWindowVisible() || !IsWindowEnabled()) return FALSE;
  // Up moves toward the upper end of the range, whichever way round it is.
  const int delta = (up ? 1 : -1) * (m_nLower > m_nUpper ? -1 : 1);
  NMUPDOWN nm{NMHDR{GetSafeHwnd(), m_nID, UDN_DELTAPOS}, m_nPos, delta};
  LRESULT refused = 0;
  // The parent may change iDelta; any nonzero reply refuses the step.
  if (m_pParent != nullptr) refused = m_pParent->SendMessage(WM_NOTIFY, m_nID, reinterpret_cast<LPARAM>(&nm));
  if (refused == 0) {
    // Widened to long long so pos plus delta cannot overflow near INT_MAX.
    const long long lo = std::min(m_nLower, m_nUpper), hi = std::max(m_nLower, m_nUpper);
    const long long pos = static_cast<long long>(m_nPos) + nm.iDelta;
    // The result is clamped to the range: range 0 to 100, position 100 and delta +1 stay at 100.
    m_nPos = static_cast<int>(std::min(std::max(pos, lo), hi));
  }
  // The return is TRUE even when the parent refused.
  return TRUE;
}

LRESULT CSpinButtonCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UDM_SETRANGE32:
      // The range is stored as given, in either order; ClickArrow copes with both.
      m_nLower = static_cast<int>(static_cast<intptr_t>(wParam));
      m_nUpper = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam != 0) *reinterpret_cast<int*>(wParam) = m_nLower;
      if (lParam != 0) *reinterpret_cast<int*>(lParam) = m_nUpper;
      return 0;
    case UDM_SETPOS32: {
      const int old = m_nPos;
      // The position is stored without clamping to the range.
      m_nPos = static_cast<int>(lParam);
      return old;
    }
    case UDM_GETPOS32:
      return m_nPos;
    case UDM_SETBUDDY: {
      HWND old = IsWindow(m_hBuddy) ? m_hBuddy : nullptr;
      HWND buddy = reinterpret_cast<HWND>(wParam);
      // A handle that is not a window clears the buddy.
      m_hBuddy = IsWindow(buddy) ? buddy : nullptr;
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(GetBuddy() ? m_hBuddy : nullptr);
    case WM_KEYDOWN:
      // Arrow keys step only under UDS_ARROWKEYS; otherwise they go to the default.
      if ((m_dwStyle & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) {
        ClickArrow(wParam == VK_UP);
        return 0;
      }
      return CWnd::DefWindowProc(message, wParam, lParam);
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}
