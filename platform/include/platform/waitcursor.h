#pragma once
// The wait cursor: shown from the construction of a CWaitCursor to its
// destruction.  Waits nest; the cursor is the wait cursor while any is
// active.  The platform is headless, so the state is only recorded, for the
// views and for tests to read.
#include "platform/windef.h"

class PLATFORM_API CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  // Shows the wait cursor again after something else (a message box) set
  // another cursor.
  void Restore();
};

extern "C" {
// Number of waits in progress; the wait cursor shows while it is above 0.
PLATFORM_API int PlatformWaitCursorDepth();
}
