// The message loop: the queue, timers, WM_PAINT for windows waiting to be
// painted, the capture, and the wait on the display and the clock.
#include "platform/msgloop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "gdistate.h"
#include "loopstate.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "uidraw.h"
#include "wndstate.h"

namespace platform_clock {
bool TestClockInstalled();
}

namespace {

struct Timer {
  HWND window;
  uintptr_t id;
  UINT elapse;
  TIMERPROC proc;
  DWORD due;
};

// A queued message; a key's from the display also carries the key's state
// after it, which taking the message sets, so that the program sees the
// keyboard as it was when the key came, whatever the display told later
// (Ctrl pressed and let go before its shortcut's letter is taken).
struct Queued : MSG {
  int keyVk = 0;  // 0: no key state to set
  bool keyDown = false;
  int keyToggled = -1;  // a lock key's state as the display had it; -1: as the press toggles it
  // From the keyboard (a key, an input method's commit): it goes to the
  // focus as it is when the program takes it, so that keys typed after a
  // Tab reach the control the Tab moved to, however fast they came.
  bool typed = false;
};

struct Loop {
  std::mutex lock;
  std::deque<Queued> queue;
  bool quit = false;
  int exitCode = 0;
  std::vector<Timer> timers;
  uintptr_t nextThreadTimer = 1;
  DWORD nextText = 1;
  std::map<DWORD, std::string> texts;  // the characters of key messages
  platform_loop::CommitState commit;
  DWORD lastTime = 0;
  HWND capture = nullptr;
  int wake = -1;
};

// The mark of a button press from the display in a queued message's
// lPrivate (which key messages use for their texts, never this value):
// the press asks its window whether it activates when it is taken.
constexpr DWORD kDisplayPress = 0xFFFFFFFF;

Loop& L() {
  // Any thread, under its lock: other threads post to the queue and wake the
  // loop.
  static Loop* loop = [] {
    Loop* l = new Loop;
    l->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return l;
  }();
  return *loop;
}

// Set by the thread that opens or closes the display and read by the loop;
// atomic.
std::atomic<platform_loop::DisplayBackend*> g_backend{nullptr};

bool Alive(HWND window) {
  platform_gdi::GdiState& s = platform_gdi::State();
  std::lock_guard<std::mutex> hold(s.lock);
  return platform_gdi::LiveWindow(s, window) != nullptr;
}

// The window itself or one of its children, grandchildren...
bool Within(HWND window, HWND filter) {
  if (filter == nullptr) return true;
  if (window == nullptr || !Alive(window)) return false;
  for (CWnd* w = CWnd::FromHandle(window); w != nullptr; w = w->GetParent())
    if (w->GetSafeHwnd() == filter) return true;
  return false;
}

bool Matches(const MSG& m, HWND window, UINT first, UINT last) {
  if (first != 0 || last != 0) {
    if (m.message < first || m.message > last) return false;
  }
  return Within(m.hwnd, window);
}

bool Due(DWORD due, DWORD now) { return static_cast<int32_t>(now - due) >= 0; }

POINT CursorPoint() { return POINT{0, 0}; }

// A WM_PAINT for the first visible window waiting to be painted.
bool PaintMessage(MSG* msg, HWND filter, UINT first, UINT last) {
  if ((first != 0 || last != 0) && (WM_PAINT < first || WM_PAINT > last)) return false;
  std::vector<std::pair<uint64_t, HWND>> pending;
  {
    platform_gdi::GdiState& s = platform_gdi::State();
    std::lock_guard<std::mutex> hold(s.lock);
    for (auto& w : s.windows) {
      platform_gdi::WindowPaint* p = platform_gdi::PaintOf(s, w.first);
      if (p != nullptr && !p->update.empty()) pending.emplace_back(p->order, w.first);
    }
  }
  std::sort(pending.begin(), pending.end());
  for (const auto& p : pending) {
    if (!Within(p.second, filter) || !CWnd::FromHandle(p.second)->IsWindowVisible()) continue;
    *msg = MSG{p.second, WM_PAINT, 0, 0, GetTickCount(), CursorPoint(), 0};
    return true;
  }
  return false;
}

// A WM_TIMER for the earliest timer due; the timer runs on from now.
bool TimerMessage(Loop& l, MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
  if ((first != 0 || last != 0) && (WM_TIMER < first || WM_TIMER > last)) return false;
  const DWORD now = GetTickCount();
  Timer* best = nullptr;
  for (Timer& t : l.timers) {
    if (!Due(t.due, now)) continue;
    if (filter != nullptr && t.window != filter) continue;
    if (best == nullptr || static_cast<int32_t>(t.due - best->due) < 0) best = &t;
  }
  if (best == nullptr) return false;
  *msg = MSG{best->window, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), now, CursorPoint(), 0};
  if (remove) best->due = now + best->elapse;
  return true;
}

// Milliseconds to the next timer; -1 for none.
int UntilNextTimer(Loop& l) {
  if (l.timers.empty()) return -1;
  const DWORD now = GetTickCount();
  int32_t least = INT32_MAX;
  for (const Timer& t : l.timers) least = std::min(least, static_cast<int32_t>(t.due - now));
  return std::max<int32_t>(least, 0);
}

void ConnectionLost(platform_loop::DisplayBackend* backend) {
  std::fprintf(stderr, "%s; the program ends.\n", backend->LostReason().c_str());
  g_backend.store(nullptr);
  PostQuitMessage(0);
}

// Waits for a posted message, an event of the display or the next timer.
void Wait(Loop& l) {
  int timeout;
  {
    std::lock_guard<std::mutex> hold(l.lock);
    timeout = UntilNextTimer(l);
  }
  platform_loop::DisplayBackend* backend = g_backend.load();
  // The display's own changes (a blink) wake the loop on the real clock.
  if (backend != nullptr && !platform_clock::TestClockInstalled()) {
    const int change = backend->NextChangeMs();
    if (change >= 0 && (timeout < 0 || change < timeout)) timeout = change;
  }
  pollfd fds[2] = {{l.wake, POLLIN, 0}, {backend ? backend->Descriptor() : -1, POLLIN, 0}};
  const nfds_t n = fds[1].fd >= 0 ? 2 : 1;
  if (platform_clock::TestClockInstalled() && timeout >= 0) {
    // The test clock moves on to the timer unless something came meanwhile.
    if (poll(fds, n, 0) <= 0) Sleep(static_cast<DWORD>(timeout));
  } else {
    poll(fds, n, timeout);
  }
  uint64_t count;
  while (read(l.wake, &count, sizeof count) > 0) {
  }
}

void Wake(Loop& l) {
  const uint64_t one = 1;
  if (write(l.wake, &one, sizeof one) < 0) {
    // The counter is full: the loop wakes anyway.
  }
}

// The common part of GetMessage and PeekMessage: 1 for a message, 0 for
// WM_QUIT, -1 for nothing (without waiting).
int Take(LPMSG msg, HWND window, UINT first, UINT last, bool remove, bool wait) {
  if (msg == nullptr) return -1;
  Loop& l = L();
  for (;;) {
    if (platform_loop::DisplayBackend* backend = g_backend.load()) {
      if (!backend->ReadEvents()) ConnectionLost(backend);
    }
    bool press = false, typed = false;
    {
      std::lock_guard<std::mutex> hold(l.lock);
      for (auto it = l.queue.begin(); it != l.queue.end(); ++it) {
        if (!Matches(*it, window, first, last)) continue;
        *msg = *it;
        typed = remove && it->typed;
        if (remove) {
          if (it->keyVk != 0) PlatformSetKeyState(it->keyVk, it->keyDown ? TRUE : FALSE);
          if (it->keyVk != 0 && it->keyToggled >= 0) PlatformSetKeyToggled(it->keyVk, it->keyToggled);
          l.queue.erase(it);
        }
        l.lastTime = msg->time;
        press = remove && msg->lPrivate == kDisplayPress;
        if (!press && !typed) return msg->message == WM_QUIT ? 0 : 1;
        break;
      }
      if (!press && l.quit) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(l.exitCode), 0, GetTickCount(), CursorPoint(), 0};
        if (remove) l.quit = false;
        return 0;
      }
    }
    if (typed) {
      msg->hwnd = platform_loop::TypedTarget(msg->hwnd);
      return 1;
    }
    if (press) {
      // Taken from the queue: unless its window eats it, the press goes on.
      msg->lPrivate = 0;
      if (platform_wnd::MouseActivate(msg->hwnd, msg->message)) return 1;
      continue;
    }
    if (PaintMessage(msg, window, first, last)) return 1;
    {
      std::lock_guard<std::mutex> hold(l.lock);
      if (TimerMessage(l, msg, window, first, last, remove)) return 1;
    }
    if (platform_loop::DisplayBackend* backend = g_backend.load()) backend->Sync();
    if (!wait) return -1;
    Wait(l);
  }
}

// The characters a key produces without an input method's text: letters,
// digits and the keys of control characters.
int KeyCharacter(UINT key) {
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (key >= 'A' && key <= 'Z') {
    if (control) return static_cast<int>(key - 'A' + 1);
    return static_cast<int>(shift != caps ? key : key - 'A' + 'a');
  }
  if (control) return -1;
  if (key >= '0' && key <= '9' && !shift) return static_cast<int>(key);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return static_cast<int>('0' + key - VK_NUMPAD0);
  switch (key) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    default: return -1;
  }
}

// Queues the characters of a text: a key's ahead of every message queued
// after that key (`first`), so that they come next; a commit's at the end.
void PostCharacters(Loop& l, HWND window, const std::string& utf8, bool system, DWORD time, bool first) {
  std::vector<platform_loop::CharMessage> chars;
  {
    std::lock_guard<std::mutex> hold(l.lock);
    chars = platform_loop::CommitMessages(utf8, l.commit);
  }
  size_t at = 0;
  for (const platform_loop::CharMessage& c : chars) {
    if (c.message == 0) {
      MessageBeep(0);
      continue;
    }
    const UINT message = system && c.message == WM_CHAR ? WM_SYSCHAR : c.message;
    std::lock_guard<std::mutex> hold(l.lock);
    const MSG msg{window, message, c.wParam, c.lParam, time, CursorPoint(), 0};
    if (first) {
      l.queue.insert(l.queue.begin() + static_cast<std::ptrdiff_t>(std::min(at++, l.queue.size())), Queued{msg});
    } else {
      Queued committed{msg};
      committed.typed = true;
      l.queue.push_back(committed);
    }
  }
}

}  // namespace

namespace platform_loop {

void SetBackend(DisplayBackend* backend) {
  g_backend.store(backend);
  Wake(L());
}

DisplayBackend* Backend() { return g_backend.load(); }

// The window typed input for `window` goes to now: the focus when it lies
// in the same top-level window, else that top-level window.
HWND TypedTarget(HWND window) {
  if (!IsWindow(window)) return window;
  const auto topOf = [](CWnd* w) {
    while (w->GetParent() != nullptr) w = w->GetParent();
    return w;
  };
  CWnd* top = topOf(CWnd::FromHandle(window));
  const HWND focus = GetFocus();
  if (focus != nullptr && IsWindow(focus) && topOf(CWnd::FromHandle(focus)) == top) return focus;
  return top->GetSafeHwnd();
}

void PostInput(MSG msg, const std::string& text, int toggled) {
  Loop& l = L();
  {
    std::lock_guard<std::mutex> hold(l.lock);
    msg.lPrivate = platform_ui::IsButtonDown(msg.message) ? kDisplayPress : 0;
    if (!text.empty()) {
      msg.lPrivate = l.nextText++;
      if (l.nextText == 0 || l.nextText == kDisplayPress) l.nextText = 1;
      l.texts[msg.lPrivate] = text;
    }
    Queued queued{msg};
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN || msg.message == WM_KEYUP ||
        msg.message == WM_SYSKEYUP) {
      queued.keyVk = static_cast<int>(msg.wParam);
      queued.keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
      queued.keyToggled = toggled;
      queued.typed = true;
    }
    l.queue.push_back(queued);
  }
  Wake(l);
}

void PostCommit(HWND window, const std::string& utf8) {
  Loop& l = L();
  PostCharacters(l, window, utf8, false, GetTickCount(), false);
  Wake(l);
}

void WindowGoing(HWND window) {
  Loop& l = L();
  bool lostCapture = false;
  {
    std::lock_guard<std::mutex> hold(l.lock);
    l.queue.erase(std::remove_if(l.queue.begin(), l.queue.end(), [&](const Queued& m) { return m.hwnd == window; }),
                  l.queue.end());
    l.timers.erase(std::remove_if(l.timers.begin(), l.timers.end(), [&](const Timer& t) { return t.window == window; }),
                   l.timers.end());
    if (l.capture == window) {
      l.capture = nullptr;
      lostCapture = true;
    }
  }
  if (lostCapture) {
    if (DisplayBackend* backend = g_backend.load()) backend->CaptureChanged(nullptr);
  }
}

namespace {
// Any thread may set or read it; it is atomic.
std::atomic<PlainPainter> g_painter{nullptr};
}

void SetPlainPainter(PlainPainter painter) { g_painter.store(painter); }

bool PaintPlainly(CWnd* window) {
  PlainPainter painter = g_painter.load();
  return painter != nullptr && painter(window);
}

void CloseWindow(CWnd* window) {
  window->DestroyWindow();  // may delete the window
  std::vector<HWND> tops;
  {
    platform_gdi::GdiState& s = platform_gdi::State();
    std::lock_guard<std::mutex> hold(s.lock);
    for (auto& w : s.windows) tops.push_back(w.first);
  }
  for (HWND h : tops) {
    CWnd* w = CWnd::FromHandle(h);
    if (w->GetParent() == nullptr && w->IsWindowVisible()) return;
  }
  PostQuitMessage(0);
}

}  // namespace platform_loop

extern "C" {

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window != nullptr && !Alive(window)) return FALSE;
  Loop& l = L();
  {
    std::lock_guard<std::mutex> hold(l.lock);
    l.queue.push_back(Queued{MSG{window, message, wParam, lParam, GetTickCount(), CursorPoint(), 0}});
  }
  Wake(l);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  Loop& l = L();
  {
    std::lock_guard<std::mutex> hold(l.lock);
    l.quit = true;
    l.exitCode = exitCode;
  }
  Wake(l);
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT first, UINT last) {
  return Take(msg, window, first, last, true, true) == 1 ? TRUE : FALSE;
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
  return Take(msg, window, first, last, (remove & PM_REMOVE) != 0, false) >= 0 ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  const bool system = msg->message == WM_SYSKEYDOWN;
  if (msg->message != WM_KEYDOWN && !system) return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
  Loop& l = L();
  std::string text;
  bool fromDisplay = false;
  {
    std::lock_guard<std::mutex> hold(l.lock);
    auto it = l.texts.find(msg->lPrivate);
    if (msg->lPrivate != 0 && it != l.texts.end()) {
      text = std::move(it->second);
      l.texts.erase(it);
      fromDisplay = true;
    }
  }
  if (!fromDisplay) {
    const int c = KeyCharacter(static_cast<UINT>(msg->wParam));
    if (c < 0) return TRUE;
    text.assign(1, static_cast<char>(c));
  }
  PostCharacters(l, msg->hwnd, text, system, msg->time, true);
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (msg->hwnd == nullptr || !Alive(msg->hwnd)) return 0;
  // A timer taken before its window began to go is not delivered to it.
  if (msg->message == WM_TIMER && CWnd::FromHandle(msg->hwnd)->IsBeingDestroyed()) return 0;
  // A key message whose characters were never asked for lets them go.
  if (msg->lPrivate != 0) {
    Loop& l = L();
    std::lock_guard<std::mutex> hold(l.lock);
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) l.texts.erase(msg->lPrivate);
  }
  return CWnd::FromHandle(msg->hwnd)->SendMessage(msg->message, msg->wParam, msg->lParam);
}

BOOL SystemParametersInfoA(UINT action, UINT, void* out, UINT) {
  if (action != SPI_GETWHEELSCROLLLINES || out == nullptr) return FALSE;
  *static_cast<UINT*>(out) = 3;
  return TRUE;
}

LONG GetMessageTime() {
  Loop& l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  return static_cast<LONG>(l.lastTime);
}

uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapse, TIMERPROC proc) {
  if (window != nullptr && !Alive(window)) return 0;
  // A window being destroyed gets no timer: it would outlive it.
  if (window != nullptr && CWnd::FromHandle(window)->IsBeingDestroyed()) return 0;
  if (elapse == 0) elapse = 1;
  Loop& l = L();
  {
    std::lock_guard<std::mutex> hold(l.lock);
    if (window == nullptr) {
      // A thread timer named by an id of its own, unless it is set again.
      bool known = false;
      for (const Timer& t : l.timers) known = known || (t.window == nullptr && t.id == id);
      if (!known) {
        id = l.nextThreadTimer++;
        if (l.nextThreadTimer == 0) l.nextThreadTimer = 1;
      }
    }
    const DWORD due = GetTickCount() + elapse;
    auto it = std::find_if(l.timers.begin(), l.timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it != l.timers.end()) {
      *it = Timer{window, id, elapse, proc, due};
    } else {
      l.timers.push_back(Timer{window, id, elapse, proc, due});
    }
  }
  Wake(l);
  return window == nullptr || id != 0 ? id : 1;
}

BOOL KillTimer(HWND window, uintptr_t id) {
  Loop& l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  auto it = std::find_if(l.timers.begin(), l.timers.end(),
                         [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it == l.timers.end()) return FALSE;
  l.timers.erase(it);
  return TRUE;
}

HWND SetCapture(HWND window) {
  if (window != nullptr && !Alive(window)) return nullptr;
  Loop& l = L();
  HWND old;
  {
    std::lock_guard<std::mutex> hold(l.lock);
    old = l.capture;
    l.capture = window;
  }
  if (old != window) {
    if (old != nullptr && Alive(old)) CWnd::FromHandle(old)->SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    if (platform_loop::DisplayBackend* backend = g_backend.load()) backend->CaptureChanged(window);
  }
  return old;
}

BOOL ReleaseCapture() {
  SetCapture(nullptr);
  return TRUE;
}

HWND GetCapture() {
  Loop& l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  return l.capture != nullptr && Alive(l.capture) ? l.capture : nullptr;
}

int PlatformQueuedMessageCount() {
  Loop& l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  return static_cast<int>(l.queue.size());
}

void PlatformResetMessageLoop() {
  Loop& l = L();
  std::lock_guard<std::mutex> hold(l.lock);
  l.queue.clear();
  l.timers.clear();
  l.texts.clear();
  l.quit = false;
  l.exitCode = 0;
  l.commit = platform_loop::CommitState();
  l.capture = nullptr;
}

}  // extern "C"

BOOL PlatformPumpMessage() {
  MSG msg;
  if (!GetMessageA(&msg, nullptr, 0, 0)) return FALSE;
  PlatformRouteMessage(&msg);
  return TRUE;
}

int PlatformRunMessageLoop() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0)) PlatformRouteMessage(&msg);
  return static_cast<int>(msg.wParam);
}

