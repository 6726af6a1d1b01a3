// The container file against a model (names to bytes, in logical order):
// random operations with the container reopened between steps, then every
// write of an operation made to fail in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "filelib_walker.h"
#include "ostrel/Ostrel.h"
#include "pellax/filelib.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "testing/TempFolder.h"

namespace {

using namespace testsupport;
using pellaxtest::WalkContainer;

// One member as the model keeps it; ExpectModel compares each field with what the container
// reports for the same name.
struct Member {
  std::string name;
  DWORD attribute;
  std::string data;
};
using Model = std::vector<Member>;  // in logical order

using pellaxtest::Extract;

// Gives the first member with this name, or m.end() when there is none; Step uses that end
// iterator to choose each operation's expected result.
Model::iterator Find(Model& m, const std::string& name) {
  return std::find_if(m.begin(), m.end(), [&](const Member& x) { return x.name == name; });
}

bool Has(const Model& m, const std::string& name) {
  return std::any_of(m.begin(), m.end(), [&](const Member& x) { return x.name == name; });
}

// Each byte takes the low eight bits of one 32-bit draw, so the same seed always gives the same
// data; a size of 0 gives an empty string.
std::string Bytes(std::mt19937& rng, int size) {
  std::string s(static_cast<size_t>(size), '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Sizes around the block boundaries, and some of several blocks.
int RandomSize(std::mt19937& rng) {
  // A block carries 508 data bytes, so 507, 508 and 509 sit just below, on and just above one
  // block's data, and 1016 and 1017 do the same for two.
  static const int sizes[] = {0, 1, 507, 508, 509, 1016, 1017};
  // One draw in three comes from the boundary list, one is below 600 (at most two blocks), and one
  // is below 4000 (up to eight blocks).
  switch (rng() % 3) {
    case 0: return sizes[rng() % 7];
    case 1: return static_cast<int>(rng() % 600);
    default: return static_cast<int>(rng() % 4000);
  }
}

class FileLibModelTest : public ::testing::Test {
 protected:
  // The live block count is taken before the test runs, so TearDown can check that the container
  // frees every global block it allocates.
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    path_ = dir_ + "/lib.dat";
    blocks_ = PlatformLiveBlockCount();
  }
  void TearDown() override {
    // Passing 0 disarms any write failure still pending, so a test that stops early does not leave
    // it armed for the next test.
    PlatformFailNthNextFileWrite(0);
    EXPECT_EQ(PlatformLiveBlockCount(), blocks_);
  }

  // The container holds exactly the model, in its order.
  void ExpectModel(CFileLib& lib, const Model& m, const std::string& where) {
    // The walker checks the file's structure against the object's in-memory header; an empty
    // string means it found no fault.
    ASSERT_EQ(WalkContainer(ReadWholeFile(path_), CFileLibTestPeer::Header(lib)), "") << where;
    ASSERT_EQ(lib.GetFileNum(), static_cast<int>(m.size())) << where;
    std::vector<std::string> want;
    for (const Member& x : m) want.push_back(x.name);
    // Names(lib, 1) lists members by ascending order, so this checks the logical order as well as
    // the set of names.
    ASSERT_EQ(pellaxtest::Names(lib, 1), want) << where;
    for (const Member& x : m) {
      ASSERT_EQ(Extract(lib, x.name), x.data) << where << ": " << x.name;
      DWORD attribute = 0;
      ASSERT_EQ(lib.GetAttrib(x.name.c_str(), attribute), 1);
      ASSERT_EQ(attribute, x.attribute) << where << ": " << x.name;
    }
  }

  // folder_ must stay declared before dir_, because members are initialised in declaration order
  // and dir_ reads folder_.path().
  testsupport::TempFolder folder_{"pellax-model-"};  // removed with all it holds when the test ends
  const std::string dir_ = folder_.path();
  std::string path_;
  long blocks_ = 0;
};

// One random step on the container and the model: what it did.
std::string Step(std::mt19937& rng, CFileLib& lib, Model& m) {
  // With only 40 names, most operations hit an existing member; the 59-byte name is the longest
  // that is kept whole.
  std::string name = "k" + std::to_string(rng() % 40);
  if (rng() % 10 == 0) name = std::string(59, 'N');  // the longest name
  auto it = Find(m, name);
  // There are seven cases: 0 and 1 add (so adding is twice as likely), 2 inserts, 3 deletes, 4
  // replaces, 5 renames and 6 sets the attribute.
  switch (rng() % 7) {
    case 0:
    case 1: {
      std::string data = Bytes(rng, RandomSize(rng));
      DWORD attribute = rng();
      // Adding an existing name still returns 1 but changes nothing, so the model only grows when
      // the name is new.
      EXPECT_EQ(lib.AddFile(name.c_str(), attribute, data.data(), static_cast<int>(data.size())), 1);
      if (it == m.end()) m.push_back({name, attribute, data});
      return "add " + name;
    }
    case 2: {
      std::string data = Bytes(rng, RandomSize(rng));
      // The order can be up to two past the count, so inserts beyond the end are exercised. The
      // model clamps the order to the end: with 3 members, order 4 lands at index 3.
      int order = static_cast<int>(rng() % (m.size() + 3));
      EXPECT_EQ(lib.InsertFile(name.c_str(), 5, data.data(), static_cast<int>(data.size()), order), 1);
      if (it == m.end()) m.insert(m.begin() + std::min<size_t>(static_cast<size_t>(order), m.size()), {name, 5, data});
      return "insert " + name + " at " + std::to_string(order);
    }
    case 3:
      EXPECT_EQ(lib.DeleteFileA(name.c_str()), it != m.end() ? 1 : 0);
      if (it != m.end()) m.erase(it);
      return "delete " + name;
    case 4: {
      std::string data = Bytes(rng, RandomSize(rng));
      EXPECT_EQ(lib.ReplaceFile(name.c_str(), data.data(), static_cast<int>(data.size())), it != m.end() ? 1 : 0);
      if (it != m.end()) it->data = data;
      return "replace " + name;
    }
    case 5: {
      std::string to = "k" + std::to_string(rng() % 40);
      auto other = Find(m, to);
      // A rename succeeds only when the source exists and the target is free or is the source
      // itself; renaming a member to its own name gives 1.
      bool ok = it != m.end() && (other == m.end() || other == it);
      EXPECT_EQ(lib.RenameFile(name.c_str(), to.c_str()), ok ? 1 : 0);
      if (ok) it->name = to;
      return "rename " + name + " to " + to;
    }
    default: {
      DWORD attribute = rng();
      EXPECT_EQ(lib.SetAttrib(name.c_str(), attribute), it != m.end() ? 1 : 0);
      if (it != m.end()) it->attribute = attribute;
      return "set attribute of " + name;
    }
  }
}

}  // namespace

// The seed is fixed, so a failing step number always points to the same sequence of operations.
TEST_F(FileLibModelTest, RandomOperationsWithReopening) {
  std::mt19937 rng(38);
  Model m;
  CFileLib lib(path_.c_str());
  ASSERT_EQ(lib.OpenFileLibFile(0), 1);
  for (int step = 0; step < 400; ++step) {
    std::string what = "step " + std::to_string(step) + ": " + Step(rng, lib, m);
    // HasFailure catches the EXPECTs inside Step, and the assertion message names the step that
    // failed.
    ASSERT_FALSE(HasFailure()) << what;
    ExpectModel(lib, m, what);
    // Reopened, read-only now and then: the same container.
    ASSERT_EQ(lib.OpenFileLibFile(step % 5 == 0), 1) << what;
    ExpectModel(lib, m, what + " (reopened)");
    if (step % 5 == 0) {
      ASSERT_EQ(lib.OpenFileLibFile(0), 1);
    }
  }
  // Without a header argument, the walker judges the file on its own after all 400 steps.
  ASSERT_EQ(WalkContainer(ReadWholeFile(path_)), "");
}

// Each write of an operation fails in turn: the walker holds in the object
// and in the reopened file, the other members read back in the object, and
// the operation that meets no failure gives the model's result.
TEST_F(FileLibModelTest, EveryWriteOfAnOperationMayFail) {
  std::mt19937 rng(7);
  // Three starting points: a full two-block entry table (the next entry
  // needs a third block) with a free list; the same with free slots; and
  // with the straddling slot free, so that a new entry straddles.
  Model full, holed, straddleFree;
  std::string fullBytes, holedBytes, straddleFreeBytes;
  {
    CFileLib lib(path_.c_str());
    ASSERT_EQ(lib.OpenFileLibFile(0), 1);
    // A table entry is 76 bytes, so 13 entries fill 988 of two table blocks' 1016 bytes and a
    // fourteenth needs a third block. Every third member is 1200 bytes (three blocks); the others
    // are 300 bytes (one block).
    for (int i = 0; i < 13; ++i) {
      Member x{"m" + std::to_string(i), static_cast<DWORD>(i), Bytes(rng, i % 3 == 0 ? 1200 : 300)};
      ASSERT_EQ(lib.AddFile(x.name.c_str(), x.attribute, x.data.data(), static_cast<int>(x.data.size())), 1);
      full.push_back(x);
    }
    std::string small = Bytes(rng, 10);
    ASSERT_EQ(lib.ReplaceFile("m0", small.data(), 10), 1);  // two blocks go free
    full[0].data = small;
    lib.CloseFileLibFile();
    fullBytes = ReadWholeFile(path_);
    ASSERT_EQ(lib.OpenFileLibFile(0), 1);
    holed = full;
    for (const char* n : {"m2", "m9"}) {
      ASSERT_EQ(lib.DeleteFileA(n), 1);
      holed.erase(Find(holed, n));
    }
    lib.CloseFileLibFile();
    holedBytes = ReadWholeFile(path_);
    // The original bytes are written back so that straddleFree is built from full, not from holed.
    WriteWholeFile(path_, fullBytes);
    ASSERT_EQ(lib.OpenFileLibFile(0), 1);
    // m6 sits in slot 6, which spans bytes 456 to 531 of the table and so crosses from the first
    // block into the second.
    ASSERT_EQ(lib.DeleteFileA("m6"), 1);
    straddleFree = full;
    straddleFree.erase(Find(straddleFree, "m6"));
    lib.CloseFileLibFile();
    straddleFreeBytes = ReadWholeFile(path_);
  }
  const std::string* startBytes[] = {&fullBytes, &holedBytes, &straddleFreeBytes};
  const Model* startModels[] = {&full, &holed, &straddleFree};
  const char* startNames[] = {" (full table)", " (free slots)", " (straddling slot free)"};

  struct Op {
    const char* what;
    // Only touches[0] decides whether the operation applies to a start; "new" applies to every
    // start.
    std::vector<std::string> touches;  // members the operation may spoil
    std::function<int(CFileLib&)> run;
    std::function<void(Model&)> apply;
  };
  // big is 2500 bytes, so it needs five blocks; small is 40 bytes and fits in one.
  const std::string big = Bytes(rng, 2500), small = Bytes(rng, 40);
  const int bigSize = static_cast<int>(big.size()), smallSize = static_cast<int>(small.size());
  std::vector<Op> ops = {
      {"add a small member", {"new"}, [&](CFileLib& l) { return l.AddFile("new", 1, small.data(), smallSize); },
       [&](Model& m) { m.push_back({"new", 1, small}); }},
      {"add a big member", {"new"}, [&](CFileLib& l) { return l.AddFile("new", 2, big.data(), bigSize); },
       [&](Model& m) { m.push_back({"new", 2, big}); }},
      {"insert at the front", {"new"},
       [&](CFileLib& l) { return l.InsertFile("new", 3, big.data(), bigSize, 0); },
       [&](Model& m) { m.insert(m.begin(), {"new", 3, big}); }},
      {"delete the first", {"m0"}, [](CFileLib& l) { return l.DeleteFileA("m0"); },
       [](Model& m) { m.erase(m.begin()); }},
      {"delete the straddling entry", {"m6"}, [](CFileLib& l) { return l.DeleteFileA("m6"); },
       [](Model& m) { m.erase(Find(m, "m6")); }},
      {"replace with more blocks", {"m4"}, [&](CFileLib& l) { return l.ReplaceFile("m4", big.data(), bigSize); },
       [&](Model& m) { Find(m, "m4")->data = big; }},
      {"replace with fewer blocks", {"m3"},
       [&](CFileLib& l) { return l.ReplaceFile("m3", small.data(), smallSize); },
       [&](Model& m) { Find(m, "m3")->data = small; }},
      {"replace the straddling entry", {"m6"},
       [&](CFileLib& l) { return l.ReplaceFile("m6", big.data(), bigSize); },
       [&](Model& m) { Find(m, "m6")->data = big; }},
      {"rename the straddling entry", {"m6", "renamed"},
       [](CFileLib& l) { return l.RenameFile("m6", "renamed"); },
       [](Model& m) { Find(m, "m6")->name = "renamed"; }},
      {"set an attribute", {"m6"}, [](CFileLib& l) { return l.SetAttrib("m6", 99); },
       [](Model& m) { Find(m, "m6")->attribute = 99; }},
      {"set the user flag", {}, [](CFileLib& l) { return l.SetUserFlag("flag"); }, [](Model&) {}},
  };

  for (int start = 0; start < 3; ++start) {
    const std::string& bytes = *startBytes[start];
    const Model& base = *startModels[start];
    for (const Op& op : ops) {
      // Operations on a member the start lacks are left out.
      if (!op.touches.empty() && op.touches[0] != "new" && !Has(base, op.touches[0])) continue;
      bool completed = false;
      // n is the index of the write made to fail. The loop stops at the first n the operation
      // never reaches, or after 99 tries.
      for (int n = 1; n < 100 && !completed; ++n) {
        std::string what = std::string(op.what) + startNames[start] + ", write " +
                           std::to_string(n) + " fails";
        WriteWholeFile(path_, bytes);
        CFileLib lib(path_.c_str());
        ASSERT_EQ(lib.OpenFileLibFile(0), 1) << what;
        // The flag is reset to -1 so that the check below sees only a code set by this operation.
        SetErrorFlag(-1);
        PlatformFailNthNextFileWrite(n);
        int result = op.run(lib);
        // Disarming returns a positive count when the failure was still pending, which means the
        // operation finished without any write failing.
        completed = PlatformFailNthNextFileWrite(0) > 0;  // fewer than n writes: none failed
        if (completed) {
          Model m = base;
          op.apply(m);
          ASSERT_EQ(result, 1) << what;
          ExpectModel(lib, m, what);
        } else {
          ASSERT_EQ(result, 0) << what;
          ASSERT_EQ(GetErrorFlag(), 2) << what;
          ASSERT_EQ(WalkContainer(ReadWholeFile(path_), CFileLibTestPeer::Header(lib)), "") << what;
          for (const Member& x : base) {
            // Members the operation touches may be left old, new or unreadable, so only the other
            // members must read back unchanged.
            if (std::find(op.touches.begin(), op.touches.end(), x.name) != op.touches.end()) continue;
            ASSERT_EQ(Extract(lib, x.name), x.data) << what << ": " << x.name;
          }
        }
        // Closing and reopening shows that the file alone, without the object's memory, is still a
        // well-formed container that opens for writing.
        lib.CloseFileLibFile();
        ASSERT_EQ(WalkContainer(ReadWholeFile(path_)), "") << what << " (reopened)";
        ASSERT_EQ(lib.OpenFileLibFile(0), 1) << what << " (reopened)";
      }
      // Not completing means every one of the 99 tries hit a failing write.
      EXPECT_TRUE(completed) << op.what;
    }
  }
}
