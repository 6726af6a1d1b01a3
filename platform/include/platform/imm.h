#pragma once
// The input method's context as a window reads it: the string an input
// method has just committed (the result string of WM_IME_COMPOSITION).
// Tests and a backend give a window its result string, then send it
// WM_IME_COMPOSITION with GCS_RESULTSTR.
#include <string>

#include "platform/windef.h"

struct HIMC__;
typedef HIMC__* HIMC;

#define GCS_COMPSTR 0x0008
#define GCS_RESULTSTR 0x0800

extern "C" {
// The window's input context; null for a handle of no live window.
PLATFORM_API HIMC ImmGetContext(HWND window);
PLATFORM_API BOOL ImmReleaseContext(HWND window, HIMC context);
// GCS_RESULTSTR: copies at most `size` bytes of the result string (code page
// 936, no terminator) and answers the bytes copied; with size 0 or a null
// buffer answers the string's length.  Other indexes answer 0.
PLATFORM_API LONG ImmGetCompositionStringA(HIMC context, DWORD index, LPVOID buffer, DWORD size);
}
// Sets the result string of the window's context.
PLATFORM_API void PlatformImmSetResultString(HWND window, const std::string& text);
// The number of contexts taken and not yet released (for tests).
PLATFORM_API int PlatformImmContextsInUse();
