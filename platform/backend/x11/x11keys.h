#pragma once
// The virtual key of an X key symbol.
#include "platform/windef.h"

namespace platform_x11 {

// 0 for a symbol no virtual key stands for.
UINT VirtualKeyOf(unsigned long keysym);

}  // namespace platform_x11
