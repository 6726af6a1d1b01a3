#pragma once
// What the message loop shares inside the library: the display backend it
// polls and feeds, and the hooks of the window tree.
#include <string>
#include <vector>

#include "backend.h"
#include "platform/msgloop.h"

namespace platform_loop {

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
