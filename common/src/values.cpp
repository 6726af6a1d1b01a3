// Plain value classes.  The 32-bit rectangles compute in unsigned numbers so
// that a width or an offset past the range wraps around as the machine does,
// never overflows a signed value.
#include "pellax/values.h"

namespace {

// Adds and subtracts as 32-bit unsigned values, then converts back: WrapSub(2147483647, -1) gives
// -2147483648 instead of overflowing.
LONG WrapAdd(LONG a, LONG b) { return static_cast<LONG>(static_cast<DWORD>(a) + static_cast<DWORD>(b)); }
LONG WrapSub(LONG a, LONG b) { return static_cast<LONG>(static_cast<DWORD>(a) - static_cast<DWORD>(b)); }
// Keeps the low 16 bits, so 40000 becomes -25536.
SHORT Short(int v) { return static_cast<SHORT>(static_cast<USHORT>(v)); }

// The four rectangle operations, shared by the two 32-bit classes.
template <class R>
void Set(R& r, LONG l, LONG t, LONG rt, LONG b) {
  r.left = l;
  r.top = t;
  r.right = rt;
  r.bottom = b;
}
template <class R>
void Offset(R& r, LONG dx, LONG dy) {
  r.left = WrapAdd(r.left, dx);
  r.right = WrapAdd(r.right, dx);
  r.top = WrapAdd(r.top, dy);
  r.bottom = WrapAdd(r.bottom, dy);
}

}  // namespace

CRectLong::CRectLong(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}
LONG CRectLong::GetWidth() const { return WrapSub(right, left); }
LONG CRectLong::GetHeight() const { return WrapSub(bottom, top); }
// Values are stored as given, with no check that left <= right or top <= bottom.
void CRectLong::SetRect(LONG l, LONG t, LONG r, LONG b) { Set(*this, l, t, r, b); }
void CRectLong::OffsetRect(LONG dx, LONG dy) { Offset(*this, dx, dy); }

CDCSRect::CDCSRect(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}
LONG CDCSRect::GetWidth() const { return WrapSub(right, left); }
LONG CDCSRect::GetHeight() const { return WrapSub(bottom, top); }
void CDCSRect::SetRect(LONG l, LONG t, LONG r, LONG b) { Set(*this, l, t, r, b); }
void CDCSRect::OffsetRect(LONG dx, LONG dy) { Offset(*this, dx, dy); }

CRectShort::CRectShort(SHORT l, SHORT t, SHORT r, SHORT b) : left(l), top(t), right(r), bottom(b) {}
// The SHORT operands are promoted to int, so right - left cannot overflow before Short wraps it:
// 30000 - (-30000) = 60000 becomes -5536.
SHORT CRectShort::GetWidth() const { return Short(right - left); }
SHORT CRectShort::GetHeight() const { return Short(bottom - top); }
void CRectShort::SetRect(SHORT l, SHORT t, SHORT r, SHORT b) {
  left = l;
  top = t;
  right = r;
  bottom = b;
}
// Each edge sum is formed in int and then wrapped to 16 bits by Short.
void CRectShort::OffsetRect(SHORT dx, SHORT dy) {
  left = Short(left + dx);
  right = Short(right + dx);
  top = Short(top + dy);
  bottom = Short(bottom + dy);
}

CSizeLong::CSizeLong(LONG x, LONG y) : cx(x), cy(y) {}
CSizeShort::CSizeShort(SHORT x, SHORT y) : cx(x), cy(y) {}
CPointLong::CPointLong(LONG px, LONG py) : x(px), y(py) {}
CPointShort::CPointShort(SHORT px, SHORT py) : x(px), y(py) {}
