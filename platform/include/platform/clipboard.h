#pragma once
// The clipboard, process-wide and headless: one owner at a time opens it,
// and it keeps one block per format.  A block set with SetClipboardData
// belongs to the clipboard from then on (it frees it when emptied).  Tests
// make the next opens fail to see what callers do then.
//
// Text comes in two formats: CF_TEXT, bytes of code page 936 (for the
// programs of this system Tessin text, escapes included), and
// CF_UNICODETEXT, UTF-16 units, the text as every other program reads it.
// A program may put either or both; EnumClipboardFormats tells them in the
// order they were put, so that a reader takes the one the text was made in.
//
// With a display open (display.h) it is also the display's CLIPBOARD
// selection: once this process has emptied or filled the clipboard, closing
// it offers the text to other programs as UTF8_STRING (from CF_UNICODETEXT
// when there is one, else from CF_TEXT through code page 936) and, for the
// programs of this system, as PLATFORM_CF_TEXT, the CF_TEXT bytes exactly
// (escapes included, which UTF-8 would not keep).  While this process owns
// the selection its own blocks are read unchanged.  While another program
// owns it, its text is fetched when GetClipboardData asks for it: CF_TEXT
// is its PLATFORM_CF_TEXT when it offers one (a program of this system),
// else its UTF-8 in code page 936; CF_UNICODETEXT is its UTF-8 in UTF-16.
// Its formats enumerate CF_TEXT first when it offers PLATFORM_CF_TEXT, else
// CF_UNICODETEXT first.
#include "platform/windef.h"

#define CF_TEXT 1
#define CF_UNICODETEXT 13

extern "C" {
// FALSE when the clipboard is open already (by another window) or a test
// made opening fail.
PLATFORM_API BOOL OpenClipboard(HWND owner);
PLATFORM_API BOOL CloseClipboard();
// Frees every block; FALSE when the clipboard is not open.
PLATFORM_API BOOL EmptyClipboard();
// Takes `data` for `format`.  Null when the clipboard is not open, or for a
// null handle (there is no delayed rendering) or a handle of no live block;
// the block stays the caller's then and the clipboard keeps what it held.
PLATFORM_API HANDLE SetClipboardData(UINT format, HANDLE data);
// The block of `format` (still the clipboard's); null when not open or none.
PLATFORM_API HANDLE GetClipboardData(UINT format);
PLATFORM_API BOOL IsClipboardFormatAvailable(UINT format);
// The format after `format` in the order the clipboard's blocks were put
// (a block replaced keeps its place); the first for 0; 0 after the last,
// for a format the clipboard does not hold, or when it is not open.
PLATFORM_API UINT EnumClipboardFormats(UINT format);

// Test hooks: the next `count` opens fail; the next `count` blocks given
// to SetClipboardData are refused (left the caller's); the clipboard
// emptied and closed.
PLATFORM_API void PlatformFailClipboardOpens(int count);
PLATFORM_API void PlatformFailClipboardSets(int count);
PLATFORM_API void PlatformResetClipboard();
}

#include <string>
// The clipboard's CF_TEXT up to its first 0 byte or its block's end; an
// empty string when there is none.  For tests.
PLATFORM_API std::string PlatformClipboardText();
// Puts `text` (and a 0) on the clipboard as CF_TEXT, as another program would.
PLATFORM_API void PlatformSetClipboardText(const std::string& text);
// Puts exactly these bytes on the clipboard as CF_TEXT, with no 0 added,
// as another program's block may hold them (no bytes: a block of one 0).
PLATFORM_API void PlatformSetClipboardBytes(const std::string& bytes);
// The clipboard's CF_UNICODETEXT up to its first 0 unit or its block's
// end; empty when there is none.
PLATFORM_API std::u16string PlatformClipboardUnicode();
// Puts `text` (and a 0 unit) on the clipboard as CF_UNICODETEXT, as another
// program would; the other formats stay.
PLATFORM_API void PlatformSetClipboardUnicode(const std::u16string& text);
