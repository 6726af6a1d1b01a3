#pragma once
// Another X client for clipboard tests: a program that owns the CLIPBOARD
// selection with data of its own, and a read of the selection as another
// program makes it.  Each needs the program under test to answer (or ask)
// meanwhile, so the owner answers from a thread and a connection of its own
// and the read pumps the caller's loop while it waits.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class ClipboardOwner {
 public:
  // Target names and the bytes given for each (8-bit items, the type the
  // target's own atom); TARGETS is answered with them and TARGETS.
  using Targets = std::vector<std::pair<std::string, std::string>>;
  ClipboardOwner(const std::string& display, Targets targets) : m_targets(std::move(targets)) {
    m_thread = std::thread([this, display] { Run(display); });
    while (!m_ready) usleep(1000);
  }
  // A program that gives `utf8` as UTF8_STRING.
  ClipboardOwner(const std::string& display, const std::string& utf8)
      : ClipboardOwner(display, Targets{{"UTF8_STRING", utf8}}) {}
  ~ClipboardOwner() {
    m_stop = true;
    m_thread.join();
  }
  // The requests it answered, TARGETS included.
  int Answered() const { return m_answered; }

 private:
  void Run(const std::string& name) {
    Display* d = XOpenDisplay(name.c_str());
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), targets = XInternAtom(d, "TARGETS", False);
    std::vector<Atom> atoms;
    for (const auto& t : m_targets) atoms.push_back(XInternAtom(d, t.first.c_str(), False));
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    XSync(d, False);
    m_ready = true;
    while (!m_stop) {
      while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XSelectionEvent n{};
        n.type = SelectionNotify;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.time = r.time;
        n.property = None;
        if (r.target == targets) {
          std::vector<Atom> offered = atoms;
          offered.push_back(targets);
          XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
          n.property = r.property;
        }
        for (size_t i = 0; i < atoms.size(); ++i) {
          if (r.target != atoms[i]) continue;
          const std::string& bytes = m_targets[i].second;
          XChangeProperty(d, r.requestor, r.property, atoms[i], 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
          n.property = r.property;
        }
        ++m_answered;  // counted before the requestor can read it
        XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&n));
        XFlush(d);
      }
      usleep(2000);
    }
    XCloseDisplay(d);
  }

  Targets m_targets;
  std::thread m_thread;
  std::atomic<bool> m_ready{false}, m_stop{false};
  std::atomic<int> m_answered{0};
};

// The clipboard's data as `target` read on connection `d`, as another
// program reads it, calling `pump` while the owner answers (at most 200
// times).  False when it refused or never answered; `type` gets the type it
// answered with.
inline bool ReadClipboard(Display* d, const std::string& target, const std::function<void()>& pump,
                          std::string* bytes, Atom* type = nullptr) {
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), want = XInternAtom(d, target.c_str(), False);
  const Atom property = XInternAtom(d, "TEST_PASTE", False);
  const Window reader = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(d, clipboard, want, property, reader, CurrentTime);
  XFlush(d);
  XEvent e;
  bool answered = false;
  for (int i = 0; i < 200 && !answered; ++i) {
    pump();
    answered = XCheckTypedWindowEvent(d, reader, SelectionNotify, &e);
  }
  bool ok = false;
  if (answered && e.xselection.property == property) {
    Atom got = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, reader, property, 0, 1 << 20, True, AnyPropertyType, &got, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
      bytes->assign(reinterpret_cast<const char*>(data), count * (format == 32 ? sizeof(long) : format / 8));
      if (type) *type = got;
      ok = true;
    }
    if (data) XFree(data);
  }
  XDestroyWindow(d, reader);
  return ok;
}

}  // namespace testsupport
