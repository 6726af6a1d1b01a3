// The framework's string array: editing at the edges and its archive form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/file.h"
#include "platform/strarray.h"

namespace {

// InsertAt past the end appends, so "z" lands at 3; GetAt out of range returns an empty string;
// SetAt(4) does nothing; RemoveAt(2, 99) clamps the count and removes indexes 2 and 3;
// RemoveAt(-1) removes nothing.
TEST(CStringArray, EditsIgnoreIndexesOutsideTheArray) {
  CStringArray a;
  EXPECT_EQ(0, a.Add("a"));
  EXPECT_EQ(1, a.Add("c"));
  a.InsertAt(1, "b");
  a.InsertAt(99, "z");
  ASSERT_EQ(4, a.GetSize());
  EXPECT_EQ("b", a[1]);
  EXPECT_EQ("z", a[3]);
  EXPECT_EQ("", a.GetAt(-1));
  EXPECT_EQ("", a.GetAt(4));
  a.SetAt(4, "x");
  a.RemoveAt(2, 99);
  ASSERT_EQ(2, a.GetSize());
  EXPECT_EQ("b", a[1]);
  a.RemoveAt(-1);
  EXPECT_EQ(2, a.GetSize());
}

TEST(CStringArray, ArchiveFormRoundTrips) {
  CStringArray a;
  a.Add("");
  a.Add("Font");
  a.Add(std::string(300, 'x'));
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    a.Serialize(ar);
    ar.Close();
  }
  std::string bytes(reinterpret_cast<const char*>(f.GetData()), static_cast<size_t>(f.GetLength()));
  // Count 3 as a WORD, then "", then "Font", then a 300-byte string.
  ASSERT_EQ(2u + 1 + 5 + 3 + 300, bytes.size());
  // After the WORD count, a short string is a length byte followed by its bytes ("" is just 00);
  // the 300-byte string is marked by 0xFF followed by a WORD length, 0x012C.
  EXPECT_EQ(std::string("\x03\x00\x00\x04" "Font\xFF\x2C\x01", 11), bytes.substr(0, 11));

  std::vector<BYTE> copy(bytes.begin(), bytes.end());
  CMemFile in(copy.data(), static_cast<UINT>(copy.size()));
  CArchive ar(&in, CArchive::load);
  CStringArray b;
  b.Serialize(ar);
  ASSERT_EQ(3, b.GetSize());
  EXPECT_EQ("Font", b[1]);
  EXPECT_EQ(std::string(300, 'x'), b[2]);
}

TEST(CStringArray, FalseCountEndsAtTheEndOfTheData) {
  // A count of 0xFFFFFFFF with one string behind it.
  std::vector<BYTE> bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'a'};
  CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&in, CArchive::load);
  CStringArray b;
  b.Add("kept");
  // cause starts at -1, so the check fails if Serialize returns without throwing.
  int cause = -1;
  try {
    b.Serialize(ar);
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(CArchiveException::endOfFile, cause);
  // The failed load leaves the array's earlier contents in place rather than part of the bad data.
  ASSERT_EQ(1, b.GetSize());
  EXPECT_EQ("kept", b[0]);
}

}  // namespace
