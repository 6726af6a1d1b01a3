// The status bar and the frame's message bar.
#include "platform/statusbar.h"

#include "platform/frame.h"

// Lets GetMessageBar's DYNAMIC_DOWNCAST tell a CStatusBar apart from any other child window that
// has the bar's id.
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

namespace {

// A pane's state as its update handler sets it: an indicator's name while
// enabled, nothing while disabled.
class CStatusCmdUI : public CCmdUI {
 public:
  CStatusCmdUI(CStatusBar* bar, int pane) : m_bar(bar), m_pane(pane) {}
  // Enabling shows the string loaded for the pane's id, and disabling blanks the pane; the final
  // TRUE repaints at once.
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    m_bEnableChanged = TRUE;
    m_bar->SetPaneText(m_pane, on ? AfxLoadFrameworkString(m_bar->GetItemID(m_pane)).c_str() : "", TRUE);
  }
  // A handler's text replaces the indicator's name; a null text reaches the pane as an empty
  // string through SetPaneText.
  void SetText(LPCSTR text) override {
    CCmdUI::SetText(text);
    m_bar->SetPaneText(m_pane, text, TRUE);
  }

 private:
  CStatusBar* m_bar;
  int m_pane;
};

}  // namespace

// The window is made before the arrays are sized, so a failed Create leaves them untouched; every
// pane starts as a separator, which OnUpdateCmdUI skips until SetIndicators names it.
BOOL CStatusBar::CreateBar(CWnd* frame, int panes) {
  if (!frame || panes < 1) return FALSE;
  if (!Create(frame)) return FALSE;
  m_panes.assign(static_cast<size_t>(panes), std::string());
  m_ids.assign(static_cast<size_t>(panes), ID_SEPARATOR);
  return TRUE;
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  if ((style & CBRS_ALIGN_ANY) == 0) style |= CBRS_BOTTOM;
  return CreateBarWindow("msctls_statusbar32", parent, style, id);
}

// A zero count with a null array is allowed and empties the bar; the repaint waits until a window
// exists.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  if (count < 0 || (count > 0 && ids == nullptr)) return FALSE;
  m_ids.assign(ids, ids + count);
  m_panes.clear();
  for (UINT id : m_ids) m_panes.push_back(id == ID_SEPARATOR ? std::string() : AfxLoadFrameworkString(id));
  if (GetSafeHwnd() != nullptr) Invalidate();
  return TRUE;
}

BOOL CStatusBar::SetPaneText(int pane, LPCSTR text, BOOL update) {
  if (pane < 0 || pane >= GetPaneCount()) return FALSE;
  const std::string value = text ? text : "";
  // Unchanged text returns TRUE without a repaint.
  if (m_panes[static_cast<size_t>(pane)] == value) return TRUE;
  m_panes[static_cast<size_t>(pane)] = value;
  if (update && GetSafeHwnd() != nullptr) InvalidateRect(nullptr, TRUE);
  return TRUE;
}

std::string CStatusBar::GetPaneText(int pane) const {
  return pane >= 0 && pane < GetPaneCount() ? m_panes[static_cast<size_t>(pane)] : std::string();
}

UINT CStatusBar::GetItemID(int pane) const {
  return pane >= 0 && pane < static_cast<int>(m_ids.size()) ? m_ids[static_cast<size_t>(pane)] : 0;
}

// Each non-separator pane gets its own CStatusCmdUI, so whatever its handler calls writes back
// into that pane alone.
void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  for (int pane = 0; pane < GetPaneCount(); ++pane) {
    if (GetItemID(pane) == ID_SEPARATOR) continue;
    CStatusCmdUI state(this, pane);
    state.m_nID = GetItemID(pane);
    state.m_nIndex = static_cast<UINT>(pane);
    state.m_nIndexMax = static_cast<UINT>(GetPaneCount());
    state.DoUpdate(target, disableIfNoHandler);
  }
}

// Null when the frame has no child with the status bar's id, or when that child is not a
// CStatusBar.
CStatusBar* CFrameWnd::GetMessageBar() const { return DYNAMIC_DOWNCAST(CStatusBar, GetDlgItem(AFX_IDW_STATUS_BAR)); }
