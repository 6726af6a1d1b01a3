// The clipboard and the input method's context, headless.
#include "platform/clipboard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "loopstate.h"
#include "platform/imm.h"
#include "platform/memory.h"
#include "platform/wnd.h"

namespace {

struct Clipboard {
  std::mutex lock;
  bool open = false;
  HWND owner = nullptr;
  int failOpens = 0;
  int failSets = 0;
  bool changed = false;  // emptied or filled since it was opened
  std::map<UINT, HANDLE> blocks;
  std::vector<UINT> order;  // the formats of `blocks` in the order they were put
};

Clipboard& board() {
  // Any thread, under its lock.
  static Clipboard* c = new Clipboard;  // lives as long as the process
  return *c;
}

void freeBlocks(Clipboard& c) {
  for (auto& entry : c.blocks) GlobalFree(entry.second);
  c.blocks.clear();
  c.order.clear();
}

// Puts `block` for `format` (the lock held): a block it replaces is freed
// and the format keeps its place in the order.
void putBlock(Clipboard& c, UINT format, HANDLE block) {
  auto it = c.blocks.find(format);
  if (it == c.blocks.end()) {
    c.order.push_back(format);
  } else if (it->second != block) {
    GlobalFree(it->second);
  }
  c.blocks[format] = block;
}

// Drops the block of `format` (the lock held), freeing it.
void dropBlock(Clipboard& c, UINT format) {
  auto it = c.blocks.find(format);
  if (it == c.blocks.end()) return;
  GlobalFree(it->second);
  c.blocks.erase(it);
  c.order.erase(std::find(c.order.begin(), c.order.end(), format));
}

// A new moveable block of `bytes` followed by `zeros` zero bytes; null when
// memory runs out.
HGLOBAL blockOf(const std::string& bytes, size_t zeros) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<size_t>(bytes.size() + zeros, 1));
  if (block == nullptr) return nullptr;
  char* p = static_cast<char*>(GlobalLock(block));
  std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

bool isTextFormat(UINT format) { return format == CF_TEXT || format == CF_UNICODETEXT; }

}  // namespace

extern "C" {

BOOL OpenClipboard(HWND owner) {
  Clipboard& c = board();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.failOpens > 0) {
    --c.failOpens;
    return FALSE;
  }
  if (c.open) return c.owner == owner ? TRUE : FALSE;
  c.open = true;
  c.owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = board();
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.open) return FALSE;
    c.open = false;
    c.owner = nullptr;
    changed = c.changed;
    c.changed = false;
  }
  // On a display what this process put there is offered to other programs.
  if (changed)
    if (platform_loop::DisplayBackend* display = platform_loop::Backend()) display->ClipboardClaimed();
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = board();
  std::lock_guard<std::mutex> guard(c.lock);
  if (!c.open) return FALSE;
  freeBlocks(c);
  c.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = board();
  std::lock_guard<std::mutex> guard(c.lock);
  // No delayed rendering: a null block, or a handle of no live block, is
  // refused and what the clipboard held stays.
  if (!c.open || data == nullptr || GlobalFlags(data) == GMEM_INVALID_HANDLE) return nullptr;
  if (c.failSets > 0) {
    --c.failSets;
    return nullptr;
  }
  putBlock(c, format, data);
  c.changed = true;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = board();
  {
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.open) return nullptr;
  }
  // Another program's text on a display is fetched into a block of our
  // own (with a 0 after it); this process's own blocks are read unchanged.
  platform_loop::DisplayBackend* display = platform_loop::Backend();
  if (isTextFormat(format) && display != nullptr && display->ClipboardIsForeign()) {
    std::string bytes;
    const bool fetched = display->FetchClipboardData(format, bytes);
    HGLOBAL block = fetched ? blockOf(bytes, format == CF_UNICODETEXT ? 2 : 1) : nullptr;
    std::lock_guard<std::mutex> guard(c.lock);
    dropBlock(c, format);
    if (block != nullptr) putBlock(c, format, block);
    return block;
  }
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.blocks.find(format);
  return it == c.blocks.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  platform_loop::DisplayBackend* display = platform_loop::Backend();
  if (display != nullptr && display->ClipboardIsForeign()) return isTextFormat(format) ? TRUE : FALSE;
  Clipboard& c = board();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.blocks.count(format) ? TRUE : FALSE;
}

UINT EnumClipboardFormats(UINT format) {
  Clipboard& c = board();
  std::vector<UINT> order;
  {
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.open) return 0;
    order = c.order;
  }
  platform_loop::DisplayBackend* display = platform_loop::Backend();
  if (display != nullptr && display->ClipboardIsForeign()) order = display->ForeignClipboardFormats();
  if (format == 0) return order.empty() ? 0 : order.front();
  auto it = std::find(order.begin(), order.end(), format);
  return it == order.end() || it + 1 == order.end() ? 0 : *(it + 1);
}

void PlatformFailClipboardOpens(int count) {
  Clipboard& c = board();
  std::lock_guard<std::mutex> guard(c.lock);
  c.failOpens = std::max(0, count);
}

void PlatformFailClipboardSets(int count) {
  Clipboard& c = board();
  std::lock_guard<std::mutex> guard(c.lock);
  c.failSets = std::max(0, count);
}

void PlatformResetClipboard() {
  Clipboard& c = board();
  std::lock_guard<std::mutex> guard(c.lock);
  freeBlocks(c);
  c.open = false;
  c.owner = nullptr;
  c.failOpens = 0;
  c.failSets = 0;
  c.changed = false;
}
}

std::string PlatformClipboardText() {
  Clipboard& c = board();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.blocks.find(CF_TEXT);
  if (it == c.blocks.end()) return std::string();
  const SIZE_T size = GlobalSize(it->second);
  const char* p = static_cast<const char*>(GlobalLock(it->second));
  if (p == nullptr) return std::string();
  std::string text(p, strnlen(p, size));
  GlobalUnlock(it->second);
  return text;
}

void PlatformSetClipboardText(const std::string& text) {
  PlatformSetClipboardBytes(std::string(text).append(1, '\0'));
}

void PlatformSetClipboardBytes(const std::string& bytes) {
  // A block of no bytes cannot be had: length 0 is one byte of 0.
  HGLOBAL block = blockOf(bytes, 0);
  if (block == nullptr) return;
  Clipboard& c = board();
  std::lock_guard<std::mutex> guard(c.lock);
  putBlock(c, CF_TEXT, block);
}

std::u16string PlatformClipboardUnicode() {
  Clipboard& c = board();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.blocks.find(CF_UNICODETEXT);
  if (it == c.blocks.end()) return std::u16string();
  const SIZE_T units = GlobalSize(it->second) / sizeof(char16_t);
  const char* p = static_cast<const char*>(GlobalLock(it->second));
  if (p == nullptr) return std::u16string();
  std::u16string text;
  for (SIZE_T i = 0; i < units; ++i) {
    char16_t u;
    std::memcpy(&u, p + i * sizeof u, sizeof u);
    if (u == 0) break;
    text.push_back(u);
  }
  GlobalUnlock(it->second);
  return text;
}

void PlatformSetClipboardUnicode(const std::u16string& text) {
  HGLOBAL block = blockOf(std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)),
                          sizeof(char16_t));
  if (block == nullptr) return;
  Clipboard& c = board();
  std::lock_guard<std::mutex> guard(c.lock);
  putBlock(c, CF_UNICODETEXT, block);
}

// ---- The input method's context ---------------------------------------------------------

namespace {

struct Contexts {
  std::mutex lock;
  std::map<HWND, std::string> results;
  int inUse = 0;
};

Contexts& contexts() {
  // Any thread, under its lock.
  static Contexts* c = new Contexts;
  return *c;
}

}  // namespace

extern "C" {

HIMC ImmGetContext(HWND window) {
  if (!IsWindow(window)) return nullptr;
  Contexts& c = contexts();
  std::lock_guard<std::mutex> guard(c.lock);
  ++c.inUse;
  return reinterpret_cast<HIMC>(window);
}

BOOL ImmReleaseContext(HWND window, HIMC context) {
  if (context == nullptr || reinterpret_cast<HWND>(context) != window) return FALSE;
  Contexts& c = contexts();
  std::lock_guard<std::mutex> guard(c.lock);
  if (c.inUse == 0) return FALSE;
  --c.inUse;
  return TRUE;
}

LONG ImmGetCompositionStringA(HIMC context, DWORD index, LPVOID buffer, DWORD size) {
  if (context == nullptr || index != GCS_RESULTSTR) return 0;
  Contexts& c = contexts();
  std::lock_guard<std::mutex> guard(c.lock);
  auto it = c.results.find(reinterpret_cast<HWND>(context));
  if (it == c.results.end()) return 0;
  const std::string& text = it->second;
  if (buffer == nullptr || size == 0) return static_cast<LONG>(text.size());
  const size_t n = std::min<size_t>(size, text.size());
  std::memcpy(buffer, text.data(), n);
  return static_cast<LONG>(n);
}
}

void PlatformImmSetResultString(HWND window, const std::string& text) {
  Contexts& c = contexts();
  std::lock_guard<std::mutex> guard(c.lock);
  c.results[window] = text;
}

int PlatformImmContextsInUse() {
  Contexts& c = contexts();
  std::lock_guard<std::mutex> guard(c.lock);
  return c.inUse;
}
