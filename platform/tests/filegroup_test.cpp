/*
 * Tests a set of files saved together. Each Add opens one target for writing, nothing reaches the
 * targets until Commit replaces all of them, and Abort or destruction without Commit leaves every
 * target as it was. The fixture counts the folder's entries directly, so a test can show that no
 * temporary file or unwanted new target survives. A last test checks PlatformIsSameFile against
 * hard and symbolic links, relative spellings, and names that don't exist yet.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/filegroup.h"
#include "testing/FolderTest.h"

namespace {

using namespace testsupport;

class FileGroupTest : public FolderTest {
 protected:
  // Entries of the folder, hidden temporary files included.
  int EntryCount() const {
    int n = 0;
    // readdir also reports "." and "..", which are skipped so that only real entries are counted.
    if (DIR* d = opendir(dir_.c_str())) {
      while (dirent* e = readdir(d)) n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
      closedir(d);
    }
    return n;
  }
};

}  // namespace

TEST_F(FileGroupTest, CommitReplacesEveryTargetAbortReplacesNone) {
  WriteWholeFile(Path("a"), "old a");
  WriteWholeFile(Path("b"), "old b");
  {
    CSafeSaveSet set;
    set.Add(Path("a").c_str()).Write("new a", 5);
    set.Add(Path("b").c_str()).Write("new b", 5);
    set.Add(Path("c").c_str()).Write("new c", 5);
    EXPECT_EQ(set.GetCount(), 3);
    // Data written to the set stays out of the target until Commit.
    EXPECT_EQ(ReadWholeFile(Path("a")), "old a");
  }  // dropped without Commit
  EXPECT_EQ(ReadWholeFile(Path("a")), "old a");
  EXPECT_EQ(ReadWholeFile(Path("b")), "old b");
  // Only "a" and "b" remain: the destroyed set removed its temporaries and never created "c".
  EXPECT_EQ(EntryCount(), 2);  // no temporary file and no "c" left
  CSafeSaveSet set;
  set.Add(Path("a").c_str()).Write("new a", 5);
  set.Add(Path("c").c_str()).Write("new c", 5);
  set.Commit();
  // Commit empties the set.
  EXPECT_EQ(set.GetCount(), 0);
  EXPECT_EQ(ReadWholeFile(Path("a")), "new a");
  EXPECT_EQ(ReadWholeFile(Path("b")), "old b");
  EXPECT_EQ(ReadWholeFile(Path("c")), "new c");
  EXPECT_EQ(EntryCount(), 3);
}

TEST_F(FileGroupTest, AddThrowsForATargetThatCannotBeWritten) {
  WriteWholeFile(Path("ro"), "read-only");
  chmod(Path("ro").c_str(), 0444);
  CSafeSaveSet set;
  set.Add(Path("a").c_str()).Write("a", 1);
  // A read-only file, a name in a missing folder and the folder itself must each throw and leave
  // the count at 1.
  for (const std::string& bad : {Path("ro"), Path("none/x"), dir_}) {
    SCOPED_TRACE(bad);
    bool thrown = false;
    try {
      set.Add(bad.c_str());
    } catch (CFileException* e) {
      thrown = true;
      e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(set.GetCount(), 1);
  }
  set.Abort();
  // Abort removes the temporary for "a", leaving only "ro".
  EXPECT_EQ(EntryCount(), 1);
  EXPECT_EQ(ReadWholeFile(Path("ro")), "read-only");
}

TEST_F(FileGroupTest, SameFileFollowsLinksAndComparesMissingNames) {
  mkdir(Path("sub").c_str(), 0755);
  WriteWholeFile(Path("f"), "x");
  WriteWholeFile(Path("g"), "x");
  // The link's target "f" is relative to the link's own folder.
  symlink("f", Path("link").c_str());
  link(Path("f").c_str(), Path("hard").c_str());
  struct Case {
    std::string a, b;
    BOOL same;
  };
  const Case cases[] = {
      {Path("f"), Path("f"), TRUE},           {Path("f"), Path("link"), TRUE},
      {Path("f"), Path("hard"), TRUE},        {Path("f"), Path("sub/../f"), TRUE},
      {Path("f"), Path("g"), FALSE},          {Path("new"), Path("sub/../new"), TRUE},
      {Path("new"), Path("sub/new"), FALSE},  {Path("f"), Path("new"), FALSE},
      {"", "", FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(PlatformIsSameFile(c.a, c.b), c.same);
  }
}
