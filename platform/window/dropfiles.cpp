// Files dropped on a window.
#include "platform/dropfiles.h"

#include <cstring>
#include <mutex>
#include <set>

#include "dropwindows.h"
#include "platform/codepage.h"

namespace {

// The windows that accept dropped files.  Any thread, under g_dropfilesLock.
std::mutex g_dropfilesLock;
// Made on first use and never deleted.
std::set<HWND>& Accepting() {
  static auto* windows = new std::set<HWND>();
  return *windows;
}

// The names of a block, read within its size; false when the block is no
// list (no block, a header that does not fit, an offset outside it).
bool NamesOf(HDROP drop, std::vector<std::string>& names, POINT* point) {
  // Cleared first, so a false return leaves `names` empty.
  names.clear();
  HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
  const SIZE_T size = block ? GlobalSize(block) : 0;
  // The size is checked before locking, so a block too small for the header is refused without
  // touching it.
  if (size < sizeof(DROPFILES)) return false;
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
  if (bytes == nullptr) return false;
  DROPFILES header;
  // Copied out rather than read in place, so the header need not be aligned within the block.
  std::memcpy(&header, bytes, sizeof header);
  // pFiles may equal the size; the loop then finds no terminator, so the result is true with no
  // names.
  bool ok = header.pFiles >= sizeof(DROPFILES) && header.pFiles <= size;
  if (ok) {
    if (point) *point = header.pt;
    // Wide names take two-byte units, read low byte first at the assembly below.
    const size_t unit = header.fWide ? 2 : 1;
    size_t at = header.pFiles;
    for (;;) {
      // Each name must end inside the block; the list ends at an empty name.
      size_t end = at;
      bool terminated = false;
      // `end + unit <= size` keeps both bytes of a wide unit inside the block.
      while (end + unit <= size) {
        const bool zero = unit == 1 ? bytes[end] == 0 : (bytes[end] == 0 && bytes[end + 1] == 0);
        if (zero) {
          terminated = true;
          break;
        }
        end += unit;
      }
      // A name with no terminator inside the block is dropped and ends the list, as does an empty
      // name. For narrow "a\0b\0\0" this gives "a" and "b".
      if (!terminated || end == at) break;
      if (unit == 1) {
        names.emplace_back(reinterpret_cast<const char*>(bytes + at), end - at);
      } else {
        std::vector<WCHAR> wide((end - at) / 2);
        for (size_t i = 0; i < wide.size(); ++i)
          wide[i] = static_cast<WCHAR>(bytes[at + 2 * i] | (bytes[at + 2 * i + 1] << 8));
        // The first call measures the converted length and the second converts; a name that
        // converts to nothing is still kept, as an empty string.
        const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                          nullptr, nullptr);
        std::string name(static_cast<size_t>(n > 0 ? n : 0), '\0');
        if (n > 0)
          WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &name[0], n, nullptr,
                              nullptr);
        names.push_back(name);
      }
      at = end + unit;
    }
  }
  // Every path that locked the block reaches this unlock.
  GlobalUnlock(block);
  return ok;
}

}  // namespace

void platform_drop::WindowDestroyed(HWND window) {
  std::lock_guard<std::mutex> g(g_dropfilesLock);
  Accepting().erase(window);
}

extern "C" void DragAcceptFiles(HWND window, BOOL accept) {
  // Dead handles are ignored, so only windows alive when they ask are added.
  if (!IsWindow(window)) return;
  std::lock_guard<std::mutex> g(g_dropfilesLock);
  if (accept)
    Accepting().insert(window);
  else
    Accepting().erase(window);
}

extern "C" BOOL PlatformAcceptsFiles(HWND window) {
  if (!IsWindow(window)) return FALSE;
  std::lock_guard<std::mutex> g(g_dropfilesLock);
  return Accepting().count(window) ? TRUE : FALSE;
}

// The block is parsed again on every call.
extern "C" UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  std::vector<std::string> names;
  if (!NamesOf(drop, names, nullptr)) return 0;
  // This index asks for the number of names instead of one name.
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
  if (index >= names.size()) return 0;
  const std::string& name = names[index];
  // With no buffer, the full length is returned, not counting the terminator.
  if (buffer == nullptr) return static_cast<UINT>(name.size());
  if (size == 0) return 0;
  // Truncates to fit the terminator: size 4 and name "abcdef" copy "abc" followed by 0, and 3 is
  // returned.
  const size_t n = std::min<size_t>(name.size(), size - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return static_cast<UINT>(n);
}

extern "C" BOOL DragQueryPoint(HDROP drop, POINT* point) {
  std::vector<std::string> names;
  POINT p{0, 0};
  // Fails exactly when the block is no valid list; `point` is left untouched then.
  if (!NamesOf(drop, names, &p)) return FALSE;
  if (point) *point = p;
  return TRUE;
}

extern "C" void DragFinish(HDROP drop) {
  // Frees the block; the handle must not be used after this.
  if (drop != nullptr) GlobalFree(reinterpret_cast<HGLOBAL>(drop));
}

HDROP PlatformMakeDrop(const std::vector<std::string>& paths, POINT point) {
  // The extra byte is the empty name that ends the list: paths "a" and "bc" need sizeof(DROPFILES)
  // + 1 + 2 + 3 bytes.
  size_t size = sizeof(DROPFILES) + 1;
  for (const std::string& p : paths) size += p.size() + 1;
  // GHND zero-fills the block, which supplies every terminator.
  HGLOBAL block = GlobalAlloc(GHND, size);
  if (block == nullptr) return nullptr;
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  // Names start right after the header and are narrow, so NamesOf reads them one byte per unit.
  DROPFILES header{static_cast<DWORD>(sizeof(DROPFILES)), point, FALSE, FALSE};
  std::memcpy(bytes, &header, sizeof header);
  size_t at = sizeof(DROPFILES);
  for (const std::string& p : paths) {
    std::memcpy(bytes + at, p.data(), p.size());
    at += p.size() + 1;  // the block is zeroed: the terminators are there
  }
  GlobalUnlock(block);
  return reinterpret_cast<HDROP>(block);
}

// Only windows that called DragAcceptFiles with TRUE receive drops.
BOOL PlatformDropFiles(CWnd* window, const std::vector<std::string>& paths, POINT point) {
  if (window == nullptr || !PlatformAcceptsFiles(window->GetSafeHwnd())) return FALSE;
  HDROP drop = PlatformMakeDrop(paths, point);
  if (drop == nullptr) return FALSE;
  // Nothing here frees the block; DragFinish on the handle does.
  window->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(drop));
  return TRUE;
}
