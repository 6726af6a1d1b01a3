#pragma once
// Opaque positions in the framework's lists kept as vectors: index + 1,
// null past the end.
#include <vector>

#include "platform/document.h"

namespace platform_pos {

inline POSITION PositionOf(size_t index) { return reinterpret_cast<POSITION>(index + 1); }

template <class T>
POSITION First(const std::vector<T*>& items) {
  return items.empty() ? nullptr : PositionOf(0);
}

// The item at `pos`, and `pos` moved on; null (and `pos` null) past the end.
template <class T>
T* Next(const std::vector<T*>& items, POSITION& pos) {
  const size_t i = reinterpret_cast<uintptr_t>(pos) - 1;
  if (pos == nullptr || i >= items.size()) {
    pos = nullptr;
    return nullptr;
  }
  pos = i + 1 < items.size() ? PositionOf(i + 1) : nullptr;
  return items[i];
}

}  // namespace platform_pos
