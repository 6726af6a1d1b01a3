// Printing and print preview of the text view: printer fonts scaled to the
// printer, pages in rows and columns as pixels, page starts learned page by
// page (also behind the empty clip for a preview that asks later pages
// first), and the job's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ViewFixture.h"
#include "platform/dialog.h"
#include "platform/msgloop.h"
#include "platform/print.h"
#include "testing/DocumentView.h"

namespace {

using viewtest::Cells;

const COLORREF kWhite = RGB(255, 255, 255);

// A text view that keeps the page starts its jobs ended with.
class RecordingView : public CVkWTextView {
 public:
  void OnEndPrinting(CDC* dc, CPrintInfo* info) override {
    starts.clear();
    for (int i = 0; i < PageStarts.GetSize(); ++i) starts.push_back(PageStarts[i]);
    ++ended;
    CVkWTextView::OnEndPrinting(dc, info);
  }
  std::vector<UINT> starts;
  int ended = 0;
};

struct PrintedView : testsupport::DocumentWithView<RecordingView> {
  PrintedView() { Show(RECT{0, 0, 300, 200}); }
  void SetText(const std::string& text) {
    std::vector<tagVkCode> cells = Cells(text);
    doc.EditCodes(cells.empty() ? EDITOP_DELETE : EDITOP_PASTE, 0, doc.GetCodeCount(), 0, cells.data(),
                  static_cast<int>(cells.size()), &view, TRUE);
  }
  void Command(UINT id) { view.SendMessage(WM_COMMAND, id, 0); }
  // Prints without the dialog; the job it made.
  PlatformPrintJob PrintDirect() {
    PlatformClearPrintJobs();
    Command(ID_FILE_PRINT_DIRECT);
    const std::vector<PlatformPrintJob> jobs = PlatformFinishedPrintJobs();
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? PlatformPrintJob() : jobs[0];
  }
};

class ViewPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformResetPrinters();
    // 600 dots per inch, a small sheet all printable: 1200 by 1600 pixels.
    PlatformPrinter fine;
    fine.name = "Fine";
    fine.dpiX = fine.dpiY = 600;
    fine.paper = SIZE{1200, 1600};
    fine.printable = RECT{0, 0, 1200, 1600};
    ASSERT_TRUE(PlatformAddPrinter(fine));
    ASSERT_TRUE(PlatformSetCurrentPrinter("Fine"));
  }
  void TearDown() override {
    PlatformResetPrinters();
    PlatformResetMessageLoop();
  }
  static std::string Lines(int n, const std::string& line) {
    std::string text;
    for (int i = 0; i < n; ++i) text += i + 1 < n ? line + "\n" : line;
    return text;
  }
};

// The smallest rectangle around the pixels that are not white; empty for a blank page.
RECT InkBounds(const PlatformPixels& p) {
  RECT r{p.width, p.height, 0, 0};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.At(x, y) != kWhite) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  return r.left < r.right ? r : RECT{0, 0, 0, 0};
}

TEST_F(ViewPrinting, PrinterFontsAreTheScreensScaledToThePrinter) {
  PrintedView v;
  CDC printer;
  ASSERT_TRUE(printer.Attach(PlatformCreatePrinterDC(nullptr)));
  v.view.BuildPrinterFonts(&printer);
  CFontManager& screen = v.view.Layout.FontManager;
  CFontManager& fonts = v.view.PrinterFonts;
  ASSERT_FALSE(screen.Specs.empty());
  EXPECT_EQ(fonts.Specs.size(), screen.Specs.size());
  for (const auto& spec : screen.Specs) {
    CKindFontSpec* p = fonts.FindSpec(spec->Type, spec->SubType);
    ASSERT_NE(p, nullptr) << int(spec->Type) << "/" << int(spec->SubType);
    EXPECT_EQ(p->Size, MulDiv(spec->Size, 600, 96));
    EXPECT_STREQ(p->Face, spec->Face);
    EXPECT_EQ(p->Charset, spec->Charset);
    EXPECT_EQ(p->ScaleFrom, spec->ScaleFrom);
    EXPECT_EQ(p->ScaleTo, spec->ScaleTo);
  }
  // A kind made while printing gets the printer's default size, not the screen's.
  EXPECT_EQ(fonts.DefaultSize, MulDiv(screen.DefaultSize, 600, 96));
  CKindFontSpec* made = fonts.FindSpec(VKCODE_EXTFONT, 9);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Size, fonts.DefaultSize);
  // The printer metrics are the screen's 6.25 times, each font's size rounded.
  EXPECT_NEAR(fonts.GetLineHeight(), screen.GetLineHeight() * 6.25, 6.25);
  EXPECT_EQ(screen.GetMaxCodeWidth(), 20);  // a 19-pixel Chinese font, a pixel wider at odd codes
  EXPECT_EQ(fonts.GetMaxCodeWidth(), MulDiv(19, 600, 96) + 1);

  // Building again (the next job) keeps one setting per kind.
  v.view.BuildPrinterFonts(&printer);
  EXPECT_EQ(fonts.Specs.size(), screen.Specs.size() + 1);

  // A face of 31 bytes whose last is a lead byte loses that byte.
  CKindFontSpec* ascii = screen.FindSpec(VKCODE_ASCII, 0);
  ASSERT_NE(ascii, nullptr);
  std::memset(ascii->Face, 0, sizeof ascii->Face);
  std::memset(ascii->Face, 'A', 30);
  ascii->Face[30] = static_cast<char>(0xB0);
  v.view.BuildPrinterFonts(&printer);
  EXPECT_EQ(std::string(fonts.FindSpec(VKCODE_ASCII, 0)->Face), std::string(30, 'A'));
}

TEST_F(ViewPrinting, ScaleToPrinterRoundsAndNeverGivesLessThanOne) {
  CDC screen, printer;
  screen.Attach(GetDC(nullptr));
  ASSERT_TRUE(printer.Attach(PlatformCreatePrinterDC(nullptr)));
  struct Case {
    int size, expected;
  };
  const Case cases[] = {{16, 100}, {19, 119}, {1, 6}, {0, 1}, {-4, 1}};
  for (const Case& c : cases) EXPECT_EQ(CVkWTextView::ScaleToPrinter(c.size, &screen, &printer), c.expected) << c.size;
}

TEST_F(ViewPrinting, PagesInRowsAndColumnsAsPixels) {
  struct Case {
    int vertical, direction;
  };
  for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{1, 0}, Case{1, 1}}) {
    SCOPED_TRACE(testing::Message() << "vertical " << c.vertical << " direction " << c.direction);
    PrintedView v;
    v.SetText("ab\ncd");
    v.view.SetProStyle(c.vertical, c.direction);
    const PlatformPrintJob job = v.PrintDirect();
    ASSERT_EQ(job.pages.size(), 1u);
    const PlatformPixels& page = job.pages[0];
    const int h = v.view.PrinterFonts.GetLineHeight();
    const RECT ink = InkBounds(page);
    ASSERT_LT(ink.left, ink.right);
    // Two lines, each one printer line thick, from the edge where lines begin.
    const int w = page.width;
    // The first code's box is as wide as the ASCII font scaled 6.25 times
    // makes an odd code: h / 2 + 1.
    const int asciiHeight = MulDiv(v.view.Layout.FontManager.FindSpec(VKCODE_ASCII, 0)->Size, 600, 96);
    const int boxWidth = asciiHeight / 2 + 1;
    if (!c.vertical) {
      const int y = ink.top + 5, x0 = c.direction ? w - 1 : 0, step = c.direction ? -1 : 1;
      int x = x0;
      EXPECT_NE(page.At(x, y), kWhite);
      while (x + step >= 0 && x + step < w && page.At(x + step, y) != kWhite) x += step;  // the box's edge
      x += step;
      while (x >= 0 && x < w && page.At(x, y) == kWhite) x += step;  // its inside
      EXPECT_EQ(std::abs(x - x0) + 1, boxWidth);
    } else {
      const int x = c.direction ? ink.left + 5 : ink.right - 5;
      int y = 0;
      EXPECT_NE(page.At(x, y), kWhite);
      while (page.At(x, y + 1) != kWhite) ++y;
      ++y;
      while (page.At(x, y) == kWhite) ++y;
      EXPECT_EQ(y + 1, boxWidth);
    }
    if (!c.vertical) {
      EXPECT_LT(ink.top, h);
      EXPECT_GT(ink.bottom, h);
      EXPECT_LE(ink.bottom, 2 * h);
      if (c.direction)
        EXPECT_EQ(ink.right, w);  // codes run from the right edge
      else
        EXPECT_EQ(ink.left, 0);
      EXPECT_LT(ink.right - ink.left, w / 2);
    } else {
      EXPECT_EQ(ink.top, 0);
      if (c.direction) {  // columns follow each other rightwards from the left edge
        EXPECT_LT(ink.left, h);
        EXPECT_GT(ink.right, h);
        EXPECT_LE(ink.right, 2 * h);
      } else {  // from the right edge leftwards
        EXPECT_GT(ink.right, w - h);
        EXPECT_LT(ink.left, w - h);
        EXPECT_GE(ink.left, w - 2 * h);
      }
      EXPECT_LT(ink.bottom - ink.top, page.height / 2);
    }
    if (const char* dir = std::getenv("KESMO_PRINT_PNG_DIR")) {
      const std::string path =
          std::string(dir) + "/page_" + std::to_string(c.vertical) + std::to_string(c.direction) + ".png";
      PlatformWritePixelsPng(page, path.c_str());
    }
  }
}

TEST_F(ViewPrinting, TwoPrintsInARowAndAPreviewAskedOutOfOrderGiveTheSamePages) {
  PrintedView v;
  v.SetText(Lines(25, "abcdef"));  // three pages of ten lines and a bit
  const PlatformPrintJob first = v.PrintDirect();
  const std::vector<UINT> starts = v.view.starts;
  const PlatformPrintJob second = v.PrintDirect();
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0], 0u);
  EXPECT_EQ(v.view.starts, starts);
  ASSERT_EQ(first.pages.size(), starts.size());
  ASSERT_EQ(second.pages.size(), first.pages.size());
  for (size_t i = 0; i < first.pages.size(); ++i) EXPECT_TRUE(first.pages[i].pixels == second.pages[i].pixels) << i;
  EXPECT_EQ(v.view.PageStarts.GetSize(), 0);  // emptied at the end of each job

  PlatformScriptedPreview preview;
  preview.m_pages = {3, 1, 2};
  v.Command(ID_FILE_PRINT_PREVIEW);
  EXPECT_EQ(preview.m_nOpened, 0);  // the pages come after the command returned
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(preview.m_nOpened, 1);
  EXPECT_EQ(preview.m_nClosed, 1);
  EXPECT_EQ(v.view.starts, starts);
  ASSERT_EQ(preview.m_rendered.size(), preview.m_pages.size());
  for (const auto& r : preview.m_rendered) {
    ASSERT_TRUE(r.rendered) << r.page;
    EXPECT_TRUE(r.pixels.pixels == first.pages[r.page - 1].pixels) << r.page;
  }
}

TEST_F(ViewPrinting, EdgesOfAJob) {
  {
    SCOPED_TRACE("an empty text prints one empty page");
    PrintedView v;
    const PlatformPrintJob job = v.PrintDirect();
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(InkBounds(job.pages[0]).right, 0);
    EXPECT_EQ(v.view.starts, std::vector<UINT>{0});
  }
  {
    SCOPED_TRACE("page 3 of a text of 2 pages stops the job at page 2");
    PrintedView v;
    v.SetText(Lines(12, "ab"));
    PlatformScriptedPreview preview;
    preview.m_pages = {3, 2};
    v.Command(ID_FILE_PRINT_PREVIEW);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    ASSERT_EQ(preview.m_rendered.size(), 2u);
    EXPECT_FALSE(preview.m_rendered[0].rendered);
    EXPECT_EQ(preview.m_rendered[0].maxPage, 2u);
    EXPECT_TRUE(preview.m_rendered[1].rendered);
    EXPECT_EQ(v.view.starts.size(), 2u);
  }
  {
    SCOPED_TRACE("lines wider than the page wrap at its width in wrap mode 0");
    PrintedView v;
    v.view.SetProTextWrap(0);
    v.SetText(std::string(100, 'a'));
    const PlatformPrintJob job = v.PrintDirect();
    ASSERT_EQ(job.pages.size(), 1u);
    const RECT ink = InkBounds(job.pages[0]);
    EXPECT_GT(ink.bottom, 2 * v.view.PrinterFonts.GetLineHeight());
    EXPECT_LE(ink.right, 1200);
  }
  {
    SCOPED_TRACE("a page lower than one line still prints one line");
    PrintedView v;
    v.SetText("ab\ncd");
    CDC printer;
    ASSERT_TRUE(printer.Attach(PlatformCreatePrinterDC(nullptr)));
    v.view.BuildPrinterFonts(&printer);
    RECT low{0, 0, 1200, 10};
    EXPECT_EQ(v.view.PrintPage(&printer, &low, 0, 5), 3);
    EXPECT_EQ(low.bottom, v.view.PrinterFonts.GetLineHeight());
  }
}

TEST_F(ViewPrinting, TheDialogDecidesWhatIsPrinted) {
  PrintedView v;
  v.SetText(Lines(12, "ab"));
  {
    PlatformScriptedDialogs dialogs;  // no script: cancelled
    PlatformClearPrintJobs();
    v.Command(ID_FILE_PRINT);
    EXPECT_EQ(dialogs.m_shown.size(), 1u);
    EXPECT_TRUE(PlatformFinishedPrintJobs().empty());
    EXPECT_EQ(v.view.ended, 0);
  }
  {
    PlatformScriptedDialogs dialogs;  // print direct asks nothing
    v.PrintDirect();
    EXPECT_TRUE(dialogs.m_shown.empty());
  }
  {
    SCOPED_TRACE("a range starting after the last page prints nothing and still ends the job");
    PlatformScriptedDialogs dialogs;
    dialogs.Script([](CDialog& d) {
      d.GetDlgItem(PLATFORM_IDC_PRINT_ALL)->SendMessage(BM_SETCHECK, BST_UNCHECKED);
      d.GetDlgItem(PLATFORM_IDC_PRINT_PAGES)->SendMessage(BM_SETCHECK, BST_CHECKED);
      d.GetDlgItem(PLATFORM_IDC_PRINT_FROM)->SetWindowText("4");
      d.GetDlgItem(PLATFORM_IDC_PRINT_TO)->SetWindowText("9");
      PlatformClickButton(d, IDOK);
    });
    PlatformClearPrintJobs();
    const int ended = v.view.ended;
    v.Command(ID_FILE_PRINT);
    ASSERT_EQ(PlatformFinishedPrintJobs().size(), 1u);
    EXPECT_TRUE(PlatformFinishedPrintJobs()[0].pages.empty());
    EXPECT_EQ(v.view.ended, ended + 1);
    EXPECT_EQ(v.view.PageStarts.GetSize(), 0);
  }
}

TEST_F(ViewPrinting, PaginationAlwaysAdvancesAndUnknownPagesPrintNothing) {
  PrintedView v;
  v.SetText("abc");
  CDC printer;
  ASSERT_TRUE(printer.Attach(PlatformCreatePrinterDC(nullptr)));
  // Printer fonts never built: a line height of 0 counts as 1 and each line
  // takes at least one code.
  RECT page{0, 0, 1200, 1600};
  EXPECT_EQ(v.view.PrintPage(&printer, &page, 0, 3), 3);

  CPrintInfo info;
  v.view.PageStarts.Add(7);  // left by a job that never ended
  v.view.OnBeginPrinting(&printer, &info);
  ASSERT_EQ(v.view.PageStarts.GetSize(), 1);
  EXPECT_EQ(v.view.PageStarts[0], 0u);

  PlatformRecordDrawCalls(TRUE);
  info.m_nCurPage = 5;
  info.m_rectDraw = page;
  v.view.OnPrint(&printer, &info);  // page 5's start is not known
  std::vector<PlatformDrawCall> calls = PlatformDrawCalls();
  PlatformRecordDrawCalls(FALSE);
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                           [](const PlatformDrawCall& c) { return c.kind == PLATFORM_DRAW_EXTTEXTOUT; }));
  EXPECT_EQ(v.view.PageStarts.GetSize(), 1);
  EXPECT_EQ(info.GetMaxPage(), 0xFFFFu);
}

}  // namespace
