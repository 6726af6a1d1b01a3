// The Mongolian font dialog and the Mongolian face table.
#include "kesmo/MngFontDlg.h"

#include <cstring>
#include <vector>

#include "platform/codepage.h"
#include "platform/gdi.h"
#include "platform/module.h"
#include "platform/stringtable.h"

namespace {

// The Mongolian faces in the order of their font ids.  Every one draws from
// the one Mongolian glyph set; 5, 12 and 13 are the faces whose ligatures
// the ligature rules of those font ids name.
const char* const kFaceTable[kMngFaceCount] = {
    "Ulvar Plain",  // 0: the face the control starts with
    "蒙文白体",     // 1
    "蒙文黑体",     // 2
    "蒙文标题",     // 3
    "蒙文书体",     // 4
    "蒙文合体甲",   // 5: joins m and l
    "蒙文细体",     // 6
    "蒙文粗体",     // 7
    "蒙文圆体",     // 8
    "蒙文楷体",     // 9
    "蒙文宋体",     // 10
    "蒙文仿宋",     // 11
    "蒙文合体乙",   // 12: the full set of ligatures
    "蒙文合体丙",   // 13: joins m and l
    "蒙文报刊",     // 14
    "蒙文综艺",     // 15
    "蒙文艺术",     // 16
    "蒙文美术",     // 17
    "蒙文新体",     // 18
    "蒙文古体",     // 19
    "蒙文草体",     // 20
    "蒙文行体",     // 21
    "蒙文隶体",     // 22
    "蒙文魏体",     // 23
    "蒙文琥珀",     // 24
    "蒙文彩云",     // 25
    "蒙文竖排",     // 26
};

// The table in code page 936, made once.
const std::vector<std::string>& Faces() {
  static const std::vector<std::string> faces = [] {
    std::vector<std::string> v;
    for (const char* face : kFaceTable) v.push_back(PlatformUtf8ToCodePage(face, 936));
    return v;
  }();
  return faces;
}

const PlatformStringEntry kMngFontStrings[] = {{IDS_MNG_FACE_PREFIX, "蒙文"}};
PLATFORM_STRING_TABLE(kMngFontStrings);

const PlatformDialogItem kMngFontItems[] = {
    {"Static", "Varnok蒙文字体(&F)：", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 72, 8, nullptr},
    {"ComboBox", nullptr, IDC_MNG_FACE, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP,
     7, 21, 106, 206, nullptr},
    {"Static", "字号(&S)：", -1, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 46, 37, 8, nullptr},
    {"Edit", nullptr, IDC_MNG_SIZE, WS_CHILD | WS_VISIBLE | ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 52,
     43, 61, 14, nullptr},
    {"msctls_updown32", "Spin1", IDC_MNG_SIZE_SPIN, WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 102, 42,
     11, 16, nullptr},
    {"Button", "使用强制合体字(&L)", IDC_MNG_LIGATURE, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 7, 67, 90,
     10, nullptr},
    {"Button", "确定", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 131, 7, 50, 14, nullptr},
    {"Button", "取消", IDCANCEL, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 131, 24, 50, 14, nullptr},
};
const PlatformDialogTemplate kMngFontDialog = {
    IDD_MNG_FONT, "设置蒙文字体", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 188, 89,
    kMngFontItems, sizeof kMngFontItems / sizeof kMngFontItems[0]};
PLATFORM_DIALOG_TEMPLATE(kMngFontDialog);

// The face is longest the owners can keep: 31 bytes and the terminator.
constexpr int kMaxFaceBytes = 31;

struct FaceFilter {
  CComboBox* combo;
  std::string prefix;
};

// Offers a face of the GB2312 set, TrueType or raster, that is not turned
// for vertical lines and starts with the prefix.
int OfferFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD fontType, LPARAM data) {
  const auto* filter = reinterpret_cast<const FaceFilter*>(data);
  const char* face = font->lfFaceName;
  if (face[0] != '@' && (fontType & (TRUETYPE_FONTTYPE | RASTER_FONTTYPE)) != 0 &&
      font->lfCharSet == GB2312_CHARSET && std::strncmp(face, filter->prefix.c_str(), filter->prefix.size()) == 0)
    filter->combo->AddString(face);
  return 1;
}

}  // namespace

const char* MngFaceName(int row) {
  return row >= 0 && row < kMngFaceCount ? Faces()[static_cast<size_t>(row)].c_str() : nullptr;
}

int MngFontIdFromFace(const char* face) {
  if (face == nullptr) return 0;
  for (int row = 0; row < kMngFaceCount; ++row)
    if (Faces()[static_cast<size_t>(row)] == face) return row;
  return 0;
}

CMngFontDlg::CMngFontDlg(CWnd* parent)
    : CDialog(IDD_MNG_FONT, parent, PLATFORM_THIS_MODULE()), SizeEdit(FALSE, 0, 0, nullptr, FALSE), SizeSpin(0) {
  BindControl(IDC_MNG_SIZE, &SizeEdit);
  BindControl(IDC_MNG_SIZE_SPIN, &SizeSpin);
}

void CMngFontDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate) {
    DDX_CBString(dx, IDC_MNG_FACE, FaceName);
  } else {
    // The list never holds the face the control starts with: with no face
    // picked the face stays as it was given, never empty.
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(IDC_MNG_FACE));
    if (combo != nullptr && combo->GetCurSel() != CB_ERR) {
      std::string face;
      DDX_CBString(dx, IDC_MNG_FACE, face);
      DDV_MaxChars(dx, face, kMaxFaceBytes);
      FaceName = face;
    }
  }
  DDX_Check(dx, IDC_MNG_LIGATURE, ForcedLigature);
}

BOOL CMngFontDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SizeEdit.SetRange(TRUE, 5, 100);
  SizeSpin.SetBuddy(&SizeEdit);
  SizeSpin.SetStep(1);
  SizeEdit.SetValue(FontSize);

  auto* combo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(IDC_MNG_FACE));
  if (combo != nullptr) {
    combo->ResetContent();
    const char* prefix = PlatformGetString(PLATFORM_THIS_MODULE(), IDS_MNG_FACE_PREFIX);
    FaceFilter filter{combo, prefix ? prefix : ""};
    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &all, OfferFace, reinterpret_cast<LPARAM>(&filter), 0);
    ReleaseDC(nullptr, screen);
    combo->SelectString(-1, FaceName.c_str());
  }
  return TRUE;
}

void CMngFontDlg::OnOK() {
  // A size that is refused keeps the dialog open with its text selected.
  if (!SizeEdit.GetValue(&FontSize, TRUE)) return;
  CDialog::OnOK();
}
