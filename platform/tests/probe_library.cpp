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

// Self-registration: a value under the current user's key, so that tests
// see the entry ran.
#include "platform/com.h"
#include "platform/registry.h"
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Probe", &key) != ERROR_SUCCESS) return E_FAIL;
  RegCloseKey(key);
  return S_OK;
}
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Probe") == ERROR_SUCCESS ? S_OK : E_FAIL;
}
