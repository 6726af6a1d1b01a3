// IDispatch made from a table: argument checks and conversions, names, and
// the guard that keeps exceptions inside Invoke.
#include "platform/dispatchtable.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/exception.h"

namespace {

// A parameter the caller left out arrives as VT_ERROR holding DISP_E_PARAMNOTFOUND.
// PlatformDispatchInvoke treats such a slot the same as one past the end of the argument list.
bool IsMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

// A decimal integer with optional spaces around it and an optional sign.
bool ParseInteger(BSTR text, int64_t& value) {
  // Works from the BSTR's stored length rather than a terminator, so the whole text must be
  // consumed. "  -42 " gives -42, while "", "+", "4 2" and "12x" all fail and leave `value`
  // untouched.
  const UINT n = SysStringLen(text);
  UINT i = 0;
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  // The sign is read and remembered in one step, and no space may stand between it and the digits.
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const UINT firstDigit = i;
  int64_t magnitude = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    // Refuses another digit whenever magnitude*10+9 could pass INT64_MAX, so the multiplication
    // never overflows and a negative result is always the mirror of a positive one.
    if (magnitude > (INT64_MAX - 9) / 10) return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    ++i;
  }
  // No digits after the spaces and sign means the text is not a number.
  if (i == firstDigit) return false;
  while (i < n && text[i] == ' ') ++i;
  // Anything other than spaces after the digits rejects the whole text.
  if (i != n) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

// Folds only A to Z on both sides. The strings match only when `ascii` ends exactly at `length`: a
// shorter ASCII word fails at its NUL inside the loop, and a longer one fails on the final check.
bool EqualsAsciiNoCase(const OLECHAR* wide, UINT length, const char* ascii) {
  for (UINT i = 0; i < length; ++i) {
    if (ascii[i] == 0) return false;
    OLECHAR a = wide[i];
    char b = ascii[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<OLECHAR>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    // Casting `b` through unsigned char keeps high bytes non-negative, so they compare as the code
    // units 128 to 255.
    if (a != static_cast<unsigned char>(b)) return false;
  }
  return ascii[length] == 0;
}

// A text without its surrounding spaces equals `word` in any case.
bool IsWord(BSTR text, const char* word) {
  // Trims ASCII spaces only, not tabs, so "  TRUE " matches "true" but a tab-padded word does not.
  UINT begin = 0, end = SysStringLen(text);
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return EqualsAsciiNoCase(text + begin, end - begin, word);
}

// The integer a value stands for, when it is one.
bool AsInteger(const VARIANT& v, int64_t& value) {
  // Integer kinds widen exactly, VT_BOOL maps to -1 or 0, reals are taken only when whole, and
  // text goes through ParseInteger. Every other type, VT_EMPTY included, fails.
  switch (v.vt) {
    case VT_I2: value = v.iVal; return true;
    case VT_I4: value = v.lVal; return true;
    case VT_UI4: value = v.ulVal; return true;
    case VT_UI1: value = v.bVal; return true;
    case VT_BOOL: value = v.boolVal != VARIANT_FALSE ? -1 : 0; return true;
    case VT_R4:
    case VT_R8: {
      const double d = v.vt == VT_R4 ? static_cast<double>(v.fltVal) : v.dblVal;
      // Keeping |d| at or below 9.0e15 stays under 2^53, where whole doubles are exact and the
      // cast cannot overflow. 2.0 gives 2, while 2.5, NaN and infinity fail.
      if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return false;
      value = static_cast<int64_t>(d);
      return true;
    }
    case VT_BSTR: return ParseInteger(v.bstrVal, value);
    default: return false;
  }
}

// A non-owning copy of what a reference points at.
bool ReadThrough(const VARIANT& in, VARIANT& out) {
  // A by-value argument is copied bitwise, so `out` shares any BSTR with `in` and must never be
  // cleared.
  out = in;
  if ((in.vt & VT_BYREF) == 0) return true;
  // A by-reference flag with a null pointer fails instead of being dereferenced.
  if (in.byref == nullptr) return false;
  const VARTYPE base = static_cast<VARTYPE>(in.vt & ~VT_BYREF);
  // The copy is reset so that only the base type's field, filled below, carries data.
  VariantInit(&out);
  out.vt = base;
  switch (base) {
    case VT_I2: out.iVal = *static_cast<const SHORT*>(in.byref); return true;
    case VT_I4: out.lVal = *static_cast<const LONG*>(in.byref); return true;
    case VT_UI4: out.ulVal = *static_cast<const ULONG*>(in.byref); return true;
    case VT_UI1: out.bVal = *static_cast<const BYTE*>(in.byref); return true;
    case VT_BOOL: out.boolVal = *static_cast<const VARIANT_BOOL*>(in.byref); return true;
    case VT_R4: out.fltVal = *static_cast<const float*>(in.byref); return true;
    case VT_R8: out.dblVal = *static_cast<const double*>(in.byref); return true;
    // Only the BSTR pointer is copied; the text stays owned by the caller's VARIANT.
    case VT_BSTR: out.bstrVal = *static_cast<const BSTR*>(in.byref); return true;
    case VT_VARIANT: {
      const VARIANT& inner = *static_cast<const VARIANT*>(in.byref);
      // A VARIANT reached through VT_BYREF|VT_VARIANT that is itself by reference fails rather
      // than being followed further.
      if ((inner.vt & VT_BYREF) != 0) return false;  // one level only
      out = inner;
      return true;
    }
    default: return false;
  }
}

// `in` converted to `target` into `out` (which then owns what it holds).
bool Convert(const VARIANT& given, VARTYPE target, VARIANT& out) {
  // `in` is the non-owning view from ReadThrough and is never cleared. Only `out` gets fresh
  // allocations, so the caller may VariantClear it.
  VARIANT in;
  if (!ReadThrough(given, in)) return false;
  VariantInit(&out);
  if (target == VT_BSTR) {
    // Only text is accepted for a text parameter; a number passed there is a type mismatch.
    if (in.vt != VT_BSTR) return false;
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocStringLen(in.bstrVal, SysStringLen(in.bstrVal));  // a null text becomes empty
    if (out.bstrVal == nullptr) throw std::bad_alloc();
    return true;
  }
  if (target == VT_BOOL) {
    bool truth = false;
    int64_t number = 0;
    // The word forms are tried before numbers, so " True " and "false" convert and "1" or "-1"
    // reach AsInteger through ParseInteger, while "yes" fails.
    if (in.vt == VT_BSTR && IsWord(in.bstrVal, "true")) {
      truth = true;
    } else if (in.vt == VT_BSTR && IsWord(in.bstrVal, "false")) {
      truth = false;
    } else if (AsInteger(in, number)) {
      truth = number != 0;
    } else if ((in.vt == VT_R4 || in.vt == VT_R8)) {
      const double d = in.vt == VT_R4 ? static_cast<double>(in.fltVal) : in.dblVal;
      if (std::isnan(d)) return false;
      truth = d != 0.0;
    } else {
      return false;
    }
    out.vt = VT_BOOL;
    out.boolVal = truth ? VARIANT_TRUE : VARIANT_FALSE;
    return true;
  }
  int64_t number = 0;
  // The remaining targets are integers, checked against their range: 40000 fails for VT_I2 but
  // passes for VT_I4, and -1, including a true VT_BOOL, fails for VT_UI4.
  if (!AsInteger(in, number)) return false;
  switch (target) {
    case VT_I2:
      if (number < -32768 || number > 32767) return false;
      out.vt = VT_I2;
      out.iVal = static_cast<SHORT>(number);
      return true;
    case VT_I4:
      if (number < INT32_MIN || number > INT32_MAX) return false;
      out.vt = VT_I4;
      out.lVal = static_cast<LONG>(number);
      return true;
    case VT_UI4:
      if (number < 0 || number > static_cast<int64_t>(UINT32_MAX)) return false;
      out.vt = VT_UI4;
      out.ulVal = static_cast<ULONG>(number);
      return true;
    // Any other target type has no conversion, and `out` stays VT_EMPTY.
    default: return false;
  }
}

// Frees converted arguments on every way out.
struct ArgumentsHeld {
  std::vector<VARIANT> items;
  ~ArgumentsHeld() {
    for (VARIANT& v : items) VariantClear(&v);
  }
};

}  // namespace

// ---- The call --------------------------------------------------------------------------

PlatformDispatchCall::PlatformDispatchCall(VARTYPE resultType, VARIANT* result)
    : m_resultType(resultType), m_result(result) {}

// The call owns every argument added to it, so any BSTR made by Convert is freed here.
PlatformDispatchCall::~PlatformDispatchCall() {
  for (VARIANT& v : m_args) VariantClear(&v);
}

// `converted` is taken over as it is, including any BSTR it owns. An omitted optional is added
// with `present` false and a VT_EMPTY slot, which keeps indexes aligned with parameter positions.
void PlatformDispatchCall::AddArgument(const VARIANT& converted, bool present) {
  m_args.push_back(converted);
  m_present.push_back(present);
}

// An index out of range and an omitted optional both read as absent.
BOOL PlatformDispatchCall::Has(UINT index) const { return index < m_args.size() && m_present[index]; }

// Returns the slot only when its type matches exactly; the accessors below then fall back to 0,
// FALSE or an empty text.
const VARIANT* PlatformDispatchCall::Arg(UINT index, VARTYPE vt) const {
  if (!Has(index) || m_args[index].vt != vt) return nullptr;
  return &m_args[index];
}

SHORT PlatformDispatchCall::Short(UINT index) const {
  const VARIANT* v = Arg(index, VT_I2);
  return v ? v->iVal : 0;
}

LONG PlatformDispatchCall::Long(UINT index) const {
  const VARIANT* v = Arg(index, VT_I4);
  return v ? v->lVal : 0;
}

ULONG PlatformDispatchCall::Unsigned(UINT index) const {
  const VARIANT* v = Arg(index, VT_UI4);
  return v ? v->ulVal : 0;
}

BOOL PlatformDispatchCall::Bool(UINT index) const {
  const VARIANT* v = Arg(index, VT_BOOL);
  return v && v->boolVal != VARIANT_FALSE ? TRUE : FALSE;
}

std::string PlatformDispatchCall::Text(UINT index) const {
  const VARIANT* v = Arg(index, VT_BSTR);
  return v ? PlatformBstrToAnsi(v->bstrVal) : std::string();
}

BSTR PlatformDispatchCall::Wide(UINT index) const {
  // A length of 0 bytes, then the terminator: an empty BSTR nobody frees.
  alignas(DWORD) static OLECHAR s_emptyBlock[3] = {0, 0, 0};
  const VARIANT* v = Arg(index, VT_BSTR);
  // Either result is borrowed and must not be freed: an argument's BSTR stays owned by the call,
  // and SysStringLen of the fallback reads the zero prefix stored before it.
  return v ? v->bstrVal : &s_emptyBlock[2];
}

// A null result means the caller wants no value. Otherwise the old contents are cleared first, and
// the value is narrowed without a range check, e.g. 70000 into VT_I2 wraps to 4464.
void PlatformDispatchCall::ReturnNumber(int64_t value) {
  if (m_result == nullptr) return;
  VariantClear(m_result);
  switch (m_resultType) {
    case VT_I2: m_result->iVal = static_cast<SHORT>(value); break;
    case VT_I4: m_result->lVal = static_cast<LONG>(value); break;
    case VT_UI4: m_result->ulVal = static_cast<ULONG>(value); break;
    case VT_BOOL: m_result->boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    // For a VT_BSTR member or a put, whose type is VT_EMPTY, the result is left cleared and
    // VT_EMPTY.
    default: return;  // not a number's member
  }
  m_result->vt = m_resultType;
}

// The type is checked before converting, so no text is allocated when nothing can take it.
void PlatformDispatchCall::ReturnText(const std::string& ansi) {
  if (m_result == nullptr || m_resultType != VT_BSTR) return;
  BSTR text = PlatformAnsiToBstr(ansi.c_str());
  if (text == nullptr) throw std::bad_alloc();
  ReturnWide(text);
}

// Takes ownership of `text` on every path: it is either stored in the result or freed.
void PlatformDispatchCall::ReturnWide(BSTR text) {
  if (m_result == nullptr || m_resultType != VT_BSTR) {
    SysFreeString(text);
    return;
  }
  VariantClear(m_result);
  m_result->vt = VT_BSTR;
  m_result->bstrVal = text;
}

// ---- The engine -----------------------------------------------------------------------

HRESULT PlatformDispatchInvoke(const PlatformDispatchMember* member, LPCSTR source, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* exception, UINT* argError,
                               const std::function<bool(bool put, PlatformDispatchCall& call)>& run) {
  // A null member is how an unknown dispatch id reaches here.
  if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
  // Rejects a DISPPARAMS whose counts disagree with its arrays before anything is read from it.
  if (params == nullptr || (params->cArgs > 0 && params->rgvarg == nullptr) || params->cNamedArgs > params->cArgs ||
      (params->cNamedArgs > 0 && params->rgdispidNamedArgs == nullptr))
    return E_INVALIDARG;
  // A put flag wins when it comes with get or method flags.
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (!put && (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) == 0) return DISP_E_MEMBERNOTFOUND;

  // What the call takes: a put one value of the property's type, a get
  // nothing, a method its parameters.
  static const std::vector<PlatformDispatchParam> kNone;
  std::vector<PlatformDispatchParam> putValue;
  const std::vector<PlatformDispatchParam>* wanted = &kNone;
  if (put) {
    // Only writable properties accept a put, and their single value must arrive as the
    // DISPID_PROPERTYPUT named argument.
    if (member->kind != PlatformMemberKind::Property || !member->writable) return DISP_E_MEMBERNOTFOUND;
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
    // The put's one value is a required parameter of the property's own type.
    putValue.push_back(PlatformDispatchParam{member->type, "value", false});
    wanted = &putValue;
  } else {
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    // A property get keeps kNone, so any positional argument to a property fails the count check
    // as DISP_E_BADPARAMCOUNT.
    if (member->kind == PlatformMemberKind::Method) wanted = &member->params;
  }

  // The count first: every required parameter given, none too many.
  const UINT given = params->cArgs;
  if (given > wanted->size()) return DISP_E_BADPARAMCOUNT;
  // For parameters (a required, b optional): one argument passes with b omitted, none fails on a,
  // and two arguments with b's slot marked missing pass as well.
  for (UINT p = 0; p < wanted->size(); ++p) {
    const bool present = p < given && !IsMissing(params->rgvarg[given - 1 - p]);
    if (!present && !(*wanted)[p].optional) return DISP_E_BADPARAMCOUNT;
  }

  // The result starts empty, so it is well defined for run and can be cleared on failure.
  if (result != nullptr) VariantInit(result);
  // A put gets VT_EMPTY as its result type, so any Return call made by run leaves the result
  // empty.
  PlatformDispatchCall call(put ? static_cast<VARTYPE>(VT_EMPTY) : member->type, result);
  HRESULT outcome = S_OK;
  // Conversions run inside the guard because Convert can throw std::bad_alloc. Arguments already
  // added are freed by the call's destructor on any way out.
  HRESULT hr = PlatformDispatchGuard(source, exception, [&] {
    for (UINT p = 0; p < wanted->size(); ++p) {
      VARIANT converted;
      VariantInit(&converted);
      // rgvarg holds the last argument first: with three given, p = 0 reads rgvarg[2]. The index
      // is only read while p < given.
      const UINT index = given - 1 - p;  // arguments come last first
      const bool present = p < given && !IsMissing(params->rgvarg[index]);
      if (present && !Convert(params->rgvarg[index], (*wanted)[p].type, converted)) {
        VariantClear(&converted);
        // argError reports the rgvarg index, not the parameter position.
        if (argError != nullptr) *argError = index;
        outcome = DISP_E_TYPEMISMATCH;
        return;
      }
      call.AddArgument(converted, present);
    }
    // run returns false when it does not handle the member.
    if (!run(put, call)) outcome = DISP_E_MEMBERNOTFOUND;
  });
  // The guard's DISP_E_EXCEPTION takes precedence; otherwise the outcome recorded inside the body
  // is returned.
  if (SUCCEEDED(hr)) hr = outcome;
  // On any failure, whatever run stored in the result is dropped.
  if (FAILED(hr) && result != nullptr) VariantClear(result);
  return hr;
}

// Only names[0] is looked up among the members; any names after it would be parameter names.
HRESULT PlatformDispatchNames(const std::vector<PlatformDispatchMember>& members, LPOLESTR* names, UINT count,
                              DISPID* ids) {
  // A count of zero succeeds without touching either pointer.
  if (count == 0) return S_OK;
  if (names == nullptr || ids == nullptr) return E_INVALIDARG;
  // Every id is marked unknown up front, so each entry left unresolved reads DISPID_UNKNOWN.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (names[0] == nullptr) return DISP_E_UNKNOWNNAME;
  UINT length = 0;
  while (names[0][length] != 0) ++length;
  // Linear search; the first member whose name matches without regard to ASCII case wins.
  for (const PlatformDispatchMember& member : members) {
    if (EqualsAsciiNoCase(names[0], length, member.name)) {
      ids[0] = member.id;
      // Even when the member is found, asking for more than one name reports DISP_E_UNKNOWNNAME,
      // with ids[0] still filled in.
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;  // parameters have no ids
    }
  }
  return DISP_E_UNKNOWNNAME;
}

// Runs `body`, and turns any exception into DISP_E_EXCEPTION with the details in `exception` when
// one is given. S_OK means the body returned normally.
HRESULT PlatformDispatchGuard(LPCSTR source, EXCEPINFO* exception, const std::function<void()>& body) {
  // Unrecognised exceptions report E_FAIL; only memory failures report E_OUTOFMEMORY.
  HRESULT code = E_FAIL;
  std::string description;
  try {
    body();
    return S_OK;
  } catch (CException* e) {
    char message[512] = "";
    // If no message is available, the description stays empty and bstrDescription is left null.
    if (!e->GetErrorMessage(message, sizeof(message))) message[0] = 0;
    description = message;
    if (dynamic_cast<CMemoryException*>(e) != nullptr) code = E_OUTOFMEMORY;
    // A CException is thrown by pointer, so the catch that handles it must Delete it.
    e->Delete();
  } catch (const std::bad_alloc&) {
    code = E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    description = e.what();
  } catch (...) {
  }
  if (exception != nullptr) {
    // Zeroing first leaves every field not set below null or 0. The caller owns the two BSTRs.
    std::memset(exception, 0, sizeof(*exception));
    exception->bstrSource = PlatformAnsiToBstr(source);
    if (!description.empty()) exception->bstrDescription = PlatformAnsiToBstr(description.c_str());
    exception->scode = code;
  }
  return DISP_E_EXCEPTION;
}
