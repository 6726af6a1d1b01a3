#pragma once
// Code pages 936 (GBK as Windows uses it) and 54936 (GB18030), and the
// conversion calls of the platform.
#include <string>

#include "platform/windef.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_GBK 936
#define CP_GB18030 54936
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400

extern "C" {
// The system's ANSI code page is 936.
PLATFORM_API UINT GetACP();
PLATFORM_API BOOL IsDBCSLeadByte(BYTE b);
PLATFORM_API BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b);
PLATFORM_API LPSTR CharNextA(LPCSTR p);
PLATFORM_API LPSTR CharPrevA(LPCSTR start, LPCSTR p);
// Compares two zero-terminated texts of code page 936 case-blind: only
// single-byte letters fold, never the trail byte of a double-byte
// character.  0 when equal, else the sign of the first folded difference; a
// null text sorts before any other.
PLATFORM_API int lstrcmpiA(LPCSTR a, LPCSTR b);
// As the Windows calls: count -1 means up to and with the terminator; a zero
// output size asks for the size needed.  Returns the units written, 0 on failure.
// In code page 936 a lead byte and the byte after it are one character or
// one '?' (a NUL is never taken as the byte after it); every pair with a
// byte 40-FE other than 7F after its lead byte is a character, the positions
// GBK leaves open taking U+E766-U+E864 in code order.
PLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                                     int dstChars);
PLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                                     int dstBytes, LPCSTR defaultChar, BOOL* usedDefault);
}

// UTF-8 text to the bytes of a code page (936, 54936 or 65001).
PLATFORM_API std::string PlatformUtf8ToCodePage(const std::string& utf8, UINT codePage);
// Bytes of a code page to UTF-8.
PLATFORM_API std::string PlatformCodePageToUtf8(const std::string& bytes, UINT codePage);

// The length of the longest start of text (len bytes of code page 936) that
// fits in maxBytes without cutting a double-byte character in two.
PLATFORM_API size_t PlatformCutText936(const char* text, size_t len, size_t maxBytes);

// Code page 936's byte classes: a lead byte (81-FE), and a byte that can
// follow one in a two-byte character (40-7E, 80-FE).
inline bool PlatformIsGbkLeadByte(BYTE b) { return b >= 0x81 && b <= 0xFE; }
inline bool PlatformIsGbkTrailByte(BYTE b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }
