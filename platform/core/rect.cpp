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

BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out) return FALSE;
  RECT r{0, 0, 0, 0};
  if (a && b) {
    r.left = a->left > b->left ? a->left : b->left;
    r.top = a->top > b->top ? a->top : b->top;
    r.right = a->right < b->right ? a->right : b->right;
    r.bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
  }
  if (IsRectEmpty(&r)) r = RECT{0, 0, 0, 0};
  *out = r;
  return !IsRectEmpty(out);
}
