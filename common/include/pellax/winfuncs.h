#pragma once
// Free functions for windows, device contexts, files and bitmaps.
#include "pellax/containers.h"
#include "pellax/dpoint.h"
#include "pellax/export.h"
#include "platform/file.h"
#include "platform/gdi.h"
#include "platform/windef.h"
#include "platform/wnd.h"

// Checks the button `selectedId` of a radio group and unchecks the others.
// The group is the run of the dialog's items from `firstId` to `lastId` in
// window order; of those, only windows of class "BUTTON" (in any case) are
// touched: the selected one gets the check mark and the tab-stop style,
// every other one loses both.  The walk also ends after the dialog's last
// item.  Nothing changes when `firstId` or `lastId` names no item; a
// `selectedId` that names none leaves every button of the group unchecked.
PELLAX_API void CheckRadioButtonEx(HWND dialog, int firstId, int lastId, int selectedId);

// Opens `file` on `path` with `openFlags` (and `error` as CFile::Open takes
// it), trying again every `retryMs` milliseconds (1 at the least) until it
// opens or `timeoutMs` have passed since the start; it sleeps between the
// tries, never past the time-out.  A time-out of 0 tries once.  1 when the
// file is open; 0 when the time ran out, for a null path and at once for a
// file object that is open already.
PELLAX_API int OpenFileAndWait(CFile& file, LPCSTR path, UINT openFlags, CFileException* error, DWORD timeoutMs,
                               DWORD retryMs);

// Appends to `result` the path of every file (never a folder) of the folder
// `directory` whose name matches `pattern` ('*', '?', see FindFirstFileA),
// in the order the folder search gives them; with `recurse`, the same for
// every folder below, breadth first: the files of a folder come before
// those of its subfolders.  Each real folder is listed once, so that a link
// back to a folder above ends there.  Paths have no length limit.  1, also
// for a missing folder, which adds nothing; 0 for a null text.
PELLAX_API int SearchFileName(LPCSTR directory, LPCSTR pattern, BOOL recurse, CStringArrayEx& result);

// ---- Device contexts ----
// The window the DC belongs to, through its window object; null for a DC of
// no window (a memory DC, the screen's) and for one that does not exist.
PELLAX_API HWND GetWindowFromDC(HDC dc);
// One point through the DC's mapping, device to logical or logical to
// device; the point comes back as it was for a DC that does not exist.
PELLAX_API POINT DPtoLP(HDC dc, POINT point);
PELLAX_API POINT LPtoDP(HDC dc, POINT point);
// The same for a point of doubles, rounded first (RoundDouble).
PELLAX_API POINT LPtoDP(HDC dc, tagDPOINT point);

// ---- The bitmap memory block ----
// A movable block of little-endian fields without gaps: the marker 0x0100
// (2 bytes), width, height and bytes per row (4 bytes each, signed), colour
// planes and bits per pixel (2 bytes each), then planes x bytes per row x
// height bytes of rows, top row first, as GetBitmapBits gives them.
#define PELLAX_BMP_MARKER 0x0100
#define PELLAX_BMP_HEADER_SIZE 18

// The bitmap's block, unlocked; the caller frees it.  Null, with nothing
// left allocated, when the bitmap's description, a block or its bits cannot
// be had.
PELLAX_API HGLOBAL SaveBmpToMem(HBITMAP bitmap);
// The width and height a block holds; 0 and 0 for a block that is not a
// sound bitmap block (see ReadBmpFromMem), and for a null or dead handle.
// A null pointer is passed over.
PELLAX_API void GetMemBmpExt(HGLOBAL block, int* width, int* height);
// A bitmap of `rowCount` rows of the block from `firstRow` (a negative
// count: every row from there; the count is cut to the rows there are).
// Null for a first row outside the bitmap, a count that comes to 0, a block
// that is not sound, a null or dead handle, and when the bitmap cannot be
// made.  A sound block is at least 18 bytes with the marker; a width, a
// height and planes of 1 or more; 1, 4, 8, 16, 24 or 32 bits per pixel;
// bytes per row enough for a row; and all its rows within the block.
PELLAX_API HBITMAP ReadBmpFromMem(HGLOBAL block, int firstRow, int rowCount);
