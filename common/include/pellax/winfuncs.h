#pragma once
// Free functions for windows, files and, with the drawing layer, device
// contexts and bitmaps.
#include "pellax/containers.h"
#include "pellax/export.h"
#include "platform/file.h"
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
