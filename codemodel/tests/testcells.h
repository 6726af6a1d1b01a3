#pragma once
// Building character cells in tests.
#include "zentor/VkCode.h"

namespace testcells {

// A cell with the fields that say what it is; the derived fields are zero.
inline tagVkCode Cell(int type, int subType, WORD code, int script = 0) {
  tagVkCode c{};
  c.Type = static_cast<BYTE>(type);
  c.SubType = static_cast<BYTE>(subType);
  c.Code = code;
  c.Script = static_cast<BYTE>(script);
  return c;
}

// The cell with its derived fields set, as every producer of cells leaves it.
inline tagVkCode Finished(tagVkCode c) {
  VkCodeSetVaryCode(c);
  VkCodeSetKind(c);
  VkCodeSetProperty(c);
  return c;
}

}  // namespace testcells
