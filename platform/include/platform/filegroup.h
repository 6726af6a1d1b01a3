#pragma once
// Writing several files as one change, and telling whether two paths name
// the same file.
//
// CSafeSaveSet holds one safe-save file (platform/file.h) per target.  Commit
// first makes every file complete and durable, and only then renames them over
// their targets in the order they were added: a failure while the files are
// written or flushed leaves every target as it was.  Files not committed are
// removed when the set is aborted or destroyed.
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

class PLATFORM_API CSafeSaveSet {
 public:
  CSafeSaveSet();
  ~CSafeSaveSet();
  CSafeSaveSet(const CSafeSaveSet&) = delete;
  CSafeSaveSet& operator=(const CSafeSaveSet&) = delete;

  // Opens a file beside `target` (symbolic links followed) and returns it for
  // writing.  Throws CFileException* when the target cannot be written (a
  // read-only file, a folder, a missing folder); the set is unchanged then.
  CFile& Add(LPCSTR target);
  int GetCount() const { return static_cast<int>(m_files.size()); }

  // Flushes every file, then renames each over its target.  Throws
  // CFileException*: when the throw comes before the first rename, no target
  // has changed; the files not yet renamed are removed in any case.
  void Commit();
  // Removes every file not yet committed; the targets stay as they were.
  void Abort();

 private:
  std::vector<std::unique_ptr<CSafeSaveFile>> m_files;
};

// TRUE when the two paths name the same file: the same existing file (links
// followed, hard links included), or, when neither exists, the same name in
// the same folder.
PLATFORM_API BOOL PlatformIsSameFile(const std::string& a, const std::string& b);
