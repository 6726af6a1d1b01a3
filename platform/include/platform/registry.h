#pragma once
// The registry: a tree of keys holding named values (strings, 32-bit
// numbers, bytes) under three roots, kept in one file of the user's
// configuration folder (PlatformProfileFolder, see profile.h), named
// "registry".  Every change is written at once through the safe save, so a
// change that cannot be written fails and leaves the file whole; the file is
// read again whenever it changed on disk, also when another process wrote it.
//
// The file is text, one item a line (lines end with "\n"):
//
//   PLATFORM REGISTRY 1
//   [HKEY_CLASSES_ROOT\CLSID\{0A1B...}]
//   @=sz:"Kesmo Control"
//   "Count"=dword:00000014
//   "Bits"=hex(3):01,ff
//
// The first line names the form.  A line "[root\key\subkey]" opens a key (a
// key line stands for itself, so an empty key is kept); the lines after it,
// up to the next key line, are its values in their order: "@" is the
// default value, "name" any other.  "sz:" holds a string in quotes,
// "dword:" eight hex digits, "hex(type):" the bytes of any other type as
// pairs of hex digits separated by commas.  In names and strings a byte
// below 0x20, 0x7F and the characters % " [ ] = are written %HH (two upper-
// case hex digits); nothing else is changed (code page 936 bytes stay as
// they are).  The roots are HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE.  A key line makes the keys above it as well; the
// registry writes every key after its parent, subkeys in name order.
//
// A missing file is an empty registry.  A file that cannot be read or does
// not follow the form above is damaged: every call but RegCloseKey then
// fails with ERROR_BADDB and the file is left as it is.
//
// Key names compare ignoring the case of ASCII letters and keep the case
// they were made with; a key name holds no '\' and is 1 to 255 bytes.
// RegEnumKeyExA gives the subkeys in that order of names, RegEnumValueA the
// values in the order they were first set.  An open key handle names its
// key by path: once the key is deleted, the handle fails with
// ERROR_KEY_DELETED.
#include <string>

#include "platform/windef.h"

struct HKEY__;
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef BYTE* LPBYTE;
typedef LONG LSTATUS;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4

#define REG_OPTION_NON_VOLATILE 0x0
#define REG_CREATED_NEW_KEY 0x1
#define REG_OPENED_EXISTING_KEY 0x2

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0L
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2L
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5L
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6L
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87L
#endif
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_BADDB 1009L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L

extern "C" {
// Opens `subKey` of `key`, making it (and the keys above it) when missing.
// A null or empty subKey opens `key` again.  *disposition, when asked for,
// tells whether the key was made.  ERROR_CANTWRITE when the file cannot be
// written (nothing is made then).
PLATFORM_API LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                                     REGSAM access, void* security, PHKEY result, LPDWORD disposition);
PLATFORM_API LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it is missing.
PLATFORM_API LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
PLATFORM_API LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
// Ends a handle; a root handle is accepted and stays usable.
PLATFORM_API LSTATUS RegCloseKey(HKEY key);

// Sets the value `name` (null or "" the default value).  REG_SZ and
// REG_EXPAND_SZ keep the bytes up to the first 0 within `size`; REG_DWORD
// takes exactly 4 bytes; other types keep the bytes as given.
PLATFORM_API LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                    DWORD size);
// Reads a value: its type, and its bytes into `data` (a string with its
// closing 0).  *size gives the room and receives the length; room too small
// gives ERROR_MORE_DATA with the length needed; a null data asks only the
// length.
PLATFORM_API LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                      LPDWORD size);
PLATFORM_API LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);
// Deletes `subKey` of `key` when it has no subkeys of its own
// (ERROR_ACCESS_DENIED otherwise; a root cannot be deleted).
PLATFORM_API LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes `subKey` with everything under it; a null subKey deletes what is
// under `key` and keeps `key` itself.
PLATFORM_API LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey);
// The name of subkey `index`; ERROR_NO_MORE_ITEMS past the last one.
// *nameChars gives the room in characters and receives the length without
// the closing 0 (ERROR_MORE_DATA when it does not fit).
PLATFORM_API LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved,
                                   LPSTR keyClass, LPDWORD classChars, FILETIME* lastWrite);
// Value `index`: its name as RegEnumKeyExA gives names (the default value's
// name is ""), its type and bytes as RegQueryValueExA gives them.
PLATFORM_API LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved,
                                   LPDWORD type, LPBYTE data, LPDWORD size);
// The default value of `subKey` (made when missing) set to the string `data`
// (type REG_SZ only; `size` is not used).
PLATFORM_API LSTATUS RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size);
// The default value of `subKey` as a string; a key without one gives "".
PLATFORM_API LSTATUS RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG size);
}

// The path of the registry file ("" when there is no configuration folder).
PLATFORM_API std::string PlatformRegistryPath();
// Convenience reads for callers that want a string or a number: FALSE when
// the key or value is missing or has another type.
PLATFORM_API BOOL PlatformRegistryGetString(HKEY key, LPCSTR subKey, LPCSTR name, std::string& value);
PLATFORM_API BOOL PlatformRegistryGetDword(HKEY key, LPCSTR subKey, LPCSTR name, DWORD& value);
