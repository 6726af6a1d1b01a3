// The module profile: INI files kept in memory, read again when they change
// on disk, and written through the safe save.
//
// One inotify instance watches the folders of the profiles read, and a
// thread of its own takes its events and marks the profiles of the files
// they name as changed: a read looks at the disk (a stat, and a read of
// the file when it changed) only after its file may have changed, so that
// reading a profile many times costs no system call.  A profile whose
// folder cannot be watched, or that is a symbolic link (whose file lies
// elsewhere), is looked at on every read, as is every profile after the
// watch's queue overflowed until it is looked at once.
#include "platform/profile.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "fileshared.h"
#include "platform/file.h"
#include "platform/module.h"

namespace {

using platform_file::Identity;
using platform_file::identityOf;

// A line of the file as it stands, with what it means.
struct Line {
  enum Kind { other, section, entry } kind = other;
  std::string raw;    // the line without its end
  std::string name;   // the section's or the entry's name, blanks dropped
  std::string value;  // an entry's value as read
};

struct Profile {
  Identity id;
  bool readable = true;  // false: the file exists but could not be read
  std::vector<Line> lines;
  bool watched = false;  // its folder is watched and the file is no link
  bool changed = true;   // the watch reported a change since the last look
};

// The profiles read so far, by path.  Any thread, under g_profileLock; the
// watch's thread takes it too, to mark the profiles that changed.
std::mutex g_profileLock;
std::map<std::string, Profile>& Profiles() {
  static auto* profiles = new std::map<std::string, Profile>();
  return *profiles;
}

// Looks at profile files on disk, for the tests.
// Counted by any thread that reads a profile; atomic.
std::atomic<long> g_profileDiskLooks{0};

// The watch of the profiles' folders.  Its members are used under
// g_profileLock; its events are taken under g_profileWatchTaking, by the
// watch's thread or by PlatformProfileTakeChanges, one at a time.
struct ProfileWatch {
  int fd = -1;
  bool failed = false;                  // inotify is not available
  std::map<int, std::string> folderOf;  // watch descriptor -> folder
  std::map<std::string, int> watchOf;   // folder -> watch descriptor
};
std::mutex g_profileWatchTaking;
ProfileWatch& Watch() {
  static auto* watch = new ProfileWatch();
  return *watch;
}

// Marks the profiles in `folder` (every profile when empty) as changed;
// `unwatched` also takes them off the watch.  Under g_profileLock.
void MarkProfilesChanged(const std::string& folder, bool unwatched) {
  for (auto& entry : Profiles()) {
    if (!folder.empty() && platform_file::folderPart(entry.first) != folder) continue;
    entry.second.changed = true;
    if (unwatched) entry.second.watched = false;
  }
}

// Takes the events the watch has queued and marks what they name.
void TakeWatchEvents() {
  std::lock_guard<std::mutex> taking(g_profileWatchTaking);
  int fd;
  {
    std::lock_guard<std::mutex> g(g_profileLock);
    fd = Watch().fd;
  }
  if (fd < 0) return;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nothing more queued
    std::lock_guard<std::mutex> g(g_profileLock);
    ProfileWatch& w = Watch();
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        MarkProfilesChanged(std::string(), false);  // events were lost
        continue;
      }
      const auto found = w.folderOf.find(e->wd);
      if (found == w.folderOf.end()) continue;
      const std::string folder = found->second;
      if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        // The folder went (or moved): its profiles are looked at on every
        // read until they are watched again.
        if (!(e->mask & IN_IGNORED)) inotify_rm_watch(fd, e->wd);
        w.watchOf.erase(folder);
        w.folderOf.erase(found);
        MarkProfilesChanged(folder, true);
        continue;
      }
      if (e->len == 0) continue;
      const auto profile = Profiles().find((folder == "/" ? folder : folder + "/") + e->name);
      if (profile != Profiles().end()) profile->second.changed = true;
    }
  }
}

void RunProfileWatch(int fd) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, -1);
    if (r < 0 && errno != EINTR) return;
    if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return;
    if (r > 0) TakeWatchEvents();
  }
}

// A process made by fork has no watch thread and shares the parent's
// inotify instance: it starts a watch of its own when it next reads.
void LockProfilesForFork() {
  g_profileWatchTaking.lock();
  g_profileLock.lock();
}
void UnlockProfilesAfterFork() {
  g_profileLock.unlock();
  g_profileWatchTaking.unlock();
}
void ForgetProfileWatchInChild() {
  ProfileWatch& w = Watch();
  if (w.fd >= 0) close(w.fd);
  w.fd = -1;
  w.failed = false;
  w.folderOf.clear();
  w.watchOf.clear();
  MarkProfilesChanged(std::string(), true);
  UnlockProfilesAfterFork();
}

// Watches `folder`, starting the watch on first use.  False when it cannot
// be watched.  Under g_profileLock.
bool WatchFolder(const std::string& folder) {
  ProfileWatch& w = Watch();
  if (w.watchOf.count(folder) != 0) return true;
  if (w.failed) return false;
  if (w.fd < 0) {
    static const int registered =
        pthread_atfork(LockProfilesForFork, UnlockProfilesAfterFork, ForgetProfileWatchInChild);
    (void)registered;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
      w.failed = true;
      return false;
    }
    try {
      std::thread(RunProfileWatch, fd).detach();
    } catch (...) {
      close(fd);
      w.failed = true;
      return false;
    }
    w.fd = fd;
  }
  const int wd = inotify_add_watch(w.fd, folder.c_str(),
                                   IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                       IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  if (wd < 0) return false;
  w.folderOf[wd] = folder;
  w.watchOf[folder] = wd;
  return true;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

Line ParseLine(std::string raw) {
  Line line;
  line.raw = std::move(raw);
  const std::string t = Trim(line.raw);
  if (t.empty() || t[0] == ';') return line;
  if (t[0] == '[') {
    const size_t close = t.find(']');
    if (close == std::string::npos) return line;  // damaged: skipped
    line.kind = Line::section;
    line.name = Trim(t.substr(1, close - 1));
    return line;
  }
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return line;  // damaged: skipped
  line.name = Trim(t.substr(0, eq));
  if (line.name.empty()) return line;
  line.kind = Line::entry;
  line.value = Trim(t.substr(eq + 1));
  if (line.value.size() >= 2 && (line.value[0] == '"' || line.value[0] == '\'') &&
      line.value.back() == line.value[0])
    line.value = line.value.substr(1, line.value.size() - 2);
  return line;
}

// Reads the file into `p`; a file that does not exist reads as empty, one
// that cannot be read as empty and unreadable.
void Load(const std::string& path, const Identity& id, Profile& p) {
  p.id = id;
  p.lines.clear();
  p.readable = true;
  if (!id.exists) return;
  std::string text;
  if (!platform_file::readRegular(path, text)) {
    p.readable = false;
    return;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    p.lines.push_back(ParseLine(text.substr(start, end - start)));
    start = end + 1;
  }
}

// The file as it is on disk now (read again when it changed).  Looks at the
// disk only when the file is not watched or the watch reported a change;
// the watch starts before the look, so that no change after it is missed.
// A write always looks, so that it never builds on a change the watch has
// not reported yet.  Under g_profileLock.
Profile& Current(const std::string& path, bool writing = false) {
  Profile& p = Profiles()[path];
  if (p.watched && !p.changed && !writing) return p;
  const std::string folder = platform_file::folderPart(path);
  p.watched = WatchFolder(folder) && !IsLink(path);
  p.changed = false;
  ++g_profileDiskLooks;
  const Identity id = identityOf(path);
  if (!(id == p.id) || !id.exists) Load(path, id, p);
  return p;
}

// The index of the section's line, or -1.
long FindSection(const Profile& p, const std::string& section) {
  for (size_t i = 0; i < p.lines.size(); ++i)
    if (p.lines[i].kind == Line::section && SameName(p.lines[i].name, section)) return static_cast<long>(i);
  return -1;
}

// The end of the section that starts at line `s`: the next section's line.
size_t SectionEnd(const Profile& p, size_t s) {
  size_t i = s + 1;
  while (i < p.lines.size() && p.lines[i].kind != Line::section) ++i;
  return i;
}

// The value of the entry, or null when it has none.
const std::string* Find(const Profile& p, LPCSTR section, LPCSTR entry) {
  if (section == nullptr || entry == nullptr) return nullptr;
  const long s = FindSection(p, Trim(section));
  if (s < 0) return nullptr;
  const std::string name = Trim(entry);
  for (size_t i = static_cast<size_t>(s) + 1, end = SectionEnd(p, static_cast<size_t>(s)); i < end; ++i)
    if (p.lines[i].kind == Line::entry && SameName(p.lines[i].name, name)) return &p.lines[i].value;
  return nullptr;
}

bool HasLineBreak(LPCSTR text) {
  for (const char* c = text; c != nullptr && *c != 0; ++c)
    if (*c == '\n' || *c == '\r') return true;
  return false;
}

// The file's text from its lines.
std::string TextOf(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) {
    text += line.raw;
    text += '\n';
  }
  return text;
}

}  // namespace

void PlatformProfileTakeChanges() { TakeWatchEvents(); }

long PlatformProfileDiskLooks() { return g_profileDiskLooks.load(); }

std::string PlatformProfileFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config";
  return std::string();
}

std::string PlatformProfileNameOf(HINSTANCE module) {
  char path[4096];
  GetModuleFileNameA(module, path, sizeof path);
  std::string name = path;
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.compare(0, 3, "lib") == 0 && name.size() > 3) name.erase(0, 3);
  const size_t dot = name.find('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (name.empty()) name = "profile";
  return name + ".ini";
}

int PlatformProfileGetInt(const std::string& path, LPCSTR section, LPCSTR entry, int def) {
  std::string value;
  {
    std::lock_guard<std::mutex> g(g_profileLock);
    const std::string* found = Find(Current(path), section, entry);
    if (found == nullptr) return def;
    value = *found;
  }
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  long long v = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    v = v * 10 + (value[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<int>(v);
}

std::string PlatformProfileGetString(const std::string& path, LPCSTR section, LPCSTR entry, LPCSTR def) {
  std::lock_guard<std::mutex> g(g_profileLock);
  const std::string* found = Find(Current(path), section, entry);
  if (found != nullptr) return *found;
  return def != nullptr ? def : "";
}

BOOL PlatformProfileWrite(const std::string& path, LPCSTR section, LPCSTR entry, LPCSTR value) {
  if (section == nullptr || path.empty()) return FALSE;
  const std::string sectionName = Trim(section);
  if (sectionName.empty() || sectionName.find(']') != std::string::npos || HasLineBreak(section)) return FALSE;
  std::string entryName;
  if (entry != nullptr) {
    entryName = Trim(entry);
    if (entryName.empty() || entryName.find('=') != std::string::npos || entryName[0] == ';' ||
        entryName[0] == '[' || HasLineBreak(entry))
      return FALSE;
  }
  if (HasLineBreak(value)) return FALSE;

  std::lock_guard<std::mutex> g(g_profileLock);
  Profile& p = Current(path, true);
  if (!p.readable) return FALSE;  // writing would lose what the file holds
  std::vector<Line> lines = p.lines;
  const long s = FindSection(p, sectionName);
  if (entry == nullptr) {
    if (s < 0) return TRUE;
    lines.erase(lines.begin() + s, lines.begin() + static_cast<long>(SectionEnd(p, static_cast<size_t>(s))));
  } else {
    const Line line = value != nullptr ? ParseLine(entryName + "=" + value) : Line();
    if (s < 0) {
      if (value == nullptr) return TRUE;
      if (!lines.empty() && !Trim(lines.back().raw).empty()) lines.push_back(Line());
      lines.push_back(ParseLine("[" + sectionName + "]"));
      lines.push_back(line);
    } else {
      const size_t end = SectionEnd(p, static_cast<size_t>(s));
      size_t at = end, last = static_cast<size_t>(s);
      for (size_t i = static_cast<size_t>(s) + 1; i < end; ++i) {
        if (p.lines[i].kind != Line::entry) continue;
        last = i;
        if (at == end && SameName(p.lines[i].name, entryName)) at = i;
      }
      if (at != end) {
        if (value != nullptr)
          lines[at] = line;
        else
          lines.erase(lines.begin() + static_cast<long>(at));
      } else {
        if (value == nullptr) return TRUE;
        lines.insert(lines.begin() + static_cast<long>(last) + 1, line);
      }
    }
  }
  if (!platform_file::makeFolders(platform_file::folderPart(path)) || !platform_file::saveWhole(path.c_str(), TextOf(lines))) return FALSE;
  p.lines = std::move(lines);
  p.id = identityOf(path);
  return TRUE;
}
