// Menus on the display: the menu bar's strip, pop-up menus as windows, and
// the nested loop in which the user moves through them.
#include "menuwindow.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/codepage.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/frame.h"
#include "platform/gdi.h"
#include "platform/msgloop.h"
#include "platform/paint.h"
#include "platform/wndmsg.h"
#include "uidraw.h"
#include "uifont.h"
#include "wndstate.h"

namespace platform_menu {

namespace {

constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kGrayed = RGB(109, 109, 109);
constexpr COLORREF kHot = RGB(0, 120, 215);
constexpr COLORREF kHotText = RGB(255, 255, 255);
constexpr COLORREF kHotGrayed = RGB(204, 204, 204);
constexpr COLORREF kBorder = RGB(122, 122, 122);
constexpr COLORREF kRule = RGB(189, 189, 189);

constexpr int kBorderWidth = 2;   // a pop-up's frame and the space inside it
constexpr int kRow = 20;          // a pop-up's item
constexpr int kSeparatorRow = 7;
constexpr int kCheckRoom = 22;    // left of an item's text: the check mark
constexpr int kArrowRoom = 18;    // right of it: a sub-menu's arrow
constexpr int kAcceleratorGap = 24;
constexpr int kBarPadding = 8;    // each side of a bar item's text

using platform_ui::DialogFont;
using platform_ui::Fill;
using platform_ui::Frame;
using platform_ui::IsKeyMessage;
using platform_ui::IsMouseMessage;
using platform_ui::LineHeight;
using platform_ui::TopOf;

// One part of an item's text without its '&' marks ("&&" is one '&'), and
// where the marked character lies in it (length 0: none).
struct Shown {
  std::string text;
  size_t mark = 0, markLength = 0;
};

Shown WithoutMarks(const std::string& text, UINT* mnemonic) {
  Shown out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '&' && i + 1 < text.size()) {
      const unsigned char next = static_cast<unsigned char>(text[i + 1]);
      if (next == '&') {
        out.text += '&';
        i += 2;
        continue;
      }
      const size_t length = PlatformIsGbkLeadByte(next) && i + 2 < text.size() ? 2 : 1;
      if (out.markLength == 0) {
        out.mark = out.text.size();
        out.markLength = length;
        if (mnemonic != nullptr && *mnemonic == 0 && length == 1) {
          *mnemonic = next >= 'a' && next <= 'z' ? next - 'a' + 'A' : next;
        }
      }
      ++i;
      continue;
    }
    const size_t length = PlatformIsGbkLeadByte(c) && i + 1 < text.size() ? 2 : 1;
    out.text.append(text, i, length);
    i += length;
  }
  return out;
}

// An item as a menu shows it.
struct Entry {
  UINT id = 0;
  UINT state = 0;
  HMENU popup = nullptr;
  Shown label, accelerator;  // the text before and after its first tab
  UINT mnemonic = 0;         // upper-case
  RECT rect{};               // in its window's (or strip's) coordinates

  bool separator() const { return (state & MF_SEPARATOR) != 0; }
  bool grayed() const { return (state & (MF_GRAYED | MF_DISABLED)) != 0; }
};

std::vector<Entry> EntriesOf(HMENU menu) {
  std::vector<Entry> entries;
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    Entry e;
    e.id = ::GetMenuItemID(menu, i);
    e.state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    e.popup = ::GetSubMenu(menu, i);
    std::string text(static_cast<size_t>(::GetMenuStringA(menu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION)),
                     '\0');
    if (!text.empty())
      ::GetMenuStringA(menu, static_cast<UINT>(i), &text[0], static_cast<int>(text.size() + 1), MF_BYPOSITION);
    const size_t tab = text.find('\t');
    e.label = WithoutMarks(text.substr(0, tab), &e.mnemonic);
    if (tab != std::string::npos) e.accelerator = WithoutMarks(text.substr(tab + 1), &e.mnemonic);
    entries.push_back(std::move(e));
  }
  return entries;
}

// A DC to measure texts in the menus' font.
class Measure {
 public:
  Measure() {
    m_dc.CreateCompatibleDC(nullptr);
    m_dc.SelectObject(DialogFont());
  }
  int Width(const std::string& text) {
    return text.empty() ? 0 : static_cast<int>(m_dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx);
  }
  CDC& dc() { return m_dc; }

 private:
  CDC m_dc;
};

// A text with its marked character underlined; `x` is where it starts,
// `top` the row's top and `height` the row's height.
void DrawShown(CDC& dc, int x, int top, int height, const Shown& s, COLORREF color) {
  if (s.text.empty()) return;
  const int line = LineHeight(dc);
  const int y = top + (height - line) / 2;
  dc.SetTextColor(color);
  dc.SetBkMode(TRANSPARENT);
  dc.ExtTextOut(x, y, 0, nullptr, s.text.c_str(), static_cast<UINT>(s.text.size()), nullptr);
  if (s.markLength == 0) return;
  TEXTMETRICA tm{};
  dc.GetTextMetrics(&tm);
  const int before = static_cast<int>(dc.GetTextExtent(s.text.c_str(), static_cast<int>(s.mark)).cx);
  const int width =
      static_cast<int>(dc.GetTextExtent(s.text.c_str() + s.mark, static_cast<int>(s.markLength)).cx);
  const int under = y + std::max<int>(tm.tmAscent, 1) + 1;
  Fill(dc, RECT{x + before, under, x + before + width, under + 1}, color);
}

// ---- The bar ----

// The frame whose bar is being tracked, and its highlighted item.
// Touched only on the thread that runs the message loop, which tracks the
// menus.
HWND g_barFrame = nullptr;
int g_barHot = -1;

int HotOf(HWND frame) { return frame != nullptr && frame == g_barFrame ? g_barHot : -1; }

void LayOutBar(Measure& m, std::vector<Entry>& entries, int width) {
  int x = 2;
  for (Entry& e : entries) {
    const int w = m.Width(e.label.text) + 2 * kBarPadding;
    e.rect = RECT{x, 1, std::min(x + w, std::max(width, x)), kBarHeight - 1};
    x += w;
  }
}

// ---- Pop-up windows ----

class MenuWindow : public CWnd {
 public:
  MenuWindow(HMENU menu, HWND owner) : m_menu(menu), m_owner(owner) {}

  HMENU menu() const { return m_menu; }
  std::vector<Entry>& entries() { return m_entries; }
  int hot() const { return m_hot; }
  // The owner hears of each item highlighted.
  void SetHot(int hot) {
    if (hot == m_hot) return;
    m_hot = hot;
    Invalidate();
    if (hot < 0 || static_cast<size_t>(hot) >= m_entries.size() || !IsWindow(m_owner)) return;
    const Entry& e = m_entries[static_cast<size_t>(hot)];
    const UINT id = e.popup != nullptr ? static_cast<UINT>(hot) : e.id;
    const UINT flags = e.state & (MF_POPUP | MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ::SendMessage(m_owner, WM_MENUSELECT, MAKELONG(id, flags), reinterpret_cast<LPARAM>(m_menu));
  }

  // The items' places and the window's size.
  SIZE LayOut() {
    m_entries = EntriesOf(m_menu);
    Measure m;
    int labels = 0, accelerators = 0;
    for (const Entry& e : m_entries) {
      labels = std::max(labels, m.Width(e.label.text));
      accelerators = std::max(accelerators, m.Width(e.accelerator.text));
    }
    const int inner = kCheckRoom + labels + (accelerators > 0 ? kAcceleratorGap + accelerators : 0) + kArrowRoom;
    int y = kBorderWidth;
    for (Entry& e : m_entries) {
      const int h = e.separator() ? kSeparatorRow : kRow;
      e.rect = RECT{kBorderWidth, y, kBorderWidth + inner, y + h};
      y += h;
    }
    return SIZE{inner + 2 * kBorderWidth, std::max(y, 2 * kBorderWidth + 4) + kBorderWidth};
  }

  // The item at a point of the window, or -1.
  int ItemAt(POINT p) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
      const RECT& r = m_entries[i].rect;
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return static_cast<int>(i);
    }
    return -1;
  }

  void OnPaint() override {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    Fill(dc, client, kFace);
    Frame(dc, client, kBorder);
    dc.SelectObject(DialogFont());
    for (size_t i = 0; i < m_entries.size(); ++i) {
      const Entry& e = m_entries[i];
      const RECT& r = e.rect;
      if (e.separator()) {
        const int mid = (r.top + r.bottom) / 2;
        Fill(dc, RECT{r.left + kCheckRoom - 4, mid, r.right - 4, mid + 1}, kRule);
        continue;
      }
      const bool hot = static_cast<int>(i) == m_hot;
      if (hot) Fill(dc, r, e.grayed() ? kHotGrayed : kHot);
      const COLORREF ink = e.grayed() ? kGrayed : (hot ? kHotText : kText);
      const int h = r.bottom - r.top;
      if (e.state & MF_CHECKED) {
        // A tick: a short stroke down to the right, a long one up.
        const int x = r.left + 6, y = r.top + h / 2;
        for (int k = 0; k < 3; ++k) Fill(dc, RECT{x + k, y - 1 + k, x + k + 1, y + 2 + k}, ink);
        for (int k = 0; k < 6; ++k) Fill(dc, RECT{x + 3 + k, y + 1 - k, x + 4 + k, y + 4 - k}, ink);
      }
      DrawShown(dc, r.left + kCheckRoom, r.top, h, e.label, ink);
      if (!e.accelerator.text.empty()) {
        Measure m;
        const int w = m.Width(e.accelerator.text);
        DrawShown(dc, r.right - kArrowRoom - w, r.top, h, e.accelerator, ink);
      }
      if (e.popup != nullptr) {
        // A small triangle pointing right.
        const int x = r.right - kArrowRoom + 6, y = r.top + h / 2;
        for (int k = 0; k < 4; ++k) Fill(dc, RECT{x + k, y - 3 + k, x + k + 1, y + 4 - k}, ink);
      }
    }
  }

 private:
  HMENU m_menu;
  HWND m_owner;
  std::vector<Entry> m_entries;
  int m_hot = -1;
};

bool Selectable(const Entry& e) { return !e.separator(); }

// The next item of `entries` after `from` in direction `step` that can be
// highlighted (wrapping), or -1.
int NextItem(const std::vector<Entry>& entries, int from, int step) {
  const int n = static_cast<int>(entries.size());
  if (n == 0) return -1;
  int at = from;
  for (int k = 0; k < n; ++k) {
    at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
    if (Selectable(entries[static_cast<size_t>(at)])) return at;
  }
  return -1;
}

int ItemOfKey(const std::vector<Entry>& entries, UINT key) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].separator() && entries[i].mnemonic != 0 && entries[i].mnemonic == key) return static_cast<int>(i);
  return -1;
}

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }


// The open menus and what the user does in them.
class Tracker {
 public:
  // `frame` with its `bar`, or none for a pop-up menu of `owner`'s.
  Tracker(HWND owner, HWND frame, HMENU bar) : m_owner(owner), m_frame(frame), m_bar(bar) {}

  ~Tracker() { CloseFrom(0); }

  // The pop-up of bar item `item` opens; with `keyboard` its first item
  // is highlighted.
  void OpenBarItem(int item, bool keyboard) {
    CloseFrom(0);
    SetBarHot(item);
    const std::vector<Entry> entries = BarEntries();
    if (item < 0 || static_cast<size_t>(item) >= entries.size()) return;
    const Entry& e = entries[static_cast<size_t>(item)];
    if (e.popup == nullptr) return;
    RECT frame;
    CWnd::FromHandle(m_frame)->GetWindowRect(&frame);
    Open(e.popup, POINT{frame.left + e.rect.left, frame.top}, item, keyboard);
  }

  void SetBarHot(int item) {
    m_barHot = item;
    g_barFrame = m_frame;
    g_barHot = item;
  }

  // Opens `menu` with its top-left corner at a screen point (kept on the
  // screen); the owner prepares it first.
  void Open(HMENU menu, POINT at, int index, bool keyboard) {
    if (IsWindow(m_owner))
      ::SendMessage(m_owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELONG(index, 0));
    if (!IsMenu(menu)) return;
    auto window = std::make_unique<MenuWindow>(menu, m_owner);
    const SIZE size = window->LayOut();
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    if (screenW > 0 && at.x + size.cx > screenW) at.x = std::max<int>(screenW - size.cx, 0);
    if (screenH > 0 && at.y + size.cy > screenH) at.y = std::max<int>(screenH - size.cy, 0);
    if (!window->Create(kMenuClass, "", WS_POPUP, RECT{at.x, at.y, at.x + size.cx, at.y + size.cy}, nullptr, 0))
      return;
    if (keyboard) window->SetHot(NextItem(window->entries(), -1, 1));
    window->ModifyStyle(0, WS_VISIBLE);
    window->Invalidate();
    m_levels.push_back(std::move(window));
  }

  // Closes the pop-ups from level `level` on.
  void CloseFrom(size_t level) {
    while (m_levels.size() > level) {
      m_levels.back()->DestroyWindow();
      m_levels.pop_back();
    }
  }

  // Opens the sub-menu of the highlighted item of the last level.
  void OpenSubMenu(bool keyboard) {
    MenuWindow* w = m_levels.back().get();
    const int hot = w->hot();
    if (hot < 0) return;
    const Entry& e = w->entries()[static_cast<size_t>(hot)];
    if (e.popup == nullptr || e.grayed()) return;
    RECT r;
    w->GetWindowRect(&r);
    Open(e.popup, POINT{r.right - 3, r.top + e.rect.top - kBorderWidth}, hot, keyboard);
  }

  // Runs until a choice or a dismissal; the choice's id, or 0.
  UINT Run() {
    const HWND previousFocus = ::GetFocus();
    PlatformSyncDisplay();
    // Every click comes here while the menus are open, also one outside
    // the program's windows, which dismisses them.
    HWND grab = m_frame != nullptr ? m_frame : TopOf(m_owner);
    if (grab == nullptr && !m_levels.empty()) grab = m_levels.front()->GetSafeHwnd();
    if (grab != nullptr) ::SetCapture(grab);
    MSG msg{};
    while (!m_done) {
      if (m_frame != nullptr ? !IsWindow(m_frame) : (m_levels.empty() || !IsWindow(m_owner))) break;
      if (!GetMessageA(&msg, nullptr, 0, 0)) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (IsKeyMessage(msg.message)) {
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) Key(static_cast<UINT>(msg.wParam));
        continue;
      }
      if (IsMouseMessage(msg.message)) {
        Mouse(msg);
        continue;
      }
      if (msg.message == WM_CLOSE) {
        // A window closing (the window manager's close) ends the menus
        // first: it may ask the user something, and the menus hold the
        // pointer.
        PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        break;
      }
      const UINT what = static_cast<UINT>(msg.wParam) & 0xFFF0;
      if (msg.message == WM_SYSCOMMAND && msg.hwnd == m_frame && (what == SC_KEYMENU || what == SC_MOUSEMENU)) {
        // The bar asked for again while it runs: Alt alone leaves it, a
        // mnemonic moves to its item.
        const int item = what == SC_MOUSEMENU ? static_cast<int>(msg.lParam)
                                              : (msg.lParam != 0 ? BarItemOfKey(m_bar, static_cast<UINT>(msg.lParam)) : -1);
        if (item >= 0) {
          OpenBarItem(item, what == SC_KEYMENU);
        } else {
          m_done = true;
        }
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    CloseFrom(0);
    if (m_frame != nullptr) {
      g_barFrame = nullptr;
      g_barHot = -1;
    }
    if (grab != nullptr && ::GetCapture() == grab) ::ReleaseCapture();
    if (IsWindow(m_owner)) ::SendMessage(m_owner, WM_MENUSELECT, MAKELONG(0, 0xFFFF), 0);  // the menus closed
    if (IsWindow(previousFocus) && ::GetFocus() != previousFocus) ::SetFocus(previousFocus);
    PlatformSyncDisplay();
    return m_chosen;
  }

 private:
  std::vector<Entry> BarEntries() {
    std::vector<Entry> entries = EntriesOf(m_bar);
    RECT r;
    CWnd::FromHandle(m_frame)->GetWindowRect(&r);
    Measure m;
    LayOutBar(m, entries, r.right - r.left);
    return entries;
  }

  void Choose(const Entry& e) {
    if (e.separator() || e.grayed()) return;
    if (e.popup != nullptr) {
      OpenSubMenu(true);
      return;
    }
    m_chosen = e.id;
    m_done = true;
  }

  // Escape and Left close a level; the bar's pop-up closed leaves the bar
  // highlighted, a pop-up menu's last one ends it.
  void Back() {
    if (!m_levels.empty()) CloseFrom(m_levels.size() - 1);
    if (m_levels.empty() && m_frame == nullptr) m_done = true;
  }

  void MoveOnBar(int step) {
    const int n = static_cast<int>(BarEntries().size());
    if (n == 0) return;
    const int next = ((m_barHot < 0 ? 0 : m_barHot) + step + n) % n;
    if (m_levels.empty()) {
      SetBarHot(next);
    } else {
      OpenBarItem(next, true);
    }
  }

  void Key(UINT key) {
    if (key == VK_MENU || key == VK_F1 + 9) {  // Alt or F10 leaves the menus
      m_done = true;
      return;
    }
    if (m_levels.empty()) {
      // Only the bar is highlighted.
      switch (key) {
        case VK_LEFT: MoveOnBar(-1); return;
        case VK_RIGHT: MoveOnBar(1); return;
        case VK_DOWN:
        case VK_UP:
        case VK_RETURN: OpenBarItem(std::max(m_barHot, 0), true); return;
        case VK_ESCAPE: m_done = true; return;
        default: {
          const int item = BarItemOfKey(m_bar, key);
          if (item >= 0) OpenBarItem(item, true);
          return;
        }
      }
    }
    MenuWindow* w = m_levels.back().get();
    switch (key) {
      case VK_UP:
      case VK_DOWN:
        w->SetHot(NextItem(w->entries(), w->hot(), key == VK_UP ? -1 : 1));
        return;
      case VK_RIGHT: {
        const int hot = w->hot();
        if (hot >= 0 && w->entries()[static_cast<size_t>(hot)].popup != nullptr) {
          OpenSubMenu(true);
        } else if (m_frame != nullptr) {
          MoveOnBar(1);
        }
        return;
      }
      case VK_LEFT:
        if (m_levels.size() > 1) {
          CloseFrom(m_levels.size() - 1);
        } else if (m_frame != nullptr) {
          MoveOnBar(-1);
        }
        return;
      case VK_RETURN:
      case VK_SPACE:
        if (w->hot() >= 0) Choose(w->entries()[static_cast<size_t>(w->hot())]);
        return;
      case VK_ESCAPE:
        Back();
        return;
      default: {
        const int item = ItemOfKey(w->entries(), key);
        if (item >= 0) {
          w->SetHot(item);
          Choose(w->entries()[static_cast<size_t>(item)]);
        }
        return;
      }
    }
  }

  // The level and item under a screen point (item -1: on the window but no
  // item); false when no pop-up is there.
  bool PopupAt(POINT p, size_t* level, int* item) {
    for (size_t i = m_levels.size(); i-- > 0;) {
      RECT r;
      m_levels[i]->GetWindowRect(&r);
      if (!Inside(r, p)) continue;
      *level = i;
      *item = m_levels[i]->ItemAt(POINT{p.x - r.left, p.y - r.top});
      return true;
    }
    return false;
  }

  // The bar item under a screen point, or -1 (also when there is no bar).
  int BarItemAt(POINT p) {
    if (m_frame == nullptr) return -1;
    RECT r;
    CWnd::FromHandle(m_frame)->GetWindowRect(&r);
    const POINT in{p.x - r.left, p.y - (r.top - kBarHeight)};
    const std::vector<Entry> entries = BarEntries();
    for (size_t i = 0; i < entries.size(); ++i)
      if (Inside(entries[i].rect, in)) return static_cast<int>(i);
    return -1;
  }

  bool OnBar(POINT p) {
    if (m_frame == nullptr) return false;
    RECT r;
    CWnd::FromHandle(m_frame)->GetWindowRect(&r);
    return Inside(RECT{r.left, r.top - kBarHeight, r.right, r.top}, p);
  }

  void Mouse(const MSG& msg) {
    const POINT p = msg.pt;
    size_t level = 0;
    int item = -1;
    const bool onPopup = PopupAt(p, &level, &item);
    switch (msg.message) {
      case WM_MOUSEMOVE: {
        if (onPopup) {
          MenuWindow* w = m_levels[level].get();
          if (item < 0) return;
          w->SetHot(item);
          const Entry& e = w->entries()[static_cast<size_t>(item)];
          // Pointing at an item closes the deeper pop-ups, unless it is the
          // one whose sub-menu is open; a sub-menu opens at once.
          const bool subOpen =
              level + 1 < m_levels.size() && e.popup != nullptr && m_levels[level + 1]->menu() == e.popup;
          if (!subOpen) {
            CloseFrom(level + 1);
            if (e.popup != nullptr && !e.grayed()) OpenSubMenu(false);
          }
          return;
        }
        const int bar = BarItemAt(p);
        if (bar >= 0 && bar != m_barHot) {
          if (m_levels.empty()) {
            SetBarHot(bar);
          } else {
            OpenBarItem(bar, false);
          }
        }
        return;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK: {
        if (onPopup) return;  // chosen when the button comes up
        if (OnBar(p)) {
          const int bar = BarItemAt(p);
          if (bar < 0 || (bar == m_barHot && !m_levels.empty())) {
            m_done = true;  // a click on the open item's title closes it
          } else {
            OpenBarItem(bar, false);
          }
          return;
        }
        m_done = true;  // a click outside dismisses the menus
        return;
      }
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        if (onPopup && item >= 0) {
          MenuWindow* w = m_levels[level].get();
          const Entry e = w->entries()[static_cast<size_t>(item)];
          if (e.popup == nullptr) Choose(e);
        }
        return;
      default:
        return;
    }
  }

  HWND m_owner;
  HWND m_frame;
  HMENU m_bar;
  int m_barHot = -1;
  std::vector<std::unique_ptr<MenuWindow>> m_levels;
  bool m_done = false;
  UINT m_chosen = 0;
};

// One tracking at a time.
// Touched only on the thread that runs the message loop.
bool g_tracking = false;

}  // namespace


HMENU BarMenuOf(HWND top) {
  if (!IsWindow(top)) return nullptr;
  CWnd* w = CWnd::FromHandle(top);
  if (w->GetParent() != nullptr) return nullptr;
  CFrameWnd* frame = DYNAMIC_DOWNCAST(CFrameWnd, w);
  if (frame == nullptr) return nullptr;
  HMENU menu = frame->GetMenu();
  return IsMenu(menu) && ::GetMenuItemCount(menu) > 0 ? menu : nullptr;
}

std::vector<RECT> BarItems(HMENU bar, int width) {
  std::vector<Entry> entries = EntriesOf(bar);
  Measure m;
  LayOutBar(m, entries, width);
  std::vector<RECT> rects;
  for (const Entry& e : entries) rects.push_back(e.rect);
  return rects;
}

std::string BarKey(HWND frame, HMENU bar, int width) {
  std::string key = std::to_string(width) + ',' + std::to_string(HotOf(frame));
  for (const Entry& e : EntriesOf(bar)) key += '\n' + std::to_string(e.state) + ',' + e.label.text + ',' + std::to_string(e.label.mark);
  return key;
}

std::vector<uint32_t> DrawBar(HWND frame, HMENU bar, int width) {
  width = std::max(width, 1);
  std::vector<Entry> entries = EntriesOf(bar);
  const int hot = HotOf(frame);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  // A bitmap of the screen's 32 bits a pixel.
  CBitmap bitmap;
  const HDC screen = ::GetDC(nullptr);
  bitmap.Attach(::CreateCompatibleBitmap(screen, width, kBarHeight));
  ::ReleaseDC(nullptr, screen);
  dc.SelectObject(&bitmap);
  dc.SelectObject(DialogFont());
  Fill(dc, RECT{0, 0, width, kBarHeight}, kFace);
  Fill(dc, RECT{0, kBarHeight - 1, width, kBarHeight}, kRule);
  Measure m;
  LayOutBar(m, entries, width);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const bool isHot = static_cast<int>(i) == hot;
    if (isHot) Fill(dc, e.rect, e.grayed() ? kHotGrayed : kHot);
    const COLORREF ink = e.grayed() ? kGrayed : (isHot ? kHotText : kText);
    DrawShown(dc, e.rect.left + kBarPadding, e.rect.top, e.rect.bottom - e.rect.top, e.label, ink);
  }
  // The rows come as blue, green, red and 0: 0x00RRGGBB on this machine.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * kBarHeight, 0xF0F0F0u);
  ::GetBitmapBits(bitmap, static_cast<LONG>(pixels.size() * 4), pixels.data());
  return pixels;
}

int BarItemOfKey(HMENU bar, UINT key) { return ItemOfKey(EntriesOf(bar), key); }

void TrackBar(HWND frame, int item, UINT key) {
  HMENU bar = BarMenuOf(frame);
  if (bar == nullptr || g_tracking || !CWnd::FromHandle(frame)->IsWindowEnabled()) return;
  if (HasDriver()) {
    // The driver chooses from the pop-up that the click or the mnemonic
    // opens, prepared by the frame first.
    const int of = item >= 0 ? item : key != 0 ? BarItemOfKey(bar, key) : -1;
    HMENU popup = of >= 0 ? GetSubMenu(bar, of) : nullptr;
    if (popup == nullptr) return;
    ::SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELONG(of, 0));
    if (!IsWindow(frame)) return;
    RECT r;
    CWnd::FromHandle(frame)->GetWindowRect(&r);
    const UINT chosen = DriverPick(popup, frame, POINT{r.left, r.top}, 0);
    if (chosen != 0 && IsWindow(frame)) ::PostMessageA(frame, WM_COMMAND, chosen, 0);
    return;
  }
  if (!PlatformDisplayIsOpen()) return;
  g_tracking = true;
  UINT chosen = 0;
  {
    Tracker tracker(frame, frame, bar);
    bool start = true;
    if (item >= 0) {
      tracker.OpenBarItem(item, false);
    } else if (key != 0) {
      const int of = BarItemOfKey(bar, key);
      if (of >= 0) {
        tracker.OpenBarItem(of, true);
      } else {
        start = false;
      }
    } else {
      tracker.SetBarHot(0);
    }
    if (start) chosen = tracker.Run();
  }
  g_barFrame = nullptr;
  g_barHot = -1;
  g_tracking = false;
  // As a menu command arrives from the queue.
  if (chosen != 0 && IsWindow(frame)) ::PostMessageA(frame, WM_COMMAND, chosen, 0);
}

UINT TrackPopup(HMENU menu, HWND owner, POINT at) {
  // Without an owner nothing could hear of the choice: no menu shows.
  if (g_tracking || !IsMenu(menu) || !IsWindow(owner)) return 0;
  g_tracking = true;
  UINT chosen = 0;
  {
    Tracker tracker(owner, nullptr, nullptr);
    tracker.Open(menu, at, 0, false);
    chosen = tracker.Run();
  }
  g_tracking = false;
  return chosen;
}

}  // namespace platform_menu

namespace {

// What the windows' composition and the display backends learn of frames'
// menu bars and of the top-level windows of the controls.
int MenuStripOf(HWND top) { return platform_menu::BarMenuOf(top) != nullptr ? platform_menu::kBarHeight : 0; }

std::string MenuStripKey(HWND top, int width) {
  HMENU bar = platform_menu::BarMenuOf(top);
  return bar ? platform_menu::BarKey(top, bar, width) : std::string();
}

std::vector<uint32_t> MenuStripPixels(HWND top, int width) {
  HMENU bar = platform_menu::BarMenuOf(top);
  return bar ? platform_menu::DrawBar(top, bar, width) : std::vector<uint32_t>();
}

int MenuStripItemAt(HWND top, int width, POINT at) {
  HMENU bar = platform_menu::BarMenuOf(top);
  if (bar == nullptr) return -1;
  const std::vector<RECT> items = platform_menu::BarItems(bar, width);
  for (size_t i = 0; i < items.size(); ++i) {
    const RECT& r = items[i];
    if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

bool MenuStripHasKey(HWND top, UINT vk) {
  HMENU bar = platform_menu::BarMenuOf(top);
  return bar != nullptr && platform_menu::BarItemOfKey(bar, vk) >= 0;
}

bool MenuIsPopupWindow(HWND top) {
  if (!IsWindow(top)) return false;
  const std::string kind = CWnd::FromHandle(top)->GetClassName();
  return kind == platform_menu::kMenuClass || kind == PLATFORM_COMBO_LIST_CLASS;
}

HWND MenuDialogStandsOver(HWND top) {
  if (!IsWindow(top)) return nullptr;
  CDialog* dialog = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandle(top));
  CWnd* owner = dialog != nullptr ? dialog->GetParentWnd() : nullptr;
  if (owner == nullptr) return nullptr;
  while (owner->GetParent() != nullptr) owner = owner->GetParent();
  return owner->GetSafeHwnd();
}

const platform_wnd::TopLevelHooks kMenuTopLevelHooks = {
    MenuStripOf, MenuStripKey, MenuStripPixels, MenuStripItemAt, MenuStripHasKey, MenuIsPopupWindow,
    MenuDialogStandsOver};

// Installed as the library is loaded.
[[maybe_unused]] const bool g_menuTopLevelHooksInstalled = (platform_wnd::SetTopLevelHooks(&kMenuTopLevelHooks), true);

}  // namespace
