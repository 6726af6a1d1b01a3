// The rich edit control (rich edit 1.0): bytes with a format each.
#include "platform/richedit.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "platform/gdi.h"
#include "platform/paint.h"

// Implements a rich edit control that keeps its text as a byte string with one CHARFORMATA per
// byte and handles its messages itself in DefWindowProc. Replace is the common path for edits: it
// keeps m_formats the same length as m_bytes, puts the caret after the new text and sends
// EN_CHANGE when the event mask asks for it. The selection is an anchor and a caret, clamped to
// the text; GetSel orders them, and NextChar and PrevChar step over double-byte characters by
// scanning from the start. A pending insertion format, set while the selection is empty, applies
// to the next text put there and is dropped once the selection moves.
extern "C" const IID IID_IRichEditOleCallback = {0x00020D03, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

namespace {

// The format new text takes when there is no byte to copy from; yHeight is in twips, so 200 is a
// 10-point size.
CHARFORMATA defaultFormat() {
  CHARFORMATA f{};
  f.cbSize = sizeof(CHARFORMATA);
  f.dwMask = CFM_ALL_RE1;
  f.dwEffects = CFE_AUTOCOLOR;
  f.yHeight = 200;
  f.bCharSet = 134;
  // The face name is converted from UTF-8 to code page 936 for the ANSI face field, and the copy
  // is cut to the field size.
  const std::string face = PlatformUtf8ToCodePage("宋体", 936);
  std::memcpy(f.szFaceName, face.c_str(), std::min<size_t>(face.size() + 1, sizeof f.szFaceName));
  return f;
}

// Compares only the field that one mask bit names, so EM_GETCHARFORMAT can clear that bit when the
// field varies over a selection.
bool sameFormatField(const CHARFORMATA& a, const CHARFORMATA& b, DWORD mask) {
  switch (mask) {
    case CFM_SIZE: return a.yHeight == b.yHeight;
    case CFM_OFFSET: return a.yOffset == b.yOffset;
    case CFM_CHARSET: return a.bCharSet == b.bCharSet;
    case CFM_FACE: return std::strncmp(a.szFaceName, b.szFaceName, sizeof a.szFaceName) == 0;
    case CFM_COLOR:
      // Colour counts as equal only when both the auto-colour flag and the explicit colour agree.
      return (a.dwEffects & CFE_AUTOCOLOR) == (b.dwEffects & CFE_AUTOCOLOR) && a.crTextColor == b.crTextColor;
    default: return (a.dwEffects & mask) == (b.dwEffects & mask);  // the effect bits share their mask bits
  }
}

}  // namespace

CRichEditCtrl::CRichEditCtrl() : m_default(defaultFormat()), m_insertion(m_default) {}

CRichEditCtrl::~CRichEditCtrl() {
  // The callback is released here only if WM_DESTROY has not already released it and cleared the
  // pointer.
  if (m_pCallback != nullptr) m_pCallback->Release();
}

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("RICHEDIT", "", style, rect, parent, id);
}

void CRichEditCtrl::GetSel(CHARRANGE& range) const {
  range.cpMin = std::min(m_anchor, m_caret);
  range.cpMax = std::max(m_anchor, m_caret);
}

void CRichEditCtrl::SetSel(LONG start, LONG end) {
  CHARRANGE r{start, end};
  SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
}

void CRichEditCtrl::ReplaceSel(LPCSTR text, BOOL canUndo) {
  SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
}

void CRichEditCtrl::Clear() { SendMessage(WM_CLEAR); }

DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMATA& format) const {
  // EM_GETCHARFORMAT rejects a structure whose cbSize differs, so the size is filled in first; the
  // const_cast is needed because SendMessage is not a const member.
  format.cbSize = sizeof(CHARFORMATA);
  return static_cast<DWORD>(const_cast<CRichEditCtrl*>(this)->SendMessage(
      EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
}

BOOL CRichEditCtrl::SetSelectionCharFormat(const CHARFORMATA& format) {
  return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)));
}

DWORD CRichEditCtrl::SetEventMask(DWORD mask) {
  return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask)));
}

BOOL CRichEditCtrl::SetOLECallback(IRichEditOleCallback* callback) {
  return static_cast<BOOL>(SendMessage(EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(callback)));
}

// Merges into target only the fields whose mask bits are set in source, then marks target as a
// complete format.
void CRichEditCtrl::ApplyFormat(CHARFORMATA& target, const CHARFORMATA& source) const {
  const DWORD m = source.dwMask;
  // These five effects use the same bit as mask and as effect, so one masked copy moves exactly
  // the effect bits the caller named.
  const DWORD effects = m & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED);
  target.dwEffects = (target.dwEffects & ~effects) | (source.dwEffects & effects);
  if (m & CFM_COLOR) {
    // The auto-colour flag travels with the colour, so an explicit colour given without the flag
    // turns auto-colour off.
    target.dwEffects = (target.dwEffects & ~CFE_AUTOCOLOR) | (source.dwEffects & CFE_AUTOCOLOR);
    target.crTextColor = source.crTextColor;
  }
  if (m & CFM_SIZE) target.yHeight = source.yHeight;
  if (m & CFM_OFFSET) target.yOffset = source.yOffset;
  if (m & CFM_CHARSET) target.bCharSet = source.bCharSet;
  if (m & CFM_FACE) {
    std::memcpy(target.szFaceName, source.szFaceName, sizeof target.szFaceName);
    // Zeroing the last byte keeps the face name terminated even when source's was not.
    target.szFaceName[sizeof target.szFaceName - 1] = 0;
  }
  target.cbSize = sizeof(CHARFORMATA);
  // Every stored format therefore reports all its fields as set, whatever mask the caller passed.
  target.dwMask = CFM_ALL_RE1;
}

// The format new text at `pos` takes: that of the byte before it, else of
// the byte after it, else the default.
CHARFORMATA CRichEditCtrl::FormatAt(LONG pos) const {
  // With five bytes, pos 3 gives the format of byte 2 and pos 0 gives byte 0's; a pos past the end
  // also falls back to byte 0.
  if (pos > 0 && static_cast<size_t>(pos) <= m_formats.size()) return m_formats[static_cast<size_t>(pos - 1)];
  if (!m_formats.empty()) return m_formats.front();
  return m_default;
}

LONG CRichEditCtrl::NextChar(LONG pos) const {
  const LONG n = static_cast<LONG>(m_bytes.size());
  // The scan starts at 0 because a single byte cannot tell a lead byte from a trail byte; a lead
  // byte with nothing after it counts as one byte. With "a", a two-byte character and "b"
  // (boundaries 0, 1, 3, 4), NextChar(1) returns 3.
  LONG p = 0;
  while (p <= pos && p < n) p += IsDBCSLeadByte(static_cast<BYTE>(m_bytes[static_cast<size_t>(p)])) && p + 1 < n ? 2 : 1;
  return std::min(p, n);
}

LONG CRichEditCtrl::PrevChar(LONG pos) const {
  LONG p = 0, prev = 0;
  const LONG n = static_cast<LONG>(m_bytes.size());
  while (p < pos && p < n) {
    prev = p;
    p += IsDBCSLeadByte(static_cast<BYTE>(m_bytes[static_cast<size_t>(p)])) && p + 1 < n ? 2 : 1;
  }
  // For the same bytes PrevChar(3) returns 1 and PrevChar(0) returns 0: the last character
  // boundary before pos.
  return prev;
}

void CRichEditCtrl::SetSelection(LONG anchor, LONG caret) {
  const LONG n = static_cast<LONG>(m_bytes.size());
  anchor = std::clamp<LONG>(anchor, 0, n);
  caret = std::clamp<LONG>(caret, 0, n);
  // Moving the selection drops any pending insertion format, so it applies only at the spot where
  // it was set.
  if (anchor != m_anchor || caret != m_caret) m_hasInsertion = false;
  m_anchor = anchor;
  m_caret = caret;
  // With no window there is nothing to repaint, so the text and selection can be changed before
  // Create.
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

void CRichEditCtrl::Replace(LONG from, LONG to, const std::string& given, BOOL canUndo) {
  const std::string& text = given;
  // from and to must lie within the text, as GetSel results do. An empty range uses the pending
  // insertion format if there is one, otherwise the byte before; a non-empty range asks FormatAt
  // for from + 1, which is the format of its first replaced byte, so replacing bytes 2..5 reuses
  // byte 2's format.
  const CHARFORMATA format = m_hasInsertion && from == to ? m_insertion : FormatAt(from < to ? from + 1 : from);
  m_bytes.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), text);
  m_formats.erase(m_formats.begin() + from, m_formats.begin() + to);
  // Every inserted byte gets the same format, which keeps exactly one entry in m_formats for each
  // byte of m_bytes.
  m_formats.insert(m_formats.begin() + from, text.size(), format);
  m_bCanUndo = canUndo;
  m_hasInsertion = false;
  // The caret lands after the inserted text with nothing selected; replacing 2..5 with "xy" leaves
  // it at 4.
  m_anchor = m_caret = from + static_cast<LONG>(text.size());
  if (GetSafeHwnd() == nullptr) return;
  Invalidate(FALSE);
  // EN_CHANGE goes to the parent only when ENM_CHANGE is in the mask set by EM_SETEVENTMASK.
  if ((m_eventMask & ENM_CHANGE) && m_pParent != nullptr)
    m_pParent->SendMessage(WM_COMMAND, MAKELONG(m_nID, EN_CHANGE), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CRichEditCtrl::KeyDown(UINT key) {
  // GetKeyState sets the high bit for a held key, which makes the value negative.
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool readOnly = (m_dwStyle & ES_READONLY) != 0;
  CHARRANGE sel;
  GetSel(sel);
  const LONG n = static_cast<LONG>(m_bytes.size());
  switch (key) {
    case VK_LEFT:
      // With Shift the anchor stays and only the caret moves; without it, an existing selection
      // collapses to its start instead of moving one character.
      if (shift) SetSelection(m_anchor, PrevChar(m_caret));
      else if (sel.cpMin != sel.cpMax) SetSelection(sel.cpMin, sel.cpMin);
      else SetSelection(PrevChar(m_caret), PrevChar(m_caret));
      break;
    case VK_RIGHT:
      if (shift) SetSelection(m_anchor, NextChar(m_caret));
      else if (sel.cpMin != sel.cpMax) SetSelection(sel.cpMax, sel.cpMax);
      else SetSelection(NextChar(m_caret), NextChar(m_caret));
      break;
    case VK_HOME:
      // Home and End put the caret at 0 or at the end; with Shift the anchor stays, so the text
      // between is selected.
      SetSelection(shift ? m_anchor : 0, 0);
      break;
    case VK_END:
      SetSelection(shift ? m_anchor : n, n);
      break;
    case VK_DELETE:
      if (readOnly) break;
      // With nothing selected, Delete removes the whole character after the caret and Backspace
      // the whole one before it, so a two-byte character is never split.
      if (sel.cpMin != sel.cpMax) Replace(sel.cpMin, sel.cpMax, "", TRUE);
      else if (sel.cpMin < n) Replace(sel.cpMin, NextChar(sel.cpMin), "", TRUE);
      break;
    case VK_BACK:
      if (readOnly) break;
      if (sel.cpMin != sel.cpMax) Replace(sel.cpMin, sel.cpMax, "", TRUE);
      else if (sel.cpMin > 0) Replace(PrevChar(sel.cpMin), sel.cpMin, "", TRUE);
      break;
    default:
      break;
  }
}

void CRichEditCtrl::OnPaint() { Paint(); }

void CRichEditCtrl::Paint() {
  CPaintDC dc(this);
  RECT client;
  GetClientRect(&client);
  HBRUSH paper = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc.GetSafeHdc(), &client, paper);
  DeleteObject(paper);
  SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
  const int dpi = GetDeviceCaps(dc.GetSafeHdc(), LOGPIXELSY);
  int x = -m_scrollX, y = 0, lineHeight = 0;
  size_t i = 0;
  // Draws runs of bytes that share one format from left to right, shifted left by m_scrollX, and
  // starts a new line at each CR, LF or CR LF pair.
  while (i < m_bytes.size()) {
    if (m_bytes[i] == '\r' || m_bytes[i] == '\n') {
      // A CR LF pair counts as one break, and a lone CR or LF also breaks the line.
      i += m_bytes.compare(i, 2, "\r\n") == 0 ? 2 : 1;
      x = -m_scrollX;
      y += lineHeight;
      continue;
    }
    // One piece: the bytes up to a format change or a line break.
    size_t j = i + 1;
    while (j < m_bytes.size() && m_bytes[j] != '\r' && m_bytes[j] != '\n' &&
           std::memcmp(&m_formats[j], &m_formats[i], sizeof(CHARFORMATA)) == 0)
      ++j;
    const CHARFORMATA& f = m_formats[i];
    LOGFONTA lf{};
    // Twips become pixels at 1440 per inch; a height of 200 at 96 dpi gives -13, and the negative
    // value asks GDI for a character height rather than a cell height.
    lf.lfHeight = -MulDiv(f.yHeight, dpi, 1440);
    lf.lfWeight = (f.dwEffects & CFE_BOLD) ? 700 : 400;
    lf.lfItalic = (f.dwEffects & CFE_ITALIC) ? 1 : 0;
    lf.lfUnderline = (f.dwEffects & CFE_UNDERLINE) ? 1 : 0;
    lf.lfCharSet = f.bCharSet;
    std::memcpy(lf.lfFaceName, f.szFaceName, sizeof lf.lfFaceName);
    lf.lfFaceName[sizeof lf.lfFaceName - 1] = 0;
    // Each run gets its own font, which is deleted after the old font is put back into the device
    // context.
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc.GetSafeHdc(), font);
    // Auto colour follows the system window-text colour; otherwise the run's own colour is used.
    SetTextColor(dc.GetSafeHdc(), (f.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : f.crTextColor);
    const int count = static_cast<int>(j - i);
    ExtTextOutA(dc.GetSafeHdc(), x, y, 0, nullptr, m_bytes.data() + i, static_cast<UINT>(count), nullptr);
    SIZE extent{0, 0};
    GetTextExtentPoint32A(dc.GetSafeHdc(), m_bytes.data() + i, count, &extent);
    // x advances by the run's measured width, so the next run starts where this one ended.
    x += extent.cx;
    lineHeight = std::max<int>(lineHeight, extent.cy);
    SelectObject(dc.GetSafeHdc(), old);
    DeleteObject(font);
    i = j;
  }
}

LRESULT CRichEditCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LONG n = static_cast<LONG>(m_bytes.size());
  switch (message) {
    case EM_EXGETSEL: {
      auto* r = reinterpret_cast<CHARRANGE*>(lParam);
      if (r != nullptr) GetSel(*r);
      return 0;
    }
    case EM_GETSEL: {
      CHARRANGE r;
      GetSel(r);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(r.cpMin);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(r.cpMax);
      // The packed return holds 16-bit positions, so each end is capped at 0xFFFF; the full values
      // go out through the two pointers.
      return MAKELONG(std::min<LONG>(r.cpMin, 0xFFFF), std::min<LONG>(r.cpMax, 0xFFFF));
    }
    case EM_EXSETSEL:
    case EM_SETSEL: {
      LONG a, b;
      if (message == EM_EXSETSEL) {
        auto* r = reinterpret_cast<const CHARRANGE*>(lParam);
        if (r == nullptr) return m_caret;
        a = r->cpMin;
        b = r->cpMax;
      } else {
        a = static_cast<LONG>(wParam);
        b = static_cast<LONG>(lParam);
      }
      // -1 as the start: no selection, the caret where it was; -1 as the
      // end (or a start of 0 with it): to the end of the text.
      if (a < 0) {
        SetSelection(m_caret, m_caret);
      } else {
        // A negative or too-large end selects to the end of the text, and SetSelection clamps the
        // start; the larger end is returned.
        if (b < 0 || b > n) b = n;
        SetSelection(a, b);
      }
      return std::max(m_anchor, m_caret);
    }
    case EM_REPLACESEL: {
      CHARRANGE r;
      GetSel(r);
      auto* text = reinterpret_cast<LPCSTR>(lParam);
      // A null text pointer counts as empty, so the selection is simply deleted.
      Replace(r.cpMin, r.cpMax, text ? text : "", static_cast<BOOL>(wParam));
      return 0;
    }
    case WM_CLEAR: {
      // WM_CLEAR does nothing in a read-only control or when the selection is empty.
      if (m_dwStyle & ES_READONLY) return 0;
      CHARRANGE r;
      GetSel(r);
      if (r.cpMin != r.cpMax) Replace(r.cpMin, r.cpMax, "", TRUE);
      return 0;
    }
    case EM_CANUNDO:
      return m_bCanUndo;
    case EM_SETCHARFORMAT: {
      auto* f = reinterpret_cast<const CHARFORMATA*>(lParam);
      if (f == nullptr || f->cbSize != sizeof(CHARFORMATA)) return FALSE;
      // SCF_ALL changes every byte and the default. SCF_SELECTION changes the selected bytes, or,
      // with an empty selection, the pending insertion format, which is seeded from FormatAt the
      // first time. Any other flags change only the default.
      if (wParam & SCF_ALL) {
        for (CHARFORMATA& g : m_formats) ApplyFormat(g, *f);
        ApplyFormat(m_default, *f);
      } else if (wParam & SCF_SELECTION) {
        CHARRANGE r;
        GetSel(r);
        if (r.cpMin == r.cpMax) {
          if (!m_hasInsertion) m_insertion = FormatAt(r.cpMin);
          ApplyFormat(m_insertion, *f);
          m_hasInsertion = true;
        } else {
          for (LONG i = r.cpMin; i < r.cpMax; ++i) ApplyFormat(m_formats[static_cast<size_t>(i)], *f);
        }
      } else {
        ApplyFormat(m_default, *f);
      }
      if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
      return TRUE;
    }
    case EM_GETCHARFORMAT: {
      auto* f = reinterpret_cast<CHARFORMATA*>(lParam);
      // A structure with the wrong cbSize gets 0 and is left untouched.
      if (f == nullptr || f->cbSize != sizeof(CHARFORMATA)) return 0;
      // Without SCF_SELECTION the default format is reported.
      if (!(wParam & SCF_SELECTION)) {
        *f = m_default;
        return f->dwMask;
      }
      CHARRANGE r;
      GetSel(r);
      if (r.cpMin == r.cpMax) {
        *f = m_hasInsertion ? m_insertion : FormatAt(r.cpMin);
        // An empty selection reports every field as valid, since only one format applies there.
        f->dwMask = CFM_ALL_RE1;
        return f->dwMask;
      }
      // A selection: the first byte's format, without the mask bits of what
      // differs over it.
      *f = m_formats[static_cast<size_t>(r.cpMin)];
      DWORD mask = CFM_ALL_RE1;
      for (LONG i = r.cpMin + 1; i < r.cpMax; ++i) {
        // Each of the 32 mask bits is tested against every later byte. For example, if byte 0 is
        // bold and byte 1 is not, CFM_BOLD is cleared, while a size shared by all the bytes keeps
        // CFM_SIZE.
        for (DWORD bit = 1; bit != 0; bit <<= 1) {
          if ((mask & bit) && !sameFormatField(*f, m_formats[static_cast<size_t>(i)], bit)) mask &= ~bit;
        }
      }
      f->dwMask = mask;
      return mask;
    }
    case EM_SETEVENTMASK: {
      const DWORD old = m_eventMask;
      m_eventMask = static_cast<DWORD>(lParam);
      // Returns the mask it replaces so that a caller can restore it later.
      return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK:
      return static_cast<LRESULT>(m_eventMask);
    case EM_SETOLECALLBACK: {
      auto* callback = reinterpret_cast<IRichEditOleCallback*>(lParam);
      // AddRef runs before Release so that setting the same callback again cannot drop its last
      // reference in between.
      if (callback != nullptr) callback->AddRef();
      if (m_pCallback != nullptr) m_pCallback->Release();
      m_pCallback = callback;
      return TRUE;
    }
    case WM_SETTEXT: {
      auto* text = reinterpret_cast<LPCSTR>(lParam);
      Replace(0, n, text ? text : "", FALSE);
      // Replace leaves the caret after the new text, so the selection is reset to the start;
      // WM_SETTEXT is passed to Replace as not undoable.
      SetSelection(0, 0);
      return TRUE;
    }
    case WM_GETTEXTLENGTH:
      return n;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (out == nullptr || wParam == 0) return 0;
      // wParam is the buffer size including the terminator: with "hello" and wParam 4, "hel" is
      // copied and 3 is returned.
      const size_t count = std::min<size_t>(wParam - 1, m_bytes.size());
      std::memcpy(out, m_bytes.data(), count);
      out[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_KEYDOWN:
      KeyDown(static_cast<UINT>(wParam));
      return 0;
    case WM_CHAR: {
      // The window's own typing: printable bytes (and Enter in a multi-line
      // control) replace the selection.
      const BYTE c = static_cast<BYTE>(wParam);
      if (m_dwStyle & ES_READONLY) return 0;
      std::string text;
      if (c == '\r') {
        // Enter inserts CR LF only in a multi-line control; a single-line control ignores it, as
        // it does other control bytes and DEL.
        if (m_dwStyle & ES_MULTILINE) text = "\r\n";
      } else if (c >= 0x20 && c != 0x7F) {
        text.assign(1, static_cast<char>(c));
      }
      if (!text.empty()) {
        CHARRANGE r;
        GetSel(r);
        Replace(r.cpMin, r.cpMax, text, TRUE);
      }
      return 0;
    }
    case WM_IME_CHAR: {
      if (m_dwStyle & ES_READONLY) return 0;
      std::string text;
      // The high byte is the lead byte of a double-byte character and goes first; a single-byte
      // character has a zero high byte and adds only the low one.
      if (HIBYTE(wParam) != 0) text.push_back(static_cast<char>(HIBYTE(wParam)));
      if (LOBYTE(wParam) != 0) text.push_back(static_cast<char>(LOBYTE(wParam)));
      CHARRANGE r;
      GetSel(r);
      if (!text.empty()) Replace(r.cpMin, r.cpMax, text, TRUE);
      return 0;
    }
    case WM_PAINT:
      Paint();
      return 0;
    case WM_DESTROY:
      // A window that goes lets go of its callback.
      if (m_pCallback != nullptr) m_pCallback->Release();
      m_pCallback = nullptr;
      return CWnd::DefWindowProc(message, wParam, lParam);
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}

// Inserts text at pos in a rich edit window as a drop, and returns FALSE when the window is not a
// writable CRichEditCtrl or the drop is refused.
extern "C" BOOL PlatformDropText(HWND window, LPCSTR text, LONG pos) {
  if (!IsWindow(window) || text == nullptr) return FALSE;
  auto* edit = DYNAMIC_DOWNCAST(CRichEditCtrl, CWnd::FromHandle(window));
  if (edit == nullptr || (edit->GetStyle() & ES_READONLY)) return FALSE;
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  if (IRichEditOleCallback* callback = edit->GetOLECallback()) {
    // A callback, when set, can narrow the effect; it is asked about a drop rather than a drag,
    // with no keys held, and a failed call or DROPEFFECT_NONE refuses the drop.
    if (FAILED(callback->GetDragDropEffect(FALSE, 0, &effect))) return FALSE;
  }
  if (effect == DROPEFFECT_NONE) return FALSE;
  // pos goes through EM_EXSETSEL, so a negative pos inserts at the caret and one past the end is
  // clamped to the end; ReplaceSel then inserts there and sends EN_CHANGE if it is enabled.
  edit->SetSel(pos, pos);
  edit->ReplaceSel(text, TRUE);
  return TRUE;
}
