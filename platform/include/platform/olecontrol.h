#pragma once
// The component layer's controls: a window that is a component.
//
// A COleControl is one object with two faces: a window (CWnd) and a
// reference-counted component that answers IUnknown, IDispatch and the
// in-place interface below.  Its class factory makes the object; the host's
// site (CWnd::CreateControl) asks it through the in-place interface to make
// its window as a child covering the site, and from then on moves the
// window with the site, destroys it with the site and offers it the keys of
// its windows (wnd.h: key routing).  The object lives as long as references
// to it do: the site holds one until it is destroyed.
//
// Besides, a control answers IOleObject (its client site, class id,
// miscellaneous status, extent, verbs), IPersistStreamInit (its persisted
// properties in the stream form of the property exchange below) and
// ISpecifyPropertyPages; a derived control adds interfaces of its own
// through QueryExtraInterface.
//
// The stream form: a 32-bit zero, then what DoPropExchange exchanges in its
// order: the version (32 bits, major in the high word), the extent (two
// 32-bit HIMETRIC numbers), the stock-property mask (32 bits), then the
// control's own properties.  Numbers are little-endian; a BOOL is one byte
// (any non-zero byte reads TRUE); a 16-bit number two bytes; a string is
// its length and its bytes: a length below 255 is one byte, else the byte
// 0xFF and a 16-bit length below 0xFFFF, else 0xFF, 0xFFFF and a 32-bit
// length.  A load that fails anywhere (a stream cut short, a string longer
// than the rest, a non-zero first word, a later major version than the
// control's, an extent outside 0..31767 pixels) changes no property.
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/dialog.h"
#include "platform/stream.h"
#include "platform/wnd.h"

// Verbs (DoVerb).
#define OLEIVERB_PRIMARY 0L
#define OLEIVERB_SHOW (-1L)
#define OLEIVERB_INPLACEACTIVATE (-5L)
#define OLEIVERB_UIACTIVATE (-4L)
#define OLEIVERB_PROPERTIES (-7L)
#define OLEOBJ_E_NOVERBS ((HRESULT)0x80040180L)

// Miscellaneous status bits.
#define OLEMISC_RECOMPOSEONRESIZE 0x00000001
#define OLEMISC_CANTLINKINSIDE 0x00000010
#define OLEMISC_INSIDEOUT 0x00000080
#define OLEMISC_ACTIVATEWHENVISIBLE 0x00000100
#define OLEMISC_SETCLIENTSITEFIRST 0x00020000
#define DVASPECT_CONTENT 1

// Object-safety options.
#define INTERFACESAFE_FOR_UNTRUSTED_CALLER 0x00000001
#define INTERFACESAFE_FOR_UNTRUSTED_DATA 0x00000002

extern "C" {
PLATFORM_API extern const IID IID_IPlatformInPlaceObject;
PLATFORM_API extern const IID IID_IOleObject;
PLATFORM_API extern const IID IID_IOleClientSite;
PLATFORM_API extern const IID IID_IObjectSafety;
PLATFORM_API extern const IID IID_ISpecifyPropertyPages;
PLATFORM_API extern const IID IID_IPlatformPropertyPage;
}

// The container's side of one embedded object.
class PLATFORM_API IOleClientSite : public IUnknown {
 public:
  // The object asks to be saved (the container may do nothing).
  virtual HRESULT SaveObject() = 0;
  // The window that hosts the object.
  virtual HRESULT GetSiteWindow(CWnd** window) = 0;
};

// What a container asks of an embedded object.
class PLATFORM_API IOleObject : public IUnknown {
 public:
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  // HIMETRIC sizes.
  virtual HRESULT SetExtent(DWORD aspect, const SIZE* size) = 0;
  virtual HRESULT GetExtent(DWORD aspect, SIZE* size) = 0;
  virtual HRESULT DoVerb(LONG verb) = 0;
};

class PLATFORM_API IObjectSafety : public IUnknown {
 public:
  virtual HRESULT GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) = 0;
  virtual HRESULT SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) = 0;
};

// A counted array of GUIDs whose elements the caller frees with
// CoTaskMemFree.
struct CAUUID {
  ULONG cElems;
  GUID* pElems;
};

class PLATFORM_API ISpecifyPropertyPages : public IUnknown {
 public:
  virtual HRESULT GetPages(CAUUID* pages) = 0;
};

// A property page object, made by class id: shows itself, modal, owned by
// `owner`, and gives its end code.
class PLATFORM_API IPlatformPropertyPage : public IUnknown {
 public:
  virtual HRESULT Show(CWnd* owner, INT_PTR* result) = 0;
};

extern "C" {
PLATFORM_API void* CoTaskMemAlloc(SIZE_T size);
PLATFORM_API void CoTaskMemFree(void* block);
// Shows the pages of `clsids` one after the other (each made by its class
// id); the first failure to make one ends it with that result.
PLATFORM_API HRESULT OleCreatePropertyFrame(CWnd* owner, LPCSTR caption, ULONG count, const CLSID* clsids);
}

// ---- Property exchange -----------------------------------------------------------------

class PLATFORM_API CPropExchange {
 public:
  enum Mode { loading, saving, resetting };
  // Reads from or writes to `stream` (none when resetting).
  CPropExchange(Mode mode, IStream* stream) : m_mode(mode), m_pStream(stream) {}
  BOOL IsLoading() const { return m_mode != saving; }
  Mode GetMode() const { return m_mode; }
  DWORD GetVersion() const { return m_dwVersion; }
  // FALSE once anything failed; every later exchange does nothing then.
  BOOL Succeeded() const { return !m_bFailed; }
  void Fail() { m_bFailed = TRUE; }
  // Exchanges the version: loading keeps what the stream holds (a later
  // major version than `version` fails; with `convert` an older one reads
  // as this one), saving writes `version`, resetting takes it.
  BOOL ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert);

  // Raw transfers for the PX_ functions.
  BOOL Transfer(void* data, ULONG size);
  // A string in the stream form; loading reads no more than the stream holds.
  BOOL TransferString(std::string& value);

 private:
  Mode m_mode;
  IStream* m_pStream;
  DWORD m_dwVersion = 0;
  BOOL m_bFailed = FALSE;
};

PLATFORM_API BOOL PX_Bool(CPropExchange* px, LPCSTR name, BOOL& value, BOOL defaultValue);
PLATFORM_API BOOL PX_Short(CPropExchange* px, LPCSTR name, short& value, short defaultValue);
PLATFORM_API BOOL PX_Long(CPropExchange* px, LPCSTR name, LONG& value, LONG defaultValue);
PLATFORM_API BOOL PX_ULong(CPropExchange* px, LPCSTR name, ULONG& value, ULONG defaultValue);
PLATFORM_API BOOL PX_String(CPropExchange* px, LPCSTR name, std::string& value, const std::string& defaultValue);

// Pixels and HIMETRIC (hundredths of a millimetre) at 96 pixels an inch.
PLATFORM_API LONG PlatformPixelsToHimetric(LONG pixels);
PLATFORM_API LONG PlatformHimetricToPixels(LONG himetric);

// What a site asks of a component that has a window.
class PLATFORM_API IPlatformInPlaceObject : public IUnknown {
 public:
  // Makes the component's window a visible child of `site` covering `rect`
  // (the site's client area).  A failure leaves no window.
  virtual HRESULT InPlaceActivate(CWnd* site, const RECT& rect) = 0;
  // The component's window; null before activation and once it is gone.
  virtual CWnd* GetInPlaceWindow() = 0;
};

class COlePropertyPage;

class PLATFORM_API COleControl : public CWnd {
  DECLARE_DYNAMIC(COleControl)

 public:
  // One reference, the creator's.
  COleControl();
  ~COleControl() override;

  // ---- The component ----
  ULONG ExternalAddRef();
  // Deletes the object (destroying its window first) when the last
  // reference goes.
  ULONG ExternalRelease();
  HRESULT ExternalQueryInterface(REFIID iid, void** object);
  // The dispatch interface, with a reference added when `addRef`.
  IDispatch* GetIDispatch(BOOL addRef);
  IUnknown* GetControllingUnknown() { return GetIDispatch(FALSE); }
  ULONG GetReferenceCount() const { return m_refs; }

  // Automation, for the derived control's members.  The base has none:
  // every name is unknown and every call DISP_E_MEMBERNOTFOUND.  The
  // exception record and the argument index (either may be null) are the
  // caller's of IDispatch::Invoke.
  virtual HRESULT GetDispatchIDs(LPOLESTR* names, UINT count, DISPID* ids);
  virtual HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                               UINT* argError);

  // Interfaces a derived control answers besides the base's: the interface
  // pointer (no reference added), or null.
  virtual void* QueryExtraInterface(REFIID iid) {
    (void)iid;
    return nullptr;
  }

  // ---- Identity ----
  virtual void GetClassID(CLSID* clsid) { *clsid = IID_NULL; }
  virtual DWORD GetMiscStatus() { return 0; }
  // The string id of the user type name (0: none).
  virtual UINT GetUserTypeNameID() { return 0; }
  // The property pages' class ids (the base has none).
  virtual std::vector<CLSID> GetPropPageIDs() { return {}; }
  // The type information of the dispatch interface: the count and the one
  // asked for.  The base has none.
  virtual UINT GetTypeInfoCountOfControl() { return 0; }
  virtual HRESULT GetTypeInfoOfControl(UINT index, LCID lcid, ITypeInfo** info);
  IOleClientSite* GetClientSite() const { return m_pClientSite; }

  // ---- Persistence ----
  // Exchanges the persisted properties; the base exchanges the extent and
  // the stock-property mask (the derived control exchanges its version
  // first, then calls the base, then its own properties).
  virtual void DoPropExchange(CPropExchange* px);
  // Every persisted property back to its default (a reset exchange).
  virtual void OnResetState();
  // Loads the stream form; E_FAIL, with every property as it was, when it is
  // not sound.
  HRESULT LoadState(IStream* stream);
  HRESULT SaveState(IStream* stream);
  // Whether InitNew, Load or a reset ran since construction.
  BOOL IsStateInitialised() const { return m_bInitialised; }
  void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
  BOOL IsModified() const { return m_bModified; }
  // The size in pixels the control starts with (its extent until loaded).
  void SetInitialSize(int cx, int cy);
  SIZE GetExtent() const { return m_sizeExtent; }
  BOOL ExchangeExtent(CPropExchange* px);
  BOOL ExchangeStockProps(CPropExchange* px);
  // The derived control's version exchange (ExchangeVersion on `px`).
  BOOL ExchangeVersion(CPropExchange* px, DWORD version, BOOL convert = TRUE);

  // ---- In place ----
  HRESULT InPlaceActivate(CWnd* site, const RECT& rect);
  BOOL IsInPlaceActive() const { return GetSafeHwnd() != nullptr; }
  // Activation with the user interface: the control's window takes the
  // keyboard focus and the control counts as the container's active one
  // until it is deactivated.  E_UNEXPECTED without a window.
  HRESULT OnActivateInPlace(BOOL uiActivate, MSG* msg);
  BOOL IsUIActive() const { return m_bUIActive && IsInPlaceActive(); }
  // The container took the user interface back (another object became
  // active, or the container itself).
  virtual void OnUIDeactivate() { m_bUIActive = FALSE; }
  // The class name its window is made with.
  virtual LPCSTR GetWindowClassName() const { return "OleControl"; }

  // ---- The stock border style: 0 none, 1 a single line (WS_BORDER) ----
  short GetBorderStyle() const { return m_sBorderStyle; }
  // Any other value is refused (FALSE).
  BOOL SetBorderStyle(short style);

  // ---- Verbs ----
  // OLEIVERB_PROPERTIES runs OnProperties; the activation verbs succeed
  // while the window exists (OLEIVERB_UIACTIVATE and OLEIVERB_PRIMARY
  // activate the user interface); any other verb: OLEOBJ_E_NOVERBS.
  virtual HRESULT DoVerb(LONG verb);
  // The Properties verb's handler: shows the control's property pages.
  // FALSE when the control has none.
  virtual BOOL OnProperties();
  // The pages themselves: every page of GetPropPageIDs, owned by the
  // control's window; FALSE when the control has none or one failed.
  virtual BOOL ShowPropertyPages();

 protected:
  // The object's lifetime is its references', not its window's.
  void PostNcDestroy() override {}

 private:
  class XDispatch : public IDispatch {
   public:
    explicit XDispatch(COleControl* outer) : m_outer(outer) {}
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;
    COleControl* Outer() { return m_outer; }

   private:
    COleControl* m_outer;
  };
  class XInPlace : public IPlatformInPlaceObject {
   public:
    explicit XInPlace(COleControl* outer) : m_outer(outer) {}
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT InPlaceActivate(CWnd* site, const RECT& rect) override;
    CWnd* GetInPlaceWindow() override;
    COleControl* Outer() { return m_outer; }

   private:
    COleControl* m_outer;
  };
  // IOleObject, IPersistStreamInit and ISpecifyPropertyPages, answering
  // for the control.
  class XOleObject : public IOleObject {
   public:
    explicit XOleObject(COleControl* outer) : m_outer(outer) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return m_outer->ExternalQueryInterface(iid, object); }
    ULONG AddRef() override { return m_outer->ExternalAddRef(); }
    ULONG Release() override { return m_outer->ExternalRelease(); }
    HRESULT SetClientSite(IOleClientSite* site) override;
    HRESULT GetClientSite(IOleClientSite** site) override;
    HRESULT GetUserClassID(CLSID* clsid) override;
    HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
    HRESULT SetExtent(DWORD aspect, const SIZE* size) override;
    HRESULT GetExtent(DWORD aspect, SIZE* size) override;
    HRESULT DoVerb(LONG verb) override { return m_outer->DoVerb(verb); }

   private:
    COleControl* m_outer;
  };
  class XPersist : public IPersistStreamInit {
   public:
    explicit XPersist(COleControl* outer) : m_outer(outer) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return m_outer->ExternalQueryInterface(iid, object); }
    ULONG AddRef() override { return m_outer->ExternalAddRef(); }
    ULONG Release() override { return m_outer->ExternalRelease(); }
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override { return m_outer->m_bModified ? S_OK : S_FALSE; }
    HRESULT Load(IStream* stream) override { return m_outer->LoadState(stream); }
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    HRESULT GetSizeMax(uint64_t* size) override;
    HRESULT InitNew() override;

   private:
    COleControl* m_outer;
  };
  class XPages : public ISpecifyPropertyPages {
   public:
    explicit XPages(COleControl* outer) : m_outer(outer) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return m_outer->ExternalQueryInterface(iid, object); }
    ULONG AddRef() override { return m_outer->ExternalAddRef(); }
    ULONG Release() override { return m_outer->ExternalRelease(); }
    HRESULT GetPages(CAUUID* pages) override;

   private:
    COleControl* m_outer;
  };
  XDispatch m_xDispatch;
  XInPlace m_xInPlace;
  XOleObject m_xOleObject;
  XPersist m_xPersist;
  XPages m_xPages;
  ULONG m_refs = 1;
  short m_sBorderStyle = 0;
  IOleClientSite* m_pClientSite = nullptr;
  SIZE m_sizeExtent{0, 0};  // HIMETRIC
  BOOL m_bInitialised = FALSE;
  BOOL m_bModified = FALSE;
  BOOL m_bUIActive = FALSE;
};

// ---- Property pages ----------------------------------------------------------------------

// A property page: a dialog of its own template whose caption is a string
// of its module.  It is a component too (IPlatformPropertyPage), made by
// its class factory and deleted with its last reference.
class PLATFORM_API COlePropertyPage : public CDialog {
  DECLARE_DYNAMIC(COlePropertyPage)

 public:
  COlePropertyPage(UINT templateId, UINT captionId, HINSTANCE module = nullptr);
  ~COlePropertyPage() override;
  UINT GetCaptionId() const { return m_nCaptionId; }
  // The caption string (code page 936).
  std::string GetCaption() const;
  IUnknown* GetInterface() { return &m_xPage; }
  BOOL OnInitDialog() override;

 private:
  class XPage : public IPlatformPropertyPage {
   public:
    explicit XPage(COlePropertyPage* outer) : m_outer(outer) {}
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++m_outer->m_refs; }
    ULONG Release() override;
    HRESULT Show(CWnd* owner, INT_PTR* result) override;

   private:
    COlePropertyPage* m_outer;
  };
  XPage m_xPage;
  ULONG m_refs = 1;
  UINT m_nCaptionId;
  HINSTANCE m_hCaptionModule;
};

// ---- Registration of controls and pages ----------------------------------------------------

// What the registry says of a control class.
struct PlatformControlRegistration {
  CLSID clsid;
  const char* progId;     // "Maker.Control.1"
  const char* typeName;   // the user type name (code page 936)
  UINT bitmapId;          // the tool-box bitmap resource
  DWORD miscStatus;
  BOOL insertable;
  const char* threadingModel;  // null: none written
  GUID libid;
  WORD majorVersion, minorVersion;
};

// Writes the control's keys: CLSID\{id} (the type name) with
// InprocServer32 (the module's absolute path, and ThreadingModel when one
// is given), ProgID, Control, Insertable (when insertable), MiscStatus and
// MiscStatus\1, ToolboxBitmap32 ("path, id"), TypeLib and Version; and
// the ProgID's key with its CLSID.  FALSE when the registry cannot be
// written (keys written before the failure are removed).
PLATFORM_API BOOL PlatformRegisterControlClass(HMODULE module, const PlatformControlRegistration& control);
// Writes a property page class: CLSID\{id} (the type name),
// InprocServer32, ProgID; and the ProgID's key with its CLSID.
PLATFORM_API BOOL PlatformRegisterPageClass(HMODULE module, REFCLSID clsid, const char* progId, const char* typeName);
// Removes a class's keys and its ProgID's; what is absent already counts as
// removed.
PLATFORM_API BOOL PlatformUnregisterClass(REFCLSID clsid, const char* progId);
