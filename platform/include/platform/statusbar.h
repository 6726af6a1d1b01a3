#pragma once
// The frame's status bar (its message bar): panes of text that tests read.
#include <string>
#include <vector>

#include "platform/wnd.h"

#define AFX_IDW_STATUS_BAR 0xE801

class PLATFORM_API CStatusBar : public CWnd {
  DECLARE_DYNAMIC(CStatusBar)

 public:
  // Makes the bar as the frame's child AFX_IDW_STATUS_BAR with `panes` panes.
  BOOL CreateBar(CWnd* frame, int panes);
  // FALSE for a pane the bar does not have.
  BOOL SetPaneText(int pane, LPCSTR text, BOOL update = TRUE);
  std::string GetPaneText(int pane) const;
  int GetPaneCount() const { return static_cast<int>(m_panes.size()); }

 private:
  std::vector<std::string> m_panes;
};
