// A small viewer of Tessin documents until the notepad exists: it opens a
// .kql file in a window with a text view, on a display when one opens, or
// writes the window into a PNG file and prints its path.
//
//   view_viewer FILE [--columns] [--png OUT] [--size WxH]
//
// --png writes the picture even when a display is there.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
  std::fprintf(stderr, "usage: view_viewer FILE [--columns] [--png OUT] [--size WxH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file, png;
  bool columns = false;
  int width = 720, height = 480;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--columns") == 0) {
      columns = true;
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
  if (file.empty()) return Usage();

  // Real fonts for the window and the picture alike; without them the
  // viewer still shows the layout, in boxes.
  std::string fontsWhy;
  if (!PlatformUseRealFonts(&fontsWhy)) std::fprintf(stderr, "view_viewer: %s\n", fontsWhy.c_str());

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
