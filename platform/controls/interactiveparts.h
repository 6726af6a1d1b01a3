#pragma once
// What the interactive drivers of every dialog kind share (interactive.cpp):
// the modal loop, the placing of a window, the dialog font's texts and the
// plain painting of the platform's own controls.
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/wnd.h"

namespace platform_interactive {

// Runs `window` (a top-level window of the platform's own) modally over
// `owner`, which is disabled meanwhile, until `ended` says it is done;
// `cancel` is the window manager's close.
void RunModal(CWnd* window, CWnd* owner, std::function<bool()> ended, std::function<void()> cancel);
// Places a top-level window over the middle of its owner (or the screen).
void Centre(CWnd* window, CWnd* owner);
// The lines of a text as they fit `width` pixels of the DC's font.
std::vector<std::string> Lines(CDC& dc, const std::string& text, int width);
// Writes `text` at (x, y) in `color`.
void Text(CDC& dc, int x, int y, const std::string& text, COLORREF color);
// Paints a control of the platform's own kinds plainly (the loop's plain
// painter); false, nothing painted, for any other window.
bool PaintPlainly(CWnd* w);

}  // namespace platform_interactive
