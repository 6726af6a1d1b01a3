// The power-loss watch over folder entries: a name made, renamed or removed
// is durable only once its folder is synced, and a restart finds every
// other name as it was at its folder's last sync.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "testing/FolderTest.h"

namespace {

using namespace testsupport;

class PowerLossNamesTest : public FolderTest {
 protected:
  // "=" and the bytes of the file, or "none".
  std::string StateOf(const std::string& name) const {
    return PathExists(Path(name)) ? "=" + ReadWholeFile(Path(name)) : "none";
  }
};

void WriteAndFlush(const std::string& path, const std::string& bytes, bool flush) {
  CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
  f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  if (flush) f.Flush();
}

}  // namespace

// Each case starts from a = "A0", b = "B0" and no c, all durable, runs its
// steps under the watch, and has the power cut after them.
TEST_F(PowerLossNamesTest, ANameChangeLastsOnlyOnceItsFolderIsSynced) {
  const std::string a = Path("a"), b = Path("b"), c = Path("c"), sub = Path("sub");
  auto sync = [this] { ASSERT_TRUE(PlatformFlushFolder(dir_.c_str())); };
  struct Case {
    const char* what;
    std::function<void()> steps;
    const char* a;
    const char* b;
    const char* c;
  };
  const std::vector<Case> cases = {
      {"made and flushed", [&] { WriteAndFlush(c, "C1", true); }, "=A0", "=B0", "none"},
      {"made, flushed, folder synced", [&] {
         WriteAndFlush(c, "C1", true);
         sync();
       }, "=A0", "=B0", "=C1"},
      {"made, folder synced, never flushed", [&] {
         WriteAndFlush(c, "C1", false);
         sync();
       }, "=A0", "=B0", "="},
      {"made, another folder synced",
       [&] {
         WriteAndFlush(c, "C1", true);
         ASSERT_TRUE(PlatformFlushFolder(sub.c_str()));
       }, "=A0", "=B0", "none"},
      {"made, synced, removed", [&] {
         WriteAndFlush(c, "C1", true);
         sync();
         CFile::Remove(c.c_str());
       }, "=A0",
       "=B0", "=C1"},
      {"renamed", [&] { ASSERT_TRUE(MoveFileA(a.c_str(), c.c_str())); }, "=A0", "=B0", "none"},
      {"renamed, folder synced", [&] {
         ASSERT_TRUE(MoveFileA(a.c_str(), c.c_str()));
         sync();
       }, "none", "=B0",
       "=A0"},
      {"renamed over another", [&] { CFile::Rename(a.c_str(), b.c_str()); }, "=A0", "=B0", "none"},
      {"renamed over another, folder synced", [&] {
         CFile::Rename(a.c_str(), b.c_str());
         sync();
       }, "none", "=A0",
       "none"},
      {"renamed there and back", [&] {
         CFile::Rename(a.c_str(), c.c_str());
         CFile::Rename(c.c_str(), a.c_str());
       },
       "=A0", "=B0", "none"},
      {"rewritten, renamed, flushed again",
       [&] {
         CFile f(a.c_str(), CFile::modeCreate | CFile::modeWrite);
         f.Write("A1", 2);
         f.Flush();
         CFile::Rename(a.c_str(), c.c_str());
         f.Write("A2", 2);
         f.Flush();
         f.Write("A3", 2);
       },
       "=A1A2", "=B0", "none"},
      {"removed", [&] { ASSERT_TRUE(DeleteFileA(a.c_str())); }, "=A0", "=B0", "none"},
      {"removed, folder synced", [&] {
         ASSERT_TRUE(DeleteFileA(a.c_str()));
         sync();
       }, "none", "=B0", "none"},
  };
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  for (const Case& test : cases) {
    for (const std::string& path : {a, b, c}) std::remove(path.c_str());
    WriteWholeFile(a, "A0");
    WriteWholeFile(b, "B0");
    PlatformWatchPowerLossWithNames(0);
    try {
      test.steps();
    } catch (CException* e) {
      e->Delete();
      ADD_FAILURE() << test.what << ": a step threw";
    }
    EXPECT_EQ(PlatformPowerLoss(), 0);
    EXPECT_EQ(StateOf("a"), test.a) << test.what;
    EXPECT_EQ(StateOf("b"), test.b) << test.what;
    EXPECT_EQ(StateOf("c"), test.c) << test.what;
  }
}

// The power goes at every step of a safe save in turn (its write, the
// file's flush, the rename, the folder's sync): the target then holds its
// old or its new bytes, never nothing, and the new ones whenever the save
// reported success.  A target that did not exist is there or not, and there
// whenever the save succeeded.
TEST_F(PowerLossNamesTest, ASafeSaveCutAtAnyStepLeavesTheOldOrTheNewFile) {
  const std::string doc = Path("doc.kql");
  for (const bool existed : {true, false}) {
    bool ranThrough = false;
    int cuts = 0;
    for (int n = 1; n < 20 && !ranThrough; ++n) {
      std::remove(doc.c_str());
      if (existed) WriteWholeFile(doc, "old");
      PlatformWatchPowerLossWithNames(n);
      bool succeeded = false;
      try {
        CSafeSaveFile save;
        if (save.Open(doc.c_str())) {
          save.Write("new", 3);
          save.Commit();
          succeeded = true;
        }
      } catch (CException* e) {
        e->Delete();
      }
      ranThrough = PlatformPowerLoss() > 0;
      const std::string what = std::string(existed ? "over a file" : "a new file") + ", cut at " + std::to_string(n);
      const std::string now = StateOf("doc.kql");
      if (succeeded) {
        EXPECT_EQ(now, "=new") << what;
      }
      EXPECT_TRUE(now == (existed ? "=old" : "none") || now == "=new") << what << ": " << now;
      cuts += !ranThrough;
      // A temporary file the cut left is this process's, which it does not
      // take for stale.
      for (const auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().filename().string()[0] == '.') std::filesystem::remove(entry.path());
    }
    EXPECT_TRUE(ranThrough);
    EXPECT_EQ(cuts, 4) << "the write, the flush, the rename and the folder's sync";
  }
}
