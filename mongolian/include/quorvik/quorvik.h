#pragma once
// The Mongolian code library: classes of Mongolian codes in each script,
// conversions between inner code and Unicode and between vary-form codes and
// display codes, code descriptions, the word filter and the word shaper.
//
// Every function has a C name and the C calling convention.  Codes are 16-bit
// values; a script is an int (0 traditional, 1 Todo, 2 Xibe, 3 Manchu).  Tests
// answer 1 or 0.  The library keeps no state; its tables are constant.
#include "platform/windef.h"
#include "quorvik/export.h"

// Markers the shaper writes in place of a vary-form code.
#ifndef VKVARY_MERGED_NEXT
#define VKVARY_MERGED_NEXT 0xFFFE  // drawn by the glyph of the code after it
#define VKVARY_MERGED_PREV 0xFFFD  // drawn by the glyph of the code before it
#define VKVARY_HIDDEN 0xFFF0       // has no glyph
#endif

// The longest description VkCMngGetCodeDescription writes, in GBK bytes,
// without its terminating zero.
#define VKCMNG_DESCRIPTION_MAX 35

extern "C" {

// Inner code and Unicode.
QUORVIK_API int VkCMngIsInnerCode(WORD code);
QUORVIK_API int VkCMngIsUNICode(WORD code);
QUORVIK_API WORD VkCMngUNICodeToInnerCode(WORD code);
QUORVIK_API WORD VkCMngInnerCodeToUNICode(WORD code);

// Classes decided by the low byte of the code.
QUORVIK_API int VkCMngIsDigit(WORD code);
QUORVIK_API int VkCMngIsFVS(WORD code);
QUORVIK_API int VkCMngIsMVS(WORD code);
QUORVIK_API int VkCMngIsZWJ(WORD code);
QUORVIK_API int VkCMngIsZWNJ(WORD code);
QUORVIK_API int VkCMngIsNNBSP(WORD code);
QUORVIK_API int VkCMngIsSIW(WORD code);
QUORVIK_API int VkCMngIsPunc(int script, WORD code);  // the script is not used
QUORVIK_API int VkCMngIsLetter(int script, WORD code);
QUORVIK_API int VkCMngIsLetterVowel(int script, WORD code);
QUORVIK_API int VkCMngIsLetterCircle(int script, WORD code, WORD nextCode);
QUORVIK_API int VkCMngIsCharInWord(int script, WORD code);

// Vary-form code ranges.
QUORVIK_API int VkCMngIsSingleVaryFrom(WORD code);
QUORVIK_API int VkCMngIsCircleVaryFrom(WORD code);
QUORVIK_API int VkCMngIsLigatureVaryFrom(WORD code);
QUORVIK_API int VkCMngIsVaryFromCode(WORD code);

// Vary-form codes and display codes; 0 for a value in no range.
QUORVIK_API WORD VkCMngVaryFormCodeToDisplayCode(WORD varyCode);
QUORVIK_API WORD VkCMngDisplayCodeToVaryFormCode(WORD displayCode);
QUORVIK_API int VkCMngDCIsLetter(int script, WORD displayCode);
QUORVIK_API int VkCMngDCIsPunc(int script, WORD displayCode);
QUORVIK_API int VkCMngDCIsDigit(WORD displayCode);

// Writes the one-line description of a code (code page 936, at most
// VKCMNG_DESCRIPTION_MAX bytes and a terminating zero) into buffer.
QUORVIK_API void VkCMngGetCodeDescription(int script, WORD code, char* buffer);
QUORVIK_API int VkCMngTestSubLangIsEnabled(int script);

// Filters one word: drops redundant joiners, folds each free variation
// selector into the letter before it (high byte), keeps ZWNJ pairs.  output
// and indexMap (may be null) have room for n.  Returns 1; 0 for bad arguments
// (null arrays, negative n), with *outCount 0.
QUORVIK_API int VkCMngWordFilt(int script, const WORD* input, int n, WORD* output, int* outCount,
                               int* indexMap);

// Shapes one filtered word: one vary-form code or marker per input code.
// When ligature is not 0 a second pass joins forms into the ligatures of
// fontId.  output and indexMap (may be null) have room for n.  Returns 1; 0
// for bad arguments, with *outCount 0.
QUORVIK_API int VkCMngWordVary(int script, const WORD* input, int n, int ligature, int fontId,
                               WORD* output, int* outCount, int* indexMap);

}  // extern "C"
