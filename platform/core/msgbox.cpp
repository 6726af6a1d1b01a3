// Message boxes through a replaceable driver.
#include "platform/msgbox.h"

#include <atomic>
#include <cstdio>

#include "platform/codepage.h"

namespace {
// The driver that shows message boxes.  Any thread may set or read it; it is
// atomic.
std::atomic<PlatformMessageBoxDriver*> g_msgboxDriver{nullptr};
}

PlatformMessageBoxDriver::~PlatformMessageBoxDriver() = default;
// A driver that does not override Beep stays silent, and MessageBeep still reports success.
void PlatformMessageBoxDriver::Beep(UINT) {}

// Returns the driver it replaces, so a caller can put it back; a null driver leaves MessageBoxA
// writing to standard error.
PlatformMessageBoxDriver* PlatformSetMessageBoxDriver(PlatformMessageBoxDriver* driver) {
  return g_msgboxDriver.exchange(driver);
}

// Installs itself on construction and restores the previous driver on destruction, so nested
// instances must end in reverse order.
PlatformScriptedMessageBoxes::PlatformScriptedMessageBoxes()
    : m_previous(PlatformSetMessageBoxDriver(this)) {}

PlatformScriptedMessageBoxes::~PlatformScriptedMessageBoxes() { PlatformSetMessageBoxDriver(m_previous); }

int PlatformScriptedMessageBoxes::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                                             UINT type) {
  // Answers come from the script first, in order; once it runs out, each box gets its type's
  // default. Every box is recorded with its answer.
  int answer = PlatformDefaultMessageBoxAnswer(type);
  if (!m_script.empty()) {
    answer = m_script.front();
    m_script.pop_front();
  }
  m_boxes.push_back(Box{owner, text, caption, type, answer});
  return answer;
}

extern "C" {

int PlatformDefaultMessageBoxAnswer(UINT type) {
  // Only the button bits count: MB_YESNOCANCEL gives IDCANCEL, MB_YESNO gives IDNO, and any
  // unlisted type gives IDOK.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
  }
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : "Error";
  if (PlatformMessageBoxDriver* d = g_msgboxDriver.load()) return d->MessageBox(owner, t, c, type);
  // Nobody to ask: tell standard error, readable on a UTF-8 terminal.
  std::string ct = PlatformCodePageToUtf8(c, 936), tt = PlatformCodePageToUtf8(t, 936);
  std::fprintf(stderr, "[%s] %s\n", ct.c_str(), tt.c_str());
  return PlatformDefaultMessageBoxAnswer(type);
}

BOOL MessageBeep(UINT type) {
  if (PlatformMessageBoxDriver* d = g_msgboxDriver.load()) d->Beep(type);
  return TRUE;
}

}  // extern "C"
