// The notepad's main frame.
#include "MainFrm.h"

#include "Resource.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {
// Status bar panes: the message pane first, then the Caps, Num and Scroll Lock indicators.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
}

int CMainFrame::OnCreate(LPCREATESTRUCT create) {
  // Returning -1 stops the frame's creation. That happens when the base fails or either bar cannot
  // be made or loaded.
  if (CFrameWnd::OnCreate(create) == -1) return -1;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                             WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                 CBRS_SIZE_DYNAMIC,
                             RECT{0, 0, 0, 0}, AFX_IDW_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
    return -1;
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
      !m_wndStatusBar.SetIndicators(kIndicators, sizeof kIndicators / sizeof kIndicators[0]))
    return -1;
  // Docking must be enabled on both the bar and the frame before DockControlBar can place it.
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar);
  return 0;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
  // The frame cannot be dragged smaller than 300 x 200 pixels.
  info->ptMinTrackSize.x = 300;
  info->ptMinTrackSize.y = 200;
  CFrameWnd::OnGetMinMaxInfo(info);
}

void CMainFrame::HideMenuAndBars() {
  m_wndToolBar.ShowWindow(SW_HIDE);
  // SetMenu gives back the menu it detached. That menu is destroyed, since it no longer belongs to
  // any window.
  if (HMENU menu = SetMenu(nullptr)) DestroyMenu(menu);
  ShowControlBar(&m_wndStatusBar, FALSE, FALSE);
}

void CMainFrame::RestoreMenuAndBars() {
  m_wndToolBar.ShowWindow(SW_SHOW);
  ShowControlBar(&m_wndStatusBar, TRUE, FALSE);
  // Loads a fresh copy of the menu resource, because HideMenuAndBars destroyed the previous one.
  // Any menu it replaces is destroyed too.
  HMENU menu = LoadMenu(PLATFORM_THIS_MODULE(), MAKEINTRESOURCE(IDR_MAINFRAME));
  if (HMENU old = SetMenu(menu)) DestroyMenu(old);
}
