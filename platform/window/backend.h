#pragma once
// The door between the platform and a display backend (X11).  The backend
// is told what to show: the top-level windows alive, each with its title,
// place and the composed pixels of the whole window (menu bar strip, client
// area, the windows' own scroll bars and the caret, composed here), and what
// changed in them since it last showed them.  It reports what the user did:
// keys, buttons, the wheel, the pointer, the focus coming and going, parts
// of a window to show again, a window moved or closed by the window manager.
// What that means to the windows (the menu bar, the scroll bars, double
// clicks, the window the mouse or a key goes to) is decided here, never in
// the backend, which knows nothing of the windows' or drawing's state.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cursor.h"
#include "platform/msgloop.h"

namespace platform_loop {

// A display behind the loop (X11).  The loop asks it to read its events
// (which it reports through the door below), to bring what it shows up to
// date before every wait, and tells it of the capture.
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

}  // namespace platform_loop

namespace platform_door {

// ---- The display itself ----
// The display opened with a screen of that size (96 dots an inch), or
// closed (the screen of the headless backend again).
void DisplayOpened(int width, int height);
void DisplayClosed();

// ---- What to show ----
// A top-level window as the display shows it.
struct TopLevel {
  HWND window = nullptr;
  uint64_t order = 0;       // windows are made in this order; a new one with an old handle has another
  std::string title;        // UTF-8
  RECT client{};            // the client area on the screen
  int strip = 0;            // the menu bar's height above the client area (0: none)
  bool visible = false;
  bool popup = false;       // a pop-up menu or a combo box's list: over everything, no frame
  HWND over = nullptr;      // the top-level window a modal dialog stands over
  POINT minSize{1, 1};      // the size the window may take (client area and strip)
  POINT maxSize{32767, 32767};
};
// Brings what the windows show up to date before they are shown: the
// user's scroll bar actions reach their windows, the caret moves or blinks;
// then the top-level windows alive, in the order they were made.
std::vector<TopLevel> Prepare();
// The window as it is now (its size limits asked for, which may destroy
// it); false when it is gone.
bool Describe(HWND top, TopLevel& out, bool withLimits);
// The top-level window holding `window`; null for no window.
HWND TopOf(HWND window);

// The pixels of a whole top-level window (0x00RRGGBB, rows top-down; the
// strip's rows first).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
// Composes the window: its pixels with its visible children's, the menu
// bar strip above them, the scroll bars over them and the caret.  With
// `changed`, what changed since the last call with it (drawn, the strip,
// the bars, the caret, the parts exposed) is added there, in the picture's
// coordinates.  False for a window that does not exist.
bool Compose(HWND top, Picture& out, std::vector<RECT>* changed);
// The display lost these pixels of the window (picture coordinates): they
// count as changed at the next Compose.
void Exposed(HWND top, const RECT& rect);
// The display stopped showing the window: what it remembered of it goes.
void Forget(HWND top);
// Milliseconds until the caret blinks; -1 when no caret shows.
int NextChangeMs();
// The cursor the program chose last.
HCURSOR CurrentCursor();

// ---- What happened ----
// The window manager moved or sized the window (its client area on the
// screen) or asks to close it.
void Moved(HWND top, const RECT& client);
void CloseAsked(HWND top);
// A key went down or up.  `text` (UTF-8) is what it typed; `scan` the
// key's scan code.
struct KeyEvent {
  UINT vk = 0;
  UINT scan = 0;
  bool press = false;
  bool shift = false, control = false, alt = false;
  std::string text;
  DWORD time = 0;
  POINT root{};
};
void Key(HWND top, const KeyEvent& key);
// Text an input method committed, without a key.
void Commit(HWND top, const std::string& utf8);
// The state of a lock key (VK_CAPITAL, VK_NUMLOCK, VK_SCROLL) as the
// display has it.
void LockState(int vk, bool on);
// A button (1 left, 2 middle, 3 right) pressed or released at `at` (the
// picture's coordinates, the strip included); `flags` the MK_ flags before
// the event.
void Button(HWND top, int button, bool press, POINT at, POINT root, UINT flags, DWORD time);
// A notch of the wheel: up or down (vertical), left or right; `toward`
// +1 for up and right, -1 for down and left.
void Wheel(HWND top, bool vertical, int toward, POINT root, UINT flags, DWORD time);
// The pointer moved to `at` (picture coordinates).
void Motion(HWND top, POINT at, POINT root, UINT flags, DWORD time);
// The window got or lost the display's keyboard focus.
void FocusGained(HWND top);
void FocusLost(HWND top);

}  // namespace platform_door
