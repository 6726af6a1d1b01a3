#pragma once
// The clipboard, process-wide and headless: one owner at a time opens it,
// and it keeps one block per format.  A block set with SetClipboardData
// belongs to the clipboard from then on (it frees it when emptied).  Tests
// make the next opens fail to see what callers do then.
//
// With a display open (display.h) it is also the display's CLIPBOARD
// selection, text as UTF8_STRING converted from and to code page 936: once
// this process has emptied or filled the clipboard, closing it offers the
// text to other programs, and while this process owns the selection its
// own bytes are read unchanged (escapes included, which UTF-8 would not
// keep).  While another program owns it, CF_TEXT is that program's text,
// fetched when GetClipboardData asks for it.
#include "platform/windef.h"

#define CF_TEXT 1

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
