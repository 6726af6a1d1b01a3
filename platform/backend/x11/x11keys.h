#pragma once
// The virtual key of an X key symbol.
#include "platform/windef.h"

namespace platform_x11 {

// 0 for a symbol no virtual key stands for.
UINT VirtualKeyOf(unsigned long keysym);
// The virtual key of the key at a place of the keyboard, by its XKB name
// ("AC02"), as the US layout has it there; 0 for other places.
UINT VirtualKeyOfPlace(const char* name);

}  // namespace platform_x11
