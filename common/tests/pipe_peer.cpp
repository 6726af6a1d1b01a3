// The other process of the pipe tests.  Commands:
//   write <name> <total> <seed> <chunk>  writes <total> bytes of the test
//       stream, <chunk> bytes at a time (0: sizes that vary), waiting while
//       the pipe is full; exits 0
//   read <name> <total> <seed>  reads <total> bytes and checks them against
//       the stream; exits 0 when they match, 1 when not
//   begin <name>  takes the pipe's mutex, prints "in", lets it go
//   hold <name>  takes the mutex, spoils the stored count, prints "held" and
//       waits to be killed
//   cut <name> <object> <bytes>  cuts the shared-memory object of the named
//       pipe object (say "~QEMAPDATA" followed by the pipe's name) down to
//       <bytes> bytes, as a hostile peer may; exits 0 when it did
// Exits 2 when the pipe cannot be opened.
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pellax/pipe.h"
#include "platform/sync.h"

namespace {

BYTE streamByte(long i, int seed) { return static_cast<BYTE>(i * 131 + seed + (i >> 8)); }

const int kChunks[] = {1, 7, 65536, 4000, 70001, 3, 524288, 100};

int writeStream(CPipe& pipe, long total, int seed, int chunk) {
  std::vector<BYTE> buf;
  long done = 0;
  for (int k = 0; done < total; ++k) {
    long n = chunk > 0 ? chunk : kChunks[k % (sizeof kChunks / sizeof kChunks[0])];
    if (n > total - done) n = total - done;
    buf.resize(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) buf[static_cast<size_t>(i)] = streamByte(done + i, seed);
    for (;;) {
      pipe.BeginUse();
      int ok = pipe.WritePipe(buf.data(), static_cast<int>(n));
      pipe.EndUse();
      if (ok) break;
      sched_yield();
    }
    done += n;
  }
  return 0;
}

int readStream(CPipe& pipe, long total, int seed) {
  std::vector<BYTE> buf(PIPE_DATA_SIZE);
  long done = 0;
  for (int k = 0; done < total; ++k) {
    int want = kChunks[k % (sizeof kChunks / sizeof kChunks[0])];
    pipe.BeginUse();
    int got = pipe.ReadPipe(buf.data(), want);
    pipe.EndUse();
    if (got == 0) {
      sched_yield();
      continue;
    }
    for (int i = 0; i < got; ++i)
      if (buf[static_cast<size_t>(i)] != streamByte(done + i, seed)) return 1;
    done += got;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string cmd = argv[1];
  if (cmd == "cut" && argc == 5) {
    char shm[300];
    if (!PlatformSharedObjectName(argv[3], shm, sizeof shm)) return 2;
    int fd = shm_open(shm, O_RDWR, 0);
    if (fd < 0) return 2;
    int rc = ftruncate(fd, std::atol(argv[4]));
    close(fd);
    return rc == 0 ? 0 : 1;
  }
  CPipe pipe(FALSE, argv[2]);
  // An inert pipe cannot be told apart by its results; the mutex can.
  std::string mutexName = std::string("~QEMUTEX") + argv[2];
  HANDLE probe = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, mutexName.c_str());
  if (!probe) return 2;
  CloseHandle(probe);
  if (cmd == "write" && argc == 6) return writeStream(pipe, std::atol(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (cmd == "read" && argc == 5) return readStream(pipe, std::atol(argv[3]), std::atoi(argv[4]));
  if (cmd == "begin") {
    pipe.BeginUse();
    std::printf("in\n");
    std::fflush(stdout);
    pipe.EndUse();
    return 0;
  }
  if (cmd == "hold") {
    pipe.BeginUse();
    std::string countName = std::string("~QEDATALENGTH") + argv[2];
    HANDLE h = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, countName.c_str());
    if (!h) return 2;
    auto* count = static_cast<LONG*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG)));
    if (!count) return 2;
    *count = 0x7fffffff;
    std::printf("held\n");
    std::fflush(stdout);
    for (;;) pause();
  }
  return 2;
}
