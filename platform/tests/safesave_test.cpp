// The safe save's temporary files: those of saves cut short are recognised
// by their name and removed at the next save into the folder, and a save
// killed at any point leaves the old or the new file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "testing/FolderTest.h"
#include "testing/KilledChild.h"

namespace {

using namespace testsupport;

class SafeSaveTempTest : public FolderTest {
 protected:
  // The names in the test's folder, hidden ones included.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    return names;
  }
};

// Saves `bytes` to `path` in chunks of 1 KB, writing a byte to `tick` (when
// not -1) after every step, so that a watcher can tell how far it went.
void SaveInSteps(const std::string& path, const std::string& bytes, int tick) {
  auto step = [tick] {
    if (tick >= 0 && ::write(tick, "+", 1) != 1) _exit(3);
  };
  CSafeSaveFile file;
  if (!file.Open(path.c_str())) _exit(2);
  step();
  for (size_t done = 0; done < bytes.size(); done += 1024) {
    file.Write(bytes.data() + done, static_cast<UINT>(std::min<size_t>(1024, bytes.size() - done)));
    step();
  }
  file.Commit();
  step();
}

// A child that opens a safe save of `target` and reports its temporary file
// through a pipe, then waits until the writing end of `hold` (a pipe, or
// null) is closed, and ends without cleaning up, as a killed process would.
pid_t StartSaveAndEnd(const std::string& target, const int* hold, std::string& tempPath) {
  int report[2];
  if (pipe(report) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(report[0]);
    if (hold) ::close(hold[1]);
    auto* file = new CSafeSaveFile();
    if (!file->Open(target.c_str())) _exit(2);
    file->Write("cut short", 9);
    const std::string& temp = file->GetTempPath();
    if (::write(report[1], temp.data(), temp.size()) != static_cast<ssize_t>(temp.size())) _exit(3);
    ::close(report[1]);
    char c;
    if (hold)
      while (::read(hold[0], &c, 1) > 0) {
      }
    _exit(0);
  }
  ::close(report[1]);
  char buffer[4096];
  tempPath.clear();
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) tempPath.append(buffer, static_cast<size_t>(n));
  ::close(report[0]);
  return pid;
}

std::string SaveTempNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

// The next save removes the temporary files of its own pattern whose owner
// is gone (a process that ended, or a pid now held by another process than
// the one named), and nothing else: not the temporary files of living
// owners, nor names that only look alike.
TEST_F(SafeSaveTempTest, TheNextSaveRemovesOnlyTemporariesWhoseOwnerIsGone) {
  const std::string doc = Path("doc.kql");
  WriteWholeFile(doc, "old");

  std::string dead;
  const pid_t deadPid = StartSaveAndEnd(doc, nullptr, dead);
  ASSERT_GT(deadPid, 0);
  ASSERT_EQ(waitpid(deadPid, nullptr, 0), deadPid);
  ASSERT_TRUE(PathExists(dead));
  const std::string deadName = SaveTempNameOf(dead);

  int hold[2];
  ASSERT_EQ(pipe(hold), 0);
  std::string live;
  const pid_t livePid = StartSaveAndEnd(doc, hold, live);
  ::close(hold[0]);
  ASSERT_GT(livePid, 0);
  ASSERT_TRUE(PathExists(live));

  CSafeSaveFile own;  // this process's save in progress
  ASSERT_TRUE(own.Open(Path("other.kql").c_str()));

  // The owner's part of the dead child's name, "<pid>-<start>".
  const size_t mark = deadName.rfind(".~save-");
  ASSERT_NE(mark, std::string::npos) << deadName;
  const std::string unique = deadName.substr(deadName.size() - 6);
  const std::string head = deadName.substr(0, deadName.size() - 6);  // "...-<start>."

  struct Case {
    std::string name;
    bool removed;
  };
  const std::vector<Case> cases = {
      {deadName, true},
      {".other.kql" + deadName.substr(mark, deadName.size() - mark - 6) + "Zz9Zz9", true},  // another target
      {".doc.kql.~save-" + std::to_string(getpid()) + "-1.aB3dE9", true},  // this pid, another start: reused
      {SaveTempNameOf(live), false},
      {SaveTempNameOf(own.GetTempPath()), false},
      {deadName.substr(1), false},         // not hidden
      {deadName + "x", false},             // one letter too many
      {head + unique.substr(1), false},    // one too few
      {head + "ab_12c", false},            // not a letter or digit
      {".doc.kql." + unique, false},       // no owner
      {".doc.kql.~sav-" + deadName.substr(mark + 7), false},
      {"." + deadName.substr(mark), false},  // no target name
  };
  for (const Case& c : cases)
    if (c.name != deadName && c.name != SaveTempNameOf(live) && c.name != SaveTempNameOf(own.GetTempPath()))
      WriteWholeFile(Path(c.name), "look-alike");
  const std::string folderLike = head + "Qq1Qq1";  // the pattern, but a folder
  ASSERT_EQ(mkdir(Path(folderLike).c_str(), 0700), 0);

  CSafeSaveFile save;
  ASSERT_TRUE(save.Open(doc.c_str()));
  save.Write("new", 3);
  save.Commit();
  EXPECT_EQ(ReadWholeFile(doc), "new");
  for (const Case& c : cases) EXPECT_EQ(PathExists(Path(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(PathExists(Path(folderLike)));

  // Once the living child has ended, its temporary file is stale too.
  ::close(hold[1]);
  ASSERT_EQ(waitpid(livePid, nullptr, 0), livePid);
  ASSERT_TRUE(PathExists(live));
  CSafeSaveFile again;
  ASSERT_TRUE(again.Open(doc.c_str()));
  again.Commit();
  EXPECT_FALSE(PathExists(live));
  EXPECT_TRUE(PathExists(own.GetTempPath()));
  own.Abort();
}

// A child saving over and over is killed at a random step, again and again:
// each time the document holds one whole version, and after the next save
// no temporary file is left.
TEST_F(SafeSaveTempTest, SavesKilledAtRandomStepsLeaveOneWholeVersionAndNoTemporary) {
  const std::string doc = Path("doc.kql");
  const std::string versions[2] = {std::string(3000, 'a'), std::string(5000, 'b')};
  WriteWholeFile(doc, versions[0]);
  std::mt19937 random(20261216);
  int hidden = 0;
  for (int kill = 0; kill < 200; ++kill) {
    // A save is 1 + 3 or 5 + 1 steps: the kill lands anywhere in the first
    // save or early in the second.
    const int steps = static_cast<int>(random() % 9);
    int i = 0;
    ASSERT_TRUE(KillChildAtStep([&](int tick) { SaveInSteps(doc, versions[i++ % 2], tick); }, steps))
        << "the child ended by itself";
    const std::string now = ReadWholeFile(doc);
    ASSERT_TRUE(now == versions[0] || now == versions[1]) << "kill " << kill << ": " << now.size() << " bytes";
    for (const std::string& name : Names()) hidden += name != "doc.kql";
  }
  EXPECT_GT(hidden, 0) << "no kill landed inside a save";
  SaveInSteps(doc, "last", -1);
  EXPECT_EQ(ReadWholeFile(doc), "last");
  EXPECT_EQ(Names(), std::vector<std::string>{"doc.kql"});
}
