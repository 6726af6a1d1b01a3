#pragma once
// Type libraries: descriptions of a module's interfaces and classes,
// compiled into the module (PlatformRegisterTypeLibResource, normally
// through PLATFORM_TYPELIB_RESOURCE), registered in and removed from the
// registry, and loaded by their library id through it.
//
// Registration writes HKEY_CLASSES_ROOT\TypeLib\{libid}\<major>.<minor>
// (hex numbers, e.g. "1.0") with the library's help string as its default
// value, "0\linux" (the module's absolute path), "FLAGS" ("0") and
// "HELPDIR" (the module's folder).  LoadRegTypeLib reads the path back
// (for the asked locale, else locale 0), loads the module when it is not
// in the process yet (it stays loaded) and gives its resource.
#include <string>

#include "platform/com.h"

typedef LONG MEMBERID;
typedef DWORD HREFTYPE;
#define MEMBERID_NIL DISPID_UNKNOWN
#define TYPE_E_LIBNOTREGISTERED ((HRESULT)0x8002801DL)
#define TYPE_E_ELEMENTNOTFOUND ((HRESULT)0x8002802BL)
#define TYPE_E_CANTLOADLIBRARY ((HRESULT)0x80029C4AL)
#define TYPE_E_REGISTRYACCESS ((HRESULT)0x8002801CL)
#define IMPLTYPEFLAG_FDEFAULT 0x1
#define IMPLTYPEFLAG_FSOURCE 0x2
#define PARAMFLAG_NONE 0x0
#define PARAMFLAG_FOPT 0x10

enum TYPEKIND { TKIND_ENUM = 0, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS };
enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32, SYS_MAC, SYS_WIN64 };

// ---- What a module compiles in -----------------------------------------------------------

// A parameter of a method; an optional one may be left out by the caller.
struct PlatformTypeParam {
  const char* name;
  bool optional = false;
};

struct PlatformTypeMember {
  MEMBERID id;
  const char* name;
  const char* help;  // may be null
  const PlatformTypeParam* params = nullptr;
  size_t paramCount = 0;
};

struct PlatformTypeDescription {
  const GUID* guid;
  TYPEKIND kind;
  const char* name;
  const char* help;  // may be null
  const PlatformTypeMember* members;
  size_t memberCount;
  // A class's interfaces (types of the same library) and their flags.
  const GUID* const* implemented;
  const int* implementedFlags;
  size_t implementedCount;
};

struct PlatformTypeLibDescription {
  const GUID* libid;
  WORD majorVersion, minorVersion;
  LCID lcid;
  const char* name;
  const char* help;
  const char* helpFile;
  const PlatformTypeDescription* types;
  size_t typeCount;
};

extern "C" {
// The description stays the caller's (static data); a resource registered
// again under the same module and id replaces the old one.
PLATFORM_API void PlatformRegisterTypeLibResource(HINSTANCE module, UINT id,
                                                  const PlatformTypeLibDescription* library);
}

#define PLATFORM_TYPELIB_RESOURCE(id, library)                                          \
  static const bool platform_typelib_registered_##id = [] {                             \
    PlatformRegisterTypeLibResource(PLATFORM_THIS_MODULE(), id, &library);              \
    return true;                                                                        \
  }()

// ---- The interfaces hosts read ---------------------------------------------------------------

struct TYPEATTR {
  GUID guid;
  LCID lcid;
  TYPEKIND typekind;
  WORD cFuncs;      // members
  WORD cImplTypes;  // a class's interfaces
  WORD wMajorVerNum;
  WORD wMinorVerNum;
};

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  SYSKIND syskind;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
};

class ITypeLib;

class PLATFORM_API ITypeInfo : public IUnknown {
 public:
  virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
  // The name and help string of a member, or of the type for MEMBERID_NIL;
  // each out pointer may be null.
  virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* help, DWORD* helpContext, BSTR* helpFile) = 0;
  // Member ids by name (ignoring the case of ASCII letters).
  virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
  // The id of member `index`.
  virtual HRESULT GetMemberId(UINT index, MEMBERID* id) = 0;
  // The member's name followed by its parameters' names, at most `max` of
  // them; `count` says how many were given.
  virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) = 0;
  // PARAMFLAG_FOPT for an optional parameter, else PARAMFLAG_NONE;
  // TYPE_E_ELEMENTNOTFOUND for a member or parameter that does not exist.
  virtual HRESULT GetParamFlags(MEMBERID id, UINT param, USHORT* flags) = 0;
  virtual HRESULT GetImplTypeFlags(UINT index, INT* flags) = 0;
  virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) = 0;
  virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) = 0;
};

class PLATFORM_API ITypeLib : public IUnknown {
 public:
  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
  // The library's (index -1) or a type's name and help string.
  virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* help, DWORD* helpContext, BSTR* helpFile) = 0;
  virtual HRESULT GetLibAttr(TLIBATTR** attr) = 0;
  virtual void ReleaseTLibAttr(TLIBATTR* attr) = 0;
};

extern "C" {
// Resource `id` of `module`: TYPE_E_CANTLOADLIBRARY when it has none.
PLATFORM_API HRESULT PlatformLoadTypeLibResource(HINSTANCE module, UINT id, ITypeLib** library);
PLATFORM_API HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** library);
// Writes the library's registration for the module at `path` (its absolute
// path); TYPE_E_REGISTRYACCESS when the registry cannot be written.
PLATFORM_API HRESULT PlatformRegisterTypeLib(ITypeLib* library, LPCSTR path);
// Removes TypeLib\{libid}\<major>.<minor> (and {libid} when no version is
// left); an absent registration counts as removed.
PLATFORM_API HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind);
}
