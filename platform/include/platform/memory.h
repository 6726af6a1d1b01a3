#pragma once
// Movable and fixed global and local memory blocks.  A handle stays valid
// while its block grows; a pointer from GlobalLock is valid until the block is
// unlocked and reallocated.  Local blocks are global blocks under another name.
// A handle is never the address of the bytes, not even for a fixed block:
// reach the bytes through GlobalLock.
#include "platform/windef.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

extern "C" {
PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Resizes a block, keeping its contents; with GMEM_ZEROINIT added bytes read
// as zeros.  Returns the handle (unchanged for a movable block) or 0 on failure,
// in which case the old block is left as it was.
PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
PLATFORM_API LPVOID GlobalLock(HGLOBAL mem);
PLATFORM_API BOOL GlobalUnlock(HGLOBAL mem);
PLATFORM_API SIZE_T GlobalSize(HGLOBAL mem);
PLATFORM_API UINT GlobalFlags(HGLOBAL mem);  // low byte: lock count
// Returns 0 on success, the handle itself when it is not a live block.
PLATFORM_API HGLOBAL GlobalFree(HGLOBAL mem);
PLATFORM_API HGLOBAL GlobalHandle(LPCVOID locked);

PLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
PLATFORM_API HLOCAL LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags);
PLATFORM_API LPVOID LocalLock(HLOCAL mem);
PLATFORM_API BOOL LocalUnlock(HLOCAL mem);
PLATFORM_API SIZE_T LocalSize(HLOCAL mem);
PLATFORM_API HLOCAL LocalFree(HLOCAL mem);

// Test hook: the next `count` allocations or growths of a global or local
// block fail (return 0).  0 switches it off.
PLATFORM_API void PlatformFailNextAllocations(int count);
// Number of live global and local blocks, for leak checks in tests.
PLATFORM_API long PlatformLiveBlockCount();
}
