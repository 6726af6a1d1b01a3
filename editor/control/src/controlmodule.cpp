// The start of the editor control's module.
#include "kesmo/ControlModule.h"

#include <mutex>

#include "kesmo/VersionDiffViewer.h"
#include "zentor/VkCode.h"

namespace {

// The module's start, once for the process: g_started and g_viewerCookie are
// touched by any thread, only while it holds g_startLock.
std::mutex g_startLock;
bool g_started = false;
DWORD g_viewerCookie = 0;

}  // namespace

BOOL KesmoModuleStart() {
  std::lock_guard<std::mutex> hold(g_startLock);
  if (g_started) return TRUE;
  if (!VkCodeIsLibraryReady()) return FALSE;
  if (FAILED(CVersionDiffViewer::Register(&g_viewerCookie))) return FALSE;
  // The viewer's class object leaves the registry when the module goes.
  // Made after the registry's first use, this goes before the registry does.
  static const struct RevokeAtExit {
    ~RevokeAtExit() { CoRevokeClassObject(g_viewerCookie); }
  } revoke;
  (void)revoke;
  g_started = true;
  return TRUE;
}

BOOL KesmoModuleStarted() {
  std::lock_guard<std::mutex> hold(g_startLock);
  return g_started ? TRUE : FALSE;
}

HRESULT KesmoRegisterControlClass(REFCLSID clsid, PlatformClassFactory::CreateFn create, DWORD* cookie) {
  if (cookie != nullptr) *cookie = 0;
  if (create == nullptr) return E_INVALIDARG;
  if (!KesmoModuleStart()) return CLASS_E_CLASSNOTAVAILABLE;
  PlatformClassFactory* factory = PlatformClassFactory::New(create);
  const HRESULT hr = CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, cookie);
  factory->Release();
  return hr;
}
