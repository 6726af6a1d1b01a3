// Binding of the Mongolian code library: a complete library is bound, one
// that lacks a function is refused and unloaded, and while nothing is bound
// the functions that need it answer 0 or an empty result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../src/mngbind.h"
#include "platform/module.h"
#include "test_binding.h"
#include "zentor/VkCode.h"

namespace {

// Whether a library file is mapped into this process.
bool IsMapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(path) != std::string::npos) return true;
  return false;
}

bool FileExists(const char* path) { return std::ifstream(path).good(); }

class BindingEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { BindBuiltMongolianLibrary(); }
};
const ::testing::Environment* const g_binding =
    ::testing::AddGlobalTestEnvironment(new BindingEnvironment);

class BindingTest : public ::testing::Test {
 protected:
  void TearDown() override { BindBuiltMongolianLibrary(); }
};

tagVkCode Mongolian(WORD code) {
  tagVkCode c{};
  c.Type = VKCODE_MONGOLIAN;
  c.Code = code;
  return c;
}

TEST_F(BindingTest, CompleteLibraryIsBound) {
  ASSERT_EQ(1, VkCodeBindMongolianLibrary(QUORVIK_STUB_FULL));
  EXPECT_EQ(1, VkCodeIsLibraryReady());
  EXPECT_TRUE(IsMapped(QUORVIK_STUB_FULL));
  // The bound functions answer: 0x25 is a letter of the stand-in.
  tagVkCode c = Mongolian(0x25);
  VkCodeSetVaryCode(c);
  VkCodeSetKind(c);
  EXPECT_EQ(0xB025, +c.VaryCode);
  EXPECT_EQ(VKWORD_LETTER, c.WordClass);
  char text[40] = "x";
  zentor::MngGetCodeDescription(1, 0x25, text);
  EXPECT_STREQ("stub 1 0025", text);
}

TEST_F(BindingTest, LibraryLackingOneFunctionIsRefusedAndUnloaded) {
  ASSERT_TRUE(FileExists(QUORVIK_STUB_MISSING));
  ASSERT_EQ(1, VkCodeBindMongolianLibrary(QUORVIK_STUB_FULL));
  EXPECT_EQ(0, VkCodeBindMongolianLibrary(QUORVIK_STUB_MISSING));
  EXPECT_EQ(0, VkCodeIsLibraryReady());
  EXPECT_FALSE(IsMapped(QUORVIK_STUB_MISSING));
}

TEST_F(BindingTest, MissingLibraryIsRefused) {
  EXPECT_EQ(0, VkCodeBindMongolianLibrary("/nonexistent/libQuorvik.so"));
  EXPECT_EQ(0, VkCodeIsLibraryReady());
}

TEST_F(BindingTest, UnboundFunctionsAnswerZeroOrEmpty) {
  ASSERT_EQ(0, VkCodeBindMongolianLibrary(QUORVIK_STUB_MISSING));
  tagVkCode c = Mongolian(0x25);
  c.SubType = 9;
  c.VaryCode = 0x1234;
  VkCodeSetVaryCode(c);
  EXPECT_EQ(0, +c.VaryCode);
  VkCodeSetKind(c);
  EXPECT_EQ(VKKIND_MONGOLIAN, c.Kind);
  EXPECT_EQ(VKWORD_OTHER, c.WordClass);
  EXPECT_EQ(9, c.SubType);
  EXPECT_EQ(0, zentor::MngIsSIW(0x0B));
  EXPECT_EQ(0, zentor::MngUNICodeToInnerCode(0x1820));
  EXPECT_EQ(0, zentor::MngInnerCodeToUNICode(0x20));
  char text[40] = "old";
  zentor::MngGetCodeDescription(0, 0x25, text);
  EXPECT_STREQ("", text);
  WORD in[2] = {0x20, 0x21}, out[2] = {7, 7};
  int count = 5;
  EXPECT_EQ(0, zentor::MngWordFilt(0, in, 2, out, &count, nullptr));
  EXPECT_EQ(0, count);
  count = 5;
  EXPECT_EQ(0, zentor::MngWordVary(0, in, 2, 0, 0, out, &count, nullptr));
  EXPECT_EQ(0, count);
}

TEST_F(BindingTest, RealLibraryIsComplete) {
  if (!FileExists(QUORVIK_REAL)) GTEST_SKIP() << "libQuorvik.so is not built";
  ASSERT_EQ(1, VkCodeBindMongolianLibrary(QUORVIK_REAL));
  EXPECT_EQ(1, VkCodeIsLibraryReady());
  EXPECT_EQ(0x20, zentor::MngUNICodeToInnerCode(0x1820));
  EXPECT_EQ(0x1820, zentor::MngInnerCodeToUNICode(0x20));
  EXPECT_EQ(1, zentor::MngIsLetter(0, 0x0B20));
  // Cells finished against the real classes.
  struct Case {
    WORD code;
    int subType, wordClass;
  } cases[] = {
      {0x0020, VKSUB_MNGLETTER, VKWORD_LETTER},  // U+1820
      {0x0B20, VKSUB_MNGLETTER, VKWORD_LETTER},  // with a folded selector
      {0x000B, VKSUB_MNGSIW, VKWORD_JOINER},     // FVS1
      {0x000E, VKSUB_MNGSIW, VKWORD_JOINER},     // MVS
      {0x0010, VKSUB_MNGDIGIT, VKWORD_DIGIT},    // U+1810
      {0x0002, 9, VKWORD_OTHER},                 // U+1802, punctuation
  };
  for (const Case& c : cases) {
    tagVkCode v = Mongolian(c.code);
    v.SubType = 9;
    VkCodeSetKind(v);
    EXPECT_EQ(c.subType, v.SubType) << std::hex << c.code;
    EXPECT_EQ(c.wordClass, v.WordClass) << std::hex << c.code;
  }
  tagVkCode v = Mongolian(0x003F);
  VkCodeSetVaryCode(v);
  EXPECT_EQ(0xB080, +v.VaryCode);
}

// The code-model library itself, loaded from a folder that holds it and a
// Mongolian library under the name it looks for: the exit code of a child
// process tells whether the library was bound at load (0) or not (1), and
// whether the Mongolian library stayed mapped (+2).
int LoadCodeModelBeside(const char* mongolianLibrary) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() /
                 ("zentor-bind-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + fs::path(mongolianLibrary).stem().string());
  fs::create_directories(dir);
  fs::copy_file(ZENTOR_LIBRARY, dir / "libZentor.so", fs::copy_options::overwrite_existing);
  fs::copy_file(mongolianLibrary, dir / "libQuorvik.so", fs::copy_options::overwrite_existing);
  HMODULE zentor = LoadLibraryA((dir / "libZentor.so").c_str());
  if (!zentor) return 100;
  // The readiness check of the loaded copy, by its exported name.
  FARPROC f = GetProcAddress(zentor, "_Z20VkCodeIsLibraryReadyv");
  if (!f) return 101;
  int (*isReady)();
  std::memcpy(&isReady, &f, sizeof f);
  int ready = isReady();
  bool mapped = IsMapped((dir / "libQuorvik.so").string());
  fs::remove_all(dir);
  return (ready ? 0 : 1) + (mapped ? 2 : 0);
}

TEST(BindingAtLoad, CompleteLibraryBesideIsBound) {
  EXPECT_EXIT(std::exit(LoadCodeModelBeside(QUORVIK_STUB_FULL)), ::testing::ExitedWithCode(0 + 2),
              "");
}

TEST(BindingAtLoad, RealLibraryBesideIsBound) {
  if (!FileExists(QUORVIK_REAL)) GTEST_SKIP() << "libQuorvik.so is not built";
  EXPECT_EXIT(std::exit(LoadCodeModelBeside(QUORVIK_REAL)), ::testing::ExitedWithCode(0 + 2), "");
}

TEST(BindingAtLoad, LibraryLackingOneFunctionIsRefusedAndUnloaded) {
  EXPECT_EXIT(std::exit(LoadCodeModelBeside(QUORVIK_STUB_MISSING)), ::testing::ExitedWithCode(1),
              "");
}

}  // namespace
