// The shared library exports its 29 C functions and nothing else, and every
// one of them can be bound by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// ExportsExactlyItsInterface compares the library's exports with this set for equality. Adding or
// removing an export therefore needs a change here and to the 29 checked below.
const std::set<std::string> kExports = {
    "VkCMngIsInnerCode",      "VkCMngIsUNICode",
    "VkCMngUNICodeToInnerCode", "VkCMngInnerCodeToUNICode",
    "VkCMngIsDigit",          "VkCMngIsFVS",
    "VkCMngIsMVS",            "VkCMngIsZWJ",
    "VkCMngIsZWNJ",           "VkCMngIsNNBSP",
    "VkCMngIsSIW",            "VkCMngIsPunc",
    "VkCMngIsLetter",         "VkCMngIsLetterVowel",
    "VkCMngIsLetterCircle",   "VkCMngIsCharInWord",
    "VkCMngIsSingleVaryFrom", "VkCMngIsCircleVaryFrom",
    "VkCMngIsLigatureVaryFrom", "VkCMngIsVaryFromCode",
    "VkCMngVaryFormCodeToDisplayCode", "VkCMngDisplayCodeToVaryFormCode",
    "VkCMngDCIsLetter",       "VkCMngDCIsPunc",
    "VkCMngDCIsDigit",        "VkCMngGetCodeDescription",
    "VkCMngTestSubLangIsEnabled", "VkCMngWordFilt",
    "VkCMngWordVary",
};

TEST(QuorvikLibrary, ExportsExactlyItsInterface) {
  ASSERT_EQ(kExports.size(), 29u);
  // nm -D --defined-only prints each dynamic symbol the library defines as an address, a type
  // letter and a name. An exported symbol missing from kExports fails the test, just as a missing
  // one does.
  std::string command = std::string("nm -D --defined-only '") + QUORVIK_LIBRARY_PATH + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> found;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    // A line with fewer than three fields leaves name empty and is skipped.
    if (name.empty()) continue;  // a line without an address
    found.insert(name);
  }
  // If nm exits with a failure, the test fails even when some lines were read.
  ASSERT_EQ(pclose(pipe), 0) << command;
  EXPECT_EQ(found, kExports);
}

TEST(QuorvikLibrary, EveryExportBindsByName) {
  // RTLD_NOW resolves the library's own undefined symbols at load time, so a load failure shows
  // here with dlerror's message.
  void* library = dlopen(QUORVIK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const std::string& name : kExports) EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
  using WordVary = int (*)(int, const unsigned short*, int, int, int, unsigned short*, int*, int*);
  auto vary = reinterpret_cast<WordVary>(dlsym(library, "VkCMngWordVary"));
  ASSERT_NE(vary, nullptr);
  const unsigned short word[] = {0x20};
  unsigned short out[1] = {0};
  int count = 0;
  int map[1] = {-1};
  // A one-letter traditional word without ligatures: the call returns 1, reports one output code
  // and maps it to input index 0.
  EXPECT_EQ(vary(0, word, 1, 0, 0, out, &count, map), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(map[0], 0);
  dlclose(library);
}

}  // namespace
