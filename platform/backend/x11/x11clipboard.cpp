// The X11 display's clipboard: the CLIPBOARD selection, owned by a window of
// its own that is never shown, giving this process's text to other programs
// as UTF8_STRING (and, for the programs of this system, the CF_TEXT bytes as
// they stand as PLATFORM_CF_TEXT) and taking theirs.
#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "x11display.h"

namespace platform_x11 {

void X11Display::InternClipboardAtoms() {
  m_clipboard = XInternAtom(m_d, "CLIPBOARD", False);
  m_targets = XInternAtom(m_d, "TARGETS", False);
  m_fetched = XInternAtom(m_d, "PLATFORM_CLIPBOARD_TEXT", False);
  m_ownText = XInternAtom(m_d, "PLATFORM_CF_TEXT", False);
  // The clipboard's own window: never shown, it owns the selection and
  // receives what other programs give.
  m_clipWindow = XCreateSimpleWindow(m_d, RootWindow(m_d, m_screen), 0, 0, 1, 1, 0, 0, 0);
}

void X11Display::ClipboardEvent(XEvent& e) {
  if (e.type == SelectionRequest) AnswerSelectionRequest(e.xselectionrequest);
  if (e.type == SelectionClear && e.xselectionclear.selection == m_clipboard) m_ownsClipboard = false;
}

void X11Display::ClipboardClaimed() {
  if (g_ioLost) return;
  XSetSelectionOwner(m_d, m_clipboard, m_clipWindow, CurrentTime);
  m_ownsClipboard = XGetSelectionOwner(m_d, m_clipboard) == m_clipWindow;
  XFlush(m_d);
}

bool X11Display::ClipboardIsForeign() {
  if (g_ioLost || m_ownsClipboard) return false;
  const Window owner = XGetSelectionOwner(m_d, m_clipboard);
  return owner != None && owner != m_clipWindow;
}

bool X11Display::ConvertClipboard(Atom target, Atom type, std::string& bytes) {
  if (g_ioLost) return false;
  XDeleteProperty(m_d, m_clipWindow, m_fetched);
  XConvertSelection(m_d, m_clipboard, target, m_fetched, m_clipWindow, CurrentTime);
  XFlush(m_d);
  // The owner answers with SelectionNotify; other events stay queued for
  // the loop.  A program that does not answer within a second gives none.
  XEvent e;
  bool answered = false;
  for (int waited = 0; waited < 1000 && !g_ioLost; waited += 20) {
    if (XCheckTypedWindowEvent(m_d, m_clipWindow, SelectionNotify, &e)) {
      answered = true;
      break;
    }
    pollfd p{ConnectionNumber(m_d), POLLIN, 0};
    poll(&p, 1, 20);
  }
  if (!answered || e.xselection.property == None) return false;
  Atom gotType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(m_d, m_clipWindow, m_fetched, 0, LONG_MAX / 4, True, AnyPropertyType,
                                     &gotType, &format, &count, &after, &data);
  bool ok = false;
  // Only whole data of one property is taken (no incremental transfers of
  // large texts).  Items of 32 bits come as longs.
  if (got == Success && data != nullptr && gotType == type && after == 0 && (format == 8 || format == 32)) {
    const size_t item = format == 8 ? 1 : sizeof(long);
    bytes.assign(reinterpret_cast<const char*>(data), count * item);
    ok = true;
  }
  if (data != nullptr) XFree(data);
  return ok;
}

std::vector<Atom> X11Display::ClipboardTargets() {
  std::string data;
  std::vector<Atom> targets;
  if (!ConvertClipboard(m_targets, XA_ATOM, data)) return targets;
  for (size_t at = 0; at + sizeof(long) <= data.size(); at += sizeof(long)) {
    long atom = 0;
    std::memcpy(&atom, data.data() + at, sizeof atom);
    targets.push_back(static_cast<Atom>(atom));
  }
  return targets;
}

std::vector<UINT> X11Display::ForeignClipboardFormats() {
  const std::vector<Atom> targets = ClipboardTargets();
  if (std::find(targets.begin(), targets.end(), m_ownText) != targets.end()) return {CF_TEXT, CF_UNICODETEXT};
  return {CF_UNICODETEXT, CF_TEXT};
}

bool X11Display::FetchClipboardData(UINT format, std::string& bytes) {
  if (format == CF_TEXT) {
    // A program of this system gives its bytes as they stand.
    const std::vector<Atom> targets = ClipboardTargets();
    if (std::find(targets.begin(), targets.end(), m_ownText) != targets.end())
      return ConvertClipboard(m_ownText, m_ownText, bytes);
  }
  std::string utf8;
  if (!ConvertClipboard(m_utf8, m_utf8, utf8)) return false;
  if (format == CF_TEXT) {
    bytes = PlatformUtf8ToCodePage(utf8, 936);
    return true;
  }
  if (format != CF_UNICODETEXT) return false;
  bytes.clear();
  if (utf8.empty()) return true;
  if (utf8.size() > static_cast<size_t>(INT_MAX)) return false;
  const int n = static_cast<int>(utf8.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0);
  if (units <= 0) return false;
  std::vector<WCHAR> wide(static_cast<size_t>(units));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, wide.data(), units);
  bytes.assign(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(WCHAR));
  return true;
}

namespace {

// The UTF-8 form of UTF-16 units.
std::string utf8OfUnits(const std::u16string& units) {
  if (units.empty() || units.size() > static_cast<size_t>(INT_MAX)) return std::string();
  const LPCWSTR wide = reinterpret_cast<LPCWSTR>(units.data());
  const int n = static_cast<int>(units.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, n, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, n, &utf8[0], bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace

void X11Display::AnswerSelectionRequest(const XSelectionRequestEvent& r) {
  XSelectionEvent n{};
  n.type = SelectionNotify;
  n.display = r.display;
  n.requestor = r.requestor;
  n.selection = r.selection;
  n.target = r.target;
  n.time = r.time;
  n.property = None;  // refused unless answered below
  const Atom property = r.property != None ? r.property : r.target;
  const bool bytes = IsClipboardFormatAvailable(CF_TEXT) != FALSE;
  const bool units = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
  auto give = [&](Atom type, const std::string& data) {
    XChangeProperty(m_d, r.requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    n.property = property;
  };
  if (r.selection == m_clipboard && m_ownsClipboard && (bytes || units)) {
    if (r.target == m_targets) {
      std::vector<Atom> offered = {m_targets, m_utf8};
      if (bytes) offered.push_back(m_ownText);
      XChangeProperty(m_d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
      n.property = property;
    } else if (r.target == m_utf8) {
      // The Unicode text when there is one, else the bytes up to their
      // first 0 through code page 936.
      give(m_utf8,
           units ? utf8OfUnits(PlatformClipboardUnicode()) : PlatformCodePageToUtf8(PlatformClipboardText(), 936));
    } else if (r.target == m_ownText && bytes) {
      give(m_ownText, PlatformClipboardText());
    }
  }
  XSendEvent(m_d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&n));
  XFlush(m_d);
}

}  // namespace platform_x11
