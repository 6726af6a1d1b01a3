#pragma once
// Drawing: fonts, device contexts, drawing objects and the drawing calls.
//
// A device context is the screen's (GetDC(NULL), released with ReleaseDC),
// a window's (GetDC(window) or BeginPaint: it draws into the window's
// surface, paint.h), a memory one (CreateCompatibleDC: it draws into the
// bitmap selected into it) or one of a device of given resolution
// (PlatformCreateDeviceDC, the printer's stand-in, freed with DeleteDC).
// The screen's and a device's DCs have no pixels: what is drawn there is
// only recorded.  The screen's capabilities are set by tests (96 pixels per
// inch by default); the faces that EnumFontFamiliesExA lists come from a
// catalogue that tests replace.
//
// The font backend is deterministic, so that layout can be checked to the
// pixel.  For a font of lfHeight L on a device of resolution X by Y
// (LOGPIXELSX, LOGPIXELSY):
//   h            = |L|, 16 when L is 0
//   tmHeight     = h, tmAscent = h - h / 4, tmDescent = h / 4, no leading
//   tmCharSet    = lfCharSet (DEFAULT_CHARSET gives GB2312_CHARSET, the
//                  system's code page 936)
//   character sets 134 (GB2312) and 136 (Big5) are double-byte: a lead byte
//   0x81-0xFE with the byte after it is one character
//   width of a single-byte code c     = h / 2 + (c & 1)
//   width of a double-byte character  = h + (trail & 1)
//   tmAveCharWidth = h / 2; tmMaxCharWidth = h + 1 in a double-byte
//                  character set, else h / 2 + 1
//   tmFirstChar 32, tmLastChar 255 (a catalogue face may give others)
//   width of a UTF-16 code unit u (the wide calls, any character set)
//                = h / 2 + (u & 1) below 0x80, else h + (u & 1)
//   every width above is scaled by MulDiv(w, X, Y); heights are not scaled
// Odd codes are a pixel wider so that a width read from a neighbouring slot
// of a table shows.  GetCharWidthA takes a code above 0xFF with a lead byte
// in a double-byte character set as that character, any other by its low
// byte.  GetTextExtentPoint32A gives the sum of the scaled widths of the
// characters of its text and tmHeight.  Turning a font (lfEscapement) does
// not change its metrics.
//
// Glyphs of the deterministic backend are boxes.  A character of width w
// (its own width above, whatever advance ExtTextOutA is given) drawn with
// its baseline origin at (gx, gy) (the origin after the text alignment is
// applied, see ExtTextOutA) covers, at escapement 0, the pixels
//   x in [gx, gx + w),  y in [gy - ascent, gy + descent)
// and at escapement 2700 (turned a quarter clockwise: the text runs
// downwards, the ascent lies to the right of the baseline)
//   x in [gx - descent, gx + ascent),  y in [gy, gy + w)
// (the pixel grid turned about the origin, which is a pixel corner).  The
// outline of that box, 1 pixel wide, is drawn in the text colour; in OPAQUE
// background mode its inside is filled with the background colour first,
// in TRANSPARENT mode the inside is left as it is.  Any other escapement
// draws as 0.  The next character starts at the origin moved by the
// advance along the text's direction (right at 0, down at 2700).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework.h"
#include "platform/windef.h"

struct HDC__;
typedef HDC__* HDC;
struct HFONT__;
typedef HFONT__* HFONT;
typedef void* HGDIOBJ;
typedef int* LPINT;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HPEN__;
typedef HPEN__* HPEN;
struct HRGN__;
typedef HRGN__* HRGN;

// ---- Fonts ---------------------------------------------------------------------------------
#define LF_FACESIZE 32

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136

#define FW_NORMAL 400
#define OUT_STROKE_PRECIS 3
#define CLIP_STROKE_PRECIS 2
#define DRAFT_QUALITY 1
#define DEFAULT_PITCH 0
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// ---- Stock objects --------------------------------------------------------------------------
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13

#pragma pack(push, 1)
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;  // tenths of a degree; 2700 turns a font for vertical lines
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];  // code page 936, at most 31 bytes and a zero
};
#pragma pack(pop)
static_assert(sizeof(LOGFONTA) == 60, "a LOGFONT is 60 bytes");
typedef LOGFONTA LOGFONT;
typedef LOGFONTA* LPLOGFONTA;

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
typedef TEXTMETRICA TEXTMETRIC;
typedef TEXTMETRICA* LPTEXTMETRICA;

// What EnumFontFamiliesExA hands its callback as the LOGFONT.
struct ENUMLOGFONTEXA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[64];
  BYTE elfStyle[32];
  BYTE elfScript[32];
};

// Called once for each face and character set found; the LOGFONT points at
// an ENUMLOGFONTEXA, the metrics are those of the face at its enumerated
// height on the DC.  Answering 0 stops the enumeration.
typedef int (*FONTENUMPROCA)(const LOGFONTA* logFont, const TEXTMETRICA* metrics, DWORD fontType, LPARAM data);

// ---- Device capabilities ----------------------------------------------------------------------
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// ---- System colours (GetSysColor) ----------------------------------------------------------
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define PLATFORM_SYSCOLOR_COUNT 25

#define CLR_INVALID 0xFFFFFFFF

// ---- Pens, brushes, modes ----------------------------------------------------------------------
#define PS_SOLID 0
#define PS_NULL 5
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Text alignment: one of TA_LEFT, TA_RIGHT, TA_CENTER with one of TA_TOP,
// TA_BOTTOM, TA_BASELINE.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define GDI_ERROR 0xFFFFFFFF

// ExtTextOutA options.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// Map modes: MM_TEXT (one logical unit is one pixel) and MM_ANISOTROPIC
// (below, with the mapping calls).
#define MM_TEXT 1

// What clipping and region calls answer.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

// ---- Raster operations ------------------------------------------------------------------------
// A ternary raster operation: bits 16-23 are the operation's truth table.
// Bit (P << 2 | S << 1 | D) of that byte is the result for a pattern bit P
// (the destination's selected brush), a source bit S and a destination
// bit D; every bit of a pixel is computed so.  The low word is ignored.
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// ---- Bitmaps and DIBs ---------------------------------------------------------------------------
#define BI_RGB 0
#define DIB_RGB_COLORS 0

// What GetObjectA gives for a bitmap.  bmWidthBytes is the bytes of a row
// padded to an even count; bmBits is always null.
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: rows bottom-up; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "a BITMAPINFOHEADER is 40 bytes");

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];  // the colour table of a 1-bit DIB has two entries
};
typedef BITMAPINFO* LPBITMAPINFO;

// What GetObjectA gives for a brush and a pen.
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  uintptr_t lbHatch;
};
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;  // x is the width
  COLORREF lopnColor;
};

// What a device context reports through GetDeviceCaps.
struct PlatformDeviceCaps {
  int logPixelsX;
  int logPixelsY;
  int horzRes;
  int vertRes;
  int bitsPixel;
};

// One face of the font catalogue.
struct PlatformFontFace {
  std::string face;            // code page 936 bytes, at most 31
  std::vector<BYTE> charsets;  // in the order they are enumerated
  BYTE pitchAndFamily;
  BYTE firstChar;  // tmFirstChar and tmLastChar of its fonts
  BYTE lastChar;
  DWORD fontType = TRUETYPE_FONTTYPE;  // what EnumFontFamiliesExA reports it as
};

extern "C" {
// The screen DC for a null window, else a DC that draws into the window's
// surface, unclipped within its client area; null for a window that does
// not exist.
PLATFORM_API HDC GetDC(HWND window);
PLATFORM_API int ReleaseDC(HWND window, HDC dc);
// A memory DC with the capabilities of `dc` (the screen's for null) and a
// 1 by 1 one-bit bitmap selected; null when `dc` does not exist.
PLATFORM_API HDC CreateCompatibleDC(HDC dc);
// Frees a DC made by CreateCompatibleDC or PlatformCreateDeviceDC; one from
// GetDC is released.  The objects selected into it stay.
PLATFORM_API BOOL DeleteDC(HDC dc);
// HORZRES, VERTRES, BITSPIXEL, LOGPIXELSX, LOGPIXELSY; 0 for any other
// index or a DC that does not exist.
PLATFORM_API int GetDeviceCaps(HDC dc, int index);

// A font of the LOGFONT, its face cut to 31 bytes at a character boundary;
// null for a null LOGFONT or while the failure hook is on.
PLATFORM_API HFONT CreateFontIndirectA(const LOGFONTA* logFont);
// The font of a LOGFONT made of the arguments, in its field order (a null
// face is the empty one).
PLATFORM_API HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                               DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                               DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face);
// Selects a font, brush, pen or bitmap into a DC; returns the object of its
// kind selected before, null when the DC or the object does not exist.  A
// bitmap goes only into a memory DC, and into one at a time (the stock 1 by
// 1 bitmap into any number).  A region is copied as the DC's clip
// (SelectClipRgn) and answers SIMPLEREGION, COMPLEXREGION or NULLREGION
// cast to a handle.
PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes a font, brush, pen, bitmap or region.  A DC that has the font,
// brush or pen selected goes back to its stock one (the system font, the
// white brush, the black pen); a bitmap selected into a DC is not deleted
// (FALSE).  FALSE for an object that does not exist; a stock object stays.
PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
// SYSTEM_FONT, the font every DC starts with; WHITE_BRUSH, LTGRAY_BRUSH,
// GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN,
// NULL_PEN; null for any other index.
PLATFORM_API HGDIOBJ GetStockObject(int index);
// Copies an object's description, at most `size` bytes: a font's LOGFONTA,
// a bitmap's BITMAP, a brush's LOGBRUSH, a pen's LOGPEN.  Returns the bytes
// copied; with a null buffer the size it would copy; 0 for a region or an
// object that does not exist.
PLATFORM_API int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);

// ---- Drawing objects ----
// A bitmap of the depth of the DC's device (32 bits a pixel on the default
// screen; 16, 8 or 1 when the caps say so), every pixel black.  Null when
// the DC does not exist, a size is 0 or negative, or the pixels would take
// more than 256 MB.  A memory DC gives a bitmap of the depth of its
// selected bitmap.
PLATFORM_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
// PS_SOLID of `width` pixels (0 counts as 1) or PS_NULL, which draws
// nothing; null for any other style.
PLATFORM_API HPEN CreatePen(int style, int width, COLORREF color);
// The system colour (a COLORREF); tests set them (PlatformSetSysColor).
// 0 for an index out of range.
PLATFORM_API DWORD GetSysColor(int index);
// A bitmap resource that the module registered (PlatformRegisterBitmapResource)
// under the number `name` (MAKEINTRESOURCEA); each call makes a new bitmap
// (deleted with DeleteObject).  Null when there is none.
PLATFORM_API HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);

// ---- State of a DC (each answers the value it had before) ----
// Colours and modes; CLR_INVALID, 0 or GDI_ERROR for a DC that does not
// exist.  A DC starts with black text on white, OPAQUE, TA_TOP | TA_LEFT.
PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF color);
PLATFORM_API COLORREF GetTextColor(HDC dc);
PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF color);
PLATFORM_API COLORREF GetBkColor(HDC dc);
// TRANSPARENT or OPAQUE; 0 (nothing changed) for any other mode.
PLATFORM_API int SetBkMode(HDC dc, int mode);
PLATFORM_API int GetBkMode(HDC dc);
PLATFORM_API UINT SetTextAlign(HDC dc, UINT align);
PLATFORM_API UINT GetTextAlign(HDC dc);
// MM_TEXT or MM_ANISOTROPIC; 0 for any other mode.  Drawing calls take
// their coordinates as device coordinates whatever the mapping.
PLATFORM_API int SetMapMode(HDC dc, int mode);
PLATFORM_API int GetMapMode(HDC dc);
// The current position (MoveToEx, LineTo).
PLATFORM_API BOOL GetCurrentPositionEx(HDC dc, LPPOINT point);
// Pushes the DC's state (objects, colours, modes, alignment, position,
// clip); returns its level (1 for the first), 0 for no DC.
PLATFORM_API int SaveDC(HDC dc);
// Pops back to the state saved at `level` (a negative level counts back
// from the last: -1 is the last saved), dropping the later ones.  FALSE for
// a level that was not saved.
PLATFORM_API BOOL RestoreDC(HDC dc, int level);

// ---- Clipping ----
// A DC draws only inside its clip: the surface, cut by a window DC's paint
// region (BeginPaint) and by the DC's own clip.  These answer NULLREGION,
// SIMPLEREGION (one rectangle), COMPLEXREGION or ERROR.
// Cuts the DC's own clip (none: the whole surface) to the rectangle.
PLATFORM_API int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// Makes a copy of the region the DC's own clip; a null region removes it.
PLATFORM_API int SelectClipRgn(HDC dc, HRGN region);
// The smallest rectangle around what the DC may draw in now.
PLATFORM_API int GetClipBox(HDC dc, LPRECT rect);

// ---- Drawing (FALSE or 0 for a DC that does not exist) ----
// Fills left <= x < right, top <= y < bottom with the brush (a system colour
// index + 1 in place of a handle stands for that colour).
PLATFORM_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Lines with the selected pen: from the current position to (x, y), the end
// pixel not drawn; the position moves there.  A pen of width w covers, for
// each pixel (px, py) of the 1-pixel line, the square px - w / 2 ..
// px - w / 2 + w - 1 by py - w / 2 .. py - w / 2 + w - 1.
PLATFORM_API BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
PLATFORM_API BOOL LineTo(HDC dc, int x, int y);
// Lines through the points, as LineTo draws them; the current position is
// neither used nor moved.  FALSE for fewer than 2 points.
PLATFORM_API BOOL Polyline(HDC dc, const POINT* points, int count);
// Draws `count` bytes of text (code page of the selected font's character
// set) with the glyphs of the font backend (boxes, see the top of this
// header), the first character at (x, y) placed by the text alignment:
// TA_TOP puts the top of the characters' cells there (the baseline `ascent`
// below it), TA_BASELINE the baseline, TA_BOTTOM the bottom (the baseline
// `descent` above it); TA_LEFT starts there, TA_RIGHT ends there and
// TA_CENTER centres the text there (over the sum of the advances).  At
// escapement 2700 "below" means to the left and "along" means downwards.
// `dx` gives the advance after each byte (a double-byte character advances
// by the sum of its two entries; the view gives its trail byte 0); without
// it each character advances by its own width.  ETO_OPAQUE first fills
// `rect` with the background colour; ETO_CLIPPED keeps the glyphs inside
// `rect`.  FALSE for a negative count or text missing.
PLATFORM_API BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                              const INT* dx);
// The same for UTF-16 code units, each drawn as one character by its code
// point (`dx` one advance a unit).  A unit the font lacks (a lone surrogate
// always) draws the font's fallback: the box of the deterministic backend,
// a real font's hollow box.
PLATFORM_API BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                              const INT* dx);
// A rectangle from (left, top) to (right, bottom), the right and bottom
// edges outside it: its inside filled with the selected brush (none for a
// null brush), then its outline drawn with the selected pen along the
// outermost pixels.
PLATFORM_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// Copies (x1, y1, cx, cy) of the source DC's bitmap or surface to (x, y) of
// the destination, combined by the raster operation (above) with the
// destination's pixels and its brush.  An operation that needs no source
// takes a null source DC.  A destination pixel whose source pixel lies
// outside the source, or that lies outside the destination or its clip,
// stays as it is.  Between depths: a one-bit source's 0 pixels become the
// destination's text colour and its 1 pixels its background colour; a
// colour source drawn into a one-bit bitmap gives 1 where it equals the
// source's background colour, else 0.
PLATFORM_API BOOL BitBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int x1, int y1, DWORD rop);
// As BitBlt, the source rectangle (x1, y1, cx1, cy1) stretched to the
// destination's (x, y, cx, cy): the destination pixel i (of |cx|) takes the
// source pixel (2i + 1) * |cx1| / (2 |cx|), mirrored when the two widths'
// signs differ; the same for rows.
PLATFORM_API BOOL StretchBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int x1, int y1, int cx1, int cy1,
                             DWORD rop);
// Rows of a bitmap as a DIB.  The header's biBitCount 0 fills only the
// header: the bitmap's size (a positive height), 1 plane, its bits a pixel,
// BI_RGB, biSizeImage the rows' bytes; the answer is then the bitmap's
// height.  Otherwise rows of biBitCount 1 (the colour table, two entries,
// black and white, is filled in; a pixel is 1 when it is white), 16 (5-5-5,
// the high bit 0, the low 5 bits blue; each channel's high 5 bits), 24 or
// 32 (blue, green, red, 0), each padded to 4 bytes: `lines` rows from scan
// line `start` (counted from the bottom row when biHeight is positive, from
// the top when it is negative) go to `bits`, and the header's width, height
// and biSizeImage become the bitmap's.  With null bits only the header is
// filled.  The answer is the rows copied (the height with null bits); 0 for
// a DC or bitmap that does not exist, another bit count or compression.
PLATFORM_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info,
                           UINT usage);
// Copies a DIB's pixels (not stretched, no raster operation) to the DC:
// the DIB's rectangle of `width` by `height` with its lower left corner at
// (xSrc, ySrc) counted from the bottom row (for a top-down DIB: its upper
// left corner, counted from the top) goes to (x, y).  `bits` holds `lines`
// rows from scan line `startScan`; rows of the rectangle outside them are
// not drawn.  1 (with its two colours), 16 (5-5-5), 24 and 32 bits; the
// answer is the rows drawn, 0 for a bad header or usage.
PLATFORM_API int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc,
                                   UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

// Lists the catalogue's faces that match the LOGFONT: its face (compared
// case-blind over code page 936 characters; an empty face matches every
// face; one leading at sign asks for the face turned for vertical lines, and
// the at sign is kept in what is listed) and its character set
// (DEFAULT_CHARSET matches every set of the face).  The enumerated LOGFONT
// has lfHeight 16, lfWeight FW_NORMAL, OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS,
// DRAFT_QUALITY, the face's pitch and family and its name as the catalogue
// spells it, zero elsewhere.  Returns the callback's last answer, 1 when
// nothing was listed.
PLATFORM_API int EnumFontFamiliesExA(HDC dc, LPLOGFONTA logFont, FONTENUMPROCA proc, LPARAM data, DWORD flags);

// Measuring with the font selected into the DC; FALSE when the DC does not
// exist or an argument is missing.
PLATFORM_API BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
PLATFORM_API BOOL GetCharWidthA(HDC dc, UINT first, UINT last, LPINT widths);
PLATFORM_API BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
// The sum of the code units' widths and tmHeight.
PLATFORM_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size);

// ---- Test hooks ------------------------------------------------------------------------------------
// A DC of a device with the given capabilities (null: the screen's now).
PLATFORM_API HDC PlatformCreateDeviceDC(const PlatformDeviceCaps* caps);
// Sets the screen's capabilities; null gives back the default: 96 by 96
// pixels per inch, 1920 by 1080 pixels, 32 bits a pixel.
PLATFORM_API void PlatformSetScreenCaps(const PlatformDeviceCaps* caps);
// The next `count` font creations fail; 0 switches it off, -1 makes every
// one fail until it is switched off.
PLATFORM_API void PlatformFailFontCreation(int count);
// Number of fonts, brushes, pens, bitmaps, regions and DCs alive (stock
// objects and the screen's DCs not counted).
PLATFORM_API long PlatformLiveGdiObjectCount();
// Sets a system colour; PlatformResetSysColors gives back the defaults
// (COLOR_WINDOW white, COLOR_WINDOWTEXT black, COLOR_HIGHLIGHT
// RGB(0, 120, 215), COLOR_HIGHLIGHTTEXT white, COLOR_BTNFACE
// RGB(240, 240, 240), ...).
PLATFORM_API void PlatformSetSysColor(int index, COLORREF color);
PLATFORM_API void PlatformResetSysColors();
// Registers a bitmap resource of a module under a number, for LoadBitmapA:
// `rows` holds `height` rows top-down, each of `width` pixels padded to a
// multiple of 4 bytes; 1 bit a pixel (the high bit first, 1 white and 0
// black) or 32 (blue, green, red, unused).  The same number again replaces
// it.  FALSE for a size of 0 or less, another depth or no rows.
PLATFORM_API BOOL PlatformRegisterBitmapResource(HINSTANCE module, UINT id, int width, int height, int bitsPerPixel,
                                                 const void* rows);
// Writes a bitmap's pixels into a PNG file (8-bit RGB, stored blocks),
// through a safe save; FALSE, and no file, when the bitmap does not exist or
// the file cannot be written.
PLATFORM_API BOOL PlatformWriteBitmapPng(HBITMAP bitmap, LPCSTR path);
}

// ---- Pictures written as character maps ----
// A small picture (a button's image) as a person reads it in the source:
// rows of characters, one a pixel, each a colour of this palette:
//   '.' face RGB(192, 192, 192)   'g' shadow RGB(128, 128, 128)
//   'l' light RGB(223, 223, 223)  'k' black       'w' white
//   'r' red RGB(224, 0, 0)        'b' navy RGB(0, 0, 128)
//   'B' blue RGB(0, 0, 255)       'c' sky RGB(128, 224, 255)
//   'y' yellow RGB(255, 255, 0)   'W' cream RGB(255, 255, 192)
//   'o' ochre RGB(192, 160, 0)    'G' green RGB(0, 192, 0)
// The three greys are those LoadImageA's LR_LOADMAP3DCOLORS turns into the
// system's button colours, so a picture's face is the bar's own.
// The colour of a palette character; CLR_INVALID for any other.
PLATFORM_API COLORREF PlatformPictureColor(char key);
// `count` pictures of `width` by `height` side by side from the left in the
// rows of a bitmap `stripWidth` pixels wide (0: count * width) and `height`
// high, 32 bits a pixel top-down as PlatformRegisterBitmapResource takes
// them; what the pictures leave is face.  A picture is `height` rows of
// `width` characters; rows after those are not read (a bar of lower buttons
// takes the top rows of taller pictures).  Empty when a size is below 1 or
// above 32767, the strip is narrower than the pictures, or a picture is
// null, has a row of another length or a character of no colour.
PLATFORM_API std::vector<DWORD> PlatformPictureRows(const char* const* const* pictures, int count, int width,
                                                    int height, int stripWidth = 0);
// Registers the pictures' rows as bitmap resource `id` of the module; FALSE,
// with nothing registered, when PlatformPictureRows gives none.
PLATFORM_API BOOL PlatformRegisterPictureResource(HINSTANCE module, UINT id, const char* const* const* pictures,
                                                  int count, int width, int height, int stripWidth = 0);

// Pixels as a test reads them: COLORREF values, rows top-down.  A window's
// pixels that nothing has painted since they appeared read as
// PLATFORM_UNPAINTED_PIXEL, which no COLORREF equals.
#define PLATFORM_UNPAINTED_PIXEL 0xFFFF00FFu
struct PlatformPixels {
  int width = 0;
  int height = 0;
  int bitsPixel = 0;  // the bitmap's depth (a window's surface: 32)
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};
// A bitmap's pixels (a 16-bit one's 5-bit channels widened by repeating
// their high bits: c << 3 | c >> 2; a one-bit one's black and white).
// Empty for a bitmap that does not exist.
PLATFORM_API PlatformPixels PlatformGetBitmapPixels(HBITMAP bitmap);

// Replaces the catalogue that EnumFontFamiliesExA lists.
PLATFORM_API void PlatformSetFontCatalogue(const std::vector<PlatformFontFace>& faces);
// Gives back the default catalogue: the faces the text view asks for.
PLATFORM_API void PlatformResetFontCatalogue();
PLATFORM_API std::vector<PlatformFontFace> PlatformGetFontCatalogue();

// The record of fonts made and measuring calls, kept while recording is on.
enum PlatformGdiCallKind {
  PLATFORM_GDI_CREATEFONT = 1,  // CreateFontIndirectA (failed: set when refused)
  PLATFORM_GDI_TEXTMETRICS,     // GetTextMetricsA
  PLATFORM_GDI_CHARWIDTH,       // GetCharWidthA over first .. last
  PLATFORM_GDI_TEXTEXTENT,      // GetTextExtentPoint32A of text
};
struct PlatformGdiCall {
  int kind;
  LOGFONTA font;   // the font made, or the one selected into the DC
  int logPixelsX;  // the DC's resolution (0 for a creation)
  int logPixelsY;
  UINT first;
  UINT last;
  std::string text;
  BOOL failed;
};
// Starts (clearing the record) or stops recording.
PLATFORM_API void PlatformRecordGdiCalls(BOOL on);
PLATFORM_API std::vector<PlatformGdiCall> PlatformGdiCalls();
PLATFORM_API void PlatformClearGdiCalls();

// The record of drawing and window calls, kept while recording is on (a
// second record beside the one above, which keeps fonts and measuring).
enum PlatformDrawCallKind {
  // Drawing calls, with the DC's state at the call.
  PLATFORM_DRAW_FILLRECT = 1,     // rect, brushColor (nullBrush)
  PLATFORM_DRAW_EXTTEXTOUT,       // x, y, flags (options), rect (hasRect), text, advances, font
  PLATFORM_DRAW_MOVETO,           // x, y
  PLATFORM_DRAW_LINETO,           // points: from, to
  PLATFORM_DRAW_POLYLINE,         // points
  PLATFORM_DRAW_BITBLT,           // x, y, cx, cy, sourceDc, srcX, srcY, rop
  PLATFORM_DRAW_STRETCHBLT,       // x, y, cx, cy, sourceDc, srcX, srcY, srcCx, srcCy, rop
  PLATFORM_DRAW_GETDIBITS,        // bitmap, srcY (start), srcCy (lines), the header asked (bitCount, dibWidth, dibHeight)
  PLATFORM_DRAW_SETDIBITSTODEVICE,  // x, y, cx, cy, srcX, srcY, srcCx (startScan), srcCy (lines), the header
  PLATFORM_DRAW_EXTTEXTOUTW,      // as PLATFORM_DRAW_EXTTEXTOUT, the units in wideText
  PLATFORM_DRAW_RECTANGLE,        // rect (as given), pen and brush
  // Window calls (dcKind PLATFORM_DC_NONE unless said).
  PLATFORM_DRAW_INVALIDATE = 100,  // rect (hasRect FALSE: the whole client), flags (erase)
  PLATFORM_DRAW_VALIDATE,          // rect (hasRect FALSE: the whole client)
  PLATFORM_DRAW_SCROLLWINDOW,      // x, y (dx, dy), rect (hasRect), clip (hasClip)
  PLATFORM_DRAW_BEGINPAINT,        // rect (rcPaint), flags (fErase), dc, dcKind window
  PLATFORM_DRAW_ENDPAINT,          // dc
  PLATFORM_DRAW_CREATECARET,       // cx, cy, flags (1: grey), bitmap
  PLATFORM_DRAW_SETCARETPOS,       // x, y
  PLATFORM_DRAW_SHOWCARET,
  PLATFORM_DRAW_HIDECARET,
  PLATFORM_DRAW_DESTROYCARET,
  // Calls recorded on printer DCs only (print.h); `result` is the answer.
  PLATFORM_DRAW_STARTDOC = 200,  // text (the job's name)
  PLATFORM_DRAW_STARTPAGE,
  PLATFORM_DRAW_ENDPAGE,
  PLATFORM_DRAW_ENDDOC,
  PLATFORM_DRAW_ABORTDOC,
  PLATFORM_DRAW_GETDEVICECAPS,   // flags (the index)
  PLATFORM_DRAW_DPTOLP,          // points (as converted)
  PLATFORM_DRAW_SAVEDC,
  PLATFORM_DRAW_RESTOREDC,       // x (the level)
  PLATFORM_DRAW_INTERSECTCLIP,   // rect
  PLATFORM_DRAW_SELECTCLIPRGN,   // hasRect FALSE for a null region, else rect (the region's bounds)
  PLATFORM_DRAW_RECTVISIBLE,     // rect
};
enum PlatformDcKind {
  PLATFORM_DC_NONE = 0,
  PLATFORM_DC_SCREEN,  // GetDC(NULL)
  PLATFORM_DC_WINDOW,  // GetDC(window), BeginPaint
  PLATFORM_DC_MEMORY,  // CreateCompatibleDC
  PLATFORM_DC_DEVICE,  // PlatformCreateDeviceDC
  PLATFORM_DC_PRINTER,  // PlatformCreatePrinterDC (print.h)
};
struct PlatformDrawCall {
  int kind = 0;
  int dcKind = PLATFORM_DC_NONE;
  HDC dc = nullptr;
  HWND window = nullptr;  // a window call's window; a window DC's window
  int x = 0, y = 0;
  int cx = 0, cy = 0;
  HDC sourceDc = nullptr;
  int sourceDcKind = PLATFORM_DC_NONE;
  int srcX = 0, srcY = 0, srcCx = 0, srcCy = 0;
  BOOL hasRect = FALSE;
  RECT rect{0, 0, 0, 0};
  BOOL hasClip = FALSE;
  RECT clip{0, 0, 0, 0};
  UINT flags = 0;
  DWORD rop = 0;
  std::string text;           // ExtTextOutA's bytes
  std::vector<WCHAR> wideText;  // ExtTextOutW's code units
  std::vector<INT> advances;  // its advances, one per byte (empty without dx)
  std::vector<POINT> points;
  HBITMAP bitmap = nullptr;   // GetDIBits' bitmap, a memory DC's selected one, a caret's
  int bitCount = 0;           // a DIB call's header
  LONG dibWidth = 0, dibHeight = 0;
  // The DC's state at a drawing call.
  LOGFONTA font{};
  COLORREF textColor = 0, bkColor = 0;
  int bkMode = 0;
  UINT textAlign = 0;
  COLORREF brushColor = 0;
  BOOL nullBrush = FALSE;
  COLORREF penColor = 0;
  int penWidth = 0;
  int penStyle = 0;
  RECT clipBox{0, 0, 0, 0};  // GetClipBox's rectangle
  int result = 0;            // what the call answered
};
// Starts (clearing the record) or stops recording.
PLATFORM_API void PlatformRecordDrawCalls(BOOL on);
PLATFORM_API std::vector<PlatformDrawCall> PlatformDrawCalls();
PLATFORM_API void PlatformClearDrawCalls();

// ---- Framework classes -----------------------------------------------------------------------------

// A drawing object: owns its handle and deletes it when destroyed.
class PLATFORM_API CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)

 public:
  CGdiObject() = default;
  ~CGdiObject() override;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  // Takes a handle; FALSE when one is held already or the handle is null.
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  // The object that holds the handle, or null.
  static CGdiObject* FromHandle(HGDIOBJ object);

  HGDIOBJ m_hObject = nullptr;
};

class PLATFORM_API CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)

 public:
  CFont() = default;
  BOOL CreateFontIndirect(const LOGFONTA* logFont);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCSTR face) {
    return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                outPrecision, clipPrecision, quality, pitchAndFamily, face));
  }
  int GetLogFont(LOGFONTA* logFont) const;
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  static CFont* FromHandle(HFONT font);
};

class PLATFORM_API CBrush : public CGdiObject {
  DECLARE_DYNAMIC(CBrush)

 public:
  CBrush() = default;
  // A solid brush of the colour (no handle when it cannot be made).
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  static CBrush* FromHandle(HBRUSH brush);
};

class PLATFORM_API CPen : public CGdiObject {
  DECLARE_DYNAMIC(CPen)

 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  static CPen* FromHandle(HPEN pen);
};

class CDC;

class PLATFORM_API CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)

 public:
  CBitmap() = default;
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  // The module's bitmap resource of that number.
  BOOL LoadBitmap(HINSTANCE module, UINT id) {
    return Attach(::LoadBitmapA(module, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(id)))));
  }
  int GetBitmap(BITMAP* bitmap) const {
    return ::GetObjectA(m_hObject, static_cast<int>(sizeof(BITMAP)), bitmap);
  }
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  static CBitmap* FromHandle(HBITMAP bitmap);
};

// A device context.  Destroying it deletes (or releases) the DC it holds.
class PLATFORM_API CDC : public CObject {
  DECLARE_DYNAMIC(CDC)

 public:
  CDC() = default;
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }
  BOOL Attach(HDC dc);
  HDC Detach();
  // A DC of a device of the given capabilities (the printer's stand-in).
  BOOL CreateDeviceDC(const PlatformDeviceCaps& caps);
  BOOL DeleteDC();

  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
  // A memory DC compatible with `dc` (null: the screen).
  BOOL CreateCompatibleDC(CDC* dc);

  // The object selected before, as the object that holds it (null when none does).
  CFont* SelectObject(CFont* font);
  CBrush* SelectObject(CBrush* brush);
  CPen* SelectObject(CPen* pen);
  CBitmap* SelectObject(CBitmap* bitmap);
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  HGDIOBJ SelectStockObject(int index) { return ::SelectObject(m_hDC, ::GetStockObject(index)); }

  COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
  int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
  int GetMapMode() const { return ::GetMapMode(m_hDC); }
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int level) { return ::RestoreDC(m_hDC, level); }

  int IntersectClipRect(int left, int top, int right, int bottom) {
    return ::IntersectClipRect(m_hDC, left, top, right, bottom);
  }
  int IntersectClipRect(LPCRECT rect) { return ::IntersectClipRect(m_hDC, rect->left, rect->top, rect->right, rect->bottom); }
  int SelectClipRgn(HRGN region) { return ::SelectClipRgn(m_hDC, region); }
  int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }

  void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
  // The position before.
  POINT MoveTo(int x, int y);
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCSTR text, UINT count, const INT* dx) {
    return ::ExtTextOutA(m_hDC, x, y, options, rect, text, count, dx);
  }
  // Code units at (x, y) as the text alignment places them.
  BOOL TextOutW(int x, int y, LPCWSTR text, int count) {
    return count >= 0 && ::ExtTextOutW(m_hDC, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
  }
  BOOL Rectangle(int left, int top, int right, int bottom) { return ::Rectangle(m_hDC, left, top, right, bottom); }
  BOOL Rectangle(LPCRECT rect) { return ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom); }
  BOOL BitBlt(int x, int y, int cx, int cy, CDC* source, int x1, int y1, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, cx, cy, source ? source->m_hDC : nullptr, x1, y1, rop);
  }
  BOOL StretchBlt(int x, int y, int cx, int cy, CDC* source, int x1, int y1, int cx1, int cy1, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, cx, cy, source ? source->m_hDC : nullptr, x1, y1, cx1, cy1, rop);
  }
  BOOL GetTextMetrics(LPTEXTMETRICA metrics) const { return ::GetTextMetricsA(m_hDC, metrics); }
  BOOL GetCharWidth(UINT first, UINT last, LPINT widths) const { return ::GetCharWidthA(m_hDC, first, last, widths); }
  SIZE GetTextExtent(LPCSTR text, int length) const;
  SIZE GetTextExtentW(LPCWSTR text, int length) const;

  HDC m_hDC = nullptr;
};

// ---- Device-dependent bitmaps, the window of a DC, mapping modes ---------------------------
// A bitmap made by CreateBitmap keeps its rows as given, at any of 1, 4, 8,
// 16, 24 and 32 bits a pixel, in one plane.  GetBitmapBits gives the rows
// of any bitmap (the drawing layer's too) top row first, each padded to an
// even count of bytes (BITMAP's bmWidthBytes): at 32 bits a pixel blue,
// green, red and 0; at 16 bits 5-5-5 with the low 5 bits blue, little-endian;
// at 1 bit the high bit first.
//
// Mapping: a DC maps logical points to device points as
//   device = (logical - window origin) * viewport extent / window extent
//            + viewport origin
// with MulDiv's rounding.  In MM_TEXT (where every DC starts) both extents
// are (1, 1) and setting them does nothing; MM_ANISOTROPIC takes them as
// set.  Origins start at (0, 0) and count in both modes.
#define MM_ANISOTROPIC 8

extern "C" {
// A bitmap of `width` by `height` pixels (1 or more each), 1 plane, 1, 4, 8,
// 16, 24 or 32 bits a pixel, its rows from `bits` (each padded to an even
// count of bytes; null: all zero).  Null for any other size or depth, or
// pixels of more than 256 MB.
PLATFORM_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// The same from a description of type 0 whose bmBits (null: all zero) holds
// the rows, bmWidthBytes apart (at least the bytes of a row).
PLATFORM_API HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// Copies up to `bytes` bytes of the bitmap's rows to `bits`; returns the
// bytes copied, 0 for a bitmap that does not exist or a null buffer.
PLATFORM_API LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits);

// The window whose DC this is (GetDC(window), BeginPaint); null for the
// screen's, a memory DC, a device's or a DC that does not exist.
PLATFORM_API HWND WindowFromDC(HDC dc);

// Origins and extents; each answers FALSE for a DC that does not exist and
// gives the value before in `old` when it is not null.  An extent of 0 is
// refused (FALSE).
PLATFORM_API BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);
PLATFORM_API BOOL GetWindowOrgEx(HDC dc, LPPOINT origin);
PLATFORM_API BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
PLATFORM_API BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
PLATFORM_API BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old);
PLATFORM_API BOOL GetWindowExtEx(HDC dc, SIZE* extent);
PLATFORM_API BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old);
PLATFORM_API BOOL GetViewportExtEx(HDC dc, SIZE* extent);
// Converts `count` points in place, device to logical or logical to device;
// FALSE for a DC that does not exist, null points or a negative count.
PLATFORM_API BOOL DPtoLP(HDC dc, LPPOINT points, int count);
PLATFORM_API BOOL LPtoDP(HDC dc, LPPOINT points, int count);
}
