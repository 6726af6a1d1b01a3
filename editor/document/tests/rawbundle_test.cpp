/*
 * Tests a class that packs a list of files into one bundle file and unpacks a bundle onto a list
 * of the caller's own paths. The layout, written by hand with BundleBytes, is a little-endian WORD
 * version of 1 and a DWORD member count. Each member then follows: its path with a one-byte length
 * (or 0xFF plus a WORD length at 255 bytes and over), a DWORD content length, and the raw content.
 * The tests match packed bytes exactly and check that members land on own paths by position, never
 * on stored paths. They also check that truncated or corrupt bundles, file errors, self-overwrites
 * and injected faults leave files unchanged or each old-or-new. Snapshot gives the before/after
 * comparison, and FileCause turns a thrown CFileException* into its cause code.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kesmo/EditHistory.h"
#include "kesmo/RawDataBundle.h"
#include "platform/memory.h"
#include "platform/file.h"
#include "testing/FaultLoop.h"
#include "testing/FolderTest.h"

namespace {

using namespace testsupport;

using Paths = std::vector<std::string>;

// A folder of its own for each test.
class RawDataBundleTest : public FolderTest {
 protected:
  // Every file under the folder with its contents, for "nothing changed";
  // hidden temporary files are listed too.
  std::map<std::string, std::string> Snapshot() const {
    // Keys are full paths, so a file moved or renamed shows up as a difference even if its
    // contents are the same.
    std::map<std::string, std::string> out;
    // Held in a std::function so the lambda can call itself for each subfolder.
    std::function<void(const std::string&)> walk = [&](const std::string& d) {
      DIR* dp = opendir(d.c_str());
      // A folder that cannot be opened adds no entries rather than failing the test.
      if (!dp) return;
      while (dirent* e = readdir(dp)) {
        std::string name = e->d_name;
        // Without skipping these two entries the walk would recurse into itself forever.
        if (name == "." || name == "..") continue;
        std::string p = d + "/" + name;
        struct stat st {};
        // lstat, not stat, so a link is recorded as "link" and never followed: a link to a folder
        // is not walked and a link's target is not read twice.
        lstat(p.c_str(), &st);
        // Folders recurse; files over 1 << 20 = 1048576 bytes are recorded by size only, which
        // covers the 0x100000000-byte sparse file made in FailedPackLeavesTheOldBundle.
        if (S_ISDIR(st.st_mode))
          walk(p);
        else if (S_ISLNK(st.st_mode))
          out[p] = "link";
        else if (st.st_size > (1 << 20))  // a large sparse file: its size
          out[p] = "size " + std::to_string(st.st_size);
        else
          out[p] = ReadWholeFile(p);
      }
      // The handle is closed only after the whole folder is read, and before the caller returns.
      closedir(dp);
    };
    // dir_ is the test's own folder, so temporary files left beside any target are caught.
    walk(dir_);
    return out;
  }
};

// The bytes of a bundle, written out by hand.
struct BundleBytes {
  // Grows by appending, so calls chain in the order the fields appear in a bundle.
  std::string bytes;
  // Low byte first; Word(0x0102) appends 02 01.
  BundleBytes& Word(unsigned v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>((v >> 8) & 0xFF);
    return *this;
  }
  // Only the low 32 bits are written, low byte first; Dword(4) appends 04 00 00 00.
  BundleBytes& Dword(unsigned long v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  // A 10-byte path gives 0A then the bytes; a 300-byte path gives FF 2C 01 then the bytes, since
  // 300 = 0x012C.
  BundleBytes& String(const std::string& s) {
    if (s.size() < 255) {
      bytes += static_cast<char>(s.size());
    } else {
      bytes += '\xFF';
      Word(static_cast<unsigned>(s.size()));
    }
    bytes += s;
    return *this;
  }
  // Empty content yields a length of 00 00 00 00 and no bytes, which is also how a missing member
  // is expected to be packed.
  BundleBytes& Member(const std::string& path, const std::string& content) {
    String(path);
    Dword(content.size());
    bytes += content;
    return *this;
  }
  // Header(2) is 01 00 02 00 00 00, six bytes, which is why the first path's length field starts
  // at offset 6.
  static BundleBytes Header(unsigned count) {
    BundleBytes b;
    b.Word(1).Dword(count);
    return b;
  }
};

// Runs `call`; the cause of the CFileException* it throws, -1 when it throws
// none.
int FileCause(const std::function<void()>& call) {
  // Only a CFileException* is caught; any other exception passes through to the test.
  try {
    call();
  } catch (CFileException* e) {
    int cause = e->m_cause;
    // The exception object is released here, so its cause is copied out before Delete.
    e->Delete();
    return cause;
  }
  // Reached only when the call returns normally.
  return -1;
}

}  // namespace

TEST_F(RawDataBundleTest, PackWritesTheExactLayout) {
  std::string doc = Path("doc.kql"), his = Path("doc.his"), hi1 = Path("doc.hi1");
  // Never created, so it packs as an empty member while its 300-character name forces the long
  // length form.
  std::string longMissing = Path(std::string(300, 'n') + ".kql");
  // The explicit length keeps the zero byte; the plain literal constructor would stop at it.
  WriteWholeFile(doc, std::string("text\0with zero", 14));
  WriteWholeFile(his, "HIS");
  WriteWholeFile(Path("empty.kql"), "");
  struct Case {
    const char* what;
    Paths members;
    std::string expected;
  };
  const std::string docBytes("text\0with zero", 14);
  const Case cases[] = {
      {"all members present", {doc, his},
       BundleBytes::Header(2).Member(doc, docBytes).Member(his, "HIS").bytes},
      {"a missing member is stored with length 0", {doc, his, hi1},
       BundleBytes::Header(3).Member(doc, docBytes).Member(his, "HIS").Member(hi1, "").bytes},
      {"an empty path is stored with length 0", {"", his},
       BundleBytes::Header(2).Member("", "").Member(his, "HIS").bytes},
      {"an empty file", {Path("empty.kql")}, BundleBytes::Header(1).Member(Path("empty.kql"), "").bytes},
      {"a path of 255 bytes or more has the long length form", {longMissing, his},
       BundleBytes::Header(2).Member(longMissing, "").Member(his, "HIS").bytes},
      {"a folder counts as missing", {dir_}, BundleBytes::Header(1).Member(dir_, "").bytes},
  };
  // Each case packs into the same out.bnd, so every Pack must replace the previous case's bundle
  // rather than append to it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bundle = Path("out.bnd");
    ASSERT_TRUE(CRawDataBundle(bundle, c.members).Pack());
    EXPECT_EQ(ReadWholeFile(bundle), c.expected);
  }
  // The long form: 0xFF, then the length as a WORD.
  EXPECT_EQ(cases[4].expected.substr(6, 3), std::string("\xFF", 1) + static_cast<char>(longMissing.size() & 0xFF) +
                                                static_cast<char>(longMissing.size() >> 8));
}

// With no members or an empty bundle path, Pack and Unpack return FALSE instead of throwing.
TEST_F(RawDataBundleTest, RefusesEmptyArguments) {
  WriteWholeFile(Path("a"), "a");
  EXPECT_FALSE(CRawDataBundle(Path("b.bnd"), {}).Pack());
  EXPECT_FALSE(CRawDataBundle("", {Path("a")}).Pack());
  EXPECT_FALSE(CRawDataBundle("", {Path("a")}).Unpack());
  // A refused Pack creates no bundle file.
  EXPECT_FALSE(PathExists(Path("b.bnd")));
}

TEST_F(RawDataBundleTest, RoundTripIntoOtherPathsSkipsMissingMembers) {
  WriteWholeFile(Path("doc.kql"), "document text");
  WriteWholeFile(Path("doc.his"), std::string("\x00\x01his bytes", 11));
  // doc.hi1 does not exist: it is deleted whenever a version is stored.
  Paths from = CRawDataBundle::DocumentMembers(Path("doc.kql"));
  ASSERT_TRUE(CRawDataBundle(Path("doc.bnd"), from).Pack());

  Paths to = CRawDataBundle::DocumentMembers(Path("copy.kql"));
  // The stored names are those of doc.*, yet the contents must land on the copy.* paths.
  ASSERT_TRUE(CRawDataBundle(Path("doc.bnd"), to).Unpack());
  EXPECT_EQ(ReadWholeFile(to[0]), "document text");
  EXPECT_EQ(ReadWholeFile(to[1]), std::string("\x00\x01his bytes", 11));
  EXPECT_FALSE(PathExists(to[2]));  // no file for the member stored with length 0
}

TEST_F(RawDataBundleTest, DocumentMembersAreNamedAsTheHistoryNamesThem) {
  // Only the text after the last dot of the file name is replaced, and its case is not kept: .KQL
  // becomes .his.
  EXPECT_EQ(CRawDataBundle::DocumentMembers("/d/My.Doc.KQL"),
            (Paths{"/d/My.Doc.KQL", "/d/My.Doc.his", "/d/My.Doc.hi1"}));
  // A dot in a folder name is not an extension, so the suffixes are appended to the whole name.
  EXPECT_EQ(CRawDataBundle::DocumentMembers("/d.x/noext"), (Paths{"/d.x/noext", "/d.x/noext.his", "/d.x/noext.hi1"}));
  // A name too long for a path buffer has no side files rather than the
  // document's own name in their place.
  std::string longName = "/d/" + std::string(MAX_PATH, 'a') + ".kql";
  // MAX_PATH 'a's plus the folder and extension exceed a path buffer.
  EXPECT_EQ(CRawDataBundle::DocumentMembers(longName), (Paths{longName, "", ""}));
}

TEST_F(RawDataBundleTest, EmptyMemberKeepsTheFollowingMembersInStep) {
  WriteWholeFile(Path("a"), "AAA");
  WriteWholeFile(Path("c"), "CCCCC");
  // The empty path still takes a slot in the bundle, so "c" stays third.
  ASSERT_TRUE(CRawDataBundle(Path("x.bnd"), {Path("a"), "", Path("c")}).Pack());
  ASSERT_TRUE(CRawDataBundle(Path("x.bnd"), {Path("x"), Path("y"), Path("z")}).Unpack());
  EXPECT_EQ(ReadWholeFile(Path("x")), "AAA");
  // The zero-length second member creates no file, while z still gets the third member.
  EXPECT_FALSE(PathExists(Path("y")));
  EXPECT_EQ(ReadWholeFile(Path("z")), "CCCCC");
}

TEST_F(RawDataBundleTest, MembersBeyondTheOwnPathsAndEmptyOwnPathsAreDropped) {
  // Stored paths p, q and r are written only into the bundle; unpacking never uses them.
  WriteWholeFile(Path("x.bnd"), BundleBytes::Header(3).Member("p", "one").Member("q", "two").Member("r", "three").bytes);
  WriteWholeFile(Path("keep"), "kept");
  // An empty own path drops the first member, but the second still goes to the second own path.
  ASSERT_TRUE(CRawDataBundle(Path("x.bnd"), {"", Path("second")}).Unpack());
  EXPECT_EQ(ReadWholeFile(Path("second")), "two");
  // More own paths than members: the extra ones are left alone.
  ASSERT_TRUE(CRawDataBundle(Path("x.bnd"), {Path("1"), Path("2"), Path("3"), Path("keep")}).Unpack());
  EXPECT_EQ(ReadWholeFile(Path("3")), "three");
  EXPECT_EQ(ReadWholeFile(Path("keep")), "kept");
  // Trailing bytes after the last member are not read.
  WriteWholeFile(Path("t.bnd"), BundleBytes::Header(1).Member("p", "one").bytes + "junk");
  ASSERT_TRUE(CRawDataBundle(Path("t.bnd"), {Path("t")}).Unpack());
  EXPECT_EQ(ReadWholeFile(Path("t")), "one");
}

TEST_F(RawDataBundleTest, UnpackNeverWritesToTheStoredPaths) {
  mkdir(Path("in").c_str(), 0755);
  mkdir(Path("out").c_str(), 0755);
  WriteWholeFile(Path("victim"), "victim");
  symlink(Path("victim").c_str(), Path("in/link").c_str());
  // Covers a relative escape, an absolute path, a path through a link, and a dot-dot path that
  // climbs out of "in".
  const std::string stored[] = {"../escape", Path("abs"), Path("in/link"), "in/../../up"};
  BundleBytes b = BundleBytes::Header(4);
  // Each payload names its stored path, so every output shows which member it came from.
  for (const auto& s : stored) b.Member(s, "payload " + s);
  WriteWholeFile(Path("x.bnd"), b.bytes);

  Paths own = {Path("out/0"), Path("out/1"), Path("out/2"), Path("out/3")};
  // Run from inside the folder, so that relative stored paths would land in it.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // With the working folder in "in", "in/../../up" would resolve to Path("up"), which is checked
  // below.
  ASSERT_EQ(chdir(Path("in").c_str()), 0);
  BOOL ok = CRawDataBundle(Path("x.bnd"), own).Unpack();
  // The folder is restored before any ASSERT, because a failing ASSERT returns at once and would
  // leave the process in the wrong folder.
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_TRUE(ok);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadWholeFile(own[i]), "payload " + stored[i]);
  EXPECT_FALSE(PathExists(Path("escape")));
  EXPECT_FALSE(PathExists(Path("abs")));
  EXPECT_FALSE(PathExists(Path("up")));
  EXPECT_FALSE(PathExists("/tmp/up"));
  // The link's target keeps its contents, so the stored link was not followed.
  EXPECT_EQ(ReadWholeFile(Path("victim")), "victim");
}

TEST_F(RawDataBundleTest, AnOwnPathThatIsALinkWritesTheFileItNames) {
  WriteWholeFile(Path("real.kql"), "old");
  // A relative link target resolves against the link's own folder, so it names Path("real.kql").
  symlink("real.kql", Path("link.kql").c_str());
  WriteWholeFile(Path("x.bnd"), BundleBytes::Header(1).Member("whatever", "new").bytes);
  // The stored name "whatever" is ignored; the member goes through the link.
  ASSERT_TRUE(CRawDataBundle(Path("x.bnd"), {Path("link.kql")}).Unpack());
  struct stat st {};
  ASSERT_EQ(lstat(Path("link.kql").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadWholeFile(Path("real.kql")), "new");
}

TEST_F(RawDataBundleTest, UnpackOntoTheBundleItselfReadsTheWholeOldBundle) {
  WriteWholeFile(Path("x.bnd"), BundleBytes::Header(2).Member("a", "first").Member("b", "second").bytes);
  // The bundle is its own first target, yet the second member is still unpacked correctly, so the
  // whole old bundle is read before x.bnd is replaced.
  ASSERT_TRUE(CRawDataBundle(Path("x.bnd"), {Path("x.bnd"), Path("b")}).Unpack());
  EXPECT_EQ(ReadWholeFile(Path("x.bnd")), "first");
  EXPECT_EQ(ReadWholeFile(Path("b")), "second");
}

TEST_F(RawDataBundleTest, OtherVersionsUnpackNothing) {
  WriteWholeFile(Path("keep"), "kept");
  // Any version other than 1 makes Unpack return TRUE without writing a target.
  for (unsigned version : {0u, 2u, 0xFFFFu}) {
    SCOPED_TRACE(version);
    BundleBytes b;
    b.Word(version).Dword(2).Member("a", "AAAA").Member("b", "BBBB");
    WriteWholeFile(Path("x.bnd"), b.bytes);
    // TRUE here contrasts with truncated input, which returns FALSE.
    EXPECT_TRUE(CRawDataBundle(Path("x.bnd"), {Path("keep"), Path("new")}).Unpack());
    EXPECT_EQ(ReadWholeFile(Path("keep")), "kept");
    EXPECT_FALSE(PathExists(Path("new")));
  }
  // Only the version is read: a version-2 bundle may end right after it.
  WriteWholeFile(Path("x.bnd"), BundleBytes().Word(2).bytes);
  // Even with no count after the version, an unknown version is not an error.
  EXPECT_TRUE(CRawDataBundle(Path("x.bnd"), {Path("new")}).Unpack());
}

TEST_F(RawDataBundleTest, TruncatedBundleAtEveryCutLeavesEveryTargetAsItWas) {
  // The empty middle member has both an empty path and empty content, which tests skipping inside
  // a cut.
  const std::string valid =
      BundleBytes::Header(3).Member("doc.kql", "text").Member("", "").Member("doc.his", "history").bytes;
  Paths own = {Path("doc.kql"), Path("doc.his"), Path("doc.hi1")};
  WriteWholeFile(own[0], "old text");
  WriteWholeFile(own[1], "old history");
  // own[2] does not exist and must not be made.
  for (size_t cut = 0; cut < valid.size(); ++cut) {
    SCOPED_TRACE(cut);
    WriteWholeFile(Path("x.bnd"), valid.substr(0, cut));
    // Taken after the cut bundle is written, so the bundle itself is part of both snapshots.
    auto before = Snapshot();
    EXPECT_FALSE(CRawDataBundle(Path("x.bnd"), own).Unpack());
    EXPECT_EQ(Snapshot(), before);  // no target touched, no temporary file left
  }
  WriteWholeFile(Path("x.bnd"), valid);
  ASSERT_TRUE(CRawDataBundle(Path("x.bnd"), own).Unpack());
  EXPECT_EQ(ReadWholeFile(own[0]), "text");
  EXPECT_EQ(ReadWholeFile(own[1]), "old history");  // the second member has no stored path
  // The third member goes to the third own path, whatever its stored name.
  EXPECT_EQ(ReadWholeFile(own[2]), "history");
}

TEST_F(RawDataBundleTest, CorruptCountsAndLengthsFailBeforeWriting) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"count far past the end", BundleBytes::Header(0xFFFFFFFFu).Member("a", "x").bytes},
      {"count one past the members", BundleBytes::Header(2).Member("a", "x").bytes},
      {"length past the end", BundleBytes::Header(1).String("a").Dword(0xFFFFFFFFu).bytes + "xyz"},
      {"length one past the end", BundleBytes::Header(1).String("a").Dword(4).bytes + "xyz"},
      {"later length past the end", BundleBytes::Header(2).Member("a", "good").String("b").Dword(100).bytes},
      {"path length past the end", BundleBytes::Header(1).bytes + std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7)},
      {"path word length past the end", BundleBytes::Header(1).bytes + std::string("\xFF\x00\x10", 3) + "ab"},
  };
  // t1 does not exist, so creating it would also show in the snapshot.
  Paths own = {Path("t0"), Path("t1")};
  WriteWholeFile(own[0], "old");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(Path("x.bnd"), c.bytes);
    auto before = Snapshot();
    EXPECT_FALSE(CRawDataBundle(Path("x.bnd"), own).Unpack());
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(RawDataBundleTest, FileErrorsReachTheCaller) {
  // A missing bundle throws rather than returning FALSE.
  EXPECT_EQ(FileCause([&] { CRawDataBundle(Path("none.bnd"), {Path("a")}).Unpack(); }),
            CFileException::fileNotFound);
  // A target that cannot be made: the targets before it are not replaced.
  WriteWholeFile(Path("x.bnd"), BundleBytes::Header(2).Member("a", "new a").Member("b", "new b").bytes);
  WriteWholeFile(Path("a"), "old a");
  auto before = Snapshot();
  // The missing folder "no" makes the second target impossible to create.
  EXPECT_EQ(FileCause([&] { CRawDataBundle(Path("x.bnd"), {Path("a"), Path("no/b")}).Unpack(); }),
            CFileException::badPath);
  // An equal snapshot also shows that no temporary file for "a" was left.
  EXPECT_EQ(Snapshot(), before);
  // A read-only target is refused as well.
  WriteWholeFile(Path("ro"), "read-only");
  // Read-only by mode bits; the write to it must fail with accessDenied.
  chmod(Path("ro").c_str(), 0444);
  EXPECT_EQ(FileCause([&] { CRawDataBundle(Path("x.bnd"), {Path("a"), Path("ro")}).Unpack(); }),
            CFileException::accessDenied);
  EXPECT_EQ(ReadWholeFile(Path("a")), "old a");
  EXPECT_EQ(ReadWholeFile(Path("ro")), "read-only");

  // Packing into a missing folder or over a read-only bundle.
  EXPECT_EQ(FileCause([&] { CRawDataBundle(Path("no/x.bnd"), {Path("a")}).Pack(); }), CFileException::badPath);
  EXPECT_EQ(FileCause([&] { CRawDataBundle(Path("ro"), {Path("a")}).Pack(); }), CFileException::accessDenied);
  // The read-only file is not replaced, even though a temporary file could be renamed over it.
  EXPECT_EQ(ReadWholeFile(Path("ro")), "read-only");
}

TEST_F(RawDataBundleTest, PackOntoItsOwnMemberIsRefused) {
  mkdir(Path("sub").c_str(), 0755);
  WriteWholeFile(Path("doc.kql"), "precious");
  symlink("doc.kql", Path("link.kql").c_str());
  link(Path("doc.kql").c_str(), Path("hard.kql").c_str());
  // The same file named directly, through a symlink, through a hard link and through a dot-dot
  // path.
  const std::string targets[] = {Path("doc.kql"), Path("link.kql"), Path("hard.kql"), Path("sub/../doc.kql")};
  for (const auto& bundle : targets) {
    SCOPED_TRACE(bundle);
    // Each bundle path resolves to the member doc.kql, so Pack returns FALSE before writing.
    EXPECT_FALSE(CRawDataBundle(bundle, {Path("other"), Path("doc.kql")}).Pack());
    EXPECT_EQ(ReadWholeFile(Path("doc.kql")), "precious");
  }
  // A member that does not exist yet, named as the bundle, is refused too.
  EXPECT_FALSE(CRawDataBundle(Path("sub/../new.kql"), {Path("new.kql")}).Pack());
  EXPECT_FALSE(PathExists(Path("new.kql")));
}

TEST_F(RawDataBundleTest, FailedPackLeavesTheOldBundle) {
  WriteWholeFile(Path("x.bnd"), "old bundle");
  WriteWholeFile(Path("small"), "small");
  // A member too long for the DWORD length field (a sparse file).
  {
    CFile big(Path("big").c_str(), CFile::modeCreate | CFile::modeWrite);
    // 0x100000000 = 4294967296 bytes, one more than a DWORD length can hold; being sparse, it
    // takes little disk space.
    big.SetLength(0x100000000ull);
  }
  auto before = Snapshot();
  // Fails after "small" could already have been read, yet x.bnd keeps "old bundle".
  EXPECT_FALSE(CRawDataBundle(Path("x.bnd"), {Path("small"), Path("big")}).Pack());
  EXPECT_EQ(Snapshot(), before);
}

// Packing over an old bundle and unpacking over old targets, with the n-th
// allocation, file write, flush or rename failing, n = 1, 2, ... until each
// runs through: a pack leaves the old bundle or the whole new one; an unpack
// leaves each target old or new (they are renamed into place one by one)
// and all of them new when it succeeds; no temporary file stays.
TEST_F(RawDataBundleTest, EveryFaultLeavesEachFileOldOrNew) {
  const Paths members{Path("a.kql"), Path("a.his"), Path("a.hi1")};
  const Paths targets{Path("b.kql"), Path("b.his"), Path("b.hi1")};
  const std::string bundle = Path("a.raw");
  // Run before every attempt, so each fault starts from the same members, old targets and old
  // one-member bundle.
  auto prepare = [&] {
    WriteWholeFile(members[0], "the text");
    WriteWholeFile(members[1], std::string("\x00\x01versions", 10));
    WriteWholeFile(members[2], "changes");
    for (const std::string& t : targets) WriteWholeFile(t, "old " + t);
    // The old bundle makes the pack case overwrite an existing file.
    CRawDataBundle(bundle, {members[0]}).Pack();  // an old bundle of one member
  };
  const struct {
    const char* name;
    Paths files;
    // true: a failed run must leave every file as before; false: each file may be old or new on
    // its own.
    bool whole;
    std::function<BOOL()> run;
  } cases[] = {
      {"pack", {bundle}, true, [&] { return CRawDataBundle(bundle, members).Pack(); }},
      {"unpack", targets, false,
       [&] { return CRawDataBundle(bundle, members).Pack() && CRawDataBundle(bundle, targets).Unpack(); }},
  };
  for (const auto& c : cases) {
    prepare();
    // A run without faults gives the states every successful faulted run must reach.
    ASSERT_TRUE(c.run()) << c.name;
    const std::vector<std::string> clean = FileStates(c.files);
    std::vector<std::string> before;
    LoopFaults(
        AllFaults(),
        [&] {
          prepare();
          // Recorded after each prepare, as the old state for that attempt.
          before = FileStates(c.files);
        },
        [&] { return c.run() != FALSE; },
        [&](Fault fault, int n, bool succeeded) {
          const std::string where = std::string(c.name) + ", " + FaultName(fault) + " " + std::to_string(n);
          if (succeeded) {
            EXPECT_TRUE(FileStatesAfter(fault, c.files) == clean) << where;
          } else if (c.whole) {
            EXPECT_TRUE(FileStatesAfter(fault, c.files) == before) << where;
          } else {
            ExpectOldOrNew(fault, c.files, before, clean, where);
          }
          // Checked for every outcome, success included.
          ExpectNoTemporaryFiles(fault, dir_, where);
        });
  }
}

TEST_F(RawDataBundleTest, DocumentWithItsHistoryTravelsWhole) {
  // A document with two versions and consolidated changes after them, made
  // by the edit history itself.
  const std::string v0("first\0text", 10), v1("first and second\0text", 21), v2 = v1 + "!";
  const std::string doc = Path("doc.kql");
  CEditHistory history;
  history.SetDocPath(doc.c_str());
  CVersionInfo info;
  // Both versions use this time, checked on versions[1] of the copy.
  info.m_time = 0x80000001u;
  info.m_strAuthor = "author";
  info.m_strRemark = "first";
  WriteWholeFile(doc, v0);
  // The marks {0, 5} are read back from the copy's first version.
  ASSERT_TRUE(history.AddVersion(info, v0.data(), v0.size(), {0, 5}));
  ASSERT_TRUE(history.AppendJournal(JOURNAL_RECORD_DELETE, 5, nullptr, 11));  // " and second" typed
  WriteWholeFile(doc, v1);
  ASSERT_TRUE(history.CommitJournal(v1.data(), v1.size()));
  info.m_strRemark = "second";
  ASSERT_TRUE(history.AddVersion(info, v1.data(), v1.size(), {}));
  // The offset v1.size() is 21, the end of the second version's text.
  ASSERT_TRUE(history.AppendJournal(JOURNAL_RECORD_DELETE, v1.size(), nullptr, 1));  // "!" typed
  WriteWholeFile(doc, v2);
  ASSERT_TRUE(history.CommitJournal(v2.data(), v2.size()));
  const Paths from = CRawDataBundle::DocumentMembers(doc);
  // Both side files exist, so all three members are packed with content.
  ASSERT_TRUE(PathExists(from[1]) && PathExists(from[2]));

  ASSERT_TRUE(CRawDataBundle(Path("doc.bnd"), from).Pack());
  mkdir(Path("t").c_str(), 0755);
  const std::string copy = Path("t/copy.kql");
  const Paths to = CRawDataBundle::DocumentMembers(copy);
  ASSERT_TRUE(CRawDataBundle(Path("doc.bnd"), to).Unpack());
  // Each unpacked file is byte-equal to its source, side files included.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadWholeFile(to[i]), ReadWholeFile(from[i])) << i;

  // The copy's history reads back as the original's.
  CEditHistory copied;
  copied.SetDocPath(copy.c_str());
  // The copy's history is read from copy.his and copy.hi1, so its names must match what
  // DocumentMembers gives.
  EXPECT_TRUE(copied.IsTextConsistent(copy.c_str()));
  std::vector<CVersionInfo> versions;
  ASSERT_TRUE(copied.GetVersionList(versions));
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0].m_strRemark, "first");
  EXPECT_EQ(versions[1].m_time, 0x80000001u);
  std::vector<DWORD> marks;
  ASSERT_TRUE(copied.GetVersionMarks(0, marks));
  EXPECT_EQ(marks, (std::vector<DWORD>{0, 5}));
  for (int v = 0; v < 2; ++v) {
    HGLOBAL block = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(copied.GetVersionText(v, block, length));
    // GetVersionText gives a global block, locked to read, then unlocked and freed here.
    std::string text(static_cast<const char*>(GlobalLock(block)), length);
    GlobalUnlock(block);
    GlobalFree(block);
    EXPECT_EQ(text, v == 0 ? v0 : v1) << v;
  }
  CChangeList pending;
  int split = 0;
  ASSERT_TRUE(copied.ReadPendingChanges(pending, split));
  // The one change journaled after the second version.
  EXPECT_EQ(pending.GetSize(), 1);

  // Packed again from the copy, the bundle differs only in the names.
  ASSERT_TRUE(CRawDataBundle(Path("copy.bnd"), to).Pack());
  BundleBytes expected = BundleBytes::Header(3);
  // Built from the copy's names and the original's contents, so only the path strings may differ.
  for (int i = 0; i < 3; ++i) expected.Member(to[i], ReadWholeFile(from[i]));
  EXPECT_EQ(ReadWholeFile(Path("copy.bnd")), expected.bytes);
}
