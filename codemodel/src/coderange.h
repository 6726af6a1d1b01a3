#pragma once
// Sets of 16-bit codes written as ascending, disjoint ranges, both ends
// included, searched by binary search.
#include <cstddef>

#include "platform/windef.h"

namespace zentor {

struct CodeRange {
  WORD first;
  WORD last;
};

template <size_t N>
bool InCodeRanges(const CodeRange (&ranges)[N], unsigned code) {
  int lo = 0;
  int hi = static_cast<int>(N) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (code < ranges[mid].first)
      hi = mid - 1;
    else if (code > ranges[mid].last)
      lo = mid + 1;
    else
      return true;
  }
  return false;
}

}  // namespace zentor
