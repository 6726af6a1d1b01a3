// The version diff viewer: reads two versions from the version file and
// lists their lines as kept, removed and added.
#include "kesmo/VersionDiffViewer.h"

#include <algorithm>
#include <cstdint>

#include "kesmo/EditHistory.h"
#include "platform/memory.h"

// Class id under which Register makes the viewer's factory known to COM.
const CLSID CLSID_VersionDiffViewer = {0x6D9A6020, 0x0EEE, 0x40E4, {0x8B, 0xD9, 0x64, 0xD1, 0xEF, 0x03, 0x6E, 0x4C}};

namespace {

// Splits only at "\r\n"; a lone "\n" stays inside its line. Empty text gives no lines;
// "a\r\n\r\nb" gives {"a", "", "b"}, and "a\r\nb\r\n" gives {"a", "b"}.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
    if (start == text.size()) break;  // a final line end opens no new line
  }
  return lines;
}

// The middle parts compared cell by cell at most this large; beyond it the
// middle is shown as all removed, then all added.
constexpr uint64_t kMaxTable = 16u * 1024 * 1024;

}  // namespace

// Lines equal at both ends are emitted as kept without entering the table, so only the differing
// middle costs n*m work. Example: {x,y,z} against {x,q,z} leaves head 1, tail 1 and a middle of
// one line on each side.
std::vector<CDiffLine> DiffVersionLines(const std::string& earlier, const std::string& later) {
  const std::vector<std::string> a = SplitLines(earlier), b = SplitLines(later);
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const size_t n = a.size() - head - tail, m = b.size() - head - tail;

  std::vector<CDiffLine> out;
  for (size_t i = 0; i < head; ++i) out.push_back({CDiffLine::kept, a[i]});
  // Cells are counted with the middle's border row and column. A middle of 5000 by 5000 lines
  // needs about 25 million cells, over the limit, so it takes the all-removed-then-all-added
  // branch.
  if (static_cast<uint64_t>(n + 1) * (m + 1) > kMaxTable) {
    for (size_t i = 0; i < n; ++i) out.push_back({CDiffLine::removed, a[head + i]});
    for (size_t j = 0; j < m; ++j) out.push_back({CDiffLine::added, b[head + j]});
  } else {
    // lcs[i][j]: common lines of a's middle from i and b's middle from j.
    std::vector<uint32_t> lcs((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> uint32_t& { return lcs[i * (m + 1) + j]; };
    // Filled from the bottom-right, so at(i+1, j), at(i, j+1) and at(i+1, j+1) are ready. Row n
    // and column m stay 0 as the empty-suffix border.
    for (size_t i = n; i-- > 0;) {
      for (size_t j = m; j-- > 0;) {
        at(i, j) = a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
      }
    }
    size_t i = 0, j = 0;
    while (i < n || j < m) {
      if (i < n && j < m && a[head + i] == b[head + j]) {
        out.push_back({CDiffLine::kept, a[head + i]});
        ++i;
        ++j;
      } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
        out.push_back({CDiffLine::removed, a[head + i]});
        ++i;
      } else {
        out.push_back({CDiffLine::added, b[head + j]});
        ++j;
      }
    }
  }
  // The common tail comes last, taken from a, whose tail lines equal b's.
  for (size_t k = a.size() - tail; k < a.size(); ++k) out.push_back({CDiffLine::kept, a[k]});
  return out;
}

HRESULT CVersionDiffViewer::Register(DWORD* cookie) {
  PlatformClassFactory* factory = PlatformClassFactory::New(&CVersionDiffViewer::Create);
  HRESULT hr = CoRegisterClassObject(CLSID_VersionDiffViewer, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                     cookie);
  // CoRegisterClassObject holds its own reference on success, so the local one is dropped either
  // way.
  factory->Release();
  return hr;
}

// The IDispatch cast picks one base, so there is one IUnknown identity.
IUnknown* CVersionDiffViewer::Create() { return static_cast<IDispatch*>(new CVersionDiffViewer); }

HRESULT CVersionDiffViewer::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CVersionDiffViewer::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

// Names are not resolved: callers must use DISPID 1 directly.
HRESULT CVersionDiffViewer::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

namespace {

// A 16-bit (or 32-bit) integer argument.
bool IntArg(const VARIANT& v, int& out) {
  // Only by-value VT_I2 and VT_I4 are accepted; any other type, by-reference ones included, fails.
  if (v.vt == VT_I2) {
    out = v.iVal;
    return true;
  }
  if (v.vt == VT_I4) {
    out = v.lVal;
    return true;
  }
  return false;
}

}  // namespace

HRESULT CVersionDiffViewer::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT* argError) {
  if (id != 1) return DISP_E_MEMBERNOTFOUND;
  if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
  if (params == nullptr || params->cArgs != 3) return DISP_E_BADPARAMCOUNT;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  // The last argument comes first.
  const VARIANT& path = params->rgvarg[2];
  int later = 0, earlier = 0;
  if (path.vt != VT_BSTR) {
    // argError is an index into rgvarg, which holds the arguments in reverse order, so the path
    // reports as 2.
    if (argError != nullptr) *argError = 2;
    return DISP_E_TYPEMISMATCH;
  }
  if (!IntArg(params->rgvarg[1], later)) {
    if (argError != nullptr) *argError = 1;
    return DISP_E_TYPEMISMATCH;
  }
  if (!IntArg(params->rgvarg[0], earlier)) {
    if (argError != nullptr) *argError = 0;
    return DISP_E_TYPEMISMATCH;
  }
  // The method gives no value back; the result is left empty.
  if (result != nullptr) VariantInit(result);
  return ShowVersionDiff(PlatformBstrToAnsi(path.bstrVal), later, earlier);
}

HRESULT CVersionDiffViewer::ShowVersionDiff(const std::string& documentPath, int later, int earlier) {
  // Cleared first, so any failure below leaves no lines from an earlier call.
  m_lines.clear();
  m_strPath = documentPath;
  m_nLater = later;
  m_nEarlier = earlier;
  CEditHistory history;
  history.SetDocPath(documentPath.c_str());
  std::vector<CVersionInfo> versions;
  if (!history.GetVersionList(versions)) return E_FAIL;
  const int count = static_cast<int>(versions.size());
  // Both indices must fall inside the version list, counted from 0.
  if (later < 0 || later >= count || earlier < 0 || earlier >= count) return E_INVALIDARG;
  std::string texts[2];
  // Earlier is diffed first, so "removed" means in the earlier version only.
  const int which[2] = {earlier, later};
  for (int k = 0; k < 2; ++k) {
    HGLOBAL block = nullptr;
    DWORD length = 0;
    if (!history.GetVersionText(which[k], block, length)) return E_FAIL;
    // Exactly length bytes are copied, so the text needs no terminator.
    texts[k].assign(static_cast<const char*>(GlobalLock(block)), length);
    GlobalUnlock(block);
    GlobalFree(block);
  }
  m_lines = DiffVersionLines(texts[0], texts[1]);
  return S_OK;
}
