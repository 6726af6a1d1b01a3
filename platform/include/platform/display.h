#pragma once
// A real display (X11), which a program asks for; headless is the default.
//
// Once the display is open every top-level window (a window without a
// parent: frames, dialogs, message boxes) is an X window of its client
// size (and a frame's menu bar strip above it), showing its composition
// (PlatformGetComposedPixels); its title is its text (code page 936) in
// UTF-8.  Closing it from
// the window manager sends WM_CLOSE; WM_GETMINMAXINFO gives its size hints;
// a modal dialog is transient for its owner, which is disabled meanwhile.
// What windows draw is put on the display before the message loop waits
// (only the parts drawn), and again where the display lost it (Expose); a
// resize by the user moves the window (WM_SIZE).  Keys, the mouse and an
// input method's text arrive as messages through the loop (msgloop.h).
// The screen keeps 96 dots an inch.
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/wnd.h"

extern "C" {
// Opens the display of $DISPLAY (TrueColor of 24 bits or more); FALSE, and
// why in *why (may be null), when $DISPLAY is not set, the connection
// fails or the display has no such visual.  TRUE when it is open already.
PLATFORM_API BOOL PlatformOpenDisplay(std::string* why);
// Takes every window off the display and closes the connection; headless again.
PLATFORM_API void PlatformCloseDisplay();
PLATFORM_API BOOL PlatformDisplayIsOpen();
// The X window showing a top-level window; 0 when none does (yet).
PLATFORM_API unsigned long PlatformDisplayWindowId(HWND window);
// Shows on the display what changed, now (the loop does it before it waits).
PLATFORM_API void PlatformSyncDisplay();
}

// The rectangles (top-level client coordinates) put on the display for the
// window since the last call; tests read what a change put.
PLATFORM_API std::vector<RECT> PlatformTakeDisplayPuts(HWND window);

// A window as a display shows it: its pixels with its visible children's
// over them, a frame's menu bar strip above them (the picture is that much
// taller), the bars of the window and of the windows inside it over their
// client areas' right and bottom edges, and the caret when it shows in it
// (inverting what lies under it; grey, half as much).  While a display is
// open the caret is as the display shows it in its blink, else always in
// its visible half.  Empty for a window that does not exist.
PLATFORM_API PlatformPixels PlatformGetComposedPixels(HWND window);
// Writes them into a PNG file through a safe save (the headless capture);
// FALSE, and no file, when the window does not exist or the file cannot be
// written.
extern "C" PLATFORM_API BOOL PlatformWriteComposedPng(HWND window, LPCSTR path);
