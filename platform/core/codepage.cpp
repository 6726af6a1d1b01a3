// Code pages on glibc iconv.  Windows' code page 936 differs from glibc's GBK
// in a few places, written out here: see decode936/encode936.
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One iconv conversion of a whole buffer of UTF-16LE units or bytes.  An
// invalid or incomplete sequence becomes `replacement` (UTF-16LE or target
// bytes, as the direction asks) and sets *invalid; the rest goes on.
bool iconvAll(const char* to, const char* from, const std::string& in, std::string& out, size_t unit,
              const std::string& replacement, bool* invalid) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  std::string buf(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = &buf[0];
    size_t dstLeft = buf.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf.data(), buf.size() - dstLeft);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (cut at the end): replace one unit and go on.
    if (invalid) *invalid = true;
    out += replacement;
    size_t skip = unit < srcLeft ? unit : srcLeft;
    src += skip;
    srcLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return true;
}

bool isLead936(BYTE b) { return b >= 0x81 && b <= 0xFE; }

// Code page 936 as Windows has it: glibc's GBK, with the user-defined areas
// mapped to the private-use area, 0x80 to the euro sign and 0xFF to U+F8F5.
// The double-byte positions that glibc's GBK leaves unassigned outside the
// user-defined areas (255 of them) take U+E766-U+E864 in code order, as
// GB18030-2000 assigns them, so that every pair with a trail byte 0x40-0xFE
// other than 0x7F is one character and crosses to UTF-16 and back.
// Both directions are tables, built once.
struct Tables936 {
  WCHAR pair[126][191];  // lead 0x81-0xFE, trail 0x40-0xFE; 0: not a character
  WORD code[65536];      // a double-byte code (lead << 8 | trail), or 0
};

WCHAR userDefined936(BYTE b, BYTE t) {
  if (b >= 0xAA && b <= 0xAF && t >= 0xA1 && t <= 0xFE) return static_cast<WCHAR>(0xE000 + (b - 0xAA) * 94 + (t - 0xA1));
  if (b >= 0xF8 && b <= 0xFE && t >= 0xA1 && t <= 0xFE) return static_cast<WCHAR>(0xE234 + (b - 0xF8) * 94 + (t - 0xA1));
  if (b >= 0xA1 && b <= 0xA7 && t >= 0x40 && t <= 0xA0 && t != 0x7F)
    return static_cast<WCHAR>(0xE4C6 + (b - 0xA1) * 96 + (t - 0x40) - (t > 0x7F ? 1 : 0));
  return 0;
}

const WCHAR kFirstUnassigned936 = 0xE766, kLastUnassigned936 = 0xE864;

const Tables936& tables936() {
  static const Tables936* t = [] {
    auto* tb = new Tables936();
    std::memset(tb, 0, sizeof *tb);
    iconv_t cd = iconv_open("UTF-16LE", "GBK");
    WCHAR nextUnassigned = kFirstUnassigned936;
    for (int b = 0x81; b <= 0xFE; ++b) {
      for (int t = 0x40; t <= 0xFE; ++t) {
        if (t == 0x7F) continue;
        WCHAR w = userDefined936(static_cast<BYTE>(b), static_cast<BYTE>(t));
        if (!w && cd != reinterpret_cast<iconv_t>(-1)) {
          char in[2] = {static_cast<char>(b), static_cast<char>(t)};
          char out[8];
          char* src = in;
          char* dst = out;
          size_t srcLeft = 2, dstLeft = sizeof out;
          if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && sizeof out - dstLeft == 2)
            w = static_cast<WCHAR>(static_cast<BYTE>(out[0]) | (static_cast<BYTE>(out[1]) << 8));
          iconv(cd, nullptr, nullptr, nullptr, nullptr);
          if (!w && nextUnassigned <= kLastUnassigned936) w = nextUnassigned++;
        }
        tb->pair[b - 0x81][t - 0x40] = w;
        if (w && !tb->code[w]) tb->code[w] = static_cast<WORD>(b << 8 | t);
      }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return tb;
  }();
  return *t;
}

// Decodes one unit of code page 936 at s (len bytes left).  Returns the bytes
// consumed (1 or 2) and stores the UTF-16 unit.  A lead byte and the byte
// after it are one character or, when the pair is none (a trail byte below
// 0x40, 0x7F or 0xFF), one '?' for both.  A lead byte at the end, or before
// a NUL, gives '?' alone: the NUL stays, as it may end the text.  *invalid is
// set for each '?' made here.
int decode936(const unsigned char* s, int len, WCHAR& out, bool* invalid) {
  BYTE b = s[0];
  if (b < 0x80) { out = b; return 1; }
  if (b == 0x80) { out = 0x20AC; return 1; }
  if (b == 0xFF) { out = 0xF8F5; return 1; }
  int used = 2;
  WCHAR w = 0;
  if (len < 2 || s[1] == 0) {
    used = 1;
  } else if (s[1] >= 0x40 && s[1] != 0x7F && s[1] != 0xFF) {
    w = tables936().pair[b - 0x81][s[1] - 0x40];
  }
  if (!w) {
    w = '?';
    if (invalid) *invalid = true;
  }
  out = w;
  return used;
}

// Encodes one UTF-16 unit in code page 936; returns the bytes (0 when none).
int encode936(WCHAR c, unsigned char* out) {
  if (c < 0x80) { out[0] = static_cast<unsigned char>(c); return 1; }
  if (c == 0x20AC) { out[0] = 0x80; return 1; }
  if (c == 0xF8F5) { out[0] = 0xFF; return 1; }
  WORD code = tables936().code[c];
  if (!code) return 0;
  out[0] = static_cast<unsigned char>(code >> 8);
  out[1] = static_cast<unsigned char>(code & 0xFF);
  return 2;
}

const char* iconvName(UINT cp) { return cp == CP_UTF8 ? "UTF-8" : cp == 54936 ? "GB18030" : nullptr; }

UINT effective(UINT cp) { return (cp == CP_ACP || cp == CP_OEMCP) ? 936 : cp; }

// Bytes of a code page to UTF-16 units; false for a code page we do not have.
bool decode(UINT cp, const char* src, int n, std::vector<WCHAR>& out, bool* invalid) {
  out.clear();
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  if (cp == 936) {
    for (int i = 0; i < n;) {
      WCHAR w;
      i += decode936(s + i, n - i, w, invalid);
      out.push_back(w);
    }
    return true;
  }
  const char* from = iconvName(cp);
  if (!from) return false;
  // Windows gives U+FFFD for bad UTF-8 and '?' for bad GB18030.
  std::string repl = cp == CP_UTF8 ? std::string("\xFD\xFF", 2) : std::string("?\0", 2);
  std::string u;
  if (!iconvAll("UTF-16LE", from, std::string(src, static_cast<size_t>(n)), u, 1, repl, invalid)) return false;
  for (size_t i = 0; i + 1 < u.size(); i += 2)
    out.push_back(static_cast<WCHAR>(static_cast<BYTE>(u[i]) | (static_cast<BYTE>(u[i + 1]) << 8)));
  return true;
}

// UTF-16 units to the bytes of a code page; false for a code page we do not have.
bool encode(UINT cp, const WCHAR* src, int n, char dflt, std::string& out, bool* usedDefault) {
  out.clear();
  if (cp == 936) {
    for (int i = 0; i < n; ++i) {
      unsigned char b[2];
      int k = encode936(src[i], b);
      // A surrogate pair stands for one character and gets one default.
      if (k == 0 && src[i] >= 0xD800 && src[i] < 0xDC00 && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000)
        ++i;
      if (k == 0) {
        out.push_back(dflt);
        if (usedDefault) *usedDefault = true;
      } else {
        out.append(reinterpret_cast<char*>(b), static_cast<size_t>(k));
      }
    }
    return true;
  }
  const char* to = iconvName(cp);
  if (!to) return false;
  std::string in(reinterpret_cast<const char*>(src), static_cast<size_t>(n) * 2);
  // A lone surrogate: U+FFFD in UTF-8, '?' in GB18030.
  std::string repl = cp == CP_UTF8 ? std::string("\xEF\xBF\xBD") : std::string(1, dflt);
  return iconvAll(to, "UTF-16LE", in, out, 2, repl, usedDefault);
}

}  // namespace

extern "C" {

UINT GetACP() { return 936; }
BOOL IsDBCSLeadByte(BYTE b) { return isLead936(b); }
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b) {
  UINT cp = effective(codePage);
  return (cp == 936 || cp == 54936) && isLead936(b);
}

LPSTR CharNextA(LPCSTR p) {
  if (!p || !*p) return const_cast<LPSTR>(p);
  if (isLead936(static_cast<BYTE>(p[0])) && p[1]) return const_cast<LPSTR>(p + 2);
  return const_cast<LPSTR>(p + 1);
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  bool trail = false;  // the byte after a lead byte is compared as it stands
  for (;; ++a, ++b) {
    BYTE x = static_cast<BYTE>(*a), y = static_cast<BYTE>(*b);
    if (!trail) {
      if (x >= 'A' && x <= 'Z') x = static_cast<BYTE>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<BYTE>(y + 32);
    }
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
    trail = !trail && isLead936(x);
  }
}

LPSTR CharPrevA(LPCSTR start, LPCSTR p) {
  if (!start || !p || p <= start) return const_cast<LPSTR>(start);
  // Walk from the start: a byte's role depends on what precedes it.
  LPCSTR q = start, prev = start;
  while (q < p) {
    prev = q;
    q += (isLead936(static_cast<BYTE>(*q)) && q + 1 < p) ? 2 : 1;
  }
  return const_cast<LPSTR>(prev);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst, int dstChars) {
  if (!src || srcBytes < -1 || srcBytes == 0 || dstChars < 0 || (dstChars > 0 && !dst)) return 0;
  int n = srcBytes == -1 ? static_cast<int>(std::strlen(src)) + 1 : srcBytes;
  std::vector<WCHAR> w;
  bool invalid = false;
  if (!decode(effective(codePage), src, n, w, &invalid)) return 0;
  if (invalid && (flags & MB_ERR_INVALID_CHARS)) return 0;
  if (dstChars == 0) return static_cast<int>(w.size());
  if (static_cast<int>(w.size()) > dstChars) return 0;
  std::memcpy(dst, w.data(), w.size() * sizeof(WCHAR));
  return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcChars, LPSTR dst, int dstBytes,
                        LPCSTR defaultChar, BOOL* usedDefault) {
  if (!src || srcChars < -1 || srcChars == 0 || dstBytes < 0 || (dstBytes > 0 && !dst)) return 0;
  int n = srcChars;
  if (n == -1) {
    n = 0;
    while (src[n]) ++n;
    ++n;
  }
  std::string out;
  bool used = false;
  if (!encode(effective(codePage), src, n, defaultChar ? defaultChar[0] : '?', out, &used)) return 0;
  if (usedDefault) *usedDefault = used ? TRUE : FALSE;
  if (dstBytes == 0) return static_cast<int>(out.size());
  if (static_cast<int>(out.size()) > dstBytes) return 0;
  std::memcpy(dst, out.data(), out.size());
  return static_cast<int>(out.size());
}

}  // extern "C"

std::string PlatformUtf8ToCodePage(const std::string& utf8, UINT codePage) {
  UINT cp = effective(codePage);
  if (cp == CP_UTF8) return utf8;
  std::vector<WCHAR> w;
  std::string out;
  if (!decode(CP_UTF8, utf8.data(), static_cast<int>(utf8.size()), w, nullptr)) return {};
  if (!encode(cp, w.data(), static_cast<int>(w.size()), '?', out, nullptr)) return {};
  return out;
}

std::string PlatformCodePageToUtf8(const std::string& bytes, UINT codePage) {
  UINT cp = effective(codePage);
  if (cp == CP_UTF8) return bytes;
  std::vector<WCHAR> w;
  std::string out;
  if (!decode(cp, bytes.data(), static_cast<int>(bytes.size()), w, nullptr)) return {};
  if (!encode(CP_UTF8, w.data(), static_cast<int>(w.size()), '?', out, nullptr)) return {};
  return out;
}

size_t PlatformCutText936(const char* text, size_t len, size_t maxBytes) {
  if (!text) return 0;
  size_t n = 0;
  while (n < len) {
    size_t step = isLead936(static_cast<BYTE>(text[n])) && n + 1 < len ? 2 : 1;
    if (n + step > maxBytes) break;
    n += step;
  }
  return n;
}
