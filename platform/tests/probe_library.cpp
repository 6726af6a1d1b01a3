// A tiny library that the module tests load by name: it registers a string
// table of its own and tells its module handle.
#include "platform/frame.h"
#include "platform/module.h"
#include "platform/stringtable.h"

namespace {
const PlatformStringEntry kStrings[] = {
    {1, "探针"},
    {2, "probe"},
};
PLATFORM_STRING_TABLE(kStrings);
}  // namespace

extern "C" __attribute__((visibility("default"))) int ProbeAnswer() { return 42; }
extern "C" __attribute__((visibility("default"))) HMODULE ProbeModule() { return PLATFORM_THIS_MODULE(); }

// The probe's own application object, with a main window of its own.
namespace {
CWinApp g_probeApp("probe");
CWnd g_probeMain;
}  // namespace
extern "C" __attribute__((visibility("default"))) CWinApp* ProbeApp() { return AfxGetApp(); }
extern "C" __attribute__((visibility("default"))) CWnd* ProbeMainWnd() {
  if (!g_probeMain.GetSafeHwnd()) g_probeMain.Create("Frame", "probe", 0, RECT{0, 0, 10, 10}, nullptr, 0);
  g_probeApp.m_pMainWnd = &g_probeMain;
  return AfxGetMainWnd();
}
