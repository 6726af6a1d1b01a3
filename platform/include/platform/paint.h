#pragma once
// Painting windows: surfaces, update regions, WM_PAINT, scrolling, the
// caret and the screen's coordinates.
//
// Every window keeps a surface of its client size, 32-bit pixels that its
// window DCs (GetDC, BeginPaint) draw into, and an update region, a union
// of rectangles of its client area waiting to be painted.  Pixels that
// appear (a new window, the part a resize adds) read as
// PLATFORM_UNPAINTED_PIXEL until something paints them; a resize keeps the
// pixels that stay inside and invalidates the whole client area (erasing).
// A new window's whole client area is invalid.  A client area of more than
// 2^26 pixels gets no surface (nothing is drawn there).
// Painting is not automatic: UpdateWindow paints one window,
// PlatformPaintPendingWindows every window that has a region, by sending
// WM_PAINT (CWnd::OnPaint).  A window's painting answers with BeginPaint,
// draws through the DC it gives (clipped to the region), and EndPaint; the
// region is empty from BeginPaint on.  A window whose OnPaint does not call
// BeginPaint keeps its region, and is sent no second WM_PAINT by the same
// call.
//
// The caret is only state: nothing draws it into a window's pixels; the
// composition of a top-level window (display.h) shows it.  There is one
// caret, owned by one window; tests read it with PlatformGetCaret.
//
// Screen coordinates: a top-level window's rectangle (CWnd::GetWindowRect)
// lies on the screen; a child's lies in its parent's client area, which
// begins at the parent's window origin.
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/wnd.h"

#define WM_PAINT 0x000F

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXEDGE 45
#define SM_CYEDGE 46

// What BeginPaint fills in.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;    // the region was invalidated with erasing asked for
  RECT rcPaint;   // the smallest rectangle around the update region
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// What tests read of the caret.
struct PlatformCaret {
  BOOL exists;
  HWND owner;
  int width;
  int height;
  BOOL grey;       // made with bitmap handle 1
  HBITMAP bitmap;  // the bitmap it was made with (null: solid, 1: grey)
  int hideCount;   // 1 when made; HideCaret adds 1, ShowCaret takes 1 while above 0
  BOOL visible;    // hideCount is 0
  POINT position;  // client coordinates of its owner
};

extern "C" {
// ---- Update regions (FALSE for a window that does not exist) ----
// Adds the rectangle (null: the whole client area), cut to the client area,
// to the window's update region; `erase` marks the region to be erased.
PLATFORM_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Takes the rectangle (null: the whole client area) out of the region.
PLATFORM_API BOOL ValidateRect(HWND window, const RECT* rect);
// The smallest rectangle around the update region ((0, 0, 0, 0) when it is
// empty); TRUE when the region is not empty.  `erase` is not acted on.
PLATFORM_API BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Sends WM_PAINT when the region is not empty.
PLATFORM_API BOOL UpdateWindow(HWND window);
// Paints every window with a region, shown or hidden (nothing is on a
// screen), in the order they were made; returns how many were sent WM_PAINT.
PLATFORM_API int PlatformPaintPendingWindows();

// A window DC clipped to the update region, whose bounding rectangle and
// erase flag go into the PAINTSTRUCT; the region is emptied.  When the
// region was to be erased, the window is sent WM_ERASEBKGND with the DC
// first, and fErase stays set only when it answered 0.  Null, with
// the PAINTSTRUCT zeroed, for a window that does not exist.
PLATFORM_API HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
// Releases the DC of BeginPaint.
PLATFORM_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// Moves the pixels of `rect` (null: the client area) by (dx, dy); only
// pixels inside `clip` (null: the client area) are changed, and only from
// pixels that lay inside both.  What the move uncovers inside the clip
// (and inside `rect`) is invalidated (with erasing); the part of a pending
// update region inside `rect` and `clip` moves along with the pixels (cut
// to `clip`), the rest stays.
// FALSE for a window that does not exist.
PLATFORM_API BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* rect, const RECT* clip);

// ---- The caret ----
// Makes the window's caret, `width` by `height` pixels (0 takes 1), solid
// for a null bitmap, grey for bitmap handle 1, else of the bitmap's shape;
// hidden (hideCount 1), at (0, 0).  An existing caret is destroyed first.
PLATFORM_API BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
PLATFORM_API BOOL DestroyCaret();
// For the caret's owner (a null window: whichever owns it); FALSE when there
// is no caret or another window owns it.
PLATFORM_API BOOL ShowCaret(HWND window);
PLATFORM_API BOOL HideCaret(HWND window);
PLATFORM_API BOOL SetCaretPos(int x, int y);
PLATFORM_API BOOL GetCaretPos(LPPOINT point);
PLATFORM_API BOOL PlatformGetCaret(PlatformCaret* caret);

// ---- The screen and coordinates ----
// SM_CXSCREEN and SM_CYSCREEN: the screen caps' HORZRES and VERTRES; 0 for
// any other index.
PLATFORM_API int GetSystemMetrics(int index);
// SM_CXEDGE and SM_CYEDGE, the 3-D border, are 2 until a test sets them.
PLATFORM_API void PlatformSetSystemMetric(int index, int value);

// ---- Text in a rectangle (DrawText) ----
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_SINGLELINE 0x0020
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400
// One line of `count` bytes (-1: up to the NUL) in the DC's font and
// colours.  DT_CALCRECT only measures: the rectangle keeps its top left and
// becomes as wide and high as the text.  Otherwise the text is drawn with
// one ExtTextOutA, placed by DT_CENTER/DT_RIGHT across and DT_VCENTER/
// DT_BOTTOM down, clipped to the rectangle unless DT_NOCLIP.  Answers the
// text's height (0 for a null DC, text or rectangle).
PLATFORM_API int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
inline int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  return DrawTextA(dc, text, count, rect, format);
}
// Between a window's client coordinates and the screen's.
PLATFORM_API BOOL ClientToScreen(HWND window, LPPOINT point);
PLATFORM_API BOOL ScreenToClient(HWND window, LPPOINT point);
// The window's rectangle in screen coordinates (CWnd::GetWindowRect gives
// it in the parent's client coordinates).
PLATFORM_API BOOL GetWindowRect(HWND window, LPRECT rect);
PLATFORM_API BOOL GetClientRect(HWND window, LPRECT rect);

// Writes the window's surface into a PNG file (8-bit RGB, stored blocks;
// unpainted pixels as their magenta), through a safe save; FALSE, and no
// file, when the window does not exist or the file cannot be written.
PLATFORM_API BOOL PlatformWriteWindowPng(HWND window, LPCSTR path);
}

// The window's surface; empty for a window that does not exist.
PLATFORM_API PlatformPixels PlatformGetWindowPixels(HWND window);
// The rectangles of the window's update region (disjoint, in no set order).
PLATFORM_API std::vector<RECT> PlatformGetUpdateRegion(HWND window);

// ---- Framework classes ----

// The DC of BeginPaint, ended with EndPaint when destroyed.
class PLATFORM_API CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)

 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;

  PAINTSTRUCT m_ps;
  HWND m_hWnd;
};

// A window DC (GetDC), released when destroyed.
class PLATFORM_API CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)

 public:
  explicit CClientDC(CWnd* window);
  ~CClientDC() override;

  HWND m_hWnd;
};
