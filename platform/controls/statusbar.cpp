// The status bar and the frame's message bar.
#include "platform/statusbar.h"

#include <algorithm>

#include "platform/frame.h"
#include "platform/paint.h"
#include "uifont.h"

// Implements a status bar whose panes are text strings, each with an indicator ID. CreateBar and
// SetIndicators set up the panes, and OnUpdateCmdUI runs each indicator's update handler through
// CStatusCmdUI, which writes the result back with SetPaneText. PaneRects lays the panes out from
// the right and sizes each indicator by its name. GetItemRect and OnPaint both call it with the
// same dialog font selected, so the measured and drawn places agree.
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

namespace {

// A pane's state as its update handler sets it: an indicator's name while
// enabled, nothing while disabled.
class CStatusCmdUI : public CCmdUI {
 public:
  CStatusCmdUI(CStatusBar* bar, int pane) : m_bar(bar), m_pane(pane) {}
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    m_bEnableChanged = TRUE;
    // A disabled indicator shows no text, but its pane keeps its width because PaneRects measures
    // the name rather than the text.
    m_bar->SetPaneText(m_pane, on ? AfxLoadFrameworkString(m_bar->GetItemID(m_pane)).c_str() : "", TRUE);
  }
  void SetText(LPCSTR text) override {
    CCmdUI::SetText(text);
    m_bar->SetPaneText(m_pane, text, TRUE);
  }

 private:
  CStatusBar* m_bar;
  int m_pane;
};

}  // namespace

BOOL CStatusBar::CreateBar(CWnd* frame, int panes) {
  // A bar needs at least one pane, and every pane starts as an empty separator until SetIndicators
  // replaces them.
  if (!frame || panes < 1) return FALSE;
  if (!Create(frame)) return FALSE;
  m_panes.assign(static_cast<size_t>(panes), std::string());
  m_ids.assign(static_cast<size_t>(panes), ID_SEPARATOR);
  return TRUE;
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  // When no alignment bit is given, the bar docks at the bottom.
  if ((style & CBRS_ALIGN_ANY) == 0) style |= CBRS_BOTTOM;
  return CreateBarWindow("msctls_statusbar32", parent, style, id);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  // A count of 0 is allowed and leaves the bar with no panes; a nonzero count needs an array.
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
  // Unchanged text returns at once, so repeated updates with the same text cause no repaint.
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

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  for (int pane = 0; pane < GetPaneCount(); ++pane) {
    // Separators have no handler to ask, so they keep whatever text was set on them.
    if (GetItemID(pane) == ID_SEPARATOR) continue;
    CStatusCmdUI state(this, pane);
    state.m_nID = GetItemID(pane);
    state.m_nIndex = static_cast<UINT>(pane);
    state.m_nIndexMax = static_cast<UINT>(GetPaneCount());
    state.DoUpdate(target, disableIfNoHandler);
  }
}

namespace {
// Space around a pane's text, and between panes.
constexpr int kPaneMargin = 4;
constexpr int kPaneGap = 2;
}  // namespace

std::vector<RECT> CStatusBar::PaneRects(CDC& dc) const {
  RECT client;
  GetClientRect(&client);
  // The indicators' widths come from their names (what an enabled
  // indicator shows), so a pane keeps its place while its key is off.
  std::vector<RECT> places(m_panes.size());
  int right = client.right - kPaneGap;
  for (int i = GetPaneCount() - 1; i >= 0; --i) {
    const UINT id = GetItemID(i);
    int left = client.left + kPaneGap;
    // Pane 0, when it is a separator, takes whatever space is left and reaches the left edge. With
    // a client right edge of 400 and a name 30 pixels wide, the last pane spans 360..398 and the
    // one before it ends at 358.
    if (i > 0 || id != ID_SEPARATOR) {
      // A separator other than pane 0 is sized by its current text.
      const std::string name = id == ID_SEPARATOR ? GetPaneText(i) : AfxLoadFrameworkString(id);
      const SIZE size = dc.GetTextExtent(name.c_str(), static_cast<int>(name.size()));
      // The left edge is held at the client's left margin, so panes squeezed out end up with a
      // width of zero or less.
      left = std::max<int>(client.left + kPaneGap, right - size.cx - 2 * kPaneMargin);
    }
    places[static_cast<size_t>(i)] = RECT{left, client.top + 2, right, client.bottom - 1};
    right = left - kPaneGap;
  }
  return places;
}

BOOL CStatusBar::GetItemRect(int pane, RECT* rect) const {
  if (rect == nullptr || pane < 0 || pane >= GetPaneCount() || GetSafeHwnd() == nullptr) return FALSE;
  CClientDC dc(const_cast<CStatusBar*>(this));
  // The font OnPaint uses is selected here too, so the measured widths match the drawn ones.
  HGDIOBJ old = dc.SelectObject(platform_ui::DialogFont());
  *rect = PaneRects(dc)[static_cast<size_t>(pane)];
  dc.SelectObject(old);
  return TRUE;
}

void CStatusBar::OnPaint() {
  CPaintDC dc(this);
  RECT client;
  GetClientRect(&client);
  CBrush face(GetSysColor(COLOR_BTNFACE));
  dc.FillRect(&client, &face);
  CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
  CBrush light(GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ old = dc.SelectObject(platform_ui::DialogFont());
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  const std::vector<RECT> places = PaneRects(dc);
  for (int pane = 0; pane < GetPaneCount(); ++pane) {
    const RECT& r = places[static_cast<size_t>(pane)];
    // Panes with no width are skipped entirely.
    if (r.right <= r.left) continue;
    const RECT edges[] = {{r.left, r.top, r.right, r.top + 1}, {r.left, r.top, r.left + 1, r.bottom}};
    // Shadow on the top and left and highlight on the bottom and right draw a sunken border.
    for (const RECT& edge : edges) dc.FillRect(&edge, &shadow);
    const RECT lit[] = {{r.left, r.bottom - 1, r.right, r.bottom}, {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& edge : lit) dc.FillRect(&edge, &light);
    const std::string& text = m_panes[static_cast<size_t>(pane)];
    if (text.empty()) continue;
    const SIZE size = dc.GetTextExtent(text.c_str(), static_cast<int>(text.size()));
    const RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    // The text is centred vertically and clipped to the inside of the border.
    dc.ExtTextOut(r.left + kPaneMargin, r.top + (r.bottom - r.top - size.cy) / 2, ETO_CLIPPED, &inside, text.c_str(),
                  static_cast<UINT>(text.size()), nullptr);
  }
  dc.SelectObject(old);
}
