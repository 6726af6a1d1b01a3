#pragma once
// Edit journal records and change lists.
//
// The edit history keeps changes as reverse operations on the document's
// Tessin text, addressed by byte offsets into that text (never by cell
// indexes).  A record either re-inserts a text or deletes a number of bytes;
// a change list is an ordered list of owned records.
//
// A sequence list holds records in time order; applied from its last record
// back to its first it turns the newest text into an older one.  Merge turns
// such a sequence into the canonical form: inserts with strictly ascending
// positions (elements 0 .. split-1), then deletes with strictly ascending
// positions (elements split .. end), all positions being offsets in the
// intermediate text, the newer text with every insert made.  Apply makes the
// inserts, then removes the deleted ranges, and so gives the older text.
//
// Tessin text may hold zero bytes (the code bytes of an escape), so every text
// here travels with its length; a terminator is only ever written after it.
#include <string>
#include <vector>

#include "kesmo/export.h"
#include "platform/windef.h"

class CArchive;
class CDeleteRecord;

// Type bytes of the records' archive form.
enum : BYTE {
  JOURNAL_RECORD_DELETE = 1,
  JOURNAL_RECORD_INSERT = 2,
};

// Tag that opens the archive form of a change list.
constexpr WORD CHANGE_LIST_TAG = 0x0100;

class CJournalRecord {
 public:
  CJournalRecord() = default;
  explicit CJournalRecord(DWORD position) : m_position(position) {}
  CJournalRecord(const CJournalRecord&) = default;
  CJournalRecord& operator=(const CJournalRecord&) = delete;

  virtual ~CJournalRecord();
  // The byte offset of the record.
  virtual DWORD GetPosition() const;
  // Bytes the record inserts or deletes.
  virtual DWORD GetLength() const = 0;
  // Moves the record by delta bytes (arithmetic on 32-bit offsets).
  virtual void Shift(LONG delta);
  // TRUE when type is the record's own type byte.
  virtual BOOL IsKindOf(BYTE type) const;
  // Writes the fields that follow the type byte.
  virtual void Store(CArchive& ar) const = 0;
  // Reads those fields; a short or malformed record throws the archive
  // exception (end of file, bad schema) and leaves the record unchanged.
  virtual void Load(CArchive& ar) = 0;
  virtual void WriteType(CArchive& ar) const = 0;
  // A new record with the same position and a copy of the payload.
  virtual CJournalRecord* Clone() const = 0;
  // Joins other into this record when they touch; FALSE when they do not
  // (or when other is of another kind).
  virtual BOOL Merge(const CJournalRecord& other) = 0;

 protected:
  DWORD m_position = 0;
};

// Re-inserts a text at the position.  The text is owned; "none" (no text at
// all) and an empty text both have length 0, but only a present text is
// written with a terminator.
class CInsertRecord : public CJournalRecord {
 public:
  CInsertRecord() = default;
  // Copies length bytes of text; a null text stays none.
  CInsertRecord(DWORD position, const char* text, DWORD length);
  CInsertRecord(const CInsertRecord& other);

  DWORD GetLength() const override;
  BOOL IsKindOf(BYTE type) const override;
  void Store(CArchive& ar) const override;
  void Load(CArchive& ar) override;
  void WriteType(CArchive& ar) const override;
  CJournalRecord* Clone() const override;
  BOOL Merge(const CJournalRecord& other) override;

  // Removes from this insert the bytes that d deletes and shortens d to the
  // bytes outside it; FALSE when they do not overlap.  d's position never
  // changes.
  BOOL CutBy(CDeleteRecord& d);

  BOOL HasText() const { return m_hasText; }
  // The text (zero-terminated after GetLength() bytes), or null when none.
  const char* GetText() const { return m_hasText ? m_text.c_str() : nullptr; }

 private:
  void SetText(std::string text);
  void ClearText();

  BOOL m_hasText = FALSE;
  std::string m_text;
};

// Deletes count bytes at the position.
class CDeleteRecord : public CJournalRecord {
 public:
  CDeleteRecord() = default;
  CDeleteRecord(DWORD position, DWORD count) : CJournalRecord(position), m_count(count) {}
  CDeleteRecord(const CDeleteRecord& other) = default;

  DWORD GetLength() const override;
  BOOL IsKindOf(BYTE type) const override;
  void Store(CArchive& ar) const override;
  void Load(CArchive& ar) override;
  void WriteType(CArchive& ar) const override;
  CJournalRecord* Clone() const override;
  BOOL Merge(const CJournalRecord& other) override;

  void SetLength(DWORD count) { m_count = count; }

 private:
  DWORD m_count = 0;
};

// Reads a type byte: a new empty delete record for 1, a new empty insert
// record for 2, null for any other byte.  The caller then calls Load.
CJournalRecord* CreateJournalRecord(CArchive& ar);

// A list of owned records.  Destroying or emptying the list deletes them.
class CChangeList {
 public:
  enum FindDirection { findBefore, findAfter };

  CChangeList() = default;
  // Holds a clone of the record.
  explicit CChangeList(const CJournalRecord& record);
  CChangeList(const CChangeList&) = delete;
  CChangeList& operator=(const CChangeList&) = delete;
  ~CChangeList();

  void RemoveAll();
  int GetSize() const { return static_cast<int>(m_records.size()); }
  CJournalRecord* GetAt(int i) const { return m_records[static_cast<size_t>(i)]; }
  // Takes ownership of the record.
  void Add(CJournalRecord* record);
  void InsertAt(int i, CJournalRecord* record);
  // Deletes the record at i.
  void RemoveAt(int i);
  // Appends clones of all of other's records.
  void Append(const CChangeList& other);

  // Storing: tag 0x0100, DWORD count, then each record's type byte and
  // fields.  Loading: a tag other than 0x0100 leaves the list as it was;
  // otherwise the list is emptied and refilled, and a record whose type byte
  // is neither 1 nor 2 ends the reading with the records read so far.  Data
  // that ends before the count or a record says, or a text without its
  // terminator, throws the archive exception and leaves the list empty.
  void Serialize(CArchive& ar);

  // Composes this sequence list (left unchanged) into canonical form in out,
  // split receiving the number of inserts.
  void Merge(CChangeList& out, int& split) const;
  // Turns a canonical list into a sequence in the newer text's offsets,
  // sorted by position.  FALSE (list unchanged) when split is out of range or
  // a record is not of the kind its place calls for.
  BOOL MergeSorted(int split);
  // Makes the first n records (canonical inserts) in text, giving a new fixed
  // global block of outLength + 1 bytes ending in a zero byte.  FALSE, with out
  // null, when the records do not fit the text.
  BOOL ApplyInserts(const char* text, DWORD length, HGLOBAL& out, DWORD& outLength, int n) const;
  // Applies the canonical list to text: the older text in a new fixed global
  // block, zero-terminated.  FALSE, with out null, when a position or range
  // lies outside the text or the list is not in canonical order.
  BOOL Apply(const char* text, DWORD length, HGLOBAL& out, DWORD& outLength, int split) const;

  // Steps of the merge, each on a list sorted by position and of one kind.
  // Find: before gives the last record with position < x, after the first
  // with position > x; -1 when there is none.
  int Find(DWORD x, FindDirection direction) const;
  void ShiftFrom(int index, LONG delta);
  void ShiftAt(DWORD x, LONG delta);
  // This list is a delete list; moves r from the text these deletes produce
  // to the text before them.
  void MapThroughDeletes(CJournalRecord& r) const;
  // This list is an insert list; cuts from it the bytes r deletes, shortens r
  // accordingly and moves both this list and deletes to match.
  void CutByDelete(CChangeList& deletes, CDeleteRecord& r);
  // Adds a clone of r, joining it with the records it touches.
  void AddRecord(const CJournalRecord& r);

 private:
  BOOL CheckInserts(DWORD length, int n, DWORD& outLength) const;
  BOOL CheckDeletes(DWORD length, int split) const;
  void Take(CChangeList& other);

  std::vector<CJournalRecord*> m_records;
};
