#pragma once
// What the file sources of the platform layer share: the folder part of a
// path and the read-only test of a file.  Internal to the library.
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace platform_file {

inline std::string folderPart(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

inline bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether `name` matches the wildcard `pattern` as a folder search matches
// its entries (findfile.h): '*' any run, '?' one character of code page 936.
bool matchesPattern(const std::string& pattern, const std::string& name);

// A file is read-only when nobody may write it or this process may not.  The
// first half holds for the superuser too, as a read-only file does on the
// system the program comes from.
inline bool isReadOnly(const struct stat& st, const char* path) {
  return (st.st_mode & 0222) == 0 || ::access(path, W_OK) != 0;
}

// Replaces the file with `bytes` through a safe save; false, with the file
// as it was, when the new one cannot be completed.
bool saveWhole(const char* path, const std::string& bytes);

// What tells one state of a file on disk from another: a safe save always
// puts a new file in place, so the inode changes with every write, and the
// change time and size catch a file rewritten in place by someone else.
struct Identity {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {};
  struct timespec ctime {};
  bool operator==(const Identity& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};
Identity identityOf(const std::string& path);

// Reads a whole regular file (a folder or a pipe is refused; opening never
// waits on a pipe).  False when it cannot be read.
bool readRegular(const std::string& path, std::string& text);

// Makes the folder and the folders above it that are missing (mode 0700,
// as a configuration folder should be).
bool makeFolders(const std::string& folder);

// The mkostemp template of a safe save's temporary file for the target
// `name` in `folder`: a hidden name that tells the owning process by its pid
// and start time.  removeStaleSaveTemps removes from the folder the safe
// save's temporary files whose owner is gone (or whose pid another process
// has taken since); no other file is touched.
std::string saveTempTemplate(const std::string& folder, const std::string& name);
void removeStaleSaveTemps(const std::string& folder);

// A rename, or the failure the test hook set for it (EIO, nothing renamed).
int renameFile(const char* from, const char* to);
// An fsync, or the failure the test hook set for flushes (EIO).
int syncFile(int fd);
// An unlink; fails with EIO while the simulated power is off.
int unlinkFile(const char* path);
// An fsync of the folder, which makes the entries made, renamed or removed
// in it durable; under a watch of names it counts as a file operation of
// the power-loss simulation (EIO when the power goes).  A folder that does
// not take an fsync (EINVAL, EROFS) counts as synced.
int syncFolder(const std::string& folder);

// The power-loss simulation (PlatformWatchPowerLoss): whether it watches;
// whether the power has gone, so that no change reaches a file any more;
// counting a write, flush or rename against the moment the power goes
// (true when this one is that moment or the power is off already).
bool powerWatched();
bool powerIsOff();
bool powerGoesNow();
// Before a file is changed through fd: its bytes now are its durable state
// when none are kept yet.  After an fsync of fd: its bytes now are.
void beforeChange(int fd);
void madeDurable(int fd);
// A rename moves what is kept of a file with its name: the source's
// canonical path taken before the rename, then the rename's target.
std::string pathBeforeRename(const char* from);
void renamed(const std::string& from, const char* to);
// Under a watch of names: before an entry is made, renamed or removed, what
// it names now is its durable state when its folder has not been synced
// since it last changed; after an exclusive creation, the entry named
// nothing before.  After a folder's sync its entries are durable as they
// stand.
bool namesWatched();
void beforeNameChange(const char* path);
void nameMade(const char* path);
void folderDurable(const std::string& folder);

}  // namespace platform_file
