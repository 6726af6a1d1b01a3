#pragma once
// Typed text on its way to the focus window: the keyboard's messages
// (WM_KEYDOWN, WM_CHAR a byte a message, WM_KEYUP), an input method's
// characters (WM_IME_CHAR, a character's bytes in wParam, lead byte high),
// and the replaceable input-method driver that delivers them.  Any backend
// (headless tests, X11 with its input method) commits through the same
// calls, so a window cannot tell which one typed.
#include <string>
#include <vector>

#include "platform/wnd.h"



// The lParam of a Mongolian input method's letter.
inline LPARAM PlatformMongolianImeParam(BYTE innerCode, int script) {
  return IME_MONGOLIAN_CHAR | (1L << 3) | static_cast<LPARAM>(script & 0x07) | (static_cast<LPARAM>(innerCode) << 8);
}

// What a driver delivered, and to which window.
struct PlatformImeDelivery {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Delivers an input method's characters.  The default one sends them to the
// focus window: a single byte as WM_CHAR, a double-byte character as
// WM_IME_CHAR (repeat count 1).
class PLATFORM_API PlatformImeDriver {
 public:
  virtual ~PlatformImeDriver();
  // Sends the message to the window; its answer.
  virtual LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// Installs a driver (null: the default) and answers the one it replaces.
PLATFORM_API PlatformImeDriver* PlatformSetImeDriver(PlatformImeDriver* driver);

// A driver for tests that logs every delivery and can commit a script of
// text in turn.  It installs itself while it lives.
class PLATFORM_API PlatformScriptedIme : public PlatformImeDriver {
 public:
  PlatformScriptedIme();
  ~PlatformScriptedIme() override;
  LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Code page 936 text to commit, one Commit at a time.
  void Script(const std::string& text) { m_script.push_back(text); }
  // Commits the next scripted text; FALSE when the script is done.
  BOOL CommitNext();

  std::vector<PlatformImeDelivery> m_log;

 private:
  std::vector<std::string> m_script;
  size_t m_next = 0;
  PlatformImeDriver* m_previous;
};

extern "C" {
// An input method commits code page 936 text to the focus window through
// the driver: each single byte as WM_CHAR, each double-byte character as
// WM_IME_CHAR.  FALSE when no window has the focus (nothing is sent).
PLATFORM_API BOOL PlatformImeCommitText(const char* text, int length);
// The Mongolian input method commits a letter (WM_IME_CHAR, wParam 0).
PLATFORM_API BOOL PlatformImeCommitMongolian(BYTE innerCode, int script);
// Types as a keyboard does into `window`: for each character WM_KEYDOWN,
// its bytes as WM_CHAR (08 for "\b", 0D for "\n" and "\r"), then WM_KEYUP;
// repeat count 1.  Text is code page 936.
PLATFORM_API void PlatformTypeText(HWND window, const char* text, int length);
// Presses a key: WM_KEYDOWN with the repeat count, WM_KEYUP.
PLATFORM_API void PlatformPressKey(HWND window, UINT key, UINT repeat);
}
