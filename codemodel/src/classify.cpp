// Areas of the double-byte code space, descriptions of cells, and case and
// width conversions.
#include "zentor/VkClassify.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "coderange.h"
#include "mngbind.h"
#include "platform/codepage.h"
#include "platform/module.h"
#include "platform/stringtable.h"
#include "zentor/VkExtFont.h"

namespace {

// The library's string table: the texts of the descriptions.
enum : unsigned {
  IDS_LINEBREAK = 1,
  IDS_TAB = 2,
  IDS_ASCII = 3,
  IDS_ALIB = 4,
  IDS_BLIB = 5,
  IDS_TEMP = 6,
  IDS_CORLIN = 7,
  IDS_EXTFONT = 8,
};

const PlatformStringEntry kStrings[] = {
    {IDS_LINEBREAK, "回车符"},
    {IDS_TAB, "制表符"},
    {IDS_ASCII, "ASCII码字符:%2x"},
    {IDS_ALIB, "A库字符:%4x"},
    {IDS_BLIB, "B库字符:%4x"},
    {IDS_TEMP, "Temp"},
    {IDS_CORLIN, "Corlin字符:%4x(子字库%s)"},
    {IDS_EXTFONT, "外挂符号:%04x(%s-%d)"},
};
PLATFORM_STRING_TABLE(kStrings);

// A missing string-table entry yields an empty format, so format() never passes a null format to
// snprintf.
const char* text(unsigned id) {
  const char* s = PlatformGetString(PLATFORM_THIS_MODULE(), id);
  return s ? s : "";
}

using zentor::CodeRange;
using zentor::InCodeRanges;

// Extra-area symbols inside the standard symbol rows A1-A9, ascending.
const CodeRange kExtraSymbols[] = {
    {0xA2AB, 0xA2B0}, {0xA2EF, 0xA2F0}, {0xA2FD, 0xA2FE}, {0xA4F4, 0xA4FE},
    {0xA5F7, 0xA5FE}, {0xA6B9, 0xA6C0}, {0xA6D9, 0xA6DF}, {0xA6EC, 0xA6ED},
    {0xA6F3, 0xA6F3}, {0xA6F6, 0xA6FE}, {0xA7C2, 0xA7D0}, {0xA7F2, 0xA7FE},
    {0xA8C1, 0xA8C4}, {0xA8EA, 0xA8FE}, {0xA9A1, 0xA9A2}, {0xA9F0, 0xA9FE},
};

// Chinese characters placed in the extra symbol area, ascending.
const CodeRange kExtraChinese[] = {
    {0xA580, 0xA58E}, {0xA594, 0xA597}, {0xA678, 0xA67E}, {0xA68E, 0xA69E}, {0xA740, 0xA77E},
    {0xA780, 0xA7A0}, {0xACF8, 0xACFC}, {0xADED, 0xADEE}, {0xADF5, 0xADF5},
};

// Both bounds are inclusive.
bool between(unsigned v, unsigned first, unsigned last) { return v >= first && v <= last; }
// Trail bytes of the lower half of a GBK row and of the upper (GB2312) half.
bool trailLow(unsigned t) { return between(t, 0x40, 0x7E) || between(t, 0x80, 0xA0); }
bool trailHigh(unsigned t) { return between(t, 0xA1, 0xFE); }

// Copies `s` into a description buffer, cut before the buffer's last byte
// without splitting a double-byte character.
void putDescription(const std::string& s, char* buffer) {
  // The loop advances one character at a time, taking two bytes only when a GBK lead byte has a
  // byte after it, and stops before the character that would pass 126 bytes, so the terminator
  // always fits; for example, 125 bytes followed by a double-byte character stop at n = 125.
  size_t n = 0;
  while (n < s.size()) {
    size_t step = IsDBCSLeadByteEx(CP_GBK, static_cast<BYTE>(s[n])) && n + 1 < s.size() ? 2 : 1;
    if (n + step > VKCODE_DESCRIPTION_SIZE - 1) break;
    n += step;
  }
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
}

template <typename... Args>
std::string format(unsigned id, Args... args) {
  // The scratch buffer is twice the description size, so snprintf rarely cuts the text;
  // putDescription then trims it at a character boundary.
  char out[VKCODE_DESCRIPTION_SIZE * 2];
  std::snprintf(out, sizeof out, text(id), args...);
  return out;
}

// Finishes a cell that a conversion changed.
void finish(tagVkCode& code) {
  // Type or Code has just changed, so every derived field is refilled rather than left describing
  // the old character.
  VkCodeSetVaryCode(code);
  VkCodeSetKind(code);
  VkCodeSetProperty(code);
}

// Only SubType 0 single-byte cells are converted; any other single-byte SubType is left alone.
bool isPlainSingleByte(const tagVkCode& code) { return code.Type == VKCODE_ASCII && code.SubType == 0; }

void toCapital(tagVkCode& code) {
  if (!isPlainSingleByte(code) || !between(code.Code, 'a', 'z')) return;
  // For example, 'q' 0x71 becomes 0x71 - 0x61 + 0x41 = 0x51, 'Q'.
  code.Code = static_cast<WORD>(code.Code - 'a' + 'A');
  finish(code);
}

void toSmall(tagVkCode& code) {
  if (!isPlainSingleByte(code) || !between(code.Code, 'A', 'Z')) return;
  code.Code = static_cast<WORD>(code.Code - 'A' + 'a');
  finish(code);
}

}  // namespace

// ---- Areas -------------------------------------------------------------------

int VkIsWDBCChinese(WORD code, int gbk) {
  // In GB2312 text every double-byte code counts as Chinese, so the later area tests are never
  // reached there.
  if (!gbk) return 1;
  unsigned lead = code >> 8, trail = code & 0xFF;
  // This single code in symbol row A9 is classed as Chinese.
  if (code == 0xA996) return 1;
  if (between(lead, 0x81, 0xA0) && (between(trail, 0x40, 0x7E) || between(trail, 0x80, 0xFE))) return 1;
  if (between(lead, 0xB0, 0xF7) && trailHigh(trail)) return 1;
  if (between(lead, 0xAA, 0xFE) && trailLow(trail)) return 1;
  return 0;
}

int VkIsWDBCVExtChinese(WORD code, int gbk, int tessin) {
  if (!gbk || !tessin) return 0;
  return InCodeRanges(kExtraChinese, code) ? 1 : 0;
}

int VkIsWDBCVExtSymbol(WORD code, int gbk, int tessin) {
  if (!gbk || !tessin) return 0;
  unsigned lead = code >> 8, trail = code & 0xFF;
  // The area is the low trails of rows A1-A7, the high trails of rows AA-AD, and the listed ranges
  // of rows A1-A9. Codes also listed as extra-area Chinese are excluded; for example, 0xA580 (lead
  // A5, trail 80) lies in the area but is Chinese.
  bool area = (between(lead, 0xA1, 0xA7) && trailLow(trail)) || (between(lead, 0xAA, 0xAD) && trailHigh(trail)) ||
              (between(lead, 0xA1, 0xA9) && trailHigh(trail) && InCodeRanges(kExtraSymbols, code));
  return area && !VkIsWDBCVExtChinese(code, gbk, tessin) ? 1 : 0;
}

int VkIsWDBCSymbol(WORD code, int gbk, int tessin) {
  if (!gbk) return 0;
  unsigned lead = code >> 8, trail = code & 0xFF;
  // The symbol area is rows A1-A9 with high trails, plus rows A8-A9 with low trails; in Tessin
  // text the extra-area symbols within it are removed.
  bool area = (between(lead, 0xA1, 0xA9) && trailHigh(trail)) || (between(lead, 0xA8, 0xA9) && trailLow(trail));
  if (!area) return 0;
  return tessin && VkIsWDBCVExtSymbol(code, gbk, tessin) ? 0 : 1;
}

int VkIsWDBCUser(WORD code, int gbk, int tessin) {
  if (!gbk) return 0;
  unsigned lead = code >> 8, trail = code & 0xFF;
  // Outside Tessin text, rows AA-AD with high trails are user codes; in Tessin text they belong to
  // the extra symbols instead.
  if (!trailHigh(trail)) return 0;
  if (between(lead, 0xAE, 0xAF) || between(lead, 0xF8, 0xFE)) return 1;
  return !tessin && between(lead, 0xAA, 0xAD) ? 1 : 0;
}

// ---- Descriptions ------------------------------------------------------------

int VkCodeGetDescription(int textKind, const tagVkCode& code, CVkExtFontTable* fontTable, char* buffer) {
  // A null buffer writes nothing but still reports success.
  if (!buffer) return 1;
  // The buffer is cleared first, so a type without a description yields an empty string.
  buffer[0] = 0;
  const unsigned value = code.Code;
  std::string out;
  switch (code.Type) {
    case VKCODE_CONTROL:
      if (code.SubType == VKSUB_LINEBREAK)
        out = text(IDS_LINEBREAK);
      else if (code.SubType == VKSUB_TAB)
        out = text(IDS_TAB);
      break;
    case VKCODE_ASCII:
      // Only SubType 0 and 1 are described; any other single-byte SubType gives an empty
      // description.
      if (code.SubType <= 1) out = format(IDS_ASCII, value);
      break;
    case VKCODE_WDBC:
      out = format(IDS_ALIB, value);
      break;
    case VKCODE_BLIB:
      // Outside Tessin text a B-library cell gets the fixed IDS_TEMP text, without its code.
      out = VkIsTextTessin(textKind) ? format(IDS_BLIB, value) : std::string(text(IDS_TEMP));
      break;
    case VKCODE_CORLIN: {
      static const char* const kLetters[] = {"A", "B", "C"};
      // A SubType of 3 or more is shown with an empty sub-library letter.
      out = format(IDS_CORLIN, value, code.SubType < 3 ? kLetters[code.SubType] : "");
      break;
    }
    case VKCODE_EXTFONT: {
      // A table that lacks the index shows an empty name.
      std::string name;
      if (fontTable) name = fontTable->GetExtFont(code.SubType);
      // The code is passed twice, filling the hexadecimal and the decimal fields of the format.
      out = format(IDS_EXTFONT, value, name.c_str(), static_cast<int>(value));
      break;
    }
    case VKCODE_MONGOLIAN: {
      char mng[64] = {0};  // the Mongolian library writes at most 35 bytes and a zero
      zentor::MngGetCodeDescription(code.Script, code.Code, mng);
      // The last byte is forced to zero, so the copy below stops inside the array whatever the
      // library wrote.
      mng[sizeof mng - 1] = 0;
      out = mng;
      break;
    }
    default:
      break;
  }
  putDescription(out, buffer);
  return 1;
}

// ---- Width and case ------------------------------------------------------------

void VkCodeConvWSBCToWDBC(int textKind, tagVkCode& code) {
  if (!isPlainSingleByte(code)) return;
  // Only the low byte of Code is looked at.
  const unsigned b = code.Code & 0xFF;
  const bool tessin = VkIsTextTessin(textKind) != 0;
  unsigned wide;
  if (b == ' ')
    wide = 0xA1A1;
  else if (tessin && b == '$')
    wide = 0xA1E7;
  else if (tessin && b == '~')
    wide = 0xA1AB;
  else if (between(b, 0x21, 0x7E))
    wide = b + 0xA380;
  else
    return;
  // Printable characters shift by 0xA380, so '!' 0x21 becomes 0xA3A1; in Tessin text '$' and '~'
  // map to 0xA1E7 and 0xA1AB instead.
  code.Type = VKCODE_WDBC;
  code.SubType = VKSUB_SYMBOL;
  code.Code = static_cast<WORD>(wide);
  finish(code);
}

void VkCodeConvWDBCToWSBC(int textKind, tagVkCode& code) {
  // Only cells in the standard symbol area are narrowed.
  if (code.Type != VKCODE_WDBC || code.SubType != VKSUB_SYMBOL) return;
  const unsigned c = code.Code;
  const bool tessin = VkIsTextTessin(textKind) != 0;
  unsigned narrow;
  if (c == 0xA1A1)
    narrow = ' ';
  else if (tessin && c == 0xA1E7)
    narrow = '$';
  else if (tessin && c == 0xA1AB)
    narrow = '~';
  else if (tessin && (c == 0xA3A4 || c == 0xA3FE))
    return;
  else if (between(c, 0xA3A1, 0xA3FE))
    narrow = c - 0xA380;
  else
    return;
  // For example, 0xA3C1 - 0xA380 = 0x41, 'A'. In Tessin text 0xA3A4 and 0xA3FE stay wide, so only
  // 0xA1E7 and 0xA1AB narrow back to '$' and '~'.
  code.Type = VKCODE_ASCII;
  code.SubType = 0;
  code.Code = static_cast<WORD>(narrow);
  finish(code);
}

// textKind is ignored; only letters a to z and A to Z change.
void VkCodeConvCapitalToSmall(int, tagVkCode& code) { toSmall(code); }

void VkCodeConvSmallToCapital(int, tagVkCode& code) { toCapital(code); }

void VkCodeConvCaseInvert(int, tagVkCode& code) {
  // A cell that is not a letter goes to toSmall, which leaves it unchanged.
  if (!isPlainSingleByte(code)) return;
  if (between(code.Code, 'a', 'z'))
    toCapital(code);
  else
    toSmall(code);
}

void VkCodeConvCase(int textKind, int mode, tagVkCode* codes, int count, int firstStartsWord) {
  if (!codes || count <= 0) return;
  for (int i = 0; i < count; ++i) {
    tagVkCode& code = codes[i];
    switch (mode) {
      case VKCASE_CAPITAL:
        VkCodeConvSmallToCapital(textKind, code);
        break;
      case VKCASE_SMALL:
        VkCodeConvCapitalToSmall(textKind, code);
        break;
      case VKCASE_INVERT:
        VkCodeConvCaseInvert(textKind, code);
        break;
      case VKCASE_WORD: {
        // After the first cell, a word starts wherever the previous cell is not an in-word cell of
        // the same type, sub-type, kind and script as this one.
        bool startsWord = i == 0 ? firstStartsWord != 0 : !VkCodeIsKindInWord(codes[i - 1], code);
        if (startsWord)
          VkCodeConvSmallToCapital(textKind, code);
        else
          VkCodeConvCapitalToSmall(textKind, code);
        break;
      }
      default:
        // An unknown mode returns at the first cell, so no cell changes.
        return;
    }
  }
}
