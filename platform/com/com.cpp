// The component layer: GUIDs, BSTR strings, variants and the registry of
// class objects.
#include "platform/com.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/codepage.h"
#include "platform/module.h"
#include "platform/registry.h"

extern "C" {
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

IUnknown::~IUnknown() = default;

// ---- GUIDs -------------------------------------------------------------------------

std::string PlatformGuidToString(REFGUID g) {
  // 38 characters plus the terminator fit: two braces, 32 hex digits and four hyphens.
  char text[40];
  // Upper-case hex in the braced form that PlatformGuidFromString reads back. The first two bytes
  // of Data4 make the fourth group and the other six make the fifth.
  std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

namespace {

// Either case is accepted; -1 for anything else, the terminator included.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at p into value.
bool ReadHex(const char*& p, int digits, uint32_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    // A terminator reads as -1, so a string that ends early fails here without reading past its
    // end.
    int d = HexDigit(p[i]);
    if (d < 0) return false;
    // Eight digits fill the 32 bits exactly.
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  // p moves only on success; on failure value holds the partial digits and every caller gives up.
  p += digits;
  return true;
}

}  // namespace

// Accepts only the exact 38-character braced form; guid is written only on success.
BOOL PlatformGuidFromString(LPCSTR text, GUID& guid) {
  // This length check alone bounds every read below: the fixed layout, 1+8+1+4+1+4+1+2+2+1+12+1,
  // consumes exactly 38 characters.
  if (text == nullptr || std::strlen(text) != 38) return FALSE;
  const char* p = text;
  // Parsed into a local copy so that a failure part way through leaves guid untouched.
  GUID g{};
  uint32_t v = 0;
  if (*p++ != '{') return FALSE;
  if (!ReadHex(p, 8, v)) return FALSE;
  g.Data1 = v;
  if (*p++ != '-' || !ReadHex(p, 4, v)) return FALSE;
  g.Data2 = static_cast<WORD>(v);
  if (*p++ != '-' || !ReadHex(p, 4, v)) return FALSE;
  g.Data3 = static_cast<WORD>(v);
  if (*p++ != '-') return FALSE;
  for (int i = 0; i < 8; ++i) {
    // The hyphen between the second and third bytes of Data4, which splits the fourth and fifth
    // groups of the text.
    if (i == 2 && *p++ != '-') return FALSE;
    if (!ReadHex(p, 2, v)) return FALSE;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  if (*p++ != '}') return FALSE;
  guid = g;
  return TRUE;
}

// ---- BSTR ----------------------------------------------------------------------------

namespace {

// The block of a BSTR: a 4-byte length in bytes, then the characters.
constexpr size_t kBstrHeader = sizeof(DWORD);

// A BSTR points just past its length word, so both the stored length and the start of the block to
// free lie kBstrHeader bytes before it.
DWORD* HeaderOf(BSTR text) { return reinterpret_cast<DWORD*>(reinterpret_cast<char*>(text) - kBstrHeader); }

// Counts characters up to the terminator; text must not be null.
size_t OleLength(const OLECHAR* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

extern "C" {

// A null text gives null, while an empty string gives an allocated empty BSTR.
BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(OleLength(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Refuses any length whose byte count, plus the header and the terminator, would not fit in 32
  // bits, so the size given to malloc never wraps.
  if (length > (0xFFFFFFFFu - kBstrHeader - sizeof(OLECHAR)) / sizeof(OLECHAR)) return nullptr;
  size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
  // One block holds the header, the characters and one terminating character.
  char* block = static_cast<char*>(std::malloc(kBstrHeader + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  // The header stores bytes, not characters; SysStringLen divides by sizeof(OLECHAR) to get
  // characters back.
  DWORD stored = static_cast<DWORD>(bytes);
  std::memcpy(block, &stored, sizeof(stored));
  BSTR chars = reinterpret_cast<BSTR>(block + kBstrHeader);
  // A null text yields zeroed characters, a buffer for the caller to fill, as PlatformAnsiToBstr
  // does.
  if (text != nullptr) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  // The string is terminated even when text has no terminator at length. Embedded zeros before it
  // are kept and counted in the length.
  chars[length] = 0;
  return chars;
}

void SysFreeString(BSTR text) {
  // Frees from the start of the block, so only a pointer made by SysAllocStringLen may be passed
  // here.
  if (text != nullptr) std::free(HeaderOf(text));
}

// A null BSTR counts as empty in both length functions.
UINT SysStringLen(BSTR text) { return text == nullptr ? 0 : *HeaderOf(text) / sizeof(OLECHAR); }

UINT SysStringByteLen(BSTR text) { return text == nullptr ? 0 : *HeaderOf(text); }

}  // extern "C"

// A null text gives null, and "" gives an allocated empty BSTR. Other text is converted in two
// passes through code page 936: the first measures and the second fills.
BSTR PlatformAnsiToBstr(LPCSTR text) {
  if (text == nullptr) return nullptr;
  int len = static_cast<int>(std::strlen(text));
  if (len == 0) return SysAllocStringLen(nullptr, 0);
  // This sizing pass returns 0 when conversion fails, and the next line then gives an empty BSTR.
  int chars = MultiByteToWideChar(936, 0, text, len, nullptr, 0);
  BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(chars));
  if (out != nullptr && chars > 0) MultiByteToWideChar(936, 0, text, len, out, chars);
  return out;
}

std::string PlatformBstrToAnsi(BSTR text) {
  int chars = static_cast<int>(SysStringLen(text));
  // A null or empty BSTR gives "".
  if (chars == 0) return std::string();
  // The length passed excludes any terminator, so the sizing pass counts only the text's own bytes
  // and the std::string holds no extra zero.
  int bytes = WideCharToMultiByte(936, 0, text, chars, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  if (bytes > 0) WideCharToMultiByte(936, 0, text, chars, &out[0], bytes, nullptr, nullptr);
  return out;
}

// ---- VARIANT ---------------------------------------------------------------------------

extern "C" {

void VariantInit(VARIANTARG* v) {
  if (v == nullptr) return;
  // Zeroes the whole union so that no stale pointer or string survives.
  std::memset(v, 0, sizeof(*v));
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* v) {
  if (v == nullptr) return E_INVALIDARG;
  // A by-reference variant does not own its target, so nothing is freed or released for it.
  if ((v->vt & VT_BYREF) == 0) {
    switch (v->vt) {
      // A BSTR is freed and the interface pointers are released; the other types own nothing.
      case VT_BSTR: SysFreeString(v->bstrVal); break;
      case VT_UNKNOWN:
        if (v->punkVal != nullptr) v->punkVal->Release();
        break;
      case VT_DISPATCH:
        if (v->pdispVal != nullptr) v->pdispVal->Release();
        break;
      default: break;
    }
  }
  // Leaves v as VT_EMPTY, so clearing it a second time does nothing harmful.
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dst, const VARIANTARG* src) {
  if (dst == nullptr || src == nullptr) return E_INVALIDARG;
  // Copying onto itself would otherwise clear the source before reading it.
  if (dst == src) return S_OK;
  // dst's old value is released first. If the BSTR copy then fails, dst is left VT_EMPTY and
  // E_OUTOFMEMORY is returned.
  VariantClear(dst);
  // A bitwise copy first; then the owned member is duplicated or referenced so that dst owns its
  // own value.
  VARIANT copy = *src;
  if ((copy.vt & VT_BYREF) == 0) {
    switch (copy.vt) {
      case VT_BSTR:
        if (src->bstrVal != nullptr) {
          // Copied by length, so embedded zeros survive.
          copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
          if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
        }
        break;
      case VT_UNKNOWN:
        if (copy.punkVal != nullptr) copy.punkVal->AddRef();
        break;
      case VT_DISPATCH:
        if (copy.pdispVal != nullptr) copy.pdispVal->AddRef();
        break;
      default: break;
    }
  }
  *dst = copy;
  return S_OK;
}

}  // extern "C"

// ---- Class objects -------------------------------------------------------------------------

namespace {

// One registered class object; it holds the reference taken in CoRegisterClassObject until the
// object is revoked.
struct Registration {
  DWORD cookie;
  CLSID clsid;
  IUnknown* object;
};

// The class objects registered in this process and the next cookie to give
// out.  Any thread, under g_registryLock.
std::mutex g_registryLock;
// A function-local static, made on first use.
std::vector<Registration>& Registry() {
  static std::vector<Registration> registry;
  return registry;
}
// Any thread, under g_registryLock.
DWORD g_nextCookie = 1;

}  // namespace

namespace {

// The signature of a server's exported DllGetClassObject.
typedef HRESULT (*GetClassObjectFn)(REFCLSID, REFIID, void**);

// The servers loaded for class objects the registry names: each stays
// loaded for the life of the process, as objects of it may be anywhere.
// Any thread, under g_serverLock.
std::mutex g_serverLock;
std::vector<std::pair<std::string, GetClassObjectFn>>& Servers() {
  // Allocated and never deleted, so the list is never destroyed at process exit.
  static auto* servers = new std::vector<std::pair<std::string, GetClassObjectFn>>();
  return *servers;
}

// A class nobody registered in the process: the registry's
// CLSID\{id}\InprocServer32 names the library whose DllGetClassObject
// gives it.
HRESULT ClassObjectFromServer(REFCLSID clsid, REFIID iid, void** object) {
  std::string path;
  // Built from PlatformGuidToString's upper-case braced form, so the key looks like
  // CLSID\{...}\InprocServer32; the nullptr name reads the key's default value.
  const std::string key = "CLSID\\" + PlatformGuidToString(clsid) + "\\InprocServer32";
  if (!PlatformRegistryGetString(HKEY_CLASSES_ROOT, key.c_str(), nullptr, path) || path.empty())
    return REGDB_E_CLASSNOTREG;
  GetClassObjectFn get = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_serverLock);
    // Servers are matched by the exact path text read from the registry.
    for (const auto& server : Servers())
      if (server.first == path) get = server.second;
    if (get == nullptr) {
      // Loading and recording happen under one lock, so threads asking for the same path at once
      // load and record it only once.
      HMODULE module = LoadLibraryA(path.c_str());
      if (module == nullptr) return CO_E_DLLNOTFOUND;
      // Through void (*)(), the cast between function types that says so.
      get = reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
      if (get == nullptr) return CO_E_ERRORINDLL;  // the library stays loaded: it may be in use already
      Servers().emplace_back(path, get);
    }
  }
  // Called outside the lock, so the server's code can itself come back into these functions
  // without blocking on g_serverLock.
  const HRESULT hr = get(clsid, iid, object);
  // Clears the out pointer on failure, whatever the server left there.
  if (FAILED(hr) && object != nullptr) *object = nullptr;
  return hr;
}

}  // namespace

extern "C" {

// The two DWORD flags are ignored, and the object is visible to CoGetClassObject at once. Cookies
// count up from 1, so 0 is never handed out.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD, DWORD, DWORD* cookie) {
  if (classObject == nullptr || cookie == nullptr) return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(g_registryLock);
  // The registry keeps its own reference until CoRevokeClassObject.
  classObject->AddRef();
  Registry().push_back(Registration{g_nextCookie, clsid, classObject});
  *cookie = g_nextCookie++;
  return S_OK;
}

// An unknown cookie, including one already revoked, gives E_INVALIDARG.
HRESULT CoRevokeClassObject(DWORD cookie) {
  IUnknown* object = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_registryLock);
    std::vector<Registration>& registry = Registry();
    for (auto it = registry.begin(); it != registry.end(); ++it) {
      if (it->cookie == cookie) {
        object = it->object;
        registry.erase(it);
        break;
      }
    }
  }
  if (object == nullptr) return E_INVALIDARG;
  object->Release();  // outside the lock: the object may go away now
  return S_OK;
}

// The context and the server info are ignored.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IUnknown* found = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_registryLock);
    std::vector<Registration>& registry = Registry();
    // Searched from the end, so the latest registration of a class is found before earlier ones.
    for (auto it = registry.rbegin(); it != registry.rend(); ++it) {
      if (it->clsid == clsid) {
        found = it->object;
        // The reference is taken under the lock, so a revoke on another thread cannot release the
        // object before QueryInterface below runs.
        found->AddRef();
        break;
      }
    }
  }
  // Falls back to the registry's server only when no class object registered in this process
  // matches.
  if (found == nullptr) return ClassObjectFromServer(clsid, iid, object);
  HRESULT hr = found->QueryInterface(iid, object);
  found->Release();
  return hr;
}

// Asks for IClassFactory and then asks it for the instance; the factory's reference is dropped on
// both the success and failure paths.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, object);
  factory->Release();
  // Keeps the out pointer null on failure, whatever the factory left.
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

}  // extern "C"

// Aggregation is refused. The one reference m_create's object comes with is traded for the one
// QueryInterface takes.
HRESULT PlatformClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  IUnknown* made = nullptr;
  // Only std::bad_alloc is turned into E_OUTOFMEMORY; any other exception from m_create passes
  // through.
  try {
    made = m_create();
  } catch (const std::bad_alloc&) {
    made = nullptr;
  }
  if (made == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = made->QueryInterface(iid, object);
  made->Release();  // the object lives on through the reference asked for, if any
  return hr;
}

HRESULT PlatformClassFactory::LockServer(BOOL lock) {
  // Each TRUE adds one and each FALSE takes one away.
  m_locks += lock ? 1 : -1;
  return S_OK;
}
