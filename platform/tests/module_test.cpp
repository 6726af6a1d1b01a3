#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/module.h"
#include "platform/stringtable.h"

namespace {
// A looked-up function as the type it has.
template <class F>
F As(FARPROC p) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}
}  // namespace

TEST(Modules, LoadsBesideTheCallerAndFindsItsExports) {
  HMODULE m = LoadLibraryA("libplatform_probe.so");
  ASSERT_NE(m, nullptr) << PlatformLastModuleError();
  auto answer = As<int (*)()>(GetProcAddress(m, "ProbeAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // The library's own idea of its handle is the loader's.
  auto module = As<HMODULE (*)()>(GetProcAddress(m, "ProbeModule"));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module(), m);
  // Its string table was registered under that handle when it loaded.
  EXPECT_STREQ(PlatformGetString(m, 1), "\xCC\xBD\xD5\xEB");
  EXPECT_STREQ(PlatformGetString(m, 2), "probe");

  char path[4096];
  DWORD n = GetModuleFileNameA(m, path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::string(path).substr(n - 25), "/bin/libplatform_probe.so");
  char small[8];
  EXPECT_EQ(GetModuleFileNameA(m, small, sizeof small), 7u);  // cut and terminated
  EXPECT_EQ(small[7], 0);

  EXPECT_EQ(GetProcAddress(m, "NoSuchFunction"), nullptr);
  EXPECT_STRNE(PlatformLastModuleError(), "");
  // Loading again gives the same handle; an absolute path works too.
  HMODULE again = LoadLibraryA(path);
  EXPECT_EQ(again, m);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(FreeLibrary(m));
}

// A library loaded by a path relative to the working folder still knows its
// file by its whole path, which is what registrations write down.
TEST(Modules, ARelativelyLoadedLibraryNamesItsWholePath) {
  char exe[4096];
  const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  ASSERT_GT(n, 0u);
  const std::string folder = std::string(exe, n).substr(0, std::string(exe, n).rfind('/'));
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir((folder + "/..").c_str()), 0);
  HMODULE m = LoadLibraryA("./bin/../bin/libplatform_probe.so");
  ASSERT_EQ(chdir(previous), 0);
  ASSERT_NE(m, nullptr) << PlatformLastModuleError();
  char path[4096];
  ASSERT_GT(GetModuleFileNameA(m, path, sizeof path), 0u);
  char* real = realpath(folder.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(std::string(path), std::string(real) + "/libplatform_probe.so");
  std::free(real);
  EXPECT_TRUE(FreeLibrary(m));
}

TEST(Modules, FailuresAreReported) {
  EXPECT_EQ(LoadLibraryA("libno-such-library.so"), nullptr);
  EXPECT_STRNE(PlatformLastModuleError(), "");
  EXPECT_EQ(LoadLibraryA(""), nullptr);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Modules, TheProgramIsAModuleToo) {
  HMODULE self = PLATFORM_THIS_MODULE();
  EXPECT_NE(self, nullptr);
  char path[4096];
  EXPECT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
  EXPECT_NE(std::strstr(path, "platform_tests"), nullptr);
}
