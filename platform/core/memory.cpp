// Global and local memory blocks.  A handle names a block record that owns the
// bytes; growing a block may move its bytes but never changes its handle.
#include "platform/memory.h"

#include <atomic>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

struct Block {
  unsigned char* data;
  SIZE_T size;
  unsigned locks;
  UINT flags;
  SIZE_T mapped;  // the length of the block's own mapping; 0 for a heap block
};

// The live blocks and the map from address to block.  Any thread, under
// g_memoryLock.
std::mutex g_memoryLock;
std::unordered_set<Block*>& liveBlocks() {
  static auto* blocks = new std::unordered_set<Block*>();
  return *blocks;
}
std::unordered_map<const void*, Block*>& byData() {
  static auto* map = new std::unordered_map<const void*, Block*>();
  return *map;
}
// Set by the tests and counted by the allocations on any thread; atomic.
std::atomic<int> g_failNext{0};
std::atomic<int> g_failIn{0};  // the allocation that fails, counted from 1; 0 for none

bool shouldFail() {
  for (int k = g_failIn.load(); k > 0;) {
    if (g_failIn.compare_exchange_weak(k, k - 1)) {
      if (k == 1) return true;
      break;
    }
  }
  int n = g_failNext.load();
  while (n > 0) {
    if (g_failNext.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

Block* find(HGLOBAL mem) {
  auto* b = static_cast<Block*>(mem);
  return liveBlocks().count(b) ? b : nullptr;
}

// Blocks from this size on are mappings of their own, whole huge pages from
// a huge-page boundary on, all of them asked for as huge pages: filling a
// large text costs a fault for every 2 MB rather than for every 4 KB, its
// first and last pages included.
constexpr SIZE_T kHugeBlock = SIZE_T{4} << 20;
constexpr SIZE_T kHugePage = SIZE_T{2} << 20;

// A fresh mapping of at least `bytes`, zero; its length in `mapped`.
unsigned char* mapBytes(SIZE_T bytes, SIZE_T& mapped) {
  const SIZE_T length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  if (length < bytes || length + kHugePage < length) return nullptr;
  void* p = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  // Only the aligned part is kept.
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t start = (at + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  const SIZE_T head = start - at;
  if (head) munmap(p, head);
  if (kHugePage - head) munmap(reinterpret_cast<void*>(start + length), kHugePage - head);
  madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
  mapped = length;
  return reinterpret_cast<unsigned char*>(start);
}

// Room is never zero bytes, so that every block has an address of its own.
unsigned char* allocBytes(SIZE_T bytes, bool zero, SIZE_T& mapped) {
  mapped = 0;
  if (bytes >= kHugeBlock) return mapBytes(bytes, mapped);
  SIZE_T n = bytes ? bytes : 1;
  return static_cast<unsigned char*>(zero ? std::calloc(n, 1) : std::malloc(n));
}

void freeBytes(unsigned char* data, SIZE_T mapped) {
  if (mapped)
    munmap(data, mapped);
  else
    std::free(data);
}

// The bytes of block b resized to `bytes`, kept up to the smaller size; the
// bytes added read as zeros when `zero`.  Null when memory runs out, b as it
// was.  A block stays in its mapping while it fits there and is large.  A
// block that may not move (`pinned`: a locked fixed block, which is never
// grown) keeps its room as it is, whatever its new size.
unsigned char* resizeBytes(Block& b, SIZE_T bytes, bool zero, bool pinned, SIZE_T& mapped) {
  if (pinned && bytes <= b.size) {
    mapped = b.mapped;
    return b.data;
  }
  if (b.mapped && bytes <= b.mapped && bytes >= kHugeBlock) {
    if (bytes > b.size && zero) std::memset(b.data + b.size, 0, bytes - b.size);
    mapped = b.mapped;
    return b.data;
  }
  if (!b.mapped && bytes < kHugeBlock) {
    auto* data = static_cast<unsigned char*>(std::realloc(b.data, bytes ? bytes : 1));
    if (data && bytes > b.size && zero) std::memset(data + b.size, 0, bytes - b.size);
    mapped = 0;
    return data;
  }
  // Between the heap and a mapping of its own: new room, the bytes copied.
  // A fresh mapping is zero already.
  unsigned char* data = allocBytes(bytes, false, mapped);
  if (!data) return nullptr;
  std::memcpy(data, b.data, bytes < b.size ? bytes : b.size);
  if (!mapped && bytes > b.size && zero) std::memset(data + b.size, 0, bytes - b.size);
  freeBytes(b.data, b.mapped);
  return data;
}

}  // namespace

extern "C" {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  long long half = (c > 0 ? c : -static_cast<long long>(c)) / 2;
  bool negative = (p < 0) != (c < 0);
  long long ap = p < 0 ? -p : p;
  long long ac = c < 0 ? -static_cast<long long>(c) : c;
  long long q = (ap + half) / ac;
  if (q > 0x7fffffffLL) return -1;
  return static_cast<int>(negative ? -q : q);
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (shouldFail()) return nullptr;
  SIZE_T mapped = 0;
  unsigned char* data = allocBytes(bytes, flags & GMEM_ZEROINIT, mapped);
  if (!data) return nullptr;
  auto* b = new Block{data, bytes, 0, flags, mapped};
  std::lock_guard<std::mutex> g(g_memoryLock);
  liveBlocks().insert(b);
  byData()[data] = b;
  return b;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  std::lock_guard<std::mutex> g(g_memoryLock);
  Block* b = find(mem);
  if (!b) return nullptr;
  if (flags & GMEM_MODIFY) {
    b->flags = (b->flags & ~GMEM_MOVEABLE) | (flags & GMEM_MOVEABLE);
    return mem;
  }
  // A locked fixed block cannot move.
  if (!(b->flags & GMEM_MOVEABLE) && b->locks > 0 && bytes > b->size) return nullptr;
  if (shouldFail()) return nullptr;
  SIZE_T mapped = 0;
  const bool pinned = !(b->flags & GMEM_MOVEABLE) && b->locks > 0;
  unsigned char* data = resizeBytes(*b, bytes, flags & GMEM_ZEROINIT, pinned, mapped);
  if (!data) return nullptr;
  byData().erase(b->data);
  b->data = data;
  b->size = bytes;
  b->mapped = mapped;
  byData()[data] = b;
  return mem;
}

LPVOID GlobalLock(HGLOBAL mem) {
  std::lock_guard<std::mutex> g(g_memoryLock);
  Block* b = find(mem);
  if (!b) return nullptr;
  ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  std::lock_guard<std::mutex> g(g_memoryLock);
  Block* b = find(mem);
  if (!b || b->locks == 0) return FALSE;
  --b->locks;
  return b->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  std::lock_guard<std::mutex> g(g_memoryLock);
  Block* b = find(mem);
  return b ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL mem) {
  std::lock_guard<std::mutex> g(g_memoryLock);
  Block* b = find(mem);
  return b ? (b->locks & 0xff) : GMEM_INVALID_HANDLE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  std::lock_guard<std::mutex> g(g_memoryLock);
  Block* b = find(mem);
  if (!b) return mem;
  liveBlocks().erase(b);
  byData().erase(b->data);
  freeBytes(b->data, b->mapped);
  delete b;
  return nullptr;
}

HGLOBAL GlobalHandle(LPCVOID locked) {
  std::lock_guard<std::mutex> g(g_memoryLock);
  auto it = byData().find(locked);
  return it == byData().end() ? nullptr : it->second;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags, bytes); }
HLOCAL LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) { return GlobalReAlloc(mem, bytes, flags); }
LPVOID LocalLock(HLOCAL mem) { return GlobalLock(mem); }
BOOL LocalUnlock(HLOCAL mem) { return GlobalUnlock(mem); }
SIZE_T LocalSize(HLOCAL mem) { return GlobalSize(mem); }
HLOCAL LocalFree(HLOCAL mem) { return GlobalFree(mem); }

void PlatformFailNextAllocations(int count) { g_failNext.store(count > 0 ? count : 0); }

int PlatformFailNthNextAllocation(int n) { return g_failIn.exchange(n > 0 ? n : 0); }

long PlatformLiveBlockCount() {
  std::lock_guard<std::mutex> g(g_memoryLock);
  return static_cast<long>(liveBlocks().size());
}

}  // extern "C"
