#pragma once
// The notepad's two data files in the current folder: opening them as the
// table and the list share them, reading them whole, and rewriting them only
// through the safe save.
#include <string>
#include <vector>

#include "platform/file.h"

namespace tavrel {

// A data file larger than this is refused whole, never read in part.
constexpr ULONGLONG kMaxDataFileBytes = 16u * 1024u * 1024u;

// One data file opened for reading and writing (made when missing, never
// truncated), its writing denied to others while it is held.
class DataFile {
 public:
  explicit DataFile(const char* name);
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // FALSE when it could not be opened (another writer holds it, no rights).
  BOOL IsOpen() const { return m_bOpen; }
  // The whole contents; FALSE when the file is larger than
  // kMaxDataFileBytes or cannot be read.
  BOOL Read(std::string& bytes);
  // Writes the first bytes of an empty file in place.
  BOOL WriteNew(const std::string& bytes);
  // Replaces the contents through the safe save while the file is held;
  // FALSE, the file unchanged, when that fails.
  BOOL Replace(const std::string& bytes);

 private:
  std::string m_strName;
  CFile m_file;
  BOOL m_bOpen = FALSE;
};

// The pieces of a text split at every CR and LF, the empty ones left out.
std::vector<std::string> SplitAtLineBreaks(const std::string& text);

// The strings of the batch list: the file's first line (up to the first
// LF) split at CR and LF, in order.  FALSE when the file cannot be opened
// or is too large (nothing is read then).
BOOL ReadBatchList(std::vector<std::string>& strings);
// Writes every string followed by one CR, through the safe save.  FALSE,
// the file unchanged, when it cannot be opened or written.
BOOL WriteBatchList(const std::vector<std::string>& strings);

// The system's text (UTF-8 in the source) in code page 936.
std::string Ansi(const char* utf8);

}  // namespace tavrel
