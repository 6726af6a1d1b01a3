// The notepad's resources, registered with the program when it loads:
// strings, menu 128, accelerators 128, tool bar 128 with its images, the
// form 101 that hosts the editor control, and type library 1.
#include "KesmoIds.h"
#include "Resource.h"
#include "platform/bars.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/oleserver.h"
#include "platform/stringtable.h"

namespace {

// Each entry pairs a string id with its text. The IDR_MAINFRAME text holds the document template's
// fields separated by newlines, and InitInstance builds its CSingleDocTemplate from IDR_MAINFRAME.
// The AFX_IDS_APP_TITLE text is what InitInstance copies into m_strAppName.
const PlatformStringEntry kStrings[] = {
    {IDR_MAINFRAME, "Tavrel\n\nTavrel\nTavrel Files (*.kql)\n.kql\nTavrel.Document\nTavrel.Document"},
    {IDP_OLE_INIT_FAILED, "OLE 初始化失败。请确保 OLE 库是正确的版本。"},
    {AFX_IDS_APP_TITLE, "Tavrel"},
    {ID_SET_FONT, "改变字体\n改变字体"},
    {ID_SET_BACKGROUND_COLOR, "设置背景颜色\n设置背景颜色"},
    {ID_EDIT_SELECT_ALL_TEXT, "选择整个文档\n全选"},
    {ID_EDIT_DELETE_SELECTION, "删除\n删除"},
};
PLATFORM_STRING_TABLE(kStrings);

// Each MF_POPUP entry opens a submenu whose items follow it until an MF_END, four submenus in all.
// Text after a tab is only shown as the shortcut; the keys themselves are bound in kAccelerators,
// so changing a shortcut means editing both tables. The ID_FILE_MRU_FILE1 entry is where the
// recent-file list goes, four files long as LoadStdProfileSettings(4) sets it.
const PlatformMenuTemplateItem kMenuItems[] = {
    {MF_POPUP, 0, "文件(&F)"},
    {MF_STRING, ID_FILE_NEW, "新建\tCtrl+N(&N)"},
    {MF_STRING, ID_FILE_OPEN, "打开...\tCtrl+O(&O)"},
    {MF_STRING, ID_FILE_SAVE, "保存\tCtrl+S(&S)"},
    {MF_STRING, ID_FILE_SAVE_AS, "另存为(&A)..."},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_FILE_PRINT, "打印\tCtrl+P(&P)"},
    {MF_STRING, ID_FILE_PRINT_PREVIEW, "打印预览...\t(&W)"},
    {MF_STRING, ID_FILE_PRINT_SETUP, "页面设置...\t(&U)"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_FILE_MRU_FILE1, "最近的文件"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_APP_EXIT, "退出(&X)"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "编辑(&E)"},
    {MF_STRING, ID_EDIT_UNDO, "撤消\tCtrl+Z(&U)"},
    {MF_STRING, ID_EDIT_REDO, "重复\tCtrl+Y(&Y)"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_EDIT_CUT, "剪切\tCtrl+X(&T)"},
    {MF_STRING, ID_EDIT_COPY, "复制为Varnok蒙文Tessin格式\tCtrl+C(&C)"},
    {MF_STRING, ID_EDIT_PASTE, "粘贴\tCtrl+V(&P)"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_EDIT_SELECT_ALL_TEXT, "全选\tCtrl+A(&A)"},
    {MF_STRING, ID_EDIT_DELETE_SELECTION, "删除\t(&D)"},
    {MF_STRING, ID_EDIT_CLEAR_ALL, "清空\t(R)"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_EDIT_FIND, "查找...\tCtrl+F(&F)"},
    {MF_STRING, ID_EDIT_REPLACE, "替换...\tCtrl+H(&H)"},
    {MF_STRING, ID_BATCH_DELETE_SPECIAL, "批量删除特殊符号\t(&B)"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "设置"},
    {MF_STRING, ID_SET_FONT, "字体...\t(&F)"},
    {MF_STRING, ID_SET_BACKGROUND_COLOR, "背景颜色...\t(&B)"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, ID_DELETE_SPECIAL_SYMBOLS, "删除特殊符号...\t(&A)"},
    {MF_END, 0, nullptr},
    {MF_POPUP, 0, "视图(&V)"},
    {MF_STRING, ID_VIEW_TOOLBAR, "工具栏(&T)"},
    {MF_STRING, ID_VIEW_STATUS_BAR, "状态栏(&S)"},
    {MF_END, 0, nullptr},
};
// The item count comes from sizeof, so adding or removing entries (40 now) needs no change here.
const PlatformMenuTemplate kMenu = {IDR_MAINFRAME, kMenuItems, sizeof kMenuItems / sizeof kMenuItems[0]};
PLATFORM_MENU_TEMPLATE(kMenu);

// The notepad's table has no Select All; Ctrl+A goes on to the editor
// control's own table, which selects the whole text.
const ACCEL kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},  {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
    {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE}, {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
    {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},   {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
    {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},  {FVIRTKEY, VK_F6, ID_NEXT_PANE},
    {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},  {FVIRTKEY | FCONTROL, 'F', ID_EDIT_FIND},
    {FVIRTKEY | FCONTROL, 'H', ID_EDIT_REPLACE}, {FVIRTKEY | FCONTROL, 'Y', ID_EDIT_REDO},
    {FVIRTKEY | FCONTROL, 'P', ID_FILE_PRINT},
};
// There are 13 entries, counted by sizeof. Letter keys are written uppercase because FVIRTKEY
// makes the key a virtual-key code, and the codes for letters are the uppercase characters.
const PlatformAcceleratorTemplate kAccel = {IDR_MAINFRAME, kAccelerators,
                                            sizeof kAccelerators / sizeof kAccelerators[0]};
PLATFORM_ACCELERATOR_TEMPLATE(kAccel);

// The buttons run left to right in this order, with ID_SEPARATOR leaving a gap: 21 entries, of
// which 15 are buttons and 6 are gaps.
constexpr UINT kToolBar[] = {ID_FILE_NEW,    ID_FILE_OPEN,  ID_FILE_SAVE,           ID_SEPARATOR,
                         ID_FILE_PRINT,  ID_FILE_PRINT_PREVIEW, ID_SEPARATOR,   ID_EDIT_CUT,
                         ID_EDIT_COPY,   ID_EDIT_PASTE, ID_SEPARATOR,           ID_EDIT_DELETE_SELECTION,
                         ID_SEPARATOR,   ID_EDIT_FIND,  ID_EDIT_REPLACE,        ID_SEPARATOR,
                         ID_EDIT_UNDO,   ID_EDIT_REDO,  ID_SEPARATOR,           ID_SET_FONT,
                         ID_SET_BACKGROUND_COLOR};
// The pictures of the notepad's own commands, in the palette of the
// platform's pictures; the framework's commands take the framework's.
// Delete: a red cross.
const char* const kPictureDelete[16] = {
    "................",
    "................",
    "..rr........rr..",
    "..rrr......rrr..",
    "...rrr....rrr...",
    "....rrr..rrr....",
    ".....rrrrrr.....",
    "......rrrr......",
    "......rrrr......",
    ".....rrrrrr.....",
    "....rrr..rrr....",
    "...rrr....rrr...",
    "..rrr......rrr..",
    "..rr........rr..",
    "................",
    "................",
};
// Font: a letter A over a red line.
const char* const kPictureFont[16] = {
    "................",
    "......kkk.......",
    "......kkk.......",
    ".....kk.kk......",
    ".....kk.kk......",
    "....kk...kk.....",
    "....kk...kk.....",
    "...kkkkkkkkk....",
    "...kk.....kk....",
    "..kk.......kk...",
    "..kk.......kk...",
    ".kkk.......kkk..",
    "................",
    "rrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrr",
    "................",
};
// Background colour: a paint pot over a grey ground.
const char* const kPictureBackground[16] = {
    "................",
    "......kk........",
    ".....kwwk.......",
    "....kwwwwk......",
    "...kwwwwwwk.....",
    "..kwwwwwwwwk....",
    ".kkkkkkkkkkkk...",
    ".krrrrrrrrrkrk..",
    "..krrrrrrrk.rrk.",
    "...krrrrrk..rrk.",
    "....krrrk...rrk.",
    ".....krk.....r..",
    "......k.......r.",
    "................",
    "gggggggggggggggg",
    "gggggggggggggggg",
};
// Every picture is 16 rows of 16 characters, matching the 16 x 16 size given at registration.
// These three are the commands of kToolBar that take the notepad's own pictures rather than the
// framework's.
const PlatformCommandPictureEntry kOwnPictures[] = {
    {ID_EDIT_DELETE_SELECTION, kPictureDelete},
    {ID_SET_FONT, kPictureFont},
    {ID_SET_BACKGROUND_COLOR, kPictureBackground},
};

// The lambda runs once, during the module's static initialisation. The bool exists only to make
// that call happen, and nothing reads it.
const bool kToolBarRegistered = [] {
  // The counts come from sizeof, so editing either table needs no change here. The return value of
  // the registration is not checked.
  PlatformRegisterToolBarPictures(PLATFORM_THIS_MODULE(), IDR_MAINFRAME, 16, 16, kToolBar,
                                  static_cast<int>(sizeof kToolBar / sizeof kToolBar[0]), kOwnPictures,
                                  static_cast<int>(sizeof kOwnPictures / sizeof kOwnPictures[0]));
  return true;
}();

// The form: the editor control alone, with a tab stop.
const PlatformDialogItem kFormItems[] = {
    {"ActiveX", nullptr, IDC_KESMO, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 1, 0, 120, 41, KESMO_CLSID_TEXT},
};
// The form is WS_CHILD because the form view lives as a child of the frame. The item count 1 is
// written out and must grow with kFormItems. The control starts smaller than the form, but OnSize
// in the view stretches it over the whole client area.
const PlatformDialogTemplate kForm = {IDD_TAVREL_FORM, nullptr, WS_CHILD, 125, 47, kFormItems, 1};
PLATFORM_DIALOG_TEMPLATE(kForm);

// The control's persisted properties as the form gives them: a 32-bit zero,
// version 1.0, the extent 5556 x 1905 (HIMETRIC), no stock properties,
// Vertical TRUE, the four initial texts empty, ShowHscroll TRUE.
const BYTE kFormControlData[26] = {0,    0, 0,    0, 0x00, 0x00, 0x01, 0x00, 0xB4, 0x15, 0, 0, 0x71,
                                   0x07, 0, 0,    0, 0,    0,    0,    1,    0,    0,    0, 0, 1};
// The data is keyed by the form id and the control id, so IDC_KESMO must match the item in
// kFormItems. A FALSE result only makes this bool false; nothing reads it.
const bool kFormControlDataRegistered = [] {
  return PlatformRegisterDialogItemData(PLATFORM_THIS_MODULE(), IDD_TAVREL_FORM, IDC_KESMO, kFormControlData,
                                        sizeof kFormControlData) != FALSE;
}();

// CLSID_TavrelDocument is the same class id that InitInstance gives to ConnectTemplate.
// IDR_TYPELIB is the id that InitInstance registers or unregisters with AfxOleRegisterTypeLib.
const PlatformTypeLibrary kTypeLibrary = {LIBID_Tavrel,       "Tavrel", 1, 0, IID_ITavrel, "ITavrel",
                                          CLSID_TavrelDocument, "CTavrelDoc"};
const bool kTypeLibraryRegistered = [] {
  PlatformRegisterServerTypeLib(PLATFORM_THIS_MODULE(), IDR_TYPELIB, &kTypeLibrary);
  return true;
}();

}  // namespace
