// Memory files: a CFile on a growing block of memory.
#include <cstdlib>
#include <cstring>

#include "platform/file.h"

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) : m_nGrowBytes(0) { Attach(buffer, size, growBytes); }

CMemFile::~CMemFile() { FreeBuffer(); }

void CMemFile::FreeBuffer() {
  if (m_bAutoDelete) std::free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bAutoDelete = true;
}

void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes) {
  FreeBuffer();
  m_lpBuffer = buffer;
  m_nBufferSize = buffer ? size : 0;
  // A buffer that may not grow is one to read: its bytes are the file.  A
  // growable one starts empty and is written into.
  m_nFileSize = growBytes == 0 ? m_nBufferSize : 0;
  m_nGrowBytes = growBytes;
  m_bAutoDelete = false;
}

BYTE* CMemFile::Detach() {
  BYTE* b = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bAutoDelete = true;
  return b;
}

BOOL CMemFile::Open(LPCSTR, UINT, CFileException* error) {
  // A memory file is open from the start and never names a file.
  if (error) *error = CFileException(CFileException::genericException);
  return FALSE;
}

void CMemFile::Grow(size_t needed) {
  if (needed <= m_nBufferSize) return;
  if (m_nGrowBytes == 0) AfxThrowMemoryException();
  size_t size = m_nBufferSize;
  while (size < needed) {
    size_t add = size / 2 > m_nGrowBytes ? size / 2 : m_nGrowBytes;
    if (size > SIZE_MAX - add) AfxThrowMemoryException();
    size += add;
  }
  BYTE* b;
  if (m_bAutoDelete) {
    b = static_cast<BYTE*>(std::realloc(m_lpBuffer, size));
    if (!b) AfxThrowMemoryException();
  } else {
    // A caller's buffer is copied into one of our own, and left to the caller.
    b = static_cast<BYTE*>(std::malloc(size));
    if (!b) AfxThrowMemoryException();
    if (m_nFileSize) std::memcpy(b, m_lpBuffer, m_nFileSize);
    m_bAutoDelete = true;
  }
  m_lpBuffer = b;
  m_nBufferSize = size;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  if (m_nPosition >= m_nFileSize || count == 0) return 0;
  size_t n = m_nFileSize - m_nPosition;
  if (n > count) n = count;
  std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (m_nPosition > SIZE_MAX - count) AfxThrowMemoryException();
  size_t endPos = m_nPosition + count;
  Grow(endPos);
  // Writing after a seek past the end leaves zeros in the gap.
  if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
  m_nPosition = endPos;
  if (endPos > m_nFileSize) m_nFileSize = endPos;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(m_nPosition)
                                   : from == end      ? static_cast<LONGLONG>(m_nFileSize)
                                                      : -1;
  if (base < 0) AfxThrowFileException(CFileException::badSeek, EINVAL);
  if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
    AfxThrowFileException(CFileException::badSeek, EINVAL);
  m_nPosition = static_cast<size_t>(base + offset);
  return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG length) {
  if (length > SIZE_MAX) AfxThrowMemoryException();
  size_t n = static_cast<size_t>(length);
  Grow(n);
  if (n > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, n - m_nFileSize);
  m_nFileSize = n;
  if (m_nPosition > n) m_nPosition = n;
}

void CMemFile::Close() { FreeBuffer(); }
