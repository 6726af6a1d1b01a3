// The framework's printing: CPrintInfo, the view's print runner and the
// print preview with its drivers.  The printers and their DCs are
// gdi/printer.cpp's, the print dialogs controls/printdlg.cpp's.
#include "platform/print.h"

#include <atomic>

#include "gdistate.h"
#include "platform/document.h"
#include "platform/frame.h"
#include "platform/msgloop.h"

using namespace platform_gdi;

// Opens a preview from the message loop (document.cpp's view map).
// Set once as the library starts and only read after, by any thread.
UINT g_nPlatformMsgOpenPrintPreview = RegisterWindowMessageA("PlatformOpenPrintPreview");

namespace {

// The printable part in logical coordinates.
RECT PrintableRect(CDC& dc) {
  POINT corners[2] = {{0, 0}, {dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)}};
  DPtoLP(dc.GetSafeHdc(), corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// The driver that shows print previews.  Any thread may set or read it; it is
// atomic.
std::atomic<PlatformPreviewDriver*> g_previewDriver{nullptr};

}  // namespace

// ---- CPrintInfo ----

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE)) {}

CPrintInfo::~CPrintInfo() { delete m_pPD; }

UINT CPrintInfo::GetFromPage() const { return m_pPD && m_pPD->m_bPageRange ? m_pPD->m_nFromPage : m_nMinPage; }

UINT CPrintInfo::GetToPage() const { return m_pPD && m_pPD->m_bPageRange ? m_pPD->m_nToPage : m_nMaxPage; }

// ---- The view's printing ----

BOOL CView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }

void CView::OnPrepareDC(CDC*, CPrintInfo* info) {
  if (!info || info->m_nCurPage == 1) return;
  const UINT last = info->GetMaxPage();
  if (last == 0xFFFF || info->m_nCurPage > last) info->m_bContinuePrinting = FALSE;
}

void CView::OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }

void CView::OnEndPrintPreview(CDC* dc, CPrintInfo* info) { OnEndPrinting(dc, info); }

BOOL CView::DoPreparePrinting(CPrintInfo* info) {
  if (!info) return FALSE;
  if (info->m_bDirect || info->m_bPreview || !info->m_pPD) return TRUE;  // the current printer as it is
  info->m_pPD->m_nMinPage = info->GetMinPage();
  info->m_pPD->m_nMaxPage = info->GetMaxPage();
  return info->m_pPD->DoModal() == IDOK ? TRUE : FALSE;
}

void CView::OnFilePrint() {
  CPrintInfo info;
  info.m_bDirect = m_nCommandInHand == ID_FILE_PRINT_DIRECT ? TRUE : FALSE;
  if (!OnPreparePrinting(&info)) return;
  CDC dc;
  if (!dc.Attach(PlatformCreatePrinterDC(nullptr))) return;
  const std::string title = m_pDocument ? m_pDocument->GetTitle() : std::string();
  DOCINFOA doc{static_cast<int>(sizeof(DOCINFOA)), title.c_str(), nullptr, nullptr, 0};
  if (StartDoc(dc.GetSafeHdc(), &doc) <= 0) return;
  OnBeginPrinting(&dc, &info);
  bool failed = false;
  for (UINT page = info.GetFromPage(); page >= 1 && page <= info.GetToPage() && page <= info.GetMaxPage(); ++page) {
    info.m_nCurPage = page;
    OnPrepareDC(&dc, &info);
    if (!info.m_bContinuePrinting) break;
    info.m_rectDraw = PrintableRect(dc);
    if (StartPage(dc.GetSafeHdc()) <= 0) {
      failed = true;
      break;
    }
    OnPrint(&dc, &info);
    if (EndPage(dc.GetSafeHdc()) <= 0) {
      failed = true;
      break;
    }
    if (page == 0xFFFF) break;
  }
  OnEndPrinting(&dc, &info);
  if (failed)
    AbortDoc(dc.GetSafeHdc());
  else
    EndDoc(dc.GetSafeHdc());
}

void CView::OnFilePrintPreview() {
  if (m_pPrintPreview) return;  // one preview of a view at a time
  CPrintPreview* preview = new CPrintPreview(this);
  preview->m_info.m_bPreview = TRUE;
  if (!OnPreparePrinting(&preview->m_info) || !preview->m_dc.Attach(PlatformCreatePrinterDC(nullptr))) {
    delete preview;
    return;
  }
  {
    GdiState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (DcObject* d = FindDc(s, preview->m_dc.GetSafeHdc())) d->printer->preview = true;
  }
  OnBeginPrinting(&preview->m_dc, &preview->m_info);
  m_pPrintPreview = preview;
  // The driver takes over once the command has returned; a view without a
  // window has no loop to be told from and its preview ends at once.
  if (!::PostMessageA(GetSafeHwnd(), g_nPlatformMsgOpenPrintPreview, 0, 0)) preview->Close();
}

LRESULT CView::OnOpenPrintPreview(WPARAM, LPARAM) {
  CPrintPreview* preview = m_pPrintPreview;
  if (!preview || preview->m_bOpened) return 0;
  preview->m_bOpened = TRUE;
  if (PlatformPreviewDriver* driver = g_previewDriver.load())
    driver->PreviewOpened(*preview);
  else
    preview->Close();
  return 0;
}

// ---- The preview ----

CPrintPreview::CPrintPreview(CView* view) : m_pView(view) {}

CPrintPreview::~CPrintPreview() = default;

SIZE CPrintPreview::GetPageSize() const {
  return SIZE{m_dc.GetDeviceCaps(HORZRES), m_dc.GetDeviceCaps(VERTRES)};
}
int CPrintPreview::GetResolutionX() const { return m_dc.GetDeviceCaps(LOGPIXELSX); }
int CPrintPreview::GetResolutionY() const { return m_dc.GetDeviceCaps(LOGPIXELSY); }

BOOL CPrintPreview::RenderPage(UINT page, PlatformPixels* out) {
  if (page == 0) return FALSE;
  m_info.m_nCurPage = page;
  m_info.m_bContinuePrinting = TRUE;
  m_pView->OnPrepareDC(&m_dc, &m_info);
  if (!m_info.m_bContinuePrinting) {
    m_info.m_bContinuePrinting = TRUE;  // another page may still be asked for
    return FALSE;
  }
  m_info.m_rectDraw = PrintableRect(m_dc);
  BeginPreviewPage(m_dc.GetSafeHdc());
  m_pView->OnPrint(&m_dc, &m_info);
  PlatformPixels pixels = EndPreviewPage(m_dc.GetSafeHdc());
  if (out) *out = std::move(pixels);
  return TRUE;
}

void CPrintPreview::Close() {
  if (PlatformPreviewDriver* driver = g_previewDriver.load()) driver->PreviewClosed(*this);
  CView* view = m_pView;
  view->m_pPrintPreview = nullptr;
  view->OnEndPrintPreview(&m_dc, &m_info);
  delete this;
}

void CPrintPreview::Abandon() {
  if (PlatformPreviewDriver* driver = g_previewDriver.load()) driver->PreviewClosed(*this);
  m_pView->m_pPrintPreview = nullptr;
  delete this;
}

// ---- Preview drivers ----

PlatformPreviewDriver::~PlatformPreviewDriver() = default;

PlatformPreviewDriver* PlatformSetPreviewDriver(PlatformPreviewDriver* driver) { return g_previewDriver.exchange(driver); }

PlatformScriptedPreview::PlatformScriptedPreview() : m_previous(PlatformSetPreviewDriver(this)) {}

PlatformScriptedPreview::~PlatformScriptedPreview() { PlatformSetPreviewDriver(m_previous); }

void PlatformScriptedPreview::PreviewOpened(CPrintPreview& preview) {
  ++m_nOpened;
  m_pOpen = &preview;
  for (UINT page : m_pages) {
    Rendered r;
    r.page = page;
    r.rendered = preview.RenderPage(page, &r.pixels);
    r.maxPage = preview.GetInfo().GetMaxPage();
    m_rendered.push_back(std::move(r));
  }
  if (m_bClose) preview.Close();
}

void PlatformScriptedPreview::PreviewClosed(CPrintPreview&) {
  ++m_nClosed;
  m_pOpen = nullptr;
}
