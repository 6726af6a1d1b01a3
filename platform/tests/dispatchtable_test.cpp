// IDispatch made from a table: names, the walk, gets and puts, argument
// counts, conversions with the failing argument's index, and exceptions.
#include "platform/dispatchtable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/exception.h"

namespace {

std::vector<OLECHAR> Wide(const char* ascii) {
  std::vector<OLECHAR> w;
  for (const char* p = ascii; *p; ++p) w.push_back(static_cast<OLECHAR>(*p));
  w.push_back(0);
  return w;
}

// A small object with one member of each shape.
class Pad {
 public:
  void GetCaption(PlatformDispatchCall& call) { call.ReturnText(m_caption); }
  void PutCaption(PlatformDispatchCall& call) { m_caption = call.Text(0); }
  void GetSize(PlatformDispatchCall& call) { call.ReturnNumber(m_size); }
  void PutSize(PlatformDispatchCall& call) { m_size = call.Short(0); }
  void GetLines(PlatformDispatchCall& call) { call.ReturnNumber(m_lines); }
  void PutLines(PlatformDispatchCall& call) { m_lines = call.Long(0); }
  void GetColour(PlatformDispatchCall& call) { call.ReturnNumber(m_colour); }
  void PutColour(PlatformDispatchCall& call) { m_colour = call.Unsigned(0); }
  void GetFlag(PlatformDispatchCall& call) { call.ReturnNumber(m_flag); }
  void PutFlag(PlatformDispatchCall& call) { m_flag = call.Bool(0); }
  // Handlers read arguments by zero-based position in the order the caller wrote them, not in
  // rgvarg order. Move returns m_x > 0 through ReturnNumber, and its row declares VT_BOOL, so x =
  // 4 comes back as VARIANT_TRUE.
  void Move(PlatformDispatchCall& call) {
    m_x = call.Short(0);
    m_y = call.Long(1);
    call.ReturnNumber(m_x > 0);
  }
  // The second text is optional: without it the stored replacement is used.
  void Replace(PlatformDispatchCall& call) {
    m_found = call.Text(0);
    // Has(1) is false both when the second argument is left off and when it is passed as a
    // DISP_E_PARAMNOTFOUND error. An empty text counts as given and replaces the default with "".
    m_replacement = call.Has(1) ? call.Text(1) : std::string("(default)");
  }
  // Records the length it was given, so a test can see that a null BSTR arrives as a zero-length
  // text. It returns a fresh copy made with SysAllocStringLen, which the caller's result VARIANT
  // then holds until Free clears it.
  void Echo(PlatformDispatchCall& call) {
    BSTR given = call.Wide(0);
    m_echoLength = SysStringLen(given);
    call.ReturnWide(SysAllocStringLen(given, SysStringLen(given)));
  }
  // Hands back a null BSTR; the tests expect the result to keep vt VT_BSTR with a null bstrVal.
  void NoText(PlatformDispatchCall& call) { call.ReturnWide(nullptr); }

  // These starting values are what the tests check after refused calls. For example, m_size stays
  // 14 when every bad call is turned away. m_echoLength starts at 99, so a 0 shows that Echo ran.
  std::string m_caption = "pad";
  SHORT m_size = 14;
  LONG m_lines = 3;
  ULONG m_colour = 0xFFFFFF;
  BOOL m_flag = FALSE;
  SHORT m_x = 0;
  LONG m_y = 0;
  std::string m_found, m_replacement;
  UINT m_echoLength = 99;
  std::string m_throw;  // what Fail throws
};

using K = PlatformMemberKind;

// The table is built once on first use and shared by every test. Each row gives an id, name, kind,
// VARTYPE, parameters, help text, getter and optional putter. A row with no putter, such as Lines,
// is read-only. A third field of true marks a parameter as optional.
const PlatformDispatchTable<Pad>& Table() {
  static const PlatformDispatchTable<Pad> table("Pad.Object", {
      {1, "Caption", K::Property, VT_BSTR, {}, "the caption", &Pad::GetCaption, &Pad::PutCaption},
      {2, "Size", K::Property, VT_I2, {}, "the size", &Pad::GetSize, &Pad::PutSize},
      {3, "Lines", K::Property, VT_I4, {}, "lines, read-only", &Pad::GetLines},
      {4, "Colour", K::Property, VT_UI4, {}, "the colour", &Pad::GetColour, &Pad::PutColour},
      {5, "Flag", K::Property, VT_BOOL, {}, "a flag", &Pad::GetFlag, &Pad::PutFlag},
      {6, "Move", K::Method, VT_BOOL, {{VT_I2, "x"}, {VT_I4, "y"}}, "moves it", &Pad::Move},
      {7, "Replace", K::Method, VT_EMPTY, {{VT_BSTR, "text"}, {VT_BSTR, "with", true}}, "replaces",
       &Pad::Replace},
      {8, "Echo", K::Method, VT_BSTR, {{VT_BSTR, "text"}}, "gives the text back", &Pad::Echo},
      {9, "NoText", K::Method, VT_BSTR, {}, "a null text", &Pad::NoText},
      {10, "Fail", K::Method, VT_I4, {}, "throws",
       [](Pad& pad, PlatformDispatchCall& call) {
         call.ReturnNumber(5);  // a result the failure must take back
         // Which exception is thrown is picked by m_throw: a heap CFileException, std::bad_alloc,
         // std::runtime_error, or an int for any other value. ExceptionsStayInsideInvoke expects
         // each one to come out as DISP_E_EXCEPTION.
         if (pad.m_throw == "file") throw new CFileException(CFileException::fileNotFound);
         if (pad.m_throw == "memory") throw std::bad_alloc();
         if (pad.m_throw == "text") throw std::runtime_error("disk gone");
         throw 42;
       }},
  });
  return table;
}

// The text is allocated with SysAllocString and belongs to the VARIANT. Send clears it after the
// call, so the caller must not free it again.
VARIANT Bstr(const char* ascii) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  if (ascii != nullptr) v.bstrVal = SysAllocString(Wide(ascii).data());
  return v;
}
// The value goes into the union member that matches vt, narrowed by static_cast; Int(VT_UI4,
// 0x80000005) keeps every bit in ulVal. Any other vt fails the test and leaves the union unset.
VARIANT Int(VARTYPE vt, int64_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  switch (vt) {
    case VT_I2: v.iVal = static_cast<SHORT>(value); break;
    case VT_I4: v.lVal = static_cast<LONG>(value); break;
    case VT_UI4: v.ulVal = static_cast<ULONG>(value); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(value); break;
    case VT_BOOL: v.boolVal = static_cast<VARIANT_BOOL>(value); break;
    case VT_ERROR: v.scode = static_cast<HRESULT>(value); break;
    default: ADD_FAILURE() << "not an integer type";
  }
  return v;
}
VARIANT Real(double d) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = d;
  return v;
}
// VT_ERROR holding DISP_E_PARAMNOTFOUND is the automation mark for an omitted argument. An
// optional parameter treats it as absent, while a required one makes Invoke answer
// DISP_E_BADPARAMCOUNT.
VARIANT Missing() { return Int(VT_ERROR, DISP_E_PARAMNOTFOUND); }

// One call through the table; the arguments are given first to last and
// passed last first, as automation does.
struct Call {
  HRESULT hr;
  VARIANT result;
  // Send presets this to 1000, so a test can tell whether Invoke wrote an argument index.
  UINT argError;
  EXCEPINFO exception;
};

// The arguments are reversed so that rgvarg[0] is the last one: {x, y} becomes {y, x}. A put names
// its single argument DISPID_PROPERTYPUT; without that name Invoke answers DISP_E_PARAMNOTFOUND.
// The arguments are taken by value and cleared after the call. The result and the EXCEPINFO
// strings are left for Free.
Call Send(Pad& pad, DISPID id, WORD flags, std::vector<VARIANT> args, bool namedPut = false) {
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID named = DISPID_PROPERTYPUT;
  // With no arguments rgvarg is null and cArgs is 0. The local `named` has to stay alive until
  // Invoke returns, because rgdispidNamedArgs points at it.
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), namedPut ? &named : nullptr,
                    static_cast<UINT>(reversed.size()), namedPut ? 1u : 0u};
  Call call{};
  call.argError = 1000;
  VariantInit(&call.result);
  call.hr = Table().Invoke(pad, id, flags, &params, &call.result, &call.exception, &call.argError);
  for (VARIANT& v : reversed) VariantClear(&v);
  return call;
}
// Put and Get are shorthand for the two property calls. Put passes the single value as the named
// put argument, and Get passes none.
Call Put(Pad& pad, DISPID id, VARIANT value) { return Send(pad, id, DISPATCH_PROPERTYPUT, {value}, true); }
Call Get(Pad& pad, DISPID id) { return Send(pad, id, DISPATCH_PROPERTYGET, {}); }

// Frees the result and the three EXCEPINFO strings. Send zero-initialises Call, so when Invoke
// filled in no exception these pointers are null and SysFreeString does nothing.
void Free(Call& call) {
  VariantClear(&call.result);
  SysFreeString(call.exception.bstrSource);
  SysFreeString(call.exception.bstrDescription);
  SysFreeString(call.exception.bstrHelpFile);
}

// Names match whole words in any case. A prefix, a longer name and the empty name all give
// DISP_E_UNKNOWNNAME and write DISPID_UNKNOWN.
TEST(DispatchTable, NamesAreFoundInAnyCaseAndParametersHaveNoIds) {
  struct Case {
    const char* name;
    DISPID id;
  } cases[] = {{"Caption", 1}, {"caption", 1}, {"REPLACE", 7}, {"nOtExT", 9}, {"Captio", DISPID_UNKNOWN},
               {"Captions", DISPID_UNKNOWN}, {"", DISPID_UNKNOWN}};
  for (const Case& c : cases) {
    std::vector<OLECHAR> name = Wide(c.name);
    LPOLESTR names[] = {name.data()};
    DISPID id = 77;
    EXPECT_EQ(Table().GetIDsOfNames(names, 1, &id), c.id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK) << c.name;
    EXPECT_EQ(id, c.id) << c.name;
  }
  // With two names the second is a parameter name. The table gives parameters no ids, so the call
  // fails, yet the member's id is still written into the first slot.
  std::vector<OLECHAR> method = Wide("Replace"), param = Wide("with");
  LPOLESTR both[] = {method.data(), param.data()};
  DISPID ids[2] = {0, 0};
  EXPECT_EQ(Table().GetIDsOfNames(both, 2, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 7);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST(DispatchTable, MembersWalkTheRowsForATypeLibrary) {
  // Members lists the rows in table order, so index 6 is Replace, whose id is 7. Find looks a row
  // up by DISPID and returns null for an id the table lacks.
  const std::vector<PlatformDispatchMember>& members = Table().Members();
  ASSERT_EQ(members.size(), 10u);
  EXPECT_EQ(members[0].id, 1);
  EXPECT_STREQ(members[0].name, "Caption");
  EXPECT_STREQ(members[0].help, "the caption");
  EXPECT_TRUE(members[0].writable);
  EXPECT_FALSE(members[2].writable);  // Lines has no put
  const PlatformDispatchMember& replace = members[6];
  EXPECT_EQ(replace.kind, PlatformMemberKind::Method);
  EXPECT_EQ(replace.type, VT_EMPTY);
  ASSERT_EQ(replace.params.size(), 2u);
  EXPECT_STREQ(replace.params[1].name, "with");
  EXPECT_EQ(replace.params[1].type, VT_BSTR);
  EXPECT_FALSE(replace.params[0].optional);
  EXPECT_TRUE(replace.params[1].optional);
  ASSERT_NE(Table().Find(8), nullptr);
  EXPECT_STREQ(Table().Find(8)->name, "Echo");
  EXPECT_EQ(Table().Find(11), nullptr);
}

TEST(DispatchTable, PutThenGetOfEachType) {
  Pad pad;
  // 版: one wide character, two GBK bytes on either side of the table.
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  // The BSTR now belongs to `text`; Put hands that VARIANT to Send, which clears it after the
  // call.
  text.bstrVal = PlatformAnsiToBstr("\xB0\xE6");
  Call c = Put(pad, 1, text);
  EXPECT_EQ(c.hr, S_OK);
  Free(c);
  struct Case {
    DISPID id;
    VARIANT value;
    VARTYPE type;
    int64_t expected;
  } cases[] = {
      {2, Int(VT_I2, -5), VT_I2, -5},
      {3, Int(VT_I4, 9), VT_I4, 3},  // read-only: the put fails, the value stays
      {4, Int(VT_UI4, 0x80000005u), VT_UI4, 0x80000005u},
      {5, Int(VT_BOOL, 1), VT_BOOL, VARIANT_TRUE},  // any non-zero value is true
      {5, Int(VT_BOOL, 0), VT_BOOL, VARIANT_FALSE},
  };
  // Each case does a put and then a get on the same pad. The Lines row has no putter, so its put
  // answers DISP_E_MEMBERNOTFOUND and the get still returns 3.
  for (Case& k : cases) {
    Call put = Put(pad, k.id, k.value);
    EXPECT_EQ(put.hr, k.id == 3 ? DISP_E_MEMBERNOTFOUND : S_OK) << k.id;
    Call get = Get(pad, k.id);
    ASSERT_EQ(get.hr, S_OK) << k.id;
    ASSERT_EQ(get.result.vt, k.type) << k.id;
    // Reads the union member that matches the checked vt, widened to int64_t so every case
    // compares alike.
    int64_t value = k.type == VT_I2 ? get.result.iVal
                    : k.type == VT_I4 ? get.result.lVal
                    : k.type == VT_UI4 ? static_cast<int64_t>(get.result.ulVal)
                                       : get.result.boolVal;
    EXPECT_EQ(value, k.expected) << k.id;
    Free(put);
    Free(get);
  }
  // The caption round trip: one wide unit inside the BSTR, and the same two ANSI bytes when
  // converted back.
  Call caption = Get(pad, 1);
  ASSERT_EQ(caption.result.vt, VT_BSTR);
  ASSERT_EQ(SysStringLen(caption.result.bstrVal), 1u);
  EXPECT_EQ(caption.result.bstrVal[0], 0x7248);
  EXPECT_EQ(PlatformBstrToAnsi(caption.result.bstrVal), "\xB0\xE6");
  EXPECT_EQ(pad.m_caption, "\xB0\xE6");
  Free(caption);
}

// Each refused call must leave the result VT_EMPTY and must not reach a handler, so m_size is
// still 14 at the end.
TEST(DispatchTable, CallsThatDoNotFitTheRowAreRefused) {
  Pad pad;
  DISPID other = 4;
  VARIANT value = Int(VT_I2, 3);
  // wrongName names its one argument with DISPID 4 instead of DISPID_PROPERTYPUT. twoValues
  // carries two arguments, only the first of which is named as the put.
  DISPPARAMS wrongName{&value, &other, 1, 1};
  DISPPARAMS unnamed{&value, nullptr, 1, 0};
  VARIANT two[2] = {Int(VT_I2, 1), Int(VT_I2, 2)};
  DISPID putName[2] = {DISPID_PROPERTYPUT, 0};
  DISPPARAMS twoValues{two, putName, 2, 1};
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    DISPPARAMS* params;
    HRESULT hr;
  } cases[] = {
      {"unknown id", 99, DISPATCH_METHOD, &unnamed, DISP_E_MEMBERNOTFOUND},
      {"put without its name", 2, DISPATCH_PROPERTYPUT, &unnamed, DISP_E_PARAMNOTFOUND},
      {"put with another name", 2, DISPATCH_PROPERTYPUT, &wrongName, DISP_E_PARAMNOTFOUND},
      {"put of two values", 2, DISPATCH_PROPERTYPUT, &twoValues, DISP_E_BADPARAMCOUNT},
      {"put of a method", 6, DISPATCH_PROPERTYPUT, &wrongName, DISP_E_MEMBERNOTFOUND},
      {"named argument of a method", 6, DISPATCH_METHOD, &wrongName, DISP_E_NONAMEDARGS},
      {"get with an argument", 2, DISPATCH_PROPERTYGET, &unnamed, DISP_E_BADPARAMCOUNT},
      {"no kind of call", 2, 0, &unnamed, DISP_E_MEMBERNOTFOUND},
      {"no parameters at all", 2, DISPATCH_PROPERTYGET, nullptr, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    VARIANT result;
    VariantInit(&result);
    // Invoke accepts a null EXCEPINFO and a null argument-error pointer.
    EXPECT_EQ(Table().Invoke(pad, c.id, c.flags, c.params, &result, nullptr, nullptr), c.hr) << c.what;
    EXPECT_EQ(result.vt, VT_EMPTY) << c.what;
  }
  EXPECT_EQ(pad.m_size, 14);
}

TEST(DispatchTable, OptionalArgumentsMayBeMissingRequiredOnesMayNot) {
  struct Case {
    const char* what;
    std::vector<VARIANT> args;
    HRESULT hr;
    const char* replacement;
  } cases[] = {
      {"none", {}, DISP_E_BADPARAMCOUNT, ""},
      {"the text alone", {Bstr("a")}, S_OK, "(default)"},
      {"both", {Bstr("a"), Bstr("b")}, S_OK, "b"},
      {"an empty replacement is one", {Bstr("a"), Bstr("")}, S_OK, ""},
      {"the replacement marked missing", {Bstr("a"), Missing()}, S_OK, "(default)"},
      {"the text marked missing", {Missing(), Bstr("b")}, DISP_E_BADPARAMCOUNT, ""},
      {"one too many", {Bstr("a"), Bstr("b"), Bstr("c")}, DISP_E_BADPARAMCOUNT, ""},
  };
  for (Case& c : cases) {
    Pad pad;
    // A fresh pad for each case, so m_replacement starts empty and a refused call leaves it "".
    Call call = Send(pad, 7, DISPATCH_METHOD, c.args);
    EXPECT_EQ(call.hr, c.hr) << c.what;
    EXPECT_EQ(pad.m_replacement, c.replacement) << c.what;
    if (c.hr == S_OK) {
      EXPECT_EQ(pad.m_found, "a") << c.what;
    }
    EXPECT_EQ(call.result.vt, VT_EMPTY) << c.what;  // the method has no result
    Free(call);
  }
  // A required integer marked missing is a missing argument too.
  Pad pad;
  // A required argument marked missing is counted as absent, so the answer is DISP_E_BADPARAMCOUNT
  // rather than a type mismatch.
  Call call = Send(pad, 6, DISPATCH_METHOD, {Int(VT_I2, 1), Missing()});
  EXPECT_EQ(call.hr, DISP_E_BADPARAMCOUNT);
}

// Each case is worked through the target type's range. I2 holds -32768..32767, so 32768 is
// refused. VARIANT_TRUE read as I2 is -1. " -12 " is trimmed to -12. 7.0 is accepted but 7.5 is
// refused, while 0.5 as BOOL is true. A failure answers DISP_E_TYPEMISMATCH.
TEST(DispatchTable, ArgumentsAreConvertedWithinRangeOrRefusedWithTheirIndex) {
  SHORT shortRef = -7;
  VARIANT inner = Int(VT_I4, 70000);
  struct Case {
    const char* what;
    DISPID id;  // a property of the target type
    VARIANT value;
    bool ok;
    int64_t expected;
  } cases[] = {
      {"I2 from I4", 2, Int(VT_I4, -32768), true, -32768},
      {"I2 from I4 too big", 2, Int(VT_I4, 32768), false, 0},
      {"I2 from UI4", 2, Int(VT_UI4, 40000), false, 0},
      {"I2 from UI1", 2, Int(VT_UI1, 200), true, 200},
      {"I2 from BOOL", 2, Int(VT_BOOL, VARIANT_TRUE), true, -1},
      {"I2 from a number text", 2, Bstr(" -12 "), true, -12},
      {"I2 from a word", 2, Bstr("twelve"), false, 0},
      {"I2 from an empty text", 2, Bstr(""), false, 0},
      {"I2 from a whole real", 2, Real(7.0), true, 7},
      {"I2 from a fraction", 2, Real(7.5), false, 0},
      {"I2 from nothing", 2, VARIANT{}, false, 0},
      {"I4 from I2", 3, Int(VT_I2, -3), true, -3},
      {"I4 from UI4 past its range", 3, Int(VT_UI4, 0x80000000u), false, 0},
      {"UI4 from I4", 4, Int(VT_I4, 0x00FF00), true, 0x00FF00},
      {"UI4 from a negative I4", 4, Int(VT_I4, -1), false, 0},
      {"UI4 from a text", 4, Bstr("4294967295"), true, 4294967295u},
      {"UI4 from a text past its range", 4, Bstr("4294967296"), false, 0},
      {"BOOL from I4", 5, Int(VT_I4, 2), true, VARIANT_TRUE},
      {"BOOL from I2 zero", 5, Int(VT_I2, 0), true, VARIANT_FALSE},
      {"BOOL from \"True\"", 5, Bstr("True"), true, VARIANT_TRUE},
      {"BOOL from \"false\"", 5, Bstr("false"), true, VARIANT_FALSE},
      {"BOOL from \"0\"", 5, Bstr("0"), true, VARIANT_FALSE},
      {"BOOL from \"yes\"", 5, Bstr("yes"), false, 0},
      {"BOOL from a real", 5, Real(0.5), true, VARIANT_TRUE},
      {"BSTR from I4", 1, Int(VT_I4, 5), false, 0},
  };
  // References are read through.
  VARIANT byRef;
  // One VARIANT is a reference to shortRef (-7); the other refers to the VARIANT `inner`, which
  // holds 70000. The put reads through either kind of reference to the value behind it.
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_I2;
  byRef.byref = &shortRef;
  VARIANT byRefVariant;
  VariantInit(&byRefVariant);
  byRefVariant.vt = VT_BYREF | VT_VARIANT;
  byRefVariant.byref = &inner;
  Pad probe;
  Call viaRef = Put(probe, 2, byRef);
  EXPECT_EQ(viaRef.hr, S_OK);
  EXPECT_EQ(probe.m_size, -7);
  Call viaVariant = Put(probe, 2, byRefVariant);  // 70000 does not fit a short
  EXPECT_EQ(viaVariant.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(probe.m_size, -7);

  // A fresh pad for each case, so a value written by an earlier case cannot make a later one pass.
  for (Case& c : cases) {
    Pad pad;
    // Lines is read-only: its conversions are seen through Move's I4 instead.
    Call call = c.id == 3 ? Send(pad, 6, DISPATCH_METHOD, {Int(VT_I2, 0), c.value}) : Put(pad, c.id, c.value);
    EXPECT_EQ(call.hr, c.ok ? S_OK : DISP_E_TYPEMISMATCH) << c.what;
    if (!c.ok) {
      EXPECT_EQ(call.argError, 0u) << c.what;  // the only or the last argument
      continue;
    }
    // Picks the field the case's id writes to. m_flag is mapped to VARIANT_TRUE or 0 so it
    // compares with the expected VARIANT_BOOL.
    int64_t got = c.id == 2 ? pad.m_size : c.id == 3 ? pad.m_y : c.id == 4 ? static_cast<int64_t>(pad.m_colour)
                                                                           : (pad.m_flag ? VARIANT_TRUE : 0);
    EXPECT_EQ(got, c.expected) << c.what;
    Free(call);
  }
}

// argError counts positions in rgvarg, last argument first. In the first call x cannot hold 99999
// as I2 and is reported as 1. In the second call y's "far" fails and is reported as 0.
TEST(DispatchTable, TheFailingArgumentIsCountedAsInvokeCountsIt) {
  Pad pad;
  // Move(x, y): x is rgvarg[1], y is rgvarg[0].
  Call first = Send(pad, 6, DISPATCH_METHOD, {Int(VT_I4, 99999), Int(VT_I4, 1)});
  EXPECT_EQ(first.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(first.argError, 1u);
  Call second = Send(pad, 6, DISPATCH_METHOD, {Int(VT_I2, 1), Bstr("far")});
  EXPECT_EQ(second.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(second.argError, 0u);
  EXPECT_EQ(pad.m_x, 0);  // nothing ran
  // Both shorts widen into Move's I2 and I4. Since x = 4 > 0, the result is VARIANT_TRUE.
  Call fine = Send(pad, 6, DISPATCH_METHOD, {Int(VT_I2, 4), Int(VT_I2, -2)});
  EXPECT_EQ(fine.hr, S_OK);
  EXPECT_EQ(fine.argError, 1000u);  // untouched
  EXPECT_EQ(pad.m_x, 4);
  EXPECT_EQ(pad.m_y, -2);
  ASSERT_EQ(fine.result.vt, VT_BOOL);
  EXPECT_EQ(fine.result.boolVal, VARIANT_TRUE);
}

TEST(DispatchTable, TextsNullEmptyAndResultsAsked) {
  Pad pad;
  // A null BSTR arrives as an empty text, never as null.
  Call null = Send(pad, 8, DISPATCH_METHOD, {Bstr(nullptr)});
  ASSERT_EQ(null.hr, S_OK);
  EXPECT_EQ(pad.m_echoLength, 0u);
  ASSERT_EQ(null.result.vt, VT_BSTR);
  ASSERT_NE(null.result.bstrVal, nullptr);
  Free(null);
  pad.m_caption = "x";
  // A null BSTR in a put also arrives as empty text, which clears the caption.
  Call put = Put(pad, 1, Bstr(nullptr));
  EXPECT_EQ(put.hr, S_OK);
  EXPECT_EQ(pad.m_caption, "");
  Free(put);
  // A method with a result may be called as a get; a null result stays null.
  Call none = Send(pad, 9, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {});
  ASSERT_EQ(none.hr, S_OK);
  EXPECT_EQ(none.result.vt, VT_BSTR);
  EXPECT_EQ(none.result.bstrVal, nullptr);
  Free(none);
  // No result asked: the handler's is dropped.
  VARIANT arg = Bstr("abc");
  // With no result VARIANT the handler still runs, as m_echoLength = 3 shows.
  DISPPARAMS params{&arg, nullptr, 1, 0};
  EXPECT_EQ(Table().Invoke(pad, 8, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(pad.m_echoLength, 3u);
  VariantClear(&arg);
}

TEST(DispatchTable, ExceptionsStayInsideInvoke) {
  struct Case {
    const char* what;
    HRESULT scode;
    const char* description;  // null: none
  } cases[] = {
      {"file", E_FAIL, nullptr},
      {"memory", E_OUTOFMEMORY, nullptr},
      {"text", E_FAIL, "disk gone"},
      {"other", E_FAIL, nullptr},
  };
  // Each case sets m_throw on a fresh pad. The result stays VT_EMPTY even though Fail had already
  // set 5. bstrSource is the name given to the table's constructor.
  for (const Case& c : cases) {
    Pad pad;
    pad.m_throw = c.what;
    Call call = Send(pad, 10, DISPATCH_METHOD, {});
    EXPECT_EQ(call.hr, DISP_E_EXCEPTION) << c.what;
    EXPECT_EQ(call.result.vt, VT_EMPTY) << c.what;
    EXPECT_EQ(call.exception.scode, c.scode) << c.what;
    EXPECT_EQ(PlatformBstrToAnsi(call.exception.bstrSource), "Pad.Object") << c.what;
    if (c.description != nullptr) {
      EXPECT_EQ(PlatformBstrToAnsi(call.exception.bstrDescription), c.description) << c.what;
    }
    Free(call);
  }
  // Without an EXCEPINFO the failure is still reported.
  Pad pad;
  pad.m_throw = "text";
  // A call with no arguments at all: null rgvarg and 0 counts.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(Table().Invoke(pad, 10, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_EXCEPTION);
}

}  // namespace
