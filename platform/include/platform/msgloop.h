#pragma once
// The message loop: posted messages, timers, the mouse capture and the input
// messages a display delivers, headless and on a display alike.
//
// One queue for the process.  GetMessage takes, in this order: a posted
// message (input from a display is posted too), the quit request of
// PostQuitMessage (as WM_QUIT, answering FALSE), a WM_PAINT for the first
// visible window (in the order windows were made) whose update region is not
// empty, and a WM_TIMER for the earliest timer due.  With nothing to take it
// waits (poll) for the next timer, a posted message from another thread or
// an event of the display.  Timers run on the platform's clock (clock.h):
// under a PlatformTestClock the wait is a Sleep, which moves that clock on
// to the next timer, so tests run timers at once and always the same way.
//
// Messages for windows that no longer exist are dropped: DispatchMessage
// does nothing with them, and a window's posted messages and timers go with
// it.  A lost connection to the display ends the loop: the program is told
// on standard error and GetMessage answers WM_QUIT.
#include "platform/wnd.h"

// ---- Messages and flags ---------------------------------------------------------------
#ifndef WM_CLOSE
#define WM_CLOSE 0x0010
#endif
#ifndef WM_QUIT
#define WM_QUIT 0x0012
#endif
#ifndef WM_GETMINMAXINFO
#define WM_GETMINMAXINFO 0x0024
#endif
#ifndef WM_SYSKEYDOWN
#define WM_SYSKEYDOWN 0x0104
#endif
#ifndef WM_SYSKEYUP
#define WM_SYSKEYUP 0x0105
#endif
#ifndef WM_SYSCHAR
#define WM_SYSCHAR 0x0106
#endif
#ifndef WM_TIMER
#define WM_TIMER 0x0113
#endif
#ifndef WM_RBUTTONDOWN
#define WM_RBUTTONDOWN 0x0204
#endif
#ifndef WM_RBUTTONUP
#define WM_RBUTTONUP 0x0205
#endif
#ifndef WM_RBUTTONDBLCLK
#define WM_RBUTTONDBLCLK 0x0206
#endif
#ifndef WM_MBUTTONDOWN
#define WM_MBUTTONDOWN 0x0207
#endif
#ifndef WM_MBUTTONUP
#define WM_MBUTTONUP 0x0208
#endif
#ifndef WM_MBUTTONDBLCLK
#define WM_MBUTTONDBLCLK 0x0209
#endif
#ifndef WM_MOUSEWHEEL
#define WM_MOUSEWHEEL 0x020A
#endif
#ifndef WM_MOUSEHWHEEL
#define WM_MOUSEHWHEEL 0x020E
#endif
#ifndef WM_CAPTURECHANGED
#define WM_CAPTURECHANGED 0x0215
#endif
#ifndef MK_MBUTTON
#define MK_MBUTTON 0x0010
#endif
#ifndef WHEEL_DELTA
#define WHEEL_DELTA 120
#endif
#ifndef SPI_GETWHEELSCROLLLINES
#define SPI_GETWHEELSCROLLLINES 0x0068
#endif

#ifndef PM_NOREMOVE
#define PM_NOREMOVE 0x0000
#endif
#ifndef PM_REMOVE
#define PM_REMOVE 0x0001
#endif



// MSG (wndmsg.h): a message as the queue holds it.

// What WM_GETMINMAXINFO fills in: the smallest and largest track sizes
// become a top-level window's size hints on a display.
struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
typedef tagMINMAXINFO MINMAXINFO;
typedef tagMINMAXINFO* LPMINMAXINFO;

typedef void (*TIMERPROC)(HWND, UINT, uintptr_t, DWORD);

extern "C" {
// Queues a message for the window (null: for the thread, dispatched to no
// window).  FALSE for a handle of no window.  Any thread may post.
PLATFORM_API BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Asks the loop to end: GetMessage answers WM_QUIT (wParam `exitCode`) once
// the messages posted before are taken.
PLATFORM_API void PostQuitMessage(int exitCode);
// Takes the next message for `window` (null: any) in [first, last] (0, 0:
// any), waiting as long as it takes.  FALSE for WM_QUIT, TRUE otherwise.
PLATFORM_API BOOL GetMessageA(LPMSG msg, HWND window, UINT first, UINT last);
// As GetMessage without waiting: FALSE when there is nothing to take.
// PM_REMOVE takes the message out of the queue.
PLATFORM_API BOOL PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
// A key message that produced characters posts them (WM_CHAR, WM_IME_CHAR,
// or WM_SYSCHAR with Alt).  TRUE when it was a key message.
PLATFORM_API BOOL TranslateMessage(const MSG* msg);
// Sends the message to its window; a WM_TIMER with a procedure in lParam
// calls the procedure instead.  0 for a window that no longer exists.
PLATFORM_API LRESULT DispatchMessageA(const MSG* msg);
// The time of the message being taken last (GetTickCount's).
PLATFORM_API LONG GetMessageTime();
// SPI_GETWHEELSCROLLLINES: the lines a notch of the wheel scrolls (3) into
// the UINT at `out`.  FALSE for any other action or a null `out`.
PLATFORM_API BOOL SystemParametersInfoA(UINT action, UINT param, void* out, UINT winIni);

// A timer of the window (null: of the thread, with an id the loop chooses)
// that falls due every `elapse` milliseconds (0 counts as 1) from now: a
// timer of the same window and id is set again.  The id (nonzero), or 0
// for a handle of no window.
PLATFORM_API uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapse, TIMERPROC proc);
// FALSE when the window has no such timer.
PLATFORM_API BOOL KillTimer(HWND window, uintptr_t id);

// The mouse capture: every mouse message goes to this window while it has
// it (on a display the pointer is grabbed).  SetCapture answers the window
// that had it; the window losing it gets WM_CAPTURECHANGED.
PLATFORM_API HWND SetCapture(HWND window);
PLATFORM_API BOOL ReleaseCapture();
PLATFORM_API HWND GetCapture();

// Posted messages still waiting (tests read the queue).
PLATFORM_API int PlatformQueuedMessageCount();
// Empties the queue and forgets every timer and the quit request.
PLATFORM_API void PlatformResetMessageLoop();
}

inline BOOL PostMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return PostMessageA(window, message, wParam, lParam);
}
inline BOOL GetMessage(LPMSG msg, HWND window, UINT first, UINT last) {
  return GetMessageA(msg, window, first, last);
}
inline BOOL PeekMessage(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
  return PeekMessageA(msg, window, first, last, remove);
}
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageA(msg); }

// The framework's loop: takes messages until WM_QUIT and routes each
// (PlatformRouteMessage, wnd.h: the walk before dispatch, then translation
// and dispatch); answers its exit code.
PLATFORM_API int PlatformRunMessageLoop();
// One message taken and routed; FALSE on WM_QUIT.
PLATFORM_API BOOL PlatformPumpMessage();
