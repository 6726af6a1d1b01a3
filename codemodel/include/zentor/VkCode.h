#pragma once
// The character cell of the code model, its value sets, the text kind word,
// and the functions that fill in and compare the derived fields of a cell.
#include "platform/windef.h"
#include "zentor/export.h"

// ---- Type ----------------------------------------------------------------
#define VKCODE_NONE 0       // empty cell; converters skip it
#define VKCODE_CONTROL 1    // control character (line break, tab)
#define VKCODE_ASCII 2      // single-byte character
#define VKCODE_WDBC 3       // double-byte GB2312/GBK character
#define VKCODE_BLIB 4       // B-library character
#define VKCODE_CORLIN 5     // Corlin character of the super-large set
#define VKCODE_EXTFONT 6    // symbol of an external font
#define VKCODE_MONGOLIAN 7  // Mongolian character

// ---- SubType -------------------------------------------------------------
// VKCODE_CONTROL
#define VKSUB_LINEBREAK 0
#define VKSUB_TAB 1
// VKCODE_WDBC: the area of the double-byte code
#define VKSUB_SYMBOL 0
#define VKSUB_VEXTSYMBOL 1
#define VKSUB_CHINESE 2
#define VKSUB_VEXTCHINESE 3
#define VKSUB_USER 4
#define VKSUB_INVALID 5
// VKCODE_CORLIN: the sub-library
#define VKSUB_CORLIN_A 0
#define VKSUB_CORLIN_B 1
#define VKSUB_CORLIN_C 2
// VKCODE_MONGOLIAN (set by VkCodeSetKind)
#define VKSUB_MNGLETTER 0
#define VKSUB_MNGSIW 2
#define VKSUB_MNGDIGIT 3

// ---- Kind ----------------------------------------------------------------
#define VKKIND_SYMBOL 1
#define VKKIND_WESTERN 2
#define VKKIND_CHINESE 3
#define VKKIND_MONGOLIAN 4

// ---- Script (Mongolian cells) ---------------------------------------------
#define VKSCRIPT_TRADITIONAL 0
#define VKSCRIPT_TODO 1
#define VKSCRIPT_XIBE 2
#define VKSCRIPT_MANCHU 3

// ---- WordClass -----------------------------------------------------------
#define VKWORD_LETTER 1
#define VKWORD_DIGIT 2
#define VKWORD_PUNCT 3      // punctuation and symbols that turn with vertical text
#define VKWORD_OTHER 4      // stays upright in vertical text
#define VKWORD_IDEOGRAPH 5
#define VKWORD_JOINER 6     // Mongolian in-word controls

// ---- Property ------------------------------------------------------------
#define VKPROP_NOROTATE 0x00000001u  // stays upright in vertical text

// ---- VaryCode markers of shaped Mongolian cells ---------------------------
#ifndef VKVARY_MERGED_NEXT
#define VKVARY_MERGED_NEXT 0xFFFE  // drawn by the glyph of a following code
#endif
#ifndef VKVARY_MERGED_PREV
#define VKVARY_MERGED_PREV 0xFFFD  // drawn by the glyph of a preceding code
#endif
#ifndef VKVARY_HIDDEN
#define VKVARY_HIDDEN 0xFFF0       // no glyph
#endif

// ---- Text kind word --------------------------------------------------------
#define VKTEXT_VALID 0x8000   // without it every kind test is false
#define VKTEXT_BOTH 0x0080    // Tessin and Ardel text at once
#define VKTEXT_TESSIN 0x0040  // escape sequences SO .. SI
#define VKTEXT_ARDEL 0x0020   // lead-pair forms
#define VKTEXT_GBK 0x0001     // GBK code space; without it GB2312
#define VKTEXT_DEFAULT 0x8041 // valid, Tessin, GBK: the kind of a document's text

// One character cell.  Packed: an array of cells is contiguous, 17 bytes a
// cell, and is exchanged in memory between the code model and the editor.
// Never bind a reference or pointer to one of its fields: copy the value.
#pragma pack(push, 1)
struct ZENTOR_API tagVkCode {
  BYTE Type;          // VKCODE_*
  BYTE SubType;       // meaning depends on Type
  WORD Code;          // the character code, meaning depends on Type
  WORD VaryCode;      // display code of the glyph, or a VKVARY_* marker
  BYTE Kind;          // VKKIND_*, set by VkCodeSetKind
  BYTE Script;        // VKSCRIPT_* of a Mongolian cell; 0 otherwise
  BYTE WordClass;     // VKWORD_*, set by VkCodeSetKind
  DWORD Property;     // VKPROP_*, set by VkCodeSetProperty
  BYTE Reserved[2];   // always zero
  WORD Attribute;     // owned by the caller; the code model never changes it

  tagVkCode() = default;
  tagVkCode(const tagVkCode& other) = default;
  // Copies every field, Attribute included.
  tagVkCode& operator=(const tagVkCode& other);
};
#pragma pack(pop)
typedef tagVkCode VkCode;

static_assert(sizeof(tagVkCode) == 17, "a character cell is 17 bytes");
static_assert(offsetof(tagVkCode, Type) == 0, "cell layout");
static_assert(offsetof(tagVkCode, SubType) == 1, "cell layout");
static_assert(offsetof(tagVkCode, Code) == 2, "cell layout");
static_assert(offsetof(tagVkCode, VaryCode) == 4, "cell layout");
static_assert(offsetof(tagVkCode, Kind) == 6, "cell layout");
static_assert(offsetof(tagVkCode, Script) == 7, "cell layout");
static_assert(offsetof(tagVkCode, WordClass) == 8, "cell layout");
static_assert(offsetof(tagVkCode, Property) == 9, "cell layout");
static_assert(offsetof(tagVkCode, Reserved) == 13, "cell layout");
static_assert(offsetof(tagVkCode, Attribute) == 15, "cell layout");

// ---- Text kind tests -------------------------------------------------------
ZENTOR_API int VkIsTextTessin(int textKind);
ZENTOR_API int VkIsTextArdel(int textKind);
ZENTOR_API int VkIsTextGBK(int textKind);

// ---- Setters: each changes only the fields it names -----------------------
// VaryCode := the unshaped display code.
ZENTOR_API void VkCodeSetVaryCode(tagVkCode& code);
// Kind and WordClass; Script for double-byte symbols; SubType for Mongolian.
ZENTOR_API void VkCodeSetKind(tagVkCode& code);
// Property := VKPROP_NOROTATE when the cell stays upright, else 0.
ZENTOR_API void VkCodeSetProperty(tagVkCode& code);

// ---- Predicates on one cell -------------------------------------------------
ZENTOR_API int VkCodeIsNoRotateInVertical(const tagVkCode& code);
ZENTOR_API int VkCodeIsKindLineBreak(const tagVkCode& code);
ZENTOR_API int VkCodeIsKindTab(const tagVkCode& code);
ZENTOR_API int VkCodeIsKindSpace(const tagVkCode& code);
ZENTOR_API int VkCodeIsTypeHaveWord(const tagVkCode& code);
ZENTOR_API int VkCodeIsKindVary(const tagVkCode& code);

// ---- Comparisons -------------------------------------------------------------
ZENTOR_API int VkCodeIsSame(const tagVkCode& a, const tagVkCode& b);
ZENTOR_API int VkCodeIsTypeSame(const tagVkCode& a, const tagVkCode& b);
ZENTOR_API int VkCodeIsKindSame(const tagVkCode& a, const tagVkCode& b);
// True when the cell is in-word and matches each attribute; -1 matches any.
// The sub-type of a Mongolian cell is not compared.
ZENTOR_API int VkCodeIsKindInWord(const tagVkCode& code, int type, int subType, int kind,
                                  int script);
// a is an in-word code of the same type, sub-type (unless Mongolian), kind and
// script as b.
ZENTOR_API int VkCodeIsKindInWord(const tagVkCode& a, const tagVkCode& b);

// ---- Binding of the Mongolian code library ----------------------------------
// libZentor.so binds libQuorvik.so when it loads.  A shared library cannot
// refuse to load, so callers test this at their own start: 1 when every
// function of the Mongolian library is bound, else 0.  While unbound, every
// function that needs the Mongolian library answers 0 or an empty result.
ZENTOR_API int VkCodeIsLibraryReady();
// Binds the Mongolian library anew from the given file (a null path: the
// library's own name, looked up as at load), for tests.  A library bound
// before stays loaded.  Returns 1 when every function was found; otherwise the
// new library is freed, nothing is bound and 0 is returned.
ZENTOR_API int VkCodeBindMongolianLibrary(const char* path);
