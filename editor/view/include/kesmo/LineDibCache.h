#pragma once
// The view's cache of rendered display lines: the packed bitmaps of up to
// 50 consecutive lines, each one fixed global block (a BITMAPINFOHEADER,
// 4 zero bytes, then the rows bottom-up).  The window of cached lines
// starts at FirstCachedLine and follows the lines painted (Prepare) and the
// lines an edit moves (ShiftLines).  The cache owns its blocks.
#include <vector>

#include "platform/memory.h"

class CLineDibCache {
 public:
  static constexpr int SlotCount = 50;

  CLineDibCache();
  ~CLineDibCache();
  CLineDibCache(const CLineDibCache&) = delete;
  CLineDibCache& operator=(const CLineDibCache&) = delete;

  // The block of a line, or null (also for a line outside the window).
  HGLOBAL Get(int line) const;
  // Stores a line's block, freeing the one it replaces.  FALSE for a line
  // outside the window: the block stays the caller's.
  BOOL Store(int line, HGLOBAL block);
  // Frees every slot; the window stays where it is.
  void FreeAll();
  // Frees the slots of lines first .. last that lie in the window.
  void FreeLines(int first, int last);
  // Moves the window so that it starts with `first` when that lies before
  // it, or ends with `last` when that lies past it, and lists the lines
  // first .. last that have no block.  The window never moves past `first`
  // (of a range longer than the window, the first 50 lines are kept): the
  // lines listed beyond its end have no slot and are drawn uncached.
  std::vector<int> Prepare(int first, int last);
  // The lines from `from` on moved by `delta` (an edit inserted or removed
  // lines): each block follows its line; the blocks of the lines removed,
  // and of those moved out of the window, are freed.  A move that would put
  // a line before line 0 frees everything.
  void ShiftLines(int from, int delta);

  int GetFirstCachedLine() const { return FirstCachedLine; }
  // Number of blocks held.
  int GetCount() const;

  HGLOBAL Slots[SlotCount];
  int FirstCachedLine = 0;

 private:
  int End() const { return FirstCachedLine + SlotCount; }
  void FreeSlot(int index);
  // Slots [from, to) moved by `by` slots (either way) within the array; the
  // slots they leave are emptied.  The caller has freed what they land on.
  void MoveSlots(int from, int to, int by);
};
