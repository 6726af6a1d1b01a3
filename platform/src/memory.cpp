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

// Record behind each handle. The handle is this record's address, so it stays the same when data
// moves. locks counts GlobalLock calls not yet undone by GlobalUnlock.
struct Block {
  unsigned char* data;
  SIZE_T size;
  unsigned locks;
  UINT flags;
};

std::mutex g_lock;
// A handle is valid only while its Block is in this set. The set is never deleted, so it outlives
// static destructors.
std::unordered_set<Block*>& liveBlocks() {
  static auto* blocks = new std::unordered_set<Block*>();
  return *blocks;
}
// Maps each block's current data address to its record, for GlobalHandle.
std::unordered_map<const void*, Block*>& byData() {
  static auto* map = new std::unordered_map<const void*, Block*>();
  return *map;
}
std::atomic<int> g_failNext{0};
std::atomic<int> g_failIn{0};  // the allocation that fails, counted from 1; 0 for none

// With g_failIn at 3, the calls see 3, 2, then 1, and that third call fails. A call that does not
// fail here may still use up one of g_failNext's forced failures.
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

// Checks membership before any dereference, so a freed or foreign handle yields nullptr.
Block* find(HGLOBAL mem) {
  auto* b = static_cast<Block*>(mem);
  return liveBlocks().count(b) ? b : nullptr;
}

// Blocks from this size on are mapped memory of their own: they ask for
// huge pages, so that filling a large text costs a fault for every 2 MB
// rather than for every 4 KB.
constexpr SIZE_T kHugeBlock = SIZE_T{4} << 20;
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// Advises only the whole 2 MB pages inside the block: data at 0x10000100 with 4 MB gives
// 0x10200000 to 0x10400000, which is one page.
void adviseHuge(unsigned char* data, SIZE_T bytes) {
  if (!data || bytes < kHugeBlock) return;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Room is never zero bytes, so that every block has an address of its own.
unsigned char* allocBytes(SIZE_T bytes, bool zero) {
  SIZE_T n = bytes ? bytes : 1;
  auto* data = static_cast<unsigned char*>(zero ? std::calloc(n, 1) : std::malloc(n));
  adviseHuge(data, n);
  return data;
}

}  // namespace

extern "C" {

// Rounds half away from zero: 7*3/2 is 10.5, q=(21+1)/2=11, and -7*3/2 gives -11. Returns -1 when
// c is 0 or the magnitude exceeds INT_MAX.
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
  // The record keeps the asked size, so a zero-byte block reports size 0.
  unsigned char* data = allocBytes(bytes, flags & GMEM_ZEROINIT);
  if (!data) return nullptr;
  auto* b = new Block{data, bytes, 0, flags};
  std::lock_guard<std::mutex> g(g_lock);
  liveBlocks().insert(b);
  byData()[data] = b;
  return b;
}

// On any failure the block keeps its old bytes and size.
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  std::lock_guard<std::mutex> g(g_lock);
  Block* b = find(mem);
  if (!b) return nullptr;
  // Only the moveable bit is taken from flags; size and bytes stay as they are.
  if (flags & GMEM_MODIFY) {
    b->flags = (b->flags & ~GMEM_MOVEABLE) | (flags & GMEM_MOVEABLE);
    return mem;
  }
  // A locked fixed block cannot move.
  if (!(b->flags & GMEM_MOVEABLE) && b->locks > 0 && bytes > b->size) return nullptr;
  if (shouldFail()) return nullptr;
  unsigned char* data = static_cast<unsigned char*>(std::realloc(b->data, bytes ? bytes : 1));
  if (!data) return nullptr;
  if (bytes > b->size) adviseHuge(data, bytes);
  // Growing from 10 to 16 bytes with GMEM_ZEROINIT clears bytes 10 to 15.
  if (bytes > b->size && (flags & GMEM_ZEROINIT)) std::memset(data + b->size, 0, bytes - b->size);
  // The old key is erased before the new one is added, so the entry survives when realloc returns
  // the same address.
  byData().erase(b->data);
  b->data = data;
  b->size = bytes;
  byData()[data] = b;
  return mem;
}

LPVOID GlobalLock(HGLOBAL mem) {
  std::lock_guard<std::mutex> g(g_lock);
  Block* b = find(mem);
  if (!b) return nullptr;
  ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  std::lock_guard<std::mutex> g(g_lock);
  Block* b = find(mem);
  // Two locks then one unlock return TRUE; the second unlock returns FALSE.
  if (!b || b->locks == 0) return FALSE;
  --b->locks;
  return b->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  std::lock_guard<std::mutex> g(g_lock);
  Block* b = find(mem);
  return b ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL mem) {
  std::lock_guard<std::mutex> g(g_lock);
  Block* b = find(mem);
  return b ? (b->locks & 0xff) : GMEM_INVALID_HANDLE;
}

// Returns nullptr on success or for a null handle, and returns the handle itself when it is
// unknown.
HGLOBAL GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  std::lock_guard<std::mutex> g(g_lock);
  Block* b = find(mem);
  if (!b) return mem;
  liveBlocks().erase(b);
  byData().erase(b->data);
  std::free(b->data);
  delete b;
  return nullptr;
}

// Only the exact start address that GlobalLock returned is found; a pointer inside the bytes gives
// nullptr.
HGLOBAL GlobalHandle(LPCVOID locked) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = byData().find(locked);
  return it == byData().end() ? nullptr : it->second;
}

// Local and global handles are the same records, so either family works on the other's blocks.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags, bytes); }
HLOCAL LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) { return GlobalReAlloc(mem, bytes, flags); }
LPVOID LocalLock(HLOCAL mem) { return GlobalLock(mem); }
BOOL LocalUnlock(HLOCAL mem) { return GlobalUnlock(mem); }
SIZE_T LocalSize(HLOCAL mem) { return GlobalSize(mem); }
HLOCAL LocalFree(HLOCAL mem) { return GlobalFree(mem); }

void PlatformFailNextAllocations(int count) { g_failNext.store(count > 0 ? count : 0); }

int PlatformFailNthNextAllocation(int n) { return g_failIn.exchange(n > 0 ? n : 0); }

long PlatformLiveBlockCount() {
  std::lock_guard<std::mutex> g(g_lock);
  return static_cast<long>(liveBlocks().size());
}

}  // extern "C"
