#pragma once
// The framework's array of strings.  Strings are bytes (code page 936) held
// as std::string, the platform's form of the framework's string.
#include <string>
#include <vector>

#include "platform/windef.h"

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
