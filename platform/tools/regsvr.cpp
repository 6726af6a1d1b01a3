// Registers a component library in the registry, or with /u removes it:
// runs its DllRegisterServer or DllUnregisterServer.
//
//   platform_regsvr [/u] <library>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/oleserver.h"

int main(int argc, char** argv) {
  bool unregister = false;
  const char* library = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "/u") == 0 || std::strcmp(argv[i], "-u") == 0)
      unregister = true;
    else if (library == nullptr)
      library = argv[i];
    else
      library = nullptr, i = argc;  // more than one library
  }
  if (library == nullptr) {
    std::fprintf(stderr, "usage: platform_regsvr [/u] <library>\n");
    return 2;
  }
  std::string why;
  const HRESULT hr = PlatformRegisterServer(library, unregister ? TRUE : FALSE, &why);
  if (FAILED(hr)) {
    std::fprintf(stderr, "platform_regsvr: %s (0x%08X)\n", why.c_str(), static_cast<unsigned>(hr));
    return 1;
  }
  std::printf("platform_regsvr: %s %s\n", library, unregister ? "unregistered" : "registered");
  return 0;
}
