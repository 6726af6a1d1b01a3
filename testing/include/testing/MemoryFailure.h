#pragma once
// Runs code that may raise the platform's out-of-memory exception.
#include "platform/exception.h"

namespace testsupport {

// Runs `f`; true when it raised CMemoryException* (which is then deleted).
template <class F>
bool RaisesMemoryException(F f) {
  try {
    f();
  } catch (CMemoryException* e) {
    e->Delete();
    return true;
  }
  return false;
}

}  // namespace testsupport
