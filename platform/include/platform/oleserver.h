#pragma once
// A program as an automation server: its document class made available by
// class id (COleTemplateServer), its shell file types, and its type library
// written to and removed from the registry (registry.h).
//
// Nothing outside this process reaches the class objects here: registering
// them puts them into the process's own class registry (com.h).
//
// Registry keys written, all under HKEY_CLASSES_ROOT (<exe> the program's
// path, <type> the template's file type id, <name> its type name):
//   <ext>                             @ = <type>
//   <type>                            @ = <name>
//   <type>\shell\open\command         @ = "<exe>" "%1"
//   <type>\shell\print\command        @ = "<exe>" /p "%1"
//   <type>\CLSID                      @ = {class id}            (UpdateRegistry)
//   CLSID\{class id}                  @ = <name>
//   CLSID\{class id}\ProgID           @ = <type>
//   CLSID\{class id}\LocalServer32    @ = "<exe>"
//   TypeLib\{library id}\<major>.<minor>            @ = <library name>
//   TypeLib\{library id}\<major>.<minor>\0\linux    @ = <module path>
//   TypeLib\{library id}\<major>.<minor>\FLAGS      @ = 0
//   TypeLib\{library id}\<major>.<minor>\HELPDIR    @ = ""
//   Interface\{interface id}          @ = <interface name>
//   Interface\{interface id}\TypeLib  @ = {library id}, "Version" = <major>.<minor>
// (versions in hex, the library's keys as PlatformRegisterTypeLib writes them)
// There are no keys for dynamic data exchange, which this system lacks.
#include <string>

#include "platform/com.h"
#include "platform/frame.h"

// What a program's type library resource describes: one dispatch interface
// and one class implementing it.
struct PlatformTypeLibrary {
  GUID libraryId;
  const char* libraryName;
  WORD major;
  WORD minor;
  GUID interfaceId;
  const char* interfaceName;
  GUID classId;
  const char* className;
};

extern "C" {
// Registers the module's type library resource `id` (copied pointers: the
// texts must live as long as the module).  A module that compiles no type
// library of that id gets one made from the description (the interface and
// the class), so that LoadRegTypeLib gives it by the library's id once it
// is registered.
PLATFORM_API void PlatformRegisterServerTypeLib(HINSTANCE module, UINT id, const PlatformTypeLibrary* library);
}
// The module's type library resource, or null.
PLATFORM_API const PlatformTypeLibrary* PlatformFindServerTypeLib(HINSTANCE module, UINT id);

// Registers the type library resource `id` of `module` (the keys above);
// FALSE when there is no such resource or a key cannot be written.
PLATFORM_API BOOL AfxOleRegisterTypeLib(HINSTANCE module, UINT id);
// Removes the type library `libraryId` of version major.minor and its
// interface's keys; TRUE also when they were not there.
PLATFORM_API BOOL AfxOleUnregisterTypeLib(HINSTANCE module, UINT id);

// Loads the library `path` and runs its DllRegisterServer (or, with
// `unregister`, DllUnregisterServer): what that answers, or E_FAIL, with
// the reason in *why, when the library cannot be loaded or lacks the entry.
// The library stays loaded for the rest of the process.
PLATFORM_API HRESULT PlatformRegisterServer(LPCSTR path, BOOL unregister, std::string* why);

// The program's path as the registry names it.
PLATFORM_API std::string PlatformProgramPath();

// Field `index` (0 window title, 1 document name, 2 new-file name, 3 filter
// name, 4 filter extension, 5 file type id, 6 file type name) of a
// template's string; "" when missing.
PLATFORM_API std::string PlatformDocString(HINSTANCE module, UINT resourceId, int index);

// The shell file types of every single-document template of `app`.
PLATFORM_API BOOL PlatformRegisterShellFileTypes(CWinApp* app);
PLATFORM_API void PlatformUnregisterShellFileTypes(CWinApp* app);

class PLATFORM_API COleTemplateServer {
 public:
  COleTemplateServer() = default;
  ~COleTemplateServer();
  COleTemplateServer(const COleTemplateServer&) = delete;
  COleTemplateServer& operator=(const COleTemplateServer&) = delete;

  // The class id that makes documents of `tmpl`.
  void ConnectTemplate(REFCLSID clsid, CDocTemplate* tmpl, BOOL multiInstance);
  // The class's keys (see above); FALSE when one cannot be written.
  BOOL UpdateRegistry();
  // Removes the class's keys.
  BOOL Unregister();
  // Puts the class object into this process's class registry: it makes an
  // object of the template's document (a new document when there is none)
  // answering its empty dispatch interface.
  BOOL RegisterAll();
  BOOL IsRegistered() const { return m_cookie != 0; }

 private:
  GUID m_clsid{};
  CDocTemplate* m_pTemplate = nullptr;
  DWORD m_cookie = 0;
};
