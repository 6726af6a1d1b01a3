// A program as an automation server: its class, file types and type
// library in the registry, its class objects in the process.
#include "platform/oleserver.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/module.h"
#include "platform/typelib.h"
#include "platform/registry.h"
#include "platform/stringtable.h"
#include "typelibkeys.h"

namespace {

// The type libraries by module and resource.  Any thread, under
// g_oleserverLock.
std::mutex g_oleserverLock;
// Allocated once and never destroyed, so lookups stay valid even during static destruction.
std::map<std::pair<HINSTANCE, UINT>, const PlatformTypeLibrary*>& Libraries() {
  static auto* libraries = new std::map<std::pair<HINSTANCE, UINT>, const PlatformTypeLibrary*>();
  return *libraries;
}

// Sets the default value (or the value `name`) of `path` under the classes
// root, making the key.
bool SetKey(const std::string& path, const std::string& value, LPCSTR name = nullptr) {
  // Creates every missing key along the path. A null name sets the default value, and the stored
  // size includes the terminating null.
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LSTATUS status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                        static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// The result is ignored, so a missing tree is not an error.
void DeleteTree(const std::string& path) { RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str()); }

std::string Version(const PlatformTypeLibrary& lib) {
  return platform_typelib::Version(lib.major, lib.minor);
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// An object of the program's class: a dispatch interface without members.
class EmptyDispatch : public PlatformComObject<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IDispatch; }
};

// The class object: each object made asks the template for its document.
class TemplateFactory : public PlatformComObject<IClassFactory> {
 public:
  explicit TemplateFactory(CDocTemplate* tmpl) : m_tmpl(tmpl) {}
  // Aggregation is refused. When the template has no open document, a single-document template
  // opens a new one; any other template without a document fails with E_OUTOFMEMORY. The object
  // handed out is an EmptyDispatch, not the document.
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    POSITION pos = m_tmpl->GetFirstDocPosition();
    if (pos == nullptr) {
      // DYNAMIC_DOWNCAST gives null for a template that is not a CSingleDocTemplate.
      auto* single = DYNAMIC_DOWNCAST(CSingleDocTemplate, m_tmpl);
      if (single == nullptr || single->OpenDocumentFile(nullptr, FALSE) == nullptr) return E_OUTOFMEMORY;
    }
    auto* made = new EmptyDispatch;
    const HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
  }
  // Locking is accepted and ignored.
  HRESULT LockServer(BOOL) override { return S_OK; }

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IClassFactory; }

 private:
  CDocTemplate* m_tmpl;
};

}  // namespace

namespace {

// The type library a program's description compiles to when the program
// compiles none of its own: its dispatch interface and the class that
// implements it, so that LoadRegTypeLib gives the library by its id.
struct CompiledServerLibrary {
  // The arrays that the description points into live inside this struct, so it must outlive the
  // registration made from it.
  const GUID* implemented[1];
  int implementedFlags[1] = {IMPLTYPEFLAG_FDEFAULT};
  PlatformTypeDescription types[2];
  PlatformTypeLibDescription library;

  explicit CompiledServerLibrary(const PlatformTypeLibrary& lib) {
    implemented[0] = &lib.interfaceId;
    // The dispatch interface comes first, then the class, which lists that interface as its one
    // implemented type, flagged as the default.
    types[0] = {&lib.interfaceId, TKIND_DISPATCH, lib.interfaceName, nullptr, nullptr, 0, nullptr, nullptr, 0};
    types[1] = {&lib.classId, TKIND_COCLASS, lib.className, nullptr, nullptr, 0, implemented, implementedFlags, 1};
    library = {&lib.libraryId, lib.major, lib.minor, 0, lib.libraryName, lib.libraryName, nullptr, types, 2};
  }
};

}  // namespace

extern "C" void PlatformRegisterServerTypeLib(HINSTANCE module, UINT id, const PlatformTypeLibrary* library) {
  {
    std::lock_guard<std::mutex> g(g_oleserverLock);
    // Recorded before anything else, so PlatformFindServerTypeLib finds the library even when no
    // description is built.
    Libraries()[{module, id}] = library;
  }
  ITypeLib* compiled = nullptr;
  // Nothing is built when no library is given, or when the module already carries a compiled one;
  // a loaded compiled library is released at once.
  if (library == nullptr || SUCCEEDED(PlatformLoadTypeLibResource(module, id, &compiled))) {
    if (compiled != nullptr) compiled->Release();
    return;
  }
  // Kept for the module's life, as a compiled description is.
  static std::mutex madeLock;
  static auto* made = new std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<CompiledServerLibrary>>();
  std::lock_guard<std::mutex> g(madeLock);
  // There is one description per module and id; registering the same pair again replaces the slot.
  auto& slot = (*made)[{module, id}];
  slot.reset(new CompiledServerLibrary(*library));
  PlatformRegisterTypeLibResource(module, id, &slot->library);
}

const PlatformTypeLibrary* PlatformFindServerTypeLib(HINSTANCE module, UINT id) {
  std::lock_guard<std::mutex> g(g_oleserverLock);
  // Returns the pointer as registered, so the library must outlive every lookup.
  auto found = Libraries().find({module, id});
  return found == Libraries().end() ? nullptr : found->second;
}

HRESULT PlatformRegisterServer(LPCSTR path, BOOL unregister, std::string* why) {
  // A null or empty path fails without loading anything, and why then gets the module error text.
  HMODULE module = path && *path ? LoadLibraryA(path) : nullptr;
  if (module == nullptr) {
    if (why) *why = std::string("cannot load ") + (path ? path : "") + ": " + PlatformLastModuleError();
    return E_FAIL;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  typedef HRESULT (*EntryFn)();
  FARPROC found = GetProcAddress(module, entry);
  EntryFn fn = nullptr;
  static_assert(sizeof found == sizeof fn, "one function pointer for another");
  // Copies the bytes between the two function pointer types; the static_assert above guarantees
  // they match in size.
  std::memcpy(&fn, &found, sizeof fn);
  if (fn == nullptr) {
    if (why) *why = std::string(path) + " has no " + entry;
    return E_FAIL;
  }
  const HRESULT hr = fn();
  if (FAILED(hr) && why) *why = std::string(entry) + " failed";
  return hr;
}

std::string PlatformProgramPath() {
  char path[4096];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A name that fills the whole buffer may be cut short, so it gives an empty string instead.
  return std::string(path, n < sizeof path ? n : 0);
}

BOOL AfxOleRegisterTypeLib(HINSTANCE module, UINT id) {
  const PlatformTypeLibrary* lib = PlatformFindServerTypeLib(module, id);
  if (lib == nullptr) return FALSE;
  // The library's keys in the one form LoadRegTypeLib reads.
  const std::string ifKey = "Interface\\" + PlatformGuidToString(lib->interfaceId);
  // Besides the library keys, writes Interface\{iid} with the interface name, and its TypeLib
  // subkey with the library id and a Version value.
  return platform_typelib::WriteKeys(lib->libraryId, lib->major, lib->minor, lib->libraryName,
                                     PlatformModulePath(module), "") &&
         SetKey(ifKey, lib->interfaceName) && SetKey(ifKey + "\\TypeLib", PlatformGuidToString(lib->libraryId)) &&
         SetKey(ifKey + "\\TypeLib", Version(*lib), "Version");
}

BOOL AfxOleUnregisterTypeLib(HINSTANCE module, UINT id) {
  const PlatformTypeLibrary* lib = PlatformFindServerTypeLib(module, id);
  if (lib == nullptr) return FALSE;
  const std::string libRoot = "TypeLib\\" + PlatformGuidToString(lib->libraryId);
  DeleteTree(libRoot + "\\" + Version(*lib));
  // The library's key goes once no other version is left under it.
  RegDeleteKeyA(HKEY_CLASSES_ROOT, libRoot.c_str());
  DeleteTree("Interface\\" + PlatformGuidToString(lib->interfaceId));
  // Returns TRUE whenever the library is known, whether or not any key existed.
  return TRUE;
}

// Fields are separated by newlines. For "A\nB\nC", index 1 starts after the first newline and
// returns "B"; index 2 finds no further newline and returns "C" to the end; index 3 returns empty,
// as does a negative index or a missing string.
std::string PlatformDocString(HINSTANCE module, UINT resourceId, int index) {
  LPCSTR text = PlatformGetString(module, resourceId);
  if (text == nullptr || index < 0) return std::string();
  std::string all = text;
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const size_t nl = all.find('\n', start);
    if (nl == std::string::npos) return std::string();
    start = nl + 1;
  }
  return all.substr(start, all.find('\n', start) - start);
}

namespace {

template <class F>
void ForEachTemplate(CWinApp* app, F each) {
  if (app == nullptr) return;
  POSITION pos = app->GetFirstDocTemplatePosition();
  while (pos != nullptr) {
    CDocTemplate* tmpl = app->GetNextDocTemplate(pos);
    // GetNextDocTemplate has already advanced pos, so skipping a null entry cannot loop forever.
    if (tmpl == nullptr) continue;
    HINSTANCE module = PlatformModuleOf(tmpl->m_pDocClass);
    // Fields 4, 5 and 6 of the document string are the extension, the type id and the display
    // name; the name falls back to the type id.
    const std::string ext = PlatformDocString(module, tmpl->m_nIDResource, 4);
    const std::string type = PlatformDocString(module, tmpl->m_nIDResource, 5);
    const std::string name = PlatformDocString(module, tmpl->m_nIDResource, 6);
    // A type id holding '\' would reach another key.
    if (type.empty() || type.find('\\') != std::string::npos || ext.find('\\') != std::string::npos) continue;
    each(ext, type, name.empty() ? type : name);
  }
}

}  // namespace

BOOL PlatformRegisterShellFileTypes(CWinApp* app) {
  const std::string exe = Quoted(PlatformProgramPath());
  bool ok = true;
  ForEachTemplate(app, [&](const std::string& ext, const std::string& type, const std::string& name) {
    // Each SetKey is called before ok is tested, so every key is tried even after an earlier
    // failure. The open command is the quoted program path followed by "%1" in quotes.
    ok = SetKey(type, name) && ok;
    ok = SetKey(type + "\\shell\\open\\command", exe + " \"%1\"") && ok;
    ok = SetKey(type + "\\shell\\print\\command", exe + " /p \"%1\"") && ok;
    // A template with no extension gets only its type keys.
    if (!ext.empty()) ok = SetKey(ext, type) && ok;
  });
  return ok;
}

void PlatformUnregisterShellFileTypes(CWinApp* app) {
  ForEachTemplate(app, [&](const std::string& ext, const std::string& type, const std::string&) {
    DeleteTree(type + "\\shell");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, type.c_str());  // kept while it still names a class
    std::string current;
    // The extension's key is removed only while its default still names this type, so an extension
    // that another program has claimed stays.
    if (!ext.empty() && PlatformRegistryGetString(HKEY_CLASSES_ROOT, ext.c_str(), nullptr, current) &&
        current == type)
      DeleteTree(ext);
  });
}

COleTemplateServer::~COleTemplateServer() {
  // A nonzero cookie means RegisterAll succeeded, so only then is the class object revoked.
  if (m_cookie != 0) CoRevokeClassObject(m_cookie);
}

// The third argument is ignored; this only records the pair that UpdateRegistry and RegisterAll
// need.
void COleTemplateServer::ConnectTemplate(REFCLSID clsid, CDocTemplate* tmpl, BOOL) {
  m_clsid = clsid;
  m_pTemplate = tmpl;
}

BOOL COleTemplateServer::UpdateRegistry() {
  if (m_pTemplate == nullptr) return FALSE;
  HINSTANCE module = PlatformModuleOf(m_pTemplate->m_pDocClass);
  const std::string type = PlatformDocString(module, m_pTemplate->m_nIDResource, 5);
  std::string name = PlatformDocString(module, m_pTemplate->m_nIDResource, 6);
  if (type.empty() || type.find('\\') != std::string::npos) return FALSE;
  if (name.empty()) name = type;
  const std::string clsid = PlatformGuidToString(m_clsid);
  const std::string key = "CLSID\\" + clsid;
  // The class's LocalServer32 is the quoted program path, and the type id's CLSID subkey links
  // back to the class. The chain stops at the first failed write.
  return SetKey(key, name) && SetKey(key + "\\ProgID", type) &&
         SetKey(key + "\\LocalServer32", Quoted(PlatformProgramPath())) && SetKey(type, name) &&
         SetKey(type + "\\CLSID", clsid);
}

BOOL COleTemplateServer::Unregister() {
  if (m_pTemplate == nullptr) return FALSE;
  HINSTANCE module = PlatformModuleOf(m_pTemplate->m_pDocClass);
  const std::string type = PlatformDocString(module, m_pTemplate->m_nIDResource, 5);
  DeleteTree("CLSID\\" + PlatformGuidToString(m_clsid));
  // Keys under the type id are removed only when it is non-empty and free of backslashes, as
  // ForEachTemplate also requires.
  if (!type.empty() && type.find('\\') == std::string::npos) {
    DeleteTree(type + "\\CLSID");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, type.c_str());  // kept while it still has shell commands
  }
  return TRUE;
}

BOOL COleTemplateServer::RegisterAll() {
  if (m_pTemplate == nullptr) return FALSE;
  // Already registered: a second call does nothing.
  if (m_cookie != 0) return TRUE;
  auto* factory = new TemplateFactory(m_pTemplate);
  const HRESULT hr = CoRegisterClassObject(m_clsid, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
  factory->Release();
  return SUCCEEDED(hr);
}
