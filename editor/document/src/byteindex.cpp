// The byte-length index of a text buffer's Tessin text: blocks of cells with
// their byte lengths, summed by Fenwick trees.
#include "byteindex.h"

#include <algorithm>

#include "kesmo/CodeBuffer.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkTessin.h"

namespace {

const int kMaxCells = 2 * CCodeByteIndex::kBlockCells;
const int kMinCells = CCodeByteIndex::kBlockCells / 2;

// The length of a cell's form, exactly as the text writer makes it: the
// writer itself is asked, with no room to write into.  Converters skip an
// empty cell.
int FormLength(int textKind, const tagVkCode& cell) {
  if (cell.Type == VKCODE_NONE) return 0;
  int written = 0;
  VkCodeWriteToText(textKind, nullptr, 0, 0, cell, &g_ExtFontTable, written);
  return written;
}

int HighestPowerOfTwo(int n) {
  int top = 0;
  for (int p = 1; p > 0 && p <= n; p <<= 1) top = p;
  return top;
}

}  // namespace

void CCodeByteIndex::Invalidate() {
  m_bHeld = false;
  m_blocks.clear();
  m_cellTree.clear();
  m_byteTree.clear();
  m_dirty.clear();
  m_nCells = 0;
  m_nTop = 0;
  m_bByteTreeValid = false;
}

void CCodeByteIndex::Build(int count) {
  m_blocks.clear();
  for (int start = 0; start < count; start += kBlockCells) {
    Block block;
    block.cells = std::min(kBlockCells, count - start);
    m_blocks.push_back(block);
  }
  // A short last block joins the one before it.
  if (m_blocks.size() > 1 && m_blocks.back().cells < kMinCells) {
    m_blocks[m_blocks.size() - 2].cells += m_blocks.back().cells;
    m_blocks.pop_back();
  }
  m_nCells = count;
  m_bHeld = true;
  RebuildCellTree();
}

void CCodeByteIndex::RebuildCellTree() {
  const int n = static_cast<int>(m_blocks.size());
  m_cellTree.assign(static_cast<size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    m_cellTree[i] += m_blocks[i - 1].cells;
    const int parent = i + (i & -i);
    if (parent <= n) m_cellTree[parent] += m_cellTree[i];
  }
  m_nTop = HighestPowerOfTwo(n);
  // The blocks moved: their byte sums are summed afresh at the next question.
  m_bByteTreeValid = false;
  m_dirty.clear();
}

void CCodeByteIndex::RebuildByteTree() {
  const int n = static_cast<int>(m_blocks.size());
  m_byteTree.assign(static_cast<size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    m_byteTree[i] += m_blocks[i - 1].bytes;
    const int parent = i + (i & -i);
    if (parent <= n) m_byteTree[parent] += m_byteTree[i];
  }
  m_bByteTreeValid = true;
  m_dirty.clear();
}

void CCodeByteIndex::AddTo(std::vector<int64_t>& tree, int block, int64_t delta) {
  const int n = static_cast<int>(tree.size()) - 1;
  for (int i = block + 1; i <= n; i += i & -i) tree[i] += delta;
}

void CCodeByteIndex::MarkDirty(int block) {
  Block& b = m_blocks[block];
  if (b.dirty) return;
  b.dirty = true;
  if (m_bByteTreeValid) m_dirty.push_back(block);
}

void CCodeByteIndex::Locate(int position, int& block, int& start) const {
  const int n = static_cast<int>(m_blocks.size());
  if (position >= m_nCells) {
    block = n - 1;
    start = m_nCells - m_blocks[block].cells;
    return;
  }
  int pos = 0;
  int64_t cells = 0;
  for (int step = m_nTop; step > 0; step >>= 1) {
    if (pos + step <= n && cells + m_cellTree[pos + step] <= position) {
      pos += step;
      cells += m_cellTree[pos];
    }
  }
  block = pos;
  start = static_cast<int>(cells);
}

bool CCodeByteIndex::Rebalance(int first, int last) {
  bool changed = false;
  int i = std::max(first, 0);
  while (i <= last && i < static_cast<int>(m_blocks.size())) {
    const int n = static_cast<int>(m_blocks.size());
    const int cells = m_blocks[i].cells;
    if (cells == 0) {
      m_blocks.erase(m_blocks.begin() + i);
      --last;
      changed = true;
      continue;
    }
    if (cells > kMaxCells) {
      // Even pieces of about kBlockCells: none comes out below the minimum.
      const int k = (cells + kBlockCells - 1) / kBlockCells;
      std::vector<Block> pieces(static_cast<size_t>(k));
      for (int j = 0; j < k; ++j) pieces[j].cells = cells / k + (j < cells % k ? 1 : 0);
      m_blocks[i] = pieces[0];
      m_blocks.insert(m_blocks.begin() + i + 1, pieces.begin() + 1, pieces.end());
      i += k;
      last += k - 1;
      changed = true;
      continue;
    }
    if (cells < kMinCells && n > 1) {
      // Joined with the next block, or the one before for the last; the
      // joined block is looked at again, as it may need a split.
      const int a = i + 1 < n ? i : i - 1;
      m_blocks[a].cells += m_blocks[a + 1].cells;
      m_blocks[a].dirty = true;
      m_blocks.erase(m_blocks.begin() + a + 1);
      if (a + 1 <= last) --last;
      changed = true;
      i = a;
      continue;
    }
    ++i;
  }
  return changed;
}

void CCodeByteIndex::Replace(int position, int oldCount, int newCount) {
  if (!m_bHeld || (oldCount == 0 && newCount == 0)) return;
  if (position < 0 || oldCount < 0 || newCount < 0 || position > m_nCells || oldCount > m_nCells - position) {
    Invalidate();
    return;
  }
  if (m_blocks.empty()) {
    Block block;
    block.cells = newCount;
    m_blocks.push_back(block);
    m_nCells = newCount;
    Rebalance(0, 0);
    RebuildCellTree();
    return;
  }

  int x = 0, start = 0;
  Locate(position, x, start);
  // The new cells go into block x in place of what it loses; the rest of the
  // old cells comes out of the blocks behind it: whole blocks go, the last
  // one loses its first cells.
  int remaining = oldCount;
  const int taken = std::min(remaining, m_blocks[x].cells - (position - start));
  remaining -= taken;
  m_blocks[x].cells += newCount - taken;
  MarkDirty(x);
  int gone = 0, partial = 0;
  for (int y = x + 1; remaining > 0; ++y) {
    Block& b = m_blocks[y];
    if (b.cells <= remaining) {
      remaining -= b.cells;
      ++gone;
    } else {
      b.cells -= remaining;
      partial = -remaining;
      remaining = 0;
      MarkDirty(y);
    }
  }
  m_nCells += newCount - oldCount;

  bool structural = false;
  if (gone > 0) {
    m_blocks.erase(m_blocks.begin() + x + 1, m_blocks.begin() + x + 1 + gone);
    structural = true;
  }
  // The partly emptied block, if any, now follows block x.
  if (Rebalance(x, x + 1)) structural = true;
  if (structural) {
    RebuildCellTree();
  } else {
    AddTo(m_cellTree, x, newCount - taken);
    if (partial != 0) AddTo(m_cellTree, x + 1, partial);
  }
}

void CCodeByteIndex::Changed(int position, int n) {
  if (!m_bHeld || n <= 0) return;
  if (position < 0 || position > m_nCells || n > m_nCells - position) {
    Invalidate();
    return;
  }
  int block = 0, start = 0;
  Locate(position, block, start);
  const int end = position + n;
  for (; block < static_cast<int>(m_blocks.size()) && start < end; ++block) {
    MarkDirty(block);
    start += m_blocks[block].cells;
  }
}

void CCodeByteIndex::Measure(const tagVkCode* cells, int textKind, Block& block, int start) const {
  int64_t bytes = 0;
  int ext = 0;
  for (int i = start; i < start + block.cells; ++i) {
    bytes += FormLength(textKind, cells[i]);
    if (cells[i].Type == VKCODE_EXTFONT) ++ext;
  }
  block.bytes = bytes;
  block.extCells = ext;
  block.dirty = false;
}

bool CCodeByteIndex::FontsAsMeasured() const {
  const CStringArray* names = g_ExtFontTable.FontNames;
  const int n = names ? names->GetSize() : 0;
  if (static_cast<size_t>(n) != m_fontNameSizes.size()) return false;
  for (int i = 0; i < n; ++i)
    if (names->GetAt(i).size() != m_fontNameSizes[static_cast<size_t>(i)]) return false;
  return true;
}

void CCodeByteIndex::TakeFonts() {
  const CStringArray* names = g_ExtFontTable.FontNames;
  const int n = names ? names->GetSize() : 0;
  m_fontNameSizes.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) m_fontNameSizes[static_cast<size_t>(i)] = names->GetAt(i).size();
}

void CCodeByteIndex::Refresh(const tagVkCode* cells, int count, int textKind) {
  const int ready = VkCodeIsLibraryReady();
  if (!m_bHeld || count != m_nCells || textKind != m_nTextKind || ready != m_nLibraryReady) {
    // Not held, or a change went past the index: everything afresh.
    Build(count);
    m_nTextKind = textKind;
    m_nLibraryReady = ready;
    TakeFonts();
  } else if (!FontsAsMeasured()) {
    // A symbol's form is as long as its font name: the blocks holding
    // symbols are measured again with the names now in the table.
    TakeFonts();
    for (int i = 0; i < static_cast<int>(m_blocks.size()); ++i)
      if (m_blocks[i].extCells > 0) MarkDirty(i);
  }
  if (!m_bByteTreeValid) {
    int start = 0;
    for (Block& b : m_blocks) {
      if (b.dirty) Measure(cells, textKind, b, start);
      start += b.cells;
    }
    RebuildByteTree();
    return;
  }
  for (int i : m_dirty) {
    Block& b = m_blocks[i];
    if (!b.dirty) continue;
    int64_t start = 0;
    for (int k = i; k > 0; k -= k & -k) start += m_cellTree[k];
    const int64_t old = b.bytes;
    Measure(cells, textKind, b, static_cast<int>(start));
    AddTo(m_byteTree, i, b.bytes - old);
  }
  m_dirty.clear();
}

int64_t CCodeByteIndex::BytesBefore(const tagVkCode* cells, int count, int textKind, int n) {
  Refresh(cells, count, textKind);
  if (n <= 0 || m_blocks.empty()) return 0;
  if (n > count) n = count;
  // Whole blocks down the trees, then the cells of the block n lies in.
  const int blocks = static_cast<int>(m_blocks.size());
  int pos = 0;
  int64_t whole = 0, bytes = 0;
  for (int step = m_nTop; step > 0; step >>= 1) {
    if (pos + step <= blocks && whole + m_cellTree[pos + step] <= n) {
      pos += step;
      whole += m_cellTree[pos];
      bytes += m_byteTree[pos];
    }
  }
  for (int i = static_cast<int>(whole); i < n; ++i) bytes += FormLength(textKind, cells[i]);
  return bytes;
}

int CCodeByteIndex::CellAtByte(const tagVkCode* cells, int count, int textKind, int64_t bytes) {
  Refresh(cells, count, textKind);
  if (bytes < 0) return 0;
  // The most whole blocks within `bytes` (blocks without bytes among them),
  // then the cells of the next block while they fit.
  const int blocks = static_cast<int>(m_blocks.size());
  int pos = 0;
  int64_t whole = 0, sum = 0;
  for (int step = m_nTop; step > 0; step >>= 1) {
    if (pos + step <= blocks && sum + m_byteTree[pos + step] <= bytes) {
      pos += step;
      whole += m_cellTree[pos];
      sum += m_byteTree[pos];
    }
  }
  int n = static_cast<int>(whole);
  while (n < count) {
    const int length = FormLength(textKind, cells[n]);
    if (sum + length > bytes) break;
    sum += length;
    ++n;
  }
  return n;
}
