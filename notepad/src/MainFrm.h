#pragma once
// The notepad's main frame: tool bar and status bar, a smallest size of
// 300 x 200, and the menu and bars hidden during the control's preview.
#include "platform/frame.h"
#include "platform/statusbar.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame() = default;

  // The tool bar and the frame's menu go, the status bar is hidden.
  void HideMenuAndBars();
  // Both bars shown (also one the user had hidden) and menu 128 set again.
  void RestoreMenuAndBars();

  int OnCreate(LPCREATESTRUCT create);
  void OnGetMinMaxInfo(MINMAXINFO* info) override;

  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;

  DECLARE_MESSAGE_MAP()
};
