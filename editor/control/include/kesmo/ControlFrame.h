#pragma once
// The editor control's own frame window: a visible child of the control
// that carries the edit view, a tool bar, a status bar and the tool bar of
// typesetting symbols, and holds the display settings the view takes over
// when it starts (language format, font size, row gap, Mongolian face,
// forced ligatures).
#include "kesmo/VkWEditView.h"
#include "platform/bars.h"
#include "platform/frame.h"
#include "platform/statusbar.h"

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

class CMainFrame : public CFrameWnd, public CVkWEditFrameSettings {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  // ---- The settings the edit view takes over ----
  int GetLanguageFormat() const override { return m_nLanguageFormat; }
  // (vertical, direction) of language format `index`; (0, 0) for any
  // index outside 0-3.  Either output may be null.
  void GetFormatFlags(int index, int* vertical, int* direction) const override;
  int GetFrameFontSize() const override { return m_nFontSize; }
  void SetFrameFontSize(int points) override { m_nFontSize = points; }
  int GetFrameRowGap() const override { return m_nRowGap; }
  void SetFrameRowGap(int gap) override { m_nRowGap = gap; }
  const char* GetFrameFaceName() const override { return m_szFaceName; }
  // At most 31 bytes are kept, cut at a character boundary; null empties it.
  void SetFrameFaceName(const char* face) override;
  BOOL GetFrameForcedLigature() const override { return m_bForcedLigature; }
  void SetFrameForcedLigature(BOOL on) override { m_bForcedLigature = on ? TRUE : FALSE; }
  // The frame's settings hooks: LoadSettings sets the language format to 2,
  // SaveSettings keeps nothing.
  void LoadSettings();
  void SaveSettings() override;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(LPCREATESTRUCT create);
  LRESULT OnCloseMessage(WPARAM, LPARAM);
  void OnDestroy();
  void OnFont();
  void OnLanguageFormat(UINT id);
  void OnUpdateLanguageFormat(CCmdUI* cmdUI);
  void OnWrapMode(UINT id);
  void OnUpdateWrapMode(CCmdUI* cmdUI);
  // A symbol button (any id of the range): the control's view gets the
  // focus, then the button's bytes are inserted at its caret.  Nothing
  // without the control; an id of no button only moves the focus.
  void OnSymbol(UINT id);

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
  // The control, set by it when it opens a file; none until then.
  CVkWEditControlSink* m_pControl = nullptr;

 protected:
  CBitmap m_bmSymbol;
  CImageList m_ilSymbol;

  DECLARE_MESSAGE_MAP()
};
