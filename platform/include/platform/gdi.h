#pragma once
// Drawing, first part: fonts and device contexts, with the measuring calls
// that layout needs.  Nothing is drawn yet.
//
// A device context is the screen's (GetDC(NULL), released with ReleaseDC)
// or one of a device of given resolution (PlatformCreateDeviceDC, the
// printer's stand-in, freed with DeleteDC).  The screen's capabilities are
// set by tests (96 pixels per inch by default); the faces that
// EnumFontFamiliesExA lists come from a catalogue that tests replace.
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
//   every width above is scaled by MulDiv(w, X, Y); heights are not scaled
// Odd codes are a pixel wider so that a width read from a neighbouring slot
// of a table shows.  GetCharWidthA takes a code above 0xFF with a lead byte
// in a double-byte character set as that character, any other by its low
// byte.  GetTextExtentPoint32A gives the sum of the scaled widths of the
// characters of its text and tmHeight.  Turning a font (lfEscapement) does
// not change its metrics.  Glyphs arrive with painting; a backend on real
// fonts comes later behind the same interface.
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
#define TRUETYPE_FONTTYPE 0x0004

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
};

extern "C" {
// The screen DC for a null window, else a DC of the window (on the screen).
PLATFORM_API HDC GetDC(HWND window);
PLATFORM_API int ReleaseDC(HWND window, HDC dc);
// Frees a DC made by PlatformCreateDeviceDC; one from GetDC is released.
PLATFORM_API BOOL DeleteDC(HDC dc);
// HORZRES, VERTRES, BITSPIXEL, LOGPIXELSX, LOGPIXELSY; 0 for any other
// index or a DC that does not exist.
PLATFORM_API int GetDeviceCaps(HDC dc, int index);

// A font of the LOGFONT, its face cut to 31 bytes at a character boundary;
// null for a null LOGFONT or while the failure hook is on.
PLATFORM_API HFONT CreateFontIndirectA(const LOGFONTA* logFont);
// Selects a font into a DC; returns the font selected before, null when the
// DC or the object does not exist.
PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes a font.  A DC that has it selected goes back to the system font.
// FALSE for an object that does not exist; a stock object stays.
PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
// SYSTEM_FONT, the font every DC starts with; null for any other index.
PLATFORM_API HGDIOBJ GetStockObject(int index);
// Copies a font's LOGFONT (at most `size` bytes); returns the bytes copied,
// 0 when the object is no font or the buffer is null.
PLATFORM_API int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);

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

// ---- Test hooks ------------------------------------------------------------------------------------
// A DC of a device with the given capabilities (null: the screen's now).
PLATFORM_API HDC PlatformCreateDeviceDC(const PlatformDeviceCaps* caps);
// Sets the screen's capabilities; null gives back the default: 96 by 96
// pixels per inch, 1920 by 1080 pixels, 32 bits a pixel.
PLATFORM_API void PlatformSetScreenCaps(const PlatformDeviceCaps* caps);
// The next `count` font creations fail; 0 switches it off, -1 makes every
// one fail until it is switched off.
PLATFORM_API void PlatformFailFontCreation(int count);
// Number of fonts and DCs alive (stock objects and the screen not counted).
PLATFORM_API long PlatformLiveGdiObjectCount();
}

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
  int GetLogFont(LOGFONTA* logFont) const;
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  static CFont* FromHandle(HFONT font);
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
  // The font selected before, as the object that holds it (null when none does).
  CFont* SelectObject(CFont* font);
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  BOOL GetTextMetrics(LPTEXTMETRICA metrics) const { return ::GetTextMetricsA(m_hDC, metrics); }
  BOOL GetCharWidth(UINT first, UINT last, LPINT widths) const { return ::GetCharWidthA(m_hDC, first, last, widths); }
  SIZE GetTextExtent(LPCSTR text, int length) const;

  HDC m_hDC = nullptr;
};
