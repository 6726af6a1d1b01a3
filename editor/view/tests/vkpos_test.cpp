/*
 * Tests CVkPos, a line and column pair: construction, copying, Clear and Set, ordering by line and
 * then column, creation through its runtime class, and archive round trips. Serialize is expected
 * to store the line and then the column as four little-endian bytes each. When loading, a short
 * archive must throw end-of-file and leave the position unchanged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kesmo/VkPos.h"
#include "platform/exception.h"
#include "platform/file.h"

TEST(VkPos, ConstructionAndComparisons) {
  CVkPos a;
  EXPECT_EQ(a.Line, 0);
  EXPECT_EQ(a.Column, 0);
  CVkPos b(2, 5);
  CVkPos c(b);
  EXPECT_TRUE(c == b);
  a = b;
  EXPECT_TRUE(a == b);
  a.Clear();
  EXPECT_TRUE(a == CVkPos(0, 0));
  a.Set(3, 1);
  EXPECT_TRUE(a == CVkPos(3, 1));

  // Line first, then column.
  struct Case {
    CVkPos x, y;
    bool less, equal;
  } cases[] = {
      {{1, 9}, {2, 0}, true, false}, {{2, 0}, {1, 9}, false, false}, {{2, 3}, {2, 4}, true, false},
      {{2, 4}, {2, 3}, false, false}, {{2, 4}, {2, 4}, false, true}, {{-1, 0}, {0, -5}, true, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.x < k.y, k.less) << k.x.Line << "," << k.x.Column;
    EXPECT_EQ(k.x == k.y, k.equal);
    EXPECT_EQ(k.x >= k.y, !k.less);
    EXPECT_EQ(k.x > k.y, !k.less && !k.equal);
  }
}

TEST(VkPos, IsMadeByDynamicCreation) {
  CRuntimeClass* cls = RUNTIME_CLASS(CVkPos);
  // 0xFFFF is the schema MFC gives a class that is dynamically creatable but not versioned for
  // serializing.
  EXPECT_EQ(cls->m_wSchema, 0xFFFFu);
  std::unique_ptr<CObject> made(cls->CreateObject());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CVkPos)));
  EXPECT_TRUE(*static_cast<CVkPos*>(made.get()) == CVkPos(0, 0));
}

TEST(VkPos, SerializeWritesLineThenColumnAndReadsThemBack) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    CVkPos p(3, 7);
    p.Serialize(ar);
    CVkPos n(-2, 0x01020304);
    n.Serialize(ar);
    ar.Close();
  }
  std::string bytes(reinterpret_cast<const char*>(f.GetData()), static_cast<size_t>(f.GetLength()));
  // Tracing the bytes: 3 is stored as 03 00 00 00, -2 as FE FF FF FF, and 0x01020304 as 04 03 02
  // 01.
  EXPECT_EQ(bytes, std::string("\x03\0\0\0\x07\0\0\0\xFE\xFF\xFF\xFF\x04\x03\x02\x01", 16));

  f.SeekToBegin();
  CArchive ar(&f, CArchive::load);
  CVkPos p, n;
  p.Serialize(ar);
  n.Serialize(ar);
  EXPECT_TRUE(p == CVkPos(3, 7));
  EXPECT_TRUE(n == CVkPos(-2, 0x01020304));
}

TEST(VkPos, AShortArchiveThrowsEndOfFileAndLeavesThePosition) {
  // Lengths 4 and 7 hold a whole line but not the column. The position must still stay (5, 6), so
  // the line can only be assigned after both values have been read.
  for (size_t length : {0, 3, 4, 7}) {
    std::vector<BYTE> bytes = {9, 0, 0, 0, 8, 0, 0, 0};
    CMemFile f(bytes.data(), static_cast<UINT>(length));
    CArchive ar(&f, CArchive::load);
    CVkPos p(5, 6);
    int cause = -1;
    try {
      p.Serialize(ar);
    } catch (CArchiveException* e) {
      cause = e->m_cause;
      e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile) << length;
    EXPECT_TRUE(p == CVkPos(5, 6)) << length;
  }
}
