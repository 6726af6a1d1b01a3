#pragma once
// The byte lengths of a text buffer's Tessin text, kept beside its cells so
// that the byte offset of a cell and the cell of a byte offset cost a tree
// descent and the scan of one block instead of converting the whole text
// before them.
//
// The cells are cut into blocks of about kBlockCells consecutive cells; each
// block knows its cell count and the byte length of its cells' Tessin forms,
// and two Fenwick trees over the blocks give the partial sums of both.  The
// buffer reports every change of its cells (cells replaced, cells changed in
// place); a changed block is measured again when the next question comes, so
// that edits made while nobody asks cost only the bookkeeping of counts.
//
// A cell's form in Tessin text depends on the cell alone (no shift state, no
// pairing with its neighbours: a line break is one cell written as CR LF),
// on the text kind, on whether the Mongolian library is bound and, for an
// external-font symbol, on the length of its font name in the process's
// table.  The index remembers all of these as it measured with them and
// measures again what a change of them touches.
#include <cstdint>
#include <vector>

#include "zentor/VkCode.h"

class CCodeByteIndex {
 public:
  // Cells of a block after a split; blocks above twice this are split, blocks
  // below half of it are joined to a neighbour.
  static constexpr int kBlockCells = 256;

  // Forgets everything: the next question measures the whole text afresh.
  void Invalidate();
  // The cells [position, position + oldCount) were replaced by newCount
  // cells.  A change that does not fit what the index holds makes it start
  // afresh at the next question.
  void Replace(int position, int oldCount, int newCount);
  // The n cells from position changed in place; their count stayed.
  void Changed(int position, int n);

  // The byte length of the Tessin text of the first n of the `count` cells
  // (0 <= n <= count).
  int64_t BytesBefore(const tagVkCode* cells, int count, int textKind, int n);
  // The largest n (0 .. count) whose first n cells' Tessin text is at most
  // `bytes` long; 0 for a negative `bytes`.
  int CellAtByte(const tagVkCode* cells, int count, int textKind, int64_t bytes);

 private:
  struct Block {
    int cells = 0;       // cells in the block
    int extCells = 0;    // external-font symbols among them (when measured)
    int64_t bytes = 0;   // byte length of their forms (when measured)
    bool dirty = true;   // bytes and extCells are to be measured again
  };

  // Brings every byte length up to date with the cells and the forms now in
  // force; the whole index is built when it is not held or does not fit.
  void Refresh(const tagVkCode* cells, int count, int textKind);
  void Build(int count);
  void Measure(const tagVkCode* cells, int textKind, Block& block, int start) const;
  void MarkDirty(int block);
  // The block that holds cell `position` (the last block for the end of the
  // text) and the index of its first cell.  The index holds cells.
  void Locate(int position, int& block, int& start) const;
  // Splits, joins and drops blocks in [first, last] so that every block but
  // a lone one keeps between half and twice kBlockCells; true when the list
  // of blocks changed.
  bool Rebalance(int first, int last);
  // Cell counts after a change of the list of blocks; byte sums at the next
  // question.
  void RebuildCellTree();
  void RebuildByteTree();
  static void AddTo(std::vector<int64_t>& tree, int block, int64_t delta);
  // The external font names' lengths now, compared with those measured with.
  bool FontsAsMeasured() const;
  void TakeFonts();

  bool m_bHeld = false;  // the blocks describe the text
  int m_nTextKind = 0;
  int m_nLibraryReady = 0;
  std::vector<size_t> m_fontNameSizes;
  std::vector<Block> m_blocks;
  int m_nCells = 0;
  // Fenwick trees over the blocks (1-based), and the highest power of two
  // not above the number of blocks, where descents begin.
  std::vector<int64_t> m_cellTree, m_byteTree;
  int m_nTop = 0;
  bool m_bByteTreeValid = false;
  std::vector<int> m_dirty;  // dirty blocks while the byte tree is valid
};
