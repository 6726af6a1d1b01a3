// Code pages on glibc iconv.  Windows' code page 936 differs from glibc's GBK
// in a few places, written out here: see decode936/encode936.
#include "platform/codepage.h"

#include <iconv.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One iconv conversion of a whole buffer; returns false on any invalid input.
bool iconvAll(const char* to, const char* from, const std::string& in, std::string& out) {
  // Opens a fresh conversion descriptor on each call and closes it before returning, so no
  // converter state carries over between calls. A failed open, for example an unknown charset
  // name, gives false.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // The single iconv call gets four output bytes per input byte plus eight. The string is then
  // shrunk to what was written, so the two bytes 0x81 0x40 read as GBK into UTF-16LE leave exactly
  // two bytes.
  out.assign(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = &out[0];
  size_t dstLeft = out.size();
  size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  // An invalid or truncated sequence, or output beyond the reserved room, comes back as -1.
  // Partial output is then dropped and the caller gets nothing.
  if (r == static_cast<size_t>(-1)) return false;
  out.resize(out.size() - dstLeft);
  return true;
}

// The same lead-byte test serves IsDBCSLeadByte, CharNextA and CharPrevA.
bool isLead936(BYTE b) { return b >= 0x81 && b <= 0xFE; }

// Decodes one unit of code page 936 at s (len bytes left).  Returns the bytes
// consumed (1 or 2) and stores the UTF-16 unit; an invalid pair gives '?'.
int decode936(const unsigned char* s, int len, WCHAR& out) {
  BYTE b = s[0];
  if (b < 0x80) { out = b; return 1; }
  // Bytes 0x80 and 0xFF stand alone as one-byte units, and encode936 maps their units back.
  if (b == 0x80) { out = 0x20AC; return 1; }
  if (b == 0xFF) { out = 0xF8F5; return 1; }
  // A lead byte at the very end has no trail, so it alone is consumed and becomes '?'.
  if (len < 2) { out = '?'; return 1; }
  BYTE t = s[1];
  // User-defined areas map to the private-use area, as Windows does.
  if (b >= 0xAA && b <= 0xAF && t >= 0xA1 && t <= 0xFE) {
    // Each lead byte covers 94 trails from 0xA1, so 0xAB 0xA3 gives 0xE000 + 94 + 2 = 0xE060. The
    // six leads fill 564 units, ending at 0xE234 where the next block starts.
    out = static_cast<WCHAR>(0xE000 + (b - 0xAA) * 94 + (t - 0xA1));
    return 2;
  }
  if (b >= 0xF8 && b <= 0xFE && t >= 0xA1 && t <= 0xFE) {
    // Seven leads from 0xF8 continue the run at 0xE234 and end at 0xE4C6.
    out = static_cast<WCHAR>(0xE234 + (b - 0xF8) * 94 + (t - 0xA1));
    return 2;
  }
  if (b >= 0xA1 && b <= 0xA7 && t >= 0x40 && t <= 0xA0 && t != 0x7F) {
    // Trails 0x40 to 0xA0 without 0x7F give 96 per lead, and trails above 0x7F shift down one to
    // close the gap. So 0xA2 0x80 gives 0xE4C6 + 96 + 64 - 1.
    out = static_cast<WCHAR>(0xE4C6 + (b - 0xA1) * 96 + (t - 0x40) - (t > 0x7F ? 1 : 0));
    return 2;
  }
  std::string in(reinterpret_cast<const char*>(s), 2), u;
  // Other pairs go to glibc's GBK and are kept only when they give exactly one UTF-16 unit. Trails
  // below 0x40, 0x7F and 0xFF are refused before the call.
  if (t >= 0x40 && t != 0x7F && t != 0xFF && iconvAll("UTF-16LE", "GBK", in, u) && u.size() == 2) {
    out = static_cast<WCHAR>(static_cast<BYTE>(u[0]) | (static_cast<BYTE>(u[1]) << 8));
    return 2;
  }
  out = '?';
  // A bad trail below 0x40 is not consumed, so in 0x81 0x31 the 0x31 is decoded on the next step.
  // Other bad pairs are consumed whole.
  return t < 0x40 ? 1 : 2;
}

// Encodes one UTF-16 unit in code page 936; returns the bytes (0 when none).
int encode936(WCHAR c, unsigned char* out) {
  if (c < 0x80) { out[0] = static_cast<unsigned char>(c); return 1; }
  if (c == 0x20AC) { out[0] = 0x80; return 1; }
  if (c == 0xF8F5) { out[0] = 0xFF; return 1; }
  if (c >= 0xE000 && c < 0xE234) {
    int k = c - 0xE000;
    // This inverts the decode mapping: 0xE060 gives k = 96, so the lead is 0xAA + 1 = 0xAB and the
    // trail is 0xA1 + 2 = 0xA3.
    out[0] = static_cast<unsigned char>(0xAA + k / 94);
    out[1] = static_cast<unsigned char>(0xA1 + k % 94);
    return 2;
  }
  if (c >= 0xE234 && c < 0xE4C6) {
    int k = c - 0xE234;
    out[0] = static_cast<unsigned char>(0xF8 + k / 94);
    out[1] = static_cast<unsigned char>(0xA1 + k % 94);
    return 2;
  }
  if (c >= 0xE4C6 && c < 0xE766) {
    int k = c - 0xE4C6;
    int t = 0x40 + k % 96;
    // This skips the 0x7F hole: k = 159 gives trail 0x40 + 63 = 0x7F, which moves to 0x80, with
    // lead 0xA2.
    if (t >= 0x7F) ++t;
    if (t > 0xA0) return 0;
    out[0] = static_cast<unsigned char>(0xA1 + k / 96);
    out[1] = static_cast<unsigned char>(t);
    return 2;
  }
  std::string in(2, '\0'), g;
  in[0] = static_cast<char>(c & 0xFF);
  in[1] = static_cast<char>(c >> 8);
  // The unit is passed as little-endian bytes, and a result longer than two bytes is refused like
  // a failure.
  if (iconvAll("GBK", "UTF-16LE", in, g) && !g.empty() && g.size() <= 2) {
    std::memcpy(out, g.data(), g.size());
    return static_cast<int>(g.size());
  }
  return 0;
}

UINT effective(UINT cp) { return (cp == CP_ACP || cp == CP_OEMCP) ? 936 : cp; }

// Code pages other than 936, UTF-8 and 54936, and any input iconv rejects, give an empty vector.
std::vector<WCHAR> decode(UINT cp, const char* src, int n) {
  std::vector<WCHAR> out;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  if (cp == 936) {
    for (int i = 0; i < n;) {
      WCHAR w;
      i += decode936(s + i, n - i, w);
      out.push_back(w);
    }
    return out;
  }
  const char* from = cp == CP_UTF8 ? "UTF-8" : cp == 54936 ? "GB18030" : nullptr;
  std::string u;
  if (from && iconvAll("UTF-16LE", from, std::string(src, static_cast<size_t>(n)), u)) {
    // A trailing odd byte is dropped.
    for (size_t i = 0; i + 1 < u.size(); i += 2)
      out.push_back(static_cast<WCHAR>(static_cast<BYTE>(u[i]) | (static_cast<BYTE>(u[i + 1]) << 8)));
  }
  return out;
}

}  // namespace

extern "C" {

UINT GetACP() { return 936; }
// Every byte is judged by the code page 936 rule.
BOOL IsDBCSLeadByte(BYTE b) { return isLead936(b); }
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b) {
  UINT cp = effective(codePage);
  // Only 936 and 54936, after the default code pages are resolved, can have lead bytes; any other
  // code page answers FALSE.
  return (cp == 936 || cp == 54936) && isLead936(b);
}

LPSTR CharNextA(LPCSTR p) {
  if (!p || !*p) return const_cast<LPSTR>(p);
  // A lead byte just before the terminator steps one byte, so the pointer never passes the NUL.
  if (isLead936(static_cast<BYTE>(p[0])) && p[1]) return const_cast<LPSTR>(p + 2);
  return const_cast<LPSTR>(p + 1);
}

LPSTR CharPrevA(LPCSTR start, LPCSTR p) {
  if (!start || !p || p <= start) return const_cast<LPSTR>(start);
  // Walk from the start: a byte's role depends on what precedes it.
  LPCSTR q = start, prev = start;
  while (q < p) {
    prev = q;
    // A lead byte whose trail would lie at or past p counts alone. For start "A\x81\x40B" with p
    // at 'B', q goes 0, 1, 3, so the result is start + 1.
    q += (isLead936(static_cast<BYTE>(*q)) && q + 1 < p) ? 2 : 1;
  }
  return const_cast<LPSTR>(prev);
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR src, int srcBytes, LPWSTR dst, int dstChars) {
  if (!src || srcBytes < -1 || dstChars < 0) return 0;
  // With -1 the terminator is decoded too, so the count includes a NUL unit.
  int n = srcBytes == -1 ? static_cast<int>(std::strlen(src)) + 1 : srcBytes;
  std::vector<WCHAR> w = decode(effective(codePage), src, n);
  // A non-empty input that decodes to nothing fails; the flags are ignored.
  if (w.empty() && n > 0) return 0;
  // A dstChars of 0 asks only for the size. A buffer that is too small fails and nothing is
  // written.
  if (dstChars == 0) return static_cast<int>(w.size());
  if (static_cast<int>(w.size()) > dstChars) return 0;
  std::memcpy(dst, w.data(), w.size() * sizeof(WCHAR));
  return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcChars, LPSTR dst, int dstBytes,
                        LPCSTR defaultChar, BOOL* usedDefault) {
  if (!src || srcChars < -1 || dstBytes < 0) return 0;
  int n = srcChars;
  if (n == -1) {
    n = 0;
    while (src[n]) ++n;
    ++n;
  }
  UINT cp = effective(codePage);
  std::string out;
  if (usedDefault) *usedDefault = FALSE;
  // Only the 936 path substitutes: each unit encode936 cannot encode becomes the first byte of
  // defaultChar, or '?', and usedDefault is set.
  char dflt = defaultChar ? defaultChar[0] : '?';
  if (cp == 936) {
    for (int i = 0; i < n; ++i) {
      unsigned char b[4];
      int k = encode936(src[i], b);
      if (k == 0) {
        out.push_back(dflt);
        if (usedDefault) *usedDefault = TRUE;
      } else {
        out.append(reinterpret_cast<char*>(b), static_cast<size_t>(k));
      }
    }
  } else {
    const char* to = cp == CP_UTF8 ? "UTF-8" : cp == 54936 ? "GB18030" : nullptr;
    std::string in(reinterpret_cast<const char*>(src), static_cast<size_t>(n) * 2);
    // UTF-8 and 54936 convert in one go. A bad unit fails the whole call, and usedDefault stays
    // FALSE.
    if (!to || !iconvAll(to, "UTF-16LE", in, out)) return 0;
  }
  if (dstBytes == 0) return static_cast<int>(out.size());
  if (static_cast<int>(out.size()) > dstBytes) return 0;
  std::memcpy(dst, out.data(), out.size());
  return static_cast<int>(out.size());
}

}  // extern "C"

std::string PlatformUtf8ToCodePage(const std::string& utf8, UINT codePage) {
  UINT cp = effective(codePage);
  if (cp == CP_UTF8) return utf8;
  std::vector<WCHAR> w = decode(CP_UTF8, utf8.data(), static_cast<int>(utf8.size()));
  // Invalid or empty UTF-8 gives an empty result.
  if (w.empty()) return {};
  // The first call sizes the output and the second fills it. An unsupported code page sizes to 0
  // and so returns an empty string.
  int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::string PlatformCodePageToUtf8(const std::string& bytes, UINT codePage) {
  std::vector<WCHAR> w = decode(effective(codePage), bytes.data(), static_cast<int>(bytes.size()));
  std::string in(reinterpret_cast<const char*>(w.data()), w.size() * 2), out;
  if (!iconvAll("UTF-8", "UTF-16LE", in, out)) return {};
  return out;
}
