// Dialog templates, modal dialogs, their controls and the dialog driver.
#include "platform/dialog.h"

#include <atomic>
#include <climits>
#include <mutex>
#include <utility>

#include "platform/codepage.h"
#include "platform/editctrl.h"
#include "platform/msgbox.h"
#include "platform/msgloop.h"
#include "platform/paint.h"
#include "dialogitems.h"

// ---- Templates --------------------------------------------------------------------

namespace {

// One control of a stored template, kept in the form that CreateTemplateItems consumes.
struct StoredItem {
  std::string className;
  std::string text;  // code page 936
  int id;
  DWORD style;
  // In dialog units; right and bottom are x + cx and y + cy, turned into pixels only when the
  // dialog is created.
  RECT units;
  std::string clsid;
  std::string initData;  // an "ActiveX" item's persisted properties, or none
};

struct StoredTemplate {
  std::string caption;  // code page 936
  DWORD style;
  int cx, cy;
  std::vector<StoredItem> items;
};

// The dialog templates by module and id.  Any thread, under g_templateLock.
std::mutex g_templateLock;
// A function-local static, so the map exists before any registration made during static
// initialisation.
std::map<std::pair<HINSTANCE, UINT>, StoredTemplate>& Templates() {
  static std::map<std::pair<HINSTANCE, UINT>, StoredTemplate> templates;
  return templates;
}

// A null string gives an empty one rather than a conversion of nothing.
std::string Ansi(const char* utf8) { return utf8 ? PlatformUtf8ToCodePage(utf8, 936) : std::string(); }

// A copy of the template `id` of `module` (null: of any module).
bool FindTemplate(HINSTANCE module, UINT id, StoredTemplate& out) {
  // Copies the template while holding the lock, so the caller can build controls from it without
  // holding the lock.
  std::lock_guard<std::mutex> hold(g_templateLock);
  for (const auto& entry : Templates()) {
    // The map is ordered by module and then id, so with a null module the first module in that
    // order that has the id wins.
    if (entry.first.second == id && (module == nullptr || entry.first.first == module)) {
      out = entry.second;
      return true;
    }
  }
  return false;
}

// The driver that shows dialogs.  Any thread may set or read it; it is atomic.
std::atomic<PlatformDialogDriver*> g_dialogDriver{nullptr};

}  // namespace

// Converts a caller's template into owned strings, so the caller's arrays need not outlive the
// call; registering the same module and id again replaces the whole entry, including any item data
// stored for it.
extern "C" void PlatformRegisterDialogTemplate(HINSTANCE module, const PlatformDialogTemplate* dialog) {
  if (dialog == nullptr) return;
  StoredTemplate t;
  t.caption = Ansi(dialog->utf8Caption);
  t.style = dialog->style;
  t.cx = dialog->cx;
  t.cy = dialog->cy;
  for (size_t i = 0; i < dialog->itemCount; ++i) {
    const PlatformDialogItem& item = dialog->items[i];
    // Null class names and clsids become empty strings; initData starts empty and is filled only
    // by PlatformRegisterDialogItemData.
    t.items.push_back(StoredItem{item.className ? item.className : "", Ansi(item.utf8Text), item.id, item.style,
                                 RECT{item.x, item.y, item.x + item.cx, item.y + item.cy},
                                 item.clsid ? item.clsid : "", std::string()});
  }
  std::lock_guard<std::mutex> hold(g_templateLock);
  Templates()[std::make_pair(module, dialog->id)] = std::move(t);
}

// Attaches persisted properties to the first "ActiveX" item with itemId; the template must already
// be registered, and a later re-registration of it discards the data; null data with size 0 stores
// empty data, which CreateTemplateItems then passes on as null.
extern "C" BOOL PlatformRegisterDialogItemData(HINSTANCE module, UINT templateId, int itemId, const BYTE* data,
                                               size_t size) {
  std::lock_guard<std::mutex> hold(g_templateLock);
  auto it = Templates().find(std::make_pair(module, templateId));
  if (it == Templates().end() || (data == nullptr && size > 0)) return FALSE;
  for (StoredItem& item : it->second.items)
    if (item.id == itemId && item.className == "ActiveX") {
      item.initData.assign(reinterpret_cast<const char*>(data), size);
      return TRUE;
    }
  return FALSE;
}

// Scales dialog units to pixels with a base of 6 by 13: x values are multiplied by 6/4 and y
// values by 13/8, so a 100-unit width becomes 150 pixels and a 16-unit height becomes 26.
void PlatformMapDialogRect(RECT& rect) {
  constexpr int kBaseX = 6, kBaseY = 13;
  rect.left = MulDiv(rect.left, kBaseX, 4);
  rect.right = MulDiv(rect.right, kBaseX, 4);
  rect.top = MulDiv(rect.top, kBaseY, 8);
  rect.bottom = MulDiv(rect.bottom, kBaseY, 8);
}

// ---- Buttons ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CButton, CWnd)

BOOL CButton::Click() {
  // A hidden or disabled button neither changes state nor notifies, and returns FALSE so callers
  // can tell, for example to beep on Enter.
  if (!IsWindowVisible() || !IsWindowEnabled()) return FALSE;
  // The auto check box toggles before the parent is told, so a BN_CLICKED handler reads the new
  // state.
  if ((m_dwStyle & BS_TYPEMASK) == BS_AUTOCHECKBOX) m_nCheck = m_nCheck == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  if ((m_dwStyle & BS_TYPEMASK) == BS_GROUPBOX) return TRUE;  // a frame with a title: no command
  // An auto radio button takes the check from the others in its group.
  if ((m_dwStyle & BS_TYPEMASK) == BS_AUTORADIOBUTTON) CheckInGroup();
  // The command carries the id and BN_CLICKED in wParam and the button's handle in lParam, which
  // CDialog::OnCommand decodes into OnOK or OnCancel.
  if (m_pParent != nullptr)
    m_pParent->SendMessage(WM_COMMAND, static_cast<WPARAM>(MAKELONG(m_nID, BN_CLICKED)),
                           reinterpret_cast<LPARAM>(GetSafeHwnd()));
  return TRUE;
}

// The radio buttons of this one's group (from the last control with
// WS_GROUP at or before it to the next with WS_GROUP) are unchecked, this one checked.
void CButton::CheckInGroup() {
  // This button is checked even when it has no parent or is not among its children.
  m_nCheck = BST_CHECKED;
  if (m_pParent == nullptr) return;
  const std::vector<CWnd*>& all = m_pParent->GetChildren();
  size_t me = 0;
  while (me < all.size() && all[me] != this) ++me;
  if (me == all.size()) return;
  size_t first = me;
  while (first > 0 && !(all[first]->GetStyle() & WS_GROUP)) --first;
  for (size_t i = first; i < all.size(); ++i) {
    if (i > first && (all[i]->GetStyle() & WS_GROUP)) break;
    auto* button = DYNAMIC_DOWNCAST(CButton, all[i]);
    if (button != nullptr && button != this && (button->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      button->SetCheck(BST_UNCHECKED);
  }
}

// BM_GETCHECK and BM_SETCHECK are answered from m_nCheck, which DDX_Check reaches through these
// messages.
LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BM_GETCHECK: return m_nCheck;
    case BM_SETCHECK: m_nCheck = static_cast<int>(wParam); return 0;
    // These codes drive the dialog's key handling: DialogCodeOfFocus reads them to decide whether
    // arrows and characters go to the control or to the dialog.
    case WM_GETDLGCODE:
      switch (m_dwStyle & BS_TYPEMASK) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    default: return CWnd::DefWindowProc(message, wParam, lParam);
  }
}

// ---- Static controls ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStatic, CWnd)

void CStatic::DrawItem(LPDRAWITEMSTRUCT item) { (void)item; }

// When called with WM_DRAWITEM, draws through DrawItem and reports the message as handled with a
// TRUE result; other messages go to the base class.
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (result) *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// Only an owner-drawn static with a parent draws through WM_DRAWITEM; any other static paints in
// the default way.
void CStatic::OnPaint() {
  if ((m_dwStyle & SS_TYPEMASK) != SS_OWNERDRAW || m_pParent == nullptr) {
    CWnd::OnPaint();
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
  if (dc == nullptr) return;
  // Zeroed first so that the fields not set here, such as itemState and itemData, reach the parent
  // as 0.
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_STATIC;
  d.CtlID = m_nID;
  d.itemAction = ODA_DRAWENTIRE;
  d.hwndItem = GetSafeHwnd();
  d.hDC = dc;
  GetClientRect(&d.rcItem);
  // The parent's WM_DRAWITEM handling may come back to this control's OnChildNotify and so to
  // DrawItem.
  m_pParent->SendMessage(WM_DRAWITEM, m_nID, reinterpret_cast<LPARAM>(&d));
  ::EndPaint(GetSafeHwnd(), &ps);
}

// ---- List view ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  DWORD old = m_dwExStyle;
  m_dwExStyle = style;
  return old;
}

// The format argument is ignored; a column past the end is appended, and a negative width is
// stored as 0.
int CListCtrl::InsertColumn(int column, LPCSTR heading, int, int width) {
  if (column < 0) return -1;
  if (column > GetColumnCount()) column = GetColumnCount();
  m_columns.insert(m_columns.begin() + column, Column{heading ? heading : "", width < 0 ? 0 : width});
  // Shifts sub-item texts right only in items that already reach the column; an item with just its
  // label keeps its texts as they are, because GetItemText treats a missing text as empty.
  for (Item& item : m_items) {
    if (static_cast<int>(item.texts.size()) > column) item.texts.insert(item.texts.begin() + column, std::string());
  }
  return column;
}

int CListCtrl::GetColumnWidth(int column) const {
  return column >= 0 && column < GetColumnCount() ? m_columns[static_cast<size_t>(column)].width : 0;
}

std::string CListCtrl::GetColumnHeading(int column) const {
  return column >= 0 && column < GetColumnCount() ? m_columns[static_cast<size_t>(column)].heading : std::string();
}

// Each item starts with one text, its label in column 0, state 0 and data 0 from Item's own
// initialisation.
int CListCtrl::InsertItem(int item, LPCSTR text) {
  if (item < 0) return -1;
  if (item > GetItemCount()) item = GetItemCount();
  Item it;
  it.texts.push_back(text ? text : "");
  m_items.insert(m_items.begin() + item, std::move(it));
  return item;
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCSTR text) {
  if (item < 0 || item >= GetItemCount() || subItem < 0) return FALSE;
  std::vector<std::string>& texts = m_items[static_cast<size_t>(item)].texts;
  // Grows the text list on demand, so setting sub-item 3 of an item with one text adds empty texts
  // 1 and 2.
  if (static_cast<int>(texts.size()) <= subItem) texts.resize(static_cast<size_t>(subItem) + 1);
  texts[static_cast<size_t>(subItem)] = text ? text : "";
  return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
  if (item < 0 || item >= GetItemCount() || subItem < 0) return std::string();
  const std::vector<std::string>& texts = m_items[static_cast<size_t>(item)].texts;
  return subItem < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(subItem)] : std::string();
}

BOOL CListCtrl::SetItemData(int item, uintptr_t data) {
  if (item < 0 || item >= GetItemCount()) return FALSE;
  m_items[static_cast<size_t>(item)].data = data;
  return TRUE;
}

uintptr_t CListCtrl::GetItemData(int item) const {
  return item >= 0 && item < GetItemCount() ? m_items[static_cast<size_t>(item)].data : 0;
}

BOOL CListCtrl::DeleteItem(int item) {
  if (item < 0 || item >= GetItemCount()) return FALSE;
  m_items.erase(m_items.begin() + item);
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  m_items.clear();
  return TRUE;
}

// An item of -1 applies the change to every item; any other value out of range fails.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  if (item < -1 || item >= GetItemCount()) return FALSE;
  // One item at most has the focus.
  if ((mask & state & LVIS_FOCUSED) && item >= 0) {
    for (int i = 0; i < GetItemCount(); ++i) {
      if (i != item && (m_items[static_cast<size_t>(i)].state & LVIS_FOCUSED)) SetItemState(i, 0, LVIS_FOCUSED);
    }
  }
  const int first = item < 0 ? 0 : item;
  const int last = item < 0 ? GetItemCount() - 1 : item;
  for (int i = first; i <= last && i < GetItemCount(); ++i) {
    UINT old = m_items[static_cast<size_t>(i)].state;
    UINT now = (old & ~mask) | (state & mask);
    // Items whose state does not actually change send no LVN_ITEMCHANGED.
    if (now == old) continue;
    m_items[static_cast<size_t>(i)].state = now;
    NotifyChanged(i, old, now);
  }
  return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  return item >= 0 && item < GetItemCount() ? m_items[static_cast<size_t>(item)].state & mask : 0;
}

UINT CListCtrl::GetSelectedCount() const {
  UINT n = 0;
  for (const Item& item : m_items) n += (item.state & LVIS_SELECTED) ? 1 : 0;
  return n;
}

int CListCtrl::GetNextItem(int start, int flags) const {
  // A start of -1 searches from item 0, while any other start searches only the items after it;
  // without LVNI_SELECTED the next item is returned whatever its state.
  for (int i = start < 0 ? 0 : start + 1; i < GetItemCount(); ++i) {
    if ((flags & LVNI_SELECTED) == 0 || (m_items[static_cast<size_t>(i)].state & LVIS_SELECTED)) return i;
  }
  return -1;
}

// A click with control toggles only this item's selection and focuses it; a plain click deselects
// every other item and selects and focuses this one.
void CListCtrl::ClickItem(int item, BOOL control) {
  if (item < 0 || item >= GetItemCount() || !IsWindowVisible() || !IsWindowEnabled()) return;
  if (control) {
    // XOR flips the bit: a selected item gets 0, an unselected one gets LVIS_SELECTED.
    UINT selected = GetItemState(item, LVIS_SELECTED) ^ LVIS_SELECTED;
    SetItemState(item, selected | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return;
  }
  for (int i = 0; i < GetItemCount(); ++i) {
    if (i != item) SetItemState(i, 0, LVIS_SELECTED);
  }
  SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Sends LVN_ITEMCHANGED after the new state is stored, so the parent's handler sees it through
// GetItemState; lParam carries the item's data.
void CListCtrl::NotifyChanged(int item, UINT oldState, UINT newState) {
  if (m_pParent == nullptr) return;
  NMLISTVIEW nm{};
  nm.hdr.hwndFrom = GetSafeHwnd();
  nm.hdr.idFrom = m_nID;
  nm.hdr.code = LVN_ITEMCHANGED;
  nm.iItem = item;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = LVIF_STATE;
  nm.lParam = static_cast<LPARAM>(m_items[static_cast<size_t>(item)].data);
  m_pParent->SendMessage(WM_NOTIFY, m_nID, reinterpret_cast<LPARAM>(&nm));
}

// ---- Dialogs ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog(UINT templateId, CWnd* parent, HINSTANCE module)
    : m_nTemplateId(templateId), m_pParentWnd(parent), m_hModule(module) {}

// Destroys the window before freeing the controls it owns.
CDialog::~CDialog() {
  DestroyWindow();
  m_owned.clear();
}

void CDialog::BindControl(int id, CWnd* control) { m_bound[id] = control; }

namespace platform_dialog {

// Builds each template item as a child of parent: a control bound with BindControl is used as it
// is unless the item's id is -1, otherwise a control matching the class name is made and kept in
// owned; stops at the first control that fails, leaving those already made for the caller to
// clear.
BOOL CreateTemplateItems(HINSTANCE module, UINT templateId, CWnd* parent, const std::map<int, CWnd*>& bound,
                         std::vector<std::unique_ptr<CWnd>>& owned) {
  StoredTemplate t;
  if (!FindTemplate(module, templateId, t)) return FALSE;
  for (const StoredItem& item : t.items) {
    RECT r = item.units;
    PlatformMapDialogRect(r);
    CWnd* control = nullptr;
    auto found = bound.find(item.id);
    if (item.id != -1 && found != bound.end()) {
      control = found->second;
    } else {
      if (item.className == "Button") {
        owned.emplace_back(new CButton);
      } else if (item.className == "SysListView32") {
        owned.emplace_back(new CListCtrl);
      } else if (item.className == "Edit") {
        owned.emplace_back(new CEdit);
      } else if (item.className == "msctls_updown32") {
        owned.emplace_back(new CSpinButtonCtrl);
      } else if (item.className == "ComboBox") {
        owned.emplace_back(new CComboBox);
      } else if (item.className == "Static") {
        owned.emplace_back(new CStatic);
      } else if (item.className == "ScrollBar") {
        auto* bar = new CScrollBar;
        // The bar's direction comes from SBS_VERT in the item's style; without it the bar is
        // horizontal.
        bar->m_nBarKind = (item.style & SBS_VERT) ? SB_VERT : SB_HORZ;
        owned.emplace_back(bar);
      } else {
        // An unknown class name still gets a plain CWnd, which is created with that class name
        // below.
        owned.emplace_back(new CWnd);
      }
      control = owned.back().get();
    }
    BOOL made = FALSE;
    if (item.className == "ActiveX") {
      GUID clsid;
      // An unparsable clsid fails the whole build without trying to create the control.
      made = PlatformGuidFromString(item.clsid.c_str(), clsid) &&
             control->CreateControl(clsid, item.text.c_str(), item.style, r, parent, static_cast<UINT>(item.id),
                                    item.initData.empty() ? nullptr : reinterpret_cast<const BYTE*>(item.initData.data()),
                                    item.initData.size());
    } else {
      made = control->Create(item.className.c_str(), item.text.c_str(), item.style, r, parent,
                             static_cast<UINT>(item.id));
    }
    if (!made) return FALSE;
  }
  return TRUE;
}

// The template's size in pixels, through the same scaling as the controls.
BOOL TemplateSize(HINSTANCE module, UINT templateId, SIZE& size) {
  StoredTemplate t;
  if (!FindTemplate(module, templateId, t)) return FALSE;
  RECT frame{0, 0, t.cx, t.cy};
  PlatformMapDialogRect(frame);
  size = SIZE{frame.right, frame.bottom};
  return TRUE;
}

}  // namespace platform_dialog

// Creates the dialog window with class "#32770" and no parent, then its items; if an item fails,
// the dialog window and any controls already made are destroyed, so nothing is left half built.
BOOL CDialog::CreateFromTemplate() {
  StoredTemplate t;
  if (!FindTemplate(m_hModule, m_nTemplateId, t)) return FALSE;
  RECT frame{0, 0, t.cx, t.cy};
  PlatformMapDialogRect(frame);
  if (!Create("#32770", t.caption.c_str(), t.style, frame, nullptr, 0)) return FALSE;
  if (!platform_dialog::CreateTemplateItems(m_hModule, m_nTemplateId, this, m_bound, m_owned)) {
    DestroyWindow();
    m_owned.clear();
    return FALSE;
  }
  return TRUE;
}

// Runs the dialog to completion without a message loop of its own: the installed driver decides
// what happens while it is shown, and without a driver the dialog is cancelled.
INT_PTR CDialog::DoModal() {
  m_bEnded = FALSE;
  m_nResult = IDCANCEL;
  // Read once, so the same driver receives every call for this dialog even if another is installed
  // meanwhile.
  PlatformDialogDriver* driver = g_dialogDriver.load();
  if (!CreateFromTemplate()) {
    if (driver != nullptr) driver->DialogFailed(m_nTemplateId);
    return -1;
  }
  // OnInitDialog returning -1 tears the dialog down and reports it like a failed template; both
  // failures return -1.
  if (OnInitDialog() == -1) {
    DestroyWindow();
    m_owned.clear();
    if (driver != nullptr) driver->DialogFailed(m_nTemplateId);
    return -1;
  }
  ModifyStyle(0, WS_VISIBLE);  // a modal dialog shows once initialised
  // OnInitDialog may already have ended the dialog, in which case the driver does not run it.
  if (!m_bEnded && driver != nullptr) driver->RunDialog(*this);
  // A dialog the driver left open is cancelled through OnCancel, so an override sees it; EndDialog
  // follows in case that override did not end the dialog.
  if (!m_bEnded) OnCancel();
  if (!m_bEnded) EndDialog(IDCANCEL);
  // The result is read before DialogEnded and destruction, so the driver sees the window text and
  // controls while they still exist.
  const int result = m_nResult;
  if (driver != nullptr) driver->DialogEnded(*this, result);
  DestroyWindow();
  m_owned.clear();
  return result;
}

// Only records the result; DoModal acts on it once the driver returns.
void CDialog::EndDialog(int result) {
  m_nResult = result;
  m_bEnded = TRUE;
}

// Loads the members into the controls; a failure there is not reported to DoModal.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

namespace {
// Thrown by CDataExchange::Fail, caught by the exchange.
struct DataExchangeFailed {};
}  // namespace

// Remembers the control so that Fail can put the focus on it; a missing control leaves m_pLastCtrl
// null.
CWnd* CDataExchange::PrepareCtrl(int id) {
  m_pLastCtrl = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  return m_pLastCtrl;
}

void CDataExchange::Fail() {
  // Focus moves to the offending control only while saving, since loading has no user input to
  // correct.
  if (m_bSaveAndValidate && m_pLastCtrl != nullptr) m_pLastCtrl->SetFocus();
  throw DataExchangeFailed{};
}

// Runs exchange with a fresh CDataExchange; a Fail anywhere inside it ends the whole exchange, so
// the DDX and DDV calls after it do not run, and the result is FALSE.
BOOL platform_dialog::ExchangeData(CWnd* window, BOOL saveAndValidate,
                                   const std::function<void(CDataExchange*)>& exchange) {
  CDataExchange dx(window, saveAndValidate);
  try {
    exchange(&dx);
  } catch (const DataExchangeFailed&) {
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  return platform_dialog::ExchangeData(this, saveAndValidate, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

namespace {
// A window's text through WM_GETTEXTLENGTH and WM_GETTEXT, so that a
// control class answers with its own.
std::string TextOf(CWnd* window) {
  // A length of 0 or less gives an empty string without sending WM_GETTEXT.
  const LRESULT n = window->SendMessage(WM_GETTEXTLENGTH);
  if (n <= 0) return std::string();
  // One byte more than the length for the terminator that WM_GETTEXT writes.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  const LRESULT got = window->SendMessage(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
  // Keeps only the characters reported as copied; a count of 0 or one that does not fit gives an
  // empty string.
  text.resize(got > 0 && static_cast<size_t>(got) < text.size() ? static_cast<size_t>(got) : 0);
  return text;
}

// Shows the framework's message (UTF-8 here) and stops the exchange.
[[noreturn]] void FailWith(CDataExchange* dx, const std::string& utf8) {
  // Converts the message to code page 936 for the ANSI message box, shows it over the dialog, then
  // fails the exchange, so nothing after it runs.
  MessageBoxA(dx->m_pDlgWnd ? dx->m_pDlgWnd->GetSafeHwnd() : nullptr, PlatformUtf8ToCodePage(utf8.c_str(), 936).c_str(),
              nullptr, MB_OK | MB_ICONEXCLAMATION);
  dx->Fail();
}
}  // namespace

// A missing control leaves value and the dialog unchanged, both when loading and when saving.
void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  CWnd* control = dx->PrepareCtrl(id);
  if (control == nullptr) return;
  if (dx->m_bSaveAndValidate)
    value = TextOf(control);
  else
    control->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  CWnd* control = dx->PrepareCtrl(id);
  if (control == nullptr) return;
  if (!dx->m_bSaveAndValidate) {
    const std::string text = std::to_string(value);
    control->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return;
  }
  const std::string text = TextOf(control);
  size_t i = 0;
  // Spaces and tabs are allowed around the number but not inside it.
  auto blank = [&](size_t k) { return k < text.size() && (text[k] == ' ' || text[k] == '\t'); };
  while (blank(i)) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long number = 0;
  size_t digits = 0;
  // Stops accumulating once the value passes 0x80000000, so the long long cannot overflow;
  // "99999999999" stops at 9999999999 with a digit left over, and the check below fails it.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && number <= 0x80000000LL) {
    number = number * 10 + (text[i++] - '0');
    ++digits;
  }
  while (blank(i)) ++i;
  // "-2147483648" gives 2147483648 before negation and INT_MIN after it, which passes;
  // "2147483648" stays above INT_MAX and fails, as do "", "+", "12a" and "1 2".
  if (negative) number = -number;
  if (digits == 0 || i != text.size() || number > INT_MAX || number < INT_MIN) FailWith(dx, "请输入一个整数。");
  value = static_cast<int>(number);
}

// Numbers the radio buttons from firstId up to the next WS_GROUP control, skipping any other kind
// of control; saving gives the index of the first checked one, or -1 if none is checked, and
// loading checks only the button at index value, so -1 unchecks them all.
void DDX_Radio(CDataExchange* dx, int firstId, int& value) {
  CWnd* first = dx->PrepareCtrl(firstId);
  if (first == nullptr || first->GetParent() == nullptr) return;
  const std::vector<CWnd*>& all = first->GetParent()->GetChildren();
  size_t at = 0;
  while (at < all.size() && all[at] != first) ++at;
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (size_t i = at; i < all.size(); ++i) {
    if (i > at && (all[i]->GetStyle() & WS_GROUP)) break;
    auto* button = DYNAMIC_DOWNCAST(CButton, all[i]);
    if (button == nullptr) continue;
    const DWORD type = button->GetStyle() & BS_TYPEMASK;
    if (type != BS_AUTORADIOBUTTON && type != BS_RADIOBUTTON) continue;
    if (dx->m_bSaveAndValidate) {
      if (button->GetCheck() == BST_CHECKED && value == -1) value = index;
    } else {
      button->SetCheck(index == value ? BST_CHECKED : BST_UNCHECKED);
    }
    ++index;
  }
}

// Checks only while saving, after the DDX call has stored the value; a value outside the inclusive
// range shows a message naming both bounds and fails the exchange.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
  if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
  FailWith(dx, "请输入一个介于 " + std::to_string(minValue) + " 和 " + std::to_string(maxValue) + " 之间的整数。");
}

// Saving reads the edit text of the combo box, not the selected list entry; loading selects the
// first entry found from the start of the list, and clears the selection if none matches.
void DDX_CBString(CDataExchange* dx, int id, std::string& value) {
  auto* combo = DYNAMIC_DOWNCAST(CComboBox, dx->PrepareCtrl(id));
  if (combo == nullptr) return;
  if (dx->m_bSaveAndValidate) {
    value = TextOf(combo);
  } else if (combo->SelectString(-1, value.c_str()) == CB_ERR) {
    combo->SetCurSel(-1);
  }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  CWnd* box = dx->PrepareCtrl(id);
  if (box == nullptr) return;
  if (dx->m_bSaveAndValidate)
    value = static_cast<int>(box->SendMessage(BM_GETCHECK));
  else
    box->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

// A control that already has a window is left alone, so repeated exchanges subclass it only once;
// a missing item or a failed subclass fails the exchange.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.GetSafeHwnd() != nullptr) return;
  if (dx->PrepareCtrl(id) == nullptr || !control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd)) dx->Fail();
  // Later failures focus the subclassed object rather than the window that PrepareCtrl found.
  dx->m_pLastCtrl = &control;
}

// Counts bytes, so a code page 936 character of two bytes counts as two.
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars) {
  if (!dx->m_bSaveAndValidate || static_cast<int>(value.size()) <= maxChars) return;
  FailWith(dx, "请输入不超过 " + std::to_string(maxChars) + " 个字符。");
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NEXTDLGCTL with lParam TRUE gives the focus to the control whose
  // handle wParam is (a control of this dialog).
  if (message == WM_NEXTDLGCTL) {
    // A nonzero low word of lParam means wParam is a control handle; a handle that is not a direct
    // child of this dialog is ignored.
    if (LOWORD(lParam) != 0) {
      HWND control = reinterpret_cast<HWND>(wParam);
      if (IsWindow(control) && CWnd::FromHandle(control)->GetParent() == this) KeyboardFocus(CWnd::FromHandle(control));
      return 0;
    }
    // Otherwise a nonzero wParam moves to the previous tab stop and zero to the next, as the Tab
    // key sends it.
    if (CWnd* next = NextTabStop(wParam != 0)) KeyboardFocus(next);
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

namespace {

// What the focus window wants of the dialog keys; 0 with no focus.
LRESULT DialogCodeOfFocus() {
  HWND focus = ::GetFocus();
  return IsWindow(focus) ? CWnd::FromHandle(focus)->SendMessage(WM_GETDLGCODE) : 0;
}

// Compares the window class name, so every control of class "Static" counts, whether or not it is
// a CStatic.
bool DialogIsStaticText(CWnd* w) { return w->GetClassName() == "Static"; }

// A control the focus may go to: shown, enabled, not a static text or a
// group box, and not an up-down control (its buddy takes the keys).
bool DialogCanTakeFocus(CWnd* w) {
  return w->IsWindowVisible() && w->IsWindowEnabled() && !DialogIsStaticText(w) &&
         w->GetClassName() != "msctls_updown32" &&
         !(w->GetClassName() == "Button" && (w->GetStyle() & BS_TYPEMASK) == BS_GROUPBOX);
}

// The letter or digit a control's text marks with '&' ("&&" is a plain
// '&'), upper-cased; 0 for none.  Code page 936 pairs are skipped whole.
BYTE DialogMnemonicOf(const std::string& text) {
  // A lead byte skips itself and the byte after it, so a trail byte is never read as '&'.
  for (size_t i = 0; i < text.size(); ++i) {
    const BYTE b = static_cast<BYTE>(text[i]);
    if (PlatformIsGbkLeadByte(b)) {
      ++i;
      continue;
    }
    // A '&' as the last byte marks nothing.
    if (b != '&' || i + 1 >= text.size()) continue;
    const BYTE next = static_cast<BYTE>(text[i + 1]);
    // "R&&D" has no mnemonic, and in "&&&x" the pair is skipped and the third '&' marks 'X'.
    if (next == '&') {
      ++i;
      continue;
    }
    return next >= 'a' && next <= 'z' ? static_cast<BYTE>(next - 'a' + 'A') : next;
  }
  return 0;
}

}  // namespace

// After a control takes the focus, a focus window that reports DLGC_HASSETSEL, such as an edit
// field, gets all its text selected.
void CDialog::KeyboardFocus(CWnd* control) {
  control->SetFocus();
  // The focus may have gone on into a field of the control.
  HWND focus = ::GetFocus();
  if (IsWindow(focus) && (DialogCodeOfFocus() & DLGC_HASSETSEL))
    CWnd::FromHandle(focus)->SendMessage(EM_SETSEL, 0, -1);
}

// The focus control's group: from the last control with WS_GROUP at or
// before it to the one before the next with WS_GROUP.
CWnd* CDialog::NextInGroup(bool previous) const {
  // Wraps within the group; with the group at children 2 to 5 and the focus at 3, forward visits
  // 4, 5 and 2, and backward visits 2 first; the focus control itself is never returned.
  const std::vector<CWnd*>& all = GetChildren();
  CWnd* from = FocusControl();
  size_t at = 0;
  while (at < all.size() && all[at] != from) ++at;
  if (at == all.size()) return nullptr;
  size_t first = at;
  while (first > 0 && !(all[first]->GetStyle() & WS_GROUP)) --first;
  size_t last = at;
  while (last + 1 < all.size() && !(all[last + 1]->GetStyle() & WS_GROUP)) ++last;
  const size_t n = last - first + 1;
  for (size_t k = 1; k < n; ++k) {
    const size_t i = first + (previous ? (at - first + n - k) % n : (at - first + k) % n);
    if (DialogCanTakeFocus(all[i])) return all[i];
  }
  return nullptr;
}

// Only letters and digits count, compared upper-cased; the search starts after the focus control
// and wraps, or starts at the first child when no child has the focus.
BOOL CDialog::Mnemonic(BYTE character) {
  if (character >= 'a' && character <= 'z') character = static_cast<BYTE>(character - 'a' + 'A');
  if (!((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9'))) return FALSE;
  const std::vector<CWnd*>& all = GetChildren();
  const size_t n = all.size();
  CWnd* from = FocusControl();
  size_t at = 0;
  while (at < n && all[at] != from) ++at;
  for (size_t k = 1; k <= n; ++k) {
    const size_t i = at == n ? k - 1 : (at + k) % n;
    CWnd* w = all[i];
    // Hidden controls never match, even when they could otherwise take the focus.
    if (!w->IsWindowVisible() || DialogMnemonicOf(w->GetWindowText()) != character) continue;
    if (DialogIsStaticText(w)) {
      // A label names the control after it.
      for (size_t j = i + 1; j < n; ++j)
        if (DialogCanTakeFocus(all[j])) {
          KeyboardFocus(all[j]);
          return TRUE;
        }
      return TRUE;
    }
    if (!DialogCanTakeFocus(w)) continue;
    KeyboardFocus(w);
    // A button matched by its mnemonic is also pressed, as if clicked.
    if (auto* button = DYNAMIC_DOWNCAST(CButton, w)) button->Click();
    return TRUE;
  }
  return FALSE;
}

// A press focuses the control pressed, or the field inside it that was
// pressed, so that typing goes there.
void CDialog::FocusOnPress(CWnd* pressed) {
  // Climbs from the pressed window to the dialog's direct child that contains it.
  CWnd* control = pressed;
  while (control != nullptr && control->GetParent() != this) control = control->GetParent();
  // A hosted component takes the focus its own way.
  if (control == nullptr || !DialogCanTakeFocus(control) || control->GetHostedWindow() != nullptr) return;
  // A focusable inner window that was pressed takes the focus itself; otherwise the whole control
  // takes it.
  CWnd* target = pressed != control && DialogCanTakeFocus(pressed) ? pressed : control;
  // Skips SetFocus when the target already has the focus.
  if (::GetFocus() != target->GetSafeHwnd()) target->SetFocus();
}

// The control holding the focus (the focus window or the child of the
// dialog it lies in), or null.
CWnd* CDialog::FocusControl() const {
  HWND focus = ::GetFocus();
  for (CWnd* w = focus ? CWnd::FromHandle(focus) : nullptr; w != nullptr; w = w->GetParent())
    if (w->GetParent() == this) return w;
  return nullptr;
}

// With no focus control, forward starts at the first child and backward at the last; with five
// children, backward tries 4 first. Only a visible, enabled child with WS_TABSTOP qualifies.
CWnd* CDialog::NextTabStop(bool previous) const {
  const std::vector<CWnd*>& all = GetChildren();
  const size_t n = all.size();
  if (n == 0) return nullptr;
  CWnd* from = FocusControl();
  size_t at = 0;
  while (at < n && all[at] != from) ++at;
  for (size_t k = 1; k <= n; ++k) {
    size_t i = at == n ? (previous ? n - k : k - 1) : (previous ? (at + n - k) % n : (at + k) % n);
    CWnd* w = all[i];
    if ((w->GetStyle() & WS_TABSTOP) && w->IsWindowVisible() && w->IsWindowEnabled()) return w;
  }
  return nullptr;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (msg == nullptr) return CWnd::PreTranslateMessage(msg);
  // A press first moves the focus and is then passed on, so the control still gets the click.
  if ((msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONDBLCLK) && IsWindow(msg->hwnd)) {
    FocusOnPress(CWnd::FromHandle(msg->hwnd));
    return CWnd::PreTranslateMessage(msg);
  }
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
  // Alt with a key goes straight to the mnemonics, and its result says whether the message was
  // used.
  if (msg->message == WM_SYSCHAR && !ctrl) return Mnemonic(static_cast<BYTE>(msg->wParam));
  if (msg->message == WM_CHAR && !ctrl && !alt) {
    // Only a control that answers the dialog and wants no characters
    // leaves them to the mnemonics.
    const LRESULT code = DialogCodeOfFocus();
    // Characters go to mnemonics only when the focus control answered WM_GETDLGCODE without
    // DLGC_WANTCHARS; a typed letter that matches no mnemonic still reaches the control.
    if (code != 0 && !(code & DLGC_WANTCHARS) && Mnemonic(static_cast<BYTE>(msg->wParam))) return TRUE;
    return CWnd::PreTranslateMessage(msg);
  }
  if (msg->message != WM_KEYDOWN) return CWnd::PreTranslateMessage(msg);
  if (ctrl || alt) return CWnd::PreTranslateMessage(msg);
  switch (msg->wParam) {
    case VK_TAB:
      // Shift+Tab asks for the previous tab stop, through WM_NEXTDLGCTL as handled by
      // DefWindowProc.
      SendMessage(WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
      return TRUE;
    case VK_ESCAPE:
      // Escape acts like clicking a Cancel button, which OnCommand turns into OnCancel.
      SendMessage(WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
      return TRUE;
    case VK_RETURN: {
      CButton* button = nullptr;
      auto isPush = [](CWnd* w) {
        auto* b = DYNAMIC_DOWNCAST(CButton, w);
        const DWORD type = b ? b->GetStyle() & BS_TYPEMASK : BS_TYPEMASK;
        return b != nullptr && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) ? b : nullptr;
      };
      // Enter presses the focused push button if there is one, then the first child with
      // BS_DEFPUSHBUTTON, then the IDOK control; it beeps if none exists or the one found is
      // hidden or disabled.
      button = isPush(FocusControl());
      for (CWnd* w : GetChildren())
        if (button == nullptr && (w->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON) button = isPush(w);
      if (button == nullptr) button = isPush(GetDlgItem(IDOK));
      if (button == nullptr || !button->Click()) MessageBeep(0);
      return TRUE;
    }
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      // A control that answers the dialog and wants no arrows leaves them
      // to its group.
      const LRESULT code = DialogCodeOfFocus();
      // Arrows stay with the control when nothing has the focus or the control asked for them.
      if (code == 0 || (code & DLGC_WANTARROWS)) return CWnd::PreTranslateMessage(msg);
      if (CWnd* next = NextInGroup(msg->wParam == VK_LEFT || msg->wParam == VK_UP)) {
        KeyboardFocus(next);
        auto* radio = DYNAMIC_DOWNCAST(CButton, next);
        // Moving onto an auto radio button clicks it, so the check follows the focus.
        if (radio != nullptr && (radio->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON) radio->Click();
      }
      return TRUE;
    }
    default:
      return CWnd::PreTranslateMessage(msg);
  }
}

void CDialog::OnOK() {
  // The dialog stays open when validation fails, and FailWith has already shown why.
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Command handlers run first; OK and Cancel are only the fallback for BN_CLICKED.
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
  }
}

// ---- Driver ------------------------------------------------------------------------------

PlatformDialogDriver::~PlatformDialogDriver() = default;

// Returns the driver that was installed, so a caller can restore it later.
PlatformDialogDriver* PlatformSetDialogDriver(PlatformDialogDriver* driver) { return g_dialogDriver.exchange(driver); }

// Installs itself and keeps the previous driver; nested instances must be destroyed in reverse
// order of creation to restore the right one.
PlatformScriptedDialogs::PlatformScriptedDialogs() : m_previous(PlatformSetDialogDriver(this)) {}

PlatformScriptedDialogs::~PlatformScriptedDialogs() { PlatformSetDialogDriver(m_previous); }

// Each shown dialog uses one scripted action; with the script empty the dialog is left open and
// DoModal cancels it.
void PlatformScriptedDialogs::RunDialog(CDialog& dialog) {
  if (m_script.empty()) return;
  std::function<void(CDialog&)> action = std::move(m_script.front());
  m_script.pop_front();
  action(dialog);
}

// A failed dialog is recorded with an empty caption and a result of -1.
void PlatformScriptedDialogs::DialogFailed(UINT templateId) { m_shown.push_back(Shown{templateId, "", -1}); }

void PlatformScriptedDialogs::DialogEnded(CDialog& dialog, int result) {
  m_shown.push_back(Shown{dialog.GetTemplateId(), dialog.GetWindowText(), result});
}

// Fails when the id is not a button or the button is hidden or disabled.
BOOL PlatformClickButton(CDialog& dialog, int id) {
  CButton* button = DYNAMIC_DOWNCAST(CButton, dialog.GetDlgItem(id));
  return button != nullptr && button->Click();
}
