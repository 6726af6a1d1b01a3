// The keyboard's messages and the input-method driver.
#include "platform/ime.h"

#include <atomic>

#include "platform/codepage.h"

namespace {

// The driver used when none is put in; it keeps no state.
PlatformImeDriver g_defaultIme;
// The driver put in, if any.  Any thread may set or read it; it is atomic.
std::atomic<PlatformImeDriver*> g_ime{nullptr};

// Without an installed driver, messages go through the default, which sends them directly.
PlatformImeDriver* Driver() {
  PlatformImeDriver* d = g_ime.load();
  return d ? d : &g_defaultIme;
}

// A byte in this range starts a two-byte pair, provided another byte follows it.
bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The key a byte of typed text comes from.
UINT KeyOf(unsigned char b) {
  // Maps a byte to its key code: control characters to their keys, lower-case letters to the
  // upper-case key, letters, digits and space to themselves.
  if (b == '\b') return VK_BACK;
  if (b == '\n' || b == '\r') return VK_RETURN;
  if (b == '\t') return VK_TAB;
  if (b >= 'a' && b <= 'z') return b - 'a' + 'A';
  if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == ' ') return b;
  return 0xE5;  // the key an input method answers with
}

}  // namespace

PlatformImeDriver::~PlatformImeDriver() = default;

// The base delivery is a direct SendMessageA to the window.
LRESULT PlatformImeDriver::Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(window, message, wParam, lParam);
}

// Returns the driver it replaces, so the caller can restore it.
PlatformImeDriver* PlatformSetImeDriver(PlatformImeDriver* driver) { return g_ime.exchange(driver); }

// Installs itself on construction and restores the previous driver on destruction, so nested
// instances must be destroyed in reverse order of creation.
PlatformScriptedIme::PlatformScriptedIme() : m_previous(PlatformSetImeDriver(this)) {}
PlatformScriptedIme::~PlatformScriptedIme() { PlatformSetImeDriver(m_previous); }

LRESULT PlatformScriptedIme::Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Records the delivery, then sends it exactly as the base driver would.
  m_log.push_back(PlatformImeDelivery{window, message, wParam, lParam});
  return PlatformImeDriver::Deliver(window, message, wParam, lParam);
}

// Each call commits the next script entry to the focus window; false once the script is used up.
BOOL PlatformScriptedIme::CommitNext() {
  if (m_next >= m_script.size()) return FALSE;
  const std::string& text = m_script[m_next++];
  PlatformImeCommitText(text.data(), static_cast<int>(text.size()));
  return TRUE;
}

extern "C" {

BOOL PlatformImeCommitText(const char* text, int length) {
  HWND focus = ::GetFocus();
  // Nothing is delivered without a focus window.
  if (!focus || !text || length <= 0) return FALSE;
  for (int i = 0; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // A lead byte followed by a byte becomes one WM_IME_CHAR with the lead byte high, so 0xB0 0xA1
    // gives wParam 0xB0A1; a lead byte at the very end goes alone as WM_CHAR.
    if (IsLead(b) && i + 1 < length) {
      const auto t = static_cast<unsigned char>(text[i + 1]);
      Driver()->Deliver(focus, WM_IME_CHAR, static_cast<WPARAM>(b << 8 | t), 1);
      ++i;
    } else {
      Driver()->Deliver(focus, WM_CHAR, b, 1);
    }
  }
  return TRUE;
}

BOOL PlatformImeCommitMongolian(BYTE innerCode, int script) {
  HWND focus = ::GetFocus();
  if (!focus) return FALSE;
  // wParam is 0 here; the character and its script are carried only in lParam.
  Driver()->Deliver(focus, WM_IME_CHAR, 0, PlatformMongolianImeParam(innerCode, script));
  return TRUE;
}

// Each byte, or each lead-byte pair, gets its own key down, characters and key up. A '\n' is sent
// as character 0x0D.
void PlatformTypeText(HWND window, const char* text, int length) {
  if (!text) return;
  for (int i = 0; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const bool pair = IsLead(b) && i + 1 < length;
    // A pair is sent under the key an input method answers with, not under a key of its own.
    const UINT key = pair ? 0xE5 : KeyOf(b);
    ::SendMessageA(window, WM_KEYDOWN, key, 1);
    if (pair) {
      ::SendMessageA(window, WM_CHAR, b, 1);
      ::SendMessageA(window, WM_CHAR, static_cast<unsigned char>(text[++i]), 1);
    } else {
      ::SendMessageA(window, WM_CHAR, b == '\n' ? 0x0D : b, 1);
    }
    ::SendMessageA(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001UL));
  }
}

// Only the low 16 bits of `repeat` reach the key-down lParam.
void PlatformPressKey(HWND window, UINT key, UINT repeat) {
  ::SendMessageA(window, WM_KEYDOWN, key, static_cast<LPARAM>(repeat & 0xFFFF));
  ::SendMessageA(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001UL));
}

}  // extern "C"
