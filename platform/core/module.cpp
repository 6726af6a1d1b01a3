// Libraries by name on dlopen/dlsym/dlclose.
#include "platform/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <cstdlib>
#include <string>

namespace {
// Each thread has its own.
thread_local std::string t_lastError;

std::string folderOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

HMODULE open(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    t_lastError = e ? e : "dlopen failed";
  }
  return static_cast<HMODULE>(h);
}
}  // namespace

extern "C" {

__attribute__((noinline)) HMODULE LoadLibraryA(LPCSTR name) {
  if (!name || !*name) {
    t_lastError = "no library name";
    return nullptr;
  }
  std::string n = name;
  if (n.find('/') != std::string::npos) return open(n);
  std::string folder = folderOf(__builtin_return_address(0));
  if (!folder.empty()) {
    if (HMODULE h = open(folder + n)) return h;
  }
  return open(n);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) return nullptr;
  dlerror();
  void* p = dlsym(module, name);
  if (!p) {
    const char* e = dlerror();
    t_lastError = e ? e : std::string("no symbol ") + name;
    return nullptr;
  }
  FARPROC f;
  std::memcpy(&f, &p, sizeof f);
  return f;
}

BOOL FreeLibrary(HMODULE module) { return module && dlclose(module) == 0; }

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::string path;
  // The program's own handle (what PlatformModuleOf gives for its code) is
  // the program, which the loader keeps no origin for.
  void* program = dlopen(nullptr, RTLD_LAZY);
  if (program) dlclose(program);
  if (!module || module == program) {
    char tmp[4096];
    ssize_t n = readlink("/proc/self/exe", tmp, sizeof tmp - 1);
    if (n > 0) path.assign(tmp, static_cast<size_t>(n));
  } else {
    char tmp[4096] = {0};
    if (dlinfo(module, RTLD_DI_ORIGIN, tmp) == 0) {
      // The origin is the folder, absolute (the loader resolved it when it
      // loaded the library); the file name comes from the link map, which
      // keeps a relative path as it was given.
      struct link_map* lm = nullptr;
      if (dlinfo(module, RTLD_DI_LINKMAP, &lm) == 0 && lm && lm->l_name && *lm->l_name) {
        path = lm->l_name;
        if (path[0] != '/' && tmp[0] == '/') {
          const size_t slash = path.rfind('/');
          path = std::string(tmp) + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
        }
        if (char* real = realpath(path.c_str(), nullptr)) {
          path = real;
          std::free(real);
        }
      } else {
        path = tmp;
      }
    }
  }
  DWORD n = static_cast<DWORD>(path.size() < size ? path.size() : size - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = 0;
  return n;
}

HMODULE PlatformModuleOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return nullptr;
  void* h = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (!h) h = dlopen(nullptr, RTLD_LAZY);  // the program itself
  if (h) dlclose(h);                         // keep the count as it was
  return static_cast<HMODULE>(h);
}

LPCSTR PlatformLastModuleError() { return t_lastError.c_str(); }

}  // extern "C"
