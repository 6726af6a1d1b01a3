#pragma once
// What the message loop shares inside the library: the display backend it
// polls and feeds, and the hooks of the window tree.
#include <string>
#include <vector>

#include "platform/msgloop.h"

namespace platform_loop {

// A display behind the loop (X11).  The loop asks it to read its events
// (which it turns into posted messages), to bring what it shows up to date
// before every wait, and tells it of the capture.
class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // The descriptor to wait on; -1 for none.
  virtual int Descriptor() = 0;
  // Handles every event that has arrived, without waiting; false once the
  // connection is lost.
  virtual bool ReadEvents() = 0;
  // Shows the windows as they are now (new, gone, titles, sizes, the parts
  // painted since the last time).
  virtual void Sync() = 0;
  // The capture moved to `window` (null: released).
  virtual void CaptureChanged(HWND window) = 0;
  // Why the connection ended, for the message that ends the loop.
  virtual std::string LostReason() { return "the connection to the display was lost"; }
  // Milliseconds until the display has something to change by itself (the
  // caret's blink), so that the loop wakes for it; -1 for nothing.
  virtual int NextChangeMs() { return -1; }

  // ---- The clipboard (clipboard.cpp) ----
  // This process emptied or filled the clipboard: the display's clipboard
  // is this process's from now on.
  virtual void ClipboardClaimed() {}
  // Another program holds the display's clipboard.
  virtual bool ClipboardIsForeign() { return false; }
  // That program's text as the bytes of a block of `format` (CF_TEXT:
  // code page 936; CF_UNICODETEXT: UTF-16 units), with no 0 after it; false
  // when it gave none.
  virtual bool FetchClipboardData(UINT format, std::string& bytes) {
    (void)format;
    (void)bytes;
    return false;
  }
  // The text formats that program's text has, the one it was made in first.
  virtual std::vector<UINT> ForeignClipboardFormats() { return {}; }
};

// Installs the backend (null: headless again).  The caller keeps it alive.
void SetBackend(DisplayBackend* backend);
DisplayBackend* Backend();

// Queues an input message from the display; `text` (UTF-8) is what its key
// produced, handed out by TranslateMessage.  A key message's key is down
// (or up) for GetKeyState from when the message is taken, not before; a
// lock key's `toggled` (0 or 1) is its state then, as the display has it.
void PostInput(MSG msg, const std::string& text = std::string(), int toggled = -1);

// A window is being destroyed: its posted messages, its timers and its
// capture go.
void WindowGoing(HWND window);

// What a window does with WM_CLOSE unless it handles it: it is destroyed;
// when no visible top-level window is left, the loop is asked to end.
void CloseWindow(CWnd* window);

// Paints a control of the platform's kinds (buttons, static texts, dialog
// backgrounds) with the painter installed (the interactive dialogs');
// false, with nothing done, when there is none or the window is of
// another kind.
typedef bool (*PlainPainter)(CWnd* window);
void SetPlainPainter(PlainPainter painter);
bool PaintPlainly(CWnd* window);
}  // namespace platform_loop

namespace platform_loop {

// Posts the messages of a text an input method committed (no key of its
// own) to `window`.
void PostCommit(HWND window, const std::string& utf8);
// The window typed input for `window` goes to now: the focus when it lies
// in the same top-level window, else that top-level window.
HWND TypedTarget(HWND window);

// ---- Committed text to messages ----
// One message of a committed text; message 0 stands for a beep (a
// character that has no code in the system).
struct CharMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// What the conversion remembers between commits: whether the letters so
// far belong to a word that holds a Todo letter.
struct CommitState {
  bool todoWord = false;
};
// The messages of a UTF-8 text: bytes below 0x80 (and 0x80, the euro sign)
// as WM_CHAR; characters of code page 936 as WM_IME_CHAR with the lead byte
// in bits 8 to 15 of wParam and the trail byte in bits 0 to 7 (lParam 1);
// Mongolian characters (U+1800-U+18AF; U+202F, U+200D, U+200C as inner
// codes 0xAD, 0x1F, 0x1E) as WM_IME_CHAR with the Mongolian flag, the
// character in wParam; anything else, and each byte of bad UTF-8, a beep.
std::vector<CharMessage> CommitMessages(const std::string& utf8, CommitState& state);

}  // namespace platform_loop
