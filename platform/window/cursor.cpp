// Cursors: the standard ones, modules' cursor resources, the cursor set.
#include "platform/cursor.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

// Each cursor handle points at one of these, and PlatformGetCursorInfo copies out its `info`.
struct HCURSOR__ {
  PlatformCursorInfo info;
};

namespace {

// The cursors loaded and the one set.  Any thread, under g_cursorLock.
std::mutex g_cursorLock;
// The cursor last passed to SetCursor, null until then; SetCursor does not check it against the
// loaded cursors.
HCURSOR g_current = nullptr;

// Keyed by module and id; the standard cursors use a null module. The map is made on first use and
// never deleted, and no code here erases an entry, so each handle handed out keeps pointing at its
// entry.
std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<HCURSOR__>>& Cursors() {
  static auto* cursors = new std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<HCURSOR__>>();
  return *cursors;
}

// Rows are padded to a whole number of 16-bit words: width 20 gives (20+15)/16 = 2 words, 4 bytes
// a row, so height 32 copies 128 bytes. The caller's `bits` must hold that many; null bits or a
// size that is not positive gives an empty mask.
std::vector<BYTE> MaskOf(const BYTE* bits, int width, int height) {
  if (bits == nullptr || width <= 0 || height <= 0) return {};
  const size_t row = static_cast<size_t>((width + 15) / 16) * 2;
  return std::vector<BYTE>(bits, bits + row * static_cast<size_t>(height));
}

// The standard cursors, made when first asked for.
HCURSOR StandardCursor(UINT id) {
  POINT hot;
  if (id == 32512) {
    hot = POINT{0, 0};
  } else if (id == 32513) {
    hot = POINT{16, 16};
  } else {
    return nullptr;
  }
  // Callers hold g_cursorLock. The entry is made once, so later calls with the same id return the
  // same handle.
  std::unique_ptr<HCURSOR__>& c = Cursors()[std::make_pair(static_cast<HINSTANCE>(nullptr), id)];
  if (!c) c.reset(new HCURSOR__{PlatformCursorInfo{nullptr, id, 32, 32, hot, {}, {}}});
  return c.get();
}

}  // namespace

extern "C" {

void PlatformRegisterCursor(HINSTANCE module, const PlatformCursorResource* cursor) {
  // Ids above 16 bits are refused because LoadCursorA only looks up names that fit in 16 bits.
  if (module == nullptr || cursor == nullptr || cursor->id == 0 || cursor->id > 0xFFFF) return;
  std::lock_guard<std::mutex> g(g_cursorLock);
  std::unique_ptr<HCURSOR__>& c = Cursors()[std::make_pair(module, cursor->id)];
  // An existing entry is reused and its info is rewritten in place, so handles from earlier loads
  // stay valid and see the new data.
  if (!c) c.reset(new HCURSOR__{});
  c->info = PlatformCursorInfo{module,
                               cursor->id,
                               cursor->width,
                               cursor->height,
                               cursor->hotSpot,
                               MaskOf(cursor->andMask, cursor->width, cursor->height),
                               MaskOf(cursor->xorMask, cursor->width, cursor->height)};
}

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) {
  // The id travels as the pointer value of `name`.
  const uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if (id == 0 || id > 0xFFFF) return nullptr;  // cursors are named by number here
  std::lock_guard<std::mutex> g(g_cursorLock);
  // A null module looks only among the standard cursors; any other id gives null.
  if (module == nullptr) return StandardCursor(static_cast<UINT>(id));
  auto found = Cursors().find(std::make_pair(module, static_cast<UINT>(id)));
  return found == Cursors().end() ? nullptr : found->second.get();
}

HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> g(g_cursorLock);
  HCURSOR old = g_current;
  g_current = cursor;
  return old;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> g(g_cursorLock);
  return g_current;
}

}  // extern "C"

BOOL PlatformGetCursorInfo(HCURSOR cursor, PlatformCursorInfo* info) {
  if (cursor == nullptr || info == nullptr) return FALSE;
  std::lock_guard<std::mutex> g(g_cursorLock);
  *info = cursor->info;
  return TRUE;
}
