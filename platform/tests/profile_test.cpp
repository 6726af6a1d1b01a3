// The module profile: INI files in the configuration folder, read as the
// system reads them, written through the safe save.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/frame.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "testing/EnvVar.h"
#include "testing/FaultLoop.h"
#include "testing/FolderTest.h"

namespace {

using testsupport::EnvVar;

class ProfileTest : public testsupport::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    m_xdg.reset(new EnvVar("XDG_CONFIG_HOME", Path("config").c_str()));
  }
  void TearDown() override { m_xdg.reset(); }
  std::string File() const { return Path("config/") + m_app.m_strProfileName; }

  std::unique_ptr<EnvVar> m_xdg;
  CWinApp m_app{"ProfileTest"};
};

TEST(ProfileNames, FolderAndFileNameFollowTheEnvironmentAndTheModule) {
  {
    EnvVar xdg("XDG_CONFIG_HOME", "/x/config");
    EXPECT_EQ(PlatformProfileFolder(), "/x/config");
  }
  {
    EnvVar xdg("XDG_CONFIG_HOME", "relative/not/used");  // only an absolute path counts
    EnvVar home("HOME", "/home/someone");
    EXPECT_EQ(PlatformProfileFolder(), "/home/someone/.config");
  }
  {
    EnvVar xdg("XDG_CONFIG_HOME", nullptr);
    EnvVar home("HOME", nullptr);
    EXPECT_EQ(PlatformProfileFolder(), "");
  }
  // A library is named without "lib" and ".so"; the program by its file.
  HMODULE probe = LoadLibraryA("libplatform_probe.so");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(PlatformProfileNameOf(probe), "platform_probe.ini");
  FreeLibrary(probe);
  EXPECT_EQ(PlatformProfileNameOf(nullptr), "platform_tests.ini");
  CWinApp app;
  EXPECT_EQ(app.m_strProfileName, "platform_tests.ini");
}

TEST_F(ProfileTest, ValuesGoRoundTrip) {
  EXPECT_EQ(m_app.GetProfileInt("ViewParam", "ShowHscroll", 7), 7u);  // no file: the default
  EXPECT_EQ(m_app.GetProfileString("ViewParam", "Face", "Ulvar Plain"), "Ulvar Plain");
  EXPECT_EQ(m_app.GetProfileString("ViewParam", "Face"), "");
  // The first write makes the folder and the file.
  ASSERT_TRUE(m_app.WriteProfileInt("ViewParam", "ShowHscroll", 1));
  ASSERT_TRUE(m_app.WriteProfileString("ViewParam", "Face", "\xC3\xC9\xCE\xC4 A"));  // GBK bytes
  ASSERT_TRUE(m_app.WriteProfileInt("Other", "Size", -2147483647 - 1));
  EXPECT_EQ(m_app.GetProfileInt("ViewParam", "ShowHscroll", 7), 1u);
  EXPECT_EQ(m_app.GetProfileInt("viewparam", "SHOWHSCROLL", 7), 1u);  // names ignore case
  EXPECT_EQ(m_app.GetProfileString("ViewParam", "Face"), "\xC3\xC9\xCE\xC4 A");
  EXPECT_EQ(static_cast<int>(m_app.GetProfileInt("Other", "Size", 0)), INT_MIN);
  EXPECT_EQ(testsupport::ReadWholeFile(File()),
            "[ViewParam]\nShowHscroll=1\nFace=\xC3\xC9\xCE\xC4 A\n\n[Other]\nSize=-2147483648\n");
  struct stat st {};
  ASSERT_EQ(stat(Path("config").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Changing a value changes its line only; null removes an entry, then a section.
  ASSERT_TRUE(m_app.WriteProfileInt("viewparam", "showhscroll", 0));
  ASSERT_TRUE(m_app.WriteProfileString("ViewParam", "Face", nullptr));
  ASSERT_TRUE(m_app.WriteProfileString("ViewParam", "NotThere", nullptr));
  EXPECT_EQ(testsupport::ReadWholeFile(File()), "[ViewParam]\nshowhscroll=0\n\n[Other]\nSize=-2147483648\n");
  ASSERT_TRUE(m_app.WriteProfileString("Other", nullptr, nullptr));
  EXPECT_EQ(testsupport::ReadWholeFile(File()), "[ViewParam]\nshowhscroll=0\n\n");
  EXPECT_EQ(m_app.GetProfileInt("Other", "Size", 5), 5u);
}

TEST_F(ProfileTest, ReadsAsTheSystemReads) {
  ASSERT_EQ(mkdir(Path("config").c_str(), 0700), 0);
  const std::string longValue(100000, 'x');
  testsupport::WriteWholeFile(File(),
                              "top=before any section\n"
                              "; a comment=1\n"
                              "[ Sizes ]\r\n"
                              "  Plain = 42  \r\n"
                              "Signed=-17\n"
                              "Trailing=12abc\n"
                              "Word=abc\n"
                              "Empty=\n"
                              "Huge=99999999999\n"
                              "Quoted=\" padded \"\n"
                              "damaged line without an equals sign\n"
                              "[broken section\n"
                              "=no name\n"
                              "Plain=second one is not read\n"
                              "Long=" + longValue + "\n"
                              "[Last]\n"
                              "Tail=end");
  struct Case {
    const char* entry;
    int def;
    int number;
    const char* text;
  } cases[] = {
      {"Plain", 9, 42, "42"},        {"Signed", 9, -17, "-17"},   {"Trailing", 9, 12, "12abc"},
      {"Word", 9, 0, "abc"},         {"Empty", 9, 0, ""},         {"Huge", 9, INT_MAX, "99999999999"},
      {"Quoted", 9, 0, " padded "},  {"Missing", 9, 9, "dflt"},   {"top", 9, 9, "dflt"},
      {"a comment", 9, 9, "dflt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(m_app.GetProfileInt("sizes", c.entry, c.def)), c.number) << c.entry;
    EXPECT_EQ(m_app.GetProfileString("Sizes", c.entry, "dflt"), c.text) << c.entry;
  }
  EXPECT_EQ(m_app.GetProfileString("Sizes", "Long"), longValue);
  EXPECT_EQ(m_app.GetProfileString("Last", "Tail"), "end");

  // A write keeps every other line as it stood.
  const std::string before = testsupport::ReadWholeFile(File());
  ASSERT_TRUE(m_app.WriteProfileString("Last", "Tail", "changed"));
  std::string expected = before.substr(0, before.size() - 3) + "changed\n";
  EXPECT_EQ(testsupport::ReadWholeFile(File()), expected);
}

TEST_F(ProfileTest, BadFilesAndBadNames) {
  ASSERT_EQ(mkdir(Path("config").c_str(), 0700), 0);
  // A folder where the file should be: read as empty, never written.
  ASSERT_EQ(mkdir(File().c_str(), 0700), 0);
  EXPECT_EQ(m_app.GetProfileInt("S", "E", 3), 3u);
  EXPECT_FALSE(m_app.WriteProfileInt("S", "E", 1));
  ASSERT_EQ(rmdir(File().c_str()), 0);

  // Names and values that could not be read back are refused.
  ASSERT_TRUE(m_app.WriteProfileInt("S", "E", 1));
  const std::string good = testsupport::ReadWholeFile(File());
  for (auto bad : {std::make_pair<const char*, const char*>(nullptr, "E"), {"", "E"}, {"S]x", "E"}, {"S\nT", "E"},
                   {"S", ""}, {"S", "a=b"}, {"S", "E\n"}, {"S", ";E"}, {"S", "[E"}}) {
    EXPECT_FALSE(m_app.WriteProfileString(bad.first, bad.second, "v")) << (bad.second ? bad.second : "null");
  }
  EXPECT_FALSE(m_app.WriteProfileString("S", "E", "two\nlines"));
  EXPECT_EQ(testsupport::ReadWholeFile(File()), good);

  // No folder at all: reads give the defaults and writes fail.
  EnvVar xdg("XDG_CONFIG_HOME", nullptr);
  EnvVar home("HOME", nullptr);
  EXPECT_EQ(m_app.GetProfilePath(), "");
  EXPECT_EQ(m_app.GetProfileInt("S", "E", 4), 4u);
  EXPECT_FALSE(m_app.WriteProfileInt("S", "E", 2));
}

TEST_F(ProfileTest, AnUnreadableFileIsNeverOverwritten) {
  ASSERT_TRUE(m_app.WriteProfileInt("S", "E", 1));
  if (geteuid() != 0) {  // the superuser reads every file
    ASSERT_EQ(chmod(File().c_str(), 0200), 0);
    PlatformProfileTakeChanges();
    EXPECT_EQ(m_app.GetProfileInt("S", "E", 5), 5u);
    EXPECT_FALSE(m_app.WriteProfileInt("S", "F", 2));
    ASSERT_EQ(chmod(File().c_str(), 0600), 0);
    PlatformProfileTakeChanges();
    EXPECT_EQ(testsupport::ReadWholeFile(File()), "[S]\nE=1\n");
  }
  // A pipe in the file's place is not read (nor waited on) and not replaced.
  ASSERT_EQ(unlink(File().c_str()), 0);
  ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
  PlatformProfileTakeChanges();
  EXPECT_EQ(m_app.GetProfileInt("S", "E", 5), 5u);
  EXPECT_FALSE(m_app.WriteProfileInt("S", "F", 2));
  struct stat st {};
  ASSERT_EQ(stat(File().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ProfileTest, AFailedWriteLeavesTheOldFileWhole) {
  using testsupport::Fault;
  ASSERT_TRUE(m_app.WriteProfileInt("S", "E", 1));
  const std::string old = testsupport::ReadWholeFile(File());
  testsupport::LoopFaults(
      {Fault::write, Fault::flush, Fault::rename, Fault::powerLoss},
      [&] {
        testsupport::WriteWholeFile(File(), old);
        PlatformProfileTakeChanges();
      },
      [&] { return m_app.WriteProfileInt("S", "E", 2) != FALSE; },
      [&](Fault fault, int n, bool succeeded) {
        const std::string now = testsupport::ReadWholeFile(File());
        if (fault != Fault::powerLoss) {
          EXPECT_FALSE(succeeded) << testsupport::FaultName(fault) << " " << n;
          EXPECT_EQ(now, old) << testsupport::FaultName(fault) << " " << n;
        } else {
          EXPECT_TRUE(now == old || now == "[S]\nE=2\n") << n << ": " << now;
        }
        testsupport::ExpectNoTemporaryFiles(fault, Path("config"), testsupport::FaultName(fault));
        // What is read afterwards is what the file holds.
        PlatformProfileTakeChanges();
        EXPECT_EQ(m_app.GetProfileInt("S", "E", 0), now == old ? 1u : 2u);
      });
}

TEST_F(ProfileTest, AnotherProcessSeesTheWritesAndIsSeen) {
  ASSERT_TRUE(m_app.WriteProfileInt("S", "E", 1));
  EXPECT_EQ(m_app.GetProfileInt("S", "E", 0), 1u);  // now held in memory
  // A second process changes the file; this one reads the change.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CWinApp other;
    other.m_strProfileName = m_app.m_strProfileName;
    const bool ok = other.GetProfileInt("S", "E", 0) == 1 && other.WriteProfileInt("S", "E", 2) &&
                    other.WriteProfileString("S", "Text", "from the child");
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  PlatformProfileTakeChanges();  // what the watch reported of the child's writes
  EXPECT_EQ(m_app.GetProfileInt("S", "E", 0), 2u);
  EXPECT_EQ(m_app.GetProfileString("S", "Text"), "from the child");
  // A file rewritten in place, same size and all, is read again too.
  std::string text = testsupport::ReadWholeFile(File());
  text.replace(text.find("E=2"), 3, "E=3");
  testsupport::WriteWholeFile(File(), text);
  PlatformProfileTakeChanges();
  EXPECT_EQ(m_app.GetProfileInt("S", "E", 0), 3u);
}

// A read looks at the file on disk only after the watch of its folder
// reported a change: many reads of an unchanged profile look once, a
// change by another writer is seen once the watch reported it, and our own
// writes are read back at once.  A profile whose folder cannot be watched
// (it does not exist yet), or that is a symbolic link to a file elsewhere,
// is looked at on every read and sees every change.
TEST_F(ProfileTest, ReadsLookAtTheDiskOnlyAfterTheWatchReportsAChange) {
  ASSERT_TRUE(m_app.WriteProfileInt("S", "E", 1));
  PlatformProfileTakeChanges();
  EXPECT_EQ(m_app.GetProfileInt("S", "E", 0), 1u);
  const long looks = PlatformProfileDiskLooks();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(m_app.GetProfileInt("S", "E", 0), 1u);
  EXPECT_EQ(m_app.GetProfileString("S", "E", ""), "1");
  EXPECT_EQ(PlatformProfileDiskLooks(), looks);

  // Another writer: replaced whole, rewritten in place, removed.
  struct Change {
    const char* what;
    std::function<void()> make;
    int value;
  } changes[] = {
      {"replaced", [&] { testsupport::WriteWholeFile(File(), "[S]\nE=2\n"); }, 2},
      {"rewritten in place", [&] {
         std::string text = testsupport::ReadWholeFile(File());
         text.replace(text.find("E=2"), 3, "E=3");
         testsupport::WriteWholeFile(File(), text);
       }, 3},
      {"renamed over", [&] {
         testsupport::WriteWholeFile(Path("config/other"), "[S]\nE=4\n");
         ASSERT_EQ(rename(Path("config/other").c_str(), File().c_str()), 0);
       }, 4},
      {"removed", [&] { ASSERT_EQ(unlink(File().c_str()), 0); }, 9},
  };
  for (const Change& c : changes) {
    c.make();
    PlatformProfileTakeChanges();
    EXPECT_EQ(m_app.GetProfileInt("S", "E", 9), static_cast<UINT>(c.value)) << c.what;
    const long after = PlatformProfileDiskLooks();
    for (int i = 0; i < 100; ++i) m_app.GetProfileInt("S", "E", 9);
    EXPECT_EQ(PlatformProfileDiskLooks(), after) << c.what;
  }
  // Our own write is read back without waiting for the watch.
  ASSERT_TRUE(m_app.WriteProfileInt("S", "E", 5));
  EXPECT_EQ(m_app.GetProfileInt("S", "E", 0), 5u);

  // A profile that is a symbolic link to a file elsewhere looks on every
  // read and sees every change to that file.
  ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0700), 0);
  const std::string linked = Path("config/linked.ini"), real = Path("elsewhere/real.ini");
  testsupport::WriteWholeFile(real, "[S]\nE=6\n");
  ASSERT_EQ(symlink(real.c_str(), linked.c_str()), 0);
  for (int value : {6, 7, 8}) {
    if (value != 6) testsupport::WriteWholeFile(real, "[S]\nE=" + std::to_string(value) + "\n");
    const long before = PlatformProfileDiskLooks();
    EXPECT_EQ(PlatformProfileGetInt(linked, "S", "E", 0), value);
    EXPECT_GT(PlatformProfileDiskLooks(), before);
  }
  // One whose folder does not exist yet looks until the folder is there,
  // then is watched.
  const std::string late = Path("later/late.ini");
  EXPECT_EQ(PlatformProfileGetInt(late, "S", "E", 0), 0);
  ASSERT_EQ(mkdir(Path("later").c_str(), 0700), 0);
  testsupport::WriteWholeFile(late, "[S]\nE=7\n");
  EXPECT_EQ(PlatformProfileGetInt(late, "S", "E", 0), 7);
  testsupport::WriteWholeFile(late, "[S]\nE=8\n");
  PlatformProfileTakeChanges();
  EXPECT_EQ(PlatformProfileGetInt(late, "S", "E", 0), 8);
  const long watchedLooks = PlatformProfileDiskLooks();
  for (int i = 0; i < 100; ++i) PlatformProfileGetInt(late, "S", "E", 0);
  EXPECT_EQ(PlatformProfileDiskLooks(), watchedLooks);
}

}  // namespace
