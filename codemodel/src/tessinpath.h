#pragma once
// The general per-cell path of the Tessin reader and writer: every character
// through the full dispatch, every cell finished by the setters.  The exported
// functions take a fast path for the common characters and fall back to
// these; the tests run both on the same input and compare them.
#include "platform/memory.h"
#include "zentor/VkCode.h"

class CVkExtFontTable;

namespace zentor {

// As VkCodeReadFromText, VkCodeWriteToText, VkCodeTextConvert and
// VkCodeTextRevConvert.
int ReadCellGeneral(int textKind, const char* text, int length, int pos, tagVkCode& code, int& consumed,
                    CVkExtFontTable* fontTable);
int WriteCellGeneral(int textKind, char* buffer, int size, int pos, const tagVkCode& code,
                     CVkExtFontTable* fontTable, int& written);
int TextConvertGeneral(int textKind, const tagVkCode* codes, int count, CVkExtFontTable* fontTable, HGLOBAL& text,
                       int& length);
int TextRevConvertGeneral(int textKind, const char* text, int length, HGLOBAL& codes, int& count,
                          CVkExtFontTable* fontTable, int* dropped = nullptr);

}  // namespace zentor
