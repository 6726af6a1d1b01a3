// Texts, names and numbers of the utility library.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "ostrel/Ostrel.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/module.h"
#include "platform/stringtable.h"

namespace {

// Entries are keyed by the OSTREL_STOCK_* numbers. The range text keeps two %s fields for the
// caller to fill, in two passes if it wants.
const PlatformStringEntry kStockStrings[] = {
    {OSTREL_STOCK_NUMEDIT_CAPTION, "数值输入错误"},
    {OSTREL_STOCK_RANGE, "请输入%s到%s之间的整数。"},
    {OSTREL_STOCK_NOT_A_NUMBER, "输入的不是数值，请输入一个整数。"},
    {OSTREL_STOCK_WRONG_UNIT, "输入的单位不对，请在数值后写上正确的单位。"},
};
// GetStockString reads this table through PLATFORM_THIS_MODULE, and GetString with the library's
// own handle reaches the same entries.
PLATFORM_STRING_TABLE(kStockStrings);

// Used for the blanks allowed both before and after a number.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The first vsnprintf only measures, so it runs on a copy: one pass uses up a va_list and the
// second needs the original. A zero or negative count gives an empty string.
std::string vformat(LPCSTR format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(&out[0], out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

// Only A-Z change, so bytes 0x80 and above pass through untouched.
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

extern "C" {

BOOL IsFileExist(LPCSTR path) { return PlatformFileExists(path) ? 1 : 0; }

BOOL ReplaceExt(LPSTR path, LPCSTR ext) {
  if (!path) return FALSE;
  std::string result = PlatformReplaceExtension(path, ext ? ext : "");
  // The result is built apart, so path stays untouched when the result and its terminator would
  // exceed MAX_PATH bytes.
  if (result.size() >= MAX_PATH) return FALSE;
  std::memcpy(path, result.c_str(), result.size() + 1);
  return TRUE;
}

LPSTR IntToStr(int value, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  char text[16];
  // 16 bytes hold the longest text, -2147483648, with its terminator; n is then cut to size - 1,
  // so 12345 with size 4 gives 123.
  int n = std::snprintf(text, sizeof text, "%d", value);
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, text, static_cast<size_t>(n));
  buffer[n] = 0;
  return buffer;
}

int OstrelStrToInt(LPCSTR text, int* value) {
  if (!text || !value) return OSTREL_STRTOINT_BAD_ARGUMENT;
  const char* p = text;
  while (isBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return OSTREL_STRTOINT_NO_NUMBER;
  long long v = 0;
  bool overflow = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (!overflow) {
      v = v * 10 + (*p - '0');
      // The limit is 2147483648, not INT_MAX, so the magnitude of INT_MIN still parses; later
      // digits are only skipped, so trailing text is still seen.
      if (v > 2147483648LL) overflow = true;
    }
  }
  while (isBlank(*p)) ++p;
  // Checked before overflow, so 99999999999x gives NO_NUMBER, not OVERFLOW.
  if (*p) return OSTREL_STRTOINT_NO_NUMBER;  // more than a number
  if (negative) v = -v;
  // 2147483648 passes the flag limit but exceeds INT_MAX here and gives -1; with a minus sign it
  // becomes INT_MIN and fits.
  if (overflow || v > 2147483647LL || v < -2147483648LL) return OSTREL_STRTOINT_OVERFLOW;
  *value = static_cast<int>(v);
  return OSTREL_STRTOINT_OK;
}

int FormatString(LPSTR dest, LPCSTR format, int destSize, ...) {
  if (!dest || destSize <= 0) return 0;
  if (!format) {
    dest[0] = 0;
    return 0;
  }
  va_list args;
  va_start(args, destSize);
  std::string text = vformat(format, args);
  va_end(args);
  // At most destSize - 1 bytes are kept, fewer when the cut would split a double-byte pair, so the
  // terminator always fits.
  size_t n = PlatformCutText936(text.data(), text.size(), static_cast<size_t>(destSize) - 1);
  std::memcpy(dest, text.data(), n);
  dest[n] = 0;
  return static_cast<int>(n);
}

int MessagePrintf(HWND owner, LPCSTR caption, UINT style, LPCSTR format, ...) {
  std::string text;
  if (format) {
    va_list args;
    va_start(args, format);
    text = vformat(format, args);
    va_end(args);
  }
  // A null format shows an empty text; unlike FormatString, nothing is cut.
  return MessageBoxA(owner, text.c_str(), caption, style);
}

LPCSTR GetStockString(int number) {
  // Rejected before the cast, which would turn -1 into a huge id.
  if (number < 0) return "";
  LPCSTR s = PlatformGetString(PLATFORM_THIS_MODULE(), static_cast<UINT>(number));
  return s ? s : "";
}

LPCSTR GetString(HINSTANCE module, UINT id) { return PlatformGetString(module, id); }

LPSTR CombinePathAndFileName(LPSTR path, LPCSTR name) {
  if (!path || !name) return path;
  size_t len = std::strlen(path);
  if (len > 0) {
    while (*name == '/') ++name;
    // Leading slashes of name are dropped only after a non-empty path.
    if (path[len - 1] != '/') path[len++] = '/';
  }
  std::strcpy(path + len, name);
  return path;
}

int CompareStringNoCase(LPCSTR a, LPCSTR b) {
  // Null sorts before any text; two nulls are equal.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  for (;;) {
    // A double-byte character compares byte for byte: its trail byte may
    // look like an ASCII letter.
    if (IsDBCSLeadByte(*p) && p[1] && *p == *q && q[1]) {
      if (p[1] != q[1]) return p[1] - q[1];
      p += 2;
      q += 2;
      continue;
    }
    int x = static_cast<unsigned char>(foldAscii(static_cast<char>(*p)));
    int y = static_cast<unsigned char>(foldAscii(static_cast<char>(*q)));
    // The loop stops at the first differing byte or at the shared terminator, so a prefix sorts
    // first.
    if (x != y || x == 0) return x - y;
    ++p;
    ++q;
  }
}

}  // extern "C"
