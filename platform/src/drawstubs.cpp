// Placeholders of the drawing and window-painting calls that are not built
// yet: each answers failure and does nothing.
#include "platform/gdi.h"
#include "platform/paint.h"
#include "platform/region.h"

extern "C" {

// With a null DC here, CDC::CreateCompatibleDC has nothing to attach.
HDC CreateCompatibleDC(HDC) { return nullptr; }
HBITMAP CreateCompatibleBitmap(HDC, int, int) { return nullptr; }
HBRUSH CreateSolidBrush(COLORREF) { return nullptr; }
HPEN CreatePen(int, int, COLORREF) { return nullptr; }
DWORD GetSysColor(int) { return 0; }
HBITMAP LoadBitmapA(HINSTANCE, LPCSTR) { return nullptr; }
COLORREF SetTextColor(HDC, COLORREF) { return CLR_INVALID; }
COLORREF GetTextColor(HDC) { return CLR_INVALID; }
COLORREF SetBkColor(HDC, COLORREF) { return CLR_INVALID; }
COLORREF GetBkColor(HDC) { return CLR_INVALID; }
int SetBkMode(HDC, int) { return 0; }
int GetBkMode(HDC) { return 0; }
UINT SetTextAlign(HDC, UINT) { return GDI_ERROR; }
UINT GetTextAlign(HDC) { return GDI_ERROR; }
int SetMapMode(HDC, int) { return 0; }
int GetMapMode(HDC) { return 0; }
BOOL GetCurrentPositionEx(HDC, LPPOINT) { return FALSE; }
int SaveDC(HDC) { return 0; }
BOOL RestoreDC(HDC, int) { return FALSE; }
int IntersectClipRect(HDC, int, int, int, int) { return ERROR; }
int SelectClipRgn(HDC, HRGN) { return ERROR; }
int GetClipBox(HDC, LPRECT) { return ERROR; }
int FillRect(HDC, const RECT*, HBRUSH) { return 0; }
BOOL MoveToEx(HDC, int, int, LPPOINT) { return FALSE; }
BOOL LineTo(HDC, int, int) { return FALSE; }
BOOL Polyline(HDC, const POINT*, int) { return FALSE; }
BOOL ExtTextOutA(HDC, int, int, UINT, const RECT*, LPCSTR, UINT, const INT*) { return FALSE; }
BOOL BitBlt(HDC, int, int, int, int, HDC, int, int, DWORD) { return FALSE; }
BOOL StretchBlt(HDC, int, int, int, int, HDC, int, int, int, int, DWORD) { return FALSE; }
int GetDIBits(HDC, HBITMAP, UINT, UINT, LPVOID, BITMAPINFO*, UINT) { return 0; }
int SetDIBitsToDevice(HDC, int, int, DWORD, DWORD, int, int, UINT, UINT, const void*, const BITMAPINFO*, UINT) {
  return 0;
}
// Settings are accepted and dropped, so later reads keep the fixed answers above.
void PlatformSetSysColor(int, COLORREF) {}
void PlatformResetSysColors() {}
BOOL PlatformRegisterBitmapResource(HINSTANCE, UINT, int, int, int, const void*) { return FALSE; }
BOOL PlatformWriteBitmapPng(HBITMAP, LPCSTR) { return FALSE; }

HRGN CreateRectRgn(int, int, int, int) { return nullptr; }
HRGN CreateRectRgnIndirect(const RECT*) { return nullptr; }
HRGN CreatePolygonRgn(const POINT*, int, int) { return nullptr; }
BOOL PtInRegion(HRGN, int, int) { return FALSE; }
int GetRgnBox(HRGN, LPRECT) { return ERROR; }

BOOL InvalidateRect(HWND, const RECT*, BOOL) { return FALSE; }
BOOL ValidateRect(HWND, const RECT*) { return FALSE; }
BOOL GetUpdateRect(HWND, LPRECT, BOOL) { return FALSE; }
BOOL UpdateWindow(HWND) { return FALSE; }
int PlatformPaintPendingWindows() { return 0; }
HDC BeginPaint(HWND, LPPAINTSTRUCT paint) {
  // The PAINTSTRUCT is zeroed so callers read defined values. The null DC makes CWnd::OnPaint skip
  // EndPaint.
  if (paint) *paint = PAINTSTRUCT{};
  return nullptr;
}
BOOL EndPaint(HWND, const PAINTSTRUCT*) { return FALSE; }
BOOL ScrollWindow(HWND, int, int, const RECT*, const RECT*) { return FALSE; }
BOOL CreateCaret(HWND, HBITMAP, int, int) { return FALSE; }
BOOL DestroyCaret() { return FALSE; }
BOOL ShowCaret(HWND) { return FALSE; }
BOOL HideCaret(HWND) { return FALSE; }
BOOL SetCaretPos(int, int) { return FALSE; }
BOOL GetCaretPos(LPPOINT) { return FALSE; }
BOOL PlatformGetCaret(PlatformCaret* caret) {
  // The caret query zeroes its output the same way.
  if (caret) *caret = PlatformCaret{};
  return FALSE;
}
int GetSystemMetrics(int) { return 0; }
BOOL ClientToScreen(HWND, LPPOINT) { return FALSE; }
BOOL ScreenToClient(HWND, LPPOINT) { return FALSE; }
BOOL GetWindowRect(HWND, LPRECT) { return FALSE; }
BOOL GetClientRect(HWND, LPRECT) { return FALSE; }
BOOL PlatformWriteWindowPng(HWND, LPCSTR) { return FALSE; }

}  // extern "C"

// Empty pixels, regions and records all mean nothing was drawn.
PlatformPixels PlatformGetBitmapPixels(HBITMAP) { return PlatformPixels(); }
PlatformPixels PlatformGetWindowPixels(HWND) { return PlatformPixels(); }
std::vector<RECT> PlatformGetUpdateRegion(HWND) { return {}; }
void PlatformRecordDrawCalls(BOOL) {}
std::vector<PlatformDrawCall> PlatformDrawCalls() { return {}; }
void PlatformClearDrawCalls() {}

// ---- Framework classes ----

IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)

CBrush* CBrush::FromHandle(HBRUSH brush) { return DYNAMIC_DOWNCAST(CBrush, CGdiObject::FromHandle(brush)); }
// Null when the object found for the handle is not a CPen.
CPen* CPen::FromHandle(HPEN pen) { return DYNAMIC_DOWNCAST(CPen, CGdiObject::FromHandle(pen)); }
CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return DYNAMIC_DOWNCAST(CBitmap, CGdiObject::FromHandle(bitmap)); }
CRgn* CRgn::FromHandle(HRGN region) { return DYNAMIC_DOWNCAST(CRgn, CGdiObject::FromHandle(region)); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  // A null CDC passes a null DC through.
  return Attach(::CreateCompatibleBitmap(dc ? dc->GetSafeHdc() : nullptr, width, height));
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  // Refuses when this object already holds a DC.
  if (m_hDC) return FALSE;
  return Attach(::CreateCompatibleDC(dc ? dc->GetSafeHdc() : nullptr));
}

CBrush* CDC::SelectObject(CBrush* brush) {
  // Returns the wrapper for the brush the DC held before, or null for a null argument.
  if (!brush) return nullptr;
  return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->GetSafeHandle())));
}

CPen* CDC::SelectObject(CPen* pen) {
  if (!pen) return nullptr;
  return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen->GetSafeHandle())));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  if (!bitmap) return nullptr;
  return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->GetSafeHandle())));
}

POINT CDC::MoveTo(int x, int y) {
  // Stays (0,0) when MoveToEx fails.
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}

// m_ps is value-initialized and the window handle is taken before BeginPaint uses both. A null
// window passes a null handle.
CPaintDC::CPaintDC(CWnd* window) : m_ps(), m_hWnd(window ? window->GetSafeHwnd() : nullptr) {
  Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
  // EndPaint runs only when BeginPaint gave a DC, and the handle is then detached.
  if (m_hDC) {
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
  }
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->GetSafeHwnd() : nullptr) {
  // No DC is requested for a null window.
  if (m_hWnd) Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC() {
  // The handle returned by Detach goes back to ReleaseDC.
  if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}

// ---- Window members ----

void CWnd::ClientToScreen(LPPOINT point) const { ::ClientToScreen(GetSafeHwnd(), point); }
void CWnd::ClientToScreen(LPRECT rect) const {
  // The two corners convert separately as points.
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ::ClientToScreen(GetSafeHwnd(), &a);
  ::ClientToScreen(GetSafeHwnd(), &b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}
void CWnd::ScreenToClient(LPPOINT point) const { ::ScreenToClient(GetSafeHwnd(), point); }
void CWnd::ScreenToClient(LPRECT rect) const {
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ::ScreenToClient(GetSafeHwnd(), &a);
  ::ScreenToClient(GetSafeHwnd(), &b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(GetSafeHwnd(), rect, erase); }
void CWnd::ValidateRect(LPCRECT rect) { ::ValidateRect(GetSafeHwnd(), rect); }
void CWnd::UpdateWindow() { ::UpdateWindow(GetSafeHwnd()); }
BOOL CWnd::GetUpdateRect(LPRECT rect, BOOL erase) { return ::GetUpdateRect(GetSafeHwnd(), rect, erase); }
void CWnd::ScrollWindow(int dx, int dy, LPCRECT rect, LPCRECT clip) {
  ::ScrollWindow(GetSafeHwnd(), dx, dy, rect, clip);
}
void CWnd::CreateSolidCaret(int width, int height) { ::CreateCaret(GetSafeHwnd(), nullptr, width, height); }
// Handle value 1 instead of null is what sets this caret apart from the solid one.
void CWnd::CreateGrayCaret(int width, int height) {
  ::CreateCaret(GetSafeHwnd(), reinterpret_cast<HBITMAP>(1), width, height);
}
void CWnd::ShowCaret() { ::ShowCaret(GetSafeHwnd()); }
void CWnd::HideCaret() { ::HideCaret(GetSafeHwnd()); }
void CWnd::SetCaretPos(POINT point) { ::SetCaretPos(point.x, point.y); }
POINT CWnd::GetCaretPos() {
  // Stays (0,0) when the caret position cannot be read.
  POINT p{0, 0};
  ::GetCaretPos(&p);
  return p;
}
void CWnd::OnPaint() {
  PAINTSTRUCT ps;
  // Nothing is drawn between the two calls, and EndPaint runs only when a DC came back.
  if (::BeginPaint(GetSafeHwnd(), &ps)) ::EndPaint(GetSafeHwnd(), &ps);
}
