// The Tessin text reader and writer.
#include "zentor/VkTessin.h"

#include <cstring>
#include <string>

#include "mngbind.h"
#include "platform/memory.h"
#include "zentor/VkClassify.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkGlobal.h"

namespace {

const BYTE SO = 0x0E;
const BYTE SI = 0x0F;

// Lead pairs of the Ardel forms, in GBK text and in GB2312 text.
const unsigned kArdelBLibGBK = 0x8139, kArdelBLibGB2312 = 0xFAA0;
const unsigned kArdelMngGBK = 0x8138, kArdelMngGB2312 = 0xFAA1;

// Byte 5 of a Mongolian escape: 0x21 says that 0x20 was added to the low byte
// of the Unicode value (the writer always adds it), 0x20 that it was not.
const BYTE kMngOffsetMark = 0x21;
const BYTE kMngNoOffsetMark = 0x20;

struct TextKind {
  bool tessin, ardel, gbk;
  explicit TextKind(int kind)
      : tessin(VkIsTextTessin(kind) != 0), ardel(VkIsTextArdel(kind) != 0), gbk(VkIsTextGBK(kind) != 0) {}
};

bool between(unsigned v, unsigned first, unsigned last) { return v >= first && v <= last; }

// The byte that carries the variation selector of a Mongolian code: 0x20 for
// none, 0x2B-0x2D for FVS1-FVS3.
bool isSelectorByte(unsigned b) { return b == 0x20 || between(b, 0x2B, 0x2D); }

// A Mongolian cell has a form only when every field is one the reader takes back.
bool isWritableMongolian(const tagVkCode& code) {
  unsigned selector = code.Code >> 8, inner = code.Code & 0xFF;
  return code.Script <= VKSCRIPT_MANCHU && (selector == 0 || between(selector, 0x0B, 0x0D)) && inner <= 0xAF;
}

// Reads the fields of a Mongolian escape (SO FC t FF s mark f uh ul SI).
// False when a field is outside what the writer produces.
bool readMongolianEscape(const BYTE* b, tagVkCode& code) {
  if (b[2] != 0x01 || !between(b[4], 0x01, 0x04) || !isSelectorByte(b[6])) return false;
  int unicode = b[7] << 8 | b[8];
  if (b[5] != kMngNoOffsetMark) unicode -= 0x20;
  if (!between(static_cast<unsigned>(unicode), 0x1800, 0x18AF) || !zentor::IsMngCodeLibraryBound()) return false;
  code.Type = static_cast<BYTE>(b[2] + 6);
  code.Script = static_cast<BYTE>(b[4] - 1);
  WORD inner = zentor::MngUNICodeToInnerCode(static_cast<WORD>(unicode)) & 0xFF;
  code.Code = static_cast<WORD>((b[6] - 0x20) << 8 | inner);
  return true;
}

// Reads the fields of an Ardel Mongolian form (lead pair, FF t FF s f g).
bool readArdelMongolian(const BYTE* b, tagVkCode& code) {
  if (b[3] != 0x01 || !between(b[5], 0x01, 0x04) || !isSelectorByte(b[6]) || !between(b[7], 0x20, 0xCF))
    return false;
  code.Type = static_cast<BYTE>(b[3] + 6);
  code.Script = static_cast<BYTE>(b[5] - 1);
  code.Code = static_cast<WORD>((b[6] - 0x20) << 8 | (b[7] - 0x20));
  return true;
}

// One double-byte pair (or an Ardel form that starts with its lead pair).
int readDoubleByte(const TextKind& kind, const BYTE* b, int avail, tagVkCode& code, int& consumed) {
  if (avail < 2) return VKTEXT_RESULT_FAILED;  // a lone lead byte at the end
  const WORD c = static_cast<WORD>(b[0] << 8 | b[1]);
  consumed = 2;
  int area = -1;
  if (VkIsWDBCChinese(c, kind.gbk))
    area = VKSUB_CHINESE;
  else if (VkIsWDBCSymbol(c, kind.gbk, kind.tessin))
    area = VKSUB_SYMBOL;
  else if (VkIsWDBCVExtSymbol(c, kind.gbk, kind.tessin))
    area = VKSUB_VEXTSYMBOL;
  else if (VkIsWDBCVExtChinese(c, kind.gbk, kind.tessin))
    area = VKSUB_VEXTCHINESE;
  else if (VkIsWDBCUser(c, kind.gbk, kind.tessin))
    area = VKSUB_USER;
  if (area >= 0) {
    code.Type = VKCODE_WDBC;
    code.SubType = static_cast<BYTE>(area);
    code.Code = c;
    return VKTEXT_RESULT_COMPLETE;
  }
  if (kind.ardel && c == (kind.gbk ? kArdelBLibGBK : kArdelBLibGB2312) && avail >= 4) {
    code.Type = VKCODE_BLIB;
    code.Code = static_cast<WORD>(b[2] << 8 | b[3]);
    consumed = 4;
    return VKTEXT_RESULT_COMPLETE;
  }
  if (kind.ardel && c == (kind.gbk ? kArdelMngGBK : kArdelMngGB2312) && avail >= 8 && readArdelMongolian(b, code)) {
    consumed = 8;
    return VKTEXT_RESULT_COMPLETE;
  }
  // Kept as an invalid code, so that no text is lost.
  code.Type = VKCODE_WDBC;
  code.SubType = VKSUB_INVALID;
  code.Code = c;
  code.Script = 0;
  return VKTEXT_RESULT_FAILED;
}

// An escape sequence of Tessin text; b[0] is SO.  An unknown or malformed
// sequence leaves the cell empty and takes only the SO.
int readEscape(const BYTE* b, int avail, tagVkCode& code, int& consumed, CVkExtFontTable* fontTable) {
  if (avail >= 2 && b[1] == 0xFC) {
    if (avail < 10) return VKTEXT_RESULT_FAILED;  // cut off by the end of the text
    if (b[3] == 0xFF && b[9] == SI && readMongolianEscape(b, code)) {
      consumed = 10;
      return VKTEXT_RESULT_COMPLETE;
    }
    return VKTEXT_RESULT_COMPLETE;  // unknown sequence
  }
  // The external-font escape is the only one that may be shorter than 8
  // bytes: SO FE 80 c1 c2 c3 SI, with an empty name, is 7.
  if (avail >= 3 && b[1] == 0xFE && (b[2] & 0x80)) {
    const int n = b[2] & 0x7F;
    if (n > VKEXTFONT_MAXNAME) return VKTEXT_RESULT_COMPLETE;  // unknown sequence
    if (avail < n + 7) return VKTEXT_RESULT_FAILED;
    if (std::memchr(b + 3, 0, static_cast<size_t>(n))) return VKTEXT_RESULT_COMPLETE;  // unknown sequence
    consumed = n + 7;
    char name[VKEXTFONT_MAXNAME + 1];
    std::memcpy(name, b + 3, static_cast<size_t>(n));
    name[n] = 0;
    // Without a table, or with a full one, the symbol cannot be addressed:
    // it is dropped.
    const int index = fontTable ? fontTable->AddExtFont(name) : -1;
    if (index < 0 || index > 0xFF) return VKTEXT_RESULT_FAILED;
    code.Type = VKCODE_EXTFONT;
    code.SubType = static_cast<BYTE>(index);
    code.Code = static_cast<WORD>((b[n + 3] & 0x3F) | (b[n + 4] & 0x3F) << 6 | (b[n + 5] & 0x0F) << 12);
    return VKTEXT_RESULT_COMPLETE;
  }
  if (avail < 8) return VKTEXT_RESULT_FAILED;
  if (b[7] == SI && b[1] == 0xFF && b[2] == 0xF0 && b[3] == 0xFF && between(b[4], 0x02, 0x04)) {
    code.Type = VKCODE_CORLIN;
    code.SubType = static_cast<BYTE>(b[4] - 2);
    code.Code = static_cast<WORD>(b[5] << 8 | b[6]);
    consumed = 8;
    return VKTEXT_RESULT_COMPLETE;
  }
  if (b[7] == SI && b[1] == 0xFF && b[2] == 0xF0 && b[3] == 0xFE) {
    code.Type = VKCODE_BLIB;
    code.Code = static_cast<WORD>(b[5] << 8 | b[6]);
    consumed = 8;
    return VKTEXT_RESULT_COMPLETE;
  }
  return VKTEXT_RESULT_COMPLETE;  // unknown sequence: the paragraph and glyph escapes among them
}

int readOne(int textKind, const BYTE* text, int length, int pos, tagVkCode& code, int& consumed,
            CVkExtFontTable* fontTable) {
  if (!text && length > 0) return VKTEXT_RESULT_FAILED;
  if (length < 0 || pos < 0) return VKTEXT_RESULT_FAILED;
  if (pos >= length) return VKTEXT_RESULT_COMPLETE;
  const TextKind kind(textKind);
  const BYTE* b = text + pos;
  const int avail = length - pos;
  const BYTE c = b[0];
  if (between(c, 0x20, 0x7E)) {
    code.Type = VKCODE_ASCII;
    code.Code = c;
    return VKTEXT_RESULT_COMPLETE;
  }
  if (between(c, 0x81, 0xFE)) return readDoubleByte(kind, b, avail, code, consumed);
  if (c == 0x09) {
    code.Type = VKCODE_CONTROL;
    code.SubType = VKSUB_TAB;
    return VKTEXT_RESULT_COMPLETE;
  }
  if (c == 0x0A || c == 0x0D) {
    code.Type = VKCODE_CONTROL;
    code.SubType = VKSUB_LINEBREAK;
    if (avail < 2) return VKTEXT_RESULT_FAILED;  // the pair may be incomplete
    if (b[1] == 0x0A || (b[1] == 0x0D && kind.tessin)) consumed = 2;
    return VKTEXT_RESULT_COMPLETE;
  }
  if (c == SO && kind.tessin) return readEscape(b, avail, code, consumed, fontTable);
  return VKTEXT_RESULT_COMPLETE;  // a byte that encodes nothing
}

// Builds the form of one cell into `out`; returns its length.
int formOf(const TextKind& kind, const tagVkCode& code, CVkExtFontTable* fontTable, BYTE* out) {
  const BYTE hi = static_cast<BYTE>(code.Code >> 8), lo = static_cast<BYTE>(code.Code & 0xFF);
  switch (code.Type) {
    case VKCODE_CONTROL:
      if (code.SubType == VKSUB_LINEBREAK) {
        out[0] = 0x0D;
        out[1] = 0x0A;
        return 2;
      }
      if (code.SubType == VKSUB_TAB) {
        out[0] = 0x09;
        return 1;
      }
      return 0;
    case VKCODE_ASCII:
      out[0] = lo;
      return 1;
    case VKCODE_WDBC:
      // In Ardel text an invalid pair that is a lead pair (what is left of a
      // cut-off form) would read back as the start of a form: it has none.
      if (kind.ardel && code.SubType == VKSUB_INVALID &&
          (code.Code == (kind.gbk ? kArdelBLibGBK : kArdelBLibGB2312) ||
           code.Code == (kind.gbk ? kArdelMngGBK : kArdelMngGB2312)))
        return 0;
      out[0] = hi;
      out[1] = lo;
      return 2;
    case VKCODE_BLIB:
      if (kind.tessin) {
        const BYTE form[] = {SO, 0xFF, 0xF0, 0xFE, 0x01, hi, lo, SI};
        std::memcpy(out, form, sizeof form);
        return sizeof form;
      }
      if (kind.ardel) {
        const unsigned lead = kind.gbk ? kArdelBLibGBK : kArdelBLibGB2312;
        const BYTE form[] = {static_cast<BYTE>(lead >> 8), static_cast<BYTE>(lead & 0xFF), hi, lo};
        std::memcpy(out, form, sizeof form);
        return sizeof form;
      }
      return 0;
    case VKCODE_CORLIN:
      // Only sub-libraries A-C have a form.
      if (kind.tessin && code.SubType <= VKSUB_CORLIN_C) {
        const BYTE form[] = {SO, 0xFF, 0xF0, 0xFF, static_cast<BYTE>(code.SubType + 2), hi, lo, SI};
        std::memcpy(out, form, sizeof form);
        return sizeof form;
      }
      return 0;
    case VKCODE_EXTFONT: {
      // A symbol whose index is outside the table, or whose name is longer
      // than an escape can hold, has no form.
      if (!kind.tessin || !fontTable || code.SubType >= fontTable->GetExtFontCount()) return 0;
      const std::string name = fontTable->GetExtFont(code.SubType);
      const int n = static_cast<int>(name.size());
      if (n > VKEXTFONT_MAXNAME) return 0;
      out[0] = SO;
      out[1] = 0xFE;
      out[2] = static_cast<BYTE>(0x80 | n);
      std::memcpy(out + 3, name.data(), name.size());
      out[n + 3] = static_cast<BYTE>(0x40 | (code.Code & 0x3F));
      out[n + 4] = static_cast<BYTE>(0x40 | ((code.Code >> 6) & 0x3F));
      out[n + 5] = static_cast<BYTE>(0x70 | ((code.Code >> 12) & 0x0F));
      out[n + 6] = SI;
      return n + 7;
    }
    case VKCODE_MONGOLIAN: {
      if (!isWritableMongolian(code)) return 0;
      const BYTE script = static_cast<BYTE>(code.Script + 1);
      const BYTE selector = static_cast<BYTE>(hi + 0x20);
      if (kind.tessin) {
        if (!zentor::IsMngCodeLibraryBound()) return 0;
        const WORD unicode = zentor::MngInnerCodeToUNICode(lo);
        const BYTE form[] = {SO,       0xFC,           0x01,         0xFF, script, kMngOffsetMark,
                             selector, static_cast<BYTE>(unicode >> 8), static_cast<BYTE>((unicode & 0xFF) + 0x20),
                             SI};
        std::memcpy(out, form, sizeof form);
        return sizeof form;
      }
      if (kind.ardel) {
        const unsigned lead = kind.gbk ? kArdelMngGBK : kArdelMngGB2312;
        const BYTE form[] = {static_cast<BYTE>(lead >> 8), static_cast<BYTE>(lead & 0xFF), 0xFF, 0x01, 0xFF,
                             script, selector, static_cast<BYTE>(lo + 0x20)};
        std::memcpy(out, form, sizeof form);
        return sizeof form;
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

int VkCodeReadFromText(int textKind, const char* text, int length, int pos, tagVkCode& code, int& consumed,
                       CVkExtFontTable* fontTable) {
  const WORD attribute = code.Attribute;
  std::memset(static_cast<void*>(&code), 0, sizeof code);
  consumed = 1;
  int result = readOne(textKind, reinterpret_cast<const BYTE*>(text), length, pos, code, consumed, fontTable);
  code.Attribute = attribute;
  VkCodeSetVaryCode(code);
  VkCodeSetKind(code);
  VkCodeSetProperty(code);
  return result;
}

int VkCodeWriteToText(int textKind, char* buffer, int size, int pos, const tagVkCode& code,
                      CVkExtFontTable* fontTable, int& written) {
  written = 0;
  if (pos < 0 || size < 0) return VKTEXT_RESULT_FAILED;
  BYTE form[VKTEXT_MAXFORM];
  const int n = formOf(TextKind(textKind), code, fontTable, form);
  written = n;
  if (n == 0) return VKTEXT_RESULT_COMPLETE;
  if (!buffer || static_cast<long long>(pos) + n > size) return VKTEXT_RESULT_FAILED;
  std::memcpy(buffer + pos, form, static_cast<size_t>(n));
  return VKTEXT_RESULT_COMPLETE;
}

int VkCodeTextConvert(int textKind, const tagVkCode* codes, int count, CVkExtFontTable* fontTable, HGLOBAL& text,
                      int& length) {
  text = nullptr;
  length = 0;
  if (!codes || count <= 0) return 0;
  HGLOBAL block = nullptr;
  void* locked = nullptr;
  int capacity = 0, granule = 0;
  // Grow by two bytes a cell, within what an int can count.
  const int step = count > (1 << 28) ? (1 << 29) : 2 * count;
  int result = 0, used = 0;
  auto fail = [&]() {
    if (block) {
      GlobalUnlock(block);
      GlobalFree(block);
    }
    return 0;
  };
  try {
    for (int i = 0; i < count; ++i) {
      // (The block is left as it is while it is large enough.)
      if (used + 1 > capacity) VkGlobalSetBufferSize(block, locked, capacity, granule, used + 1, step, 1, 0);
      result = 1;
      const tagVkCode& code = codes[i];
      if (code.Type == VKCODE_NONE) continue;
      int written = 0;
      int r = VkCodeWriteToText(textKind, static_cast<char*>(locked), capacity - 1, used, code, fontTable, written);
      if (r == VKTEXT_RESULT_FAILED && written > 0 && used + written > capacity - 1) {
        // Too small: grow for this one form and write it again.
        if (used > 0x7FFFFFFF - VKTEXT_MAXFORM - 1) return fail();
        VkGlobalSetBufferSize(block, locked, capacity, granule, used + written + 1, step, 1, 0);
        r = VkCodeWriteToText(textKind, static_cast<char*>(locked), capacity - 1, used, code, fontTable, written);
      }
      if (r != VKTEXT_RESULT_COMPLETE) return fail();
      used += written;
    }
  } catch (...) {
    fail();
    throw;
  }
  GlobalUnlock(block);
  text = block;
  length = used;
  return result;
}

int VkCodeTextRevConvert(int textKind, const char* text, int length, HGLOBAL& codes, int& count,
                         CVkExtFontTable* fontTable) {
  codes = nullptr;
  count = 0;
  if (length == 0) return 1;
  if (length < 0 || !text) return 0;
  HGLOBAL block = nullptr;
  void* locked = nullptr;
  int capacity = 0, granule = 0, cells = 0;
  const int step = length / 2 > 0 ? length / 2 : 4096;
  try {
    for (int pos = 0; pos < length;) {
      if (cells + 1 > capacity)
        VkGlobalSetBufferSize(block, locked, capacity, granule, cells + 1, step, sizeof(tagVkCode), 0);
      tagVkCode* slot = static_cast<tagVkCode*>(locked) + cells;
      int consumed = 1;
      VkCodeReadFromText(textKind, text, length, pos, *slot, consumed, fontTable);
      if (slot->Type != VKCODE_NONE) ++cells;
      pos += consumed;
    }
  } catch (...) {
    if (block) {
      GlobalUnlock(block);
      GlobalFree(block);
    }
    throw;
  }
  GlobalUnlock(block);
  codes = block;
  count = cells;
  return 1;
}
