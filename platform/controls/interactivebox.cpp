// The interactive message boxes: a box of the dialog font's size for its
// text, its buttons along the bottom, run by the modal loop.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "interactiveparts.h"
#include "platform/codepage.h"
#include "platform/interactivedialogs.h"
#include "uidraw.h"
#include "uifont.h"

namespace {

using platform_interactive::Centre;
using platform_interactive::Lines;
using platform_interactive::RunModal;
using platform_ui::DialogFont;
using platform_ui::LineHeight;

struct BoxButton {
  int id;
  const char* utf8;
};

std::vector<BoxButton> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "中止(&A)"}, {IDRETRY, "重试(&R)"}, {IDIGNORE, "忽略(&I)"}};
    case MB_YESNOCANCEL: return {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}, {IDCANCEL, "取消"}};
    case MB_YESNO: return {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "重试(&R)"}, {IDCANCEL, "取消"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, "取消"}, {IDTRYAGAIN, "重试(&T)"}, {IDCONTINUE, "继续(&C)"}};
    default: return {{IDOK, "确定"}};
  }
}

// The box's window: a dialog without a template, so that the dialog keys
// serve it; the answer is the id of the button pressed, and Escape (a
// click of IDCANCEL) gives `m_escape` (0: nothing).
class MessageBoxWindow : public CDialog {
 public:
  MessageBoxWindow() : CDialog(0) {}
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    if (HIWORD(wParam) != BN_CLICKED) return TRUE;
    const int id = LOWORD(wParam);
    if (GetDlgItem(id) != nullptr) {
      m_answer = id;
    } else if (id == IDCANCEL && m_escape != 0) {
      m_answer = m_escape;
    }
    return TRUE;
  }
  int m_answer = 0;
  int m_escape = 0;
};

}  // namespace

int PlatformInteractiveMessageBoxes::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                                                UINT type) {
  const std::vector<BoxButton> buttons = ButtonsOf(type);
  MessageBoxWindow box;
  // The text's size in the dialog font decides the box's.
  const int buttonW = 75, buttonH = 23, gap = 8, margin = 12;
  int textW = 0, textH = 0;
  {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(DialogFont());
    const int maxWidth = std::max(GetSystemMetrics(SM_CXSCREEN) * 2 / 3, 200);
    const std::vector<std::string> lines = Lines(dc, text, maxWidth);
    for (const std::string& line : lines)
      textW = std::max<int>(textW, dc.GetTextExtent(line.c_str(), static_cast<int>(line.size())).cx);
    textH = static_cast<int>(lines.size()) * LineHeight(dc);
  }
  const int rowW = static_cast<int>(buttons.size()) * buttonW + (static_cast<int>(buttons.size()) - 1) * gap;
  const int width = std::max(textW, rowW) + 2 * margin;
  const int height = margin + textH + margin + buttonH + margin;
  if (!box.Create("#32770", caption.empty() ? "Error" : caption.c_str(), WS_POPUP | WS_CAPTION,
                  RECT{0, 0, width, height}, nullptr, 0))
    return PlatformDefaultMessageBoxAnswer(type);
  CWnd label;
  label.Create("Static", text.c_str(), WS_CHILD | WS_VISIBLE, RECT{margin, margin, width - margin, margin + textH},
               &box, static_cast<UINT>(-1));
  std::vector<std::unique_ptr<CButton>> made;
  const size_t defaultIndex = std::min<size_t>(((type & MB_DEFMASK) >> 8), buttons.size() - 1);
  int x = (width - rowW) / 2;
  for (size_t i = 0; i < buttons.size(); ++i, x += buttonW + gap) {
    made.emplace_back(new CButton);
    const std::string label936 = PlatformUtf8ToCodePage(buttons[i].utf8, 936);
    made.back()->Create("Button", label936.c_str(),
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                        RECT{x, height - margin - buttonH, x + buttonW, height - margin}, &box,
                        static_cast<UINT>(buttons[i].id));
  }
  CWnd* ownerWnd = IsWindow(owner) ? CWnd::FromHandle(owner) : nullptr;
  Centre(&box, ownerWnd);
  box.ModifyStyle(0, WS_VISIBLE);
  made[defaultIndex]->SetFocus();
  // Escape and close answer Cancel where the box has it, OK where OK is all
  // it has; a box asking Yes or No alone waits for one of them.
  const bool hasCancel = std::any_of(buttons.begin(), buttons.end(), [](const BoxButton& b) { return b.id == IDCANCEL; });
  const int escapeAnswer = hasCancel ? IDCANCEL : (buttons.size() == 1 ? IDOK : 0);
  box.m_escape = escapeAnswer;
  RunModal(&box, ownerWnd, [&box] { return box.m_answer != 0; }, [&box, escapeAnswer] {
    if (escapeAnswer != 0) box.m_answer = escapeAnswer;
  });
  const int answer = box.m_answer != 0 ? box.m_answer : (escapeAnswer != 0 ? escapeAnswer : PlatformDefaultMessageBoxAnswer(type));
  made.clear();
  label.DestroyWindow();
  box.DestroyWindow();
  return answer;
}
