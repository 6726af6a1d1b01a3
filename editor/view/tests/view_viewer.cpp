// A small viewer of Tessin documents until the notepad exists: it opens a
// .kql file in a window with a text view, on a display when one opens, or
// writes the window into a PNG file and prints its path.
//
//   view_viewer FILE [--columns] [--png OUT] [--size WxH]
//   view_viewer --pictures DIR
//
// --png writes the picture even when a display is there (the sample
// document in columns: samples/sample.kql --columns --png OUT).
// --pictures writes DIR/view_rows.png and DIR/view_columns.png for a person
// to look at: Mongolian letters and a ligature, Chinese characters and
// Latin text with a tab, a selection over the line break, and the marks of
// the line breaks, in rows and in columns.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ViewCells.h"
#include "kesmo/VkWTextView.h"
#include "platform/codepage.h"
#include "platform/display.h"
#include "platform/realfonts.h"
#include "platform/msgloop.h"

namespace {

// The window around the view, which keeps the view its whole client area.
class ViewerFrame : public CWnd {
 public:
  CWnd* view = nullptr;
  void OnSize(UINT type, int cx, int cy) override {
    CWnd::OnSize(type, cx, cy);
    if (view != nullptr) view->MoveWindow(0, 0, cx, cy);
  }
};

int Usage() {
  std::fprintf(stderr, "usage: view_viewer FILE [--columns] [--png OUT] [--size WxH]\n"
                       "       view_viewer --pictures DIR\n");
  return 2;
}

// The cells of the pictures: four Mongolian letters, a space and a
// ligature; three Chinese characters and Latin text with a tab, each line
// ending in a line break.
std::vector<tagVkCode> PictureCells() {
  using viewtest::Cell;
  std::vector<tagVkCode> cells;
  for (WORD vary : {0xB142, 0xB0C4, 0xB1A6, 0xB2D8}) cells.push_back(viewtest::Mongolian(0x24, vary));
  cells.push_back(Cell(' '));
  cells.push_back(viewtest::kLigature);
  cells.push_back(viewtest::kMergedPrev);
  cells.push_back(Cell('\n'));
  for (WORD c : {0xB0A1, 0xD6D0, 0xCEC4}) cells.push_back(viewtest::Chinese(c));
  const std::vector<tagVkCode> latin = viewtest::Cells(" Abc\tx\n");
  cells.insert(cells.end(), latin.begin(), latin.end());
  return cells;
}

// Writes the pictures of --pictures; 0 when both were written.
int WritePictures(const std::string& dir) {
  int code = 0;
  for (int vertical : {0, 1}) {
    const int width = vertical ? 160 : 260, height = vertical ? 260 : 160;
    CVkWTextDoc doc;
    doc.m_bAutoDelete = FALSE;
    doc.OnNewDocument();
    doc.GetCodeBuffer().SetMngFontLigature(1);
    doc.GetCodeBuffer().SetMngFontID(12);
    ViewerFrame frame;
    CVkWTextView view;
    frame.Create("ViewerFrame", "view_viewer", WS_OVERLAPPED, RECT{0, 0, width, height}, nullptr, 0);
    doc.AddView(&view);
    view.Create("VkWTextView", "", WS_VISIBLE | WS_CHILD, RECT{0, 0, width, height}, &frame, 0xE900);
    frame.view = &view;
    view.OnInitialUpdate();
    view.SetProStyle(vertical, 0);
    view.ShowParagraphMarks = 1;
    // The cells as they stand, their forms given (no re-shaping).
    const std::vector<tagVkCode> cells = PictureCells();
    CCodeBuffer& buffer = doc.GetCodeBuffer();
    buffer.SpliceCodes(0, buffer.GetCount(), cells.data(), static_cast<int>(cells.size()));
    view.Layout.RebuildParagraphs();
    view.Reformat(TRUE, TRUE, TRUE, TRUE, FALSE, FALSE);
    view.SetSel(CVkPos(0, 1), CVkPos(1, 1), FALSE, nullptr);
    frame.ShowWindow(SW_SHOW);
    PlatformPaintPendingWindows();
    const std::string path = dir + (vertical ? "/view_columns.png" : "/view_rows.png");
    if (PlatformWriteComposedPng(frame.GetSafeHwnd(), path.c_str())) {
      std::printf("%s\n", path.c_str());
    } else {
      std::fprintf(stderr, "view_viewer: cannot write %s\n", path.c_str());
      code = 1;
    }
    if (IsWindow(view.GetSafeHwnd())) view.DestroyWindow();
    doc.RemoveView(&view);
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file, png, pictures;
  bool columns = false;
  int width = 720, height = 480;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--columns") == 0) {
      columns = true;
    } else if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
      pictures = argv[++i];
    } else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      png = argv[++i];
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 32767 ||
          height > 32767)
        return Usage();
    } else if (argv[i][0] == '-' || !file.empty()) {
      return Usage();
    } else {
      file = argv[i];
    }
  }
  if (file.empty() == pictures.empty()) return Usage();

  // Real fonts for the window and the picture alike; without them the
  // viewer still shows the layout, in boxes.
  std::string fontsWhy;
  if (!PlatformUseRealFonts(&fontsWhy)) std::fprintf(stderr, "view_viewer: %s\n", fontsWhy.c_str());
  if (!pictures.empty()) return WritePictures(pictures);

  std::string why;
  const bool shown = png.empty() && PlatformOpenDisplay(&why);
  if (!shown && png.empty()) {
    std::fprintf(stderr, "view_viewer: %s; writing a picture instead.\n", why.c_str());
    const char* tmp = std::getenv("TMPDIR");
    std::string base = file.substr(file.find_last_of('/') + 1);
    png = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + base + ".png";
  }

  CVkWTextDoc doc;
  doc.m_bAutoDelete = FALSE;
  if (!doc.OnOpenDocument(file.c_str())) {
    std::fprintf(stderr, "view_viewer: cannot open %s\n", file.c_str());
    return 1;
  }
  ViewerFrame frame;
  CVkWTextView view;
  const std::string title = PlatformUtf8ToCodePage("view_viewer - " + file, 936);
  frame.Create("ViewerFrame", title.c_str(), WS_OVERLAPPED | WS_CAPTION, RECT{40, 40, 40 + width, 40 + height},
               nullptr, 0);
  doc.AddView(&view);
  view.Create("VkWTextView", "", WS_VISIBLE | WS_CHILD, RECT{0, 0, width, height}, &frame, 0xE900);
  frame.view = &view;
  view.OnInitialUpdate();
  if (columns) view.SetProStyle(1, 1);
  view.SetFocus();
  frame.ShowWindow(SW_SHOW);

  int code = 0;
  if (shown) {
    code = PlatformRunMessageLoop();
  } else {
    PlatformPaintPendingWindows();
    if (!PlatformWriteComposedPng(frame.GetSafeHwnd(), png.c_str())) {
      std::fprintf(stderr, "view_viewer: cannot write %s\n", png.c_str());
      code = 1;
    } else {
      std::printf("%s\n", png.c_str());
    }
  }
  if (IsWindow(view.GetSafeHwnd())) view.DestroyWindow();
  doc.RemoveView(&view);
  PlatformCloseDisplay();
  return code;
}
