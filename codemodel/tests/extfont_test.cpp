// The external-font table: lookup, the limits that cells can address, deep
// copies and the archive form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/file.h"
#include "zentor/VkExtFont.h"

namespace {

// Indices are handed out in order of first addition. Adding a name that is already present returns
// its old index and takes no new slot.
TEST(CVkExtFontTable, AddFindAndGet) {
  CVkExtFontTable t;
  EXPECT_EQ(-1, t.FindExtFont("Ulvar"));
  EXPECT_EQ(0, t.AddExtFont("Ulvar"));
  EXPECT_EQ(1, t.AddExtFont("Symbol"));
  EXPECT_EQ(0, t.AddExtFont("Ulvar"));
  EXPECT_EQ(2, t.AddExtFont("ulvar"));  // comparison is case-sensitive
  EXPECT_EQ(3, t.AddExtFont(""));
  EXPECT_EQ(3, t.FindExtFont(""));
  EXPECT_EQ(1, t.FindExtFont("Symbol"));
  EXPECT_EQ("Symbol", t.GetExtFont(1));
  EXPECT_EQ(4, t.GetExtFontCount());
  // Index -1 and the index equal to the count both lie outside the table, and each reads back as
  // an empty string rather than failing.
  EXPECT_EQ("", t.GetExtFont(-1));
  EXPECT_EQ("", t.GetExtFont(4));
  // A null name is refused with -1 by lookup and by addition, and the count stays at four.
  EXPECT_EQ(-1, t.FindExtFont(nullptr));
  EXPECT_EQ(-1, t.AddExtFont(nullptr));
}

TEST(CVkExtFontTable, RefusesNamesCellsCannotAddress) {
  CVkExtFontTable t;
  // A 31-byte name is accepted and a 32-byte one refused, so every stored name is shorter than 32
  // bytes.
  EXPECT_EQ(0, t.AddExtFont(std::string(31, 'n').c_str()));
  EXPECT_EQ(-1, t.AddExtFont(std::string(32, 'n').c_str()));
  // The long name already holds slot 0, so this loop fills slots 1 through VKEXTFONT_MAXCOUNT-1;
  // ASSERT stops at the first slot that is refused.
  for (int i = 1; i < VKEXTFONT_MAXCOUNT; ++i)
    ASSERT_EQ(i, t.AddExtFont(("F" + std::to_string(i)).c_str()));
  EXPECT_EQ(VKEXTFONT_MAXCOUNT, t.GetExtFontCount());
  // Full: a new name is refused, a known one is still found.
  EXPECT_EQ(-1, t.AddExtFont("another"));
  // Once the table is full, a name already in it is still found at its old index and the count
  // does not move.
  EXPECT_EQ(255, t.AddExtFont("F255"));
  EXPECT_EQ(VKEXTFONT_MAXCOUNT, t.GetExtFontCount());
}

// The copy constructor and the assignment each give the new table its own FontNames, so adding to
// the source afterwards leaves both copies at one entry.
TEST(CVkExtFontTable, CopiesAreDeep) {
  CVkExtFontTable a;
  a.AddExtFont("One");
  CVkExtFontTable b(a);
  CVkExtFontTable c;
  c.AddExtFont("Other");
  c = a;
  EXPECT_NE(a.FontNames, b.FontNames);
  EXPECT_NE(a.FontNames, c.FontNames);
  a.AddExtFont("Two");
  EXPECT_EQ(1, b.GetExtFontCount());
  EXPECT_EQ(1, c.GetExtFontCount());
  EXPECT_EQ("One", c.GetExtFont(0));
  CVkExtFontTable& same = c;
  // Assigning a table to itself must leave its entry intact, so the assignment has to cope with
  // source and target being one object.
  c = same;  // assigned to itself
  EXPECT_EQ("One", c.GetExtFont(0));
  // A copy made on the heap and destroyed leaves the original whole.
  auto* d = new CVkExtFontTable(a);
  // Destroying the heap copy frees only the copy's names, so the original's second entry can still
  // be read.
  delete d;
  EXPECT_EQ("Two", a.GetExtFont(1));
}

// Writes the table through a store archive into an in-memory file. Close flushes the archive's
// buffer, so it must come before the file's data is read.
std::string Store(CVkExtFontTable& t) {
  CMemFile f;
  CArchive ar(&f, CArchive::store);
  t.Serialize(ar);
  ar.Close();
  return std::string(reinterpret_cast<const char*>(f.GetData()), static_cast<size_t>(f.GetLength()));
}

// Loads `bytes` into `t`; the archive exception's cause, or -1.
int Load(CVkExtFontTable& t, const std::string& bytes) {
  // The bytes are copied into a vector declared before the file and the archive, so the file reads
  // from writable storage that outlives both.
  std::vector<BYTE> copy(bytes.begin(), bytes.end());
  CMemFile f(copy.data(), static_cast<UINT>(copy.size()));
  CArchive ar(&f, CArchive::load);
  try {
    t.Serialize(ar);
  } catch (CArchiveException* e) {
    // The cause is read before Delete, because Delete frees the exception object.
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

TEST(CVkExtFontTable, SerializeRoundTrips) {
  CVkExtFontTable a;
  a.AddExtFont("AB");
  a.AddExtFont("C");
  std::string bytes = Store(a);
  // The stored form is a 16-bit little-endian count, then each name as a one-byte length and its
  // bytes: 02 00, then 02 "AB", then 01 "C", seven bytes in all.
  EXPECT_EQ(std::string("\x02\x00\x02" "AB\x01" "C", 7), bytes);
  CVkExtFontTable b;
  // A load replaces what the table held before: "old" is gone afterwards and the count is 2.
  b.AddExtFont("old");
  EXPECT_EQ(-1, Load(b, bytes));
  ASSERT_EQ(2, b.GetExtFontCount());
  EXPECT_EQ("C", b.GetExtFont(1));
}

TEST(CVkExtFontTable, LoadRefusesWhatCellsCannotAddress) {
  CVkExtFontTable big;
  for (int i = 0; i < VKEXTFONT_MAXCOUNT; ++i) big.AddExtFont(std::to_string(i).c_str());
  // FontNames->Add bypasses AddExtFont's checks. It builds three tables AddExtFont would refuse:
  // one with a name too many, one with a 32-byte name, and one with a name holding a zero byte.
  big.FontNames->Add("one too many");
  CVkExtFontTable longName;
  longName.FontNames->Add(std::string(32, 'x'));
  CVkExtFontTable zero;
  zero.FontNames->Add(std::string("a\0b", 3));
  for (CVkExtFontTable* source : {&big, &longName, &zero}) {
    CVkExtFontTable t;
    t.AddExtFont("kept");
    // Each of these archives raises badIndex, and the target keeps its single earlier entry
    // unchanged.
    EXPECT_EQ(CArchiveException::badIndex, Load(t, Store(*source)));
    ASSERT_EQ(1, t.GetExtFontCount());
    EXPECT_EQ("kept", t.GetExtFont(0));
  }
  CVkExtFontTable t;
  // The count says two names but only "AB" follows, so reading the second length runs off the end
  // of the data.
  EXPECT_EQ(CArchiveException::endOfFile, Load(t, std::string("\x02\x00\x02" "AB", 5)));
  EXPECT_EQ(0, t.GetExtFontCount());
}

}  // namespace
