// The temporary folder of the tests: made where $TMPDIR says, removed with
// everything in it however the test left it, and removed once only.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/TempFolder.h"

namespace {

using namespace testsupport;

// Sets $TMPDIR for the life of the object and puts back what was there.
class TmpDirSetting {
 public:
  explicit TmpDirSetting(const char* value) {
    if (const char* old = getenv("TMPDIR")) old_ = old, had_ = true;
    if (value)
      setenv("TMPDIR", value, 1);
    else
      unsetenv("TMPDIR");
  }
  ~TmpDirSetting() {
    if (had_)
      setenv("TMPDIR", old_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::string old_;
  bool had_ = false;
};

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

TEST(TempFolder, IsMadeInTmpDirAndNamedByItsPrefix) {
  TempFolder base("base-");
  ASSERT_TRUE(base.ok());
  TmpDirSetting setting(base.path().c_str());
  TempFolder folder("mine-");
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(FolderOf(folder.path()), base.path());
  EXPECT_EQ(folder.path().rfind(base.path() + "/mine-", 0), 0u);
  EXPECT_EQ(folder.path().size(), base.path().size() + 1 + 5 + 6);
  EXPECT_TRUE(PathExists(folder.path()));
  EXPECT_EQ(folder.Path("a.txt"), folder.path() + "/a.txt");
}

TEST(TempFolder, WithoutAUsableTmpDirIsMadeInTmp) {
  for (const char* value : {static_cast<const char*>(nullptr), "", "/nonexistent-folder-of-tests"}) {
    TmpDirSetting setting(value);
    TempFolder folder;
    ASSERT_TRUE(folder.ok()) << (value ? value : "(unset)");
    EXPECT_EQ(FolderOf(folder.path()), "/tmp") << (value ? value : "(unset)");
  }
}

// What a test may leave behind: read-only files in a read-only folder, a
// folder nobody may enter, and a link to something outside, which stays.
TEST(TempFolder, RemovesWhatTheTestLeftButNothingOutside) {
  TempFolder outside("outside-");
  ASSERT_TRUE(outside.ok());
  WriteWholeFile(outside.Path("kept"), "kept");
  std::string path;
  {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    path = folder.path();
    ASSERT_EQ(mkdir(folder.Path("ro").c_str(), 0755), 0);
    WriteWholeFile(folder.Path("ro/file"), "x");
    ASSERT_EQ(chmod(folder.Path("ro/file").c_str(), 0444), 0);
    ASSERT_EQ(chmod(folder.Path("ro").c_str(), 0555), 0);
    ASSERT_EQ(mkdir(folder.Path("closed").c_str(), 0755), 0);
    WriteWholeFile(folder.Path("closed/inner"), "y");
    ASSERT_EQ(chmod(folder.Path("closed").c_str(), 0), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), folder.Path("link").c_str()), 0);
    ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
  }
  EXPECT_FALSE(PathExists(path));
  EXPECT_EQ(ReadWholeFile(outside.Path("kept")), "kept");
}

TEST(TempFolder, AMovedFolderIsRemovedOnceByItsLastOwner) {
  TempFolder first("moved-");
  ASSERT_TRUE(first.ok());
  const std::string path = first.path();
  TempFolder second(std::move(first));
  EXPECT_FALSE(first.ok());
  EXPECT_EQ(second.path(), path);
  {
    TempFolder third;
    const std::string replaced = third.path();
    third = std::move(second);
    EXPECT_FALSE(PathExists(replaced));  // the folder it held before goes
    EXPECT_TRUE(PathExists(path));
  }
  EXPECT_FALSE(PathExists(path));
}

}  // namespace
