// Growing write buffers, numbered, each a movable global block.
#include <cstring>
#include <map>
#include <mutex>

#include "ostrel/Ostrel.h"

namespace {

struct WriteBuffer {
  HGLOBAL block;
  SIZE_T used;
  bool spoiled;  // a write failed: the bytes are no longer the caller's
};

std::mutex g_lock;
std::map<WORD, WriteBuffer>& buffers() {
  static auto* b = new std::map<WORD, WriteBuffer>();
  return *b;
}
WORD g_last = 0;

BOOL append(WORD number, const void* data, SIZE_T count) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = buffers().find(number);
  if (it == buffers().end()) return FALSE;
  WriteBuffer& b = it->second;
  if (b.spoiled) return FALSE;
  if (count == 0) return TRUE;
  if (!data || count > SIZE_MAX / 2 - b.used) {
    b.spoiled = true;
    return FALSE;
  }
  SIZE_T size = GlobalSize(b.block);
  if (b.used + count > size) {
    SIZE_T want = size ? size : 64;
    while (want < b.used + count) want *= 2;
    if (!GlobalReAlloc(b.block, want, GMEM_MOVEABLE)) {
      b.spoiled = true;
      return FALSE;
    }
  }
  auto* p = static_cast<unsigned char*>(GlobalLock(b.block));
  std::memcpy(p + b.used, data, count);
  GlobalUnlock(b.block);
  b.used += count;
  return TRUE;
}

}  // namespace

extern "C" {

WORD AllocBuff(int, DWORD initialSize) {
  std::lock_guard<std::mutex> g(g_lock);
  if (buffers().size() >= 0xFFFF) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, initialSize ? initialSize : 64);
  if (!block) return 0;
  // The next free number after the last one given, never 0.
  do {
    ++g_last;
  } while (g_last == 0 || buffers().count(g_last));
  buffers()[g_last] = WriteBuffer{block, 0, false};
  return g_last;
}

BOOL WriteShort(WORD number, short value) {
  auto v = static_cast<WORD>(value);
  unsigned char b[2] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)};
  return append(number, b, 2);
}

BOOL WriteLong(WORD number, LONG value) {
  auto v = static_cast<DWORD>(value);
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  return append(number, b, 4);
}

BOOL WriteBuff(WORD number, LPCVOID data, DWORD count) { return append(number, data, count); }

BOOL FreeBuff(WORD number, HGLOBAL* handle) {
  WriteBuffer b;
  {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = buffers().find(number);
    if (it == buffers().end()) {
      if (handle) *handle = nullptr;
      return FALSE;
    }
    b = it->second;
    buffers().erase(it);
  }
  if (b.spoiled || !handle) {
    GlobalFree(b.block);
    if (handle) *handle = nullptr;
    return FALSE;
  }
  // The block holds exactly the written bytes; shrinking never fails for
  // want of memory, but a failure still leaves a sound block behind.
  if (!GlobalReAlloc(b.block, b.used, GMEM_MOVEABLE)) {
    GlobalFree(b.block);
    *handle = nullptr;
    return FALSE;
  }
  GlobalLock(b.block);
  *handle = b.block;
  return TRUE;
}

}  // extern "C"
