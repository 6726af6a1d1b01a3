// The undo store: the stored form of a record, the size limit, eviction of
// the oldest records, dropped redo records and the save point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "kesmo/UndoBuffer.h"
#include "platform/exception.h"
#include "platform/memory.h"

namespace {

tagVkCode Cell(int seed) {
  tagVkCode c;
  std::memset(static_cast<void*>(&c), 0, sizeof(c));
  c.Type = VKCODE_MONGOLIAN;
  c.SubType = static_cast<BYTE>(seed & 3);
  c.Code = static_cast<WORD>(0x1820 + seed);
  c.VaryCode = static_cast<WORD>(0xB040 + 3 * seed);
  c.Kind = VKKIND_MONGOLIAN;
  c.Script = static_cast<BYTE>(seed % 4);
  c.WordClass = VKWORD_LETTER;
  c.Property = 0x01020304u + static_cast<DWORD>(seed);
  c.Attribute = static_cast<WORD>(seed & 1);
  return c;
}

tagVkCode* Cells(int n, int seed) {
  if (n <= 0) return nullptr;
  auto* cells = new tagVkCode[n]();
  for (int i = 0; i < n; ++i) cells[i] = Cell(seed + i);
  return cells;
}

// A record whose numbers and cells all follow from `id`.
CUndoRecord MakeRecord(int id, int n1, int m1, int n2, int m2, BOOL modifiedBefore = TRUE) {
  CUndoRecord r;
  r.m_bModifiedBefore = modifiedBefore;
  r.m_nOp = id % 10;
  r.m_nDeletePos = id;
  r.m_nDeleteCount = n1 + 1;
  r.m_nInsertPos = id + 2;
  r.m_nInsertCount = m2;
  r.m_OuterRange.m_nPosition = 10 * id;
  r.m_OuterRange.SetOldCodes(Cells(n1, id), n1);
  r.m_OuterRange.SetNewCodes(Cells(m1, id + 100), m1);
  r.m_WordRange.m_nPosition = 10 * id + 1;
  r.m_WordRange.SetOldCodes(Cells(n2, id + 200), n2);
  r.m_WordRange.SetNewCodes(Cells(m2, id + 300), m2);
  return r;
}

bool SameCells(const tagVkCode* a, const tagVkCode* b, int n) {
  if (n == 0) return a == nullptr && b == nullptr;
  return a != nullptr && b != nullptr && std::memcmp(a, b, static_cast<size_t>(n) * sizeof(tagVkCode)) == 0;
}

void ExpectSameRange(const CUndoRange& a, const CUndoRange& b) {
  EXPECT_EQ(a.m_nPosition, b.m_nPosition);
  ASSERT_EQ(a.m_nOldCount, b.m_nOldCount);
  ASSERT_EQ(a.m_nNewCount, b.m_nNewCount);
  EXPECT_TRUE(SameCells(a.m_pOldCodes, b.m_pOldCodes, a.m_nOldCount));
  EXPECT_TRUE(SameCells(a.m_pNewCodes, b.m_pNewCodes, a.m_nNewCount));
}

// Everything but the modified-before flag, which the save point rewrites.
void ExpectSameRecord(const CUndoRecord& a, const CUndoRecord& b) {
  EXPECT_EQ(a.m_nOp, b.m_nOp);
  EXPECT_EQ(a.m_nDeletePos, b.m_nDeletePos);
  EXPECT_EQ(a.m_nDeleteCount, b.m_nDeleteCount);
  EXPECT_EQ(a.m_nInsertPos, b.m_nInsertPos);
  EXPECT_EQ(a.m_nInsertCount, b.m_nInsertCount);
  ExpectSameRange(a.m_OuterRange, b.m_OuterRange);
  ExpectSameRange(a.m_WordRange, b.m_WordRange);
}

std::vector<BYTE> StoredBytes(const CUndoBuffer& store, int index) {
  std::vector<BYTE> bytes;
  store.GetStoredBytes(index, index + 1, bytes);
  return bytes;
}

void AppendLE(std::vector<BYTE>& v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<BYTE>(x >> (8 * i)));
}

void AppendCell(std::vector<BYTE>& v, const tagVkCode& c) {
  v.push_back(c.Type);
  v.push_back(c.SubType);
  AppendLE(v, c.Code, 2);
  AppendLE(v, c.VaryCode, 2);
  v.push_back(c.Kind);
  v.push_back(c.Script);
  v.push_back(c.WordClass);
  AppendLE(v, c.Property, 4);
  v.push_back(c.Reserved[0]);
  v.push_back(c.Reserved[1]);
  AppendLE(v, c.Attribute, 2);
}

}  // namespace

TEST(UndoRecordForm, StoredFieldByFieldLittleEndian) {
  CUndoBuffer store;
  CUndoRecord r = MakeRecord(3, 1, 0, 1, 2, TRUE);
  r.m_nOp = 0x109;  // only the low byte is kept
  r.m_nDeletePos = 0x01020304;
  r.m_nInsertPos = 70000;
  ASSERT_TRUE(store.Push(r));

  std::vector<BYTE> expected;
  AppendLE(expected, 1, 4);
  AppendLE(expected, 0x09, 4);
  AppendLE(expected, 0x01020304, 4);
  AppendLE(expected, 2, 4);
  AppendLE(expected, 70000, 4);
  AppendLE(expected, 2, 4);
  AppendLE(expected, 30, 4);  // outer range
  AppendLE(expected, 1, 4);
  AppendLE(expected, 0, 4);
  AppendCell(expected, r.m_OuterRange.m_pOldCodes[0]);
  AppendLE(expected, 31, 4);  // word range
  AppendLE(expected, 1, 4);
  AppendLE(expected, 2, 4);
  AppendCell(expected, r.m_WordRange.m_pOldCodes[0]);
  AppendCell(expected, r.m_WordRange.m_pNewCodes[0]);
  AppendCell(expected, r.m_WordRange.m_pNewCodes[1]);
  ASSERT_EQ(expected.size(), CUndoBuffer::GetRecordSize(1, 0, 1, 2));
  EXPECT_EQ(StoredBytes(store, 0), expected);

  CUndoRecord back;
  ASSERT_EQ(store.Read(0, back), 1);
  EXPECT_TRUE(back.m_bModifiedBefore);
  r.m_nOp = 9;
  ExpectSameRecord(back, r);
}

TEST(UndoRecordForm, SizeAndTheLimitOfTheBlock) {
  struct Case {
    int n1, m1, n2, m2;
    uint64_t size;
    bool fits;
  };
  // 48 + 17k: the largest record that fits has 61,678 cells (1,048,574
  // bytes); no record has exactly 1,048,576 bytes.
  const Case cases[] = {
      {0, 0, 0, 0, 48, true},
      {1, 0, 0, 0, 65, true},
      {0, 0, 3, 4, 48 + 17 * 7, true},
      {0, 0, 0, 61678, 1048574, true},
      {20000, 0, 20000, 21678, 1048574, true},
      {0, 61678, 0, 0, 1048574, true},
      {0, 0, 0, 61679, 1048591, false},
      {30000, 1, 30000, 1678, 1048591, false},
  };
  CUndoBuffer store;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n1 << " " << c.m1 << " " << c.n2 << " " << c.m2);
    EXPECT_EQ(CUndoBuffer::GetRecordSize(c.n1, c.m1, c.n2, c.m2), c.size);
    CUndoRecord r = MakeRecord(1, c.n1, c.m1, c.n2, c.m2);
    uint64_t size = 0;
    EXPECT_EQ(store.CanHold(r, size), c.fits ? TRUE : FALSE);
    EXPECT_EQ(size, c.size);
  }
  // Counts near the int limit do not wrap around.
  EXPECT_EQ(CUndoBuffer::GetRecordSize(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX),
            48 + 17 * 4 * uint64_t{INT32_MAX});
}

TEST(UndoBuffer, LargestRecordFitsAndOneCellMoreEmptiesTheStore) {
  CUndoBuffer store;
  ASSERT_TRUE(store.Push(MakeRecord(1, 1, 0, 0, 1)));
  CUndoRecord largest = MakeRecord(2, 0, 0, 30839, 30839);
  ASSERT_TRUE(store.Push(largest));
  // The small record had to go to make room.
  EXPECT_EQ(store.GetRecordCount(), 1);
  EXPECT_EQ(store.GetCurrent(), 1);
  EXPECT_EQ(store.GetUsedSize(), 1048574u);
  CUndoRecord back;
  ASSERT_EQ(store.Read(0, back), 1);
  ExpectSameRecord(back, largest);

  EXPECT_FALSE(store.Push(MakeRecord(3, 0, 0, 30840, 30839)));
  EXPECT_EQ(store.GetRecordCount(), 0);
  EXPECT_FALSE(store.HasUndo());
  EXPECT_FALSE(store.HasRedo());
  EXPECT_EQ(store.GetUsedSize(), 0u);
  EXPECT_EQ(store.GetBlockSize(), CUndoBuffer::kBlockSize);
  // The fresh block takes records again.
  EXPECT_TRUE(store.Push(MakeRecord(4, 0, 0, 1, 1)));
  EXPECT_EQ(store.GetRecordCount(), 1);
}

TEST(UndoBuffer, FullBlockDropsTheOldestRecordsAndKeepsTheRestInOrder) {
  // 6,000 cells: 102,048 bytes, so ten records fill the block.
  CUndoBuffer store;
  std::vector<CUndoRecord> pushed;
  for (int id = 0; id < 13; ++id) {
    pushed.push_back(MakeRecord(id, 0, 0, 3000, 3000));
    ASSERT_TRUE(store.Push(pushed.back()));
  }
  ASSERT_EQ(store.GetRecordCount(), 10);
  EXPECT_EQ(store.GetCurrent(), 10);
  EXPECT_EQ(store.GetUsedSize(), 10u * 102048u);
  for (int i = 0; i < 10; ++i) {
    CUndoRecord back;
    ASSERT_EQ(store.Read(i, back), 1);
    ExpectSameRecord(back, pushed[static_cast<size_t>(i) + 3]);
  }

  // One large record drops as many old ones as it needs.
  CUndoRecord big = MakeRecord(50, 0, 0, 20000, 20000);  // 680,048 bytes
  ASSERT_TRUE(store.Push(big));
  ASSERT_EQ(store.GetRecordCount(), 4);  // 3 x 102,048 + 680,048 fits; 4 would not
  CUndoRecord back;
  ASSERT_EQ(store.Read(0, back), 1);
  ExpectSameRecord(back, pushed[10]);
  ASSERT_EQ(store.Read(3, back), 1);
  ExpectSameRecord(back, big);
}

// One push that must drop many old records drops them with one move; the
// store ends exactly as dropping them one by one leaves it: the same records
// at the same offsets, byte for byte, with the same indexes.
TEST(UndoBuffer, DroppingManyRecordsAtOnceKeepsTheBytesOfDroppingThemOneByOne) {
  std::mt19937 rng(7);
  CUndoBuffer batched, single;
  auto same = [&](int step) {
    ASSERT_EQ(batched.GetRecordCount(), single.GetRecordCount()) << step;
    ASSERT_EQ(batched.GetCurrent(), single.GetCurrent()) << step;
    for (int i = 0; i <= batched.GetRecordCount(); ++i)
      ASSERT_EQ(batched.GetRecordOffset(i), single.GetRecordOffset(i)) << step;
    std::vector<BYTE> a, b;
    batched.GetStoredBytes(0, batched.GetRecordCount(), a);
    single.GetStoredBytes(0, single.GetRecordCount(), b);
    ASSERT_EQ(a.size(), batched.GetUsedSize()) << step;
    ASSERT_TRUE(a == b) << step;
  };
  int manyAtOnce = 0, exactFits = 0;
  for (int step = 0; step < 10000; ++step) {
    const int what = static_cast<int>(rng() % 1000);
    if (what < 5) {  // undo a few, or save
      const int back = std::max(0, batched.GetCurrent() - static_cast<int>(rng() % 4));
      batched.SetCurrent(back);
      single.SetCurrent(back);
      if (what == 0) {
        batched.MarkSavePoint();
        single.MarkSavePoint();
      }
      continue;
    }
    // Keystrokes mostly; now and then a paste of up to most of the block.
    const bool paste = what < 9;
    int n2 = paste ? static_cast<int>(rng() % 20000) : static_cast<int>(rng() % 6);
    int m2 = paste ? static_cast<int>(rng() % 20000) : 1 + static_cast<int>(rng() % 6);
    const int end = batched.GetCurrent();
    const int keep = 5 + 17 * static_cast<int>(rng() % 6);
    if (paste && rng() % 2 && keep <= end) {
      // A paste that fills the block exactly once all but `keep` records are
      // gone (every record is 14 bytes more than a multiple of 17, and so is
      // the block with 6 of them).
      const uint64_t kept = batched.GetRecordOffset(end) - batched.GetRecordOffset(end - keep);
      const int cells = static_cast<int>((CUndoBuffer::kBlockSize - kept - CUndoBuffer::kHeaderSize) / 17);
      ASSERT_EQ(kept + CUndoBuffer::GetRecordSize(0, 0, cells, 0), CUndoBuffer::kBlockSize);
      n2 = cells / 2;
      m2 = cells - n2;
      ++exactFits;
    }
    CUndoRecord record = MakeRecord(step, 0, 0, n2, m2, step % 2);
    const uint64_t size = CUndoBuffer::GetRecordSize(0, 0, n2, m2);
    const int records = batched.GetRecordCount();
    // The one-by-one store drops its oldest records itself first.
    while (single.GetCurrent() > 0 && single.GetRecordOffset(single.GetCurrent()) + size > CUndoBuffer::kBlockSize)
      single.RemoveOldest();
    ASSERT_TRUE(batched.Push(record));
    ASSERT_TRUE(single.Push(record));
    if (batched.GetRecordCount() + 100 < records) ++manyAtOnce;
    if (paste || step % 500 == 0) {
      ASSERT_NO_FATAL_FAILURE(same(step));
    }
  }
  same(-1);
  EXPECT_GT(manyAtOnce, 5) << exactFits;
  EXPECT_GT(exactFits, 5) << manyAtOnce;
}

// The block is a ring: once records have been dropped, a record may run over
// the block's end and on at its beginning.  Records are placed so that one
// runs over the end inside each of its parts (the modified-before flag, the
// numbers, a range's numbers, a cell); each reads back whole, has the stored
// form it has alone in a store, takes the save point's flag and goes when
// its turn comes, as every record around it does.
TEST(UndoBuffer, ARecordRunningOverTheEndOfTheBlockIsWhole) {
  const uint64_t kBlock = CUndoBuffer::kBlockSize;
  const uint64_t kSmallest = CUndoBuffer::GetRecordSize(0, 0, 0, 0);
  struct Case {
    const char* part;
    uint64_t before;  // the record's bytes before the block's end
  };
  const Case cases[] = {
      {"modified-before flag", 2},
      {"numbers", 13},
      {"outer range's numbers", 24 + 5},
      {"an outer cell", 36 + 17 + 9},
      {"word range's numbers", 36 + 2 * 17 + 11},
      {"a word cell", 36 + 2 * 17 + 12 + 3 * 17 + 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    CUndoBuffer store;
    std::vector<CUndoRecord> pushed;
    uint64_t end = 0;  // the bytes pushed so far: where the next record starts
    auto push = [&](CUndoRecord r) {
      end += CUndoBuffer::GetRecordSize(r.m_OuterRange.m_nOldCount, r.m_OuterRange.m_nNewCount,
                                        r.m_WordRange.m_nOldCount, r.m_WordRange.m_nNewCount);
      ASSERT_TRUE(store.Push(r));
      pushed.push_back(std::move(r));
    };
    // Records of 48 + 17 k bytes up to where the record under test starts,
    // c.before bytes short of the end of the block, the second time round.
    const uint64_t target = 2 * kBlock - c.before;
    int id = 0;
    while (end < target) {
      const uint64_t gap = target - end;
      // The last record fills the gap; the ones before leave it a size of
      // 48 + 17 k of at least 48 bytes.
      int cells = 100;
      if (gap <= kSmallest + 17 * 200 && (gap - kSmallest) % 17 == 0) cells = static_cast<int>((gap - kSmallest) / 17);
      else if (gap < kSmallest + 17 * 200) cells = 0;
      ASSERT_NO_FATAL_FAILURE(push(MakeRecord(id++, 0, 0, cells / 2, cells - cells / 2)));
    }
    ASSERT_EQ(end, target);
    CUndoRecord across = MakeRecord(9000, 1, 1, 3, 4, FALSE);
    ASSERT_NO_FATAL_FAILURE(push(across));
    ASSERT_NO_FATAL_FAILURE(push(MakeRecord(9001, 0, 1, 2, 2)));
    const int index = store.GetRecordCount() - 2;

    CUndoBuffer alone;
    ASSERT_TRUE(alone.Push(across));
    EXPECT_EQ(StoredBytes(store, index), StoredBytes(alone, 0));
    const size_t first = pushed.size() - static_cast<size_t>(store.GetRecordCount());
    for (int i = 0; i < store.GetRecordCount(); ++i) {
      CUndoRecord back;
      ASSERT_EQ(store.Read(i, back), 1) << i;
      ExpectSameRecord(back, pushed[first + static_cast<size_t>(i)]);
    }
    CUndoRecord back;
    ASSERT_EQ(store.Read(index, back), 1);
    EXPECT_FALSE(back.m_bModifiedBefore);

    // The save point at the record across the end, then at the one behind it.
    for (int saved : {index, index + 1}) {
      store.SetCurrent(saved);
      store.MarkSavePoint();
      for (int i = index - 1; i <= index + 1; ++i) {
        ASSERT_EQ(store.Read(i, back), 1);
        EXPECT_EQ(back.m_bModifiedBefore, i != saved) << saved << " " << i;
      }
    }
    store.SetCurrent(store.GetRecordCount());

    // Records behind it until it is the oldest, then dropped: the one
    // behind it is the oldest then, at the start of the stored bytes.
    while (store.Read(0, back) == 1 && back.m_nDeletePos != 9000)
      ASSERT_NO_FATAL_FAILURE(push(MakeRecord(id++, 0, 0, 100, 100)));
    store.RemoveOldest();
    ASSERT_EQ(store.Read(0, back), 1);
    EXPECT_EQ(back.m_nDeletePos, 9001);
    EXPECT_EQ(store.GetRecordOffset(0), 0u);
    EXPECT_LE(store.GetUsedSize(), kBlock);
  }
}

TEST(UndoBuffer, NewRecordDropsTheRedoRecords) {
  CUndoBuffer store;
  for (int id = 0; id < 3; ++id) store.Push(MakeRecord(id, 0, 0, 1, 2));
  store.SetCurrent(1);  // two records undone
  EXPECT_TRUE(store.HasRedo());
  CUndoRecord fresh = MakeRecord(9, 1, 0, 0, 1);
  ASSERT_TRUE(store.Push(fresh));
  EXPECT_EQ(store.GetRecordCount(), 2);
  EXPECT_EQ(store.GetCurrent(), 2);
  EXPECT_FALSE(store.HasRedo());
  EXPECT_EQ(store.GetUsedSize(), CUndoBuffer::GetRecordSize(0, 0, 1, 2) + CUndoBuffer::GetRecordSize(1, 0, 0, 1));
  CUndoRecord back;
  ASSERT_EQ(store.Read(1, back), 1);
  ExpectSameRecord(back, fresh);
  EXPECT_EQ(store.Read(2, back), 0);
}

TEST(UndoBuffer, OnlyAnAppliedRecordIsDroppedAsOldest) {
  CUndoBuffer store;
  store.Push(MakeRecord(0, 0, 0, 0, 1));
  store.Push(MakeRecord(1, 0, 0, 0, 2));
  store.SetCurrent(0);
  store.RemoveOldest();
  EXPECT_EQ(store.GetRecordCount(), 2);
  store.SetCurrent(1);
  store.RemoveOldest();
  EXPECT_EQ(store.GetRecordCount(), 1);
  EXPECT_EQ(store.GetCurrent(), 0);
  EXPECT_EQ(store.GetRecordOffset(0), 0u);
  CUndoRecord back;
  ASSERT_EQ(store.Read(0, back), 1);
  ExpectSameRecord(back, MakeRecord(1, 0, 0, 0, 2));
}

TEST(UndoBuffer, RefusesWhatItDoesNotHold) {
  CUndoBuffer store;
  store.Push(MakeRecord(0, 0, 0, 1, 1));
  CUndoRecord r = MakeRecord(5, 1, 1, 1, 1);
  for (int index : {-1, 1, 100}) {
    EXPECT_EQ(store.Read(index, r), 0) << index;
    EXPECT_EQ(r.m_nDeletePos, 0);
    EXPECT_FALSE(r.m_WordRange.HasContent());
  }
  store.SetCurrent(5);
  EXPECT_EQ(store.GetCurrent(), 1);
  store.SetCurrent(-2);
  EXPECT_EQ(store.GetCurrent(), 0);

  // Malformed records are never stored.
  CUndoRecord negative;
  negative.m_WordRange.m_nNewCount = -1;
  CUndoRecord missingCells;
  missingCells.m_OuterRange.m_nOldCount = 2;
  uint64_t size = 0;
  EXPECT_FALSE(store.CanHold(negative, size));
  EXPECT_FALSE(store.CanHold(missingCells, size));
  EXPECT_FALSE(store.Push(missingCells));
  EXPECT_EQ(store.GetRecordCount(), 0);
}

TEST(UndoBuffer, BlockAllocationFailureThrowsMemoryException) {
  long before = PlatformLiveBlockCount();
  PlatformFailNextAllocations(1);
  bool thrown = false;
  try {
    CUndoBuffer store;
  } catch (CMemoryException* e) {
    thrown = true;
    e->Delete();
  }
  PlatformFailNextAllocations(0);
  EXPECT_TRUE(thrown);
  {
    CUndoBuffer store;
    store.Push(MakeRecord(0, 0, 0, 1, 1));
    EXPECT_EQ(PlatformLiveBlockCount(), before + 1);
    PlatformFailNextAllocations(1);
    bool resetThrew = false;
    try {
      store.Reset();
    } catch (CMemoryException* e) {
      resetThrew = true;
      e->Delete();
    }
    PlatformFailNextAllocations(0);
    EXPECT_TRUE(resetThrew);
    EXPECT_EQ(store.GetRecordCount(), 0);
    // Without a block the next record gets a fresh one.
    EXPECT_TRUE(store.Push(MakeRecord(1, 0, 0, 1, 1)));
  }
  EXPECT_EQ(PlatformLiveBlockCount(), before);
}

TEST(UndoRange, CopySwapAndClear) {
  CUndoRange a;
  a.m_nPosition = 4;
  a.SetOldCodes(Cells(2, 1), 2);
  a.SetNewCodes(Cells(3, 7), 3);
  CUndoRange b = a;
  ASSERT_NE(b.m_pOldCodes, a.m_pOldCodes);
  ExpectSameRange(a, b);
  b.Swap();
  EXPECT_EQ(b.m_nOldCount, 3);
  EXPECT_EQ(b.m_nNewCount, 2);
  EXPECT_TRUE(SameCells(b.m_pOldCodes, a.m_pNewCodes, 3));
  EXPECT_TRUE(SameCells(b.m_pNewCodes, a.m_pOldCodes, 2));
  b = a;
  ExpectSameRange(a, b);
  b.Clear();
  EXPECT_FALSE(b.HasContent());
  EXPECT_EQ(b.m_pOldCodes, nullptr);
  CUndoRange onlyNew;
  onlyNew.SetNewCodes(Cells(1, 0), 1);
  EXPECT_TRUE(onlyNew.HasContent());
}

// ---- Save point -------------------------------------------------------------------

namespace {

// The document's side of the modified flag, as its undo, redo, edit and save
// drive the store.
struct FlagDriver {
  CUndoBuffer store;
  BOOL modified = FALSE;
  int next = 0;

  void Edit() {
    store.Push(MakeRecord(next++, 0, 0, 1, 1, modified));
    modified = TRUE;
  }
  void Undo() {
    if (!store.HasUndo()) return;
    CUndoRecord r;
    ASSERT_EQ(store.Read(store.GetCurrent() - 1, r), 1);
    store.SetCurrent(store.GetCurrent() - 1);
    modified = r.m_bModifiedBefore;
  }
  void Redo() {
    if (!store.HasRedo()) return;
    store.SetCurrent(store.GetCurrent() + 1);
    modified = TRUE;
  }
  void Save() {
    store.MarkSavePoint();
    modified = FALSE;
  }
  // E edit, U undo, R redo, S save; the modified flag after each step.
  std::string Run(const std::string& script) {
    std::string flags;
    for (char c : script) {
      if (c == 'E') Edit();
      if (c == 'U') Undo();
      if (c == 'R') Redo();
      if (c == 'S') Save();
      flags += modified ? '1' : '0';
    }
    return flags;
  }
};

}  // namespace

TEST(UndoSavePoint, ModifiedFlagFollowsTheSavedText) {
  struct Case {
    const char* script;
    const char* flags;
  };
  const Case cases[] = {
      {"SEU", "010"},                  // save, edit, undo: back at the saved text
      {"EEUUSRU", "1110010"},          // undo twice, save, redo, undo
      {"EEURU", "11111"},              // a redo marks modified
      {"EESUR", "11011"},              // undo away from the save and redo onto it
      {"EEESUUURRR", "1110111111"},    // the saved text is the newest
      {"EEEUUSUSRRU", "11111010111"},  // each save rewrites every record's flag
      {"UR", "00"},                    // nothing to undo or redo
      {"EESUE", "11011"},              // a new edit after the undo
  };
  for (const Case& c : cases) {
    FlagDriver d;
    EXPECT_EQ(d.Run(c.script), c.flags) << c.script;
  }
}

TEST(UndoSavePoint, SaveAfterUndoingMarksTheRecordsAboveAsModified) {
  // Edits A, B, C; undo twice; save; undo A; save; redo A; redo B; undo B:
  // the text is A applied, not the saved (empty) one.
  FlagDriver d;
  d.Run("EEEUUSUS");
  EXPECT_EQ(d.store.GetCurrent(), 0);
  d.Run("RRU");
  EXPECT_EQ(d.store.GetCurrent(), 1);
  EXPECT_TRUE(d.modified);
}

// Random edits (some large enough to evict), undos, redos and saves against a
// model of the store: the records, their order and their flags stay as the
// model says, and the flag reads unmodified only at the saved text.
TEST(UndoBuffer, RandomOperationsFollowAModel) {
  struct Rec {
    int id, n1, m1, n2, m2;
    BOOL flag;
    uint64_t size;
  };
  std::mt19937 rng(20261215);
  CUndoBuffer store;
  std::vector<Rec> model;
  int current = 0;
  int saved = 0;  // the state index of the saved text, -1 when none is left
  BOOL modified = FALSE;
  uint64_t used = 0;
  int evictions = 0, emptied = 0, saves = 0;

  for (int step = 0; step < 3000; ++step) {
    int what = static_cast<int>(rng() % 10);
    if (what < 5) {
      int big = rng() % 20 == 0;
      int scale = big ? 40000 : 20;
      Rec r{step, static_cast<int>(rng() % scale), static_cast<int>(rng() % 3),
            static_cast<int>(rng() % scale), static_cast<int>(rng() % scale), modified, 0};
      if (rng() % 200 == 0) r.n2 = 61679;  // too large for the block
      r.size = CUndoBuffer::GetRecordSize(r.n1, r.m1, r.n2, r.m2);
      BOOL stored = store.Push(MakeRecord(r.id, r.n1, r.m1, r.n2, r.m2, modified));
      modified = TRUE;
      if (r.size > CUndoBuffer::kBlockSize) {
        ASSERT_FALSE(stored);
        model.clear();
        ++emptied;
        current = 0;
        used = 0;
        saved = -1;
      } else {
        ASSERT_TRUE(stored);
        for (size_t i = static_cast<size_t>(current); i < model.size(); ++i) used -= model[i].size;
        model.resize(static_cast<size_t>(current));
        if (saved > current) saved = -1;
        while (used + r.size > CUndoBuffer::kBlockSize) {
          used -= model.front().size;
          model.erase(model.begin());
          ++evictions;
          --current;
          saved = saved > 0 ? saved - 1 : -1;
        }
        model.push_back(r);
        used += r.size;
        ++current;
      }
    } else if (what < 7) {
      if (current > 0) {
        CUndoRecord back;
        ASSERT_EQ(store.Read(current - 1, back), 1);
        --current;
        store.SetCurrent(current);
        modified = back.m_bModifiedBefore;
        ASSERT_EQ(modified, model[static_cast<size_t>(current)].flag);
      }
    } else if (what < 9) {
      if (current < static_cast<int>(model.size())) {
        ++current;
        store.SetCurrent(current);
        modified = TRUE;
      }
    } else {
      store.MarkSavePoint();
      ++saves;
      modified = FALSE;
      saved = current;
      for (size_t i = 0; i < model.size(); ++i) model[i].flag = static_cast<int>(i) != current;
    }

    ASSERT_EQ(store.GetRecordCount(), static_cast<int>(model.size())) << step;
    ASSERT_EQ(store.GetCurrent(), current) << step;
    ASSERT_EQ(store.GetUsedSize(), used) << step;
    if (!modified) {
      ASSERT_EQ(current, saved) << step;
    }
    if (step % 50 == 0 || what >= 9) {
      for (size_t i = 0; i < model.size(); ++i) {
        CUndoRecord back;
        ASSERT_EQ(store.Read(static_cast<int>(i), back), 1);
        const Rec& m = model[i];
        ASSERT_EQ(back.m_nDeletePos, m.id);
        ASSERT_EQ(back.m_bModifiedBefore, m.flag) << step << " " << i;
        ASSERT_EQ(back.m_WordRange.m_nNewCount, m.m2);
      }
    }
  }
  // The run went through every path.
  EXPECT_GT(evictions, 10);
  EXPECT_GT(emptied, 0);
  EXPECT_GT(saves, 10);
}
