// Fuzz target of the container file: the input is a container file.  Opened
// read-only, every read runs over every member it names and the file must
// not change; opened read/write, the writing operations run too and the
// container is read again after reopening.  Nothing may crash, loop, read
// outside its data or allocate more than the file could hold; and when no
// block of the input belonged to two chains, none does after the writes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "filelib_walker.h"
#include "pellax/filelib.h"
#include "platform/memory.h"

namespace {

std::string g_dir;
std::string g_path;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "filelib_fuzz: %s\n", what);
    std::abort();
  }
}

std::string slurp() {
  std::ifstream in(g_path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void put(const uint8_t* data, size_t size) {
  std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::vector<std::string>* g_names;
int collect(LPCSTR name, DWORD, int size) {
  check(std::strlen(name) <= 59, "a name longer than its field");
  check(size >= 0, "a negative size delivered");
  g_names->push_back(name);
  return g_names->size() < 64 ? 1 : 0;
}

// Every read operation over the members the container names.
std::vector<std::string> readAll(CFileLib& lib) {
  check(std::strlen(lib.GetUserFlag()) <= 24, "a user flag longer than its field");
  lib.GetFileNum();
  std::vector<std::string> names, down;
  g_names = &names;
  lib.EnumAllFiles(collect, 1);
  g_names = &down;
  lib.EnumAllFiles(collect, 0);
  names.push_back("absent");
  for (const std::string& n : names) {
    HGLOBAL h = nullptr;
    int size = -1, exists = -1;
    DWORD attribute = 0;
    if (lib.ExtractFile(n.c_str(), h, size) && h) {
      check(GlobalSize(h) == static_cast<SIZE_T>(size), "a block of another size than the member");
      GlobalFree(h);
    }
    lib.GetFileSize(n.c_str(), size);
    lib.GetAttrib(n.c_str(), attribute);
    lib.IsFileExist(n.c_str(), exists);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In memory when the system offers it: every input is written to a file.
  char shm[] = "/dev/shm/filelib-fuzz-XXXXXX", tmp[] = "/tmp/filelib-fuzz-XXXXXX";
  char* dir = mkdtemp(shm);
  if (!dir) dir = mkdtemp(tmp);
  check(dir != nullptr, "no temporary folder");
  g_dir = dir;
  g_path = g_dir + "/lib.dat";
  std::atexit([] {
    unlink(g_path.c_str());
    rmdir(g_dir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  long blocks = PlatformLiveBlockCount();
  put(data, size);
  {
    CFileLib lib(g_path.c_str());
    if (lib.OpenFileLibFile(1)) readAll(lib);
  }
  check(slurp() == input, "a read-only opening changed the file");
  {
    CFileLib lib(g_path.c_str());
    if (lib.OpenFileLibFile(0)) {
      // Opening writes nothing but, where the count is one short of the
      // used entries (a failed header write), the header (76 bytes) that
      // counts them.
      const std::string opened = slurp();
      check(size == 0 || opened == input ||
                (opened.size() == input.size() && input.size() > 76 && opened.compare(76, std::string::npos, input, 76) == 0),
            "opening read/write changed a container");
      const bool sound = pellaxtest::WalkContainer(input) == "";
      std::vector<std::string> names = readAll(lib);
      const char payload[1200] = {'p'};
      lib.AddFile("fuzz", 1, payload, 1200);
      lib.InsertFile("first", 2, payload, 10, 0);
      if (names.size() > 1) {
        lib.ReplaceFile(names[0].c_str(), payload, 700);
        lib.RenameFile(names[0].c_str(), "renamed");
        lib.SetAttrib(names[1].c_str(), 7);
        lib.DeleteFileA(names[1].c_str());
      }
      lib.SetUserFlag("fuzzed");
      lib.CloseFileLibFile();
      if (sound) check(pellaxtest::WalkContainer(slurp()) == "", "the writes put a block in two chains");
      if (lib.OpenFileLibFile(0)) readAll(lib);
    } else {
      check(slurp() == input, "a failed opening changed the file");
    }
  }
  check(PlatformLiveBlockCount() == blocks, "global blocks leaked");
  return 0;
}
