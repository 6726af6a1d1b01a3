#pragma once
// Loading libraries by name, and the module instance handle that identifies a
// library (or the program) for its resources.
#include <string>

#include "platform/windef.h"

extern "C" {
// Loads a shared library.  A name without '/' is looked up first in the
// folder of the library (or program) that calls, then on the usual search
// path.  Returns 0 when it cannot be loaded.
PLATFORM_API HMODULE LoadLibraryA(LPCSTR name);
PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
PLATFORM_API BOOL FreeLibrary(HMODULE module);
// The path of a module's file; 0 for the program.  Returns the length
// copied, cut to size - 1 and always terminated.
PLATFORM_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// The handle of the module that holds `address`: the same value that
// LoadLibraryA gives for that module.
PLATFORM_API HMODULE PlatformModuleOf(const void* address);
// The last error of LoadLibraryA / GetProcAddress as text, for diagnostics.
PLATFORM_API LPCSTR PlatformLastModuleError();
}

// The path of a module's file as a string (GetModuleFileNameA).
inline std::string PlatformModulePath(HMODULE module) {
  char path[4096];
  GetModuleFileNameA(module, path, sizeof path);
  return path;
}

// The instance handle of the module this line is compiled into.
namespace platform_detail {
inline const char g_moduleAnchor = 0;
}
#define PLATFORM_THIS_MODULE() PlatformModuleOf(&platform_detail::g_moduleAnchor)
