// The cache file: a read-only reader with a least-recently-used block cache.
#include "pellax/cachefile.h"

#include <cstring>
#include <string>

#include "ostrel/Ostrel.h"
#include "platform/codepage.h"
#include "platform/memory.h"

namespace {

// Every block is at least 8 bytes, so a value of up to 4 bytes read by ReadLittle crosses at most
// one block boundary.
constexpr int kMinBlock = 8;

// Copies text into dest of `size` bytes with the terminator, cut before a
// double-byte character that would not fit whole.
void copyCut(const std::string& text, LPSTR dest, UINT size) {
  if (!dest || size == 0) return;
  size_t n = 0;
  while (n < text.size()) {
    // A lead byte followed by another byte moves two bytes at once; a lead byte that ends the text
    // moves alone.
    size_t step = (IsDBCSLeadByte(static_cast<BYTE>(text[n])) && n + 1 < text.size()) ? 2 : 1;
    // size - 1 keeps room for the terminator. With size 4 and "ab" followed by a double-byte
    // character, n stops at 2 because 2 + 2 > 3, giving "ab".
    if (n + step > size - 1) break;
    n += step;
  }
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

}  // namespace

// ---------------------------------------------------------------- set-up

CCacheFile::CCacheFile(int totalSize, int bufferCount) {
  AllocBuffer(totalSize, bufferCount, kMinBlock);
  SetFileParam();
  SetInitPos(0);
}

CCacheFile::CCacheFile(int hFile, int totalSize, int bufferCount) {
  AllocBuffer(totalSize, bufferCount, kMinBlock);
  SetFileParam();
  SetInitPos(0);
  // With no descriptor the object keeps no file and reads as an empty file.
  if (hFile == CFile::hFileNull) return;
  try {
    m_pFile = new CFile(hFile);
    SetFileParam();
    ULONGLONG pos = m_pFile->GetPosition();
    // Reading starts where the descriptor already stands, clamped to the length, so a position
    // past the end reads as the end.
    SetInitPos(pos < m_nLength ? pos : m_nLength);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the file object and the buffers are
    // released here before rethrowing.
    DropFile(false);
    FreeBuffer();
    throw;
  }
}

CCacheFile::CCacheFile(LPCSTR path, UINT openFlags, int totalSize, int bufferCount) {
  AllocBuffer(totalSize, bufferCount, kMinBlock);
  try {
    ModifyOpenFlag(openFlags);
    m_pFile = new CFile(path, openFlags);
    SetFileParam();
  } catch (...) {
    DropFile(false);
    FreeBuffer();
    throw;
  }
  SetInitPos(0);
}

CCacheFile::~CCacheFile() {
  DropFile(false);
  FreeBuffer();
}

void CCacheFile::AllocBuffer(int totalSize, int bufferCount, int minBlock) {
  if (bufferCount < 1) bufferCount = 1;
  if (totalSize < 1) totalSize = 1;
  // Each buffer is one power-of-two block no smaller than the share totalSize / bufferCount,
  // rounded up; 10000 bytes over 4 buffers gives 2500, so blocks of 4096 bytes (a shift of 12).
  int k = GetCeilPowerBy2(CeilDiv(totalSize, bufferCount));
  if ((ULONGLONG{1} << k) < static_cast<ULONGLONG>(minBlock)) k = GetCeilPowerBy2(minBlock);
  m_nBlockShift = k;
  m_nBlockSize = ULONGLONG{1} << k;
  // A position splits into block (position >> shift) and offset (position & mask); with 4096-byte
  // blocks, position 5000 is block 1, offset 904.
  m_nBlockMask = m_nBlockSize - 1;
  m_nBufferCount = bufferCount;
  try {
    // Value-initialised to null, so FreeBuffer skips buffers not yet allocated if a later step
    // fails.
    m_ppBuffer = new BYTE*[bufferCount]();
    m_pHeldBlock = new LONGLONG[bufferCount];
    m_pAge = new int[bufferCount];
  } catch (const std::bad_alloc&) {
    FreeBuffer();
    AfxThrowMemoryException();
  }
  for (int i = 0; i < bufferCount; ++i) {
    // Each buffer is a fixed block locked for its pointer; FreeBuffer finds the handle back
    // through GlobalHandle.
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(m_nBlockSize));
    m_ppBuffer[i] = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
    if (!m_ppBuffer[i]) {
      if (h) GlobalFree(h);
      FreeBuffer();
      AfxThrowMemoryException();
    }
  }
  ClearBuffer();
}

void CCacheFile::FreeBuffer() {
  if (m_ppBuffer) {
    for (int i = 0; i < m_nBufferCount; ++i) {
      if (!m_ppBuffer[i]) continue;
      HGLOBAL h = GlobalHandle(m_ppBuffer[i]);
      GlobalUnlock(h);
      GlobalFree(h);
    }
  }
  delete[] m_ppBuffer;
  delete[] m_pHeldBlock;
  delete[] m_pAge;
  m_ppBuffer = nullptr;
  m_pHeldBlock = nullptr;
  m_pAge = nullptr;
  m_nBufferCount = 0;
}

void CCacheFile::ClearBuffer() {
  for (int i = 0; i < m_nBufferCount; ++i) {
    // -1 marks a buffer that holds no block, so BlockInBuffer never matches it and GetFreeBuffer
    // picks it first.
    m_pHeldBlock[i] = -1;
    m_pAge[i] = 0;
  }
  m_nCurBuffer = -1;
}

void CCacheFile::ModifyOpenFlag(UINT& openFlags) {
  // readOnly | typeText becomes readOnly | typeBinary | shareDenyWrite; the file is always read as
  // raw bytes.
  openFlags = (openFlags & ~static_cast<UINT>(CFile::typeText)) | CFile::typeBinary | CFile::shareDenyWrite;
}

// Length, block count and last-block bytes; without a file, those of an
// empty file.
void CCacheFile::SetFileParam() {
  m_nLength = m_pFile ? m_pFile->GetLength() : 0;
  // With 4096-byte blocks, length 10000 gives 3 blocks and 1808 last-block bytes. Length 8192
  // gives 2 blocks with a full last block. Length 0 gives 0 blocks, with the last-block bytes set
  // to the block size.
  m_nBlockCount = (m_nLength >> m_nBlockShift) + ((m_nLength & m_nBlockMask) ? 1 : 0);
  m_nLastBlockBytes = m_nLength & m_nBlockMask;
  if (m_nLastBlockBytes == 0) m_nLastBlockBytes = m_nBlockSize;
}

void CCacheFile::SetInitPos(ULONGLONG position) {
  // The current buffer becomes unknown and is looked up on the next read.
  m_nCurBlock = static_cast<LONGLONG>(position >> m_nBlockShift);
  m_nOffset = position & m_nBlockMask;
  m_nCurBuffer = -1;
}

void CCacheFile::SetBlock(LONGLONG block) {
  if (block != m_nCurBlock) m_nCurBuffer = -1;
  m_nCurBlock = block;
}

// Deletes the file object after closing it (close) or aborting it; an
// attached descriptor is let go, never closed.  The object then reads as an
// empty file.
void CCacheFile::DropFile(bool close) {
  CFile* file = m_pFile;
  // Cleared before closing, so the object already counts as fileless if Close or Abort throws.
  m_pFile = nullptr;
  if (file) {
    try {
      // A descriptor the object does not own has its handle cleared, so deleting the object leaves
      // it open.
      if (!file->m_bCloseOnDelete)
        file->m_hFile = CFile::hFileNull;
      else if (close)
        file->Close();
      else
        file->Abort();
    } catch (...) {
      // Even when closing throws, the object is deleted and the state reset to an empty file
      // before the exception goes on.
      delete file;
      if (m_ppBuffer) ClearBuffer();
      SetFileParam();
      SetInitPos(0);
      throw;
    }
    delete file;
  }
  if (m_ppBuffer) ClearBuffer();
  SetFileParam();
  SetInitPos(0);
}

// ---------------------------------------------------------------- the cache

// Every buffer younger than this one grows older by one; this one becomes
// the youngest.
void CCacheFile::MakeYoungest(int buffer) {
  // Age 0 is youngest. With ages 0, 1, 2, making buffer 2 youngest gives 1, 2, 0; buffers older
  // than it keep their age.
  int age = m_pAge[buffer];
  for (int i = 0; i < m_nBufferCount; ++i)
    if (i != buffer && m_pAge[i] < age) ++m_pAge[i];
  m_pAge[buffer] = 0;
}

int CCacheFile::BlockInBuffer(LONGLONG block) const {
  for (int i = 0; i < m_nBufferCount; ++i)
    if (m_pHeldBlock[i] == block) return i;
  return -1;
}

// Returns 1 with the first buffer that holds no block; otherwise 0 with the oldest (largest age,
// the lowest index on ties).
int CCacheFile::GetFreeBuffer(int& index) const {
  int oldest = 0;
  for (int i = 0; i < m_nBufferCount; ++i) {
    if (m_pHeldBlock[i] == -1) {
      index = i;
      return 1;
    }
    if (m_pAge[i] > m_pAge[oldest]) oldest = i;
  }
  index = oldest;
  return 0;
}

int CCacheFile::GetBufferIndexForBlock(LONGLONG block) {
  int i = BlockInBuffer(block);
  if (i >= 0) return i;
  // A full buffer is reused; if it was the current one, that shortcut is dropped so no read takes
  // it for the old block.
  if (!GetFreeBuffer(i)) {
    Touch(i);
    if (m_nCurBuffer == i) m_nCurBuffer = -1;
  }
  // Unlike MakeYoungest, every other buffer ages by one here, not only the younger ones.
  m_pAge[i] = 0;
  for (int j = 0; j < m_nBufferCount; ++j)
    if (j != i) ++m_pAge[j];
  ReadDataToBuffer(i, block);
  return i;
}

void CCacheFile::ReadDataToBuffer(int buffer, LONGLONG block) {
  // Marked empty first, so a Seek or Read that throws leaves no buffer claiming a block it does
  // not hold.
  m_pHeldBlock[buffer] = -1;
  ULONGLONG start = static_cast<ULONGLONG>(block) << m_nBlockShift;
  // Only the last block can be short; the others are read whole.
  ULONGLONG want = static_cast<ULONGLONG>(block) + 1 == m_nBlockCount ? m_nLastBlockBytes : m_nBlockSize;
  m_pFile->Seek(static_cast<LONGLONG>(start), CFile::begin);
  UINT got = m_pFile->Read(m_ppBuffer[buffer], static_cast<UINT>(want));
  if (got < want) {
    // The file is shorter than when it was attached: never hand out older
    // bytes of the buffer as if they were the file's.
    if (m_nCurBuffer == buffer) m_nCurBuffer = -1;
    AfxThrowFileException(CFileException::endOfFile, -1, m_pFile->GetFilePath().c_str());
  }
  m_pHeldBlock[buffer] = block;
}

int CCacheFile::CheckDataInBuffer(int buffer, ULONGLONG start, ULONGLONG count, BYTE byte) const {
  // The hit is returned as an index from the buffer's start, not from `start`; for example, a zero
  // at start 3 plus 2 gives 5.
  const void* hit = std::memchr(m_ppBuffer[buffer] + start, byte, static_cast<size_t>(count));
  return hit ? static_cast<int>(static_cast<const BYTE*>(hit) - m_ppBuffer[buffer]) : -1;
}

// The buffer holding the current block, looked up when not known yet.
int CCacheFile::CurrentBuffer() {
  // Looked up again when unknown or when the buffer has since been given to another block.
  if (m_nCurBuffer < 0 || m_pHeldBlock[m_nCurBuffer] != m_nCurBlock) m_nCurBuffer = GetBufferIndexForBlock(m_nCurBlock);
  return m_nCurBuffer;
}

// ---------------------------------------------------------------- file operations

BOOL CCacheFile::Open(LPCSTR path, UINT openFlags, CFileException* error) {
  // Refused while a file is held; Close or Abort must come first.
  if (m_pFile) return FALSE;
  ModifyOpenFlag(openFlags);
  auto* file = new CFile();
  if (!file->Open(path, openFlags, error)) {
    delete file;
    return FALSE;
  }
  m_pFile = file;
  try {
    SetFileParam();
  } catch (...) {
    DropFile(false);
    throw;
  }
  SetInitPos(0);
  ClearBuffer();
  return TRUE;
}

void CCacheFile::Abort() { DropFile(false); }

void CCacheFile::Close() { DropFile(true); }

int CCacheFile::GetFileHandle() {
  if (!m_pFile) return CFile::hFileNull;
  // The underlying file is moved to the cache's position, so a caller using the handle goes on
  // from there.
  m_pFile->Seek(static_cast<LONGLONG>(Position()), CFile::begin);
  return m_pFile->m_hFile;
}

UINT CCacheFile::Read(void* buffer, UINT count, int advance) {
  ULONGLONG pos = Position();
  if (pos >= m_nLength || !buffer) return 0;
  // Length 100, position 90, count 20: only 10 bytes are read.
  if (count > m_nLength - pos) count = static_cast<UINT>(m_nLength - pos);
  if (count == 0) return 0;
  auto* out = static_cast<BYTE*>(buffer);
  LONGLONG block = m_nCurBlock;
  ULONGLONG off = m_nOffset;
  int buf = CurrentBuffer();
  ULONGLONG remaining = count;
  // Copies block tails while the rest runs past the block's end. With 8-byte blocks, offset 6 and
  // 10 bytes: first 2, then 8 more, which fit the next block exactly and leave the loop.
  while (off + remaining > m_nBlockSize) {
    ULONGLONG chunk = m_nBlockSize - off;
    Touch(buf);
    std::memcpy(out, m_ppBuffer[buf] + off, static_cast<size_t>(chunk));
    out += chunk;
    remaining -= chunk;
    ++block;
    off = 0;
    buf = GetBufferIndexForBlock(block);
  }
  Touch(buf);
  const BYTE* src = m_ppBuffer[buf] + off;
  if (remaining <= 8) {  // the common small read, without a call
    for (ULONGLONG i = 0; i < remaining; ++i) out[i] = src[i];
  } else {
    std::memcpy(out, src, static_cast<size_t>(remaining));
  }
  off += remaining;
  // Without `advance`, the position and the known current buffer stay as they were.
  if (advance) {
    // Ending exactly at a block's end moves to offset 0 of the next block, keeping the offset
    // below the block size.
    if (off == m_nBlockSize) {
      ++block;
      off = 0;
      buf = -1;
    }
    m_nCurBlock = block;
    m_nOffset = off;
    m_nCurBuffer = buf;
  }
  return count;
}

UINT CCacheFile::ReadHuge(void* buffer, DWORD count, int advance) { return Read(buffer, count, advance); }

BYTE CCacheFile::ReadByte(int* ok, int advance) { return static_cast<BYTE>(ReadLittle(1, ok, advance)); }

WORD CCacheFile::ReadWord(int* ok, int advance) { return static_cast<WORD>(ReadLittle(2, ok, advance)); }

DWORD CCacheFile::ReadDword(int* ok, int advance) { return ReadLittle(4, ok, advance); }

// A little-endian value of 1, 2 or 4 bytes; with the minimum block of 8 it
// spans at most two blocks.
DWORD CCacheFile::ReadLittle(int bytes, int* ok, int advance) {
  ULONGLONG pos = Position();
  // Too few bytes left: `ok` is set to 0 and the position does not move.
  if (pos >= m_nLength || m_nLength - pos < static_cast<ULONGLONG>(bytes)) {
    if (ok) *ok = 0;
    return 0;
  }
  int buf = CurrentBuffer();
  Touch(buf);
  const BYTE* p = m_ppBuffer[buf] + m_nOffset;
  DWORD value = 0;
  ULONGLONG here = m_nBlockSize - m_nOffset;
  if (here >= static_cast<ULONGLONG>(bytes)) {
    // Built from the highest byte down, so bytes 0x34, 0x12 give 0x1234.
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    if (advance) {
      m_nOffset += static_cast<ULONGLONG>(bytes);
      if (m_nOffset == m_nBlockSize) {
        m_nOffset = 0;
        ++m_nCurBlock;
        m_nCurBuffer = -1;
      }
    }
  } else {
    // Split value: with 8-byte blocks, offset 6 and 4 bytes, 2 come from here and 2 from the next
    // block. Advancing leaves offset 2 in that block.
    int first = static_cast<int>(here);
    BYTE raw[4];
    std::memcpy(raw, p, static_cast<size_t>(first));
    int next = GetBufferIndexForBlock(m_nCurBlock + 1);
    Touch(next);
    std::memcpy(raw + first, m_ppBuffer[next], static_cast<size_t>(bytes - first));
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | raw[i];
    if (advance) {
      ++m_nCurBlock;
      m_nOffset = static_cast<ULONGLONG>(bytes - first);
      m_nCurBuffer = next;
    }
  }
  if (ok) *ok = 1;
  return value;
}

// Does not move the position, and gives 0 at the end of the file.
BYTE CCacheFile::ReadByteForSureWithoutMove() {
  if (Position() >= m_nLength) return 0;
  return m_ppBuffer[CurrentBuffer()][m_nOffset];
}

int CCacheFile::ReadString(LPSTR dest, int maxCount, int advance) {
  if (!dest) return 0;
  ULONGLONG pos = Position();
  LONGLONG left = pos >= m_nLength ? 0 : static_cast<LONGLONG>(m_nLength - pos);
  // maxCount of 0 or less, or the end of the file, gives an empty string.
  LONGLONG remaining = maxCount < left ? maxCount : left;
  if (remaining <= 0) {
    dest[0] = '\0';
    return 0;
  }
  LONGLONG block = m_nCurBlock;
  ULONGLONG off = m_nOffset;
  int buf = CurrentBuffer();
  int copied = 0;
  bool found = false;
  for (;;) {
    ULONGLONG room = m_nBlockSize - off;
    ULONGLONG chunk = static_cast<ULONGLONG>(remaining) < room ? static_cast<ULONGLONG>(remaining) : room;
    // Searches only this block's part of the remaining range.
    int nul = CheckDataInBuffer(buf, off, chunk, 0);
    Touch(buf);
    if (nul >= 0) {
      // The terminator is copied and passed over, but `copied` does not count it.
      ULONGLONG g = static_cast<ULONGLONG>(nul) - off;
      std::memcpy(dest + copied, m_ppBuffer[buf] + off, static_cast<size_t>(g + 1));
      copied += static_cast<int>(g);
      off += g + 1;
      found = true;
      break;
    }
    std::memcpy(dest + copied, m_ppBuffer[buf] + off, static_cast<size_t>(chunk));
    copied += static_cast<int>(chunk);
    remaining -= static_cast<LONGLONG>(chunk);
    off += chunk;
    // Stopping at maxCount bytes without a terminator writes one after them, so `dest` must hold
    // maxCount + 1 bytes.
    if (remaining == 0) break;
    ++block;
    off = 0;
    buf = GetBufferIndexForBlock(block);
  }
  if (!found) dest[copied] = '\0';
  if (advance) {
    if (off == m_nBlockSize) {
      ++block;
      off = 0;
      buf = -1;
    }
    m_nCurBlock = block;
    m_nOffset = off;
    m_nCurBuffer = buf;
  }
  return copied;
}

int CCacheFile::ReadUntil(void*, int, int, LONGLONG, int) { return 0; }

// ---------------------------------------------------------------- positions

LONGLONG CCacheFile::Seek(LONGLONG offset, UINT origin) {
  LONGLONG base;
  switch (origin) {
    case CFile::begin:
      base = 0;
      break;
    case CFile::current:
      base = static_cast<LONGLONG>(Position());
      break;
    case CFile::end:
      base = static_cast<LONGLONG>(m_nLength);
      break;
    default:
      return -1;
  }
  LONGLONG target = 0;
  // The target must lie in 0 to the length, inclusive; seeking to the length is allowed. An
  // overflowing sum throws like an out-of-range target.
  if (__builtin_add_overflow(base, offset, &target) || target < 0 || static_cast<ULONGLONG>(target) > m_nLength)
    AfxThrowFileException(CFileException::badSeek, -1, nullptr);
  // With 4096-byte blocks, target 5000 is block 1, offset 904.
  SetBlock(target >> m_nBlockShift);
  m_nOffset = static_cast<ULONGLONG>(target) & m_nBlockMask;
  return target;
}

void CCacheFile::SeekToBegin() {
  SetBlock(0);
  m_nOffset = 0;
}

ULONGLONG CCacheFile::SeekToEnd() {
  // With a full last block (or an empty file) the end is offset 0 of the block after the last one.
  // Length 8192 gives block 2 at 0; length 10000 gives block 2 at 1808; length 0 gives block 0 at
  // 0.
  if (m_nLastBlockBytes == m_nBlockSize) {
    m_nCurBlock = static_cast<LONGLONG>(m_nBlockCount);
    m_nOffset = 0;
    m_nCurBuffer = -1;
  } else {
    SetBlock(static_cast<LONGLONG>(m_nBlockCount) - 1);
    m_nOffset = m_nLastBlockBytes;
  }
  return m_nLength;
}

ULONGLONG CCacheFile::GetLength() const { return m_nLength; }

BOOL CCacheFile::IsFileEnd() const { return Position() >= m_nLength; }

ULONGLONG CCacheFile::GetPosition() const { return Position(); }

BOOL CCacheFile::GetStatus(CFileStatus& status) const { return m_pFile ? m_pFile->GetStatus(status) : FALSE; }

// These forms take `dest` to hold MAX_PATH bytes.
void CCacheFile::GetFileName(LPSTR dest) const { GetFileName(dest, MAX_PATH); }
void CCacheFile::GetFileTitle(LPSTR dest) const { GetFileTitle(dest, MAX_PATH); }
void CCacheFile::GetFilePath(LPSTR dest) const { GetFilePath(dest, MAX_PATH); }

void CCacheFile::GetFileName(LPSTR dest, UINT size) const {
  // Without a file, the text is empty.
  copyCut(m_pFile ? m_pFile->GetFileName() : std::string(), dest, size);
}
void CCacheFile::GetFileTitle(LPSTR dest, UINT size) const {
  copyCut(m_pFile ? m_pFile->GetFileTitle() : std::string(), dest, size);
}
void CCacheFile::GetFilePath(LPSTR dest, UINT size) const {
  copyCut(m_pFile ? m_pFile->GetFilePath() : std::string(), dest, size);
}
