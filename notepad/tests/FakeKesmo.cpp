// The stand-in control.
#include "FakeKesmo.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "KesmoIds.h"

namespace {
FakeKesmo* g_last = nullptr;
DWORD g_cookie = 0;

std::string TextArg(const VARIANT& v) { return v.vt == VT_BSTR ? PlatformBstrToAnsi(v.bstrVal) : std::string(); }

IUnknown* MakeFake() { return static_cast<IDispatch*>(new FakeKesmo); }

// The control's quadruple of a Mongolian character at `at`: 0x007F, a
// selector byte (0x20, 0x2B-0x2D), the Unicode value plus 0x20, 0x007F.
bool IsQuadruple(const std::u16string& text, size_t at) {
  // The length test comes before any index, so a quadruple cut off at the end of the text (0x7F
  // with only two units after it) returns false without reading past the end; the one caller
  // passes at < size, so the subtraction does not wrap.
  if (text.size() - at < 4 || text[at] != 0x7F || text[at + 3] != 0x7F) return false;
  const char16_t a = text[at + 1], b = text[at + 2];
  // Example: 0x007F, 0x002B, 0x1840, 0x007F passes, and SaveFileAs with type 1 writes it as the
  // single unit 0x1820.
  return (a == 0x20 || (a >= 0x2B && a <= 0x2D)) && b >= 0x1820 && b <= 0x18CF;
}
}  // namespace

// The connection points offer only the control's event interface; id 31 is the one flag that reads
// TRUE before any put, because any other id reads FALSE once operator[] inserts it.
FakeKesmo::FakeKesmo() : m_points(static_cast<IDispatch*>(this), {DIID__DKesmoEvents}) {
  g_last = this;
  m_bools[31] = TRUE;
}

FakeKesmo::~FakeKesmo() {
  // Only the latest instance clears the pointer, so destroying an older one leaves Last()
  // unchanged.
  if (g_last == this) g_last = nullptr;
}

FakeKesmo* FakeKesmo::Last() { return g_last; }

void FakeKesmo::Register() {
  // A nonzero cookie means a factory is already registered, so repeated calls register nothing
  // more and Revoke knows there is something to undo.
  if (g_cookie != 0) return;
  PlatformClassFactory* factory = PlatformClassFactory::New(&MakeFake);
  CoRegisterClassObject(CLSID_Kesmo, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &g_cookie);
  factory->Release();
}

void FakeKesmo::Revoke() {
  if (g_cookie != 0) CoRevokeClassObject(g_cookie);
  g_cookie = 0;
}

HRESULT FakeKesmo::QueryInterface(REFIID iid, void** object) {
  // Any other interface goes to the base, whose Implements override here accepts IID_IDispatch.
  if (iid == IID_IConnectionPointContainer) return m_points.QueryContainer(iid, object);
  return PlatformComObject<IDispatch>::QueryInterface(iid, object);
}

HRESULT FakeKesmo::GetTypeInfoCount(UINT* count) {
  // No type information is offered and GetIDsOfNames refuses every name, so callers must use
  // numeric dispatch ids.
  if (count) *count = 0;
  return S_OK;
}

HRESULT FakeKesmo::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                          UINT*) {
  const UINT n = params ? params->cArgs : 0;
  // DISPPARAMS keeps arguments last-first, so with n = 2, arg(0) is rgvarg[1], the call's first
  // argument.
  auto arg = [&](UINT i) -> const VARIANT& { return params->rgvarg[n - 1 - i]; };  // in call order
  // A put of id 24 sets the file name; any other id is stored as a flag, so putting VARIANT_FALSE
  // to id 7 logs "Set 7 0".
  if (flags & DISPATCH_PROPERTYPUT) {
    if (n != 1) return DISP_E_BADPARAMCOUNT;
    if (id == 24) {
      m_fileName = TextArg(arg(0));
      m_calls.push_back("Set 24 " + m_fileName);
    } else {
      m_bools[id] = arg(0).boolVal != 0;
      m_calls.push_back("Set " + std::to_string(id) + " " + (m_bools[id] ? "1" : "0"));
    }
    return S_OK;
  }
  if (flags & DISPATCH_PROPERTYGET) {
    // A get with no result slot succeeds and changes nothing.
    if (result == nullptr) return S_OK;
    if (id == 24) {
      result->vt = VT_BSTR;
      result->bstrVal = PlatformAnsiToBstr(m_fileName.c_str());
    } else {
      result->vt = VT_BOOL;
      result->boolVal = m_bools[id] ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
  }
  // Each method logs its call before acting, so calls that then fail are still in m_calls.
  switch (id) {
    case 37: {  // OpenFile
      const std::string path = TextArg(arg(0));
      m_calls.push_back("OpenFile " + path);
      std::ifstream in(path, std::ios::binary);
      // The text and flag 10 are cleared before the checks, so a missing file, or a path
      // containing m_refuse, leaves an empty text with no file name.
      m_text.clear();
      m_bools[10] = FALSE;
      if (!in || path.find(m_refuse) != std::string::npos) {
        m_fileName.clear();
        return S_OK;
      }
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Each byte becomes one unit with no decoding, so byte 0xB0 is stored as unit 0x00B0.
      for (unsigned char b : bytes) m_text.push_back(b);
      m_fileName = path;
      return S_OK;
    }
    case 39: {  // InsertString
      const std::string text = TextArg(arg(0));
      m_calls.push_back("InsertString " + text);
      for (unsigned char b : text) m_text.push_back(b);
      m_bools[10] = TRUE;
      m_bools[17] = TRUE;
      return S_OK;
    }
    case 43:
      m_calls.push_back("New");
      m_text.clear();
      m_fileName.clear();
      m_bools[10] = FALSE;
      return S_OK;
    case 44: {  // SaveFileAs
      const std::string path = TextArg(arg(0));
      // A second argument that is not VT_I2 gives -1, which, like any type outside 0 to 2, is
      // logged and then writes nothing and keeps the file name.
      const int type = arg(1).vt == VT_I2 ? arg(1).iVal : -1;
      m_calls.push_back("SaveFileAs " + path + " " + std::to_string(type));
      if (type < 0 || type > 2) return S_OK;
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (!out) return S_OK;  // the control reports it; the text stays modified
      // Type 0 writes only each unit's low byte, so units above 0xFF lose their high byte.
      if (type != 0) out << '\xFF' << '\xFE';
      for (size_t i = 0; i < m_text.size(); ++i) {
        char16_t u = m_text[i];
        if (type == 0) {
          out.put(static_cast<char>(u & 0xFF));
          continue;
        }
        // Only type 1 collapses a quadruple: i += 3 plus the loop's ++i steps past all four units.
        if (type == 1 && IsQuadruple(m_text, i)) {
          u = static_cast<char16_t>(m_text[i + 2] - 0x20);
          i += 3;
        }
        out.put(static_cast<char>(u & 0xFF));
        // Units are written low byte first, after the FF FE mark.
        out.put(static_cast<char>(u >> 8));
      }
      out.close();
      m_fileName = path;
      m_bools[10] = FALSE;
      return S_OK;
    }
    case 63:
      m_calls.push_back("PrintPreview");
      // Event 1 reaches the connected sinks before PrintPreview returns.
      Fire(1);
      return S_OK;
    case 70: {  // SetUnicodeString
      const VARIANT& v = arg(0);
      // The BSTR's units are copied as they are; a null BSTR has length 0 and gives an empty text.
      m_text.assign(v.bstrVal ? reinterpret_cast<const char16_t*>(v.bstrVal) : u"", SysStringLen(v.bstrVal));
      m_calls.push_back("SetUnicodeString " + std::to_string(m_text.size()));
      m_fileName = "/tmp/~UN0000.tmp";  // the control's temporary name
      m_bools[10] = FALSE;
      return S_OK;
    }
    case 71: {
      std::ostringstream s;
      s << "SetBackgroundColor " << std::hex << arg(0).lVal;
      m_calls.push_back(s.str());
      return S_OK;
    }
    case 72: {
      // ReplaceString: logged with its replacement ("-" when none is given)
      // and "quiet" when it is not to report; the text's bytes replaced,
      // and their number answered.
      if (n < 1 || n > 3) return DISP_E_BADPARAMCOUNT;
      // With one argument the replacement is empty, so each occurrence is deleted; an empty search
      // string replaces nothing and answers 0.
      const std::string what = TextArg(arg(0)), with = n >= 2 ? TextArg(arg(1)) : std::string();
      m_calls.push_back("ReplaceString " + what + " " + (n >= 2 ? "[" + with + "]" : "-") +
                        (n == 3 && arg(2).boolVal == VARIANT_FALSE ? " quiet" : ""));
      std::u16string from, to;  // one unit a byte, as the text holds them
      for (unsigned char b : what) from.push_back(b);
      for (unsigned char b : with) to.push_back(b);
      long count = 0;
      // The search resumes after the inserted text, so a replacement holding the search string is
      // not searched again: "aa" with "a" to "ab" becomes "abab" with a count of 2.
      for (size_t at = from.empty() ? std::u16string::npos : m_text.find(from); at != std::u16string::npos;
           at = m_text.find(from, at + to.size()), ++count)
        m_text.replace(at, from.size(), to);
      if (result != nullptr) {
        result->vt = VT_I4;
        result->lVal = count;
      }
      return S_OK;
    }
    default: {
      // These ids are only logged; they do nothing else.
      static const std::map<DISPID, const char*> names = {
          {38, "ShowSetFontDialog"}, {42, "Print"},  {45, "Copy"},      {46, "Paste"},
          {47, "Cut"},               {48, "Delete"}, {49, "Find"},      {50, "Replace"},
          {52, "Undo"},              {53, "Redo"},   {54, "SelectAll"}, {58, "ClearContent"},
          {62, "SetFocus"}};
      auto found = names.find(id);
      // Any other method id fails, so a call to an id missing from the table shows up as an error
      // instead of as a log entry.
      if (found == names.end()) return DISP_E_MEMBERNOTFOUND;
      m_calls.push_back(found->second);
      return S_OK;
    }
  }
}
