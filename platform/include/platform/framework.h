#pragma once
// The framework's object model: CObject with run-time classes and dynamic
// creation, CCmdTarget with message maps and command routing, CCmdUI for
// command update handlers, the framework's message boxes and its own texts.
#include <string>

#include "platform/msgbox.h"
#include "platform/windef.h"

class CObject;
class CArchive;
class CCmdTarget;
class CCmdUI;
struct HMENU__;
typedef HMENU__* HMENU;

// ---- Run-time classes ----------------------------------------------------------

struct PLATFORM_API CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;  // 0xFFFF for a class made by dynamic creation
  CObject* (*m_pfnCreateObject)();  // null: no dynamic creation
  CRuntimeClass* m_pBaseClass;

  // A new object of the class, or null when the class has no dynamic
  // creation or memory runs out.
  CObject* CreateObject() const;
  // TRUE when this class is `base` or derives from it.
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class PLATFORM_API CObject {
 public:
  virtual ~CObject();
  virtual CRuntimeClass* GetRuntimeClass() const;
  // Reads or writes the object; the base does nothing.
  virtual void Serialize(CArchive& ar);
  BOOL IsKindOf(const CRuntimeClass* cls) const;

  static CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)            \
 public:                                       \
  static CRuntimeClass class##class_name;      \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, schema, create)                     \
  CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                 schema, create, RUNTIME_CLASS(base_class_name)};  \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)         \
  CObject* class_name::CreateObject() { return new class_name; } \
  IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// The object as a `class_name`, or null when it is none or not of that class.
#define DYNAMIC_DOWNCAST(class_name, object) \
  ((object) != nullptr && (object)->IsKindOf(RUNTIME_CLASS(class_name)) ? static_cast<class_name*>(object) : nullptr)

// ---- Commands and message maps ---------------------------------------------------

#define WM_COMMAND 0x0111
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))

// The framework's standard command ids.
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
#define ID_EDIT_CLEAR 0xE120
#define ID_EDIT_CLEAR_ALL 0xE121
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_CUT 0xE123
#define ID_EDIT_FIND 0xE124
#define ID_EDIT_PASTE 0xE125
#define ID_EDIT_REPEAT 0xE128
#define ID_EDIT_REPLACE 0xE129
#define ID_EDIT_SELECT_ALL 0xE12A
#define ID_EDIT_UNDO 0xE12B
#define ID_EDIT_REDO 0xE12C
#define ID_NEXT_PANE 0xE150  // 57680
#define ID_PREV_PANE 0xE151  // 57681
// Printing (print.h).
#define ID_FILE_PRINT_SETUP 0xE106    // 57606
#define ID_FILE_PRINT 0xE107          // 57607
#define ID_FILE_PRINT_DIRECT 0xE108   // 57608
#define ID_FILE_PRINT_PREVIEW 0xE109  // 57609

typedef void (CCmdTarget::*AFX_PMSG)();

// Handler signatures of message map entries.  The window layer adds its own
// from AfxSig_window on.
enum AfxSig : UINT {
  AfxSig_end = 0,
  AfxSig_vv = 1,     // void ()
  AfxSig_vw = 2,     // void (UINT id): command ranges
  AfxSig_bw = 3,     // BOOL (UINT id): extended commands; FALSE routes on
  AfxSig_cmdui = 4,  // void (CCmdUI*)
  AfxSig_window = 100,
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND for commands and their update handlers
  UINT nCode;     // CN_COMMAND or CN_UPDATE_COMMAND_UI
  UINT nID;       // first command id
  UINT nLastID;   // last command id (the same for one command)
  UINT nSig;      // AfxSig
  AFX_PMSG pfn;
  // A registered message's entry: the variable that holds its number, read
  // when a message is dispatched (the number is known only once the module
  // has registered it).  Null for every other entry.
  const UINT* pnMessage;
};

// A handler of one of the signatures above as the entry keeps it, and back.
// Casting a member function pointer to another such type and back to its
// own type gives the original pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <class F>
inline AFX_PMSG AfxHandlerOf(F handler) {
  return reinterpret_cast<AFX_PMSG>(handler);
}
template <class F>
inline F AfxHandlerAs(AFX_PMSG handler) {
  return reinterpret_cast<F>(handler);
}
#pragma GCC diagnostic pop

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Filled by OnCmdMsg when it is asked only whether a handler exists.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const AFX_MSGMAP* GetThisMessageMap();    \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                            \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }       \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                       \
    typedef theClass ThisClass;                                                            \
    typedef baseClass TheBaseClass;                                                        \
    static const AFX_MSGMAP_ENTRY messageEntries_[] = {
#define END_MESSAGE_MAP()                                                    \
  {0, 0, 0, 0, AfxSig_end, nullptr, nullptr}                                 \
  }                                                                          \
  ;                                                                          \
  static const AFX_MSGMAP messageMap_ = {&TheBaseClass::GetThisMessageMap, messageEntries_}; \
  return &messageMap_;                                                       \
  }

#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSig_vv, static_cast<AFX_PMSG>(&ThisClass::memberFxn), nullptr},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                    \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(idLast), AfxSig_vw,                  \
   AfxHandlerOf(static_cast<void (CCmdTarget::*)(UINT)>(&ThisClass::memberFxn)), nullptr},
#define ON_COMMAND_EX(id, memberFxn)                                               \
  {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSig_bw,                      \
   AfxHandlerOf(static_cast<BOOL (CCmdTarget::*)(UINT)>(&ThisClass::memberFxn)), nullptr},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                        \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), AfxSig_cmdui,         \
   AfxHandlerOf(static_cast<void (CCmdTarget::*)(CCmdUI*)>(&ThisClass::memberFxn)), nullptr},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                          \
  {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(idLast), AfxSig_cmdui,     \
   AfxHandlerOf(static_cast<void (CCmdTarget::*)(CCmdUI*)>(&ThisClass::memberFxn)), nullptr},

// An object that receives commands through its message map.
class PLATFORM_API CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget() = default;
  ~CCmdTarget() override;

  // Looks for a handler of command `id` with notification `code` in this
  // object's message map and its bases' maps.  With `handlerInfo` it only
  // reports the handler found; otherwise it calls it (`extra` is the CCmdUI*
  // of an update).  TRUE when the command was handled.  Derived targets
  // route on to the objects behind them (a view to its document).
  virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // Finds the entry of `map` (and its bases) for a message, code and id.
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);
};

// The state of one user-interface item (menu item, tool bar button, status
// bar pane) that an update handler sets.  The base records what was set;
// the items' own classes derive from it and show it.
class PLATFORM_API CCmdUI {
 public:
  CCmdUI() = default;
  virtual ~CCmdUI();

  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);  // 0 clear, 1 checked, 2 indeterminate
  virtual void SetRadio(BOOL on = TRUE);
  virtual void SetText(LPCSTR text);
  // Lets the handler pass the update on to the next target in the route.
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Asks `target` (and what it routes to) to update the item.  When no
  // handler sets the enabled state and `disableIfNoHandler` is TRUE, the item
  // is enabled exactly when some target handles the command itself.  TRUE
  // when an update handler ran.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  UINT m_nIndexMax = 0;
  // The menu of a menu item, which is at position m_nIndex of its
  // m_nIndexMax items; null for other items.  A handler that puts items
  // into the menu or takes them out leaves m_nIndex on the last item it
  // dealt with and m_nIndexMax the new count, and the update goes on after.
  HMENU m_hMenu = nullptr;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;

  // What the last calls set.
  BOOL m_bEnabled = TRUE;
  int m_nCheck = 0;
  BOOL m_bRadio = FALSE;
  std::string m_strText;
};

// ---- The framework's texts and message boxes ----------------------------------------

#define AFX_IDS_APP_TITLE 0xE000  // 57344, the application's name
#define AFX_IDS_UNTITLED 0xE001
#define AFX_IDS_IDLEMESSAGE 0xE002  // the message pane's text while nothing else shows
#define AFX_IDP_INVALID_FILENAME 0xF100       // 61696
#define AFX_IDP_FAILED_TO_OPEN_DOC 0xF101     // 61697
#define AFX_IDP_FAILED_TO_SAVE_DOC 0xF102     // 61698
#define AFX_IDP_ASK_TO_SAVE 0xF103            // 61699, %1 the document's name
#define AFX_IDP_FAILED_TO_CREATE_DOC 0xF104   // 61700
#define AFX_IDP_FAILED_INVALID_FORMAT 0xF120  // %1 the path, here and below
#define AFX_IDP_FAILED_INVALID_PATH 0xF121
#define AFX_IDP_FAILED_DISK_FULL 0xF122
#define AFX_IDP_FAILED_ACCESS_READ 0xF123
#define AFX_IDP_FAILED_ACCESS_WRITE 0xF124
#define AFX_IDP_FAILED_IO_ERROR_READ 0xF125
#define AFX_IDP_FAILED_IO_ERROR_WRITE 0xF126
#define AFX_IDP_FAILED_MEMORY_ALLOC 0xF191

// A framework text (code page 936), or an empty string when there is none.
PLATFORM_API std::string AfxLoadFrameworkString(UINT id);
// The framework text `id` with "%1" replaced by `arg`.
PLATFORM_API void AfxFormatString1(std::string& out, UINT id, LPCSTR arg);

// The program's name, the caption of its message boxes.  Until the
// application sets it, the name of the program's file.
PLATFORM_API std::string AfxGetAppName();
PLATFORM_API void AfxSetAppName(LPCSTR name);

// A message box with the program's name as caption.  Text in code page 936.
PLATFORM_API int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
// The same with a framework text.
PLATFORM_API int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = (UINT)-1);
