// The printers and the current one, printer DCs and their jobs, and the
// pages of a preview drawn on a printer DC.
#include "platform/printer.h"

#include <algorithm>
#include <map>

#include "gdistate.h"
#include "platform/codepage.h"

using namespace platform_gdi;

namespace {

// ---- The printers ----

struct Printers {
  // This lock guards only the printer list and the current index. It is separate from the drawing
  // layer's lock.
  std::mutex lock;
  std::vector<PlatformPrinter> list;
  // An index into `list`. The list is never empty: construction and PlatformResetPrinters each
  // leave one printer, and PlatformAddPrinter only adds or replaces, so the index stays valid.
  size_t current = 0;
  Printers() { list.push_back(PlatformDefaultPrinter()); }
};

Printers& ThePrinters() {
  // Any thread, under its lock.
  static Printers* printers = new Printers;  // outlives every static that prints
  return *printers;
}

std::vector<PlatformPrinter>::iterator FindPrinter(Printers& p, LPCSTR name) {
  // Names are matched without regard to case. `name` must not be null.
  return std::find_if(p.list.begin(), p.list.end(),
                      [&](const PlatformPrinter& q) { return lstrcmpiA(q.name.c_str(), name) == 0; });
}

// ---- Jobs (under the drawing layer's lock) ----

struct Jobs {
  // The last job id handed out. Ids start at 1, so a PrinterPart's job of 0 means no job is
  // running.
  int next = 0;
  // When false, EndPage still counts pages but stores no pixels.
  bool keepPages = true;
  std::map<int, PlatformPrintJob> running;
  std::vector<PlatformPrintJob> finished;
};

Jobs& TheJobs() {
  // Any thread, under the drawing layer's lock.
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
  // The entry's index is kept rather than `c`, because s.drawRecord may grow while `f` runs and a
  // vector reallocation would leave `c` dangling. The call is recorded even when `f` refuses it.
  const size_t at = c ? s.drawRecord.size() - 1 : 0;
  const int result = f(s, *d, *d->printer, c);
  if (c) s.drawRecord[at].result = result;
  return result;
}

// The page is counted on its running job and, when keepPages is set, its pixels are stored at 32
// bits. With no running job the page just ends. In every case the page surface is freed.
void KeepPage(PrinterPart& p) {
  auto job = TheJobs().running.find(p.job);
  if (job != TheJobs().running.end()) {
    ++job->second.pageCount;
    if (TheJobs().keepPages) job->second.pages.push_back(PixelsOf(p.page, 32));
  }
  p.inPage = false;
  p.page.Reset(0, 0, 0);
}

// Moves the running entry, flagged aborted or not, to `finished`. The DC's part is then cleared of
// its job and page, even when no running entry matched.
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
  // A DC with pixels uses TargetOf's clip. Otherwise the rectangle from 0,0 to horzRes,vertRes is
  // cut by the paint clip and the DC's own clip.
  Target t = TargetOf(s, d);
  if (t.surface) return t.clip;
  const PlatformDeviceCaps& caps = CapsOf(s, d);
  RectList clip{RECT{0, 0, caps.horzRes, caps.vertRes}};
  if (d.painting) clip = Intersect(clip, d.paintClip);
  if (d.state.hasClip) clip = Intersect(clip, d.state.clip);
  return clip;
}

}  // namespace

namespace platform_gdi {

PlatformDrawCall* RecordPrinterCall(GdiState& s, int kind, HDC dc, DcObject& d) {
  if (!s.recordingDraw || d.kind != PLATFORM_DC_PRINTER) return nullptr;
  return RecordDraw(s, kind, dc, &d);
}

int PrinterDeviceCaps(GdiState& s, HDC dc, DcObject& d, int index) {
  int value = 0;
  switch (index) {
    // BITSPIXEL is always 32, and an unknown index gives 0. The physical sizes come from the
    // printer part and are 0 when there is none. The index is recorded in `flags`.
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
  // Deleting a DC while its job runs aborts the job, which then appears among the finished jobs.
  if (d.printer && d.printer->job != 0) FinishJob(*d.printer, true);
}

void BeginPreviewPage(HDC dc) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d || !d->printer) return;
  // A DC once used for a preview keeps `preview` set, so StartDocA refuses it from then on. The
  // page starts white at the printable size.
  d->printer->preview = true;
  d->printer->inPage = true;
  d->printer->page.Reset(d->caps.horzRes, d->caps.vertRes, 0xFFFFFF);
}

PlatformPixels EndPreviewPage(HDC dc) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  // The pixels go only to the caller. No job counts or keeps this page.
  if (!d || !d->printer || !d->printer->inPage) return PlatformPixels();
  PlatformPixels out = PixelsOf(d->printer->page, 32);
  d->printer->inPage = false;
  d->printer->page.Reset(0, 0, 0);
  return out;
}

}  // namespace platform_gdi

// ---- Printers ----

PlatformPrinter PlatformDefaultPrinter() {
  PlatformPrinter p;
  p.name = "Default Printer";
  // The default is 150 dpi, 1240 by 1754 paper with a 30 pixel margin on every side, giving a
  // printable area of 1180 by 1694.
  p.dpiX = p.dpiY = 150;
  p.paper = SIZE{1240, 1754};
  p.printable = RECT{30, 30, 1240 - 30, 1754 - 30};
  return p;
}

BOOL PlatformAddPrinter(const PlatformPrinter& printer) {
  const RECT& r = printer.printable;
  // The printable rectangle must have positive size and lie within the paper. A printer whose name
  // matches an existing one, ignoring case, replaces it.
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
    // Running jobs are left as they are. Only the printers, the current index, the finished list
    // and page keeping are reset.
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
    // A null name picks the current printer. The printer is copied under the printer lock, which
    // is released before the drawing lock is taken, so the two are not held together here.
    auto known = name ? FindPrinter(p, name) : p.list.begin() + static_cast<long>(p.current);
    if (known == p.list.end()) return nullptr;
    printer = *known;
  }
  const RECT& r = printer.printable;
  // The DC's resolution is the printable area, so the default printer gives 1180 by 1694 at 32
  // bits.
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
    // A null info or document name gives an empty name. The name is recorded even when the call is
    // refused. The call is refused while a job runs or once the DC was used for a preview.
    // Otherwise it returns the new job id, which is at least 1.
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
    // A page needs a running job and no page already open. Each page starts white at the printable
    // size.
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
    // A page still open is kept before the job ends, so a missing EndPage still counts it.
    if (p.inPage) KeepPage(p);
    FinishJob(p, false);
    return 1;
  });
}

int AbortDoc(HDC dc) {
  return WithPrinter(dc, PLATFORM_DRAW_ABORTDOC, [](GdiState&, DcObject&, PrinterPart& p, PlatformDrawCall*) {
    if (p.job == 0) return SP_ERROR;
    // A page still open is discarded rather than kept, and the job is marked aborted.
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
  // Works on any DC: TRUE when the rectangle overlaps what the DC may draw in. Only printer DCs
  // record the call.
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

// Applies only to pages ended from now on. Pages already stored stay.
void PlatformKeepPrintedPages(BOOL keep) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  TheJobs().keepPages = keep != FALSE;
}

BOOL PlatformWritePixelsPng(const PlatformPixels& pixels, LPCSTR path) {
  // The pixel count must be exactly width times height. Each value goes through PixelOf into a new
  // surface before encoding.
  if (!path || pixels.width <= 0 || pixels.height <= 0 ||
      pixels.pixels.size() != static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height))
    return FALSE;
  Surface s;
  s.Reset(pixels.width, pixels.height, 0);
  for (size_t i = 0; i < pixels.pixels.size(); ++i) s.pixels[i] = PixelOf(pixels.pixels[i]);
  return WritePng(&s, path);
}
