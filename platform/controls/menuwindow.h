#pragma once
// Menus on the display: a frame's menu bar, drawn in the frame's
// composition above its client area (the window part asks through its
// top-level hooks), and pop-up menus as windows of their own, run in a
// nested loop until the user chooses an item or dismisses them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/menu.h"

namespace platform_menu {

// The class of a pop-up menu's window; the display shows such windows over
// everything else, without the window manager's frame.
constexpr const char* kMenuClass = "#32768";
// The menu bar's height in pixels.
constexpr int kBarHeight = 20;

// The menu bar of a top-level frame that has a menu with items; null for
// any other window.
HMENU BarMenuOf(HWND top);
// The bar's items across a strip `width` pixels wide, in the strip's
// coordinates.
std::vector<RECT> BarItems(HMENU bar, int width);
// What the strip shows: the same key, the same pixels.
std::string BarKey(HWND frame, HMENU bar, int width);
// The strip's pixels (0x00RRGGBB, `width` by kBarHeight, rows top first).
std::vector<uint32_t> DrawBar(HWND frame, HMENU bar, int width);
// The bar item whose mnemonic is `key` (an upper-case letter or a digit),
// or -1.
int BarItemOfKey(HMENU bar, UINT key);

// Runs the frame's menu bar: with `item` >= 0 that item's pop-up opens (a
// click); else with `key` the pop-up of the item of that mnemonic, or with
// `key` 0 the bar is entered from the keyboard.  A chosen item is posted
// to the frame as WM_COMMAND.
void TrackBar(HWND frame, int item, UINT key);
// Shows `menu` at the screen point and runs it until the user chooses (the
// command id) or dismisses it (0).
UINT TrackPopup(HMENU menu, HWND owner, POINT at);

// The menu driver (menu.cpp), which chooses in place of a person when one
// is installed.
bool HasDriver();
// The driver's pick of the menu shown at the point, as Choosable lets it.
UINT DriverPick(HMENU menu, HWND owner, POINT at, UINT flags);
// `pick` when it names an enabled command item of the menu or its
// pop-ups (the only items a user can choose), else 0.
UINT Choosable(HMENU menu, UINT pick);

}  // namespace platform_menu
