#pragma once
// The colour dialog: three fields for the red, green and blue parts of the
// colour (0 to 255 each), OK and Cancel.  It runs under the dialog driver
// as every dialog does (dialog.h), so tests fill the fields and click.
#include "platform/dialog.h"
#include "platform/module.h"

// Its template number (the platform's module) and fields.
#define PLATFORM_IDD_COLOR 1540
#define PLATFORM_IDC_COLOR_RED 706
#define PLATFORM_IDC_COLOR_GREEN 707
#define PLATFORM_IDC_COLOR_BLUE 708

// Flags.
#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002

struct tagCHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  COLORREF rgbResult;  // the colour shown first (with CC_RGBINIT), then the one chosen
  DWORD Flags;
};
typedef tagCHOOSECOLORA CHOOSECOLOR;

class PLATFORM_API CColorDialog : public CDialog {
  DECLARE_DYNAMIC(CColorDialog)

 public:
  // The dialog opens with `initial` (and CC_RGBINIT among the flags).
  explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);

  // The colour chosen on OK; the initial one until then.
  COLORREF GetColor() const { return m_cc.rgbResult; }

  CHOOSECOLOR m_cc;

 protected:
  BOOL OnInitDialog() override;
  // A field that is no whole number from 0 to 255 is refused with a
  // message box, and the dialog stays open.
  void OnOK() override;
};
