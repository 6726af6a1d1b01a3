#pragma once
// The print and print-setup dialogs, over the printers of printer.h.
#include <string>

#include "platform/dialog.h"
#include "platform/printer.h"

// ---- The print dialog ------------------------------------------------------------

// Its template numbers (the platform's module) and controls.
#define PLATFORM_IDD_PRINT 1538
#define PLATFORM_IDD_PRINT_SETUP 1539
#define PLATFORM_IDC_PRINTER 1139     // combo box of the printers' names
#define PLATFORM_IDC_PRINT_ALL 1056   // radio button: every page
#define PLATFORM_IDC_PRINT_PAGES 1058  // radio button: the pages from .. to
#define PLATFORM_IDC_PRINT_FROM 1152  // edit fields of the range
#define PLATFORM_IDC_PRINT_TO 1153

// The print dialog, or with `setupOnly` the print set-up dialog (the
// printer alone).  It opens with the current printer chosen and every page;
// OK with a chosen printer the system knows makes it the current one.  OK
// with a page range whose numbers are not whole numbers from 1 with from <=
// to is refused with a message box and the dialog stays open.
class PLATFORM_API CPrintDialog : public CDialog {
  DECLARE_DYNAMIC(CPrintDialog)

 public:
  explicit CPrintDialog(BOOL setupOnly, CWnd* parent = nullptr);
  INT_PTR DoModal() override;

  BOOL PrintRange() const { return m_bPageRange; }
  UINT GetFromPage() const { return m_nFromPage; }
  UINT GetToPage() const { return m_nToPage; }
  const std::string& GetDeviceName() const { return m_strPrinter; }

  BOOL m_bSetupOnly;
  // Pages the dialog offers and the range chosen.
  UINT m_nMinPage = 1;
  UINT m_nMaxPage = 0xFFFF;
  BOOL m_bPageRange = FALSE;
  UINT m_nFromPage = 1;
  UINT m_nToPage = 0xFFFF;
  std::string m_strPrinter;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};
