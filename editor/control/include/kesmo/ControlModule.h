#pragma once
// The start of the editor control's module, run by the first control made
// and by the module's class object requests.  While the Mongolian library
// is not bound the module acts as one that failed to load: its controls'
// windows are not made and it gives no class object; the start is tried
// again by the next request.  Once the library is ready the start registers
// the version compare viewer's class object, once for the process.
#include "platform/com.h"

// TRUE when the module is started (now or before).
BOOL KesmoModuleStart();
BOOL KesmoModuleStarted();
// Registers a control's class object under `clsid` once the module starts:
// CLASS_E_CLASSNOTAVAILABLE, with nothing registered, while it cannot.
HRESULT KesmoRegisterControlClass(REFCLSID clsid, PlatformClassFactory::CreateFn create, DWORD* cookie);
