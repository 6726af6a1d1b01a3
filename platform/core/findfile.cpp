// Folder searches with wildcards over opendir/readdir, and file identities.
#include "platform/findfile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fileshared.h"
#include "platform/codepage.h"

namespace {

// One name found by a search, with the attributes read when the search began; later changes to the
// file do not show in it.
struct Entry {
  std::string name;
  DWORD attributes;
};

// An open search: its matching entries in sorted order, and the index of the entry that
// FindNextFileA hands out next.
struct Search {
  std::vector<Entry> entries;
  size_t next = 0;
};

// The open searches by handle and the next handle to give out.  Any thread,
// under g_searchLock.
std::mutex g_searchLock;
// Handles are these keys cast to HANDLE. Numbering starts at 1, so no search is ever given 0.
std::map<uintptr_t, std::unique_ptr<Search>> g_searches;
uintptr_t g_nextSearch = 1;

// The name's characters: one byte each, or a lead byte of code page 936
// with the byte after it.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    // A lead byte that is the last byte has no partner, so it counts as one character.
    size_t n = (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameCharacter(const std::string& a, const std::string& b) {
  // Single bytes compare with ASCII case folded, so 'A' matches 'a'. A double-byte character must
  // match exactly.
  if (a.size() == 1 && b.size() == 1) return LowerAscii(a[0]) == LowerAscii(b[0]);
  return a == b;
}

bool Matches(const std::string& pattern, const std::string& name) {
  // This pattern matches every name, even a name with no dot.
  if (pattern == "*.*") return true;
  const std::vector<std::string> p = Characters(pattern);
  const std::vector<std::string> n = Characters(name);
  // Greedy matching that goes back to the last '*' on a mismatch.
  size_t pi = 0, ni = 0, starP = std::string::npos, starN = 0;
  // Take pattern a*c and name abxc. The a matches, and the star is noted at name position 1. The c
  // then fails on b and on x, restarting one character further each time, and finally matches the
  // last c. That uses up both the pattern and the name.
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == "*") {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && (p[pi] == "?" || SameCharacter(p[pi], n[ni]))) {
      ++pi;
      ++ni;
    } else if (starP != std::string::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == "*") ++pi;
  // Stars at the end of the pattern were skipped because they match nothing; any other pattern
  // character left over means the name ran out first.
  return pi == p.size();
}

}  // namespace

// The same wildcard test, offered to the other file sources through fileshared.h.
bool platform_file::matchesPattern(const std::string& pattern, const std::string& name) {
  return Matches(pattern, name);
}

namespace {

// The sort key: ASCII letters in lower case, double-byte characters as they are.
std::string SortKey(const std::string& name) {
  std::string key;
  for (const std::string& c : Characters(name)) key += c.size() == 1 ? std::string(1, LowerAscii(c[0])) : c;
  return key;
}

DWORD Attributes(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link is described by its target.
  if (stat(path.c_str(), &st) != 0) {
    // A link that leads nowhere is listed as the file it is.
    if (lstat(path.c_str(), &st) != 0) return FILE_ATTRIBUTE_NORMAL;
  }
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // Only the owner's write bit counts. A file with mode 0444 is read-only, while a plain file with
  // mode 0644 gets FILE_ATTRIBUTE_NORMAL.
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

void Fill(const Entry& entry, LPWIN32_FIND_DATAA data) {
  // Zeroing leaves every field except the attributes and the name at zero, and ends the name with
  // a NUL.
  std::memset(data, 0, sizeof(*data));
  data->dwFileAttributes = entry.attributes;
  // A file name on Linux is at most 255 bytes, so it always fits.
  std::memcpy(data->cFileName, entry.name.data(), std::min(entry.name.size(), sizeof(data->cFileName) - 1));
}

// The caller holds g_searchLock. An unknown handle gives null.
Search* Find(HANDLE handle) {
  auto it = g_searches.find(reinterpret_cast<uintptr_t>(handle));
  return it == g_searches.end() ? nullptr : it->second.get();
}

}  // namespace

extern "C" {

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
  if (fileName == nullptr || findData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = fileName;
  const size_t slash = path.rfind('/');
  // A path without a slash searches the current folder, and /name searches the root.
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);

  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) names.emplace_back(e->d_name);
  closedir(dir);
  // readdir may leave out . and .., so they are added here and then matched against the pattern
  // like any other name.
  for (const char* own : {".", ".."}) {
    if (std::find(names.begin(), names.end(), own) == names.end()) names.emplace_back(own);
  }

  auto search = std::make_unique<Search>();
  // An empty pattern, as from a path ending in a slash, matches nothing and so fails with
  // ERROR_FILE_NOT_FOUND.
  if (!pattern.empty()) {
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    for (const std::string& name : names) {
      if (Matches(pattern, name)) search->entries.push_back(Entry{name, Attributes(prefix + name)});
    }
  }
  if (search->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::pair<std::string, Entry>> keyed;
  for (Entry& e : search->entries) keyed.emplace_back(SortKey(e.name), std::move(e));
  // Names are ordered by their lowered key. Names that differ only in case are ordered by their
  // bytes, so README comes before readme.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
  });
  for (size_t i = 0; i < keyed.size(); ++i) search->entries[i] = std::move(keyed[i].second);

  Fill(search->entries[0], findData);
  search->next = 1;
  // The lock is taken only to publish the search; the folder was read without it.
  std::lock_guard<std::mutex> hold(g_searchLock);
  const uintptr_t number = g_nextSearch++;
  g_searches[number] = std::move(search);
  return reinterpret_cast<HANDLE>(number);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA findData) {
  // The lock covers both the lookup and the advance, so two threads using one handle never receive
  // the same entry.
  std::lock_guard<std::mutex> hold(g_searchLock);
  Search* search = Find(handle);
  if (search == nullptr || findData == nullptr) {
    SetLastError(search == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  Fill(search->entries[search->next++], findData);
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  std::lock_guard<std::mutex> hold(g_searchLock);
  // Erasing destroys the search; FindNextFileA no longer knows the handle after this.
  if (g_searches.erase(reinterpret_cast<uintptr_t>(handle)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL PlatformGetFileId(LPCSTR path, PlatformFileId* id) {
  if (path == nullptr || id == nullptr) return FALSE;
  struct stat st {};
  // stat follows links, so a link and its target have the same identity. A missing file gives
  // FALSE.
  if (stat(path, &st) != 0) return FALSE;
  id->device = static_cast<uint64_t>(st.st_dev);
  id->inode = static_cast<uint64_t>(st.st_ino);
  return TRUE;
}

}  // extern "C"
