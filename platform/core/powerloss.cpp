// The power-loss simulation of the file layer: what every file changed
// through it held when it was last made durable, the moment the power goes,
// and the files put back to those bytes as a restart finds them.  Watching
// names too, it also keeps what each folder entry changed through the layer
// (made, renamed, removed) named when its folder was last synced, and a
// restart finds the entries as they were then.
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
  mode_t mode = 0600;
};

// What a folder entry named when its folder was last synced: nothing, or a
// file.  The file is held open so that its inode, and with it its identity,
// is not reused while the watch may still bring the name back.
struct KeptEntry {
  bool named = false;
  FileId id;
  int pin = -1;
};

struct Watch {
  bool on = false;
  bool names = false;  // folder entries are durable only once their folder is synced
  bool off = false;    // the power has gone
  int left = 0;        // file operations until the power goes; 0: it never goes
  std::map<FileId, Kept> files;
  // The entries changed since their folder was last synced, by folder
  // (canonical) and name.
  std::map<std::pair<std::string, std::string>, KeptEntry> entries;
};

// Any thread, under g_powerlossLock.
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

bool IdOf(int fd, FileId& id, mode_t* mode = nullptr) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  id = FileId(st.st_dev, st.st_ino);
  if (mode) *mode = st.st_mode & 07777;
  return true;
}

// Keeps the file's bytes now as its durable state: always (`replace`), or
// when none are kept yet.  The watch's lock is held.
void KeepLocked(Watch& w, int fd, bool replace) {
  FileId id;
  mode_t mode = 0;
  if (!w.on || w.off || !IdOf(fd, id, &mode)) return;
  if (!replace && w.files.count(id)) return;
  Kept kept;
  kept.mode = mode;
  if (ReadOpenFile(fd, kept.path, kept.bytes)) w.files[id] = std::move(kept);
}

void Keep(int fd, bool replace) {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  KeepLocked(watch(), fd, replace);
}

// A folder entry by its folder's canonical path and its own name (a final
// symbolic link is the entry itself, not what it names).
std::pair<std::string, std::string> EntryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return {Canonical(platform_file::folderPart(path)), name};
}

std::string JoinEntry(const std::pair<std::string, std::string>& entry) {
  return (entry.first == "/" ? std::string() : entry.first) + "/" + entry.second;
}

// Keeps what the entry names now as its durable state, when it has none
// since its folder was last synced.  `made`: the entry has just been made
// by an exclusive creation, so it named nothing before.  The lock is held.
void KeepEntryLocked(Watch& w, const std::string& path, bool made) {
  if (!w.on || !w.names || w.off) return;
  const auto key = EntryOf(path);
  if (w.entries.count(key)) return;
  KeptEntry entry;
  struct stat st {};
  if (!made && ::lstat(path.c_str(), &st) == 0) {
    // Only a regular file is brought back; any other entry counts as
    // durable at once.
    if (!S_ISREG(st.st_mode)) return;
    const int pin = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (pin < 0) return;
    if (!IdOf(pin, entry.id) || entry.id != FileId(st.st_dev, st.st_ino)) {
      ::close(pin);
      return;
    }
    KeepLocked(w, pin, false);
    entry.named = true;
    entry.pin = pin;
  }
  w.entries[key] = entry;
}

void WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

// Puts every changed entry back to what it named at its folder's last sync:
// an entry made since is removed, a file renamed away or removed comes back
// with the bytes it last made durable.
void RestoreEntriesLocked(Watch& w) {
  for (const auto& item : w.entries) {
    const std::string path = JoinEntry(item.first);
    const KeptEntry& entry = item.second;
    struct stat st {};
    const bool stands = ::lstat(path.c_str(), &st) == 0;
    if (entry.named && stands && FileId(st.st_dev, st.st_ino) == entry.id) continue;
    if (stands && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
    if (!entry.named) continue;
    const auto kept = w.files.find(entry.id);
    if (kept == w.files.end()) continue;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kept->second.mode);
    if (fd < 0) continue;
    WriteAll(fd, kept->second.bytes);
    fchmod(fd, kept->second.mode);
    ::close(fd);
  }
}

void ForgetEntriesLocked(Watch& w) {
  for (auto& item : w.entries)
    if (item.second.pin >= 0) ::close(item.second.pin);
  w.entries.clear();
}

void StartWatch(int n, bool names) {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  Watch& w = watch();
  ForgetEntriesLocked(w);
  w.files.clear();
  w.on = true;
  w.names = names;
  w.off = false;
  w.left = n > 0 ? n : 0;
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

bool namesWatched() {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  return watch().on && watch().names;
}

void beforeNameChange(const char* path) {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  if (path && *path) KeepEntryLocked(watch(), path, false);
}

void nameMade(const char* path) {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  if (path && *path) KeepEntryLocked(watch(), path, true);
}

void folderDurable(const std::string& folder) {
  std::lock_guard<std::mutex> g(g_powerlossLock);
  Watch& w = watch();
  if (!w.on || !w.names || w.off) return;
  const std::string canonical = Canonical(folder);
  for (auto it = w.entries.begin(); it != w.entries.end();) {
    if (it->first.first != canonical) {
      ++it;
      continue;
    }
    if (it->second.pin >= 0) ::close(it->second.pin);
    it = w.entries.erase(it);
  }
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
    if (it->second.path == target && !w.names) {
      it = w.files.erase(it);  // the file replaced is gone
      continue;
    }
    if (it->second.path == from) it->second.path = target;
    ++it;
  }
}

}  // namespace platform_file

extern "C" {

void PlatformWatchPowerLoss(int n) { StartWatch(n, false); }

void PlatformWatchPowerLossWithNames(int n) { StartWatch(n, true); }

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
    WriteAll(fd, file.second.bytes);
    ::close(fd);
  }
  RestoreEntriesLocked(w);
  ForgetEntriesLocked(w);
  w.files.clear();
  w.on = w.off = w.names = false;
  w.left = 0;
  return left;
}

}  // extern "C"
