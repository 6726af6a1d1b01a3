// Archives: the framework's integer, count and string forms on a file.
#include <cstring>

#include "platform/codepage.h"
#include "platform/file.h"

// Buffers binary reads or writes on a CFile and builds little-endian integer, count and string
// encodings on top of them. Read and Write copy through a buffer of at least 128 bytes that
// FillBuffer refills and Flush empties, and CheckLoading and CheckStoring throw when an operation
// does not match the mode. Close flushes and detaches the file, while Abort detaches it without
// flushing; the destructor flushes unless bNoFlushOnDelete is set. Lengths use escape markers:
// WriteCount and WriteString choose the shortest form, and ReadString also accepts a marked UTF-16
// form, which it converts to code page 936.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*) : m_pFile(file), m_nMode(mode) {
  if (!file) AfxThrowArchiveException(CArchiveException::genericException);
  m_buffer.resize(bufferSize >= 128 ? static_cast<size_t>(bufferSize) : 128);
}

CArchive::~CArchive() {
  if (!m_pFile) return;
  if (!(m_nMode & bNoFlushOnDelete)) {
    try {
      Flush();
    } catch (CException* e) {
      // A destructor must not throw, so a failed flush is swallowed and its exception object
      // deleted.
      e->Delete();
    }
  }
  m_pFile = nullptr;
}

void CArchive::ThrowEnd() const {
  AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile ? m_pFile->GetFilePath().c_str() : nullptr);
}

void CArchive::CheckStoring() const {
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException);
  if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_pFile->GetFilePath().c_str());
}

void CArchive::CheckLoading() const {
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException);
  if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_pFile->GetFilePath().c_str());
}

void CArchive::FillBuffer() {
  if (m_bEof) return;
  m_nCur = 0;
  m_nMax = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
  // Once a read returns nothing, m_bEof blocks further reads until a loading Flush clears it.
  if (m_nMax == 0) m_bEof = true;
}

UINT CArchive::Read(void* buffer, UINT count) {
  CheckLoading();
  auto* out = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    if (m_nCur == m_nMax) {
      FillBuffer();
      // At the end of the file Read returns a short count, and ReadExact turns that into an
      // end-of-file exception.
      if (m_nMax == 0) break;
    }
    size_t n = m_nMax - m_nCur;
    if (n > count - done) n = count - done;
    std::memcpy(out + done, m_buffer.data() + m_nCur, n);
    m_nCur += n;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CArchive::ReadExact(void* buffer, UINT count) {
  if (Read(buffer, count) != count) ThrowEnd();
}

void CArchive::Write(const void* buffer, UINT count) {
  CheckStoring();
  const auto* in = static_cast<const BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    // A full buffer is written out before more is copied in, so Write accepts any count.
    if (m_nCur == m_buffer.size()) Flush();
    size_t n = m_buffer.size() - m_nCur;
    if (n > count - done) n = count - done;
    std::memcpy(m_buffer.data() + m_nCur, in + done, n);
    m_nCur += n;
    done += static_cast<UINT>(n);
  }
}

void CArchive::Flush() {
  if (!m_pFile) return;
  if (IsStoring()) {
    size_t n = m_nCur;
    m_nCur = 0;
    if (n) m_pFile->Write(m_buffer.data(), static_cast<UINT>(n));
  } else {
    size_t ahead = m_nMax - m_nCur;
    m_nCur = m_nMax = 0;
    m_bEof = false;
    // Unread buffered bytes are given back to the file by seeking back, so its position matches
    // what the caller used; 128 bytes read with 28 used seeks back 100.
    if (ahead) m_pFile->Seek(-static_cast<LONGLONG>(ahead), CFile::current);
  }
}

void CArchive::Close() {
  if (!m_pFile) return;
  Flush();
  m_pFile = nullptr;
}

void CArchive::Abort() { m_pFile = nullptr; }

ULONGLONG CArchive::ReadLE(int bytes) {
  BYTE b[8];
  // bytes must be at most 8. The value is little-endian, so the bytes 0x34, 0x12 read as 0x1234.
  ReadExact(b, static_cast<UINT>(bytes));
  ULONGLONG v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

void CArchive::WriteLE(ULONGLONG v, int bytes) {
  BYTE b[8];
  for (int i = 0; i < bytes; ++i) b[i] = static_cast<BYTE>(v >> (8 * i));
  Write(b, static_cast<UINT>(bytes));
}

CArchive& CArchive::operator<<(BYTE v) { WriteLE(v, 1); return *this; }
CArchive& CArchive::operator<<(WORD v) { WriteLE(v, 2); return *this; }
CArchive& CArchive::operator<<(DWORD v) { WriteLE(v, 4); return *this; }
CArchive& CArchive::operator<<(ULONGLONG v) { WriteLE(v, 8); return *this; }
CArchive& CArchive::operator<<(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  WriteLE(bits, 4);
  return *this;
}
CArchive& CArchive::operator<<(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  WriteLE(bits, 8);
  return *this;
}

CArchive& CArchive::operator>>(BYTE& v) { v = static_cast<BYTE>(ReadLE(1)); return *this; }
CArchive& CArchive::operator>>(char& v) { v = static_cast<char>(ReadLE(1)); return *this; }
CArchive& CArchive::operator>>(signed char& v) { v = static_cast<signed char>(ReadLE(1)); return *this; }
CArchive& CArchive::operator>>(bool& v) { v = ReadLE(1) != 0; return *this; }
CArchive& CArchive::operator>>(WORD& v) { v = static_cast<WORD>(ReadLE(2)); return *this; }
// Going through the unsigned type keeps the bit pattern, so 0xFFFF reads as -1.
CArchive& CArchive::operator>>(short& v) { v = static_cast<short>(static_cast<WORD>(ReadLE(2))); return *this; }
CArchive& CArchive::operator>>(DWORD& v) { v = static_cast<DWORD>(ReadLE(4)); return *this; }
CArchive& CArchive::operator>>(int& v) { v = static_cast<int>(static_cast<DWORD>(ReadLE(4))); return *this; }
CArchive& CArchive::operator>>(ULONGLONG& v) { v = ReadLE(8); return *this; }
CArchive& CArchive::operator>>(LONGLONG& v) { v = static_cast<LONGLONG>(ReadLE(8)); return *this; }
CArchive& CArchive::operator>>(float& v) {
  uint32_t bits = static_cast<uint32_t>(ReadLE(4));
  std::memcpy(&v, &bits, 4);
  return *this;
}
CArchive& CArchive::operator>>(double& v) {
  uint64_t bits = ReadLE(8);
  std::memcpy(&v, &bits, 8);
  return *this;
}

void CArchive::WriteCount(DWORD count) {
  if (count < 0xFFFF) {
    // Counts below 0xFFFF take two bytes; 70000 becomes 0xFFFF followed by a four-byte 70000.
    WriteLE(count, 2);
  } else {
    WriteLE(0xFFFF, 2);
    WriteLE(count, 4);
  }
}

DWORD CArchive::ReadCount() {
  DWORD n = static_cast<DWORD>(ReadLE(2));
  if (n != 0xFFFF) return n;
  return static_cast<DWORD>(ReadLE(4));
}

void CArchive::WriteString(const std::string& text) {
  size_t n = text.size();
  if (n > 0xFFFFFFFEu) AfxThrowArchiveException(CArchiveException::genericException, m_pFile ? m_pFile->GetFilePath().c_str() : nullptr);
  if (n < 0xFF) {
    WriteLE(n, 1);
  } else if (n < 0xFFFE) {
    WriteLE(0xFF, 1);
    WriteLE(n, 2);
  } else {
    WriteLE(0xFF, 1);
    WriteLE(0xFFFF, 2);
    WriteLE(n, 4);
  }
  Write(text.data(), static_cast<UINT>(n));
}

std::string CArchive::ReadString() {
  // The length; a WORD of 0xFFFE after 0xFF marks a string of UTF-16 units,
  // whose own length follows in the same form.
  bool wide = false;
  DWORD n = static_cast<DWORD>(ReadLE(1));
  if (n == 0xFF) {
    n = static_cast<DWORD>(ReadLE(2));
    if (n == 0xFFFE) {
      wide = true;
      n = static_cast<DWORD>(ReadLE(1));
      if (n == 0xFF) {
        n = static_cast<DWORD>(ReadLE(2));
        // The wide string's own length repeats the escape chain: one byte, then a WORD after 0xFF,
        // then a DWORD after 0xFFFF.
        if (n == 0xFFFF) n = static_cast<DWORD>(ReadLE(4));
      }
    } else if (n == 0xFFFF) {
      n = static_cast<DWORD>(ReadLE(4));
    }
  }
  // Read in pieces, so that a length larger than the data costs no more
  // memory than the data itself before the end is found.
  unsigned long long bytes = wide ? 2ull * n : n;
  std::string out;
  BYTE chunk[4096];
  while (bytes > 0) {
    UINT k = bytes > sizeof chunk ? static_cast<UINT>(sizeof chunk) : static_cast<UINT>(bytes);
    ReadExact(chunk, k);
    out.append(reinterpret_cast<const char*>(chunk), k);
    bytes -= k;
  }
  if (!wide) return out;
  std::vector<WCHAR> w(n);
  for (DWORD i = 0; i < n; ++i)
    w[i] = static_cast<WCHAR>(static_cast<BYTE>(out[2 * i]) | (static_cast<BYTE>(out[2 * i + 1]) << 8));
  if (n == 0) return {};
  // The first call only measures the converted length, and a failed conversion yields an empty
  // string.
  int len = WideCharToMultiByte(936, 0, w.data(), static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(len > 0 ? len : 0), '\0');
  if (len > 0) WideCharToMultiByte(936, 0, w.data(), static_cast<int>(n), &ansi[0], len, nullptr, nullptr);
  return ansi;
}
