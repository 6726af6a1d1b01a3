// Printing: printers and the current one, printer DCs and their jobs, the
// call record, the print dialogs, the framework's print runner and the
// print preview driven from the message loop.
#include "platform/print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/document.h"
#include "platform/editctrl.h"
#include "platform/frame.h"
#include "platform/msgloop.h"
#include "platform/region.h"
#include "testing/TempFolder.h"

namespace {

// Every test starts and ends with only the default printer. Teardown also stops draw-call
// recording and resets the message loop, so a recording or a queued preview in one test cannot
// leak into the next.
class Printing : public ::testing::Test {
 protected:
  void SetUp() override { PlatformResetPrinters(); }
  void TearDown() override {
    PlatformRecordDrawCalls(FALSE);
    PlatformResetPrinters();
    PlatformResetMessageLoop();
  }
  // Builds a printer description with the same resolution on both axes, so each test case states
  // one dpi.
  static PlatformPrinter Printer(const char* name, int dpi, SIZE paper, RECT printable) {
    PlatformPrinter p;
    p.name = name;
    p.dpiX = p.dpiY = dpi;
    p.paper = paper;
    p.printable = printable;
    return p;
  }
};

// The default printer is 150 dpi on A4: 210 mm / 25.4 × 150 ≈ 1240 dots wide and 297 mm / 25.4 ×
// 150 ≈ 1754 dots high.
TEST_F(Printing, TheDefaultPrinterIsCurrentAndAddingChecksTheSizes) {
  const PlatformPrinter current = PlatformGetCurrentPrinter();
  EXPECT_EQ(current.dpiX, 150);
  EXPECT_EQ(current.dpiY, 150);
  EXPECT_EQ(current.paper.cx, 1240);  // A4 at 150 dots per inch
  EXPECT_EQ(current.paper.cy, 1754);

  struct Case {
    const char* name;
    int dpi;
    SIZE paper;
    RECT printable;
  };
  // A printable rectangle must be non-empty and lie inside the paper. Left 10 and right 10 gives
  // zero width, 101 passes the paper's width of 100, and -1 starts before its edge.
  const Case refused[] = {
      {"", 300, {100, 100}, {0, 0, 100, 100}},     // no name
      {"p", 0, {100, 100}, {0, 0, 100, 100}},      // no resolution
      {"p", 300, {0, 100}, {0, 0, 0, 100}},        // no paper
      {"p", 300, {100, 100}, {10, 10, 10, 90}},    // nothing printable
      {"p", 300, {100, 100}, {10, 10, 101, 90}},   // printable beyond the paper
      {"p", 300, {100, 100}, {-1, 10, 90, 90}},
  };
  // Each refused add leaves the list as it was, so only the default printer remains.
  for (const Case& c : refused) EXPECT_FALSE(PlatformAddPrinter(Printer(c.name, c.dpi, c.paper, c.printable)));
  EXPECT_EQ(PlatformGetPrinters().size(), 1u);

  ASSERT_TRUE(PlatformAddPrinter(Printer("Laser", 600, {4960, 7016}, {100, 100, 4860, 6916})));
  // Printer names compare ignoring case, so "LASER" takes the place of "Laser": the count stays 2
  // and the second entry now reports 300 dpi.
  ASSERT_TRUE(PlatformAddPrinter(Printer("LASER", 300, {2480, 3508}, {0, 0, 2480, 3508})));  // replaces it
  ASSERT_EQ(PlatformGetPrinters().size(), 2u);
  EXPECT_EQ(PlatformGetPrinters()[1].dpiX, 300);
  EXPECT_FALSE(PlatformSetCurrentPrinter("Missing"));
  EXPECT_TRUE(PlatformSetCurrentPrinter("laser"));
  EXPECT_EQ(PlatformGetCurrentPrinter().dpiX, 300);
  EXPECT_EQ(PlatformCreatePrinterDC("Missing"), nullptr);
}

// Page size comes from the printable rectangle {5, 4, 45, 44}: HORZRES is 45 − 5 = 40 and VERTRES
// is 44 − 4 = 40. The physical size and offsets report the full 60 × 50 sheet and the margin
// corner (5, 4).
TEST_F(Printing, APrinterDcReportsItsPageAndKeepsEachPagesPixels) {
  ASSERT_TRUE(PlatformAddPrinter(Printer("Small", 100, {60, 50}, {5, 4, 45, 44})));
  CDC dc;
  ASSERT_TRUE(dc.Attach(PlatformCreatePrinterDC("Small")));
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 100);
  EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 40);
  EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 40);
  EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), 60);
  EXPECT_EQ(dc.GetDeviceCaps(PHYSICALHEIGHT), 50);
  EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), 5);
  EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETY), 4);

  HDC h = dc.GetSafeHdc();
  CBrush red(RGB(255, 0, 0));
  const RECT square{2, 3, 6, 8};
  // Page and job calls must nest in order: StartDoc, then StartPage, then EndPage, then EndDoc.
  // Each call made out of turn returns SP_ERROR.
  EXPECT_EQ(StartPage(h), SP_ERROR);  // no job
  DOCINFOA info{sizeof(DOCINFOA), "Doc", nullptr, nullptr, 0};
  const int job = StartDoc(h, &info);
  ASSERT_GT(job, 0);
  EXPECT_EQ(StartDoc(h, &info), SP_ERROR);  // one job at a time
  EXPECT_EQ(EndPage(h), SP_ERROR);           // no page
  dc.FillRect(&square, &red);                // outside a page: nothing drawn
  ASSERT_GT(StartPage(h), 0);
  EXPECT_EQ(StartPage(h), SP_ERROR);
  dc.FillRect(&square, &red);
  ASSERT_GT(EndPage(h), 0);
  // This page is started but never ended. EndDoc still keeps it as a blank second page, which is
  // why two pages and a count of 2 are expected.
  ASSERT_GT(StartPage(h), 0);  // a second page, left blank, kept by EndDoc
  ASSERT_GT(EndDoc(h), 0);
  EXPECT_EQ(EndDoc(h), SP_ERROR);

  const std::vector<PlatformPrintJob> jobs = PlatformFinishedPrintJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, job);
  EXPECT_EQ(jobs[0].document, "Doc");
  EXPECT_EQ(jobs[0].printer, "Small");
  EXPECT_EQ(jobs[0].dpiX, 100);
  EXPECT_FALSE(jobs[0].aborted);
  ASSERT_EQ(jobs[0].pages.size(), 2u);
  const PlatformPixels& page = jobs[0].pages[0];
  ASSERT_EQ(page.width, 40);
  ASSERT_EQ(page.height, 40);
  // The page is stored in printable-area coordinates, 40 × 40. The fill covers the half-open box x
  // 2..5 and y 3..7, so 4 × 5 pixels are red and every other pixel is white.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
      ASSERT_EQ(page.At(x, y), inside ? RGB(255, 0, 0) : RGB(255, 255, 255)) << x << "," << y;
    }
  for (COLORREF c : jobs[0].pages[1].pixels) ASSERT_EQ(c, RGB(255, 255, 255));
  EXPECT_EQ(jobs[0].pageCount, 2);

  // A job that keeps only its count.
  PlatformClearPrintJobs();
  // With page keeping off, a finished job records its page count but no pixels.
  PlatformKeepPrintedPages(FALSE);
  ASSERT_GT(StartDoc(h, &info), 0);
  ASSERT_GT(StartPage(h), 0);
  ASSERT_GT(EndDoc(h), 0);
  ASSERT_EQ(PlatformFinishedPrintJobs().size(), 1u);
  EXPECT_EQ(PlatformFinishedPrintJobs()[0].pageCount, 1);
  EXPECT_TRUE(PlatformFinishedPrintJobs()[0].pages.empty());

  // Not a printer's DC.
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(StartDoc(memory, &info), SP_ERROR);
  DeleteDC(memory);
}

// Aborting and deleting the DC behave alike. The ended first page stays, and the page still open
// is dropped, unlike EndDoc, which kept it. A second AbortDoc fails because no job remains.
TEST_F(Printing, AbortingOrDeletingTheDcEndsTheJobAsAborted) {
  for (bool deleteDc : {false, true}) {
    PlatformClearPrintJobs();
    HDC h = PlatformCreatePrinterDC(nullptr);
    DOCINFOA info{sizeof(DOCINFOA), nullptr, nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(h, &info), 0);
    ASSERT_GT(StartPage(h), 0);
    ASSERT_GT(EndPage(h), 0);
    ASSERT_GT(StartPage(h), 0);  // dropped
    if (deleteDc) {
      DeleteDC(h);
    } else {
      EXPECT_GT(AbortDoc(h), 0);
      EXPECT_EQ(AbortDoc(h), SP_ERROR);
      DeleteDC(h);
    }
    const std::vector<PlatformPrintJob> jobs = PlatformFinishedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].aborted);
    EXPECT_EQ(jobs[0].pages.size(), 1u);
  }
}

// Only calls on a printer DC are recorded. The memory DC's GetDeviceCaps and SaveDC are absent
// from the expected list, so calls[n] lines up with the printer DC's calls in order.
TEST_F(Printing, PrinterDcsRecordTheirJobAndStateCallsAndRectVisibleFollowsTheClip) {
  HDC memory = CreateCompatibleDC(nullptr);
  HDC h = PlatformCreatePrinterDC(nullptr);
  PlatformRecordDrawCalls(TRUE);
  DOCINFOA info{sizeof(DOCINFOA), "Job", nullptr, nullptr, 0};
  StartDoc(h, &info);
  GetDeviceCaps(h, LOGPIXELSY);
  GetDeviceCaps(memory, LOGPIXELSY);  // other DCs record none of these
  SaveDC(memory);
  StartPage(h);
  const int level = SaveDC(h);
  IntersectClipRect(h, 10, 10, 20, 20);
  // The clip is x 10..20, y 10..20 with the right edge excluded. "inside" overlaps at 15..20,
  // while "outside" begins at x = 20 and so touches nothing. Once the empty region is selected,
  // nothing is visible.
  const RECT inside{15, 15, 30, 30}, outside{20, 10, 30, 20};
  EXPECT_TRUE(RectVisible(h, &inside));
  EXPECT_FALSE(RectVisible(h, &outside));
  HRGN empty = CreateRectRgn(0, 0, 0, 0);
  SelectClipRgn(h, empty);
  EXPECT_FALSE(RectVisible(h, &inside));
  DeleteObject(empty);
  RestoreDC(h, level);
  POINT p[1] = {{7, 8}};
  DPtoLP(h, p, 1);
  EndPage(h);
  EndDoc(h);
  const std::vector<PlatformDrawCall> calls = PlatformDrawCalls();
  PlatformRecordDrawCalls(FALSE);

  const std::vector<int> expected = {
      PLATFORM_DRAW_STARTDOC,      PLATFORM_DRAW_GETDEVICECAPS, PLATFORM_DRAW_STARTPAGE,  PLATFORM_DRAW_SAVEDC,
      PLATFORM_DRAW_INTERSECTCLIP, PLATFORM_DRAW_RECTVISIBLE,   PLATFORM_DRAW_RECTVISIBLE, PLATFORM_DRAW_SELECTCLIPRGN,
      PLATFORM_DRAW_RECTVISIBLE,   PLATFORM_DRAW_RESTOREDC,     PLATFORM_DRAW_DPTOLP,      PLATFORM_DRAW_ENDPAGE,
      PLATFORM_DRAW_ENDDOC};
  std::vector<int> kinds;
  for (const PlatformDrawCall& c : calls) kinds.push_back(c.kind);
  EXPECT_EQ(kinds, expected);
  ASSERT_EQ(calls.size(), expected.size());
  EXPECT_EQ(calls[0].text, "Job");
  EXPECT_GT(calls[0].result, 0);
  EXPECT_EQ(calls[0].dcKind, PLATFORM_DC_PRINTER);
  // Each record keeps its arguments and result. GetDeviceCaps stores its index in flags and its
  // 150 dpi answer in result; RestoreDC stores its level in x; DPtoLP stores the points it was
  // given.
  EXPECT_EQ(calls[1].flags, static_cast<UINT>(LOGPIXELSY));
  EXPECT_EQ(calls[1].result, 150);
  EXPECT_EQ(calls[3].result, level);
  EXPECT_EQ(calls[4].rect.right, 20);
  EXPECT_EQ(calls[5].result, TRUE);
  EXPECT_EQ(calls[6].result, FALSE);
  EXPECT_EQ(calls[9].x, level);
  ASSERT_EQ(calls[10].points.size(), 1u);
  EXPECT_EQ(calls[10].points[0].x, 7);
  DeleteDC(h);
  DeleteDC(memory);
}

// A view that prints `pages` pages, each a black band of its number's
// height, and logs the runner's calls.
class PagesView : public CView {
 public:
  void OnBeginPrinting(CDC*, CPrintInfo* info) override {
    log.push_back("begin" + std::string(info->m_bPreview ? " preview" : ""));
  }
  void OnPrepareDC(CDC* dc, CPrintInfo* info) override {
    log.push_back("prepare " + std::to_string(info->m_nCurPage));
    (void)dc;
    if (info->m_nCurPage > pages) info->m_bContinuePrinting = FALSE;
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    log.push_back("print " + std::to_string(info->m_nCurPage));
    rects.push_back(info->m_rectDraw);
    CBrush black(RGB(0, 0, 0));
    // The band is 10 wide and as tall as the page number, so Bands can read each printed page's
    // number back from its pixels.
    const RECT band{0, 0, 10, static_cast<LONG>(info->m_nCurPage)};
    dc->FillRect(&band, &black);
    if (info->m_nCurPage == pages) info->SetMaxPage(pages);
  }
  void OnEndPrinting(CDC*, CPrintInfo*) override { log.push_back("end"); }
  void OnEndPrintPreview(CDC* dc, CPrintInfo* info) override {
    log.push_back("end preview");
    CView::OnEndPrintPreview(dc, info);
  }
  UINT pages = 3;
  std::vector<std::string> log;
  std::vector<RECT> rects;
};

// Creates a visible 50 × 50 view and destroys it at the end of scope. Command delivers WM_COMMAND
// to the view through SendMessage.
struct ViewWindow {
  ViewWindow() { view.Create("PagesView", "", WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 0); }
  ~ViewWindow() { view.DestroyWindow(); }
  void Command(UINT id) { view.SendMessage(WM_COMMAND, id, 0); }
  PagesView view;
};

// The band heights of a job's pages: the page numbers they were printed as.
std::vector<int> Bands(const PlatformPrintJob& job) {
  std::vector<int> v;
  for (const PlatformPixels& p : job.pages) {
    int y = 0;
    while (y < p.height && p.At(0, y) == RGB(0, 0, 0)) ++y;
    v.push_back(y);
  }
  return v;
}

// Dispatches every queued message; a preview is opened only from messages posted to the loop.
void PumpMessages() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// The drawing rectangle is measured from the printable area's corner, so its right and bottom
// equal the printable width and height.
TEST_F(Printing, PrintDirectAsksNothingAndPrintsEveryPage) {
  PlatformScriptedDialogs dialogs;
  ViewWindow w;
  w.Command(ID_FILE_PRINT_DIRECT);
  EXPECT_TRUE(dialogs.m_shown.empty());
  const std::vector<std::string> log = {"begin",   "prepare 1", "print 1", "prepare 2",
                                        "print 2", "prepare 3", "print 3", "end"};
  EXPECT_EQ(w.view.log, log);
  ASSERT_EQ(PlatformFinishedPrintJobs().size(), 1u);
  EXPECT_EQ(Bands(PlatformFinishedPrintJobs()[0]), (std::vector<int>{1, 2, 3}));
  // The page rectangle is the printable part.
  const PlatformPrinter printer = PlatformGetCurrentPrinter();
  ASSERT_FALSE(w.view.rects.empty());
  EXPECT_EQ(w.view.rects[0].right, printer.printable.right - printer.printable.left);
  EXPECT_EQ(w.view.rects[0].bottom, printer.printable.bottom - printer.printable.top);
}

// The combo box lists the default printer first, so selection 1 is "Other". Resetting and
// re-adding it before each case keeps that order and restores the default as current.
TEST_F(Printing, ThePrintDialogChoosesThePrinterAndTheRange) {
  ASSERT_TRUE(PlatformAddPrinter(Printer("Other", 300, {200, 200}, {0, 0, 200, 200})));
  struct Case {
    const char* name;
    bool ok;
    bool range;
    const char* from;
    const char* to;
    std::vector<int> bands;  // printed pages; none: no job
    bool begun;
  };
  // A range of 2 to 9 still prints only 2 and 3, because the view sets its maximum page at 3. A
  // range of 5 to 6 starts a job that ends with no pages, yet "end" is still logged.
  const Case cases[] = {
      {"cancelled", false, false, "", "", {}, false},
      {"all pages", true, false, "", "", {1, 2, 3}, true},
      {"pages 2 to 3", true, true, "2", "3", {2, 3}, true},
      {"pages 2 to 9", true, true, "2", "9", {2, 3}, true},
      {"from after the last page", true, true, "5", "6", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformResetPrinters();
    ASSERT_TRUE(PlatformAddPrinter(Printer("Other", 300, {200, 200}, {0, 0, 200, 200})));
    PlatformScriptedDialogs dialogs;
    dialogs.Script([&](CDialog& d) {
      d.GetDlgItem(PLATFORM_IDC_PRINTER)->SendMessage(CB_SETCURSEL, 1);
      if (c.range) {
        d.GetDlgItem(PLATFORM_IDC_PRINT_ALL)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
        d.GetDlgItem(PLATFORM_IDC_PRINT_PAGES)->SendMessage(BM_SETCHECK, BST_CHECKED);
        d.GetDlgItem(PLATFORM_IDC_PRINT_FROM)->SetWindowText(c.from);
        d.GetDlgItem(PLATFORM_IDC_PRINT_TO)->SetWindowText(c.to);
      }
      PlatformClickButton(d, c.ok ? IDOK : IDCANCEL);
    });
    ViewWindow w;
    w.Command(ID_FILE_PRINT);
    ASSERT_EQ(dialogs.m_shown.size(), 1u);
    EXPECT_EQ(dialogs.m_shown[0].templateId, static_cast<UINT>(PLATFORM_IDD_PRINT));
    const std::vector<PlatformPrintJob> jobs = PlatformFinishedPrintJobs();
    if (!c.ok) {
      EXPECT_TRUE(jobs.empty());
      EXPECT_TRUE(w.view.log.empty());
      EXPECT_EQ(PlatformGetCurrentPrinter().name, "Default Printer");
      continue;
    }
    EXPECT_EQ(PlatformGetCurrentPrinter().name, "Other");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "Other");
    EXPECT_EQ(Bands(jobs[0]), c.bands);
    ASSERT_FALSE(w.view.log.empty());
    EXPECT_EQ(w.view.log.back(), "end");  // the job ends on every path
  }
}

// "3" to "2" runs backwards, "0" is not a page and "x" is not a number. Each OK shows one message
// box and leaves the dialog open. If any of them closed the dialog, stayedOpen would stay false
// and no box count of 3 would follow.
TEST_F(Printing, ABadRangeKeepsTheDialogOpen) {
  PlatformScriptedDialogs dialogs;
  PlatformScriptedMessageBoxes boxes;
  bool stayedOpen = false;
  dialogs.Script([&](CDialog& d) {
    d.GetDlgItem(PLATFORM_IDC_PRINT_ALL)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
    d.GetDlgItem(PLATFORM_IDC_PRINT_PAGES)->SendMessage(BM_SETCHECK, BST_CHECKED);
    for (auto range : {std::pair<const char*, const char*>{"3", "2"}, {"0", "2"}, {"x", "2"}}) {
      d.GetDlgItem(PLATFORM_IDC_PRINT_FROM)->SetWindowText(range.first);
      d.GetDlgItem(PLATFORM_IDC_PRINT_TO)->SetWindowText(range.second);
      PlatformClickButton(d, IDOK);
      if (d.IsEnded()) return;
    }
    stayedOpen = true;
    PlatformClickButton(d, IDCANCEL);
  });
  ViewWindow w;
  w.Command(ID_FILE_PRINT);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(boxes.m_boxes.size(), 3u);
  EXPECT_TRUE(PlatformFinishedPrintJobs().empty());
}

// Print setup shows the printer choice without range fields. Cancel keeps the default printer,
// while OK makes "Other" current for later DCs.
TEST_F(Printing, PrintSetupMakesThePrinterChosenCurrent) {
  ASSERT_TRUE(PlatformAddPrinter(Printer("Other", 300, {200, 200}, {0, 0, 200, 200})));
  CWinApp app("PrintApp");
  for (int answer : {IDCANCEL, IDOK}) {
    PlatformScriptedDialogs dialogs;
    dialogs.Script([&](CDialog& d) {
      d.GetDlgItem(PLATFORM_IDC_PRINTER)->SendMessage(CB_SETCURSEL, 1);
      EXPECT_EQ(d.GetDlgItem(PLATFORM_IDC_PRINT_FROM), nullptr);  // the printer alone
      PlatformClickButton(d, answer);
    });
    app.OnFilePrintSetup();
    ASSERT_EQ(dialogs.m_shown.size(), 1u);
    EXPECT_EQ(dialogs.m_shown[0].templateId, static_cast<UINT>(PLATFORM_IDD_PRINT_SETUP));
    EXPECT_EQ(PlatformGetCurrentPrinter().name, answer == IDOK ? "Other" : "Default Printer");
  }
  CDC dc;
  ASSERT_TRUE(app.CreatePrinterDC(dc));
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 300);
  // CreatePrinterDC refuses a CDC that already holds a handle.
  EXPECT_FALSE(app.CreatePrinterDC(dc));  // it holds one already
}

// The view has pages 1 to 3, so pages 4 and 0 are asked for but not rendered. Each rendered page
// is as wide as the printable area and carries a band as tall as its number.
TEST_F(Printing, APreviewOpensFromTheLoopAndRendersPagesInAnyOrder) {
  PlatformScriptedDialogs dialogs;
  PlatformScriptedPreview driver;
  driver.m_pages = {3, 1, 4, 2, 0};
  ViewWindow w;
  w.Command(ID_FILE_PRINT_PREVIEW);
  // The command only prepared the job.
  EXPECT_TRUE(dialogs.m_shown.empty());
  EXPECT_EQ(w.view.log, (std::vector<std::string>{"begin preview"}));
  EXPECT_EQ(driver.m_nOpened, 0);
  ASSERT_NE(w.view.GetPrintPreview(), nullptr);
  PumpMessages();
  EXPECT_EQ(driver.m_nOpened, 1);
  EXPECT_EQ(driver.m_nClosed, 1);
  EXPECT_EQ(w.view.GetPrintPreview(), nullptr);
  ASSERT_EQ(driver.m_rendered.size(), 5u);
  const std::vector<std::pair<UINT, bool>> expected = {{3, true}, {1, true}, {4, false}, {2, true}, {0, false}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(driver.m_rendered[i].page, expected[i].first);
    EXPECT_EQ(driver.m_rendered[i].rendered != FALSE, expected[i].second) << i;
    if (!expected[i].second) continue;
    const PlatformPixels& p = driver.m_rendered[i].pixels;
    const PlatformPrinter printer = PlatformGetCurrentPrinter();
    EXPECT_EQ(p.width, printer.printable.right - printer.printable.left);
    int band = 0;
    while (p.At(0, band) == RGB(0, 0, 0)) ++band;
    EXPECT_EQ(band, static_cast<int>(expected[i].first));
  }
  EXPECT_EQ(w.view.log.back(), "end");
  // Closing the preview calls OnEndPrintPreview before the runner's final "end", and no print job
  // is recorded.
  EXPECT_EQ(w.view.log[w.view.log.size() - 2], "end preview");
  EXPECT_TRUE(PlatformFinishedPrintJobs().empty());  // a preview is no job
}

// With no scripted driver, the preview closes as soon as the loop runs. The second block keeps it
// open: a repeated command on the same view opens nothing more. The open preview still renders on
// demand and is closed when its view is destroyed.
TEST_F(Printing, APreviewWithoutADriverClosesAndOneLeftOpenGoesWithItsView) {
  {
    ViewWindow w;
    w.Command(ID_FILE_PRINT_PREVIEW);
    PumpMessages();
    EXPECT_EQ(w.view.GetPrintPreview(), nullptr);
    EXPECT_EQ(w.view.log, (std::vector<std::string>{"begin preview", "end preview", "end"}));
  }
  PlatformScriptedPreview driver;
  driver.m_bClose = FALSE;
  {
    ViewWindow w;
    w.Command(ID_FILE_PRINT_PREVIEW);
    w.Command(ID_FILE_PRINT_PREVIEW);  // one preview a view
    PumpMessages();
    EXPECT_EQ(driver.m_nOpened, 1);
    ASSERT_NE(driver.m_pOpen, nullptr);
    PlatformPixels page;
    EXPECT_TRUE(driver.m_pOpen->RenderPage(2, &page));  // later, as a user turns pages
    EXPECT_EQ(driver.m_pOpen->GetPageSize().cx, page.width);
  }
  EXPECT_EQ(driver.m_nClosed, 1);
  EXPECT_EQ(driver.m_pOpen, nullptr);
}

// Pixels are refused when empty or when their count is not width × height; here 2 × 1 needs 2
// pixels but has 1. A written file begins with the standard eight-byte PNG signature.
TEST_F(Printing, PagePixelsGoIntoAPngFile) {
  PlatformPixels p;
  EXPECT_FALSE(PlatformWritePixelsPng(p, "/tmp/never.png"));
  p.width = 2;
  p.height = 1;
  p.pixels = {RGB(1, 2, 3)};  // one pixel short
  EXPECT_FALSE(PlatformWritePixelsPng(p, "/tmp/never.png"));
  p.pixels.push_back(RGB(4, 5, 6));
  testsupport::TempFolder folder;
  const std::string path = folder.Path("page.png");
  ASSERT_TRUE(PlatformWritePixelsPng(p, path.c_str()));
  const std::string bytes = testsupport::ReadWholeFile(path);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
