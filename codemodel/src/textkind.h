#pragma once
// The tests of the text kind word, inline for the code model's own loops;
// VkIsTextTessin, VkIsTextArdel and VkIsTextGBK answer with them.
#include "zentor/VkCode.h"

namespace zentor {

inline bool IsTessinKind(int textKind) {
  return (textKind & VKTEXT_VALID) && (textKind & (VKTEXT_BOTH | VKTEXT_TESSIN));
}
inline bool IsArdelKind(int textKind) { return (textKind & VKTEXT_VALID) && (textKind & (VKTEXT_BOTH | VKTEXT_ARDEL)); }
inline bool IsGBKKind(int textKind) { return (textKind & VKTEXT_VALID) && (textKind & VKTEXT_GBK); }

}  // namespace zentor
