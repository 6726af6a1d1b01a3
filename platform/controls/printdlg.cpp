// The print and print-setup dialogs.
#include "platform/printdlg.h"

#include "platform/codepage.h"
#include "platform/editctrl.h"
#include "platform/module.h"

namespace {

// Builds two dialog templates and the modal dialog that uses them. The constructor picks either
// the full print form or the printer-only setup form. OnInitDialog fills the printer list and page
// fields from the members, and OnOK validates the controls before copying them back. DoModal makes
// the chosen printer current only after OK. The members m_strPrinter, m_bPageRange, m_nFromPage
// and m_nToPage carry state into and out of each run, and they change only when OnOK's checks
// pass.
const PlatformDialogItem kPrintItems[] = {
    {"Static", "Printer:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 9, 40, 8, nullptr},
    {"ComboBox", nullptr, PLATFORM_IDC_PRINTER, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50,
     7, 150, 100, nullptr},
    {"Button", "&All", PLATFORM_IDC_PRINT_ALL, WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON | WS_TABSTOP, 7, 28, 60, 10,
     nullptr},
    {"Button", "Pa&ges", PLATFORM_IDC_PRINT_PAGES, WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON, 7, 42, 40, 10, nullptr},
    {"Static", "&from:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 50, 43, 20, 8, nullptr},
    {"Edit", nullptr, PLATFORM_IDC_PRINT_FROM, WS_CHILD | WS_VISIBLE | ES_NUMBER | WS_BORDER | WS_TABSTOP, 72, 41, 26,
     12, nullptr},
    {"Static", "&to:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 102, 43, 14, 8, nullptr},
    {"Edit", nullptr, PLATFORM_IDC_PRINT_TO, WS_CHILD | WS_VISIBLE | ES_NUMBER | WS_BORDER | WS_TABSTOP, 118, 41, 26,
     12, nullptr},
    {"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 96, 62, 50, 14, nullptr},
    {"Button", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 150, 62, 50, 14, nullptr},
};
const DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
const PlatformDialogTemplate kPrintDialog = {PLATFORM_IDD_PRINT, "Print", kDialogStyle, 207, 83, kPrintItems,
                                             sizeof kPrintItems / sizeof kPrintItems[0]};
PLATFORM_DIALOG_TEMPLATE(kPrintDialog);

// The setup form has only the printer combo and the buttons, so every page-control lookup in the
// dialog code checks GetDlgItem for null and skips a control that is absent.
const PlatformDialogItem kPrintSetupItems[] = {
    {"Static", "Printer:", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 9, 40, 8, nullptr},
    {"ComboBox", nullptr, PLATFORM_IDC_PRINTER, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50,
     7, 150, 100, nullptr},
    {"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 96, 28, 50, 14, nullptr},
    {"Button", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 150, 28, 50, 14, nullptr},
};
const PlatformDialogTemplate kPrintSetupDialog = {PLATFORM_IDD_PRINT_SETUP, "Print Setup", kDialogStyle, 207, 49,
                                                  kPrintSetupItems, sizeof kPrintSetupItems / sizeof kPrintSetupItems[0]};
PLATFORM_DIALOG_TEMPLATE(kPrintSetupDialog);

// A page number: decimal digits making 1 .. 0xFFFF; 0 for anything else.
UINT PageNumberOf(const std::string& text) {
  // At most five digits get past this check, so n stays below 100000 and cannot overflow; "65535"
  // gives 65535, "65536" and "" give 0, and "007" gives 7.
  if (text.empty() || text.size() > 5) return 0;
  UINT n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + static_cast<UINT>(ch - '0');
  }
  return n <= 0xFFFF ? n : 0;
}

// A missing control reads as an empty string instead of being dereferenced.
std::string TextOf(CWnd* control) { return control ? control->GetWindowText() : std::string(); }

}  // namespace

IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

CPrintDialog::CPrintDialog(BOOL setupOnly, CWnd* parent)
    : CDialog(setupOnly ? PLATFORM_IDD_PRINT_SETUP : PLATFORM_IDD_PRINT, parent, PLATFORM_THIS_MODULE()),
      m_bSetupOnly(setupOnly) {}

INT_PTR CPrintDialog::DoModal() {
  const INT_PTR result = CDialog::DoModal();
  // m_strPrinter is set only by OnOK, and any result but IDOK leaves the current printer as it
  // was.
  if (result == IDOK && !m_strPrinter.empty()) PlatformSetCurrentPrinter(m_strPrinter.c_str());
  return result;
}

BOOL CPrintDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  const std::string current = PlatformGetCurrentPrinter().name;
  if (CWnd* combo = GetDlgItem(PLATFORM_IDC_PRINTER)) {
    // chosen stays 0 when the current printer is not in the list, so the first entry is selected.
    int index = 0, chosen = 0;
    for (const PlatformPrinter& p : PlatformGetPrinters()) {
      combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name.c_str()));
      if (p.name == current) chosen = index;
      ++index;
    }
    combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(chosen));
  }
  // The radio buttons mirror m_bPageRange, with All checked when no range was set.
  if (CWnd* all = GetDlgItem(PLATFORM_IDC_PRINT_ALL)) all->SendMessage(BM_SETCHECK, m_bPageRange ? BST_UNCHECKED : BST_CHECKED);
  if (CWnd* pages = GetDlgItem(PLATFORM_IDC_PRINT_PAGES))
    pages->SendMessage(BM_SETCHECK, m_bPageRange ? BST_CHECKED : BST_UNCHECKED);
  if (CWnd* from = GetDlgItem(PLATFORM_IDC_PRINT_FROM)) from->SetWindowText(std::to_string(m_nFromPage).c_str());
  // A to-page of 0xFFFF is shown as the from-page, so the field starts with a usable page number
  // instead of 65535.
  if (CWnd* to = GetDlgItem(PLATFORM_IDC_PRINT_TO))
    to->SetWindowText(std::to_string(m_nToPage == 0xFFFF ? m_nFromPage : m_nToPage).c_str());
  // Returning TRUE lets the dialog give the default control the focus.
  return TRUE;
}

void CPrintDialog::OnOK() {
  const std::string name = TextOf(GetDlgItem(PLATFORM_IDC_PRINTER));
  std::string chosen;
  for (const PlatformPrinter& p : PlatformGetPrinters())
    if (lstrcmpiA(p.name.c_str(), name.c_str()) == 0) chosen = p.name;
  if (chosen.empty()) {
    AfxMessageBox("Choose one of the printers listed.", MB_OK | MB_ICONEXCLAMATION);
    // Returning before CDialog::OnOK keeps the dialog open so the user can correct the choice.
    return;
  }
  CWnd* pages = GetDlgItem(PLATFORM_IDC_PRINT_PAGES);
  const BOOL range = pages && pages->SendMessage(BM_GETCHECK) == BST_CHECKED;
  // Without a range, the previous from and to pages are kept unchanged.
  UINT from = m_nFromPage, to = m_nToPage;
  if (range) {
    from = PageNumberOf(TextOf(GetDlgItem(PLATFORM_IDC_PRINT_FROM)));
    to = PageNumberOf(TextOf(GetDlgItem(PLATFORM_IDC_PRINT_TO)));
    // PageNumberOf returns 0 for bad text, so this test rejects empty, non-numeric and over-large
    // fields as well as page 0; "3" to "2" fails the order check.
    if (from == 0 || to == 0 || from > to) {
      AfxMessageBox("Enter the pages as numbers from 1, the first not above the last.", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  // The members change only here, after every check has passed.
  m_strPrinter = chosen;
  m_bPageRange = range;
  m_nFromPage = from;
  m_nToPage = to;
  CDialog::OnOK();
}
