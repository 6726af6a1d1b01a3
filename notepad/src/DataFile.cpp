// The notepad's data files.
#include "DataFile.h"

#include "platform/codepage.h"

namespace tavrel {

namespace {
const char kBatchFile[] = "BatchReplace.dat";
}

DataFile::DataFile(const char* name) : m_strName(name) {
  // modeCreate with modeNoTruncate opens an existing file unchanged or makes an empty one. If the
  // open fails, m_bOpen stays FALSE and every member returns FALSE.
  m_bOpen = m_file.Open(name, CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate |
                                  CFile::shareDenyWrite | CFile::typeBinary);
}

DataFile::~DataFile() {
  // Abort closes the file without throwing exceptions.
  if (m_bOpen) m_file.Abort();
}

BOOL DataFile::Read(std::string& bytes) {
  bytes.clear();
  if (!m_bOpen) return FALSE;
  try {
    const ULONGLONG length = m_file.GetLength();
    // The size is checked before any memory is allocated.
    if (length > kMaxDataFileBytes) return FALSE;
    bytes.resize(static_cast<size_t>(length));
    m_file.SeekToBegin();
    size_t got = 0;
    while (got < bytes.size()) {
      // Read may return fewer bytes than asked, so the loop runs until the buffer is full or the
      // end of the file is reached.
      const UINT n = m_file.Read(&bytes[got], static_cast<UINT>(bytes.size() - got));
      if (n == 0) break;
      got += n;
    }
    // A file that shrank meanwhile gives what it still holds.
    bytes.resize(got);
  } catch (CFileException* e) {
    e->Delete();
    bytes.clear();
    return FALSE;
  }
  return TRUE;
}

BOOL DataFile::WriteNew(const std::string& bytes) {
  if (!m_bOpen) return FALSE;
  try {
    m_file.SeekToBegin();
    // Writes from offset 0 without truncating anything; LoadCodes calls it only on an empty file.
    m_file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    m_file.Flush();
  } catch (CFileException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL DataFile::Replace(const std::string& bytes) {
  if (!m_bOpen) return FALSE;
  CSafeSaveFile out;
  // The safe save opens the file by its name while m_file still holds it. On an exception, Abort
  // drops the partial output.
  if (!out.Open(m_strName.c_str())) return FALSE;
  try {
    out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    out.Commit();
  } catch (CFileException* e) {
    e->Delete();
    out.Abort();
    return FALSE;
  }
  return TRUE;
}

std::vector<std::string> SplitAtLineBreaks(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // i runs one step past the end so the last piece is flushed. For example, "a\r\n\nb" gives {"a",
  // "b"}.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    if (i > start) pieces.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return pieces;
}

BOOL ReadBatchList(std::vector<std::string>& strings) {
  strings.clear();
  DataFile file(kBatchFile);
  std::string bytes;
  if (!file.Read(bytes)) return FALSE;
  // Only the first line is read. WriteBatchList separates strings with CR alone, so the whole list
  // stays on that line.
  const size_t lf = bytes.find('\n');
  if (lf != std::string::npos) bytes.resize(lf);
  strings = SplitAtLineBreaks(bytes);
  return TRUE;
}

BOOL WriteBatchList(const std::vector<std::string>& strings) {
  DataFile file(kBatchFile);
  std::string bytes;
  for (const std::string& s : strings) {
    // For example, {"ab", "cd"} is written as "ab\rcd\r".
    bytes += s;
    bytes += '\r';
  }
  return file.Replace(bytes);
}

std::string Ansi(const char* utf8) { return PlatformUtf8ToCodePage(utf8, 936); }

}  // namespace tavrel
