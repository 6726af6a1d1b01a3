#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "filelib_walker.h"
#include "ostrel/Ostrel.h"
#include "pellax/filelib.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "testing/FaultLoop.h"
#include "testing/TempFolder.h"

namespace {

using namespace testsupport;
using pellaxtest::Image;
using pellaxtest::WalkContainer;

const DWORD B0 = Image::Block(0), B1 = Image::Block(1), B2 = Image::Block(2), B3 = Image::Block(3);

using pellaxtest::Extract;
using pellaxtest::Names;

int Add(CFileLib& lib, const char* name, const std::string& data, DWORD attribute = 0) {
  return lib.AddFile(name, attribute, data.data(), static_cast<int>(data.size()));
}

using Names_ = std::vector<std::string>;

class FileLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    path_ = dir_ + "/lib.dat";
    blocks_ = PlatformLiveBlockCount();
  }
  void TearDown() override {
    PlatformFailNextAllocations(0);
    PlatformFailNthNextFileWrite(0);
    EXPECT_EQ(PlatformLiveBlockCount(), blocks_) << "global blocks leaked";
  }
  std::string File() const { return ReadWholeFile(path_); }
  // The first n bytes of the container.
  std::string Head(size_t n) const {
    CFile f(path_.c_str(), CFile::modeRead);
    std::string out(n, '\0');
    out.resize(f.Read(&out[0], static_cast<UINT>(n)));
    return out;
  }
  testsupport::TempFolder folder_{"pellax-filelib-"};  // removed with all it holds when the test ends
  const std::string dir_ = folder_.path();
  std::string path_;
  long blocks_ = 0;
};

}  // namespace

// Containers written operation by operation, compared byte for byte with
// files built from the format.
TEST_F(FileLibTest, FilesAreByteExact) {
  const std::string sixHundred(600, 'q');
  struct Case {
    const char* what;
    std::function<void(CFileLib&)> ops;
    std::function<Image()> expected;
  } cases[] = {
      {"fresh file", [](CFileLib&) {}, [] { return Image(0); }},
      {"one member",
       [](CFileLib& l) { Add(l, "a", "xyz", 7); },
       [] { return Image(2).Header(1, B0).Entry({B0}, 0, B1, 3, 7, 0, "a").Data(B1, "xyz"); }},
      {"an empty member owns one block; a long one a chain",
       [&](CFileLib& l) {
         Add(l, "empty", "");
         Add(l, "long", sixHundred);
       },
       [&] {
         return Image(4)
             .Header(2, B0)
             .Entry({B0}, 0, B1, 0, 0, 0, "empty")
             .Entry({B0}, 1, B2, 600, 0, 1, "long")
             .Next(B2, B3)
             .Data(B2, sixHundred.substr(0, 508))
             .Data(B3, sixHundred.substr(508));
       }},
      {"the seventh entry straddles the first two table blocks",
       [](CFileLib& l) {
         for (int i = 0; i < 7; ++i) Add(l, ("m" + std::to_string(i)).c_str(), "");
       },
       [] {
         // Table at block 0; members at 1-6; the table's second block at 7,
         // the seventh member at 8.
         Image im(9);
         im.Header(7, B0).Next(B0, Image::Block(7));
         for (int i = 0; i < 7; ++i)
           im.Entry({B0, Image::Block(7)}, i, Image::Block(i < 6 ? i + 1 : 8), 0, 0, static_cast<DWORD>(i),
                    "m" + std::to_string(i));
         return im;
       }},
      {"a deleted chain joins the free list; the next addition takes its head",
       [&](CFileLib& l) {
         Add(l, "a", sixHundred);  // blocks 1 and 2
         Add(l, "b", "bb");        // block 3
         l.DeleteFileA("a");
         Add(l, "c", "cc");
       },
       [&] {
         // "c" takes the free slot 0 and block 1; block 2 stays free.
         return Image(4)
             .Header(2, B0, B2, B2)
             .Entry({B0}, 0, B1, 2, 0, 1, "c")
             .Entry({B0}, 1, B3, 2, 0, 0, "b")
             .Data(B1, "cc")
             .Next(B1, 0)
             .Data(B2, sixHundred.substr(508))
             .Data(B3, "bb");
       }},
      {"insert moves later orders up; names are cut to 59 bytes",
       [](CFileLib& l) {
         Add(l, "x", "");
         l.InsertFile(std::string(70, 'n').c_str(), 1, "", 0, 0);
       },
       [] {
         return Image(3)
             .Header(2, B0)
             .Entry({B0}, 0, B1, 0, 0, 1, "x")
             .Entry({B0}, 1, B2, 0, 1, 0, std::string(59, 'n'));
       }},
      {"user flag cut to 24 characters",
       [](CFileLib& l) { l.SetUserFlag("0123456789abcdefghijklmnopqrstuvwxyz"); },
       [] {
         Image im(0);
         im.bytes.replace(35, 24, "0123456789abcdefghijklmn");
         return im;
       }},
  };
  for (const Case& c : cases) {
    unlink(path_.c_str());
    {
      CFileLib lib(path_.c_str());
      ASSERT_EQ(lib.OpenFileLibFile(0), 1) << c.what;
      c.ops(lib);
    }
    std::string file = File();
    EXPECT_EQ(file, c.expected().bytes) << c.what;
    EXPECT_EQ(WalkContainer(file), "") << c.what;
  }
}

// Files built the format's way open and read.
TEST_F(FileLibTest, ReadsAContainerBuiltFromTheFormat) {
  std::string big(1100, 'z');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  Image im(5);
  im.Header(2, B0).Entry({B0}, 0, B1, 1100, 9, 1, "big").Entry({B0}, 1, Image::Block(4), 1, 3, 0, "one");
  im.Next(B1, B3).Next(B3, B2);  // the chain need not run forward
  im.Data(B1, big.substr(0, 508)).Data(B3, big.substr(508, 508)).Data(B2, big.substr(1016));
  im.Data(Image::Block(4), "1");
  std::memcpy(&im.bytes[35], "flag", 4);
  WriteWholeFile(path_, im.bytes);

  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(1), 1);
  EXPECT_STREQ(lib.GetUserFlag(), "flag");
  EXPECT_EQ(lib.GetFileNum(), 2);
  EXPECT_EQ(Extract(lib, "big"), big);
  EXPECT_EQ(Extract(lib, "one"), "1");
  DWORD attribute = 0;
  int size = 0;
  EXPECT_EQ(lib.GetAttrib("big", attribute), 1);
  EXPECT_EQ(attribute, 9u);
  EXPECT_EQ(lib.GetFileSize("big", size), 1);
  EXPECT_EQ(size, 1100);
  EXPECT_EQ(Names(lib, 1), (Names_{"one", "big"}));
  EXPECT_EQ(Names(lib, 0), (Names_{"big", "one"}));
}

TEST_F(FileLibTest, MembersKeepTheirPlacesAndNames) {
  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(0), 1);
  for (const char* n : {"a", "b", "c", "d"}) ASSERT_EQ(Add(lib, n, n), 1);

  // An existing name: 1, nothing changes; also when only its first 59
  // bytes name a member.
  std::string before = File();
  EXPECT_EQ(Add(lib, "b", "other"), 1);
  EXPECT_EQ(lib.InsertFile("c", 0, "x", 1, 0), 1);
  std::string long1 = std::string(59, 'L') + "1", long2 = std::string(59, 'L') + "2";
  ASSERT_EQ(Add(lib, long1.c_str(), "long"), 1);
  before = File();
  EXPECT_EQ(Add(lib, long2.c_str(), "other"), 1);
  EXPECT_EQ(File(), before);
  EXPECT_EQ(Extract(lib, long1.c_str()), "<fails>");  // the full name was cut
  EXPECT_EQ(Extract(lib, std::string(59, 'L').c_str()), "long");
  ASSERT_EQ(lib.DeleteFileA(std::string(59, 'L').c_str()), 1);

  // Deleting order k renumbers the later ones: no gap either way.
  ASSERT_EQ(lib.DeleteFileA("b"), 1);
  EXPECT_EQ(Names(lib, 1), (Names_{"a", "c", "d"}));
  EXPECT_EQ(Names(lib, 0), (Names_{"d", "c", "a"}));
  // Insert at an order, at the count and past it (appends).
  ASSERT_EQ(lib.InsertFile("first", 0, "1", 1, 0), 1);
  ASSERT_EQ(lib.InsertFile("end", 0, "2", 1, 4), 1);
  ASSERT_EQ(lib.InsertFile("past", 0, "3", 1, 99), 1);
  EXPECT_EQ(Names(lib, 1), (Names_{"first", "a", "c", "d", "end", "past"}));

  // Rename: onto another member's name 0; onto its own 1; missing 0.
  SetErrorFlag(-1);
  EXPECT_EQ(lib.RenameFile("a", "c"), 0);
  EXPECT_EQ(lib.RenameFile("a", "a"), 1);
  EXPECT_EQ(lib.RenameFile("none", "z"), 0);
  EXPECT_EQ(GetErrorFlag(), -1);
  EXPECT_EQ(lib.RenameFile("a", "A"), 1);
  EXPECT_EQ(Extract(lib, "A"), "a");
  int exists = -1;
  EXPECT_EQ(lib.IsFileExist("a", exists), 1);
  EXPECT_EQ(exists, 0);

  // Replace keeps the attribute and the order.
  ASSERT_EQ(lib.SetAttrib("c", 0xDEADBEEF), 1);
  std::string bigger(5000, 'R');
  ASSERT_EQ(lib.ReplaceFile("c", bigger.data(), 5000), 1);
  EXPECT_EQ(Extract(lib, "c"), bigger);
  DWORD attribute = 0;
  EXPECT_EQ(lib.GetAttrib("c", attribute), 1);
  EXPECT_EQ(attribute, 0xDEADBEEFu);
  ASSERT_EQ(lib.ReplaceFile("c", nullptr, 0), 1);
  EXPECT_EQ(Extract(lib, "c"), "");
  EXPECT_EQ(Names(lib, 1), (Names_{"first", "A", "c", "d", "end", "past"}));
  EXPECT_EQ(WalkContainer(File()), "");

  // A callback result of 0 stops the walk.
  int calls = 0;
  static int* s_calls;
  s_calls = &calls;
  EXPECT_EQ(lib.EnumAllFiles([](LPCSTR, DWORD, int) { return ++*s_calls < 2 ? 1 : 0; }, 1), 1);
  EXPECT_EQ(calls, 2);
}

TEST_F(FileLibTest, MissingMembersGiveCodeFour) {
  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(0), 1);
  Add(lib, "here", "x");
  HGLOBAL h = nullptr;
  int size = 0;
  DWORD attribute = 0;
  std::vector<std::pair<const char*, std::function<int()>>> ops = {
      {"DeleteFileA", [&] { return lib.DeleteFileA("gone"); }},
      {"ExtractFile", [&] { return lib.ExtractFile("gone", h, size); }},
      {"ReplaceFile", [&] { return lib.ReplaceFile("gone", "x", 1); }},
      {"GetAttrib", [&] { return lib.GetAttrib("gone", attribute); }},
      {"SetAttrib", [&] { return lib.SetAttrib("gone", 1); }},
      {"GetFileSize", [&] { return lib.GetFileSize("gone", size); }},
  };
  std::string before = File();
  for (auto& op : ops) {
    SetErrorFlag(-1);
    EXPECT_EQ(op.second(), 0) << op.first;
    EXPECT_EQ(GetErrorFlag(), 4) << op.first;
  }
  EXPECT_EQ(File(), before);
}

// Null or empty names, null data with a size, negative sizes and orders, a
// null callback: 0, no code, nothing written.
TEST_F(FileLibTest, BadArgumentsGiveZero) {
  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(0), 1);
  Add(lib, "m", "x");
  HGLOBAL h = nullptr;
  int size = 0, exists = 0;
  DWORD attribute = 0;
  std::vector<std::pair<const char*, std::function<int()>>> ops = {
      {"add null name", [&] { return lib.AddFile(nullptr, 0, "x", 1); }},
      {"add empty name", [&] { return lib.AddFile("", 0, "x", 1); }},
      {"add null data", [&] { return lib.AddFile("n", 0, nullptr, 1); }},
      {"add negative size", [&] { return lib.AddFile("n", 0, "x", -1); }},
      {"insert negative order", [&] { return lib.InsertFile("n", 0, "x", 1, -1); }},
      {"insert null data", [&] { return lib.InsertFile("n", 0, nullptr, 5, 0); }},
      {"replace null data", [&] { return lib.ReplaceFile("m", nullptr, 1); }},
      {"replace negative size", [&] { return lib.ReplaceFile("m", "x", -5); }},
      {"delete null", [&] { return lib.DeleteFileA(nullptr); }},
      {"extract empty", [&] { return lib.ExtractFile("", h, size); }},
      {"exists null", [&] { return lib.IsFileExist(nullptr, exists); }},
      {"rename to empty", [&] { return lib.RenameFile("m", ""); }},
      {"rename null", [&] { return lib.RenameFile(nullptr, "x"); }},
      {"attrib null", [&] { return lib.GetAttrib(nullptr, attribute); }},
      {"set attrib empty", [&] { return lib.SetAttrib("", 1); }},
      {"size null", [&] { return lib.GetFileSize(nullptr, size); }},
      {"user flag null", [&] { return lib.SetUserFlag(nullptr); }},
      {"enum null", [&] { return lib.EnumAllFiles(nullptr, 1); }},
  };
  std::string before = File();
  for (auto& op : ops) {
    SetErrorFlag(-1);
    EXPECT_EQ(op.second(), 0) << op.first;
    EXPECT_EQ(GetErrorFlag(), -1) << op.first;
  }
  EXPECT_EQ(File(), before);
  EXPECT_EQ(Extract(lib, "m"), "x");
  // A null data pointer with size 0 is an empty member.
  EXPECT_EQ(lib.AddFile("empty", 0, nullptr, 0), 1);
  EXPECT_EQ(Extract(lib, "empty"), "");

  CFileLib noPath(nullptr);
  SetErrorFlag(-1);
  EXPECT_EQ(noPath.OpenFileLibFile(0), 0);
  EXPECT_EQ(GetErrorFlag(), 0);
  CFileLib emptyPath("");
  EXPECT_EQ(emptyPath.OpenFileLibFile(1), 0);
}

TEST_F(FileLibTest, OpeningCreatesChecksAndFailsCleanly) {
  {
    CFileLib lib(path_.c_str());
    SetErrorFlag(-1);
    EXPECT_EQ(lib.OpenFileLibFile(1), 0);  // read-only needs an existing file
    EXPECT_EQ(GetErrorFlag(), 0);
    EXPECT_FALSE(PathExists(path_));
    EXPECT_EQ(lib.OpenFileLibFile(0), 1);  // read/write creates it
    EXPECT_EQ(lib.GetFileNum(), 0);
    EXPECT_STREQ(lib.GetUserFlag(), "");
  }
  EXPECT_EQ(File(), Image(0).bytes);
  {
    CFileLib lib(path_.c_str());
    EXPECT_EQ(lib.OpenFileLibFile(1), 1);
  }

  // Files that are no container: the code, the file unchanged, and the
  // object closed, so that nothing is written into the foreign file.
  std::string wrongSignature = Image(0).bytes;
  wrongSignature[29] = '8';
  std::string longerSignature = Image(0).bytes;
  longerSignature[30] = 'x';
  struct Case {
    const char* what;
    std::string bytes;
    int readOnly, code;
  } cases[] = {
      {"empty file read-only", "", 1, 1},
      {"short file", Image(0).bytes.substr(0, 75), 0, 1},
      {"one byte", "F", 0, 1},
      {"short file read-only", Image(0).bytes.substr(0, 40), 1, 1},
      {"other signature", wrongSignature, 0, 3},
      {"signature text goes on", longerSignature, 1, 3},
      {"a text file", std::string(200, 'T'), 0, 3},
  };
  for (const Case& c : cases) {
    WriteWholeFile(path_, c.bytes);
    CFileLib lib(path_.c_str());
    SetErrorFlag(-1);
    EXPECT_EQ(lib.OpenFileLibFile(c.readOnly), 0) << c.what;
    EXPECT_EQ(GetErrorFlag(), c.code) << c.what;
    SetErrorFlag(-1);
    EXPECT_EQ(Add(lib, "m", "data"), 0) << c.what;
    EXPECT_EQ(lib.SetUserFlag("x"), 0) << c.what;
    EXPECT_EQ(lib.GetFileNum(), 0) << c.what;
    EXPECT_STREQ(lib.GetUserFlag(), "") << c.what;
    EXPECT_EQ(GetErrorFlag(), -1) << c.what;
    EXPECT_EQ(File(), c.bytes) << c.what;
  }

  // A failed opening closes the one that was open before.
  {
    unlink(path_.c_str());
    CFileLib lib(path_.c_str());
    ASSERT_EQ(lib.OpenFileLibFile(0), 1);
    ASSERT_EQ(Add(lib, "m", "x"), 1);
    std::string good = File();
    chmod(path_.c_str(), 0444);
    EXPECT_EQ(lib.OpenFileLibFile(0), 0);  // cannot be written
    EXPECT_EQ(Add(lib, "n", "y"), 0);
    chmod(path_.c_str(), 0644);
    EXPECT_EQ(File(), good);
  }
}

TEST_F(FileLibTest, ReadOnlyRefusesWritesWithCodeTwo) {
  {
    CFileLib lib(path_.c_str());
    ASSERT_EQ(lib.OpenFileLibFile(0), 1);
    Add(lib, "m", "x");
  }
  std::string before = File();
  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(1), 1);
  std::vector<std::pair<const char*, std::function<int()>>> ops = {
      {"add", [&] { return Add(lib, "n", "y"); }},
      {"add existing", [&] { return Add(lib, "m", "y"); }},
      {"insert", [&] { return lib.InsertFile("n", 0, "y", 1, 0); }},
      {"delete", [&] { return lib.DeleteFileA("m"); }},
      {"replace", [&] { return lib.ReplaceFile("m", "y", 1); }},
      {"rename", [&] { return lib.RenameFile("m", "n"); }},
      {"set attrib", [&] { return lib.SetAttrib("m", 5); }},
      {"user flag", [&] { return lib.SetUserFlag("flag"); }},
  };
  for (auto& op : ops) {
    SetErrorFlag(-1);
    EXPECT_EQ(op.second(), 0) << op.first;
    EXPECT_EQ(GetErrorFlag(), 2) << op.first;
  }
  EXPECT_STREQ(lib.GetUserFlag(), "");
  EXPECT_EQ(File(), before);
  EXPECT_EQ(Extract(lib, "m"), "x");
}

// A read/write opening excludes every other; read-only ones share.
TEST_F(FileLibTest, OpeningsExcludeOrShare) {
  {
    CFileLib writer(path_.c_str());
    ASSERT_EQ(writer.OpenFileLibFile(0), 1);
    CFileLib other(path_.c_str());
    SetErrorFlag(-1);
    EXPECT_EQ(other.OpenFileLibFile(0), 0);
    EXPECT_EQ(GetErrorFlag(), 0);
    EXPECT_EQ(other.OpenFileLibFile(1), 0);
    writer.CloseFileLibFile();
    EXPECT_EQ(other.OpenFileLibFile(1), 1);
  }
  CFileLib r1(path_.c_str()), r2(path_.c_str()), w(path_.c_str());
  ASSERT_EQ(r1.OpenFileLibFile(1), 1);
  EXPECT_EQ(r2.OpenFileLibFile(1), 1);
  EXPECT_EQ(w.OpenFileLibFile(0), 0);
  r1.CloseFileLibFile();
  r2.CloseFileLibFile();
  EXPECT_EQ(w.OpenFileLibFile(0), 1);
}

TEST_F(FileLibTest, MemoryFailuresGiveZeroAndLeakNothing) {
  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(0), 1);
  std::string data(3000, 'd');
  ASSERT_EQ(Add(lib, "m", data), 1);
  // The block for the member's bytes.
  PlatformFailNextAllocations(1);
  HGLOBAL h = reinterpret_cast<HGLOBAL>(1);
  int size = -1;
  EXPECT_EQ(lib.ExtractFile("m", h, size), 0);
  PlatformFailNextAllocations(0);
  EXPECT_EQ(Extract(lib, "m"), data);
  // The reserved set's block, while a member of several blocks is written.
  CFileLib fresh((dir_ + "/other.dat").c_str());
  ASSERT_EQ(fresh.OpenFileLibFile(0), 1);
  PlatformFailNextAllocations(1);
  EXPECT_EQ(Add(fresh, "big", data), 0);
  PlatformFailNextAllocations(0);
  EXPECT_EQ(WalkContainer(ReadWholeFile(dir_ + "/other.dat"), CFileLibTestPeer::Header(fresh)), "");
  EXPECT_EQ(Add(fresh, "big", data), 1);
  EXPECT_EQ(Extract(fresh, "big"), data);
}

// Orders read from disk with gaps and repeats: each member once, by order,
// ties in table order.
TEST_F(FileLibTest, EnumerationDeliversEachMemberOnce) {
  Image im(5);
  im.Header(4, B0);
  const DWORD orders[] = {7, 0xFFFFFFFF, 7, 2};
  const char* names[] = {"seven", "max", "seven again", "two"};
  for (int i = 0; i < 4; ++i) im.Entry({B0}, i, Image::Block(i + 1), 0, 0, orders[i], names[i]);
  WriteWholeFile(path_, im.bytes);
  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(1), 1);
  EXPECT_EQ(Names(lib, 1), (Names_{"two", "seven", "seven again", "max"}));
  EXPECT_EQ(Names(lib, 0), (Names_{"max", "seven", "seven again", "two"}));
}

// The file may not grow past 2^31 - 1 bytes: code 2 before any block of the
// member is written.  New blocks stay on the grid when the length is off it.
TEST_F(FileLibTest, GrowthStopsBeforeTwoGigabytesAndKeepsTheGrid) {
  {
    CFileLib lib(path_.c_str());
    ASSERT_EQ(lib.OpenFileLibFile(0), 1);
    ASSERT_EQ(Add(lib, "m", "x"), 1);
  }
  // Off the grid: a few stray bytes at the end.
  std::string file = File() + "stray";
  WriteWholeFile(path_, file);
  {
    CFileLib lib(path_.c_str());
    ASSERT_EQ(lib.OpenFileLibFile(0), 1);
    ASSERT_EQ(Add(lib, "n", "y"), 1);
    EXPECT_EQ(Extract(lib, "n"), "y");
  }
  file = File();
  EXPECT_EQ(file.size(), Image::Block(4));  // block 3 on the grid, after the stray bytes
  EXPECT_EQ(pellaxtest::Get32(file, B0 + 4 + 76), Image::Block(3));
  EXPECT_EQ(WalkContainer(file), "");

  // A sparse file 4 blocks short of 2^31 - 1 bytes (on the grid).
  {
    CFile f(path_.c_str(), CFile::modeReadWrite);
    f.SetLength(76 + 512ull * ((0x7FFFFFFFull - 76) / 512 - 4));
  }
  std::string before = Head(4096);
  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(0), 1);
  std::string data(508 * 4, 'g');
  SetErrorFlag(-1);
  EXPECT_EQ(Add(lib, "big", data), 0);
  EXPECT_EQ(GetErrorFlag(), 2);
  EXPECT_EQ(lib.ReplaceFile("m", data.data(), static_cast<int>(data.size())), 0);
  lib.CloseFileLibFile();
  EXPECT_EQ(Head(4096), before);
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(path_.c_str(), status));
  EXPECT_EQ(status.m_size, 76 + 512ull * ((0x7FFFFFFFull - 76) / 512 - 4));
  ASSERT_EQ(lib.OpenFileLibFile(0), 1);
  EXPECT_EQ(Add(lib, "small", std::string(508, 's')), 1);  // 1 block and room for a table block
  EXPECT_EQ(Extract(lib, "m"), "x");
}

namespace {

// A sound container of six blocks: the table at block 0; "a" (600 bytes)
// in blocks 1-2, "b" (10 bytes) in block 3; blocks 4-5 free.
Image SoundContainer() {
  Image im(6);
  im.Header(2, B0, Image::Block(4), Image::Block(5));
  im.Entry({B0}, 0, B1, 600, 1, 0, "a").Entry({B0}, 1, B3, 10, 2, 1, "b");
  im.Next(B1, B2).Data(B1, std::string(508, 'a')).Data(B2, std::string(92, 'a'));
  im.Data(B3, "bbbbbbbbbb");
  im.Next(Image::Block(4), Image::Block(5));
  std::memcpy(&im.bytes[35], "flag", 4);
  return im;
}

}  // namespace

// Broken files end in clean failures: no crash, no endless loop, no huge
// allocation, and no byte of the file changes, opened either way.
TEST_F(FileLibTest, CorruptFilesFailCleanly) {
  const int kOpens = -1;
  auto entryField = [](int slot, int field) { return static_cast<size_t>(B0 + 4 + 76 * slot + field); };
  struct Case {
    const char* what;
    std::function<void(Image&)> spoil;
    int openCode;     // kOpens when the file opens
    int extractCode;  // for "a"; kOpens when it reads back
    bool listsB;      // "b" is found and read
    bool enumerates = true;
  } cases[] = {
      {"a chain that loops",
       [](Image& im) {
         im.Next(B2, B1);
         pellaxtest::Put32(im.bytes, B0 + 4 + 4, 508 * 4);
       },
       kOpens, 1, true},
      {"a link off the grid", [](Image& im) { im.Next(B1, B2 + 4); }, kOpens, 1, true},
      {"a link past the end", [](Image& im) { im.Next(B1, Image::Block(50)); }, kOpens, 1, true},
      {"a chain shorter than its size", [](Image& im) { im.Next(B1, 0); }, kOpens, 1, true},
      {"a huge size", [&](Image& im) { pellaxtest::Put32(im.bytes, entryField(0, 4), 0x7FFFFFF0); }, kOpens, 1, true,
       false},
      {"a negative size", [&](Image& im) { pellaxtest::Put32(im.bytes, entryField(0, 4), 0xFFFFFFF0); }, kOpens, 1,
       true, false},
      {"a first block past the end", [&](Image& im) { pellaxtest::Put32(im.bytes, entryField(0, 0), 0x7FFFFE4C); },
       kOpens, 1, true},
      {"an entry table that loops", [](Image& im) { im.Next(B0, B0); }, kOpens, 1, false},
      {"an entry table linked past the end", [](Image& im) { im.Next(B0, Image::Block(99)); }, kOpens, 1, false},
      {"an entry table off the grid", [](Image& im) { pellaxtest::Put32(im.bytes, 64, 100); }, kOpens, 1, false},
      {"a huge count", [](Image& im) { pellaxtest::Put32(im.bytes, 60, 0x7FFFFFFF); }, 1, 0, false},
      {"a negative count", [](Image& im) { pellaxtest::Put32(im.bytes, 60, 0xFFFFFFFF); }, 1, 0, false},
      {"a count without a table", [](Image& im) { pellaxtest::Put32(im.bytes, 64, 0); }, 1, 0, false},
      // The table's end ends the search before the count does.
      {"a count beyond the table's entries", [](Image& im) { pellaxtest::Put32(im.bytes, 60, 20); }, kOpens, kOpens,
       true},
      {"a short header", [](Image& im) { im.bytes.resize(50); }, 1, 0, false},
      {"a short last block", [](Image& im) { im.bytes.resize(im.bytes.size() - 100); }, kOpens, kOpens, true},
  };
  for (const Case& c : cases) {
    Image im = SoundContainer();
    c.spoil(im);
    for (int readOnly = 0; readOnly < 2; ++readOnly) {
      std::string what = std::string(c.what) + (readOnly ? " (read-only)" : "");
      WriteWholeFile(path_, im.bytes);
      CFileLib lib(path_.c_str());
      SetErrorFlag(-1);
      int opened = lib.OpenFileLibFile(readOnly);
      if (c.openCode != kOpens) {
        EXPECT_EQ(opened, 0) << what;
        EXPECT_EQ(GetErrorFlag(), c.openCode) << what;
      } else {
        ASSERT_EQ(opened, 1) << what;
        SetErrorFlag(-1);
        std::string a = Extract(lib, "a");
        if (c.extractCode == kOpens) {
          EXPECT_EQ(a, std::string(600, 'a')) << what;
        } else {
          EXPECT_EQ(a, "<fails>") << what;
          EXPECT_EQ(GetErrorFlag(), c.extractCode) << what;
        }
        int exists = -1, size = -1;
        if (c.listsB) {
          EXPECT_EQ(lib.IsFileExist("b", exists), 1) << what;
          EXPECT_EQ(exists, 1) << what;
          EXPECT_EQ(lib.GetFileSize("b", size), 1) << what;
          EXPECT_EQ(Extract(lib, "b"), "bbbbbbbbbb") << what;
          Names_ names = Names(lib, 1);
          if (c.enumerates) {
            EXPECT_EQ(names.size(), 2u) << what;
            EXPECT_EQ(names.back(), "b") << what;
          } else {
            EXPECT_EQ(names, Names_{"<fails>"}) << what;  // a size the file cannot hold
          }
        } else {
          EXPECT_EQ(lib.IsFileExist("b", exists), 0) << what;
          EXPECT_EQ(Names(lib, 1), Names_{"<fails>"}) << what;
        }
        EXPECT_EQ(lib.IsFileExist("missing", exists), c.listsB ? 1 : 0) << what;
        DWORD attribute = 0;
        lib.GetAttrib("a", attribute);
        lib.GetFileSize("a", size);
      }
      lib.CloseFileLibFile();
      EXPECT_EQ(File(), im.bytes) << what << ": the file changed";
    }
  }
}

// A container whose chains share a block, loop, or end the free list in a
// member opens for reading only, with code 1: every write is refused with
// code 1 and the file stays as it was, so that no block is handed out while
// a chain holds it.  The writes tried would otherwise reuse a member's
// blocks for new data.
TEST_F(FileLibTest, ContainersWithSharedOrLoopingChainsAreOnlyRead) {
  const DWORD B4 = Image::Block(4), B5 = Image::Block(5);
  const size_t entryB = B0 + 4 + 76;  // the entry of "b"
  struct Case {
    const char* what;
    std::function<void(Image&)> spoil;
  } cases[] = {
      {"the free list runs into a member", [&](Image& im) { im.Header(2, B0, B4, B3).Next(B5, B3); }},
      {"the free list ends in a member's block", [&](Image& im) { im.Header(2, B0, B4, B3); }},
      {"the free list loops", [&](Image& im) { im.Header(2, B0, B4, 0).Next(B5, B4); }},
      {"a chain that loops", [](Image& im) { im.Next(B2, B1); }},
      {"a chain that runs into another member's", [](Image& im) { im.Next(B2, B3); }},
      {"a member in the entry table's block", [&](Image& im) { pellaxtest::Put32(im.bytes, entryB, B0); }},
      {"a member in a free block", [&](Image& im) { pellaxtest::Put32(im.bytes, entryB, B5); }},
  };
  const std::string big(600, 'g');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image im = SoundContainer();
    c.spoil(im);
    WriteWholeFile(path_, im.bytes);
    CFileLib lib(path_.c_str());
    SetErrorFlag(-1);
    ASSERT_EQ(lib.OpenFileLibFile(0), 1);
    EXPECT_EQ(GetErrorFlag(), 1);
    // What each member reads now, and what every write that succeeds adds.
    std::map<std::string, std::string> members = {{"a", Extract(lib, "a")}, {"b", Extract(lib, "b")}};
    const std::pair<const char*, std::string> adds[] = {{"c", "c1"}, {"d", big}, {"e", "e1"}};
    for (const auto& add : adds) {
      SetErrorFlag(-1);
      if (Add(lib, add.first, add.second) == 1) {
        members[add.first] = add.second;
      } else {
        EXPECT_EQ(GetErrorFlag(), 1) << add.first;
      }
    }
    SetErrorFlag(-1);
    if (lib.DeleteFileA("a") == 1) members.erase("a");
    if (Add(lib, "f", big) == 1) members["f"] = big;
    if (lib.ReplaceFile("b", "B2", 2) == 1) members["b"] = "B2";
    if (Add(lib, "g", "g1") == 1) members["g"] = "g1";
    EXPECT_EQ(GetErrorFlag(), 1);
    EXPECT_EQ(lib.SetUserFlag("x"), 0);
    for (const auto& m : members) EXPECT_TRUE(Extract(lib, m.first) == m.second) << m.first << " reads otherwise";
    lib.CloseFileLibFile();
    EXPECT_TRUE(File() == im.bytes) << "the file changed";
  }
}

// An addition whose header write failed leaves one used entry more than the
// count: the count is taken from the entries at opening, in either mode, so
// that the member is found and the next addition takes a slot of its own.
TEST_F(FileLibTest, ACountOneShortIsTakenFromTheEntries) {
  for (int readOnly = 1; readOnly >= 0; --readOnly) {
    SCOPED_TRACE(readOnly ? "read-only" : "read/write");
    Image im = SoundContainer();
    pellaxtest::Put32(im.bytes, 60, 1);
    WriteWholeFile(path_, im.bytes);
    CFileLib lib(path_.c_str());
    ASSERT_EQ(lib.OpenFileLibFile(readOnly), 1);
    EXPECT_EQ(lib.GetFileNum(), 2);
    EXPECT_EQ(Extract(lib, "b"), "bbbbbbbbbb");
    EXPECT_EQ(Names(lib, 0), (Names_{"b", "a"}));
    if (readOnly) {
      lib.CloseFileLibFile();
      EXPECT_TRUE(File() == im.bytes) << "the file changed";
      continue;
    }
    ASSERT_EQ(Add(lib, "c", "ccc"), 1);
    EXPECT_EQ(lib.GetFileNum(), 3);
    EXPECT_EQ(Names(lib, 1), (Names_{"a", "b", "c"}));
    EXPECT_EQ(Extract(lib, "a"), std::string(600, 'a'));
    EXPECT_EQ(Extract(lib, "b"), "bbbbbbbbbb");
    EXPECT_EQ(Extract(lib, "c"), "ccc");
    lib.CloseFileLibFile();
    EXPECT_EQ(pellaxtest::Get32(File(), 60), 3u);
    EXPECT_EQ(WalkContainer(File()), "");
  }
}

// Names and the user flag are cut at their fields even when the file has no
// terminator in them.
TEST_F(FileLibTest, TextsWithoutTerminatorsAreCutAtTheirFields) {
  Image im = SoundContainer();
  im.bytes.replace(35, 25, std::string(25, 'F'));
  im.bytes.replace(B0 + 4 + 16, 60, std::string(60, 'A'));
  WriteWholeFile(path_, im.bytes);
  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(1), 1);
  EXPECT_EQ(std::string(lib.GetUserFlag()), std::string(24, 'F'));
  EXPECT_EQ(Names(lib, 1), (Names_{std::string(59, 'A'), "b"}));
  EXPECT_EQ(Extract(lib, std::string(59, 'A').c_str()), std::string(600, 'a'));
  EXPECT_EQ(File(), im.bytes);
}

// Taking the free tail empties the list even when its next is not 0: here it
// points into a member, which must not be handed out again.
TEST_F(FileLibTest, TakingTheFreeTailEmptiesTheList) {
  Image im = SoundContainer();
  im.Header(2, B0, Image::Block(5), Image::Block(5));
  im.Next(Image::Block(5), B3);
  WriteWholeFile(path_, im.bytes);
  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(0), 1);
  ASSERT_EQ(Add(lib, "c", "c"), 1);  // takes block 5
  ASSERT_EQ(Add(lib, "d", "d"), 1);  // appended, not block 3
  EXPECT_EQ(Extract(lib, "b"), "bbbbbbbbbb");
  EXPECT_EQ(Extract(lib, "c"), "c");
  std::string file = File();
  EXPECT_EQ(pellaxtest::Get32(file, 68), 0u);
  EXPECT_EQ(pellaxtest::Get32(file, 72), 0u);
  EXPECT_EQ(WalkContainer(file), "");
}

// After a failed write the blocks reserved past the end are forgotten: the
// next block goes where the unwritten one would have been.
TEST_F(FileLibTest, AFailedOperationForgetsItsReservedBlocks) {
  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(0), 1);
  // Writes of a two-block member in a new container: the table's block, the
  // member's zeroed first block, then both blocks with their data in one
  // write.
  PlatformFailNthNextFileWrite(3);
  EXPECT_EQ(Add(lib, "big", std::string(600, 'b')), 0);
  EXPECT_EQ(PlatformFailNthNextFileWrite(0), 0);
  ASSERT_EQ(Add(lib, "s", "s"), 1);
  EXPECT_EQ(File().size(), Image::Block(3));
  EXPECT_EQ(Extract(lib, "s"), "s");
  EXPECT_EQ(WalkContainer(File(), CFileLibTestPeer::Header(lib)), "");
}

// A file may name two members alike: the first in table order is the one
// found, and once it is deleted the other is.
TEST_F(FileLibTest, ANameTwiceFindsTheFirstInTableOrder) {
  Image im(3);
  im.Header(2, B0).Entry({B0}, 0, B1, 1, 0, 0, "dup").Entry({B0}, 1, B2, 1, 0, 1, "dup");
  im.Data(B1, "1").Data(B2, "2");
  WriteWholeFile(path_, im.bytes);
  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(0), 1);
  EXPECT_EQ(Extract(lib, "dup"), "1");
  ASSERT_EQ(lib.DeleteFileA("dup"), 1);
  EXPECT_EQ(Extract(lib, "dup"), "2");
  ASSERT_EQ(Add(lib, "new", "n"), 1);
  EXPECT_EQ(Names(lib, 1), (Names_{"dup", "new"}));  // "new" takes the free slot 0, order 1
  EXPECT_EQ(WalkContainer(File()), "");
}

namespace {

// The members of the container as a reader finds them, in order: names and
// bytes; none for a container that is missing or empty (one made and never
// written through).
std::vector<std::string> Members(const std::string& path) {
  std::vector<std::string> members;
  if (!PathExists(path) || ReadWholeFile(path).empty()) return members;
  CFileLib lib(path.c_str());
  if (!lib.OpenFileLibFile(1)) return {"<does not open>"};
  for (const std::string& name : Names(lib, 1)) members.push_back(name + "=" + Extract(lib, name));
  return members;
}

}  // namespace

// Writes to the container with the power cut at the n-th file operation,
// folder syncs counted and the names made since the folder's last sync put
// back, n = 1, 2, ... until each runs through: the container reads back as
// before or after, and it opens for writing and takes a member afterwards.
// A container the opening made keeps its name through a power cut.
TEST_F(FileLibTest, PowerCutsLeaveTheContainerAsBeforeOrAfter) {
  const struct {
    const char* name;
    bool made;  // the container exists before the operation
    std::function<bool(CFileLib&)> run;
  } cases[] = {
      {"made and filled", false, [](CFileLib& lib) { return Add(lib, "a", "one") && Add(lib, "b", "two"); }},
      {"member added", true, [](CFileLib& lib) { return Add(lib, "c", std::string(700, 'c')) != 0; }},
      {"member replaced", true, [](CFileLib& lib) { return lib.ReplaceFile("a", "1", 1) != 0; }},
      {"member deleted", true, [](CFileLib& lib) { return lib.DeleteFileA("b") != 0; }},
  };
  for (const auto& c : cases) {
    auto prepare = [&] {
      unlink(path_.c_str());
      if (!c.made) return;
      CFileLib lib(path_.c_str());
      ASSERT_EQ(lib.OpenFileLibFile(0), 1);
      ASSERT_EQ(Add(lib, "a", "one"), 1);
      ASSERT_EQ(Add(lib, "b", "two"), 1);
    };
    auto run = [&] {
      CFileLib lib(path_.c_str());
      return lib.OpenFileLibFile(0) && c.run(lib);
    };
    prepare();
    const std::vector<std::string> before = Members(path_);
    PlatformWatchPowerLossWithNames(0);
    ASSERT_TRUE(run()) << c.name;
    PlatformPowerLoss();
    EXPECT_TRUE(PathExists(path_)) << c.name << ": the container's name is durable";
    prepare();
    ASSERT_TRUE(run()) << c.name;
    const std::vector<std::string> clean = Members(path_);
    LoopFaults({Fault::powerLossWithNames}, prepare, run, [&](Fault fault, int n, bool) {
      const std::string where = std::string(c.name) + ", " + FaultName(fault) + " " + std::to_string(n);
      const std::vector<std::string> now = Members(path_);
      EXPECT_TRUE(now == before || now == clean) << where;
      CFileLib lib(path_.c_str());
      ASSERT_EQ(lib.OpenFileLibFile(0), 1) << where;
      EXPECT_EQ(Add(lib, "z", "after"), 1) << where;
      EXPECT_EQ(Extract(lib, "z"), "after") << where;
    });
  }
}

// Members read along their chains in runs of consecutive blocks: laid out
// forward, backward, in stretches that jump back and forth, and interleaved
// with another member, each member reads back whole, its size a multiple of
// a block's data or not.  A chain that loops, ends before its member or
// leaves the grid at a block early in a run (read straight into the member's
// memory) or among its last blocks (read beside it) fails with code 1.
TEST_F(FileLibTest, ChainsReadInRunsOfConsecutiveBlocks) {
  const int n = 40;  // blocks of "a"; "b" takes the other data blocks in order
  const auto range = [](int from, int to) {
    std::vector<int> v;
    for (int k = from; from <= to ? k <= to : k >= to; k += from <= to ? 1 : -1) v.push_back(k);
    return v;
  };
  const auto join = [](std::vector<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  std::vector<int> everyOther;
  for (int k = 1; k <= 2 * n; k += 2) everyOther.push_back(k);
  struct Layout {
    const char* what;
    std::vector<int> a;
  } layouts[] = {
      {"forward", range(1, n)},
      {"backward", range(n, 1)},
      {"in stretches", join({range(1, 10), range(31, 40), range(11, 30)})},
      {"every other block", everyOther},
      {"a run, then single blocks backward", join({range(11, 40), range(10, 1)})},
  };
  const auto build = [&](const std::vector<int>& a, int size, const std::string& data, std::string& other) {
    Image im(1 + 2 * n);
    std::vector<bool> taken(static_cast<size_t>(2 * n + 1), false);
    for (int k : a) taken[static_cast<size_t>(k)] = true;
    std::vector<int> b;
    for (int k = 1; k <= 2 * n; ++k)
      if (!taken[static_cast<size_t>(k)]) b.push_back(k);
    other.assign(static_cast<size_t>(b.size()) * 508, '\0');
    for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<char>('A' + i * 7 % 26);
    im.Header(2, B0).Entry({B0}, 0, Image::Block(a[0]), size, 0, 0, "a");
    im.Entry({B0}, 1, Image::Block(b[0]), static_cast<LONG>(other.size()), 0, 1, "b");
    for (const std::vector<int>* chain : {&a, const_cast<const std::vector<int>*>(&b)}) {
      const std::string& bytes = chain == &a ? data : other;
      for (size_t i = 0; i < chain->size(); ++i) {
        const DWORD block = Image::Block((*chain)[i]);
        im.Next(block, i + 1 < chain->size() ? Image::Block((*chain)[i + 1]) : 0);
        if (i * 508 < bytes.size()) im.Data(block, bytes.substr(i * 508, 508));
      }
    }
    return im;
  };
  const auto contents = [](int size) {
    std::string data(static_cast<size_t>(size), '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 % 251);
    return data;
  };
  for (const Layout& layout : layouts) {
    for (const int size : {n * 508, n * 508 - 7}) {
      const std::string what = std::string(layout.what) + ", " + std::to_string(size) + " bytes";
      const std::string data = contents(size);
      std::string other;
      WriteWholeFile(path_, build(layout.a, size, data, other).bytes);
      CFileLib lib(path_.c_str());
      ASSERT_EQ(lib.OpenFileLibFile(1), 1) << what;
      EXPECT_TRUE(Extract(lib, "a") == data) << what;
      EXPECT_TRUE(Extract(lib, "b") == other) << what;
    }
  }
  struct Spoil {
    const char* what;
    int at;      // the place in the chain of the block whose link is spoilt
    int target;  // the block it links to; 0 ends the chain, -1 leaves the grid
  } spoils[] = {
      {"a loop early in the run", 5, 2},
      {"a loop among the last blocks", n - 2, 1},
      {"an end early in the run", 3, 0},
      {"an end among the last blocks", n - 3, 0},
      {"a link off the grid", 20, -1},
  };
  for (const Spoil& s : spoils) {
    const std::string data = contents(n * 508);
    std::string other;
    Image im = build(range(1, n), n * 508, data, other);
    im.Next(Image::Block(1 + s.at), s.target < 0 ? Image::Block(1 + s.at) + 4 : s.target ? Image::Block(s.target) : 0);
    WriteWholeFile(path_, im.bytes);
    CFileLib lib(path_.c_str());
    ASSERT_EQ(lib.OpenFileLibFile(1), 1) << s.what;
    SetErrorFlag(-1);
    EXPECT_TRUE(Extract(lib, "a") == "<fails>") << s.what;
    EXPECT_EQ(GetErrorFlag(), 1) << s.what;
    EXPECT_TRUE(Extract(lib, "b") == other) << s.what;
  }
}

// A member's chain is written in runs of consecutive blocks, one write each:
// appended to a new container, and into a container whose free list holds
// two stretches of blocks before the end of the file.  The container walks
// clean and every member reads back, also after reopening.
TEST_F(FileLibTest, ChainsAreWrittenInRunsOfConsecutiveBlocks) {
  const auto writesOf = [](const std::function<int()>& op) {
    PlatformFailNthNextFileWrite(100000);
    const int result = op();
    return result == 1 ? 100000 - PlatformFailNthNextFileWrite(0) : -1;
  };
  const std::string big(100 * 508, 'g'), ten(10 * 508, 't'), mid(3 * 508, 'm');
  std::string large(300 * 508 + 1, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 13 % 256);
  {
    CFileLib lib(path_.c_str());
    ASSERT_EQ(lib.OpenFileLibFile(0), 1);
    // The header, the table's block, the member's zeroed first block; then
    // its 100 blocks in one write, its entry and the header.
    const int writes = writesOf([&] { return Add(lib, "big", big); });
    EXPECT_GE(writes, 3);
    EXPECT_LE(writes, 8);
    ASSERT_EQ(Add(lib, "ten1", ten), 1);
    ASSERT_EQ(Add(lib, "mid", mid), 1);
    ASSERT_EQ(Add(lib, "ten2", ten), 1);
    ASSERT_EQ(lib.DeleteFileA("ten1"), 1);
    ASSERT_EQ(lib.DeleteFileA("ten2"), 1);
    // 20 blocks from the free list, each taken with a header write, and 281
    // appended: 2 runs of the free list's stretches and 2 of the appended
    // blocks (256 at most each).
    const int more = writesOf([&] { return Add(lib, "large", large); });
    EXPECT_GE(more, 20);
    EXPECT_LE(more, 20 + 4 + 6);
    EXPECT_TRUE(Extract(lib, "large") == large);
    EXPECT_TRUE(Extract(lib, "big") == big);
    EXPECT_TRUE(Extract(lib, "mid") == mid);
    EXPECT_EQ(WalkContainer(File(), CFileLibTestPeer::Header(lib)), "");
  }
  CFileLib again(path_.c_str());
  ASSERT_EQ(again.OpenFileLibFile(0), 1);
  EXPECT_TRUE(Extract(again, "large") == large);
  EXPECT_TRUE(Extract(again, "big") == big);
  EXPECT_TRUE(Extract(again, "mid") == mid);
}
