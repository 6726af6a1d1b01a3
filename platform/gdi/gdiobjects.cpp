// Drawing objects: stock objects, brushes, pens, bitmaps and bitmap
// resources, system colours, and the calls that act on any kind of object
// (SelectObject, DeleteObject, GetObjectA).
#include <algorithm>
#include <cstring>

#include "dibrows.h"
#include "gdistate.h"
#include "platform/region.h"

using namespace platform_gdi;

namespace {

// The default system colours, indexed by system colour number (COLOR_SCROLLBAR is 0).
// InitSysColors copies them into the state on first use, and PlatformResetSysColors copies them
// back.
const COLORREF kDefaultSysColors[PLATFORM_SYSCOLOR_COUNT] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
};

// Any thread; std::call_once fills in the colours once.
std::once_flag g_sysColorsOnce;

// The copy runs once per process, whichever GdiState is passed in. Later calls do nothing, so
// colours changed by PlatformSetSysColor are not overwritten. Every caller here already holds
// s.lock.
void InitSysColors(GdiState& s) {
  std::call_once(g_sysColorsOnce, [&s] { std::memcpy(s.sysColors, kDefaultSysColors, sizeof s.sysColors); });
}

}  // namespace

namespace platform_gdi {

// The handle comes from NewHandle and keys the new entry in s.bitmaps. Value-initialisation leaves
// selectedIn at 0, stock false and keptRows empty.
uintptr_t NewBitmap(GdiState& s, int width, int height, int bitsPixel, uint32_t fill) {
  uintptr_t h = NewHandle(s);
  BitmapObject b{};
  b.surface.Reset(width, height, fill);
  b.bitsPixel = bitsPixel;
  s.bitmaps[h] = std::move(b);
  return h;
}

// The first call builds the whole stock set: six brushes, three pens, the system font and the 1 by
// 1 default bitmap. An empty s.stock is the sign that this has not happened yet. An index with no
// stock object gives 0.
uintptr_t StockObject(GdiState& s, int index) {
  if (s.stock.empty()) {
    // Each stock brush is stored as BrushObject{colour, null, stock = true}. The stock flag makes
    // DeleteObject leave it alone and keeps it out of the live count.
    auto brush = [&s](int i, COLORREF c, bool null) {
      uintptr_t h = NewHandle(s);
      s.brushes[h] = BrushObject{c, null, true};
      s.stock[i] = h;
    };
    auto pen = [&s](int i, int style, COLORREF c) {
      uintptr_t h = NewHandle(s);
      s.pens[h] = PenObject{style, 1, c, true};
      s.stock[i] = h;
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255), false);
    brush(LTGRAY_BRUSH, RGB(192, 192, 192), false);
    brush(GRAY_BRUSH, RGB(128, 128, 128), false);
    brush(DKGRAY_BRUSH, RGB(64, 64, 64), false);
    brush(BLACK_BRUSH, RGB(0, 0, 0), false);
    // NULL_BRUSH has null set, so BrushColor answers false for it and GetObjectA reports BS_NULL.
    brush(NULL_BRUSH, RGB(0, 0, 0), true);
    pen(WHITE_PEN, PS_SOLID, RGB(255, 255, 255));
    pen(BLACK_PEN, PS_SOLID, RGB(0, 0, 0));
    pen(NULL_PEN, PS_NULL, RGB(0, 0, 0));
    s.stock[SYSTEM_FONT] = SystemFont(s);
    // The default bitmap is kept in s.defaultBitmap, not in s.stock, so GetStockObject never
    // returns it. Its stock flag stops SelectObject from marking it selected and stops
    // DeleteObject from removing it.
    s.defaultBitmap = NewBitmap(s, 1, 1, 1, 0);
    s.bitmaps[s.defaultBitmap].stock = true;
  }
  auto o = s.stock.find(index);
  return o == s.stock.end() ? 0 : o->second;
}

bool BrushColor(GdiState& s, uintptr_t brush, COLORREF* color) {
  // Handle values 1 to PLATFORM_SYSCOLOR_COUNT are read as a system colour index plus one before
  // any map lookup. For example, handle 6 gives sysColors[5], COLOR_WINDOW, white by default.
  if (brush >= 1 && brush <= PLATFORM_SYSCOLOR_COUNT) {
    InitSysColors(s);
    *color = s.sysColors[brush - 1];
    return true;
  }
  auto b = s.brushes.find(brush);
  if (b == s.brushes.end() || b->second.null) return false;
  *color = b->second.color;
  return true;
}

}  // namespace platform_gdi

extern "C" {

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  // The pixel count is worked out in long long so it cannot overflow int. The cap is (256 << 20) /
  // 4 = 67108864 pixels, which is 256 MiB at 4 bytes a pixel. So 8192 by 8192 passes, while 8193
  // by 8192 is refused.
  if (!d || width <= 0 || height <= 0) return nullptr;
  if (static_cast<long long>(width) * height > (256ll << 20) / 4) return nullptr;
  // The depth comes from the DC's capabilities. A memory DC uses the depth of its selected bitmap
  // instead, so one still holding the 1-bit default bitmap yields a 1-bit bitmap. A depth of 0 or
  // less falls back to 32.
  int bits = CapsOf(s, *d).bitsPixel;
  if (d->kind == PLATFORM_DC_MEMORY) {
    auto b = s.bitmaps.find(d->state.bitmap);
    if (b != s.bitmaps.end()) bits = b->second.bitsPixel;
  }
  if (bits <= 0) bits = 32;
  return HandleOf<HBITMAP>(NewBitmap(s, width, height, bits, 0));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  uintptr_t h = NewHandle(s);
  // The colour is masked to its RGB bytes. The brush is not stock, so DeleteObject will erase it.
  s.brushes[h] = BrushObject{color & 0xFFFFFF, false, false};
  return HandleOf<HBRUSH>(h);
}

HPEN CreatePen(int style, int width, COLORREF color) {
  // Only PS_SOLID and PS_NULL are accepted, and any other style is refused before the lock is
  // taken. A width of 0 or less is stored as 1.
  if (style != PS_SOLID && style != PS_NULL) return nullptr;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  uintptr_t h = NewHandle(s);
  s.pens[h] = PenObject{style, std::max(width, 1), color & 0xFFFFFF, false};
  return HandleOf<HPEN>(h);
}

DWORD GetSysColor(int index) {
  // An index out of range returns 0 without touching the state.
  if (index < 0 || index >= PLATFORM_SYSCOLOR_COUNT) return 0;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  InitSysColors(s);
  return s.sysColors[index];
}

void PlatformSetSysColor(int index, COLORREF color) {
  if (index < 0 || index >= PLATFORM_SYSCOLOR_COUNT) return;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // InitSysColors runs before the write so that a later first-use copy cannot replace the new
  // colour.
  InitSysColors(s);
  s.sysColors[index] = color & 0xFFFFFF;
}

void PlatformResetSysColors() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  InitSysColors(s);
  // This discards every colour set by PlatformSetSysColor.
  std::memcpy(s.sysColors, kDefaultSysColors, sizeof s.sysColors);
}

BOOL PlatformRegisterBitmapResource(HINSTANCE module, UINT id, int width, int height, int bitsPerPixel,
                                    const void* rows) {
  // Only 1 and 32 bits per pixel are taken, with the same pixel cap as CreateCompatibleBitmap. The
  // caller must supply DibStride(width, bits) times height bytes, because that many are copied
  // from `rows`. Registering the same module and id again replaces the earlier resource.
  if (width <= 0 || height <= 0 || !rows || (bitsPerPixel != 1 && bitsPerPixel != 32)) return FALSE;
  if (static_cast<long long>(width) * height > (256ll << 20) / 4) return FALSE;
  const size_t size = DibStride(width, bitsPerPixel) * static_cast<size_t>(height);
  const BYTE* p = static_cast<const BYTE*>(rows);
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.resources[std::make_pair(module, id)] = BitmapResource{width, height, bitsPerPixel, std::vector<BYTE>(p, p + size)};
  return TRUE;
}

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  // The name pointer carries the numeric id, so only values from 1 to 0xFFFF are looked up. A real
  // string pointer is larger and gives null.
  if (id == 0 || id > 0xFFFF) return nullptr;  // resources are named by number here
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  auto r = s.resources.find(std::make_pair(module, static_cast<UINT>(id)));
  if (r == s.resources.end()) return nullptr;
  const BitmapResource& res = r->second;
  uintptr_t h = NewBitmap(s, res.width, res.height, res.bitsPixel, 0);
  Surface& surface = s.bitmaps[h].surface;
  const size_t stride = DibStride(res.width, res.bitsPixel);
  for (int y = 0; y < res.height; ++y) {
    const BYTE* row = res.rows.data() + stride * static_cast<size_t>(y);
    for (int x = 0; x < res.width; ++x) {
      // 1-bit rows are read most significant bit first. For x = 10 that is byte 1, bit 7 - 2 = 5.
      // A set bit becomes white (0xFFFFFF) and a clear bit black.
      if (res.bitsPixel == 1) {
        surface.At(x, y) = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFu : 0u;
      } else {
        // 32-bit pixels are stored blue, green, red, and then a fourth byte that is ignored. They
        // are packed as 0x00RRGGBB.
        const BYTE* q = row + 4 * static_cast<size_t>(x);
        surface.At(x, y) = (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
      }
    }
  }
  return HandleOf<HBITMAP>(h);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  GdiState& s = State();
  std::unique_lock<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return nullptr;
  // The kind of object is found by looking the handle up in each map in turn. A later match
  // overrides an earlier one. The answer is the handle that was in the chosen slot.
  const uintptr_t key = Key(object);
  uintptr_t* slot = nullptr;
  if (s.fonts.count(key)) slot = &d->state.font;
  if (s.brushes.count(key)) slot = &d->state.brush;
  if (s.pens.count(key)) slot = &d->state.pen;
  auto b = s.bitmaps.find(key);
  // Bitmaps go only into memory DCs. A non-stock bitmap already selected into another DC is
  // refused. The DC's previous bitmap has its selectedIn cleared, and only non-stock bitmaps
  // record the new DC.
  if (b != s.bitmaps.end()) {
    if (d->kind != PLATFORM_DC_MEMORY) return nullptr;
    if (!b->second.stock && b->second.selectedIn && b->second.selectedIn != Key(dc)) return nullptr;
    auto old = s.bitmaps.find(d->state.bitmap);
    if (old != s.bitmaps.end() && old->second.selectedIn == Key(dc)) old->second.selectedIn = 0;
    if (!b->second.stock) b->second.selectedIn = Key(dc);
    slot = &d->state.bitmap;
  }
  // A region becomes the clip: the lock is released, SelectClipRgn is called, and its int result
  // is returned as the handle value. No slot is changed.
  if (s.regions.count(key)) {
    g.unlock();
    return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(dc, static_cast<HRGN>(object))));
  }
  // A null or unknown handle leaves the DC unchanged and gives null.
  if (!slot) return nullptr;
  uintptr_t old = *slot;
  *slot = key;
  return HandleOf<HGDIOBJ>(old);
}

// Stock objects report TRUE and are kept. Before a font, brush or pen is erased, every DC holding
// it gets the system font, the white brush or the black pen, so no DC keeps a dead handle.
BOOL DeleteObject(HGDIOBJ object) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  const uintptr_t key = Key(object);
  auto f = s.fonts.find(key);
  if (f != s.fonts.end()) {
    if (f->second.stock) return TRUE;
    for (auto& d : s.dcs)
      if (d.second.state.font == key) d.second.state.font = SystemFont(s);
    s.fonts.erase(f);
    return TRUE;
  }
  auto br = s.brushes.find(key);
  if (br != s.brushes.end()) {
    if (br->second.stock) return TRUE;
    for (auto& d : s.dcs)
      if (d.second.state.brush == key) d.second.state.brush = StockObject(s, WHITE_BRUSH);
    s.brushes.erase(br);
    return TRUE;
  }
  auto p = s.pens.find(key);
  if (p != s.pens.end()) {
    if (p->second.stock) return TRUE;
    for (auto& d : s.dcs)
      if (d.second.state.pen == key) d.second.state.pen = StockObject(s, BLACK_PEN);
    s.pens.erase(p);
    return TRUE;
  }
  auto b = s.bitmaps.find(key);
  if (b != s.bitmaps.end()) {
    if (b->second.stock) return TRUE;
    // A bitmap still selected into a DC is refused with FALSE and stays alive.
    if (b->second.selectedIn) return FALSE;
    s.bitmaps.erase(b);
    return TRUE;
  }
  // Regions are simply erased. A handle of no known kind gives FALSE.
  return s.regions.erase(key) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int index) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return HandleOf<HGDIOBJ>(StockObject(s, index));
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  // A negative size, or a positive size with a null buffer, gives 0. A null buffer with size 0
  // asks for the full structure size. Otherwise min(size, whole) bytes are copied and that count
  // is returned.
  if (size < 0 || (!buffer && size > 0)) return 0;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  const uintptr_t key = Key(object);
  auto copy = [&](const void* what, size_t whole) {
    if (!buffer) return static_cast<int>(whole);
    size_t n = std::min(whole, static_cast<size_t>(size));
    std::memcpy(buffer, what, n);
    return static_cast<int>(n);
  };
  auto f = s.fonts.find(key);
  if (f != s.fonts.end()) return copy(&f->second.logFont, sizeof(LOGFONTA));
  auto b = s.bitmaps.find(key);
  if (b != s.bitmaps.end()) {
    BITMAP bm{};
    bm.bmWidth = b->second.surface.width;
    bm.bmHeight = b->second.surface.height;
    // Rows are rounded up to an even number of bytes. For example, width 10 at 1 bit gives (10 +
    // 15) / 16 * 2 = 2 bytes, and width 10 at 32 bits gives (320 + 15) / 16 * 2 = 40 bytes.
    bm.bmWidthBytes = static_cast<LONG>(((static_cast<long long>(bm.bmWidth) * b->second.bitsPixel + 15) / 16) * 2);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(b->second.bitsPixel);
    return copy(&bm, sizeof bm);
  }
  auto br = s.brushes.find(key);
  if (br != s.brushes.end()) {
    LOGBRUSH lb{br->second.null ? static_cast<UINT>(BS_NULL) : static_cast<UINT>(BS_SOLID), br->second.color, 0};
    return copy(&lb, sizeof lb);
  }
  auto p = s.pens.find(key);
  if (p != s.pens.end()) {
    // The pen width goes in the POINT's x, and y stays 0.
    LOGPEN lp{static_cast<UINT>(p->second.style), POINT{p->second.width, 0}, p->second.color};
    return copy(&lp, sizeof lp);
  }
  // Regions, DCs and unknown handles give 0.
  return 0;
}

// This counts every non-stock font, brush, pen and bitmap, every region, and every DC whose kind
// is not the screen's.
long PlatformLiveGdiObjectCount() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  long n = 0;
  for (const auto& f : s.fonts)
    if (!f.second.stock) ++n;
  for (const auto& b : s.brushes)
    if (!b.second.stock) ++n;
  for (const auto& p : s.pens)
    if (!p.second.stock) ++n;
  for (const auto& b : s.bitmaps)
    if (!b.second.stock) ++n;
  n += static_cast<long>(s.regions.size());
  for (const auto& d : s.dcs)
    if (d.second.kind != PLATFORM_DC_SCREEN) ++n;
  return n;
}

}  // extern "C"

PlatformPixels PlatformGetBitmapPixels(HBITMAP bitmap) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  auto b = s.bitmaps.find(Key(bitmap));
  // An unknown handle gives an empty PlatformPixels. A known one gives its pixels at the bitmap's
  // own depth.
  return b == s.bitmaps.end() ? PlatformPixels() : PixelsOf(b->second.surface, b->second.bitsPixel);
}

// ---- Framework classes ----

IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)

CBrush* CBrush::FromHandle(HBRUSH brush) { return DYNAMIC_DOWNCAST(CBrush, CGdiObject::FromHandle(brush)); }
// DYNAMIC_DOWNCAST gives null when the wrapper found is not a CPen.
CPen* CPen::FromHandle(HPEN pen) { return DYNAMIC_DOWNCAST(CPen, CGdiObject::FromHandle(pen)); }
CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return DYNAMIC_DOWNCAST(CBitmap, CGdiObject::FromHandle(bitmap)); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  // A null CDC is passed down as a null HDC. Attach receives whatever handle comes back.
  return Attach(::CreateCompatibleBitmap(dc ? dc->GetSafeHdc() : nullptr, width, height));
}
