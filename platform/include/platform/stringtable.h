#pragma once
// String tables.  A module writes its texts in UTF-8 and registers them under
// its instance handle; they are handed out as code page 936 bytes, so every
// length limit counts GBK bytes.
#include "platform/windef.h"

struct PlatformStringEntry {
  UINT id;
  const char* utf8;
};

// An entry given as code page 936 bytes, taken as they stand: for a text
// whose bytes have no UTF-8 form (the bytes of another code page, read as
// code page 936).
struct PlatformStringBytesEntry {
  UINT id;
  const char* bytes;
};

extern "C" {
// Adds entries to a module's table; an id registered again takes the new
// text (a pointer to the old one is then stale).  Texts are converted once.
PLATFORM_API void PlatformRegisterStringTable(HINSTANCE module, const PlatformStringEntry* entries,
                                              size_t count);
// The same with entries given as code page 936 bytes.
PLATFORM_API void PlatformRegisterStringBytes(HINSTANCE module, const PlatformStringBytesEntry* entries,
                                              size_t count);
// The text of an entry in code page 936, or 0 when there is none.  The
// pointer stays valid while the table is registered.
PLATFORM_API LPCSTR PlatformGetString(HINSTANCE module, UINT id);
// Copies an entry's text into buffer, cut to size - 1 bytes (never inside a
// double-byte pair) and terminated.  Returns the bytes copied, 0 when missing.
PLATFORM_API int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);
}

// Registers `table` (an array of PlatformStringEntry) for this module when the
// module loads.
#define PLATFORM_STRING_TABLE(table)                                                       \
  static const bool platform_string_table_registered_##table = [] {                         \
    PlatformRegisterStringTable(PLATFORM_THIS_MODULE(), table, sizeof(table) / sizeof(table[0])); \
    return true;                                                                           \
  }()

// Registers `table` (an array of PlatformStringBytesEntry) for this module
// when the module loads.
#define PLATFORM_STRING_BYTES_TABLE(table)                                                  \
  static const bool platform_string_bytes_registered_##table = [] {                          \
    PlatformRegisterStringBytes(PLATFORM_THIS_MODULE(), table, sizeof(table) / sizeof(table[0])); \
    return true;                                                                            \
  }()
