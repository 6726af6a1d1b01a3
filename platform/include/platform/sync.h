#pragma once
// Named objects shared between processes: mutexes and memory mappings backed
// by no file, each a POSIX shared-memory object of mode 0600.
//
// Names: the object's name is made safe for the file system: a leading '/',
// then every byte of the name other than a letter, a digit, '.', '_', '-' or
// '~' written as '%' and two hexadecimal digits.  A safe name longer than 255
// bytes (the '/' not counted) is refused (ERROR_FILENAME_EXCED_RANGE); an
// empty or null name is refused too (ERROR_INVALID_NAME).  Mutexes and
// mappings share one name space: a name taken by the other kind fails with
// ERROR_INVALID_HANDLE.  An object owned by another user is never used
// (ERROR_ACCESS_DENIED).
//
// Lifetime: every object counts its open handles per process; a process that
// has died no longer counts.  The CloseHandle that leaves no live handle
// removes the name, so that the next creation makes a new object; an opening
// that meets an object in the middle of its removal waits for it and finds
// the name gone, never a removed object.  An object whose every holder died
// without closing is taken as gone.
//
// A mutex is a process-shared, robust, recursive pthread mutex, ready before
// any opener can reach it.  When its holder dies, the next WaitForSingleObject
// returns WAIT_ABANDONED with the mutex owned and consistent again.
//
// Handles are small numbers (PlatformHandleNumber), never addresses.  Errors
// are kept per thread for GetLastError.
#include "platform/windef.h"

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INVALID_NAME 123L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_NOT_OWNER 288L

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF

#define SYNCHRONIZE 0x00100000L
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x1F0001

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04

#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0xF001F

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

extern "C" {
PLATFORM_API DWORD GetLastError();
PLATFORM_API void SetLastError(DWORD error);

// Creates the named mutex, or opens it when it exists (the last error is then
// ERROR_ALREADY_EXISTS and initialOwner still takes it).  Security attributes
// are ignored: the object is always private to the user.
PLATFORM_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// Opens an existing named mutex; 0 with ERROR_FILE_NOT_FOUND when there is none.
PLATFORM_API HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
// Waits for a mutex, at most `milliseconds` (INFINITE: without limit).
// WAIT_OBJECT_0 or WAIT_ABANDONED (owned either way), WAIT_TIMEOUT, or
// WAIT_FAILED for a handle that is no mutex or whose object another process
// cut short.
PLATFORM_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
PLATFORM_API BOOL ReleaseMutex(HANDLE mutex);

// Creates a named mapping of maxLow bytes (maxHigh must be 0) that no file
// backs (file must be INVALID_HANDLE_VALUE), reading as zeros; an existing
// one is used as it is, whatever its size (last error ERROR_ALREADY_EXISTS).
PLATFORM_API HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maxHigh,
                                       DWORD maxLow, LPCSTR name);
// Opens an existing named mapping (FILE_MAP_READ, FILE_MAP_WRITE or
// FILE_MAP_ALL_ACCESS); 0 with ERROR_FILE_NOT_FOUND when there is none.
PLATFORM_API HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
// A view of `bytes` bytes from the offset (0 bytes: to the end), with the
// access asked for: FILE_MAP_WRITE (or FILE_MAP_ALL_ACCESS) reads and writes
// the shared bytes, FILE_MAP_COPY writes to pages of this view's own, and
// FILE_MAP_READ only reads (a write faults).  0 on failure: write access to
// a mapping opened for reading (ERROR_ACCESS_DENIED), a range past its end
// or past the end of an object that another process cut short
// (ERROR_INVALID_PARAMETER), or the test hook below (ERROR_NOT_ENOUGH_MEMORY).
// The view stays usable after the handle is closed, until it is unmapped.
PLATFORM_API LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
PLATFORM_API BOOL UnmapViewOfFile(LPCVOID view);
PLATFORM_API BOOL CloseHandle(HANDLE handle);

// The number by which a handle is shown in messages.
PLATFORM_API int PlatformHandleNumber(HANDLE handle);
// Test hook: after `skip` more views have been mapped, the next call of
// MapViewOfFile fails with ERROR_NOT_ENOUGH_MEMORY (once).  A negative skip
// switches it off.
PLATFORM_API void PlatformFailNextViewMapping(int skip);
// The safe shared-memory name for an object name ("" when it is refused),
// for tests and diagnostics.
PLATFORM_API BOOL PlatformSharedObjectName(LPCSTR name, LPSTR buffer, DWORD size);
}
