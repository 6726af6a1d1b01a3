#pragma once
// Ostrel: the general utility library that Kesmo, Pellax and Halvex import by
// name.  Texts are code page 936 bytes, NUL-terminated.  A "handle variable"
// holds a movable global-memory handle (platform/memory.h).
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "ostrel/export.h"
#include "platform/windef.h"

// Numbers of GetStockString.
#define OSTREL_STOCK_NUMEDIT_CAPTION 3  // caption of the numeric edit's error boxes
#define OSTREL_STOCK_RANGE 4            // range message: two %s, lower and upper bound
#define OSTREL_STOCK_NOT_A_NUMBER 5
#define OSTREL_STOCK_WRONG_UNIT 6

// Results of OstrelStrToInt.
#define OSTREL_STRTOINT_OK 0
#define OSTREL_STRTOINT_OVERFLOW (-1)
#define OSTREL_STRTOINT_NO_NUMBER (-2)
#define OSTREL_STRTOINT_BAD_ARGUMENT (-3)

extern "C" {

// Non-zero when path names an existing file (not a folder), else 0.
OSTREL_API BOOL IsFileExist(LPCSTR path);

// Replaces in place the extension of the file name in path (a buffer of
// MAX_PATH bytes or more); ext comes without the dot and is kept as given.
// Only the part after the last '/' is looked at; a name without extension
// gets one.  FALSE, with path unchanged, when the result would not fit in
// MAX_PATH bytes.
OSTREL_API BOOL ReplaceExt(LPSTR path, LPCSTR ext);

// The decimal text of value in at most size bytes with the terminator, cut
// when the buffer is too small and always terminated (size >= 1).
OSTREL_API LPSTR IntToStr(int value, LPSTR buffer, int size);

// Parses a whole text as a decimal 32-bit integer: blanks around it and one
// sign directly before the digits are allowed.  0 with *value stored; -2 when
// the text is not a number; -1 when the number does not fit 32 bits; -3 for a
// null argument.  *value is left alone on failure.
OSTREL_API int OstrelStrToInt(LPCSTR text, int* value);

// Allocates a movable block of size bytes (zeros with zero 1), stores its
// handle in *handle and returns it locked; 0 on failure, *handle set to 0.
OSTREL_API LPVOID GlobalGetMem(HGLOBAL* handle, DWORD size, int reserved, int zero);
// Resizes the block in *handle keeping its contents (added bytes zero with
// zero 1), updates *handle and returns it locked (a block that was locked
// keeps its lock count).  A variable holding 0 gets a new block.  On failure
// returns 0 and leaves the block and the variable as they were.
OSTREL_API LPVOID GlobalChangeMem(HGLOBAL* handle, DWORD newSize, int reserved, int zero);
// Frees the block in *handle, locked or not, and sets the variable to 0.
OSTREL_API void GlobalFreeMem(HGLOBAL* handle);

// printf-style formatting into dest, cut to destSize bytes with the
// terminator, never inside a double-byte character.  Returns the bytes
// written without the terminator.
OSTREL_API int FormatString(LPSTR dest, LPCSTR format, int destSize, ...)
    __attribute__((format(printf, 2, 4)));

// Shows a modal message box with the formatted text; returns its answer.
OSTREL_API int MessagePrintf(HWND owner, LPCSTR caption, UINT style, LPCSTR format, ...)
    __attribute__((format(printf, 4, 5)));

// A text held by the library (see OSTREL_STOCK_*); "" for an unknown number.
OSTREL_API LPCSTR GetStockString(int number);

// The text of a module's string-table entry, 0 when it has none.  The caller
// copies it at once.
OSTREL_API LPCSTR GetString(HINSTANCE module, UINT id);

// Records the library's current error code.
OSTREL_API void SetErrorFlag(int code);
// The code last recorded (for tests and diagnostics); -1 before any.
OSTREL_API int GetErrorFlag();

// Growing write buffers.  AllocBuff opens one and returns its number (0 on
// failure).  The writes append little-endian 16 or 32 bits, or count bytes;
// FALSE for an unknown number or when memory runs out (the buffer is then
// spoiled: FreeBuff gives no block for it).  FreeBuff closes the buffer and
// stores in *handle a movable block of exactly the written bytes, locked
// once; FALSE, with *handle 0, when it cannot.
OSTREL_API WORD AllocBuff(int reserved, DWORD initialSize);
OSTREL_API BOOL WriteShort(WORD number, short value);
OSTREL_API BOOL WriteLong(WORD number, LONG value);
OSTREL_API BOOL WriteBuff(WORD number, LPCVOID data, DWORD count);
OSTREL_API BOOL FreeBuff(WORD number, HGLOBAL* handle);

// a / b rounded up, for a, b > 0 (0 otherwise).
OSTREL_API int CeilDiv(int a, int b);
// The smallest k with 2^k >= n, for n >= 1 (0 otherwise).
OSTREL_API int GetCeilPowerBy2(int n);

// Appends name to the folder path in the buffer, with one '/' between.
// Returns path.
OSTREL_API LPSTR CombinePathAndFileName(LPSTR path, LPCSTR name);

// Compares ignoring the case of ASCII letters (bytes of double-byte
// characters compare exactly): 0 when equal, else negative or positive as
// a sorts before or after b.
OSTREL_API int CompareStringNoCase(LPCSTR a, LPCSTR b);

}  // extern "C"
