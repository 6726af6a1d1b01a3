#pragma once
// The font the platform's own painting writes its texts in: dialogs and
// message boxes on the display, the status bar's panes.
#include <cstdio>

#include "platform/gdi.h"

namespace platform_ui {

inline HFONT DialogFont() {
  // Made once on first use, by whichever thread asks first; never changed after.
  static HFONT font = [] {
    LOGFONTA lf{};
    lf.lfHeight = -12;
    lf.lfWeight = 400;
    lf.lfCharSet = GB2312_CHARSET;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "MS Shell Dlg");
    return CreateFontIndirectA(&lf);
  }();
  return font;
}

}  // namespace platform_ui
