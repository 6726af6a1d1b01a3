// The editor control's module: its identity, resources and type library,
// the application object, the property page, the class objects and the
// self-registration.
#include <vector>

#include "kesmo/ControlModule.h"
#include "kesmo/KesmoCtrl.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/stringtable.h"

extern "C" {
// These identifiers name the type library, the two classes and the two dispatch interfaces; the
// type-library description, the class-object lookup and the registration below all refer to them
// by these names.
const GUID LIBID_KESMOLib = {0x5A3E7C20, 0x1D4B, 0x4E8F, {0x9A, 0x6C, 0x2B, 0x7D, 0x41, 0xE0, 0x93, 0x14}};
const CLSID CLSID_Kesmo = {0x5A3E7C21, 0x1D4B, 0x4E8F, {0x9A, 0x6C, 0x2B, 0x7D, 0x41, 0xE0, 0x93, 0x15}};
const CLSID CLSID_KesmoPropPage = {0x5A3E7C22, 0x1D4B, 0x4E8F, {0x9A, 0x6C, 0x2B, 0x7D, 0x41, 0xE0, 0x93, 0x16}};
const IID DIID__DKesmo = {0x5A3E7C23, 0x1D4B, 0x4E8F, {0x9A, 0x6C, 0x2B, 0x7D, 0x41, 0xE0, 0x93, 0x17}};
const IID DIID__DKesmoEvents = {0x5A3E7C24, 0x1D4B, 0x4E8F, {0x9A, 0x6C, 0x2B, 0x7D, 0x41, 0xE0, 0x93, 0x18}};
}

namespace {

// Each ProgID is written by DllRegisterServer and removed by DllUnregisterServer, so both must use
// the same string.
const char kControlProgId[] = "KESMO.VARNOKCtrl4Notepad.1";
const char kPageProgId[] = "KESMO.KesmoPropPage.1";

// ---- Resources -----------------------------------------------------------------------------

const PlatformStringEntry kModuleStrings[] = {
    {IDS_KESMO, "Kesmo Control"},
    {IDS_KESMO_PPG, "Kesmo Property Page"},
    {IDS_KESMO_PPG_CAPTION, "General"},
};
PLATFORM_STRING_TABLE(kModuleStrings);

// The property page's dialog holds one static label; its template is registered under
// IDD_PROPPAGE_KESMO, the identifier CKesmoPropPage's constructor passes.
const PlatformDialogItem kPageItems[] = {
    {"Static", "Kesmo Control", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 25, 236, 16, nullptr},
};
const PlatformDialogTemplate kPageTemplate = {IDD_PROPPAGE_KESMO, "General", WS_CHILD, 250, 62, kPageItems, 1};
PLATFORM_DIALOG_TEMPLATE(kPageTemplate);

// The tool-box bitmap: 16 x 15, a frame around a vertical stroke.
const bool kBitmapRegistered = [] {
  // Every pixel starts light grey and is stored row by row, at index y * 16 + x. For example,
  // pixel (7, 5) is index 87.
  std::vector<DWORD> rows(16 * 15, 0xC0C0C0);
  // The border pixels turn black, and so does column 7 from row 3 to row 11, which draws the
  // stroke.
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 16; ++x)
      if (y == 0 || y == 14 || x == 0 || x == 15 || (x == 7 && y > 2 && y < 12)) rows[y * 16 + x] = 0;
  PlatformRegisterBitmapResource(PLATFORM_THIS_MODULE(), IDB_KESMO, 16, 15, 32, rows.data());
  return true;
}();

// ---- The type library ----------------------------------------------------------------------

// Made from the control's dispatch table and event list, so that the
// library describes exactly what Invoke answers.
const PlatformTypeLibDescription& TypeLibrary() {
  // These statics are built on the first call and then kept, so the pointers the descriptions hold
  // into the member lists stay valid for the process.
  static const PlatformTypeMemberList dispatch(CKesmoCtrl::DispatchTable().Members());
  static const PlatformTypeMemberList events(CKesmoCtrl::EventMembers());
  static const GUID* const interfaces[] = {&DIID__DKesmo, &DIID__DKesmoEvents};
  // The second interface is flagged as the source, so it is the control's event interface. The
  // first is the default incoming one.
  static const int flags[] = {IMPLTYPEFLAG_FDEFAULT, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE};
  static const PlatformTypeDescription types[] = {
      {&DIID__DKesmo, TKIND_DISPATCH, "_DKesmo", "Dispatch interface for Kesmo Control", dispatch.Data(),
       dispatch.Size(), nullptr, nullptr, 0},
      {&DIID__DKesmoEvents, TKIND_DISPATCH, "_DKesmoEvents", "Event interface for Kesmo Control", events.Data(),
       events.Size(), nullptr, nullptr, 0},
      {&CLSID_Kesmo, TKIND_COCLASS, "Kesmo", "Kesmo Control", nullptr, 0, interfaces, flags, 2},
  };
  // Version 1.0 must match the LoadRegTypeLib call in GetTypeInfoOfControl and the
  // UnRegisterTypeLib call below. The count of 3 matches the types array.
  static const PlatformTypeLibDescription library = {
      &LIBID_KESMOLib, 1, 0, 0, "KESMOLib", "Kesmo ActiveX Control module", "Kesmo.hlp", types, 3};
  return library;
}

// Resource number 1 is the one DllRegisterServer loads the library from.
PLATFORM_TYPELIB_RESOURCE(1, TypeLibrary());

// ---- Class objects ---------------------------------------------------------------------------

IUnknown* MakeControl() { return (new CKesmoCtrl)->GetIDispatch(FALSE); }
IUnknown* MakePage() { return (new CKesmoPropPage)->GetInterface(); }

HMODULE ThisModule() { return PLATFORM_THIS_MODULE(); }

std::string ModulePath() {
  char path[4096];
  GetModuleFileNameA(ThisModule(), path, sizeof path);
  return path;
}

}  // namespace

// ---- The property page and the application ------------------------------------------------------

IMPLEMENT_DYNCREATE(CKesmoPropPage, COlePropertyPage)

CKesmoPropPage::CKesmoPropPage() : COlePropertyPage(IDD_PROPPAGE_KESMO, IDS_KESMO_PPG_CAPTION, ThisModule()) {}

CKesmoApp::CKesmoApp() : CWinApp("Kesmo", ThisModule()) {}

// KesmoModuleStart does its work once under its lock, so after the first success every further
// call just returns TRUE.
BOOL CKesmoApp::InitInstance() { return KesmoModuleStart(); }

namespace {
// The module's application object: made when the library loads, and used
// on the user-interface thread only.
CKesmoApp theApp;
}

// If the page class fails to register, the control class is revoked and its cookie zeroed, so the
// two classes are never left half registered.
HRESULT KesmoRegisterClassObjects(DWORD* controlCookie, DWORD* pageCookie) {
  HRESULT hr = KesmoRegisterControlClass(CLSID_Kesmo, &MakeControl, controlCookie);
  if (SUCCEEDED(hr)) {
    hr = KesmoRegisterControlClass(CLSID_KesmoPropPage, &MakePage, pageCookie);
    if (FAILED(hr) && controlCookie != nullptr) {
      CoRevokeClassObject(*controlCookie);
      *controlCookie = 0;
    }
  }
  return hr;
}

// ---- Entry points -----------------------------------------------------------------------------

extern "C" {

// A new factory is made for each request. QueryInterface adds the caller's reference, and Release
// drops the one New returned.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // No class object without the module's start (the Mongolian library).
  if (!theApp.InitInstance()) return CLASS_E_CLASSNOTAVAILABLE;
  PlatformClassFactory::CreateFn create = nullptr;
  // Only the two classes of this module get a factory; any other CLSID is refused before a factory
  // is made.
  if (clsid == CLSID_Kesmo)
    create = &MakeControl;
  else if (clsid == CLSID_KesmoPropPage)
    create = &MakePage;
  else
    return CLASS_E_CLASSNOTAVAILABLE;
  PlatformClassFactory* factory = PlatformClassFactory::New(create);
  const HRESULT hr = factory->QueryInterface(iid, object);
  factory->Release();
  return hr;
}

// The type library is registered first because the control's registration names its libid. If it
// fails, no class is registered.
HRESULT DllRegisterServer() {
  ITypeLib* library = nullptr;
  HRESULT hr = PlatformLoadTypeLibResource(ThisModule(), 1, &library);
  if (SUCCEEDED(hr)) {
    hr = PlatformRegisterTypeLib(library, ModulePath().c_str());
    library->Release();
  }
  if (FAILED(hr)) return SELFREG_E_TYPELIB;
  // The buffers start empty, so if a string fails to load, its name is registered as an empty
  // text.
  char typeName[256] = "", pageName[256] = "";
  LoadStringA(ThisModule(), IDS_KESMO, typeName, sizeof typeName);
  LoadStringA(ThisModule(), IDS_KESMO_PPG, pageName, sizeof pageName);
  PlatformControlRegistration control{};
  control.clsid = CLSID_Kesmo;
  control.progId = kControlProgId;
  control.typeName = typeName;
  control.bitmapId = IDB_KESMO;
  control.miscStatus = KESMO_MISC_STATUS;
  control.insertable = TRUE;
  control.threadingModel = nullptr;
  control.libid = LIBID_KESMOLib;
  control.majorVersion = 1;
  control.minorVersion = 0;
  if (!PlatformRegisterControlClass(ThisModule(), control) ||
      !PlatformRegisterPageClass(ThisModule(), CLSID_KesmoPropPage, kPageProgId, pageName))
    return SELFREG_E_CLASS;
  return S_OK;
}

HRESULT DllUnregisterServer() {
  // Unregistering stops at the first failure. If the type library cannot be removed, both classes
  // stay registered.
  if (FAILED(UnRegisterTypeLib(LIBID_KESMOLib, 1, 0, 0, SYS_WIN32))) return SELFREG_E_TYPELIB;
  if (!PlatformUnregisterClass(CLSID_Kesmo, kControlProgId) ||
      !PlatformUnregisterClass(CLSID_KesmoPropPage, kPageProgId))
    return SELFREG_E_CLASS;
  return S_OK;
}

}  // extern "C"
