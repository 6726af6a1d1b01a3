#pragma once
// The component layer: GUIDs, reference-counted interfaces, class objects
// found by class id, automation through IDispatch with VARIANT arguments and
// BSTR strings.
//
// Class objects live in one process-wide registry.  A server puts its class
// factory there with CoRegisterClassObject; CoGetClassObject and
// CoCreateInstance find it by class id.  A class id nobody registered gives
// REGDB_E_CLASSNOTREG.
#include <string>

#include "platform/windef.h"

typedef LONG HRESULT;
typedef LONG DISPID;
typedef DWORD LCID;
typedef WORD VARTYPE;
typedef SHORT VARIANT_BOOL;
typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001L)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003L)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004L)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006L)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007L)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009L)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000EL)
// Connection points (connpoint.h).
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200L)
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202L)

// Class contexts and registration flags.
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER)
#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1

// ---- GUIDs -------------------------------------------------------------------------

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b ? TRUE : FALSE; }
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)

extern "C" {
PLATFORM_API extern const IID IID_NULL;
PLATFORM_API extern const IID IID_IUnknown;
PLATFORM_API extern const IID IID_IClassFactory;
PLATFORM_API extern const IID IID_IDispatch;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex digits.
PLATFORM_API std::string PlatformGuidToString(REFGUID guid);
// Parses the form above (braces required, either case); FALSE on anything
// else, leaving `guid` untouched.
PLATFORM_API BOOL PlatformGuidFromString(LPCSTR text, GUID& guid);

// ---- Interfaces ---------------------------------------------------------------------

class PLATFORM_API IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown();
};

class PLATFORM_API IClassFactory : public IUnknown {
 public:
  // A new object of the class, asked for interface `iid`.  `outer` must be
  // null: no class here supports aggregation unless it says so.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

// ---- BSTR ----------------------------------------------------------------------------
// A BSTR points at its characters; the length in bytes is kept in the four
// bytes before them and a 0 character follows them.  A null BSTR and an
// empty one are different values: SysAllocString of an empty string gives a
// BSTR of length 0, never null.

extern "C" {
// A copy of the zero-terminated `text`; null for a null text.
PLATFORM_API BSTR SysAllocString(const OLECHAR* text);
// `length` characters copied from `text` (or left 0 when text is null).
PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
PLATFORM_API void SysFreeString(BSTR text);
// The length in characters; 0 for null.
PLATFORM_API UINT SysStringLen(BSTR text);
PLATFORM_API UINT SysStringByteLen(BSTR text);
}

// A BSTR from code page 936 bytes (the system's ANSI text); null for null.
PLATFORM_API BSTR PlatformAnsiToBstr(LPCSTR text);
// The BSTR as code page 936 bytes; an empty string for null.
PLATFORM_API std::string PlatformBstrToAnsi(BSTR text);

// ---- VARIANT ---------------------------------------------------------------------------

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_UI4 = 19,
  VT_BYREF = 0x4000,
};

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

class IDispatch;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    ULONG ulVal;
    BYTE bVal;
    SHORT iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    VARIANT* pvarVal;
    void* byref;
  };
};
typedef VARIANT VARIANTARG;

extern "C" {
// Makes the variant empty without looking at what it held.
PLATFORM_API void VariantInit(VARIANTARG* v);
// Frees what the variant owns (its BSTR, its interface reference) and makes
// it empty.
PLATFORM_API HRESULT VariantClear(VARIANTARG* v);
// `dst` cleared, then a copy of `src` (a new BSTR, another reference).
PLATFORM_API HRESULT VariantCopy(VARIANTARG* dst, const VARIANTARG* src);
}

// ---- Automation -------------------------------------------------------------------------

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPID_PROPERTYPUT ((DISPID)-3)
#define LOCALE_USER_DEFAULT 0x0400

// The arguments of a call: rgvarg holds them in reverse order (the last
// argument first), as automation passes them.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  void* pfnDeferredFillIn;
  HRESULT scode;
};

class ITypeInfo;

class PLATFORM_API IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* argError) = 0;
};

// ---- Class objects -------------------------------------------------------------------------

extern "C" {
// Puts a class object into the registry under `clsid` (holding a reference
// to it) and gives a cookie for its removal.  A class id registered again
// is found in its newest registration until that one is revoked.
PLATFORM_API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags,
                                           DWORD* cookie);
PLATFORM_API HRESULT CoRevokeClassObject(DWORD cookie);
// The class object of `clsid`, asked for `iid`.
PLATFORM_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** object);
// A new object of class `clsid` through its class factory, asked for `iid`.
// *object is null on failure.
PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
}

// A reference-counted object implementing one interface `I` (and IUnknown),
// answering QueryInterface for IUnknown and for each iid the derived class
// lists in `Implements`.  It deletes itself when the last reference goes.
template <class I>
class PlatformComObject : public I {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || Implements(iid)) {
      *object = static_cast<I*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  PlatformComObject() = default;
  ~PlatformComObject() override = default;
  // TRUE for every interface id besides IUnknown that the object answers.
  virtual bool Implements(REFIID iid) const = 0;

 private:
  ULONG m_refs = 1;  // the creator's reference
};

// A class factory that makes objects with `create` (which returns an object
// holding one reference, or null when memory runs out).
class PLATFORM_API PlatformClassFactory : public PlatformComObject<IClassFactory> {
 public:
  typedef IUnknown* (*CreateFn)();
  static PlatformClassFactory* New(CreateFn create) { return new PlatformClassFactory(create); }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT LockServer(BOOL lock) override;
  LONG GetLockCount() const { return m_locks; }

 protected:
  explicit PlatformClassFactory(CreateFn create) : m_create(create) {}
  bool Implements(REFIID iid) const override { return iid == IID_IClassFactory; }

 private:
  CreateFn m_create;
  LONG m_locks = 0;
};
