// Printing the text view: every page of the benchmarks' 10 MB corpus
// against every page of its 1 MB one (target: at most 12 times), and a
// preview page whose start is known against printing that page alone on a
// one-page job (target: at most 2 times).
//
// The printer is a small sheet at 150 dots per inch, so that the pages'
// pixels stay cheap beside the text laid out on them; the long job keeps
// only its page count.  The preview's text repeats a paragraph of Latin
// words, Chinese and Mongolian words, about one printed line: it isolates
// the rendering of one page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "benchcorpus/Corpus.h"
#include "kesmo/VkWTextDoc.h"
#include "kesmo/VkWTextView.h"
#include "platform/file.h"
#include "platform/msgloop.h"
#include "platform/print.h"
#include "testing/TessinCells.h"

namespace {

std::string Paragraph() {
  std::string unit = "Text editor ";
  unit += "\xD6\xD0\xCE\xC4\xB0\xA1\xA1\xA3";  // four Chinese characters
  unit += MongolianEscape(0x2E) + MongolianEscape(0x23) + MongolianEscape(0x29) + MongolianEscape(0x2D) + " ";
  return unit + "\r\n";
}

void UseBenchPrinter() {
  PlatformResetPrinters();
  PlatformPrinter p;
  p.name = "Bench";
  p.dpiX = p.dpiY = 150;
  p.paper = SIZE{620, 877};  // A6
  p.printable = RECT{20, 20, 600, 857};
  PlatformAddPrinter(p);
  PlatformSetCurrentPrinter("Bench");
  PlatformKeepPrintedPages(FALSE);
}

struct PrintedView {
  // `paragraphs` of the paragraph, or the corpus of `bytes` bytes.
  explicit PrintedView(int paragraphs, size_t bytes = 0) {
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    std::string text = bytes ? benchcorpus::CorpusText(bytes) : std::string();
    for (int i = 0; i < paragraphs; ++i) text += Paragraph();
    CMemFile file(reinterpret_cast<BYTE*>(text.data()), static_cast<UINT>(text.size()));
    CArchive ar(&file, CArchive::load);
    doc.GetCodeBuffer().Serialize(ar);
    doc.AddView(&view);
    view.Create("VkWTextView", "", WS_VISIBLE, RECT{0, 0, 600, 400}, nullptr, 0);
    view.OnInitialUpdate();
  }
  ~PrintedView() { doc.RemoveView(&view); }
  PrintedView(const PrintedView&) = delete;
  PrintedView& operator=(const PrintedView&) = delete;

  // Prints every page without the dialog; the pages printed.
  int PrintAll() {
    PlatformClearPrintJobs();
    view.SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
    const std::vector<PlatformPrintJob> jobs = PlatformFinishedPrintJobs();
    return jobs.empty() ? 0 : jobs[0].pageCount;
  }

  CVkWTextDoc doc;
  CVkWTextView view;
};

template <typename F>
double Seconds(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PrintAllPages(benchmark::State& state) {
  UseBenchPrinter();
  PrintedView small(0, 1 << 20), large(0, 10 << 20);
  double smallSeconds = 0, largeSeconds = 0;
  int smallPages = 0, largePages = 0;
  for (auto _ : state) {
    smallSeconds += Seconds([&] { smallPages = small.PrintAll(); });
    largeSeconds += Seconds([&] { largePages = large.PrintAll(); });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["small_pages"] = smallPages;
  state.counters["large_pages"] = largePages;
  state.counters["small_ms"] = 1e3 * smallSeconds / n;
  state.counters["large_ms"] = 1e3 * largeSeconds / n;
  state.counters["large_over_small"] = largeSeconds / smallSeconds;
  PlatformResetPrinters();
}
BENCHMARK(BM_PrintAllPages)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_PreviewPageAgainstPrintingIt(benchmark::State& state) {
  UseBenchPrinter();
  PrintedView v(2000);
  // A preview left open, its first pages' starts known.
  PlatformScriptedPreview driver;
  driver.m_pages = {6};
  driver.m_bClose = FALSE;
  v.view.SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  CPrintPreview* preview = driver.m_pOpen;
  if (!preview || v.view.PageStarts.GetSize() < 6) {
    state.SkipWithError("the preview did not open");
    return;
  }
  const UINT page = 5;  // its start is known and it is not the last known page
  // Printing the page alone: a job of that one page, its pixels kept as
  // the preview keeps its page's.
  PlatformKeepPrintedPages(TRUE);
  CDC printer;
  printer.Attach(PlatformCreatePrinterDC(nullptr));
  DOCINFOA doc{sizeof(DOCINFOA), "bench", nullptr, nullptr, 0};
  CPrintInfo info;
  double previewSeconds = 0, printSeconds = 0;
  for (auto _ : state) {
    previewSeconds += Seconds([&] {
      PlatformPixels pixels;
      benchmark::DoNotOptimize(preview->RenderPage(page, &pixels));
    });
    printSeconds += Seconds([&] {
      HDC h = printer.GetSafeHdc();
      StartDoc(h, &doc);
      StartPage(h);
      info.m_nCurPage = page;
      v.view.OnPrepareDC(&printer, &info);
      info.m_rectDraw = RECT{0, 0, printer.GetDeviceCaps(HORZRES), printer.GetDeviceCaps(VERTRES)};
      v.view.OnPrint(&printer, &info);
      EndPage(h);
      EndDoc(h);
    });
    PlatformClearPrintJobs();
  }
  preview->Close();
  const double n = static_cast<double>(state.iterations());
  state.counters["preview_us"] = 1e6 * previewSeconds / n;
  state.counters["print_us"] = 1e6 * printSeconds / n;
  state.counters["preview_over_print"] = previewSeconds / printSeconds;
  PlatformResetPrinters();
}
BENCHMARK(BM_PreviewPageAgainstPrintingIt)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
