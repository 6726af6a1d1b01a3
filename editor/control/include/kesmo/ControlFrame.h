#pragma once
// The editor control's own frame window: a visible child of the control
// that carries the edit view, a tool bar, a status bar and the tool bar of
// typesetting symbols, and holds the display settings the view takes over
// when it starts (language format, font size, row gap, Mongolian face,
// forced ligatures).
#include "platform/bars.h"
#include "platform/frame.h"
#include "platform/statusbar.h"

class CKesmoCtrl;

// Resources of the frame (drawn by the control module itself).
#define IDR_CONTROL_TOOLBAR 128
#define IDR_SYMBOL_TOOLBAR 212
#define IDB_SYMBOL_BITMAP 217
#define ID_CONTROL_FONT 32775
#define ID_FORMAT_FIRST 49488  // + language format 0-3
#define ID_FORMAT_LAST 49491
#define ID_WRAP_FIRST 49504  // + wrap mode 0-2
#define ID_WRAP_LAST 49506
#define ID_SYMBOL_FIRST 61447
#define ID_SYMBOL_LAST 61566
#define CONTROL_SYMBOL_COUNT 20

// A symbol button: its command and the GBK bytes it inserts.
struct CControlSymbol {
  UINT id;
  const char* bytes;
};
// The 20 buttons of the symbol bar, in their order.
extern const CControlSymbol g_ControlSymbols[CONTROL_SYMBOL_COUNT];
// The bytes of the symbol with command `id`; null for an id of no button.
const char* ControlSymbolBytes(UINT id);

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  // (vertical, direction) of language format `index`; (0, 0) for any
  // index outside 0-3.
  static void GetFormatFlags(int index, int* vertical, int* direction);
  // The frame's settings hooks: LoadSettings sets the language format to 2,
  // SaveSettings keeps nothing.
  void LoadSettings();
  void SaveSettings();

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(LPCREATESTRUCT create);
  LRESULT OnCloseMessage(WPARAM, LPARAM);
  void OnDestroy();
  void OnFont();
  void OnLanguageFormat(UINT id);
  void OnUpdateLanguageFormat(CCmdUI* cmdUI);
  void OnWrapMode(UINT id);
  void OnUpdateWrapMode(CCmdUI* cmdUI);

  CStatusBar& GetStatusBar() { return m_wndStatusBar; }
  CToolBar& GetToolBar() { return m_wndToolBar; }
  CToolBar& GetSymbolBar() { return m_wndSymbolBar; }
  CImageList& GetSymbolImages() { return m_ilSymbol; }

  // Settings, in the order the frame keeps them.
  int m_nLanguageFormat = 2;
  int m_nWrapMode = 0;
  int m_nBroadcastScope = 2;
  int m_nFontSize = 14;
  int m_nRowGap = 0;
  BOOL m_bShowToolBar = FALSE;
  BOOL m_bShowStatusBar = FALSE;
  char m_szFaceName[32] = {};
  BOOL m_bForcedLigature = FALSE;

 protected:
  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  CToolBar m_wndSymbolBar;

 public:
  // Set by the control when it opens a file; none until then.
  CKesmoCtrl* m_pControl = nullptr;

 protected:
  CBitmap m_bmSymbol;
  CImageList m_ilSymbol;

  DECLARE_MESSAGE_MAP()
};
