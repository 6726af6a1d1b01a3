#pragma once
// The text of a document as it would save it (its Tessin bytes), whole or
// of a range of cells.  Users link the document (Kesmo).
#include <string>

#include "kesmo/VkWTextDoc.h"

namespace testsupport {

inline std::string TextOf(CVkWTextDoc& doc, int from, int to) {
  std::string text;
  if (to > from) doc.GetCodesString(from, to - from, text);
  return text;
}
inline std::string TextOf(CVkWTextDoc& doc) { return TextOf(doc, 0, doc.GetCodeCount()); }

}  // namespace testsupport
