// Fuzz target of the shaper: a word of random codes of a script goes through
// the word filter and the shaper without and with ligatures.  The first byte
// picks the script (and, with its top bit, codes taken as they are instead
// of inner codes with now and then a selector), the second the font; every
// two bytes after them are a code.  The filter keeps at most the codes it is
// given, in order; the shaper gives one code per filtered code, each a
// vary-form code with a display code or a marker (for inner codes), its
// index inside the word, and the same as the rule scan of the tables, with
// and without an index map and in place.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ReferenceShaper.h"
#include "quorvik/quorvik.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "shaper_fuzz: %s\n", what);
    std::abort();
  }
}

bool IsMarker(WORD code) {
  return code == VKVARY_MERGED_NEXT || code == VKVARY_MERGED_PREV || code == VKVARY_HIDDEN;
}

// The fonts with ligatures of their own, and one without.
const int kFonts[] = {0, 5, 12, 13};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int script = (data[0] & 0x7F) % 5;  // 4: a script the library does not know
  const bool raw = (data[0] & 0x80) != 0;
  const int fontId = data[1] < 4 * 60 ? kFonts[data[1] % 4] : data[1];
  std::vector<WORD> word;
  for (size_t i = 2; i + 1 < size; i += 2) {
    if (raw) {
      word.push_back(static_cast<WORD>(data[i] | data[i + 1] << 8));
    } else {
      const WORD low = data[i] % 0xB0;
      const WORD high = (data[i + 1] & 3) == 3 ? static_cast<WORD>(0x0B + (data[i + 1] >> 2) % 3) : 0;
      word.push_back(static_cast<WORD>(high << 8 | low));
    }
  }
  const int n = static_cast<int>(word.size());

  // The filter.
  std::vector<WORD> filtered(word.size() + 1, 0xEEEE);
  std::vector<int> filterMap(word.size() + 1, -7);
  int count = -1;
  check(VkCMngWordFilt(script, word.data(), n, filtered.data(), &count, filterMap.data()) == 1, "filter result");
  check(count >= 0 && count <= n, "the filter gave more codes than it was given");
  check(filtered[count] == 0xEEEE && filterMap[count] == -7, "the filter wrote past its codes");
  for (int i = 0; i < count; ++i)
    check(filterMap[i] >= (i ? filterMap[i - 1] + 1 : 0) && filterMap[i] < n, "filter index out of order or outside");
  filtered.resize(static_cast<size_t>(count));

  // The shaper, both passes.
  for (int ligature : {0, 1}) {
    std::vector<WORD> out(filtered.size() + 1, 0xEEEE);
    std::vector<int> map(filtered.size() + 1, -7);
    int shaped = -1;
    check(VkCMngWordVary(script, filtered.data(), count, ligature, fontId, out.data(), &shaped, map.data()) == 1,
          "shaper result");
    check(shaped == count, "the shaper gave another number of codes than it was given");
    check(out[count] == 0xEEEE && map[count] == -7, "the shaper wrote past its codes");
    for (int i = 0; i < count; ++i) {
      check(map[i] >= 0 && map[i] < count, "shaper index outside the word");
      check(IsMarker(out[i]) || raw ||
                (VkCMngIsVaryFromCode(out[i]) && VkCMngVaryFormCodeToDisplayCode(out[i]) != 0),
            "a shaped code is neither a vary-form code with a display code nor a marker");
    }
    out.resize(filtered.size());
    map.resize(filtered.size());

    std::vector<WORD> expected;
    std::vector<int> expectedMap;
    ReferenceVary(script, filtered, ligature, fontId, expected, expectedMap);
    check(out == expected && map == expectedMap, "the shaper differs from the rule scan of its tables");
    std::vector<WORD> alone(filtered.size());
    check(VkCMngWordVary(script, filtered.data(), count, ligature, fontId, alone.data(), &shaped, nullptr) == 1 &&
              alone == expected,
          "the shaper differs without an index map");
    std::vector<WORD> inPlace = filtered;
    check(VkCMngWordVary(script, inPlace.data(), count, ligature, fontId, inPlace.data(), &shaped, map.data()) == 1 &&
              inPlace == expected && map == expectedMap,
          "the shaper differs in place");
  }
  return 0;
}
