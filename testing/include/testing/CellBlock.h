#pragma once
// Cells handed out in a memory block, as the Tessin reader hands them out.
#include <vector>

#include "platform/memory.h"
#include "zentor/VkCode.h"

namespace testsupport {

// Copies the `count` cells out of `block` and frees it; no block gives no
// cells.
inline std::vector<tagVkCode> TakeCells(HGLOBAL block, int count) {
  std::vector<tagVkCode> cells;
  if (block) {
    const tagVkCode* p = static_cast<const tagVkCode*>(GlobalLock(block));
    cells.assign(p, p + count);
    GlobalUnlock(block);
    GlobalFree(block);
  }
  return cells;
}

}  // namespace testsupport
