#pragma once
// Files dropped on a window (WM_DROPFILES).  The message's wParam is an
// HDROP: a movable global block holding a DROPFILES header and, from its
// offset pFiles, the file names one after another, each ending in a 0
// character, the list ending in one more (characters of one byte, or of
// two with fWide).  Only a window that accepts files (DragAcceptFiles) is
// sent the message.  The readers check every offset against the block:
// a name that runs past its end is not counted.
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/wnd.h"

#define WM_DROPFILES 0x0233

struct HDROP__;
typedef HDROP__* HDROP;

struct DROPFILES {
  DWORD pFiles;  // offset of the list from the start of the block
  POINT pt;      // where the files were dropped, in the window's client coordinates
  BOOL fNC;
  BOOL fWide;
};

extern "C" {
// Whether the window is sent dropped files.
PLATFORM_API void DragAcceptFiles(HWND window, BOOL accept);
PLATFORM_API BOOL PlatformAcceptsFiles(HWND window);
// With index 0xFFFFFFFF: the number of names.  Otherwise copies name
// `index` (wide names as code page 936) into `buffer`, cut to size - 1 bytes
// and terminated, and answers its length without the 0; with a null buffer
// only the length.  0 for an index of no name or a block that is no list.
PLATFORM_API UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The drop point; FALSE when the block is no list.
PLATFORM_API BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the block.
PLATFORM_API void DragFinish(HDROP drop);
}
#define DragQueryFile DragQueryFileA

// A block listing `paths` (code page 936) dropped at `point`; the receiver
// frees it with DragFinish.
PLATFORM_API HDROP PlatformMakeDrop(const std::vector<std::string>& paths, POINT point);
// Drops the files on the window as the user does: WM_DROPFILES with a new
// block when the window accepts files.  FALSE, and nothing sent, when it
// does not.
PLATFORM_API BOOL PlatformDropFiles(CWnd* window, const std::vector<std::string>& paths, POINT point);
