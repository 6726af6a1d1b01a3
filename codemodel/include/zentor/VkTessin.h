#pragma once
// The Tessin text reader and writer: one character of bytes to one cell and
// back, and whole texts to arrays of cells and back.
//
// Tessin text is GBK (or GB2312) text with tab and CR LF in which the
// characters GBK cannot hold are escape sequences from SO 0x0E to SI 0x0F;
// Ardel text writes B-library and Mongolian characters as lead-pair forms
// instead.  The text kind word (VKTEXT_*) tells which forms are in force.
#include "zentor/VkCode.h"

class CVkExtFontTable;

// Results of the reader and the writer.
#define VKTEXT_RESULT_FAILED 0    // cut off, not a valid code, does not fit, or refused
#define VKTEXT_RESULT_COMPLETE 2  // the character was read or written whole

// Longest form of one cell in bytes: an external-font escape with a 31-byte name.
#define VKTEXT_MAXFORM 38

// Decodes the character at `pos` of `text` (`length` bytes) into `code`.
// `consumed` receives the bytes it takes, at least 1 also when nothing was
// decoded.  Returns 2 when the character is complete, 0 when it is cut off by
// the end of the text or is not a valid code (a negative position or length,
// or a null text, is refused the same way).  The cell is filled from scratch
// except for Attribute.  External font names met are added to `fontTable`.
ZENTOR_API int VkCodeReadFromText(int textKind, const char* text, int length, int pos, tagVkCode& code,
                                  int& consumed, CVkExtFontTable* fontTable);

// Encodes `code` at `pos` of `buffer` (`size` bytes).  `written` receives the
// length of its form (0 when the cell has none in this text kind).  Returns 2
// when the form was written or there was nothing to write; 0 when it does not
// fit (pos + written > size, nothing written) or the position or size is
// negative (written 0).
ZENTOR_API int VkCodeWriteToText(int textKind, char* buffer, int size, int pos, const tagVkCode& code,
                                 CVkExtFontTable* fontTable, int& written);

// Writes `count` cells as one text into a new movable, zero-filled global
// block; `length` receives its length without the terminating zero, which the
// block always holds.  Returns 1; 0 with a null handle and length 0 for no
// cells or a failure.  The caller owns and frees the block.
ZENTOR_API int VkCodeTextConvert(int textKind, const tagVkCode* codes, int count, CVkExtFontTable* fontTable,
                                 HGLOBAL& text, int& length);

// Reads a whole text into a new movable, zero-filled global block of cells;
// `count` receives the number of cells.  Returns 1 (with no block for an
// empty text); 0 for a negative length or a null text.  The caller owns and
// frees the block.  Bytes that are not text give no cell.
ZENTOR_API int VkCodeTextRevConvert(int textKind, const char* text, int length, HGLOBAL& codes, int& count,
                                    CVkExtFontTable* fontTable);
// The same, with the number of bytes that are not text (those that gave no
// cell) in `dropped`: what a text written back from the cells leaves out.
ZENTOR_API int VkCodeTextRevConvert(int textKind, const char* text, int length, HGLOBAL& codes, int& count,
                                    CVkExtFontTable* fontTable, int& dropped);
