#pragma once
// The frame's status bar (its message bar): panes of text that tests read.
// Panes made by SetIndicators carry a command id each (ID_SEPARATOR for the
// message pane): the idle update shows an indicator's name while its
// command is enabled and an empty pane while it is disabled.  A frame
// enables the key indicators while their key is toggled on.
#include <string>
#include <vector>

#include "platform/bars.h"

#define AFX_IDW_STATUS_BAR 0xE801
// The key indicators; their names are framework texts of the same number.
#define ID_INDICATOR_CAPS 0xE701  // 59137 "大写"
#define ID_INDICATOR_NUM 0xE702   // 59138 "数字"
#define ID_INDICATOR_SCRL 0xE703  // 59139 "滚动"

class PLATFORM_API CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)

 public:
  using CWnd::Create;
  // Makes the bar as the frame's child AFX_IDW_STATUS_BAR with `panes` panes.
  BOOL CreateBar(CWnd* frame, int panes);
  // Makes the bar as child `id` of `parent` (CBRS_BOTTOM unless the style
  // aligns it elsewhere), without panes.
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
  // One pane for each id, its text the framework text of that number
  // (empty for ID_SEPARATOR).  FALSE, with the panes unchanged, for a
  // negative count or no ids with a count.
  BOOL SetIndicators(const UINT* ids, int count);
  // FALSE for a pane the bar does not have.
  BOOL SetPaneText(int pane, LPCSTR text, BOOL update = TRUE);
  std::string GetPaneText(int pane) const;
  int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
  // The pane's command id; 0 for a pane the bar does not have.
  UINT GetItemID(int pane) const;

  int CalcHeight() const override { return 20; }
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
  // The panes' places in the bar: the indicators at the right, each as wide
  // as its name, the message pane taking the rest.  FALSE for a pane the
  // bar does not have.
  BOOL GetItemRect(int pane, RECT* rect) const;

 protected:
  // The bar's face with each pane sunken and its text in the dialog font.
  void OnPaint() override;

 private:
  // Every pane's place, measured in `dc` (the dialog font selected).
  std::vector<RECT> PaneRects(CDC& dc) const;

  std::vector<std::string> m_panes;
  std::vector<UINT> m_ids;
};
