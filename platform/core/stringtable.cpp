// String tables kept per module, converted from UTF-8 to code page 936 once.
#include "platform/stringtable.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/codepage.h"

namespace {
// The string tables by module.  Any thread, under g_stringtableLock.
std::mutex g_stringtableLock;
std::map<HINSTANCE, std::map<UINT, std::string>>& tables() {
  static auto* t = new std::map<HINSTANCE, std::map<UINT, std::string>>();
  return *t;
}
// A module may register several tables (one per source file): they add up.
void AddTable(HINSTANCE module, std::map<UINT, std::string>& table) {
  std::lock_guard<std::mutex> g(g_stringtableLock);
  auto& mine = tables()[module];
  for (auto& e : table) mine[e.first] = std::move(e.second);
}
}  // namespace

extern "C" {

void PlatformRegisterStringTable(HINSTANCE module, const PlatformStringEntry* entries, size_t count) {
  std::map<UINT, std::string> table;
  for (size_t i = 0; entries && i < count; ++i) {
    if (!entries[i].utf8) continue;
    table[entries[i].id] = PlatformUtf8ToCodePage(entries[i].utf8, 936);
  }
  AddTable(module, table);
}

void PlatformRegisterStringBytes(HINSTANCE module, const PlatformStringBytesEntry* entries, size_t count) {
  std::map<UINT, std::string> table;
  for (size_t i = 0; entries && i < count; ++i) {
    if (entries[i].bytes) table[entries[i].id] = entries[i].bytes;
  }
  AddTable(module, table);
}

LPCSTR PlatformGetString(HINSTANCE module, UINT id) {
  std::lock_guard<std::mutex> g(g_stringtableLock);
  auto t = tables().find(module);
  if (t == tables().end()) return nullptr;
  auto e = t->second.find(id);
  return e == t->second.end() ? nullptr : e->second.c_str();
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const char* s = PlatformGetString(module, id);
  if (!s) {
    buffer[0] = 0;
    return 0;
  }
  // Cut to size - 1 bytes without splitting a double-byte pair.
  int n = static_cast<int>(PlatformCutText936(s, std::strlen(s), static_cast<size_t>(size) - 1));
  std::memcpy(buffer, s, static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

}  // extern "C"
