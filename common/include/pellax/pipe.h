#pragma once
// A byte queue that processes share through named objects: one side creates
// the pipe under a name, the others open it by that name.  Writers append at
// the back, readers take from the front; callers bracket each access with
// BeginUse and EndUse, which take and release the pipe's named mutex (the
// data operations do not take it themselves).
//
// A pipe named N is the mutex "~QEMUTEX"N, the data mapping "~QEMAPDATA"N of
// 524288 bytes (the queued bytes at its start, oldest first) and the count
// mapping "~QEDATALENGTH"N (a 32-bit count of queued bytes).  A pipe whose
// setting up failed (no such pipe, an empty or unusable name, a mapping that
// cannot be made) is inert: the data operations return 0, BeginUse and
// EndUse do nothing.
#include "pellax/export.h"
#include "platform/windef.h"

// Bytes the data mapping holds.
#define PIPE_DATA_SIZE 0x80000

class PELLAX_API CPipe {
 public:
  // Non-zero create makes the pipe (emptying the queue of one that exists);
  // 0 opens an existing one.
  CPipe(BOOL bCreate, LPCSTR name);
  ~CPipe();
  CPipe(const CPipe&) = delete;
  CPipe& operator=(const CPipe&) = delete;

  // Waits without time limit for the mutex.  When its holder died holding
  // it, the pipe is made usable again: the stored count is brought back
  // within 0..PIPE_DATA_SIZE.
  void BeginUse();
  void EndUse();
  // 1 when the bytes were appended; 0 (the queue unchanged) for a null
  // pointer, a negative size or one that would carry the queue past
  // PIPE_DATA_SIZE bytes.  When the data cannot be mapped a box says so.
  int WritePipe(const void* data, int size);
  // The number of queued bytes, 0 when it cannot be read.
  int GetDataSize();
  // Takes up to maximum bytes from the front into dest; the number taken.
  int ReadPipe(void* dest, int maximum);

 private:
  PELLAX_LOCAL void Release();

  HANDLE m_hMapData = nullptr;
  HANDLE m_hMapLength = nullptr;
  HANDLE m_hMutex = nullptr;
};
