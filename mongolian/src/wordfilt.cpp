// The word filter: cleans one Mongolian word before it is shaped.
#include "mngclass.h"
#include "quorvik/quorvik.h"

using namespace quorvik;

namespace {

// Whether the first code after position i that is not an FVS is a letter of
// the script (no such code: no).
bool NextNonFVSIsLetter(int script, const WORD* input, int n, int i) {
  for (int j = i + 1; j < n; ++j) {
    if (IsFVSCode(input[j])) continue;
    return IsLetterOf(script, input[j]);
  }
  return false;
}

}  // namespace

// The kept codes are written straight into output: the count kept never runs
// ahead of the position read, so output may even be the input array.
QUORVIK_API int VkCMngWordFilt(int script, const WORD* input, int n, WORD* output, int* outCount,
                               int* indexMap) {
  if (outCount) *outCount = 0;
  if (!outCount || n < 0 || (n > 0 && (!input || !output))) return 0;

  int kept = 0;
  auto keep = [&](WORD code, int index) {
    output[kept] = code;
    if (indexMap) indexMap[kept] = index;
    ++kept;
  };

  int previousClass = kClassOther;
  int i = 0;
  while (i < n) {
    WORD code = input[i];
    int cls = GetMngCharClass(script, code);
    switch (cls) {
      case kClassOther:
      case kClassLetter:
      case kClassNNBSP:
      case kClassMVS:
        keep(code, i);
        previousClass = cls;
        ++i;
        break;

      case kClassZWJ:
        // A joiner after a joiner, or between two letters, changes nothing.
        if (previousClass == kClassZWJ ||
            (previousClass == kClassLetter && NextNonFVSIsLetter(script, input, n, i))) {
          ++i;
          break;
        }
        keep(code, i);
        previousClass = kClassZWJ;
        ++i;
        break;

      case kClassZWNJ: {
        WORD next = i + 1 < n ? input[i + 1] : kOutside;
        if (StartsZWNJPair(previousClass, next)) {
          keep(code, i);
          keep(next, i + 1);
          previousClass = kClassZWNJPair;
          i += 2;
        } else {
          keep(code, i);
          previousClass = kClassZWNJ;
          ++i;
        }
        break;
      }

      default: {  // an FVS
        if (n == 1) {
          keep(code, i);
          previousClass = cls;
          ++i;
          break;
        }
        // Fold the selector into the letter before it, across one joiner.
        int target = kept - 1;
        if (target >= 0 && ((output[target] & 0xFF) == kZWJ || (output[target] & 0xFF) == kZWNJ)) --target;
        if (target >= 0 && IsLetterOf(script, output[target]))
          output[target] = static_cast<WORD>((output[target] & 0xFF) | ((code & 0xFF) << 8));
        ++i;
        break;
      }
    }
  }
  *outCount = kept;
  return 1;
}
