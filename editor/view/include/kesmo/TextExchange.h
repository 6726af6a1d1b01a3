#pragma once
// Text exchange: the edit view's text as display bytes, as UTF-16 text and as
// the legacy Mongolian text form, and back.  These are the byte walks behind
// the edit view's string members; they need no view, so the editor control's
// properties, the notepad's Unicode files and the tests reach them directly.
//
// Three byte forms meet here: Tessin text (what the document writes for its
// cells and the code model's reader reads back), the display bytes (one to
// three bytes a cell, from its display code) and UTF-16 text, in which a
// Mongolian character is either its Unicode value or the quadruple 0x007F, a,
// b, 0x007F: a is the selector byte of its escape (0x20, or 0x2B-0x2D with a
// variation selector) and b the escape's Unicode bytes with 0x20 added to the
// low byte.  Code page 936 is reached only through the platform's calls.
#include <functional>
#include <memory>
#include <string>

#include "platform/windef.h"
#include "zentor/VkCode.h"

// The buffer of the Unicode writer: the bytes go to the file in pieces of at
// most this many.
constexpr size_t kUnicodeWriteBuffer = 2048;
// The prefix of the writer's temporary files.
#define UNICODE_TEMP_PREFIX "~UN"

// TRUE when a display code lies in the Mongolian display-code ranges
// (0xB040-0xB0F0, 0xB140-0xB1E0, 0xB1F0-0xB1F4, 0xB240-0xB2FE, 0xB340-0xB3FE).
BOOL IsMongolianDisplayCode(WORD varyCode);

// The display bytes of one cell, from its VaryCode v, into `out`; their
// count (0-3): a line break 0D 0A, a tab 09, an ASCII cell v's low byte, a
// double-byte, B-library or Corlin cell v's two bytes, an external-font
// symbol three bytes (0x40 | bits 0-5, 0x40 | bits 6-11, 0x70 | bits 12-15),
// a Mongolian cell v's two bytes when v is a display code and nothing for a
// marker; nothing for other cells.  A zero byte adds nothing, so that the
// bytes of a text are a whole C string.
int CellDisplayBytes(const tagVkCode& cell, char out[3]);
// The display bytes of `count` cells, one after the other.
std::string CellsToDisplayBytes(const tagVkCode* cells, int count);

// How a UTF-16 text holds the Mongolian characters of Tessin text.
enum class MongolianUnits {
  // The quadruples above: what the control's own texts cross as.
  Quadruples,
  // The escape's Unicode value alone, its selector left out.
  Values,
  // The characters as other programs read them: the escape's Unicode value
  // (U+1800-U+18AF), followed by its free variation selector (U+180B-
  // U+180D) when it has one; the inner codes of ZWNJ, ZWJ and the narrow
  // no-break space (0x181E, 0x181F, 0x18AD) are U+200C, U+200D and U+202F.
  Letters,
};

// The UTF-16 form of a Tessin text, in a new array ending with a 0 unit; null
// for an empty text, or (after the box "分配内存时出错！\n错误原因：内存不足！")
// when memory runs out.  The text is walked with the code model's reader
// (document kind, a font table of its own), and the bytes of each character
// it reads are converted: a Mongolian escape as `units` tells (`plain` is
// Values, else Quadruples); a Corlin escape gives its code as one
// character of code page 936; everything else, unknown escapes and bytes that
// are no character included, crosses through code page 936 (a lead byte with
// the byte after it one unit, any other byte one unit).  No unit before the
// end is 0: what code page 936 cannot convert becomes '?'.
std::unique_ptr<WCHAR[]> TessinToUnicode(const std::string& text, BOOL plain);
// The same for the first `length` bytes at `text` (null is empty).
std::unique_ptr<WCHAR[]> TessinToUnicode(const char* text, size_t length, BOOL plain);
std::unique_ptr<WCHAR[]> TessinToUnicode(const char* text, size_t length, MongolianUnits units);

// The Tessin text of a UTF-16 text (its units up to the first 0; null is
// empty), handed to `write` in pieces of at most kUnicodeWriteBuffer bytes:
// a quadruple 0x007F, a, b, 0x007F with a 0x20 or 0x2B-0x2D and b
// 0x1820-0x18CF becomes the Mongolian escape 0E FC 01 FF 01 20 a b>>8
// (b & 0xFF)-0x20 0F; every other unit its code-page-936 bytes ('?' for what
// code page 936 lacks, one '?' for a surrogate pair), 0x007F the byte 7F.
// With Letters the Mongolian characters of other programs are read too:
// each of U+1800-U+18AF, U+200C, U+200D and U+202F becomes the Mongolian
// escape of its Unicode value (of its inner code for the last three) as the
// document writes it, 0E FC 01 FF 01 21 f uh (ul + 0x20) 0F: f is 0x20, or
// 0x2B-0x2D for a letter (U+1820-U+18AA) with the free variation selector
// U+180B-U+180D after it, which it takes; any other selector is an escape
// of its own.
void UnicodeToTessin(const WCHAR* text, const std::function<void(const char*, size_t)>& write);
void UnicodeToTessin(const WCHAR* text, const std::function<void(const char*, size_t)>& write,
                     MongolianUnits units);
// The same, all pieces in one string.
std::string UnicodeToTessin(const WCHAR* text);
std::string UnicodeToTessin(const WCHAR* text, MongolianUnits units);

// ---- Text for other programs on the clipboard ----
// The UTF-16 form (MongolianUnits::Letters) of a Tessin text in a new
// moveable block, ending with a 0 unit, as CF_UNICODETEXT holds it; null
// for an empty text or when no block can be had.
HGLOBAL TessinToUnicodeBlock(const char* text, size_t length);
// The Tessin text (UnicodeToTessin with MongolianUnits::Letters) of a block
// of UTF-16 units, read within its size up to a first 0 unit; false when
// the block cannot be locked (no live block).
bool UnicodeBlockToTessin(HGLOBAL block, std::string& tessin);
// The text format the open clipboard's text was made in: the first of
// CF_TEXT and CF_UNICODETEXT in the clipboard's order; 0 for none.  The
// programs of this system put CF_TEXT first, other programs' text is
// Unicode text.
UINT ClipboardTextMadeIn();

// Writes UnicodeToTessin of `text` into a new file of the platform's private
// temporary folder (prefix "~UN"), opened for create, read-write and deny-
// write, and answers its path; a null text gives an empty file.  When the
// file cannot be made or written whole, it is removed and the answer is
// empty, so a cut text never stands for the whole.
std::string WriteUnicodeTempFile(const WCHAR* text);

// The legacy Mongolian text form of a Tessin text: what the code model's
// reader reads as a Corlin escape becomes its two code bytes; all other bytes
// are copied.
std::string TessinToMngText(const std::string& tessin);
// The same for the first `length` bytes at `tessin` (null is empty).
std::string TessinToMngText(const char* tessin, size_t length);

// The Tessin text of a legacy Mongolian text (up to its terminating 0; null
// is empty): each legacy escape 0E 3F b2-b7 0F becomes the Mongolian escape
// 0E FC 01 b2-b7 0F; all other bytes are copied.
std::string MngTextToTessin(const char* text);
