// String containers and the integer set, on the utility library's memory
// calls.  Every string copy is a fixed global-memory block, so that memory
// failures and leaks show in the platform's block counts.
#include "pellax/containers.h"

#include <climits>
#include <cstring>
#include <utility>

#include "ostrel/Ostrel.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/memory.h"

namespace {

const int kGroup = 16;  // slots or values added at a time

// A copy of text in a block of its own; null for a null text.  Throws when
// memory runs out.
LPSTR CopyText(LPCSTR text) {
  if (!text) return nullptr;
  // Includes the terminator.
  size_t n = std::strlen(text) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, n);
  if (!h) AfxThrowMemoryException();
  auto* p = static_cast<LPSTR>(GlobalLock(h));
  std::memcpy(p, text, n);
  return p;
}

void FreeText(LPSTR text) {
  if (text) GlobalFree(GlobalHandle(text));
}

// Copies text into dest of destSize bytes with the terminator, cut before a
// character that does not fit whole.
void CopyBounded(LPCSTR text, LPSTR dest, int destSize) {
  if (!dest || destSize < 1) return;
  int i = 0;
  if (text) {
    while (text[i] && i < destSize - 1) {
      // A lead byte followed by a trail byte counts as 2; a lead byte just before the terminator
      // counts as 1.
      int len = (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && text[i + 1]) ? 2 : 1;
      // destSize 4 with "ab" followed by a double-byte character stops at i = 2, because 2 + 2 >
      // 3.
      if (i + len > destSize - 1) break;
      std::memcpy(dest + i, text + i, static_cast<size_t>(len));
      i += len;
    }
  }
  dest[i] = '\0';
}

}  // namespace

// ------------------------------------------------------------ CStringArrayEx

CStringArrayEx::CStringArrayEx() : m_hTable(nullptr), m_ppSlots(nullptr), m_nCount(0), m_nCapacity(0) {}

// Null entries are copied as null slots. A throw frees what was copied already, since no
// destructor runs for an unfinished object.
CStringArrayEx::CStringArrayEx(const CStringArrayEx& other) : CStringArrayEx() {
  try {
    for (int i = 0; i < other.m_nCount; ++i) InsertString(i, other.m_ppSlots[i]);
  } catch (...) {
    EmptyStringEx();
    throw;
  }
}

CStringArrayEx& CStringArrayEx::operator=(const CStringArrayEx& other) {
  if (this == &other) return *this;
  // Built aside first, so that a failure leaves this array as it was.
  CStringArrayEx copy(other);
  // The old contents end up in `copy` and are freed by its destructor.
  std::swap(m_hTable, copy.m_hTable);
  std::swap(m_ppSlots, copy.m_ppSlots);
  std::swap(m_nCount, copy.m_nCount);
  std::swap(m_nCapacity, copy.m_nCapacity);
  return *this;
}

CStringArrayEx::~CStringArrayEx() { EmptyStringEx(); }

int CStringArrayEx::GetTotalStringNum() const { return m_nCount; }

int CStringArrayEx::GetNonNullStringNum() const {
  int n = 0;
  // Null entries count in the total but not here.
  for (int i = 0; i < m_nCount; ++i) n += m_ppSlots[i] != nullptr;
  return n;
}

int CStringArrayEx::GetStringLen(int index) const {
  LPCSTR s = GetTempString(index);
  return s ? static_cast<int>(std::strlen(s)) : 0;
}

void CStringArrayEx::GetString(int index, LPSTR dest) const {
  if (index < 0 || index >= m_nCount || !dest) return;
  LPCSTR s = m_ppSlots[index];
  // `dest` must hold the whole string and its terminator; a null entry gives "".
  std::strcpy(dest, s ? s : "");
}

void CStringArrayEx::GetString(int index, LPSTR dest, int destSize) const {
  if (index < 0 || index >= m_nCount) return;
  CopyBounded(m_ppSlots[index], dest, destSize);
}

LPCSTR CStringArrayEx::GetTempString(int index) const {
  if (index < 0 || index >= m_nCount) return nullptr;
  return m_ppSlots[index];
}

void CStringArrayEx::SetString(int index, LPCSTR text) {
  if (index < 0) return;
  // The copy comes first: text may be the entry's own string.
  LPSTR copy = CopyText(text);
  // Setting past the end grows the array: count 2 and index 5 give count 6, with slots 2 to 4
  // null.
  if (index >= m_nCount) {
    try {
      // Guards index + 1 against overflow.
      if (index == INT_MAX) AfxThrowMemoryException();
      AddNewElement(index + 1);
    } catch (...) {
      FreeText(copy);
      throw;
    }
    m_nCount = index + 1;
  }
  // Freeing the slot relies on slots at or past the count being null when the array grows within
  // its capacity.
  FreeText(m_ppSlots[index]);
  m_ppSlots[index] = copy;
}

void CStringArrayEx::InsertString(int index, LPCSTR text) {
  if (index < 0) return;
  // Past the end, SetString fills the gap with null slots.
  if (index > m_nCount) {
    SetString(index, text);
    return;
  }
  LPSTR copy = CopyText(text);
  try {
    if (m_nCount == INT_MAX) AfxThrowMemoryException();
    AddNewElement(m_nCount + 1);
  } catch (...) {
    FreeText(copy);
    throw;
  }
  // Moves the slots from `index` on up by one; AddNewElement has made room for count + 1.
  std::memmove(m_ppSlots + index + 1, m_ppSlots + index, sizeof(LPSTR) * static_cast<size_t>(m_nCount - index));
  m_ppSlots[index] = copy;
  ++m_nCount;
}

void CStringArrayEx::AppendString(LPCSTR text) { InsertString(m_nCount, text); }

void CStringArrayEx::DeleteString(int index) {
  if (index < 0 || index >= m_nCount) return;
  FreeText(m_ppSlots[index]);
  std::memmove(m_ppSlots + index, m_ppSlots + index + 1, sizeof(LPSTR) * static_cast<size_t>(m_nCount - index - 1));
  // The vacated last slot is nulled, so every slot at or past the count stays null.
  m_ppSlots[--m_nCount] = nullptr;
}

void CStringArrayEx::EmptyStringEx() {
  for (int i = 0; i < m_nCount; ++i) FreeText(m_ppSlots[i]);
  if (m_hTable) GlobalFreeMem(&m_hTable);
  m_ppSlots = nullptr;
  m_nCount = 0;
  m_nCapacity = 0;
}

// Grows the slot table to the smallest multiple of 16 slots that holds
// `needed`; added slots are null.
void CStringArrayEx::AddNewElement(int needed) {
  if (m_nCapacity >= needed) return;
  // needed 17 gives 2 groups, so 32 slots.
  int groups = CeilDiv(needed, kGroup);
  // Keeps the byte count within 32 bits for the DWORD size.
  if (groups <= 0 || static_cast<size_t>(groups) > UINT32_MAX / (kGroup * sizeof(LPSTR))) AfxThrowMemoryException();
  auto bytes = static_cast<DWORD>(static_cast<size_t>(groups) * kGroup * sizeof(LPSTR));
  LPVOID p = m_hTable ? GlobalChangeMem(&m_hTable, bytes, 0, 1) : GlobalGetMem(&m_hTable, bytes, 0, 1);
  if (!p) AfxThrowMemoryException();
  // The table may have moved, so the slot pointer is taken again.
  m_ppSlots = static_cast<LPSTR*>(p);
  m_nCapacity = groups * kGroup;
}

// -------------------------------------------------------------- CStringQueue

CStringQueue::CStringQueue() = default;
CStringQueue::CStringQueue(const CStringQueue& other) = default;
CStringQueue& CStringQueue::operator=(const CStringQueue& other) = default;
CStringQueue::~CStringQueue() { m_array.EmptyStringEx(); }

int CStringQueue::GetTotalNum() const { return m_array.GetTotalStringNum(); }
int CStringQueue::GetStringLen(int index) const { return m_array.GetStringLen(index); }
void CStringQueue::GetString(int index, LPSTR dest) const { m_array.GetString(index, dest); }
void CStringQueue::GetString(int index, LPSTR dest, int destSize) const { m_array.GetString(index, dest, destSize); }
LPCSTR CStringQueue::GetTempString(int index) const { return m_array.GetTempString(index); }
// New strings go to the back; the current string is index 0, so strings leave in the order they
// came.
void CStringQueue::InsertNewString(LPCSTR text) { m_array.AppendString(text); }
int CStringQueue::GetCurrentStringLen() const { return m_array.GetStringLen(0); }
void CStringQueue::GetCurrentString(LPSTR dest) const { m_array.GetString(0, dest); }
void CStringQueue::GetCurrentString(LPSTR dest, int destSize) const { m_array.GetString(0, dest, destSize); }

// With a null `dest`, the front string is dropped unread.
void CStringQueue::ExtractString(LPSTR dest) {
  if (dest) m_array.GetString(0, dest);
  m_array.DeleteString(0);
}

void CStringQueue::ExtractString(LPSTR dest, int destSize) {
  if (dest) m_array.GetString(0, dest, destSize);
  m_array.DeleteString(0);
}

// ------------------------------------------------------------------ CLongSet

CLongSet::CLongSet() : m_pValues(nullptr), m_nCount(0), m_nCapacity(0) {}

CLongSet::CLongSet(const CLongSet& other) : CLongSet() {
  // A source with no block gives an empty set.
  if (!other.m_pValues) return;
  HGLOBAL h = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(other.m_nCapacity) * sizeof(LONG));
  if (!h) AfxThrowMemoryException();
  m_pValues = static_cast<LONG*>(GlobalLock(h));
  // Only the used values are copied; the capacity is kept.
  std::memcpy(m_pValues, other.m_pValues, static_cast<size_t>(other.m_nCount) * sizeof(LONG));
  m_nCount = other.m_nCount;
  m_nCapacity = other.m_nCapacity;
}

CLongSet& CLongSet::operator=(const CLongSet& other) {
  if (this == &other) return *this;
  CLongSet copy(other);
  std::swap(m_pValues, copy.m_pValues);
  std::swap(m_nCount, copy.m_nCount);
  std::swap(m_nCapacity, copy.m_nCapacity);
  return *this;
}

CLongSet::~CLongSet() {
  if (m_pValues) GlobalFree(GlobalHandle(m_pValues));
}

void CLongSet::AddElement(LONG value) {
  // Duplicates are ignored, so each value appears once, in the order it was first added.
  if (ElementInSet(value)) return;
  IncrementOne();
  m_pValues[m_nCount++] = value;
}

int CLongSet::DeleteElement(LONG value) {
  for (int i = 0; i < m_nCount; ++i) {
    if (m_pValues[i] != value) continue;
    // Later values move down, keeping the order.
    std::memmove(m_pValues + i, m_pValues + i + 1, static_cast<size_t>(m_nCount - i - 1) * sizeof(LONG));
    --m_nCount;
    return 1;
  }
  return 0;
}

int CLongSet::ElementInSet(LONG value) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_pValues[i] == value) return 1;
  return 0;
}

int CLongSet::CountAll() const { return m_nCount; }

// An index out of range gives 0, the same as a stored 0.
LONG CLongSet::GetElement(int index) const { return index >= 0 && index < m_nCount ? m_pValues[index] : 0; }

// Keeps the block for later additions.
void CLongSet::ClearAll() { m_nCount = 0; }

// Room for one more value: a first block of 16 values, then 16 more at a
// time; the block may move as it grows.
void CLongSet::IncrementOne() {
  if (!m_pValues) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, kGroup * sizeof(LONG));
    if (!h) AfxThrowMemoryException();
    m_pValues = static_cast<LONG*>(GlobalLock(h));
    m_nCapacity = kGroup;
    return;
  }
  if (m_nCount < m_nCapacity) return;
  // Keeps the new byte count within an int.
  if (m_nCapacity > INT_MAX / static_cast<int>(sizeof(LONG)) - kGroup) AfxThrowMemoryException();
  HGLOBAL h = GlobalHandle(m_pValues);
  GlobalUnlock(h);  // a locked fixed block could not move
  if (!GlobalReAlloc(h, static_cast<SIZE_T>(m_nCapacity + kGroup) * sizeof(LONG), GMEM_MOVEABLE)) {
    // On failure the block is locked again, so m_pValues stays valid with its values.
    GlobalLock(h);
    AfxThrowMemoryException();
  }
  // The block may have moved, so the pointer is taken again.
  m_pValues = static_cast<LONG*>(GlobalLock(h));
  m_nCapacity += kGroup;
}
