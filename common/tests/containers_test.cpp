/*
 * Tests the string array, string queue and long set containers, reading arrays back through
 * Entries, which turns them into string vectors with null entries shown as "<null>". The
 * ContainerTest fixture records the platform's live block count before each test and checks it
 * after, so every test is also a leak check. Allocation failures are injected by arming
 * PlatformFailNextAllocations(n) before an operation and disarming it with 0 afterwards.
 * RaisesMemoryException reports whether the wrapped call raised the memory exception, which lets a
 * test go on to check the container's state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pellax/containers.h"
#include "platform/exception.h"
#include "platform/memory.h"
#include "testing/MemoryFailure.h"

namespace {

using testsupport::RaisesMemoryException;

// The entries of an array, with null entries as "<null>".
std::vector<std::string> Entries(const CStringArrayEx& a) {
  std::vector<std::string> out;
  // GetTotalStringNum counts null slots as well, so the loop visits every slot; GetTempString
  // gives null for those slots, and null is mapped to the marker because it cannot be pushed as a
  // std::string.
  for (int i = 0; i < a.GetTotalStringNum(); ++i) {
    LPCSTR s = a.GetTempString(i);
    out.push_back(s ? s : "<null>");
  }
  return out;
}

using V = std::vector<std::string>;


// Every live block is back after each test.
class ContainerTest : public ::testing::Test {
 protected:
  // Taken before the test body runs, so any block a test still holds when it ends shows up as a
  // mismatch in TearDown.
  void SetUp() override { blocks_ = PlatformLiveBlockCount(); }
  void TearDown() override {
    // Disarmed first, because a test that stopped midway could leave failures pending for later
    // allocations.
    PlatformFailNextAllocations(0);
    EXPECT_EQ(PlatformLiveBlockCount(), blocks_);
  }
  // Tests also compare against this directly, for example blocks_ + 1 when the table is the only
  // new block.
  long blocks_ = 0;
};

}  // namespace

TEST_F(ContainerTest, ArrayOperationsTable) {
  // Each case starts from {"a", "b", "c"}.
  struct Case {
    const char* what;
    // A captureless lambda converts to this plain function pointer, which is why the rows can be
    // listed as lambdas.
    void (*op)(CStringArrayEx&);
    V expected;
  } cases[] = {
      {"set inside", [](CStringArrayEx& a) { a.SetString(1, "B"); }, {"a", "B", "c"}},
      {"set past the end grows with nulls", [](CStringArrayEx& a) { a.SetString(5, "f"); },
       {"a", "b", "c", "<null>", "<null>", "f"}},
      {"set null", [](CStringArrayEx& a) { a.SetString(0, nullptr); }, {"<null>", "b", "c"}},
      {"set negative", [](CStringArrayEx& a) { a.SetString(-1, "x"); }, {"a", "b", "c"}},
      {"set from its own text", [](CStringArrayEx& a) { a.SetString(1, a.GetTempString(1)); }, {"a", "b", "c"}},
      {"insert at front", [](CStringArrayEx& a) { a.InsertString(0, "z"); }, {"z", "a", "b", "c"}},
      {"insert at count", [](CStringArrayEx& a) { a.InsertString(3, "d"); }, {"a", "b", "c", "d"}},
      {"insert past count sets", [](CStringArrayEx& a) { a.InsertString(4, "e"); }, {"a", "b", "c", "<null>", "e"}},
      {"insert its own text", [](CStringArrayEx& a) { a.InsertString(0, a.GetTempString(2)); }, {"c", "a", "b", "c"}},
      {"insert negative", [](CStringArrayEx& a) { a.InsertString(-2, "x"); }, {"a", "b", "c"}},
      {"append", [](CStringArrayEx& a) { a.AppendString(nullptr); }, {"a", "b", "c", "<null>"}},
      {"delete middle", [](CStringArrayEx& a) { a.DeleteString(1); }, {"a", "c"}},
      {"delete outside", [](CStringArrayEx& a) { a.DeleteString(3); a.DeleteString(-1); }, {"a", "b", "c"}},
      {"delete last then set it again",
       [](CStringArrayEx& a) {
         // Deleting the last entry drops the count to 2, so setting index 2 afterwards adds at the
         // end instead of replacing an entry.
         a.DeleteString(2);
         a.SetString(2, "C");
       },
       {"a", "b", "C"}},
      {"self assignment",
       [](CStringArrayEx& a) {
         CStringArrayEx& same = a;
         // Assigning through a reference to the same object checks that self-assignment keeps the
         // entries rather than freeing them before copying.
         a = same;
       },
       {"a", "b", "c"}},
      {"empty", [](CStringArrayEx& a) { a.EmptyStringEx(); }, {}},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so each case starts from a new array, whose destructor returns its
    // blocks before the next case.
    CStringArrayEx a;
    for (const char* s : {"a", "b", "c"}) a.AppendString(s);
    c.op(a);
    EXPECT_EQ(Entries(a), c.expected) << c.what;
  }
}

TEST_F(ContainerTest, ArrayReadsCountsAndBoundedCopies) {
  CStringArrayEx a;
  // Setting index 5 on an empty array creates slots 0 to 4 as null entries, so the total is 6
  // while only one entry is non-null.
  a.SetString(5, "hello");
  EXPECT_EQ(a.GetTotalStringNum(), 6);
  EXPECT_EQ(a.GetNonNullStringNum(), 1);
  EXPECT_EQ(a.GetStringLen(5), 5);
  // A null entry and an index past the end both report length 0.
  EXPECT_EQ(a.GetStringLen(0), 0);
  EXPECT_EQ(a.GetStringLen(6), 0);
  EXPECT_EQ(a.GetTempString(-1), nullptr);

  // Eight bytes hold "hello" and its terminator, and the unbounded GetString calls below rely on
  // that.
  char buf[8] = "keep";
  a.GetString(6, buf);  // outside: untouched
  EXPECT_STREQ(buf, "keep");
  a.GetString(0, buf);  // null entry: empty
  EXPECT_STREQ(buf, "");
  a.GetString(5, buf);
  EXPECT_STREQ(buf, "hello");

  // Bounded copies cut with the terminator, never inside a double-byte
  // character of code page 936.
  a.SetString(1, "ab\xC3\xC9\xB9\xC5");  // "ab" and two Chinese characters
  // Each size counts the terminator: size 4 leaves room for three bytes, "ab" and half of the
  // first double-byte character, so that half is dropped and the result stays "ab"; size 6
  // likewise cuts the second character back out.
  struct {
    int size;
    const char* expected;
  } cuts[] = {{1, ""}, {3, "ab"}, {4, "ab"}, {5, "ab\xC3\xC9"}, {6, "ab\xC3\xC9"}, {7, "ab\xC3\xC9\xB9\xC5"}};
  for (const auto& c : cuts) {
    char out[16];
    // Filling with 'x' means a copy that forgot its terminator shows up as trailing characters.
    std::memset(out, 'x', sizeof out);
    a.GetString(1, out, c.size);
    EXPECT_STREQ(out, c.expected) << c.size;
  }
  std::strcpy(buf, "keep");
  // A size of 0 leaves no room even for the terminator, so the buffer keeps its old text.
  a.GetString(1, buf, 0);
  EXPECT_STREQ(buf, "keep");
}

// The table grows to the smallest multiple of 16 slots: an entry that fits
// allocates nothing, the 17th needs a new group.
TEST_F(ContainerTest, ArrayGrowsInGroupsOfSixteenSlots) {
  CStringArrayEx a;
  a.SetString(5, nullptr);
  EXPECT_EQ(PlatformLiveBlockCount(), blocks_ + 1);  // the table only
  // The next allocation is armed to fail, so setting slot 15 passes only if it allocates nothing,
  // which shows slots 6 to 15 were already in the first group.
  PlatformFailNextAllocations(1);
  a.SetString(15, nullptr);  // within the first 16 slots
  PlatformFailNextAllocations(0);
  EXPECT_EQ(a.GetTotalStringNum(), 16);
  PlatformFailNextAllocations(1);
  // The 17th slot needs a second group, and that allocation fails, leaving the count at 16.
  EXPECT_TRUE(RaisesMemoryException([&] { a.AppendString(nullptr); }));
  PlatformFailNextAllocations(0);
  EXPECT_EQ(a.GetTotalStringNum(), 16);
  a.AppendString("17th");
  EXPECT_EQ(a.GetTotalStringNum(), 17);
  // Two blocks: the regrown table and the copy of "17th"; the null entries own no text, and the
  // old table was returned.
  EXPECT_EQ(PlatformLiveBlockCount(), blocks_ + 2);
}

// A failed allocation (the text's copy or the table's growth) raises the
// memory exception and leaves the container as it was, leaking nothing.
TEST_F(ContainerTest, FailedAllocationsLeaveContainersAsTheyWere) {
  struct Op {
    const char* what;
    void (*run)(CStringArrayEx&);
  } ops[] = {
      {"append: the copy fails", [](CStringArrayEx& a) { a.AppendString("new"); }},
      {"append: the growth fails", [](CStringArrayEx& a) { a.AppendString(nullptr); }},
      {"insert: the growth fails", [](CStringArrayEx& a) { a.InsertString(0, nullptr); }},
      {"set far: the growth fails", [](CStringArrayEx& a) { a.SetString(40, nullptr); }},
      {"set inside: the copy fails", [](CStringArrayEx& a) { a.SetString(2, "new"); }},
      {"copy assignment", [](CStringArrayEx& a) { a = CStringArrayEx(); }},
  };
  for (const Op& op : ops) {
    CStringArrayEx a;
    // Sixteen entries fill the first group exactly, so the append and insert rows must grow the
    // table, while "set inside" needs only the text copy.
    for (int i = 0; i < 16; ++i) a.AppendString(std::to_string(i).c_str());
    // Snapshot compared after the failed call, to show nothing was changed.
    V before = Entries(a);
    PlatformFailNextAllocations(1);
    bool threw = RaisesMemoryException([&] { op.run(a); });
    PlatformFailNextAllocations(0);
    // Assigning a fresh empty array never allocates, so the armed failure goes unused and this row
    // is checked by its result instead.
    if (std::string(op.what) == "copy assignment") {
      // Assigning an empty array allocates nothing and empties this one.
      EXPECT_FALSE(threw);
      EXPECT_EQ(a.GetTotalStringNum(), 0);
      continue;
    }
    EXPECT_TRUE(threw) << op.what;
    EXPECT_EQ(Entries(a), before) << op.what;
  }

  CStringArrayEx src, dst;
  src.AppendString("x");
  // dst holds a different entry, so an assignment applied only partly would show; the failed copy
  // must leave "keep" in place.
  dst.AppendString("keep");
  PlatformFailNextAllocations(1);
  EXPECT_TRUE(RaisesMemoryException([&] { dst = src; }));
  PlatformFailNextAllocations(0);
  EXPECT_EQ(Entries(dst), V{"keep"});

  CLongSet set;
  // Sixteen values leave no room in the set's block, so adding 99 must allocate, and that
  // allocation is armed to fail.
  for (int i = 0; i < 16; ++i) set.AddElement(i);
  PlatformFailNextAllocations(1);
  EXPECT_TRUE(RaisesMemoryException([&] { set.AddElement(99); }));
  PlatformFailNextAllocations(1);
  // The copy cannot get its block, so it raises and the source is left as it was.
  EXPECT_TRUE(RaisesMemoryException([&] { CLongSet copy(set); }));
  PlatformFailNextAllocations(0);
  EXPECT_EQ(set.CountAll(), 16);
  EXPECT_EQ(set.ElementInSet(99), 0);
}

TEST_F(ContainerTest, CopiesAreDeepAndKeepNullEntries) {
  CStringArrayEx a;
  a.AppendString("one");
  a.AppendString(nullptr);
  a.AppendString("three");
  CStringArrayEx b(a);
  // Changing the source after copying shows that b kept its own entries, including the null one.
  a.SetString(0, "changed");
  EXPECT_EQ(Entries(b), (V{"one", "<null>", "three"}));
  // Different pointers to the same text show that the copy made its own strings instead of sharing
  // the source's.
  EXPECT_NE(a.GetTempString(2), b.GetTempString(2));
  CStringArrayEx c;
  c.AppendString("old");
  // c held an entry before, so assignment must replace it, not append to it.
  c = b;
  EXPECT_EQ(Entries(c), Entries(b));

  CLongSet s;
  s.AddElement(1);
  s.AddElement(2);
  CLongSet t(s);
  s.DeleteElement(1);
  CLongSet u;
  u = t;
  t.AddElement(3);
  // Counts of 1, 3 and 2 show that s, t and u each changed independently after being copied.
  EXPECT_EQ(s.CountAll(), 1);
  EXPECT_EQ(t.CountAll(), 3);
  EXPECT_EQ(u.CountAll(), 2);
  CLongSet& same = u;
  u = same;  // self-assignment keeps the values
  // GetElement(1) is the second value added, 2, so the order survives self-assignment as well as
  // the values.
  EXPECT_EQ(u.GetElement(1), 2);
}

TEST_F(ContainerTest, QueueIsFirstInFirstOut) {
  CStringQueue q;
  q.InsertNewString("first");
  q.InsertNewString("second");
  q.InsertNewString(nullptr);
  EXPECT_EQ(q.GetTotalNum(), 3);
  // The current string is the front of the queue, "first", so its length is 5; indexes count from
  // the front, so index 1 is "second".
  EXPECT_EQ(q.GetCurrentStringLen(), 5);
  EXPECT_STREQ(q.GetTempString(1), "second");
  EXPECT_EQ(q.GetStringLen(1), 6);
  char buf[16];
  q.GetString(1, buf);
  EXPECT_STREQ(buf, "second");
  // The size 4 counts the terminator, so three characters are copied.
  q.GetCurrentString(buf, 4);
  EXPECT_STREQ(buf, "fir");

  // Copied before anything is extracted, so it still holds all three entries at the end.
  CStringQueue copy(q);
  q.ExtractString(nullptr);  // a null destination still removes the front
  EXPECT_EQ(q.GetTotalNum(), 2);
  // Size 3 leaves room for two characters of "second".
  q.ExtractString(buf, 3);
  EXPECT_STREQ(buf, "se");
  q.ExtractString(buf);  // a null entry reads as empty
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(q.GetTotalNum(), 0);
  q.ExtractString(buf);  // empty queue: nothing
  EXPECT_EQ(copy.GetTotalNum(), 3);
  copy.GetCurrentString(buf);
  EXPECT_STREQ(buf, "first");
  CStringQueue assigned;
  assigned = copy;
  EXPECT_EQ(assigned.GetTotalNum(), 3);
}

TEST_F(ContainerTest, LongSetKeepsDistinctValuesInInsertionOrder) {
  CLongSet s;
  EXPECT_EQ(PlatformLiveBlockCount(), blocks_);  // no block until a value comes
  // The repeated 5 and -3 are ignored, leaving 5, -3 and 7 in the order they were first added.
  for (LONG v : {5, -3, 5, 7, -3}) s.AddElement(v);
  EXPECT_EQ(s.CountAll(), 3);
  EXPECT_EQ(s.GetElement(0), 5);
  EXPECT_EQ(s.GetElement(1), -3);
  EXPECT_EQ(s.GetElement(2), 7);
  // Indexes outside 0 to 2 read as 0, which cannot be told apart from a stored 0.
  EXPECT_EQ(s.GetElement(3), 0);
  EXPECT_EQ(s.GetElement(-1), 0);
  // DeleteElement returns 1 when the value was present and 0 when it was not.
  EXPECT_EQ(s.DeleteElement(-3), 1);
  EXPECT_EQ(s.DeleteElement(-3), 0);
  EXPECT_EQ(s.GetElement(1), 7);  // order kept
  EXPECT_EQ(s.ElementInSet(7), 1);
  // After the delete the set holds 5 and 7, so forty more values bring the count to 42, with 139
  // last.
  for (LONG v = 100; v < 140; ++v) s.AddElement(v);  // grows past 16 and 32
  EXPECT_EQ(s.CountAll(), 42);
  EXPECT_EQ(s.GetElement(41), 139);
  // Still one block: each growth replaced the set's block instead of adding another.
  EXPECT_EQ(PlatformLiveBlockCount(), blocks_ + 1);
  s.ClearAll();
  EXPECT_EQ(s.CountAll(), 0);
  EXPECT_EQ(PlatformLiveBlockCount(), blocks_ + 1);  // the block is kept
  // After clearing, 48 values fit without growing.
  PlatformFailNextAllocations(1);
  // With one failure armed, 48 additions succeed only if the kept block already holds 48, so
  // growing for 42 values gave three groups of 16.
  for (LONG v = 0; v < 48; ++v) s.AddElement(v);
  PlatformFailNextAllocations(0);
  EXPECT_EQ(s.CountAll(), 48);
}
