#pragma once
// Listing a folder: FindFirstFileA, FindNextFileA and FindClose, and the
// identity of a file.
//
// FindFirstFileA takes "<folder>/<pattern>" (no '/': the current folder).
// The pattern's '*' stands for any run of characters and '?' for exactly one
// (a double-byte character of code page 936 counts as one); ASCII letters
// match in either case, other bytes only themselves; "*.*" matches every
// name.  A search gives the folder's matching entries, "." and ".." among
// them, sorted by name with ASCII letters compared in lower case (names
// equal so compared in the order of their bytes).  Symbolic links are
// followed: a link to a folder is a folder.  Errors are left for
// GetLastError (platform/sync.h).
#include "platform/sync.h"
#include "platform/windef.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080

#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_NO_MORE_FILES 18L

// One entry of a search.
struct WIN32_FIND_DATAA {
  // FILE_ATTRIBUTE_DIRECTORY for a folder; FILE_ATTRIBUTE_READONLY for an
  // entry that its owner may not write; FILE_ATTRIBUTE_NORMAL alone for a
  // file without either.
  DWORD dwFileAttributes;
  CHAR cFileName[MAX_PATH];  // the entry's name, zero-terminated
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

// Where a file lies: its device and its number on the device.  Two paths
// with the same identity name the same file or folder.
struct PlatformFileId {
  uint64_t device;
  uint64_t inode;
};

extern "C" {
// The first entry of the search; INVALID_HANDLE_VALUE with
// ERROR_PATH_NOT_FOUND when the folder cannot be listed, ERROR_FILE_NOT_FOUND
// when nothing matches (or the pattern is empty), ERROR_INVALID_PARAMETER
// for a null argument.
PLATFORM_API HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last one, with
// ERROR_INVALID_HANDLE for a handle that is no open search.
PLATFORM_API BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA findData);
// Ends the search; FALSE (ERROR_INVALID_HANDLE) for a handle that is no open search.
PLATFORM_API BOOL FindClose(HANDLE search);
// The identity of the file or folder at `path` (symbolic links followed);
// FALSE when there is none or an argument is null.
PLATFORM_API BOOL PlatformGetFileId(LPCSTR path, PlatformFileId* id);
}
