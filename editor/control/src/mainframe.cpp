// The editor control's frame: its bars, its settings and its commands.
#include "kesmo/ControlFrame.h"

#include <cstring>

#include "kesmo/MngFontDlg.h"
#include "platform/codepage.h"
#include "kesmo/VkWEditDoc.h"
#include "platform/msgloop.h"

// Each symbol command id with the bytes its button inserts; OnCreate gives the symbol bar its
// buttons in this table's order, so entry i also owns image i of the symbol image list.
const CControlSymbol g_ControlSymbols[CONTROL_SYMBOL_COUNT] = {
    {61447, "\xA1\xBC\xA1\xBD"}, {61448, "\xAA\xAC"}, {61449, "\xAA\xAD"}, {61550, "\xAA\xA7"},
    {61551, "\xAA\xAB"},         {61552, "\xAA\xA8"}, {61553, "\xAA\xA9\xAA\xAA"}, {61554, "\xAA\xA1\xAA\xA3"},
    {61555, "\xAA\xA2"},         {61556, "\xAA\xA5"}, {61557, "\xAA\xA4"}, {61558, "\xAA\xA6"},
    {61559, "\xA1\xFE"},         {61560, "\xA1\xB6\xA1\xB7"}, {61561, "\xA3\xFE"}, {61562, "\xA1\xAA\xA1\xAA"},
    {61563, "\xA1\xAD\xA1\xAD"}, {61564, "\xA1\xB1"}, {61565, "\xA1\xA3"}, {61566, "\xAA\xB1"},
};

// A linear search of the table; an id not in it gives null, and OnSymbol then inserts nothing.
const char* ControlSymbolBytes(UINT id) {
  for (const CControlSymbol& s : g_ControlSymbols)
    if (s.id == id) return s.bytes;
  return nullptr;
}

namespace {

// The first pane is the message pane, then the three key indicators; OnCreate passes the count 4,
// which must match this array.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
// Shared by the tool bar and the symbol bar, both created flat at the top.
const DWORD kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;

}  // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_CLOSE, OnCloseMessage)
ON_WM_DESTROY()
ON_COMMAND(ID_CONTROL_FONT, OnFont)
ON_COMMAND_RANGE(ID_FORMAT_FIRST, ID_FORMAT_LAST, OnLanguageFormat)
ON_UPDATE_COMMAND_UI_RANGE(ID_FORMAT_FIRST, ID_FORMAT_LAST, OnUpdateLanguageFormat)
ON_COMMAND_RANGE(ID_WRAP_FIRST, ID_WRAP_LAST, OnWrapMode)
ON_UPDATE_COMMAND_UI_RANGE(ID_WRAP_FIRST, ID_WRAP_LAST, OnUpdateWrapMode)
ON_COMMAND_RANGE(ID_SYMBOL_FIRST, ID_SYMBOL_LAST, OnSymbol)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

// The members go in the reverse of their order: the image list, the symbol
// bitmap, the symbol bar, the tool bar, the status bar.
CMainFrame::~CMainFrame() = default;

// Index 0 gives vertical 0 and direction 0, 1 gives (1, 0), 2 gives (1, 1) and 3 gives (0, 1); any
// other index gives (0, 0), and a null output pointer is not written.
void CMainFrame::GetFormatFlags(int index, int* vertical, int* direction) const {
  static const int kFlags[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  int v = 0, d = 0;
  if (index >= 0 && index < 4) {
    v = kFlags[index][0];
    d = kFlags[index][1];
  }
  if (vertical != nullptr) *vertical = v;
  if (direction != nullptr) *direction = d;
}

// Only the language format index is set, to 2; the bar visibility flags keep the values the
// members already hold.
void CMainFrame::LoadSettings() { m_nLanguageFormat = 2; }

void CMainFrame::SaveSettings() {}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  // No border of its own: the frame fills the control.
  cs.style &= static_cast<LONG>(0xFF7BFFFF);
  cs.dwExStyle &= ~static_cast<DWORD>(0x20300);
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT create) {
  // Any bar that cannot be made or loaded returns -1, which stops the frame's creation.
  if (CFrameWnd::OnCreate(create) == -1) return -1;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, kBarStyle, RECT{0, 0, 0, 0}, AFX_IDW_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(IDR_CONTROL_TOOLBAR))
    return -1;
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
      !m_wndStatusBar.SetIndicators(kIndicators, 4))
    return -1;
  // The symbol bar carries the framework's tool bar id too: the frame
  // reaches both through its members.
  UINT symbols[CONTROL_SYMBOL_COUNT];
  // The button ids come from the symbol table in order, so a button's command is its table entry's
  // id.
  for (int i = 0; i < CONTROL_SYMBOL_COUNT; ++i) symbols[i] = g_ControlSymbols[i].id;
  if (!m_wndSymbolBar.CreateEx(this, TBSTYLE_FLAT, kBarStyle, RECT{0, 0, 0, 0}, AFX_IDW_TOOLBAR) ||
      !m_wndSymbolBar.LoadToolBar(IDR_SYMBOL_TOOLBAR) || !m_wndSymbolBar.SetButtons(symbols, CONTROL_SYMBOL_COUNT))
    return -1;
  // A missing bitmap leaves the symbol bar without images.
  if (HANDLE bitmap = LoadImageA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(IDB_SYMBOL_BITMAP), IMAGE_BITMAP, 0, 0,
                                 LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS))
    m_bmSymbol.Attach(static_cast<HBITMAP>(bitmap));
  // Cells are 22 by 21 pixels; the symbol bitmap added below is cut into as many 22-wide images as
  // it holds.
  m_ilSymbol.Create(22, 21, ILC_COLOR32, CONTROL_SYMBOL_COUNT, 1);
  if (m_bmSymbol.GetSafeHandle() != nullptr) m_ilSymbol.Add(&m_bmSymbol, nullptr);
  // The list is attached even when no bitmap was loaded, leaving the buttons with no images.
  m_wndSymbolBar.GetToolBarCtrl().SetImageList(&m_ilSymbol);

  m_wndToolBar.EnableDocking(CBRS_ALIGN_TOP);
  // The frame must allow top docking before DockControlBar can place either bar.
  EnableDocking(CBRS_ALIGN_TOP);
  DockControlBar(&m_wndToolBar);
  m_wndSymbolBar.EnableDocking(CBRS_ALIGN_TOP);
  DockControlBar(&m_wndSymbolBar);

  // Settings are read after the bars exist and before their visibility is applied; the symbol bar
  // always starts hidden.
  LoadSettings();
  ShowControlBar(&m_wndToolBar, m_bShowToolBar, FALSE);
  ShowControlBar(&m_wndStatusBar, m_bShowStatusBar, FALSE);
  ShowControlBar(&m_wndSymbolBar, FALSE, FALSE);
  return 0;
}

// Settings are saved before the default close handling runs; OnDestroy saves again, so both paths
// save.
LRESULT CMainFrame::OnCloseMessage(WPARAM, LPARAM) {
  SaveSettings();
  return Default();
}

void CMainFrame::OnDestroy() {
  SaveSettings();
  CFrameWnd::OnDestroy();
}

void CMainFrame::OnFont() {
  // The dialog starts from the frame's face, ligature flag and size; on anything but OK none of
  // them changes.
  CMngFontDlg dialog(this);
  dialog.FaceName = m_szFaceName;
  dialog.ForcedLigature = m_bForcedLigature;
  dialog.FontSize = m_nFontSize;
  if (dialog.DoModal() != IDOK) return;
  // The size stays the frame's: no view is told of the dialog's.
  SetFrameFaceName(dialog.FaceName.c_str());
  // Any non-zero result from the dialog is stored as TRUE.
  m_bForcedLigature = dialog.ForcedLigature ? TRUE : FALSE;
}

// Copies at most one byte less than the buffer, never splitting a double-byte pair; null gives an
// empty name. With a 32-byte buffer, 30 'A' followed by a pair stops at 30, because 30 + 2 exceeds
// 31.
void CMainFrame::SetFrameFaceName(const char* face) {
  const std::string text = face != nullptr ? face : "";
  size_t keep = 0;
  while (keep < text.size()) {
    // A lead byte in the last position has no trail byte, so it counts as a single byte.
    const size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[keep])) && keep + 1 < text.size() ? 2 : 1;
    if (keep + step > sizeof m_szFaceName - 1) break;
    keep += step;
  }
  // Zeroing the whole buffer first leaves the kept bytes terminated.
  std::memset(m_szFaceName, 0, sizeof m_szFaceName);
  std::memcpy(m_szFaceName, text.data(), keep);
}

// With no control pointer nothing happens; otherwise the control gets the focus first, and only an
// id in the table inserts bytes.
void CMainFrame::OnSymbol(UINT id) {
  if (m_pControl == nullptr) return;
  m_pControl->SetFocus();
  if (const char* bytes = ControlSymbolBytes(id)) m_pControl->InsertString(bytes);
}

// The command's offset from the first format id is the index passed to GetFormatFlags; the index
// is stored only when BroadcastViewMessage returns FALSE.
void CMainFrame::OnLanguageFormat(UINT id) {
  const int index = static_cast<int>(id - ID_FORMAT_FIRST);
  int vertical = 0, direction = 0;
  GetFormatFlags(index, &vertical, &direction);
  if (!BroadcastViewMessage(m_nBroadcastScope, RUNTIME_CLASS(CVkWEditDoc), RUNTIME_CLASS(CVkWEditView),
                            g_nMsgSetProStyle, static_cast<WPARAM>(vertical), static_cast<LPARAM>(direction)))
    m_nLanguageFormat = index;
}

void CMainFrame::OnUpdateLanguageFormat(CCmdUI* cmdUI) {
  // Only the command whose offset equals the stored index is checked.
  cmdUI->SetCheck(cmdUI->m_nID == static_cast<UINT>(ID_FORMAT_FIRST + m_nLanguageFormat) ? 1 : 0);
}

// The wrap mode is the command's offset from the first wrap id, stored on the same FALSE result as
// the format.
void CMainFrame::OnWrapMode(UINT id) {
  const int mode = static_cast<int>(id - ID_WRAP_FIRST);
  if (!BroadcastViewMessage(m_nBroadcastScope, RUNTIME_CLASS(CVkWEditDoc), RUNTIME_CLASS(CVkWEditView),
                            g_nMsgSetProTextWrap, static_cast<WPARAM>(mode), 0))
    m_nWrapMode = mode;
}

void CMainFrame::OnUpdateWrapMode(CCmdUI* cmdUI) {
  cmdUI->SetCheck(cmdUI->m_nID == static_cast<UINT>(ID_WRAP_FIRST + m_nWrapMode) ? 1 : 0);
}
