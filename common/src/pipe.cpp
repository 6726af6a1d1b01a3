// The shared-memory pipe on the platform's named mutex and mappings.
#include "pellax/pipe.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/msgbox.h"
#include "platform/sync.h"

namespace {

// The stored count as far as it can be trusted: another process writes it.
int clampCount(const volatile LONG* count) {
  LONG n = *count;
  return n < 0 ? 0 : n > PIPE_DATA_SIZE ? PIPE_DATA_SIZE : static_cast<int>(n);
}

}  // namespace

CPipe::CPipe(BOOL bCreate, LPCSTR name) {
  if (!name || !*name) return;
  std::string n = name;
  std::string mutexName = "~QEMUTEX" + n, dataName = "~QEMAPDATA" + n, lengthName = "~QEDATALENGTH" + n;
  if (bCreate) {
    m_hMutex = CreateMutexA(nullptr, FALSE, mutexName.c_str());
    if (!m_hMutex) return;
    m_hMapData = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, PIPE_DATA_SIZE, dataName.c_str());
    m_hMapLength =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG), lengthName.c_str());
    void* count =
        (m_hMapData && m_hMapLength) ? MapViewOfFile(m_hMapLength, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG)) : nullptr;
    if (!count) {  // a creating side without its mappings is inert
      Release();
      return;
    }
    *static_cast<volatile LONG*>(count) = 0;
    UnmapViewOfFile(count);
    return;
  }
  m_hMutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, mutexName.c_str());
  if (!m_hMutex) return;
  m_hMapData = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, dataName.c_str());
  if (m_hMapData) m_hMapLength = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, lengthName.c_str());
  if (!m_hMapLength) Release();
}

CPipe::~CPipe() { Release(); }

void CPipe::Release() {
  if (m_hMapData) CloseHandle(m_hMapData);
  if (m_hMapLength) CloseHandle(m_hMapLength);
  if (m_hMutex) CloseHandle(m_hMutex);
  m_hMapData = m_hMapLength = m_hMutex = nullptr;
}

void CPipe::BeginUse() {
  if (!m_hMutex) return;
  if (WaitForSingleObject(m_hMutex, INFINITE) != WAIT_ABANDONED) return;
  // The last holder died inside its access: what it left in the count may be
  // anything, so bring it back within the region.
  if (void* view = MapViewOfFile(m_hMapLength, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG))) {
    auto* count = static_cast<volatile LONG*>(view);
    *count = clampCount(count);
    UnmapViewOfFile(view);
  }
}

void CPipe::EndUse() {
  if (m_hMutex) ReleaseMutex(m_hMutex);
}

int CPipe::WritePipe(const void* data, int size) {
  if (!m_hMutex || !data || size < 0) return 0;
  void* view = MapViewOfFile(m_hMapLength, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG));
  if (!view) return 0;
  auto* count = static_cast<volatile LONG*>(view);
  int n = clampCount(count);
  if (size > PIPE_DATA_SIZE - n) {  // the queue has no room for it
    UnmapViewOfFile(view);
    return 0;
  }
  // The whole region or nothing: a mapping of the name made smaller by
  // someone else is used as it is, and must not be written past its end.
  void* region = MapViewOfFile(m_hMapData, FILE_MAP_ALL_ACCESS, 0, 0, PIPE_DATA_SIZE);
  if (!region) {
    char text[128];
    std::snprintf(text, sizeof text, "err:%d handle %d, pos:%d size:%d", static_cast<int>(GetLastError()),
                  PlatformHandleNumber(m_hMapData), n, size);
    MessageBoxA(nullptr, text, nullptr, MB_OK);
    UnmapViewOfFile(view);
    return 0;
  }
  std::memcpy(static_cast<BYTE*>(region) + n, data, static_cast<size_t>(size));
  *count = n + size;
  UnmapViewOfFile(region);
  UnmapViewOfFile(view);
  return 1;
}

int CPipe::GetDataSize() {
  if (!m_hMutex) return 0;
  void* view = MapViewOfFile(m_hMapLength, FILE_MAP_READ, 0, 0, sizeof(LONG));
  if (!view) return 0;
  int n = clampCount(static_cast<volatile LONG*>(view));
  UnmapViewOfFile(view);
  return n;
}

int CPipe::ReadPipe(void* dest, int maximum) {
  if (!m_hMutex || !dest || maximum < 0) return 0;
  void* view = MapViewOfFile(m_hMapLength, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG));
  if (!view) return 0;
  auto* count = static_cast<volatile LONG*>(view);
  int n = clampCount(count);
  int r = maximum < n ? maximum : n;
  void* region = MapViewOfFile(m_hMapData, FILE_MAP_ALL_ACCESS, 0, 0, PIPE_DATA_SIZE);
  if (!region) {
    UnmapViewOfFile(view);
    return 0;
  }
  auto* bytes = static_cast<BYTE*>(region);
  std::memcpy(dest, bytes, static_cast<size_t>(r));
  *count = n - r;
  std::memmove(bytes, bytes + r, static_cast<size_t>(n - r));
  UnmapViewOfFile(region);
  UnmapViewOfFile(view);
  return r;
}
