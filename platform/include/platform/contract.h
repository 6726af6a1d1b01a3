#pragma once
// Contracts: invariants of this system's own code.  A broken one is a fault
// in a caller inside the system, never the effect of outside bytes (files,
// clipboard, user input keep their checks and their errors).  PLATFORM_ASSERT
// is checked where NDEBUG is not defined (the sanitizer build drops it): a
// broken contract there reports where and stops.  Elsewhere it costs nothing,
// and the code goes on as it documents for that case.
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void PlatformContractBroken(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: contract broken: %s\n", file, line, condition);
  std::abort();
}

#ifdef NDEBUG
#define PLATFORM_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#else
#define PLATFORM_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : PlatformContractBroken(#condition, __FILE__, __LINE__))
#endif
