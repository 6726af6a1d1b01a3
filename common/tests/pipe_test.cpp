// The shared-memory pipe between this process and a peer program started by
// the tests, under names of their own for every run.
#include "pellax/pipe.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "platform/sync.h"

namespace {

std::string UniqueName() {
  static int counter = 0;
  static std::random_device rd;
  return "PellaxTest" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" + std::to_string(rd());
}

bool ObjectExists(const std::string& name) {
  char shm[300];
  if (!PlatformSharedObjectName(name.c_str(), shm, sizeof shm)) return false;
  struct stat st {};
  return stat(("/dev/shm" + std::string(shm)).c_str(), &st) == 0;
}

int ObjectCount(const std::string& pipe) {
  return ObjectExists("~QEMUTEX" + pipe) + ObjectExists("~QEMAPDATA" + pipe) + ObjectExists("~QEDATALENGTH" + pipe);
}

// The peer program, with its standard input and output on pipes.
struct Peer {
  pid_t pid = -1;
  int out = -1;  // what it prints
  int in = -1;   // what it reads

  explicit Peer(const std::vector<std::string>& args) {
    int o[2], i[2];
    if (pipe(o) != 0 || pipe(i) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(o[1], 1);
      dup2(i[0], 0);
      close(o[0]);
      close(i[1]);
      std::vector<char*> argv;
      std::string program = PELLAX_PIPE_PEER;
      argv.push_back(program.data());
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(o[1]);
    close(i[0]);
    out = o[0];
    in = i[1];
  }
  ~Peer() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      Wait();
    }
    if (out >= 0) close(out);
    if (in >= 0) close(in);
  }
  // The next line it prints, "" when none comes within the time.
  std::string Line(int ms) {
    std::string line;
    char c;
    while (true) {
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0 || read(out, &c, 1) != 1) return line;
      if (c == '\n') return line;
      line += c;
    }
  }
  // Its exit status, -1 when it did not exit normally.
  int Wait() {
    if (exited_) return status_;
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // True once it has ended (its status then comes from Wait).
  bool Ended() {
    int status = 0;
    if (!exited_ && pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      exited_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return exited_;
  }

 private:
  bool exited_ = false;
  int status_ = -1;
};

BYTE StreamByte(long i, int seed) { return static_cast<BYTE>(i * 131 + seed + (i >> 8)); }

// Bytes written by one process arrive in order in the other, through queue
// sizes that fill the pipe and leave remainders, in both directions.
TEST(PipeTest, BytesArriveInOrderBetweenProcesses) {
  const long total = 3 * PIPE_DATA_SIZE + 12345;
  for (bool peerWrites : {true, false}) {
    SCOPED_TRACE(peerWrites ? "peer writes" : "peer reads");
    std::string name = UniqueName();
    CPipe pipe(TRUE, name.c_str());
    Peer peer(peerWrites ? std::vector<std::string>{"write", name, std::to_string(total), "5", "0"}
                         : std::vector<std::string>{"read", name, std::to_string(total), "9"});
    std::vector<BYTE> buf(PIPE_DATA_SIZE);
    const int sizes[] = {1, 10, 65536, 524288, 333, 70001};
    long done = 0;
    for (int k = 0; done < total; ++k) {
      int n = sizes[k % 6];
      if (peerWrites) {
        pipe.BeginUse();
        int got = pipe.ReadPipe(buf.data(), n);
        pipe.EndUse();
        for (int i = 0; i < got; ++i)
          ASSERT_EQ(buf[static_cast<size_t>(i)], StreamByte(done + i, 5)) << "byte " << done + i;
        done += got;
      } else {
        if (n > total - done) n = static_cast<int>(total - done);
        for (int i = 0; i < n; ++i) buf[static_cast<size_t>(i)] = StreamByte(done + i, 9);
        pipe.BeginUse();
        int ok = pipe.WritePipe(buf.data(), n);
        pipe.EndUse();
        if (ok) done += n;
      }
      if (k % 64 == 0) {
        sched_yield();
        // A peer that ended early leaves nothing more to wait for.
        if (peer.Ended() && (!peerWrites || pipe.GetDataSize() == 0)) break;
      }
    }
    EXPECT_EQ(done, total);
    EXPECT_EQ(peer.Wait(), 0);
  }
}

// The peer's BeginUse waits while this process holds the mutex.
TEST(PipeTest, BeginUseExcludesOtherProcesses) {
  std::string name = UniqueName();
  CPipe pipe(TRUE, name.c_str());
  pipe.BeginUse();
  pipe.BeginUse();  // the mutex is recursive
  Peer peer({"begin", name});
  EXPECT_EQ(peer.Line(300), "");
  pipe.EndUse();
  EXPECT_EQ(peer.Line(200), "") << "still held once";
  pipe.EndUse();
  EXPECT_EQ(peer.Line(10000), "in");
  EXPECT_EQ(peer.Wait(), 0);
}

// A peer killed while it holds the mutex, with the stored count spoiled,
// leaves the pipe usable.
TEST(PipeTest, PeerKilledHoldingTheMutex) {
  std::string name = UniqueName();
  {
    CPipe pipe(TRUE, name.c_str());
    {
      Peer peer({"hold", name});
      ASSERT_EQ(peer.Line(10000), "held");
      kill(peer.pid, SIGKILL);
      EXPECT_EQ(peer.Wait(), -1);
    }
    pipe.BeginUse();
    EXPECT_EQ(pipe.GetDataSize(), PIPE_DATA_SIZE) << "the count is clamped to the region";
    std::vector<BYTE> buf(PIPE_DATA_SIZE + 16);
    EXPECT_EQ(pipe.ReadPipe(buf.data(), INT_MAX), PIPE_DATA_SIZE);
    EXPECT_EQ(pipe.WritePipe("abc", 3), 1);
    EXPECT_EQ(pipe.ReadPipe(buf.data(), 10), 3);
    EXPECT_EQ(std::memcmp(buf.data(), "abc", 3), 0);
    pipe.EndUse();
  }
  EXPECT_EQ(ObjectCount(name), 0) << "the dead peer's handles no longer count";
}

TEST(PipeTest, ObjectsGoWhenBothSidesHaveClosed) {
  std::string name = UniqueName();
  {
    CPipe pipe(TRUE, name.c_str());
    EXPECT_EQ(ObjectCount(name), 3);
    {
      CPipe other(FALSE, name.c_str());
      EXPECT_EQ(other.WritePipe("xy", 2), 1);
    }
    EXPECT_EQ(ObjectCount(name), 3) << "the creator still holds them";
    Peer peer({"write", name, "4", "1", "4"});
    EXPECT_EQ(peer.Wait(), 0);
    EXPECT_EQ(pipe.GetDataSize(), 6);
    EXPECT_EQ(ObjectCount(name), 3);
  }
  EXPECT_EQ(ObjectCount(name), 0);
  // A peer that opens after the creator is gone finds nothing.
  Peer late({"begin", name});
  EXPECT_EQ(late.Wait(), 2);
}

TEST(PipeTest, QueueSemantics) {
  std::string name = UniqueName();
  CPipe pipe(TRUE, name.c_str());
  CPipe reader(FALSE, name.c_str());
  char buf[16];
  std::memset(buf, 0x5a, sizeof buf);
  EXPECT_EQ(reader.ReadPipe(buf, 4), 0) << "empty queue";
  EXPECT_EQ(buf[0], 0x5a);
  EXPECT_EQ(pipe.WritePipe("0123456789", 10), 1);
  EXPECT_EQ(reader.GetDataSize(), 10);
  EXPECT_EQ(reader.ReadPipe(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(pipe.GetDataSize(), 6);
  EXPECT_EQ(reader.ReadPipe(buf, 0), 0);
  EXPECT_EQ(reader.ReadPipe(buf, 16), 6);
  EXPECT_EQ(std::string(buf, 6), "456789");

  // A second creation empties the queue for everyone.
  EXPECT_EQ(pipe.WritePipe("abc", 3), 1);
  CPipe again(TRUE, name.c_str());
  EXPECT_EQ(reader.GetDataSize(), 0);
  EXPECT_EQ(pipe.GetDataSize(), 0);

  // A full pipe refuses the write and keeps its count; so do bad sizes.
  std::vector<BYTE> big(PIPE_DATA_SIZE, 7);
  EXPECT_EQ(pipe.WritePipe(big.data(), PIPE_DATA_SIZE - 1), 1);
  EXPECT_EQ(pipe.WritePipe("ab", 2), 0);
  EXPECT_EQ(pipe.WritePipe("a", 1), 1);
  EXPECT_EQ(pipe.WritePipe("a", 1), 0);
  EXPECT_EQ(pipe.WritePipe("", 0), 1);
  EXPECT_EQ(pipe.WritePipe("a", -1), 0);
  EXPECT_EQ(pipe.WritePipe("a", INT_MIN), 0);
  EXPECT_EQ(pipe.WritePipe(nullptr, 1), 0);
  EXPECT_EQ(pipe.GetDataSize(), PIPE_DATA_SIZE);
  EXPECT_EQ(pipe.ReadPipe(nullptr, 4), 0);
  EXPECT_EQ(pipe.ReadPipe(buf, -1), 0);
  EXPECT_EQ(pipe.GetDataSize(), PIPE_DATA_SIZE);
}

// Whatever count another process stored, nothing is copied outside the region.
TEST(PipeTest, StoredCountIsClamped) {
  std::string name = UniqueName();
  CPipe pipe(TRUE, name.c_str());
  HANDLE h = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, ("~QEDATALENGTH" + name).c_str());
  ASSERT_NE(h, nullptr);
  auto* count = static_cast<LONG*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG)));
  ASSERT_NE(count, nullptr);
  struct Case {
    LONG stored;
    int size, read;
  } cases[] = {{-5, 0, 0},
               {INT_MIN, 0, 0},
               {PIPE_DATA_SIZE + 1, PIPE_DATA_SIZE, PIPE_DATA_SIZE},
               {0x7fffffff, PIPE_DATA_SIZE, PIPE_DATA_SIZE},
               {100, 100, 100}};
  std::vector<BYTE> buf(PIPE_DATA_SIZE);
  for (const Case& c : cases) {
    *count = c.stored;
    EXPECT_EQ(pipe.GetDataSize(), c.size) << c.stored;
    EXPECT_EQ(pipe.WritePipe("z", 1), c.size < PIPE_DATA_SIZE ? 1 : 0) << c.stored;
    *count = c.stored;
    EXPECT_EQ(pipe.ReadPipe(buf.data(), INT_MAX), c.read) << c.stored;
    EXPECT_EQ(*count, 0);
  }
  UnmapViewOfFile(count);
  CloseHandle(h);
}

TEST(PipeTest, InertPipes) {
  std::string longName(300, 'n');
  std::string unknown = UniqueName();
  struct Case {
    BOOL create;
    const char* name;
  } cases[] = {{FALSE, unknown.c_str()}, {TRUE, ""}, {FALSE, ""}, {TRUE, nullptr}, {TRUE, longName.c_str()}};
  for (const Case& c : cases) {
    CPipe pipe(c.create, c.name);
    char buf[4] = "abc";
    pipe.BeginUse();
    EXPECT_EQ(pipe.WritePipe(buf, 3), 0);
    EXPECT_EQ(pipe.ReadPipe(buf, 3), 0);
    EXPECT_EQ(pipe.GetDataSize(), 0);
    pipe.EndUse();
    EXPECT_STREQ(buf, "abc");
  }
  EXPECT_EQ(ObjectCount(unknown), 0);
  // A creating side whose count view cannot be mapped is inert and leaves
  // no objects behind.
  std::string name = UniqueName();
  PlatformFailNextViewMapping(0);
  {
    CPipe pipe(TRUE, name.c_str());
    EXPECT_EQ(pipe.WritePipe("a", 1), 0);
    EXPECT_EQ(ObjectCount(name), 0);
  }
  PlatformFailNextViewMapping(-1);
  // So is one whose data mapping cannot be made: its name is taken by a mutex.
  std::string taken = UniqueName();
  HANDLE squatter = CreateMutexA(nullptr, FALSE, ("~QEMAPDATA" + taken).c_str());
  ASSERT_NE(squatter, nullptr);
  {
    CPipe pipe(TRUE, taken.c_str());
    EXPECT_EQ(pipe.WritePipe("a", 1), 0);
    EXPECT_FALSE(ObjectExists("~QEMUTEX" + taken));
  }
  CloseHandle(squatter);
}

// The data region that cannot be mapped during a write shows the box, with
// the handle as its number, and leaves the count alone.
TEST(PipeTest, BoxWhenTheDataCannotBeMapped) {
  std::string name = UniqueName();
  CPipe pipe(TRUE, name.c_str());
  ASSERT_EQ(pipe.WritePipe("abc", 3), 1);
  PlatformScriptedMessageBoxes boxes;
  PlatformFailNextViewMapping(1);  // the count maps, the data does not
  EXPECT_EQ(pipe.WritePipe("0123456789", 10), 0);
  PlatformFailNextViewMapping(-1);
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  const std::string& text = boxes.m_boxes[0].text;
  int error = -1, handle = -1, pos = -1, size = -1, used = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "err:%d handle %d, pos:%d size:%d%n", &error, &handle, &pos, &size, &used), 4)
      << text;
  EXPECT_EQ(static_cast<size_t>(used), text.size()) << text;
  EXPECT_EQ(error, 8);  // no memory for the view
  EXPECT_GT(handle, 0);
  EXPECT_LT(handle, 100000) << "a handle number, never an address";
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(boxes.m_boxes[0].type, static_cast<UINT>(MB_OK));
  EXPECT_EQ(pipe.GetDataSize(), 3);
  EXPECT_EQ(pipe.WritePipe("d", 1), 1);
  EXPECT_EQ(pipe.GetDataSize(), 4);

  // A data mapping that someone else made too small is never written past.
  std::string small = UniqueName();
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, ("~QEMAPDATA" + small).c_str());
  ASSERT_NE(h, nullptr);
  CPipe cramped(TRUE, small.c_str());
  EXPECT_EQ(cramped.WritePipe("abc", 3), 0);
  ASSERT_EQ(boxes.m_boxes.size(), 2u);
  EXPECT_EQ(boxes.m_boxes[1].text.compare(0, 7, "err:87 "), 0) << boxes.m_boxes[1].text;
  char buf[4];
  EXPECT_EQ(cramped.ReadPipe(buf, 4), 0);
  CloseHandle(h);
}


// A peer that cuts one of the pipe's objects short breaks the pipe: reading
// and writing give 0 (a write that cannot reach the data says so in its
// box), and the reader neither dies nor touches the bytes that are gone.
// Each case runs in a child process, so that a fault shows as its death.
TEST(PipeTest, PeerCuttingAnObjectShortBreaksThePipe) {
  struct Case {
    const char* what;
    const char* object;
    long keep;  // bytes of the data left after the object's header; -1: none, not even the header
    int size;   // what GetDataSize then gives
    size_t boxes;
  } cases[] = {{"the data cut to its header", "~QEMAPDATA", 0, 6, 1},
               {"the data cut to half", "~QEMAPDATA", PIPE_DATA_SIZE / 2, 6, 1},
               {"the data cut to nothing", "~QEMAPDATA", -1, 6, 1},
               {"the count cut to its header", "~QEDATALENGTH", 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = UniqueName();
    std::string object = c.object + name;
    pid_t pid = fork();
    if (pid == 0) {
      int bad = 0;
      {
        PlatformScriptedMessageBoxes boxes;
        CPipe pipe(TRUE, name.c_str());
        if (pipe.WritePipe("abcdef", 6) != 1) _exit(100);
        // The object's header: what the data object holds beyond its region.
        char shm[300];
        struct stat st {};
        PlatformSharedObjectName(("~QEMAPDATA" + name).c_str(), shm, sizeof shm);
        if (stat(("/dev/shm" + std::string(shm)).c_str(), &st) != 0) _exit(101);
        long header = static_cast<long>(st.st_size) - PIPE_DATA_SIZE;
        Peer peer({"cut", name, object, std::to_string(c.keep < 0 ? 0 : header + c.keep)});
        if (peer.Wait() != 0) _exit(102);
        char buf[16];
        std::memset(buf, 0x5a, sizeof buf);
        pipe.BeginUse();
        if (pipe.ReadPipe(buf, sizeof buf) != 0 || buf[0] != 0x5a) bad |= 1;
        if (pipe.WritePipe("x", 1) != 0) bad |= 2;
        if (pipe.GetDataSize() != c.size) bad |= 4;
        pipe.EndUse();
        if (boxes.m_boxes.size() != c.boxes) bad |= 8;
      }
      _exit(bad);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "the process died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "1 read, 2 write, 4 size, 8 boxes";
    }
    // An object cut to nothing keeps its name; the test takes it away.
    for (const char* prefix : {"~QEMUTEX", "~QEMAPDATA", "~QEDATALENGTH"}) {
      char shm[300];
      if (PlatformSharedObjectName((prefix + name).c_str(), shm, sizeof shm)) shm_unlink(shm);
    }
  }
}

}  // namespace
