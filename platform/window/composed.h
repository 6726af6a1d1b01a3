#pragma once
// The composition of a top-level window as a display shows it (compose.cpp),
// and what the door's input needs of it: the strip and the scroll bars the
// user sees, and the caret's blink.
#include "surface.h"

namespace platform_wnd {

// The window's pixels with its visible children's, its menu bar strip above
// them, the scroll bars of it and the windows inside it, and the caret, into
// `out`.  With `changed`, what changed since the last call with it is added
// there (picture coordinates), and the window counts as shown on a display
// from then on.  False for a window that does not exist.
bool ComposeTopLevel(HWND window, platform_gdi::Surface& out, platform_gdi::RectList* changed);

// The strip's height and the window's width as last shown (0 for a window
// not shown).
int ShownStrip(HWND top);
int ShownWidth(HWND top);

// A press of the first button on a bar (client coordinates of `top`): the
// bar's action, or a thumb drag begun; false when the press is on no bar.
bool PressBar(HWND top, POINT p);
// A thumb drag goes on: the pointer (client coordinates of the drag's
// top-level window) moved, or the button was released (`end`).
bool DragsThumb();
void DragThumb(POINT p, bool end);
// The bar actions of the user reach their windows.
void RunBarActions();
// Where the caret shows now and whether it is in its visible half of the
// blink; what changed counts as exposed.
void UpdateCaret();

}  // namespace platform_wnd
