#pragma once
// Cells handed out in a memory block, as the Tessin reader hands them out.
#include <vector>

#include "platform/memory.h"
#include "zentor/VkCode.h"

namespace testsupport {

// Copies the `count` cells out of `block` and frees it; no block gives no
// cells.
inline std::vector<tagVkCode> TakeCells(HGLOBAL block, int count) {
  return CGlobalBlock(block).TakeItems<tagVkCode>(count > 0 ? static_cast<size_t>(count) : 0);
}

}  // namespace testsupport
