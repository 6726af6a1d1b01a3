#pragma once
// What the drawing sources share inside the library: the objects behind the
// handles, the device contexts, the windows' surfaces and update regions,
// the caret and the records, all under one lock.  Handles are numbers that
// are never reused, so a stale handle never names a newer object.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/region.h"
#include "surface.h"

// The windows whose pixels the state keeps (wnd.h).
class CWnd;

namespace platform_gdi {

struct FontObject {
  LOGFONTA logFont;
  bool stock;
};

struct BrushObject {
  COLORREF color;
  bool null;  // NULL_BRUSH: paints nothing
  bool stock;
};

struct PenObject {
  int style;  // PS_SOLID or PS_NULL
  int width;
  COLORREF color;
  bool stock;
};

struct BitmapObject {
  Surface surface;  // the pixels as stored at the bitmap's depth
  int bitsPixel;
  uintptr_t selectedIn;  // the memory DC it is selected into, or 0
  bool stock;            // the 1 by 1 bitmap every memory DC starts with
  // The rows a bitmap was made with (CreateBitmap), each padded to an even
  // count of bytes; given back as they are while the pixels still show them.
  std::vector<BYTE> keptRows;
};

struct RegionObject {
  RectList rects;              // a rectangle region, or a polygon's pixels once asked for
  bool polygon = false;        // else the rectangles are the region
  bool rasterised = false;     // `rects` holds the polygon's pixels
  std::vector<POINT> points;   // a polygon's corners
  int mode = ALTERNATE;
};

// What SaveDC keeps.
struct DcState {
  uintptr_t font = 0;
  uintptr_t brush = 0;
  uintptr_t pen = 0;
  uintptr_t bitmap = 0;  // a memory DC's
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT align = TA_TOP | TA_LEFT;
  int mapMode = MM_TEXT;
  // The mapping of logical to device points (see gdi.h).
  POINT windowOrg{0, 0};
  POINT viewportOrg{0, 0};
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  POINT position{0, 0};
  bool hasClip = false;  // the DC's own clip; none: the whole surface
  RectList clip;
};

// A printer DC's own part (print.cpp).
struct PrinterPart {
  std::string name;
  SIZE paper{0, 0};
  POINT offset{0, 0};  // the printable part's corner on the paper
  int job = 0;         // the job running, 0 for none
  bool inPage = false;
  bool preview = false;  // pages for a preview: no job
  Surface page;          // the page being drawn
};

struct DcObject {
  int kind;                  // PlatformDcKind
  PlatformDeviceCaps caps;   // a memory or device DC's (screen and window DCs follow the screen's)
  HWND window = nullptr;     // a window DC's window
  bool painting = false;     // made by BeginPaint: clipped to `paintClip`
  RectList paintClip;
  DcState state;
  std::vector<DcState> saved;
  std::shared_ptr<PrinterPart> printer;  // a printer DC's
};

// A window's pixels and the part of them waiting to be painted.
struct WindowPaint {
  uint64_t order;  // windows are painted in the order they were made
  Surface surface;
  RectList update;
  bool erase = false;
  // The parts drawn since a display last showed the window (its window DCs'
  // clips when they were released, what a scroll moved).
  RectList drawn;
};

struct Caret {
  bool exists = false;
  HWND owner = nullptr;
  int width = 0;
  int height = 0;
  HBITMAP bitmap = nullptr;
  int hideCount = 0;
  POINT position{0, 0};
};

struct BitmapResource {
  int width;
  int height;
  int bitsPixel;
  std::vector<BYTE> rows;  // top-down, each padded to 4 bytes
};

struct GdiState {
  std::mutex lock;
  uintptr_t nextHandle = 0x4000;
  std::map<uintptr_t, FontObject> fonts;
  std::map<uintptr_t, BrushObject> brushes;
  std::map<uintptr_t, PenObject> pens;
  std::map<uintptr_t, BitmapObject> bitmaps;
  std::map<uintptr_t, RegionObject> regions;
  std::map<uintptr_t, DcObject> dcs;
  uintptr_t systemFont = 0;
  std::map<int, uintptr_t> stock;  // GetStockObject's index to the handle
  uintptr_t defaultBitmap = 0;
  PlatformDeviceCaps screen;
  std::vector<PlatformFontFace> catalogue;
  bool catalogueSet = false;
  int failCreations = 0;
  bool recording = false;
  std::vector<PlatformGdiCall> record;
  bool recordingDraw = false;
  std::vector<PlatformDrawCall> drawRecord;
  COLORREF sysColors[PLATFORM_SYSCOLOR_COUNT];
  std::map<std::pair<HINSTANCE, UINT>, BitmapResource> resources;
  std::map<HWND, WindowPaint> windows;  // every window alive
  uint64_t nextWindowOrder = 0;
  Caret caret;
};

extern const PlatformDeviceCaps kDefaultScreen;

GdiState& State();

inline uintptr_t Key(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }
template <typename T>
T HandleOf(uintptr_t key) {
  return reinterpret_cast<T>(key);
}

uintptr_t NewHandle(GdiState& s);
// A new bitmap of the size and depth, every pixel `fill`.
uintptr_t NewBitmap(GdiState& s, int width, int height, int bitsPixel, uint32_t fill);
uintptr_t SystemFont(GdiState& s);
// The stock object of GetStockObject's index (made on first use), 0 for none.
uintptr_t StockObject(GdiState& s, int index);
// A new DC of the kind, with the stock objects selected.
uintptr_t NewDc(GdiState& s, int kind, const PlatformDeviceCaps& caps);
const PlatformDeviceCaps& CapsOf(const GdiState& s, const DcObject& dc);
DcObject* FindDc(GdiState& s, HDC dc);

// Where a DC draws: its pixels (null for the screen, a device, a window
// gone), their depth and the rectangles it may draw in.
struct Target {
  Surface* surface = nullptr;
  int bitsPixel = 32;
  RectList clip;
};
Target TargetOf(GdiState& s, DcObject& dc);
// GetClipBox's answer for the DC (the whole surface, cut by the clips).
int ClipBoxOf(GdiState& s, DcObject& dc, RECT* box);

// The colour a brush handle paints (a system colour index + 1 stands for
// that colour); false for a null brush or a handle that names none.
bool BrushColor(GdiState& s, uintptr_t brush, COLORREF* color);

// Starts a record entry of a drawing call with the DC's state; null while
// not recording.
PlatformDrawCall* RecordDraw(GdiState& s, int kind, HDC dc, DcObject* d);
// Starts a record entry of a window call; null while not recording.
PlatformDrawCall* RecordWindowCall(GdiState& s, int kind, HWND window);

// The window behind a handle, when it is alive.
CWnd* LiveWindow(GdiState& s, HWND window);
// The window's paint state, its surface brought to the client's size.
WindowPaint* PaintOf(GdiState& s, HWND window);

// Window life, told by the window tree.
void WindowCreated(CWnd* window);
void WindowResized(CWnd* window);
void WindowDestroyed(CWnd* window);

// The rectangles of a region (a polygon's pixels as rows of runs).
const RectList& RegionRects(RegionObject& region);

// Printer DCs (print.cpp): a record entry of a call on a printer DC (null
// for any other DC or while not recording), GetDeviceCaps of a printer DC,
// and a printer DC going (its job aborted).
PlatformDrawCall* RecordPrinterCall(GdiState& s, int kind, HDC dc, DcObject& d);
int PrinterDeviceCaps(GdiState& s, HDC dc, DcObject& d, int index);
void PrinterDcDeleted(GdiState& s, DcObject& d);
// A page of a preview on a printer DC: drawn as a job's page is, kept by no
// job; its pixels at the end (none for a DC that is no printer's or not in
// a page).
void BeginPreviewPage(HDC dc);
PlatformPixels EndPreviewPage(HDC dc);

// Writes the surface as a PNG file through a safe save (png.cpp); FALSE, and
// no file, for an empty surface or a file that cannot be written.
BOOL WritePng(const Surface* s, LPCSTR path);

}  // namespace platform_gdi

namespace platform_gdi {

// The window's pixels with its visible children's over them, into `out`
// (its client size); with `drawn`, the parts drawn in any of them since the
// last time are added there (window coordinates) and forgotten.  False for a
// window that does not exist.
bool ComposeWindow(GdiState& s, HWND window, Surface& out, RectList* drawn);

}  // namespace platform_gdi
