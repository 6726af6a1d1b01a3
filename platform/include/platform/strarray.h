#pragma once
// The framework's array of strings.  Strings are bytes (code page 936) held
// as std::string, the platform's form of the framework's string.
#include <string>
#include <vector>

#include "platform/windef.h"
#include "platform/contract.h"

class CArchive;

class PLATFORM_API CStringArray {
 public:
  CStringArray() = default;
  CStringArray(const CStringArray&) = default;
  CStringArray& operator=(const CStringArray&) = default;
  virtual ~CStringArray();

  int GetSize() const { return static_cast<int>(m_items.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  BOOL IsEmpty() const { return m_items.empty(); }

  // The string at `index`; an empty string outside the array.
  const std::string& GetAt(int index) const;
  const std::string& operator[](int index) const { return GetAt(index); }
  // Replaces the string at `index`; does nothing outside the array.
  void SetAt(int index, const std::string& text);
  // Appends and returns the new string's index.
  int Add(const std::string& text);
  // Inserts `count` copies at `index` (at the end when beyond it).
  void InsertAt(int index, const std::string& text, int count = 1);
  // Removes `count` strings from `index`; the part outside the array is ignored.
  void RemoveAt(int index, int count = 1);
  void RemoveAll() { m_items.clear(); }
  void Copy(const CStringArray& other) { m_items = other.m_items; }

  // The archive form: the count, then each string in the counted form.
  // Loading replaces the contents only when the whole array was read.
  virtual void Serialize(CArchive& ar);

 private:
  std::vector<std::string> m_items;
};

struct POSITION__;
typedef POSITION__* POSITION;

// The framework's list of strings.  A position names one string and stays
// valid until that string is removed.
class PLATFORM_API CStringList {
 public:
  CStringList() = default;
  CStringList(const CStringList& other);
  CStringList& operator=(const CStringList& other);
  virtual ~CStringList();

  int GetCount() const { return m_nCount; }
  int GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  // The new string's position.
  POSITION AddHead(const std::string& text);
  POSITION AddTail(const std::string& text);
  // The end strings; an empty string for an empty list.
  const std::string& GetHead() const;
  const std::string& GetTail() const;
  // Removes an end string and answers it; an empty string for an empty list.
  std::string RemoveHead();
  std::string RemoveTail();
  void RemoveAll();

  POSITION GetHeadPosition() const;
  POSITION GetTailPosition() const;
  // The string at `pos`, and `pos` moved on (null past the end).
  const std::string& GetNext(POSITION& pos) const;
  const std::string& GetPrev(POSITION& pos) const;
  const std::string& GetAt(POSITION pos) const;
  void SetAt(POSITION pos, const std::string& text);
  void RemoveAt(POSITION pos);
  // The position of the first string equal to `text` after `after` (null:
  // from the head), or null.
  POSITION Find(const std::string& text, POSITION after = nullptr) const;

 private:
  struct Node;
  Node* m_pHead = nullptr;
  Node* m_pTail = nullptr;
  int m_nCount = 0;
};

// An array of UINTs (the framework's CUIntArray), growing at its end.
// Indexes are checked in the sanitizer build.
class CUIntArray {
 public:
  int GetSize() const { return static_cast<int>(m_items.size()); }
  int GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_items.empty(); }
  UINT GetAt(int index) const {
    PLATFORM_ASSERT(index >= 0 && index < GetSize());
    return m_items[static_cast<size_t>(index)];
  }
  void SetAt(int index, UINT value) {
    PLATFORM_ASSERT(index >= 0 && index < GetSize());
    m_items[static_cast<size_t>(index)] = value;
  }
  UINT operator[](int index) const { return GetAt(index); }
  // The new element's index.
  int Add(UINT value) {
    m_items.push_back(value);
    return GetSize() - 1;
  }
  void RemoveAll() { m_items.clear(); }

 private:
  std::vector<UINT> m_items;
};
