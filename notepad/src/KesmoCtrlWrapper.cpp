// The editor control's wrapper window.
#include "KesmoCtrlWrapper.h"

#include <memory>
#include <vector>

#include "KesmoIds.h"
#include "platform/codepage.h"

IMPLEMENT_DYNCREATE(CKesmoctrl, CWnd)

namespace {

// Code page 936 bytes as a BSTR for one call, freed after it.
using OwnedBstr = std::unique_ptr<OLECHAR, decltype(&SysFreeString)>;
// The holder frees the converted BSTR with SysFreeString once it goes out of scope, which is after
// InvokeHelper returns.
OwnedBstr Wide(const std::string& ansi) { return OwnedBstr(PlatformAnsiToBstr(ansi.c_str()), &SysFreeString); }

}  // namespace

// Creates the control by CLSID_Kesmo as a child window of `parent`.
BOOL CKesmoctrl::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateControl(CLSID_Kesmo, text, style, rect, parent, id);
}

// Reads a boolean property by dispatch id into value, which starts at FALSE.
BOOL CKesmoctrl::GetBool(DISPID id) {
  BOOL value = FALSE;
  InvokeHelper(id, DISPATCH_PROPERTYGET, VT_BOOL, &value, VTS_(VTS_NONE));
  return value;
}

void CKesmoctrl::SetBool(DISPID id, BOOL value) {
  InvokeHelper(id, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_(VTS_BOOL), value);
}

// The returned BSTR belongs to the caller. It is converted to code page 936 and then freed here.
std::string CKesmoctrl::GetText(DISPID id) {
  BSTR value = nullptr;
  InvokeHelper(id, DISPATCH_PROPERTYGET, VT_BSTR, &value, VTS_(VTS_NONE));
  std::string text = PlatformBstrToAnsi(value);
  SysFreeString(value);
  return text;
}

void CKesmoctrl::SetText(DISPID id, const std::string& value) {
  // The holder keeps the BSTR alive across the call and frees it afterwards.
  const OwnedBstr wide = Wide(value);
  InvokeHelper(id, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_(VTS_BSTR), static_cast<LPCOLESTR>(wide.get()));
}

void CKesmoctrl::Call(DISPID id) { InvokeHelper(id, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_(VTS_NONE)); }

void CKesmoctrl::CallText(DISPID id, const std::string& value) {
  // This is the method form of SetText: one BSTR argument that the holder frees after the call.
  const OwnedBstr wide = Wide(value);
  InvokeHelper(id, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_(VTS_BSTR), static_cast<LPCOLESTR>(wide.get()));
}

// Each property maps to a fixed dispatch id, and its getter and setter share it; 7 is the tool
// bar's id, for example.
BOOL CKesmoctrl::GetShowToolBar() { return GetBool(7); }
void CKesmoctrl::SetShowToolBar(BOOL value) { SetBool(7, value); }
BOOL CKesmoctrl::GetShowStatusBar() { return GetBool(8); }
void CKesmoctrl::SetShowStatusBar(BOOL value) { SetBool(8, value); }
BOOL CKesmoctrl::GetHaveSelection() { return GetBool(9); }
BOOL CKesmoctrl::GetIsModified() { return GetBool(10); }
void CKesmoctrl::SetIsModified(BOOL value) { SetBool(10, value); }
BOOL CKesmoctrl::GetCanUndo() { return GetBool(17); }
BOOL CKesmoctrl::GetCanRedo() { return GetBool(18); }
BOOL CKesmoctrl::GetCanPaste() { return GetBool(19); }
std::string CKesmoctrl::GetTextFileName() { return GetText(24); }
void CKesmoctrl::SetTextFileName(const std::string& path) { SetText(24, path); }
BOOL CKesmoctrl::GetShowHscroll() { return GetBool(31); }
void CKesmoctrl::SetShowHscroll(BOOL value) { SetBool(31, value); }

// Methods without arguments go through Call; those taking one string go through CallText.
void CKesmoctrl::OpenFile(const std::string& path) { CallText(37, path); }
void CKesmoctrl::ShowSetFontDialog() { Call(38); }
void CKesmoctrl::InsertString(const std::string& text) { CallText(39, text); }
void CKesmoctrl::Print() { Call(42); }
void CKesmoctrl::New() { Call(43); }

void CKesmoctrl::SaveFileAs(const std::string& path, short fileType) {
  const OwnedBstr wide = Wide(path);
  // The short is widened to int, as a variadic argument must be; VTS_I2 reads it back as a 2-byte
  // value.
  InvokeHelper(44, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_(VTS_BSTR VTS_I2), static_cast<LPCOLESTR>(wide.get()),
               static_cast<int>(fileType));
}

void CKesmoctrl::Copy() { Call(45); }
void CKesmoctrl::Paste() { Call(46); }
void CKesmoctrl::Cut() { Call(47); }
void CKesmoctrl::Delete() { Call(48); }
void CKesmoctrl::Find() { Call(49); }
void CKesmoctrl::Replace() { Call(50); }
void CKesmoctrl::Undo() { Call(52); }
void CKesmoctrl::Redo() { Call(53); }
void CKesmoctrl::SelectAll() { Call(54); }
void CKesmoctrl::ClearContent() { Call(58); }
void CKesmoctrl::SetFocus() { Call(62); }
void CKesmoctrl::PrintPreview() { Call(63); }

void CKesmoctrl::SetUnicodeString(const std::u16string& text) {
  // Copies the UTF-16 units and appends a terminating 0. The pointer stays valid until the vector
  // goes out of scope after the call.
  std::vector<OLECHAR> wide(text.begin(), text.end());
  wide.push_back(0);
  InvokeHelper(70, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_(VTS_BSTR), static_cast<LPCOLESTR>(wide.data()));
}

long CKesmoctrl::ReplaceString(LPCWSTR text, LPCWSTR replacement, BOOL report) {
  LONG replaced = -1;
  // Gives -1 when the call reports failure; otherwise it gives the count the control returned.
  if (FAILED(InvokeHelper(72, DISPATCH_METHOD, VT_I4, &replaced, VTS_(VTS_BSTR VTS_BSTR VTS_BOOL),
                          static_cast<LPCOLESTR>(text), static_cast<LPCOLESTR>(replacement), report)))
    return -1;
  return replaced;
}

void CKesmoctrl::SetBackgroundColor(unsigned long color) {
  // The colour crosses the call as an unsigned 32-bit value.
  InvokeHelper(71, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_(VTS_UI4), static_cast<ULONG>(color));
}
