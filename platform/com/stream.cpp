// A stream on memory.
#include "platform/stream.h"

#include <cstring>
#include <new>

extern "C" {
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistStreamInit = {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
}

namespace {

// Holds the whole stream in one std::string. m_position is independent of the size and may point
// past the end.
class MemoryStream : public PlatformComObject<IStream> {
 public:
  std::string m_bytes;
  uint64_t m_position = 0;

  // A short read, including one at or past the end, still copies what there is and returns
  // S_FALSE. With 10 bytes at position 8, asking for 4 copies 2.
  HRESULT Read(void* data, ULONG size, ULONG* read) override {
    if (read) *read = 0;
    if (data == nullptr && size > 0) return E_POINTER;
    ULONG n = 0;
    if (m_position < m_bytes.size()) {
      const uint64_t left = m_bytes.size() - m_position;
      n = static_cast<ULONG>(left < size ? left : size);
      std::memcpy(data, m_bytes.data() + m_position, n);
      m_position += n;
    }
    if (read) *read = n;
    return n == size ? S_OK : S_FALSE;
  }
  // Writing at a position past the end first grows the string, and resize fills the gap with zero
  // bytes.
  HRESULT Write(const void* data, ULONG size, ULONG* written) override {
    if (written) *written = 0;
    if (data == nullptr && size > 0) return E_POINTER;
    try {
      const uint64_t end = m_position + size;
      // Both an oversized end and a failed allocation report STG_E_MEDIUMFULL, with the position
      // and the count written left unchanged.
      if (end > m_bytes.max_size()) return STG_E_MEDIUMFULL;
      if (end > m_bytes.size()) m_bytes.resize(static_cast<size_t>(end));
      if (size > 0) std::memcpy(&m_bytes[static_cast<size_t>(m_position)], data, size);
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    m_position += size;
    if (written) *written = size;
    return S_OK;
  }
  // Any position at or past the end is accepted; only a negative result or an int64 overflow is
  // refused.
  HRESULT Seek(int64_t move, DWORD origin, uint64_t* position) override {
    int64_t base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<int64_t>(m_position); break;
      case STREAM_SEEK_END: base = static_cast<int64_t>(m_bytes.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    if ((move < 0 && base + move < 0) || (move > 0 && base > INT64_MAX - move)) return STG_E_INVALIDFUNCTION;
    m_position = static_cast<uint64_t>(base + move);
    if (position) *position = m_position;
    return S_OK;
  }
  // Resizing leaves the position alone, so shrinking can put it past the end, where Read returns
  // nothing.
  HRESULT SetSize(uint64_t size) override {
    try {
      if (size > m_bytes.max_size()) return STG_E_MEDIUMFULL;
      m_bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IStream; }
};

}  // namespace

// On every failure *stream stays null. A null `data` gives an empty stream whatever `size` says,
// and a half-built stream is disposed of through Release.
HRESULT PlatformCreateMemoryStream(const void* data, size_t size, IStream** stream) {
  if (stream == nullptr) return E_POINTER;
  *stream = nullptr;
  MemoryStream* made = new (std::nothrow) MemoryStream();
  if (made == nullptr) return E_OUTOFMEMORY;
  try {
    if (data != nullptr) made->m_bytes.assign(static_cast<const char*>(data), size);
  } catch (const std::bad_alloc&) {
    made->Release();
    return E_OUTOFMEMORY;
  }
  *stream = made;
  return S_OK;
}

// Recognises only streams made by PlatformCreateMemoryStream and copies all their bytes, whatever
// the current position.
BOOL PlatformMemoryStreamBytes(IStream* stream, std::string& bytes) {
  MemoryStream* memory = dynamic_cast<MemoryStream*>(stream);
  if (memory == nullptr) return FALSE;
  bytes = memory->m_bytes;
  return TRUE;
}
