#pragma once
// The printers the system knows and the current one, printer device
// contexts that render each page into 32-bit pixels, and print jobs (kept
// for tests once they end).
//
// A printer has a resolution, a paper size and the printable part of the
// paper, all in device pixels.  Its DC reports the printable part as
// HORZRES by VERTRES and the paper as PHYSICALWIDTH by PHYSICALHEIGHT,
// with the printable part's corner at PHYSICALOFFSETX, PHYSICALOFFSETY;
// drawing coordinates start at that corner.  Between StartPage and
// EndPage the DC draws into a white page of the printable size; outside a
// page it draws nothing (the calls are still recorded).  EndPage keeps the
// page's pixels in the job; EndDoc and AbortDoc end the job, which is then
// kept for tests (PlatformFinishedPrintJobs).  Deleting a DC in a job
// aborts the job.
//
// A printer DC records, while drawing calls are recorded (gdi.h), its job
// calls and the state calls printing relies on, besides the drawing calls
// every DC records: see PlatformDrawCallKind from PLATFORM_DRAW_STARTDOC on.
#include <string>
#include <vector>

#include "platform/gdi.h"

// GetDeviceCaps indexes of a printer's paper.
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

// What StartDoc answers for a DC that cannot print.
#define SP_ERROR (-1)

struct DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;   // the job's name; null: ""
  LPCSTR lpszOutput;    // ignored
  LPCSTR lpszDatatype;  // ignored
  DWORD fwType;         // ignored
};
typedef DOCINFOA DOCINFO;

// A printer as the system knows it.
struct PlatformPrinter {
  std::string name;  // code page 936, not empty; names are compared ignoring ASCII case
  int dpiX = 0;      // LOGPIXELSX, LOGPIXELSY
  int dpiY = 0;
  SIZE paper{0, 0};  // the paper in pixels
  RECT printable{0, 0, 0, 0};  // the printable part of the paper, in pixels
};

// The printer every process starts with: "Default Printer", 150 dots per
// inch, A4 paper (1240 by 1754 pixels) printable but for 30 pixels (about
// 5 mm) on each side.
PLATFORM_API PlatformPrinter PlatformDefaultPrinter();
// Adds a printer, or replaces the one of the same name.  FALSE, and nothing
// changed, for an empty name, a resolution or paper size below 1, or a
// printable part that is empty or not inside the paper.
PLATFORM_API BOOL PlatformAddPrinter(const PlatformPrinter& printer);
// The printers in the order they were added.
PLATFORM_API std::vector<PlatformPrinter> PlatformGetPrinters();
// Makes a known printer the current one; FALSE for an unknown name.
PLATFORM_API BOOL PlatformSetCurrentPrinter(LPCSTR name);
PLATFORM_API PlatformPrinter PlatformGetCurrentPrinter();
// Back to the default printer alone, current; the finished jobs forgotten
// and pages kept again.
PLATFORM_API void PlatformResetPrinters();
// A DC of the printer `name` (null: the current one); null for an unknown
// name.  Freed with DeleteDC.
PLATFORM_API HDC PlatformCreatePrinterDC(LPCSTR name);

extern "C" {
// A job on a printer DC: its number (1 or more), or SP_ERROR for a DC that
// is no printer's or already in a job.
PLATFORM_API int StartDocA(HDC dc, const DOCINFOA* info);
// A new white page; SP_ERROR outside a job or inside a page.
PLATFORM_API int StartPage(HDC dc);
// The page's pixels go into the job; SP_ERROR outside a page.
PLATFORM_API int EndPage(HDC dc);
// The job ends (a page still open is kept first); SP_ERROR outside a job.
PLATFORM_API int EndDoc(HDC dc);
// The job ends as aborted, an open page dropped; SP_ERROR outside a job.
PLATFORM_API int AbortDoc(HDC dc);
// Whether any part of the rectangle lies in what the DC may draw in (the
// clip of gdi.h; a DC without pixels: its device's page cut by the clip).
PLATFORM_API BOOL RectVisible(HDC dc, const RECT* rect);
}
inline int StartDoc(HDC dc, const DOCINFOA* info) { return StartDocA(dc, info); }

// A job that ended.
struct PlatformPrintJob {
  int id = 0;
  std::string document;
  std::string printer;
  int dpiX = 0;
  int dpiY = 0;
  int pageCount = 0;                  // the pages ended
  std::vector<PlatformPixels> pages;  // each of the printable size, in the order ended (while kept)
  BOOL aborted = FALSE;
};
PLATFORM_API std::vector<PlatformPrintJob> PlatformFinishedPrintJobs();
PLATFORM_API void PlatformClearPrintJobs();
// Whether jobs keep their pages' pixels (by default they do); a long job
// timed by a benchmark keeps only the count.
PLATFORM_API void PlatformKeepPrintedPages(BOOL keep);
// Writes pixels (a page, a bitmap's) into a PNG file as PlatformWriteBitmapPng
// does; FALSE for empty or inconsistent pixels or a file that cannot be written.
PLATFORM_API BOOL PlatformWritePixelsPng(const PlatformPixels& pixels, LPCSTR path);
