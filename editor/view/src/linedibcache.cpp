// The cache of rendered display lines.  Slot arithmetic is kept to one
// window of 50 slots: every move is checked against both ends of the array.
#include "kesmo/LineDibCache.h"

#include <algorithm>

CLineDibCache::CLineDibCache() { std::fill(Slots, Slots + SlotCount, nullptr); }

CLineDibCache::~CLineDibCache() { FreeAll(); }

HGLOBAL CLineDibCache::Get(int line) const {
  if (line < FirstCachedLine || line >= End()) return nullptr;
  return Slots[line - FirstCachedLine];
}

BOOL CLineDibCache::Store(int line, HGLOBAL block) {
  if (line < FirstCachedLine || line >= End()) return FALSE;
  HGLOBAL& slot = Slots[line - FirstCachedLine];
  if (slot && slot != block) GlobalFree(slot);
  slot = block;
  return TRUE;
}

void CLineDibCache::FreeSlot(int index) {
  if (index < 0 || index >= SlotCount) return;
  if (Slots[index]) GlobalFree(Slots[index]);
  Slots[index] = nullptr;
}

void CLineDibCache::FreeAll() {
  for (int i = 0; i < SlotCount; ++i) FreeSlot(i);
}

void CLineDibCache::FreeLines(int first, int last) {
  if (last < first) return;
  const int from = std::max(first, FirstCachedLine), to = std::min(last, End() - 1);
  for (int line = from; line <= to; ++line) FreeSlot(line - FirstCachedLine);
}

int CLineDibCache::GetCount() const {
  return static_cast<int>(std::count_if(Slots, Slots + SlotCount, [](HGLOBAL b) { return b != nullptr; }));
}

void CLineDibCache::MoveSlots(int from, int to, int by) {
  from = std::max(from, 0);
  to = std::min(to, SlotCount);
  if (from >= to || by == 0) return;
  // Only the part that lands inside the array moves; the rest is freed.
  const int lo = std::max(from, -by), hi = std::min(to, SlotCount - by);
  for (int i = from; i < to; ++i)
    if (i < lo || i >= hi) FreeSlot(i);
  if (lo >= hi) return;
  std::vector<HGLOBAL> moved(Slots + lo, Slots + hi);
  std::fill(Slots + lo, Slots + hi, nullptr);
  std::copy(moved.begin(), moved.end(), Slots + lo + by);
}

std::vector<int> CLineDibCache::Prepare(int first, int last) {
  std::vector<int> missing;
  if (last < first) return missing;
  // The window follows at most its own length of lines from `first`.
  const int windowLast = std::min(last, first + SlotCount - 1);
  if (first < FirstCachedLine) {
    if (windowLast < FirstCachedLine) {
      FreeAll();
    } else {
      const int s = FirstCachedLine - first;  // below SlotCount, as windowLast >= FirstCachedLine
      for (int i = SlotCount - s; i < SlotCount; ++i) FreeSlot(i);
      MoveSlots(0, SlotCount - s, s);
    }
    FirstCachedLine = first;
  } else if (windowLast >= End()) {
    if (first < End()) {
      const int k = windowLast - End() + 1;  // at most first - FirstCachedLine
      for (int i = 0; i < k; ++i) FreeSlot(i);
      MoveSlots(k, SlotCount, -k);
      FirstCachedLine += k;
    } else {
      FreeAll();
      FirstCachedLine = first;
    }
  }
  for (int line = first; line <= last; ++line)
    if (!Get(line)) missing.push_back(line);
  return missing;
}

void CLineDibCache::ShiftLines(int from, int delta) {
  if (from < 0 || delta == 0) return;
  if (from + delta < 0) {  // no line moves before line 0
    FreeAll();
    return;
  }
  const int end = End();
  if (from < FirstCachedLine) {
    FirstCachedLine += delta;
    return;
  }
  if (from >= end) {
    // Only a removal reaches back into the window: the removed lines go.
    if (delta < 0) FreeLines(from + delta, end - 1);
    return;
  }
  const int index = from - FirstCachedLine;
  if (delta > 0) {
    // Lines moved past the window's end are freed by MoveSlots.
    MoveSlots(index, SlotCount, delta);
    return;
  }
  const int j = from + delta;
  if (j > FirstCachedLine) {
    FreeLines(j, from - 1);
    MoveSlots(index, SlotCount, delta);
  } else {
    FreeLines(FirstCachedLine, from - 1);
    MoveSlots(index, SlotCount, -index);
    FirstCachedLine = j;
  }
}
