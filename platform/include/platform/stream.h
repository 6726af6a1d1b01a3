#pragma once
// Byte streams of the component layer (IStream), a stream on memory, and the
// persistence interface of objects that save themselves into a stream
// (IPersistStreamInit).
#include <string>

#include "platform/com.h"

#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define STG_E_READFAULT ((HRESULT)0x8003001EL)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070L)
#define E_PENDING ((HRESULT)0x8000000AL)

extern "C" {
PLATFORM_API extern const IID IID_IStream;
PLATFORM_API extern const IID IID_IPersistStreamInit;
}

class PLATFORM_API IStream : public IUnknown {
 public:
  // Up to `size` bytes from the position on; *read (when asked) receives how
  // many came (fewer at the end, 0 past it).
  virtual HRESULT Read(void* data, ULONG size, ULONG* read) = 0;
  // Writes at the position, growing the stream as needed.
  virtual HRESULT Write(const void* data, ULONG size, ULONG* written) = 0;
  // Moves the position; a position before the start is refused
  // (STG_E_INVALIDFUNCTION).
  virtual HRESULT Seek(int64_t move, DWORD origin, uint64_t* position) = 0;
  virtual HRESULT SetSize(uint64_t size) = 0;
};

class PLATFORM_API IPersistStreamInit : public IUnknown {
 public:
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  // S_OK when changed since the last save, else S_FALSE.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT GetSizeMax(uint64_t* size) = 0;
  // The object starts afresh: its persisted state takes its defaults.
  virtual HRESULT InitNew() = 0;
};

// A stream on memory holding a copy of `size` bytes of `data` (none when
// null), positioned at its start.  One reference for the caller.
PLATFORM_API HRESULT PlatformCreateMemoryStream(const void* data, size_t size, IStream** stream);
// The whole content of a stream made by PlatformCreateMemoryStream; FALSE
// for any other stream.
PLATFORM_API BOOL PlatformMemoryStreamBytes(IStream* stream, std::string& bytes);
