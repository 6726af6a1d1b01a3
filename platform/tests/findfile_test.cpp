// Folder searches with wildcards, their order and attributes, and file
// identities.
#include "platform/findfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/FolderTest.h"
#include "testing/TempFolder.h"

namespace {

const char kNi[] = "\xC4\xE3.txt";  // a double-byte character and ".txt"

class FindFileTest : public testsupport::FolderTest {
 protected:
  // Creates seven files, a folder Sub and a relative link to it; the expected lists below assume
  // exactly these entries.
  void SetUp() override {
    FolderTest::SetUp();
    for (const char* name : {"A.txt", "Ab.txt", "ab.txt", "b.TXT", "c.dat", "noext", kNi})
      testsupport::WriteWholeFile(Path(name), "x");
    ASSERT_EQ(mkdir(Path("Sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("Sub", Path("link").c_str()), 0);
  }

  // The names a search of `pattern` gives, in order; the error when none.
  std::vector<std::string> List(const std::string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    // The pattern is joined to the test folder, so an empty pattern searches for the folder path
    // with a trailing slash.
    HANDLE h = FindFirstFileA((dir_ + "/" + pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    // A successful FindFirstFileA already puts the first entry in data, hence the do-while loop.
    do names.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    // A search that runs out of entries ends with ERROR_NO_MORE_FILES rather than with a real
    // error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  }

  DWORD AttributesOf(const std::string& name) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((dir_ + "/" + name).c_str(), &data);
    // All bits set marks a failed search, a value that none of the expected attributes below has.
    if (h == INVALID_HANDLE_VALUE) return 0xFFFFFFFFu;
    FindClose(h);
    return data.dwFileAttributes;
  }
};

using Names = std::vector<std::string>;

TEST_F(FindFileTest, PatternsMatchAndEntriesComeSortedIgnoringCase) {
  // Expected order: "." and ".." come first, then names compared without case, so "b.TXT" sits
  // between "ab.txt" and "c.dat" and "Sub" follows "noext". The name starting with a high byte
  // comes last.
  const Names all{".", "..", "A.txt", "Ab.txt", "ab.txt", "b.TXT", "c.dat", "link", "noext", "Sub", kNi};
  struct Case {
    const char* pattern;
    Names names;
  } cases[] = {
      {"*.*", all},
      {"*", all},
      {"*.txt", {"A.txt", "Ab.txt", "ab.txt", "b.TXT", kNi}},
      {"?.txt", {"A.txt", "b.TXT", kNi}},  // the double-byte character counts as one
      {"A?.TXT", {"Ab.txt", "ab.txt"}},
      {"*t", {"A.txt", "Ab.txt", "ab.txt", "b.TXT", "c.dat", "noext", kNi}},
      {"*b*", {"Ab.txt", "ab.txt", "b.TXT", "Sub"}},
      {"SU?", {"Sub"}},
      {"noext", {"noext"}},
      {"\xC4\xE3*", {kNi}},
      {"??", {".."}},
  };
  for (const Case& c : cases) EXPECT_EQ(List(c.pattern), c.names) << c.pattern;
}

TEST_F(FindFileTest, AttributesFollowLinks) {
  // Removing write permission must show up as the read-only attribute.
  ASSERT_EQ(chmod(Path("c.dat").c_str(), 0444), 0);
  EXPECT_EQ(AttributesOf("A.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(AttributesOf("c.dat"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(AttributesOf("Sub"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  // The link is reported with the attributes of its target, a directory.
  EXPECT_EQ(AttributesOf("link"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(AttributesOf(".."), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

  // An empty folder still lists itself and its parent.
  WIN32_FIND_DATAA data;
  // Sub holds no entries of its own.
  HANDLE h = FindFirstFileA((dir_ + "/Sub/*.*").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, ".");
  ASSERT_TRUE(FindNextFileA(h, &data));
  EXPECT_STREQ(data.cFileName, "..");
  EXPECT_FALSE(FindNextFileA(h, &data));
  FindClose(h);
}

TEST_F(FindFileTest, FailuresSayWhy) {
  DWORD error = 0;
  // A pattern that matches nothing and an empty pattern both give ERROR_FILE_NOT_FOUND. A missing
  // folder, or a file used as a folder, gives ERROR_PATH_NOT_FOUND.
  EXPECT_TRUE(List("zz*", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(List("", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(List("missing/*.*", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(List("A.txt/*.*", &error).empty()) << "a file is no folder";
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  WIN32_FIND_DATAA data;
  // A null pattern or a null result buffer fails at once.
  EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(FindFirstFileA((dir_ + "/*").c_str(), nullptr), INVALID_HANDLE_VALUE);

  HANDLE h = FindFirstFileA((dir_ + "/*").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A null buffer fails the step, but the handle stays open and must still be closed.
  EXPECT_FALSE(FindNextFileA(h, nullptr));
  EXPECT_TRUE(FindClose(h));
  // After the first close the handle is dead: closing it again or searching on it reports
  // ERROR_INVALID_HANDLE.
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindNextFileA(h, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &data));
}

TEST_F(FindFileTest, IdentitiesTellTheSameFolderApart) {
  // An identity is a device and an inode, and the link resolves to the same inode as Sub.
  PlatformFileId sub{}, link{}, other{};
  ASSERT_TRUE(PlatformGetFileId(Path("Sub").c_str(), &sub));
  ASSERT_TRUE(PlatformGetFileId(Path("link").c_str(), &link));
  ASSERT_TRUE(PlatformGetFileId(dir_.c_str(), &other));
  EXPECT_EQ(sub.device, link.device);
  EXPECT_EQ(sub.inode, link.inode);
  EXPECT_NE(sub.inode, other.inode);
  // A missing name, or either pointer null, gives false.
  EXPECT_FALSE(PlatformGetFileId(Path("missing").c_str(), &other));
  EXPECT_FALSE(PlatformGetFileId(nullptr, &other));
  EXPECT_FALSE(PlatformGetFileId(dir_.c_str(), nullptr));
}

}  // namespace
