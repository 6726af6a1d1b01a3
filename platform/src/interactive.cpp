// Dialogs and message boxes on the display: a nested message loop over a
// window its owner cannot be reached behind, the keys and clicks of a
// dialog, and the plain look of the platform's controls.
#include "platform/interactive.h"

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loopstate.h"
#include "uidraw.h"
#include "uifont.h"
#include "platform/codepage.h"
#include "platform/document.h"
#include "platform/editctrl.h"
#include "platform/gdi.h"
#include "platform/msgloop.h"
#include "platform/paint.h"
#include "platform/wndmsg.h"

namespace {

constexpr COLORREF kFrame = RGB(122, 122, 122);
constexpr COLORREF kDark = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(109, 109, 109);

using platform_ui::DialogFont;
using platform_ui::Fill;
using platform_ui::Frame;
using platform_ui::IsButtonDown;
using platform_ui::IsKeyMessage;
using platform_ui::IsMouseMessage;
using platform_ui::LineHeight;
using platform_ui::TopOf;

const std::string& ClassOf(CWnd* w) { return w->GetClassName(); }
bool IsClass(CWnd* w, const char* name) { return ClassOf(w) == name; }

DWORD ButtonType(CWnd* w) { return w->GetStyle() & BS_TYPEMASK; }
// A control the focus may rest on: shown, enabled and not a static text.
bool TakesFocus(CWnd* w) {
  return w->IsWindowVisible() && w->IsWindowEnabled() && !IsClass(w, "Static") &&
         !IsClass(w, "msctls_updown32");
}

// The dialog's controls in the order they were made, which is their tab order.
std::vector<CWnd*> TabOrder(CWnd* dialog) {
  std::vector<CWnd*> order;
  for (CWnd* child : dialog->GetChildren())
    if (TakesFocus(child)) order.push_back(child);
  return order;
}

// The control of `dialog` holding the focus, or the focus window's
// ancestor that is a child of the dialog; null when the focus is elsewhere.
CWnd* FocusedControl(CWnd* dialog) {
  CWnd* focus = CWnd::GetFocus();
  while (focus != nullptr && focus->GetParent() != dialog) focus = focus->GetParent();
  return focus;
}

void Press(CWnd* button) {
  if (CButton* b = DYNAMIC_DOWNCAST(CButton, button)) b->Click();
}

// ---- Plain painting ----

// The text without the '&' that marks a mnemonic ("&&" is one '&').
std::string WithoutMnemonic(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The lines of a text as they fit `width` pixels: broken at line feeds and,
// where a line is too wide, before the character that would overflow
// (a code page 936 pair kept whole).
std::vector<std::string> Lines(CDC& dc, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\r') {
      ++i;
      continue;
    }
    if (text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      ++i;
      continue;
    }
    const size_t n = PlatformIsGbkLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
    const std::string next = line + text.substr(i, n);
    if (width > 0 && !line.empty() && dc.GetTextExtent(next.c_str(), static_cast<int>(next.size())).cx > width) {
      lines.push_back(line);
      line = text.substr(i, n);
    } else {
      line = next;
    }
    i += n;
  }
  lines.push_back(line);
  return lines;
}


void Text(CDC& dc, int x, int y, const std::string& text, COLORREF color) {
  dc.SetTextColor(color);
  dc.ExtTextOut(x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

// The text in the middle of `r`.
void CentredText(CDC& dc, const RECT& r, const std::string& text, COLORREF color) {
  const SIZE size = dc.GetTextExtent(text.c_str(), static_cast<int>(text.size()));
  Text(dc, r.left + (r.right - r.left - size.cx) / 2, r.top + (r.bottom - r.top - LineHeight(dc)) / 2, text,
       color);
}

COLORREF TextColour(CWnd* w) { return w->IsWindowEnabled() ? GetSysColor(COLOR_BTNTEXT) : kGrey; }

void PaintButton(CWnd* w, CDC& dc, const RECT& r) {
  const DWORD type = ButtonType(w);
  const std::string text = WithoutMnemonic(w->GetWindowText());
  const bool focused = CWnd::GetFocus() == w;
  Fill(dc, r, GetSysColor(COLOR_BTNFACE));
  if (type == BS_GROUPBOX) {
    // A frame with its title over the top line.
    const int h = LineHeight(dc);
    Frame(dc, RECT{0, h / 2, r.right, r.bottom}, kFrame);
    if (!text.empty()) {
      const SIZE size = dc.GetTextExtent(text.c_str(), static_cast<int>(text.size()));
      Fill(dc, RECT{6, 0, 10 + size.cx, h}, GetSysColor(COLOR_BTNFACE));
      Text(dc, 8, 0, text, TextColour(w));
    }
    return;
  }
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON) {
    const int box = 13;
    const int top = (r.bottom - box) / 2;
    const RECT mark{0, top, box, top + box};
    Fill(dc, mark, GetSysColor(COLOR_WINDOW));
    Frame(dc, mark, kGrey);
    if (w->SendMessage(BM_GETCHECK) == BST_CHECKED) Fill(dc, RECT{3, top + 3, box - 3, top + box - 3}, kDark);
    Text(dc, box + 4, (r.bottom - LineHeight(dc)) / 2, text, TextColour(w));
    if (focused) Frame(dc, RECT{box + 2, 0, r.right, r.bottom}, kFrame);
    return;
  }
  Fill(dc, RECT{1, 1, r.right - 1, r.bottom - 1}, RGB(225, 225, 225));
  Frame(dc, r, type == BS_DEFPUSHBUTTON || focused ? RGB(0, 120, 215) : kFrame, type == BS_DEFPUSHBUTTON ? 2 : 1);
  if (focused) Frame(dc, RECT{3, 3, r.right - 3, r.bottom - 3}, kFrame);
  CentredText(dc, r, text, TextColour(w));
}

void PaintStatic(CWnd* w, CDC& dc, const RECT& r) {
  Fill(dc, r, GetSysColor(COLOR_BTNFACE));
  if ((w->GetStyle() & SS_TYPEMASK) == SS_OWNERDRAW) return;  // a CStatic asks its parent
  if ((w->GetStyle() & 0x1F) == SS_ETCHEDHORZ) {
    Fill(dc, RECT{0, 0, r.right, 1}, kFrame);
    Fill(dc, RECT{0, 1, r.right, 2}, GetSysColor(COLOR_WINDOW));
    return;
  }
  int y = 0;
  const int h = LineHeight(dc);
  for (const std::string& line : Lines(dc, WithoutMnemonic(w->GetWindowText()), r.right)) {
    Text(dc, 0, y, line, TextColour(w));
    y += h;
  }
}

void PaintEdit(CWnd* w, CDC& dc, const RECT& r) {
  Fill(dc, r, w->IsWindowEnabled() ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
  const bool focused = CWnd::GetFocus() == w;
  Frame(dc, r, focused ? RGB(0, 120, 215) : kFrame);
  if (auto* edit = DYNAMIC_DOWNCAST(CEdit, w)) {
    edit->PaintContent(dc.GetSafeHdc(), r, TextColour(w), focused ? TRUE : FALSE);
    return;
  }
  dc.IntersectClipRect(2, 1, r.right - 2, r.bottom - 1);
  Text(dc, 3, (r.bottom - LineHeight(dc)) / 2, w->GetWindowText(), TextColour(w));
}

// Where a list view's items lie: in report view a row each under the
// headings, in the other views columns filled from the top down.
struct ListLayout {
  ListLayout(CListCtrl* list, CDC& dc, const RECT& r) : list(list) {
    h = LineHeight(dc) + 4;
    report = (list->GetStyle() & LVS_TYPEMASK) == LVS_REPORT;
    if (report) {
      header = list->GetColumnCount() > 0 ? h : 0;
      return;
    }
    rows = std::max<int>((r.bottom - 2) / h, 1);
    width = 40;
    for (int i = 0; i < list->GetItemCount(); ++i) {
      const std::string text = list->GetItemText(i, 0);
      width = std::max<int>(width, dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx + 12);
    }
  }
  RECT ItemRect(int i, const RECT& r) const {
    if (report) return RECT{1, 1 + header + i * h, r.right - 1, 1 + header + (i + 1) * h};
    const int left = 1 + (i / rows) * width, top = 1 + (i % rows) * h;
    return RECT{left, top, left + width, top + h};
  }
  // The item under the point, or -1.
  int ItemAt(POINT p, const RECT& r) const {
    for (int i = 0; i < list->GetItemCount(); ++i) {
      const RECT box = ItemRect(i, r);
      if (p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom) return i;
    }
    return -1;
  }

  CListCtrl* list;
  int h = 0;
  bool report = false;
  int header = 0;
  int rows = 1;
  int width = 0;
};

void PaintList(CWnd* w, CDC& dc, const RECT& r) {
  CListCtrl* list = DYNAMIC_DOWNCAST(CListCtrl, w);
  Fill(dc, r, GetSysColor(COLOR_WINDOW));
  if (list == nullptr) return;
  const ListLayout layout(list, dc, r);
  const int columns = layout.report ? std::max(list->GetColumnCount(), 1) : 1;
  auto columnX = [&](int c) {
    int x = 2;
    for (int k = 0; k < c && k < list->GetColumnCount(); ++k) x += list->GetColumnWidth(k);
    return x;
  };
  if (layout.header > 0) {
    Fill(dc, RECT{1, 1, r.right - 1, 1 + layout.h}, GetSysColor(COLOR_BTNFACE));
    for (int c = 0; c < list->GetColumnCount(); ++c) Text(dc, columnX(c) + 2, 3, list->GetColumnHeading(c), kDark);
  }
  for (int i = 0; i < list->GetItemCount(); ++i) {
    const RECT box = layout.ItemRect(i, r);
    if (box.top >= r.bottom || box.left >= r.right) continue;
    const bool selected = list->GetItemState(i, LVIS_SELECTED) != 0;
    if (selected) Fill(dc, box, GetSysColor(COLOR_HIGHLIGHT));
    const COLORREF color = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT);
    for (int c = 0; c < columns; ++c)
      Text(dc, (layout.report ? columnX(c) : box.left + 1) + 2, box.top + 2, list->GetItemText(i, c), color);
    if ((list->GetItemState(i, LVIS_FOCUSED) != 0) && CWnd::GetFocus() == w) Frame(dc, box, kFrame);
  }
  Frame(dc, r, CWnd::GetFocus() == w ? RGB(0, 120, 215) : kFrame);
}

// A scroll bar control: its two arrow boxes and, when it has something to
// scroll, the thumb where its position puts it.
void PaintScrollBar(CWnd* w, CDC& dc, const RECT& r) {
  auto* bar = DYNAMIC_DOWNCAST(CScrollBar, w);
  const bool vertical = bar != nullptr && bar->m_nBarKind == SB_VERT;
  Fill(dc, r, RGB(240, 240, 240));
  const int length = vertical ? r.bottom : r.right, thickness = vertical ? r.right : r.bottom;
  const int arrow = std::min(thickness, length / 2);
  auto box = [&](int from, int to) { return vertical ? RECT{0, from, r.right, to} : RECT{from, 0, to, r.bottom}; };
  for (const RECT& end : {box(0, arrow), box(length - arrow, length)}) {
    Fill(dc, end, RGB(225, 225, 225));
    Frame(dc, end, kFrame);
  }
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  if (bar == nullptr || !bar->IsWindowEnabled() || !bar->GetScrollInfo(&info)) return;
  const long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
  const long long page = std::max<long long>(info.nPage, 1);
  const int track = length - 2 * arrow;
  if (range <= page || track <= 4) return;
  const int thumb = std::max(static_cast<int>(track * page / range), 8);
  const long long span = range - page;
  const int at = arrow + static_cast<int>((track - thumb) * (static_cast<long long>(info.nPos) - info.nMin) / span);
  Fill(dc, box(at, at + thumb), RGB(192, 192, 192));
}

void PaintCombo(CWnd* w, CDC& dc, const RECT& r) {
  Fill(dc, r, GetSysColor(COLOR_WINDOW));
  Frame(dc, r, CWnd::GetFocus() == w ? RGB(0, 120, 215) : kFrame);
  const int arrow = std::min<int>(r.bottom, 17);
  const RECT box{r.right - arrow, 0, r.right, r.bottom};
  Fill(dc, RECT{box.left, 1, box.right - 1, box.bottom - 1}, GetSysColor(COLOR_BTNFACE));
  // A small triangle pointing down.
  const int cx = (box.left + box.right) / 2, cy = r.bottom / 2;
  for (int k = 0; k < 4; ++k) Fill(dc, RECT{cx - 3 + k, cy - 2 + k, cx + 4 - k, cy - 1 + k}, kDark);
  dc.IntersectClipRect(2, 1, box.left, r.bottom - 1);
  Text(dc, 3, (r.bottom - LineHeight(dc)) / 2, w->GetWindowText(), TextColour(w));
}

void PaintSpin(CDC& dc, const RECT& r) {
  const int mid = r.bottom / 2;
  for (const RECT& half : {RECT{0, 0, r.right, mid}, RECT{0, mid, r.right, r.bottom}}) {
    Fill(dc, half, RGB(225, 225, 225));
    Frame(dc, half, kFrame);
  }
  const int cx = r.right / 2;
  for (int k = 0; k < 3; ++k) {
    Fill(dc, RECT{cx - k, mid / 2 - 1 + k, cx + k + 1, mid / 2 + k}, kDark);
    Fill(dc, RECT{cx - k, mid + mid / 2 + 1 - k, cx + k + 1, mid + mid / 2 + 2 - k}, kDark);
  }
}

bool PaintPlainly(CWnd* w) {
  const std::string& kind = ClassOf(w);
  const bool known = kind == "#32770" || kind == "Button" || kind == "Static" || kind == "Edit" ||
                     kind == "SysListView32" || kind == "ComboBox" || kind == "msctls_updown32" ||
                     kind == "ScrollBar";
  if (!known) return false;
  CPaintDC dc(w);
  RECT r;
  w->GetClientRect(&r);
  dc.SelectObject(DialogFont());
  dc.SetBkMode(TRANSPARENT);
  if (kind == "#32770") {
    Fill(dc, r, GetSysColor(COLOR_BTNFACE));
  } else if (kind == "Button") {
    PaintButton(w, dc, r);
  } else if (kind == "Static") {
    PaintStatic(w, dc, r);
  } else if (kind == "Edit") {
    PaintEdit(w, dc, r);
  } else if (kind == "SysListView32") {
    PaintList(w, dc, r);
  } else if (kind == "ComboBox") {
    PaintCombo(w, dc, r);
  } else if (kind == "ScrollBar") {
    PaintScrollBar(w, dc, r);
  } else {
    PaintSpin(dc, r);
  }
  return true;
}

// ---- The modal loop ----

// The window and every window inside it are painted afresh.
void InvalidateAll(CWnd* window) {
  window->Invalidate();
  for (CWnd* child : window->GetChildren()) InvalidateAll(child);
}

// Clicks on push buttons and boxes: the first button pressed on one and
// let go over it clicks it.
class ButtonClicks {
 public:
  // True when `msg` is the first button's on a button, and so taken.
  bool Take(const MSG& msg) {
    if (!IsWindow(msg.hwnd)) return false;
    CWnd* target = CWnd::FromHandle(msg.hwnd);
    if (!IsClass(target, "Button")) return false;
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK) {
      m_pressed = msg.hwnd;
      return true;
    }
    if (msg.message != WM_LBUTTONUP) return false;
    const POINT p{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
    RECT r;
    target->GetClientRect(&r);
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom;
    const bool pressed = m_pressed == msg.hwnd;
    m_pressed = nullptr;
    if (pressed && inside) Press(target);
    return true;
  }

 private:
  HWND m_pressed = nullptr;
};

// The window a modal loop runs for, and what the user does in it.
class ModalLoop {
 public:
  // `ended` tells when the window is done; `cancel` is the window
  // manager's close.
  ModalLoop(CWnd* window, CWnd* owner, std::function<bool()> ended, std::function<void()> cancel)
      : m_window(window), m_owner(owner), m_ended(std::move(ended)), m_cancel(std::move(cancel)) {}

  void Run() {
    const HWND self = m_window->GetSafeHwnd();
    const HWND ownerTop = m_owner ? TopOf(m_owner->GetSafeHwnd()) : nullptr;
    const bool ownerWasEnabled = ownerTop != nullptr && CWnd::FromHandle(ownerTop)->IsWindowEnabled();
    if (ownerTop != nullptr) CWnd::FromHandle(ownerTop)->EnableWindow(FALSE);
    const HWND previousFocus = ::GetFocus();
    // The focus starts on the first tab stop (else the first control that
    // takes it), unless the dialog placed it already.
    if (FocusedControl(m_window) == nullptr) {
      const std::vector<CWnd*> order = TabOrder(m_window);
      auto stop = std::find_if(order.begin(), order.end(), [](CWnd* w) { return (w->GetStyle() & WS_TABSTOP) != 0; });
      CWnd* first = stop != order.end() ? *stop : (order.empty() ? nullptr : order.front());
      // A dialog focuses it as the keyboard does, its text selected.
      if (first != nullptr && m_window->IsKindOf(RUNTIME_CLASS(CDialog)))
        m_window->SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first->GetSafeHwnd()), TRUE);
      else if (first != nullptr)
        first->SetFocus();
    }
    InvalidateAll(m_window);
    MSG msg{};
    while (IsWindow(self) && !m_ended()) {
      if (!GetMessageA(&msg, nullptr, 0, 0)) {
        // The program is ending: the dialog is cancelled and the loop
        // outside gets the quit too.
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (!Take(msg)) continue;
      if (PlatformPreTranslateMessage(&msg)) {
        Repaint(msg);
        continue;
      }
      if (!Key(msg) && !Mouse(msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      Repaint(msg);
    }
    if (ownerTop != nullptr && IsWindow(ownerTop)) CWnd::FromHandle(ownerTop)->EnableWindow(ownerWasEnabled);
    if (IsWindow(previousFocus)) ::SetFocus(previousFocus);
  }

 private:
  // Whether the message may go on: input for other windows than this one
  // is dropped (a click beeps), and closing this one cancels it.
  bool Take(const MSG& msg) {
    const HWND self = m_window->GetSafeHwnd();
    if ((IsKeyMessage(msg.message) || IsMouseMessage(msg.message)) && TopOf(msg.hwnd) != self) {
      if (IsButtonDown(msg.message)) MessageBeep(MB_OK);
      return false;
    }
    if (msg.message == WM_CLOSE && msg.hwnd == self) {
      m_cancel();
      return false;
    }
    return true;
  }

  // Space on a button and a list's Up and Down; true when taken.  Tab,
  // Enter and Escape are the dialog's own (CDialog::PreTranslateMessage).
  bool Key(const MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    CWnd* focus = FocusedControl(m_window);
    switch (msg.wParam) {
      case VK_SPACE:
        if (focus != nullptr && IsClass(focus, "Button")) {
          Press(focus);
          return true;
        }
        return false;
      case VK_UP:
      case VK_DOWN:
        if (CListCtrl* list = DYNAMIC_DOWNCAST(CListCtrl, focus)) {
          const int current = list->GetNextItem(-1, LVNI_SELECTED);
          const int next = std::min(std::max(current + (msg.wParam == VK_UP ? -1 : 1), 0), list->GetItemCount() - 1);
          if (next >= 0) list->ClickItem(next, FALSE);
          return true;
        }
        return false;
      default:
        return false;
    }
  }

  // Clicks on the platform's controls (the dialog has focused the control
  // pressed); the message still goes to the window afterwards unless a
  // button took it.
  bool Mouse(const MSG& msg) {
    if (!IsWindow(msg.hwnd)) return false;
    CWnd* target = CWnd::FromHandle(msg.hwnd);
    const POINT p{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
    if (m_clicks.Take(msg)) return true;
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK) {
      if (CListCtrl* list = DYNAMIC_DOWNCAST(CListCtrl, target)) {
        CClientDC dc(target);
        dc.SelectObject(DialogFont());
        RECT r;
        list->GetClientRect(&r);
        const int item = ListLayout(list, dc, r).ItemAt(p, r);
        if (item >= 0)
          list->ClickItem(item, (GetKeyState(VK_CONTROL) & 0x8000) != 0 ? TRUE : FALSE);
      } else if (CSpinButtonCtrl* spin = DYNAMIC_DOWNCAST(CSpinButtonCtrl, target)) {
        RECT r;
        spin->GetClientRect(&r);
        spin->ClickArrow(p.y < r.bottom / 2 ? TRUE : FALSE);
        if (CWnd* buddy = spin->GetBuddy()) buddy->Invalidate();
      }
      return false;
    }
    return false;
  }

  // What the user did shows: after a key or a button of the mouse the
  // dialog is painted afresh, since a command may have changed any of its
  // controls.  Nothing else repaints here: a paint or a timer that
  // invalidated again would keep the loop painting and starve the timers.
  void Repaint(const MSG& msg) {
    const bool action = IsKeyMessage(msg.message) || (IsMouseMessage(msg.message) && msg.message != WM_MOUSEMOVE);
    if (action && IsWindow(m_window->GetSafeHwnd())) InvalidateAll(m_window);
  }

  CWnd* m_window;
  CWnd* m_owner;
  std::function<bool()> m_ended;
  std::function<void()> m_cancel;
  ButtonClicks m_clicks;
};

// Places a top-level window over the middle of its owner (or the screen).
void Centre(CWnd* window, CWnd* owner) {
  RECT r;
  window->GetWindowRect(&r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner != nullptr && IsWindow(owner->GetSafeHwnd())) {
    CWnd::FromHandle(TopOf(owner->GetSafeHwnd()))->GetWindowRect(&over);
  }
  window->MoveWindow(std::max<int>(over.left + (over.right - over.left - w) / 2, 0),
                     std::max<int>(over.top + (over.bottom - over.top - h) / 2, 0), w, h);
}

// ---- Message boxes ----

struct BoxButton {
  int id;
  const char* utf8;
};

std::vector<BoxButton> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "中止(&A)"}, {IDRETRY, "重试(&R)"}, {IDIGNORE, "忽略(&I)"}};
    case MB_YESNOCANCEL: return {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}, {IDCANCEL, "取消"}};
    case MB_YESNO: return {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "重试(&R)"}, {IDCANCEL, "取消"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, "取消"}, {IDTRYAGAIN, "重试(&T)"}, {IDCONTINUE, "继续(&C)"}};
    default: return {{IDOK, "确定"}};
  }
}

// The box's window: a dialog without a template, so that the dialog keys
// serve it; the answer is the id of the button pressed, and Escape (a
// click of IDCANCEL) gives `m_escape` (0: nothing).
class MessageBoxWindow : public CDialog {
 public:
  MessageBoxWindow() : CDialog(0) {}
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    if (HIWORD(wParam) != BN_CLICKED) return TRUE;
    const int id = LOWORD(wParam);
    if (GetDlgItem(id) != nullptr) {
      m_answer = id;
    } else if (id == IDCANCEL && m_escape != 0) {
      m_answer = m_escape;
    }
    return TRUE;
  }
  int m_answer = 0;
  int m_escape = 0;
};

// ---- Print preview ----

// The preview's tool bar: its buttons' commands, in the order they stand.
enum PreviewCommand : UINT {
  kPreviewPrint = 0xE140,
  kPreviewNext,
  kPreviewPrevious,
  kPreviewPages,
  kPreviewZoomIn,
  kPreviewZoomOut,
  kPreviewClose,
};
struct PreviewButton {
  PreviewCommand id;
  const char* utf8;
};
const PreviewButton kPreviewButtons[] = {
    {kPreviewPrint, "打印(P)..."},    {kPreviewNext, "下一页(N)"},  {kPreviewPrevious, "上一页(V)"},
    {kPreviewPages, "两页(T)"},       {kPreviewZoomIn, "放大(I)"},  {kPreviewZoomOut, "缩小(O)"},
    {kPreviewClose, "关闭(C)"},
};
constexpr int kPreviewBarHeight = 28;
constexpr int kPreviewButtonWidth = 74;
// The bar's buttons stand 4 pixels apart with 4 at either end.
constexpr int kPreviewBarWidth =
    4 + static_cast<int>(sizeof kPreviewButtons / sizeof kPreviewButtons[0]) * (kPreviewButtonWidth + 4);
constexpr int kPreviewMostZoom = 2;  // the pages at the window's fit, twice and four times that

// The preview's window: its tool bar over the page (or two pages side by
// side) as the printer would have it, scaled to fit the window over a grey
// ground, or zoomed in from the top left.
class PreviewWindow : public CWnd {
 public:
  explicit PreviewWindow(CPrintPreview* preview) : m_preview(preview) {}

  // The tool bar's buttons along the window's top.
  void MakeBar() {
    int x = 4;
    for (const PreviewButton& b : kPreviewButtons) {
      auto button = std::make_unique<CButton>();
      const std::string text = PlatformUtf8ToCodePage(b.utf8, 936);
      button->Create("Button", text.c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                     RECT{x, 3, x + kPreviewButtonWidth, kPreviewBarHeight - 3}, this, b.id);
      x += kPreviewButtonWidth + 4;
      m_buttons.push_back(std::move(button));
    }
    UpdateBar();
  }

  // Turns to `page` when the view has it; FALSE, nothing changed, otherwise.
  BOOL ShowPage(UINT page) {
    if (m_preview == nullptr || page == 0) return FALSE;
    PlatformPixels pixels;
    if (!m_preview->RenderPage(page, &pixels)) return FALSE;
    m_page = page;
    m_pixels = std::move(pixels);
    RenderSecond();
    UpdateBar();
    Invalidate();
    return TRUE;
  }
  UINT Page() const { return m_page; }
  // The preview is gone: the window forgets it and goes.
  void Forget() {
    m_preview = nullptr;
    if (IsWindow(GetSafeHwnd())) DestroyWindow();
  }

  void OnPaint() override {
    CPaintDC dc(this);
    RECT r;
    GetClientRect(&r);
    Fill(dc, RECT{0, 0, r.right, kPreviewBarHeight}, GetSysColor(COLOR_BTNFACE));
    Fill(dc, RECT{0, kPreviewBarHeight, r.right, r.bottom}, RGB(128, 128, 128));
    std::vector<const PlatformPixels*> pages;
    if (m_pixels.width > 0 && m_pixels.height > 0) pages.push_back(&m_pixels);
    if (m_bTwo && m_second.width > 0 && m_second.height > 0) pages.push_back(&m_second);
    if (pages.empty()) return;
    // Each page as large as fits its share with a margin, its shape kept;
    // zoomed, larger from the top left.
    const int margin = 10, n = static_cast<int>(pages.size());
    const int top = kPreviewBarHeight + margin;
    const int shareW = std::max<int>((r.right - (n + 1) * margin) / n, 1);
    const int availH = std::max<int>(r.bottom - top - margin, 1);
    const PlatformPixels& first = *pages.front();
    int w = shareW, h = static_cast<int>(static_cast<long long>(shareW) * first.height / first.width);
    if (h > availH) {
      h = availH;
      w = std::max(static_cast<int>(static_cast<long long>(availH) * first.width / first.height), 1);
    }
    w <<= m_zoom;
    h <<= m_zoom;
    const int total = n * w + (n - 1) * margin;
    int x = total <= r.right - 2 * margin ? (r.right - total) / 2 : margin;
    const int y = m_zoom == 0 ? top + (availH - h) / 2 : top;
    for (const PlatformPixels* page : pages) {
      DrawPage(dc, *page, RECT{x, y, x + w, y + h});
      x += w + margin;
    }
  }

  // Its tool bar's buttons are clicked with the mouse as a dialog's are,
  // though no modal loop runs for the window.
  BOOL PreTranslateMessage(MSG* msg) override {
    const bool own = msg != nullptr && IsWindow(msg->hwnd) && CWnd::FromHandle(msg->hwnd)->GetParent() == this;
    if (own && m_clicks.Take(*msg)) return TRUE;
    return CWnd::PreTranslateMessage(msg);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_KEYDOWN:
        switch (wParam) {
          case VK_NEXT: case VK_RIGHT: case VK_DOWN: ShowPage(m_page + 1); return 0;
          case VK_PRIOR: case VK_LEFT: case VK_UP: ShowPage(m_page - 1); return 0;
          case VK_HOME: ShowPage(1); return 0;
          case VK_ESCAPE: End(); return 0;
          default: break;
        }
        break;
      case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) Command(LOWORD(wParam));
        return 0;
      case WM_LBUTTONDOWN:
        ShowPage(m_page + 1);
        return 0;
      case WM_RBUTTONDOWN:
        ShowPage(m_page - 1);
        return 0;
      case WM_CLOSE:
        End();
        return 0;
      default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  void Command(UINT id) {
    switch (id) {
      case kPreviewPrint: {
        // The preview ends and the view prints, as its print command does.
        CWnd* view = m_preview != nullptr ? m_preview->GetView() : nullptr;
        const HWND target = view != nullptr ? view->GetSafeHwnd() : nullptr;
        End();
        if (IsWindow(target)) ::PostMessageA(target, WM_COMMAND, ID_FILE_PRINT, 0);
        return;
      }
      case kPreviewNext: ShowPage(m_page + 1); break;
      case kPreviewPrevious: ShowPage(m_page - 1); break;
      case kPreviewPages:
        m_bTwo = !m_bTwo;
        RenderSecond();
        Invalidate();
        break;
      case kPreviewZoomIn:
      case kPreviewZoomOut:
        m_zoom = std::min(std::max(m_zoom + (id == kPreviewZoomIn ? 1 : -1), 0), kPreviewMostZoom);
        Invalidate();
        break;
      case kPreviewClose: End(); return;
      default: return;
    }
    UpdateBar();
  }

  // With two pages shown, the page after the current one, when the view
  // has it.
  void RenderSecond() {
    m_second = PlatformPixels();
    if (m_bTwo && m_preview != nullptr && m_page > 0) m_preview->RenderPage(m_page + 1, &m_second);
  }

  // The title names the pages shown; the buttons that would change nothing
  // are disabled, the pages button offers the other layout.
  void UpdateBar() {
    const bool second = m_bTwo && m_second.width > 0;
    const std::string pages = second ? std::to_string(m_page) + "-" + std::to_string(m_page + 1) : std::to_string(m_page);
    SetWindowText(PlatformUtf8ToCodePage("打印预览 - 第 " + pages + " 页", 936).c_str());
    const UINT last = m_preview != nullptr ? m_preview->GetInfo().GetMaxPage() : 0;
    for (const auto& b : m_buttons) {
      const UINT id = static_cast<UINT>(b->GetDlgCtrlID());
      BOOL enable = TRUE;
      if (id == kPreviewNext) enable = m_page + (second ? 1 : 0) < last;
      if (id == kPreviewPrevious) enable = m_page > 1;
      if (id == kPreviewZoomIn) enable = m_zoom < kPreviewMostZoom;
      if (id == kPreviewZoomOut) enable = m_zoom > 0;
      if (b->IsWindowEnabled() != enable) b->EnableWindow(enable);
      if (id == kPreviewPages) {
        const std::string text = PlatformUtf8ToCodePage(m_bTwo ? "一页(O)" : "两页(T)", 936);
        if (b->GetWindowText() != text) {
          b->SetWindowText(text.c_str());
          b->Invalidate();
        }
      }
    }
  }

  static void DrawPage(CDC& dc, const PlatformPixels& pixels, const RECT& at) {
    const int w = at.right - at.left, h = at.bottom - at.top;
    Fill(dc, RECT{at.left + 3, at.top + 3, at.right + 3, at.bottom + 3}, RGB(64, 64, 64));  // its shadow
    // COLORREF pixels into a 32-bit bitmap's blue, green, red bytes.
    std::vector<uint32_t> bits(pixels.pixels.size());
    for (size_t i = 0; i < bits.size(); ++i) {
      const COLORREF c = pixels.pixels[i];
      bits[i] = (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    }
    HBITMAP page = CreateBitmap(pixels.width, pixels.height, 1, 32, bits.data());
    if (page == nullptr) return;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    HGDIOBJ old = memory.SelectObject(page);
    dc.StretchBlt(at.left, at.top, w, h, &memory, 0, 0, pixels.width, pixels.height, SRCCOPY);
    memory.SelectObject(old);
    memory.DeleteDC();
    DeleteObject(page);
  }

  // The user is done: the preview closes, and through the driver this
  // window goes.
  void End() {
    if (m_preview != nullptr) {
      CPrintPreview* preview = m_preview;
      preview->Close();
    } else if (IsWindow(GetSafeHwnd())) {
      DestroyWindow();
    }
  }

  CPrintPreview* m_preview;
  UINT m_page = 0;
  PlatformPixels m_pixels, m_second;
  bool m_bTwo = false;
  int m_zoom = 0;
  std::vector<std::unique_ptr<CButton>> m_buttons;
  ButtonClicks m_clicks;
};

std::atomic<bool> g_installedDialogs{false}, g_installedBoxes{false}, g_installedPreview{false},
    g_installedFileDialogs{false};
PlatformInteractiveDialogs g_dialogs;
PlatformInteractiveMessageBoxes g_boxes;
PlatformInteractivePreview g_preview;
PlatformInteractiveFileDialogs g_fileDialogs;

}  // namespace

void PlatformInteractiveDialogs::RunDialog(CDialog& dialog) {
  Centre(&dialog, dialog.GetParentWnd());
  auto command = [&dialog](int id) {
    dialog.SendMessage(WM_COMMAND, static_cast<WPARAM>(MAKELONG(id, BN_CLICKED)), 0);
  };
  ModalLoop loop(&dialog, dialog.GetParentWnd(), [&dialog] { return dialog.IsEnded() != FALSE; },
                 [&] { command(IDCANCEL); });
  loop.Run();
}

int PlatformInteractiveMessageBoxes::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                                                UINT type) {
  const std::vector<BoxButton> buttons = ButtonsOf(type);
  MessageBoxWindow box;
  // The text's size in the dialog font decides the box's.
  const int buttonW = 75, buttonH = 23, gap = 8, margin = 12;
  int textW = 0, textH = 0;
  {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(DialogFont());
    const int maxWidth = std::max(GetSystemMetrics(SM_CXSCREEN) * 2 / 3, 200);
    const std::vector<std::string> lines = Lines(dc, text, maxWidth);
    for (const std::string& line : lines)
      textW = std::max<int>(textW, dc.GetTextExtent(line.c_str(), static_cast<int>(line.size())).cx);
    textH = static_cast<int>(lines.size()) * LineHeight(dc);
  }
  const int rowW = static_cast<int>(buttons.size()) * buttonW + (static_cast<int>(buttons.size()) - 1) * gap;
  const int width = std::max(textW, rowW) + 2 * margin;
  const int height = margin + textH + margin + buttonH + margin;
  if (!box.Create("#32770", caption.empty() ? "Error" : caption.c_str(), WS_POPUP | WS_CAPTION,
                  RECT{0, 0, width, height}, nullptr, 0))
    return PlatformDefaultMessageBoxAnswer(type);
  CWnd label;
  label.Create("Static", text.c_str(), WS_CHILD | WS_VISIBLE, RECT{margin, margin, width - margin, margin + textH},
               &box, static_cast<UINT>(-1));
  std::vector<std::unique_ptr<CButton>> made;
  const size_t defaultIndex = std::min<size_t>(((type & MB_DEFMASK) >> 8), buttons.size() - 1);
  int x = (width - rowW) / 2;
  for (size_t i = 0; i < buttons.size(); ++i, x += buttonW + gap) {
    made.emplace_back(new CButton);
    const std::string label936 = PlatformUtf8ToCodePage(buttons[i].utf8, 936);
    made.back()->Create("Button", label936.c_str(),
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                        RECT{x, height - margin - buttonH, x + buttonW, height - margin}, &box,
                        static_cast<UINT>(buttons[i].id));
  }
  CWnd* ownerWnd = IsWindow(owner) ? CWnd::FromHandle(owner) : nullptr;
  Centre(&box, ownerWnd);
  box.ModifyStyle(0, WS_VISIBLE);
  made[defaultIndex]->SetFocus();
  // Escape and close answer Cancel where the box has it, OK where OK is all
  // it has; a box asking Yes or No alone waits for one of them.
  const bool hasCancel = std::any_of(buttons.begin(), buttons.end(), [](const BoxButton& b) { return b.id == IDCANCEL; });
  const int escapeAnswer = hasCancel ? IDCANCEL : (buttons.size() == 1 ? IDOK : 0);
  box.m_escape = escapeAnswer;
  ModalLoop loop(&box, ownerWnd, [&box] { return box.m_answer != 0; }, [&box, escapeAnswer] {
    if (escapeAnswer != 0) box.m_answer = escapeAnswer;
  });
  loop.Run();
  const int answer = box.m_answer != 0 ? box.m_answer : (escapeAnswer != 0 ? escapeAnswer : PlatformDefaultMessageBoxAnswer(type));
  made.clear();
  label.DestroyWindow();
  box.DestroyWindow();
  return answer;
}

struct PlatformInteractivePreview::Shown {
  const CPrintPreview* preview;  // null once it closed
  std::unique_ptr<PreviewWindow> window;
};

PlatformInteractivePreview::~PlatformInteractivePreview() {
  for (Shown* s : m_shown) delete s;
}

void PlatformInteractivePreview::PreviewOpened(CPrintPreview& preview) {
  // Windows of previews that ended go now, outside their own messages.
  m_shown.erase(std::remove_if(m_shown.begin(), m_shown.end(),
                               [](Shown* s) {
                                 if (s->preview != nullptr) return false;
                                 delete s;
                                 return true;
                               }),
                m_shown.end());
  auto* shown = new Shown{&preview, std::make_unique<PreviewWindow>(&preview)};
  m_shown.push_back(shown);
  // The window is the page's shape, most of the screen's height, and never
  // narrower than its tool bar.
  const SIZE page = preview.GetPageSize();
  const int height = std::max(GetSystemMetrics(SM_CYSCREEN) * 4 / 5, 200);
  const int shaped = page.cy > 0 ? static_cast<int>(static_cast<long long>(height) * page.cx / page.cy) : height;
  const int width = std::max(shaped, kPreviewBarWidth);
  PreviewWindow* w = shown->window.get();
  if (!w->Create("PrintPreview", "", WS_POPUP | WS_CAPTION, RECT{0, 0, width, height}, nullptr, 0)) {
    preview.Close();
    return;
  }
  Centre(w, preview.GetView());
  w->MakeBar();
  if (!w->ShowPage(1)) {
    preview.Close();
    return;
  }
  w->ModifyStyle(0, WS_VISIBLE);
  w->Invalidate();
  w->SetFocus();
}

void PlatformInteractivePreview::PreviewClosed(CPrintPreview& preview) {
  for (Shown* s : m_shown)
    if (s->preview == &preview) {
      s->preview = nullptr;
      s->window->Forget();
    }
}

CWnd* PlatformInteractivePreview::WindowOf(const CPrintPreview* preview) const {
  for (Shown* s : m_shown)
    if (s->preview == preview && preview != nullptr) return s->window.get();
  return nullptr;
}

extern "C" void PlatformUseInteractiveDialogs(BOOL use) {
  if (use) {
    platform_loop::SetPlainPainter(PaintPlainly);
    // A driver installed already (a test's) stays.
    PlatformDialogDriver* dialogs = PlatformSetDialogDriver(nullptr);
    PlatformSetDialogDriver(dialogs != nullptr ? dialogs : &g_dialogs);
    if (dialogs == nullptr) g_installedDialogs = true;
    PlatformMessageBoxDriver* boxes = PlatformSetMessageBoxDriver(nullptr);
    PlatformSetMessageBoxDriver(boxes != nullptr ? boxes : &g_boxes);
    if (boxes == nullptr) g_installedBoxes = true;
    PlatformPreviewDriver* previews = PlatformSetPreviewDriver(nullptr);
    PlatformSetPreviewDriver(previews != nullptr ? previews : &g_preview);
    if (previews == nullptr) g_installedPreview = true;
    PlatformFileDialogDriver* files = PlatformSetFileDialogDriver(nullptr);
    PlatformSetFileDialogDriver(files != nullptr ? files : &g_fileDialogs);
    if (files == nullptr) g_installedFileDialogs = true;
    return;
  }
  platform_loop::SetPlainPainter(nullptr);
  // Only the drivers installed here are taken back, and only while they are
  // still the ones in place.
  if (g_installedDialogs.exchange(false)) {
    PlatformDialogDriver* current = PlatformSetDialogDriver(nullptr);
    if (current != &g_dialogs) PlatformSetDialogDriver(current);
  }
  if (g_installedBoxes.exchange(false)) {
    PlatformMessageBoxDriver* current = PlatformSetMessageBoxDriver(nullptr);
    if (current != &g_boxes) PlatformSetMessageBoxDriver(current);
  }
  if (g_installedPreview.exchange(false)) {
    PlatformPreviewDriver* current = PlatformSetPreviewDriver(nullptr);
    if (current != &g_preview) PlatformSetPreviewDriver(current);
  }
  if (g_installedFileDialogs.exchange(false)) {
    PlatformFileDialogDriver* current = PlatformSetFileDialogDriver(nullptr);
    if (current != &g_fileDialogs) PlatformSetFileDialogDriver(current);
  }
}
