// Temporary names: the process's private temporary folder, made with
// mkdtemp and removed at exit, and temporary file names in a folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/file.h"

namespace {

// Removes a folder and what it holds (no recursion into links).
void removeTree(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      std::string p = dir + "/" + e->d_name;
      struct stat st {};
      // lstat reports a link as a link, so a link to a folder is unlinked rather than emptied.
      if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        removeTree(p);
      else
        unlink(p.c_str());
    }
    closedir(d);
  }
  // Runs even when opendir failed; it removes the folder only if the folder is empty by then.
  rmdir(dir.c_str());
}

std::mutex g_tempLock;
std::string g_tempFolder;
// g_tempFolder and g_tempOwner change only under g_tempLock; the owner's pid tells the process
// that made the folder apart from a child forked later.
pid_t g_tempOwner = 0;

void removeTempFolder() {
  // A child made by fork shares the folder but does not own it.
  if (!g_tempFolder.empty() && getpid() == g_tempOwner) removeTree(g_tempFolder);
}

}  // namespace

std::string PlatformTempFolder() {
  std::lock_guard<std::mutex> g(g_tempLock);
  // A forked child sees another pid, so it makes a folder of its own instead of sharing its
  // parent's.
  if (!g_tempFolder.empty() && g_tempOwner == getpid()) return g_tempFolder + "/";
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/mongol-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) return {};
  bool first = g_tempFolder.empty();
  g_tempFolder = buf.data();
  g_tempOwner = getpid();
  // The exit handler is registered only for the first folder; a child's new folder replaces
  // g_tempFolder and g_tempOwner, so at exit each process removes only the folder it made.
  if (first) std::atexit(removeTempFolder);
  return g_tempFolder + "/";
}

extern "C" {

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  std::string folder = PlatformTempFolder();
  if (folder.empty()) return 0;
  // Too small a buffer gets back the size needed with the terminator: for a folder of 7
  // characters, size 7 returns 8, while size 8 copies and returns 7.
  if (!buffer || size <= folder.size()) return static_cast<DWORD>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<DWORD>(folder.size());
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
  if (!path || !tempFileName) return 0;
  std::string folder = path;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
  auto nameFor = [&](UINT n) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", n);
    return folder + pre + hex + ".tmp";
  };
  if (unique != 0) {
    // Only the low 16 bits count, and this name is neither created nor checked.
    std::string name = nameFor(unique & 0xFFFF);
    if (name.size() >= MAX_PATH) return 0;
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return unique & 0xFFFF;
  }
  static std::atomic<unsigned> counter{0};
  // The pid and a per-process counter spread the starting points of processes and of calls; the
  // loop then walks the 16-bit numbers from there, skipping 0.
  unsigned start = (static_cast<unsigned>(getpid()) * 2654435761u + counter.fetch_add(1)) & 0xFFFF;
  for (unsigned i = 0; i < 0x10000; ++i) {
    UINT n = (start + i) & 0xFFFF;
    if (n == 0) continue;
    std::string name = nameFor(n);
    if (name.size() >= MAX_PATH) return 0;
    // O_EXCL makes the open fail with EEXIST on a name already taken, so the next number is tried;
    // any other error ends the search.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      std::memcpy(tempFileName, name.c_str(), name.size() + 1);
      return n;
    }
    if (errno != EEXIST) return 0;
  }
  // Every number from 1 to 0xFFFF was already taken.
  return 0;
}

}  // extern "C"
