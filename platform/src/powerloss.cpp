// The power-loss simulation of the file layer: what every file changed
// through it held when it was last made durable, the moment the power goes,
// and the files put back to those bytes as a restart finds them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "fileshared.h"
#include "platform/file.h"

namespace {

// A file by its identity on the disk, which a rename keeps.
typedef std::pair<dev_t, ino_t> FileId;

struct Kept {
  std::string path;   // where the file stands now, as far as this layer saw
  std::string bytes;  // what it held when last made durable
};

struct Watch {
  bool on = false;
  bool off = false;  // the power has gone
  int left = 0;      // file operations until the power goes; 0: it never goes
  std::map<FileId, Kept> files;
};

std::mutex g_powerlossLock;
Watch& watch() {
  static auto* w = new Watch();
  return *w;
}

std::string Canonical(const std::string& path) {
  char* full = realpath(path.c_str(), nullptr);
  if (!full) return path;
  std::string out = full;
  std::free(full);
  return out;
}

// The path and bytes of an open file, read through a descriptor of its own
// (the caller's may be open for writing only).
bool ReadOpenFile(int fd, std::string& path, std::string& bytes) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buffer[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n <= 0) return false;
  path.assign(buffer, static_cast<size_t>(n));
  const int reader = ::open(link.c_str(), O_RDONLY | O_CLOEXEC);
  if (reader < 0) return false;
  bytes.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(reader, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  ::close(reader);
  return true;
}

bool IdOf(int fd, FileId& id) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  id = FileId(st.st_dev, st.st_ino);
  return true;
}

// Keeps the file's bytes now as its durable state: always (`replace`), or
// when none are kept yet.
void Keep(int fd, bool replace) {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  Watch& w = watch();
  FileId id;
  if (!w.on || w.off || !IdOf(fd, id)) return;
  if (!replace && w.files.count(id)) return;
  Kept kept;
  if (ReadOpenFile(fd, kept.path, kept.bytes)) w.files[id] = std::move(kept);
}

}  // namespace

namespace platform_file {

bool powerWatched() {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  return watch().on;
}

bool powerIsOff() {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  return watch().off;
}

bool powerGoesNow() {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  Watch& w = watch();
  if (w.off) return true;
  if (!w.on || w.left <= 0) return false;
  if (--w.left == 0) w.off = true;
  return w.off;
}

void beforeChange(int fd) { Keep(fd, false); }

void madeDurable(int fd) { Keep(fd, true); }

std::string pathBeforeRename(const char* from) {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  return watch().on ? Canonical(from) : std::string();
}

void renamed(const std::string& from, const char* to) {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  Watch& w = watch();
  if (!w.on || from.empty()) return;
  const std::string target = Canonical(to);
  for (auto it = w.files.begin(); it != w.files.end();) {
    if (it->second.path == target) {
      it = w.files.erase(it);  // the file replaced is gone
      continue;
    }
    if (it->second.path == from) it->second.path = target;
    ++it;
  }
}

}  // namespace platform_file

extern "C" {

void PlatformWatchPowerLoss(int n) {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  Watch& w = watch();
  w.files.clear();
  w.on = true;
  w.off = false;
  w.left = n > 0 ? n : 0;
}

int PlatformPowerLoss() {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  Watch& w = watch();
  const int left = w.off ? 0 : w.left;
  for (const auto& file : w.files) {
    // Only the file itself, where it still stands under the name it had.
    struct stat st {};
    if (::stat(file.second.path.c_str(), &st) != 0 || FileId(st.st_dev, st.st_ino) != file.first) continue;
    const int fd = ::open(file.second.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) continue;
    const std::string& bytes = file.second.bytes;
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  }
  w.files.clear();
  w.on = w.off = false;
  w.left = 0;
  return left;
}

}  // extern "C"
