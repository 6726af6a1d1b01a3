// The combo box control.
#include <cstring>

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
      return 0;
    case CB_ADDSTRING: {
      auto text = reinterpret_cast<LPCSTR>(lParam);
      if (text == nullptr) return CB_ERR;
      m_items.emplace_back(text);
      return static_cast<LRESULT>(m_items.size() - 1);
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
