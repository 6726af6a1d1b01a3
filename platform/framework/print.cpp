// Printing: the printers and the current one, printer DCs and their jobs,
// the print dialogs, CPrintInfo, the framework's print runner and the print
// preview with its drivers.
#include "platform/print.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>

#include "fileshared.h"
#include "gdistate.h"
#include "platform/codepage.h"
#include "platform/document.h"
#include "platform/editctrl.h"
#include "platform/frame.h"
#include "platform/module.h"
#include "platform/msgloop.h"

using namespace platform_gdi;

// Opens a preview from the message loop (document.cpp's view map).
UINT g_nPlatformMsgOpenPrintPreview = RegisterWindowMessageA("PlatformOpenPrintPreview");

namespace {

// ---- The printers ----

struct Printers {
  std::mutex lock;
  std::vector<PlatformPrinter> list;
  size_t current = 0;
  Printers() { list.push_back(PlatformDefaultPrinter()); }
};

Printers& ThePrinters() {
  static Printers* printers = new Printers;  // outlives every static that prints
  return *printers;
}

std::vector<PlatformPrinter>::iterator FindPrinter(Printers& p, LPCSTR name) {
  return std::find_if(p.list.begin(), p.list.end(),
                      [&](const PlatformPrinter& q) { return lstrcmpiA(q.name.c_str(), name) == 0; });
}

// ---- Jobs (under the drawing layer's lock) ----

struct Jobs {
  int next = 0;
  bool keepPages = true;
  std::map<int, PlatformPrintJob> running;
  std::vector<PlatformPrintJob> finished;
};

Jobs& TheJobs() {
  static Jobs* jobs = new Jobs;
  return *jobs;
}

// Runs `f` on a printer DC under the lock, recording the call as `kind`
// with f's answer; SP_ERROR for a DC that is no printer's.
template <typename F>
int WithPrinter(HDC dc, int kind, F f) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d || d->kind != PLATFORM_DC_PRINTER || !d->printer) return SP_ERROR;
  PlatformDrawCall* c = RecordPrinterCall(s, kind, dc, *d);
  const size_t at = c ? s.drawRecord.size() - 1 : 0;
  const int result = f(s, *d, *d->printer, c);
  if (c) s.drawRecord[at].result = result;
  return result;
}

void KeepPage(PrinterPart& p) {
  auto job = TheJobs().running.find(p.job);
  if (job != TheJobs().running.end()) {
    ++job->second.pageCount;
    if (TheJobs().keepPages) job->second.pages.push_back(PixelsOf(p.page, 32));
  }
  p.inPage = false;
  p.page.Reset(0, 0, 0);
}

void FinishJob(PrinterPart& p, bool aborted) {
  Jobs& jobs = TheJobs();
  auto job = jobs.running.find(p.job);
  if (job != jobs.running.end()) {
    job->second.aborted = aborted ? TRUE : FALSE;
    jobs.finished.push_back(std::move(job->second));
    jobs.running.erase(job);
  }
  p.job = 0;
  p.inPage = false;
  p.page.Reset(0, 0, 0);
}

// What the DC may draw in (gdi.h's clip; a DC without pixels: its page cut by the clip).
RectList DrawableOf(GdiState& s, DcObject& d) {
  Target t = TargetOf(s, d);
  if (t.surface) return t.clip;
  const PlatformDeviceCaps& caps = CapsOf(s, d);
  RectList clip{RECT{0, 0, caps.horzRes, caps.vertRes}};
  if (d.painting) clip = Intersect(clip, d.paintClip);
  if (d.state.hasClip) clip = Intersect(clip, d.state.clip);
  return clip;
}

// A page of a preview: drawn as a job's page is, kept by no job.
void BeginPreviewPage(HDC dc) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d || !d->printer) return;
  d->printer->preview = true;
  d->printer->inPage = true;
  d->printer->page.Reset(d->caps.horzRes, d->caps.vertRes, 0xFFFFFF);
}

PlatformPixels EndPreviewPage(HDC dc) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d || !d->printer || !d->printer->inPage) return PlatformPixels();
  PlatformPixels out = PixelsOf(d->printer->page, 32);
  d->printer->inPage = false;
  d->printer->page.Reset(0, 0, 0);
  return out;
}

// The printable part in logical coordinates.
RECT PrintableRect(CDC& dc) {
  POINT corners[2] = {{0, 0}, {dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)}};
  DPtoLP(dc.GetSafeHdc(), corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

std::atomic<PlatformPreviewDriver*> g_previewDriver{nullptr};

}  // namespace

namespace platform_gdi {

PlatformDrawCall* RecordPrinterCall(GdiState& s, int kind, HDC dc, DcObject& d) {
  if (!s.recordingDraw || d.kind != PLATFORM_DC_PRINTER) return nullptr;
  return RecordDraw(s, kind, dc, &d);
}

int PrinterDeviceCaps(GdiState& s, HDC dc, DcObject& d, int index) {
  int value = 0;
  switch (index) {
    case HORZRES: value = d.caps.horzRes; break;
    case VERTRES: value = d.caps.vertRes; break;
    case BITSPIXEL: value = 32; break;
    case LOGPIXELSX: value = d.caps.logPixelsX; break;
    case LOGPIXELSY: value = d.caps.logPixelsY; break;
    case PHYSICALWIDTH: value = d.printer ? d.printer->paper.cx : 0; break;
    case PHYSICALHEIGHT: value = d.printer ? d.printer->paper.cy : 0; break;
    case PHYSICALOFFSETX: value = d.printer ? d.printer->offset.x : 0; break;
    case PHYSICALOFFSETY: value = d.printer ? d.printer->offset.y : 0; break;
    default: break;
  }
  if (PlatformDrawCall* c = RecordPrinterCall(s, PLATFORM_DRAW_GETDEVICECAPS, dc, d)) {
    c->flags = static_cast<UINT>(index);
    c->result = value;
  }
  return value;
}

void PrinterDcDeleted(GdiState&, DcObject& d) {
  if (d.printer && d.printer->job != 0) FinishJob(*d.printer, true);
}

}  // namespace platform_gdi

// ---- Printers ----

PlatformPrinter PlatformDefaultPrinter() {
  PlatformPrinter p;
  p.name = "Default Printer";
  p.dpiX = p.dpiY = 150;
  p.paper = SIZE{1240, 1754};
  p.printable = RECT{30, 30, 1240 - 30, 1754 - 30};
  return p;
}

BOOL PlatformAddPrinter(const PlatformPrinter& printer) {
  const RECT& r = printer.printable;
  if (printer.name.empty() || printer.dpiX < 1 || printer.dpiY < 1 || printer.paper.cx < 1 || printer.paper.cy < 1 ||
      r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top || r.right > printer.paper.cx ||
      r.bottom > printer.paper.cy)
    return FALSE;
  Printers& p = ThePrinters();
  std::lock_guard<std::mutex> g(p.lock);
  auto known = FindPrinter(p, printer.name.c_str());
  if (known != p.list.end())
    *known = printer;
  else
    p.list.push_back(printer);
  return TRUE;
}

std::vector<PlatformPrinter> PlatformGetPrinters() {
  Printers& p = ThePrinters();
  std::lock_guard<std::mutex> g(p.lock);
  return p.list;
}

BOOL PlatformSetCurrentPrinter(LPCSTR name) {
  if (!name) return FALSE;
  Printers& p = ThePrinters();
  std::lock_guard<std::mutex> g(p.lock);
  auto known = FindPrinter(p, name);
  if (known == p.list.end()) return FALSE;
  p.current = static_cast<size_t>(known - p.list.begin());
  return TRUE;
}

PlatformPrinter PlatformGetCurrentPrinter() {
  Printers& p = ThePrinters();
  std::lock_guard<std::mutex> g(p.lock);
  return p.list[p.current];
}

void PlatformResetPrinters() {
  {
    Printers& p = ThePrinters();
    std::lock_guard<std::mutex> g(p.lock);
    p.list.assign(1, PlatformDefaultPrinter());
    p.current = 0;
  }
  PlatformClearPrintJobs();
  PlatformKeepPrintedPages(TRUE);
}

HDC PlatformCreatePrinterDC(LPCSTR name) {
  PlatformPrinter printer;
  {
    Printers& p = ThePrinters();
    std::lock_guard<std::mutex> g(p.lock);
    auto known = name ? FindPrinter(p, name) : p.list.begin() + static_cast<long>(p.current);
    if (known == p.list.end()) return nullptr;
    printer = *known;
  }
  const RECT& r = printer.printable;
  PlatformDeviceCaps caps{printer.dpiX, printer.dpiY, r.right - r.left, r.bottom - r.top, 32};
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  const uintptr_t h = NewDc(s, PLATFORM_DC_PRINTER, caps);
  auto part = std::make_shared<PrinterPart>();
  part->name = printer.name;
  part->paper = printer.paper;
  part->offset = POINT{r.left, r.top};
  s.dcs[h].printer = part;
  return HandleOf<HDC>(h);
}

// ---- Jobs ----

extern "C" {

int StartDocA(HDC dc, const DOCINFOA* info) {
  return WithPrinter(dc, PLATFORM_DRAW_STARTDOC, [&](GdiState&, DcObject& d, PrinterPart& p, PlatformDrawCall* c) {
    const std::string name = info && info->lpszDocName ? info->lpszDocName : "";
    if (c) c->text = name;
    if (p.job != 0 || p.preview) return SP_ERROR;
    Jobs& jobs = TheJobs();
    p.job = ++jobs.next;
    PlatformPrintJob& job = jobs.running[p.job];
    job.id = p.job;
    job.document = name;
    job.printer = p.name;
    job.dpiX = d.caps.logPixelsX;
    job.dpiY = d.caps.logPixelsY;
    return p.job;
  });
}

int StartPage(HDC dc) {
  return WithPrinter(dc, PLATFORM_DRAW_STARTPAGE, [](GdiState&, DcObject& d, PrinterPart& p, PlatformDrawCall*) {
    if (p.job == 0 || p.inPage) return SP_ERROR;
    p.inPage = true;
    p.page.Reset(d.caps.horzRes, d.caps.vertRes, 0xFFFFFF);
    return 1;
  });
}

int EndPage(HDC dc) {
  return WithPrinter(dc, PLATFORM_DRAW_ENDPAGE, [](GdiState&, DcObject&, PrinterPart& p, PlatformDrawCall*) {
    if (p.job == 0 || !p.inPage) return SP_ERROR;
    KeepPage(p);
    return 1;
  });
}

int EndDoc(HDC dc) {
  return WithPrinter(dc, PLATFORM_DRAW_ENDDOC, [](GdiState&, DcObject&, PrinterPart& p, PlatformDrawCall*) {
    if (p.job == 0) return SP_ERROR;
    if (p.inPage) KeepPage(p);
    FinishJob(p, false);
    return 1;
  });
}

int AbortDoc(HDC dc) {
  return WithPrinter(dc, PLATFORM_DRAW_ABORTDOC, [](GdiState&, DcObject&, PrinterPart& p, PlatformDrawCall*) {
    if (p.job == 0) return SP_ERROR;
    FinishJob(p, true);
    return 1;
  });
}

BOOL RectVisible(HDC dc, const RECT* rect) {
  if (!rect) return FALSE;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return FALSE;
  const BOOL visible = Intersect(DrawableOf(s, *d), *rect).empty() ? FALSE : TRUE;
  if (PlatformDrawCall* c = RecordPrinterCall(s, PLATFORM_DRAW_RECTVISIBLE, dc, *d)) {
    c->hasRect = TRUE;
    c->rect = *rect;
    c->result = visible;
  }
  return visible;
}

}  // extern "C"

std::vector<PlatformPrintJob> PlatformFinishedPrintJobs() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return TheJobs().finished;
}

void PlatformClearPrintJobs() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  TheJobs().finished.clear();
}

void PlatformKeepPrintedPages(BOOL keep) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  TheJobs().keepPages = keep != FALSE;
}

BOOL PlatformWritePixelsPng(const PlatformPixels& pixels, LPCSTR path) {
  if (!path || pixels.width <= 0 || pixels.height <= 0 ||
      pixels.pixels.size() != static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height))
    return FALSE;
  Surface s;
  s.Reset(pixels.width, pixels.height, 0);
  for (size_t i = 0; i < pixels.pixels.size(); ++i) s.pixels[i] = PixelOf(pixels.pixels[i]);
  return platform_file::saveWhole(path, EncodePng(s)) ? TRUE : FALSE;
}

// ---- The application's printer ----

BOOL CWinApp::CreatePrinterDC(CDC& dc) {
  if (dc.GetSafeHdc()) return FALSE;
  return dc.Attach(PlatformCreatePrinterDC(nullptr));
}

void CWinApp::OnFilePrintSetup() {
  CPrintDialog dialog(TRUE, m_pMainWnd);
  dialog.DoModal();
}

// ---- The print dialogs ----

namespace {

const PlatformDialogItem kPrintItems[] = {
    {"Static", "Printer:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 9, 40, 8, nullptr},
    {"ComboBox", nullptr, PLATFORM_IDC_PRINTER, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50,
     7, 150, 100, nullptr},
    {"Button", "&All", PLATFORM_IDC_PRINT_ALL, WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON | WS_TABSTOP, 7, 28, 60, 10,
     nullptr},
    {"Button", "Pa&ges", PLATFORM_IDC_PRINT_PAGES, WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, 7, 42, 40, 10, nullptr},
    {"Static", "&from:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 50, 43, 20, 8, nullptr},
    {"Edit", nullptr, PLATFORM_IDC_PRINT_FROM, WS_CHILD | WS_VISIBLE | ES_NUMBER | WS_BORDER | WS_TABSTOP, 72, 41, 26,
     12, nullptr},
    {"Static", "&to:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 102, 43, 14, 8, nullptr},
    {"Edit", nullptr, PLATFORM_IDC_PRINT_TO, WS_CHILD | WS_VISIBLE | ES_NUMBER | WS_BORDER | WS_TABSTOP, 118, 41, 26,
     12, nullptr},
    {"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 96, 62, 50, 14, nullptr},
    {"Button", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 150, 62, 50, 14, nullptr},
};
const DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
const PlatformDialogTemplate kPrintDialog = {PLATFORM_IDD_PRINT, "Print", kDialogStyle, 207, 83, kPrintItems,
                                             sizeof kPrintItems / sizeof kPrintItems[0]};
PLATFORM_DIALOG_TEMPLATE(kPrintDialog);

const PlatformDialogItem kPrintSetupItems[] = {
    {"Static", "Printer:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 9, 40, 8, nullptr},
    {"ComboBox", nullptr, PLATFORM_IDC_PRINTER, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50,
     7, 150, 100, nullptr},
    {"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 96, 28, 50, 14, nullptr},
    {"Button", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 150, 28, 50, 14, nullptr},
};
const PlatformDialogTemplate kPrintSetupDialog = {PLATFORM_IDD_PRINT_SETUP, "Print Setup", kDialogStyle, 207, 49,
                                                  kPrintSetupItems, sizeof kPrintSetupItems / sizeof kPrintSetupItems[0]};
PLATFORM_DIALOG_TEMPLATE(kPrintSetupDialog);

// A page number: decimal digits making 1 .. 0xFFFF; 0 for anything else.
UINT PageNumberOf(const std::string& text) {
  if (text.empty() || text.size() > 5) return 0;
  UINT n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + static_cast<UINT>(ch - '0');
  }
  return n <= 0xFFFF ? n : 0;
}

std::string TextOf(CWnd* control) { return control ? control->GetWindowText() : std::string(); }

}  // namespace

IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

CPrintDialog::CPrintDialog(BOOL setupOnly, CWnd* parent)
    : CDialog(setupOnly ? PLATFORM_IDD_PRINT_SETUP : PLATFORM_IDD_PRINT, parent, PLATFORM_THIS_MODULE()),
      m_bSetupOnly(setupOnly) {}

INT_PTR CPrintDialog::DoModal() {
  const INT_PTR result = CDialog::DoModal();
  if (result == IDOK && !m_strPrinter.empty()) PlatformSetCurrentPrinter(m_strPrinter.c_str());
  return result;
}

BOOL CPrintDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::string current = PlatformGetCurrentPrinter().name;
  if (CWnd* combo = GetDlgItem(PLATFORM_IDC_PRINTER)) {
    int index = 0, chosen = 0;
    for (const PlatformPrinter& p : PlatformGetPrinters()) {
      combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name.c_str()));
      if (p.name == current) chosen = index;
      ++index;
    }
    combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(chosen));
  }
  if (CWnd* all = GetDlgItem(PLATFORM_IDC_PRINT_ALL)) all->SendMessage(BM_SETCHECK, m_bPageRange ? BST_UNCHECKED : BST_CHECKED);
  if (CWnd* pages = GetDlgItem(PLATFORM_IDC_PRINT_PAGES))
    pages->SendMessage(BM_SETCHECK, m_bPageRange ? BST_CHECKED : BST_UNCHECKED);
  if (CWnd* from = GetDlgItem(PLATFORM_IDC_PRINT_FROM)) from->SetWindowText(std::to_string(m_nFromPage).c_str());
  if (CWnd* to = GetDlgItem(PLATFORM_IDC_PRINT_TO))
    to->SetWindowText(std::to_string(m_nToPage == 0xFFFF ? m_nFromPage : m_nToPage).c_str());
  return TRUE;
}

void CPrintDialog::OnOK() {
  const std::string name = TextOf(GetDlgItem(PLATFORM_IDC_PRINTER));
  std::string chosen;
  for (const PlatformPrinter& p : PlatformGetPrinters())
    if (lstrcmpiA(p.name.c_str(), name.c_str()) == 0) chosen = p.name;
  if (chosen.empty()) {
    AfxMessageBox("Choose one of the printers listed.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CWnd* pages = GetDlgItem(PLATFORM_IDC_PRINT_PAGES);
  const BOOL range = pages && pages->SendMessage(BM_GETCHECK) == BST_CHECKED;
  UINT from = m_nFromPage, to = m_nToPage;
  if (range) {
    from = PageNumberOf(TextOf(GetDlgItem(PLATFORM_IDC_PRINT_FROM)));
    to = PageNumberOf(TextOf(GetDlgItem(PLATFORM_IDC_PRINT_TO)));
    if (from == 0 || to == 0 || from > to) {
      AfxMessageBox("Enter the pages as numbers from 1, the first not above the last.", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  m_strPrinter = chosen;
  m_bPageRange = range;
  m_nFromPage = from;
  m_nToPage = to;
  CDialog::OnOK();
}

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
