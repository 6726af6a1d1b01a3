#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "platform/file.h"
#include "testing/FolderTest.h"

namespace {

using namespace testsupport;

// A folder of its own for each test.
class FileTest : public FolderTest {};

int CauseOfOpen(const std::string& path, UINT flags) {
  CFile f;
  CFileException e;
  if (f.Open(path.c_str(), flags, &e)) return -1;
  return e.m_cause;
}

}  // namespace

TEST(FileValues, OpenFlagsAndCausesHaveTheFrameworkValues) {
  EXPECT_EQ(CFile::modeRead, 0x0000u);
  EXPECT_EQ(CFile::modeWrite, 0x0001u);
  EXPECT_EQ(CFile::modeReadWrite, 0x0002u);
  EXPECT_EQ(CFile::shareExclusive, 0x0010u);
  EXPECT_EQ(CFile::shareDenyWrite, 0x0020u);
  EXPECT_EQ(CFile::shareDenyNone, 0x0040u);
  EXPECT_EQ(CFile::modeCreate, 0x1000u);
  EXPECT_EQ(CFile::modeNoTruncate, 0x2000u);
  EXPECT_EQ(CFile::typeText, 0x4000u);
  EXPECT_EQ(CFile::typeBinary, 0x8000u);
  EXPECT_EQ(CFileException::fileNotFound, 2);
  EXPECT_EQ(CFileException::accessDenied, 5);
  EXPECT_EQ(CFileException::endOfFile, 14);
  EXPECT_EQ(CArchiveException::endOfFile, 3);
}

TEST_F(FileTest, WriteReadSeekLengthRoundTrip) {
  std::string p = Path("a.bin");
  {
    CFile f(p.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    f.Write("hello world", 11);
    EXPECT_EQ(f.GetPosition(), 11u);
    EXPECT_EQ(f.GetLength(), 11u);
    EXPECT_EQ(f.GetFilePath(), p);
    EXPECT_EQ(f.GetFileName(), "a.bin");
    EXPECT_EQ(f.GetFileTitle(), "a");
    f.Close();
    EXPECT_FALSE(f.IsOpen());
  }
  CFile f(p.c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
  char buf[32] = {0};
  EXPECT_EQ(f.Seek(6, CFile::begin), 6u);
  EXPECT_EQ(f.Read(buf, sizeof buf), 5u);  // fewer at the end, no exception
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(f.Read(buf, 4), 0u);
  EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
  EXPECT_EQ(f.Seek(-1, CFile::current), 5u);
  f.SetLength(5);
  EXPECT_EQ(f.GetLength(), 5u);
  f.SetLength(8);
  f.SeekToBegin();
  EXPECT_EQ(f.Read(buf, sizeof buf), 8u);
  EXPECT_EQ(std::string(buf, 8), std::string("hello\0\0\0", 8));
  try {
    f.Seek(-100, CFile::current);
    FAIL() << "a seek before the start must throw";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
  }
}

TEST_F(FileTest, CreateTruncatesUnlessNoTruncate) {
  std::string p = Path("t.txt");
  WriteWholeFile(p, "0123456789");
  { CFile f(p.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite); f.Write("ab", 2); }
  EXPECT_EQ(ReadWholeFile(p), "ab23456789");
  { CFile f(p.c_str(), CFile::modeCreate | CFile::modeWrite); f.Write("x", 1); }
  EXPECT_EQ(ReadWholeFile(p), "x");
}

TEST_F(FileTest, OpenFailuresGiveTheirCauses) {
  WriteWholeFile(Path("ro"), "x");
  chmod(Path("ro").c_str(), 0444);
  mkdir(Path("sub").c_str(), 0755);
  EXPECT_EQ(CauseOfOpen(Path("missing"), CFile::modeRead), CFileException::fileNotFound);
  EXPECT_EQ(CauseOfOpen(Path("nofolder/x"), CFile::modeRead), CFileException::badPath);
  EXPECT_EQ(CauseOfOpen(Path("nofolder/x"), CFile::modeCreate | CFile::modeWrite), CFileException::badPath);
  EXPECT_EQ(CauseOfOpen(Path("sub"), CFile::modeRead), CFileException::accessDenied);
  EXPECT_EQ(CauseOfOpen("", CFile::modeRead), CFileException::badPath);
  EXPECT_EQ(CauseOfOpen(Path("ro"), CFile::modeWrite), CFileException::accessDenied);
  EXPECT_EQ(CauseOfOpen(Path("ro"), CFile::modeReadWrite | CFile::modeCreate), CFileException::accessDenied);
  EXPECT_EQ(CauseOfOpen(Path("ro"), CFile::modeRead), -1);
  try {
    CFile f(Path("missing").c_str(), CFile::modeRead);
    FAIL() << "the constructor must throw";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e->m_strFileName, Path("missing"));
    e->Delete();
  }
}

TEST_F(FileTest, ClosedFileThrowsAndRemoveRenameReport) {
  CFile f;
  char b;
  try {
    f.Read(&b, 1);
    FAIL();
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::invalidFile);
    e->Delete();
  }
  WriteWholeFile(Path("a"), "1");
  CFile::Rename(Path("a").c_str(), Path("b").c_str());
  EXPECT_TRUE(PlatformFileExists(Path("b").c_str()));
  CFile::Remove(Path("b").c_str());
  EXPECT_FALSE(PlatformFileExists(Path("b").c_str()));
  try {
    CFile::Remove(Path("b").c_str());
    FAIL();
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    e->Delete();
  }
}

TEST_F(FileTest, FileExistsIsFalseForFoldersAndMissing) {
  WriteWholeFile(Path("f"), "");
  mkdir(Path("d").c_str(), 0755);
  symlink(Path("f").c_str(), Path("l").c_str());
  EXPECT_TRUE(PlatformFileExists(Path("f").c_str()));
  EXPECT_TRUE(PlatformFileExists(Path("l").c_str()));
  EXPECT_FALSE(PlatformFileExists(Path("d").c_str()));
  EXPECT_FALSE(PlatformFileExists(Path("none").c_str()));
  EXPECT_FALSE(PlatformFileExists(""));
  EXPECT_FALSE(PlatformFileExists(nullptr));
  CFileStatus st;
  ASSERT_TRUE(CFile::GetStatus(Path("d").c_str(), st));
  EXPECT_TRUE(st.m_attribute & CFile::directory);
  chmod(Path("f").c_str(), 0444);
  ASSERT_TRUE(CFile::GetStatus(Path("f").c_str(), st));
  EXPECT_TRUE(st.m_attribute & CFile::readOnly);
  EXPECT_EQ(st.m_size, 0u);
}

TEST(ReplaceExtension, TouchesOnlyTheFileName) {
  struct Case {
    const char* path;
    const char* ext;
    const char* want;
  } cases[] = {
      {"/a/b/doc.kql", "his", "/a/b/doc.his"},
      {"/a/b/doc.kql", "HI1", "/a/b/doc.HI1"},  // kept as given
      {"/a/b/doc", "hi2", "/a/b/doc.hi2"},       // no extension: one is added
      {"/a/b.d/doc", "his", "/a/b.d/doc.his"},   // a dot in a folder is no extension
      {"/a/b.d/doc.x.y", "his", "/a/b.d/doc.x.his"},
      {"/a/.hidden", "his", "/a/.hidden.his"},   // a leading dot is part of the name
      {"doc.kql", ".his", "doc.his"},
      {"doc.kql", "", "doc"},
      {"dir/", "his", "dir/.his"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlatformReplaceExtension(c.path, c.ext), c.want) << c.path;
}

TEST(TempFiles, PrivateFolderAndUniqueNames) {
  char folder[MAX_PATH];
  DWORD n = GetTempPathA(sizeof folder, folder);
  ASSERT_GT(n, 0u);
  ASSERT_EQ(folder[n - 1], '/');
  struct stat st {};
  ASSERT_EQ(stat(folder, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // private
  char small[4];
  EXPECT_EQ(GetTempPathA(sizeof small, small), n + 1);  // the size needed

  char a[MAX_PATH], b[MAX_PATH];
  UINT ua = GetTempFileNameA(folder, "~Kzxyz", 0, a);
  UINT ub = GetTempFileNameA(folder, "~Kz", 0, b);
  ASSERT_NE(ua, 0u);
  ASSERT_NE(ub, 0u);
  EXPECT_STRNE(a, b);
  EXPECT_TRUE(PlatformFileExists(a));  // created
  EXPECT_EQ(std::string(a).rfind(std::string(folder) + "~Kz", 0), 0u);
  EXPECT_EQ(std::string(a).substr(std::strlen(a) - 4), ".tmp");
  char c[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA(folder, "~UN", 0x1A2B, c), 0x1A2Bu);
  EXPECT_EQ(std::string(c), std::string(folder) + "~UN1A2B.tmp");
  EXPECT_FALSE(PlatformFileExists(c));  // only named
  EXPECT_TRUE(DeleteFileA(a));
  EXPECT_TRUE(DeleteFileA(b));
  EXPECT_FALSE(DeleteFileA(b));
}

TEST_F(FileTest, SafeSaveReplacesOnlyWhenCommitted) {
  std::string p = Path("doc.kql");
  WriteWholeFile(p, "old");
  chmod(p.c_str(), 0640);
  {
    CSafeSaveFile f;
    ASSERT_TRUE(f.Open(p.c_str()));
    f.Write("new!", 4);
    EXPECT_EQ(ReadWholeFile(p), "old");  // untouched until committed
  }  // dropped without Commit
  EXPECT_EQ(ReadWholeFile(p), "old");
  {
    CSafeSaveFile f;
    ASSERT_TRUE(f.Open(p.c_str()));
    f.Write("new!", 4);
    std::string temp = f.GetTempPath();
    EXPECT_EQ(temp.rfind(dir_ + "/", 0), 0u);  // beside the target
    f.Commit();
    EXPECT_FALSE(PlatformFileExists(temp.c_str()));
  }
  EXPECT_EQ(ReadWholeFile(p), "new!");
  struct stat st {};
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the target's mode kept
  // Nothing is left behind in the folder.
  EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(FileTest, SafeSaveWritesThroughASymlinkToTheFileItNames) {
  mkdir(Path("real").c_str(), 0755);
  std::string real = Path("real/doc.kql");
  WriteWholeFile(real, "old");
  symlink("real/doc.kql", Path("link.kql").c_str());
  CSafeSaveFile f;
  ASSERT_TRUE(f.Open(Path("link.kql").c_str()));
  EXPECT_EQ(f.GetRealTarget(), real);
  f.Write("new", 3);
  f.Commit();
  struct stat st {};
  ASSERT_EQ(lstat(Path("link.kql").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // the link stays a link
  EXPECT_EQ(ReadWholeFile(real), "new");
}

TEST_F(FileTest, SafeSaveRefusesAReadOnlyTargetAndAMissingFolder) {
  std::string p = Path("ro.kql");
  WriteWholeFile(p, "old");
  chmod(p.c_str(), 0444);
  CSafeSaveFile f;
  CFileException e;
  EXPECT_FALSE(f.Open(p.c_str(), CFile::modeWrite, &e));
  EXPECT_EQ(e.m_cause, CFileException::accessDenied);
  EXPECT_FALSE(f.Open(Path("none/x.kql").c_str(), CFile::modeWrite, &e));
  EXPECT_EQ(e.m_cause, CFileException::badPath);
  // A new file gets the usual mode of a new file.
  CSafeSaveFile g;
  ASSERT_TRUE(g.Open(Path("new.kql").c_str()));
  g.Write("x", 1);
  g.Commit();
  mode_t mask = umask(0);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(Path("new.kql").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_F(FileTest, ExclusiveOpeningsExcludeOthers) {
  std::string p = Path("shared.dat");
  WriteWholeFile(p, "x");
  {
    CFile rw(p.c_str(), CFile::modeReadWrite | CFile::shareExclusive);
    EXPECT_EQ(CauseOfOpen(p, CFile::modeRead | CFile::shareDenyNone), CFileException::sharingViolation);
    EXPECT_EQ(CauseOfOpen(p, CFile::modeRead | CFile::shareDenyWrite), CFileException::sharingViolation);
  }
  {
    CFile r1(p.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    CFile r2(p.c_str(), CFile::modeRead | CFile::shareDenyWrite);  // readers share
    EXPECT_EQ(CauseOfOpen(p, CFile::modeReadWrite | CFile::shareExclusive), CFileException::sharingViolation);
  }
  // Once the others are closed, the exclusive opening succeeds.
  EXPECT_EQ(CauseOfOpen(p, CFile::modeReadWrite | CFile::shareExclusive), -1);
}

// A descriptor attached to a file object stays open when the object goes,
// and the object reports the status of the file it has open.
TEST_F(FileTest, AttachedDescriptorAndStatusOfTheOpenFile) {
  std::string p = Path("attached.txt");
  WriteWholeFile(p, "12345");
  int fd = ::open(p.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  {
    CFile f(fd);
    EXPECT_FALSE(f.m_bCloseOnDelete);
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 5u);
    CFileStatus st;
    ASSERT_TRUE(f.GetStatus(st));
    EXPECT_EQ(st.m_size, 5u);
    EXPECT_EQ(st.m_szFullName, "");
  }
  EXPECT_NE(fcntl(fd, F_GETFD), -1);
  CFile f(fd);
  f.Close();  // closes it, as the framework's Close does
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  CFileStatus st;
  EXPECT_FALSE(f.GetStatus(st));

  CFile named(p.c_str(), CFile::modeRead);
  ASSERT_TRUE(named.GetStatus(st));
  EXPECT_EQ(st.m_size, 5u);
  EXPECT_EQ(st.m_szFullName, p);
  EXPECT_EQ(st.m_attribute & CFile::directory, 0);
}

// Reads and writes at a position leave the file's position where it was;
// a write at a position counts for the write hook and the power-loss watch
// as any write does.  The look at the path tells the file still there from
// one removed, replaced or given other permissions.
TEST_F(FileTest, PositionedReadsWritesAndTheLookAtThePath) {
  const std::string p = Path("kept.dat");
  {
    CFile f(p.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    f.Write("abcdef", 6);
    f.Seek(1, CFile::begin);
    f.WriteAt(4, "XYZ", 3);  // past the end: the file grows
    f.WriteAt(0, "_", 1);
    char buf[8] = {};
    EXPECT_EQ(f.ReadAt(3, buf, 8), 4u);  // fewer only at the end
    EXPECT_EQ(std::string(buf, 4), "dXYZ");
    EXPECT_EQ(f.GetPosition(), 1u);
    // The cause a write at the start fails with, -1 when it goes through.
    auto causeOfWriteAt = [&f] {
      try {
        f.WriteAt(0, "!", 1);
      } catch (CFileException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
      }
      return -1;
    };
    EXPECT_EQ(PlatformFailNthNextFileWrite(1), 0);
    EXPECT_EQ(causeOfWriteAt(), CFileException::diskFull);
    PlatformWatchPowerLoss(1);
    EXPECT_EQ(causeOfWriteAt(), CFileException::hardIO);
    EXPECT_EQ(PlatformPowerLoss(), 0);
  }
  EXPECT_EQ(ReadWholeFile(p), "_bcdXYZ");

  const std::string other = Path("other.dat");
  const struct {
    const char* name;
    std::function<void()> change;
    bool still;
  } cases[] = {
      {"left alone", [] {}, true},
      {"written in place", [&] { WriteWholeFile(p, "longer than it was"); }, true},
      {"removed", [&] { std::remove(p.c_str()); }, false},
      {"replaced", [&] { std::rename(other.c_str(), p.c_str()); }, false},
      {"moved away and made anew",
       [&] {
         std::rename(p.c_str(), Path("away.dat").c_str());
         WriteWholeFile(p, "new");
       },
       false},
      {"made read-only", [&] { chmod(p.c_str(), 0444); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(p, "12345");
    WriteWholeFile(other, "other");
    CFile f(p.c_str(), CFile::modeReadWrite);
    ULONGLONG length = 0;
    ASSERT_TRUE(f.IsStillAtItsPath(&length));
    EXPECT_EQ(length, 5u);
    c.change();
    EXPECT_EQ(f.IsStillAtItsPath(&length) != FALSE, c.still);
    if (c.still) {
      EXPECT_EQ(length, ReadWholeFile(p).size());
    }
    chmod(p.c_str(), 0644);
  }
  CFile closed;
  EXPECT_FALSE(closed.IsStillAtItsPath());
}

// The write hook fails exactly the n-th next write, writes nothing then, and
// switches itself off; its result tells whether it was still waiting.
TEST_F(FileTest, WriteHookFailsTheNthNextWriteOnce) {
  std::string p = Path("hook.dat");
  {
    CFile f(p.c_str(), CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(PlatformFailNthNextFileWrite(2), 0);
    f.Write("a", 1);
    f.Write("", 0);  // an empty write is no write
    int cause = -1;
    try {
      f.Write("b", 1);
    } catch (CFileException* e) {
      cause = e->m_cause;
      e->Delete();
    }
    EXPECT_EQ(cause, CFileException::diskFull);
    f.Write("c", 1);  // fired once only
    EXPECT_EQ(PlatformFailNthNextFileWrite(3), 0);
    f.Write("d", 1);
    EXPECT_EQ(PlatformFailNthNextFileWrite(0), 2);  // still two to go: switched off
    f.Write("e", 1);
  }
  EXPECT_EQ(ReadWholeFile(p), "acde");
}

// The power-loss watch: what a restart finds is what was last made durable
// (a flush, a safe save), and once the power has gone nothing reaches a file.
TEST_F(FileTest, PowerLossKeepsOnlyWhatWasFlushed) {
  const std::string a = Path("a.txt"), b = Path("b.txt"), c = Path("c.txt"), d = Path("d.txt");
  WriteWholeFile(a, "old");
  WriteWholeFile(b, "old");
  WriteWholeFile(c, "old");
  PlatformWatchPowerLoss(0);
  {
    CFile f(a.c_str(), CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate);
    f.SeekToEnd();
    f.Write("+1", 2);  // never flushed
    CFile g(b.c_str(), CFile::modeWrite | CFile::modeCreate);  // emptied, then written and flushed
    g.Write("new", 3);
    g.Flush();
    g.Write("+2", 2);
    CFile h(d.c_str(), CFile::modeWrite | CFile::modeCreate);  // made, never flushed
    h.Write("new", 3);
  }
  CSafeSaveFile save;
  ASSERT_TRUE(save.Open(c.c_str()));
  save.Write("saved", 5);
  save.Commit();
  EXPECT_EQ(ReadWholeFile(a), "old+1");  // as the process sees it before the loss
  EXPECT_EQ(PlatformPowerLoss(), 0);
  EXPECT_EQ(ReadWholeFile(a), "old");
  EXPECT_EQ(ReadWholeFile(b), "new");
  EXPECT_EQ(ReadWholeFile(c), "saved");
  EXPECT_EQ(ReadWholeFile(d), "");

  // The power goes at the second operation: it fails, and so does every change after it.
  PlatformWatchPowerLoss(2);
  {
    CFile f(a.c_str(), CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate);
    f.Write("x", 1);
    EXPECT_THROW(
        try { f.Write("y", 1); } catch (CFileException* e) {
          EXPECT_EQ(e->m_cause, CFileException::hardIO);
          e->Delete();
          throw 1;
        },
        int);
    EXPECT_THROW(
        try { f.SetLength(0); } catch (CFileException* e) {
          e->Delete();
          throw 1;
        },
        int);
  }
  EXPECT_FALSE(DeleteFileA(b.c_str()));
  EXPECT_FALSE(MoveFileA(b.c_str(), Path("e.txt").c_str()));
  CFile g;
  EXPECT_FALSE(g.Open(Path("e.txt").c_str(), CFile::modeWrite | CFile::modeCreate));
  CSafeSaveFile late;
  EXPECT_FALSE(late.Open(c.c_str()));
  EXPECT_EQ(PlatformPowerLoss(), 0);  // it went
  EXPECT_EQ(ReadWholeFile(a), "old");
  EXPECT_EQ(ReadWholeFile(b), "new");
  EXPECT_FALSE(PathExists(Path("e.txt")));

  PlatformWatchPowerLoss(5);
  WriteWholeFile(a, "not through the layer");
  EXPECT_EQ(PlatformPowerLoss(), 5);  // nothing counted: it would not have gone
  EXPECT_EQ(ReadWholeFile(a), "not through the layer");
}

// The removal hook fails the n-th next removal, by CFile::Remove or
// DeleteFile, once: the file stays, and the removals after it go through.
TEST_F(FileTest, RemovalHookFailsTheNthRemovalOnce) {
  const std::string a = Path("a.txt"), b = Path("b.txt"), c = Path("c.txt");
  for (const std::string& p : {a, b, c}) WriteWholeFile(p, "x");
  EXPECT_EQ(PlatformFailNthNextFileRemove(2), 0);
  CFile::Remove(a.c_str());
  EXPECT_FALSE(PathExists(a));
  EXPECT_THROW(
      try { CFile::Remove(b.c_str()); } catch (CFileException* e) {
        EXPECT_EQ(e->m_lOsError, EIO);
        e->Delete();
        throw 1;
      },
      int);
  EXPECT_TRUE(PathExists(b));
  EXPECT_TRUE(DeleteFileA(b.c_str()));  // fired once only
  PlatformFailNthNextFileRemove(1);
  EXPECT_FALSE(DeleteFileA(c.c_str()));
  EXPECT_TRUE(PathExists(c));
  EXPECT_EQ(PlatformFailNthNextFileRemove(3), 0);
  EXPECT_EQ(PlatformFailNthNextFileRemove(0), 3) << "still to go when switched off";
  EXPECT_TRUE(DeleteFileA(c.c_str()));
}

// A flush or a rename that the hooks fail: the flush throws, the rename
// leaves both names as they were, and a safe save whose write, flush or last
// rename fails leaves the old file and no temporary file behind.
TEST_F(FileTest, FlushAndRenameHooksAndTheSafeSaveAfterThem) {
  const std::string a = Path("a.txt"), b = Path("b.txt");
  WriteWholeFile(a, "old");
  {
    CFile f(Path("f.dat").c_str(), CFile::modeCreate | CFile::modeWrite);
    PlatformFailNthNextFileFlush(1);
    EXPECT_THROW(
        try { f.Flush(); } catch (CFileException* e) {
          e->Delete();
          throw 1;
        },
        int);
    f.Flush();  // fired once only
  }
  PlatformFailNthNextFileRename(1);
  EXPECT_THROW(
      try { CFile::Rename(a.c_str(), b.c_str()); } catch (CFileException* e) {
        e->Delete();
        throw 1;
      },
      int);
  EXPECT_EQ(ReadWholeFile(a), "old");
  EXPECT_FALSE(PathExists(b));
  PlatformFailNthNextFileRename(1);
  EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
  EXPECT_FALSE(PathExists(b));

  int (*const hooks[])(int) = {PlatformFailNthNextFileWrite, PlatformFailNthNextFileFlush,
                               PlatformFailNthNextFileRename};
  for (auto hook : hooks) {
    hook(1);
    bool failed = false;
    try {
      CSafeSaveFile f;
      ASSERT_TRUE(f.Open(a.c_str()));
      f.Write("new", 3);
      f.Flush();
      f.Commit();
    } catch (CFileException* e) {
      e->Delete();
      failed = true;
    }
    EXPECT_EQ(hook(0), 0);  // it fired
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadWholeFile(a), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("")), std::filesystem::directory_iterator()), 2)
        << "only a.txt and f.dat";
  }
  // The flush that makes a commit durable counts as a flush of its own.
  PlatformFailNthNextFileFlush(1);
  {
    CSafeSaveFile f;
    ASSERT_TRUE(f.Open(a.c_str()));
    f.Write("new", 3);
    EXPECT_THROW(
        try { f.Commit(); } catch (CFileException* e) {
          e->Delete();
          throw 1;
        },
        int);
  }
  EXPECT_EQ(PlatformFailNthNextFileFlush(0), 0);
  EXPECT_EQ(ReadWholeFile(a), "old");
}
