#pragma once
// The Mongolian font dialog: the face of Mongolian text, its size in points
// and the forced-ligature setting; and the Mongolian face table, whose row
// of a face is the Mongolian font id that selects the ligature rules.
#include <string>

#include "kesmo/NumEdit.h"
#include "platform/dialog.h"

#define IDD_MNG_FONT 137
#define IDC_MNG_FACE 1023
#define IDC_MNG_SIZE 206
#define IDC_MNG_SIZE_SPIN 207
#define IDC_MNG_LIGATURE 1024
// String 3000: "蒙文", the start of every face the dialog offers.
#define IDS_MNG_FACE_PREFIX 3000

// The number of faces in the Mongolian face table.
constexpr int kMngFaceCount = 27;
// The face of a row (code page 936), or null outside the table.  Row 0 is
// "Ulvar Plain".
const char* MngFaceName(int row);
// The first row whose face equals `face` byte for byte; 0 when none does
// (and for null).
int MngFontIdFromFace(const char* face);

class CMngFontDlg : public CDialog {
 public:
  explicit CMngFontDlg(CWnd* parent = nullptr);

  // The chosen face (at most 31 bytes when handed back); as given when the
  // user picked none.
  std::string FaceName;
  BOOL ForcedLigature = 0;
  // Set by every owner before the dialog runs; shown within 5 .. 100.
  int FontSize = 0;
  CNumEdit SizeEdit;
  CNumSpinButtonCtrl SizeSpin;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};
