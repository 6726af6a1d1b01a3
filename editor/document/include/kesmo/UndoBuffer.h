#pragma once
// The undo store of a text document: every edit becomes one record holding
// the cells it replaced and the cells that replaced them, for at most two
// ranges.  Records lie serialised back to back in one fixed local-memory block
// of 1 MB; when it is full the oldest records are dropped.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/windef.h"
#include "zentor/VkCode.h"

// An array of cells made with new[] and owned by its holder: a copy copies
// the cells (as many as the array was made with), a move hands them over.
// It reads as the pointer to its first cell (null when there are none).
class CUndoCells {
 public:
  CUndoCells() = default;
  CUndoCells(const CUndoCells& other);
  CUndoCells& operator=(const CUndoCells& other);
  CUndoCells(CUndoCells&&) noexcept = default;
  CUndoCells& operator=(CUndoCells&&) noexcept = default;

  // Takes ownership of `cells` (n cells made with new[], or null).
  void Reset(tagVkCode* cells, int n);
  tagVkCode* get() const { return m_pCells.get(); }
  // How many cells the array was made with.
  int size() const { return m_nCells; }
  // Gives the array up to the caller, who then owns it.
  tagVkCode* release() {
    m_nCells = 0;
    return m_pCells.release();
  }
  operator tagVkCode*() const { return m_pCells.get(); }

 private:
  std::unique_ptr<tagVkCode[]> m_pCells;
  int m_nCells = 0;
};

// One replaced range: at `m_nPosition`, `m_nOldCount` cells (`m_pOldCodes`)
// became `m_nNewCount` cells (`m_pNewCodes`).  The range owns both arrays,
// which are made with new[] (or are null when their count is 0).
class CUndoRange {
 public:
  CUndoRange() = default;
  CUndoRange(const CUndoRange& other) = default;
  CUndoRange& operator=(const CUndoRange& other) = default;
  // A move hands the arrays over, without copying their cells.
  CUndoRange(CUndoRange&& other) noexcept = default;
  CUndoRange& operator=(CUndoRange&& other) noexcept = default;
  virtual ~CUndoRange() = default;

  // Numbers 0, arrays freed.
  void Clear();
  // TRUE when the old or the new count is not 0.
  BOOL HasContent() const { return m_nOldCount != 0 || m_nNewCount != 0; }
  // Exchanges the old count and cells with the new ones.
  void Swap();
  // Takes ownership of `codes` (n cells made with new[], or null) as the old
  // or the new cells, freeing what was there.
  void SetOldCodes(tagVkCode* codes, int n);
  void SetNewCodes(tagVkCode* codes, int n);

  int m_nPosition = 0;
  int m_nOldCount = 0;
  int m_nNewCount = 0;
  CUndoCells m_pOldCodes;
  CUndoCells m_pNewCodes;
};

// One edit.
class CUndoRecord {
 public:
  CUndoRecord() = default;
  CUndoRecord(const CUndoRecord&) = default;
  CUndoRecord& operator=(const CUndoRecord&) = default;
  CUndoRecord(CUndoRecord&&) noexcept = default;
  CUndoRecord& operator=(CUndoRecord&&) noexcept = default;
  virtual ~CUndoRecord() = default;

  // Every number 0 and both ranges emptied.
  void Clear();

  BOOL m_bModifiedBefore = FALSE;  // the document's modified flag just before the edit
  int m_nOp = 0;                   // the EditOp code; only its low byte is kept
  int m_nDeletePos = 0;            // in the text before the edit
  int m_nDeleteCount = 0;
  int m_nInsertPos = 0;  // where the inserted cells stand after the edit
  int m_nInsertCount = 0;  // how many stand there after re-shaping
  CUndoRange m_OuterRange;  // a pure deletion outside the re-shaped word region, or empty
  CUndoRange m_WordRange;   // the re-shaped word region, with its shaped new cells
};

// The store.  The block is a ring: the records lie back to back from a start
// that moves on past the records dropped, so that dropping the oldest moves
// no bytes, and a record that reaches the block's end runs on at its
// beginning.  Record i lies at m_Offsets[m_nFirst + i], a running offset
// whose remainder by the block size is its place in the block; there is one
// offset more than there are records, the last being the end of the data,
// and the records between the first and the last never take more than the
// block's bytes.  Records below the current index have been applied and can
// be undone; the record at the current index, if any, can be redone.
//
// Stored form of a record (little-endian 32-bit numbers, 17-byte cells):
//   0 modified-before flag, 4 op, 8 delete position, 12 delete count,
//   16 insert position, 20 insert count, 24 outer position, 28 outer old
//   count N1, 32 outer new count M1, 36 N1 old cells, M1 new cells; then at
//   R = 36 + 17 (N1 + M1): word position, R + 4 word old count N2, R + 8 word
//   new count M2, R + 12 N2 old cells, M2 new cells.
class CUndoBuffer {
 public:
  static constexpr UINT kBlockSize = 1048576;
  static constexpr UINT kHeaderSize = 48;  // the numbers of a record
  static constexpr UINT kCellSize = 17;

  CUndoBuffer();
  ~CUndoBuffer();
  CUndoBuffer(const CUndoBuffer&) = delete;
  CUndoBuffer& operator=(const CUndoBuffer&) = delete;

  // Empties the store and gives it a fresh block.
  void Reset();
  // Empties the store; its block, if it has one, stays for the records to
  // come, so this cannot fail.
  void Clear();
  // Frees the block; the store holds nothing and has no room.
  void Free();
  // Allocates the block (throws CMemoryException* when it cannot).
  void InitBlock();

  // 48 + 17 (N1 + M1 + N2 + M2), computed without overflow.
  static uint64_t GetRecordSize(int n1, int m1, int n2, int m2);
  // TRUE when the record is well formed (no negative count, cells present
  // for every count) and its size, stored into `size`, fits the block.
  BOOL CanHold(const CUndoRecord& record, uint64_t& size) const;
  // Stores the record as the newest, after dropping the redo records and as
  // many of the oldest as it needs room.  A record that cannot be held
  // empties the store and is dropped: FALSE.  Memory running out (a block
  // that cannot be made) throws before anything of the store has changed.
  BOOL Push(const CUndoRecord& record);
  // Reads record `index` into `record` (cleared first), with new arrays of
  // its cells.  0 when there is no such record.
  int Read(int index, CUndoRecord& record) const;
  // Drops record 0 when it has been applied.
  void RemoveOldest();
  // Called after a successful save: every stored record's modified-before
  // flag becomes 0 for the record at the current index (it was made from the
  // saved text) and 1 for every other, so that only undo or redo back to the
  // saved text reads as unmodified.
  int MarkSavePoint();

  int GetCurrent() const { return m_nCurrent; }
  // Clamped to 0 .. record count.
  void SetCurrent(int index);
  int GetRecordCount() const { return m_nCount; }
  BOOL HasUndo() const { return m_nCurrent > 0; }
  BOOL HasRedo() const { return m_nCurrent < m_nCount; }
  // Bytes in use by the stored records.
  UINT GetUsedSize() const { return m_Offsets.empty() ? 0 : static_cast<UINT>(m_Offsets.back() - m_Offsets[m_nFirst]); }
  UINT GetBlockSize() const { return m_nBlockSize; }
  // The block (null when there is none).
  HLOCAL GetBlock() const { return m_hBlock; }
  // Where record i begins among the stored bytes, counted from the first
  // record's first byte (i up to the record count, which gives the end of
  // the data).
  DWORD GetRecordOffset(int i) const {
    const size_t at = i < 0 || i > m_nCount ? m_Offsets.size() : m_nFirst + static_cast<size_t>(i);
    return static_cast<DWORD>(m_Offsets.at(at) - m_Offsets[m_nFirst]);
  }
  // The stored form of records from .. to - 1, back to back, for a look at
  // it; empty for an empty range.
  void GetStoredBytes(int from, int to, std::vector<BYTE>& bytes) const;

 private:
  // Drops the n oldest records (at most the applied ones) by moving the
  // start past them.
  void DropOldest(int n);

  HLOCAL m_hBlock = nullptr;
  UINT m_nBlockSize = 0;
  std::vector<uint64_t> m_Offsets;
  size_t m_nFirst = 0;  // the offset of record 0 in m_Offsets
  int m_nCurrent = 0;
  int m_nCount = 0;
};
