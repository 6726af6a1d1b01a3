// Temporary names: the process's private temporary folder, made with
// mkdtemp and removed at exit, temporary file names in a folder, and the
// names of the safe save's temporary files, which tell their owner.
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

#include "fileshared.h"
#include "platform/file.h"

namespace {

// Removes a folder and what it holds (no recursion into links).
void removeTree(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      std::string p = dir + "/" + e->d_name;
      struct stat st {};
      if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        removeTree(p);
      else
        unlink(p.c_str());
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

// The process's temporary folder and the process that made it.  Any thread,
// under g_tempLock; removeTempFolder reads them without it, at exit.
std::mutex g_tempLock;
std::string g_tempFolder;
pid_t g_tempOwner = 0;

void removeTempFolder() {
  // A child made by fork shares the folder but does not own it.
  if (!g_tempFolder.empty() && getpid() == g_tempOwner) removeTree(g_tempFolder);
}

// What marks a safe save's temporary file after the target's name.
const char kSaveMark[] = ".~save-";
const size_t kSaveUniqueLength = 6;  // the XXXXXX that mkostemp fills in

// The start time of a process (clock ticks after boot, the 22nd field of
// /proc/<pid>/stat), which tells it from a later process given the same
// pid.  0 when the process is gone or is a zombie that will write no more;
// -1 when it cannot be told (its entry cannot be read).
long long tempStartTimeOf(long long pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ESRCH ? 0 : -1;
  char buffer[1024];
  ssize_t n;
  do {
    n = ::read(fd, buffer, sizeof buffer - 1);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return n < 0 && errno == ESRCH ? 0 : -1;
  buffer[n] = 0;
  // The command name in parentheses may hold spaces and parentheses: the
  // fields are counted from the last ')'.
  const char* p = std::strrchr(buffer, ')');
  if (!p) return -1;
  ++p;
  std::vector<std::string> fields;
  while (*p && fields.size() < 20) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    if (p > start) fields.emplace_back(start, p);
  }
  if (fields.size() < 20) return -1;
  if (fields[0] == "Z" || fields[0] == "X") return 0;
  return std::strtoll(fields[19].c_str(), nullptr, 10);
}

bool tempAllDigits(const std::string& text) {
  if (text.empty() || text.size() > 19) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The owner (pid and start time) of a safe save's temporary file by its
// name: "." + target name + ".~save-" + pid + "-" + start time + "." + six
// letters or digits.  False for any other name.
bool tempOwnerOf(const std::string& name, long long& pid, long long& start) {
  if (name.size() < 2 || name[0] != '.') return false;
  const size_t mark = name.rfind(kSaveMark);
  if (mark == std::string::npos || mark < 2) return false;
  const std::string rest = name.substr(mark + std::strlen(kSaveMark));
  const size_t dash = rest.find('-');
  const size_t dot = rest.find('.');
  if (dash == std::string::npos || dot == std::string::npos || dot < dash) return false;
  const std::string pidText = rest.substr(0, dash), startText = rest.substr(dash + 1, dot - dash - 1);
  const std::string unique = rest.substr(dot + 1);
  if (!tempAllDigits(pidText) || !tempAllDigits(startText) || unique.size() != kSaveUniqueLength) return false;
  for (char c : unique)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  pid = std::strtoll(pidText.c_str(), nullptr, 10);
  start = std::strtoll(startText.c_str(), nullptr, 10);
  return pid > 0;
}

}  // namespace

std::string platform_file::saveTempTemplate(const std::string& folder, const std::string& name) {
  const long long pid = getpid();
  const long long start = tempStartTimeOf(pid);
  return (folder == "/" ? std::string() : folder) + "/." + name + kSaveMark + std::to_string(pid) + "-" +
         std::to_string(start > 0 ? start : 0) + "." + std::string(kSaveUniqueLength, 'X');
}

void platform_file::removeStaleSaveTemps(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent* e = readdir(d)) {
    long long pid = 0, start = 0;
    if (!tempOwnerOf(e->d_name, pid, start)) continue;
    const long long now = tempStartTimeOf(pid);
    // Kept while the owner lives or cannot be told (its start time unknown,
    // recorded as 0, only its pid's end tells it gone).
    if (now < 0 || (now > 0 && (start == 0 || now == start))) continue;
    stale.push_back((folder == "/" ? std::string() : folder) + "/" + e->d_name);
  }
  closedir(d);
  for (const std::string& path : stale) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) platform_file::unlinkFile(path.c_str());
  }
}

std::string PlatformTempFolder() {
  std::lock_guard<std::mutex> g(g_tempLock);
  if (!g_tempFolder.empty() && g_tempOwner == getpid()) return g_tempFolder + "/";
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/mongol-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) return {};
  bool first = g_tempFolder.empty();
  g_tempFolder = buf.data();
  g_tempOwner = getpid();
  if (first) std::atexit(removeTempFolder);
  return g_tempFolder + "/";
}

extern "C" {

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  std::string folder = PlatformTempFolder();
  if (folder.empty()) return 0;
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
    std::string name = nameFor(unique & 0xFFFF);
    if (name.size() >= MAX_PATH) return 0;
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return unique & 0xFFFF;
  }
  // Any thread; atomic.
  static std::atomic<unsigned> counter{0};
  unsigned start = (static_cast<unsigned>(getpid()) * 2654435761u + counter.fetch_add(1)) & 0xFFFF;
  for (unsigned i = 0; i < 0x10000; ++i) {
    UINT n = (start + i) & 0xFFFF;
    if (n == 0) continue;
    std::string name = nameFor(n);
    if (name.size() >= MAX_PATH) return 0;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      platform_file::nameMade(name.c_str());
      ::close(fd);
      std::memcpy(tempFileName, name.c_str(), name.size() + 1);
      return n;
    }
    if (errno != EEXIST) return 0;
  }
  return 0;
}

}  // extern "C"
