#pragma once
// What the edit history does with its side files, and the document's file
// when it compares it with them, goes through four steps: read a file whole,
// replace a file whole, remove it, ask whether it exists.  They work on the
// files on disk; a store set here takes their place, so that a test can run
// every reader and writer of the history on files held in memory.  Appending
// to the journal always works on the disk.  Internal to the library.
#include <string>
#include <vector>

#include "platform/windef.h"

class CSideFileStore {
 public:
  virtual ~CSideFileStore() = default;
  // The bytes of the file; false when there is no such file.
  virtual bool Read(const std::string& path, std::vector<BYTE>& bytes) = 0;
  // The file holds `bytes` afterwards, or, when this throws, what it held.
  virtual void Replace(const std::string& path, const std::vector<BYTE>& bytes) = 0;
  // Removes the file; a missing one throws CFileException* fileNotFound.
  virtual void Remove(const std::string& path) = 0;
  virtual bool Exists(const std::string& path) = 0;
};

// The history works on `store` from now on; null: on the disk again.
void SetSideFileStore(CSideFileStore* store);
