// The status bar and the frame's message bar.
#include "platform/statusbar.h"

#include "platform/frame.h"

IMPLEMENT_DYNAMIC(CStatusBar, CWnd)

BOOL CStatusBar::CreateBar(CWnd* frame, int panes) {
  if (!frame || panes < 1) return FALSE;
  RECT r;
  frame->GetClientRect(&r);
  if (!Create("msctls_statusbar32", "", WS_CHILD | WS_VISIBLE, RECT{0, r.bottom - 20, r.right, r.bottom}, frame,
              AFX_IDW_STATUS_BAR))
    return FALSE;
  m_panes.assign(static_cast<size_t>(panes), std::string());
  return TRUE;
}

BOOL CStatusBar::SetPaneText(int pane, LPCSTR text, BOOL update) {
  if (pane < 0 || pane >= GetPaneCount()) return FALSE;
  m_panes[static_cast<size_t>(pane)] = text ? text : "";
  if (update) InvalidateRect(nullptr, TRUE);
  return TRUE;
}

std::string CStatusBar::GetPaneText(int pane) const {
  return pane >= 0 && pane < GetPaneCount() ? m_panes[static_cast<size_t>(pane)] : std::string();
}

CStatusBar* CFrameWnd::GetMessageBar() const { return DYNAMIC_DOWNCAST(CStatusBar, GetDlgItem(AFX_IDW_STATUS_BAR)); }
