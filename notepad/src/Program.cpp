// The notepad program's run: starts the application, then shows its main
// window on a display, or without one writes the window into a picture and
// ends.
#include "TavrelMain.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "TavrelApp.h"
#include "platform/display.h"
#include "platform/msgloop.h"
#include "platform/paint.h"
#include "platform/realfonts.h"

int TavrelMain(int argc, const char* const* argv, bool useDisplay) {
  CTavrelApp app;
  app.SetCommandLine(argc - 1, argv + 1);

  std::string fontsWhy;
  if (!PlatformUseRealFonts(&fontsWhy)) std::fprintf(stderr, "tavrel: %s\n", fontsWhy.c_str());
  std::string why = "not asked for";
  const bool shown = useDisplay && PlatformOpenDisplay(&why);
  if (!shown) std::fprintf(stderr, "tavrel: no display (%s); the main window goes into a picture.\n", why.c_str());

  if (!app.InitInstance()) {
    const int code = app.ExitInstance();
    if (code != 0) std::fprintf(stderr, "tavrel: start-up failed (is the editor control registered?)\n");
    PlatformCloseDisplay();
    return code;
  }
  int code = 0;
  if (app.m_pMainWnd != nullptr) {
    if (shown) {
      code = app.Run();
    } else {
      const char* env = std::getenv("TAVREL_PNG");
      const std::string png = env && *env ? env : "tavrel-window.png";
      app.OnIdle(0);  // as the loop would before its first wait: the bars and panes up to date
      PlatformPaintPendingWindows();
      if (PlatformWriteComposedPng(app.m_pMainWnd->GetSafeHwnd(), png.c_str())) {
        std::printf("%s\n", png.c_str());
      } else {
        std::fprintf(stderr, "tavrel: cannot write %s\n", png.c_str());
        code = 1;
      }
      app.m_pMainWnd->DestroyWindow();
    }
  }
  const int exitCode = app.ExitInstance();
  PlatformCloseDisplay();
  return code != 0 ? code : exitCode;
}
