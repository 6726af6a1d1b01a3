#pragma once
// 32-bit integer arithmetic that wraps: computed on unsigned values, where
// wrapping is defined, and brought back to int.  Signed overflow never occurs.
#include <cstdint>

namespace pellax {

inline int WrapAdd(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int WrapSub(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int WrapMul(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

}  // namespace pellax
