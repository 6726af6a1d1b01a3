// The word shaper.  Until the rule tables arrive every code keeps its
// nominal form (its inner code), one output code per input code.
#include "quorvik/quorvik.h"

QUORVIK_API int VkCMngWordVary(int /*script*/, const WORD* input, int n, int /*ligature*/, int /*fontId*/,
                               WORD* output, int* outCount, int* indexMap) {
  if (outCount) *outCount = 0;
  if (!outCount || n < 0 || (n > 0 && (!input || !output))) return 0;
  for (int i = 0; i < n; ++i) {
    output[i] = static_cast<WORD>(input[i] & 0xFF);
    if (indexMap) indexMap[i] = i;
  }
  *outCount = n;
  return 1;
}
