// Printing and print preview: the text laid out again for the printer with
// fonts scaled to its resolution, page by page, each page's start learned
// by printing the page before it (behind an empty clip when a later page is
// asked for first).
#include <algorithm>
#include <cstring>
#include <string>

#include "kesmo/VkWTextView.h"
#include "platform/frame.h"
#include "platform/region.h"

namespace {

// A face of at most 31 bytes ending on a whole character: a lead byte whose
// trail byte would lie past the 31st byte, or is missing, is dropped.
std::string FaceCut(const char (&face)[LF_FACESIZE]) {
  const size_t length = strnlen(face, LF_FACESIZE - 1);
  size_t n = 0;
  while (n < length) {
    const BYTE b = static_cast<BYTE>(face[n]);
    const size_t step = b >= 0x81 && b <= 0xFE ? 2 : 1;
    if (n + step > length) break;
    n += step;
  }
  return std::string(face, n);
}

}  // namespace

BOOL CVkWTextView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }

void CVkWTextView::OnBeginPrinting(CDC* dc, CPrintInfo*) {
  // A job that ended without OnEndPrinting leaves no page starts behind.
  PageStarts.RemoveAll();
  PageStarts.Add(0);
  CDC printer;
  CWinApp* app = AfxGetApp();
  const BOOL made = app ? app->CreatePrinterDC(printer) : printer.Attach(PlatformCreatePrinterDC(nullptr));
  BuildPrinterFonts(made ? &printer : dc);
}

void CVkWTextView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  if (!info || static_cast<UINT>(PageStarts.GetSize()) >= info->m_nCurPage) return;
  if (!PaginateTo(dc, info)) info->m_bContinuePrinting = FALSE;  // the page does not exist
}

void CVkWTextView::OnPrint(CDC* dc, CPrintInfo* info) {
  if (!dc || !info) return;
  dc->SetBkMode(TRANSPARENT);
  const UINT page = info->m_nCurPage;
  const int known = PageStarts.GetSize();
  if (page < 1 || page > static_cast<UINT>(known)) return;  // its start is not known
  const int count = HasText() ? Layout.Text->GetCount() : 0;
  const int start = static_cast<int>(PageStarts[static_cast<int>(page) - 1]);
  RECT rect = info->m_rectDraw;
  const int next = PrintPage(dc, &rect, start, count);
  if (page != static_cast<UINT>(known)) return;
  // A page that printed nothing adds no start: pagination always advances.
  if (next < count && next > start)
    PageStarts.Add(static_cast<UINT>(next));
  else
    info->SetMaxPage(static_cast<UINT>(known));
}

void CVkWTextView::OnEndPrinting(CDC*, CPrintInfo*) { PageStarts.RemoveAll(); }

int CVkWTextView::ScaleToPrinter(int size, CDC* screen, CDC* printer) {
  const int from = screen ? screen->GetDeviceCaps(LOGPIXELSY) : 0;
  const int to = printer ? printer->GetDeviceCaps(LOGPIXELSY) : 0;
  const int scaled = from > 0 && to > 0 ? MulDiv(size, to, from) : size;
  return std::max(scaled, 1);  // a size of 0 or below would make no font to measure with
}

void CVkWTextView::BuildPrinterFonts(CDC* printer) {
  CDC screen;  // released when it goes
  screen.Attach(GetDC(nullptr));
  CFontManager& fonts = Layout.FontManager;
  // A kind FindSpec makes while printing (Type 6) gets the printer's size.
  PrinterFonts.SetDefaultSize(ScaleToPrinter(fonts.DefaultSize, &screen, printer));
  // FindSpec moves what it finds last: the screen's order is read first.
  std::vector<const CKindFontSpec*> specs;
  for (const auto& spec : fonts.Specs) specs.push_back(spec.get());
  for (const CKindFontSpec* spec : specs) {
    const int size = ScaleToPrinter(spec->Size, &screen, printer);
    if (!PrinterFonts.FindSpec(spec->Type, spec->SubType)) PrinterFonts.AddSpec(spec->Type, spec->SubType);
    const std::string face = FaceCut(spec->Face);
    PrinterFonts.SetSpec(spec->Type, spec->SubType, size, spec->Charset, face.c_str(), spec->ScaleFrom,
                         spec->ScaleTo);
  }
  PrinterFonts.RecomputeMetrics(printer);
}

CLayoutParams CVkWTextView::PrintingParams(CDC* dc, int extent) const {
  CLayoutParams params;
  params.Vertical = Vertical;
  params.WrapMode = 2;
  params.MaxLineExtent = extent;
  params.DC = dc;
  params.FontManager = const_cast<CFontManager*>(&PrinterFonts);
  params.Printing = 1;
  params.HideVaryCode = NotDisplayVaryCode;
  return params;
}

int CVkWTextView::PrintPage(CDC* dc, RECT* rect, int s, int e) {
  if (!dc || !rect) return s;
  const int total = HasText() ? Layout.Text->GetCount() : 0;
  const tagVkCode* cells = total > 0 ? Layout.Text->GetAt(0) : nullptr;
  e = std::min(e, total);
  s = std::clamp(s, 0, std::max(e, 0));
  const int h = std::max(PrinterFonts.GetLineHeight(), 1);  // a line height of 0 would divide by 0
  RECT& r = *rect;
  const int along = Vertical ? r.bottom - r.top : r.right - r.left;
  const int across = Vertical ? r.right - r.left : r.bottom - r.top;
  const int most = across / h;
  const CLayoutParams params = PrintingParams(dc, along);

  HDC hdc = dc->GetSafeHdc();
  SaveDC(hdc);
  const int clip = IntersectClipRect(hdc, r.left, r.top, r.right, r.bottom);
  const bool drawing = clip != NULLREGION && clip != ERROR;
  SetTextAlign(hdc, TA_BASELINE);

  auto boxOf = [&](int i) -> RECT {
    if (!Vertical) return RECT{r.left, r.top + i * h, r.right, r.top + (i + 1) * h};
    if (Direction) return RECT{r.left + i * h, r.top, r.left + (i + 1) * h, r.bottom};
    return RECT{r.right - (i + 1) * h, r.top, r.right - i * h, r.bottom};
  };
  int done = 0;
  do {
    int extent = 0, endsWithBreak = 0;
    int codes = Layout.MeasureLine(cells, total, s, e - s, params, &extent, &endsWithBreak);
    if (s < e) codes = std::clamp(codes, 1, e - s);  // every line holds a code: the page advances
    else codes = 0;
    const RECT box = boxOf(done);
    if (drawing && codes > 0 && RectVisible(hdc, &box))
      DrawLineText(dc, done, s, codes, box.left, box.top, box.right - box.left, box.bottom - box.top,
                   PrinterFonts.GetMaxCodeWidth(), PrinterFonts.GetAscent(), h, TRUE, FALSE, params);
    s += codes;
    ++done;
  } while (s < e && done < most);
  RestoreDC(hdc, -1);

  if (!Vertical)
    r.bottom = r.top + done * h;
  else if (Direction)
    r.right = r.left + done * h;
  else
    r.left = r.right - done * h;
  return s;
}

BOOL CVkWTextView::PaginateTo(CDC* dc, CPrintInfo* info) {
  if (!dc || !info) return FALSE;
  const UINT target = info->m_nCurPage;
  const RECT savedRect = info->m_rectDraw;
  HDC hdc = dc->GetSafeHdc();
  SaveDC(hdc);
  // Nothing reaches the paper or the preview while pages are only counted.
  HRGN empty = CreateRectRgn(0, 0, 0, 0);
  SelectClipRgn(hdc, empty);
  DeleteObject(empty);
  info->m_nCurPage = static_cast<UINT>(PageStarts.GetSize());
  while (info->m_nCurPage < target) {
    OnPrepareDC(dc, info);  // the page's start is known: nothing
    POINT corners[2] = {{0, 0}, {dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES)}};
    DPtoLP(hdc, corners, 2);
    info->m_rectDraw = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    const int before = PageStarts.GetSize();
    OnPrint(dc, info);
    if (PageStarts.GetSize() == before) break;  // the text ended
    ++info->m_nCurPage;
  }
  const BOOL reached = info->m_nCurPage >= target;
  RestoreDC(hdc, -1);
  info->m_nCurPage = target;
  info->m_rectDraw = savedRect;
  return reached;
}
