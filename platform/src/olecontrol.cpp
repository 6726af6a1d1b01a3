// Controls of the component layer: a window that is a component.
#include "platform/olecontrol.h"

extern "C" {
// Identifier that ExternalQueryInterface matches to hand out the in-place interface.
const IID IID_IPlatformInPlaceObject = {0x6E4C1A02, 0x5B3D, 0x4F6A, {0x9C, 0x21, 0x7D, 0x0E, 0x48, 0xB3, 0x11, 0xC5}};
}

IMPLEMENT_DYNAMIC(COleControl, CWnd)

COleControl::COleControl() : m_xDispatch(this), m_xInPlace(this) {}

COleControl::~COleControl() = default;

ULONG COleControl::ExternalAddRef() { return ++m_refs; }

// left is read before delete this, so the return never touches the freed object. The last release
// also destroys the window.
ULONG COleControl::ExternalRelease() {
  const ULONG left = --m_refs;
  if (left == 0) {
    DestroyWindow();
    delete this;
  }
  return left;
}

// IUnknown and IDispatch both resolve to the dispatch part, so the control has one identity. A
// reference is added only on success, and *object is nullptr on failure.
HRESULT COleControl::ExternalQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *object = static_cast<IDispatch*>(&m_xDispatch);
  } else if (iid == IID_IPlatformInPlaceObject) {
    *object = static_cast<IPlatformInPlaceObject*>(&m_xInPlace);
  } else {
    return E_NOINTERFACE;
  }
  ExternalAddRef();
  return S_OK;
}

// With addRef FALSE, the pointer carries no reference of its own.
IDispatch* COleControl::GetIDispatch(BOOL addRef) {
  if (addRef) ExternalAddRef();
  return &m_xDispatch;
}

// The base control knows no names, so every slot gets DISPID_UNKNOWN.
HRESULT COleControl::GetDispatchIDs(LPOLESTR*, UINT count, DISPID* ids) {
  for (UINT i = 0; ids != nullptr && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT COleControl::InvokeMember(DISPID, WORD, DISPPARAMS*, VARIANT*) { return DISP_E_MEMBERNOTFOUND; }

HRESULT COleControl::InPlaceActivate(CWnd* site, const RECT& rect) {
  if (site == nullptr || site->GetSafeHwnd() == nullptr) return E_INVALIDARG;
  // A control that already holds a window cannot be activated again.
  if (GetSafeHwnd() != nullptr) return E_UNEXPECTED;
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (m_sBorderStyle == 1) style |= WS_BORDER;
  if (!Create(GetWindowClassName(), "", style, rect, site, 1)) return E_FAIL;
  // The site links are set only after Create succeeds, so a failed activation leaves neither side
  // pointing at the other.
  m_pSite = site;
  site->m_pHosted = this;
  return S_OK;
}

BOOL COleControl::SetBorderStyle(short style) {
  if (style != 0 && style != 1) return FALSE;
  m_sBorderStyle = style;
  // On a live window, style 1 adds WS_BORDER and style 0 removes it. Before activation the value
  // waits for InPlaceActivate.
  if (GetSafeHwnd() != nullptr) ModifyStyle(style ? 0 : WS_BORDER, style ? WS_BORDER : 0);
  return TRUE;
}

HRESULT COleControl::DoVerb(LONG verb) {
  switch (verb) {
    case OLEIVERB_PROPERTIES: return OnProperties() ? S_OK : E_FAIL;
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    // These verbs do not activate the control; they only report whether it is already in place.
    case OLEIVERB_UIACTIVATE: return IsInPlaceActive() ? S_OK : E_UNEXPECTED;
    default: return OLEOBJ_E_NOVERBS;
  }
}

BOOL COleControl::OnProperties() { return ShowPropertyPages(); }

// ---- The two interfaces ------------------------------------------------------------------

HRESULT COleControl::XDispatch::QueryInterface(REFIID iid, void** object) {
  return Outer()->ExternalQueryInterface(iid, object);
}
// Both interface parts share the control's single reference count through Outer.
ULONG COleControl::XDispatch::AddRef() { return Outer()->ExternalAddRef(); }
ULONG COleControl::XDispatch::Release() { return Outer()->ExternalRelease(); }

// No type information is offered: the count is 0 here and GetTypeInfo returns E_NOTIMPL.
HRESULT COleControl::XDispatch::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT COleControl::XDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT COleControl::XDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return Outer()->GetDispatchIDs(names, count, ids);
}

HRESULT COleControl::XDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                       EXCEPINFO*, UINT*) {
  return Outer()->InvokeMember(id, flags, params, result);
}

HRESULT COleControl::XInPlace::QueryInterface(REFIID iid, void** object) {
  return Outer()->ExternalQueryInterface(iid, object);
}
ULONG COleControl::XInPlace::AddRef() { return Outer()->ExternalAddRef(); }
ULONG COleControl::XInPlace::Release() { return Outer()->ExternalRelease(); }
HRESULT COleControl::XInPlace::InPlaceActivate(CWnd* site, const RECT& rect) {
  return Outer()->InPlaceActivate(site, rect);
}
CWnd* COleControl::XInPlace::GetInPlaceWindow() {
  COleControl* control = Outer();
  // Returns nullptr until InPlaceActivate has created the window.
  return control->GetSafeHwnd() != nullptr ? control : nullptr;
}
