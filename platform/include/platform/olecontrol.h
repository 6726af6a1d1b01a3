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
#include "platform/com.h"
#include "platform/wnd.h"

// Verbs (DoVerb).
#define OLEIVERB_PRIMARY 0L
#define OLEIVERB_SHOW (-1L)
#define OLEIVERB_INPLACEACTIVATE (-5L)
#define OLEIVERB_UIACTIVATE (-4L)
#define OLEIVERB_PROPERTIES (-7L)
#define OLEOBJ_E_NOVERBS ((HRESULT)0x80040180L)

extern "C" {
PLATFORM_API extern const IID IID_IPlatformInPlaceObject;
}

// What a site asks of a component that has a window.
class PLATFORM_API IPlatformInPlaceObject : public IUnknown {
 public:
  // Makes the component's window a visible child of `site` covering `rect`
  // (the site's client area).  A failure leaves no window.
  virtual HRESULT InPlaceActivate(CWnd* site, const RECT& rect) = 0;
  // The component's window; null before activation and once it is gone.
  virtual CWnd* GetInPlaceWindow() = 0;
};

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
  // every name is unknown and every call DISP_E_MEMBERNOTFOUND.
  virtual HRESULT GetDispatchIDs(LPOLESTR* names, UINT count, DISPID* ids);
  virtual HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);

  // ---- In place ----
  HRESULT InPlaceActivate(CWnd* site, const RECT& rect);
  BOOL IsInPlaceActive() const { return GetSafeHwnd() != nullptr; }
  // The class name its window is made with.
  virtual LPCSTR GetWindowClassName() const { return "OleControl"; }

  // ---- The stock border style: 0 none, 1 a single line (WS_BORDER) ----
  short GetBorderStyle() const { return m_sBorderStyle; }
  // Any other value is refused (FALSE).
  BOOL SetBorderStyle(short style);

  // ---- Verbs ----
  // OLEIVERB_PROPERTIES runs OnProperties; the activation verbs succeed
  // while the window exists; any other verb: OLEOBJ_E_NOVERBS.
  virtual HRESULT DoVerb(LONG verb);
  // The Properties verb's handler: shows the control's property pages.
  // FALSE when the control has none.
  virtual BOOL OnProperties();
  // The pages themselves; the base has none.
  virtual BOOL ShowPropertyPages() { return FALSE; }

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
  XDispatch m_xDispatch;
  XInPlace m_xInPlace;
  ULONG m_refs = 1;
  short m_sBorderStyle = 0;
};
