// Memory blocks, the error flag and integer helpers of the utility library.
#include <atomic>

#include "ostrel/Ostrel.h"

namespace {
std::atomic<int> g_errorFlag{-1};
}

extern "C" {

LPVOID GlobalGetMem(HGLOBAL* handle, DWORD size, int, int zero) {
  if (!handle) return nullptr;
  *handle = GlobalAlloc(GMEM_MOVEABLE | (zero == 1 ? GMEM_ZEROINIT : 0), size);
  if (!*handle) return nullptr;
  return GlobalLock(*handle);
}

LPVOID GlobalChangeMem(HGLOBAL* handle, DWORD newSize, int reserved, int zero) {
  if (!handle) return nullptr;
  if (!*handle) return GlobalGetMem(handle, newSize, reserved, zero);
  HGLOBAL h = GlobalReAlloc(*handle, newSize, GMEM_MOVEABLE | (zero == 1 ? GMEM_ZEROINIT : 0));
  if (!h) return nullptr;
  *handle = h;
  // Keep one lock: a block the caller holds locked stays locked as often.
  if ((GlobalFlags(h) & 0xff) == 0) return GlobalLock(h);
  LPVOID p = GlobalLock(h);
  GlobalUnlock(h);
  return p;
}

void GlobalFreeMem(HGLOBAL* handle) {
  if (!handle || !*handle) return;
  GlobalFree(*handle);
  *handle = nullptr;
}

void SetErrorFlag(int code) { g_errorFlag.store(code); }
int GetErrorFlag() { return g_errorFlag.load(); }

int CeilDiv(int a, int b) {
  if (a <= 0 || b <= 0) return 0;
  return a / b + (a % b != 0 ? 1 : 0);
}

int GetCeilPowerBy2(int n) {
  int k = 0;
  while (k < 31 && (1u << k) < static_cast<unsigned>(n)) ++k;
  return n >= 1 ? k : 0;
}

}  // extern "C"
