// Loads the code model from an installed tree and checks that it found the
// rest by name there: the platform layer through its run path and the
// Mongolian code library, which it binds by name at load, beside itself.
// Links nothing of the system, so that nothing comes from the build tree.
//   install_probe <installed library folder>
#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  std::string out = real ? real : path;
  free(real);
  return out;
}

std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The folder each loaded object of the given names came from.
int Collect(dl_phdr_info* info, size_t, void* data) {
  auto& found = *static_cast<std::map<std::string, std::string>*>(data);
  if (!info->dlpi_name || !*info->dlpi_name) return 0;
  std::string path = info->dlpi_name;
  std::string name = path.substr(path.rfind('/') + 1);
  auto it = found.find(name);
  if (it != found.end()) it->second = FolderOf(RealPath(path));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <installed library folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = RealPath(argv[1]);
  void* zentor = dlopen((folder + "/libZentor.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!zentor) {
    std::fprintf(stderr, "cannot load the installed code model: %s\n", dlerror());
    return 1;
  }
  // int VkCodeIsLibraryReady()
  void* ready = dlsym(zentor, "_Z20VkCodeIsLibraryReadyv");
  if (!ready) {
    std::fprintf(stderr, "the installed code model has no readiness check\n");
    return 1;
  }
  int (*isReady)();
  static_assert(sizeof isReady == sizeof ready, "function and object pointers differ");
  __builtin_memcpy(&isReady, &ready, sizeof ready);
  int status = 0;
  if (isReady() != 1) {
    std::fprintf(stderr, "the installed code model did not bind the Mongolian code library\n");
    status = 1;
  }
  std::map<std::string, std::string> found = {
      {"libZentor.so", ""}, {"libplatform.so", ""}, {"libQuorvik.so", ""}};
  dl_iterate_phdr(Collect, &found);
  for (const auto& f : found) {
    if (f.second != folder) {
      std::fprintf(stderr, "%s came from '%s', not from %s\n", f.first.c_str(), f.second.c_str(),
                   folder.c_str());
      status = 1;
    }
  }
  if (status == 0) std::printf("the installed tree in %s loads its libraries by name\n", folder.c_str());
  return status;
}
