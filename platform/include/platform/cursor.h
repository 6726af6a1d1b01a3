#pragma once
// Mouse cursors: the standard ones and a module's cursor resources, and the
// cursor that is set.  Nothing is shown; tests read the cursor.
#include <vector>

#include "platform/module.h"
#include "platform/wnd.h"

struct HCURSOR__;
typedef HCURSOR__* HCURSOR;

// The standard cursors (LoadCursor with no module).
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)

// A module's cursor resource: a monochrome picture of `width` by `height`
// pixels whose hot spot is the point the cursor points with.  The masks
// (optional) hold one bit a pixel, rows padded to 16 bits, first row first:
// the AND mask keeps the screen where 1, the XOR mask then inverts it.
struct PlatformCursorResource {
  UINT id;
  int width;
  int height;
  POINT hotSpot;
  const BYTE* andMask;  // may be null
  const BYTE* xorMask;  // may be null
};

// What tests read of a cursor.
struct PlatformCursorInfo {
  HINSTANCE module;  // null for a standard cursor
  UINT id;
  int width;
  int height;
  POINT hotSpot;
  std::vector<BYTE> andMask;
  std::vector<BYTE> xorMask;
};

extern "C" {
// Registers a module's cursor resource (copied).  Registering the same
// module and id again replaces the picture; handles already given stay
// valid and show the new one.
PLATFORM_API void PlatformRegisterCursor(HINSTANCE module, const PlatformCursorResource* cursor);
// With no module a standard cursor (IDC_ARROW, IDC_IBEAM: 32 x 32, hot spots
// (0, 0) and (16, 16)); with a module the cursor it registered by number.
// The same cursor gives the same handle each time; null for any other name.
PLATFORM_API HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);
// Sets the cursor (null: none) and answers the one set before.
PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);
// The cursor set; null until one is set.
PLATFORM_API HCURSOR GetCursor();
}
inline HCURSOR LoadCursor(HINSTANCE module, LPCSTR name) { return LoadCursorA(module, name); }

// The cursor behind a handle; FALSE for null.
PLATFORM_API BOOL PlatformGetCursorInfo(HCURSOR cursor, PlatformCursorInfo* info);

// Registers `res` (a PlatformCursorResource) for this module when it loads.
#define PLATFORM_CURSOR_RESOURCE(res)                                       \
  static const bool platform_cursor_registered_##res = [] {                  \
    PlatformRegisterCursor(PLATFORM_THIS_MODULE(), &res);                   \
    return true;                                                             \
  }()
