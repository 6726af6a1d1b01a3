// Painting of the text view: lines are drawn once into a shared memory
// bitmap, read out into packed blocks kept by the line-bitmap cache, and
// WM_PAINT copies the blocks of the lines it needs.  A line is drawn run by
// run (codes of one colour pair and attribute): the glyphs of a run are
// chosen first (PlanGlyphRuns), then drawn one output at a time, each in one
// font at the advances the font manager measures.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "kesmo/CodeBuffer.h"
#include "kesmo/GlyphRuns.h"
#include "kesmo/VkWTextView.h"
#include "platform/gdi.h"
#include "platform/codepage.h"
#include "platform/module.h"
#include "zentor/VkVary.h"

namespace {

constexpr int kBlockHeaderBytes = 44;  // a BITMAPINFOHEADER and 4 zero bytes

// Bytes of a row of `width` pixels of `bitCount` bits, padded to 4 bytes.
long long RowBytes(long long width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

// The one memory bitmap lines are drawn into, shared by every view and kept
// for the process; made again for another size or screen depth.
class SharedRenderBitmap {
 public:
  ~SharedRenderBitmap() {
    if (m_hBitmap) DeleteObject(m_hBitmap);
  }
  HBITMAP For(HDC paintDC, SIZE size) {
    const int depth = GetDeviceCaps(paintDC, BITSPIXEL);
    if (!m_hBitmap || m_size.cx != size.cx || m_size.cy != size.cy || m_depth != depth) {
      if (m_hBitmap) DeleteObject(m_hBitmap);
      m_hBitmap = CreateCompatibleBitmap(paintDC, size.cx, size.cy);
      m_size = size;
      m_depth = depth;
    }
    return m_hBitmap;
  }

 private:
  HBITMAP m_hBitmap = nullptr;
  SIZE m_size{0, 0};
  int m_depth = 0;
};
// Touched only on the user-interface thread, which paints every view.
SharedRenderBitmap g_RenderBitmap;

// The header of a packed line block when the block holds it and every row
// it names, and the bitmap is of the expected size; FALSE otherwise.
BOOL ReadBlockHeader(HGLOBAL block, SIZE expected, BITMAPINFOHEADER* header) {
  const SIZE_T size = block ? GlobalSize(block) : 0;
  if (size < static_cast<SIZE_T>(kBlockHeaderBytes)) return FALSE;
  CGlobalLock<BYTE> lock(block);
  if (!lock.Get()) return FALSE;
  std::memcpy(header, lock.Get(), sizeof *header);
  if (header->biSize != sizeof(BITMAPINFOHEADER) || header->biCompression != BI_RGB || header->biPlanes != 1)
    return FALSE;
  if (header->biBitCount != 16 && header->biBitCount != 24 && header->biBitCount != 32) return FALSE;
  if (header->biWidth != expected.cx || header->biHeight != expected.cy || header->biWidth <= 0 ||
      header->biHeight <= 0)
    return FALSE;
  const long long rows = RowBytes(header->biWidth, header->biBitCount) * header->biHeight;
  return static_cast<long long>(size) - kBlockHeaderBytes >= rows;
}

// Where a line's bitmap lands in its line rectangle: the destination, the
// source corner (counted from the bitmap's top) and the size copied; what
// the rectangle holds beyond it is filled with the background.
struct BlitPlan {
  RECT dest;
  int srcX, srcTop;
};

// Cuts the source interval [from, from + length) to [0, limit) and moves
// the destination start along with it.
void CutInterval(long long from, long long length, long long limit, LONG destStart, LONG* destFrom, LONG* destTo,
                 int* src) {
  const long long a = std::max<long long>(from, 0), b = std::min<long long>(from + length, limit);
  if (b <= a) {
    *destFrom = *destTo = destStart;
    *src = 0;
    return;
  }
  *destFrom = static_cast<LONG>(destStart + (a - from));
  *destTo = static_cast<LONG>(*destFrom + (b - a));
  *src = static_cast<int>(a);
}

BlitPlan PlanBlit(BOOL vertical, BOOL direction, const RECT& r, SIZE bitmap, int scroll) {
  BlitPlan p{};
  const long long rw = r.right - r.left, rh = r.bottom - r.top;
  if (!vertical) {
    // Rows: the bitmap's whole thickness; along, the part from the scroll
    // offset (from the far end for right-to-left rows).
    const long long from = direction ? bitmap.cx - static_cast<long long>(scroll) - rw : scroll;
    CutInterval(from, rw, bitmap.cx, r.left, &p.dest.left, &p.dest.right, &p.srcX);
    p.dest.top = r.top;
    p.dest.bottom = static_cast<LONG>(r.top + std::min<long long>(bitmap.cy, rh));
    p.srcTop = 0;
  } else {
    CutInterval(scroll, rh, bitmap.cy, r.top, &p.dest.top, &p.dest.bottom, &p.srcTop);
    p.dest.left = r.left;
    p.dest.right = static_cast<LONG>(r.left + std::min<long long>(bitmap.cx, rw));
    p.srcX = 0;
  }
  if (p.dest.right <= p.dest.left || p.dest.bottom <= p.dest.top) p.dest = RECT{r.left, r.top, r.left, r.top};
  return p;
}

// Fills what `outer` holds beyond `inner` (which lies inside it).
void FillAround(HDC dc, const RECT& outer, const RECT& inner, HBRUSH brush) {
  if (inner.right <= inner.left || inner.bottom <= inner.top) {
    FillRect(dc, &outer, brush);
    return;
  }
  const RECT parts[4] = {
      {outer.left, outer.top, outer.right, inner.top},
      {outer.left, inner.bottom, outer.right, outer.bottom},
      {outer.left, inner.top, inner.left, inner.bottom},
      {inner.right, inner.top, outer.right, inner.bottom},
  };
  for (const RECT& part : parts)
    if (part.right > part.left && part.bottom > part.top) FillRect(dc, &part, brush);
}

// A solid brush for the time of a call.
class TempBrush {
 public:
  explicit TempBrush(COLORREF colour) : m_hBrush(CreateSolidBrush(colour)) {}
  ~TempBrush() {
    if (m_hBrush) DeleteObject(m_hBrush);
  }
  TempBrush(const TempBrush&) = delete;
  TempBrush& operator=(const TempBrush&) = delete;
  HBRUSH Get() const { return m_hBrush; }

 private:
  HBRUSH m_hBrush;
};

// Text and background colours of a DC, put back when this goes.
class KeptColours {
 public:
  KeptColours(HDC dc, COLORREF text, COLORREF back)
      : m_hDC(dc), m_text(SetTextColor(dc, text)), m_back(SetBkColor(dc, back)) {}
  ~KeptColours() {
    SetTextColor(m_hDC, m_text);
    SetBkColor(m_hDC, m_back);
  }
  KeptColours(const KeptColours&) = delete;
  KeptColours& operator=(const KeptColours&) = delete;

 private:
  HDC m_hDC;
  COLORREF m_text, m_back;
};

}  // namespace

// ---- Colours and faces ----

COLORREF CVkWTextView::GetDrawColor(int index) {
  switch (index) {
    case 0:
    case 3: return GetSysColor(COLOR_WINDOWTEXT);
    case 1: return BackgroundColor;
    case 2: return GetSysColor(COLOR_WINDOW);
    default: return 0;
  }
}

BOOL CVkWTextView::IsBLibraryFace(const char* face) { return ::IsBLibraryFace(face); }

// ---- The marks of line breaks ----

namespace {

// The return arrows shown for line breaks, 9 x 9 one-bit images (a row
// string per pixel row; '#' is a black pixel, which takes the text colour).
const char* const kMarkRows[] = {
    "........#", "........#", "..#.....#", ".##.....#", "#########", ".##......", "..#......", ".........",
    ".........",
};
const char* const kMarkRowsMirrored[] = {
    "#........", "#........", "#.....#..", "#.....##.", "#########", "......##.", "......#..", ".........",
    ".........",
};
const char* const kMarkColumns[] = {
    "..#......", ".###.....", "#####....", "..#......", "..#......", "..#......", "..#......", "..#######",
    ".........",
};

// Registers one mark as a bitmap resource of this module.
bool RegisterMark(UINT id, const char* const* rows) {
  std::vector<BYTE> bits;
  for (int y = 0; y < 9; ++y) {
    BYTE row[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // 9 pixels padded to 4 bytes; 1 is white
    for (int x = 0; x < 9; ++x)
      if (rows[y][x] == '#') row[x / 8] = static_cast<BYTE>(row[x / 8] & ~(0x80 >> (x % 8)));
    bits.insert(bits.end(), row, row + 4);
  }
  return PlatformRegisterBitmapResource(PLATFORM_THIS_MODULE(), id, 9, 9, 1, bits.data()) != FALSE;
}

const bool g_MarksRegistered = RegisterMark(IDB_MARK_ROWS, kMarkRows) &&
                               RegisterMark(IDB_MARK_ROWS_MIRRORED, kMarkRowsMirrored) &&
                               RegisterMark(IDB_MARK_COLUMNS, kMarkColumns);

}  // namespace

void CVkWTextView::DrawParagraphMark(BOOL vertical, BOOL direction, CDC* dc, UINT bitmapId, int* x, int* y,
                                     int halfWidth, int thickness, int ascent, int lineHeight, COLORREF text,
                                     COLORREF back) {
  HDC h = dc->GetSafeHdc();
  const bool rtl = !vertical && direction;
  RECT box = vertical ? RECT{0, 0, thickness, halfWidth}
                      : (rtl ? RECT{-halfWidth, 0, 0, thickness} : RECT{0, 0, halfWidth, thickness});
  OffsetRect(&box, *x, *y);
  {
    TempBrush backBrush(back);
    FillRect(h, &box, backBrush.Get());
  }
  (void)g_MarksRegistered;
  HBITMAP mark = LoadBitmapA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(bitmapId));
  BITMAP info{};
  if (mark && GetObjectA(mark, sizeof info, &info)) {
    const int w = info.bmWidth, hgt = info.bmHeight;
    HDC source = CreateCompatibleDC(h);
    HGDIOBJ oldBitmap = SelectObject(source, mark);
    TempBrush textBrush(text);
    HGDIOBJ oldBrush = SelectObject(h, textBrush.Get());
    POINT at = vertical ? POINT{*x + lineHeight - ascent, *y}
                        : (rtl ? POINT{*x - w, *y + ascent - hgt} : POINT{*x, *y + ascent - hgt});
    {
      // The mark's black pixels select the brush, its white ones keep what
      // is there: the one-bit source reads as black and white only.
      KeptColours mono(h, RGB(0, 0, 0), RGB(255, 255, 255));
      StretchBlt(h, at.x, at.y, w, hgt, source, 0, 0, w, hgt, 0xB8074A);
    }
    SelectObject(h, oldBrush);
    SelectObject(source, oldBitmap);
    DeleteDC(source);
  }
  if (mark) DeleteObject(mark);
  if (vertical)
    *y += halfWidth;
  else
    *x += rtl ? -halfWidth : halfWidth;
}

// ---- Drawing a line ----

namespace {

// Draws the outputs of a run as they were chosen: each band filled with its
// back colour and clipped, its glyphs at their points and advances in its
// font, and the underline along it.  The DC's font and colours are put back.
void DrawGlyphRuns(HDC h, const std::vector<CGlyphRun>& runs) {
  HGDIOBJ originalFont = nullptr;
  const CFontCacheEntry* selected = nullptr;
  bool fontChanged = false;
  for (const CGlyphRun& run : runs) {
    if (run.Font && run.Font != selected) {
      HGDIOBJ before = SelectObject(h, run.Font->Font.GetSafeHandle());
      if (!fontChanged) originalFont = before;
      fontChanged = true;
      selected = run.Font;
    }
    KeptColours colours(h, run.Text, run.Back);
    const RECT& band = run.Band;
    std::vector<char> bytes;
    std::vector<INT> advances;
    for (const CPlacedGlyph& g : run.Glyphs) {
      if (g.Code & 0x8000) {
        bytes.push_back(static_cast<char>(g.Code >> 8));
        advances.push_back(g.Advance);
        bytes.push_back(static_cast<char>(g.Code & 0xFF));
        advances.push_back(0);
      } else {
        bytes.push_back(static_cast<char>(g.Code & 0xFF));
        advances.push_back(g.Advance);
      }
    }
    const POINT at = run.Glyphs.empty() ? POINT{band.left, band.top} : run.Glyphs.front().At;
    const int saved = SaveDC(h);
    IntersectClipRect(h, band.left, band.top, band.right, band.bottom);
    ExtTextOutA(h, at.x, at.y, ETO_OPAQUE, &band, bytes.data(), static_cast<UINT>(bytes.size()), advances.data());
    if (run.Underline) {
      // A 2-pixel line in the text colour along the band: near the bottom
      // of the line box in rows, near its right edge in columns.
      HPEN pen = CreatePen(PS_SOLID, 2, run.Text);
      HGDIOBJ oldPen = SelectObject(h, pen);
      MoveToEx(h, run.UnderlineFrom.x, run.UnderlineFrom.y, nullptr);
      LineTo(h, run.UnderlineTo.x, run.UnderlineTo.y);
      SelectObject(h, oldPen);
      DeleteObject(pen);
    }
    RestoreDC(h, saved);
  }
  if (fontChanged) SelectObject(h, originalFont);
}

}  // namespace

void CVkWTextView::DrawLineText(CDC* dc, int line, int start, int count, int x, int y, int width, int height,
                                int maxCodeWidth, int ascent, int lineHeight, BOOL useDCColours, BOOL showMarks,
                                const CLayoutParams& params) {
  if (!dc || !Layout.Text || count <= 0 || start < 0 || start > Layout.Text->GetCount() - count) return;
  const tagVkCode* codes = Layout.Text->GetAt(start);
  HDC h = dc->GetSafeHdc();
  const BOOL vertical = params.Vertical != 0, direction = Direction != 0;
  COLORREF text = useDCColours ? GetTextColor(h) : GetDrawColor(0);
  COLORREF back = useDCColours ? GetBkColor(h) : BackgroundColor;
  if (!vertical && direction) x += width;  // right-to-left rows are drawn from the right edge
  const int thickness = vertical ? width : height;
  const UINT mark = vertical ? IDB_MARK_COLUMNS : (direction ? IDB_MARK_ROWS_MIRRORED : IDB_MARK_ROWS);

  // Chooses the glyphs of codes from .. from + length - 1, draws them and
  // moves the pen past them.
  auto paintRun = [&](int from, int length, COLORREF runText, COLORREF runBack) {
    CGlyphRunSource run;
    run.Codes = codes;
    run.Count = count;
    run.RunStart = from;
    run.RunLength = length;
    run.Vertical = vertical;
    run.Direction = direction;
    run.At = POINT{x, y};
    run.Width = width;
    run.Height = height;
    run.Ascent = ascent;
    run.LineHeight = lineHeight;
    run.Text = runText;
    run.Back = runBack;
    const CGlyphRunPlan plan = PlanGlyphRuns(run, params);
    DrawGlyphRuns(h, plan.Runs);
    x = plan.End.x;
    y = plan.End.y;
  };
  int runStart = 0;
  for (int i = 0; i < count; ++i) {
    COLORREF t = text, b = back;
    if (!useDCColours) {
      const bool selected = IsInSelection(CVkPos(line, i)) != FALSE;
      t = GetDrawColor(selected ? 2 : 0);
      b = selected ? GetDrawColor(3) : BackgroundColor;
    }
    const bool lineBreak = VkCodeIsKindLineBreak(codes[i]) != FALSE;
    // The first cell has no cell before it to differ from.
    const bool attributeChanged = i > 0 && codes[i].Attribute != codes[i - 1].Attribute;
    if (lineBreak || t != text || b != back || attributeChanged) {
      paintRun(runStart, i - runStart, text, back);
      runStart = i;
    }
    text = t;
    back = b;
    if (lineBreak) {
      if (showMarks)
        DrawParagraphMark(vertical, direction, dc, mark, &x, &y, maxCodeWidth / 2, thickness, ascent, lineHeight,
                          text, back);
      runStart = i + 1;
    }
  }
  paintRun(runStart, count - runStart, text, back);
}

void CVkWTextView::RenderLine(CDC* dc, int line) {
  const SIZE size = LineBitmapSize();
  const RECT all{0, 0, size.cx, size.cy};
  FillRect(dc->GetSafeHdc(), &all, static_cast<HBRUSH>(BackgroundBrush.GetSafeHandle()));
  int start = 0, count = 0;
  Layout.GetLineInfo(line, &start, &count, nullptr, nullptr);
  DrawLineText(dc, line, start, count, 0, 0, size.cx, size.cy, MaxCodeWidth, LineAscent, LineHeight, FALSE,
               ShowParagraphMarks, LayoutParams);
}

// ---- Painting the window ----

void CVkWTextView::RenderMissingLines(CDC* paintDC, int first, int last, UncachedLines* uncached) {
  const SIZE size = LineBitmapSize();
  // A block of another size or with a broken header is drawn again.
  for (int line = first; line <= last; ++line) {
    BITMAPINFOHEADER header;
    if (HGLOBAL block = LineBitmaps.Get(line))
      if (!ReadBlockHeader(block, size, &header)) LineBitmaps.FreeLines(line, line);
  }
  const std::vector<int> missing = LineBitmaps.Prepare(first, last);
  if (missing.empty() || size.cx <= 0 || size.cy <= 0) return;
  HDC target = paintDC->GetSafeHdc();
  HBITMAP bitmap = g_RenderBitmap.For(target, size);
  if (!bitmap) return;
  CDC memory;
  if (!memory.Attach(CreateCompatibleDC(target))) return;
  HDC mem = memory.GetSafeHdc();
  SetMapMode(mem, MM_TEXT);
  SetBkMode(mem, TRANSPARENT);
  const UINT align = GetTextAlign(mem);
  SetTextAlign(mem, align | TA_BASELINE);
  for (int line : missing) {
    HGDIOBJ old = SelectObject(mem, bitmap);
    RenderLine(&memory, line);
    SelectObject(mem, old);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    GetDIBits(target, bitmap, 0, static_cast<UINT>(size.cy), nullptr, reinterpret_cast<BITMAPINFO*>(&header),
              DIB_RGB_COLORS);
    if (header.biBitCount < 16) {
      header.biBitCount = 16;
      header.biClrUsed = header.biClrImportant = 0;
    }
    header.biCompression = BI_RGB;
    const long long rows = RowBytes(size.cx, header.biBitCount) * size.cy;
    header.biSizeImage = static_cast<DWORD>(rows);
    CGlobalBlock block(GlobalAlloc(GPTR, static_cast<SIZE_T>(kBlockHeaderBytes + rows)));
    bool filled = false;
    if (block) {
      CGlobalLock<BYTE> lock(block.Get());
      if (lock.Get()) {
        std::memcpy(lock.Get(), &header, sizeof header);
        filled = GetDIBits(target, bitmap, 0, static_cast<UINT>(size.cy), lock.Get() + kBlockHeaderBytes,
                           reinterpret_cast<BITMAPINFO*>(lock.Get()), DIB_RGB_COLORS) != 0;
      }
    }
    if (filled) {
      if (LineBitmaps.Store(line, block.Get()))
        block.Release();
      else if (uncached)
        uncached->Blocks[line] = std::move(block);  // no slot: kept until its blit
      if (!block) continue;
    }
    // No block to keep it in: the line goes straight from the bitmap.
    old = SelectObject(mem, bitmap);
    BlitFromDC(paintDC, &memory, line);
    SelectObject(mem, old);
    if (uncached) uncached->Drawn.insert(line);
  }
  SetTextAlign(mem, align);
}

void CVkWTextView::BlitFromDC(CDC* paintDC, CDC* source, int line) {
  const RECT r = LineRect(line, line);
  const BlitPlan plan = PlanBlit(Vertical, Direction, r, LineBitmapSize(), ScrollPos.x);
  HDC target = paintDC->GetSafeHdc();
  BitBlt(target, plan.dest.left, plan.dest.top, plan.dest.right - plan.dest.left, plan.dest.bottom - plan.dest.top,
         source->GetSafeHdc(), plan.srcX, plan.srcTop, SRCCOPY);
  TempBrush back(GetDrawColor(1));
  FillAround(target, r, plan.dest, back.Get());
}

void CVkWTextView::BlitLines(CDC* paintDC, int first, int last, UncachedLines* uncached) {
  HDC target = paintDC->GetSafeHdc();
  const SIZE size = LineBitmapSize();
  TempBrush back(GetDrawColor(1));
  for (int line = first; line <= last; ++line) {
    if (uncached && uncached->Drawn.count(line)) continue;
    HGLOBAL block = LineBitmaps.Get(line);
    CGlobalBlock temporary;
    if (!block && uncached) {
      auto it = uncached->Blocks.find(line);
      if (it != uncached->Blocks.end()) {
        temporary = std::move(it->second);  // freed after its blit
        uncached->Blocks.erase(it);
        block = temporary.Get();
      }
    }
    const RECT r = LineRect(line, line);
    BITMAPINFOHEADER header;
    if (!block || !ReadBlockHeader(block, size, &header)) {
      FillRect(target, &r, back.Get());
      continue;
    }
    const BlitPlan plan = PlanBlit(Vertical, Direction, r, size, ScrollPos.x);
    const int w = plan.dest.right - plan.dest.left, hgt = plan.dest.bottom - plan.dest.top;
    if (w > 0 && hgt > 0) {
      CGlobalLock<BYTE> lock(block);
      if (lock.Get()) {
        // Bottom-up rows: the source's y is counted from the bottom.
        SetDIBitsToDevice(target, plan.dest.left, plan.dest.top, static_cast<DWORD>(w), static_cast<DWORD>(hgt),
                          plan.srcX, size.cy - (plan.srcTop + hgt), 0, static_cast<UINT>(size.cy),
                          lock.Get() + kBlockHeaderBytes, reinterpret_cast<const BITMAPINFO*>(lock.Get()),
                          DIB_RGB_COLORS);
      }
    }
    FillAround(target, r, plan.dest, back.Get());
  }
}

void CVkWTextView::FillBelowText(CDC* dc) {
  const int from = std::min(Layout.GetLineCount(), static_cast<int>(ScrollPos.y) + VisibleLineCount());
  const RECT r = LineRect(from, -1);
  TempBrush back(GetDrawColor(1));
  FillRect(dc->GetSafeHdc(), &r, back.Get());
}

void CVkWTextView::OnPaint() {
  CPaintDC dc(this);
  HDC h = dc.GetSafeHdc();
  SetMapMode(h, MM_TEXT);
  RECT client, clip, area;
  GetClientRect(&client);
  if (GetClipBox(h, &clip) == NULLREGION || !IntersectRect(&area, &clip, &client)) area = client;
  if (!Layout.Text || Layout.GetLineCount() == 0) {  // nothing laid out yet: the paper only
    TempBrush back(GetDrawColor(1));
    FillRect(h, &area, back.Get());
    return;
  }
  int first = 0, last = -1;
  LinesInRect(area, &first, &last);
  const RECT textArea = LineRect(-1, -1);
  RECT meet;
  if (!IntersectRect(&meet, &area, &textArea)) return;
  UncachedLines uncached;
  RenderMissingLines(&dc, first, last, &uncached);
  BlitLines(&dc, first, last, &uncached);
  FillBelowText(&dc);
}
