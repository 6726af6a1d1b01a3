// Classes of Mongolian codes, conversions between inner code and Unicode and
// between vary-form and display codes, and code descriptions.
#include <cstdio>
#include <cstring>

#include "mngclass.h"
#include "varyform.h"
#include "platform/codepage.h"
#include "platform/module.h"
#include "platform/stringtable.h"
#include "quorvik/quorvik.h"

using namespace quorvik;

namespace {

// The Unicode Mongolian block runs from 0x1800 to 0x18AF, and an inner code is the offset into it.
// That gives inner codes 0 to 0xAF, which is why kInnerEnd is 0xB0.
constexpr WORD kUnicodeFirst = 0x1800;
constexpr WORD kUnicodeLast = 0x18AF;
constexpr WORD kInnerEnd = 0xB0;

// String table: script names, selector names and the description formats.
enum {
  // Script names sit at IDS_SCRIPT_FIRST + script, so scripts 0 to 3 use ids 1 to 4. Selector
  // names sit at IDS_FVS_FIRST + (selector - kFVS1).
  IDS_SCRIPT_FIRST = 1,
  IDS_FVS_FIRST = 16,
  IDS_FVS_FORMAT = 32,
  IDS_DESCRIPTION_FORMAT = 33,
};
const PlatformStringEntry kStrings[] = {
    {1, "传统蒙文"},
    {2, "托忒蒙文"},
    {3, "锡伯文"},
    {4, "满文"},
    {16, "自由变体选择符1"},
    {17, "自由变体选择符2"},
    {18, "自由变体选择符3"},
    {32, "(%s)"},
    {33, "%s字符：%4x%s"},
};
PLATFORM_STRING_TABLE(kStrings);

// An id that is not found gives "", so the result can always be passed to snprintf as a format or
// an argument.
const char* LibraryString(UINT id) {
  const char* s = PlatformGetString(PLATFORM_THIS_MODULE(), id);
  return s ? s : "";
}

// The display-code tests below accept a code only when its vary form lies below kInnerEnd. Display
// codes of single, circle or ligature forms (0x100 and up) therefore never count as letters,
// punctuation or digits.
bool IsVaryInner(WORD varyCode) { return varyCode < kInnerEnd; }

}  // namespace

QUORVIK_API int VkCMngIsInnerCode(WORD code) { return code < kInnerEnd; }

QUORVIK_API int VkCMngIsUNICode(WORD code) { return code >= kUnicodeFirst && code <= kUnicodeLast; }

// Codes outside the block come back unchanged. For example, 0x1820 gives 0x20, while 0x2000 stays
// 0x2000.
QUORVIK_API WORD VkCMngUNICodeToInnerCode(WORD code) {
  return VkCMngIsUNICode(code) ? static_cast<WORD>(code - kUnicodeFirst) : code;
}

// This is the reverse of the conversion above: 0x20 gives 0x1820, and codes from 0xB0 up are
// returned unchanged.
QUORVIK_API WORD VkCMngInnerCodeToUNICode(WORD code) {
  return VkCMngIsInnerCode(code) ? static_cast<WORD>(code + kUnicodeFirst) : code;
}

QUORVIK_API int VkCMngIsDigit(WORD code) { return kDigits.Has(code); }
QUORVIK_API int VkCMngIsFVS(WORD code) { return IsFVSCode(code); }
// Only the low byte is compared, so a selector folded into the high byte by the word filter does
// not change the class.
QUORVIK_API int VkCMngIsMVS(WORD code) { return (code & 0xFF) == kMVS; }
QUORVIK_API int VkCMngIsZWJ(WORD code) { return (code & 0xFF) == kZWJ; }
QUORVIK_API int VkCMngIsZWNJ(WORD code) { return (code & 0xFF) == kZWNJ; }
QUORVIK_API int VkCMngIsNNBSP(WORD code) { return (code & 0xFF) == kNNBSP; }
QUORVIK_API int VkCMngIsSIW(WORD code) { return IsSIWCode(code); }

QUORVIK_API int VkCMngIsPunc(int /*script*/, WORD code) { return kPunctuation.Has(code); }
QUORVIK_API int VkCMngIsLetter(int script, WORD code) { return IsLetterOf(script, code); }
QUORVIK_API int VkCMngIsLetterVowel(int script, WORD code) { return IsVowelOf(script, code); }
QUORVIK_API int VkCMngIsLetterCircle(int script, WORD code, WORD nextCode) {
  return IsCircleOf(script, code, nextCode);
}
QUORVIK_API int VkCMngIsCharInWord(int script, WORD code) {
  return IsLetterOf(script, code) || IsSIWCode(code);
}

// Single forms are 0x100 to 0x19F, circle forms 0x200 to 0x2CF and ligature forms 0x300 to 0x3A8.
// VkCMngIsVaryFromCode also counts plain inner codes.
QUORVIK_API int VkCMngIsSingleVaryFrom(WORD code) { return code >= 0x100 && code <= 0x19F; }
QUORVIK_API int VkCMngIsCircleVaryFrom(WORD code) { return code >= 0x200 && code <= 0x2CF; }
QUORVIK_API int VkCMngIsLigatureVaryFrom(WORD code) { return code >= 0x300 && code <= 0x3A8; }
QUORVIK_API int VkCMngIsVaryFromCode(WORD code) {
  return VkCMngIsInnerCode(code) || VkCMngIsSingleVaryFrom(code) || VkCMngIsCircleVaryFrom(code) ||
         VkCMngIsLigatureVaryFrom(code);
}

QUORVIK_API WORD VkCMngVaryFormCodeToDisplayCode(WORD varyCode) { return ConvertByRanges(varyCode, kVaryColumn); }
QUORVIK_API WORD VkCMngDisplayCodeToVaryFormCode(WORD displayCode) {
  return ConvertByRanges(displayCode, kDisplayColumn);
}

QUORVIK_API int VkCMngDCIsLetter(int script, WORD displayCode) {
  WORD v = VkCMngDisplayCodeToVaryFormCode(displayCode);
  return IsVaryInner(v) && IsLetterOf(script, v);
}
QUORVIK_API int VkCMngDCIsPunc(int /*script*/, WORD displayCode) {
  WORD v = VkCMngDisplayCodeToVaryFormCode(displayCode);
  return IsVaryInner(v) && kPunctuation.Has(v);
}
QUORVIK_API int VkCMngDCIsDigit(WORD displayCode) {
  WORD v = VkCMngDisplayCodeToVaryFormCode(displayCode);
  return IsVaryInner(v) && kDigits.Has(v);
}

QUORVIK_API void VkCMngGetCodeDescription(int script, WORD code, char* buffer) {
  if (!buffer) return;
  buffer[0] = 0;

  const char* scriptName = "";
  // A script outside kTraditional to kManchu leaves the name empty, and the description is still
  // written.
  if (script >= kTraditional && script <= kManchu) scriptName = LibraryString(IDS_SCRIPT_FIRST + script);

  char selector[40] = "";
  // A high byte of kFVS1 to kFVS3 adds that selector's name in parentheses; any other high byte
  // adds nothing.
  int fvs = code >> 8;
  if (fvs >= kFVS1 && fvs <= kFVS3)
    std::snprintf(selector, sizeof selector, LibraryString(IDS_FVS_FORMAT),
                  LibraryString(IDS_FVS_FIRST + (fvs - kFVS1)));

  char text[96];
  // Only the low byte is described, as its Unicode value. For example, inner 0x20 is printed by
  // %4x as "1820".
  unsigned unicode = VkCMngInnerCodeToUNICode(static_cast<WORD>(code & 0xFF));
  int len = std::snprintf(text, sizeof text, LibraryString(IDS_DESCRIPTION_FORMAT), scriptName, unicode,
                          selector);
  if (len < 0) return;
  // snprintf returns the untruncated length, so it is clamped to the 95 bytes that text actually
  // holds.
  if (len >= static_cast<int>(sizeof text)) len = static_cast<int>(sizeof text) - 1;
  // The texts are chosen so that every description fits; should one not,
  // cut it without splitting a double-byte pair.
  int n = 0;
  // A lead byte followed by another byte steps by 2. At n = 34 on a lead byte, the step would
  // reach 36 > 35, so the loop stops there and 34 bytes are copied.
  while (n < len) {
    int step = IsDBCSLeadByteEx(CP_GBK, static_cast<BYTE>(text[n])) && n + 1 < len ? 2 : 1;
    if (n + step > VKCMNG_DESCRIPTION_MAX) break;
    n += step;
  }
  // buffer needs VKCMNG_DESCRIPTION_MAX + 1 bytes, which is 36.
  std::memcpy(buffer, text, static_cast<size_t>(n));
  buffer[n] = 0;
}

// Every script value, in range or not, answers 1.
QUORVIK_API int VkCMngTestSubLangIsEnabled(int /*script*/) { return 1; }
