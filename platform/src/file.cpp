// Files on POSIX descriptors, memory files, archives, temporary files and the
// safe save.
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/codepage.h"

namespace {

// Yields the folder of a path: "a/b.txt" gives "a", "b.txt" gives ".", "/b" gives "/", and "a/"
// gives "a".
std::string folderPart(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The cause for a failed open: a missing folder is a bad path, a missing
// file in an existing folder is not found.
int openCause(int err, const std::string& path) {
  // Only ENOENT is split in two, by checking whether the folder exists; every other error is
  // mapped by OsErrorToException.
  if (err == ENOENT) {
    struct stat st {};
    std::string folder = folderPart(path);
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return CFileException::badPath;
    return CFileException::fileNotFound;
  }
  return CFileException::OsErrorToException(err);
}

// A file is read-only when nobody may write it or this process may not.  The
// first half holds for the superuser too, as a read-only file does on the
// system the program comes from.
bool isReadOnly(const struct stat& st, const char* path) {
  // 0222 tests every write bit at once, owner, group and others; access() then asks about this
  // process in particular.
  return (st.st_mode & 0222) == 0 || ::access(path, W_OK) != 0;
}

// Removes a folder and what it holds (no recursion into links).
void removeTree(const std::string& dir) {
  // If the folder cannot be opened, nothing inside it is removed and only the final rmdir is
  // tried, which fails unless the folder is empty.
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      std::string p = dir + "/" + e->d_name;
      struct stat st {};
      // lstat is used so that a link to a folder is unlinked itself instead of being followed.
      if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        removeTree(p);
      else
        unlink(p.c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

// g_tempLock guards g_tempFolder and g_tempOwner. g_tempOwner is the process id that made the
// folder, which is how a forked child knows the folder is not its own.
std::mutex g_tempLock;
std::string g_tempFolder;
pid_t g_tempOwner = 0;

void removeTempFolder() {
  // A child made by fork shares the folder but does not own it.
  if (!g_tempFolder.empty() && getpid() == g_tempOwner) removeTree(g_tempFolder);
}

// umask can be read only by setting it, so it is set to 0 and put back at once; the mutex keeps
// two callers of this function from interleaving their set and restore.
unsigned currentUmask() {
  static std::mutex m;
  std::lock_guard<std::mutex> g(m);
  mode_t old = umask(0);
  umask(old);
  return old;
}

// Follows symbolic links from path to the file they finally name (which may
// not exist yet).  Gives up after 40 links.
bool resolveLinks(const std::string& path, std::string& out) {
  std::string p = path;
  for (int i = 0; i < 40; ++i) {
    struct stat st {};
    // A path that cannot be lstat'ed, such as a missing one, or that is not a link, is the answer,
    // so a dangling link resolves to its missing target.
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      out = p;
      return true;
    }
    // A link's st_size is the length of its target; 255 serves when the system reports zero. The
    // extra byte lets a result that fills the whole buffer be recognised as truncated.
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<size_t>(n) >= buf.size()) return false;
    std::string link(buf.data(), static_cast<size_t>(n));
    if (link.empty()) return false;
    if (link[0] == '/') {
      p = link;
    } else {
      // A relative target is taken from the link's own folder. "/a/b/ln" pointing to "x/y" gives
      // "/a/b/x/y", while "ln" with no slash gives "x/y".
      auto slash = p.rfind('/');
      p = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + link;
    }
  }
  // Forty links in a row without reaching a non-link count as a loop; errno is set so the caller
  // can report it.
  errno = ELOOP;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- CFile

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCSTR fileName, UINT openFlags) : CFile() {
  CFileException e;
  // This constructor turns any failure of Open into a thrown file exception carrying the same
  // cause, error number and name.
  if (!Open(fileName, openFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName.c_str());
}

CFile::~CFile() {
  // The descriptor is closed only when Open set m_bCloseOnDelete.
  if (m_hFile != hFileNull && m_bCloseOnDelete) ::close(m_hFile);
}

BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
  if (m_hFile != hFileNull) {
    // Opening an object that is already open fails with error number -1 and leaves the first file
    // open.
    if (error) *error = CFileException(CFileException::genericException, -1, fileName);
    return FALSE;
  }
  std::string name = fileName ? fileName : "";
  if (name.empty()) {
    if (error) *error = CFileException(CFileException::badPath, ENOENT, fileName);
    return FALSE;
  }
  int flags = O_CLOEXEC;
  // The low two bits choose the access; the value 3 is rejected.
  switch (openFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default:
      if (error) *error = CFileException(CFileException::genericException, EINVAL, fileName);
      return FALSE;
  }
  // modeCreate truncates the file unless modeNoTruncate is also given.
  if (openFlags & modeCreate) flags |= O_CREAT | ((openFlags & modeNoTruncate) ? 0 : O_TRUNC);
  if ((openFlags & 3) != modeRead) {
    struct stat st {};
    // A writing open of an existing read-only regular file is refused before open(), so the
    // superuser is refused as well. A missing file passes on to be created.
    if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && isReadOnly(st, name.c_str())) {
      if (error) *error = CFileException(CFileException::accessDenied, EACCES, fileName);
      return FALSE;
    }
  }
  int fd;
  do {
    // The 0666 mode is reduced by the umask, and a call interrupted by a signal is retried.
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    if (error) *error = CFileException(openCause(err, name), err, fileName);
    return FALSE;
  }
  struct stat st {};
  // A folder can be opened read-only, so it is caught after the open and closed again.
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
  // Only "would block" counts as a sharing violation; a flock that fails for any other reason
  // leaves the file open without a lock.
  if (flock(fd, lock | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) {
    ::close(fd);
    if (error) *error = CFileException(CFileException::sharingViolation, EWOULDBLOCK, fileName);
    return FALSE;
  }
  // The object's state is set only on success, so every failed Open leaves it closed.
  m_hFile = fd;
  m_bCloseOnDelete = TRUE;
  m_strFileName = name;
  return TRUE;
}

void CFile::CheckOpen() const {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName.c_str());
}

UINT CFile::Read(void* buffer, UINT count) {
  CheckOpen();
  if (count == 0) return 0;
  // A null buffer is an error only when there is something to read.
  if (!buffer) AfxThrowFileException(CFileException::genericException, EINVAL, m_strFileName.c_str());
  auto* p = static_cast<char*>(buffer);
  UINT done = 0;
  // The loop runs until count bytes arrive or end of file, so a short result means the end was
  // reached; reads interrupted by a signal are retried.
  while (done < count) {
    ssize_t n = ::read(m_hFile, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      CFileException::ThrowOsError(errno, m_strFileName.c_str());
    }
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

// ------------------------------------------------ write failure test hook

namespace {
// Writes left until the one that fails; 0 when the hook is off.
std::atomic<int> g_failWriteIn{0};

// Counts one write; true for the write that is to fail.
bool writeShouldFail() {
  // The counter is decremented atomically, and the write that takes it from 1 to 0 is the one that
  // fails. After PlatformFailNthNextFileWrite(3), two writes pass, the third throws diskFull, and
  // later ones pass again.
  int n = g_failWriteIn.load();
  while (n > 0) {
    if (g_failWriteIn.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}
}  // namespace

// Returns the previous count; zero or a negative n switches the hook off.
int PlatformFailNthNextFileWrite(int n) { return g_failWriteIn.exchange(n > 0 ? n : 0); }

void CFile::Write(const void* buffer, UINT count) {
  CheckOpen();
  if (count == 0) return;
  if (!buffer) AfxThrowFileException(CFileException::genericException, EINVAL, m_strFileName.c_str());
  // The injected failure is thrown before any byte is written, and only calls that reach this
  // point use up the count.
  if (writeShouldFail()) AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName.c_str());
  const auto* p = static_cast<const char*>(buffer);
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::write(m_hFile, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      CFileException::ThrowOsError(errno, m_strFileName.c_str());
    }
    // A write that accepts no bytes is reported as a full disk instead of looping forever.
    if (n == 0) AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName.c_str());
    done += static_cast<UINT>(n);
  }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  CheckOpen();
  // An unknown origin is rejected as a bad seek before lseek is called.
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

void CFile::SetLength(ULONGLONG length) {
  CheckOpen();
  // A length above INT64_MAX would turn negative as an off_t, so it is refused first.
  if (length > static_cast<ULONGLONG>(INT64_MAX))
    AfxThrowFileException(CFileException::badSeek, EINVAL, m_strFileName.c_str());
  if (ftruncate(m_hFile, static_cast<off_t>(length)) != 0) CFileException::ThrowOsError(errno, m_strFileName.c_str());
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  // EINVAL and EROFS mean the descriptor cannot be synced, as with a pipe or a read-only file
  // system, and are treated as nothing to do.
  if (fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
    CFileException::ThrowOsError(errno, m_strFileName.c_str());
}

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  int fd = m_hFile;
  // The handle is cleared before close() is called, so the object counts as closed even when close
  // throws; EINTR is taken as closed.
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  if (::close(fd) != 0 && errno != EINTR) CFileException::ThrowOsError(errno, m_strFileName.c_str());
}

// Unlike Close, Abort ignores any error from close().
void CFile::Abort() {
  if (m_hFile == hFileNull) return;
  ::close(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
}

std::string CFile::GetFileName() const {
  auto slash = m_strFileName.rfind('/');
  return slash == std::string::npos ? m_strFileName : m_strFileName.substr(slash + 1);
}

std::string CFile::GetFileTitle() const {
  std::string name = GetFileName();
  auto dot = name.rfind('.');
  // A dot in first place keeps the whole name, so ".profile" stays ".profile", while "b.tar.gz"
  // gives "b.tar".
  return (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
}

void CFile::Rename(LPCSTR oldName, LPCSTR newName) {
  if (!oldName || !newName) AfxThrowFileException(CFileException::badPath, EINVAL, oldName);
  if (::rename(oldName, newName) != 0) {
    int err = errno;
    // A failed rename is classified against the folder of oldName.
    AfxThrowFileException(openCause(err, oldName), err, oldName);
  }
}

void CFile::Remove(LPCSTR fileName) {
  if (!fileName) AfxThrowFileException(CFileException::badPath, EINVAL, fileName);
  if (::unlink(fileName) != 0) {
    int err = errno;
    AfxThrowFileException(openCause(err, fileName), err, fileName);
  }
}

BOOL CFile::GetStatus(LPCSTR fileName, CFileStatus& status) {
  struct stat st {};
  // Null or a path that stat cannot reach gives FALSE; stat follows links, so the status describes
  // the file the link names.
  if (!fileName || ::stat(fileName, &st) != 0) return FALSE;
  status.m_ctime = st.st_ctime;
  status.m_atime = st.st_atime;
  status.m_mtime = st.st_mtime;
  status.m_size = static_cast<ULONGLONG>(st.st_size);
  status.m_attribute = 0;
  if (S_ISDIR(st.st_mode)) status.m_attribute |= directory;
  if (isReadOnly(st, fileName)) status.m_attribute |= readOnly;
  std::string name = fileName;
  auto slash = name.rfind('/');
  // A name whose last part begins with a dot, such as "/x/.rc", is marked hidden.
  if (name.compare(slash == std::string::npos ? 0 : slash + 1, 1, ".") == 0) status.m_attribute |= hidden;
  char* full = realpath(fileName, nullptr);
  // When realpath fails, the name as given stands in for the full name.
  status.m_szFullName = full ? full : name;
  std::free(full);
  return TRUE;
}

// ---------------------------------------------------------------- CMemFile

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes) {}

// m_nGrowBytes is zeroed only to have a value before Attach sets the real one.
CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) : m_nGrowBytes(0) { Attach(buffer, size, growBytes); }

CMemFile::~CMemFile() { FreeBuffer(); }

void CMemFile::FreeBuffer() {
  // An owned buffer is freed, while a caller's buffer is only forgotten. Afterwards the object
  // owns nothing, so the next Grow allocates with realloc on a null pointer.
  if (m_bAutoDelete) std::free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bAutoDelete = true;
}

void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes) {
  FreeBuffer();
  m_lpBuffer = buffer;
  // A null buffer counts as zero bytes whatever size is passed.
  m_nBufferSize = buffer ? size : 0;
  // A buffer that may not grow is one to read: its bytes are the file.  A
  // growable one starts empty and is written into.
  m_nFileSize = growBytes == 0 ? m_nBufferSize : 0;
  m_nGrowBytes = growBytes;
  // The caller keeps ownership until Grow copies the bytes into an owned buffer.
  m_bAutoDelete = false;
}

// Hands over the buffer without freeing it. An owned one came from malloc or realloc in Grow, so
// the caller releases it with free.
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
  // Open always fails, since the memory file needs no name.
  return FALSE;
}

void CMemFile::Grow(size_t needed) {
  if (needed <= m_nBufferSize) return;
  // A buffer that may not grow throws as soon as more room is needed.
  if (m_nGrowBytes == 0) AfxThrowMemoryException();
  size_t size = m_nBufferSize;
  while (size < needed) {
    // Each step adds half the current size or m_nGrowBytes, whichever is larger. With grow 1024
    // and a need of 3000, the size goes 0, 1024, 2048, 3072.
    size_t add = size / 2 > m_nGrowBytes ? size / 2 : m_nGrowBytes;
    if (size > SIZE_MAX - add) AfxThrowMemoryException();
    size += add;
  }
  BYTE* b;
  if (m_bAutoDelete) {
    // On failure realloc leaves the old block in place, so the object stays usable when the
    // exception is thrown.
    b = static_cast<BYTE*>(std::realloc(m_lpBuffer, size));
    if (!b) AfxThrowMemoryException();
  } else {
    // A caller's buffer is copied into one of our own, and left to the caller.
    b = static_cast<BYTE*>(std::malloc(size));
    if (!b) AfxThrowMemoryException();
    // Only the file's bytes are copied, not the whole of the caller's buffer.
    if (m_nFileSize) std::memcpy(b, m_lpBuffer, m_nFileSize);
    m_bAutoDelete = true;
  }
  m_lpBuffer = b;
  m_nBufferSize = size;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  // Reading at or past the end, including after a seek beyond it, returns 0.
  if (m_nPosition >= m_nFileSize || count == 0) return 0;
  size_t n = m_nFileSize - m_nPosition;
  if (n > count) n = count;
  std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  // The end position must fit in size_t before Grow is asked for it.
  if (m_nPosition > SIZE_MAX - count) AfxThrowMemoryException();
  size_t endPos = m_nPosition + count;
  Grow(endPos);
  // Writing after a seek past the end leaves zeros in the gap.
  if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
  m_nPosition = endPos;
  if (endPos > m_nFileSize) m_nFileSize = endPos;
}

// A seek past the end is allowed and leaves the size unchanged until something is written.
ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(m_nPosition)
                                   : from == end      ? static_cast<LONGLONG>(m_nFileSize)
                                                      : -1;
  if (base < 0) AfxThrowFileException(CFileException::badSeek, EINVAL);
  // Results below zero and sums that overflow are refused. At position 10, an offset of -11 from
  // current throws badSeek.
  if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
    AfxThrowFileException(CFileException::badSeek, EINVAL);
  m_nPosition = static_cast<size_t>(base + offset);
  return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG length) {
  if (length > SIZE_MAX) AfxThrowMemoryException();
  size_t n = static_cast<size_t>(length);
  Grow(n);
  // Lengthening fills the new bytes with zeros; shortening pulls the position back to the new end.
  if (n > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, n - m_nFileSize);
  m_nFileSize = n;
  if (m_nPosition > n) m_nPosition = n;
}

void CMemFile::Close() { FreeBuffer(); }

// ---------------------------------------------------------------- CArchive

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*) : m_pFile(file), m_nMode(mode) {
  if (!file) AfxThrowArchiveException(CArchiveException::genericException);
  // Buffers smaller than 128 bytes, zero and negative sizes included, are raised to 128.
  m_buffer.resize(bufferSize >= 128 ? static_cast<size_t>(bufferSize) : 128);
}

CArchive::~CArchive() {
  if (!m_pFile) return;
  // The destructor flushes unless bNoFlushOnDelete is set, and swallows any exception, since it
  // cannot let one escape.
  if (!(m_nMode & bNoFlushOnDelete)) {
    try {
      Flush();
    } catch (CException* e) {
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
  // Once end of file is seen, no further read is tried until Flush clears m_bEof.
  if (m_bEof) return;
  m_nCur = 0;
  m_nMax = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
  if (m_nMax == 0) m_bEof = true;
}

UINT CArchive::Read(void* buffer, UINT count) {
  CheckLoading();
  auto* out = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    // The buffer is refilled only when used up; at end of file the loop stops and returns a short
    // count.
    if (m_nCur == m_nMax) {
      FillBuffer();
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
  // Any shortfall is reported as an end-of-file archive exception.
  if (Read(buffer, count) != count) ThrowEnd();
}

void CArchive::Write(const void* buffer, UINT count) {
  CheckStoring();
  const auto* in = static_cast<const BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    // A full buffer is written to the file before more bytes are copied in.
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
    // m_nCur is reset before the write, so a write that throws drops the buffered bytes, and a
    // later Flush, such as the destructor's, does not write them again.
    m_nCur = 0;
    if (n) m_pFile->Write(m_buffer.data(), static_cast<UINT>(n));
  } else {
    // When loading, the unread read-ahead is dropped and the file is moved back by that amount.
    // After 128 bytes were read and 20 used, the seek is -108, so the file position matches what
    // the caller consumed.
    size_t ahead = m_nMax - m_nCur;
    m_nCur = m_nMax = 0;
    m_bEof = false;
    if (ahead) m_pFile->Seek(-static_cast<LONGLONG>(ahead), CFile::current);
  }
}

void CArchive::Close() {
  if (!m_pFile) return;
  Flush();
  // The file itself stays open; the archive only lets go of it.
  m_pFile = nullptr;
}

// Buffered bytes that have not been written are dropped.
void CArchive::Abort() { m_pFile = nullptr; }

ULONGLONG CArchive::ReadLE(int bytes) {
  BYTE b[8];
  ReadExact(b, static_cast<UINT>(bytes));
  ULONGLONG v = 0;
  // Bytes are little-endian, so 01 02 read as a WORD give 0x0201.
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
// Going through WORD first keeps the sign of the 16-bit value, so FF FF reads as -1.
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
  // Counts below 0xFFFF take two bytes; larger ones write 0xFFFF and then four bytes, so 70000
  // becomes FF FF 70 11 01 00.
  if (count < 0xFFFF) {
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
  // Lengths below 0xFF take one byte, and lengths below 0xFFFE take 0xFF and a WORD, so 300
  // becomes FF 2C 01. 0xFFFE is skipped because ReadString takes it as the wide marker.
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
  // The prefix is read in the same steps as WriteString writes it, with the extra wide branch.
  DWORD n = static_cast<DWORD>(ReadLE(1));
  if (n == 0xFF) {
    n = static_cast<DWORD>(ReadLE(2));
    if (n == 0xFFFE) {
      wide = true;
      n = static_cast<DWORD>(ReadLE(1));
      if (n == 0xFF) {
        n = static_cast<DWORD>(ReadLE(2));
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
  // Each unit is built little-endian from its two bytes.
  std::vector<WCHAR> w(n);
  for (DWORD i = 0; i < n; ++i)
    w[i] = static_cast<WCHAR>(static_cast<BYTE>(out[2 * i]) | (static_cast<BYTE>(out[2 * i + 1]) << 8));
  if (n == 0) return {};
  // The first call measures the converted size and the second fills it; a failed conversion yields
  // an empty string.
  int len = WideCharToMultiByte(936, 0, w.data(), static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(len > 0 ? len : 0), '\0');
  if (len > 0) WideCharToMultiByte(936, 0, w.data(), static_cast<int>(n), &ansi[0], len, nullptr, nullptr);
  return ansi;
}

// ---------------------------------------------------------------- safe save

CSafeSaveFile::~CSafeSaveFile() { Abort(); }

BOOL CSafeSaveFile::Open(LPCSTR target, UINT, CFileException* error) {
  auto fail = [&](int cause, int err) {
    if (error) *error = CFileException(cause, err, target);
    return FALSE;
  };
  if (m_hFile != hFileNull) return fail(CFileException::genericException, EBUSY);
  if (!target || !*target) return fail(CFileException::badPath, ENOENT);
  std::string real;
  // Links are resolved so that the final rename replaces the file the link names and leaves the
  // link in place.
  if (!resolveLinks(target, real)) return fail(CFileException::badPath, errno);
  struct stat st {};
  m_bTargetExisted = ::stat(real.c_str(), &st) == 0;
  if (m_bTargetExisted) {
    if (S_ISDIR(st.st_mode)) return fail(CFileException::accessDenied, EISDIR);
    if (isReadOnly(st, real.c_str())) return fail(CFileException::accessDenied, EACCES);
    // The full permission bits, including the set-id and sticky bits, are kept along with the
    // owner and group for Commit to apply.
    m_nMode = st.st_mode & 07777;
    m_nUid = st.st_uid;
    m_nGid = st.st_gid;
  } else {
    // A new file gets the mode open() would give it, 0666 less the umask.
    m_nMode = 0666 & ~currentUmask();
  }
  std::string folder = folderPart(real);
  struct stat fst {};
  if (::stat(folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode)) return fail(CFileException::badPath, ENOENT);
  std::string name = real.substr(real.rfind('/') == std::string::npos ? 0 : real.rfind('/') + 1);
  // The temporary file is a hidden name beside the target, in the same folder, so the rename stays
  // within one file system. "/d/a.txt" gives "/d/.a.txt.XXXXXX", and "/a" gives "/.a.XXXXXX".
  std::string tmpl = (folder == "/" ? std::string() : folder) + "/." + name + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return fail(CFileException::OsErrorToException(errno), errno);
  m_hFile = fd;
  m_bCloseOnDelete = TRUE;
  m_strTemp = buf.data();
  m_strRealTarget = real;
  // m_strFileName keeps the name as given, so errors report what the caller asked for.
  m_strFileName = target;
  return TRUE;
}

// Commit runs in order: owner, mode, fsync, close, rename, then a sync of the folder. Any failure
// removes the temporary file and leaves the target as it was.
void CSafeSaveFile::Commit() {
  if (m_hFile == hFileNull) return;
  auto failWith = [&](int err) {
    Abort();
    CFileException::ThrowOsError(err, m_strFileName.c_str());
  };
  // The owner is kept where the system lets us (the superuser saving someone
  // else's file); otherwise the file is ours, as any new file would be.
  if (m_bTargetExisted && fchown(m_hFile, m_nUid, m_nGid) != 0) {
    // Not allowed: the file stays ours, with the target's mode.
  }
  if (fchmod(m_hFile, m_nMode) != 0) failWith(errno);
  // The data reaches the disk before the rename, so the target never names a file whose contents
  // are still only in memory.
  if (fsync(m_hFile) != 0 && errno != EINVAL) failWith(errno);
  int fd = m_hFile;
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  if (::close(fd) != 0 && errno != EINTR) {
    int err = errno;
    ::unlink(m_strTemp.c_str());
    m_strTemp.clear();
    CFileException::ThrowOsError(err, m_strFileName.c_str());
  }
  if (::rename(m_strTemp.c_str(), m_strRealTarget.c_str()) != 0) {
    int err = errno;
    ::unlink(m_strTemp.c_str());
    m_strTemp.clear();
    CFileException::ThrowOsError(err, m_strFileName.c_str());
  }
  m_strTemp.clear();
  // Make the rename itself durable.
  int dfd = ::open(folderPart(m_strRealTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    ::close(dfd);
  }
}

// Also called by the destructor, so a save that was never committed leaves the target untouched
// and removes the temporary file.
void CSafeSaveFile::Abort() {
  if (m_hFile != hFileNull) {
    ::close(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
  }
  if (!m_strTemp.empty()) {
    ::unlink(m_strTemp.c_str());
    m_strTemp.clear();
  }
}

// ---------------------------------------------------------------- names and temporary files

std::string PlatformTempFolder() {
  std::lock_guard<std::mutex> g(g_tempLock);
  // There is one folder per process. A forked child sees the parent's folder but a different
  // owner, so it makes its own.
  if (!g_tempFolder.empty() && g_tempOwner == getpid()) return g_tempFolder + "/";
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/mongol-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  // When mkdtemp fails, the result is an empty string.
  if (!mkdtemp(buf.data())) return {};
  bool first = g_tempFolder.empty();
  g_tempFolder = buf.data();
  g_tempOwner = getpid();
  // The exit handler is registered only once, for the first folder; a forked child inherits the
  // registration, and the handler then removes the child's own folder.
  if (first) std::atexit(removeTempFolder);
  return g_tempFolder + "/";
}

std::string PlatformReplaceExtension(const std::string& path, const std::string& ext) {
  size_t nameStart = path.rfind('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = path.rfind('.');
  std::string stem = path;
  // Only a dot inside the last name counts, and not one in first place. "a.b/c" plus "txt" gives
  // "a.b/c.txt", "d/x.old" plus ".new" gives "d/x.new", and an empty extension strips it.
  if (dot != std::string::npos && dot > nameStart) stem = path.substr(0, dot);
  std::string e = (!ext.empty() && ext[0] == '.') ? ext.substr(1) : ext;
  return e.empty() ? stem : stem + "." + e;
}

extern "C" {

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  std::string folder = PlatformTempFolder();
  if (folder.empty()) return 0;
  // When the buffer is missing or too small, the size needed including the terminator is returned;
  // otherwise the length without the terminator is returned. The folder always ends in "/".
  if (!buffer || size <= folder.size()) return static_cast<DWORD>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<DWORD>(folder.size());
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
  if (!path || !tempFileName) return 0;
  std::string folder = path;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // At most three characters of the prefix are used, so "abcd" with 0x1A2B3 gives "abcA2B3.tmp".
  std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
  auto nameFor = [&](UINT n) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", n);
    return folder + pre + hex + ".tmp";
  };
  if (unique != 0) {
    // A caller-chosen number uses its low 16 bits, and the name is returned without creating a
    // file.
    std::string name = nameFor(unique & 0xFFFF);
    if (name.size() >= MAX_PATH) return 0;
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return unique & 0xFFFF;
  }
  static std::atomic<unsigned> counter{0};
  // The search starts from a value mixed from the process id and a call counter. It tries every
  // nonzero 16-bit number, creating each with O_EXCL, and leaves the first one that is free as an
  // empty 0600 file.
  unsigned start = (static_cast<unsigned>(getpid()) * 2654435761u + counter.fetch_add(1)) & 0xFFFF;
  for (unsigned i = 0; i < 0x10000; ++i) {
    UINT n = (start + i) & 0xFFFF;
    if (n == 0) continue;
    std::string name = nameFor(n);
    if (name.size() >= MAX_PATH) return 0;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      std::memcpy(tempFileName, name.c_str(), name.size() + 1);
      return n;
    }
    // An existing name moves on to the next number; any other error ends the search with 0.
    if (errno != EEXIST) return 0;
  }
  return 0;
}

BOOL DeleteFileA(LPCSTR fileName) { return fileName && ::unlink(fileName) == 0; }

BOOL MoveFileA(LPCSTR existing, LPCSTR newName) {
  if (!existing || !newName) return FALSE;
  struct stat st {};
  // lstat makes even a dangling link at newName block the move.
  if (::lstat(newName, &st) == 0) return FALSE;  // never replaces, as the system call
  return ::rename(existing, newName) == 0;
}

BOOL PlatformFileExists(LPCSTR path) {
  struct stat st {};
  // Folders do not count as files, and links are followed to their target.
  return path && *path && ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // extern "C"
