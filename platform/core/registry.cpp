// The registry: a tree of keys in one text file of the configuration folder,
// read again when it changes on disk and written whole through the safe
// save after every change.
#include "platform/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "fileshared.h"
#include "platform/profile.h"

namespace {

// The first line of every registry file. Parse rejects text whose first line differs, and TextOf
// always writes it first.
const char kHeader[] = "PLATFORM REGISTRY 1";
// Indexed by root number, the same index that RootIndex derives from a predefined handle and that
// Handle::root and State::roots use. Section lines in the file must spell these names exactly,
// including case.
const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
const int kRoots = 3;

struct Value {
  std::string name;
  // Any DWORD type can be stored. Only REG_SZ and REG_DWORD get their own text forms in WriteKey;
  // every other type is written as hex bytes.
  DWORD type = REG_NONE;
  std::string bytes;  // a string's bytes without the closing 0
};

// A node of the tree. A root Key has an empty name; its name in the file comes from kRootNames.
struct Key {
  std::string name;
  std::vector<Key> subkeys;  // in the order of their names, ignoring case
  std::vector<Value> values;  // in the order they were first set
};

// Only ASCII letters are folded, so names containing other bytes compare byte for byte.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Name order ignoring the case of ASCII letters: <0, 0, >0.
int CompareNames(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(Lower(a[i])), y = static_cast<unsigned char>(Lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // A name that is a prefix of the other sorts first, so "ab" comes before "abc", while "Run" and
  // "RUN" compare equal.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Linear search over the subkeys, with names matched ignoring ASCII case.
Key* FindSubkey(Key& key, const std::string& name) {
  for (Key& k : key.subkeys)
    if (CompareNames(k.name, name) == 0) return &k;
  return nullptr;
}

// The subkey `name`, made in its place of the order when missing.
Key& MakeSubkey(Key& key, const std::string& name, bool* made) {
  // Binary search keeps subkeys sorted by CompareNames, which the file order and RegEnumKeyExA
  // indices rely on. A name equal ignoring case finds the existing key, so "Software" and
  // "SOFTWARE" are one key, kept with the spelling it was made with.
  auto at = std::lower_bound(key.subkeys.begin(), key.subkeys.end(), name,
                             [](const Key& k, const std::string& n) { return CompareNames(k.name, n) < 0; });
  if (at != key.subkeys.end() && CompareNames(at->name, name) == 0) {
    if (made) *made = false;
    return *at;
  }
  if (made) *made = true;
  Key fresh;
  fresh.name = name;
  // Inserting can move the vector's elements, so pointers to sibling keys taken earlier must not
  // be used afterwards. The returned reference is to the new element.
  return *key.subkeys.insert(at, std::move(fresh));
}

// Value names match ignoring case, and the empty name stands for the default value.
Value* FindValue(Key& key, const std::string& name) {
  for (Value& v : key.values)
    if (CompareNames(v.name, name) == 0) return &v;
  return nullptr;
}

// ---- The file form ------------------------------------------------------------------------

bool NeedsEscape(unsigned char c) {
  // Besides control bytes, the characters that carry meaning in the file form are escaped: '%'
  // starts an escape, '"' closes a quoted text, brackets mark sections and '=' splits name from
  // data. Backslash is not escaped because key names cannot contain it.
  return c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '[' || c == ']' || c == '=';
}

std::string Escape(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Each such byte becomes '%' followed by two upper-case hex digits, so "a=b" is written
    // "a%3Db" and a newline never reaches the file inside a name or string.
    if (NeedsEscape(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of an escaped text; false when it holds a character that should
// have been escaped or a broken escape.
bool Unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      // Two more characters are needed after '%'. For "%4", i is 0 and i + 2 is 2, which is not
      // below the size of 2, so the text is rejected.
      if (i + 2 >= s.size()) return false;
      const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (NeedsEscape(static_cast<unsigned char>(s[i]))) {
      return false;
    } else {
      out += s[i];
    }
  }
  return true;
}

bool ValidKeyName(const std::string& name) {
  // A backslash would split the name into two path pieces. The 255-character limit applies both to
  // SplitPath for callers and to Parse for the file.
  return !name.empty() && name.size() <= 255 && name.find('\\') == std::string::npos;
}

// Writes the section line when asked, then one line per value in stored order, then each subkey
// recursively with its escaped name appended after a backslash. As a result, a child's section
// always follows its parent's.
void WriteKey(const Key& key, const std::string& path, bool withLine, std::string& text) {
  static const char hex[] = "0123456789abcdef";
  if (withLine) text += "[" + path + "]\n";
  for (const Value& v : key.values) {
    // An empty name is the default value, written as @. ParseValue rejects an empty quoted name,
    // so each value has exactly one written form.
    text += v.name.empty() ? std::string("@") : "\"" + Escape(v.name) + "\"";
    text += '=';
    if (v.type == REG_SZ) {
      text += "sz:\"" + Escape(v.bytes) + "\"";
    } else if (v.type == REG_DWORD && v.bytes.size() == 4) {
      DWORD d;
      std::memcpy(&d, v.bytes.data(), 4);
      char buffer[16];
      // Writes eight lower-case hex digits, so 255 becomes dword:000000ff, and ParseValue can
      // require exactly 14 characters.
      std::snprintf(buffer, sizeof buffer, "dword:%08x", d);
      text += buffer;
    } else {
      // Other types, including REG_EXPAND_SZ and a DWORD whose length is not 4, keep their decimal
      // type number followed by comma-separated byte pairs, such as hex(3):0a,ff for two bytes.
      text += "hex(" + std::to_string(v.type) + "):";
      for (size_t i = 0; i < v.bytes.size(); ++i) {
        if (i > 0) text += ',';
        const unsigned char c = static_cast<unsigned char>(v.bytes[i]);
        text += hex[c >> 4];
        text += hex[c & 15];
      }
    }
    text += '\n';
  }
  for (const Key& sub : key.subkeys) WriteKey(sub, path + "\\" + Escape(sub.name), true, text);
}

std::string TextOf(const Key (&roots)[kRoots]) {
  std::string text = std::string(kHeader) + "\n";
  // A root's section line is written only when the root has values. Its subkeys' section lines
  // carry the full path, so Parse finds the root from them alone.
  for (int r = 0; r < kRoots; ++r) WriteKey(roots[r], kRootNames[r], !roots[r].values.empty(), text);
  return text;
}

// A quoted escaped text at `s[i]`; moves i past the closing quote.
bool ReadQuoted(const std::string& s, size_t& i, std::string& out) {
  // Escape turns every '"' inside the text into %22, so the next quote found is always the closing
  // one.
  if (i >= s.size() || s[i] != '"') return false;
  const size_t close = s.find('"', i + 1);
  if (close == std::string::npos) return false;
  if (!Unescape(s.substr(i + 1, close - i - 1), out)) return false;
  i = close + 1;
  return true;
}

bool ParseValue(const std::string& line, Value& v) {
  size_t i = 0;
  // Parse passes only non-empty lines, so line[0] exists.
  if (line[0] == '@') {
    v.name.clear();
    i = 1;
  } else if (!ReadQuoted(line, i, v.name) || v.name.empty()) {
    return false;
  }
  if (i >= line.size() || line[i] != '=') return false;
  const std::string data = line.substr(i + 1);
  // The quoted string must reach the end of the line and hold no zero byte, matching what SetValue
  // keeps after cutting at the first zero.
  if (data.compare(0, 3, "sz:") == 0) {
    size_t j = 3;
    v.type = REG_SZ;
    return ReadQuoted(data, j, v.bytes) && j == data.size() && v.bytes.find('\0') == std::string::npos;
  }
  if (data.compare(0, 6, "dword:") == 0) {
    // Expects "dword:" followed by exactly eight hex digits. The digits are read most significant
    // first, and the value is stored in native byte order, which is the order WriteKey's memcpy
    // reads.
    if (data.size() != 14) return false;
    DWORD d = 0;
    for (size_t j = 6; j < 14; ++j) {
      const int h = HexDigit(data[j]);
      if (h < 0) return false;
      d = d * 16 + static_cast<DWORD>(h);
    }
    v.type = REG_DWORD;
    v.bytes.assign(reinterpret_cast<const char*>(&d), 4);
    return true;
  }
  if (data.compare(0, 4, "hex(") == 0) {
    const size_t close = data.find("):");
    // The type number sits between "hex(" and "):" as one to ten decimal digits, and must then fit
    // in 32 bits.
    if (close == std::string::npos || close == 4 || close > 14) return false;
    unsigned long long type = 0;
    for (size_t j = 4; j < close; ++j) {
      if (data[j] < '0' || data[j] > '9') return false;
      type = type * 10 + static_cast<unsigned>(data[j] - '0');
    }
    if (type > 0xFFFFFFFFull) return false;
    v.type = static_cast<DWORD>(type);
    v.bytes.clear();
    const std::string bytes = data.substr(close + 2);
    // Each byte is two hex digits followed by a comma, except the last. For "0a,ff" (size 5), j
    // takes 0 and 3. For "0a," the comma at index 2 is the last character and is rejected. A lone
    // digit fails the size check.
    for (size_t j = 0; j < bytes.size(); j += 3) {
      if (j + 2 > bytes.size()) return false;
      const int hi = HexDigit(bytes[j]), lo = HexDigit(bytes[j + 1]);
      if (hi < 0 || lo < 0) return false;
      if (j + 2 < bytes.size() && bytes[j + 2] != ',') return false;
      if (j + 2 == bytes.size() - 1) return false;  // a comma at the end
      v.bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
  }
  return false;
}

// The registry of `text`; false when the text does not follow the form.
bool Parse(const std::string& text, Key (&roots)[kRoots]) {
  // Roots are cleared first, so a half-built tree from an earlier parse never mixes with this one.
  for (Key& r : roots) r = Key();
  size_t start = 0;
  bool first = true;
  Key* current = nullptr;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Text whose last line lacks its newline is rejected whole, so a truncated file never loads in
    // part.
    if (end == std::string::npos) return false;  // every line ends
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (first) {
      if (line != kHeader) return false;
      first = false;
      continue;
    }
    if (line.empty()) return false;
    if (line[0] == '[') {
      if (line.back() != ']') return false;
      const std::string path = line.substr(1, line.size() - 2);
      size_t from = 0;
      // A section line names a root and then each subkey, separated by backslashes, as in
      // [HKEY_CURRENT_USER\Software\App]. Missing keys along the path are made, and a repeated
      // section returns to the same key.
      current = nullptr;
      for (;;) {
        const size_t slash = path.find('\\', from);
        std::string name;
        if (!Unescape(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from), name))
          return false;
        if (current == nullptr) {
          for (int r = 0; r < kRoots; ++r)
            if (name == kRootNames[r]) current = &roots[r];
          // The first piece must match a root name exactly.
          if (current == nullptr) return false;
        } else {
          if (!ValidKeyName(name)) return false;
          current = &MakeSubkey(*current, name, nullptr);
        }
        if (slash == std::string::npos) break;
        from = slash + 1;
      }
      continue;
    }
    Value v;
    // A value line before any section has no key, so the text is rejected.
    if (current == nullptr || !ParseValue(line, v)) return false;
    // A value named twice in one key keeps the later line's type and data, at the position of the
    // first.
    if (Value* old = FindValue(*current, v.name))
      *old = std::move(v);
    else
      current->values.push_back(std::move(v));
  }
  // Empty text lacks even the header and is rejected. For a missing file, Current loads an empty
  // registry without calling Parse.
  return !first;
}

// ---- The registry in memory ------------------------------------------------------------------

struct State {
  std::string path;
  // The file identity seen when the roots were last read or written. Current compares it with the
  // file's identity now to decide whether to read again.
  platform_file::Identity id;
  bool loaded = false;
  // Set when the file exists but could not be read or parsed. Until the file's identity changes,
  // Resolve fails every call with ERROR_BADDB, so Commit never overwrites the file.
  bool damaged = false;
  Key roots[kRoots];
};

// The registry as read, its open handles and the next handle to give out.
// Any thread, under g_registryFileLock.
std::mutex g_registryFileLock;
State& TheState() {
  // Allocated once and never destroyed, so it stays usable even while other static objects are
  // being destroyed.
  static auto* state = new State();
  return *state;
}

// The registry as the file holds it now.  Under g_registryFileLock.
State& Current() {
  State& s = TheState();
  const std::string path = PlatformRegistryPath();
  const platform_file::Identity id = platform_file::identityOf(path);
  // The cached tree is reused only while the path and identity match and the file exists. A
  // missing file is checked again on every call.
  if (s.loaded && s.path == path && s.id == id && id.exists) return s;
  s.path = path;
  s.id = id;
  s.loaded = true;
  s.damaged = false;
  for (Key& r : s.roots) r = Key();
  // With no profile folder or no file, the registry is empty but not damaged, so the first change
  // creates the file.
  if (path.empty() || !id.exists) return s;
  std::string text;
  // Roots are emptied on failure so that no half-parsed tree is served.
  if (!platform_file::readRegular(path, text) || !Parse(text, s.roots)) {
    s.damaged = true;
    for (Key& r : s.roots) r = Key();
  }
  return s;
}

// An open key: its root and the names below it.
struct Handle {
  // Ranges from 0 to kRoots - 1 and indexes State::roots and kRootNames.
  int root;
  // Stores names rather than pointers, so a handle survives a reload of the file; Walk finds the
  // key again on each call.
  std::vector<std::string> names;
};

std::map<uintptr_t, Handle>& Handles() {
  static auto* handles = new std::map<uintptr_t, Handle>();
  return *handles;
}
// Any thread, under g_registryFileLock.
uintptr_t g_nextHandle = 0x100;

int RootIndex(HKEY key) {
  const uintptr_t k = reinterpret_cast<uintptr_t>(key);
  // A predefined root handle is 0x80000000 plus the root index, so 0x80000001 gives index 1,
  // HKEY_CURRENT_USER in kRootNames.
  if (k >= 0x80000000u && k < 0x80000000u + kRoots) return static_cast<int>(k - 0x80000000u);
  return -1;
}

// The handle's key as root and names; ERROR_INVALID_HANDLE for no handle.
LSTATUS HandlePath(HKEY key, Handle& out) {
  const int root = RootIndex(key);
  if (root >= 0) {
    out = Handle{root, {}};
    return ERROR_SUCCESS;
  }
  auto it = Handles().find(reinterpret_cast<uintptr_t>(key));
  if (it == Handles().end()) return ERROR_INVALID_HANDLE;
  out = it->second;
  return ERROR_SUCCESS;
}

// Splits a subkey path; false for an empty piece or a name too long.
bool SplitPath(LPCSTR subKey, std::vector<std::string>& names) {
  // A null or empty subKey means the handle's own key. Any names found are appended to those the
  // handle already holds.
  if (subKey == nullptr || subKey[0] == 0) return true;
  const std::string path = subKey;
  size_t from = 0;
  for (;;) {
    const size_t slash = path.find('\\', from);
    const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    // An empty piece, from a doubled, leading or trailing backslash, or a piece over 255
    // characters rejects the whole path.
    if (!ValidKeyName(name)) return false;
    names.push_back(name);
    if (slash == std::string::npos) return true;
    from = slash + 1;
  }
}

// Follows the names down from the root, ignoring case. Returns null as soon as any key on the way
// is missing.
Key* Walk(Key (&roots)[kRoots], const Handle& h) {
  Key* k = &roots[h.root];
  for (const std::string& name : h.names) {
    k = FindSubkey(*k, name);
    if (k == nullptr) return nullptr;
  }
  return k;
}

// The key of a handle and its subkey path, ready for reading or changing:
// the state checked, the handle's key found, the path split.
struct Target {
  LSTATUS status = ERROR_SUCCESS;
  Handle handle;  // the handle's key and then the subkey's names
  // The number of names belonging to the handle itself, before the subkey's names were appended.
  // DeleteKey uses it to tell whether subKey was empty.
  size_t handleDepth = 0;
};

Target Resolve(State& s, HKEY key, LPCSTR subKey) {
  Target t;
  if (s.damaged) {
    t.status = ERROR_BADDB;
    return t;
  }
  t.status = HandlePath(key, t.handle);
  if (t.status != ERROR_SUCCESS) return t;
  t.handleDepth = t.handle.names.size();
  // The handle's key may have been deleted through another handle, or by a change to the file,
  // since the handle was opened.
  if (Walk(s.roots, t.handle) == nullptr) {
    t.status = ERROR_KEY_DELETED;
    return t;
  }
  // Only the handle's own key is checked to exist. Whether the subkey path exists is left to each
  // caller.
  if (!SplitPath(subKey, t.handle.names)) t.status = ERROR_INVALID_PARAMETER;
  return t;
}

// Runs `change` on a copy of the registry and writes it; the copy becomes
// the registry only when the file took it.
template <class Change>
LSTATUS Commit(State& s, Change change) {
  Key copy[kRoots];
  // Working on a copy means a failing change or a failed save leaves the in-memory registry as it
  // was.
  for (int r = 0; r < kRoots; ++r) copy[r] = s.roots[r];
  bool changed = false;
  const LSTATUS status = change(copy, changed);
  // Nothing is written when the change reports no difference, as when a value is set to the data
  // it already holds.
  if (status != ERROR_SUCCESS || !changed) return status;
  if (s.path.empty() || !platform_file::makeFolders(platform_file::folderPart(s.path)) ||
      !platform_file::saveWhole(s.path.c_str(), TextOf(copy)))
    return ERROR_CANTWRITE;
  for (int r = 0; r < kRoots; ++r) s.roots[r] = std::move(copy[r]);
  // Recording the identity after this save keeps Current from reading back the file just written.
  s.id = platform_file::identityOf(s.path);
  return ERROR_SUCCESS;
}

HKEY NewHandle(const Handle& h) {
  const uintptr_t n = g_nextHandle++;
  Handles()[n] = h;
  return reinterpret_cast<HKEY>(n);
}

// Copies a value's bytes out as the query calls do.
LSTATUS CopyOut(const Value& v, LPDWORD type, LPBYTE data, LPDWORD size) {
  // A data buffer without a size to bound it is refused.
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  if (type) *type = v.type;
  const bool isString = v.type == REG_SZ || v.type == REG_EXPAND_SZ;
  // Strings are stored without their closing zero and get it back on the way out, so "abc" needs 4
  // bytes.
  const DWORD need = static_cast<DWORD>(v.bytes.size() + (isString ? 1 : 0));
  if (size == nullptr) return ERROR_SUCCESS;
  if (data == nullptr) {
    *size = need;
    return ERROR_SUCCESS;
  }
  // A buffer that is too small receives nothing; the call reports the size needed so the caller
  // can ask again.
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, v.bytes.data(), v.bytes.size());
  if (isString) data[v.bytes.size()] = 0;
  *size = need;
  return ERROR_SUCCESS;
}

// Copies a name out as the enumeration calls do.
LSTATUS CopyName(const std::string& name, LPSTR out, LPDWORD chars) {
  if (out == nullptr || chars == nullptr) return ERROR_INVALID_PARAMETER;
  // The count must leave room for the closing zero, so a 3-character name needs *chars of at least
  // 4. On success, *chars holds the length without the zero.
  if (*chars <= name.size()) {
    *chars = static_cast<DWORD>(name.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = 0;
  *chars = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

LSTATUS OpenOrCreate(HKEY key, LPCSTR subKey, PHKEY result, LPDWORD disposition, bool create) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard<std::mutex> g(g_registryFileLock);
  State& s = Current();
  Target t = Resolve(s, key, subKey);
  if (t.status != ERROR_SUCCESS) return t.status;
  bool made = false;
  if (Walk(s.roots, t.handle) == nullptr) {
    // The open calls never make keys.
    if (!create) return ERROR_FILE_NOT_FOUND;
    const LSTATUS status = Commit(s, [&](Key (&roots)[kRoots], bool& changed) {
      Key* k = &roots[t.handle.root];
      // Every missing key along the path is made, not just the last one.
      for (const std::string& name : t.handle.names) k = &MakeSubkey(*k, name, nullptr);
      // made is set only here, so it stays false when the key already existed. A failed save
      // returns before disposition is written.
      changed = made = true;
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
  }
  if (disposition) *disposition = made ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(t.handle);
  return ERROR_SUCCESS;
}

LSTATUS SetValue(HKEY key, LPCSTR subKey, bool makeKey, LPCSTR name, DWORD type, const BYTE* data, DWORD size) {
  if (data == nullptr && size > 0) return ERROR_INVALID_PARAMETER;
  std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    const size_t zero = bytes.find('\0');
    // String data is cut at its first zero. A caller passing "ab" with size 3, counting the zero,
    // stores the two bytes "ab".
    if (zero != std::string::npos) bytes.erase(zero);
  } else if (type == REG_DWORD && size != 4) {
    return ERROR_INVALID_PARAMETER;
  }
  std::lock_guard<std::mutex> g(g_registryFileLock);
  State& s = Current();
  Target t = Resolve(s, key, subKey);
  if (t.status != ERROR_SUCCESS) return t.status;
  const std::string valueName = name ? name : "";
  // The subkey path is walked inside the change, on the copy. With makeKey false, a missing key
  // returns ERROR_FILE_NOT_FOUND and nothing is written.
  return Commit(s, [&](Key (&roots)[kRoots], bool& changed) {
    Key* k = &roots[t.handle.root];
    for (size_t i = 0; i < t.handle.names.size(); ++i) {
      Key* next = FindSubkey(*k, t.handle.names[i]);
      if (next == nullptr) {
        if (!makeKey) return ERROR_FILE_NOT_FOUND;
        next = &MakeSubkey(*k, t.handle.names[i], nullptr);
      }
      k = next;
    }
    Value* v = FindValue(*k, valueName);
    if (v == nullptr) {
      // A new value goes at the end, keeping values in the order first set; RegEnumValueA indices
      // follow that order.
      k->values.push_back(Value{valueName, type, bytes});
    } else {
      // With the same type and bytes, changed stays false, so Commit writes nothing.
      if (v->type == type && v->bytes == bytes) return ERROR_SUCCESS;
      v->type = type;
      v->bytes = bytes;
    }
    changed = true;
    return ERROR_SUCCESS;
  });
}

// A copy of a value (null name: the default value) of the handle's key or
// its subkey: ERROR_FILE_NOT_FOUND for a missing key; `found` tells whether
// the key has the value.
LSTATUS ReadValue(HKEY key, LPCSTR subKey, LPCSTR name, Value& value, bool& found) {
  std::lock_guard<std::mutex> g(g_registryFileLock);
  State& s = Current();
  Target t = Resolve(s, key, subKey);
  if (t.status != ERROR_SUCCESS) return t.status;
  // Walks again with the subkey's names appended, because Resolve checked only the handle's own
  // key.
  Key* k = Walk(s.roots, t.handle);
  if (k == nullptr) return ERROR_FILE_NOT_FOUND;
  const Value* v = FindValue(*k, name ? name : "");
  found = v != nullptr;
  if (found) value = *v;
  return ERROR_SUCCESS;
}

LSTATUS DeleteKey(HKEY key, LPCSTR subKey, bool tree) {
  // Deleting a key needs a subkey to name it. Only the tree form accepts an empty subKey, and it
  // then clears the handle's own key instead.
  if (!tree && (subKey == nullptr || subKey[0] == 0)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> g(g_registryFileLock);
  State& s = Current();
  Target t = Resolve(s, key, subKey);
  if (t.status != ERROR_SUCCESS) return t.status;
  if (Walk(s.roots, t.handle) == nullptr) return ERROR_FILE_NOT_FOUND;
  return Commit(s, [&](Key (&roots)[kRoots], bool& changed) {
    if (t.handle.names.size() == t.handleDepth) {  // what is under the handle's own key
      Key* k = Walk(roots, t.handle);
      // The key itself stays, so handles to it keep working. An already empty key counts as
      // unchanged and is not written.
      changed = !k->subkeys.empty() || !k->values.empty();
      k->subkeys.clear();
      k->values.clear();
      return ERROR_SUCCESS;
    }
    Handle parent = t.handle;
    const std::string last = parent.names.back();
    parent.names.pop_back();
    Key* p = Walk(roots, parent);
    Key* k = FindSubkey(*p, last);
    // RegDeleteKeyA refuses a key that still has subkeys. A key's values are removed along with
    // it.
    if (!tree && !k->subkeys.empty()) return ERROR_ACCESS_DENIED;
    // The erase index is k's position within p's subkeys vector.
    p->subkeys.erase(p->subkeys.begin() + (k - p->subkeys.data()));
    changed = true;
    return ERROR_SUCCESS;
  });
}

}  // namespace

std::string PlatformRegistryPath() {
  const std::string folder = PlatformProfileFolder();
  // No profile folder gives an empty path. Current treats that as no file, and Commit refuses it
  // with ERROR_CANTWRITE.
  return folder.empty() ? std::string() : folder + "/registry";
}

extern "C" {

// The reserved, class, options, access and security arguments are ignored.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY result,
                        LPDWORD disposition) {
  return OpenOrCreate(key, subKey, result, disposition, true);
}

LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  return OpenOrCreate(key, subKey, result, nullptr, true);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
  return OpenOrCreate(key, subKey, result, nullptr, false);
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) { return OpenOrCreate(key, subKey, result, nullptr, false); }

LSTATUS RegCloseKey(HKEY key) {
  // Predefined root handles are not in the map, so closing one returns success without taking the
  // lock.
  if (RootIndex(key) >= 0) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> g(g_registryFileLock);
  // Closing the same handle twice fails the second time with ERROR_INVALID_HANDLE.
  return Handles().erase(reinterpret_cast<uintptr_t>(key)) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Sets the value on the handle's own key, which Resolve has checked exists.
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  return SetValue(key, nullptr, false, name, type, data, size);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  Value v;
  bool found = false;
  const LSTATUS status = ReadValue(key, nullptr, name, v, found);
  if (status != ERROR_SUCCESS) return status;
  if (!found) return ERROR_FILE_NOT_FOUND;
  return CopyOut(v, type, data, size);
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
  std::lock_guard<std::mutex> g(g_registryFileLock);
  State& s = Current();
  Target t = Resolve(s, key, nullptr);
  if (t.status != ERROR_SUCCESS) return t.status;
  const std::string valueName = name ? name : "";
  // Resolve checked that the handle's key exists and added no names, so Walk is not null here.
  if (FindValue(*Walk(s.roots, t.handle), valueName) == nullptr) return ERROR_FILE_NOT_FOUND;
  return Commit(s, [&](Key (&roots)[kRoots], bool& changed) {
    Key* k = Walk(roots, t.handle);
    Value* v = FindValue(*k, valueName);
    k->values.erase(k->values.begin() + (v - k->values.data()));
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) { return DeleteKey(key, subKey, false); }

LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey) { return DeleteKey(key, subKey, true); }

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD, LPSTR keyClass,
                      LPDWORD classChars, FILETIME* lastWrite) {
  std::lock_guard<std::mutex> g(g_registryFileLock);
  State& s = Current();
  Target t = Resolve(s, key, nullptr);
  if (t.status != ERROR_SUCCESS) return t.status;
  const Key* k = Walk(s.roots, t.handle);
  // Subkeys are listed in name order, ignoring case. Each call sees the file as it is then, so a
  // change between calls can shift the indices.
  if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  const LSTATUS status = CopyName(k->subkeys[index].name, name, nameChars);
  if (status != ERROR_SUCCESS) return status;
  // Keys carry no class or write time, so the class comes back empty and the time zero.
  if (keyClass != nullptr && classChars != nullptr && *classChars > 0) keyClass[0] = 0;
  if (classChars) *classChars = 0;
  if (lastWrite) *lastWrite = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
  std::lock_guard<std::mutex> g(g_registryFileLock);
  State& s = Current();
  Target t = Resolve(s, key, nullptr);
  if (t.status != ERROR_SUCCESS) return t.status;
  const Key* k = Walk(s.roots, t.handle);
  if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = k->values[index];
  const LSTATUS status = CopyName(v.name, name, nameChars);
  if (status != ERROR_SUCCESS) return status;
  // The name is copied first, so a name buffer that is too small returns ERROR_MORE_DATA before
  // any data is copied.
  return CopyOut(v, type, data, size);
}

// Sets the subkey's default value, making the subkey and any missing keys on its path. The length
// comes from strlen; the last argument is ignored.
LSTATUS RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
  if (type != REG_SZ || data == nullptr) return ERROR_INVALID_PARAMETER;
  return SetValue(key, subKey, true, nullptr, REG_SZ, reinterpret_cast<const BYTE*>(data),
                  static_cast<DWORD>(std::strlen(data)));
}

LSTATUS RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG size) {
  Value v{"", REG_SZ, ""};  // a key without a default value gives ""
  bool found = false;
  const LSTATUS status = ReadValue(key, subKey, nullptr, v, found);
  if (status != ERROR_SUCCESS) return status;
  // A default value of a non-string type counts as missing.
  if (v.type != REG_SZ && v.type != REG_EXPAND_SZ) return ERROR_FILE_NOT_FOUND;
  // Without a size, only a null data pointer is allowed, and the call just reports success.
  if (size == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  if (*size < 0) return ERROR_INVALID_PARAMETER;
  DWORD room = static_cast<DWORD>(*size);
  // The signed size was checked non-negative so it can travel through CopyOut as the unsigned room
  // and back.
  const LSTATUS copied = CopyOut(v, nullptr, reinterpret_cast<LPBYTE>(data), &room);
  *size = static_cast<LONG>(room);
  return copied;
}

}  // extern "C"

// Returns FALSE for a missing key or value or a non-string type, leaving value unchanged.
BOOL PlatformRegistryGetString(HKEY key, LPCSTR subKey, LPCSTR name, std::string& value) {
  Value v;
  bool found = false;
  if (ReadValue(key, subKey, name, v, found) != ERROR_SUCCESS || !found || (v.type != REG_SZ && v.type != REG_EXPAND_SZ))
    return FALSE;
  value = v.bytes;
  return TRUE;
}

// Accepts only a REG_DWORD of exactly 4 bytes; otherwise returns FALSE and leaves value unchanged.
BOOL PlatformRegistryGetDword(HKEY key, LPCSTR subKey, LPCSTR name, DWORD& value) {
  Value v;
  bool found = false;
  if (ReadValue(key, subKey, name, v, found) != ERROR_SUCCESS || !found || v.type != REG_DWORD || v.bytes.size() != 4)
    return FALSE;
  std::memcpy(&value, v.bytes.data(), 4);
  return TRUE;
}

BOOL PlatformRegistryDeleteIfEmpty(HKEY key, LPCSTR subKey) {
  if (subKey == nullptr || subKey[0] == 0) return FALSE;
  {
    std::lock_guard<std::mutex> g(g_registryFileLock);
    State& s = Current();
    Target t = Resolve(s, key, subKey);
    if (t.status != ERROR_SUCCESS) return FALSE;
    const Key* k = Walk(s.roots, t.handle);
    // A key that is already gone counts as deleted.
    if (k == nullptr) return TRUE;
    // Only a key with no subkeys and no values is deleted.
    if (!k->subkeys.empty() || !k->values.empty()) return FALSE;
  }
  return RegDeleteKeyA(key, subKey) == ERROR_SUCCESS;
}
