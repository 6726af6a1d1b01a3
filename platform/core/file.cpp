// Files on POSIX descriptors, and the file operations by name (delete,
// move, exists, extension replacement).
#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <type_traits>

#include "fileshared.h"

namespace {

using platform_file::folderPart;
using platform_file::isReadOnly;

// The cause for a failed open: a missing folder is a bad path, a missing
// file in an existing folder is not found.
int openCause(int err, const std::string& path) {
  // For ENOENT the folder decides: when stat of the folder part fails or it is not a folder, the
  // cause is badPath, otherwise fileNotFound. Every other errno goes through OsErrorToException.
  if (err == ENOENT) {
    struct stat st {};
    std::string folder = folderPart(path);
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return CFileException::badPath;
    return CFileException::fileNotFound;
  }
  return CFileException::OsErrorToException(err);
}

// Moves `count` bytes through `transfer(p, n, done)`, a read or write of up
// to n bytes at p, `done` bytes being through already: again after an
// interruption and after a part, until all are through or a read meets the
// end of the file.  A system error throws the framework's file exception; a
// write that takes nothing is a full disk.  The bytes that went through.
template <class Byte, class Transfer>
UINT fileTransferAll(const std::string& name, Byte* p, UINT count, Transfer transfer) {
  // Whether this is a write follows from the buffer's type: a const byte buffer is written from, a
  // mutable one read into.
  constexpr bool writing = std::is_const<Byte>::value;
  UINT done = 0;
  while (done < count) {
    // The bytes already through are passed on, so the positioned variants can aim each part at
    // position + done.
    ssize_t n = transfer(p + done, count - done, done);
    if (n < 0) {
      // An interrupted call moved nothing: the same part is tried again without counting it.
      if (errno == EINTR) continue;
      CFileException::ThrowOsError(errno, name.c_str());
    }
    // A read that returns 0 is the end of the file, and fewer than count bytes come back; a write
    // that returns 0 throws diskFull.
    if (n == 0) {
      if (writing) AfxThrowFileException(CFileException::diskFull, ENOSPC, name.c_str());
      break;
    }
    done += static_cast<UINT>(n);
  }
  return done;
}

}  // namespace

// No descriptor and nothing to close on destruction.
CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Opens or throws, with the cause, OS error and name that Open recorded in the exception.
CFile::CFile(LPCSTR fileName, UINT openFlags) : CFile() {
  CFileException e;
  if (!Open(fileName, openFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName.c_str());
}

// An attached descriptor is not closed by the destructor.
CFile::CFile(int hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::~CFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) ::close(m_hFile);
}

// Fails, without touching the file system, when a descriptor is already held (genericException, OS
// error -1) or the name is null or empty (badPath).
BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
  if (m_hFile != hFileNull) {
    if (error) *error = CFileException(CFileException::genericException, -1, fileName);
    return FALSE;
  }
  std::string name = fileName ? fileName : "";
  if (name.empty()) {
    if (error) *error = CFileException(CFileException::badPath, ENOENT, fileName);
    return FALSE;
  }
  int flags = O_CLOEXEC;
  // The low two bits choose the access; the value 3 is none of the modes and fails with EINVAL.
  switch (openFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default:
      if (error) *error = CFileException(CFileException::genericException, EINVAL, fileName);
      return FALSE;
  }
  // modeCreate empties an existing file unless modeNoTruncate is also given.
  if (openFlags & modeCreate) flags |= O_CREAT | ((openFlags & modeNoTruncate) ? 0 : O_TRUNC);
  // Opening for writing fails with accessDenied before any open when the path names a regular file
  // that isReadOnly judges read-only.
  if ((openFlags & 3) != modeRead) {
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && isReadOnly(st, name.c_str())) {
      if (error) *error = CFileException(CFileException::accessDenied, EACCES, fileName);
      return FALSE;
    }
  }
  if ((openFlags & 3) != modeRead || (openFlags & modeCreate)) {
    // No file is made or changed once the simulated power is off; a file
    // that opening empties keeps what it held as its durable state.
    if (platform_file::powerIsOff()) {
      if (error) *error = CFileException(CFileException::hardIO, EIO, fileName);
      return FALSE;
    }
    // The probe is opened read-only, so it changes nothing itself; when the file does not exist
    // yet, there is nothing to record.
    if ((flags & O_TRUNC) && platform_file::powerWatched()) {
      const int probe = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
      if (probe >= 0) {
        platform_file::beforeChange(probe);
        ::close(probe);
      }
    }
  }
  // Creating may add a name, so the name is announced before the open.
  if (flags & O_CREAT) platform_file::beforeNameChange(name.c_str());
  int fd;
  // An open cut short by a signal is tried again.
  do {
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    if (error) *error = CFileException(openCause(err, name), err, fileName);
    return FALSE;
  }
  struct stat st {};
  // A folder can be opened read-only on POSIX, so it is refused after the open, with accessDenied
  // and EISDIR.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) *error = CFileException(CFileException::accessDenied, EISDIR, fileName);
    return FALSE;
  }
  // Share modes on advisory locks of the open file: an exclusive opening
  // (shareExclusive, shareDenyRead) excludes every other opening that locks,
  // and every opening locks, so it fails while any other opening exists and
  // every later one fails while it is open.  Readers and writers that do not
  // ask for exclusion share.  Two openings in one process exclude each other
  // just as two in different processes.
  UINT share = openFlags & 0x70;
  int lock = (share == shareExclusive || share == shareDenyRead) ? LOCK_EX : LOCK_SH;
  // Only a lock held elsewhere (EWOULDBLOCK or EAGAIN) refuses the opening; any other flock error
  // lets it go on unlocked.
  if (flock(fd, lock | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) {
    ::close(fd);
    if (error) *error = CFileException(CFileException::sharingViolation, EWOULDBLOCK, fileName);
    return FALSE;
  }
  m_hFile = fd;
  m_bCloseOnDelete = TRUE;
  m_strFileName = name;
  // The identity at opening time, which IsStillAtItsPath compares against the path later.
  m_nOpenedDevice = static_cast<ULONGLONG>(st.st_dev);
  m_nOpenedInode = static_cast<ULONGLONG>(st.st_ino);
  m_nOpenedMode = static_cast<UINT>(st.st_mode);
  return TRUE;
}

// Every operation on the descriptor throws invalidFile with EBADF when nothing is open.
void CFile::CheckOpen() const {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName.c_str());
}

// Reads until count bytes are in or the file ends and returns how many came. A count of 0 returns
// before the buffer is checked.
UINT CFile::Read(void* buffer, UINT count) {
  CheckOpen();
  if (count == 0) return 0;
  if (!buffer) AfxThrowFileException(CFileException::genericException, EINVAL, m_strFileName.c_str());
  return fileTransferAll(m_strFileName, static_cast<char*>(buffer), count,
                 [this](char* p, UINT n, UINT) { return ::read(m_hFile, p, n); });
}

// ------------------------------------------------ write failure test hook

namespace {
// The operations of one kind left until the one that fails; 0 when the hook
// is off.  Counting one reports whether it is the one to fail.
class FailCountdown {
 public:
  // A count of 0 or below turns the hook off. Returns the count that was set before.
  int Arm(int n) { return m_nLeft.exchange(n > 0 ? n : 0); }
  // Counts one operation by compare-and-swap. Only the step from 1 to 0 reports a failure: after
  // Arm(3) the hits give false, false, true, and then false until armed again.
  bool Hit() {
    int n = m_nLeft.load();
    while (n > 0) {
      if (m_nLeft.compare_exchange_weak(n, n - 1)) return n == 1;
    }
    return false;
  }

 private:
  std::atomic<int> m_nLeft{0};
};

// Set by the tests and counted down by the file calls on any thread; each
// count is atomic.
FailCountdown g_failWrite, g_failFlush, g_failRename, g_failRemove;

// Counted by every write that gets as far as BeforeWrite.
bool writeShouldFail() { return g_failWrite.Hit(); }
}  // namespace

// n picks which coming operation of the kind fails: 1 is the very next. Each returns the count it
// replaces.
int PlatformFailNthNextFileWrite(int n) { return g_failWrite.Arm(n); }
int PlatformFailNthNextFileFlush(int n) { return g_failFlush.Arm(n); }
int PlatformFailNthNextFileRename(int n) { return g_failRename.Arm(n); }
int PlatformFailNthNextFileRemove(int n) { return g_failRemove.Arm(n); }

// A failure chosen by the test or a power cut now gives -1 with EIO, without fsync. EINVAL or
// EROFS mean the descriptor cannot be synced, and the file is still counted as durable.
int platform_file::syncFile(int fd) {
  if (g_failFlush.Hit() || powerGoesNow()) {
    errno = EIO;
    return -1;
  }
  const int r = ::fsync(fd);
  if (r == 0 || errno == EINVAL || errno == EROFS) madeDurable(fd);
  return r;
}

// The source path is taken before the rename, while `from` still names the file. Both names are
// announced first, and the move is recorded only when the rename succeeds.
int platform_file::renameFile(const char* from, const char* to) {
  if (g_failRename.Hit() || powerGoesNow()) {
    errno = EIO;
    return -1;
  }
  const std::string source = pathBeforeRename(from);
  beforeNameChange(from);
  beforeNameChange(to);
  const int r = ::rename(from, to);
  if (r == 0) renamed(source, to);
  return r;
}

// Fails with EIO when the test chose this removal or the power is off; otherwise the name is
// announced before it goes.
int platform_file::unlinkFile(const char* path) {
  if (g_failRemove.Hit() || powerIsOff()) {
    errno = EIO;
    return -1;
  }
  beforeNameChange(path);
  return ::unlink(path);
}

// A power cut at this point is only checked while names are watched. EINVAL or EROFS count as
// success, and errno is kept across close, so the caller sees fsync's error.
int platform_file::syncFolder(const std::string& folder) {
  if (namesWatched() && powerGoesNow()) {
    errno = EIO;
    return -1;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int r = ::fsync(fd);
  if (r != 0 && (errno == EINVAL || errno == EROFS)) r = 0;
  const int err = errno;
  ::close(fd);
  if (r == 0) folderDurable(folder);
  errno = err;
  return r;
}

// A null or empty folder gives FALSE.
BOOL PlatformFlushFolder(LPCSTR folder) { return folder && *folder && platform_file::syncFolder(folder) == 0; }

// The checks run in this order: null buffer, test-chosen failure as diskFull, power cut as hardIO.
// The change is announced only after all of them pass, before any byte changes.
void CFile::BeforeWrite(const void* buffer) {
  if (!buffer) AfxThrowFileException(CFileException::genericException, EINVAL, m_strFileName.c_str());
  if (writeShouldFail()) AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName.c_str());
  if (platform_file::powerGoesNow()) AfxThrowFileException(CFileException::hardIO, EIO, m_strFileName.c_str());
  platform_file::beforeChange(m_hFile);
}

// A count of 0 returns before BeforeWrite, so it uses up no test-chosen failure and needs no
// buffer.
void CFile::Write(const void* buffer, UINT count) {
  CheckOpen();
  if (count == 0) return;
  BeforeWrite(buffer);
  fileTransferAll(m_strFileName, static_cast<const char*>(buffer), count,
           [this](const char* p, UINT n, UINT) { return ::write(m_hFile, p, n); });
}

// Reads at a position without moving the file position. Fails with EINVAL when the buffer is null
// or position + count would pass INT64_MAX.
UINT CFile::ReadAt(ULONGLONG position, void* buffer, UINT count) {
  CheckOpen();
  if (count == 0) return 0;
  if (!buffer || position > static_cast<ULONGLONG>(INT64_MAX) - count)
    AfxThrowFileException(CFileException::genericException, EINVAL, m_strFileName.c_str());
  return fileTransferAll(m_strFileName, static_cast<char*>(buffer), count, [&](char* p, UINT n, UINT done) {
    return ::pread(m_hFile, p, n, static_cast<off_t>(position + done));
  });
}

// An end beyond INT64_MAX is badSeek; that check runs before BeforeWrite, so such a call uses up
// no test-chosen failure.
void CFile::WriteAt(ULONGLONG position, const void* buffer, UINT count) {
  CheckOpen();
  if (count == 0) return;
  if (position > static_cast<ULONGLONG>(INT64_MAX) - count)
    AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName.c_str());
  BeforeWrite(buffer);
  fileTransferAll(m_strFileName, static_cast<const char*>(buffer), count, [&](const char* p, UINT n, UINT done) {
    return ::pwrite(m_hFile, p, n, static_cast<off_t>(position + done));
  });
}

// TRUE only while the stored path still names the same device, inode and mode; a file renamed over
// that path has another inode and gives FALSE. length then gets the size that the path's stat
// reports.
BOOL CFile::IsStillAtItsPath(ULONGLONG* length) const {
  if (m_hFile == hFileNull || m_strFileName.empty()) return FALSE;
  ULONGLONG device = m_nOpenedDevice, inode = m_nOpenedInode;
  UINT mode = m_nOpenedMode;
  struct stat st {};
  // An inode of 0 is taken to mean the descriptor was attached, not opened by Open.
  if (inode == 0) {
    // Not opened by Open (an attached descriptor): the descriptor tells.
    if (fstat(m_hFile, &st) != 0) return FALSE;
    device = static_cast<ULONGLONG>(st.st_dev);
    inode = static_cast<ULONGLONG>(st.st_ino);
    mode = static_cast<UINT>(st.st_mode);
  }
  if (::stat(m_strFileName.c_str(), &st) != 0) return FALSE;
  if (static_cast<ULONGLONG>(st.st_dev) != device || static_cast<ULONGLONG>(st.st_ino) != inode ||
      static_cast<UINT>(st.st_mode) != mode)
    return FALSE;
  if (length) *length = static_cast<ULONGLONG>(st.st_size);
  return TRUE;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  CheckOpen();
  // Any origin other than begin, current or end throws badSeek with EINVAL.
  int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : from == end ? SEEK_END : -1;
  if (whence < 0) AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName.c_str());
  off_t r = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
  if (r < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName.c_str());
  return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetPosition() const {
  CheckOpen();
  off_t r = ::lseek(m_hFile, 0, SEEK_CUR);
  if (r < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName.c_str());
  return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetLength() const {
  CheckOpen();
  struct stat st {};
  if (fstat(m_hFile, &st) != 0) CFileException::ThrowOsError(errno, m_strFileName.c_str());
  return static_cast<ULONGLONG>(st.st_size);
}

// Lengths beyond INT64_MAX are badSeek, and a power cut is hardIO, both before the file is
// touched. The change is announced before the truncation.
void CFile::SetLength(ULONGLONG length) {
  CheckOpen();
  if (length > static_cast<ULONGLONG>(INT64_MAX))
    AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName.c_str());
  if (platform_file::powerIsOff()) AfxThrowFileException(CFileException::hardIO, EIO, m_strFileName.c_str());
  platform_file::beforeChange(m_hFile);
  if (ftruncate(m_hFile, static_cast<off_t>(length)) != 0) CFileException::ThrowOsError(errno, m_strFileName.c_str());
}

// Does nothing while closed; EINVAL and EROFS from the sync are not errors.
void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  if (platform_file::syncFile(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
    CFileException::ThrowOsError(errno, m_strFileName.c_str());
}

// The object is marked closed before close runs, so it stays closed even when close throws. EINTR
// is not treated as an error.
void CFile::Close() {
  if (m_hFile == hFileNull) return;
  int fd = m_hFile;
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_nOpenedDevice = m_nOpenedInode = 0;
  m_nOpenedMode = 0;
  if (::close(fd) != 0 && errno != EINTR) CFileException::ThrowOsError(errno, m_strFileName.c_str());
}

// Closes and ignores any error, so it never throws.
void CFile::Abort() {
  if (m_hFile == hFileNull) return;
  ::close(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_nOpenedDevice = m_nOpenedInode = 0;
  m_nOpenedMode = 0;
}

std::string CFile::GetFileName() const {
  auto slash = m_strFileName.rfind('/');
  return slash == std::string::npos ? m_strFileName : m_strFileName.substr(slash + 1);
}

// The name up to its last dot; a leading dot is not an extension, so ".profile" stays whole and
// "a.b.txt" gives "a.b".
std::string CFile::GetFileTitle() const {
  std::string name = GetFileName();
  auto dot = name.rfind('.');
  return (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
}

// The cause of a failure is worked out with openCause against the old name.
void CFile::Rename(LPCSTR oldName, LPCSTR newName) {
  if (!oldName || !newName) AfxThrowFileException(CFileException::badPath, EINVAL, oldName);
  if (platform_file::renameFile(oldName, newName) != 0) {
    int err = errno;
    AfxThrowFileException(openCause(err, oldName), err, oldName);
  }
}

// The cause of a failure is worked out with openCause against the name.
void CFile::Remove(LPCSTR fileName) {
  if (!fileName) AfxThrowFileException(CFileException::badPath, EINVAL, fileName);
  if (platform_file::unlinkFile(fileName) != 0) {
    int err = errno;
    AfxThrowFileException(openCause(err, fileName), err, fileName);
  }
}

namespace {
// Times, size and attributes; the read-only test asks the path when there is one.
void fillStatus(const struct stat& st, const std::string& name, CFileStatus& status) {
  status.m_ctime = st.st_ctime;
  status.m_atime = st.st_atime;
  status.m_mtime = st.st_mtime;
  status.m_size = static_cast<ULONGLONG>(st.st_size);
  status.m_attribute = 0;
  if (S_ISDIR(st.st_mode)) status.m_attribute |= CFile::directory;
  // Without a name, read-only means that no one has a write bit.
  if (name.empty() ? (st.st_mode & 0222) == 0 : isReadOnly(st, name.c_str())) status.m_attribute |= CFile::readOnly;
  auto slash = name.rfind('/');
  // Hidden when the last segment of the name starts with a dot.
  if (name.compare(slash == std::string::npos ? 0 : slash + 1, 1, ".") == 0) status.m_attribute |= CFile::hidden;
}
}  // namespace

// The attributes come from the descriptor; the name is the stored path as it was passed to Open.
BOOL CFile::GetStatus(CFileStatus& status) const {
  struct stat st {};
  if (m_hFile == hFileNull || fstat(m_hFile, &st) != 0) return FALSE;
  fillStatus(st, m_strFileName, status);
  status.m_szFullName = m_strFileName;
  return TRUE;
}

// The full name is realpath's answer when it resolves, otherwise the name as given; realpath's
// allocation is released.
BOOL CFile::GetStatus(LPCSTR fileName, CFileStatus& status) {
  struct stat st {};
  if (!fileName || ::stat(fileName, &st) != 0) return FALSE;
  std::string name = fileName;
  fillStatus(st, name, status);
  char* full = realpath(fileName, nullptr);
  status.m_szFullName = full ? full : name;
  std::free(full);
  return TRUE;
}

std::string PlatformFolderOf(const std::string& path) { return platform_file::folderPart(path); }

// A dot counts only after the last slash and not as the first byte of the name: "/a.b/c" with
// "txt" gives "/a.b/c.txt" and ".rc" with "x" gives ".rc.x". A leading dot on ext is dropped, and
// an empty ext removes the extension: "x.doc" with "" gives "x".
std::string PlatformReplaceExtension(const std::string& path, const std::string& ext) {
  size_t nameStart = path.rfind('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = path.rfind('.');
  std::string stem = path;
  if (dot != std::string::npos && dot > nameStart) stem = path.substr(0, dot);
  std::string e = (!ext.empty() && ext[0] == '.') ? ext.substr(1) : ext;
  return e.empty() ? stem : stem + "." + e;
}

extern "C" {

// A null name is FALSE; otherwise the result follows unlinkFile.
BOOL DeleteFileA(LPCSTR fileName) { return fileName && platform_file::unlinkFile(fileName) == 0; }

// lstat does not follow links, so even a dangling link at newName blocks the move.
BOOL MoveFileA(LPCSTR existing, LPCSTR newName) {
  if (!existing || !newName) return FALSE;
  struct stat st {};
  if (::lstat(newName, &st) == 0) return FALSE;  // never replaces, as the system call
  return platform_file::renameFile(existing, newName) == 0;
}

// TRUE only for a path that stat resolves to something other than a folder; stat follows links.
BOOL PlatformFileExists(LPCSTR path) {
  struct stat st {};
  return path && *path && ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // extern "C"

// ---- File attributes ----------------------------------------------------------------

extern "C" DWORD GetFileAttributesA(LPCSTR path) {
  // The write bit tested is the owner's when the effective user owns the file, otherwise the
  // group's when the effective group matches, otherwise the one for others. A folder gets the
  // directory attribute plus read-only when that bit is clear.
  struct stat st;
  if (path == nullptr || *path == '\0' || stat(path, &st) != 0) return INVALID_FILE_ATTRIBUTES;
  mode_t write = S_IWOTH;
  if (st.st_uid == geteuid()) {
    write = S_IWUSR;
  } else if (st.st_gid == getegid()) {
    write = S_IWGRP;
  }
  const bool readOnly = (st.st_mode & write) == 0;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY | (readOnly ? FILE_ATTRIBUTE_READONLY : 0);
  return readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}
