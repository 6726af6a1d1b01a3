// The undo store: records serialised into one fixed block, oldest dropped
// first, with the save point kept in the records' modified-before flags.
#include "kesmo/UndoBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/contract.h"
#include "platform/exception.h"
#include "platform/memory.h"

namespace {

void PutLE(BYTE* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

uint32_t GetLE(const BYTE* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

// A cell in its stored form: its fields in order, little-endian.
void PutCell(BYTE* p, const tagVkCode& c) {
  p[0] = c.Type;
  p[1] = c.SubType;
  PutLE(p + 2, c.Code, 2);
  PutLE(p + 4, c.VaryCode, 2);
  p[6] = c.Kind;
  p[7] = c.Script;
  p[8] = c.WordClass;
  PutLE(p + 9, c.Property, 4);
  p[13] = c.Reserved[0];
  p[14] = c.Reserved[1];
  PutLE(p + 15, c.Attribute, 2);
}

void GetCell(const BYTE* p, tagVkCode& c) {
  c.Type = p[0];
  c.SubType = p[1];
  c.Code = static_cast<WORD>(GetLE(p + 2, 2));
  c.VaryCode = static_cast<WORD>(GetLE(p + 4, 2));
  c.Kind = p[6];
  c.Script = p[7];
  c.WordClass = p[8];
  c.Property = GetLE(p + 9, 4);
  c.Reserved[0] = p[13];
  c.Reserved[1] = p[14];
  c.Attribute = static_cast<WORD>(GetLE(p + 15, 2));
}

tagVkCode* NewCodes(int n) { return n > 0 ? new tagVkCode[n]() : nullptr; }

tagVkCode* CloneCodes(const tagVkCode* src, int n) {
  if (n <= 0 || src == nullptr) return nullptr;
  tagVkCode* out = NewCodes(n);
  std::memcpy(static_cast<void*>(out), src, static_cast<size_t>(n) * sizeof(tagVkCode));
  return out;
}

BOOL RangeIsWellFormed(const CUndoRange& r) {
  if (r.m_nOldCount < 0 || r.m_nNewCount < 0) return FALSE;
  if (r.m_nOldCount > 0 && r.m_pOldCodes == nullptr) return FALSE;
  if (r.m_nNewCount > 0 && r.m_pNewCodes == nullptr) return FALSE;
  return TRUE;
}

// Writes a range (position, counts, old cells, new cells) at p; returns the
// byte after it.
BYTE* PutRange(BYTE* p, const CUndoRange& r) {
  PutLE(p, static_cast<uint32_t>(r.m_nPosition), 4);
  PutLE(p + 4, static_cast<uint32_t>(r.m_nOldCount), 4);
  PutLE(p + 8, static_cast<uint32_t>(r.m_nNewCount), 4);
  p += 12;
  for (int i = 0; i < r.m_nOldCount; ++i, p += CUndoBuffer::kCellSize) PutCell(p, r.m_pOldCodes[i]);
  for (int i = 0; i < r.m_nNewCount; ++i, p += CUndoBuffer::kCellSize) PutCell(p, r.m_pNewCodes[i]);
  return p;
}

// Reads a range from [p, end).  Returns the byte after it, or null when the
// counts do not fit into what is left.
const BYTE* GetRange(const BYTE* p, const BYTE* end, CUndoRange& r) {
  if (end - p < 12) return nullptr;
  int pos = static_cast<int>(GetLE(p, 4));
  int32_t n = static_cast<int32_t>(GetLE(p + 4, 4));
  int32_t m = static_cast<int32_t>(GetLE(p + 8, 4));
  p += 12;
  if (n < 0 || m < 0) return nullptr;
  uint64_t bytes = (static_cast<uint64_t>(n) + static_cast<uint64_t>(m)) * CUndoBuffer::kCellSize;
  if (bytes > static_cast<uint64_t>(end - p)) return nullptr;
  r.Clear();
  r.m_nPosition = pos;
  r.SetOldCodes(NewCodes(n), n);
  for (int i = 0; i < n; ++i, p += CUndoBuffer::kCellSize) GetCell(p, r.m_pOldCodes[i]);
  r.SetNewCodes(NewCodes(m), m);
  for (int i = 0; i < m; ++i, p += CUndoBuffer::kCellSize) GetCell(p, r.m_pNewCodes[i]);
  return p;
}

}  // namespace

// ---- CUndoRange --------------------------------------------------------------

CUndoCells::CUndoCells(const CUndoCells& other)
    : m_pCells(CloneCodes(other.get(), other.m_nCells)), m_nCells(m_pCells ? other.m_nCells : 0) {}

CUndoCells& CUndoCells::operator=(const CUndoCells& other) {
  if (this != &other) *this = CUndoCells(other);
  return *this;
}

void CUndoCells::Reset(tagVkCode* cells, int n) {
  if (cells != m_pCells.get()) m_pCells.reset(cells);
  m_nCells = cells ? n : 0;
}

void CUndoRange::Clear() {
  m_pOldCodes.Reset(nullptr, 0);
  m_pNewCodes.Reset(nullptr, 0);
  m_nPosition = m_nOldCount = m_nNewCount = 0;
}

void CUndoRange::Swap() {
  std::swap(m_nOldCount, m_nNewCount);
  std::swap(m_pOldCodes, m_pNewCodes);
}

void CUndoRange::SetOldCodes(tagVkCode* codes, int n) {
  m_pOldCodes.Reset(codes, n);
  m_nOldCount = n;
}

void CUndoRange::SetNewCodes(tagVkCode* codes, int n) {
  m_pNewCodes.Reset(codes, n);
  m_nNewCount = n;
}

// ---- CUndoRecord -------------------------------------------------------------

void CUndoRecord::Clear() {
  m_bModifiedBefore = FALSE;
  m_nOp = m_nDeletePos = m_nDeleteCount = m_nInsertPos = m_nInsertCount = 0;
  m_OuterRange.Clear();
  m_WordRange.Clear();
}

// ---- CUndoBuffer -------------------------------------------------------------

CUndoBuffer::CUndoBuffer() { Reset(); }

CUndoBuffer::~CUndoBuffer() { Free(); }

void CUndoBuffer::Reset() {
  Free();
  InitBlock();
}

void CUndoBuffer::Clear() {
  // Without a block the store stays as Free leaves it.
  m_Offsets.assign(m_hBlock != nullptr ? 1 : 0, 0);
  m_nCurrent = m_nCount = 0;
}

void CUndoBuffer::Free() {
  if (m_hBlock != nullptr) LocalFree(m_hBlock);
  m_hBlock = nullptr;
  m_nBlockSize = 0;
  m_Offsets.clear();
  m_nCurrent = m_nCount = 0;
}

void CUndoBuffer::InitBlock() {
  // One byte beyond the records' room, as the store has always kept it.
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, kBlockSize + 1);
  if (block == nullptr) AfxThrowMemoryException();
  m_hBlock = block;
  m_nBlockSize = kBlockSize;
  m_Offsets.assign(1, 0);
  m_nCurrent = m_nCount = 0;
}

uint64_t CUndoBuffer::GetRecordSize(int n1, int m1, int n2, int m2) {
  auto cells = [](int n) { return static_cast<uint64_t>(static_cast<int64_t>(n)); };
  return kHeaderSize + uint64_t{kCellSize} * (cells(n1) + cells(m1)) + uint64_t{kCellSize} * (cells(n2) + cells(m2));
}

BOOL CUndoBuffer::CanHold(const CUndoRecord& record, uint64_t& size) const {
  const CUndoRange& o = record.m_OuterRange;
  const CUndoRange& w = record.m_WordRange;
  if (!RangeIsWellFormed(o) || !RangeIsWellFormed(w)) {
    size = UINT64_MAX;
    return FALSE;
  }
  size = GetRecordSize(o.m_nOldCount, o.m_nNewCount, w.m_nOldCount, w.m_nNewCount);
  return size <= m_nBlockSize;
}

BOOL CUndoBuffer::Push(const CUndoRecord& record) {
  // A store whose block could not be made last time tries again.
  if (m_hBlock == nullptr) InitBlock();
  uint64_t size = 0;
  if (!CanHold(record, size)) {
    // This edit cannot be undone, and neither can any before it: undoing
    // them would replay records against a text they no longer describe.
    // The block stays for the records to come, so this cannot fail.
    m_Offsets.assign(1, 0);
    m_nCurrent = m_nCount = 0;
    return FALSE;
  }
  // The one allocation of a push comes before anything changes, so that a
  // push that runs out of memory leaves the store as it was.
  m_Offsets.reserve(m_Offsets.size() + 1);
  // A new edit ends the redo records.
  if (m_nCurrent < m_nCount) {
    m_Offsets.resize(static_cast<size_t>(m_nCurrent) + 1);
    m_nCount = m_nCurrent;
  }
  // The oldest records that must go for the new one to fit, dropped at once.
  if (m_Offsets[m_nCount] + size > m_nBlockSize) {
    const uint64_t firstKept = m_Offsets[m_nCount] + size - m_nBlockSize;
    const auto kept = std::lower_bound(m_Offsets.begin(), m_Offsets.begin() + m_nCount, firstKept);
    DropOldest(static_cast<int>(kept - m_Offsets.begin()));
  }
  // The record fits now: it is never larger than the block (checked above).
  PLATFORM_ASSERT(m_Offsets[m_nCount] + size <= m_nBlockSize);

  BYTE* base = static_cast<BYTE*>(LocalLock(m_hBlock));
  if (base == nullptr) AfxThrowMemoryException();
  BYTE* p = base + m_Offsets[m_nCount];
  PutLE(p, record.m_bModifiedBefore ? 1 : 0, 4);
  PutLE(p + 4, static_cast<BYTE>(record.m_nOp), 4);
  PutLE(p + 8, static_cast<uint32_t>(record.m_nDeletePos), 4);
  PutLE(p + 12, static_cast<uint32_t>(record.m_nDeleteCount), 4);
  PutLE(p + 16, static_cast<uint32_t>(record.m_nInsertPos), 4);
  PutLE(p + 20, static_cast<uint32_t>(record.m_nInsertCount), 4);
  p = PutRange(p + 24, record.m_OuterRange);
  p = PutRange(p, record.m_WordRange);
  LocalUnlock(m_hBlock);

  m_Offsets.push_back(m_Offsets[m_nCount] + static_cast<DWORD>(size));
  ++m_nCount;
  ++m_nCurrent;
  return TRUE;
}

void CUndoBuffer::RemoveOldest() { DropOldest(1); }

void CUndoBuffer::DropOldest(int n) {
  // Only applied records go: the ones below the current index.
  n = std::min(n, m_nCurrent);
  if (n <= 0 || m_nCount <= 0 || m_hBlock == nullptr) return;
  const DWORD s = m_Offsets[static_cast<size_t>(n)];
  // Nothing is changed yet when the block cannot be reached: the caller's
  // record then has no room, so this must not pass for a drop.
  BYTE* base = static_cast<BYTE*>(LocalLock(m_hBlock));
  if (base == nullptr) AfxThrowMemoryException();
  // One move of the records kept, one rebase of their offsets.
  std::memmove(base, base + s, m_Offsets[m_nCount] - s);
  LocalUnlock(m_hBlock);
  m_Offsets.erase(m_Offsets.begin(), m_Offsets.begin() + n);
  for (DWORD& off : m_Offsets) off -= s;
  m_nCurrent -= n;
  m_nCount -= n;
}

int CUndoBuffer::Read(int index, CUndoRecord& record) const {
  record.Clear();
  if (m_hBlock == nullptr || index < 0 || index >= m_nCount) return 0;
  const BYTE* base = static_cast<const BYTE*>(LocalLock(m_hBlock));
  if (base == nullptr) return 0;
  const BYTE* p = base + m_Offsets[index];
  const BYTE* end = base + m_Offsets[static_cast<size_t>(index) + 1];
  int ok = 0;
  if (end - p >= 24) {
    record.m_bModifiedBefore = GetLE(p, 4) != 0;
    record.m_nOp = static_cast<int>(GetLE(p + 4, 4) & 0xFF);
    record.m_nDeletePos = static_cast<int>(GetLE(p + 8, 4));
    record.m_nDeleteCount = static_cast<int>(GetLE(p + 12, 4));
    record.m_nInsertPos = static_cast<int>(GetLE(p + 16, 4));
    record.m_nInsertCount = static_cast<int>(GetLE(p + 20, 4));
    p = GetRange(p + 24, end, record.m_OuterRange);
    if (p != nullptr) p = GetRange(p, end, record.m_WordRange);
    ok = (p == end) ? 1 : 0;
  }
  LocalUnlock(m_hBlock);
  if (!ok) record.Clear();
  return ok;
}

int CUndoBuffer::MarkSavePoint() {
  if (m_hBlock == nullptr) return 1;
  BYTE* base = static_cast<BYTE*>(LocalLock(m_hBlock));
  if (base == nullptr) return 1;
  // Record i was made from the text at index i.  Only the record at the
  // current index was made from the text now saved; every other record,
  // below or above it, restores a text that differs from the saved one.
  for (int i = 0; i < m_nCount; ++i) PutLE(base + m_Offsets[i], i == m_nCurrent ? 0 : 1, 4);
  LocalUnlock(m_hBlock);
  return 1;
}

void CUndoBuffer::SetCurrent(int index) { m_nCurrent = std::clamp(index, 0, m_nCount); }
