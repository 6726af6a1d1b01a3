// The framework's array of strings.
#include "platform/strarray.h"

#include "platform/file.h"

CStringArray::~CStringArray() = default;

const std::string& CStringArray::GetAt(int index) const {
  static const std::string kEmpty;
  if (index < 0 || index >= GetSize()) return kEmpty;
  return m_items[static_cast<size_t>(index)];
}

void CStringArray::SetAt(int index, const std::string& text) {
  if (index < 0 || index >= GetSize()) return;
  m_items[static_cast<size_t>(index)] = text;
}

int CStringArray::Add(const std::string& text) {
  m_items.push_back(text);
  return GetSize() - 1;
}

void CStringArray::InsertAt(int index, const std::string& text, int count) {
  if (count <= 0) return;
  if (index < 0) index = 0;
  if (index > GetSize()) index = GetSize();
  m_items.insert(m_items.begin() + index, static_cast<size_t>(count), text);
}

void CStringArray::RemoveAt(int index, int count) {
  if (index < 0 || count <= 0 || index >= GetSize()) return;
  int end = count > GetSize() - index ? GetSize() : index + count;
  m_items.erase(m_items.begin() + index, m_items.begin() + end);
}

void CStringArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD>(m_items.size()));
    for (const std::string& s : m_items) ar.WriteString(s);
    return;
  }
  // The count comes from outside: grow with the strings actually read, so
  // that a false count ends at the end of the data, not in a huge allocation.
  DWORD count = ar.ReadCount();
  std::vector<std::string> items;
  for (DWORD i = 0; i < count; ++i) items.push_back(ar.ReadString());
  m_items.swap(items);
}
