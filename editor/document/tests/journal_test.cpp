// Edit journal records and change lists: archive bytes, the steps of the
// merge, Apply, and a randomised comparison of merged lists with undoing a
// sequence of edits one by one.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kesmo/Journal.h"
#include "platform/file.h"
#include "platform/memory.h"

namespace {

using Bytes = std::vector<BYTE>;

// A B-library escape: its code bytes hold a zero byte.
const std::string kEscape("\x0E\xFF\xF0\xFE\x01\x12\x00\x0F", 8);

// Ins passes the string's data with its size, so a text holding a zero byte keeps its full length.
// Del passes the count as given.
CInsertRecord Ins(DWORD pos, const std::string& text) { return CInsertRecord(pos, text.data(), DWORD(text.size())); }
CDeleteRecord Del(DWORD pos, DWORD count) { return CDeleteRecord(pos, count); }

// The cast is unchecked, so callers use this only on insert records. A record with no text gives
// an empty string, so a null text and an empty text describe alike as ''.
std::string TextOf(const CJournalRecord* r) {
  const auto* ins = static_cast<const CInsertRecord*>(r);
  return ins->HasText() ? std::string(ins->GetText(), ins->GetLength()) : std::string();
}

// "+5'ab'" for an insert, "-4:2" for a delete; records separated by blanks.
std::string Describe(const CChangeList& list) {
  std::string s;
  // A delete shows its position and count, so D(2,2) reads "-2:2". An empty list gives "", which
  // the merge cases compare against directly.
  for (int i = 0; i < list.GetSize(); ++i) {
    const CJournalRecord* r = list.GetAt(i);
    if (!s.empty()) s += ' ';
    if (r->IsKindOf(JOURNAL_RECORD_INSERT))
      s += "+" + std::to_string(r->GetPosition()) + "'" + TextOf(r) + "'";
    else
      s += "-" + std::to_string(r->GetPosition()) + ":" + std::to_string(r->GetLength());
  }
  return s;
}

// A sequence list of records given in time order.
struct Rec {
  // The insert flag decides which of text and count Fill reads. The other field is left empty or
  // zero.
  bool insert;
  DWORD pos;
  std::string text;  // insert
  DWORD count;       // delete
};
Rec I(DWORD pos, std::string text) { return {true, pos, std::move(text), 0}; }
Rec D(DWORD pos, DWORD count) { return {false, pos, {}, count}; }

// Each record is allocated here and handed to list.Add. No pointer to it is kept, and records are
// appended in the order given.
void Fill(CChangeList& list, const std::vector<Rec>& recs) {
  for (const Rec& r : recs) {
    if (r.insert)
      list.Add(new CInsertRecord(r.pos, r.text.data(), DWORD(r.text.size())));
    else
      list.Add(new CDeleteRecord(r.pos, r.count));
  }
}

// Undoes a sequence step by step: its records applied from the last back to
// the first.  Returns false when a record does not fit the text.
bool UndoStepByStep(const CChangeList& seq, std::string& text) {
  // The post-decrement visits the last index first: a size of 3 gives 2, 1 and 0. An empty list
  // runs no step.
  for (int i = seq.GetSize(); i-- > 0;) {
    const CJournalRecord* r = seq.GetAt(i);
    // The position is checked before either kind of step, so a record that does not fit returns
    // false. std::string would throw out_of_range instead.
    if (r->GetPosition() > text.size()) return false;
    if (r->IsKindOf(JOURNAL_RECORD_INSERT)) {
      text.insert(r->GetPosition(), TextOf(r));
    } else {
      // Written as a subtraction because position ≤ size is already known. Adding position and
      // count could wrap for a count such as 0xFFFFFFFF and pass the check.
      if (r->GetLength() > text.size() - r->GetPosition()) return false;
      text.erase(r->GetPosition(), r->GetLength());
    }
  }
  return true;
}

// Apply as a string; "<refused>" when Apply refuses the list.
std::string ApplyToString(const CChangeList& list, const std::string& text, int split) {
  // Both outputs start as values Apply would never return, so the refused branch proves Apply
  // resets them to nullptr and 0 rather than leaving them as they were.
  HGLOBAL out = reinterpret_cast<HGLOBAL>(1);
  DWORD length = 12345;
  if (!list.Apply(text.data(), DWORD(text.size()), out, length, split)) {
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(length, 0u);
    return "<refused>";
  }
  // The block must hold at least length + 1 bytes and end in a zero. The string is then built by
  // length, so zero bytes inside the result are kept.
  const char* p = static_cast<const char*>(GlobalLock(out));
  EXPECT_GE(GlobalSize(out), SIZE_T(length) + 1);
  EXPECT_EQ(p[length], 0) << "result is zero-terminated";
  std::string s(p, length);
  GlobalUnlock(out);
  GlobalFree(out);
  return s;
}

// Close flushes the archive's buffer into the memory file; without it the bytes read back could be
// short. The list is only read, but Serialize is the member used for both directions.
Bytes Store(CChangeList& list) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  list.Serialize(ar);
  ar.Close();
  return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Writes the type byte and then the record body, the same bytes a list embeds for each record
// after its tag and count.
Bytes StoreRecord(const CJournalRecord& r) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  r.WriteType(ar);
  r.Store(ar);
  ar.Close();
  return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Loads bytes into list; returns the archive exception's cause, or -1 when
// none was thrown.  consumed receives the bytes the archive took.
int Load(CChangeList& list, Bytes bytes, ULONGLONG* consumed = nullptr) {
  // bytes is taken by value so the buffer outlives the load. The archive sits in an inner scope so
  // it is destroyed before the position is read.
  CMemFile file(bytes.data(), UINT(bytes.size()));
  int cause = -1;
  {
    CArchive ar(&file, CArchive::load);
    try {
      list.Serialize(ar);
      // In load mode Flush seeks back over bytes the archive buffered but did not read. The file
      // position is then the number of bytes actually consumed, which the loading cases compare.
      // After an exception it is skipped, and consumed is not checked then.
      ar.Flush();
    } catch (CArchiveException* e) {
      // The archive exception is thrown as a heap object; Delete frees it once its cause is copied
      // out.
      cause = e->m_cause;
      e->Delete();
    }
  }
  if (consumed) *consumed = file.GetPosition();
  return cause;
}

// Little-endian: Le32(0x01020304) gives 04 03 02 01, the order the archive uses for a DWORD.
Bytes Le32(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

// ---------------------------------------------------------------- archive forms

TEST(JournalRecordBytes, EachFormByteByByte) {
  struct Case {
    const char* name;
    std::unique_ptr<CJournalRecord> record;
    Bytes bytes;
  };
  std::vector<Case> cases;
  // Delete form: type byte 1, the position as four little-endian bytes, then the count. 0x01020304
  // shows the byte order.
  cases.push_back({"delete", std::make_unique<CDeleteRecord>(0x01020304, 5),
                   {0x01, 0x04, 0x03, 0x02, 0x01, 0x05, 0x00, 0x00, 0x00}});
  // Insert form: type byte 2, the position, then a length counting a terminating zero (3 for
  // "ab"), the text and that zero.
  cases.push_back({"insert", std::make_unique<CInsertRecord>(7, "ab", 2),
                   {0x02, 0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 0x00}});
  // A null text stores length 0 with no bytes, while an empty text stores length 1 and a single
  // zero, so the two stay distinct after loading.
  cases.push_back({"insert of no text", std::make_unique<CInsertRecord>(7, nullptr, 0),
                   {0x02, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}});
  cases.push_back({"insert of an empty text", std::make_unique<CInsertRecord>(7, "", 0),
                   {0x02, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}});
  cases.push_back({"insert of an escape holding a zero byte",
                   std::make_unique<CInsertRecord>(0x100, kEscape.data(), 8),
                   Cat({{0x02, 0x00, 0x01, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00}, Str(kEscape), {0x00}})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StoreRecord(*c.record), c.bytes);

    // Read back through a list: the same bytes again, text length included.
    CChangeList list(*c.record);
    Bytes listBytes = Store(list);
    // A list is the two tag bytes, a four-byte record count (1 here), then each record in its own
    // form.
    EXPECT_EQ(listBytes, Cat({{0x00, 0x01, 0x01, 0x00, 0x00, 0x00}, c.bytes}));
    CChangeList back;
    ASSERT_EQ(Load(back, listBytes), -1);
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_EQ(StoreRecord(*back.GetAt(0)), c.bytes);
    // The loaded insert's length matches the original's, so the stored length's extra count for
    // the terminator is taken off again on loading.
    EXPECT_EQ(back.GetAt(0)->GetLength(), c.record->GetLength());
    if (c.record->IsKindOf(JOURNAL_RECORD_INSERT)) {
      auto* a = static_cast<CInsertRecord*>(c.record.get());
      auto* b = static_cast<CInsertRecord*>(back.GetAt(0));
      EXPECT_EQ(b->HasText(), a->HasText());
      EXPECT_EQ(TextOf(b), TextOf(a));
    }
  }
}

TEST(ChangeListBytes, TagCountAndRecordsInOrder) {
  CChangeList list;
  Fill(list, {D(1, 2), I(3, "x"), D(0x10000, 0x20000)});
  // 0x10000 and 0x20000 are stored little-endian as 00 00 01 00 and 00 00 02 00. Describe shows
  // them in decimal, as 65536:131072.
  const Bytes expected = {0x00, 0x01,                                            // tag
                          0x03, 0x00, 0x00, 0x00,                                // count
                          0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // delete
                          0x02, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'x', 0x00,
                          0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00};
  EXPECT_EQ(Store(list), expected);
  CChangeList back;
  EXPECT_EQ(Load(back, expected), -1);
  EXPECT_EQ(Describe(back), "-1:2 +3'x' -65536:131072");

  CChangeList empty;
  EXPECT_EQ(Store(empty), (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
}

TEST(ChangeListBytes, CreateJournalRecordByTypeByte) {
  // Only type bytes 1 and 2 give a record, each with position and length 0. 3 - type names the
  // other kind, so each record is checked not to claim it.
  for (int type = 0; type < 256; ++type) {
    Bytes b = {BYTE(type)};
    CMemFile file(b.data(), 1);
    CArchive ar(&file, CArchive::load);
    std::unique_ptr<CJournalRecord> r(CreateJournalRecord(ar));
    if (type == 1 || type == 2) {
      ASSERT_NE(r, nullptr) << type;
      EXPECT_TRUE(r->IsKindOf(BYTE(type)));
      EXPECT_FALSE(r->IsKindOf(BYTE(3 - type)));
      EXPECT_EQ(r->GetPosition(), 0u);
      EXPECT_EQ(r->GetLength(), 0u);
    } else {
      EXPECT_EQ(r, nullptr) << type;
    }
  }
}

TEST(ChangeListBytes, LoadingEndsAsTheFormSays) {
  const Bytes good = {0x01, 0x05, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  struct Case {
    const char* name;
    Bytes bytes;
    int cause;              // -1: no exception
    const char* contents;   // of a list that held "+9'old'" before
    ULONGLONG consumed;     // bytes taken, checked when the load succeeds
  };
  // When the tag does not match, only the two tag bytes are read and the old contents stay. An
  // unknown type byte or type 0 is consumed and ends the list early: 2 + 4 + 9 + 1 = 16 bytes.
  // Every failing load leaves the list empty rather than holding the old record or a partial one.
  // A text with no terminator fails with badSchema, not endOfFile.
  const std::vector<Case> cases = {
      {"another tag reads only the tag", Cat({{0x00, 0x02}, Le32(1), good}), -1, "+9'old'", 2},
      {"an unknown type ends the list", Cat({{0x00, 0x01}, Le32(3), good, {0x07}, good}), -1, "-5:2", 16},
      {"type 0 ends it too", Cat({{0x00, 0x01}, Le32(2), {0x00}, good}), -1, "", 7},
      {"count zero", Cat({{0x00, 0x01}, Le32(0), good}), -1, "", 6},
      {"no tag", {0x00}, CArchiveException::endOfFile, "", 0},
      {"no count", {0x00, 0x01, 0x02}, CArchiveException::endOfFile, "", 0},
      {"count larger than the records", Cat({{0x00, 0x01}, Le32(2), good}), CArchiveException::endOfFile, "", 0},
      {"huge count and no records", Cat({{0x00, 0x01}, Le32(0xFFFFFFFF)}), CArchiveException::endOfFile, "", 0},
      {"delete cut short", Cat({{0x00, 0x01}, Le32(1), {0x01, 0x05, 0x00, 0x00, 0x00, 0x02}}),
       CArchiveException::endOfFile, "", 0},
      {"insert text shorter than its length",
       Cat({{0x00, 0x01}, Le32(1), {0x02}, Le32(0), Le32(5), Str("ab")}), CArchiveException::endOfFile, "", 0},
      {"insert length past the end by far",
       Cat({{0x00, 0x01}, Le32(1), {0x02}, Le32(0), Le32(0xFFFFFFFF), Str("ab")}),
       CArchiveException::endOfFile, "", 0},
      {"insert text without its terminator",
       Cat({{0x00, 0x01}, Le32(1), {0x02}, Le32(0), Le32(3), Str("ab\x01")}), CArchiveException::badSchema, "",
       0},
      {"good record, then a truncated one",
       Cat({{0x00, 0x01}, Le32(2), good, {0x02}, Le32(0), Le32(9), Str("abc")}), CArchiveException::endOfFile,
       "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CChangeList list;
    Fill(list, {I(9, "old")});
    ULONGLONG consumed = 0;
    EXPECT_EQ(Load(list, c.bytes, &consumed), c.cause);
    EXPECT_EQ(Describe(list), c.contents);
    if (c.cause == -1) {
      EXPECT_EQ(consumed, c.consumed);
    }
  }
}

// ---------------------------------------------------------------- record steps

TEST(JournalRecord, CloneShiftAndKinds) {
  CInsertRecord ins(4, kEscape.data(), 8);
  // The clone moves on its own: shifting it by 3 leaves the original at 4, and a shift of -7
  // brings it back to 0.
  std::unique_ptr<CJournalRecord> c(ins.Clone());
  c->Shift(3);
  EXPECT_EQ(c->GetPosition(), 7u);
  EXPECT_EQ(ins.GetPosition(), 4u);
  EXPECT_EQ(TextOf(c.get()), kEscape);
  EXPECT_EQ(c->GetLength(), 8u);
  c->Shift(-7);
  EXPECT_EQ(c->GetPosition(), 0u);

  // Without a text the given length 5 is dropped and GetLength reports 0. A clone keeps the
  // no-text state.
  CInsertRecord none(1, nullptr, 5);
  EXPECT_FALSE(none.HasText());
  EXPECT_EQ(none.GetText(), nullptr);
  EXPECT_EQ(none.GetLength(), 0u);
  std::unique_ptr<CJournalRecord> noneClone(none.Clone());
  EXPECT_FALSE(static_cast<CInsertRecord*>(noneClone.get())->HasText());

  CDeleteRecord del(2, 3);
  // SetLength changes a delete's count, and Clone copies the changed count. Merge refuses mixed
  // kinds in either direction.
  del.SetLength(9);
  std::unique_ptr<CJournalRecord> d(del.Clone());
  EXPECT_EQ(d->GetLength(), 9u);
  EXPECT_TRUE(d->IsKindOf(JOURNAL_RECORD_DELETE));
  EXPECT_FALSE(d->IsKindOf(JOURNAL_RECORD_INSERT));
  EXPECT_FALSE(ins.Merge(del));
  EXPECT_FALSE(del.Merge(ins));
}

TEST(JournalRecord, MergeOfTwoInserts) {
  struct Case {
    DWORD a;
    const char* x;
    DWORD b;
    const char* y;
    const char* result;  // nullptr: they do not touch
  };
  // Two inserts join when either start lies within the other's span, ends included. The joined
  // text keeps the smaller position. For 2'abc' and 3'XY', XY goes in at offset 3 - 2 = 1, giving
  // aXYbc. For 3'abc' and 2'XY', abc goes into XY at offset 1, giving XabcY. 5'abc' against 2'XY'
  // is refused because 5 > 2 + 2.
  const Case cases[] = {
      {2, "abc", 2, "XY", "+2'XYabc'"}, {2, "abc", 3, "XY", "+2'aXYbc'"}, {2, "abc", 5, "XY", "+2'abcXY'"},
      {2, "abc", 6, "XY", nullptr},     {4, "abc", 2, "XY", "+2'XYabc'"}, {3, "abc", 2, "XY", "+2'XabcY'"},
      {5, "abc", 2, "XY", nullptr},     {0, "", 0, "XY", "+0'XY'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + c.x + " + " + std::to_string(c.b) + c.y);
    CChangeList list(Ins(c.a, c.x));
    CInsertRecord other = Ins(c.b, c.y);
    BOOL joined = list.GetAt(0)->Merge(other);
    EXPECT_EQ(joined, c.result != nullptr);
    EXPECT_EQ(Describe(list), c.result ? c.result : "+" + std::to_string(c.a) + "'" + c.x + "'");
  }
  // Zero bytes inside the texts survive a join.
  CInsertRecord a = Ins(0, kEscape);
  // The second escape starts at 7, inside the first's 8 bytes, so it is placed before the first
  // escape's last byte; zero bytes in either text are not treated as an end.
  ASSERT_TRUE(a.Merge(Ins(7, kEscape)));
  EXPECT_EQ(std::string(a.GetText(), a.GetLength()), kEscape.substr(0, 7) + kEscape + "\x0F");
}

TEST(JournalRecord, MergeOfTwoDeletes) {
  struct Case {
    DWORD a, m, b, k;
    const char* result;
  };
  // In each joined case the position is the smaller start and the count is the sum. 3:2 and 4:9
  // give 3:11, not the union of the spans. 3:2 with 0:2 is refused because [0,2) ends before 3,
  // and 3:2 with 6:1 because 6 lies past 5. Two zero counts at one position still join.
  const Case cases[] = {
      {3, 2, 1, 2, "-1:4"}, {3, 2, 3, 1, "-3:3"}, {3, 2, 5, 1, "-3:3"}, {3, 2, 4, 9, "-3:11"},
      {3, 2, 6, 1, nullptr}, {3, 2, 0, 2, nullptr}, {3, 0, 3, 0, "-3:0"},
  };
  for (const Case& c : cases) {
    CChangeList list(Del(c.a, c.m));
    EXPECT_EQ(list.GetAt(0)->Merge(Del(c.b, c.k)), c.result != nullptr);
    if (c.result) {
      EXPECT_EQ(Describe(list), c.result) << c.a << "," << c.m << " + " << c.b << "," << c.k;
    }
  }
}

TEST(JournalRecord, CutByDelete) {
  struct Case {
    DWORD p;
    const char* text;
    DWORD x, c;
    bool overlap;
    const char* after;  // the insert's text after the cut
    DWORD count;        // the delete's count after the cut
  };
  // The overlap of the insert's span with the delete's is cut out of the text and taken off the
  // delete's count, and neither position moves. For 2'abcd' against -4:5 the overlap is [4,6):
  // "cd" goes, leaving "ab", and the count drops from 5 to 3. Spans that only touch return false.
  const Case cases[] = {
      {5, "", 3, 4, true, "", 4},          // empty insert: nothing changes
      {2, "ab", 4, 1, false, "ab", 1},     // ends where the delete begins
      {2, "abcd", 4, 5, true, "ab", 3},    // delete reaches past the tail
      {2, "abcdef", 3, 2, true, "adef", 0},  // delete inside
      {2, "abcd", 4, 2, true, "ab", 0},    // delete ends with the text
      {5, "ab", 2, 3, false, "ab", 3},     // delete ends where the insert begins
      {5, "abcd", 3, 4, true, "cd", 2},    // delete covers the head
      {5, "ab", 3, 6, true, "", 4},        // delete covers all of it
      {5, "ab", 5, 2, true, "", 0},        // exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.p) + "'" + c.text + "' by -" + std::to_string(c.x) + ":" + std::to_string(c.c));
    CInsertRecord ins = Ins(c.p, c.text);
    CDeleteRecord del = Del(c.x, c.c);
    EXPECT_EQ(ins.CutBy(del), c.overlap);
    // After a cut that removes all of the text, GetText may be null, so an empty pointer stands in
    // for it.
    EXPECT_EQ(std::string(ins.GetText() ? ins.GetText() : "", ins.GetLength()), c.after);
    EXPECT_EQ(ins.GetPosition(), c.p);
    EXPECT_EQ(del.GetPosition(), c.x);
    EXPECT_EQ(del.GetLength(), c.count);
  }
}

// ---------------------------------------------------------------- list steps

TEST(ChangeListSteps, Find) {
  CChangeList list;
  Fill(list, {D(2, 1), D(5, 1), D(9, 1)});
  struct Case {
    DWORD x;
    int before, after;
  };
  // Both searches are strict. findBefore gives the last record whose position is below x, and
  // findAfter the first whose position is above it. A record exactly at x is in neither: at 5,
  // before is 0 and after is 2. An empty list or no such record gives -1.
  const Case cases[] = {{0, -1, 0}, {2, -1, 1}, {3, 0, 1}, {5, 0, 2}, {6, 1, 2}, {9, 1, -1}, {10, 2, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(list.Find(c.x, CChangeList::findBefore), c.before) << c.x;
    EXPECT_EQ(list.Find(c.x, CChangeList::findAfter), c.after) << c.x;
  }
  CChangeList empty;
  EXPECT_EQ(empty.Find(0, CChangeList::findBefore), -1);
  EXPECT_EQ(empty.Find(0, CChangeList::findAfter), -1);
}

TEST(ChangeListSteps, ShiftFromAndShiftAt) {
  CChangeList list;
  Fill(list, {D(2, 1), D(5, 1), D(9, 1)});
  // ShiftFrom moves records by index: indices 1 and up gain 10, whatever their positions.
  list.ShiftFrom(1, 10);
  EXPECT_EQ(Describe(list), "-2:1 -15:1 -19:1");

  // Records at or behind x move; the one before joins what now touches it.
  CChangeList deletes;
  Fill(deletes, {D(2, 2), D(6, 1), D(9, 1)});
  deletes.ShiftAt(6, 3);
  EXPECT_EQ(Describe(deletes), "-2:2 -9:1 -12:1");
  // Moving 9 and 12 down by 5 puts the first at 4, where -2:2 ends, so the two join into -2:3. The
  // record that lands at 7 stays separate.
  deletes.ShiftAt(9, -5);
  EXPECT_EQ(Describe(deletes), "-2:3 -7:1");
}

TEST(ChangeListSteps, MapThroughDeletes) {
  // Deletes [2,5) and [7,9) of the intermediate text; in the text they leave,
  // they begin at 2 and 4.
  CChangeList deletes;
  Fill(deletes, {D(2, 3), D(7, 2)});
  // A position gains the counts of every delete starting at or before it. 2 maps to 5 because the
  // delete at 2 counts, and 4 maps to 4 + 3 + 2 = 9. With no deletes the position is unchanged.
  const std::pair<DWORD, DWORD> cases[] = {{0, 0}, {1, 1}, {2, 5}, {3, 6}, {4, 9}, {5, 10}, {10, 15}};
  for (auto [from, to] : cases) {
    CDeleteRecord r = Del(from, 1);
    deletes.MapThroughDeletes(r);
    EXPECT_EQ(r.GetPosition(), to) << from;
  }
  CChangeList none;
  CInsertRecord r = Ins(4, "x");
  none.MapThroughDeletes(r);
  EXPECT_EQ(r.GetPosition(), 4u);
}

TEST(ChangeListSteps, AddRecord) {
  struct Case {
    std::vector<Rec> list;
    Rec added;
    const char* result;
  };
  // An added insert joins any insert it touches under the merge rule; otherwise it goes in order
  // and the inserts behind it move up by its length, so 'cd' goes from 8 to 9. Added deletes never
  // move the others. They join each delete they touch, with counts summed: -4:4 touches both [2,4)
  // and 8, giving -2:8.
  const std::vector<Case> cases = {
      {{}, I(3, "X"), "+3'X'"},
      {{I(2, "ab"), I(8, "cd")}, I(1, "X"), "+1'X' +3'ab' +9'cd'"},
      {{I(2, "ab"), I(8, "cd")}, I(2, "X"), "+2'Xab' +9'cd'"},
      {{I(2, "ab"), I(8, "cd")}, I(4, "X"), "+2'abX' +9'cd'"},
      {{I(2, "ab"), I(8, "cd")}, I(7, "X"), "+2'ab' +7'X' +9'cd'"},
      {{I(2, "ab"), I(8, "cd")}, I(8, "X"), "+2'ab' +8'Xcd'"},
      {{I(2, "ab"), I(8, "cd")}, I(10, "X"), "+2'ab' +8'cdX'"},
      {{I(2, "ab"), I(8, "cd")}, I(11, "X"), "+2'ab' +8'cd' +11'X'"},
      {{}, D(3, 1), "-3:1"},
      {{D(2, 2), D(8, 2)}, D(4, 1), "-2:3 -8:2"},
      {{D(2, 2), D(8, 2)}, D(5, 3), "-2:2 -5:5"},
      {{D(2, 2), D(8, 2)}, D(0, 2), "-0:4 -8:2"},
      {{D(2, 2), D(8, 2)}, D(4, 4), "-2:8"},
      {{D(2, 2), D(8, 2)}, D(5, 1), "-2:2 -5:1 -8:2"},
      // Two adjacent deletes, added in either order, become one.
      {{D(2, 3)}, D(5, 1), "-2:4"},
      {{D(5, 1)}, D(2, 3), "-2:4"},
  };
  for (const Case& c : cases) {
    CChangeList list;
    Fill(list, c.list);
    CChangeList added;
    Fill(added, {c.added});
    SCOPED_TRACE(Describe(list) + " <- " + Describe(added));
    list.AddRecord(*added.GetAt(0));
    EXPECT_EQ(Describe(list), c.result);
  }
}

TEST(ChangeListSteps, CutByDeleteWalksTheInserts) {
  struct Case {
    std::vector<Rec> inserts, deletes;
    Rec cut;
    const char* inserts_after;
    const char* deletes_after;
    DWORD count_after;
  };
  // The deletes behind move down by the bytes cut out of inserts: 2 from "abc" and 1 from "def"
  // take 12 to 9. "def" moves by the 2 cut before it, from 6 to 4. The cut keeps a count of 1, for
  // byte 5.
  const std::vector<Case> cases = {
      // Cuts the tail of one insert and the head of the next; the byte between
      // them stays to be deleted, and the deletes behind move down.
      {{I(2, "abc"), I(6, "def")}, {D(12, 1)}, D(3, 4), "+2'a' +4'ef'", "-9:1", 1},
      // The first insert examined ends before the delete: the walk goes on.
      {{I(0, "ab"), I(5, "cd")}, {}, D(4, 3), "+0'ab'", "", 1},
      // Removes a whole insert and stops at one that lies beyond.
      {{I(2, "ab"), I(9, "cd")}, {D(6, 1)}, D(1, 4), "+7'cd'", "-4:1", 2},
      // No insert touched.
      {{I(2, "ab")}, {}, D(5, 2), "+2'ab'", "", 2},
  };
  for (const Case& c : cases) {
    CChangeList inserts, deletes, cut;
    Fill(inserts, c.inserts);
    Fill(deletes, c.deletes);
    Fill(cut, {c.cut});
    SCOPED_TRACE(Describe(inserts) + " by " + Describe(cut));
    inserts.CutByDelete(deletes, *static_cast<CDeleteRecord*>(cut.GetAt(0)));
    EXPECT_EQ(Describe(inserts), c.inserts_after);
    EXPECT_EQ(Describe(deletes), c.deletes_after);
    EXPECT_EQ(cut.GetAt(0)->GetLength(), c.count_after);
  }
}

// ---------------------------------------------------------------- merge

TEST(ChangeListMerge, CasesAndTheirTexts) {
  struct Case {
    const char* name;
    std::vector<Rec> seq;  // time order
    const char* merged;
    int split;
    std::string newest;    // a text the sequence applies to
  };
  // Merge replaces the stale contents of its output and reports in split how many inserts lead the
  // list. Tracing the first re-insert case: undoing inserts xyz at 5, giving 01234xyz56789, then
  // removes byte 6, the y. That is the +5'xz' of the merged list. In the second case, undoing
  // removes 4xyz5 from 01234xyz56789; on the newest text that is just -4:2.
  const std::vector<Case> cases = {
      {"empty", {}, "", 0, "abc"},
      {"delete 1 at 6, then re-insert 3 at 5", {D(6, 1), I(5, "xyz")}, "+5'xz'", 1, "0123456789"},
      {"delete 5 at 4, then insert 3 at 5", {D(4, 5), I(5, "xyz")}, "-4:2", 0, "0123456789"},
      {"two deletes at one offset, 2 then 3", {D(3, 2), D(3, 3)}, "-3:5", 0, "0123456789"},
      {"adjacent deletes, the one behind undone first", {D(2, 3), D(5, 1)}, "-2:4", 0, "0123456789"},
      {"adjacent deletes, the one in front undone first", {D(1, 1), D(2, 3)}, "-1:4", 0, "0123456789"},
      {"deletes apart in the older text", {D(5, 1), D(2, 3)}, "-2:3 -8:1", 0, "0123456789"},
      {"typing then deleting it again", {D(3, 1), I(3, "x")}, "", 0, "abcdef"},
      {"replace twice at one place", {I(1, "bc"), D(1, 2), I(1, "XY"), D(1, 1)}, "+2'bc' -1:1", 1, "aZd"},
      // The merged list's delete covers the inserted "B" and still applies.
      {"delete spanning a deletion point", {D(0, 3), D(1, 2), I(3, "B")}, "+3'B' -0:5", 1, "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CChangeList seq;
    Fill(seq, c.seq);
    const std::string before = Describe(seq);
    CChangeList merged;
    Fill(merged, {I(0, "stale")});
    int split = -1;
    seq.Merge(merged, split);
    EXPECT_EQ(Describe(seq), before) << "the sequence is left unchanged";
    EXPECT_EQ(Describe(merged), c.merged);
    EXPECT_EQ(split, c.split);

    std::string expected = c.newest;
    // The expected text comes from undoing each record in turn, so every case also checks that the
    // journalled sequence itself fits its newest text.
    ASSERT_TRUE(UndoStepByStep(seq, expected));
    EXPECT_EQ(ApplyToString(merged, c.newest, split), expected);
  }
}

TEST(ChangeListMerge, KeepsZeroBytesOfTessinText) {
  // Replacing the escape "?" by a B-library escape whose code bytes hold a
  // zero byte, then undoing through the merged list.
  const std::string older = "ab" + kEscape + "cd";
  CChangeList seq;
  Fill(seq, {I(2, kEscape), D(2, 1)});
  CChangeList merged;
  int split = 0;
  seq.Merge(merged, split);
  ASSERT_EQ(split, 1);
  ASSERT_EQ(merged.GetSize(), 2);
  EXPECT_EQ(TextOf(merged.GetAt(0)), kEscape);
  EXPECT_EQ(merged.GetAt(0)->GetLength(), 8u);
  // Applying gives 12 bytes, 2 + 8 + 2, so the escape's inner zero byte did not end the inserted
  // text.
  EXPECT_EQ(ApplyToString(merged, "ab?cd", split), older);
  EXPECT_EQ(ApplyToString(merged, "ab?cd", split).size(), 12u);

  // The same through the archive form.
  CChangeList back;
  ASSERT_EQ(Load(back, Store(merged)), -1);
  EXPECT_EQ(ApplyToString(back, "ab?cd", split), older);

  // A text holding the zero byte is taken by its length, not its terminator.
  CChangeList del;
  Fill(del, {D(10, 1)});
  // Byte 10 of the 12-byte older text is the 'c' after the escape; deleting it shows offsets past
  // a zero byte are counted by length.
  EXPECT_EQ(ApplyToString(del, older, 0), "ab" + kEscape + "d");
}

TEST(ChangeListMerge, MergeSortedGivesASortedSequence) {
  struct Case {
    std::vector<Rec> canonical;
    int split;
    const char* sorted;
  };
  // Apply puts inserts at offsets of the result, while a sorted sequence undone last-first places
  // each record in the text as it is then. 'c' at 6 in the result therefore becomes 6 - 2 = 4 once
  // 'ab' is not yet there. Inserts and deletes come out interleaved by position.
  const std::vector<Case> cases = {
      {{}, 0, ""},
      {{I(1, "ab"), I(6, "c")}, 2, "+1'ab' +4'c'"},
      {{D(1, 2), D(6, 1)}, 0, "-1:2 -6:1"},
      {{I(2, "ab"), I(9, "cd"), D(0, 1), D(5, 2), D(12, 1)}, 2, "-0:1 +2'ab' -3:2 +7'cd' -8:1"},
      {{I(3, "B"), D(0, 5)}, 1, "-0:5 +3'B'"},
      {{I(4, "xy"), D(4, 0)}, 1, "+4'xy' -2:0"},
  };
  for (const Case& c : cases) {
    CChangeList list;
    Fill(list, c.canonical);
    SCOPED_TRACE(Describe(list));
    const std::string newest = "0123456789abcdef";
    // The expected text is taken before MergeSorted, because that call rewrites the list in place.
    const std::string expected = ApplyToString(list, newest, c.split);
    ASSERT_TRUE(list.MergeSorted(c.split));
    EXPECT_EQ(Describe(list), c.sorted);
    std::string undone = newest;
    ASSERT_TRUE(UndoStepByStep(list, undone));
    EXPECT_EQ(undone, expected);
  }
}

TEST(ChangeListMerge, MergeSortedRefusesAListNotInCanonicalShape) {
  struct Case {
    std::vector<Rec> list;
    int split;
  };
  // Refused: a split past the size, a negative split, a delete where an insert must be, and with
  // split 1 an insert in the delete part. A refused list is left as it was.
  const std::vector<Case> cases = {
      {{I(1, "a")}, 2}, {{I(1, "a")}, -1}, {{D(1, 1)}, 1}, {{I(1, "a"), I(3, "b")}, 1},
  };
  for (const Case& c : cases) {
    CChangeList list;
    Fill(list, c.list);
    const std::string before = Describe(list);
    EXPECT_FALSE(list.MergeSorted(c.split)) << before << " split " << c.split;
    EXPECT_EQ(Describe(list), before);
  }
}

// ---------------------------------------------------------------- apply

TEST(ChangeListApply, CanonicalListsAndRefusals) {
  struct Case {
    const char* name;
    std::vector<Rec> list;
    int split;
    const char* result;  // of "abcdef"
  };
  // Delete positions are offsets in the text after all inserts, and earlier deletes do not move
  // them. In "inserts then deletes", abcdef becomes aXYbcdef; -0:2 takes aX, and -5:2 still means
  // d and e there, leaving Ybcf. Touching inserts and touching deletes are accepted; overlapping
  // or unordered ones, offsets past the end, and a wrong kind for the split are refused.
  const std::vector<Case> cases = {
      {"empty list copies the text", {}, 0, "abcdef"},
      {"insert at the start", {I(0, "XY")}, 1, "XYabcdef"},
      {"insert at the end", {I(6, "XY")}, 1, "abcdefXY"},
      {"inserts at offsets of the result", {I(1, "X"), I(4, "YZ")}, 2, "aXbcYZdef"},
      {"touching inserts", {I(1, "X"), I(2, "Y")}, 2, "aXYbcdef"},
      {"inserts then deletes", {I(1, "XY"), D(0, 2), D(5, 2)}, 1, "Ybcf"},
      {"delete of everything", {D(0, 6)}, 0, ""},
      {"delete at the end, empty", {D(6, 0)}, 0, "abcdef"},
      {"touching deletes", {D(1, 1), D(2, 2)}, 0, "aef"},
      {"insert past the end", {I(7, "X")}, 1, "<refused>"},
      {"insert far past the end", {I(0xFFFFFFF0, "X")}, 1, "<refused>"},
      {"second insert past the end", {I(1, "XY"), I(9, "Z")}, 2, "<refused>"},
      {"overlapping inserts", {I(1, "XY"), I(2, "Z")}, 2, "<refused>"},
      {"delete past the end", {D(5, 2)}, 0, "<refused>"},
      {"delete far past the end", {D(1, 0xFFFFFFFF)}, 0, "<refused>"},
      {"delete past the end of the inserted text", {I(0, "X"), D(6, 2)}, 1, "<refused>"},
      {"overlapping deletes", {D(0, 2), D(1, 1)}, 0, "<refused>"},
      {"deletes out of order", {D(3, 1), D(0, 1)}, 0, "<refused>"},
      {"a delete among the inserts", {D(0, 1)}, 1, "<refused>"},
      {"an insert among the deletes", {I(0, "X")}, 0, "<refused>"},
      {"split beyond the list", {I(0, "X")}, 2, "<refused>"},
      {"negative split", {I(0, "X")}, -1, "<refused>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CChangeList list;
    Fill(list, c.list);
    // The live block count before and after shows that neither success nor refusal leaves a block
    // allocated once ApplyToString frees its result.
    const long blocks = PlatformLiveBlockCount();
    EXPECT_EQ(ApplyToString(list, "abcdef", c.split), c.result);
    EXPECT_EQ(PlatformLiveBlockCount(), blocks);
  }
}

TEST(ChangeListApply, ApplyInserts) {
  CChangeList list;
  Fill(list, {I(1, "X"), I(4, "YZ"), D(0, 1)});
  HGLOBAL out = nullptr;
  DWORD length = 0;
  // Only the first split records are used, so the trailing delete is ignored. The result is
  // zero-terminated, which is why length + 1 bytes are compared.
  ASSERT_TRUE(list.ApplyInserts("abcdef", 6, out, length, 2));
  ASSERT_EQ(length, 9u);
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(out)), length + 1), std::string("aXbcYZdef", 10));
  GlobalUnlock(out);
  GlobalFree(out);

  // A split of 0 on an empty text still gives an allocated, zero-terminated block of length 0.
  ASSERT_TRUE(list.ApplyInserts("", 0, out, length, 0));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(*static_cast<const char*>(GlobalLock(out)), 0);
  GlobalUnlock(out);
  GlobalFree(out);

  EXPECT_FALSE(list.ApplyInserts("abcdef", 6, out, length, 3));  // record 2 is a delete
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(list.ApplyInserts("ab", 2, out, length, 2));  // 4 - 1 = 3 bytes of text needed
  EXPECT_EQ(out, nullptr);
}

TEST(ChangeListApply, OutOfMemoryThrowsTheMemoryException) {
  CChangeList list;
  Fill(list, {I(1, "X")});
  HGLOBAL out = nullptr;
  DWORD length = 0;
  // The next allocation fails. Apply then throws CMemoryException as a heap object and leaves out
  // null. The failure count is reset to 0 so later tests allocate normally.
  PlatformFailNextAllocations(1);
  bool thrown = false;
  try {
    list.Apply("abc", 3, out, length, 1);
  } catch (CMemoryException* e) {
    thrown = true;
    e->Delete();
  }
  PlatformFailNextAllocations(0);
  EXPECT_TRUE(thrown);
  EXPECT_EQ(out, nullptr);
}

// ---------------------------------------------------------------- randomised

namespace {

// Random edits on a random text, journalled as the document journals them:
// before an edit, an insert of the removed text at its offset; after it, a
// delete of the inserted byte count at its offset.
struct Session {
  // older is the start text, newest the text after every edit, and seq the journal whose undoing
  // leads from newest back to older.
  std::string older, newest;
  CChangeList seq;
};

std::string RandomBytes(std::mt19937& rng, size_t n) {
  // Few distinct bytes, so that joins and equal neighbours are common; the
  // zero byte and the escape bytes among them.
  static const char alphabet[] = {'a', 'b', 'c', 'd', '\0', '\x0E', '\x0F', '\xFF'};
  std::string s;
  for (size_t i = 0; i < n; ++i) s += alphabet[rng() % sizeof alphabet];
  return s;
}

void Edit(std::mt19937& rng, std::string& text, CChangeList& seq) {
  // at lies in [0, size]. removed is at most 5 and at most what follows at, and 0 at the end: size
  // 10 and at 7 allow 0 to 3. added is 0 one time in four, otherwise 0 to 4.
  const size_t at = rng() % (text.size() + 1);
  const size_t removed = text.size() == at ? 0 : rng() % std::min<size_t>(text.size() - at + 1, 6);
  const size_t added = rng() % 4 == 0 ? 0 : rng() % 5;
  // A no-op edit is skipped, so every journalled edit adds at least one record.
  if (removed == 0 && added == 0) return;
  const std::string inserted = RandomBytes(rng, added);
  if (removed) {
    const std::string gone = text.substr(at, removed);
    // The removed text is copied before replace changes the text. Its insert comes before the
    // edit's delete, so undoing last-first takes the new bytes out before restoring the old ones.
    seq.Add(new CInsertRecord(DWORD(at), gone.data(), DWORD(gone.size())));
  }
  text.replace(at, removed, inserted);
  if (added) seq.Add(new CDeleteRecord(DWORD(at), DWORD(added)));
}

void RandomSession(std::mt19937& rng, const std::string& start, int edits, Session& s) {
  s.older = start;
  s.newest = start;
  for (int i = 0; i < edits; ++i) Edit(rng, s.newest, s.seq);
}

// The canonical shape Apply relies on: inserts, then deletes, each strictly
// ascending, inserts not touching.
void ExpectCanonical(const CChangeList& list, int split) {
  // The strict comparison rules out both touching and overlap. It is skipped at index split
  // because the last insert and the first delete are offsets in different texts.
  for (int i = 0; i < list.GetSize(); ++i) {
    const CJournalRecord* r = list.GetAt(i);
    ASSERT_TRUE(r->IsKindOf(i < split ? JOURNAL_RECORD_INSERT : JOURNAL_RECORD_DELETE)) << Describe(list);
    ASSERT_GT(r->GetLength(), 0u) << Describe(list);
    if (i > 0 && i != split) {
      const CJournalRecord* prev = list.GetAt(i - 1);
      ASSERT_GT(r->GetPosition(), prev->GetPosition() + prev->GetLength()) << Describe(list);
    }
  }
}

}  // namespace

TEST(ChangeListRandom, MergedListUndoesTheSequence) {
  // A fixed seed makes any failing trial reproducible by its number. Every tenth trial allows up
  // to 60 edits instead of 12.
  std::mt19937 rng(20261215);
  for (int trial = 0; trial < 4000; ++trial) {
    const std::string start = RandomBytes(rng, rng() % 30);
    Session s;
    RandomSession(rng, start, 1 + int(rng() % (trial % 10 == 0 ? 60 : 12)), s);
    SCOPED_TRACE("trial " + std::to_string(trial) + ": " + Describe(s.seq));

    std::string undone = s.newest;
    // The journal is checked to undo on its own first, so a later mismatch points at Merge, Apply
    // or MergeSorted rather than at the session.
    ASSERT_TRUE(UndoStepByStep(s.seq, undone));
    ASSERT_EQ(undone, s.older);

    CChangeList merged;
    int split = 0;
    s.seq.Merge(merged, split);
    ASSERT_EQ(ApplyToString(merged, s.newest, split), s.older);
    ExpectCanonical(merged, split);

    // The archive form keeps every byte.
    CChangeList loaded;
    ASSERT_EQ(Load(loaded, Store(merged)), -1);
    ASSERT_EQ(ApplyToString(loaded, s.newest, split), s.older);

    // A sorted sequence undoes the same, and merges back to a list that does.
    ASSERT_TRUE(loaded.MergeSorted(split));
    std::string sorted = s.newest;
    ASSERT_TRUE(UndoStepByStep(loaded, sorted));
    ASSERT_EQ(sorted, s.older);
    CChangeList again;
    int split2 = 0;
    // Merging the sorted sequence again must give a list that still applies, as it does for a
    // journalled sequence.
    loaded.Merge(again, split2);
    ASSERT_EQ(ApplyToString(again, s.newest, split2), s.older);
  }
}

TEST(ChangeListRandom, SortedBlocksOfSeveralSessionsMergeIntoOne) {
  // As the consolidated changes are read back: each session's merged list
  // turned into a sorted sequence, appended in time order and merged again.
  std::mt19937 rng(42);
  for (int trial = 0; trial < 1500; ++trial) {
    // Each session starts from the text the previous one left. The combined list must therefore
    // take the last newest text back to the oldest.
    std::string text = RandomBytes(rng, rng() % 25);
    const std::string oldest = text;
    CChangeList all;
    const int sessions = 1 + int(rng() % 4);
    for (int k = 0; k < sessions; ++k) {
      Session s;
      RandomSession(rng, text, 1 + int(rng() % 8), s);
      text = s.newest;
      CChangeList block;
      int split = 0;
      s.seq.Merge(block, split);
      // Each block becomes a sorted sequence before being appended, so all holds several such
      // sequences in time order.
      ASSERT_TRUE(block.MergeSorted(split));
      all.Append(block);
    }
    SCOPED_TRACE("trial " + std::to_string(trial) + ": " + Describe(all));
    CChangeList merged;
    int split = 0;
    all.Merge(merged, split);
    ASSERT_EQ(ApplyToString(merged, text, split), oldest);
  }
}

TEST(ChangeListRandom, ListsThatFitNoTextAreMergedAndRefusedSafely) {
  // Records as a damaged side file might hold them: any position, any count,
  // in any order.  Merging, sorting and applying them must stay inside their
  // data; Apply either refuses or gives a text no longer than the list allows.
  std::mt19937 rng(7);
  // Numbers are small, moderate, within 8 of the largest DWORD, or any 32-bit value, so sums of
  // position and count can wrap.
  auto anyNumber = [&]() -> DWORD {
    switch (rng() % 4) {
      case 0: return rng() % 8;
      case 1: return rng() % 40;
      case 2: return 0xFFFFFFFF - rng() % 8;
      default: return DWORD(rng());
    }
  };
  for (int trial = 0; trial < 3000; ++trial) {
    CChangeList seq;
    const int n = int(rng() % 10);
    for (int i = 0; i < n; ++i) {
      if (rng() % 2)
        Fill(seq, {I(anyNumber(), RandomBytes(rng, rng() % 5))});
      else
        Fill(seq, {D(anyNumber(), anyNumber())});
    }
    SCOPED_TRACE(Describe(seq));
    CChangeList merged;
    int split = 0;
    seq.Merge(merged, split);
    // Whatever the records, split must lie within the merged list.
    ASSERT_GE(split, 0);
    ASSERT_LE(split, merged.GetSize());
    const std::string text = RandomBytes(rng, rng() % 20);
    const std::string applied = ApplyToString(merged, text, split);
    if (applied != "<refused>") {
      DWORD inserted = 0;
      for (int i = 0; i < split; ++i) inserted += merged.GetAt(i)->GetLength();
      // An accepted result can be no longer than the text plus the inserted bytes.
      EXPECT_LE(applied.size(), text.size() + inserted);
    }
    // A random split is refused or taken, never read past.
    ApplyToString(seq, text, int(rng() % (n + 2)) - 1);
    // Only a list that MergeSorted accepts is merged and applied again; the results are not
    // compared, only produced.
    if (merged.MergeSorted(split)) {
      CChangeList again;
      merged.Merge(again, split);
      ApplyToString(again, text, split);
    }
  }
}
