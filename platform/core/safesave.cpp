// The safe save: a temporary file beside the real target, renamed over it
// only when it is complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "fileshared.h"
#include "platform/file.h"

namespace {

using platform_file::folderPart;
using platform_file::isReadOnly;

unsigned currentUmask() {
  // The umask is the process's: any thread, one at a time under m.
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
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      out = p;
      return true;
    }
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<size_t>(n) >= buf.size()) return false;
    std::string link(buf.data(), static_cast<size_t>(n));
    if (link.empty()) return false;
    if (link[0] == '/') {
      p = link;
    } else {
      auto slash = p.rfind('/');
      p = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + link;
    }
  }
  errno = ELOOP;
  return false;
}

}  // namespace

CSafeSaveFile::~CSafeSaveFile() { Abort(); }

BOOL CSafeSaveFile::Open(LPCSTR target, UINT, CFileException* error) {
  auto fail = [&](int cause, int err) {
    if (error) *error = CFileException(cause, err, target);
    return FALSE;
  };
  if (m_hFile != hFileNull) return fail(CFileException::genericException, EBUSY);
  if (!target || !*target) return fail(CFileException::badPath, ENOENT);
  std::string real;
  if (!resolveLinks(target, real)) return fail(CFileException::badPath, errno);
  struct stat st {};
  m_bTargetExisted = ::stat(real.c_str(), &st) == 0;
  if (m_bTargetExisted) {
    if (S_ISDIR(st.st_mode)) return fail(CFileException::accessDenied, EISDIR);
    if (isReadOnly(st, real.c_str())) return fail(CFileException::accessDenied, EACCES);
    m_nMode = st.st_mode & 07777;
    m_nUid = st.st_uid;
    m_nGid = st.st_gid;
  } else {
    m_nMode = 0666 & ~currentUmask();
  }
  std::string folder = folderPart(real);
  struct stat fst {};
  if (::stat(folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode)) return fail(CFileException::badPath, ENOENT);
  std::string name = real.substr(real.rfind('/') == std::string::npos ? 0 : real.rfind('/') + 1);
  std::string tmpl = platform_file::saveTempTemplate(folder, name);
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (platform_file::powerIsOff()) return fail(CFileException::hardIO, EIO);
  // The temporary files of saves into this folder that were cut short (their
  // process killed, the machine stopped) go before a new one is made.
  platform_file::removeStaleSaveTemps(folder);
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) return fail(CFileException::OsErrorToException(errno), errno);
  platform_file::nameMade(buf.data());
  m_hFile = fd;
  m_bCloseOnDelete = TRUE;
  m_strTemp = buf.data();
  m_strRealTarget = real;
  m_strFileName = target;
  return TRUE;
}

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
  if (platform_file::syncFile(m_hFile) != 0 && errno != EINVAL) failWith(errno);
  int fd = m_hFile;
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  if (::close(fd) != 0 && errno != EINTR) {
    int err = errno;
    platform_file::unlinkFile(m_strTemp.c_str());
    m_strTemp.clear();
    CFileException::ThrowOsError(err, m_strFileName.c_str());
  }
  if (platform_file::renameFile(m_strTemp.c_str(), m_strRealTarget.c_str()) != 0) {
    int err = errno;
    platform_file::unlinkFile(m_strTemp.c_str());
    m_strTemp.clear();
    CFileException::ThrowOsError(err, m_strFileName.c_str());
  }
  m_strTemp.clear();
  // The rename is durable only once the folder is synced.  A folder that
  // cannot be opened for it (no read permission) is left as the rename left
  // it; a sync that fails throws, as the new file may not survive a restart.
  const std::string folder = folderPart(m_strRealTarget);
  if (platform_file::syncFolder(folder) != 0 && errno != ENOENT && errno != EACCES && errno != EPERM)
    CFileException::ThrowOsError(errno, m_strFileName.c_str());
}

void CSafeSaveFile::Abort() {
  if (m_hFile != hFileNull) {
    ::close(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
  }
  if (!m_strTemp.empty()) {
    platform_file::unlinkFile(m_strTemp.c_str());
    m_strTemp.clear();
  }
}

bool platform_file::saveWhole(const char* path, const std::string& bytes) {
  CSafeSaveFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return false;
  try {
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Commit();
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    return false;
  }
  return true;
}

platform_file::Identity platform_file::identityOf(const std::string& path) {
  Identity id;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return id;
  id.exists = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtime = st.st_mtim;
  id.ctime = st.st_ctim;
  return id;
}

bool platform_file::readRegular(const std::string& path, std::string& text) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool platform_file::makeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = folderPart(folder);
  if (parent != folder && !makeFolders(parent)) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}
