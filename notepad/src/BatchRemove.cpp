// The batch removal of the list's strings from the control's text.
#include "tavrel/batchremove.h"

#include <cstdio>
#include <string>
#include <vector>

#include "DataFile.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"

namespace {

std::vector<WCHAR> Units(UINT codePage, const std::string& bytes) {
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::vector<WCHAR> units(static_cast<size_t>(n > 0 ? n : 0));
  if (n > 0) MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), units.data(), n);
  return units;
}

std::string Bytes936(const std::vector<WCHAR>& units, BOOL* usedDefault = nullptr) {
  if (units.empty()) return std::string();
  const int size = static_cast<int>(units.size());
  const int n = WideCharToMultiByte(936, 0, units.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(936, 0, units.data(), size, &bytes[0], n, nullptr, usedDefault);
  return bytes;
}

// The string as code page 936 gives it to the control, when that gives
// back the same bytes.
bool CarriedBy936(const std::string& bytes, std::vector<WCHAR>& units) {
  units = Units(936, bytes);
  BOOL usedDefault = FALSE;
  return !units.empty() && Bytes936(units, &usedDefault) == bytes && !usedDefault;
}

// A skipped string for the message: its characters as code page 936 shows
// them, those it lacks as their code point ("U+20000").
std::string Shown(const std::string& gb18030) {
  const std::vector<WCHAR> units = Units(54936, gb18030);
  std::string shown;
  for (size_t i = 0; i < units.size(); ++i) {
    unsigned point = units[i];
    size_t count = 1;
    if (point >= 0xD800 && point < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      point = 0x10000 + ((point - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      count = 2;
    }
    const std::vector<WCHAR> one(units.begin() + static_cast<long>(i), units.begin() + static_cast<long>(i + count));
    BOOL usedDefault = FALSE;
    const std::string bytes = Bytes936(one, &usedDefault);
    if (count == 1 && !usedDefault && Units(936, bytes) == one) {
      shown += bytes;
    } else {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", point);
      shown += code;
    }
    i += count - 1;
  }
  return shown;
}

// What the control says of one string's replacement: the number of
// occurrences, or that there was none.
std::string CountLine(long count) {
  if (count == 0) return tavrel::Ansi("找不到匹配的字符串！");
  std::string line = tavrel::Ansi("一共完成了 %d 处替换！");
  line.replace(line.find("%d"), 2, std::to_string(count));
  return line;
}

}  // namespace

BOOL BatchRemoveSpecialCodes(CWnd* view, const ReplaceStringCall& replace) {
  const HWND owner = view != nullptr ? view->GetSafeHwnd() : nullptr;
  std::vector<std::string> strings;
  if (!tavrel::ReadBatchList(strings)) {
    MessageBoxA(owner, tavrel::Ansi("装载失败！\n错误原因：打开文件 [ BatchReplace.dat ] 失败。").c_str(),
                tavrel::Ansi("错误").c_str(), MB_OK);
    return FALSE;
  }
  // One line per string the control looked for: its count in the words of
  // the control's own report of one replacement.
  std::string text;
  std::vector<std::string> skipped;
  for (const std::string& s : strings) {
    std::vector<WCHAR> units;
    if (!CarriedBy936(s, units)) {
      skipped.push_back(s);
      continue;
    }
    units.push_back(0);
    const long removed = replace ? replace(units.data()) : -1;
    if (removed < 0) continue;
    if (!text.empty()) text += "\n";
    text += "[ " + s + " ] " + CountLine(removed);
  }
  if (!skipped.empty()) {
    if (!text.empty()) text += "\n";
    text += tavrel::Ansi("以下字符串含有GBK以外的字符，无法在文本中查找，未删除：");
    for (const std::string& s : skipped) text += "\n" + Shown(s);
  }
  if (!text.empty())
    MessageBoxA(owner, text.c_str(), tavrel::Ansi("批量删除").c_str(), MB_OK | (skipped.empty() ? 0 : MB_ICONWARNING));
  return TRUE;
}
