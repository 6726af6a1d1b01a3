#pragma once
// String containers and a set of 32-bit integers.
//
// CStringArrayEx keeps owned copies of code page 936 strings; its slot table
// lives in one movable global-memory block that grows in groups of 16 slots.
// A null entry is allowed.  Indexes outside the range are ignored.  When
// memory runs out, an operation leaves the container as it was and throws
// CMemoryException* (platform/exception.h).
#include "pellax/export.h"
#include "platform/windef.h"

class PELLAX_API CStringArrayEx {
 public:
  CStringArrayEx();
  CStringArrayEx(const CStringArrayEx& other);
  CStringArrayEx& operator=(const CStringArrayEx& other);
  ~CStringArrayEx();

  int GetTotalStringNum() const;
  int GetNonNullStringNum() const;
  // Length of the entry; 0 outside the range or for a null entry.
  int GetStringLen(int index) const;
  // Copies the entry into dest ("" for a null entry); outside the range dest
  // is left untouched.
  void GetString(int index, LPSTR dest) const;
  // The same, cut to destSize bytes with the terminator, never inside a
  // double-byte character.  Nothing for destSize < 1.
  void GetString(int index, LPSTR dest, int destSize) const;
  // The stored pointer (valid until the entry changes); null outside the range.
  LPCSTR GetTempString(int index) const;
  // Stores a copy of text (null for a null text) at index, growing the array
  // to index + 1 entries when needed.  A negative index does nothing.
  void SetString(int index, LPCSTR text);
  // Inserts a copy at index, moving the later entries up.  An index past the
  // count acts as SetString; a negative one does nothing.
  void InsertString(int index, LPCSTR text);
  void AppendString(LPCSTR text);
  void DeleteString(int index);
  void EmptyStringEx();

 private:
  void AddNewElement(int needed);

  HGLOBAL m_hTable;   // the slot table's block, 0 when there is none
  LPSTR* m_ppSlots;   // the locked slot table
  int m_nCount;
  int m_nCapacity;    // slots, a multiple of 16
};

// First-in first-out queue of strings; the front is entry 0.
class PELLAX_API CStringQueue {
 public:
  CStringQueue();
  CStringQueue(const CStringQueue& other);
  CStringQueue& operator=(const CStringQueue& other);
  ~CStringQueue();

  int GetTotalNum() const;
  int GetStringLen(int index) const;
  void GetString(int index, LPSTR dest) const;
  void GetString(int index, LPSTR dest, int destSize) const;
  LPCSTR GetTempString(int index) const;
  void InsertNewString(LPCSTR text);  // at the back
  int GetCurrentStringLen() const;
  void GetCurrentString(LPSTR dest) const;
  void GetCurrentString(LPSTR dest, int destSize) const;
  // Copies the front entry into dest when dest is not null, then removes it.
  void ExtractString(LPSTR dest);
  void ExtractString(LPSTR dest, int destSize);

 private:
  CStringArrayEx m_array;
};

// Distinct 32-bit values in insertion order, in a fixed global-memory block
// that grows by 16 values.  Copies are deep.
class PELLAX_API CLongSet {
 public:
  CLongSet();
  CLongSet(const CLongSet& other);
  CLongSet& operator=(const CLongSet& other);
  ~CLongSet();

  void AddElement(LONG value);       // nothing when the value is present
  int DeleteElement(LONG value);     // 1 when it was present and is removed
  int ElementInSet(LONG value) const;
  int CountAll() const;
  LONG GetElement(int index) const;  // 0 outside the range
  void ClearAll();                   // keeps the block

 private:
  void IncrementOne();

  LONG* m_pValues;  // the locked block, null when there is none
  int m_nCount;
  int m_nCapacity;
};
