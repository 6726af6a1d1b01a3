#pragma once
// What the file sources of the platform layer share: the folder part of a
// path and the read-only test of a file.  Internal to the library.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace platform_file {

inline std::string folderPart(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A file is read-only when nobody may write it or this process may not.  The
// first half holds for the superuser too, as a read-only file does on the
// system the program comes from.
inline bool isReadOnly(const struct stat& st, const char* path) {
  return (st.st_mode & 0222) == 0 || ::access(path, W_OK) != 0;
}

// A rename, or the failure the test hook set for it (EIO, nothing renamed).
int renameFile(const char* from, const char* to);
// An fsync, or the failure the test hook set for flushes (EIO).
int syncFile(int fd);

}  // namespace platform_file
