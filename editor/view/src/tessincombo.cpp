// The escaped-text combo box.
#include "kesmo/TessinTextComboBox.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "platform/editctrl.h"
#include "platform/gdi.h"
#include "platform/paint.h"
#include "quorvik/quorvik.h"

IMPLEMENT_DYNAMIC(CTessinTextComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CTessinTextComboBox, CComboBox)
  ON_WM_CREATE()
  ON_WM_SETFOCUS()
  ON_MESSAGE(WM_SETTEXT, OnSetTextCombo)
  ON_MESSAGE(WM_GETTEXT, OnGetTextCombo)
  ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLengthCombo)
  ON_MESSAGE(WM_CTLCOLOREDIT, OnCtlColorEdit)
  ON_MESSAGE(CB_ADDSTRING, OnAddString)
  ON_MESSAGE(CB_INSERTSTRING, OnInsertString)
END_MESSAGE_MAP()

namespace {
// The width kept free at the right of the client area for the drop button, so the field never
// covers it.
constexpr int kDropButtonWidth = 20;
}

// Fails if the object already holds a window. Subclassing a window that already exists sends no
// WM_CREATE, so OnCreate never runs; the first child (the combo's own edit) is hidden here and the
// field is made directly.
BOOL CTessinTextComboBox::AttachDlgItem(UINT id, CWnd* parent) {
  if (GetSafeHwnd() != nullptr || !SubclassDlgItem(id, parent)) return FALSE;
  if (!GetChildren().empty()) GetChildren().front()->ShowWindow(SW_HIDE);
  CreateField();
  return TRUE;
}

int CTessinTextComboBox::OnCreate(LPCREATESTRUCT create) {
  // The field is made only after the base class has made the combo's own children, so that the
  // edit it hides already exists.
  if (CComboBox::OnCreate(create) == -1) return -1;
  CreateField();
  return 0;
}

void CTessinTextComboBox::CreateField() {
  // Index -1 sets the height of the selection field; list items take their height from
  // MeasureItem.
  SetItemHeight(-1, TESSIN_COMBO_ITEM_HEIGHT);
  // A drop-down list has no edit to cover, so it gets no field. HasField stops a second call from
  // making a second field.
  if ((GetStyle() & CBS_TYPEMASK) == CBS_DROPDOWNLIST || HasField()) return;
  // The combo's own edit stays hidden under the field.
  for (CWnd* child : GetChildren())
    if (child->GetDlgCtrlID() == PLATFORM_COMBO_EDIT_ID) child->ShowWindow(SW_HIDE);
  RECT r;
  GetClientRect(&r);
  // Example: a 200x24 client with 2-pixel edges gives the rectangle (2, 2, 178, 22). A combo
  // narrower than the button would give right < left, which the clamps below collapse to zero
  // width.
  const int cx = GetSystemMetrics(SM_CXEDGE), cy = GetSystemMetrics(SM_CYEDGE);
  r.left += cx;
  r.top += cy;
  r.right -= cx + kDropButtonWidth;
  r.bottom -= cy;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  if (!Field.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, r, this, IDC_TESSIN_COMBO_FIELD))
    return;
  // Without this mask the field sends no EN_CHANGE, and OnCommand could never pass edits on as
  // CBN_EDITCHANGE.
  Field.SetEventMask(ENM_CHANGE);
}

// The field makes its text in several changes (the old text cleared, then
// one run after another), each notified: all of them are swallowed, and
// none after.
void CTessinTextComboBox::SetEditText(const std::string& text) {
  SuppressChange = TRUE;
  Field.SetText(text);
  SuppressChange = FALSE;
}

void CTessinTextComboBox::InsertEditText(const std::string& text, BOOL canUndo) {
  // Unlike SetEditText, this is not wrapped in SuppressChange, so the parent does hear of the
  // change.
  Field.InsertText(text.c_str(), canUndo);
}

int CTessinTextComboBox::InsertTessinItem(int index, const char* text) {
  return InsertString(index, text);  // CB_INSERTSTRING converts the line breaks
}

// Every item the combo receives holds paragraph escapes in place of line
// breaks, whoever adds it, so that it is drawn with the paragraph mark and
// handed back as CR LF by the field.
LRESULT CTessinTextComboBox::AddItem(UINT message, WPARAM wParam, LPARAM lParam) {
  auto text = reinterpret_cast<LPCSTR>(lParam);
  // A null string is passed on unchanged.
  if (text == nullptr) return CComboBox::DefWindowProc(message, wParam, lParam);
  // The converted copy must outlive the DefWindowProc call below, which reads it through the
  // pointer.
  const std::string item = CrLfToParaEscape(text);
  return CComboBox::DefWindowProc(message, wParam, reinterpret_cast<LPARAM>(item.c_str()));
}

LRESULT CTessinTextComboBox::OnAddString(WPARAM wParam, LPARAM lParam) { return AddItem(CB_ADDSTRING, wParam, lParam); }

LRESULT CTessinTextComboBox::OnInsertString(WPARAM wParam, LPARAM lParam) {
  return AddItem(CB_INSERTSTRING, wParam, lParam);
}

// A null string clears the field. The repaint is forced at once rather than waiting for the next
// paint cycle. Returning 1 reports success to the sender.
LRESULT CTessinTextComboBox::OnSetTextCombo(WPARAM, LPARAM lParam) {
  if (!HasField()) return Default();
  Field.SetText(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
  Field.Invalidate();
  Field.UpdateWindow();
  return 1;
}

// The field's own answer: the bytes copied, cut at a character boundary.
LRESULT CTessinTextComboBox::OnGetTextCombo(WPARAM wParam, LPARAM lParam) {
  // Without a field, as in a drop-down list, the combo answers for itself.
  if (!HasField()) return Default();
  return Field.SendMessage(WM_GETTEXT, wParam, lParam);
}

LRESULT CTessinTextComboBox::OnGetTextLengthCombo(WPARAM, LPARAM) {
  if (!HasField()) return Default();
  // The answer is the byte count of the field's text as a std::string.
  std::string text;
  Field.GetText(text);
  return static_cast<LRESULT>(text.size());
}

void CTessinTextComboBox::OnSetFocus(CWnd* oldWnd) {
  // The base handler runs first, then focus is passed on so that keystrokes reach the field and
  // not the hidden edit.
  CComboBox::OnSetFocus(oldWnd);
  if (HasField()) Field.SetFocus();
}

LRESULT CTessinTextComboBox::OnCtlColorEdit(WPARAM, LPARAM lParam) {
  // Any edit that asks the combo for colours is hidden if it shows. This keeps the combo's own
  // edit under the field even when the combo shows it again.
  HWND asking = reinterpret_cast<HWND>(lParam);
  if (::IsWindow(asking)) {
    CWnd* window = CWnd::FromHandle(asking);
    if (window->IsWindowVisible()) window->ShowWindow(SW_HIDE);
  }
  return Default();
}

BOOL CTessinTextComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A newly selected item is copied into the field. This SetText is not suppressed, so the field's
  // change notes reach the parent as well.
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
    const int sel = GetCurSel();
    if (sel != CB_ERR && HasField()) {
      std::string text;
      GetLBText(sel, text);
      Field.SetText(text);
    }
    return FALSE;  // the parent hears of it too
  }
  return CComboBox::OnChildNotify(message, wParam, lParam, result);
}

BOOL CTessinTextComboBox::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The field's EN_CHANGE is sent on as CBN_EDITCHANGE with the combo's own ID and window, so the
  // parent sees it as coming from the combo. The original note is swallowed whether or not it was
  // forwarded.
  if (LOWORD(wParam) == IDC_TESSIN_COMBO_FIELD && HIWORD(wParam) == EN_CHANGE) {
    if (SuppressChange) return TRUE;
    if (GetParent() != nullptr)
      GetParent()->SendMessage(WM_COMMAND, static_cast<WPARAM>(MAKELONG(GetDlgCtrlID(), CBN_EDITCHANGE)),
                               reinterpret_cast<LPARAM>(GetSafeHwnd()));
    return TRUE;
  }
  return CComboBox::OnCommand(wParam, lParam);
}

// Every item is as wide as the client area and has the fixed item height.
void CTessinTextComboBox::MeasureItem(LPMEASUREITEMSTRUCT item) {
  if (item == nullptr) return;
  RECT client;
  GetClientRect(&client);
  item->itemWidth = static_cast<UINT>(client.right - client.left);
  item->itemHeight = TESSIN_COMBO_ITEM_HEIGHT;
}

void CTessinTextComboBox::DrawItem(LPDRAWITEMSTRUCT item) {
  if (item == nullptr || item->hDC == nullptr) return;
  // A focused item is drawn like a selected one.
  const bool selected = (item->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  HBRUSH brush = CreateSolidBrush(back);
  ::FillRect(item->hDC, &item->rcItem, brush);
  DeleteObject(brush);
  // An ID of -1 (no item, e.g. an empty list) gets only the background.
  if (item->itemID == static_cast<UINT>(-1)) return;
  const COLORREF oldColor = SetTextColor(item->hDC, text);
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  std::string itemText;
  GetLBText(static_cast<int>(item->itemID), itemText);
  DrawTessinText(TESSIN_COMBO_ITEM_HEIGHT, itemText, item->rcItem, item->hDC, text);
  SetTextColor(item->hDC, oldColor);
  SetBkMode(item->hDC, oldMode);
}

BOOL CTessinTextComboBox::PreTranslateMessage(MSG* msg) {
  // Only plain keys are handled here; Shift counts only with Tab. Any Ctrl or Alt chord goes to
  // the base class.
  if (msg == nullptr || msg->message != WM_KEYDOWN) return CComboBox::PreTranslateMessage(msg);
  const UINT key = static_cast<UINT>(msg->wParam);
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  if (ctrl || alt || (shift && key != VK_TAB)) return CComboBox::PreTranslateMessage(msg);
  const BOOL dropped = GetDroppedState();
  const int count = GetCount(), sel = GetCurSel();
  CWnd* parent = GetParent();
  switch (key) {
    case VK_TAB:
      if (parent == nullptr || !parent->IsKindOf(RUNTIME_CLASS(CDialog))) break;
      if (dropped) ShowDropDown(FALSE);
      // In WM_NEXTDLGCTL, a wParam of 1 moves to the previous control (Shift+Tab) and 0 to the
      // next.
      parent->SendMessage(WM_NEXTDLGCTL, shift ? 1 : 0, 0);
      return TRUE;
    case VK_RETURN: {
      // Enter with the list open takes the item into the field without notifying the parent. It
      // then moves the item to the top: for example, item 3 is deleted and reinserted at 0, and
      // items 0 to 2 become 1 to 3.
      if (!dropped || sel == CB_ERR) break;
      std::string text;
      GetLBText(sel, text);
      ShowDropDown(FALSE);
      SetEditText(text);
      if (sel != 0) {
        DeleteString(sel);
        InsertTessinItem(0, text.c_str());
      }
      if (HasField()) Field.SetFocus();
      return TRUE;
    }
    case VK_ESCAPE:
      if (!dropped) break;
      ShowDropDown(FALSE);
      if (HasField()) Field.SetFocus();
      return TRUE;
    case VK_UP:
      // Up stops at the first item; with the list closed, the key goes to the default handling.
      if (!dropped || count < 1 || sel == CB_ERR || sel == 0) break;
      SetCurSel(sel - 1);
      return TRUE;
    case VK_DOWN:
      if (dropped) {
        // Down stops at the last item: with 5 items and sel 4, 4 + 1 >= 5.
        if (sel == CB_ERR || sel + 1 >= count) break;
        SetCurSel(sel + 1);
        return TRUE;
      }
      // Down on a closed list acts as F4: it opens the list.
      [[fallthrough]];
    case VK_F4:
      if (dropped) break;
      ShowDropDown(TRUE);
      // Focus goes to the combo itself so that the arrow keys keep arriving here, and the first
      // item becomes current.
      SetFocus();
      SetCurSel(0);
      return TRUE;
    default:
      break;
  }
  return CComboBox::PreTranslateMessage(msg);
}

// ---- Item drawing ----------------------------------------------------------------------

namespace {

// What one piece is drawn as.
struct DrawnPiece {
  std::string face;
  BYTE charset = 1;
  std::string bytes;
  // The bytes are drawn as one DrawTextA run. red switches the text colour for this piece only.
  bool red = false;
};

}  // namespace

void CTessinComboField::OnPaint() {
  PAINTSTRUCT ps;
  // Returns without EndPaint only when BeginPaint gave no DC.
  HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(&client);
  HBRUSH paper = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  ::FillRect(dc, &client, paper);
  DeleteObject(paper);
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF oldColor = SetTextColor(dc, ink);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // The field draws Shadow in shaped form, with its whole client height as the font height.
  DrawTessinText(client.bottom - client.top, Shadow, client, dc, ink, true);
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  ::EndPaint(GetSafeHwnd(), &ps);
}

void DrawTessinText(int height, const std::string& text, const RECT& rect, HDC dc, COLORREF textColor, bool shaped) {
  if (dc == nullptr) return;
  LOGFONTA font{};
  // A positive lfHeight asks GDI for that cell height in pixels.
  font.lfHeight = height;
  font.lfCharSet = 1;
  // LOGFONTA takes the face name in code-page bytes, so the UTF-8 name is converted once per call.
  const std::string song = PlatformUtf8ToCodePage("宋体", 936);
  // Pieces are laid left to right; x is where the next one starts.
  int x = rect.left;
  DrawnPiece previous;
  previous.face = "";
  for (const QEPiece& p : QEWalkPieces(text, false)) {
    DrawnPiece d;
    switch (p.type) {
      case QEPIECE_GLYPH:
        continue;  // display glyphs never belong to a text
      case QEPIECE_EXTFONT:
        d.face = p.face;
        d.charset = 2;
        d.bytes = p.shown;
        break;
      case QEPIECE_ESCAPE8:
        if (p.kind < 0) {  // an unknown kind keeps the font of the piece before
          d.face = previous.face;
          d.charset = previous.charset;
        } else {
          d.face = QEPieceFace(p);
          d.charset = 1;
        }
        // A paragraph escape is drawn as a fixed mark in red. Any other escape draws the two bytes
        // at offset 5 of its piece.
        d.bytes = p.kind == RUNKIND_PARAGRAPH ? std::string("\xAA\xA5") : text.substr(p.pos + 5, 2);
        d.red = p.kind == RUNKIND_PARAGRAPH;
        break;
      case QEPIECE_BREAK:  // a line break not turned into an escape is drawn as one
        d.face = "R-VN";
        d.bytes = "\xAA\xA5";
        d.red = true;
        break;
      case QEPIECE_MONGOLIAN: {
        d.face = QEPieceFace(p);
        d.charset = 134;
        if (shaped) {
          if (p.shown.empty()) continue;  // drawn by a neighbour's glyph
          d.bytes = p.shown;
          break;
        }
        // Unshaped, the byte at offset 8 less 0x20 is mapped to a display code and drawn as its
        // two bytes, high byte first.
        const WORD code = VkCMngVaryFormCodeToDisplayCode(static_cast<WORD>(static_cast<BYTE>(text[p.pos + 8]) - 0x20));
        d.bytes.push_back(static_cast<char>(code >> 8));
        d.bytes.push_back(static_cast<char>(code & 0xFF));
        break;
      }
      case QEPIECE_DOUBLE:
        d.face = QEPieceFace(p);
        d.charset = 134;
        d.bytes = text.substr(p.pos, 2);
        break;
      default:
        d.face = song;
        d.charset = 1;
        d.bytes = text.substr(p.pos, p.len);
        break;
    }
    // Kept so that a following escape of unknown kind can reuse this font.
    previous = d;
    std::memset(font.lfFaceName, 0, sizeof(font.lfFaceName));
    // The clear removes the tail of a longer earlier name. The copy leaves room for the
    // terminating zero.
    std::memcpy(font.lfFaceName, d.face.data(), std::min(d.face.size(), sizeof(font.lfFaceName) - 1));
    font.lfCharSet = d.charset;
    HFONT made = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(dc, made);
    if (d.red) SetTextColor(dc, RGB(255, 0, 0));
    RECT r{x, rect.top, rect.right, rect.bottom};
    const int n = static_cast<int>(d.bytes.size());
    // The first call only measures, setting r.right to the text's width. The second draws within
    // that width, and x then moves on by it: a 14-pixel piece at x = 2 puts the next at 16.
    DrawTextA(dc, d.bytes.data(), n, &r, DT_CALCRECT | DT_CENTER | DT_VCENTER);
    DrawTextA(dc, d.bytes.data(), n, &r, DT_CENTER | DT_VCENTER);
    x += r.right - r.left;
    if (d.red) SetTextColor(dc, textColor);
    // The old font is selected back before the new one is deleted, because GDI must not delete a
    // font that is still selected into a DC.
    SelectObject(dc, old);
    DeleteObject(made);
  }
}
