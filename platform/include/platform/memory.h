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
#define GMEM_INVALID_HANDLE 0x8000  // what GlobalFlags answers for a handle of no live block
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
// Test hook: the n-th allocation or growth of a block from now on fails (1
// for the next one), the others succeed; 0 switches it off.  Returns how many
// allocations were still to come before the armed failure (0 when it was
// spent or none was armed), so a loop knows when an operation ran through.
PLATFORM_API int PlatformFailNthNextAllocation(int n);
// Number of live global and local blocks, for leak checks in tests.
PLATFORM_API long PlatformLiveBlockCount();
}

#ifdef __cplusplus
#include <cstddef>
#include <string>
#include <vector>

// The one owner of a global block: frees it when it goes, also when it is
// still locked.  Move-only; a handle handed out (Release) is the caller's.
class CGlobalBlock {
 public:
  CGlobalBlock() noexcept = default;
  explicit CGlobalBlock(HGLOBAL block) noexcept : m_hBlock(block) {}
  ~CGlobalBlock() { Reset(); }
  CGlobalBlock(const CGlobalBlock&) = delete;
  CGlobalBlock& operator=(const CGlobalBlock&) = delete;
  CGlobalBlock(CGlobalBlock&& other) noexcept : m_hBlock(other.Release()) {}
  CGlobalBlock& operator=(CGlobalBlock&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  HGLOBAL Get() const noexcept { return m_hBlock; }
  explicit operator bool() const noexcept { return m_hBlock != nullptr; }
  // The handle as an out-parameter of a function that hands a block over;
  // a block held before is freed first.
  HGLOBAL& Out() noexcept {
    Reset();
    return m_hBlock;
  }
  // The handle itself, for a function that grows the block in place (and
  // frees what it replaces).
  HGLOBAL& Handle() noexcept { return m_hBlock; }
  // Gives up the block without freeing it.
  HGLOBAL Release() noexcept {
    HGLOBAL block = m_hBlock;
    m_hBlock = nullptr;
    return block;
  }
  void Reset(HGLOBAL block = nullptr) noexcept {
    if (m_hBlock && m_hBlock != block) GlobalFree(m_hBlock);
    m_hBlock = block;
  }

  // The first `length` bytes of the block (no more than it holds), and the
  // block freed; no block gives no bytes.
  std::string TakeBytes(std::size_t length) {
    std::string bytes;
    if (const void* p = m_hBlock ? GlobalLock(m_hBlock) : nullptr) {
      const std::size_t size = GlobalSize(m_hBlock);
      bytes.assign(static_cast<const char*>(p), length < size ? length : size);
      GlobalUnlock(m_hBlock);
    }
    Reset();
    return bytes;
  }
  // The same for `count` items of type T.
  template <typename T>
  std::vector<T> TakeItems(std::size_t count) {
    std::vector<T> items;
    if (const void* p = m_hBlock ? GlobalLock(m_hBlock) : nullptr) {
      const std::size_t size = GlobalSize(m_hBlock) / sizeof(T);
      const T* first = static_cast<const T*>(p);
      items.assign(first, first + (count < size ? count : size));
      GlobalUnlock(m_hBlock);
    }
    Reset();
    return items;
  }

 private:
  HGLOBAL m_hBlock = nullptr;
};

// A lock on a global block for the guard's lifetime.  Get() is null when the
// block could not be locked (or there is none).
template <typename T = void>
class CGlobalLock {
 public:
  explicit CGlobalLock(HGLOBAL block) noexcept
      : m_hBlock(block), m_pData(block ? static_cast<T*>(GlobalLock(block)) : nullptr) {}
  ~CGlobalLock() {
    if (m_pData) GlobalUnlock(m_hBlock);
  }
  CGlobalLock(const CGlobalLock&) = delete;
  CGlobalLock& operator=(const CGlobalLock&) = delete;
  T* Get() const noexcept { return m_pData; }

 private:
  HGLOBAL m_hBlock;
  T* m_pData;
};
#endif
