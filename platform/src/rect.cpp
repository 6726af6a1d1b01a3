// Rectangle helpers of the window system's base types.
#include <cstdint>

#include "platform/windef.h"

namespace {

// 32-bit sum computed on unsigned values, so that it wraps without signed
// overflow.
LONG WrappedSum(LONG a, int b) {
  return static_cast<LONG>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left = WrappedSum(rect->left, dx);
  rect->right = WrappedSum(rect->right, dx);
  rect->top = WrappedSum(rect->top, dy);
  rect->bottom = WrappedSum(rect->bottom, dy);
  return TRUE;
}
