#pragma once
// Printing: the printers the system knows and the current one, printer
// device contexts that render each page into 32-bit pixels, print jobs
// (kept for tests once they end), CPrintInfo, the print and print-setup
// dialogs, and the print preview with its replaceable driver.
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
//
// The framework's runner (CView::OnFilePrint, OnFilePrintPreview) is in
// document.h; what it calls is described there.
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/gdi.h"

class CView;
class CPrintInfo;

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

// ---- The print dialog ------------------------------------------------------------

// Its template numbers (the platform's module) and controls.
#define PLATFORM_IDD_PRINT 1538
#define PLATFORM_IDD_PRINT_SETUP 1539
#define PLATFORM_IDC_PRINTER 1139     // combo box of the printers' names
#define PLATFORM_IDC_PRINT_ALL 1056   // radio button: every page
#define PLATFORM_IDC_PRINT_PAGES 1058  // radio button: the pages from .. to
#define PLATFORM_IDC_PRINT_FROM 1152  // edit fields of the range
#define PLATFORM_IDC_PRINT_TO 1153

// The print dialog, or with `setupOnly` the print set-up dialog (the
// printer alone).  It opens with the current printer chosen and every page;
// OK with a chosen printer the system knows makes it the current one.  OK
// with a page range whose numbers are not whole numbers from 1 with from <=
// to is refused with a message box and the dialog stays open.
class PLATFORM_API CPrintDialog : public CDialog {
  DECLARE_DYNAMIC(CPrintDialog)

 public:
  explicit CPrintDialog(BOOL setupOnly, CWnd* parent = nullptr);
  INT_PTR DoModal() override;

  BOOL PrintRange() const { return m_bPageRange; }
  UINT GetFromPage() const { return m_nFromPage; }
  UINT GetToPage() const { return m_nToPage; }
  const std::string& GetDeviceName() const { return m_strPrinter; }

  BOOL m_bSetupOnly;
  // Pages the dialog offers and the range chosen.
  UINT m_nMinPage = 1;
  UINT m_nMaxPage = 0xFFFF;
  BOOL m_bPageRange = FALSE;
  UINT m_nFromPage = 1;
  UINT m_nToPage = 0xFFFF;
  std::string m_strPrinter;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// ---- What a print job knows ----------------------------------------------------

// The pages run from GetFromPage to GetToPage and stop at GetMaxPage, which
// the view may lower while printing (SetMaxPage).  m_rectDraw is the part
// of the page to draw in, in logical coordinates.
class PLATFORM_API CPrintInfo {
 public:
  CPrintInfo();
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  void SetMinPage(UINT page) { m_nMinPage = page; }
  void SetMaxPage(UINT page) { m_nMaxPage = page; }
  UINT GetMinPage() const { return m_nMinPage; }
  UINT GetMaxPage() const { return m_nMaxPage; }
  // The dialog's range when it chose one, else the minimum and maximum.
  UINT GetFromPage() const;
  UINT GetToPage() const;

  CPrintDialog* m_pPD;  // owned
  BOOL m_bDirect = FALSE;   // no dialog (print direct)
  BOOL m_bPreview = FALSE;  // the job is a preview
  BOOL m_bContinuePrinting = TRUE;
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  LPVOID m_lpUserData = nullptr;
  RECT m_rectDraw{0, 0, 0, 0};

 private:
  UINT m_nMinPage = 1;
  UINT m_nMaxPage = 0xFFFF;
};

// ---- Print preview ----------------------------------------------------------------

// One open preview of a view.  The command that opens it (57609) prepares
// the job (OnPreparePrinting, OnBeginPrinting) and returns; the preview
// driver is told from the message loop afterwards, and asks for pages in
// any order until it closes the preview.
class PLATFORM_API CPrintPreview {
 public:
  CPrintPreview(const CPrintPreview&) = delete;
  CPrintPreview& operator=(const CPrintPreview&) = delete;

  CView* GetView() const { return m_pView; }
  CPrintInfo& GetInfo() { return m_info; }
  // The printer's page: the printable size in its pixels, its resolution.
  SIZE GetPageSize() const;
  int GetResolutionX() const;
  int GetResolutionY() const;
  // Renders page `page` (from 1) as printing would: OnPrepareDC, then, when
  // the view lets the job go on, OnPrint on a white page whose pixels go to
  // `out` (may be null).  FALSE, with `out` untouched, for page 0 or a page
  // the view reports missing; later pages may still be asked.
  BOOL RenderPage(UINT page, PlatformPixels* out);
  // Ends the preview: the driver is told (PreviewClosed), the view's
  // OnEndPrintPreview runs, and the preview is deleted.  Nothing may use it
  // afterwards.
  void Close();

 private:
  friend class CView;
  explicit CPrintPreview(CView* view);
  ~CPrintPreview();
  // The view is going: the driver is told and the preview deleted, the
  // view's members left alone.
  void Abandon();

  CView* m_pView;
  BOOL m_bOpened = FALSE;  // the driver was told
  CPrintInfo m_info;
  CDC m_dc;  // the current printer's, when the preview opened
};

// What the preview asks of its user.  With no driver, a preview closes as
// soon as it is opened.
class PLATFORM_API PlatformPreviewDriver {
 public:
  virtual ~PlatformPreviewDriver();
  // The preview is open (called from the message loop after its command
  // returned).  The driver renders pages now or later and closes it when
  // its user is done.
  virtual void PreviewOpened(CPrintPreview& preview) = 0;
  // The preview is closing; it must not be used after this.
  virtual void PreviewClosed(CPrintPreview& preview) { (void)preview; }
};

// Installs a driver (null: none) and returns the one it replaces.
PLATFORM_API PlatformPreviewDriver* PlatformSetPreviewDriver(PlatformPreviewDriver* driver);

// A driver for tests: when a preview opens, renders the scripted pages in
// order, keeping what each gave, then closes it unless told to keep it
// open.  It installs itself while it lives.
class PLATFORM_API PlatformScriptedPreview : public PlatformPreviewDriver {
 public:
  struct Rendered {
    UINT page;
    BOOL rendered;
    PlatformPixels pixels;
    UINT maxPage;  // the job's maximum page after it
  };
  PlatformScriptedPreview();
  ~PlatformScriptedPreview() override;
  void PreviewOpened(CPrintPreview& preview) override;
  void PreviewClosed(CPrintPreview& preview) override;

  std::vector<UINT> m_pages;  // the pages to ask for
  BOOL m_bClose = TRUE;       // close once they are rendered
  int m_nOpened = 0;
  int m_nClosed = 0;
  std::vector<Rendered> m_rendered;
  CPrintPreview* m_pOpen = nullptr;  // the preview opened and not yet closed

 private:
  PlatformPreviewDriver* m_previous;
};
