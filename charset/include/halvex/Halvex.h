#pragma once
// Character-set utilities: tests of the GBK areas that Tessin typesetting text
// uses for its own symbols, and the display-font names of the super-large
// character set (Brevan).
#include "halvex/export.h"

// Smallest buffer that CBrevanCharSetFontNumToDisFontName writes into.
#define HALVEX_FONTNAME_SIZE 64

extern "C" {
// The low 16 bits of `code` hold a double-byte code, lead byte high.
// Lead A1-A7 with trail 40-7E or 80-A0, or lead AA-AD with trail A1-FE.
HALVEX_API int IsGBKUsedChar(int code);
// Lead AE-AF or F8-FE with trail A1-FE.
HALVEX_API int IsGBKExtendCharForUser(int code);
// Lead A1-A9, trail A1 or above, inside one of the standard-symbol ranges.
HALVEX_API int IsUsedGBKStandardSymbol(int code);
// Writes the display-font name of a sub-font into `buffer` (at least
// HALVEX_FONTNAME_SIZE bytes) and returns 1.  A sub-font with any of the bits
// 0xF0 set returns those bits; a sub-font without a name (4-15 and beyond)
// returns 0; in both cases, and for a null buffer, the buffer is not written.
HALVEX_API int CBrevanCharSetFontNumToDisFontName(int fontNum, int subFont, char* buffer);
}
