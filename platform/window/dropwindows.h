#pragma once
// Inside the platform: the windows that accept dropped files.
#include "platform/wnd.h"

namespace platform_drop {

// The window goes: it accepts no files any more, so that a later window at
// its address does not either until it says so.
void WindowDestroyed(HWND window);

}  // namespace platform_drop
