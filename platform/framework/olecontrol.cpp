// Controls of the component layer: a window that is a component.
#include "platform/olecontrol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/module.h"
#include "platform/registry.h"
#include "platform/stringtable.h"

extern "C" {
const IID IID_IPlatformInPlaceObject = {0x6E4C1A02, 0x5B3D, 0x4F6A, {0x9C, 0x21, 0x7D, 0x0E, 0x48, 0xB3, 0x11, 0xC5}};
const IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IOleClientSite = {0x00000118, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IObjectSafety = {0xCB5BDC81, 0x93C1, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_ISpecifyPropertyPages = {0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IPlatformPropertyPage = {0x6E4C1A03, 0x5B3D, 0x4F6A, {0x9C, 0x21, 0x7D, 0x0E, 0x48, 0xB3, 0x11, 0xC6}};

// A request for zero bytes still asks malloc for one byte, so a successful call returns a block
// that CoTaskMemFree can release; GetPages allocates its page list here.
void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size > 0 ? size : 1); }
void CoTaskMemFree(void* block) { std::free(block); }

// Creates each page class in order and shows it modally, one after another; the caption argument
// is unused and each dialog's result is dropped. The first failure to create or show a page stops
// the loop and becomes the result, so later pages are not shown. A count of zero returns S_OK even
// with null clsids.
HRESULT OleCreatePropertyFrame(CWnd* owner, LPCSTR, ULONG count, const CLSID* clsids) {
  if (count > 0 && clsids == nullptr) return E_POINTER;
  for (ULONG i = 0; i < count; ++i) {
    IPlatformPropertyPage* page = nullptr;
    const HRESULT hr = CoCreateInstance(clsids[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPlatformPropertyPage,
                                        reinterpret_cast<void**>(&page));
    if (FAILED(hr)) return hr;
    INT_PTR result = 0;
    const HRESULT shown = page->Show(owner, &result);
    // Released before the result is checked, so a page whose dialog failed is still released.
    page->Release();
    if (FAILED(shown)) return shown;
  }
  return S_OK;
}
}

// ---- Property exchange -------------------------------------------------------------------

namespace {
const DWORD kHimetricPerInch = 2540;
// The largest width or height, in pixels, that ExchangeExtent accepts when loading.
const LONG kMaxExtentPixels = 31767;
}  // namespace

LONG PlatformPixelsToHimetric(LONG pixels) {
  // Pixels are taken at 96 per inch. Division truncates toward zero, so adding half of 96 with the
  // value's sign rounds to nearest for both signs: 100 px gives (254000 + 48) / 96 = 2646. The
  // 64-bit product keeps large inputs from overflowing.
  const long long h = (static_cast<long long>(pixels) * kHimetricPerInch + (pixels >= 0 ? 48 : -48)) / 96;
  return static_cast<LONG>(h);
}

LONG PlatformHimetricToPixels(LONG himetric) {
  // Rounds to nearest the same way, adding half of 2540 with the value's sign: 2646 himetric gives
  // (254016 + 1270) / 2540 = 100, so the conversion round-trips the pixel example above.
  const long long p = (static_cast<long long>(himetric) * 96 + (himetric >= 0 ? 1270 : -1270)) / kHimetricPerInch;
  return static_cast<LONG>(p);
}

// Failure is sticky: once m_bFailed is set, every later transfer returns FALSE. Resetting never
// touches the stream and returns FALSE without marking failure. A missing stream, a failed call or
// a short count all mark the exchange failed.
BOOL CPropExchange::Transfer(void* data, ULONG size) {
  if (m_bFailed || m_mode == resetting) return FALSE;
  if (m_pStream == nullptr) {
    m_bFailed = TRUE;
    return FALSE;
  }
  ULONG done = 0;
  const HRESULT hr = m_mode == loading ? m_pStream->Read(data, size, &done) : m_pStream->Write(data, size, &done);
  if (FAILED(hr) || done != size) m_bFailed = TRUE;
  return !m_bFailed;
}

// Length prefix: one byte below 255; otherwise 0xFF, then a WORD below 65535; otherwise 0xFFFF,
// then a DWORD. A length of 300 writes 0xFF and then 300 as a WORD (three bytes); 70000 writes
// 0xFF, 0xFFFF and then the DWORD (seven bytes). Values are raw host-order memory.
BOOL CPropExchange::TransferString(std::string& value) {
  if (m_bFailed || m_mode == resetting) return FALSE;
  if (m_mode == saving) {
    const size_t n = value.size();
    BYTE b = n < 0xFF ? static_cast<BYTE>(n) : 0xFF;
    if (!Transfer(&b, 1)) return FALSE;
    if (n >= 0xFF) {
      WORD w = n < 0xFFFF ? static_cast<WORD>(n) : 0xFFFF;
      if (!Transfer(&w, 2)) return FALSE;
      if (n >= 0xFFFF) {
        // A length that a DWORD cannot hold fails the whole exchange rather than being truncated.
        if (n > 0xFFFFFFFFu) {
          m_bFailed = TRUE;
          return FALSE;
        }
        DWORD d = static_cast<DWORD>(n);
        if (!Transfer(&d, 4)) return FALSE;
      }
    }
    // An empty string writes only its one-byte prefix, which avoids taking the address of an empty
    // string's first character.
    return n == 0 || Transfer(&value[0], static_cast<ULONG>(n));
  }
  BYTE b = 0;
  if (!Transfer(&b, 1)) return FALSE;
  DWORD n = b;
  if (b == 0xFF) {
    WORD w = 0;
    if (!Transfer(&w, 2)) return FALSE;
    n = w;
    // Only the 0xFFFF marker is followed by a DWORD, which is read straight into n.
    if (w == 0xFFFF && !Transfer(&n, 4)) return FALSE;
  }
  // Read in pieces, so that a length beyond the stream's end allocates no
  // more than the stream holds.
  std::string text;
  char piece[4096];
  while (n > 0) {
    const ULONG step = n < sizeof piece ? n : static_cast<ULONG>(sizeof piece);
    if (!Transfer(piece, step)) return FALSE;
    text.append(piece, step);
    n -= step;
  }
  // The caller's string is replaced only after every byte has arrived, so a failed load leaves it
  // unchanged.
  value = std::move(text);
  return TRUE;
}

// Resetting and saving both take defaultVersion, and saving writes it rather than the caller's
// value. Loading reads the word and compares the major parts in the high 16 bits. With default
// 0x00020001, a stored 0x00030000 fails; a stored 0x00010005 loads, and convert then reports
// 0x00020001 instead.
BOOL CPropExchange::ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert) {
  if (m_bFailed) return FALSE;
  if (m_mode == resetting) {
    version = m_dwVersion = defaultVersion;
    return TRUE;
  }
  if (m_mode == saving) {
    m_dwVersion = version = defaultVersion;
    return Transfer(&version, 4);
  }
  DWORD read = 0;
  if (!Transfer(&read, 4)) return FALSE;
  // A later major version than this control's is a form it cannot know.
  if ((read >> 16) > (defaultVersion >> 16)) {
    m_bFailed = TRUE;
    return FALSE;
  }
  m_dwVersion = version = convert ? defaultVersion : read;
  return TRUE;
}

namespace {
// The value of one property: loaded into a scratch copy first, so that a
// failed exchange leaves the property as it was.
template <class T>
BOOL ExchangeNumber(CPropExchange* px, T& value, T defaultValue) {
  // A null exchange, or one that has already failed, changes nothing and returns FALSE.
  if (px == nullptr || !px->Succeeded()) return FALSE;
  switch (px->GetMode()) {
    case CPropExchange::resetting: value = defaultValue; return TRUE;
    case CPropExchange::saving: {
      // Saving writes from a local copy, so the transfer cannot alter the caller's value.
      T copy = value;
      return px->Transfer(&copy, sizeof copy);
    }
    case CPropExchange::loading: {
      T read{};
      if (!px->Transfer(&read, sizeof read)) return FALSE;
      value = read;
      return TRUE;
    }
  }
  // Reached only for a mode outside the three handled above.
  return FALSE;
}
}  // namespace

// Stored as a single byte, 1 or 0. On loading, any nonzero byte becomes TRUE. The value is
// assigned from b only in loading mode. When px is null, ok is FALSE and px is never dereferenced.
BOOL PX_Bool(CPropExchange* px, LPCSTR, BOOL& value, BOOL defaultValue) {
  BYTE b = value ? 1 : 0;
  const BOOL ok = ExchangeNumber<BYTE>(px, b, defaultValue ? 1 : 0);
  if (ok && px->IsLoading()) value = b != 0 ? TRUE : FALSE;
  return ok;
}

BOOL PX_Short(CPropExchange* px, LPCSTR, short& value, short defaultValue) {
  return ExchangeNumber<short>(px, value, defaultValue);
}

BOOL PX_Long(CPropExchange* px, LPCSTR, LONG& value, LONG defaultValue) {
  return ExchangeNumber<LONG>(px, value, defaultValue);
}

BOOL PX_ULong(CPropExchange* px, LPCSTR, ULONG& value, ULONG defaultValue) {
  return ExchangeNumber<ULONG>(px, value, defaultValue);
}

// Resetting copies the default without touching any stream; saving and loading use
// TransferString's length-prefixed form.
BOOL PX_String(CPropExchange* px, LPCSTR, std::string& value, const std::string& defaultValue) {
  if (px == nullptr || !px->Succeeded()) return FALSE;
  if (px->GetMode() == CPropExchange::resetting) {
    value = defaultValue;
    return TRUE;
  }
  return px->TransferString(value);
}

// ---- The control ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COleControl, CWnd)

COleControl::COleControl()
    : m_xDispatch(this), m_xInPlace(this), m_xOleObject(this), m_xPersist(this), m_xPages(this) {}

COleControl::~COleControl() {
  // Drops the reference that SetClientSite took.
  if (m_pClientSite != nullptr) m_pClientSite->Release();
}

// The extent is kept in himetric: 100 by 50 pixels is stored as 2646 by 1323.
void COleControl::SetInitialSize(int cx, int cy) {
  m_sizeExtent.cx = PlatformPixelsToHimetric(cx);
  m_sizeExtent.cy = PlatformPixelsToHimetric(cy);
}

// The given version is both the value and the default, so a save writes it and a load rejects a
// later major version.
BOOL COleControl::ExchangeVersion(CPropExchange* px, DWORD version, BOOL convert) {
  DWORD v = version;
  return px->ExchangeVersion(v, version, convert);
}

BOOL COleControl::ExchangeExtent(CPropExchange* px) {
  // Resetting keeps the extent already set, such as SetInitialSize's, instead of replacing it.
  if (px->GetMode() == CPropExchange::resetting) return px->Succeeded();
  LONG cx = m_sizeExtent.cx, cy = m_sizeExtent.cy;
  // X is exchanged before Y, and this order is fixed in the stream. The current extent is both the
  // value and the default.
  if (!PX_Long(px, "_ExtentX", cx, cx) || !PX_Long(px, "_ExtentY", cy, cy)) return FALSE;
  if (px->GetMode() == CPropExchange::loading) {
    const LONG px_ = PlatformHimetricToPixels(cx), py = PlatformHimetricToPixels(cy);
    // A negative size, or one wider or taller than kMaxExtentPixels once converted, fails the
    // whole exchange. The extent is assigned only after both values pass.
    if (cx < 0 || cy < 0 || px_ > kMaxExtentPixels || py > kMaxExtentPixels) {
      px->Fail();
      return FALSE;
    }
    m_sizeExtent.cx = cx;
    m_sizeExtent.cy = cy;
  }
  return TRUE;
}

BOOL COleControl::ExchangeStockProps(CPropExchange* px) {
  // No stock property is persisted: the mask is 0 and a loaded mask is read
  // and left.
  ULONG mask = 0;
  return PX_ULong(px, "_StockProps", mask, 0);
}

void COleControl::DoPropExchange(CPropExchange* px) {
  // The stream layout is this order after SaveState's leading word. Return values are ignored
  // because failure is recorded in px and checked by the caller.
  ExchangeExtent(px);
  ExchangeStockProps(px);
}

void COleControl::OnResetState() {
  // No stream is used, since resetting mode never transfers.
  CPropExchange px(CPropExchange::resetting, nullptr);
  DoPropExchange(&px);
  // Marks the control initialised, so InPlaceActivate does not reset it again.
  m_bInitialised = TRUE;
}

// Writes a leading zero DWORD, then the X and Y extents as LONGs, then the stock mask, followed by
// whatever a derived DoPropExchange adds. Any failure is reported as STG_E_MEDIUMFULL, whatever
// the cause.
HRESULT COleControl::SaveState(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  CPropExchange px(CPropExchange::saving, stream);
  DWORD zero = 0;
  px.Transfer(&zero, 4);
  DoPropExchange(&px);
  return px.Succeeded() ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT COleControl::LoadState(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  // What the properties are now, to put back when the load fails half way.
  IStream* before = nullptr;
  // Returns before reading anything when the snapshot stream cannot be made.
  if (FAILED(PlatformCreateMemoryStream(nullptr, 0, &before))) return E_OUTOFMEMORY;
  const SIZE extent = m_sizeExtent;
  const bool saved = SUCCEEDED(SaveState(before));
  CPropExchange px(CPropExchange::loading, stream);
  DWORD zero = 1;
  // The leading word must read as zero; any other value fails the load before any property is
  // read.
  if (px.Transfer(&zero, 4) && zero != 0) px.Fail();
  if (px.Succeeded()) DoPropExchange(&px);
  HRESULT hr = S_OK;
  if (!px.Succeeded()) {
    hr = E_FAIL;
    if (saved) {
      // The snapshot is replayed from its start, and its leading word is skipped, so every
      // property goes back to what SaveState recorded.
      before->Seek(0, STREAM_SEEK_SET, nullptr);
      CPropExchange restore(CPropExchange::loading, before);
      restore.Transfer(&zero, 4);
      DoPropExchange(&restore);
    }
    // The extent is restored directly as well, even when the snapshot could not be taken or
    // replayed.
    m_sizeExtent = extent;
  } else {
    m_bInitialised = TRUE;
    // A successful load leaves the control initialised and unmodified.
    m_bModified = FALSE;
  }
  before->Release();
  return hr;
}

HRESULT COleControl::GetTypeInfoOfControl(UINT, LCID, ITypeInfo** info) {
  // Clears the out pointer even though no type information is given.
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

BOOL COleControl::ShowPropertyPages() {
  const std::vector<CLSID> pages = GetPropPageIDs();
  // With no page classes, nothing is opened and FALSE is returned.
  if (pages.empty()) return FALSE;
  return SUCCEEDED(OleCreatePropertyFrame(this, nullptr, static_cast<ULONG>(pages.size()), pages.data()));
}

// One count serves every nested interface, because each part forwards to these methods.
ULONG COleControl::ExternalAddRef() { return ++m_refs; }

// When the count reaches zero, the window is destroyed and the object deleted, so the caller must
// not touch it afterwards.
ULONG COleControl::ExternalRelease() {
  const ULONG left = --m_refs;
  if (left == 0) {
    DestroyWindow();
    delete this;
  }
  return left;
}

// IUnknown is answered with the dispatch part, so every interface's QueryInterface for IUnknown
// gives the same pointer. Interfaces beyond the listed ones come from QueryExtraInterface. Every
// success adds one reference.
HRESULT COleControl::ExternalQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *object = static_cast<IDispatch*>(&m_xDispatch);
  } else if (iid == IID_IPlatformInPlaceObject) {
    *object = static_cast<IPlatformInPlaceObject*>(&m_xInPlace);
  } else if (iid == IID_IOleObject) {
    *object = static_cast<IOleObject*>(&m_xOleObject);
  } else if (iid == IID_IPersistStreamInit) {
    *object = static_cast<IPersistStreamInit*>(&m_xPersist);
  } else if (iid == IID_ISpecifyPropertyPages) {
    *object = static_cast<ISpecifyPropertyPages*>(&m_xPages);
  } else if (void* extra = QueryExtraInterface(iid)) {
    *object = extra;
  } else {
    return E_NOINTERFACE;
  }
  ExternalAddRef();
  return S_OK;
}

IDispatch* COleControl::GetIDispatch(BOOL addRef) {
  // A reference is added only when the caller asks for one.
  if (addRef) ExternalAddRef();
  return &m_xDispatch;
}

HRESULT COleControl::GetDispatchIDs(LPOLESTR*, UINT count, DISPID* ids) {
  // No names are known, so each requested id is set to DISPID_UNKNOWN.
  for (UINT i = 0; ids != nullptr && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT COleControl::InvokeMember(DISPID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

// Needs a site that has a window, and refuses a second activation while this control's window
// exists. The window is a child of the site with id 1, and the site gets a back pointer through
// m_pHosted.
HRESULT COleControl::InPlaceActivate(CWnd* site, const RECT& rect) {
  if (site == nullptr || site->GetSafeHwnd() == nullptr) return E_INVALIDARG;
  if (GetSafeHwnd() != nullptr) return E_UNEXPECTED;
  // A container that neither loaded the control nor started it afresh gets
  // the defaults of a fresh control.
  if (!m_bInitialised) OnResetState();
  DWORD style = WS_CHILD | WS_VISIBLE;
  // Border style 1 is the only style that adds WS_BORDER.
  if (m_sBorderStyle == 1) style |= WS_BORDER;
  if (!Create(GetWindowClassName(), "", style, rect, site, 1)) return E_FAIL;
  m_pSite = site;
  site->m_pHosted = this;
  return S_OK;
}

BOOL COleControl::SetBorderStyle(short style) {
  // Only 0 and 1 are accepted; a live window has WS_BORDER removed for 0 and added for 1.
  if (style != 0 && style != 1) return FALSE;
  m_sBorderStyle = style;
  if (GetSafeHwnd() != nullptr) ModifyStyle(style ? 0 : WS_BORDER, style ? WS_BORDER : 0);
  return TRUE;
}

HRESULT COleControl::DoVerb(LONG verb) {
  switch (verb) {
    case OLEIVERB_PROPERTIES: return OnProperties() ? S_OK : E_FAIL;
    case OLEIVERB_PRIMARY:
    case OLEIVERB_UIACTIVATE: return OnActivateInPlace(TRUE, nullptr);
    case OLEIVERB_SHOW:
    // Show and in-place activation create no window here; they only report whether InPlaceActivate
    // has already made one.
    case OLEIVERB_INPLACEACTIVATE: return IsInPlaceActive() ? S_OK : E_UNEXPECTED;
    default: return OLEOBJ_E_NOVERBS;
  }
}

BOOL COleControl::OnProperties() { return ShowPropertyPages(); }

HRESULT COleControl::OnActivateInPlace(BOOL uiActivate, MSG*) {
  if (!IsInPlaceActive()) return E_UNEXPECTED;
  // UI activation takes focus only on the first transition, and nothing here clears m_bUIActive.
  if (uiActivate && !m_bUIActive) {
    m_bUIActive = TRUE;
    SetFocus();
  }
  return S_OK;
}

// ---- The two interfaces ------------------------------------------------------------------

HRESULT COleControl::XDispatch::QueryInterface(REFIID iid, void** object) {
  return Outer()->ExternalQueryInterface(iid, object);
}
ULONG COleControl::XDispatch::AddRef() { return Outer()->ExternalAddRef(); }
ULONG COleControl::XDispatch::Release() { return Outer()->ExternalRelease(); }

HRESULT COleControl::XDispatch::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = Outer()->GetTypeInfoCountOfControl();
  return S_OK;
}

HRESULT COleControl::XDispatch::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  // An index at or past the control's type-info count is rejected before the control is asked.
  if (index >= Outer()->GetTypeInfoCountOfControl()) return DISP_E_BADINDEX;
  return Outer()->GetTypeInfoOfControl(index, lcid, info);
}

HRESULT COleControl::XDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return Outer()->GetDispatchIDs(names, count, ids);
}

HRESULT COleControl::XDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                       EXCEPINFO* exception, UINT* argError) {
  // The control stays while its member runs, even when the member raises an
  // event whose sink releases the last other reference.
  COleControl* control = Outer();
  control->ExternalAddRef();
  const HRESULT hr = control->InvokeMember(id, flags, params, result, exception, argError);
  control->ExternalRelease();
  return hr;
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
  // Returns the control only while it has a window.
  return control->GetSafeHwnd() != nullptr ? control : nullptr;
}

// ---- IOleObject, IPersistStreamInit, ISpecifyPropertyPages ----------------------------------

HRESULT COleControl::XOleObject::SetClientSite(IOleClientSite* site) {
  // The new site is referenced before the old one is released, so passing the current site again
  // cannot free it. A null site clears the slot.
  if (site != nullptr) site->AddRef();
  if (m_outer->m_pClientSite != nullptr) m_outer->m_pClientSite->Release();
  m_outer->m_pClientSite = site;
  return S_OK;
}

HRESULT COleControl::XOleObject::GetClientSite(IOleClientSite** site) {
  if (site == nullptr) return E_POINTER;
  *site = m_outer->m_pClientSite;
  // The caller receives its own reference.
  if (*site != nullptr) (*site)->AddRef();
  return S_OK;
}

HRESULT COleControl::XOleObject::GetUserClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  m_outer->GetClassID(clsid);
  return S_OK;
}

HRESULT COleControl::XOleObject::GetMiscStatus(DWORD aspect, DWORD* status) {
  if (status == nullptr) return E_POINTER;
  *status = aspect == DVASPECT_CONTENT ? m_outer->GetMiscStatus() : 0;
  return S_OK;
}

HRESULT COleControl::XOleObject::SetExtent(DWORD aspect, const SIZE* size) {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return E_INVALIDARG;
  // Negative sizes are rejected. The size is stored as given, in himetric, with no upper bound,
  // and the control is marked modified.
  if (size->cx < 0 || size->cy < 0) return E_INVALIDARG;
  m_outer->m_sizeExtent = *size;
  m_outer->m_bModified = TRUE;
  return S_OK;
}

HRESULT COleControl::XOleObject::GetExtent(DWORD aspect, SIZE* size) {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return E_INVALIDARG;
  *size = m_outer->m_sizeExtent;
  return S_OK;
}

HRESULT COleControl::XPersist::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  m_outer->GetClassID(clsid);
  return S_OK;
}

HRESULT COleControl::XPersist::Save(IStream* stream, BOOL clearDirty) {
  const HRESULT hr = m_outer->SaveState(stream);
  // The dirty flag is cleared only after a successful save, and only when the caller asks.
  if (SUCCEEDED(hr) && clearDirty) m_outer->m_bModified = FALSE;
  return hr;
}

// Saves into a scratch memory stream and reports its end offset, which is the exact size. The size
// is reported even when the save failed, together with the failing result.
HRESULT COleControl::XPersist::GetSizeMax(uint64_t* size) {
  if (size == nullptr) return E_POINTER;
  IStream* counter = nullptr;
  if (FAILED(PlatformCreateMemoryStream(nullptr, 0, &counter))) return E_OUTOFMEMORY;
  const HRESULT hr = m_outer->SaveState(counter);
  uint64_t end = 0;
  counter->Seek(0, STREAM_SEEK_END, &end);
  counter->Release();
  *size = end;
  return hr;
}

HRESULT COleControl::XPersist::InitNew() {
  m_outer->OnResetState();
  m_outer->m_bModified = FALSE;
  return S_OK;
}

HRESULT COleControl::XPages::GetPages(CAUUID* pages) {
  if (pages == nullptr) return E_POINTER;
  const std::vector<CLSID> ids = m_outer->GetPropPageIDs();
  pages->cElems = 0;
  pages->pElems = nullptr;
  if (ids.empty()) return S_OK;
  // The caller owns pElems and frees it with CoTaskMemFree. On an empty list or a failed
  // allocation, the count stays 0.
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(ids.size() * sizeof(GUID)));
  if (pages->pElems == nullptr) return E_OUTOFMEMORY;
  std::memcpy(pages->pElems, ids.data(), ids.size() * sizeof(GUID));
  pages->cElems = static_cast<ULONG>(ids.size());
  return S_OK;
}

// ---- Property pages ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COlePropertyPage, CDialog)

COlePropertyPage::COlePropertyPage(UINT templateId, UINT captionId, HINSTANCE module)
    : CDialog(templateId, nullptr, module), m_xPage(this), m_nCaptionId(captionId), m_hCaptionModule(module) {}

COlePropertyPage::~COlePropertyPage() = default;

std::string COlePropertyPage::GetCaption() const {
  char text[256] = "";
  // A caption id of 0, or a string that cannot be loaded, leaves the caption empty, and text
  // longer than the buffer is cut to fit.
  if (m_nCaptionId != 0) LoadStringA(m_hCaptionModule, m_nCaptionId, text, sizeof text);
  return text;
}

BOOL COlePropertyPage::OnInitDialog() {
  const BOOL result = CDialog::OnInitDialog();
  const std::string caption = GetCaption();
  // An empty caption keeps the title from the dialog template.
  if (!caption.empty()) SetWindowText(caption.c_str());
  return result;
}

HRESULT COlePropertyPage::XPage::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IPlatformPropertyPage) {
    *object = static_cast<IPlatformPropertyPage*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG COlePropertyPage::XPage::Release() {
  const ULONG left = --m_outer->m_refs;
  // The page deletes itself when its last reference goes, so OleCreatePropertyFrame's Release ends
  // the page.
  if (left == 0) delete m_outer;
  return left;
}

HRESULT COlePropertyPage::XPage::Show(CWnd* owner, INT_PTR* result) {
  m_outer->SetParentWnd(owner);
  const INT_PTR ended = m_outer->DoModal();
  if (result != nullptr) *result = ended;
  // DoModal's -1 is treated as failure; any other value is passed back as the dialog's result.
  return ended == -1 ? E_FAIL : S_OK;
}

// ---- Registration ------------------------------------------------------------------------------

namespace {

bool SetDefault(const std::string& key, const std::string& value) {
  // Sets a key's default string value under the classes root.
  return RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), 0) == ERROR_SUCCESS;
}

bool RegisterServerClass(HMODULE module, REFCLSID clsid, const char* progId, const char* typeName,
                         const char* threadingModel) {
  const std::string id = PlatformGuidToString(clsid), path = PlatformModulePath(module);
  const std::string key = "CLSID\\" + id;
  // Only an absolute module path, one that begins with '/', is registered.
  if (path.empty() || path[0] != '/') return false;
  // Writes the type name under CLSID\{id} and the module path under its InprocServer32. The &&
  // chain stops at the first failed write.
  bool ok = SetDefault(key, typeName ? typeName : "") && SetDefault(key + "\\InprocServer32", path);
  if (ok && threadingModel != nullptr) {
    HKEY k = nullptr;
    ok = RegOpenKeyA(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str(), &k) == ERROR_SUCCESS &&
         RegSetValueExA(k, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(threadingModel),
                        static_cast<DWORD>(std::strlen(threadingModel) + 1)) == ERROR_SUCCESS;
    if (k != nullptr) RegCloseKey(k);
  }
  if (ok && progId != nullptr) {
    // Links both ways: the class's ProgID subkey names progId, and progId's CLSID subkey names the
    // class.
    ok = SetDefault(key + "\\ProgID", progId) && SetDefault(progId, typeName ? typeName : "") &&
         SetDefault(std::string(progId) + "\\CLSID", id);
  }
  return ok;
}

}  // namespace

BOOL PlatformRegisterControlClass(HMODULE module, const PlatformControlRegistration& c) {
  const std::string id = PlatformGuidToString(c.clsid), key = "CLSID\\" + id, path = PlatformModulePath(module);
  char misc[16], version[16];
  // MiscStatus\1 holds the flags as a decimal string, and Version is "major.minor", so 1 and 2
  // give "1.2".
  std::snprintf(misc, sizeof misc, "%lu", static_cast<unsigned long>(c.miscStatus));
  std::snprintf(version, sizeof version, "%u.%u", c.majorVersion, c.minorVersion);
  bool ok = RegisterServerClass(module, c.clsid, c.progId, c.typeName, c.threadingModel) &&
            SetDefault(key + "\\Control", "") && (!c.insertable || SetDefault(key + "\\Insertable", "")) &&
            SetDefault(key + "\\MiscStatus", "0") && SetDefault(key + "\\MiscStatus\\1", misc) &&
            SetDefault(key + "\\ToolboxBitmap32", path + ", " + std::to_string(c.bitmapId)) &&
            SetDefault(key + "\\TypeLib", PlatformGuidToString(c.libid)) && SetDefault(key + "\\Version", version);
  // Any failed write removes the class's whole key and its progId key, including entries that
  // existed before this call.
  if (!ok) PlatformUnregisterClass(c.clsid, c.progId);
  return ok ? TRUE : FALSE;
}

BOOL PlatformRegisterPageClass(HMODULE module, REFCLSID clsid, const char* progId, const char* typeName) {
  const bool ok = RegisterServerClass(module, clsid, progId, typeName, nullptr);
  if (!ok) PlatformUnregisterClass(clsid, progId);
  return ok ? TRUE : FALSE;
}

BOOL PlatformUnregisterClass(REFCLSID clsid, const char* progId) {
  const std::string key = "CLSID\\" + PlatformGuidToString(clsid);
  const LSTATUS a = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
  // With no progId, only the class key is deleted.
  const LSTATUS b = progId != nullptr ? RegDeleteTreeA(HKEY_CLASSES_ROOT, progId) : ERROR_SUCCESS;
  PlatformRegistryDeleteIfEmpty(HKEY_CLASSES_ROOT, "CLSID");
  // A key that is already gone counts as removed.
  return (a == ERROR_SUCCESS || a == ERROR_FILE_NOT_FOUND) && (b == ERROR_SUCCESS || b == ERROR_FILE_NOT_FOUND);
}
