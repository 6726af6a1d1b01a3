#pragma once
// Vary-form codes and the display codes of the glyphs that draw them.
#include "platform/windef.h"

namespace quorvik {

// Rows of {vary from, display from} and {vary to, display to}: both columns
// ascend and each row maps one to one.
struct VaryFormDisplayRange {
  WORD from[2];  // [0] vary-form code, [1] display code
  WORD to[2];
};

constexpr VaryFormDisplayRange VaryFormDisplayRanges[9] = {
    {{0x000, 0xB040}, {0x03E, 0xB07E}}, {{0x03F, 0xB080}, {0x0AF, 0xB0F0}},
    {{0x100, 0xB140}, {0x13E, 0xB17E}}, {{0x13F, 0xB180}, {0x19F, 0xB1E0}},
    {{0x200, 0xB240}, {0x23E, 0xB27E}}, {{0x23F, 0xB280}, {0x2BD, 0xB2FE}},
    {{0x2BE, 0xB340}, {0x2CF, 0xB351}}, {{0x300, 0xB352}, {0x32C, 0xB37E}},
    {{0x32D, 0xB380}, {0x3A8, 0xB3FB}},
};

enum RangeColumn { kVaryColumn = 0, kDisplayColumn = 1 };

// Binary search on one column; the value in the other column, or 0 when the
// value lies in no row.
constexpr WORD ConvertByRanges(unsigned value, int from) {
  int to = 1 - from;
  int low = 0;
  int high = static_cast<int>(sizeof(VaryFormDisplayRanges) / sizeof(VaryFormDisplayRanges[0])) - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    const VaryFormDisplayRange& r = VaryFormDisplayRanges[mid];
    if (value > r.to[from]) {
      low = mid + 1;
    } else if (value < r.from[from]) {
      high = mid - 1;
    } else {
      return static_cast<WORD>(value - r.from[from] + r.from[to]);
    }
  }
  return 0;
}

constexpr WORD DisplayCodeOf(unsigned varyCode) { return ConvertByRanges(varyCode, kVaryColumn); }

}  // namespace quorvik
