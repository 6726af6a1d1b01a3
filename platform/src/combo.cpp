// The combo box control.
#include <cstring>

#include "platform/codepage.h"
#include "platform/dialog.h"
#include "platform/editctrl.h"
#include "platform/gdi.h"
#include "platform/paint.h"
#include "platform/richedit.h"
#include "wndstate.h"

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

namespace {
// OnCreated sizes the edit and OnPaint sizes the field to the client width less this, so both
// agree on where the button starts.
constexpr int kDropButtonWidth = 20;
}

// Reads the list directly. An index out of range clears text and gives CB_ERR; otherwise the
// result is the length without the terminator.
int CComboBox::GetLBText(int index, std::string& text) const {
  if (index < 0 || static_cast<size_t>(index) >= m_items.size()) {
    text.clear();
    return CB_ERR;
  }
  text = m_items[static_cast<size_t>(index)];
  return static_cast<int>(text.size());
}

CWnd* CComboBox::OwnEdit() const {
  // Only an edit that still has a window and whose parent is this combo counts. Otherwise callers
  // fall back to m_strText and draw the text themselves.
  return m_pEdit != nullptr && m_pEdit->GetSafeHwnd() != nullptr && m_pEdit->GetParent() == this ? m_pEdit.get()
                                                                                                    : nullptr;
}

void CComboBox::OnCreated() {
  m_bDropped = FALSE;
  // Only the dropdown and simple types get an edit, sized to the client width less the button, or
  // to zero when the client is narrower than the button.
  if ((m_dwStyle & CBS_TYPEMASK) == CBS_DROPDOWN || (m_dwStyle & CBS_TYPEMASK) == CBS_SIMPLE) {
    RECT client;
    GetClientRect(&client);
    RECT r{0, 0, client.right > kDropButtonWidth ? client.right - kDropButtonWidth : 0, client.bottom};
    m_pEdit.reset(new CEdit);
    m_pEdit->Create("Edit", m_strText.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, r, this,
                    PLATFORM_COMBO_EDIT_ID);
  }
  // The parent is asked twice: item -1 for the selection field, then item 0 for list rows. Each
  // request is seeded with the current height, so a parent that leaves itemHeight alone keeps it.
  if ((m_dwStyle & CBS_OWNERDRAWFIXED) && m_pParent != nullptr) {
    RECT client;
    GetClientRect(&client);
    for (int item : {-1, 0}) {
      MEASUREITEMSTRUCT m{ODT_COMBOBOX, m_nID, static_cast<UINT>(item), static_cast<UINT>(client.right),
                          static_cast<UINT>(item == -1 ? m_nFieldHeight : m_nItemHeight), 0};
      m_pParent->SendMessage(WM_MEASUREITEM, m_nID, reinterpret_cast<LPARAM>(&m));
      (item == -1 ? m_nFieldHeight : m_nItemHeight) = static_cast<int>(m.itemHeight);
    }
  }
}

void CComboBox::OnSubclassed(CWnd* old) {
  // List, selection and heights carry over from a replaced combo object, while text, dropped state
  // and edit stay as this object has them. A non-combo predecessor carries nothing.
  auto* before = DYNAMIC_DOWNCAST(CComboBox, old);
  if (before == nullptr) return;
  m_items = before->m_items;
  m_nCurSel = before->m_nCurSel;
  m_nFieldHeight = before->m_nFieldHeight;
  m_nItemHeight = before->m_nItemHeight;
}

void CComboBox::Notify(int code) {
  // The control ID goes in the low word and the code in the high word; without a parent nothing is
  // sent.
  if (m_pParent != nullptr)
    m_pParent->SendMessage(WM_COMMAND, static_cast<WPARAM>(MAKELONG(m_nID, code)),
                           reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CComboBox::CloseList(int code) {
  // Returns early when already closed, so a repeated close sends no second CBN_CLOSEUP. A nonzero
  // code is sent before the close-up.
  if (!m_bDropped) return;
  m_bDropped = FALSE;
  if (code != 0) Notify(code);
  Notify(CBN_CLOSEUP);
}

void CComboBox::ShowText(const std::string& text) {
  m_strText = text;
  // m_strText is set first, so it holds the text even without an edit.
  if (CWnd* edit = OwnEdit()) edit->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

BOOL CComboBox::ClickItem(int index) {
  // Works only while the list is dropped. The parent then sees CBN_SELCHANGE, CBN_SELENDOK and
  // CBN_CLOSEUP in that order.
  if (!m_bDropped || index < 0 || static_cast<size_t>(index) >= m_items.size()) return FALSE;
  m_nCurSel = index;
  ShowText(m_items[static_cast<size_t>(index)]);
  Notify(CBN_SELCHANGE);
  CloseList(CBN_SELENDOK);
  return TRUE;
}

BOOL CComboBox::PaintItem(HDC dc, int index, UINT state) {
  // FALSE tells OnPaint to draw the text itself.
  if (!(m_dwStyle & CBS_OWNERDRAWFIXED) || m_pParent == nullptr) return FALSE;
  RECT client;
  GetClientRect(&client);
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_COMBOBOX;
  d.CtlID = m_nID;
  d.itemAction = ODA_DRAWENTIRE;
  d.hwndItem = GetSafeHwnd();
  d.hDC = dc;
  if (index < 0) {  // the selection field shows the selected item
    // The field shows the current selection and carries ODS_COMBOBOXEDIT, so the parent can tell
    // it from a list row.
    d.itemID = static_cast<UINT>(m_nCurSel);
    d.itemState = state | ODS_COMBOBOXEDIT;
    d.rcItem = RECT{0, 0, client.right, m_nFieldHeight};
  } else {
    if (static_cast<size_t>(index) >= m_items.size()) return FALSE;
    d.itemID = static_cast<UINT>(index);
    d.itemState = state;
    // Rows start below the field: with a field of 20 and rows of 16, index 2 spans 52 to 68.
    const int top = m_nFieldHeight + index * m_nItemHeight;
    d.rcItem = RECT{0, top, client.right, top + m_nItemHeight};
  }
  m_pParent->SendMessage(WM_DRAWITEM, m_nID, reinterpret_cast<LPARAM>(&d));
  return TRUE;
}

void CComboBox::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
  // Without a DC nothing is painted and EndPaint is not called.
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(&client);
  RECT button{client.right > kDropButtonWidth ? client.right - kDropButtonWidth : 0, 0, client.right, client.bottom};
  RECT field{0, 0, button.left, client.bottom};
  HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  ::FillRect(dc, &field, window);
  ::FillRect(dc, &button, face);
  DeleteObject(window);
  DeleteObject(face);
  // The drop button's arrow.
  const int cx = (button.left + button.right) / 2, cy = client.bottom / 2;
  // A three-point chevron centred in the button. For a button from 80 to 100 with height 20 the
  // points are (86,8), (90,12) and (94,8).
  const POINT arrow[] = {{cx - 4, cy - 2}, {cx, cy + 2}, {cx + 4, cy - 2}};
  ::MoveToEx(dc, arrow[0].x, arrow[0].y, nullptr);
  ::LineTo(dc, arrow[1].x, arrow[1].y);
  ::LineTo(dc, arrow[2].x, arrow[2].y);
  // The selection field, unless an edit shows it.
  CWnd* edit = OwnEdit();
  if (edit == nullptr || !edit->IsWindowVisible()) {
    // Focus state reaches only the owner-drawn field; the text fallback ignores it.
    const UINT state = ::GetFocus() == GetSafeHwnd() ? ODS_FOCUS : 0;
    if (!PaintItem(dc, -1, state)) {
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      RECT text = field;
      text.left += 2;
      ::DrawTextA(dc, m_strText.c_str(), static_cast<int>(m_strText.size()), &text, DT_VCENTER | DT_SINGLELINE);
    }
  }
  ::EndPaint(GetSafeHwnd(), &ps);
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Draw and measure requests that reach the combo this way go to its own DrawItem and MeasureItem
  // and are marked handled. Every other message goes to CWnd.
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result) *result = TRUE;
    return TRUE;
  }
  if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    if (result) *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Taken once before the switch. The cases that change the list return without reading it again.
  const size_t count = m_items.size();
  switch (message) {
    case CB_RESETCONTENT:
      m_items.clear();
      m_nCurSel = CB_ERR;
      return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      auto text = reinterpret_cast<LPCSTR>(lParam);
      if (text == nullptr) return CB_ERR;
      // Appends by default. CB_INSERTSTRING with a negative index also appends, and an index past
      // the end fails.
      size_t at = count;
      if (message == CB_INSERTSTRING) {
        const intptr_t index = static_cast<intptr_t>(wParam);
        if (index > static_cast<intptr_t>(count)) return CB_ERR;
        if (index >= 0) at = static_cast<size_t>(index);
      } else if (m_dwStyle & CBS_SORT) {
        at = 0;
        while (at < count && lstrcmpiA(m_items[at].c_str(), text) <= 0) ++at;
      }
      // A selection at or after the insertion point moves up one, so it still names the same
      // string.
      if (m_nCurSel != CB_ERR && static_cast<size_t>(m_nCurSel) >= at) ++m_nCurSel;
      m_items.emplace(m_items.begin() + static_cast<long>(at), text);
      return static_cast<LRESULT>(at);
    }
    case CB_DELETESTRING: {
      // wParam is unsigned, so a negative index is huge and rejected. The result is the count
      // left.
      if (wParam >= count) return CB_ERR;
      m_items.erase(m_items.begin() + static_cast<long>(wParam));
      if (m_nCurSel == static_cast<int>(wParam))
        m_nCurSel = CB_ERR;
      else if (m_nCurSel > static_cast<int>(wParam))
        --m_nCurSel;
      return static_cast<LRESULT>(m_items.size());
    }
    case CB_GETCURSEL:
      return m_nCurSel;
    case CB_SETCURSEL:
      // Any out-of-range index, -1 included, clears both the selection and the shown text and
      // answers CB_ERR.
      if (static_cast<intptr_t>(wParam) < 0 || wParam >= count) {
        m_nCurSel = CB_ERR;
        ShowText("");
        return CB_ERR;
      }
      m_nCurSel = static_cast<int>(wParam);
      ShowText(m_items[wParam]);
      return m_nCurSel;
    case CB_SELECTSTRING: {
      auto text = reinterpret_cast<LPCSTR>(lParam);
      if (text == nullptr || m_items.empty()) return CB_ERR;
      const size_t n = std::strlen(text);
      const intptr_t start = static_cast<intptr_t>(wParam);
      // The search starts after wParam and wraps, so with four items and wParam 2 the order is 3,
      // 0, 1, 2. A negative or too large start searches from 0. Matching is a case-insensitive
      // prefix, and no notification is sent.
      const size_t first = start < 0 || static_cast<size_t>(start) >= count ? 0 : static_cast<size_t>(start) + 1;
      for (size_t k = 0; k < count; ++k) {
        const size_t i = (first + k) % count;
        const std::string& item = m_items[i];
        if (item.size() >= n && lstrcmpiA(item.substr(0, n).c_str(), text) == 0) {
          m_nCurSel = static_cast<int>(i);
          ShowText(item);
          return m_nCurSel;
        }
      }
      return CB_ERR;
    }
    case CB_GETCOUNT:
      return static_cast<LRESULT>(count);
    case CB_GETLBTEXTLEN:
    case CB_GETLBTEXT: {
      if (wParam >= count) return CB_ERR;
      const std::string& item = m_items[wParam];
      if (message == CB_GETLBTEXT) {
        auto* out = reinterpret_cast<char*>(lParam);
        if (out == nullptr) return CB_ERR;
        // The caller's buffer must hold the text and its terminator; the return counts the text
        // alone.
        std::memcpy(out, item.c_str(), item.size() + 1);
      }
      return static_cast<LRESULT>(item.size());
    }
    case CB_SHOWDROPDOWN:
      // Opening sends CBN_DROPDOWN before the flag is set, and opening an open list does nothing.
      // Closing sends only CBN_CLOSEUP, and the answer is TRUE either way.
      if (wParam != 0 && !m_bDropped) {
        Notify(CBN_DROPDOWN);
        m_bDropped = TRUE;
      } else if (wParam == 0) {
        CloseList(0);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return m_bDropped;
    case CB_SETITEMHEIGHT: {
      // Heights from 1 to 255 are taken. Index -1 sets the field, and any other index sets the
      // shared row height.
      if (lParam <= 0 || lParam > 255) return CB_ERR;
      const intptr_t index = static_cast<intptr_t>(wParam);
      (index == -1 ? m_nFieldHeight : m_nItemHeight) = static_cast<int>(lParam);
      return 0;
    }
    case CB_GETITEMHEIGHT:
      return static_cast<intptr_t>(wParam) == -1 ? m_nFieldHeight : m_nItemHeight;
    case WM_SETTEXT:
      ShowText(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(m_strText.size());
    case WM_GETTEXT:
      return platform_wnd::CopyWindowText(m_strText, wParam, lParam);
    case WM_COMMAND:
      // The own edit's text changed: the combo's text follows and the parent is told.
      if (LOWORD(wParam) == PLATFORM_COMBO_EDIT_ID && HIWORD(wParam) == EN_CHANGE && OwnEdit() != nullptr) {
        m_strText = OwnEdit()->GetWindowText();
        Notify(CBN_EDITCHANGE);
      }
      return 0;
    case WM_CTLCOLOREDIT:
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));  // the window colour
    case WM_KEYDOWN: {
      const UINT key = static_cast<UINT>(wParam);
      if (key == VK_F4) {
        // Going through CB_SHOWDROPDOWN sends the same notifications as the message does.
        SendMessage(CB_SHOWDROPDOWN, !m_bDropped);
        return 0;
      }
      if (m_bDropped && (key == VK_RETURN || key == VK_ESCAPE)) {
        // Return and Escape act only while dropped: Return ends with CBN_SELENDOK and Escape with
        // CBN_SELENDCANCEL, each followed by CBN_CLOSEUP.
        CloseList(key == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
        return 0;
      }
      if ((key == VK_UP || key == VK_DOWN) && count > 0) {
        // With no selection either arrow picks item 0. At either end the step falls outside, so
        // nothing changes or is sent, but the key is still consumed. This works whether or not the
        // list is open.
        int next = m_nCurSel == CB_ERR ? 0 : m_nCurSel + (key == VK_UP ? -1 : 1);
        if (next >= 0 && static_cast<size_t>(next) < count && next != m_nCurSel) {
          m_nCurSel = next;
          ShowText(m_items[static_cast<size_t>(next)]);
          Notify(CBN_SELCHANGE);
        }
        return 0;
      }
      return CWnd::DefWindowProc(message, wParam, lParam);
    }
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}
