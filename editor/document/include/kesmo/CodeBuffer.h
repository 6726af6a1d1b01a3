#pragma once
// The text of one document: a contiguous, growable array of 17-byte cells in
// one movable global block that stays locked while it exists.  Every change
// goes through ReplaceCodes, which re-shapes the Mongolian words it touched,
// so that each Mongolian cell carries the form its neighbours call for.  The
// buffer loads and stores itself as Tessin text.  Beside the cells it keeps
// the byte lengths of their Tessin forms by blocks, so that byte offsets, the
// positions of the history, cost no conversion of the text before them.
#include <memory>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "zentor/VkCode.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkVaryCodeParam.h"

class CArchive;
class CCodeByteIndex;

// The one table of external font names of the process: every conversion of
// the buffer, the document and the history passes it, so that the font index
// of an external-font cell means the same name everywhere.
extern CVkExtFontTable g_ExtFontTable;

// The buffer is its own shaping parameter: the ligature flag and font id of
// its base govern the shaping of every word in it.
class CCodeBuffer : public CVkVaryCodeParam {
 public:
  CCodeBuffer();
  ~CCodeBuffer() override;
  CCodeBuffer(const CCodeBuffer&) = delete;
  CCodeBuffer& operator=(const CCodeBuffer&) = delete;

  // Empties the text and gives it a fresh zeroed block of 4096 cells.
  virtual void ResetContent();
  // Storing: WriteText.  Loading: the text is emptied, then ReadText.
  virtual void Serialize(CArchive& ar);
  // Replaces the text with the Tessin text of the archive's file, decoded
  // cell by cell and shaped as a whole.  A load that throws (memory or file
  // errors) leaves the text empty, never a part of the file.
  virtual void ReadText(CArchive& ar);
  // The bytes of the file last read that are not text and gave no cell: a
  // save writes the text without them.
  int GetDroppedByteCount() const { return m_nDroppedBytes; }
  // Writes the text as Tessin text, no header and no terminator.
  virtual void WriteText(CArchive& ar);

  // Makes the block hold at least `needed` cells (exactly that many when
  // `exact` is set), growing in steps of the hint (4096 when the hint is 0 or
  // less) with one step to spare.  New cells are zero.  Returns 1; 0 when the
  // request would drop cells in use.  Throws the framework's memory exception
  // when memory runs out.
  int SetBufferSize(int needed, int granuleHint, int exact);

  int GetCount() const { return m_nCount; }
  // Whether a working block of `cells` cells that a large edit of this text
  // used is kept for the next one: while it holds no more than twice the
  // text's cells and 65,536 more.  An edit made again and again then meets
  // memory it has had before, not fresh pages, and a text that shrank does
  // not keep a block far larger than itself.
  bool KeepsWorkingBlock(size_t cells) const { return cells <= 2 * static_cast<size_t>(m_nCount) + 65536; }
  // Sets the count; refused outside 0 .. capacity.  Cells dropped behind the
  // new count are zeroed, so that no stale cell lies behind it.
  void SetCount(int n);
  int GetTextKind() const { return m_nTextKind; }
  // Cell i, unchecked: callers pass 0 <= i < count.  Valid until the next
  // change, which may move the block.  A caller that changes more than the
  // Attribute of cells through it (the Attribute has no bytes in Tessin
  // text) reports them with CodesChanged.
  tagVkCode* GetAt(int i) { return m_pCodes + i; }
  const tagVkCode* GetAt(int i) const { return m_pCodes + i; }
  BOOL IsGlobalMemory() const { return m_nMemoryKind == 0; }

  // A copy of the cells [position, position + n), clamped to the text, in a
  // new array the caller frees with delete[]; null when nothing is left.
  void CopyCodes(int position, int n, tagVkCode*& out) const;
  // Byte length of the Tessin text of the first n cells; 0 when n <= 0 or
  // n > count.  The exact length a conversion of those cells gives, taken
  // from the byte index in logarithmic time and the scan of one block.
  int GetByteOffset(int n) const;
  // The largest n whose GetByteOffset(n) is at most `byteOffset` (count when
  // the whole text is that short); 0 for a negative offset.
  int GetCellOfByte(int byteOffset) const;
  // The n cells from `position` were changed in place through GetAt: their
  // byte lengths are taken in again.
  void CodesChanged(int position, int n);
  // The Tessin text of the cells CopyCodes would give.
  void GetCodesString(int position, int n, std::string& text) const;
  // The same text left in the converter's own block, for a reader that
  // walks it once: no copy of a large text.  Its first `length` bytes are
  // the text (no block and 0 for none).
  CGlobalBlock GetCodesText(int position, int n, int& length) const;
  // The Tessin text of n given cells, in this buffer's text kind (empty for
  // none).
  void GetCellsString(const tagVkCode* cells, int n, std::string& text) const;

  // Bounds of the region that re-shaping takes in around a position: the
  // cell before and the cell after it, with the whole word of each.  The
  // start depends on the cells before the position only and the end on the
  // cells from it on, so a replacement keeps both where they were.
  int FindWordStart(int position) const;
  int FindWordEnd(int position) const;

  // Replaces the `oldCount` cells at `position` with `newCount` cells and
  // re-shapes the Mongolian words around the change.  The cells
  // [position, position + oldCount) become [position, position + newCount +
  // delta), where delta is the result; `before` and `after` receive how many
  // cells ahead of and behind them re-shaping touched.  A range outside the
  // text is refused: nothing changes and the result is 0.  A replacement
  // that runs out of memory throws the framework's memory exception and
  // leaves the text as it was.
  int ReplaceCodes(int position, int oldCount, const tagVkCode* cells, int newCount, int& before,
                   int& after);
  // A change of the text that may fail part-way (memory running out while
  // it re-shapes) is made whole again from a copy of the region it works
  // in: the region's start, its cells, and how many cells stand behind it,
  // which the change leaves as they are.
  struct CSavedRegion {
    int m_nStart = 0;
    int m_nBehind = 0;
    std::vector<tagVkCode> m_cells;
  };
  // A copy of the cells [start, end), clamped to the text.
  CSavedRegion SaveRegion(int start, int end) const;
  // The same into `saved`, whose cell array is reused: a large region saved
  // again and again meets memory it has had before.
  void SaveRegion(int start, int end, CSavedRegion& saved) const;
  // ReplaceCodes for a caller that has already saved the region the change
  // works in (SaveRegion from FindWordStart(position) to
  // FindWordEnd(position + oldCount)): a failure puts that copy back, and
  // the cells are not copied a second time.  Any other region is not used.
  int ReplaceCodes(int position, int oldCount, const tagVkCode* cells, int newCount, int& before, int& after,
                   const CSavedRegion& saved);
  // Puts the saved cells back in place of everything between the region's
  // start and the cells that stood behind it, as they were and without
  // re-shaping.  The text returns to a length the block held before, so
  // this needs no memory and cannot fail.
  void RestoreRegion(const CSavedRegion& saved);

  // The replacement without re-shaping; returns newCount - oldCount (0 when
  // refused).
  int SpliceCodes(int position, int oldCount, const tagVkCode* cells, int newCount);
  // Opens n zeroed cells at p, moving [p, count) up (growing the block in
  // steps of n).  The count is not changed.
  void OpenGap(int p, int n);
  // Moves [p + n, count) down to p and zeroes the last n cells.  The count is
  // not changed.
  void CloseGap(int p, int n);
  // Re-shapes the Mongolian words in [start, start + length) (the end clamped
  // to the text); returns the change of length.  Each shaped cell keeps the
  // Attribute the shaping bridge hands over with it.
  int VaryCodeRange(int start, int length);

 protected:
  void InitData();
  void ClearData();

  int m_nMemoryKind;     // 0: the block is a movable global block
  int m_nTextKind;       // the text kind word of every conversion
  HGLOBAL m_hCodes;      // the block, or null
  tagVkCode* m_pCodes;   // the block, locked while it exists
  int m_nCount;          // cells in use
  int m_nCapacity;       // cells the block holds
  int m_nDroppedBytes = 0;  // bytes of the last file read that gave no cell

 private:
  // Moves the cells [from, count) down to `to` and zeroes what they leave.
  void MoveTailDown(int from, int to);
  // The moves of OpenGap and CloseGap, without telling the byte index; false
  // when refused.
  bool MoveUp(int p, int n);
  bool MoveDown(int p, int n);

  // Byte lengths of the cells' Tessin forms (see byteindex.h); told of every
  // change of the cells, asked lazily.
  std::unique_ptr<CCodeByteIndex> m_pByteIndex;
};
