// The component layer: GUID text, BSTR strings, variants, the class registry
// and calls through IDispatch from a window that hosts a component.
#include "platform/com.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wnd.h"

namespace {

// Widens an ASCII string one unit per byte and adds a terminating zero, so data() can be passed
// wherever a null-terminated wide string is expected.
std::vector<WCHAR> Wide(const char* ascii) {
  std::vector<WCHAR> w;
  for (const char* p = ascii; *p; ++p) w.push_back(static_cast<WCHAR>(*p));
  w.push_back(0);
  return w;
}

// A made-up class id. Its last eight bytes split into the fourth group of the text (two bytes) and
// the fifth (six bytes).
const CLSID kFakeClass = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

// Parsing accepts lowercase hex digits. Each refused text must leave the output GUID as it was:
// empty text, missing braces, a non-hex digit, a misplaced hyphen, trailing characters, or a first
// group one digit short. A null pointer is also refused.
TEST(Guid, TextRoundTripAndRefusals) {
  EXPECT_EQ(PlatformGuidToString(kFakeClass), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  EXPECT_EQ(PlatformGuidToString(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
  GUID g{};
  ASSERT_TRUE(PlatformGuidFromString("{12345678-9abc-def0-0123-456789abcdef}", g));
  EXPECT_TRUE(g == kFakeClass);
  const char* bad[] = {
      "", "12345678-9ABC-DEF0-0123-456789ABCDEF", "{12345678-9ABC-DEF0-0123-456789ABCDEF",
      "{12345678-9ABC-DEF0-0123-456789ABCDEG}", "{12345678-9ABC-DEF00123-456789ABCDEF0}",
      "{12345678-9ABC-DEF0-0123-456789ABCDEF}x", "{1234567-89ABC-DEF0-0123-456789ABCDEF}",
  };
  for (const char* text : bad) {
    GUID keep = IID_IUnknown;
    EXPECT_FALSE(PlatformGuidFromString(text, keep)) << text;
    EXPECT_TRUE(keep == IID_IUnknown) << text;
  }
  EXPECT_FALSE(PlatformGuidFromString(nullptr, g));
}

// SysAllocString of null gives null, but an empty string gives a real BSTR of length zero with its
// terminator. SysStringByteLen counts two bytes per unit, so "abc" gives 6.
TEST(Bstr, NullAndEmptyKeptApart) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  std::vector<WCHAR> empty = Wide("");
  BSTR e = SysAllocString(empty.data());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(SysStringLen(e), 0u);
  EXPECT_EQ(e[0], 0);
  std::vector<WCHAR> abc = Wide("abc");
  BSTR s = SysAllocString(abc.data());
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  EXPECT_EQ(s[3], 0);
  // A BSTR may hold zero characters inside.
  WCHAR inner[] = {'a', 0, 'b'};
  // SysAllocStringLen takes the length it is given, so the zero inside counts and the length stays
  // 3.
  BSTR z = SysAllocStringLen(inner, 3);
  EXPECT_EQ(SysStringLen(z), 3u);
  EXPECT_EQ(z[2], 'b');
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(e);
  SysFreeString(s);
  SysFreeString(z);
  SysFreeString(nullptr);
}

// The conversions go through code page 936. "/tmp/" gives 5 units, the two double-byte pairs give
// one unit each, and ".kql" gives 4, for 11 in all. Converting back yields the same bytes, and a
// null BSTR converts to an empty string.
TEST(Bstr, AnsiConversionsOfCodePage936) {
  EXPECT_EQ(PlatformAnsiToBstr(nullptr), nullptr);
  BSTR e = PlatformAnsiToBstr("");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(SysStringLen(e), 0u);
  SysFreeString(e);
  // "/tmp/版本.kql": the two characters are one double-byte pair each.
  const char path[] = "/tmp/\xB0\xE6\xB1\xBE.kql";
  BSTR b = PlatformAnsiToBstr(path);
  ASSERT_EQ(SysStringLen(b), 11u);
  EXPECT_EQ(b[5], 0x7248);  // 版
  EXPECT_EQ(b[6], 0x672C);  // 本
  EXPECT_EQ(PlatformBstrToAnsi(b), path);
  EXPECT_EQ(PlatformBstrToAnsi(nullptr), "");
  SysFreeString(b);
}

// An object that counts its references, for the variants and the registry.
class Counted : public PlatformComObject<IDispatch> {
 public:
  // Counts Counted objects constructed and not yet destroyed. The tests read it to see that every
  // reference was released.
  static int s_alive;
  Counted() { ++s_alive; }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Member 1 records its arguments as they arrive; member 2 returns a BSTR
  // "ok"; member 3 returns a 16-bit integer 7; others are unknown.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    // Invoke keeps the flags and a deep copy of each argument, so the recorded arguments outlive
    // the caller's DISPPARAMS.
    m_lastFlags = flags;
    // The previous call's copies are cleared before the vector is emptied, which frees the strings
    // and references they hold.
    for (VARIANT& v : m_args) VariantClear(&v);
    m_args.clear();
    for (UINT i = 0; i < params->cArgs; ++i) {
      VARIANT copy;
      VariantInit(&copy);
      VariantCopy(&copy, &params->rgvarg[i]);
      m_args.push_back(copy);
    }
    switch (id) {
      case 1: return S_OK;
      case 2: {
        std::vector<WCHAR> ok = Wide("ok");
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(ok.data());
        return S_OK;
      }
      case 3:
        result->vt = VT_I2;
        result->iVal = 7;
        return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
  std::vector<VARIANT> m_args;  // as passed: the last argument first
  WORD m_lastFlags = 0;

 protected:
  // The destructor is protected, so the object can end only through Release. It clears the stored
  // argument copies before the live count drops.
  ~Counted() override {
    for (VARIANT& v : m_args) VariantClear(&v);
    --s_alive;
  }
  // Only IDispatch is claimed here, so asking the factory for IClassFactory below fails with
  // E_NOINTERFACE.
  bool Implements(REFIID iid) const override { return iid == IID_IDispatch; }
};
int Counted::s_alive = 0;

// Factory callbacks. NewCounted makes an object nobody keeps. NewCountedAndKeep also stores it in
// g_lastMade, so a test can tell which factory made an object.
IUnknown* NewCounted() { return static_cast<IDispatch*>(new Counted); }
Counted* g_lastMade = nullptr;
IUnknown* NewCountedAndKeep() {
  g_lastMade = new Counted;
  return static_cast<IDispatch*>(g_lastMade);
}

// VariantCopy duplicates a BSTR into a new allocation and adds a reference for a dispatch pointer.
// The object therefore survives clearing d and is destroyed only when e is cleared.
TEST(Variant, CopyAndClearOwnTheirStringsAndReferences) {
  std::vector<WCHAR> abc = Wide("abc");
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  a.vt = VT_BSTR;
  a.bstrVal = SysAllocString(abc.data());
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_NE(b.bstrVal, a.bstrVal);
  EXPECT_EQ(SysStringLen(b.bstrVal), 3u);
  VariantClear(&a);
  EXPECT_EQ(a.vt, VT_EMPTY);
  // A null BSTR copies as null.
  VARIANT n;
  VariantInit(&n);
  n.vt = VT_BSTR;
  n.bstrVal = nullptr;
  ASSERT_EQ(VariantCopy(&b, &n), S_OK);  // frees b's string first
  EXPECT_EQ(b.vt, VT_BSTR);
  EXPECT_EQ(b.bstrVal, nullptr);

  Counted* object = new Counted;
  VARIANT d, e;
  VariantInit(&d);
  VariantInit(&e);
  d.vt = VT_DISPATCH;
  d.pdispVal = object;  // takes the creator's reference
  VariantCopy(&e, &d);
  VariantClear(&d);
  EXPECT_EQ(Counted::s_alive, 1);
  VariantClear(&e);
  EXPECT_EQ(Counted::s_alive, 0);
}

TEST(ClassRegistry, FindsTheNewestRegistrationUntilRevoked) {
  // A non-null start value lets the test see CoCreateInstance write null on failure.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kFakeClass, nullptr, CLSCTX_ALL, IID_IDispatch, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);

  // Both factories register for the same class. The later registration answers until its cookie is
  // revoked, then the earlier one does. Revoking a cookie twice gives E_INVALIDARG.
  PlatformClassFactory* first = PlatformClassFactory::New(NewCounted);
  PlatformClassFactory* second = PlatformClassFactory::New(NewCountedAndKeep);
  DWORD c1 = 0, c2 = 0;
  ASSERT_EQ(CoRegisterClassObject(kFakeClass, first, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &c1), S_OK);
  ASSERT_EQ(CoRegisterClassObject(kFakeClass, second, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &c2), S_OK);
  first->Release();  // the registry keeps them alive
  second->Release();

  IDispatch* made = nullptr;
  g_lastMade = nullptr;
  ASSERT_EQ(CoCreateInstance(kFakeClass, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&made)), S_OK);
  EXPECT_EQ(made, static_cast<IDispatch*>(g_lastMade));
  EXPECT_EQ(Counted::s_alive, 1);
  // An interface the object lacks: no object is left behind.
  EXPECT_EQ(CoCreateInstance(kFakeClass, nullptr, CLSCTX_ALL, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Counted::s_alive, 1);
  // Aggregation is refused.
  EXPECT_EQ(CoCreateInstance(kFakeClass, made, CLSCTX_ALL, IID_IDispatch, &out), CLASS_E_NOAGGREGATION);
  made->Release();
  EXPECT_EQ(Counted::s_alive, 0);

  EXPECT_EQ(CoRevokeClassObject(c2), S_OK);
  g_lastMade = nullptr;
  ASSERT_EQ(CoCreateInstance(kFakeClass, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&made)), S_OK);
  EXPECT_EQ(g_lastMade, nullptr);  // made by the first factory
  made->Release();
  EXPECT_EQ(CoRevokeClassObject(c1), S_OK);
  EXPECT_EQ(CoRevokeClassObject(c1), E_INVALIDARG);
  EXPECT_EQ(CoCreateInstance(kFakeClass, nullptr, CLSCTX_ALL, IID_IDispatch, &out), REGDB_E_CLASSNOTREG);
}

// With no class registered, CreateControl fails, leaves no window, and InvokeHelper returns
// E_FAIL. Once the class is registered, InvokeHelper packs its variable arguments into variants
// according to the VTS_ list and calls the component by dispatch id.
TEST(HostedComponent, InvokeHelperPassesTypedArgumentsByDispatchId) {
  CWnd host;
  RECT r{0, 0, 10, 10};
  // Nothing registered: no window.
  EXPECT_FALSE(host.CreateControl(kFakeClass, "", WS_CHILD, r, nullptr, 5));
  EXPECT_EQ(host.GetSafeHwnd(), nullptr);
  EXPECT_EQ(host.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_(VTS_NONE)), E_FAIL);

  PlatformClassFactory* factory = PlatformClassFactory::New(NewCountedAndKeep);
  DWORD cookie = 0;
  CoRegisterClassObject(kFakeClass, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  factory->Release();
  ASSERT_TRUE(host.CreateControl(kFakeClass, "", WS_CHILD | WS_VISIBLE, r, nullptr, 5));
  ASSERT_NE(g_lastMade, nullptr);
  Counted* object = g_lastMade;

  std::vector<WCHAR> path = Wide("/d/a.kql");
  std::vector<WCHAR> empty = Wide("");
  // The expected value uses the same SHORT cast, so whatever narrowing does to 40000, the value
  // must arrive unchanged.
  EXPECT_EQ(host.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_(VTS_BSTR VTS_I2 VTS_I2), path.data(),
                              static_cast<SHORT>(-3), static_cast<SHORT>(40000)),
            S_OK);
  ASSERT_EQ(object->m_args.size(), 3u);
  EXPECT_EQ(object->m_lastFlags, DISPATCH_METHOD);
  EXPECT_EQ(object->m_args[0].vt, VT_I2);  // the last argument comes first
  EXPECT_EQ(object->m_args[0].iVal, static_cast<SHORT>(40000));
  EXPECT_EQ(object->m_args[1].vt, VT_I2);
  EXPECT_EQ(object->m_args[1].iVal, -3);
  ASSERT_EQ(object->m_args[2].vt, VT_BSTR);
  EXPECT_EQ(PlatformBstrToAnsi(object->m_args[2].bstrVal), "/d/a.kql");

  // Null and empty strings arrive as they were given.
  host.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_(VTS_BSTR VTS_BSTR VTS_I4 VTS_BOOL),
                    static_cast<LPCOLESTR>(nullptr), empty.data(), static_cast<LONG>(-70000), TRUE);
  ASSERT_EQ(object->m_args.size(), 4u);
  EXPECT_EQ(object->m_args[0].vt, VT_BOOL);
  // TRUE is passed on as VARIANT_TRUE.
  EXPECT_EQ(object->m_args[0].boolVal, VARIANT_TRUE);
  EXPECT_EQ(object->m_args[1].lVal, -70000);
  ASSERT_NE(object->m_args[2].bstrVal, nullptr);
  EXPECT_EQ(SysStringLen(object->m_args[2].bstrVal), 0u);
  EXPECT_EQ(object->m_args[3].bstrVal, nullptr);

  BSTR text = nullptr;
  EXPECT_EQ(host.InvokeHelper(2, DISPATCH_PROPERTYGET, VT_BSTR, &text, VTS_(VTS_NONE)), S_OK);
  EXPECT_EQ(PlatformBstrToAnsi(text), "ok");
  SysFreeString(text);
  SHORT seven = 0;
  EXPECT_EQ(host.InvokeHelper(3, DISPATCH_METHOD, VT_I2, &seven, VTS_(VTS_NONE)), S_OK);
  EXPECT_EQ(seven, 7);
  LONG wrong = 0;
  // Member 3 returns VT_I2. Asking for VT_I4 is refused with DISP_E_TYPEMISMATCH rather than
  // converted.
  EXPECT_EQ(host.InvokeHelper(3, DISPATCH_METHOD, VT_I4, &wrong, VTS_(VTS_NONE)), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(host.InvokeHelper(9, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_(VTS_NONE)), DISP_E_MEMBERNOTFOUND);

  host.DestroyWindow();  // releases the component
  EXPECT_EQ(Counted::s_alive, 0);
  CoRevokeClassObject(cookie);
}

}  // namespace
