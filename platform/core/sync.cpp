// Named mutexes and mappings on POSIX shared memory.
//
// Every object is one shared-memory object: a header page, then (for a
// mapping) its bytes.  The header holds the kind, the size, the handle count
// of every process that holds the object and, for a mutex, the mutex itself.
// Whoever changes the header or the object's name holds an exclusive flock on
// the object: setting up, counting a handle in or out, and removing the name
// at the last close.  An opener that has the lock checks that the object is
// still linked; if it is not, it was removed while the opener waited, and the
// opener starts again from the name.
#include "platform/sync.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr uint32_t kMagic = 0x4f53504c;  // set last: the object is ready
constexpr uint32_t kMutex = 1;
constexpr uint32_t kMapping = 2;
constexpr int kHolders = 64;
constexpr size_t kHeaderBytes = 4096;
constexpr size_t kMaxSafeName = 255;

struct Holder {
  int32_t pid;
  int32_t count;
  uint64_t start;  // the process's start time, so that a reused pid is not taken for it
};

struct Header {
  uint32_t magic;
  uint32_t kind;
  uint64_t size;  // bytes of a mapping
  Holder holders[kHolders];
  pthread_mutex_t mutex;
};
static_assert(sizeof(Header) <= kHeaderBytes, "the header fits its page");

// The mapping of an object's header into this process, shared by the
// handle that made it and the calls that use it.  The bytes of a mapping
// are mapped only by its views.
struct Section {
  unsigned char* base;
  size_t length;
  int refs;
  Header* header() const { return reinterpret_cast<Header*>(base); }
};

struct Entry {
  uint32_t kind;
  int fd;
  bool writable;
  std::string shmName;
  Section* section;
};

// The handles, the views and the next handle to give out.  Any thread, under
// g_syncLock.
std::mutex g_syncLock;
std::map<int, Entry>& handles() {
  static auto* m = new std::map<int, Entry>();
  return *m;
}
// A view is a mapping of its own, with the protection its access asked for:
// the pages from the one holding its first byte to the one holding its last.
struct View {
  void* base;
  size_t length;
};
std::map<const void*, View>& views() {
  static auto* m = new std::map<const void*, View>();
  return *m;
}
// Any thread, under g_syncLock.
int g_nextHandle = 1;
// The tests' countdown to a failing view.  Any thread, under g_hookLock.
std::mutex g_hookLock;
int g_viewsBeforeFailure = -1;  // views still to map before one fails; -1: none fails
// Each thread has its own.
thread_local DWORD t_lastError = ERROR_SUCCESS;

DWORD fail(DWORD error) {
  t_lastError = error;
  return error;
}

// True when the object behind fd still holds its first `bytes` bytes.  Any
// process of the user can cut a shared object short; touching a page past
// its end would kill this one, so every use of an object's bytes asks first.
bool objectHolds(int fd, uint64_t bytes) {
  struct stat st {};
  return fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<uint64_t>(st.st_size) >= bytes;
}

void releaseSection(Section* s) {
  std::lock_guard<std::mutex> g(g_syncLock);
  if (--s->refs == 0) {
    munmap(s->base, s->length);
    delete s;
  }
}

// The start time of a process (clock ticks since boot), 0 when unknown; sets
// *dead when the process is gone or a zombie.
uint64_t processStart(pid_t pid, bool* dead) {
  *dead = false;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) {
    if (errno == ENOENT) *dead = true;
    return 0;
  }
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // The command name in parentheses may hold anything; the fields follow the
  // last ')': state is field 3, the start time field 22.
  char* p = std::strrchr(buf, ')');
  if (!p) return 0;
  ++p;
  char state = 0;
  unsigned long long start = 0;
  int field = 2;
  char* save = nullptr;
  for (char* tok = strtok_r(p, " ", &save); tok; tok = strtok_r(nullptr, " ", &save)) {
    ++field;
    if (field == 3) state = tok[0];
    if (field == 22) {
      start = std::strtoull(tok, nullptr, 10);
      break;
    }
  }
  if (state == 'Z' || state == 'X') *dead = true;
  return start;
}

uint64_t ownStart() {
  // This process's start, found again after a fork.  Any thread, under m.
  static std::mutex m;
  static pid_t pid = 0;
  static uint64_t start = 0;
  std::lock_guard<std::mutex> g(m);
  if (pid != getpid()) {
    bool dead;
    pid = getpid();
    start = processStart(pid, &dead);
  }
  return start;
}

bool holderAlive(const Holder& h) {
  if (h.pid == getpid()) return h.start == ownStart();
  if (kill(h.pid, 0) != 0 && errno == ESRCH) return false;
  bool dead;
  uint64_t start = processStart(h.pid, &dead);
  if (dead) return false;
  return start == 0 || start == h.start;
}

// Handles held by live processes; the slots of dead ones are cleared.
long liveHandles(Header* h) {
  long total = 0;
  for (Holder& s : h->holders) {
    if (s.count <= 0) continue;
    if (!holderAlive(s)) {
      s = Holder{};
      continue;
    }
    total += s.count;
  }
  return total;
}

bool countIn(Header* h) {
  pid_t pid = getpid();
  uint64_t start = ownStart();
  Holder* empty = nullptr;
  for (Holder& s : h->holders) {
    if (s.count > 0 && s.pid == pid && s.start == start) {
      ++s.count;
      return true;
    }
    if (s.count <= 0 && !empty) empty = &s;
  }
  if (!empty) {
    liveHandles(h);  // frees the slots of dead processes
    for (Holder& s : h->holders)
      if (s.count <= 0) {
        empty = &s;
        break;
      }
  }
  if (!empty) return false;
  *empty = Holder{pid, 1, start};
  return true;
}

void countOut(Header* h) {
  pid_t pid = getpid();
  uint64_t start = ownStart();
  for (Holder& s : h->holders)
    if (s.count > 0 && s.pid == pid && s.start == start) {
      if (--s.count == 0) s = Holder{};
      return;
    }
}

bool initMutex(pthread_mutex_t* m) {
  pthread_mutexattr_t a;
  if (pthread_mutexattr_init(&a) != 0) return false;
  bool ok = pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED) == 0 &&
            pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST) == 0 &&
            pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE) == 0 && pthread_mutex_init(m, &a) == 0;
  pthread_mutexattr_destroy(&a);
  return ok;
}

void lockFile(int fd) {
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

DWORD openError(int err) {
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
    case ENOSPC:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EISDIR:
    case EINVAL:
      return ERROR_INVALID_NAME;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

bool safeName(LPCSTR name, std::string& out) {
  if (!name || !*name) {
    fail(ERROR_INVALID_NAME);
    return false;
  }
  static const char hex[] = "0123456789ABCDEF";
  out = "/";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    unsigned char c = *p;
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                 c == '-' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
    if (out.size() - 1 > kMaxSafeName) {
      fail(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
  }
  return true;
}

HANDLE addHandle(Entry e) {
  std::lock_guard<std::mutex> g(g_syncLock);
  // Numbers run from 1 and wrap, skipping those still in use.
  auto step = [](int n) { return n == INT_MAX ? 1 : n + 1; };
  while (handles().count(g_nextHandle)) g_nextHandle = step(g_nextHandle);
  int n = g_nextHandle;
  g_nextHandle = step(g_nextHandle);
  handles()[n] = std::move(e);
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(n));
}

// Finds a handle of the given kind (0: any) and takes a reference to its
// section, so that a concurrent close cannot unmap it under the caller.
bool findHandle(HANDLE h, uint32_t kind, Entry& out) {
  std::lock_guard<std::mutex> g(g_syncLock);
  auto it = handles().find(static_cast<int>(reinterpret_cast<intptr_t>(h)));
  if (it == handles().end() || (kind && it->second.kind != kind)) {
    fail(ERROR_INVALID_HANDLE);
    return false;
  }
  out = it->second;
  ++out.section->refs;
  return true;
}

// Opens (and with create, makes) the named object of the given kind.
// *existed tells whether a created object was there already.
HANDLE openObject(LPCSTR name, uint32_t kind, bool create, uint64_t size, bool writable, bool* existed) {
  std::string shm;
  if (!safeName(name, shm)) return nullptr;
  uint64_t wanted = kind == kMutex ? 0 : size;
  // An opener gives a creator about two seconds to finish setting up.
  for (int attempt = 0; attempt < 2000; ++attempt) {
    int fd = shm_open(shm.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
      fail(openError(errno));
      return nullptr;
    }
    lockFile(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      close(fd);
      fail(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (st.st_nlink == 0) {  // removed while we waited for the lock
      close(fd);
      continue;
    }
    if (st.st_uid != geteuid()) {
      close(fd);
      fail(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    Header* h = nullptr;
    size_t length = static_cast<size_t>(st.st_size);
    bool ready = false;
    if (length >= kHeaderBytes) {
      void* p = mmap(nullptr, kHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p == MAP_FAILED) {
        close(fd);
        fail(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      h = static_cast<Header*>(p);
      ready = __atomic_load_n(&h->magic, __ATOMIC_ACQUIRE) == kMagic;
      if (ready && liveHandles(h) == 0) {
        // Every holder died without closing: the object is gone in all but name.
        ready = false;
        if (!create) {
          shm_unlink(shm.c_str());
          munmap(h, kHeaderBytes);
          close(fd);
          fail(ERROR_FILE_NOT_FOUND);
          return nullptr;
        }
      }
      if (!ready) {
        munmap(h, kHeaderBytes);
        h = nullptr;
      }
    }
    if (!ready && !create) {  // a creator is still setting it up
      close(fd);
      struct timespec ts {
        0, 1000000
      };
      nanosleep(&ts, nullptr);
      continue;
    }
    *existed = ready;
    if (!ready) {
      // Set the object up from nothing: cut it to zero so that a mapping
      // reads as zeros, give it its size, and mark it ready last.
      length = kHeaderBytes + static_cast<size_t>((wanted + 4095) & ~uint64_t{4095});
      void* p = MAP_FAILED;
      if (ftruncate(fd, 0) == 0 && ftruncate(fd, static_cast<off_t>(length)) == 0)
        p = mmap(nullptr, kHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p == MAP_FAILED) {
        int err = errno;
        shm_unlink(shm.c_str());
        close(fd);
        fail(openError(err));
        return nullptr;
      }
      h = static_cast<Header*>(p);
      h->kind = kind;
      h->size = wanted;
      if (kind == kMutex && !initMutex(&h->mutex)) {
        shm_unlink(shm.c_str());
        munmap(h, kHeaderBytes);
        close(fd);
        fail(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      __atomic_store_n(&h->magic, kMagic, __ATOMIC_RELEASE);
    } else if (h->kind != kind || length < kHeaderBytes + h->size) {
      munmap(h, kHeaderBytes);
      close(fd);
      fail(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    if (!countIn(h)) {
      munmap(h, kHeaderBytes);
      close(fd);
      fail(ERROR_TOO_MANY_OPEN_FILES);
      return nullptr;
    }
    flock(fd, LOCK_UN);
    auto* s = new Section{reinterpret_cast<unsigned char*>(h), kHeaderBytes, 1};
    HANDLE result = addHandle(Entry{kind, fd, writable, shm, s});
    t_lastError = *existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
    return result;
  }
  fail(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

}  // namespace

extern "C" {

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  bool existed = false;
  HANDLE h = openObject(name, kMutex, true, 0, true, &existed);
  if (h && initialOwner) {
    DWORD error = t_lastError;
    WaitForSingleObject(h, INFINITE);
    t_lastError = error;
  }
  return h;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
  bool existed = false;
  HANDLE h = openObject(name, kMutex, false, 0, true, &existed);
  if (h) t_lastError = ERROR_SUCCESS;
  return h;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  Entry e;
  if (!findHandle(handle, kMutex, e)) return WAIT_FAILED;
  if (!objectHolds(e.fd, kHeaderBytes)) {  // cut short by someone: no mutex left
    releaseSection(e.section);
    fail(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  pthread_mutex_t* m = &e.section->header()->mutex;
  int rc;
  if (milliseconds == INFINITE) {
    rc = pthread_mutex_lock(m);
  } else if (milliseconds == 0) {
    rc = pthread_mutex_trylock(m);
    if (rc == EBUSY) rc = ETIMEDOUT;
  } else {
    struct timespec until {};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += milliseconds / 1000;
    until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
      ++until.tv_sec;
      until.tv_nsec -= 1000000000L;
    }
    rc = pthread_mutex_timedlock(m, &until);
  }
  DWORD result;
  if (rc == 0) {
    result = WAIT_OBJECT_0;
  } else if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(m);
    result = WAIT_ABANDONED;
  } else if (rc == ETIMEDOUT) {
    result = WAIT_TIMEOUT;
  } else {
    fail(ERROR_INVALID_HANDLE);
    result = WAIT_FAILED;
  }
  releaseSection(e.section);
  return result;
}

BOOL ReleaseMutex(HANDLE mutex) {
  Entry e;
  if (!findHandle(mutex, kMutex, e)) return FALSE;
  int rc = objectHolds(e.fd, kHeaderBytes) ? pthread_mutex_unlock(&e.section->header()->mutex) : EPERM;
  releaseSection(e.section);
  if (rc != 0) {
    fail(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maxHigh, DWORD maxLow, LPCSTR name) {
  uint64_t size = (static_cast<uint64_t>(maxHigh) << 32) | maxLow;
  DWORD access = protect & 0xff;
  if (file != INVALID_HANDLE_VALUE || size == 0 || (access != PAGE_READWRITE && access != PAGE_READONLY)) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  return openObject(name, kMapping, true, size, access == PAGE_READWRITE, &existed);
}

HANDLE OpenFileMappingA(DWORD access, BOOL, LPCSTR name) {
  bool existed = false;
  HANDLE h = openObject(name, kMapping, false, 0, (access & FILE_MAP_WRITE) != 0, &existed);
  if (h) t_lastError = ERROR_SUCCESS;
  return h;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  Entry e;
  if (!findHandle(mapping, kMapping, e)) return nullptr;
  uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  DWORD error = ERROR_SUCCESS;
  bool hook = false;
  {
    std::lock_guard<std::mutex> g(g_hookLock);
    if (g_viewsBeforeFailure == 0) hook = true;
    if (g_viewsBeforeFailure >= 0) --g_viewsBeforeFailure;
  }
  // The size in the header is read only while the header is there.
  uint64_t size = objectHolds(e.fd, kHeaderBytes) ? e.section->header()->size : 0;
  if (hook)
    error = ERROR_NOT_ENOUGH_MEMORY;
  else if ((access & FILE_MAP_WRITE) && !e.writable)
    error = ERROR_ACCESS_DENIED;
  else if (offset > size || bytes > size - offset)
    error = ERROR_INVALID_PARAMETER;
  if (error == ERROR_SUCCESS && bytes == 0) bytes = static_cast<SIZE_T>(size - offset);
  // The view's bytes must still lie in the object: a view of pages that
  // another process cut off would fault at the first touch.
  if (error == ERROR_SUCCESS && !objectHolds(e.fd, kHeaderBytes + offset + bytes)) error = ERROR_INVALID_PARAMETER;
  void* base = MAP_FAILED;
  uint64_t start = kHeaderBytes + offset;
  uint64_t page = start & ~uint64_t{4095};
  size_t length = static_cast<size_t>(start - page) + std::max<size_t>(bytes, 1);
  if (error == ERROR_SUCCESS) {
    // Write access shares the writes; a copy view writes to private pages;
    // any other view only reads.
    int prot = (access & (FILE_MAP_WRITE | FILE_MAP_COPY)) ? PROT_READ | PROT_WRITE : PROT_READ;
    int flags = (access & FILE_MAP_WRITE) || !(access & FILE_MAP_COPY) ? MAP_SHARED : MAP_PRIVATE;
    base = mmap(nullptr, length, prot, flags, e.fd, static_cast<off_t>(page));
    if (base == MAP_FAILED) error = ERROR_NOT_ENOUGH_MEMORY;
  }
  releaseSection(e.section);
  if (error != ERROR_SUCCESS) {
    fail(error);
    return nullptr;
  }
  void* view = static_cast<unsigned char*>(base) + (start - page);
  std::lock_guard<std::mutex> g(g_syncLock);
  views().emplace(view, View{base, length});
  return view;
}

BOOL UnmapViewOfFile(LPCVOID view) {
  View v{};
  {
    std::lock_guard<std::mutex> g(g_syncLock);
    auto it = views().find(view);
    if (it == views().end()) {
      fail(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    v = it->second;
    views().erase(it);
  }
  munmap(v.base, v.length);
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  Entry e;
  {
    std::lock_guard<std::mutex> g(g_syncLock);
    auto it = handles().find(static_cast<int>(reinterpret_cast<intptr_t>(handle)));
    if (it == handles().end()) {
      fail(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    e = it->second;
    handles().erase(it);
  }
  lockFile(e.fd);
  // An object cut short has no header to count in; its name is left to the
  // next creator, which sets it up afresh.
  if (objectHolds(e.fd, kHeaderBytes)) {
    Header* h = e.section->header();
    countOut(h);
    struct stat st {};
    // Still linked means the name is still ours: nobody removes it without
    // this lock.
    if (liveHandles(h) == 0 && fstat(e.fd, &st) == 0 && st.st_nlink > 0) shm_unlink(e.shmName.c_str());
  }
  flock(e.fd, LOCK_UN);
  close(e.fd);
  releaseSection(e.section);
  return TRUE;
}

int PlatformHandleNumber(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

void PlatformFailNextViewMapping(int skip) {
  std::lock_guard<std::mutex> g(g_hookLock);
  g_viewsBeforeFailure = skip < 0 ? -1 : skip;
}

BOOL PlatformSharedObjectName(LPCSTR name, LPSTR buffer, DWORD size) {
  std::string shm;
  if (!buffer || size == 0) return FALSE;
  buffer[0] = '\0';
  if (!safeName(name, shm) || shm.size() + 1 > size) return FALSE;
  std::memcpy(buffer, shm.c_str(), shm.size() + 1);
  return TRUE;
}

}  // extern "C"
