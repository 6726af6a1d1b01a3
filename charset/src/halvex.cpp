// Character-set utilities: GBK area tests and the display-font names of the
// super-large character set.
#include "halvex/Halvex.h"

#include <cstring>

#include "ostrel/Ostrel.h"
#include "platform/module.h"
#include "platform/stringtable.h"

namespace {

// Font names of the super-large character set, by sub-font.
enum : unsigned { IDS_BREVAN_FONT = 20, IDS_BREVAN_FONT_A, IDS_BREVAN_FONT_B, IDS_BREVAN_FONT_C };

const PlatformStringEntry kStrings[] = {
    {IDS_BREVAN_FONT, "Dramel"},
    {IDS_BREVAN_FONT_A, "DramelA"},
    {IDS_BREVAN_FONT_B, "DramelB"},
    {IDS_BREVAN_FONT_C, "DramelC"},
};
PLATFORM_STRING_TABLE(kStrings);

struct CodeRange {
  unsigned first;
  unsigned last;
};

// Standard symbols of the GBK symbol area that Tessin text uses, ascending.
const CodeRange kStandardSymbols[] = {
    {0xA2AB, 0xA2B0}, {0xA2EF, 0xA2F0}, {0xA2FD, 0xA2FE}, {0xA4F4, 0xA4FE},
    {0xA5F7, 0xA5FE}, {0xA6B9, 0xA6C0}, {0xA6D9, 0xA6DF}, {0xA6EC, 0xA6ED},
    {0xA6F3, 0xA6F3}, {0xA6F6, 0xA6FE}, {0xA7C2, 0xA7D0}, {0xA7F2, 0xA7FE},
    {0xA8C1, 0xA8C4}, {0xA8EA, 0xA8FE}, {0xA9A1, 0xA9A2}, {0xA9F0, 0xA9FE},
};

// Binary search over rows in ascending order: `compare(row)` is below 0 when
// the key lies before the row, above 0 when after it, 0 when the row holds it.
template <typename Row, size_t N, typename Compare>
const Row* findRow(const Row (&rows)[N], Compare compare) {
  int lo = 0, hi = static_cast<int>(N) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = compare(rows[mid]);
    if (c < 0)
      hi = mid - 1;
    else if (c > 0)
      lo = mid + 1;
    else
      return &rows[mid];
  }
  return nullptr;
}

bool trailLow(unsigned trail) { return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xA0); }
bool trailHigh(unsigned trail) { return trail >= 0xA1 && trail <= 0xFE; }

// The sets of names that a font number selects: string ids by sub-font.
struct FontSet {
  int fontNum;
  unsigned names[4];
};
// Ascending by font number; a number not listed takes the first row.
const FontSet kFontSets[] = {
    {4, {IDS_BREVAN_FONT, IDS_BREVAN_FONT_A, IDS_BREVAN_FONT_B, IDS_BREVAN_FONT_C}},
    {12, {IDS_BREVAN_FONT, IDS_BREVAN_FONT_A, IDS_BREVAN_FONT_B, IDS_BREVAN_FONT_C}},
};

const FontSet& fontSetOf(int fontNum) {
  const FontSet* row = findRow(kFontSets, [fontNum](const FontSet& r) {
    return fontNum < r.fontNum ? -1 : fontNum > r.fontNum ? 1 : 0;
  });
  return row ? *row : kFontSets[0];
}

}  // namespace

extern "C" {

int IsGBKUsedChar(int code) {
  unsigned lead = (static_cast<unsigned>(code) >> 8) & 0xFF, trail = static_cast<unsigned>(code) & 0xFF;
  if (lead >= 0xA1 && lead <= 0xA7 && trailLow(trail)) return 1;
  if (lead >= 0xAA && lead <= 0xAD && trailHigh(trail)) return 1;
  return 0;
}

int IsGBKExtendCharForUser(int code) {
  unsigned lead = (static_cast<unsigned>(code) >> 8) & 0xFF, trail = static_cast<unsigned>(code) & 0xFF;
  return ((lead >= 0xAE && lead <= 0xAF) || (lead >= 0xF8 && lead <= 0xFE)) && trailHigh(trail) ? 1 : 0;
}

int IsUsedGBKStandardSymbol(int code) {
  unsigned c = static_cast<unsigned>(code) & 0xFFFF;
  unsigned lead = c >> 8, trail = c & 0xFF;
  if (lead < 0xA1 || lead > 0xA9 || trail < 0xA1) return 0;
  const CodeRange* range = findRow(kStandardSymbols, [c](const CodeRange& r) {
    return c < r.first ? -1 : c > r.last ? 1 : 0;
  });
  return range ? 1 : 0;
}

int CBrevanCharSetFontNumToDisFontName(int fontNum, int subFont, char* buffer) {
  if (subFont & 0xF0) return subFont & 0xF0;
  // Only sub-fonts 0-3 have a name; leave the buffer alone for the others.
  if (subFont < 0 || subFont > 3 || !buffer) return 0;
  const char* name = GetString(PLATFORM_THIS_MODULE(), fontSetOf(fontNum).names[subFont]);
  if (!name) return 0;
  size_t n = std::strlen(name);
  if (n > HALVEX_FONTNAME_SIZE - 1) n = HALVEX_FONTNAME_SIZE - 1;
  std::memcpy(buffer, name, n);
  buffer[n] = 0;
  return 1;
}

}  // extern "C"
