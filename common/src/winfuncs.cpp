// Radio groups, the file open that waits for a file to be free, and the
// breadth-first file search.
#include "pellax/winfuncs.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/Ostrel.h"
#include "platform/clock.h"
#include "platform/findfile.h"

// ---- Radio groups ---------------------------------------------------------------------

void CheckRadioButtonEx(HWND dialog, int firstId, int lastId, int selectedId) {
  HWND first = GetDlgItem(dialog, firstId);
  HWND last = GetDlgItem(dialog, lastId);
  HWND selected = GetDlgItem(dialog, selectedId);
  if (first == nullptr || last == nullptr) return;
  for (HWND window = first; window != nullptr; window = GetWindow(window, GW_HWNDNEXT)) {
    // Class names are at most 256 bytes; a longer one could not be "BUTTON".
    char className[257];
    GetClassNameA(window, className, sizeof className);
    if (CompareStringNoCase(className, "BUTTON") == 0) {
      const bool check = window == selected;
      const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
      SendMessage(window, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED);
      SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(check ? style | WS_TABSTOP : style & ~DWORD{WS_TABSTOP}));
    }
    if (window == last) break;
  }
}

// ---- Device contexts -------------------------------------------------------------------

HWND GetWindowFromDC(HDC dc) {
  HWND handle = WindowFromDC(dc);
  CWnd* window = handle != nullptr ? CWnd::FromHandle(handle) : nullptr;
  return window != nullptr ? window->GetSafeHwnd() : nullptr;
}

POINT DPtoLP(HDC dc, POINT point) {
  ::DPtoLP(dc, &point, 1);
  return point;
}

POINT LPtoDP(HDC dc, POINT point) {
  ::LPtoDP(dc, &point, 1);
  return point;
}

POINT LPtoDP(HDC dc, tagDPOINT point) {
  return LPtoDP(dc, POINT{RoundDouble(point.x), RoundDouble(point.y)});
}

// ---- Waiting for a file ------------------------------------------------------------------

int OpenFileAndWait(CFile& file, LPCSTR path, UINT openFlags, CFileException* error, DWORD timeoutMs,
                    DWORD retryMs) {
  if (path == nullptr || file.IsOpen()) return 0;
  // A retry interval of 0 would try as fast as the processor goes.
  const DWORD retry = std::max<DWORD>(retryMs, 1);
  const DWORD start = GetTickCount();
  for (;;) {
    if (file.Open(path, openFlags, error)) return 1;
    const DWORD failed = GetTickCount();
    for (;;) {
      // Unsigned differences: the wrap of the tick count does no harm.
      const DWORD now = GetTickCount();
      const DWORD sinceStart = now - start;
      if (sinceStart >= timeoutMs) return 0;
      const DWORD sinceFailure = now - failed;
      if (sinceFailure >= retry) break;
      Sleep(std::min(retry - sinceFailure, timeoutMs - sinceStart));
    }
  }
}

// ---- File search ------------------------------------------------------------------------

namespace {

// The folder and the name with one '/' between, as the outside library joins them.
std::string JoinPath(const std::string& folder, const char* name) {
  std::vector<char> buffer(folder.size() + std::char_traits<char>::length(name) + 2);
  std::copy(folder.begin(), folder.end(), buffer.begin());
  CombinePathAndFileName(buffer.data(), name);
  return std::string(buffer.data());
}

bool IsDotEntry(const char* name) { return std::string(name) == "." || std::string(name) == ".."; }

// Calls `each` for every entry of the search of `folder` joined with `pattern`.
template <class F>
void ForEachEntry(const std::string& folder, const char* pattern, F each) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(JoinPath(folder, pattern).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  do each(data);
  while (FindNextFileA(search, &data));
  FindClose(search);
}

}  // namespace

int SearchFileName(LPCSTR directory, LPCSTR pattern, BOOL recurse, CStringArrayEx& result) {
  if (directory == nullptr || pattern == nullptr) return 0;
  CStringQueue queue;
  queue.InsertNewString(directory);
  std::set<std::pair<uint64_t, uint64_t>> listed;
  while (queue.GetTotalNum() > 0) {
    const int length = queue.GetCurrentStringLen();
    std::vector<char> front(static_cast<size_t>(length) + 1);
    queue.ExtractString(front.data(), length + 1);
    const std::string folder(front.data());

    PlatformFileId id{};
    if (!PlatformGetFileId(folder.c_str(), &id)) continue;  // missing: nothing to list
    if (!listed.insert({id.device, id.inode}).second) continue;  // reached again through a link

    ForEachEntry(folder, pattern, [&](const WIN32_FIND_DATAA& entry) {
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        result.AppendString(JoinPath(folder, entry.cFileName).c_str());
    });
    if (recurse) {
      ForEachEntry(folder, "*.*", [&](const WIN32_FIND_DATAA& entry) {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsDotEntry(entry.cFileName))
          queue.InsertNewString(JoinPath(folder, entry.cFileName).c_str());
      });
    }
  }
  return 1;
}
