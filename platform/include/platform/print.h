#pragma once
// Printing: the printers, their DCs and jobs (printer.h) and the print and
// print-setup dialogs (printdlg.h), both included here, CPrintInfo, and the
// print preview with its replaceable driver.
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
#include "platform/printdlg.h"
#include "platform/printer.h"

class CView;
class CPrintInfo;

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
