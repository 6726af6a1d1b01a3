// The combo box control.
#include <cstring>

#include "platform/codepage.h"

#include "platform/dialog.h"

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

int CComboBox::GetLBText(int index, std::string& text) const {
  if (index < 0 || static_cast<size_t>(index) >= m_items.size()) {
    text.clear();
    return CB_ERR;
  }
  text = m_items[static_cast<size_t>(index)];
  return static_cast<int>(text.size());
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CB_RESETCONTENT:
      m_items.clear();
      m_nCurSel = CB_ERR;
      return 0;
    case CB_ADDSTRING: {
      auto text = reinterpret_cast<LPCSTR>(lParam);
      if (text == nullptr) return CB_ERR;
      size_t at = m_items.size();
      if (m_dwStyle & CBS_SORT) {
        at = 0;
        while (at < m_items.size() && lstrcmpiA(m_items[at].c_str(), text) <= 0) ++at;
        if (m_nCurSel != CB_ERR && static_cast<size_t>(m_nCurSel) >= at) ++m_nCurSel;
      }
      m_items.emplace(m_items.begin() + static_cast<long>(at), text);
      return static_cast<LRESULT>(at);
    }
    case CB_GETCURSEL:
      return m_nCurSel;
    case CB_SETCURSEL:
      if (static_cast<intptr_t>(wParam) < 0 || wParam >= m_items.size()) {
        m_nCurSel = CB_ERR;
        SetWindowText("");
        return CB_ERR;
      }
      m_nCurSel = static_cast<int>(wParam);
      SetWindowText(m_items[wParam].c_str());
      return m_nCurSel;
    case CB_SELECTSTRING: {
      auto text = reinterpret_cast<LPCSTR>(lParam);
      if (text == nullptr || m_items.empty()) return CB_ERR;
      const size_t n = std::strlen(text), count = m_items.size();
      const intptr_t start = static_cast<intptr_t>(wParam);
      const size_t first = start < 0 || static_cast<size_t>(start) >= count ? 0 : static_cast<size_t>(start) + 1;
      for (size_t k = 0; k < count; ++k) {
        const size_t i = (first + k) % count;
        const std::string& item = m_items[i];
        if (item.size() >= n && lstrcmpiA(item.substr(0, n).c_str(), text) == 0) {
          m_nCurSel = static_cast<int>(i);
          SetWindowText(item.c_str());
          return m_nCurSel;
        }
      }
      return CB_ERR;
    }
    case CB_GETCOUNT:
      return static_cast<LRESULT>(m_items.size());
    case CB_GETLBTEXTLEN:
    case CB_GETLBTEXT: {
      if (wParam >= m_items.size()) return CB_ERR;
      const std::string& item = m_items[wParam];
      if (message == CB_GETLBTEXT) {
        auto* out = reinterpret_cast<char*>(lParam);
        if (out == nullptr) return CB_ERR;
        std::memcpy(out, item.c_str(), item.size() + 1);
      }
      return static_cast<LRESULT>(item.size());
    }
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}
