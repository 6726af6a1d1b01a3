// Named mutexes and mappings: names, kinds, ownership, lifetime across
// processes (forked children) and the test hook.
#include "platform/sync.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace {

std::string Unique(const char* what) {
  static int counter = 0;
  static std::random_device rd;
  return std::string("PlatformSync") + what + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" +
         std::to_string(rd());
}

std::string ShmPath(const std::string& name) {
  char shm[300];
  if (!PlatformSharedObjectName(name.c_str(), shm, sizeof shm)) return std::string();
  return "/dev/shm" + std::string(shm);
}

bool Exists(const std::string& name) {
  struct stat st {};
  return stat(ShmPath(name).c_str(), &st) == 0;
}

// Runs f in a child process; its exit status (-1 when it did not exit).
template <class F>
int InChild(F f) {
  pid_t pid = fork();
  if (pid == 0) _exit(f());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SyncTest, NamesAreMadeSafe) {
  std::string slashes;
  for (int i = 0; i < 85; ++i) slashes += "%2F";
  struct Case {
    std::string name;
    std::string safe;  // empty: refused
  } cases[] = {
      {"~QEMUTEXabc", "/~QEMUTEXabc"},
      {"a.b_c-d~Z9", "/a.b_c-d~Z9"},
      {"../etc/passwd", "/..%2Fetc%2Fpasswd"},
      {"a b%\xC3\xC9", "/a%20b%25%C3%C9"},
      {"", ""},
      {std::string(255, 'x'), "/" + std::string(255, 'x')},
      {std::string(256, 'x'), ""},
      {std::string(85, '/'), "/" + slashes},
      {std::string(86, '/'), ""},
  };
  for (const Case& c : cases) {
    char buf[300] = "junk";
    EXPECT_EQ(PlatformSharedObjectName(c.name.c_str(), buf, sizeof buf), c.safe.empty() ? FALSE : TRUE) << c.name;
    EXPECT_EQ(std::string(buf), c.safe);
  }
  std::string fits(255, 'x');

  // Refused names fail with a clear error, and nothing is made.
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, ""), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, nullptr), nullptr);
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, (fits + "y").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST(SyncTest, ObjectsArePrivateAndOfOneKind) {
  std::string name = Unique("Kind");
  HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  struct stat st {};
  ASSERT_EQ(stat(ShmPath(name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  HANDLE again = CreateMutexA(nullptr, FALSE, name.c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_NE(again, m);
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0), nullptr) << "a mutex has no view";
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_TRUE(CloseHandle(again));
  EXPECT_FALSE(CloseHandle(again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

TEST(SyncTest, MappingsShareTheirBytes) {
  std::string name = Unique("Map");
  HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 10000, name.c_str());
  ASSERT_NE(a, nullptr);
  auto* va = static_cast<char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(va, nullptr);
  EXPECT_EQ(va[9999], 0) << "a new mapping reads as zeros";
  std::strcpy(va + 5000, "shared");
  // An existing mapping is used as it is, whatever size is asked.
  HANDLE b = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, name.c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  auto* vb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_READ, 0, 5000, 7));
  ASSERT_NE(vb, nullptr);
  EXPECT_STREQ(vb, "shared");
  EXPECT_EQ(MapViewOfFile(b, FILE_MAP_READ, 0, 9999, 2), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HANDLE r = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(MapViewOfFile(r, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The test hook: after one more view, one fails.
  PlatformFailNextViewMapping(1);
  void* ok = MapViewOfFile(r, FILE_MAP_READ, 0, 0, 0);
  EXPECT_NE(ok, nullptr);
  EXPECT_EQ(MapViewOfFile(r, FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  void* after = MapViewOfFile(r, FILE_MAP_READ, 0, 0, 0);
  EXPECT_NE(after, nullptr);
  EXPECT_TRUE(UnmapViewOfFile(ok));
  EXPECT_TRUE(UnmapViewOfFile(after));
  // A view outlives its handle; the name goes with the last handle.
  CloseHandle(a);
  CloseHandle(b);
  EXPECT_TRUE(Exists(name));
  CloseHandle(r);
  EXPECT_FALSE(Exists(name));
  EXPECT_STREQ(va + 5000, "shared");
  EXPECT_TRUE(UnmapViewOfFile(va));
  EXPECT_TRUE(UnmapViewOfFile(vb));
  EXPECT_FALSE(UnmapViewOfFile(vb));
  EXPECT_EQ(CreateFileMappingA(nullptr, nullptr, PAGE_READWRITE, 0, 4, name.c_str()), nullptr) << "only unbacked";
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, name.c_str()), nullptr);
}

TEST(SyncTest, MutexIsRecursiveAndOwned) {
  std::string name = Unique("Own");
  HANDLE m = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  DWORD other = 0, release = 0;
  std::thread([&] {
    other = WaitForSingleObject(m, 50);
    release = ReleaseMutex(m) ? 1 : GetLastError();
  }).join();
  EXPECT_EQ(other, static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(release, static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  std::thread([&] { other = WaitForSingleObject(m, 0); }).join();  // the thread ends holding it
  EXPECT_EQ(other, WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, INFINITE), static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "consistent again";
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

// A process that dies holding the mutex abandons it; one that dies holding
// handles no longer counts, so the last close of the living removes the name.
TEST(SyncTest, DeadProcessesNeitherHoldNorCount) {
  std::string name = Unique("Dead");
  HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(InChild([&] {
              HANDLE c = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str());
              HANDLE c2 = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str());
              return c && c2 && WaitForSingleObject(c, INFINITE) == WAIT_OBJECT_0 ? 0 : 1;
            }),
            0);
  EXPECT_EQ(WaitForSingleObject(m, INFINITE), static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(Exists(name));
  CloseHandle(m);
  EXPECT_FALSE(Exists(name));

  // An object whose every holder died is gone for an opener, and new for a
  // creator.
  std::string map = Unique("Orphan");
  EXPECT_EQ(InChild([&] {
              HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, map.c_str());
              auto* v = static_cast<char*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
              if (!v) return 1;
              v[0] = 'x';
              return 0;
            }),
            0);
  EXPECT_TRUE(Exists(map));
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, map.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  auto* v = static_cast<char*>(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0], 0);
  UnmapViewOfFile(v);
  CloseHandle(h);
  EXPECT_FALSE(Exists(map));
}

// Processes that create, use and close one name over and over never end up
// with two objects under it: the mutex they share always excludes.
TEST(SyncTest, LastCloseNeverRacesANewOpening) {
  std::string name = Unique("Race");
  auto* inside = static_cast<std::atomic<int>*>(
      mmap(nullptr, sizeof(std::atomic<int>) * 2, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(inside, MAP_FAILED);
  new (inside) std::atomic<int>(0);
  new (inside + 1) std::atomic<int>(0);
  const int kChildren = 4, kRounds = 300;
  pid_t pids[kChildren];
  for (pid_t& pid : pids) {
    pid = fork();
    if (pid == 0) {
      for (int i = 0; i < kRounds; ++i) {
        HANDLE m = (i % 3 == 0) ? OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str())
                                : CreateMutexA(nullptr, FALSE, name.c_str());
        if (!m) continue;
        DWORD w = WaitForSingleObject(m, INFINITE);
        if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) _exit(2);
        if (inside[0].fetch_add(1) != 0) inside[1].store(1);
        sched_yield();
        inside[0].fetch_sub(1);
        ReleaseMutex(m);
        CloseHandle(m);
      }
      _exit(0);
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(inside[1].load(), 0) << "two processes were inside at once";
  EXPECT_FALSE(Exists(name));
  munmap(inside, sizeof(std::atomic<int>) * 2);
}


// Each view has the protection its access asked for: a read view cannot be
// written (the write faults), a copy view writes to pages of its own, a
// write view shares its writes.
TEST(SyncTest, ViewsHaveTheAccessAskedFor) {
  std::string name = Unique("Prot");
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, name.c_str());
  ASSERT_NE(h, nullptr);
  auto* shared = static_cast<char*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* read = static_cast<char*>(MapViewOfFile(h, FILE_MAP_READ, 0, 100, 10));
  auto* copy = static_cast<char*>(MapViewOfFile(h, FILE_MAP_COPY, 0, 0, 0));
  auto* write = static_cast<char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_TRUE(shared && read && copy && write);
  std::strcpy(shared + 100, "seen");
  EXPECT_STREQ(read, "seen");
  // A child that writes through the read view dies of the fault.
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGSEGV, SIG_DFL);
    signal(SIGBUS, SIG_DFL);
    *static_cast<volatile char*>(read) = 'x';
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the write went through";
  EXPECT_STREQ(read, "seen");
  copy[100] = 'S';
  EXPECT_STREQ(shared + 100, "seen") << "a copy view keeps its writes";
  write[101] = 'E';
  EXPECT_STREQ(read, "sEen");
  for (void* v : {static_cast<void*>(shared), static_cast<void*>(read), static_cast<void*>(copy),
                  static_cast<void*>(write)})
    EXPECT_TRUE(UnmapViewOfFile(v));
  CloseHandle(h);
}

// Another process of the user may cut an object short.  Whatever is cut,
// nothing here touches a page past the object's end: a view that no longer
// lies in the object fails, a mutex without its header fails to wait, and
// closing either works.
TEST(SyncTest, ObjectsCutShortFailCleanly) {
  struct Case {
    const char* what;
    bool mutex;
    off_t keep;  // bytes of the object left, -1: all but the last page
  } cases[] = {{"a mapping cut to its header", false, 4096},
               {"a mapping cut by a page", false, -1},
               {"a mapping cut to nothing", false, 0},
               {"a mutex cut to nothing", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = Unique("Cut");
    HANDLE h = c.mutex ? CreateMutexA(nullptr, FALSE, name.c_str())
                       : CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * 4096, name.c_str());
    ASSERT_NE(h, nullptr);
    struct stat st {};
    ASSERT_EQ(stat(ShmPath(name).c_str(), &st), 0);
    // The cut is made in a child, as another process would make it.
    EXPECT_EQ(InChild([&] { return truncate(ShmPath(name).c_str(), c.keep < 0 ? st.st_size - 4096 : c.keep); }), 0);
    int status = InChild([&] {
      if (c.mutex) return WaitForSingleObject(h, INFINITE) == WAIT_FAILED && !ReleaseMutex(h) ? 0 : 1;
      if (MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0) != nullptr) return 1;
      if (GetLastError() != ERROR_INVALID_PARAMETER) return 2;
      if (MapViewOfFile(h, FILE_MAP_READ, 0, 2 * 4096, 4096) != nullptr) return 3;
      // What still lies in the object can be viewed and used.
      if (c.keep < 0) {
        auto* v = static_cast<char*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 2 * 4096));
        if (!v) return 4;
        v[2 * 4096 - 1] = 'x';
        UnmapViewOfFile(v);
      }
      return CloseHandle(h) ? 0 : 5;
    });
    EXPECT_EQ(status, 0) << "-1: the process died";
    if (status == 0) {
      EXPECT_TRUE(CloseHandle(h));
    }
    shm_unlink(ShmPath(name).substr(8).c_str());
  }
}

}  // namespace
