// Dialogs on the display, and what every interactive driver shares: a
// nested message loop over a window its owner cannot be reached behind,
// the keys and clicks of a dialog, and the plain look of the platform's
// controls.  The message boxes are interactivebox.cpp's; the print preview
// and the installing of the drivers are the framework's.
#include "platform/interactivedialogs.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interactiveparts.h"
#include "loopstate.h"
#include "uidraw.h"
#include "uifont.h"
#include "platform/codepage.h"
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
using platform_interactive::Centre;
using platform_interactive::Lines;
using platform_interactive::Text;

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

// ---- The modal loop ----

// The window and every window inside it are painted afresh.
void InvalidateAll(CWnd* window) {
  window->Invalidate();
  for (CWnd* child : window->GetChildren()) InvalidateAll(child);
}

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
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK) {
      if (IsClass(target, "Button")) {
        m_pressed = msg.hwnd;
        return true;
      }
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
    if (msg.message == WM_LBUTTONUP && IsClass(target, "Button")) {
      RECT r;
      target->GetClientRect(&r);
      const bool inside = p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom;
      const bool pressed = m_pressed == msg.hwnd;
      m_pressed = nullptr;
      if (pressed && inside) Press(target);
      return true;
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
  HWND m_pressed = nullptr;
};

}  // namespace

namespace platform_interactive {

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

void RunModal(CWnd* window, CWnd* owner, std::function<bool()> ended, std::function<void()> cancel) {
  ModalLoop loop(window, owner, std::move(ended), std::move(cancel));
  loop.Run();
}

}  // namespace platform_interactive

void PlatformInteractiveDialogs::RunDialog(CDialog& dialog) {
  Centre(&dialog, dialog.GetParentWnd());
  auto command = [&dialog](int id) {
    dialog.SendMessage(WM_COMMAND, static_cast<WPARAM>(MAKELONG(id, BN_CLICKED)), 0);
  };
  ModalLoop loop(&dialog, dialog.GetParentWnd(), [&dialog] { return dialog.IsEnded() != FALSE; },
                 [&] { command(IDCANCEL); });
  loop.Run();
}
