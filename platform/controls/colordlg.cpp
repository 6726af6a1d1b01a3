// The colour dialog.
#include "platform/colordlg.h"

#include <string>

#include "platform/editctrl.h"
#include "platform/msgbox.h"

namespace {

// Builds the colour dialog from a template in code, three numeric edit fields with OK and Cancel,
// and edits one colour in the dialog's m_cc record. The constructor stores the initial colour and
// sets CC_RGBINIT; OnInitDialog writes its red, green and blue parts into the fields as decimal
// text. OnOK reads each field back through PartOf, stopping at the first invalid one with a
// message and the focus on it. Only when all three parts are valid does m_cc.rgbResult change and
// the dialog close.
const DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// ES_NUMBER fields, yet OnOK still checks their text with PartOf.
const DWORD kField = WS_CHILD | WS_VISIBLE | ES_NUMBER | WS_BORDER | WS_TABSTOP;
const PlatformDialogItem kColorItems[] = {
    {"Static", "&Red:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 9, 30, 8, nullptr},
    {"Edit", nullptr, PLATFORM_IDC_COLOR_RED, kField, 40, 7, 30, 12, nullptr},
    {"Static", "&Green:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 25, 30, 8, nullptr},
    {"Edit", nullptr, PLATFORM_IDC_COLOR_GREEN, kField, 40, 23, 30, 12, nullptr},
    {"Static", "&Blue:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 41, 30, 8, nullptr},
    {"Edit", nullptr, PLATFORM_IDC_COLOR_BLUE, kField, 40, 39, 30, 12, nullptr},
    {"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 60, 50, 14, nullptr},
    {"Button", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 62, 60, 50, 14, nullptr},
};
// The item count is taken from the array, so items can be added without changing it.
const PlatformDialogTemplate kColorDialog = {PLATFORM_IDD_COLOR, "Color", kStyle, 120, 81, kColorItems,
                                             sizeof kColorItems / sizeof kColorItems[0]};
PLATFORM_DIALOG_TEMPLATE(kColorDialog);

// Red, green, blue: the order the parts arrays use in OnInitDialog and OnOK.
const int kFields[3] = {PLATFORM_IDC_COLOR_RED, PLATFORM_IDC_COLOR_GREEN, PLATFORM_IDC_COLOR_BLUE};

// A colour part: 1 to 3 decimal digits making 0 .. 255; -1 for anything else.
int PartOf(const std::string& text) {
  if (text.empty() || text.size() > 3) return -1;
  int n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return -1;
    n = n * 10 + (ch - '0');
  }
  // "255" gives 255 and "007" gives 7, while "256", "1000", "-1", "" and "1a" give -1.
  return n <= 255 ? n : -1;
}

}  // namespace

IMPLEMENT_DYNAMIC(CColorDialog, CDialog)

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent)
    : CDialog(PLATFORM_IDD_COLOR, parent, PLATFORM_THIS_MODULE()) {
  m_cc.lStructSize = sizeof m_cc;
  m_cc.hwndOwner = parent ? parent->GetSafeHwnd() : nullptr;
  m_cc.rgbResult = initial;
  // CC_RGBINIT is always set here, so the fields start from the initial colour unless the flag is
  // cleared before the dialog opens.
  m_cc.Flags = flags | CC_RGBINIT;
}

BOOL CColorDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Without CC_RGBINIT the fields start at 0, 0, 0.
  const COLORREF c = (m_cc.Flags & CC_RGBINIT) ? m_cc.rgbResult : 0;
  const int parts[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
  for (int i = 0; i < 3; ++i)
    if (CWnd* field = GetDlgItem(kFields[i])) field->SetWindowText(std::to_string(parts[i]).c_str());
  return TRUE;
}

void CColorDialog::OnOK() {
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    CWnd* field = GetDlgItem(kFields[i]);
    // A field that cannot be found counts as invalid and keeps the dialog open.
    parts[i] = field ? PartOf(field->GetWindowText()) : -1;
    if (parts[i] < 0) {
      AfxMessageBox("Enter each part of the colour as a whole number from 0 to 255.", MB_OK | MB_ICONEXCLAMATION);
      if (field) field->SetFocus();
      return;
    }
  }
  // Reached only when all three parts are in 0 to 255.
  m_cc.rgbResult = RGB(parts[0], parts[1], parts[2]);
  CDialog::OnOK();
}
