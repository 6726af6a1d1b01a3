// Type libraries compiled into modules, registered through the registry.
#include "platform/typelib.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "fileshared.h"
#include "platform/codepage.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "typelibkeys.h"

namespace {

// The type libraries registered by module and resource.  Any thread, under
// g_typelibLock.
std::mutex g_typelibLock;
// The map is allocated once and never freed, so it stays usable during static destruction. It does
// not own the descriptions it points to.
std::map<std::pair<HINSTANCE, UINT>, const PlatformTypeLibDescription*>& Resources() {
  static auto* resources = new std::map<std::pair<HINSTANCE, UINT>, const PlatformTypeLibDescription*>();
  return *resources;
}

// A null text gives a null BSTR, and a null `out` is skipped. The caller frees any BSTR made.
void SetBstr(BSTR* out, const char* text) {
  if (out != nullptr) *out = text != nullptr ? PlatformAnsiToBstr(text) : nullptr;
}

class TypeLib;

// Views one entry of its library's description by index. Each TypeInfo holds a reference on the
// library, which keeps that description reachable.
class TypeInfo : public PlatformComObject<ITypeInfo> {
 public:
  TypeInfo(TypeLib* library, UINT index);
  HRESULT GetTypeAttr(TYPEATTR** attr) override;
  // Pairs with the `new` in GetTypeAttr.
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* help, DWORD* helpContext, BSTR* helpFile) override;
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
  HRESULT GetMemberId(UINT index, MEMBERID* id) override {
    if (id == nullptr) return E_POINTER;
    // `index` is a position in the members array, not a MEMBERID.
    if (index >= Type().memberCount) return TYPE_E_ELEMENTNOTFOUND;
    *id = Type().members[index].id;
    return S_OK;
  }
  // Writes the member's name first, then its parameter names in order, stopping at `max`. With max
  // 2 and three parameters, it writes the name and the first parameter, and count is 2.
  HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override {
    if (count == nullptr || (names == nullptr && max > 0)) return E_POINTER;
    *count = 0;
    const PlatformTypeMember* member = Member(id);
    if (member == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    if (max > 0) SetBstr(&names[(*count)++], member->name);
    for (size_t i = 0; i < member->paramCount && *count < max; ++i) SetBstr(&names[(*count)++], member->params[i].name);
    return S_OK;
  }
  HRESULT GetParamFlags(MEMBERID id, UINT param, USHORT* flags) override {
    if (flags == nullptr) return E_POINTER;
    const PlatformTypeMember* member = Member(id);
    if (member == nullptr || param >= member->paramCount) return TYPE_E_ELEMENTNOTFOUND;
    *flags = member->params[param].optional ? PARAMFLAG_FOPT : PARAMFLAG_NONE;
    return S_OK;
  }
  HRESULT GetImplTypeFlags(UINT index, INT* flags) override {
    if (flags == nullptr) return E_POINTER;
    if (index >= Type().implementedCount) return TYPE_E_ELEMENTNOTFOUND;
    *flags = Type().implementedFlags != nullptr ? Type().implementedFlags[index] : 0;
    return S_OK;
  }
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override;
  HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override;
  HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override;

 protected:
  ~TypeInfo() override;
  bool Implements(REFIID) const override { return false; }

 private:
  const PlatformTypeDescription& Type() const;
  // Linear search by id; the first member with that id is returned.
  const PlatformTypeMember* Member(MEMBERID id) const {
    for (size_t i = 0; i < Type().memberCount; ++i)
      if (Type().members[i].id == id) return &Type().members[i];
    return nullptr;
  }
  TypeLib* m_library;
  UINT m_index;
};

class TypeLib : public PlatformComObject<ITypeLib> {
 public:
  explicit TypeLib(const PlatformTypeLibDescription* d) : m_d(d) {}
  const PlatformTypeLibDescription* Description() const { return m_d; }
  UINT GetTypeInfoCount() override { return static_cast<UINT>(m_d->typeCount); }
  // Each call makes a new TypeInfo, whose constructor adds a reference to this library.
  HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index >= m_d->typeCount) return TYPE_E_ELEMENTNOTFOUND;
    *info = new (std::nothrow) TypeInfo(this, index);
    return *info != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    for (size_t i = 0; i < m_d->typeCount; ++i)
      if (*m_d->types[i].guid == guid) return GetTypeInfo(static_cast<UINT>(i), info);
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetDocumentation(INT index, BSTR* name, BSTR* help, DWORD* helpContext, BSTR* helpFile) override {
    // Index -1 selects the library itself and any other valid index selects a type; the help
    // context is always 0.
    if (index < -1 || index >= static_cast<INT>(m_d->typeCount)) return TYPE_E_ELEMENTNOTFOUND;
    if (helpContext) *helpContext = 0;
    if (index == -1) {
      SetBstr(name, m_d->name);
      SetBstr(help, m_d->help);
    } else {
      SetBstr(name, m_d->types[index].name);
      SetBstr(help, m_d->types[index].help);
    }
    SetBstr(helpFile, m_d->helpFile);
    return S_OK;
  }
  HRESULT GetLibAttr(TLIBATTR** attr) override {
    if (attr == nullptr) return E_POINTER;
    *attr = new (std::nothrow) TLIBATTR{*m_d->libid, m_d->lcid, SYS_WIN32, m_d->majorVersion, m_d->minorVersion, 0};
    return *attr != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

 protected:
  bool Implements(REFIID) const override { return false; }

 private:
  const PlatformTypeLibDescription* m_d;
};

// The reference taken here is dropped in the destructor, so the library and its description
// outlive every TypeInfo made from them.
TypeInfo::TypeInfo(TypeLib* library, UINT index) : m_library(library), m_index(index) { m_library->AddRef(); }
TypeInfo::~TypeInfo() { m_library->Release(); }
const PlatformTypeDescription& TypeInfo::Type() const { return m_library->Description()->types[m_index]; }

HRESULT TypeInfo::GetTypeAttr(TYPEATTR** attr) {
  if (attr == nullptr) return E_POINTER;
  // Fields after the ones listed are value-initialized. ReleaseTypeAttr deletes the block.
  const PlatformTypeLibDescription* d = m_library->Description();
  *attr = new (std::nothrow) TYPEATTR{*Type().guid,
                                      d->lcid,
                                      Type().kind,
                                      static_cast<WORD>(Type().memberCount),
                                      static_cast<WORD>(Type().implementedCount),
                                      d->majorVersion,
                                      d->minorVersion};
  return *attr != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT TypeInfo::GetDocumentation(MEMBERID id, BSTR* name, BSTR* help, DWORD* helpContext, BSTR* helpFile) {
  const char* n = nullptr;
  const char* h = nullptr;
  // MEMBERID_NIL asks for the type's own name and help rather than a member's.
  if (id == MEMBERID_NIL) {
    n = Type().name;
    h = Type().help;
  } else {
    size_t i = 0;
    while (i < Type().memberCount && Type().members[i].id != id) ++i;
    if (i == Type().memberCount) return TYPE_E_ELEMENTNOTFOUND;
    n = Type().members[i].name;
    h = Type().members[i].help;
  }
  SetBstr(name, n);
  SetBstr(help, h);
  if (helpContext) *helpContext = 0;
  SetBstr(helpFile, m_library->Description()->helpFile);
  return S_OK;
}

// Only names[0] is resolved; every later name is reported unknown. If several members match, the
// last one wins, since the search does not stop.
HRESULT TypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
  if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
  HRESULT result = S_OK;
  for (UINT k = 0; k < count; ++k) {
    ids[k] = MEMBERID_NIL;
    if (k > 0 || names[k] == nullptr) {  // named arguments are not described
      result = DISP_E_UNKNOWNNAME;
      continue;
    }
    // The LPOLESTR is copied into a BSTR because PlatformBstrToAnsi takes one, and the copy is
    // freed at once.
    BSTR wanted = SysAllocString(names[k]);
    const std::string name = PlatformBstrToAnsi(wanted);
    SysFreeString(wanted);
    for (size_t i = 0; i < Type().memberCount; ++i)
      if (lstrcmpiA(Type().members[i].name, name.c_str()) == 0) ids[k] = Type().members[i].id;
    if (ids[k] == MEMBERID_NIL) result = DISP_E_UNKNOWNNAME;
  }
  return result;
}

// The HREFTYPE is the implemented type's index within this same library, which GetRefTypeInfo
// hands straight back to GetTypeInfo. A type not described in this library is not found.
HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* ref) {
  if (ref == nullptr) return E_POINTER;
  if (index >= Type().implementedCount) return TYPE_E_ELEMENTNOTFOUND;
  const PlatformTypeLibDescription* d = m_library->Description();
  for (size_t i = 0; i < d->typeCount; ++i)
    if (*d->types[i].guid == *Type().implemented[index]) {
      *ref = static_cast<HREFTYPE>(i);
      return S_OK;
    }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) { return m_library->GetTypeInfo(ref, info); }

// Null out-pointers are skipped, and the library is AddRef'd for the caller.
HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** library, UINT* index) {
  if (library != nullptr) {
    *library = m_library;
    m_library->AddRef();
  }
  if (index != nullptr) *index = m_index;
  return S_OK;
}

}  // namespace

namespace platform_typelib {

// Hex digits without padding: major 1, minor 10 gives "1.a". The largest pair, "ffff.ffff", fits
// the buffer.
std::string Version(WORD major, WORD minor) {
  char version[16];
  std::snprintf(version, sizeof version, "%x.%x", major, minor);
  return version;
}

// The libid appears as PlatformGuidToString renders it, e.g. TypeLib\{libid}\1.0.
std::string VersionKey(REFGUID libid, WORD major, WORD minor) {
  return "TypeLib\\" + PlatformGuidToString(libid) + "\\" + Version(major, minor);
}

bool WriteKeys(REFGUID libid, WORD major, WORD minor, const std::string& help, const std::string& path,
               const std::string& helpFolder) {
  HKEY k = nullptr;
  if (RegCreateKeyA(HKEY_CLASSES_ROOT, VersionKey(libid, major, minor).c_str(), &k) != ERROR_SUCCESS) return false;
  // The && chain stops at the first value that fails, leaving the earlier ones written. The key is
  // closed either way, and the path becomes the default value of the "0\linux" subkey.
  const bool ok = RegSetValueA(k, nullptr, REG_SZ, help.c_str(), 0) == ERROR_SUCCESS &&
                  RegSetValueA(k, "0\\linux", REG_SZ, path.c_str(), 0) == ERROR_SUCCESS &&
                  RegSetValueA(k, "FLAGS", REG_SZ, "0", 0) == ERROR_SUCCESS &&
                  RegSetValueA(k, "HELPDIR", REG_SZ, helpFolder.c_str(), 0) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok;
}

}  // namespace platform_typelib

using platform_typelib::VersionKey;

extern "C" {

// A later registration for the same module and id replaces the earlier one, and the description
// must stay valid for as long as it is registered.
void PlatformRegisterTypeLibResource(HINSTANCE module, UINT id, const PlatformTypeLibDescription* library) {
  std::lock_guard<std::mutex> hold(g_typelibLock);
  Resources()[{module, id}] = library;
}

// The lock covers only the lookup; the TypeLib is made after it is released.
HRESULT PlatformLoadTypeLibResource(HINSTANCE module, UINT id, ITypeLib** library) {
  if (library == nullptr) return E_POINTER;
  *library = nullptr;
  const PlatformTypeLibDescription* d = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_typelibLock);
    auto it = Resources().find({module, id});
    if (it == Resources().end()) return TYPE_E_CANTLOADLIBRARY;
    d = it->second;
  }
  *library = new (std::nothrow) TypeLib(d);
  return *library != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** library) {
  if (library == nullptr) return E_POINTER;
  *library = nullptr;
  const std::string key = VersionKey(libid, major, minor);
  char locale[16];
  // The locale key is the lcid in hex and is tried first; locale "0", the one WriteKeys writes, is
  // the fallback.
  std::snprintf(locale, sizeof locale, "%x", lcid);
  std::string path;
  if (!PlatformRegistryGetString(HKEY_CLASSES_ROOT, (key + "\\" + locale + "\\linux").c_str(), nullptr, path) &&
      !PlatformRegistryGetString(HKEY_CLASSES_ROOT, (key + "\\0\\linux").c_str(), nullptr, path))
    return TYPE_E_LIBNOTREGISTERED;
  // A module in the process already is found by its path; any other is
  // loaded (and stays loaded, as its resource is its static data).
  HINSTANCE module = nullptr;
  bool found = false;
  {
    std::lock_guard<std::mutex> hold(g_typelibLock);
    // Matches on both libid and module path, and does not stop at the first match, so the last
    // matching module wins.
    for (const auto& entry : Resources())
      if (*entry.second->libid == libid && PlatformModulePath(entry.first.first) == path) {
        module = entry.first.first;
        found = true;
      }
  }
  if (!found) {
    // A module loaded here is never freed by this function.
    module = LoadLibraryA(path.c_str());
    if (module == nullptr) return TYPE_E_CANTLOADLIBRARY;
  }
  // Only resource id 1 is read, so a module whose library is registered under another id fails
  // here.
  HRESULT hr = PlatformLoadTypeLibResource(module, 1, library);
  if (SUCCEEDED(hr)) {
    TLIBATTR* attr = nullptr;
    (*library)->GetLibAttr(&attr);
    // Confirms that the module at the registered path holds the requested library. A failed
    // GetLibAttr leaves attr null and counts as a mismatch.
    const bool same = attr != nullptr && attr->guid == libid;
    (*library)->ReleaseTLibAttr(attr);
    if (!same) {
      (*library)->Release();
      *library = nullptr;
      hr = TYPE_E_CANTLOADLIBRARY;
    }
  }
  return hr;
}

HRESULT PlatformRegisterTypeLib(ITypeLib* library, LPCSTR path) {
  // The module path must be absolute, starting with '/'.
  if (library == nullptr || path == nullptr || path[0] != '/') return E_INVALIDARG;
  TLIBATTR* attr = nullptr;
  // Any GetLibAttr failure is reported as E_OUTOFMEMORY.
  if (FAILED(library->GetLibAttr(&attr))) return E_OUTOFMEMORY;
  const GUID libid = attr->guid;
  const WORD major = attr->wMajorVerNum, minor = attr->wMinorVerNum;
  library->ReleaseTLibAttr(attr);
  BSTR help = nullptr;
  // Index -1 asks for the library's own documentation, and only its help string is requested.
  library->GetDocumentation(-1, nullptr, &help, nullptr, nullptr);
  const std::string helpText = PlatformBstrToAnsi(help);
  SysFreeString(help);
  const bool ok =
      platform_typelib::WriteKeys(libid, major, minor, helpText, path, platform_file::folderPart(path));
  return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID, SYSKIND) {
  const std::string key = VersionKey(libid, major, minor);
  // A missing key is not an error, so unregistering an absent version still succeeds.
  const LSTATUS status = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return TYPE_E_REGISTRYACCESS;
  // The library's key goes with its last version, the shared parent with
  // the last library.
  const std::string libKey = "TypeLib\\" + PlatformGuidToString(libid);
  // The locale and system kind are ignored. After the version key goes, the parents are removed
  // only if they are empty.
  PlatformRegistryDeleteIfEmpty(HKEY_CLASSES_ROOT, libKey.c_str());
  PlatformRegistryDeleteIfEmpty(HKEY_CLASSES_ROOT, "TypeLib");
  return S_OK;
}

}  // extern "C"
