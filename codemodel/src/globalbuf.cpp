// Growing a movable global memory block in granules.
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/exception.h"
#include "zentor/VkGlobal.h"

namespace {

// Bytes for `count` elements, or 0 when that many cannot be addressed.
SIZE_T BytesFor(int64_t count, int elementSize) {
  if (count <= 0 || count > INT_MAX) return 0;
  return static_cast<SIZE_T>(count) * static_cast<SIZE_T>(elementSize);
}

}  // namespace

int VkGlobalSetBufferSize(HGLOBAL& block, LPVOID& locked, int& capacity, int& granule,
                          int needed, int granuleHint, int elementSize, int exact) {
  if (elementSize < 1) elementSize = 1;

  // The caller's record of the block, never more than the block really holds.
  int held = capacity < 0 ? 0 : capacity;
  if (block) {
    SIZE_T real = GlobalSize(block) / static_cast<SIZE_T>(elementSize);
    if (real < static_cast<SIZE_T>(held)) held = static_cast<int>(real);
  }

  int64_t want = needed;
  if ((!block || held < needed) && !exact && needed >= 0) {
    if (granuleHint <= 0) granuleHint = granule > VKGLOBAL_GRANULE ? granule : VKGLOBAL_GRANULE;
    // Always one granule more than asked.
    want = static_cast<int64_t>(granuleHint) * (needed / granuleHint + 1);
  }

  if (exact && needed <= 0) {
    if (block) {
      GlobalUnlock(block);
      GlobalFree(block);
    }
    block = nullptr;
    locked = nullptr;
    capacity = 0;
    granule = granuleHint;
    return 1;
  }
  // A negative size without the exact flag asks for nothing sensible.
  if (needed < 0) return 0;

  if (!block) {
    SIZE_T bytes = BytesFor(want, elementSize);
    HGLOBAL fresh = bytes ? GlobalAlloc(GHND, bytes) : nullptr;
    LPVOID p = fresh ? GlobalLock(fresh) : nullptr;
    if (!p) {
      if (fresh) GlobalFree(fresh);
      block = nullptr;
      locked = nullptr;
      AfxThrowMemoryException();
    }
    block = fresh;
    locked = p;
    capacity = static_cast<int>(want);
    granule = granuleHint;
    return 1;
  }

  if (!exact && held >= needed) return 1;

  // Reallocate.  When memory runs out the old block stays as it was, locked
  // again, so that the caller's record and its text stay intact.
  SIZE_T bytes = BytesFor(want, elementSize);
  GlobalUnlock(block);
  HGLOBAL grown = bytes ? GlobalReAlloc(block, bytes, GMEM_MOVEABLE) : nullptr;
  LPVOID p = grown ? GlobalLock(grown) : nullptr;
  if (!p) {
    locked = GlobalLock(block);
    AfxThrowMemoryException();
  }
  if (want > held) {
    SIZE_T from = static_cast<SIZE_T>(held) * static_cast<SIZE_T>(elementSize);
    std::memset(static_cast<char*>(p) + from, 0, bytes - from);
  }
  block = grown;
  locked = p;
  capacity = static_cast<int>(want);
  granule = granuleHint;
  return 1;
}
