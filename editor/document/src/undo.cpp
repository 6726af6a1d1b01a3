// The undo store: records serialised into one fixed block taken as a ring,
// oldest dropped first by moving the start past them, with the save point
// kept in the records' modified-before flags.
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

// The block taken as a ring: a record's bytes run on from the block's end
// at its beginning.  A cursor reads or writes them in order from a running
// offset, a piece (a number, a cell) at a time: in place in the block, or,
// for the one piece of a record that meets the block's end, through a copy
// that goes to the end and on at the beginning.
class RingCursor {
 public:
  static constexpr UINT kLargestPiece = CUndoBuffer::kCellSize;

  RingCursor(BYTE* base, UINT size, uint64_t offset)
      : m_pBase(base), m_nSize(size), m_nAt(static_cast<UINT>(offset % size)) {}

  // put(p) writes the n bytes of the next piece at p.
  template <class F>
  void Put(UINT n, F put) {
    if (m_nAt + n < m_nSize) {
      put(Here());
      m_nAt += n;
      return;
    }
    BYTE piece[kLargestPiece];
    put(piece);
    Across(piece, n, true);
  }
  // get(p) reads the n bytes of the next piece at p.
  template <class F>
  void Get(UINT n, F get) {
    if (m_nAt + n < m_nSize) {
      get(Here());
      m_nAt += n;
      return;
    }
    BYTE piece[kLargestPiece];
    Across(piece, n, false);
    get(piece);
  }
  // The next place in the block, and how many whole pieces of n bytes lie
  // from there before the block's end; Skip moves on past some of them.
  BYTE* Here() const { return m_pBase + m_nAt; }
  UINT WholePieces(UINT n) const { return (m_nSize - m_nAt - 1) / n; }
  void Skip(UINT bytes) { m_nAt += bytes; }
  // Copies out the next n bytes, any number of them.
  void Copy(BYTE* out, size_t n) {
    if (m_nAt + n < m_nSize) {
      std::memcpy(out, Here(), n);
      m_nAt += static_cast<UINT>(n);
    } else {
      Across(out, n, false);
    }
  }

 private:
  // Copies the next n bytes, which reach the block's end, between `bytes`
  // and the block (into it when `toBlock`): up to the end, then on from the
  // beginning.
  void Across(BYTE* bytes, size_t n, bool toBlock) {
    const size_t first = m_nSize - m_nAt;
    if (toBlock) {
      std::memcpy(Here(), bytes, first);
      std::memcpy(m_pBase, bytes + first, n - first);
    } else {
      std::memcpy(bytes, Here(), first);
      std::memcpy(bytes + first, m_pBase, n - first);
    }
    m_nAt = static_cast<UINT>(n - first);
  }

  BYTE* m_pBase;
  UINT m_nSize;
  UINT m_nAt;
};

void PutLE(RingCursor& p, uint32_t v) {
  p.Put(4, [v](BYTE* at) { PutLE(at, v, 4); });
}

uint32_t GetLE(RingCursor& p) {
  uint32_t v = 0;
  p.Get(4, [&v](const BYTE* at) { v = GetLE(at, 4); });
  return v;
}

// n cells, in place as long as they lie before the block's end, the one
// across the end through the cursor's copy.
void PutCells(RingCursor& p, const tagVkCode* cells, int n) {
  constexpr UINT kCell = CUndoBuffer::kCellSize;
  for (int i = 0; i < n;) {
    const int run = std::min(n - i, static_cast<int>(p.WholePieces(kCell)));
    BYTE* at = p.Here();
    for (int k = 0; k < run; ++k, at += kCell) PutCell(at, cells[i + k]);
    p.Skip(static_cast<UINT>(run) * kCell);
    i += run;
    if (i < n) {
      const tagVkCode& c = cells[i++];
      p.Put(kCell, [&c](BYTE* piece) { PutCell(piece, c); });
    }
  }
}

void GetCells(RingCursor& p, tagVkCode* cells, int n) {
  constexpr UINT kCell = CUndoBuffer::kCellSize;
  for (int i = 0; i < n;) {
    const int run = std::min(n - i, static_cast<int>(p.WholePieces(kCell)));
    const BYTE* at = p.Here();
    for (int k = 0; k < run; ++k, at += kCell) GetCell(at, cells[i + k]);
    p.Skip(static_cast<UINT>(run) * kCell);
    i += run;
    if (i < n) {
      tagVkCode& c = cells[i++];
      p.Get(kCell, [&c](const BYTE* piece) { GetCell(piece, c); });
    }
  }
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

// Writes a range (position, counts, old cells, new cells) at the cursor.
void PutRange(RingCursor& p, const CUndoRange& r) {
  PutLE(p, static_cast<uint32_t>(r.m_nPosition));
  PutLE(p, static_cast<uint32_t>(r.m_nOldCount));
  PutLE(p, static_cast<uint32_t>(r.m_nNewCount));
  PutCells(p, r.m_pOldCodes, r.m_nOldCount);
  PutCells(p, r.m_pNewCodes, r.m_nNewCount);
}

// Reads a range from the cursor, of the `left` bytes the record has there,
// and takes its bytes off `left`.  FALSE when the counts do not fit into
// what is left.
bool GetRange(RingCursor& p, uint64_t& left, CUndoRange& r) {
  if (left < 12) return false;
  int pos = static_cast<int>(GetLE(p));
  int32_t n = static_cast<int32_t>(GetLE(p));
  int32_t m = static_cast<int32_t>(GetLE(p));
  left -= 12;
  if (n < 0 || m < 0) return false;
  uint64_t bytes = (static_cast<uint64_t>(n) + static_cast<uint64_t>(m)) * CUndoBuffer::kCellSize;
  if (bytes > left) return false;
  left -= bytes;
  r.Clear();
  r.m_nPosition = pos;
  r.SetOldCodes(NewCodes(n), n);
  GetCells(p, r.m_pOldCodes, n);
  r.SetNewCodes(NewCodes(m), m);
  GetCells(p, r.m_pNewCodes, m);
  return true;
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
  m_nFirst = 0;
  m_nCurrent = m_nCount = 0;
}

void CUndoBuffer::Free() {
  if (m_hBlock != nullptr) LocalFree(m_hBlock);
  m_hBlock = nullptr;
  m_nBlockSize = 0;
  m_Offsets.clear();
  m_nFirst = 0;
  m_nCurrent = m_nCount = 0;
}

void CUndoBuffer::InitBlock() {
  // One byte beyond the records' room, as the store has always kept it.
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, kBlockSize + 1);
  if (block == nullptr) AfxThrowMemoryException();
  m_hBlock = block;
  m_nBlockSize = kBlockSize;
  m_Offsets.assign(1, 0);
  m_nFirst = 0;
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
    m_nFirst = 0;
    m_nCurrent = m_nCount = 0;
    return FALSE;
  }
  // The one allocation of a push comes before anything changes, so that a
  // push that runs out of memory leaves the store as it was; so does the
  // block that cannot be reached.
  // The offsets grow by doubling, not by one: a push must never copy them
  // all.
  if (m_Offsets.size() == m_Offsets.capacity()) m_Offsets.reserve(std::max<size_t>(16, 2 * m_Offsets.size()));
  BYTE* base = static_cast<BYTE*>(LocalLock(m_hBlock));
  if (base == nullptr) AfxThrowMemoryException();
  // A new edit ends the redo records.
  if (m_nCurrent < m_nCount) {
    m_Offsets.resize(m_nFirst + static_cast<size_t>(m_nCurrent) + 1);
    m_nCount = m_nCurrent;
  }
  // The oldest records that must go for the new one to fit, dropped at once.
  const uint64_t end = m_Offsets.back();
  if (end - m_Offsets[m_nFirst] + size > m_nBlockSize) {
    const uint64_t firstKept = end + size - m_nBlockSize;
    const auto first = m_Offsets.begin() + static_cast<std::ptrdiff_t>(m_nFirst);
    const auto kept = std::lower_bound(first, first + m_nCount, firstKept);
    DropOldest(static_cast<int>(kept - first));
  }
  // The record fits now: it is never larger than the block (checked above).
  PLATFORM_ASSERT(end - m_Offsets[m_nFirst] + size <= m_nBlockSize);

  RingCursor p(base, m_nBlockSize, end);
  PutLE(p, record.m_bModifiedBefore ? 1 : 0);
  PutLE(p, static_cast<BYTE>(record.m_nOp));
  PutLE(p, static_cast<uint32_t>(record.m_nDeletePos));
  PutLE(p, static_cast<uint32_t>(record.m_nDeleteCount));
  PutLE(p, static_cast<uint32_t>(record.m_nInsertPos));
  PutLE(p, static_cast<uint32_t>(record.m_nInsertCount));
  PutRange(p, record.m_OuterRange);
  PutRange(p, record.m_WordRange);
  LocalUnlock(m_hBlock);

  m_Offsets.push_back(end + size);
  ++m_nCount;
  ++m_nCurrent;
  return TRUE;
}

void CUndoBuffer::RemoveOldest() { DropOldest(1); }

void CUndoBuffer::DropOldest(int n) {
  // Only applied records go: the ones below the current index.
  n = std::min(n, m_nCurrent);
  if (n <= 0 || m_nCount <= 0 || m_hBlock == nullptr) return;
  // The records kept stay where they are; the start moves past the dropped.
  m_nFirst += static_cast<size_t>(n);
  m_nCurrent -= n;
  m_nCount -= n;
  // The offsets of dropped records go once they are as many as those kept,
  // so that each is moved about once.
  if (m_nFirst >= m_Offsets.size() - m_nFirst) {
    m_Offsets.erase(m_Offsets.begin(), m_Offsets.begin() + static_cast<std::ptrdiff_t>(m_nFirst));
    m_nFirst = 0;
  }
}

void CUndoBuffer::GetStoredBytes(int from, int to, std::vector<BYTE>& bytes) const {
  bytes.clear();
  from = std::clamp(from, 0, m_nCount);
  to = std::clamp(to, from, m_nCount);
  if (m_hBlock == nullptr || from == to) return;
  const uint64_t begin = m_Offsets[m_nFirst + static_cast<size_t>(from)];
  bytes.resize(static_cast<size_t>(m_Offsets[m_nFirst + static_cast<size_t>(to)] - begin));
  BYTE* base = static_cast<BYTE*>(LocalLock(m_hBlock));
  if (base == nullptr) {
    bytes.clear();
    return;
  }
  RingCursor(base, m_nBlockSize, begin).Copy(bytes.data(), bytes.size());
  LocalUnlock(m_hBlock);
}

int CUndoBuffer::Read(int index, CUndoRecord& record) const {
  record.Clear();
  if (m_hBlock == nullptr || index < 0 || index >= m_nCount) return 0;
  BYTE* base = static_cast<BYTE*>(LocalLock(m_hBlock));
  if (base == nullptr) return 0;
  const uint64_t begin = m_Offsets[m_nFirst + static_cast<size_t>(index)];
  uint64_t left = m_Offsets[m_nFirst + static_cast<size_t>(index) + 1] - begin;
  int ok = 0;
  if (left >= 24) {
    RingCursor p(base, m_nBlockSize, begin);
    record.m_bModifiedBefore = GetLE(p) != 0;
    record.m_nOp = static_cast<int>(GetLE(p) & 0xFF);
    record.m_nDeletePos = static_cast<int>(GetLE(p));
    record.m_nDeleteCount = static_cast<int>(GetLE(p));
    record.m_nInsertPos = static_cast<int>(GetLE(p));
    record.m_nInsertCount = static_cast<int>(GetLE(p));
    left -= 24;
    ok = (GetRange(p, left, record.m_OuterRange) && GetRange(p, left, record.m_WordRange) && left == 0) ? 1 : 0;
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
  for (int i = 0; i < m_nCount; ++i) {
    RingCursor p(base, m_nBlockSize, m_Offsets[m_nFirst + static_cast<size_t>(i)]);
    PutLE(p, i == m_nCurrent ? 0 : 1);
  }
  LocalUnlock(m_hBlock);
  return 1;
}

void CUndoBuffer::SetCurrent(int index) { m_nCurrent = std::clamp(index, 0, m_nCount); }
