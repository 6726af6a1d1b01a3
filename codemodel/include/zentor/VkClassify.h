#pragma once
// Areas of the double-byte code space, one-line descriptions of cells, and
// the case and width conversions of cells.
#include "zentor/VkCode.h"

class CVkExtFontTable;

// Size of the buffer that VkCodeGetDescription fills, terminator included.
#define VKCODE_DESCRIPTION_SIZE 127

// ---- Areas of the double-byte code space ------------------------------------
// `gbk` and `tessin` are the results of VkIsTextGBK and VkIsTextTessin for the
// text kind.  Callers test in the order Chinese, symbol, extra-area symbol,
// extra-area Chinese, user and take the first that holds (SubType 2, 0, 1, 3,
// 4); a code in none is invalid (SubType 5).
ZENTOR_API int VkIsWDBCChinese(WORD code, int gbk);
ZENTOR_API int VkIsWDBCSymbol(WORD code, int gbk, int tessin);
ZENTOR_API int VkIsWDBCVExtSymbol(WORD code, int gbk, int tessin);
ZENTOR_API int VkIsWDBCVExtChinese(WORD code, int gbk, int tessin);
ZENTOR_API int VkIsWDBCUser(WORD code, int gbk, int tessin);

// ---- Descriptions -------------------------------------------------------------
// Writes the description of the cell (code page 936) into `buffer`, which
// holds VKCODE_DESCRIPTION_SIZE bytes; a longer text is cut at a character
// boundary.  Always returns 1.
ZENTOR_API int VkCodeGetDescription(int textKind, const tagVkCode& code, CVkExtFontTable* fontTable,
                                    char* buffer);

// ---- Width and case ---------------------------------------------------------------
// Half width to full width: a single-byte character becomes a double-byte symbol.
ZENTOR_API void VkCodeConvWSBCToWDBC(int textKind, tagVkCode& code);
// Full width to half width: a full-width symbol becomes a single-byte character.
ZENTOR_API void VkCodeConvWDBCToWSBC(int textKind, tagVkCode& code);
// Case of a single-byte letter; the text kind is not used.
ZENTOR_API void VkCodeConvCapitalToSmall(int textKind, tagVkCode& code);
ZENTOR_API void VkCodeConvSmallToCapital(int textKind, tagVkCode& code);
ZENTOR_API void VkCodeConvCaseInvert(int textKind, tagVkCode& code);

// Modes of VkCodeConvCase.
#define VKCASE_CAPITAL 0  // every letter a capital
#define VKCASE_SMALL 1    // every letter small
#define VKCASE_WORD 2     // the first letter of each word a capital, the rest small
#define VKCASE_INVERT 3   // capitals small, small letters capitals

// Converts the case of `count` cells.  In VKCASE_WORD mode `firstStartsWord`
// tells whether the first cell begins a word.  Nothing happens for null cells
// or a count that is not positive.
ZENTOR_API void VkCodeConvCase(int textKind, int mode, tagVkCode* codes, int count, int firstStartsWord);
