// The combo box control and its open list.
#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "platform/dialog.h"
#include "platform/editctrl.h"
#include "platform/gdi.h"
#include "platform/msgloop.h"
#include "platform/paint.h"
#include "platform/scrollbar.h"
#include "platform/richedit.h"
#include "wndstate.h"

// Implements a combo box that keeps its items, selection and text itself and draws its own field
// and drop button, with a separate pop-up PlatformComboList for the open list. The combo's
// DefWindowProc handles the CB_ messages, its text, keys and the mouse. Opening creates the list
// window below or above the field and captures the mouse, so clicks come to the combo, which maps
// their points into the list to hot-track, pick an item or close. The list reads the combo's
// items, top index, item height and selection directly. CloseList, a lost capture, lost focus and
// WM_DESTROY take the list down and release the capture, and Notify reports CBN_ codes to the
// parent.
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

namespace {
// The button takes this width at the field's right; an edit covers the rest.
constexpr int kDropButtonWidth = 20;
// The 1-pixel frame round the list, drawn in the window-text colour.
constexpr int kComboListBorder = 1;
// The scroll bar a display draws over the right edge of the list's client area.
constexpr int kComboListBarWidth = 17;
// The list shows at least this many rows when there are that many items, even when m_nListHeight
// holds fewer.
constexpr int kComboListMinRows = 8;

// Signed 16-bit parts, so points left of or above the window, which capture still delivers, come
// out negative.
POINT PointOfParam(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}
}  // namespace

// The open list: a pop-up window that shows the combo's items from its top
// index on.  The combo holds the mouse while it is open and hands the list
// the points that fall on it.
class PlatformComboList : public CWnd {
 public:
  // The combo is not owned; the combo owns the list through m_pList.
  explicit PlatformComboList(CComboBox* combo) : m_combo(combo) {}

  // The list scrolls only when there are more items than visible rows.
  bool Scrolls() const { return static_cast<int>(m_combo->m_items.size()) > m_combo->VisibleRows(); }

  // Item `index`'s row in the list's client coordinates.
  RECT ItemRect(int index) const {
    RECT client;
    GetClientRect(&client);
    // With top index 3 and item height 16, item 5 starts at 1 + 2 * 16 = 33.
    const int top = kComboListBorder + (index - m_combo->m_nTopIndex) * m_combo->m_nItemHeight;
    // A scrolling list's rows stop short of the bar, and the right edge never falls left of the
    // border.
    const int right = client.right - kComboListBorder - (Scrolls() ? kComboListBarWidth : 0);
    return RECT{kComboListBorder, top, std::max<int>(right, kComboListBorder), top + m_combo->m_nItemHeight};
  }

  // The item shown at a point of the list, or -1 (also on the scroll bar).
  int ItemAt(POINT p) const {
    const int count = static_cast<int>(m_combo->m_items.size());
    // Only the visible rows are tested, so points on the border or the scroll bar give -1.
    const int last = std::min(count, m_combo->m_nTopIndex + m_combo->VisibleRows());
    for (int i = m_combo->m_nTopIndex; i < last; ++i) {
      const RECT r = ItemRect(i);
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return i;
    }
    return -1;
  }

  // The highlighted item: the one under the pointer, else the selection.
  int Highlighted() const { return m_hot >= 0 ? m_hot : m_combo->m_nCurSel; }
  // Repaints only when the hot item changes.
  void SetHot(int hot) {
    if (hot == m_hot) return;
    m_hot = hot;
    Invalidate();
  }

  // The scroll bar as the items and the top index have it.
  void UpdateBar() {
    const int count = static_cast<int>(m_combo->m_items.size());
    ::ShowScrollBar(GetSafeHwnd(), SB_VERT, Scrolls() ? TRUE : FALSE);
    if (!Scrolls()) return;
    // Range 0 to count - 1 with a page of the visible rows: 20 items with 8 rows leave positions 0
    // to 12, the same top indexes ScrollTo allows.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, count - 1,
                    static_cast<UINT>(m_combo->VisibleRows()), m_combo->m_nTopIndex, 0};
    ::SetScrollInfo(GetSafeHwnd(), SB_VERT, &info, TRUE);
  }

  void OnPaint() override {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
    if (dc == nullptr) return;
    RECT client;
    GetClientRect(&client);
    HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    HBRUSH border = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
    ::FillRect(dc, &client, border);
    RECT inside{client.left + kComboListBorder, client.top + kComboListBorder, client.right - kComboListBorder,
                client.bottom - kComboListBorder};
    ::FillRect(dc, &inside, window);
    DeleteObject(window);
    DeleteObject(border);
    const int count = static_cast<int>(m_combo->m_items.size());
    const int last = std::min(count, m_combo->m_nTopIndex + m_combo->VisibleRows());
    // Owner drawing needs a parent, which gets each row through WM_DRAWITEM with ODS_SELECTED on
    // the highlighted one.
    const bool ownerDrawn = (m_combo->m_dwStyle & CBS_OWNERDRAWFIXED) && m_combo->m_pParent != nullptr;
    for (int i = m_combo->m_nTopIndex; i < last; ++i) {
      const RECT r = ItemRect(i);
      const bool selected = i == Highlighted();
      if (ownerDrawn) {
        m_combo->SendDrawItem(dc, i, selected ? ODS_SELECTED : 0, r);
        continue;
      }
      // A brush is made and deleted for each row.
      HBRUSH back = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      ::FillRect(dc, &r, back);
      DeleteObject(back);
      ::SetBkMode(dc, TRANSPARENT);
      ::SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      RECT text = r;
      text.left += 2;
      const std::string& item = m_combo->m_items[static_cast<size_t>(i)];
      ::DrawTextA(dc, item.c_str(), static_cast<int>(item.size()), &text, DT_VCENTER | DT_SINGLELINE);
    }
    ::EndPaint(GetSafeHwnd(), &ps);
  }

  // Each scroll command becomes a ScrollTo, which clamps it, so SB_BOTTOM passing the item count
  // lands on the last page. The wheel goes to the combo, which scrolls the list.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_VSCROLL: {
        const int rows = m_combo->VisibleRows(), top = m_combo->m_nTopIndex;
        switch (LOWORD(wParam)) {
          case SB_LINEUP: m_combo->ScrollTo(top - 1); break;
          case SB_LINEDOWN: m_combo->ScrollTo(top + 1); break;
          case SB_PAGEUP: m_combo->ScrollTo(top - rows); break;
          case SB_PAGEDOWN: m_combo->ScrollTo(top + rows); break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: m_combo->ScrollTo(static_cast<short>(HIWORD(wParam))); break;
          case SB_TOP: m_combo->ScrollTo(0); break;
          case SB_BOTTOM: m_combo->ScrollTo(static_cast<int>(m_combo->m_items.size())); break;
          default: break;
        }
        return 0;
      }
      case WM_MOUSEWHEEL:
        return m_combo->SendMessage(message, wParam, lParam);
      default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
  }

 private:
  CComboBox* m_combo;
  // -1 when the pointer is on no item.
  int m_hot = -1;
};

CComboBox::CComboBox() = default;

CComboBox::~CComboBox() {
  // The list window goes with the combo; m_pList then frees the object.
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) m_pList->DestroyWindow();
}

CWnd* CComboBox::GetListWindow() const {
  // Null when no list was made or its window is already gone.
  return m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr ? m_pList.get() : nullptr;
}

bool CComboBox::DropsDown() const {
  const DWORD type = m_dwStyle & CBS_TYPEMASK;
  // CBS_SIMPLE and any other type have no pop-up list.
  return type == CBS_DROPDOWN || type == CBS_DROPDOWNLIST;
}

int CComboBox::VisibleRows() const {
  const int count = static_cast<int>(m_items.size());
  // A list height of 100 with items 16 high fits (100 - 2) / 16 = 6 rows, raised to the minimum of
  // 8; with 5 items that becomes 5, and with none it is still 1.
  const int made = m_nItemHeight > 0 ? (m_nListHeight - 2 * kComboListBorder) / m_nItemHeight : 0;
  return std::max(1, std::min(count, std::max(made, kComboListMinRows)));
}

void CComboBox::ScrollTo(int top) {
  const int most = std::max(0, static_cast<int>(m_items.size()) - VisibleRows());
  // The top index stays within 0 to count minus rows.
  top = std::min(std::max(top, 0), most);
  // With a list open the scroll bar and rows are refreshed even when the top index stays, so a
  // changed item count shows.
  if (top == m_nTopIndex && m_pList == nullptr) return;
  m_nTopIndex = top;
  if (CWnd* list = GetListWindow()) {
    m_pList->UpdateBar();
    list->Invalidate();
  }
}

// Scrolls the least that shows the item: with 8 rows and top 0, item 10 makes the top 3; an item
// above the top becomes the top.
void CComboBox::KeepInView(int index) {
  if (index < 0) return;
  const int rows = VisibleRows();
  if (index < m_nTopIndex) {
    ScrollTo(index);
  } else if (index >= m_nTopIndex + rows) {
    ScrollTo(index - rows + 1);
  }
}

void CComboBox::Select(int index) {
  // The same index or one out of range changes nothing and sends no notification.
  if (index == m_nCurSel || index < 0 || static_cast<size_t>(index) >= m_items.size()) return;
  m_nCurSel = index;
  ShowText(m_items[static_cast<size_t>(index)]);
  if (m_pList != nullptr) {
    // Clearing the hot item lets the highlight follow the selection.
    m_pList->SetHot(-1);
    KeepInView(index);
    m_pList->Invalidate();
  }
  Notify(CBN_SELCHANGE);
}

void CComboBox::OpenList() {
  if (m_bDropped) return;
  // CBN_DROPDOWN goes out before any state changes.
  Notify(CBN_DROPDOWN);
  m_bDropped = TRUE;
  // m_bDropped and m_nSelAtOpen are set even when no list window follows, so a cancel can still
  // restore the selection.
  m_nSelAtOpen = m_nCurSel;
  if (!DropsDown() || GetSafeHwnd() == nullptr) return;
  // Below the combo, or above it when the screen ends first.
  RECT combo;
  ::GetWindowRect(GetSafeHwnd(), &combo);
  // Visible rows times item height plus the two border pixels.
  const int height = VisibleRows() * m_nItemHeight + 2 * kComboListBorder;
  int top = combo.bottom;
  const int screen = GetSystemMetrics(SM_CYSCREEN);
  // Moves above only when the list would pass the screen's bottom and fits above; otherwise it
  // stays below.
  if (screen > 0 && top + height > screen && combo.top - height >= 0) top = combo.top - height;
  // Starts at the top; KeepInView then brings the selection into view.
  m_nTopIndex = 0;
  m_pList.reset(new PlatformComboList(this));
  // A pop-up without a parent; if it cannot be made the list object is dropped.
  if (!m_pList->Create(PLATFORM_COMBO_LIST_CLASS, "", WS_POPUP, RECT{combo.left, top, combo.right, top + height},
                       nullptr, 0)) {
    m_pList.reset();
    return;
  }
  KeepInView(m_nCurSel);
  m_pList->UpdateBar();
  // Shown only after its top index and scroll bar are set.
  m_pList->ModifyStyle(0, WS_VISIBLE);
  m_pList->Invalidate();
  // Every click comes to the combo while the list is open.
  ::SetCapture(GetSafeHwnd());
}

int CComboBox::GetLBText(int index, std::string& text) const {
  // Out of range gives CB_ERR and empty text; otherwise the item's length.
  if (index < 0 || static_cast<size_t>(index) >= m_items.size()) {
    text.clear();
    return CB_ERR;
  }
  text = m_items[static_cast<size_t>(index)];
  return static_cast<int>(text.size());
}

CWnd* CComboBox::OwnEdit() const {
  // The edit counts only while its window exists and the combo is its parent.
  return m_pEdit != nullptr && m_pEdit->GetSafeHwnd() != nullptr && m_pEdit->GetParent() == this ? m_pEdit.get()
                                                                                                    : nullptr;
}

void CComboBox::OnCreated() {
  m_bDropped = FALSE;
  // The parent is asked through WM_MEASUREITEM first for the field (item -1), then for the items
  // (item 0), each seeded with the current height, and whatever height it leaves is taken.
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
  if (DropsDown()) {
    // The height made beyond the field is the list's; the combo itself is
    // the field, so that what lies under the closed list can be reached.
    const int made = m_rect.bottom - m_rect.top;
    // A combo made 150 high with a field of 20 keeps a list height of at least 130 and is cut to
    // 20 high.
    m_nListHeight = std::max(m_nListHeight, made - m_nFieldHeight);
    if (made != m_nFieldHeight) MoveWindow(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_nFieldHeight, FALSE);
  }
  // CBS_DROPDOWN and CBS_SIMPLE get an edit that leaves room for the drop button and starts with
  // the combo's text.
  if ((m_dwStyle & CBS_TYPEMASK) == CBS_DROPDOWN || (m_dwStyle & CBS_TYPEMASK) == CBS_SIMPLE) {
    RECT client;
    GetClientRect(&client);
    RECT r{0, 0, client.right > kDropButtonWidth ? client.right - kDropButtonWidth : 0, client.bottom};
    m_pEdit.reset(new CEdit);
    m_pEdit->Create("Edit", m_strText.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, r, this,
                    PLATFORM_COMBO_EDIT_ID);
  }
}

// Only the items, selection and heights come over from the combo being replaced; nothing happens
// when the old window is not a combo.
void CComboBox::OnSubclassed(CWnd* old) {
  auto* before = DYNAMIC_DOWNCAST(CComboBox, old);
  if (before == nullptr) return;
  m_items = before->m_items;
  m_nCurSel = before->m_nCurSel;
  m_nFieldHeight = before->m_nFieldHeight;
  m_nItemHeight = before->m_nItemHeight;
  m_nListHeight = before->m_nListHeight;
}

void CComboBox::Notify(int code) {
  // WM_COMMAND carries the id and code with the combo's window; with no parent nothing is sent.
  if (m_pParent != nullptr)
    m_pParent->SendMessage(WM_COMMAND, static_cast<WPARAM>(MAKELONG(m_nID, code)),
                           reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CComboBox::CloseList(int code) {
  if (!m_bDropped) return;
  // The flag is cleared and the list moved out of m_pList before the capture is released, so a
  // WM_CAPTURECHANGED that follows finds nothing to close.
  m_bDropped = FALSE;
  if (m_pList != nullptr) {
    std::unique_ptr<PlatformComboList> list = std::move(m_pList);
    if (::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
    if (list->GetSafeHwnd() != nullptr) list->DestroyWindow();
  }
  // Notifications go in this order: CBN_SELCHANGE for a restored selection, then the given code,
  // then CBN_CLOSEUP; code 0 sends only CBN_CLOSEUP.
  if (code == CBN_SELENDCANCEL && m_nSelAtOpen != m_nCurSel) {
    // A cancelled list takes back what its keys selected.
    m_nCurSel = m_nSelAtOpen;
    ShowText(m_nCurSel >= 0 && static_cast<size_t>(m_nCurSel) < m_items.size() ? m_items[static_cast<size_t>(m_nCurSel)]
                                                                              : std::string());
    Notify(CBN_SELCHANGE);
  }
  if (code != 0) Notify(code);
  Notify(CBN_CLOSEUP);
}

void CComboBox::ShowText(const std::string& text) {
  // The text is stored and, when there is an edit, pushed into it as well.
  m_strText = text;
  if (CWnd* edit = OwnEdit()) edit->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Works only while dropped; the item is selected, CBN_SELCHANGE sent even when it was selected
// before, and the list closes with CBN_SELENDOK.
BOOL CComboBox::ClickItem(int index) {
  if (!m_bDropped || index < 0 || static_cast<size_t>(index) >= m_items.size()) return FALSE;
  m_nCurSel = index;
  ShowText(m_items[static_cast<size_t>(index)]);
  Notify(CBN_SELCHANGE);
  CloseList(CBN_SELENDOK);
  return TRUE;
}

// Sends through m_pParent without a check; its callers make sure a parent exists.
void CComboBox::SendDrawItem(HDC dc, int index, UINT state, const RECT& rect) {
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_COMBOBOX;
  d.CtlID = m_nID;
  d.itemAction = ODA_DRAWENTIRE;
  d.hwndItem = GetSafeHwnd();
  d.hDC = dc;
  d.itemID = static_cast<UINT>(index);
  d.itemState = state;
  d.rcItem = rect;
  m_pParent->SendMessage(WM_DRAWITEM, m_nID, reinterpret_cast<LPARAM>(&d));
}

BOOL CComboBox::PaintItem(HDC dc, int index, UINT state) {
  if (!(m_dwStyle & CBS_OWNERDRAWFIXED) || m_pParent == nullptr) return FALSE;
  RECT client;
  GetClientRect(&client);
  // Index -1 draws the field with the current selection, CB_ERR when there is none.
  if (index < 0) {  // the selection field shows the selected item
    SendDrawItem(dc, m_nCurSel, state | ODS_COMBOBOXEDIT, RECT{0, 0, client.right, m_nFieldHeight});
    return TRUE;
  }
  if (static_cast<size_t>(index) >= m_items.size()) return FALSE;
  // The item rows are placed below the field, at m_nFieldHeight plus index times item height.
  const int top = m_nFieldHeight + index * m_nItemHeight;
  SendDrawItem(dc, index, state, RECT{0, top, client.right, top + m_nItemHeight});
  return TRUE;
}

void CComboBox::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(&client);
  // The button takes the right kDropButtonWidth pixels, or the whole width when the client is
  // narrower.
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
  // A V 8 pixels wide and 4 high centred in the button, drawn with the DC's current pen.
  const POINT arrow[] = {{cx - 4, cy - 2}, {cx, cy + 2}, {cx + 4, cy - 2}};
  ::MoveToEx(dc, arrow[0].x, arrow[0].y, nullptr);
  ::LineTo(dc, arrow[1].x, arrow[1].y);
  ::LineTo(dc, arrow[2].x, arrow[2].y);
  // The selection field, unless an edit shows it.
  CWnd* edit = OwnEdit();
  if (edit == nullptr || !edit->IsWindowVisible()) {
    // An owner-drawn field gets ODS_FOCUS while the combo has the focus; without owner drawing the
    // text is drawn plainly.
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

// Draw and measure messages sent back to the combo go to its DrawItem and MeasureItem and count as
// handled.
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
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

BOOL CComboBox::PreTranslateMessage(MSG* msg) {
  // Enter and Escape on an open list close it here and go no further.
  if (msg != nullptr && m_bDropped && msg->message == WM_KEYDOWN &&
      (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    CloseList(msg->wParam == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
    return TRUE;
  }
  return CWnd::PreTranslateMessage(msg);
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const size_t count = m_items.size();
  switch (message) {
    case CB_RESETCONTENT:
      m_items.clear();
      m_nCurSel = CB_ERR;
      // ScrollTo refreshes an open list for the empty item list.
      ScrollTo(0);
      return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      auto text = reinterpret_cast<LPCSTR>(lParam);
      // A null string fails for both messages.
      if (text == nullptr) return CB_ERR;
      size_t at = count;
      if (message == CB_INSERTSTRING) {
        const intptr_t index = static_cast<intptr_t>(wParam);
        // Any negative index appends; an index past the end fails.
        if (index > static_cast<intptr_t>(count)) return CB_ERR;
        if (index >= 0) at = static_cast<size_t>(index);
      } else if (m_dwStyle & CBS_SORT) {
        at = 0;
        while (at < count && lstrcmpiA(m_items[at].c_str(), text) <= 0) ++at;
      }
      // A selection at or after the insertion point moves down one with its item.
      if (m_nCurSel != CB_ERR && static_cast<size_t>(m_nCurSel) >= at) ++m_nCurSel;
      m_items.emplace(m_items.begin() + static_cast<long>(at), text);
      return static_cast<LRESULT>(at);
    }
    case CB_DELETESTRING: {
      // wParam is unsigned, so a negative index fails here too. The result is the count left.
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
      // An index out of range clears the selection and the text and returns CB_ERR; no
      // notification is sent.
      if (static_cast<intptr_t>(wParam) < 0 || wParam >= count) {
        m_nCurSel = CB_ERR;
        ShowText("");
        return CB_ERR;
      }
      m_nCurSel = static_cast<int>(wParam);
      ShowText(m_items[wParam]);
      // An open list follows the program's selection.
      if (m_pList != nullptr) {  // the open list shows the program's selection
        m_pList->SetHot(-1);
        KeepInView(m_nCurSel);
        m_pList->Invalidate();
      }
      return m_nCurSel;
    case CB_SELECTSTRING: {
      auto text = reinterpret_cast<LPCSTR>(lParam);
      if (text == nullptr || m_items.empty()) return CB_ERR;
      const size_t n = std::strlen(text);
      const intptr_t start = static_cast<intptr_t>(wParam);
      // The search starts after wParam and wraps, case-insensitive on a prefix: with 4 items and
      // start 2 the order is 3, 0, 1, 2; -1 or an index out of range starts at 0. No notification
      // is sent.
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
      // Lengths leave out the terminator; CB_GETLBTEXT copies it too, so the buffer needs the
      // length plus one bytes.
      if (wParam >= count) return CB_ERR;
      const std::string& item = m_items[wParam];
      if (message == CB_GETLBTEXT) {
        auto* out = reinterpret_cast<char*>(lParam);
        if (out == nullptr) return CB_ERR;
        std::memcpy(out, item.c_str(), item.size() + 1);
      }
      return static_cast<LRESULT>(item.size());
    }
    case CB_SHOWDROPDOWN:
      if (wParam != 0) {
        OpenList();
      } else {
        CloseList(0);
      }
      // TRUE whether opened or closed.
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return m_bDropped;
    case CB_SETITEMHEIGHT: {
      // Heights must be 1 to 255; wParam -1 sets the field height and any other value the item
      // height.
      if (lParam <= 0 || lParam > 255) return CB_ERR;
      const intptr_t index = static_cast<intptr_t>(wParam);
      (index == -1 ? m_nFieldHeight : m_nItemHeight) = static_cast<int>(lParam);
      // A new field height resizes a drop-down combo's window, which is only the field.
      if (index == -1 && DropsDown() && GetSafeHwnd() != nullptr)
        MoveWindow(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_nFieldHeight, FALSE);
      return 0;
    }
    case CB_GETITEMHEIGHT:
      return static_cast<intptr_t>(wParam) == -1 ? m_nFieldHeight : m_nItemHeight;
    case WM_SETTEXT:
      // A null string sets empty text.
      ShowText(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(m_strText.size());
    case WM_GETTEXT:
      return platform_wnd::CopyWindowText(m_strText, wParam, lParam);
    case WM_COMMAND:
      // The own edit's text changed: the combo's text follows and the parent is told.
      if (LOWORD(wParam) == PLATFORM_COMBO_EDIT_ID && HIWORD(wParam) == EN_CHANGE && OwnEdit() != nullptr) {
        // The text follows the edit only from the combo's own edit and its EN_CHANGE.
        m_strText = OwnEdit()->GetWindowText();
        Notify(CBN_EDITCHANGE);
      }
      return 0;
    case WM_CTLCOLOREDIT:
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));  // the window colour
    case WM_SYSKEYDOWN:
      // Alt with Up or Down opens or closes a drop-down combo.
      if ((wParam == VK_DOWN || wParam == VK_UP) && DropsDown()) {
        SendMessage(CB_SHOWDROPDOWN, !m_bDropped);
        return 0;
      }
      return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_KEYDOWN: {
      const UINT key = static_cast<UINT>(wParam);
      // F4 opens or closes the list.
      if (key == VK_F4) {
        SendMessage(CB_SHOWDROPDOWN, !m_bDropped);
        return 0;
      }
      if (m_bDropped && (key == VK_RETURN || key == VK_ESCAPE)) {
        CloseList(key == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
        return 0;
      }
      // With no items the movement keys have nothing to select.
      if (count == 0) return CWnd::DefWindowProc(message, wParam, lParam);
      // A page is one row less than the visible rows, at least 1: 8 rows move 7. With no selection
      // every movement key selects item 0.
      const int last = static_cast<int>(count) - 1, page = std::max(VisibleRows() - 1, 1);
      const int sel = m_nCurSel;
      switch (key) {
        case VK_UP: Select(sel == CB_ERR ? 0 : std::max(sel - 1, 0)); return 0;
        case VK_DOWN: Select(sel == CB_ERR ? 0 : std::min(sel + 1, last)); return 0;
        case VK_PRIOR: Select(sel == CB_ERR ? 0 : std::max(sel - page, 0)); return 0;
        case VK_NEXT: Select(sel == CB_ERR ? 0 : std::min(sel + page, last)); return 0;
        case VK_HOME: Select(0); return 0;
        case VK_END: Select(last); return 0;
        default: return CWnd::DefWindowProc(message, wParam, lParam);
      }
    }
    case WM_MOUSEWHEEL:
      if (m_pList != nullptr) {
        // Each whole notch of 120 moves 3 rows, upward for a positive delta; a smaller delta
        // divides to 0 and does not move.
        const int notches = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
        ScrollTo(m_nTopIndex - 3 * notches);
        return 0;
      }
      return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      const POINT at = PointOfParam(lParam);
      if (m_pList == nullptr) {
        // With the list closed only a left press on a drop-down combo can open it.
        if (message != WM_LBUTTONDOWN || !DropsDown()) return CWnd::DefWindowProc(message, wParam, lParam);
        // A press on the button (anywhere on a list without an edit) opens it.
        RECT client;
        GetClientRect(&client);
        // Without an edit the whole combo acts as the button.
        const bool onButton = at.x >= client.right - kDropButtonWidth || OwnEdit() == nullptr;
        if (!onButton) return CWnd::DefWindowProc(message, wParam, lParam);
        // The focus moves to the combo unless the combo or its edit has it.
        if (::GetFocus() != GetSafeHwnd() && (OwnEdit() == nullptr || ::GetFocus() != OwnEdit()->GetSafeHwnd()))
          SetFocus();
        OpenList();
        return 0;
      }
      // The open list holds the mouse: a point on it works the list, a
      // press elsewhere closes it.
      POINT p = at;
      ::ClientToScreen(GetSafeHwnd(), &p);
      ::ScreenToClient(m_pList->GetSafeHwnd(), &p);
      RECT list;
      m_pList->GetClientRect(&list);
      const bool onList = p.x >= list.left && p.x < list.right && p.y >= list.top && p.y < list.bottom;
      const int item = onList ? m_pList->ItemAt(p) : -1;
      // Releasing over an item picks it, so press, drag and release selects; a release elsewhere
      // does nothing.
      if (message == WM_LBUTTONUP) {
        if (item >= 0) ClickItem(item);
      } else if (message == WM_MOUSEMOVE) {
        // Moving off the items keeps the last hot item.
        if (item >= 0) m_pList->SetHot(item);
      } else if (!onList) {
        // A press off the list cancels it; a press on an item only highlights it.
        CloseList(CBN_SELENDCANCEL);
      } else if (item >= 0) {
        m_pList->SetHot(item);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the list cannot stay open.
      if (m_pList != nullptr && reinterpret_cast<HWND>(lParam) != GetSafeHwnd()) CloseList(CBN_SELENDCANCEL);
      // lParam names the window taking the capture; the combo taking it back keeps the list open.
      return CWnd::DefWindowProc(message, wParam, lParam);
    case WM_KILLFOCUS: {
      // The focus left the combo and what lies in it.
      HWND to = reinterpret_cast<HWND>(wParam);
      // Walks up from the window getting the focus; the combo, its edit or any other descendant
      // keeps the list open, and a handle that is no window counts as outside.
      bool inside = false;
      for (CWnd* w = ::IsWindow(to) ? CWnd::FromHandle(to) : nullptr; w != nullptr && !inside; w = w->GetParent())
        inside = w == this;
      if (m_pList != nullptr && !inside) CloseList(CBN_SELENDCANCEL);
      return CWnd::DefWindowProc(message, wParam, lParam);
    }
    case WM_DESTROY:
      // Takes the list down as CloseList does but sends no notifications while the combo goes.
      if (m_pList != nullptr) {
        std::unique_ptr<PlatformComboList> list = std::move(m_pList);
        m_bDropped = FALSE;
        if (::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
        if (list->GetSafeHwnd() != nullptr) list->DestroyWindow();
      }
      return CWnd::DefWindowProc(message, wParam, lParam);
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}
