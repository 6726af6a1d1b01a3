// A stand-in for the Mongolian code library with simple, known answers, so
// that the code model's binding and its use of the bound functions can be
// tested apart from the real library.  Built once with every function and
// once without VkCMngWordVary.
//   letters: low byte 0x20-0x7F of scripts 0 and 1; digits: 0x10-0x19;
//   in-word controls (SIW): FVS 0x0B-0x0D, MVS 0x0E, ZWJ 0xAD, ZWNJ 0xAC,
//   NNBSP 0xAF; display code of an inner code v: 0xB000 + v (0 above 0xAF).
#include <cstdio>

typedef unsigned short WORD;
#define STUB_API extern "C" __attribute__((visibility("default")))

static int lo(WORD c) { return c & 0xFF; }

STUB_API int VkCMngIsFVS(WORD c) { return lo(c) >= 0x0B && lo(c) <= 0x0D; }
STUB_API int VkCMngIsMVS(WORD c) { return lo(c) == 0x0E; }
STUB_API int VkCMngIsZWJ(WORD c) { return lo(c) == 0xAD; }
STUB_API int VkCMngIsZWNJ(WORD c) { return lo(c) == 0xAC; }
STUB_API int VkCMngIsNNBSP(WORD c) { return lo(c) == 0xAF; }
STUB_API int VkCMngIsSIW(WORD c) {
  return VkCMngIsFVS(c) || VkCMngIsMVS(c) || VkCMngIsZWJ(c) || VkCMngIsZWNJ(c) ||
         VkCMngIsNNBSP(c);
}
STUB_API int VkCMngIsDigit(WORD c) { return lo(c) >= 0x10 && lo(c) <= 0x19; }
STUB_API int VkCMngIsLetter(int script, WORD c) {
  return (script == 0 || script == 1) && lo(c) >= 0x20 && lo(c) <= 0x7F;
}
STUB_API WORD VkCMngVaryFormCodeToDisplayCode(WORD v) {
  return v <= 0xAF ? static_cast<WORD>(0xB000 + v) : 0;
}
STUB_API WORD VkCMngUNICodeToInnerCode(WORD c) {
  return c >= 0x1800 && c <= 0x18AF ? static_cast<WORD>(c - 0x1800) : c;
}
STUB_API WORD VkCMngInnerCodeToUNICode(WORD c) {
  return c < 0xB0 ? static_cast<WORD>(c + 0x1800) : c;
}
STUB_API void VkCMngGetCodeDescription(int script, WORD c, char* buffer) {
  std::snprintf(buffer, 36, "stub %d %04X", script, c);
}
STUB_API int VkCMngWordFilt(int, const WORD* in, int n, WORD* out, int* outCount,
                            int* indexMap) {
  for (int i = 0; i < n; ++i) {
    out[i] = in[i];
    if (indexMap) indexMap[i] = i;
  }
  *outCount = n;
  return 1;
}
#ifndef QUORVIK_STUB_LACK_WORDVARY
STUB_API int VkCMngWordVary(int, const WORD* in, int n, int, int, WORD* out, int* outCount,
                            int* indexMap) {
  for (int i = 0; i < n; ++i) {
    out[i] = in[i];
    if (indexMap) indexMap[i] = i;
  }
  *outCount = n;
  return 1;
}
#endif
