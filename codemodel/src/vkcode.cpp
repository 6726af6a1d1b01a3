// The character cell: text kind tests, the derived fields of a cell, and the
// predicates and comparisons on cells.
#include "zentor/VkCode.h"

#include "coderange.h"
#include "mngbind.h"
#include "textkind.h"

// Copies the listed fields one by one, both Reserved entries included.
tagVkCode& tagVkCode::operator=(const tagVkCode& other) {
  Type = other.Type;
  SubType = other.SubType;
  Code = other.Code;
  VaryCode = other.VaryCode;
  Kind = other.Kind;
  Script = other.Script;
  WordClass = other.WordClass;
  Property = other.Property;
  Reserved[0] = other.Reserved[0];
  Reserved[1] = other.Reserved[1];
  Attribute = other.Attribute;
  return *this;
}

// Turns the bool test on the text kind into the 1 or 0 these entry points return.
int VkIsTextTessin(int textKind) { return zentor::IsTessinKind(textKind) ? 1 : 0; }

int VkIsTextArdel(int textKind) { return zentor::IsArdelKind(textKind) ? 1 : 0; }

int VkIsTextGBK(int textKind) { return zentor::IsGBKKind(textKind) ? 1 : 0; }

namespace {

// Double-byte symbols that stay upright in vertical text, ascending and
// disjoint, both ends included.
const zentor::CodeRange kUprightSymbols[] = {
    {0xA140, 0xA14B}, {0xA14F, 0xA158}, {0xA15B, 0xA162}, {0xA182, 0xA19B}, {0xA19E, 0xA1A0},
    {0xA1A2, 0xA1A4}, {0xA1A9, 0xA1A9}, {0xA1E1, 0xA1E2}, {0xA1EE, 0xA1F9}, {0xA24F, 0xA25F},
    {0xA29F, 0xA29F}, {0xA2A1, 0xA2E2}, {0xA2E5, 0xA2FE}, {0xA340, 0xA37D}, {0xA3A1, 0xA3A1},
    {0xA3AC, 0xA3AC}, {0xA3AE, 0xA3AE}, {0xA3BA, 0xA3BB}, {0xA3BF, 0xA3BF}, {0xA440, 0xA470},
    {0xA472, 0xA476}, {0xA4A1, 0xA4FE}, {0xA5A1, 0xA5F6}, {0xA5FB, 0xA5FD}, {0xA69F, 0xA6A0},
    {0xA6D9, 0xA6DF}, {0xA6F6, 0xA6FE}, {0xA88B, 0xA88C}, {0xA8EA, 0xA8FE}, {0xA940, 0xA949},
    {0xA95A, 0xA95A}, {0xA960, 0xA967}, {0xA96F, 0xA975}, {0xA98A, 0xA995}, {0xAAA4, 0xAAA6},
    {0xABAD, 0xABAD}, {0xABBC, 0xABBC}, {0xABC4, 0xABC7}, {0xABD9, 0xABDC}, {0xACDD, 0xACDE},
    {0xACF4, 0xACFD}, {0xADA1, 0xADB5},
};
// Fails the build if a range is added to or removed from the table without the count here being
// changed.
static_assert(sizeof(kUprightSymbols) / sizeof(kUprightSymbols[0]) == 42, "42 upright ranges");

// InCodeRanges is given a table that is ascending and disjoint with both ends included, as the
// table's comment states.
bool IsUprightSymbol(WORD code) { return zentor::InCodeRanges(kUprightSymbols, code); }

// In-word: a letter or joiner of any type, or a digit of the single-byte set.
bool IsInWord(BYTE type, BYTE wordClass) {
  // A digit counts only in a single-byte cell; a Mongolian cell with WordClass VKWORD_DIGIT is not
  // in-word.
  return wordClass == VKWORD_LETTER || wordClass == VKWORD_JOINER ||
         (wordClass == VKWORD_DIGIT && type == VKCODE_ASCII);
}

}  // namespace

// Only the low byte of a Mongolian Code is looked up, so 0x0B25 and 0x0025 give the same display
// code; every other type shows its Code as is.
void VkCodeSetVaryCode(tagVkCode& code) {
  if (code.Type == VKCODE_MONGOLIAN)
    code.VaryCode = zentor::MngVaryFormCodeToDisplayCode(static_cast<WORD>(code.Code & 0xFF));
  else
    code.VaryCode = code.Code;
}

void VkCodeSetKind(tagVkCode& code) {
  // Both are cleared first, so a cell of a type the switch does not handle ends with Kind and
  // WordClass 0.
  code.Kind = 0;
  code.WordClass = 0;
  switch (code.Type) {
    case VKCODE_ASCII:
      code.Kind = VKKIND_SYMBOL;
      code.WordClass = VKWORD_OTHER;
      // Only SubType 0 is classified as western: '7' becomes a digit, 'q' a letter, ','
      // punctuation; any other SubType stays a symbol with WordClass VKWORD_OTHER.
      if (code.SubType == 0) {
        BYTE c = static_cast<BYTE>(code.Code & 0xFF);
        code.Kind = VKKIND_WESTERN;
        if (c >= '0' && c <= '9')
          code.WordClass = VKWORD_DIGIT;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
          code.WordClass = VKWORD_LETTER;
        else
          code.WordClass = VKWORD_PUNCT;
      }
      break;
    case VKCODE_WDBC:
      code.Kind = VKKIND_CHINESE;
      code.WordClass = VKWORD_IDEOGRAPH;
      // Double-byte symbols lose their Script; for example 0xA140 lies in the first upright range
      // and gets VKWORD_OTHER, while 0xA14C falls between ranges and gets VKWORD_PUNCT.
      if (code.SubType == VKSUB_SYMBOL || code.SubType == VKSUB_VEXTSYMBOL) {
        code.Kind = VKKIND_SYMBOL;
        code.Script = 0;
        code.WordClass = IsUprightSymbol(code.Code) ? VKWORD_OTHER : VKWORD_PUNCT;
      }
      break;
    case VKCODE_BLIB:
    case VKCODE_EXTFONT:
      code.Kind = VKKIND_SYMBOL;
      code.WordClass = VKWORD_OTHER;
      break;
    case VKCODE_CORLIN:
      code.Kind = VKKIND_CHINESE;
      code.WordClass = VKWORD_IDEOGRAPH;
      break;
    case VKCODE_MONGOLIAN:
      code.Kind = VKKIND_MONGOLIAN;
      // The tests run in the order letter, joiner, digit, and the first match sets SubType; a cell
      // that matches none keeps its old SubType and gets VKWORD_OTHER.
      if (zentor::MngIsLetter(code.Script, code.Code)) {
        code.SubType = VKSUB_MNGLETTER;
        code.WordClass = VKWORD_LETTER;
      } else if (zentor::MngIsSIW(code.Code)) {
        code.SubType = VKSUB_MNGSIW;
        code.WordClass = VKWORD_JOINER;
      } else if (zentor::MngIsDigit(code.Code)) {
        code.SubType = VKSUB_MNGDIGIT;
        code.WordClass = VKWORD_DIGIT;
      } else {
        code.WordClass = VKWORD_OTHER;
      }
      break;
    default:
      break;
  }
}

void VkCodeSetProperty(tagVkCode& code) {
  // Property is overwritten whole, so any bits it held before are cleared.
  code.Property = VkCodeIsNoRotateInVertical(code) ? VKPROP_NOROTATE : 0;
}

// Reads WordClass, so VkCodeSetKind must run first: an ASCII letter rotates (0), while an ASCII
// cell with SubType 1 is VKWORD_OTHER and stays upright (1).
int VkCodeIsNoRotateInVertical(const tagVkCode& code) {
  switch (code.Type) {
    case VKCODE_CONTROL:
    case VKCODE_EXTFONT:
    case VKCODE_MONGOLIAN:
      return 0;
    case VKCODE_ASCII:
      return code.WordClass == VKWORD_OTHER ? 1 : 0;
    case VKCODE_WDBC:
      return code.WordClass == VKWORD_OTHER || code.WordClass == VKWORD_IDEOGRAPH ? 1 : 0;
    default:  // B-library, Corlin, empty cells and unknown types stay upright
      return 1;
  }
}

int VkCodeIsKindLineBreak(const tagVkCode& code) {
  return code.Type == VKCODE_CONTROL && code.SubType == VKSUB_LINEBREAK ? 1 : 0;
}

int VkCodeIsKindTab(const tagVkCode& code) {
  return code.Type == VKCODE_CONTROL && code.SubType == VKSUB_TAB ? 1 : 0;
}

int VkCodeIsKindSpace(const tagVkCode& code) {
  // Only the single-byte space counts; the full-width space 0xA1A1 is a double-byte cell and gives
  // 0.
  return code.Type == VKCODE_ASCII && code.Code == 0x0020 ? 1 : 0;
}

int VkCodeIsTypeHaveWord(const tagVkCode& code) {
  return code.Type == VKCODE_ASCII || code.Type == VKCODE_MONGOLIAN ? 1 : 0;
}

int VkCodeIsKindVary(const tagVkCode& code) {
  // The cell is its own pattern, so the filters all match and only the Mongolian type and the
  // in-word test decide.
  return code.Type == VKCODE_MONGOLIAN && VkCodeIsKindInWord(code, code) ? 1 : 0;
}

// Kind, VaryCode, Property and Attribute are not compared.
int VkCodeIsSame(const tagVkCode& a, const tagVkCode& b) {
  return a.Type == b.Type && a.SubType == b.SubType && a.Code == b.Code ? 1 : 0;
}

int VkCodeIsTypeSame(const tagVkCode& a, const tagVkCode& b) {
  return a.Type == b.Type && a.SubType == b.SubType ? 1 : 0;
}

int VkCodeIsKindSame(const tagVkCode& a, const tagVkCode& b) {
  return a.Kind == b.Kind && a.Script == b.Script && a.WordClass == b.WordClass ? 1 : 0;
}

// Each filter set to -1 matches anything; the SubType filter is ignored for Mongolian cells, whose
// SubType VkCodeSetKind rewrites. Example: an ASCII letter with SubType 0 against type
// VKCODE_ASCII and subType 1 gives 0.
int VkCodeIsKindInWord(const tagVkCode& code, int type, int subType, int kind, int script) {
  if (type != -1 && type != code.Type) return 0;
  if (subType != -1 && subType != code.SubType && code.Type != VKCODE_MONGOLIAN) return 0;
  if (!IsInWord(code.Type, code.WordClass)) return 0;
  if (kind != -1 && kind != code.Kind) return 0;
  if (script != -1 && script != code.Script) return 0;
  return 1;
}

// b supplies only the filter values, so b itself need not be in-word for a to match.
int VkCodeIsKindInWord(const tagVkCode& a, const tagVkCode& b) {
  return VkCodeIsKindInWord(a, b.Type, b.SubType, b.Kind, b.Script);
}
